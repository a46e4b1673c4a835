// Receipts written under a register entry and read back: the lines in their order, the cheques, card and
// store-credit receivables, the change, an order's planned payments, and the card terminal's notices.

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cards/ClienteTEF.h"
#include "finance/cards/RecebimentosCartao.h"
#include "finance/payables/RecebimentoDevolucao.h"
#include "finance/pix/TransacaoPix.h"
#include "finance/receivables/RecebimentoPedido.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/Query.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

// The entry and order every receipt here writes under; Linhas, Lancamentos and several queries
// name entry 900 literally, so kRegistro must stay 900.
constexpr int kRegistro = 900;
constexpr int kPedido = 77;

// Default acquirer for Cartao, a name and a CNPJ; SetUp deletes any person holding that CNPJ, so
// no such row survives from an earlier run.
RAdquirente Rede() {
  return RAdquirente{"REDE", "01425787000104", {}};
}

// A card of the given kind with flag 1, its instalment count, and a fixed NSU and authorisation; a
// second card in the same receipt needs another NSU, since an entry holds an NSU once.
TTransacaoCartao Cartao(uint8_t tipo, double valor, int parcelas, RAdquirente adquirente = Rede()) {
  TTransacaoCartao cartao = TTransacaoCartao::CreateComAdquirente(tipo, 1, adquirente, Reais(valor));
  cartao.SetQtdeParcela(parcelas);
  cartao.NSU = "123456";
  cartao.NumeroAutorizacao = "AUT9";
  return cartao;
}

