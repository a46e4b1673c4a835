// Registering sales orders at the active register over this library's real finance, with the session's real
// commission module listening.

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "finance/cash/SangriaSuprimento.h"
#include "finance/pix/TransacaoPix.h"
#include "finance/receivables/RecebimentoPedido.h"
#include "foundation/data/Query.h"
#include "orders/commissions/EventosComissao.h"
#include "orders/commissions/ModuloComissao.h"
#include "platform/print/PrinterPort.h"
#include "tests/orders/commissions/ComissaoTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/ContadorEventos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace vexa::test {
namespace {

using zyl::Currency;

// Base fixture for registering orders. SetUp swaps in the library's real financial services and
// TearDown puts back the ones it replaced. The tests run against register 3 inside the open period
// kPeriodo, with the accounts and operations the registrations post to.
class RegistrarPedidoTest : public ComissaoTest {
protected:
  // Period that SetUp inserts as open (Status 1) for register 3 and binds to the register. It is
  // the second field of every entry in Estado, as in "1/5/...".
  static constexpr int kPeriodo = 5;

  void SetUp() override {
    ComissaoTest::SetUp();
    // The services in place before the test are kept so TearDown can restore them after
    // RegistrarServicosFinanceiros replaces them.
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    // Tables are emptied so entry counts and the entry lists in Estado start from nothing in every
    // test.
    Limpar({"TRegRegistroForma", "TRegRegistro", "TRegPeriodo", "TRegRegistradora", "TCtaLancamento", "TCtaConta",
            "TCtaOperacao", "TPixTransacao"});
    // Account 1 is the cash account named as the default cash box below; account 7 is the one
    // PagarPix posts its PIX transactions to.
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco) VALUES (1, 7, 1, 'SICOOB', '756')");
    // Operation 51 is the posting PagarPix attaches to the receipt; 327 and 328 are bound to
    // withdrawal and supply by the parameters that follow.
    for (const char* operacao : {"(1, 51, 'C', 'VENDA')", "(1, 327, 'C', 'SANGRIA')", "(1, 328, 'D', 'SUPRIMENTO')"})
      Exec(std::string("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES ") + operacao);
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::RegOperacaoSangria, 327);
    Parametro(zyl::TParametroEnum::RegOperacaoSuprimento, 328);
    // The drawer is off by default; only GavetaRegistroTest turns it on.
    Parametro(zyl::TParametroEnum::RegUtilizaGAVETA, false);
    Exec("INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 3, 'CAIXA 3')");
    Exec(
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, 5, 3, '2026-12-10', '08:00:00', 1)");
    // Nature 2 moves stock but not finance, so an order of that nature has nothing to pay. Nature
    // 3 does move finance, and the refusal case "condicional" switches the order to it.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica) VALUES (2, 'BONIFICACAO', 1, 'N', 'S', 'N')");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica) VALUES (3, 'CONDICIONAL', 3, 'S', 'S', 'N')");
    // With this parameter off, an order whose nature moves no finance only takes its final status
    // and gets no entry. One test turns it on to see the entry appear.
    Parametro(zyl::TParametroEnum::VdaRegistraVendaSemFinanceiro, false);
    // The register is loaded from row 3 and bound to the loaded period before any registration can
    // run.
    registradora_ = zyl::NewRecord<TRegistradoraAtiva>();
    registradora_->Load(3);
    auto periodo = zyl::NewRecord<TPeriodoFinanceiro>();
    periodo->Load(kPeriodo);
    registradora_->SetPeriodo(*periodo);
    modulo_ = zyl::CriarModulo<TModuloComissao>();
  }
  // TearDown undoes SetUp from the last step back: the commission module is finalized and dropped,
  // then the register, and only then are the saved services restored.
  void TearDown() override {
    modulo_->Finalizar();
    modulo_.reset();
    registradora_.reset();
    ServicosFinanceiros() = anteriores_;
    ComissaoTest::TearDown();
  }

  // A saved sale of 100.00 by salesperson 5, of that nature.
  void Venda(int natureza = 1) {
    // Each call replaces venda_ with a newly saved order, so a single test can register several
    // orders one after another.
    venda_ = zyl::NewRecord<TPedidoVenda>();
    venda_->SetIdNatureza(natureza);
    Adicionar(*venda_, {{10, 10}});
    venda_->SetIdComissionado(5);
    // ASSERT_TRUE in a void helper returns only from the helper; the test that called it keeps
    // running.
    ASSERT_TRUE(venda_->Save());
  }
  TRecebimentoPedido& Pagar(double dinheiro) {
    // dynamic_cast on a reference throws std::bad_cast if the receipt is of another type. Clearing
    // it means each call leaves only this amount of cash, so Pagar(40) followed by Pagar(60) pays
    // 40 and then 60.
    auto& recebimento = dynamic_cast<TRecebimentoPedido&>(venda_->PrepararRecebimento());
    recebimento.Clear();
    recebimento.SetValorDinheiro(Currency::FromDouble(dinheiro));
    return recebimento;
  }
  // The sale's receipt takes a PIX posting of a saved transaction into account 7; a charge when `location` is set.
  void PagarPix(double valor, const std::string& location = {}) {
    auto transacao = zyl::NewRecord<TTransacaoPix>(1, 7);
    // std::to_string prints six decimals, so a value of 100 gives the TxId "TX100.000000", which a
    // later test looks up.
    transacao->TxId = "TX" + std::to_string(valor);
    transacao->ChavePix = "caixa@cantina.com.br";
    transacao->Valor = Currency::FromDouble(valor);
    // Only with a location does the transaction become an active charge; without one the PIX is
    // static.
    if (!location.empty()) {
      transacao->Cobranca().TipoCobranca = TTipoCobrancaPix::tcoCob;
      transacao->Cobranca().Status = TStatusCobrancaPix::stcATIVA;
      transacao->Cobranca().Location = location;
    }
    transacao->Save();
    auto lancamento = zyl::NewRecord<TTransacaoFinanceira>();
    lancamento->SetIdOperacao(51);
    lancamento->SetTransacaoPix(std::move(transacao));
    // Pagar(0) clears the receipt and adds no cash, so this PIX posting is the whole payment.
    Pagar(0).Lancamentos.AdicionarTransacao(std::move(lancamento));
  }
  // "<entries>:<stored status>:<stored entry>", and the entries as "<kind>/<period>/<order>/<value>".
  std::string Estado() {
    // After 40.00 of a 100.00 order is paid, this reads "1:2:<entry> 1/5/<order>/40.00": one
    // entry, order status 2, and one entry of kind 1 in period 5.
    std::string texto = Scalar("SELECT COUNT(*) FROM TRegRegistro").AsString() + ":" +
                        Scalar("SELECT Status || ':' || COALESCE(IdRegistro, 0) FROM TVdaPedido WHERE IdPedido = " +
                               std::to_string(venda_->IdPedido))
                            .AsString();
    zyl::IQueryPtr query = zyl::OpenQuery(
        "SELECT TipoRegistro || '/' || IdPeriodo || '/' || IdPedido || '/' || CAST(Valor AS NUMERIC(15,2)) FROM "
        "TRegRegistro ORDER BY IdRegistro");
    // Each entry is appended after a space, so with no entries the text stops after the stored
    // entry, as in "0:1:0".
    for (; !query->Eof(); query->Next()) texto += " " + query->Fields().at(0).AsString();
    return texto;
  }

  std::unique_ptr<TRegistradoraAtiva> registradora_;
  std::unique_ptr<TModuloComissao> modulo_;

