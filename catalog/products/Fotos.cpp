/*
 * Stores a record's pictures as rows of TFotos and tells an image's kind from its first two bytes.
 * TFotos owns each picture as a binary stringstream. Carregar fills the list from the database and
 * Save rewrites the owner's rows from the list. The owner's id is taken from the idDono_ callback
 * on each of those calls.
 */
#include "catalog/products/Fotos.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"

#include <array>

namespace vexa {

namespace {

struct TAssinatura {
  unsigned char Primeiro, Segundo;
  TTipoImagem Tipo;
};

// Compared in order, and the first pair that matches wins; two different pairs both give Tiff.
constexpr std::array<TAssinatura, 7> kAssinaturas{{
    {'B', 'M', TTipoImagem::Bmp},
    {0xFF, 0xD8, TTipoImagem::Jpeg},
    {0x89, 'P', TTipoImagem::Png},
    {'I', 'I', TTipoImagem::Tiff},
    {'M', 'M', TTipoImagem::Tiff},
    {'J', 'F', TTipoImagem::Jfif},
    {'E', 'X', TTipoImagem::Exif},
}};

// Indexed by the numeric value of TTipoImagem, one entry for each value from 0 to 7.
constexpr std::array<const char*, 8> kMimes{
    "application/octet-stream", "image/bmp", "image/jpeg", "image/png", "image/gif", "image/tiff", "image/jpeg",
    "application/octet-stream",
};

// Opened for reading and writing in binary mode, so a loaded picture can be both read and appended
// to.
std::unique_ptr<std::stringstream> NovaFoto(const std::string& bytes) {
  return std::make_unique<std::stringstream>(bytes, std::ios::in | std::ios::out | std::ios::binary);
}

}  // namespace

// The first clear lets a stream already at its end be rewound. The second undoes the flags a short
// read sets, so the stream is always left usable at 0.
TTipoImagem DetectarTipoImagem(std::istream& foto) {
  foto.clear();
  foto.seekg(0);
  char inicio[2] = {};
  foto.read(inicio, sizeof inicio);
  const bool lido = foto.gcount() == sizeof inicio;
  foto.clear();
  foto.seekg(0);
  if (!lido) throw EReadError("Stream read error");
  const auto primeiro = static_cast<unsigned char>(inicio[0]);
  const auto segundo = static_cast<unsigned char>(inicio[1]);
  for (const TAssinatura& assinatura : kAssinaturas)
    if (assinatura.Primeiro == primeiro && assinatura.Segundo == segundo) return assinatura.Tipo;
  return TTipoImagem::Desconhecido;
}

// Any value beyond the table falls back to the first entry.
std::string TipoImagemParaMime(TTipoImagem tipo) {
  const auto index = static_cast<size_t>(tipo);
  return index < kMimes.size() ? kMimes[index] : kMimes[0];
}

// ---- TFotos ---------------------------------------------------------------------------------------------

TFotos::TFotos(zyl::TCreateKey key, std::string colunaChave, TIdDono idDono)
    : TActiveRecord(key), colunaChave_(std::move(colunaChave)), idDono_(std::move(idDono)) {
  // The column is written into the statements: a program name, never outside text.
  zyl::CheckIdentifier(colunaChave_);
}

// The query is freed once the blobs have been copied into their own streams.
void TFotos::Carregar() {
  fotos_.clear();
  zyl::IQuery& query = GetQuery();
  // IdFoto after the main image: the others come back in the order they were saved.
  query.OpenFmt("SELECT Foto FROM TFotos WHERE Empresa=%d AND %s=%d ORDER BY ImgPrincipal DESC, IdFoto",
                zyl::IdEmpresaSessao(), colunaChave_, idDono_());
  for (; !query.Eof(); query.Next()) fotos_.push_back(NovaFoto(query.FieldByName("Foto").AsString()));
  FreeQuery();
}

std::stringstream& TFotos::GetFoto(int index) const {
  if (index < 0 || index >= Quantidade()) throw zyl::EListError(zyl::Format("List index out of bounds (%d)", index));
  return *fotos_[static_cast<size_t>(index)];
}

void TFotos::Adicionar(std::unique_ptr<std::stringstream> foto) {
  fotos_.push_back(std::move(foto));
}

// Delete-then-insert: IdFoto is the list position from 0, which reproduces Carregar's order. An
// empty list only deletes.
bool TFotos::Save() {
  CheckValid();
  const int32_t empresa = zyl::IdEmpresaSessao();
  const int64_t dono = idDono_();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.DeleteFmt(TableName(), "Empresa=%d AND %s=%d", empresa, colunaChave_, dono);
  for (size_t i = 0; i < fotos_.size(); ++i) {
    builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
    builder.SetValue("Empresa", empresa);
    builder.SetValue("IdFoto", static_cast<int>(i));
    builder.SetValue(colunaChave_, static_cast<long long>(dono));
    builder.SetValue("ImgPrincipal", i == 0 ? "S" : "N");
    builder.SetStream("Foto", fotos_[i]->str());
    builder.Execute();
  }
  return true;
}

// Appends rather than replaces. Assigning to itself returns early, since it would otherwise append
// to the vector it is iterating.
void TFotos::AssignTo(zyl::TActiveRecord& target) const {
  auto* fotos = dynamic_cast<TFotos*>(&target);
  if (!fotos) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (fotos == this) return;
  for (const auto& foto : fotos_) fotos->Adicionar(NovaFoto(foto->str()));
}

}  // namespace vexa