class RecebimentoGravacaoTest : public mardo::test::SessaoComParametrosTest {
protected:
  // Prepares cash account 1, bank account 7, sale operation 51 and change operation 52 as
  // defaults, register entry 900 in period 3, a city and the current company's CNPJ; TearDown
  // clears the company and puts the services back.
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    // The person-credit writer is replaced by one that collects movements in creditos_, so tests
    // see what would be written; capturing this is enough because TearDown restores anteriores_
    // before the fixture is destroyed.
    ServicosFinanceiros().GravarCreditoPessoa = [this](const TMovimentoCreditoPessoa& movimento) {
      creditos_.push_back(movimento);
    };
    Limpar({"TRecChequeMovimento", "TRecCheque", "TRegRegistroForma", "TRecParcela", "TRecDocumento",
            "TFinBandeira_Adquirente", "TFinAdquirente", "TRecClienteEmpresa", "TVdaPedidoForma", "TCtaLancamento",
            "TCtaConta", "TCtaOperacao", "TPixTransacao"});
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco) VALUES (1, 7, 1, 'SICOOB', '756')");
    Exec(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 51, "
        "'C', 0, 'VENDA')");
    Exec(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 52, "
        "'D', 0, 'TROCO')");
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::RecOperacaoPadrao, 51);
    Parametro(zyl::TParametroEnum::RecOperacaoPadraoTroco, 52);
    Exec("DELETE FROM TGerPessoa WHERE CPFCNPJ = '01425787000104'");
    // UPDATE OR INSERT leaves exactly one entry 900, reset to period 3 and value 0, whatever
    // earlier runs left.
    Exec(
        "UPDATE OR INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPeriodo, Valor) VALUES (1, 900, 3, 0) "
        "MATCHING (Empresa, IdRegistro)");
    Parametro(zyl::TParametroEnum::RecTipoDocumentoPadrao, 1);
    Exec("UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, UF) VALUES (3998, 'CUIABA', 'MT') MATCHING (IdCidade)");
    TDadosEmpresaAtual empresa;
    empresa.CpfCnpj = "11222333000181";
    SetDadosEmpresaAtual(empresa);
  }
  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    ServicosFinanceiros() = anteriores_;
    SessaoComParametrosTest::TearDown();
  }

  // A fresh receipt for order 77, customer 42, entry 900 and period 3; a test calls it again after
  // Limpar to start a second receipt.
  static std::unique_ptr<TRecebimentoPedido> Recebimento() {
    auto recebimento = std::make_unique<TRecebimentoPedido>();
    recebimento->SetIdPedido(kPedido);
    recebimento->SetCliente(CriarClienteRec(42, "MARIA", ""));
    recebimento->SetIdRegistro(kRegistro);
    recebimento->SetIdPeriodo(3);
    return recebimento;
  }
  // "TipoForma|TipoValor|Descricao|Valor" per line of the entry, in the order written.
  static std::vector<std::string> Linhas() {
    std::vector<std::string> linhas;
    zyl::IQueryPtr query = zyl::NewQuery();
    // Ordering by IdRegistroForma gives the write order, and COALESCE shows a line without an
    // order as 0, as the cheque line shows.
    query->Open(
        "SELECT TipoForma || '|' || TipoValor || '|' || Descricao || '|' || CAST(Valor AS NUMERIC(15,2)) "
        "|| '|' || COALESCE(IdPedido, 0) FROM TRegRegistroForma WHERE IdRegistro = 900 ORDER BY "
        "IdRegistroForma");
    for (; !query->Eof(); query->Next()) linhas.push_back(query->Fields().at(0).AsString());
    return linhas;
  }
  static std::vector<std::string> Coluna(const std::string& sql) {
    std::vector<std::string> valores;
    zyl::IQueryPtr query = zyl::NewQuery();
    query->Open(sql);
    for (; !query->Eof(); query->Next()) valores.push_back(query->Fields().at(0).AsString());
    return valores;
  }
  // "<account>/<operation>/<side>/<cash>/<period>/<origin>/<text>" per posting of the entry.
  static std::vector<std::string> Lancamentos() {
    return Coluna(
        "SELECT IdConta || '/' || IdOperacao || '/' || Tipo || '/' || CAST(Dinheiro AS NUMERIC(15,2)) || '/' || "
        "IdPeriodo || '/' || Origem || '/' || Complemento FROM TCtaLancamento WHERE IdRegistro = 900 ORDER BY "
        "IdLancamento");
  }
  // A saved PIX transaction into account 7: a dynamic charge when `location` is set.
  static std::string Pix(const std::string& txId, double valor, const std::string& location = {}) {
    // PSP 1 and account 7; a location makes the transaction an active dynamic charge, which
    // EhCobrancaDinamica later reports. Returns the stored Id, which the tests compare with
    // IdTransacaoPix columns, not the TxId.
    auto transacao = zyl::NewRecord<TTransacaoPix>(1, 7);
    transacao->TxId = txId;
    transacao->ChavePix = "caixa@cantina.com.br";
    transacao->Valor = Reais(valor);
    if (!location.empty()) {
      transacao->Cobranca().TipoCobranca = TTipoCobrancaPix::tcoCob;
      transacao->Cobranca().Status = TStatusCobrancaPix::stcATIVA;
      transacao->Cobranca().Location = location;
    }
    transacao->Save();
    return transacao->Id;
  }
  static std::unique_ptr<TTransacaoFinanceira> LancamentoPix(const std::string& id) {
    // A posting on sale operation 51 tied to the stored transaction; no account is set here, yet
    // the posting lands on account 7, the transaction's account.
    auto lancamento = zyl::NewRecord<TTransacaoFinanceira>();
    lancamento->SetIdOperacao(51);
    lancamento->SetTransacaoPix(TTransacaoPix::LocalizarPorId(id));
    return lancamento;
  }
  static int Contar(const std::string& tabela) { return Scalar("SELECT COUNT(*) FROM " + tabela).AsInteger(); }

  // Movements in the order the receipt sent them to the writer.
  std::vector<TMovimentoCreditoPessoa> creditos_;

private:
  TServicosFinanceiros anteriores_;
  // Friday 13 March 2026, noon.
  zyl::TClockOverride relogio_{std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(2026, 3, 13) + 0.5)};
};