private:
  TServicosFinanceiros anteriores_;
};

TEST_F(RegistrarPedidoTest, PartialPaymentsAddUpInOneEntryAndTheLastRegistersTheOrder) {
  Venda();
  mardo::test::TContadorEventos<TEventoPedidoRegistrado> registrados;
  // A first partial payment of 40 opens the order's entry and moves the order to status 2, and no
  // commission row exists yet.
  Pagar(40);
  registradora_->RegistrarPedido(*venda_);
  const int32_t entrada = venda_->IdRegistro;
  EXPECT_GT(entrada, 0);
  EXPECT_EQ(venda_->Status, 2);
  EXPECT_EQ(Estado(), "1:2:" + std::to_string(entrada) + " 1/5/" + std::to_string(venda_->IdPedido) + "/40.00");
  EXPECT_EQ(Contar("TVdaPedidoComissao"), 0);

  // The second payment of 60 lands on the same entry, whose value becomes 100.00 while the order
  // reaches status 3. The cash lines keep the two payments apart as 40.00 and 60.00.
  Pagar(60);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->IdRegistro, entrada);
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(Estado(), "1:3:" + std::to_string(entrada) + " 1/5/" + std::to_string(venda_->IdPedido) + "/100.00");
  EXPECT_EQ(Scalar("SELECT LIST(CAST(Valor AS NUMERIC(15,2)), ' ') FROM TRegRegistroForma WHERE TipoForma = 1 AND "
                   "IdRegistro = " +
                   std::to_string(entrada))
                .AsString(),
            "40.00 60.00");
  // The header's one write carries the registration; the items' movements take the same moment.
  const std::string pedido = std::to_string(venda_->IdPedido);
  // Every stock movement of the order must carry the header's registration date, time and entry,
  // with statistics still unprocessed. The separate check that the count is above zero keeps two
  // empty counts from passing as equal.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TVdaPedido P JOIN TEstProdutoMovimento M ON M.Empresa = P.Empresa AND "
                   "M.IdPedido = P.IdPedido WHERE P.IdPedido = " +
                   pedido +
                   " AND P.RegistroData = M.RegistroData AND P.RegistroHora = M.RegistroHora AND "
                   "M.IdRegistro = P.IdRegistro AND P.EstatProcessada = 'N'")
                .AsInteger(),
            Scalar("SELECT COUNT(*) FROM TEstProdutoMovimento WHERE IdPedido = " + pedido).AsInteger());
  EXPECT_GT(Scalar("SELECT COUNT(*) FROM TEstProdutoMovimento WHERE IdPedido = " + pedido).AsInteger(), 0);
  EXPECT_FALSE(Scalar("SELECT RegistroHora FROM TVdaPedido WHERE IdPedido = " + pedido).IsEmptyOrNull());
  // Each call to RegistrarPedido publishes the event once, partial or not, so the counter reads 2.
  EXPECT_EQ(registrados.Quantidade, 2);
  // The commission module ran on the event, before the registration returned.
  EXPECT_EQ(ComissoesPedido(), std::to_string(venda_->IdPedido) + "(" + std::to_string(venda_->IdPedido) +
                                   ")/5 v=100:5 p=0:0 total=100:5");
}

