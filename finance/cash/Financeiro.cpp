/*
 * Shared behaviour of financial operations: origin names and codes from a fixed table, the balance
 * left to settle, payment-form lines, and the reversal of an operation's register entry.
 * TFinanceiroSobre is a template over the port interface, and this file instantiates it for the
 * three interfaces. That is why its member definitions can live here and not in the header.
 * Estornar checks two refusal conditions first, then runs a fixed series of deletes and updates
 * keyed on the session company and the entry.
 */
#include "finance/cash/Financeiro.h"

#include "finance/cash/Cheque.h"
#include "finance/cash/FormasRegistro.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

struct TOrigem {
  const char* Descricao;
  const char* Codigo;
};

// Indexed by origin kind. Row 0 is the placeholder. Each code is what CodigoTipoOrigem returns for
// its index, so a new kind needs a new row and a larger array size.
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

const TOrigem& Origem(uint8_t tipoOrigem) {
  // Any kind of 19 or more falls back to the placeholder row.
  return tipoOrigem < kOrigens.size() ? kOrigens[tipoOrigem] : kOrigens[0];
}

constexpr uint8_t kFormaSemFinanceiro = 11;
constexpr uint8_t kValorSemFinanceiro = 17;

// The first cheque of the entry whose last movement is a later one.
constexpr char kChequeMovimentado[] =
    "SELECT FIRST 1 Chq.Comp, Chq.Banco, Chq.Agencia, Chq.Conta, Chq.Numero, Chq.Valor, Chq.Vencimento, "
    "Chq.CpfCnpj FROM TRecChequeMovimento Mov JOIN TRecCheque Chq ON Chq.Empresa = Mov.Empresa AND Chq.IdCheque = "
    "Mov.IdCheque WHERE Mov.Empresa = :Empresa AND Mov.IdRegistro = :IdRegistro AND Mov.IdMovimento <> "
    "Chq.IdUltimoMovimento ORDER BY Mov.IdMovimento";
// Any instalment of the entry with a nonzero ValorBaixado blocks the reversal, partial receipts
// included.
constexpr char kParcelaRecebida[] =
    "SELECT FIRST 1 IdParcela FROM TRecParcela WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro AND "
    "ValorBaixado <> 0";

// What an entry wrote, in the order it is undone.
constexpr std::array<const char*, 7> kEstorno{
    "DELETE FROM TRecChequeMovimento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TRecCheque WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TCtaLancamento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TRecCreditoMovimento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TPagCreditoMovimento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "UPDATE TRegRegistroForma SET IdParcela = NULL WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "UPDATE TRecDocumento SET Valido = 'N' WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
};

// Opens both refusal messages, and the reason follows on the next line.
constexpr char kNaoEPossivelCancelar[] = "Não é possível cancelar a operação !!!\r\n";

}  // namespace

std::string DescricaoTipoOrigem(uint8_t tipoOrigem) {
  return Origem(tipoOrigem).Descricao;
}

std::string CodigoTipoOrigem(uint8_t tipoOrigem) {
  return Origem(tipoOrigem).Codigo;
}

template <class Porta>
TFinanceiroSobre<Porta>::TFinanceiroSobre(uint8_t tipoOrigem)
    : TipoOrigem(tipoOrigem), DataMovimento(zyl::DataDeTrabalho()) {}

template <class Porta>
zyl::Currency TFinanceiroSobre<Porta>::Saldo() const {
  // Rounded after the subtraction. Example: Valor 100 and ValorTotal 60.504 leave 39.496, which
  // gives 39.50.
  return zyl::Currency::FromDouble(zyl::RoundABNT((Valor - ValorTotal()).ToDouble(), 2));
}

template <class Porta>
void TFinanceiroSobre<Porta>::Clear() {
  Valor = zyl::Currency();
  ValorOutros = zyl::Currency();
}

template <class Porta>
void TFinanceiroSobre<Porta>::FillRegistro(TFormaRegistro&) {}

template <class Porta>
void TFinanceiroSobre<Porta>::GravarFormaRegistro(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                                                  zyl::Currency valor) {
  std::unique_ptr<TFormaRegistro> forma = zyl::NewRecord<TFormaRegistro>();
  forma->IdRegistro = IdRegistro;
  forma->TipoForma = tipoForma;
  forma->TipoValor = tipoValor;
  forma->Descricao = descricao;
  forma->Valor = valor;
  // Called after the base fields are set, so an override can add fields or change the ones set
  // here.
  FillRegistro(*forma);
  forma->Save();
}

template <class Porta>
void TFinanceiroSobre<Porta>::RegistrarSemFinanceiro() {
  // A zero or negative amount writes no line.
  if (ValorSemFinanceiro > zyl::Currency())
    GravarFormaRegistro(kFormaSemFinanceiro, kValorSemFinanceiro, "Recebimento sem financeiro", ValorSemFinanceiro);
}

template <class Porta>
void TFinanceiroSobre<Porta>::Estornar() {
  // Postings outside the register carry entry 0: they are not this operation's.
  if (IdRegistro == 0) return;
  // The key uses the session company at call time.
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                               {"IdRegistro", zyl::Variant(IdRegistro)}};
  zyl::IQueryPtr query = zyl::NewQuery();
  // Both checks run before any write, so a refusal leaves the entry as it was. This query finds a
  // movement of the entry that is no longer its cheque's last movement.
  zyl::AbrirComValores(*query, kChequeMovimentado, chave);
  // The query is still on the row it found, so the message lists that cheque's fields.
  if (!query->Eof()) throw zyl::ZylException(std::string(kNaoEPossivelCancelar) + DadosChequeMovimentado(*query));
  zyl::AbrirComValores(*query, kParcelaRecebida, chave);
  if (!query->Eof())
    throw zyl::ZylException(std::string(kNaoEPossivelCancelar) +
                            "Houve recebimento no contas a receber gerado por esta operacao.");
  // The query is closed before it is reused to run the statements.
  query->Close();
  // The statements run in table order: cheque movements go before the cheques they refer to, then
  // postings and credit movements, then the line and document updates.
  for (const char* sql : kEstorno) zyl::ExecutarComValores(*query, sql, chave);
}

template <class Porta>
bool TFinanceiroSobre<Porta>::Save() {
  // Raised by every instance that does not override Save. TFinanceiroSimples overrides it.
  throw zyl::ZylException("Gravação de " + DescricaoOrigem() + " não disponível nesta versão");
}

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

bool TFinanceiroSimples::Save() {
  // Writes at most the one line for ValorSemFinanceiro. ValorOutros counts in ValorTotal but is
  // not part of this line.
  RegistrarSemFinanceiro();
  return true;
}

// These instantiations match the extern declarations in the header. Another port interface would
// need its own line here.
template class TFinanceiroSobre<IFinanceiro>;
template class TFinanceiroSobre<IRecebimento>;
template class TFinanceiroSobre<IRecebimentoPedido>;

}  // namespace vexa