TEST_F(RecebimentoGravacaoTest, AReceiptWritesEveryMeansInItsOrderLessTheChange) {
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  recebimento->SetValorDinheiro(Reais(50));
  TChequeRecebido cheque;
  cheque.SetVencimento(zyl::EncodeDate(2026, 4, 13));
  cheque.Valor = Reais(20);
  recebimento->AdicionarCheque(cheque);
  recebimento->AdicionarTransacaoCartao(Cartao(kCartaoCredito, 30, 3));
  recebimento->AdicionarParcelaCrediario(Reais(10), zyl::EncodeDate(2026, 4, 13));
  recebimento->AdicionarParcelaCrediario(Reais(10), zyl::EncodeDate(2026, 5, 13));
  recebimento->ValorConvenio = Reais(5);
  recebimento->ValorValeTroco = Reais(1);
  recebimento->ValorTicket = Reais(2);
  recebimento->SetValorSemFinanceiro(Reais(3));
  recebimento->ValorCreditoUtilizado = Reais(6);
  recebimento->Troco.DinheiroRegistradora = Reais(4);
  recebimento->Troco.ValorCredito = Reais(1);
  // 50 + 20 + 30 + 10 + 10 + 5 + 1 + 2 + 3 + 6 = 137 of means, less 4 of cash change and 1 left as
  // credit, gives 132.
  EXPECT_EQ(recebimento->ValorTotal(), Reais(132));

  recebimento->Save();

  // Each means becomes one line, with one line per credit instalment, and the two change lines
  // come last with negative values; the cheque line alone carries no order id (0).
  EXPECT_EQ(Linhas(), (std::vector<std::string>{
                          "1|1|Dinheiro (Registradora)|50.00|77",
                          "2|4|Registro de pedido com cheque a prazo|20.00|0",
                          "3|5|Cartão de Crédito MasterCard em 3x|30.00|77",
                          "4|2|Parcela (001/002)|10.00|77",
                          "4|2|Parcela (002/002)|10.00|77",
                          "10|16|Convênio|5.00|77",
                          "7|13|Vale Troco|1.00|77",
                          "13|19|Ticket|2.00|77",
                          "11|17|Recebimento sem financeiro|3.00|77",
                          "5|10|Crédito do cliente utilizado|6.00|77",
                          "1|1|Troco em dinheiro (Registradora)|-4.00|77",
                          "5|11|Troco deixado como crédito|-1.00|77",
                      }));
  // The cheque enters the register with the sale's movement kind.
  EXPECT_EQ(Coluna("SELECT M.IdMovimentoTipo || ':' || C.IdRegistro || ':' || C.IdCliente FROM TRecChequeMovimento M "
                   "JOIN TRecCheque C ON C.IdCheque = M.IdCheque"),
            (std::vector<std::string>{"3:900:42"}));
  // One receivable of the acquirer (type 3) and one of the customer's store credit.
  EXPECT_EQ(Coluna("SELECT IdTipo || ':' || Documento || ':' || Origem || ':' || CAST(Valor AS NUMERIC(15,2)) || "
                   "':' || IdPedido FROM TRecDocumento WHERE IdRegistro = 900 ORDER BY IdDocumento"),
            (std::vector<std::string>{"3:0000077:VDA:30.00:77", "1:0000077:VDA:20.00:77"}));
  // The used credit goes out as -6 and the change kept as credit comes in as +1, each naming the
  // customer in its text; both are kind 2 and tied to the entry and the order.
  ASSERT_EQ(creditos_.size(), 2u);
  EXPECT_EQ(creditos_[0].Valor, Reais(-6));
  EXPECT_EQ(creditos_[0].Descricao, "Crédito utilizado, Registro de pedido: 0000077 [MARIA]");
  EXPECT_EQ(creditos_[1].Valor, Reais(1));
  EXPECT_EQ(creditos_[1].Descricao, "Troco deixado como crédito, Registro de pedido: 0000077 [MARIA]");
  for (const TMovimentoCreditoPessoa& credito : creditos_) {
    EXPECT_EQ(credito.TipoMovimento, 2);
    EXPECT_EQ(credito.IdPessoa, 42);
    EXPECT_EQ(credito.IdRegistro, kRegistro);
    EXPECT_EQ(credito.IdPedido, kPedido);
  }

  // Read back from the entry's lines.
  TRecebimentoPedido lido;
  // Reading the entry rebuilds each means from its lines: the cheque at situation 'P', the card
  // with its count and acquirer CNPJ, and the change credit with the negative sign it was written
  // with.
  lido.CarregarFormasDoRegistro(kRegistro);
  EXPECT_EQ(lido.ValorDinheiroRegistradora, Reais(50));
  EXPECT_EQ(lido.GetTotalCheques(), Reais(20));
  EXPECT_EQ(lido.GetCheques().at(0).Situacao, 'P');
  ASSERT_EQ(lido.GetTransacoesCartao().size(), 1u);
  EXPECT_EQ(lido.GetTransacoesCartao()[0].QtdeParcela, 3);
  EXPECT_EQ(lido.GetTransacoesCartao()[0].Adquirente.CNPJ, "01425787000104");
  EXPECT_EQ(lido.GetTotalCrediario(), Reais(20));
  EXPECT_EQ(lido.ValorConvenio, Reais(5));
  EXPECT_EQ(lido.ValorCreditoUtilizado, Reais(6));
  EXPECT_EQ(lido.Troco.ValorCredito, Reais(-1));
}