TEST_F(RegistrarPedidoTest, AnEntryMissingLessThanACentCountsAsPaid) {
  Venda();
  // 99.995 leaves less than a cent of the 100.00 unpaid, which is enough for status 3 instead of a
  // partial registration.
  Pagar(99.995);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
}

TEST_F(RegistrarPedidoTest, ARegisteredOrderIsIgnoredAndOneWithoutFinanceOnlyTakesItsStatus) {
  mardo::test::TContadorEventos<TEventoPedidoRegistrado> registrados;
  Venda();
  // An order already at status 3 is skipped: no entry is written and IdRegistro stays 0.
  venda_->Status = 3;
  Pagar(100);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(Contar("TRegRegistro"), 0);
  EXPECT_EQ(venda_->IdRegistro, 0);

  // Nature 2 moves no finance, so with the parameter off the order just takes status 3, with no
  // entry and no event.
  Venda(2);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(venda_->IdRegistro, 0);
  EXPECT_EQ(Contar("TRegRegistro"), 0);
  EXPECT_EQ(registrados.Quantidade, 0);

  // With parameter 110 the same order is registered with an entry.
  Parametro(zyl::TParametroEnum::VdaRegistraVendaSemFinanceiro, true);
  // A new order of the same nature now gets one entry and publishes the event once.
  Venda(2);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(Contar("TRegRegistro"), 1);
  EXPECT_EQ(registrados.Quantidade, 1);
}

