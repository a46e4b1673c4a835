/*
 * Loads, saves and classifies CFOP codes of the register. A record loaded by code is marked
 * persisted, so its Save updates the row. A new record inserts, one marked deleted is removed by
 * code, and each save then publishes TEventoCFOPAtualizado. The free functions read the code's
 * first digit to tell entry from exit and shift the number by 4000 between the two.
 * CFOPEntradaCorrespondente chains these rules through the tax tables to find a supplier's
 * matching entry code.
 */
#include "catalog/taxes/CFOP.h"

#include "catalog/taxes/ModuloTributario.h"
#include "foundation/data/Query.h"
#include "foundation/data/TableList.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr char kSelectPorCodigo[] = "SELECT * FROM TGerCFOP WHERE Codigo = :codigo";

bool ComecaCom(const std::string& codigo, std::string_view digitos) {
  // The empty code begins with no digit, so EhSaida gives false for it and CFOPNaoEhDeEntrada
  // gives true.
  return !codigo.empty() && digitos.find(codigo[0]) != std::string_view::npos;
}

}  // namespace

const zyl::TRecordFields& TCFOP::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("Codigo", &TCFOP::Codigo),
      zyl::Column("Descricao", &TCFOP::Descricao),
      zyl::Column("IdRelacionada", &TCFOP::IdRelacionada),
      zyl::Column("MovimentaEstoque", &TCFOP::MovimentaEstoque),
      zyl::Column("ImpostoSuspenso", &TCFOP::ImpostoSuspenso),
      zyl::Column("NatBaseCredito", &TCFOP::NatBaseCredito),
      zyl::Column("DescricaoNatBaseCredito", &TCFOP::DescricaoNatBaseCredito),
  };
  return fields;
}

void TCFOP::CarregarPorCodigo(const std::string& codigo) {
  // This also returns for an empty code while Codigo is still empty, without raising.
  if (codigo == Codigo) return;
  zyl::IQuery& query = GetQuery();
  // A code longer than the column is no CFOP of the register (and the engine would refuse to compare it).
  const bool cabe = zyl::FitsColumn(Connection(), TableName(), "Codigo", codigo);
  if (cabe) {
    query.SetSQL(kSelectPorCodigo);
    query.ParamByName("codigo").SetAsString(codigo);
    query.Open();
  }
  if (!cabe || query.Eof()) throw zyl::ERecordNotFound(zyl::Format("CFOP \"%s\" não encontrado !!!", codigo));
  LoadFromDataSet(query);
  // Persisted makes the next Save update by Codigo instead of inserting.
  State = StatePersisted;
}

bool TCFOP::Save() {
  // Validation runs before any branch, so an invalid record writes nothing and publishes nothing.
  CheckValid();
  if (State == StateDeleted) {
    DeleteWhere("Codigo = ?", {zyl::Variant(Codigo)});
  } else if (State == StateNew || State == StatePersisted) {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    if (State == StateNew) {
      builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
      builder.SetValue("Codigo", Codigo);
    } else {
      builder.Init(zyl::TQueryBuilderKind::Update, TableName());
      builder.Where("Codigo", Codigo);
    }
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("MovimentaEstoque", MovimentaEstoque);
    builder.SetValue("ImpostoSuspenso", ImpostoSuspenso);
    builder.SetValue("IdRelacionada", IdRelacionada);
    builder.SetValue("DescricaoNatBaseCredito", DescricaoNatBaseCredito);
    builder.SetValue("NatBaseCredito", NatBaseCredito);
    builder.Execute();
    // After an insert the record counts as persisted, so saving it again updates rather than
    // inserting a second row.
    State = StatePersisted;
  }
  zyl::GetEventBus().Publish(std::make_unique<TEventoCFOPAtualizado>());
  return true;
}

zyl::TPrimaryKey TCFOP::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Codigo", Codigo});
}

bool TCFOP::EhSaida() const {
  return ComecaCom(Codigo, "567");
}

bool CFOPNaoEhDeEntrada(const std::string& codigo) {
  return !ComecaCom(codigo, "123");
}

std::string InverterCFOP(const std::string& codigo, bool paraSaida) {
  if (codigo.empty()) return {};
  // Examples: "1102" for exit gives "5102"; "5405" for entry gives "1405"; "0102" gives "102",
  // because the number loses its leading zero.
  int numero = zyl::StrToIntDef(codigo, 0);
  if (paraSaida && ComecaCom(codigo, "123"))
    numero += 4000;
  else if (!paraSaida && ComecaCom(codigo, "567"))
    numero -= 4000;
  return zyl::IntToStr(numero);
}

std::unique_ptr<TCFOP> CFOPEntradaCorrespondente(const std::string& codigo) {
  std::unique_ptr<TCFOP> cfop = zyl::NewRecord<TCFOP>();
  // This first loads the supplier's code itself, then, into the same record, the code it names as
  // related; both loads must succeed.
  if (TModuloTributario::CarregarCFOP(*cfop, codigo) && TModuloTributario::CarregarCFOP(*cfop, cfop->IdRelacionada))
    return cfop;
  if (TModuloTributario::CarregarCFOP(*cfop, InverterCFOP(codigo, false))) return cfop;
  // Only the code is set here, so the caller can still tell which code was asked for.
  cfop->Codigo = codigo;
  return cfop;
}

}  // namespace vexa
