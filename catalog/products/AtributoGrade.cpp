/*
 * Stores grid attributes and their values in TEstAtributoGrade and TEstAtributoGradeValor. Load
 * reads the attribute, then all its values. Save writes the attribute first, inserting it with a
 * fresh id when new, then saves each value stamped with that id. A value's own Save chooses
 * delete, update or insert from its State. Renaming an attribute that grid products already use
 * raises, listing those products.
 */
#include "catalog/products/AtributoGrade.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kSelectAtributo[] = "SELECT * FROM TEstAtributoGrade WHERE IdAtributo = :IdAtributo";
constexpr char kDescricaoGravada[] = "SELECT Descricao FROM TEstAtributoGrade WHERE IdAtributo = :IdAtributo";
constexpr char kInsertAtributo[] =
    "INSERT INTO TEstAtributoGrade (IdAtributo, IdEmpresa, Descricao, Ativo) "
    "VALUES (:IdAtributo, :IdEmpresa, :Descricao, :Ativo)";
constexpr char kUpdateAtributo[] =
    "UPDATE TEstAtributoGrade SET Descricao = :Descricao, Ativo = :Ativo WHERE IdAtributo = :IdAtributo";
constexpr char kSelectValores[] =
    "SELECT IdAtributoValor, IdAtributo, Descricao FROM TEstAtributoGradeValor WHERE IdAtributo = :IdAtributo "
    "ORDER BY IdAtributoValor";
constexpr char kInsertValor[] =
    "INSERT INTO TEstAtributoGradeValor (IdAtributoValor, IdAtributo, Descricao) "
    "VALUES (:IdAtributoValor, :IdAtributo, :Descricao)";
constexpr char kUpdateValor[] =
    "UPDATE TEstAtributoGradeValor SET IdAtributo = :IdAtributo, Descricao = :Descricao "
    "WHERE IdAtributoValor = :IdAtributoValor";
constexpr char kDeleteValor[] = "DELETE FROM TEstAtributoGradeValor WHERE IdAtributoValor = :IdAtributoValor";
constexpr char kProdutosComGrade[] =
    "SELECT DISTINCT p.IdProduto, p.Descricao FROM TEstProdutoGrade g JOIN TEstProduto p "
    "ON p.IdProduto = g.IdProdutoVariacao WHERE ";

}  // namespace

// Appends the caller's condition to the SELECT as text. Matches are joined as "<id> -
// <description>" lines separated by CRLF; no match gives an empty string.
std::string ProdutosComGrade(const std::string& condicao) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->Open(kProdutosComGrade + condicao + " ORDER BY p.Descricao");
  std::string linhas;
  for (; !query->Eof(); query->Next()) {
    if (!linhas.empty()) linhas += "\r\n";
    linhas +=
        zyl::Format("%d - %s", query->FieldByName("IdProduto").AsInteger(), query->FieldByName("Descricao").AsString());
  }
  return zyl::Trim(linhas);
}

// ---- TAtributoValor ---------------------------------------------------------------------------------------

void TAtributoValor::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdAtributoValor = dataSet.FieldByName("IdAtributoValor").AsInteger();
  IdAtributo = dataSet.FieldByName("IdAtributo").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  State = StatePersisted;
  Loaded = true;
}

bool TAtributoValor::Save() {
  zyl::IQuery& query = GetQuery();
  // A deleted value is removed by id and skips validation.
  if (State == StateDeleted) {
    zyl::ExecutarComValores(query, kDeleteValor, {{"IdAtributoValor", zyl::Variant(IdAtributoValor)}});
    return true;
  }
  CheckValid();
  // Builds the parameters for both update and insert, so the insert can pass its freshly drawn id.
  auto valores = [this](int64_t id) {
    return zyl::TValoresSql{{"IdAtributoValor", zyl::Variant(static_cast<long long>(id))},
                            {"IdAtributo", zyl::Variant(IdAtributo)},
                            {"Descricao", zyl::TextoOuNulo(Descricao)}};
  };
  if (State == StatePersisted) {
    zyl::ExecutarComValores(query, kUpdateValor, valores(IdAtributoValor));
    return true;
  }
  // InserirComProximoId draws the next id from the table and runs the insert with it; its answer
  // becomes the value's id.
  IdAtributoValor = static_cast<int32_t>(
      zyl::InserirComProximoId([this] { return NextId(TableName(), "IdAtributoValor"); },
                               [&](int64_t id) { zyl::ExecutarComValores(query, kInsertValor, valores(id)); }));
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TAtributoValor::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdAtributoValor", IdAtributoValor});
}