TEST_F(RecebimentoGravacaoTest, TheCashBoxNetIsPostedOnTheDefaultCashAccount) {
  // 100.00 into the cash box with 20.00 change from it: 80.00 comes in.
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  // Cash goes into the cash box, not the register, so both lines say Caixa Padrão and the change
  // takes kind 12|18 instead of 1|1.
  recebimento->SetUsaRegistradora(false);
  recebimento->SetValorDinheiro(Reais(100));
  recebimento->Troco.DinheiroCaixa = Reais(20);
  EXPECT_EQ(recebimento->ValorTotal(), Reais(80));
  recebimento->Save();
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|1|Dinheiro (Caixa Padrão)|100.00|77",
                                                "12|18|Troco em dinheiro (Caixa Padrão)|-20.00|77"}));
  // One posting of the net 80, on account 1 with operation 51, side C, period 3 and origin VDA.
  EXPECT_EQ(Lancamentos(), (std::vector<std::string>{"1/51/C/80.00/3/VDA/REGISTRO DE PEDIDO: 0000077 [MARIA]"}));

  // Cash into the register, change from the cash box: the box pays it out.
  Limpar({"TRegRegistroForma", "TCtaLancamento"});
  recebimento = Recebimento();
  recebimento->SetValorDinheiro(Reais(50));
  recebimento->Troco.DinheiroCaixa = Reais(10);
  recebimento->Save();
  // Register cash is not posted at all; only the 10 paid out of the box is, as a debit on change
  // operation 52.
  EXPECT_EQ(Lancamentos(), (std::vector<std::string>{"1/52/D/10.00/3/VDA/TROCO CONCEDIDO AO CLIENTE: [MARIA]"}));
}

TEST_F(RecebimentoGravacaoTest, APixPostingIsItsLineAndItsPostingUnderTheEntry) {
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  const std::string id = Pix("TX1", 35);
  recebimento->Lancamentos.AdicionarTransacao(LancamentoPix(id));
  EXPECT_EQ(recebimento->ValorTotal(), Reais(35));
  recebimento->Save();
  // The line takes kind 15|21 and a description built from account 7's bank data, and it keeps the
  // stored PIX id; the posting lands on account 7 in period 3.
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"15|21|PIX 756 - SICOOB (AG: - CC: -)|35.00|77"}));
  EXPECT_EQ(Coluna("SELECT IdTransacaoPix FROM TRegRegistroForma WHERE IdRegistro = 900"),
            (std::vector<std::string>{id}));
  EXPECT_EQ(Coluna("SELECT IdConta || '/' || IdPeriodo || '/' || Origem || '/' || CAST(Valor AS NUMERIC(15,2)) FROM "
                   "TCtaLancamento WHERE IdRegistro = 900"),
            (std::vector<std::string>{"7/3/VDA/35.00"}));
}

// A terminal's PIX arrives as fields, not as a stored transaction: the receipt stores it, and every line
// names it.
TEST_F(RecebimentoGravacaoTest, APixPostingGivenByItsFieldsIsStoredAndNamedByItsLines) {
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  TLancamentoPix pix;
  pix.IdOperacao = 51;
  pix.IdPSP = 1;
  pix.IdConta = 7;
  pix.TxId = "TX-TERMINAL";
  pix.ChavePix = "caixa@cantina.com.br";
  pix.Valor = Reais(12);
  recebimento->GetTransacoes().AdicionarLancamentoPix(pix);
  // The fields end up as one stored TPixTransacao, and its id appears on the form line, the
  // posting and the order's planned PIX payment alike.
  recebimento->GravarFormasPedido();
  recebimento->Save();
  const std::vector<std::string> guardada = Coluna("SELECT Id FROM TPixTransacao WHERE TxId = 'TX-TERMINAL'");
  ASSERT_EQ(guardada.size(), 1u);
  EXPECT_EQ(Coluna("SELECT IdTransacaoPix FROM TRegRegistroForma WHERE IdRegistro = 900"), guardada);
  EXPECT_EQ(Coluna("SELECT IdTransacaoPix FROM TCtaLancamento WHERE IdRegistro = 900"), guardada);
  EXPECT_EQ(Coluna("SELECT IdTransacaoPix FROM TVdaPedidoForma WHERE TipoForma = 'PIX'"), guardada);
}

