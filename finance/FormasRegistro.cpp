/*
 * Sums one register entry's payment-form lines by kind in a single aggregate query and copies the
 * sums into a TTotaisFormasRegistro. An aggregate without GROUP BY yields one row, and its line
 * count tells an entry with no lines apart from one whose sums are all zero.
 */
#include "finance/FormasRegistro.h"

#include "foundation/data/Query.h"
#include "foundation/data/ValoresSql.h"

namespace vexa {

namespace {

// Card lines are split on Cartao_Tipo: 1 counts as credit, and any other value or NULL counts as
// debit, so each TipoForma 3 line lands in exactly one of the two card sums.
constexpr char kTotaisPorTipo[] =
    "SELECT COUNT(*) AS Linhas, "
    "SUM(CASE WHEN TipoValor = 1 THEN Valor ELSE 0 END) AS Dinheiro, "
    "SUM(CASE WHEN TipoValor = 2 THEN Valor ELSE 0 END) AS Crediario, "
    "SUM(CASE WHEN TipoValor = 3 THEN Valor ELSE 0 END) AS ChequeVista, "
    "SUM(CASE WHEN TipoValor = 4 THEN Valor ELSE 0 END) AS ChequePrazo, "
    "SUM(CASE WHEN TipoForma = 3 AND COALESCE(Cartao_Tipo, 0) <> 1 THEN Valor ELSE 0 END) AS CartaoDebito, "
    "SUM(CASE WHEN TipoForma = 3 AND Cartao_Tipo = 1 THEN Valor ELSE 0 END) AS CartaoCredito, "
    "SUM(CASE WHEN TipoValor = 16 THEN Valor ELSE 0 END) AS Convenio, "
    "SUM(CASE WHEN TipoValor = 21 THEN Valor ELSE 0 END) AS Pix "
    "FROM TRegRegistroForma WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";

}  // namespace

bool TotaisFormasRegistroPorTipo(int32_t empresa, int32_t idRegistro, TTotaisFormasRegistro& totais) {
  // Reset first so that a false return leaves every total at 0.
  totais = TTotaisFormasRegistro();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kTotaisPorTipo, {{"Empresa", empresa}, {"IdRegistro", idRegistro}});
  if (query->Eof() || query->FieldByName("Linhas").AsInteger() == 0) return false;
  // A sum over no matching line is NULL, read as 0.
  auto total = [&](const char* nome) { return query->FieldByName(nome).AsCurrency(); };
  totais.Dinheiro = total("Dinheiro");
  totais.Crediario = total("Crediario");
  totais.ChequeVista = total("ChequeVista");
  totais.ChequePrazo = total("ChequePrazo");
  totais.CartaoDebito = total("CartaoDebito");
  totais.CartaoCredito = total("CartaoCredito");
  totais.Convenio = total("Convenio");
  totais.Pix = total("Pix");
  return true;
}

}  // namespace vexa
