/*
 * Turns origin kinds into descriptions and posting codes through one table indexed by the kind. It
 * also defines the template base that receipts and payments share over their port interfaces: the
 * settlement's balance, clearing, copying and the write and reverse operations that raise an
 * exception.
 */
#include "finance/Financeiro.h"

#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Numbers.h"

#include <array>

namespace vexa {

namespace {

struct TOrigem {
  const char* Descricao;
  const char* Codigo;
};

// The position in this table is the origin kind, so kOrigemRegistroPedido (1) gives "VDA" and
// kOrigemDevolucaoCompra (18) gives "DVC". Entry 0 doubles as the fallback.
constexpr std::array<TOrigem, 19> kOrigens{{
    {"---", "---"},
    {"Registro de pedido", "VDA"},
    {"Devolução de venda", "DEV"},
    {"Recebimento", "BXR"},
    {"Baixa de contas a pagar", "BXP"},
    {"Adiantamento Fornecedor", "ADF"},
    {"Credito ao Cliente", "CRE"},
    {"Lançamento de despesa", "PAG"},
    {"Requisição de Compra", "REQ"},
    {"Compra de Mercadoria", "COM"},
    {"Quitação de cheque", "QTC"},
    {"Renegociação de cheque", "RCH"},
    {"Retorno de Cheque Externo", "RCE"},
    {"Registro de venda de imovel", "IMO"},
    {"Distrato de venda de imovel", "DIS"},
    {"Repasse médico", "RPS"},
    {"Recebimento de Procedimento", "PRO"},
    {"Faturamento de Locação", "FLC"},
    {"Devolução de compra", "DVC"},
}};

// Kinds 19 to 255 fall back to entry 0, "---".
const TOrigem& Origem(uint8_t tipoOrigem) {
  return tipoOrigem < kOrigens.size() ? kOrigens[tipoOrigem] : kOrigens[0];
}

}  // namespace

std::string DescricaoTipoOrigem(uint8_t tipoOrigem) {
  return Origem(tipoOrigem).Descricao;
}

std::string CodigoTipoOrigem(uint8_t tipoOrigem) {
  return Origem(tipoOrigem).Codigo;
}

template <class Porta>
TFinanceiroSobre<Porta>::TFinanceiroSobre(uint8_t tipoOrigem) : TipoOrigem(tipoOrigem), DataMovimento(zyl::Today()) {}

template <class Porta>
zyl::Currency TFinanceiroSobre<Porta>::Saldo() const {
  // The difference is rounded to cents with ABNT rounding. It is positive while the means of
  // settlement fall short of Valor.
  return zyl::Currency::FromDouble(zyl::RoundABNT((Valor - ValorTotal()).ToDouble(), 2));
}

template <class Porta>
void TFinanceiroSobre<Porta>::Clear() {
  Valor = zyl::Currency();
  ValorOutros = zyl::Currency();
}

template <class Porta>
void TFinanceiroSobre<Porta>::Estornar() {
  // The message names the origin through DescricaoOrigem, so each kind reports its own
  // description.
  throw zyl::ZylException("Estorno de " + DescricaoOrigem() + " não disponível nesta versão");
}

template <class Porta>
bool TFinanceiroSobre<Porta>::Save() {
  throw zyl::ZylException("Gravação de " + DescricaoOrigem() + " não disponível nesta versão");
}

// Only the fields of this template are copied; nothing held by the Porta base is copied.
template <class Porta>
void TFinanceiroSobre<Porta>::Assign(const TFinanceiroSobre& outro) {
  TipoOrigem = outro.TipoOrigem;
  Valor = outro.Valor;
  DataMovimento = outro.DataMovimento;
  IdRegistro = outro.IdRegistro;
  IdPeriodo = outro.IdPeriodo;
  UsaRegistradora = outro.UsaRegistradora;
  ValorSemFinanceiro = outro.ValorSemFinanceiro;
  ValorOutros = outro.ValorOutros;
}

// These instances match the extern declarations in the header, so other units do not instantiate
// the members themselves. A new port interface needs a line here and one there.
template class TFinanceiroSobre<IFinanceiro>;
template class TFinanceiroSobre<IRecebimento>;
template class TFinanceiroSobre<IRecebimentoPedido>;

}  // namespace vexa