TEST_F(RecebimentoGravacaoTest, EveryPixPostingOfAnOrderRoundTripsWhileItsTransactionIsAlive) {
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  const std::string estatico = Pix("TX-TERMINAL", 10);
  const std::string cobranca = Pix("TX-COB", 20, "pix.cantina/qr/1");
  const std::string cancelada = Pix("TX-OLD", 5, "pix.cantina/qr/2");
  for (const std::string& id : {estatico, cobranca, cancelada})
    recebimento->Lancamentos.AdicionarTransacao(LancamentoPix(id));
  recebimento->GravarFormasPedido();
  // Each transaction becomes one order row in the order added, with its TxId as Lote and its
  // stored id.
  EXPECT_EQ(Coluna("SELECT TipoForma || '|' || Descricao || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || Lote || "
                   "'|' || IdTransacaoPix FROM TVdaPedidoForma ORDER BY IdPedidoForma"),
            (std::vector<std::string>{"PIX|Pix|10.00|TX-TERMINAL|" + estatico, "PIX|Pix|20.00|TX-COB|" + cobranca,
                                      "PIX|Pix|5.00|TX-OLD|" + cancelada}));

  // A charge removed at its provider meanwhile is not read back.
  Exec("UPDATE TPixTransacao SET Status = 'REMOVIDA_PELO_USUARIO_RECEBEDOR' WHERE Id = '" + cancelada + "'");
  TRecebimentoPedido lido;
  lido.CarregarFormasPedido(kPedido);
  // Loading the order's forms skips the removed charge, leaving the static transaction and the
  // live dynamic charge: 10 + 20 = 30.
  ASSERT_EQ(lido.Lancamentos.GetCount(), 2);
  EXPECT_EQ(lido.Lancamentos.GetTransacao(0).IdTransacaoPix(), estatico);
  EXPECT_EQ(lido.Lancamentos.GetTransacao(1).IdTransacaoPix(), cobranca);
  EXPECT_TRUE(lido.Lancamentos.GetTransacao(1).TransacaoPix()->EhCobrancaDinamica());
  EXPECT_EQ(lido.GetTransacoes().GetTotalPix(), Reais(30));
}

TEST_F(RecebimentoGravacaoTest, ACardWithoutAcquirerIsRefusedBeforeAnythingIsWritten) {
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  recebimento->SetValorDinheiro(Reais(50));
  recebimento->AdicionarTransacaoCartao(Cartao(kCartaoCredito, 30, 1, RAdquirente{"REDE", "", {}}));
  try {
    // The acquirer has no CNPJ, so validation rejects the save before any line or receivable is
    // written, including the line for the 50 of cash.
    recebimento->Save();
    FAIL() << "saved";
  } catch (const zyl::EValidationError& erro) {
    EXPECT_STREQ(erro.what(), "Não foi definido a Adquirente para o cartão!");
  }
  EXPECT_EQ(Contar("TRegRegistroForma"), 0);
  EXPECT_EQ(Contar("TRecDocumento"), 0);
}

TEST_F(RecebimentoGravacaoTest, CardReceivablesAreTheAcquirersWithTheirInstalments) {
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  recebimento->AdicionarTransacaoCartao(Cartao(kCartaoCredito, 100, 3));
  // Each card transaction has its own NSU: an entry holds an NSU once.
  TTransacaoCartao debito = Cartao(kCartaoDebito, 50, 1);
  debito.NSU = "123457";
  recebimento->AdicionarTransacaoCartao(debito);
  recebimento->Save();

  // One acquirer for both cards, created once by its CNPJ.
  EXPECT_EQ(Contar("TFinAdquirente"), 1);
  // Credit of 100 in 3 falls due monthly from the entry's day, with the third moved from a
  // Saturday to the Monday; debit of 50 falls due on the next business day. Receivables reach the
  // acquirer through D.IdCliente.
  EXPECT_EQ(Coluna("SELECT CAST(P.Valor AS NUMERIC(15,2)) || ' ' || P.Vencimento FROM TRecParcela P JOIN "
                   "TRecDocumento D ON D.IdDocumento = P.IdDocumento JOIN TFinAdquirente A ON A.IdAdquirente = "
                   "D.IdCliente ORDER BY P.IdDocumento, P.Parcela"),
            (std::vector<std::string>{"33.33 2026-04-13", "33.33 2026-05-13", "33.34 2026-06-15", "50.00 2026-03-16"}));
  // Each receivable names the form line of its own card.
  EXPECT_EQ(Coluna("SELECT COUNT(*) FROM TRecDocumento D JOIN TRegRegistroForma F ON F.IdRegistroForma = "
                   "D.IdRegistroForma AND F.Valor = D.Valor"),
            (std::vector<std::string>{"2"}));
}