// One refusal case: Text names the test instance through CaseNameOfText, Preparar changes the
// saved order before payment, and Mensagem is the expected error text.
struct TCasoRecusa {
  std::string Text;
  std::function<void(TPedidoVenda&)> Preparar;
  std::string Mensagem;  // "#" stands for the order's id
};

class RecusaRegistroTest : public RegistrarPedidoTest, public testing::WithParamInterface<TCasoRecusa> {};

TEST_P(RecusaRegistroTest, RefusesWithItsMessageAndWritesNothing) {
  Venda();
  GetParam().Preparar(*venda_);
  std::string esperada = GetParam().Mensagem;
  // Only the first '#' is replaced, by "#" followed by the id. For order 42, "Orçamento # não
  // pode..." becomes "Orçamento #42 não pode...".
  if (const size_t marca = esperada.find('#'); marca != std::string::npos)
    esperada.replace(marca, 1, "#" + std::to_string(venda_->IdPedido));
  // The order is paid in full, so the only thing separating it from a registrable order is the
  // prepared change.
  Pagar(100);
  try {
    registradora_->RegistrarPedido(*venda_);
    // Reached only when no ErroRegistradora is thrown; an exception of any other type leaves the
    // test with an error.
    FAIL() << "registered";
  } catch (const ErroRegistradora& erro) {
    EXPECT_EQ(std::string(erro.what()), esperada);
  }
  EXPECT_EQ(Contar("TRegRegistro"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Recusas, RecusaRegistroTest,
    testing::Values(TCasoRecusa{"condicional", [](TPedidoVenda& venda) { venda.SetIdNatureza(3); },
                                "Não é permitido registrar Condicional !!!"},
                    TCasoRecusa{"pendente", [](TPedidoVenda& venda) { venda.Status = 1; },
                                "A situação atual do Pedido não permite que ele seja registrado. Verifique !!!"},
                    TCasoRecusa{"orcamento", [](TPedidoVenda& venda) { venda.TipoVenda = tvOrcamento; },
                                "Orçamento # não pode ser registrado !!!"}),
    mardo::test::CaseNameOfText());

TEST_F(RegistrarPedidoTest, AnOrderWithALivePixChargeWaitsForItAStaticPixRegisters) {
  mardo::test::TContadorEventos<TEventoPedidoRegistrado> registrados;
  Venda();
  // A live charge keeps the order pending at status 1 with no entry. The payment form is still
  // saved as PIX 100.00, and the transaction is tied to the order.
  PagarPix(100, "pix.cantina/qr/1");
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 1);
  EXPECT_EQ(Estado(), "0:1:0");
  EXPECT_EQ(Scalar("SELECT TipoForma || ':' || CAST(Valor AS NUMERIC(15,2)) FROM TVdaPedidoForma WHERE IdPedido = " +
                   std::to_string(venda_->IdPedido))
                .AsString(),
            "PIX:100.00");
  // The charge now names its order.
  EXPECT_EQ(Scalar("SELECT IdPedido FROM TPixTransacao WHERE TxId = 'TX100.000000'").AsInteger(), venda_->IdPedido);
  EXPECT_EQ(registrados.Quantidade, 0);

  Venda();
  // A static PIX registers at once. Its line carries TipoForma 15 and TipoValor 21, and exactly
  // one posting of origin 'VDA' points at the entry.
  PagarPix(100);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
  EXPECT_EQ(Scalar("SELECT TipoForma || '/' || TipoValor FROM TRegRegistroForma WHERE IdRegistro = " +
                   std::to_string(venda_->IdRegistro))
                .AsString(),
            "15/21");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCtaLancamento WHERE Origem = 'VDA' AND IdRegistro = " +
                   std::to_string(venda_->IdRegistro))
                .AsInteger(),
            1);
  EXPECT_EQ(registrados.Quantidade, 1);
}

// One drawer case: the sale kind set on the order, and whether the drawer command should reach the
// capture file.
struct TCasoGaveta {
  std::string Text;
  uint8_t TipoVenda;
  bool Abre;
};

class GavetaRegistroTest : public RegistrarPedidoTest, public testing::WithParamInterface<TCasoGaveta> {};

