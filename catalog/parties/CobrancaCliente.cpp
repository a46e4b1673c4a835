/*
 * Reads and writes a customer's own receivable rules in TGerPessoaCobranca under the customer's
 * key, and copies them between detail objects. The constructor takes the blocking days from the
 * RecBloquearApos parameter. Load overwrites the fields only when a row exists. Save writes every
 * field in one UPDATE OR INSERT.
 */
#include "catalog/parties/CobrancaCliente.h"

#include "catalog/Campos.h"
#include "foundation/data/Parametros.h"

namespace vexa {

namespace {

constexpr char kTabela[] = "TGerPessoaCobranca";

// Read on each call, so a changed parameter reaches the next constructed detail or load.
int32_t DiasParaBloquear() {
  return zyl::Parametro(zyl::TParametroEnum::RecBloquearApos)->AsInteger();
}

}  // namespace

TCobrancaCliente::TCobrancaCliente() : BloquearApos(DiasParaBloquear()) {}

void TCobrancaCliente::Load(const zyl::TPrimaryKey& key) {
  zyl::IQuery& query = GetQuery();
  query.Open(std::string("SELECT * FROM ") + kTabela + " WHERE " + zyl::TActiveRecord::PrimaryKeyToWhere(key));
  // Without a row the values held before the call stay, which for a fresh detail are the
  // constructor's.
  if (query.Eof()) return;
  Dados.JuroMultaDiferenciado = FlagCampo(query, "JuroMultaDiferenciado", false);
  Dados.PercentualJuros = RealCampo(query, "PercentualJuros");
  Dados.PercentualMulta = RealCampo(query, "PercentualMulta");
  Dados.JurosReceberCarencia = InteiroCampo(query, "JurosReceberCarencia");
  DescontoReceber = FlagCampo(query, "DescontoReceber", false);
  DescontoReceberValor = MoedaCampo(query, "DescontoReceberValor");
  BloquearPorAtraso = FlagCampo(query, "BloquearPorAtraso", true);
  // The parameter's current value goes as the third argument, as in the constructor.
  BloquearApos = InteiroCampo(query, "BloquearApos", DiasParaBloquear());
}

void TCobrancaCliente::Save(const zyl::TPrimaryKey& key) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, kTabela);
  // The key columns are set first so the UPDATE OR INSERT lands on the customer's row.
  zyl::TActiveRecord::ApplyPrimaryKey(key, &zyl::IQueryBuilder::SetValue, builder);
  builder.SetValue("JuroMultaDiferenciado", Dados.JuroMultaDiferenciado);
  builder.SetValue("PercentualJuros", Dados.PercentualJuros);
  builder.SetValue("PercentualMulta", Dados.PercentualMulta);
  builder.SetValue("JurosReceberCarencia", Dados.JurosReceberCarencia);
  builder.SetValue("DescontoReceber", DescontoReceber);
  builder.SetValue("DescontoReceberValor", DescontoReceberValor);
  builder.SetValue("BloquearPorAtraso", BloquearPorAtraso);
  builder.SetValue("BloquearApos", BloquearApos);
  builder.Execute();
}

void TCobrancaCliente::AssignTo(zyl::TActiveRecordDetail& other) const {
  // A reference dynamic_cast throws std::bad_cast when the target is another detail class.
  auto& alvo = dynamic_cast<TCobrancaCliente&>(other);
  // Dados is copied whole, so the four interest and fine values move together.
  alvo.Dados = Dados;
  alvo.DescontoReceber = DescontoReceber;
  alvo.DescontoReceberValor = DescontoReceberValor;
  alvo.BloquearPorAtraso = BloquearPorAtraso;
  alvo.BloquearApos = BloquearApos;
}

}  // namespace vexa