// Text names the instance through CaseNameOfText, and Esperadas pairs each due date with its
// amount.
struct TCasoParcelas {
  std::string Text;
  uint8_t Tipo;
  double Valor;
  int Parcelas;
  std::vector<std::pair<zyl::TDateTime, double>> Esperadas;
};

// ParcelasDoCartao is called statically with a card and a start day, so no session fixture is
// used.
class ParcelasDoCartaoTest : public testing::TestWithParam<TCasoParcelas> {};

TEST_P(ParcelasDoCartaoTest, FloorToCentsTheLastTakesTheRestOnBusinessDays) {
  const TCasoParcelas& caso = GetParam();
  RTransacaoCartao cartao;
  cartao.Tipo = caso.Tipo;
  cartao.Valor = caso.Valor;
  cartao.QtdeParcela = caso.Parcelas;
  std::vector<std::pair<zyl::TDateTime, double>> parcelas;
  // Friday 13 March 2026.
  for (const auto& [vencimento, valor] : TRecebimentosCartao::ParcelasDoCartao(cartao, zyl::EncodeDate(2026, 3, 13)))
    parcelas.emplace_back(vencimento, valor.ToDouble());
  EXPECT_EQ(parcelas, caso.Esperadas);
}

// Each credit instalment is the remaining amount over the remaining count, floored to the cent,
// and the last takes the rest: 100 in 3 gives 33.33, then 66.67 / 2 = 33.335 floored to 33.33,
// then 33.34; 0.10 in 4 gives 0.02, 0.02, then 0.06 over two, 0.03 each. A kind-2 card with one
// instalment falls due a month on, like a credit.
INSTANTIATE_TEST_SUITE_P(Cartoes, ParcelasDoCartaoTest,
                         testing::Values(
                             // 13 June is a Saturday.
                             TCasoParcelas{"credito_em_3",
                                           kCartaoCredito,
                                           100,
                                           3,
                                           {{zyl::EncodeDate(2026, 4, 13), 33.33},
                                            {zyl::EncodeDate(2026, 5, 13), 33.33},
                                            {zyl::EncodeDate(2026, 6, 15), 33.34}}},
                             TCasoParcelas{"credito_em_3_de_70",
                                           kCartaoCredito,
                                           70,
                                           3,
                                           {{zyl::EncodeDate(2026, 4, 13), 23.33},
                                            {zyl::EncodeDate(2026, 5, 13), 23.33},
                                            {zyl::EncodeDate(2026, 6, 15), 23.34}}},
                             // 33.34 left over two: 16.67 each, not a floor of 50 / 3 repeated.
                             TCasoParcelas{"credito_em_3_de_50",
                                           kCartaoCredito,
                                           50,
                                           3,
                                           {{zyl::EncodeDate(2026, 4, 13), 16.66},
                                            {zyl::EncodeDate(2026, 5, 13), 16.67},
                                            {zyl::EncodeDate(2026, 6, 15), 16.67}}},
                             TCasoParcelas{"credito_em_4_de_0_10",
                                           kCartaoCredito,
                                           0.10,
                                           4,
                                           {{zyl::EncodeDate(2026, 4, 13), 0.02},
                                            {zyl::EncodeDate(2026, 5, 13), 0.02},
                                            {zyl::EncodeDate(2026, 6, 15), 0.03},
                                            {zyl::EncodeDate(2026, 7, 13), 0.03}}},
                             // Debit ignores its instalments: the next business day, after the weekend.
                             TCasoParcelas{"debito", kCartaoDebito, 50, 2, {{zyl::EncodeDate(2026, 3, 16), 50}}},
                             TCasoParcelas{"voucher_a_vista", 2, 10.01, 1, {{zyl::EncodeDate(2026, 4, 13), 10.01}}}),
                         mardo::test::CaseNameOfText());