TEST_P(GavetaRegistroTest, TheDrawerOpensAfterASaleOnly) {
  // Each case gets its own file, removed first so leftovers from an earlier run cannot decide the
  // byte check.
  const std::string arquivo = testing::TempDir() + "gaveta_" + GetParam().Text;
  std::remove(arquivo.c_str());
  Parametro(zyl::TParametroEnum::RegUtilizaGAVETA, true);
  Parametro(zyl::TParametroEnum::EcfCupomImpressoraMarca, 0);
  // The drawer's port is the NFC-e printer's raw queue; its bytes are captured in a file instead.
  Parametro(zyl::TParametroEnum::EcfCupomTipoImpressao, 0);
  Parametro(zyl::TParametroEnum::NFCeNomeImpressora, "Caixa");
  // The options factory checks that the port asked for is built from the printer name parameter as
  // "RAW:Caixa", then hands back a port that writes to the capture file.
  registradora_->OpcoesGaveta = [arquivo] {
    TOpcoesGaveta opcoes;
    opcoes.CriarPorta = [arquivo](const std::string& porta) {
      EXPECT_EQ(porta, "RAW:Caixa");
      return platform::print::MakePrinterPort("FILE:" + arquivo);
    };
    return opcoes;
  };
  Venda();
  // The sale kind is changed after the order is saved; only the sale case should open the drawer.
  venda_->TipoVenda = GetParam().TipoVenda;
  Pagar(100);
  registradora_->RegistrarPedido(*venda_);
  EXPECT_EQ(venda_->Status, 3);
  // If nothing ever created the file, the stream fails and the iterators read nothing, so bytes is
  // empty, which is what the purchase case expects.
  std::ifstream lido(arquivo, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(lido)), std::istreambuf_iterator<char>());
  // A sale expects exactly these five bytes; a purchase expects an empty capture.
  EXPECT_EQ(bytes, GetParam().Abre ? std::string("\x1B\x70\x00\x19\xFA", 5) : std::string());
}

INSTANTIATE_TEST_SUITE_P(Gaveta, GavetaRegistroTest,
                         testing::Values(TCasoGaveta{"venda_mardo", tvVendaMardo, true},
                                         TCasoGaveta{"compra", tvCompra, false}),
                         mardo::test::CaseNameOfText());

TEST_F(RegistrarPedidoTest, ACancelledSupplyIsReversedBySessionsRegister) {
  // The supply is saved in the fixture's period, and its cancellation event carries order 0. The
  // session's listener turns its posting into a credit with the cancellation text.
  auto suprimento = zyl::NewRecord<TSangriaSuprimento>();
  suprimento->Tipo = kRegistroSuprimento;
  suprimento->IdPeriodo = kPeriodo;
  suprimento->Descricao = "Troco do dia";
  suprimento->Valor = Currency::FromInt(35);
  suprimento->Save();
  zyl::GetEventBus().Publish(std::make_unique<TEventoRegistroCancelado>(1, suprimento->IdRegistro, 0));
  EXPECT_EQ(Scalar("SELECT Tipo || '/' || Complemento FROM TCtaLancamento WHERE IdRegistro = " +
                   std::to_string(suprimento->IdRegistro))
                .AsString(),
            "C/CANCELAMENTO DE SUPRIMENTO DA REGISTRADORA");
}

// A cancellation event that names the order changes nothing. The entry snapshot and the text of
// every posting, taken before the event, read the same afterwards.
TEST_F(RegistrarPedidoTest, ACancelledSaleEntryLeavesTheRegisterAlone) {
  Venda();
  PagarPix(100);
  registradora_->RegistrarPedido(*venda_);
  const std::string antes = Estado();
  const std::string lancamentos = Scalar("SELECT LIST(Tipo || Complemento) FROM TCtaLancamento").AsString();
  zyl::GetEventBus().Publish(std::make_unique<TEventoRegistroCancelado>(1, venda_->IdRegistro, venda_->IdPedido));
  EXPECT_EQ(Estado(), antes);
  EXPECT_EQ(Scalar("SELECT LIST(Tipo || Complemento) FROM TCtaLancamento").AsString(), lancamentos);
}

}  // namespace
}  // namespace vexa::test
