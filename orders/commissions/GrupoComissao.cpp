/*
 * Loads and saves the commission groups of the session's company, and turns their band text to and
 * from the bands the groups hold. A group's bands are not stored alone: SetFaixas first copies the
 * bands of the thermometer read from the VdaFaixasTermometro parameter, then lays the stored rates
 * over them in order. So Load, which calls SetFaixas, always yields one band per thermometer band,
 * with the group's rates on them. Save writes the bands back as text through GetTextoFaixas, one
 * entry per band.
 */
#include "orders/commissions/GrupoComissao.h"

#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

constexpr char kSelectGrupo[] = "SELECT * FROM TEstGrupoComissao WHERE Empresa = %d AND IdGrupoComissao = %d";

// The entries of a band text, each cut into its fields.
std::vector<std::vector<std::string>> Entradas(std::string_view texto) {
  std::vector<std::vector<std::string>> entradas;
  // Entries are split on ';' and fields on ','; an empty trailing entry, if Split yields one,
  // fails the field-count checks of the callers and is skipped.
  for (const std::string& entrada : zyl::Split(texto, ';')) entradas.push_back(zyl::Split(entrada, ','));
  return entradas;
}

// Amounts of a band text; false when a field is not one.
template <size_t N>
bool LerValores(const std::vector<std::string>& campos, size_t primeiro, std::array<zyl::Currency, N>& valores) {
  // Precondition: campos holds at least primeiro + N fields, which each caller checks through its
  // size test first.
  for (size_t i = 0; i < N; ++i)
    if (!zyl::Currency::TryParse(campos[primeiro + i], valores[i])) return false;
  return true;
}

}  // namespace

// ---- TTermometro ----------------------------------------------------------------------------------------

TTermometro::TTermometro(std::string_view texto) {
  for (const std::vector<std::string>& campos : Entradas(texto)) {
    std::array<zyl::Currency, 2> limites;
    // Example: "0,50,2" gives a band from 0 to 50 with indicator 2, while "0,50" or "0,x,2" adds
    // no band.
    if (campos.size() != 3 || !LerValores(campos, 0, limites)) continue;
    TFaixaTermometro& faixa = AdicionarFaixa();
    faixa.Minimo = limites[0];
    faixa.Maximo = limites[1];
    // A field that is not an integer gives indicator 0.
    faixa.Indicador = zyl::StrToIntDef(campos[2], 0);
  }
}

// ---- TGrupoComissao -------------------------------------------------------------------------------------

void TGrupoComissao::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectGrupo, zyl::IdEmpresaSessao(), id);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Grupo de comissão %d não foi encontrado !!!", id));
  IdGrupoComissao = query.FieldByName("IdGrupoComissao").AsInteger();
  Descricao = query.FieldByName("Descricao").AsString();
  const std::string faixas = query.FieldByName("Faixas").AsString();
  // The loaded rates land on the current thermometer's bands, not on bands stored with the group.
  SetFaixas(faixas);
  TActiveRecord::Load(id);
}