TEST_F(RecebimentoGravacaoTest, AnOrdersPlannedPaymentsRoundTrip) {
  std::unique_ptr<TRecebimentoPedido> recebimento = Recebimento();
  recebimento->SetValorDinheiro(Reais(30));
  recebimento->AdicionarTransacaoCartao(Cartao(kCartaoCredito, 70, 3));
  recebimento->ValorConvenio = Reais(4);
  TChequeRecebido cheque;
  cheque.SetVencimento(zyl::EncodeDate(2026, 3, 13));
  cheque.Valor = Reais(15);
  recebimento->AdicionarCheque(cheque);
  recebimento->AdicionarParcelaCrediario(Reais(12), zyl::EncodeDate(2026, 4, 13));
  recebimento->AdicionarParcelaCrediario(Reais(13), zyl::EncodeDate(2026, 5, 13));
  // Another company's order of the same number keeps its rows.
  Exec(
      "INSERT INTO TVdaPedidoForma (Empresa, IdPedidoForma, IdPedido, TipoForma, Valor) VALUES (2, 1, 77, "
      "'DINHEIRO', 9)");
  recebimento->GravarFormasPedido();
  recebimento->GravarFormasPedido();  // rewrites, never adds

  // Rows come out CONVENIO first, then cash, card, cheque and instalments. Every row but the
  // instalments is dated with the entry's day, the card keeps its kind letter, authorisation in
  // Lote and count, and a cheque due that day is described as at sight.
  EXPECT_EQ(Coluna("SELECT TipoForma || '|' || Descricao || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || "
                   "TRIM(COALESCE(cartao_tipo, '')) || '|' || COALESCE(Lote, '') || '|' || COALESCE(QtdeParcela, 0) || "
                   "'|' || COALESCE(Vencimento, '') FROM TVdaPedidoForma WHERE Empresa = 1 ORDER BY IdPedidoForma"),
            (std::vector<std::string>{
                "CONVENIO|Convenio|4.00|||0|2026-03-13",
                "DINHEIRO|Dinheiro|30.00|||0|2026-03-13",
                "CARTAO|Cartão de Crédito MasterCard em 3x|70.00|C|AUT9|3|2026-03-13",
                "CHEQUE|CHEQUE A VISTA|15.00|||0|2026-03-13",
                "CREDIARIO|001/002|12.00|||0|2026-04-13",
                "CREDIARIO|002/002|13.00|||0|2026-05-13",
            }));
  // The other company's row for order 77 survived both rewrites.
  EXPECT_EQ(Contar("TVdaPedidoForma WHERE Empresa = 2"), 1);

  TRecebimentoPedido lido;
  lido.SetValor(Reais(500));
  // Loading sets the receipt's value to zero, dropping the 500 set before, and rebuilds the means
  // with the card marked PreInformado and the cheque at situation 'V'.
  lido.CarregarFormasPedido(kPedido);
  EXPECT_EQ(lido.GetIdPedido(), kPedido);
  EXPECT_EQ(lido.GetValor(), Currency());
  EXPECT_EQ(lido.GetValorDinheiro(), Reais(30));
  EXPECT_EQ(lido.ValorConvenio, Reais(4));
  ASSERT_EQ(lido.GetTransacoesCartao().size(), 1u);
  const TTransacaoCartao& cartao = lido.GetTransacoesCartao()[0];
  EXPECT_EQ(cartao.Tipo, kCartaoCredito);
  EXPECT_EQ(cartao.Bandeira, 1);
  EXPECT_EQ(cartao.QtdeParcela, 3);
  EXPECT_EQ(cartao.NumeroAutorizacao, "AUT9");
  EXPECT_TRUE(cartao.PreInformado);
  ASSERT_EQ(lido.GetCheques().size(), 1u);
  EXPECT_EQ(lido.GetCheques()[0].Situacao, 'V');
  EXPECT_EQ(lido.GetCheques()[0].Valor, Reais(15));
  ASSERT_EQ(lido.GetParcelasCrediario().size(), 2u);
  EXPECT_EQ(lido.GetParcelasCrediario()[1].Vencimento, zyl::EncodeDate(2026, 5, 13));
  // 30 + 70 + 4 + 15 + 12 + 13 = 144.
  EXPECT_EQ(lido.ValorTotal(), Reais(144));
}

