/*
 * Tests TDFePagamentos, the payment list of a fiscal document. It covers how cash, cards and PIX
 * entries are added or refused, numbered, merged into the nfe pag group with change, saved to
 * TNFEPagamentos, loaded back, and built from a finance register entry. Resumo flattens a list
 * into one comparable line by calling MontarPagamentos, and Cartao and Pagamento are small
 * builders for card transactions and single payments. PagamentosTest runs each PagamentoCaso
 * against a fake document whose purpose and total it sets. A refusal surfaces as a ZylException,
 * and its text is compared in place of the summary.
 */
#include "finance/cash/FormasRegistro.h"
#include "finance/pix/TransacaoPix.h"
#include "fiscal/satellites/DFePagamento.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "orders/TransacaoCartao.h"
#include "tests/orders/ServicosComprasFalsos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexa {
namespace {

// The payments as one line: their count and numbers, the detPag built from them and the change.
std::string Resumo(TDFePagamentos& pagamentos) {
  // The line reads 'n=<count> seq=<numbers> | <tPag:value[:tpIntegra][:xPag]>... | troco
  // <change>'; for example, one 50 cash payment on a 42.30 document gives 'n=1 seq=1 | 01:50.00 |
  // troco 7.70'.
  std::string texto = "n=" + std::to_string(pagamentos.GetCount()) + " seq=";
  for (size_t i = 0; i < pagamentos.GetCount(); ++i)
    texto += (i ? "," : "") + std::to_string(pagamentos.GetItem(i).Sequencia);
  nfe::TPag pag;
  pagamentos.MontarPagamentos(pag);
  texto += " |";
  for (const nfe::TDetPag& d : pag.detPag) {
    texto += " " + d.tPag + ":" + zyl::Format("%.2f", d.vPag);
    // tpIntegra and xPag are added only when set, so plain lines stay as 'tPag:value'.
    if (d.tpIntegra) texto += ":" + std::to_string(d.tpIntegra);
    if (!d.xPag.empty()) texto += ":" + d.xPag;
  }
  return texto + " | troco " + zyl::Format("%.2f", pag.vTroco);
}

RTransacaoCartao Cartao(double valor, uint8_t tipo, uint8_t captura, const std::string& autorizacao = {},
                        const std::string& cnpj = {}) {
  RTransacaoCartao cartao;
  cartao.Valor = valor;
  cartao.Tipo = tipo;
  cartao.FormaCaptura = captura;
  cartao.NumeroAutorizacao = autorizacao;
  cartao.Adquirente.CNPJ = cnpj;
  // Cartao sets Bandeira to 1, which the listener test sees named as MasterCard; callers override
  // it where they need another flag.
  cartao.Bandeira = 1;
  return cartao;
}

std::unique_ptr<TDFePagamento> Pagamento(uint8_t forma, double valor, uint8_t integracao = 0) {
  // Builds a payment record directly, so a case can hand it to Add and reach the checks that Add
  // runs itself.
  auto pagamento = zyl::NewRecord<TDFePagamento>(forma, "", valor);
  pagamento->Integracao = integracao;
  return pagamento;
}

struct PagamentoCaso {
  const char* Nome;
  uint8_t Finalidade;
  double vNF;
  // Preparar adds payments to the list, and any ZylException it throws becomes the compared
  // result.
  std::function<void(TDFePagamentos&)> Preparar;
  std::string Esperado;  // Resumo, or the message of the refusal
};

class PagamentosTest : public mardo::test::SessaoComParametrosTest,
                       public ::testing::WithParamInterface<PagamentoCaso> {};

TEST_P(PagamentosTest, Case) {
  test::TDocumentoFiscalFalso documento;
  documento.Finalidade = GetParam().Finalidade;
  documento.vNF = GetParam().vNF;
  TDFePagamentos pagamentos(&documento);
  std::string resultado;
  try {
    GetParam().Preparar(pagamentos);
    resultado = Resumo(pagamentos);
  } catch (const zyl::ZylException& e) {
    resultado = e.what();
    EXPECT_EQ(pagamentos.GetCount(), 0u);  // a refused payment is not added
  }
  EXPECT_EQ(resultado, GetParam().Esperado);
}

// This prefix opens every incompleteness refusal, and the reasons that follow are separated by
// CRLF.
const std::string kIncompleto = "Dados da forma de pagamento incompleto/inválido:\r\n";
const std::string kOutroMetodo = "Use outro método para adicionar formas de pagamentos do tipo: cartão ou pix dinâmico";

// Finalidade 0 is a normal document, while 1, 2 and 3 are the complementary, adjustment and return
// cases named below. With nothing added, the summary still shows one cash line for the whole vNF.
// Return, adjustment and zero-total documents collapse to a single 90 line of 0.00 with no change.
INSTANTIATE_TEST_SUITE_P(
    Pagamentos, PagamentosTest,
    ::testing::Values(
        PagamentoCaso{"ZeroCashIsNotAdded", 0, 10,
                      [](TDFePagamentos& p) { EXPECT_EQ(p.AdicionarForma(kPagDinheiro, "", 0.0), -1); },
                      "n=0 seq= | 01:10.00 | troco 0.00"},
        PagamentoCaso{"NoPaymentKindIsAddedAtZero", 0, 10,
                      [](TDFePagamentos& p) {
                        // A no-payment kind is accepted at zero and returns index 0, yet
                        // MontarPagamentos emits no detPag line for it.
                        EXPECT_EQ(p.AdicionarForma(kPagSemPagamento, "", 0.0), 0);
                        EXPECT_EQ(p.GetItem(0).Descricao, "Sem Pagamento");
                      },
                      "n=1 seq=1 | | troco 0.00"},
        PagamentoCaso{"CreditCardRefused", 0, 10, [](TDFePagamentos& p) { p.AdicionarForma(2, "", 10); }, kOutroMetodo},
        PagamentoCaso{"DebitCardRefused", 0, 10, [](TDFePagamentos& p) { p.AdicionarForma(3, "", 10); }, kOutroMetodo},
        PagamentoCaso{"DynamicPixRefused", 0, 10, [](TDFePagamentos& p) { p.AdicionarForma(12, "", 10); },
                      kOutroMetodo},
        PagamentoCaso{"IntegratedCardWithoutAuthorisationAndCnpj", 0, 10,
                      [](TDFePagamentos& p) { p.AdicionarCartao(Cartao(10, kCartaoCredito, 2)); },
                      kIncompleto +
                          "Código de autorização de cartão não informado. É necessário informá-lo para pagamento no "
                          "cartão quando integrado.\r\nCNPJ da instituição financeira/pagamento não informado. É "
                          "necessário informá-lo para pagamento no cartão."},
        PagamentoCaso{"DynamicPixWithoutEndToEndId", 0, 10,
                      [](TDFePagamentos& p) {
                        // Integration 1 makes the missing EndToEndId a refusal, and the CNPJ is
                        // filled so that this is the only reason reported.
                        auto pix = Pagamento(kPagPixDinamico, 10, 1);
                        pix->CNPJ = "60701190000104";
                        p.Add(std::move(pix));
                      },
                      kIncompleto + "Código de identificação de transação pix (End2EndId) não informado. É necessário "
                                    "informá-lo para pagamento no Pix Dinâmico."},
        PagamentoCaso{"ZeroAmountAddedDirectly", 0, 10, [](TDFePagamentos& p) { p.Add(Pagamento(kPagCheque, 0)); },
                      kIncompleto + "Valor do pagamento não informado"},
        PagamentoCaso{"CashMergesCardsDoNot", 0, 35,
                      [](TDFePagamentos& p) {
                        // The list keeps four entries, but the cash amounts 10 and 5 merge into
                        // one 15 line while each integrated card keeps its own line. The CNPJ is
                        // accepted with or without punctuation.
                        p.AdicionarForma(kPagDinheiro, "", 10);
                        p.AdicionarCartao(Cartao(10, kCartaoCredito, 2, "A1", "16.501.555/0001-57"));
                        p.AdicionarForma(kPagDinheiro, "", 5);
                        p.AdicionarCartao(Cartao(10, kCartaoCredito, 2, "A2", "16501555000157"));
                      },
                      "n=4 seq=1,2,3,4 | 01:15.00 03:10.00:1 03:10.00:1 | troco 0.00"},
        PagamentoCaso{"PlainCardsMergeAsHardwareFailure", 0, 15,
                      [](TDFePagamentos& p) {
                        // Neither card has an authorisation code, and both fold into a single 22
                        // line of 10 + 5 = 15.
                        p.AdicionarCartao(Cartao(10, kCartaoDebito, 1));
                        p.AdicionarCartao(Cartao(5, kCartaoCredito, 0));
                      },
                      "n=2 seq=1,2 | 22:15.00 | troco 0.00"},
        PagamentoCaso{"Change", 0, 42.30, [](TDFePagamentos& p) { p.AdicionarForma(kPagDinheiro, "", 50); },
                      "n=1 seq=1 | 01:50.00 | troco 7.70"},
        PagamentoCaso{"BelowTheTotalNoChange", 0, 42.30,
                      [](TDFePagamentos& p) { p.AdicionarForma(kPagDinheiro, "", 40); },
                      "n=1 seq=1 | 01:40.00 | troco 0.00"},
        PagamentoCaso{"ReturnDocument", 3, 42.30, [](TDFePagamentos& p) { p.AdicionarForma(kPagDinheiro, "", 50); },
                      "n=1 seq=1 | 90:0.00 | troco 0.00"},
        PagamentoCaso{"AdjustmentDocument", 2, 42.30, [](TDFePagamentos& p) { p.AdicionarForma(kPagDinheiro, "", 50); },
                      "n=1 seq=1 | 90:0.00 | troco 0.00"},
        PagamentoCaso{"ZeroTotal", 0, 0, [](TDFePagamentos& p) { p.AdicionarForma(kPagDinheiro, "", 50); },
                      "n=1 seq=1 | 90:0.00 | troco 0.00"},
        PagamentoCaso{"ComplementaryAcceptsZero", 1, 10, [](TDFePagamentos& p) { p.Add(Pagamento(kPagCheque, 0)); },
                      "n=1 seq=1 | | troco 0.00"},
        PagamentoCaso{"OtherCarriesItsDescription", 0, 5,
                      [](TDFePagamentos& p) { p.AdicionarForma(kPagOutro, "Convênio", 5); },
                      "n=1 seq=1 | 99:5.00:Convênio | troco 0.00"},
        PagamentoCaso{"SequenceIsThePosition", 0, 20,
                      [](TDFePagamentos& p) {
                        // Add reassigns Sequencia from the list position, so the cheque's preset 1
                        // becomes 2, and ContemSequencia finds 2 but not 3.
                        p.AdicionarForma(kPagDinheiro, "", 10);
                        auto cheque = Pagamento(kPagCheque, 10);
                        cheque->Sequencia = 1;  // a number already used
                        p.Add(std::move(cheque));
                        EXPECT_TRUE(p.ContemSequencia(2));
                        EXPECT_FALSE(p.ContemSequencia(3));
                      },
                      "n=2 seq=1,2 | 01:10.00 02:10.00 | troco 0.00"},
        PagamentoCaso{"RemovedRenumbers", 0, 20,
                      [](TDFePagamentos& p) {
                        p.AdicionarForma(kPagDinheiro, "", 10);
                        p.AdicionarForma(kPagCheque, "", 10);
                        p.AdicionarForma(kPagCreditoLoja, "", 10);
                        // Removing index 0 renumbers the rest, so the cheque and store credit
                        // become sequences 1 and 2.
                        p.Remover(0);
                      },
                      "n=2 seq=1,2 | 02:10.00 05:10.00 | troco 0.00"}),
    [](const ::testing::TestParamInfo<PagamentoCaso>& info) { return std::string(info.param.Nome); });

// ---- persistence ---------------------------------------------------------------------------------------------

class DFePagamentosTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Clears the payment, finance register, PIX and account tables used by these persistence
    // tests.
    Limpar({"TNFEPagamentos", "TRegRegistroForma", "TRegRegistro", "TPixRecebido", "TPixTransacao", "TCtaConta",
            "TCTABANCO"});
  }
};