void TAtributoValor::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TAtributoValor*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->IdAtributoValor = IdAtributoValor;
  outro->IdAtributo = IdAtributo;
  outro->Descricao = Descricao;
  // The state is copied too, so a copy of a persisted value updates rather than inserts when
  // saved.
  outro->State = State;
}

void TAtributoValores::Carregar(int32_t idAtributo) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectValores, {{"IdAtributo", zyl::Variant(idAtributo)}});
  LoadFromDataSet(query);
}

TAtributoValor& TAtributoValores::Adicionar(const std::string& descricao) {
  std::unique_ptr<TAtributoValor> valor = zyl::NewRecord<TAtributoValor>();
  valor->Descricao = descricao;
  // The new value gets its attribute id only when its attribute is saved.
  return GetItem(Add(std::move(valor)));
}

// ---- TAtributoGrade ---------------------------------------------------------------------------------------

void TAtributoGrade::Initialize() {
  Ativo = true;
  // A new attribute belongs to the session's company.
  IdEmpresa = zyl::IdEmpresaSessao();
  valores_ = zyl::NewCollection<TAtributoValores>();
}

void TAtributoGrade::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectAtributo, {{"IdAtributo", zyl::Variant(static_cast<long long>(id))}});
  // An id without a row raises instead of leaving the defaults.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Atributo de grade %d não encontrado.", id));
  LoadFromDataSet(query);
  // Values are read under the attribute's id as stored in the row.
  valores_->Carregar(IdAtributo);
  // LoadFromDataSet sets only Loaded; the state is set here, after the values are in.
  State = StatePersisted;
}

void TAtributoGrade::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdAtributo = dataSet.FieldByName("IdAtributo").AsInteger();
  IdEmpresa = dataSet.FieldByName("IdEmpresa").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  // Padding is trimmed, and anything but "S" reads as inactive.
  Ativo = zyl::Trim(dataSet.FieldByName("Ativo").AsString()) == "S";
  Loaded = true;
}

std::string TAtributoGrade::ProdutosUsando() const {
  return ProdutosComGrade(zyl::Format("g.IdAtributo = %d", IdAtributo));
}

void TAtributoGrade::VerificarRenomeacao() {
  // A new attribute has nothing to rename.
  if (!Loaded || IdAtributo <= 0) return;
  const std::string produtos = ProdutosUsando();
  if (produtos.empty()) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kDescricaoGravada, {{"IdAtributo", zyl::Variant(IdAtributo)}});
  if (query.Eof()) return;
  // Compares with the stored description, ignoring case and outer spaces. Changing "Cor" to " cor
  // " passes; changing "Cor" to "Tamanho" raises when any product uses the attribute.
  if (!zyl::SameText(zyl::Trim(query.FieldByName("Descricao").AsString()), zyl::Trim(Descricao)))
    throw zyl::ZylException(
        "Não é permitido renomear este atributo porque ele já está vinculado a produtos de grade.\r\n\r\n" + produtos);
}

bool TAtributoGrade::Save() {
  CheckValid();
  // Checked before any write, so a refused rename changes nothing.
  VerificarRenomeacao();
  zyl::IQuery& query = GetQuery();
  // Loaded with a positive id means the row exists; otherwise it is inserted with a fresh id.
  if (Loaded && IdAtributo > 0) {
    zyl::ExecutarComValores(query, kUpdateAtributo,
                            {{"Descricao", zyl::TextoOuNulo(Descricao)},
                             {"Ativo", zyl::Variant(zyl::BoolToSN(Ativo))},
                             {"IdAtributo", zyl::Variant(IdAtributo)}});
  } else {
    IdAtributo = static_cast<int32_t>(
        zyl::InserirComProximoId([this] { return NextId(TableName(), "IdAtributo"); },
                                 [&](int64_t id) {
                                   zyl::ExecutarComValores(query, kInsertAtributo,
                                                           {{"IdAtributo", zyl::Variant(static_cast<long long>(id))},
                                                            {"IdEmpresa", zyl::ReferenciaOuNulo(IdEmpresa)},
                                                            {"Descricao", zyl::TextoOuNulo(Descricao)},
                                                            {"Ativo", zyl::Variant(zyl::BoolToSN(Ativo))}});
                                 }));
    // Marked loaded so that the next Save updates instead of inserting again.
    Loaded = true;
  }
  State = StatePersisted;
  for (TAtributoValor& valor : *valores_) {
    // Every value takes the attribute's id, which a new attribute only has after the insert above.
    valor.IdAtributo = IdAtributo;
    valor.Save();
  }
  return true;
}

zyl::TPrimaryKey TAtributoGrade::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdAtributo", IdAtributo});
}

}  // namespace vexa