TEST_F(RecebimentoGravacaoTest, APurchaseReturnCountsWhatMovedNoMoney) {
  TRecebimentoDevolucao devolucao;
  devolucao.SetIdRegistro(kRegistro);
  devolucao.SetIdPedido(12);
  devolucao.SetNota(345);
  devolucao.SetNomeFornecedor("ACME");
  try {
    // With no value set at all, Save is refused by validation.
    devolucao.Save();
    FAIL() << "saved";
  } catch (const zyl::EValidationError& erro) {
    EXPECT_STREQ(erro.what(), "Nenhum valor foi informado!");
  }
  devolucao.ValorParcelasAbatidas = Reais(10);
  devolucao.ValorSemMovimento = Reais(5);
  // 10 of abated instalments plus 5 without money movement; the history pads the order and note
  // numbers to six digits.
  EXPECT_EQ(devolucao.ValorTotal(), Reais(15));
  EXPECT_EQ(devolucao.Historico(), "Devolução de compra nr: 000012 da Nota de entrada nr: 000345 [ACME]");
  devolucao.Save();
  // Two lines, the no-movement one first even though the abated value was set first.
  EXPECT_EQ(Linhas(),
            (std::vector<std::string>{"11|17|Sem Movimento financeiro|5.00|12", "8|14|Parcelas abatidas|10.00|12"}));
  // The copy carries the values, so its total is the same 15.
  std::unique_ptr<IRecebimentoDevolucao> copia = devolucao.Copiar();
  EXPECT_EQ(copia->ValorTotal(), Reais(15));
}

// A card terminal that keeps the handlers it was given.
class TClienteTEFFalso : public IClienteTEF {
public:
  // Each pair is stored under the next id, starting at 1, and erased by that id, so a test can
  // call the handlers and see when they are removed.
  int AdicionarTratadores(Tratador confirmada, Tratador cancelada) override {
    tratadores[++ultimo] = {std::move(confirmada), std::move(cancelada)};
    return ultimo;
  }
  void RemoverTratadores(int id) override { tratadores.erase(id); }

  std::map<int, std::pair<Tratador, Tratador>> tratadores;
  int ultimo = 0;
};

TEST(RecebimentosCartaoTest, TheTerminalsNoticeUpdatesTheCardOfItsNsuAndAcquirer) {
  TClienteTEFFalso terminal;
  // Set before cartoes is built, because construction registers its handlers with the terminal in
  // force.
  SetClienteTEF(&terminal);
  {
    TRecebimentosCartao cartoes;
    ASSERT_EQ(terminal.tratadores.size(), 1u);
    cartoes.AdicionarTransacao(Cartao(kCartaoCredito, 10, 1, RAdquirente{"Cielo", "1", {}}));
    cartoes.AdicionarTransacao(Cartao(kCartaoDebito, 20, 1, RAdquirente{"Rede", "2", {}}));
    cartoes.AdicionarTransacao(Cartao(kCartaoDebito, 30, 1, RAdquirente{"Stone", "3", {}}));
    // Totals split by kind: 10 of credit, and 20 + 30 of debit.
    EXPECT_EQ(cartoes.TotalCredito, Reais(10));
    EXPECT_EQ(cartoes.TotalDebito, Reais(50));
    EXPECT_EQ(cartoes.Total, Reais(60));

    const auto& [confirmada, cancelada] = terminal.tratadores.begin()->second;
    // All three cards share NSU 123456, so only the acquirer name picks the card.
    TTransacaoTEF transacao{"123456", "REDE", 2, "REDE 20,00"};
    // Matches the second card by acquirer name regardless of case and sets its status to 2.
    confirmada(&transacao);
    transacao.Status = 3;
    transacao.NomeAdquirente = "stone";
    // Status 3 reaches the third card the same way.
    cancelada(&transacao);
    cancelada(nullptr);  // a notice without a transaction changes nothing
    transacao.NomeAdquirente = "GETNET";
    // No card has this acquirer, so nothing changes and the first card keeps status 0.
    confirmada(&transacao);
    std::vector<int> status;
    for (const TTransacaoCartao& cartao : cartoes.Itens()) status.push_back(cartao.Status);
    EXPECT_EQ(status, (std::vector<int>{0, 2, 3}));
  }
  // Leaving the block destroyed cartoes, which removed its handlers.
  EXPECT_TRUE(terminal.tratadores.empty());
  // The terminal is a local object, so it is unset before the test returns.
  SetClienteTEF(nullptr);
}

}  // namespace
}  // namespace vexa