bool TGrupoComissao::Save() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  if (State == StateDeleted) {
    // Only the row is removed; State is left as it is.
    DeleteWhere("Empresa = ? AND IdGrupoComissao = ?", {zyl::Variant(empresa), zyl::Variant(IdGrupoComissao)});
    return true;
  }
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Shared by update and insert: an update keys its row by company and id in the WHERE, while an
  // insert writes them as values.
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("Empresa", empresa);
      builder.Where("IdGrupoComissao", IdGrupoComissao);
    } else {
      builder.SetValue("Empresa", empresa);
      builder.SetValue("IdGrupoComissao", IdGrupoComissao);
    }
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("Faixas", GetTextoFaixas());
    builder.SetValue("IdUsuario", zyl::IdUsuarioSessao());
    builder.Execute();
  };
  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
    return true;
  }
  try {
    // The id comes from NextId, counted within the session's company, and the row is inserted
    // under it.
    zyl::InserirComProximoId([&] { return NextId(TableName(), "IdGrupoComissao", empresa); },
                             [&](int64_t id) {
                               IdGrupoComissao = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
  } catch (...) {
    // Still new: a later save must insert again, not update a row that does not exist.
    IdGrupoComissao = 0;
    throw;
  }
  // Reached only when the insert did not throw.
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TGrupoComissao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdGrupoComissao", IdGrupoComissao});
}

TFaixasGrupoComissao& TGrupoComissao::GetFaixas() {
  if (!faixas_) faixas_ = std::make_unique<TFaixasGrupoComissao>();
  return *faixas_;
}

TTermometro& TGrupoComissao::GetTermometro() {
  if (!termometro_) {
    termometro_ = std::make_unique<TTermometro>(zyl::Parametro(zyl::TParametroEnum::VdaFaixasTermometro)->AsString());
    // With no valid band in the parameter, one band from 0 to 100 stands in, so a group always has
    // at least one band.
    if (termometro_->Count() == 0) {
      TFaixaTermometro& faixa = termometro_->AdicionarFaixa();
      faixa.Minimo = zyl::Currency::FromInt(0);
      faixa.Maximo = zyl::Currency::FromInt(100);
      faixa.Indicador = 17;
    }
  }
  return *termometro_;
}

void TGrupoComissao::CopiarTermometro() {
  TFaixasGrupoComissao& faixas = GetFaixas();
  faixas.Clear();
  const TTermometro& termometro = GetTermometro();
  for (size_t i = 0; i < termometro.Count(); ++i) {
    const TFaixaTermometro& origem = termometro.GetFaixa(i);
    TFaixaGrupoComissao& faixa = faixas.AdicionarFaixa();
    faixa.Minimo = origem.Minimo;
    faixa.Maximo = origem.Maximo;
    faixa.Indicador = origem.Indicador;
  }
}

void TGrupoComissao::SetFaixas(std::string_view texto) {
  CopiarTermometro();
  TFaixasGrupoComissao& faixas = GetFaixas();
  size_t posicao = 0;
  for (const std::vector<std::string>& campos : Entradas(texto)) {
    std::array<zyl::Currency, 4> taxas;
    // The first field is read but never used: rates go to bands by position among the valid
    // entries. Example: with two bands and "0,1,2,3,4;x;5,6,7,8,9;2,1,1,1,1", band 0 gets 1,2,3,4,
    // "x" is skipped, band 1 gets 6,7,8,9, and the last entry is dropped.
    if (campos.size() != 5 || !LerValores(campos, 1, taxas)) continue;
    if (posicao >= faixas.Count()) break;
    TFaixaGrupoComissao& faixa = faixas.GetFaixa(posicao++);
    faixa.ProdutoAVista = taxas[0];
    faixa.ProdutoAPrazo = taxas[1];
    faixa.ServicoAVista = taxas[2];
    faixa.ServicoAPrazo = taxas[3];
  }
}

std::string TGrupoComissao::GetTextoFaixas() {
  std::string texto;
  TFaixasGrupoComissao& faixas = GetFaixas();
  for (size_t i = 0; i < faixas.Count(); ++i) {
    const TFaixaGrupoComissao& faixa = faixas.GetFaixa(i);
    // The position written first is ignored again by SetFaixas; only the order of the entries
    // matters.
    texto +=
        zyl::Format("%d,%s,%s,%s,%s;", static_cast<int64_t>(i), faixa.ProdutoAVista.ToSqlText(),
                    faixa.ProdutoAPrazo.ToSqlText(), faixa.ServicoAVista.ToSqlText(), faixa.ServicoAPrazo.ToSqlText());
  }
  return texto;
}

TFaixaGrupoComissao* TGrupoComissao::FaixaDoValor(zyl::Currency valor) {
  return GetFaixas().FaixaDoValor(valor);
}

}  // namespace vexa