// Records each add and remove notification as '+' or '-' followed by the payment's ToString text.
class Ouvinte : public IDFePagamentosListener {
public:
  std::vector<std::string> Eventos;
  void PagamentoAdicionado(TDFePagamento& p) override { Eventos.push_back("+" + p.ToString()); }
  void PagamentoRemovido(TDFePagamento& p) override { Eventos.push_back("-" + p.ToString()); }
};

TEST_F(DFePagamentosTest, PaymentsSavedAndReadBackWithTheirCardData) {
  test::TDocumentoFiscalFalso documento;
  documento.vNF = 60;
  TDFePagamentos pagamentos(&documento);
  Ouvinte ouvinte;
  pagamentos.Listener = &ouvinte;
  pagamentos.AdicionarForma(kPagDinheiro, "", 10.00005);  // four decimals
  RTransacaoCartao outras = Cartao(30, kCartaoDebito, 2, "X9", "16501555000157");
  outras.Bandeira = kBandeiraOutros;
  pagamentos.AdicionarCartao(outras);
  pagamentos.AdicionarCartao(Cartao(20, kCartaoCredito, 2, "X1", "16501555000157"));
  pagamentos.AtribuirPedido(-2);  // ignored
  // Both remaining rows are saved with order 77.
  pagamentos.AtribuirPedido(77);
  // Removing the cash at index 0 fires PagamentoRemovido and moves the two cards to sequences 1
  // and 2.
  pagamentos.Remover(0);
  EXPECT_EQ(ouvinte.Eventos, (std::vector<std::string>{"+Dinheiro", "+Cartão de Débito (Outros)",
                                                       "+Cartão de Crédito (MasterCard)", "-Dinheiro"}));
  // The total after removal is 30 + 20 = 50.
  EXPECT_EQ(pagamentos.GetValorTotal(), zyl::Currency::FromInt(50));
  pagamentos.Gravar();
  // vPag is stored with four decimals and the card flag as tBand; kBandeiraOutros is written as 99
  // and Bandeira 1 as 02.
  EXPECT_EQ(Coluna("SELECT Sequencia || ':' || IdPedido || ':' || tPag || ':' || tBand || ':' || tpIntegra || ':' || "
                   "cAut || ':' || vPag FROM TNFEPagamentos ORDER BY Sequencia"),
            (std::vector<std::string>{"1:77:04:99:1:X9:30.0000", "2:77:03:02:1:X1:20.0000"}));

  TDFePagamentos lidos(&documento);
  lidos.Listener = &ouvinte;
  lidos.Carregar();
  ASSERT_EQ(lidos.GetCount(), 2u);
  EXPECT_EQ(lidos.GetItem(0).Bandeira, kBandeiraOutros);
  EXPECT_EQ(lidos.GetItem(1).Bandeira, 1);
  EXPECT_EQ(lidos.GetItem(1).CNPJ, "16501555000157");
  EXPECT_EQ(ouvinte.Eventos.size(), 4u);  // loading tells nobody

  // A document without payments is saved as paid in cash.
  Exec("DELETE FROM TNFEPagamentos");
  TDFePagamentos vazios(&documento);
  vazios.Gravar();
  EXPECT_EQ(Coluna("SELECT tPag || ':' || vPag FROM TNFEPagamentos"), std::vector<std::string>{"01:60.0000"});
  // Gravar also adds that cash payment to the in-memory list, so the count goes from 0 to 1.
  EXPECT_EQ(vazios.GetCount(), 1u);

  // From a read document's group.
  nfe::TPag pag;
  pagamentos.MontarPagamentos(pag);
  TDFePagamentos doXml(&documento);
  // CarregarDoDocumento rebuilds the payments from a pag group, mapping tPag back to the internal
  // Forma and keeping the authorisation and the flag.
  doXml.CarregarDoDocumento(pag);
  ASSERT_EQ(doXml.GetCount(), 2u);
  EXPECT_EQ(doXml.GetItem(0).Forma, kPagCartaoDebito);
  EXPECT_EQ(doXml.GetItem(0).Autorizacao, "X9");
  EXPECT_EQ(doXml.GetItem(0).Bandeira, kBandeiraOutros);
}

TEST_F(DFePagamentosTest, PaymentsFromARegisterEntryTheFinanceWrote) {
  Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPedido) VALUES (1, 70, 5)");
  Exec("INSERT INTO TCTABANCO (IdBanco, Digito, Nome, CNPJ) VALUES (341, '7', 'ITAU', '60701190000104')");
  Exec("INSERT INTO TCtaConta (Empresa, IdConta, Banco) VALUES (1, 7, '341')");
  // A concluded cob transaction with a received PIX carrying 'E2E-1', on an account whose bank has
  // a CNPJ; the second transaction is only ATIVA and has no received PIX.
  Exec(
      "INSERT INTO TPixTransacao (Id, IdPSP, IdContaFinanceira, TxId, Valor, Status, TipoCobranca, Location) "
      "VALUES ('dinamico', 3, 7, 'TX1', 12.5, 'CONCLUIDA', 'cob', 'pix.example/qr/1')");
  Exec("INSERT INTO TPixRecebido (Id, EndToEndId, Valor, IdTransacaoPix) VALUES ('R', 'E2E-1', 12.5, 'dinamico')");
  Exec(
      "INSERT INTO TPixTransacao (Id, IdPSP, IdContaFinanceira, TxId, Valor, Status) "
      "VALUES ('estatico', 3, 7, 'TX2', 4, 'ATIVA')");

  TFormasRegistro formas;
  formas.IdRegistro = 70;
  auto linha = [&](uint8_t tipoForma, uint8_t tipoValor, double valor) {
    auto forma = zyl::NewRecord<TFormaRegistro>();
    forma->TipoForma = tipoForma;
    forma->TipoValor = tipoValor;
    forma->Valor = zyl::Currency::FromDouble(valor);
    formas.Adicionar(std::move(forma));
  };
  linha(kFormaDinheiro, 1, 50);
  linha(2, 3, 15);  // a cheque at sight
  for (const RTransacaoCartao& cartao :
       {Cartao(20, kCartaoCredito, 2, "AUT1", "16.501.555/0001-57"), Cartao(8, kCartaoDebito, 1)}) {
    auto forma = zyl::NewRecord<TFormaRegistro>();
    forma->SetTransacaoCartao(cartao);
    formas.Adicionar(std::move(forma));
  }
  for (const char* id : {"dinamico", "estatico"}) {
    auto transacao = zyl::NewRecord<TTransacaoPix>();
    transacao->CarregarPorId(id);
    auto forma = zyl::NewRecord<TFormaRegistro>();
    forma->SetTransacaoPix(*transacao);
    formas.Adicionar(std::move(forma));
  }
  linha(kFormaDinheiro, 1, -9.5);  // change given
  formas.Gravar();

  TFormasRegistro lidas;
  lidas.CarregarPorRegistro(70);
  test::TDocumentoFiscalFalso documento;
  documento.vNF = 100;
  TDFePagamentos pagamentos(&documento);
  // Cash of 50 with -9.5 change becomes 40.5 plus a separate 9.5. The cards keep their
  // authorisation and a digits-only CNPJ. Both PIX entries take the bank's CNPJ, but only the
  // concluded one gets its E2E id and integration 1.
  pagamentos.AdicionarFormasRegistro(lidas);
  std::vector<std::string> lista;
  for (size_t i = 0; i < pagamentos.GetCount(); ++i) {
    const TDFePagamento& p = pagamentos.GetItem(i);
    // Each line reads Forma:Valor:Integracao:Autorizacao:CNPJ; for example, the cheque gives
    // '1:15:0::'.
    lista.push_back(zyl::Format("%d:%s:%d:%s:%s", static_cast<int>(p.Forma), p.Valor.ToSqlText(),
                                static_cast<int>(p.Integracao), p.Autorizacao, p.CNPJ));
  }
  EXPECT_EQ(lista, (std::vector<std::string>{"0:40.5:0::", "0:9.5:0::", "1:15:0::", "2:20:1:AUT1:16501555000157",
                                             "20:8:2::", "12:12.5:1:E2E-1:60701190000104", "18:4:2::60701190000104"}));
  // Cash and its change merge back into what was handed over; the change is given again.
  EXPECT_EQ(Resumo(pagamentos),
            "n=7 seq=1,2,3,4,5,6,7 | 01:50.00 02:15.00 03:20.00:1 22:8.00 17:12.50:1 20:4.00 | troco 9.50");
}

}  // namespace
}  // namespace vexa
