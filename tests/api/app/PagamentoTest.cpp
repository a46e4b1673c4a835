// Payments posted to /pedidos/pagar on the demo data, through the route table with the finance that start-up
// registers: what each payment writes, what it refuses, and what a failure leaves behind.

#include "api/app/CodigoBandeira.h"
#include "api/app/EmissorNFCe.h"
#include "api/app/MardoDatabase.h"
#include "api/app/PagamentoService.h"
#include "api/app/ResolverPeriodo.h"
#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/restaurant/PedidoMardo.h"
#include "api/web/HTTPApplication.h"
#include "catalog/RegistroServicosProduto.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cards/Adquirente.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/util/Utf8.h"
#include "orders/commissions/EventosComissao.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/ContadorEventos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using mardo::test::BasicHeader;
using mardo::test::TFakeRequest;
using zyl::TJsonValue;
using zyl::TParametroEnum;

// Status and body of one routed request. Status stays 0 only if nothing fills it, and Body keeps
// the trailing "\r\n" the handlers write, which is why the expected bodies below end with it.
struct TAnswer {
  int Status = 0;
  std::string Body;
};

// Fixture for every payment test. The database, the registered services and the route table are
// built once per suite and shared. Each test therefore inserts orders under ids of its own, and
// TearDown puts back the parameters a test may change. Only the log capture is recreated for each
// test.
class PagamentoTest : public mardo::test::AppDatabaseTest {
public:
  // Runs once for the whole suite: the demo script loads the database, product and financial
  // services are registered, a session is ensured, and the routes are added to the static router
  // that Post and Get dispatch through. Rows written by one test stay visible to the tests after
  // it.
  static void SetUpTestSuite() {
    SetUpDatabase(mardo::test::DemoScript());
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    mardo::EnsureSession(1, "");
    mardo::RegistrarRotas(router_, app_);
  }

protected:
  // A fresh capture for each test, so Logado and Log see only the lines written since this test
  // began.
  void SetUp() override { log_.emplace("pagamento-test-capture"); }
  // AguardarEmissoes is called before anything else is reset, so no emission requested by a
  // payment is still under way when the capture is dropped and the NFC-e switches go back to off.
  void TearDown() override {
    mardo::AguardarEmissoes();
    log_.reset();
    // The conferencing switch and the four NFC-e switches go back to off, the state the tests
    // below assume unless they turn one on themselves.
    for (TParametroEnum p : {TParametroEnum::MardoMobileAguardandoConferencia, TParametroEnum::MardoMobileEmiteNFCe,
                             TParametroEnum::MardoMobileEmiteNFCeDinheiro, TParametroEnum::MardoMobileEmiteNFCeCartao,
                             TParametroEnum::MardoMobileEmiteNFCePix})
      zyl::Parametro(p)->SetValor(false);
    // The PIX test expects account 2 in its transactions and postings, and the PIX failure test
    // sets 0 and 1, so 2 is put back after every test.
    zyl::Parametro(TParametroEnum::MardoMobileIdContaPix)->SetValor(2);
    // Rows left in TGerBloqueio by this test's requests are deleted, so the next test starts with
    // none.
    Main().ExecuteDirect("DELETE FROM TGerBloqueio");
  }

  // Dispatches a request without any network. It builds a fake request carrying a Basic
  // authorization header for the demo user, asks the router for the handler of that path and calls
  // it directly, then copies out the status and the raw body.
  static TAnswer Post(const std::string& path, const std::string& body) {
    TFakeRequest fake(path, {"Authorization: " + BasicHeader("MARIA", "1234")}, body);
    router_.FindHandler(*fake.Request, {})(*fake.Request, *fake.Response);
    TAnswer answer;
    answer.Status = fake.Response->Status();
    answer.Body = fake.Body();
    return answer;
  }
  // Every payment test goes through this: a POST of the JSON body to the payment route.
  static TAnswer Pagar(const std::string& body) { return Post("/pedidos/pagar", body); }
  // GET through the same router. The status check is an EXPECT, so a failing status is reported
  // but the body is still parsed, and parsing throws when the body is not JSON. TGerBloqueio is
  // cleared after the read, as in TearDown, so a read in the middle of a test leaves none of its
  // rows for the payments that follow.
  static TJsonValue Get(const std::string& path) {
    TFakeRequest fake(path, {"Authorization: " + BasicHeader("MARIA", "1234")});
    router_.FindHandler(*fake.Request, {})(*fake.Request, *fake.Response);
    EXPECT_EQ(fake.Response->Status(), 200);
    Main().ExecuteDirect("DELETE FROM TGerBloqueio");
    return TJsonValue::parse(fake.Body());
  }

  // A new order of company `empresa` on that table: one X-BURGUER at `valor` with `taxa` percent service.
  static void NovoPedido(int id, int mesa, double valor, double taxa = 10, const char* tipo = "M", int empresa = 1) {
    Main().ExecuteDirect(
        "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Abertura, Tipo, Situacao, Servicos, "
        "PessoasQtde, CouvertQtde, CouvertValor, Atendente) VALUES (?, ?, ?, CURRENT_TIMESTAMP, ?, 'C', 0, 1, 1, 0, 1)",
        {empresa, id, mesa, std::string(tipo)});
    Main().ExecuteDirect("UPDATE TMrdMesaCartao SET IdPedidoMardo = ?, Status = 1 WHERE Numero = ? AND Tipo = 'M'",
                         {id, mesa});
    Main().ExecuteDirect(
        "INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, "
        "Descricao, Quantidade, Unitario, Hora, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza) "
        "VALUES (?, 0, ?, ?, ?, 101, 'X-BURGUER', 1, ?, CURRENT_TIMESTAMP, 'S', 1, ?, 1, 'N')",
        {1000 + id, id, empresa, mesa, valor, taxa});
  }

  // Value of the first column of the first row of the query.
  static zyl::Variant Scalar(const std::string& sql) { return zyl::QueryScalar(sql); }
  // Integer of a scalar query. Counts and COALESCE'd ids go through it so a null never has to be
  // handled.
  static int Contar(const std::string& sql) { return Scalar(sql).AsInteger(); }
  // The movement's situation letter. Below, 'C' is as inserted, 'F' is part paid, 'E' is closed
  // and 'A' is awaiting checking.
  static std::string Situacao(int id) {
    return Scalar("SELECT Situacao FROM TMrdMovimentacao WHERE IdMovimentacao = " + std::to_string(id)).AsString();
  }
  // COALESCE gives 0 while the order has no entry yet, so a query on IdRegistro = 0 then simply
  // finds no lines.
  static int IdRegistro(int id) {
    return Contar("SELECT COALESCE(IdRegistro, 0) FROM TMrdMovimentacao WHERE IdMovimentacao = " + std::to_string(id));
  }
  // The order's payment-form lines as "<kind>:<value>".
  static std::vector<std::string> Formas(int id) {
    // Lines come through the order's own entry (same company and IdRegistro), so lines of other
    // orders never appear. They are sorted by line id, which is the order they were recorded in,
    // and each value is cast to two decimals, so 50 reads "1:50.00". The vector is empty when the
    // order has no entry.
    std::vector<std::string> formas;
    zyl::IQueryPtr query = zyl::OpenQuery(
        "SELECT f.TipoForma || ':' || CAST(f.Valor AS NUMERIC(15,2)) FROM TRegRegistroForma f JOIN TMrdMovimentacao m "
        "ON m.Empresa = f.Empresa AND m.IdRegistro = f.IdRegistro WHERE m.IdMovimentacao = " +
        std::to_string(id) + " ORDER BY f.IdRegistroForma");
    for (; !query->Eof(); query->Next()) formas.push_back(query->Fields().at(0).AsString());
    return formas;
  }
  // Substring match against every captured line, so a test can check just the start or the middle
  // of a longer line.
  bool Logado(const std::string& texto) const {
    const std::vector<std::string> linhas = log_->Linhas();
    return std::any_of(linhas.begin(), linhas.end(),
                       [&texto](const std::string& l) { return l.find(texto) != std::string::npos; });
  }
  // All captured lines joined by newlines, streamed after a failed assertion to show what the
  // handler logged.
  std::string Log() const {
    std::string texto;
    for (const std::string& l : log_->Linhas()) texto += l + "\n";
    return texto;
  }

  // Static and inline so the static helpers and SetUpTestSuite can use them. router_ is declared
  // before app_, which is built from it, so it is initialized first.
  static inline mardo::THTTPRouter router_;
  static inline mardo::THTTPApplication app_{router_};
  // Optional so SetUp can emplace a new capture and TearDown can reset it.
  std::optional<mardo::test::TCapturaLog> log_;
};

// The case's name is already a test name.
struct PeloNome {
  // Returns the case's Nome as the generated test name, so every Nome must be unique within its
  // suite and use only letters, digits and underscores.
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.Nome;
  }
};

// Exact bodies of an accepted payment. The second also reports that an NFC-e emission was
// requested. Ignored payments answer kOk as well.
constexpr char kOk[] = "{\"status\":100}\r\n";
constexpr char kEmitindo[] = "{\"status\":100,\"nfce_emitindo\":true}\r\n";

// Demo order 1 on table 7 is paid in two parts, then once more. The first 50 leaves it part paid
// with the table still held. The 68.09 that follows closes it. The third payment finds nothing
// left to pay.
TEST_F(PagamentoTest, CashForPartThenTheRestClosesTheTable) {
  // A ficha on the same movement, open ('A'), so the test can see that closing the order also
  // closes it.
  Main().ExecuteDirect(
      "INSERT INTO TMrdFicha (IdFicha, IdMovimentacao, Tipo, Numero, Situacao) VALUES (1, 1, 'M', 7, 'A')");
  // The counter is created before any payment, so it counts only invoicings caused by this test.
  mardo::test::TContadorEventos<mardo::TEventoVendaMardoFaturada> faturadas;

  TAnswer primeiro = Pagar(R"({"id_pedido_mardo": 1, "tipo_forma": 1, "valor": 50})");
  ASSERT_EQ(primeiro.Status, 200) << primeiro.Body << Log();
  EXPECT_EQ(primeiro.Body, kOk);
  EXPECT_EQ(Situacao(1), "F");
  EXPECT_EQ(Formas(1), std::vector<std::string>{"1:50.00"});
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TRegRegistro"), 1);
  EXPECT_EQ(faturadas.Quantidade, 0);
  // The table's view already lists the partial payment, while the card still points at the order.
  const TJsonValue mesa = Get("/mesas/7");
  ASSERT_EQ(mesa["pagamentos"].size(), 1u) << mesa.dump();
  EXPECT_EQ(mesa["pagamentos"][0]["valor"], 50);
  EXPECT_EQ(Scalar("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 7 AND Tipo = 'M'").AsInteger(), 1);

  // 50.00 + 68.09 pays the rest. The line goes into the same entry (the count of TRegRegistro
  // stays 1), and only now is the sale invoiced once, the period set and the ficha closed.
  TAnswer resto = Pagar(R"({"id_pedido_mardo": 1, "tipo_forma": 1, "valor": 68.09})");
  ASSERT_EQ(resto.Status, 200) << resto.Body << Log();
  EXPECT_EQ(resto.Body, kOk);
  EXPECT_EQ(Situacao(1), "E");
  EXPECT_EQ(Formas(1), (std::vector<std::string>{"1:50.00", "1:68.09"}));
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TRegRegistro"), 1);
  EXPECT_FALSE(Scalar("SELECT Periodo FROM TMrdMovimentacao WHERE IdMovimentacao = 1").IsEmptyOrNull());
  EXPECT_EQ(faturadas.Quantidade, 1);
  EXPECT_EQ(Scalar("SELECT Situacao FROM TMrdFicha WHERE IdFicha = 1").AsString(), "F");
  // Closing frees the table card: IdPedidoMardo becomes null.
  EXPECT_TRUE(Scalar("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 7 AND Tipo = 'M'").IsEmptyOrNull());
  // Commission rows and a sale status of 3 are written for the sale linked to the movement through
  // IdPedido.
  EXPECT_GT(Contar("SELECT COUNT(*) FROM TVdaPedidoComissao c JOIN TMrdMovimentacao m ON m.IdPedido = c.IdPedido "
                   "WHERE m.IdMovimentacao = 1"),
            0);
  EXPECT_EQ(Scalar("SELECT Status FROM TVdaPedido v JOIN TMrdMovimentacao m ON m.IdPedido = v.IdPedido "
                   "WHERE m.IdMovimentacao = 1")
                .AsInteger(),
            3);

  // Nothing is left to pay: acknowledged, nothing written.
  log_->Limpar();
  // With a zero balance the payment is still answered kOk, because the terminal has already
  // charged. No third line is written, and only the warning line says why.
  EXPECT_EQ(Pagar(R"({"id_pedido_mardo": 1, "tipo_forma": 1, "valor": 10})").Body, kOk);
  EXPECT_EQ(Formas(1).size(), 2u);
  EXPECT_TRUE(Logado("WARN PagamentoMardo: /pedidos/pagar ignorado motivo=saldo_zero id_pedido_mardo=1")) << Log();
}

TEST_F(PagamentoTest, WithCheckingOnAPaidOrderAwaitsItAndKeepsItsTable) {
  // Service rate 0, so the order totals exactly 40 and one payment of 40 covers it.
  NovoPedido(20, 2, 40, 0);
  // With the checking parameter on, a fully paid order goes to 'A' instead of 'E' and keeps its
  // table card.
  zyl::Parametro(TParametroEnum::MardoMobileAguardandoConferencia)->SetValor(true);
  ASSERT_EQ(Pagar(R"({"id_pedido_mardo": 20, "tipo_forma": 1, "valor": 40})").Body, kOk) << Log();
  EXPECT_EQ(Situacao(20), "A");
  EXPECT_EQ(Scalar("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 2 AND Tipo = 'M'").AsInteger(), 20);
  EXPECT_TRUE(Logado("INFO PagamentoMardo: /pedidos/pagar status atualizado id_pedido_mardo=20 status=A")) << Log();
}

TEST_F(PagamentoTest, ACardTakesANewAcquirerItsBrandAndInstalments) {
  // An order of 90 paid 60 by card stays part paid ('F').
  NovoPedido(21, 3, 90, 0);
  // Brand "Elo" is stored as the code CodigoBandeira gives for "ELO". tipo_cartao 1 is stored as
  // credit. The acquirer name is one the database does not hold yet, so it is created with the
  // company's document.
  const TAnswer answer = Pagar(
      R"({"id_pedido_mardo": 21, "tipo_forma": 3, "tipo_cartao": 1, "valor": 60, "parcelas": 3, "bandeira": "Elo",)"
      R"( "rede_aut": "Rede Nova Pagamentos", "nsu_host": "000123", "cod_aut": "A1B2"})");
  ASSERT_EQ(answer.Body, kOk) << Log();
  EXPECT_EQ(Situacao(21), "F");
  zyl::IQueryPtr linha = zyl::OpenQuery(
      "SELECT f.TipoForma, f.Valor, f.QtdeParcela, f.tipo_bandeira, f.cartao_tipo, f.NSU, f.numero_autorizacao, "
      "f.cnpj_adquirente FROM TRegRegistroForma f WHERE f.IdRegistro = " +
      std::to_string(IdRegistro(21)));
  ASSERT_FALSE(linha->Eof());
  EXPECT_EQ(linha->FieldByName("TipoForma").AsInteger(), mardo::kFormaCartao);
  EXPECT_EQ(linha->FieldByName("Valor").AsFloat(), 60);
  EXPECT_EQ(linha->FieldByName("QtdeParcela").AsInteger(), 3);
  // The brand is matched regardless of letter case.
  EXPECT_EQ(linha->FieldByName("tipo_bandeira").AsInteger(), mardo::CodigoBandeira("ELO"));
  EXPECT_EQ(linha->FieldByName("cartao_tipo").AsInteger(), vexa::kCartaoCredito);
  EXPECT_EQ(linha->FieldByName("NSU").AsString(), "000123");
  EXPECT_EQ(linha->FieldByName("numero_autorizacao").AsString(), "A1B2");
  EXPECT_EQ(linha->FieldByName("cnpj_adquirente").AsString(), "12345678000195");  // the company's, for a new name
  std::unique_ptr<vexa::TAdquirente> adquirente = vexa::TAdquirente::LocalizarPorNome("Rede Nova Pagamentos");
  ASSERT_NE(adquirente, nullptr);
  EXPECT_EQ(adquirente->GetCNPJ(), "12345678000195");
  // Three instalments give three receivable instalments on the document tied to this order's
  // entry.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TRecParcela p JOIN TRecDocumento d ON d.IdDocumento = p.IdDocumento "
                   "WHERE d.IdRegistro = " +
                   std::to_string(IdRegistro(21))),
            3);
}

// Every acquirer without a CNPJ of its own (outside the built-in table, or in it without one) takes the
// company's document. With duplicate documents refused (parameter 571, on by default), the second is created as
// the first was, and a payment naming the first again finds it. An acquirer that cannot be saved answers a short
// text; its refusal stays in the log.
TEST_F(PagamentoTest, CardsOfAcquirersWithoutACnpjOfTheirOwnAreEachRecorded) {
  // The test depends on duplicate documents being refused, and this parameter is on in the demo
  // data.
  ASSERT_TRUE(zyl::Parametro(TParametroEnum::CliImpedeCpfCnpjDuplicado)->AsBoolean());
  NovoPedido(60, 1, 90, 0);
  // Card body of 30 on order 60 with the named network and NSU; each NSU differs, so no payment is
  // taken as a repeat.
  const auto cartao = [](const std::string& rede, const std::string& nsu) {
    return R"({"id_pedido_mardo": 60, "tipo_forma": 3, "tipo_cartao": 1, "valor": 30, "bandeira": "VISA", )"
           R"("rede_aut": ")" +
           rede + R"(", "nsu_host": ")" + nsu + R"("})";
  };
  // The third name differs from the first only in letter case and must find the acquirer the first
  // payment created rather than a new one.
  for (const auto& [rede, nsu] :
       std::vector<std::pair<std::string, std::string>>{{"SUMUP", "S-1"}, {"INFINITEPAY", "I-1"}, {"SumUp", "S-2"}}) {
    SCOPED_TRACE(rede);
    const TAnswer answer = Pagar(cartao(rede, nsu));
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, kOk) << Log();
  }
  // Three card lines of 30 are recorded; with 90 due the order is still not fully paid.
  EXPECT_EQ(Formas(60), (std::vector<std::string>{"3:30.00", "3:30.00", "3:30.00"}));
  std::vector<std::string> adquirentes;
  zyl::IQueryPtr query = zyl::OpenQuery(
      "SELECT p.Nome || ' ' || p.CPFCNPJ FROM TFinAdquirente a JOIN TGerPessoa p ON p.IdPessoa = a.IdAdquirente "
      "WHERE UPPER(p.Nome) IN ('SUMUP', 'INFINITEPAY') ORDER BY a.IdAdquirente");
  for (; !query->Eof(); query->Next()) adquirentes.push_back(query->Fields().at(0).AsString());
  // Only two acquirers exist under those names, both holding the company's document, even though
  // duplicate documents are refused.
  EXPECT_EQ(adquirentes, (std::vector<std::string>{"SUMUP 12345678000195", "INFINITEPAY 12345678000195"}));
  // Each card's receivable is its own acquirer's, though they share the document.
  std::vector<std::string> devedores;
  query = zyl::OpenQuery(
      "SELECT p.Nome FROM TRecDocumento d JOIN TGerPessoa p ON p.IdPessoa = d.IdCliente "
      "WHERE UPPER(p.Nome) IN ('SUMUP', 'INFINITEPAY') ORDER BY d.IdDocumento");
  for (; !query->Eof(); query->Next()) devedores.push_back(query->Fields().at(0).AsString());
  // Each receivable's debtor is the acquirer found for its payment, so the third card's receivable
  // belongs to the first acquirer again.
  EXPECT_EQ(devedores, (std::vector<std::string>{"SUMUP", "INFINITEPAY", "SUMUP"}));

  // ACCORD is in the table without a CNPJ: it takes the company's, and its payment is recorded.
  NovoPedido(61, 1, 50, 0);
  const TAnswer accord =
      Pagar(R"({"id_pedido_mardo": 61, "tipo_forma": 3, "valor": 50, "rede_aut": "ACCORD", "nsu_host": "A-1"})");
  EXPECT_EQ(accord.Status, 200);
  EXPECT_EQ(accord.Body, kOk) << Log();
  EXPECT_EQ(Formas(61), (std::vector<std::string>{"3:50.00"}));
  EXPECT_EQ(Scalar("SELECT p.CPFCNPJ FROM TFinAdquirente a JOIN TGerPessoa p ON p.IdPessoa = a.IdAdquirente "
                   "WHERE p.Nome = 'ACCORD'")
                .AsString(),
            "12345678000195");

  // Without a document of the company's, such an acquirer cannot be saved: a short answer, the refusal in
  // the log, nothing recorded.
  const vexa::TDadosEmpresaAtual empresa = vexa::DadosEmpresaAtual();
  vexa::TDadosEmpresaAtual semDocumento = empresa;
  semDocumento.CpfCnpj.clear();
  vexa::SetDadosEmpresaAtual(semDocumento);
  NovoPedido(62, 2, 50, 0);
  const TAnswer recusado =
      Pagar(R"({"id_pedido_mardo": 62, "tipo_forma": 3, "valor": 50, "rede_aut": "VERO", "nsu_host": "V-1"})");
  vexa::SetDadosEmpresaAtual(empresa);
  // The handler answers only a short text pointing at the log. The validation message of the
  // acquirer appears in the error line alone.
  EXPECT_EQ(recusado.Status, 500);
  EXPECT_EQ(recusado.Body, "Adquirente do cartao nao pode ser registrada. Consulte o log.\r\n");
  EXPECT_TRUE(
      Logado("ERROR PagamentoMardo: /pedidos/pagar adquirente recusada rede=\"VERO\" mensagem=\"É "
             "obrigatório informar um CNPJ para a Adquirente!\""))
      << Log();
  // No entry and no line: the refused acquirer left nothing.
  EXPECT_TRUE(Formas(62).empty());
}

// A PIX on the terminal, by kind or by brand, goes in as a PIX posting of parameter 514's account.
TEST_F(PagamentoTest, PixByKindOrByBrandIsAPostingOfTheTerminalsAccount) {
  // cod_aut is sent with blanks and the recorded transaction id uses it trimmed.
  NovoPedido(22, 4, 100, 0);
  ASSERT_EQ(
      Pagar(R"({"id_pedido_mardo": 22, "tipo_forma": 15, "valor": 30, "nsu_host": "N1", "cod_aut": " AUT7 "})").Body,
      kOk)
      << Log();
  // The terminal repeating a PIX notification: known by its transaction, acknowledged, not recorded again.
  EXPECT_EQ(
      Pagar(R"({"id_pedido_mardo": 22, "tipo_forma": 15, "valor": 30, "nsu_host": "N9", "cod_aut": "AUT7"})").Body,
      kOk);
  // The repeat has a new NSU but the same authorisation code, so a PIX is recognised by its code,
  // not by its NSU.
  EXPECT_TRUE(Logado("motivo=nsu_ja_registrado id_pedido_mardo=22")) << Log();
  // Kind 3 with brand "pix" is recorded as a PIX line (kind 15). With no cod_aut, the transaction
  // id is built from the NSU instead.
  ASSERT_EQ(Pagar(R"({"id_pedido_mardo": 22, "tipo_forma": 3, "bandeira": "pix", "valor": 20, "nsu_host": "N2"})").Body,
            kOk)
      << Log();
  // A provider without a key: the posting carries the terminal's text in its place.
  Main().ExecuteDirect("UPDATE TPixPSP SET ChavePix = NULL WHERE IdPSP = 1");
  // Card kind 3 is PIX. With the key gone, ChavePix holds the terminal's fixed text in its place.
  const TAnswer semChave = Pagar(R"({"id_pedido_mardo": 22, "tipo_forma": 3, "tipo_cartao": 3, "valor": 50,)"
                                 R"( "nsu_host": "N3", "cod_aut": "AUT9"})");
  Main().ExecuteDirect("UPDATE TPixPSP SET ChavePix = '12345678000195' WHERE IdPSP = 1");
  ASSERT_EQ(semChave.Body, kOk) << Log();

  // 30 + 20 + 50 = 100 pays the order, so it closes.
  EXPECT_EQ(Formas(22), (std::vector<std::string>{"15:30.00", "15:20.00", "15:50.00"}));
  EXPECT_EQ(Situacao(22), "E");
  // One row per recorded PIX line: transaction id, key, QR text and account, then the posting's
  // account and description. The account column is 2 because TearDown keeps that parameter at 2.
  std::vector<std::string> transacoes;
  zyl::IQueryPtr query = zyl::OpenQuery(
      "SELECT t.TxId || '|' || t.ChavePix || '|' || t.TextoQrCode || '|' || t.IdContaFinanceira || '|' || "
      "l.IdConta || '|' || l.Complemento FROM TRegRegistroForma f JOIN TPixTransacao t ON t.Id = f.IdTransacaoPix "
      "JOIN TCtaLancamento l ON l.IdTransacaoPix = t.Id WHERE f.IdRegistro = " +
      std::to_string(IdRegistro(22)) + " ORDER BY f.IdRegistroForma");
  for (; !query->Eof(); query->Next()) transacoes.push_back(query->Fields().at(0).AsString());
  EXPECT_EQ(transacoes,
            (std::vector<std::string>{
                "stone-AUT7|12345678000195|PIX RECEBIDO NA MAQUININHA STONE|2|2|RECEBIMENTO PIX - STONE",
                "stone-N2|12345678000195|PIX RECEBIDO NA MAQUININHA STONE|2|2|RECEBIMENTO PIX - STONE",
                "stone-AUT9|PIX MAQUININHA STONE|PIX RECEBIDO NA MAQUININHA STONE|2|2|RECEBIMENTO PIX - STONE"}));
}

// What a failure leaves: the order, its sale and the register as they were.
struct TEstadoGravado {
  // A snapshot for "nothing was written" checks. The counts cover whole tables, not just one
  // order, so a stray row anywhere in them breaks equality. The defaulted == compares every field,
  // the double included.
  int Registros = 0;
  double ValorRegistros = 0;
  int Formas = 0;
  int Pix = 0;
  int Comissoes = 0;
  int Vendas = 0;
  std::string Pedido;
  bool operator==(const TEstadoGravado&) const = default;
};

// Reads every count fresh, so two calls around a request compare the state before and after it.
TEstadoGravado Gravado(int id) {
  TEstadoGravado e;
  e.Registros = zyl::QueryScalar("SELECT COUNT(*) FROM TRegRegistro").AsInteger();
  e.ValorRegistros = zyl::QueryScalar("SELECT COALESCE(SUM(Valor), 0) FROM TRegRegistro").AsFloat();
  e.Formas = zyl::QueryScalar("SELECT COUNT(*) FROM TRegRegistroForma").AsInteger();
  e.Pix = zyl::QueryScalar("SELECT COUNT(*) FROM TPixTransacao").AsInteger();
  e.Comissoes = zyl::QueryScalar("SELECT COUNT(*) FROM TVdaPedidoComissao").AsInteger();
  e.Vendas = zyl::QueryScalar("SELECT COUNT(*) FROM TVdaPedido").AsInteger();
  // One string covers the order's situation, entry, sale and period. Each nullable column is
  // COALESCE'd because in SQL concatenating a NULL makes the whole result NULL.
  e.Pedido = zyl::QueryScalar(
                 "SELECT Situacao || '/' || COALESCE(IdRegistro, 0) || '/' || COALESCE(IdPedido, 0) || "
                 "'/' || COALESCE(Periodo, '') FROM TMrdMovimentacao WHERE IdMovimentacao = " +
                 std::to_string(id))
                 .AsString();
  return e;
}

TEST_F(PagamentoTest, PixFailuresAnswer500AndWriteNothing) {
  NovoPedido(23, 5, 100, 0);
  // Each case sets the PIX account parameter to Conta before its payment; Mensagem is the body
  // expected without its CRLF.
  struct TCaso {
    const char* Nome;
    int Conta;
    const char* Corpo;
    const char* Mensagem;
  };
  // Account 0 fails as unconfigured. An NSU of blanks with no cod_aut gives no transaction id.
  // Account 1 has no provider.
  const TCaso casos[] = {
      {"no account", 0, R"({"id_pedido_mardo": 23, "tipo_forma": 15, "valor": 10, "cod_aut": "X1"})",
       "Parametro MardoMobileIdContaPix nao configurado para registrar recebimento PIX."},
      {"no identifier", 2, R"({"id_pedido_mardo": 23, "tipo_forma": 15, "valor": 10, "nsu_host": "  "})",
       "Recebimento PIX sem identificador da transacao Stone."},
      {"no provider", 1, R"({"id_pedido_mardo": 23, "tipo_forma": 15, "valor": 10, "cod_aut": "X1"})",
       "PSP não encontrado! (Id Conta: 1)"},
  };
  const TEstadoGravado antes = Gravado(23);
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    // The parameter changes before each request, and TearDown puts back 2 afterwards.
    zyl::Parametro(TParametroEnum::MardoMobileIdContaPix)->SetValor(caso.Conta);
    // The log is cleared for each case, so the error lines checked belong to this case.
    log_->Limpar();
    const TAnswer answer = Pagar(caso.Corpo);
    EXPECT_EQ(answer.Status, 500);
    // The last two characters, the "\r\n", are dropped before comparing with the message.
    EXPECT_EQ(answer.Body.substr(0, answer.Body.size() - 2), std::string(caso.Mensagem));
    EXPECT_TRUE(Logado("ERROR Pagamento ")) << Log();
    EXPECT_TRUE(Logado("/pedidos/pagar erro id_pedido_mardo=23")) << Log();
    // Every case is compared with the same snapshot taken before the first, so no failure may
    // write anything at all.
    EXPECT_EQ(Gravado(23), antes);
  }
}

TEST_F(PagamentoTest, APaymentWithoutKindOrValueIsRefusedWith400) {
  NovoPedido(24, 6, 100, 0);
  const TEstadoGravado antes = Gravado(24);
  // A missing tipo_forma, a zero value, a negative value and a missing value are all refused with
  // 400. The missing value is reported as an invalid value, like zero.
  const std::pair<const char*, const char*> casos[] = {
      {R"({"id_pedido_mardo": 24, "valor": 10})", "tipo_forma nao informado."},
      {R"({"id_pedido_mardo": 24, "tipo_forma": 1, "valor": 0})", "Valor do pagamento invalido."},
      {R"({"id_pedido_mardo": 24, "tipo_forma": 3, "valor": -5, "nsu_host": "1"})", "Valor do pagamento invalido."},
      {R"({"id_pedido_mardo": 24, "tipo_forma": 1})", "Valor do pagamento invalido."},
  };
  for (const auto& [corpo, mensagem] : casos) {
    SCOPED_TRACE(corpo);
    const TAnswer answer = Pagar(corpo);
    EXPECT_EQ(answer.Status, 400);
    EXPECT_EQ(answer.Body, std::string(mensagem) + "\r\n");
  }
  EXPECT_EQ(Gravado(24), antes);
}

// A text longer than the column that keeps it: an unknown order is acknowledged and ignored as any other; on a
// real order the payment is refused naming the field, with nothing written and nothing of the database said.
TEST_F(PagamentoTest, ATextLongerThanItsColumnIsRefusedOnARealOrderAndIgnoredOnAnUnknownOne) {
  // Order 46 is worth 100 and each payment below is of 1.
  NovoPedido(46, 20, 100, 0);
  const auto corpo = [](int pedido, const std::string& campos) {
    return R"({"id_pedido_mardo": )" + std::to_string(pedido) + R"(, "valor": 1, )" + campos + "}";
  };
  // 41 characters, one more than the NSU and authorisation columns take. 40 characters is accepted
  // at the end of the test.
  const std::string x41(41, 'X');
  struct TCaso {
    const char* Nome;
    std::string Corpo;
    int Status;
    std::string Resposta;
  };
  // The unknown order is answered kOk even with the same overlong NSU as the next case, so the
  // order is looked up before lengths are checked. The network name runs to 101 characters, and
  // the cpf_cnpj text is also longer than its column.
  const TCaso casos[] = {
      {"unknown order", corpo(999999, R"("tipo_forma": 3, "nsu_host": ")" + x41 + "\""), 200, kOk},
      {"nsu", corpo(46, R"("tipo_forma": 3, "nsu_host": ")" + x41 + "\""), 400,
       "nsu_host maior que o tamanho permitido.\r\n"},
      {"authorisation", corpo(46, R"("tipo_forma": 3, "nsu_host": "1", "cod_aut": ")" + x41 + "\""), 400,
       "cod_aut maior que o tamanho permitido.\r\n"},
      {"pix identifier", corpo(46, R"("tipo_forma": 15, "cod_aut": ")" + x41 + "\""), 400,
       "cod_aut maior que o tamanho permitido.\r\n"},
      {"acquirer", corpo(46, R"("tipo_forma": 3, "nsu_host": "2", "rede_aut": ")" + std::string(101, 'R') + "\""), 400,
       "rede_aut maior que o tamanho permitido.\r\n"},
      {"cpf cnpj", corpo(46, R"("tipo_forma": 1, "cpf_cnpj": "123.456.789-0123456")"), 400,
       "cpf_cnpj maior que o tamanho permitido.\r\n"},
  };
  const TEstadoGravado antes = Gravado(46);
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    const TAnswer answer = Pagar(caso.Corpo);
    EXPECT_EQ(answer.Status, caso.Status);
    EXPECT_EQ(answer.Body, caso.Resposta) << Log();
    // The state must not move after any refusal, and the unknown order must not gain a line
    // either.
    EXPECT_EQ(Gravado(46), antes);
  }
  // At the column's length, and with the blanks a terminal pads it with, the NSU is recorded.
  const TAnswer noLimite =
      Pagar(corpo(46, R"("tipo_forma": 3, "rede_aut": "STONE", "nsu_host": ")" + std::string(40, '4') + "   \""));
  EXPECT_EQ(noLimite.Body, kOk) << Log();
  EXPECT_EQ(Formas(46), std::vector<std::string>{"3:1.00"});
}

// The terminal has charged in each case: the app hears success, the log says why nothing was written.
TEST_F(PagamentoTest, RepeatedUnknownAndOtherCompanysPaymentsAreAcknowledgedAndIgnored) {
  // Order 26 belongs to company 2, while the session runs for company 1.
  NovoPedido(25, 8, 100, 0);
  NovoPedido(26, 9, 100, 0, "M", 2);
  // A card payment of 10 with NSU "777" and an empty cod_aut. It is not a PIX, because a brand is
  // present.
  const std::string cartao = R"("tipo_forma": 3, "tipo_cartao": 0, "valor": 10, "bandeira": "VISA",)"
                             R"( "rede_aut": "STONE", "nsu_host": "777", "cod_aut": "")";
  ASSERT_EQ(Pagar(R"({"id_pedido_mardo": 25, )" + cartao + "}").Body, kOk) << Log();
  // The snapshot is taken after the first payment; every request that follows must leave it as it
  // is.
  const TEstadoGravado depois = Gravado(25);
  EXPECT_EQ(Pagar(R"({"id_pedido_mardo": 25, )" + cartao + "}").Body, kOk);
  // The NSU as the terminal may pad it.
  EXPECT_EQ(Pagar(R"({"id_pedido_mardo": 25, "tipo_forma": 3, "valor": 10, "nsu_host": " 777 "})").Body, kOk);
  // The unknown order's warning shows id_pedido_vexa=0 because the body sends none.
  EXPECT_EQ(Pagar(R"({"id_pedido_mardo": 999, "tipo_forma": 1, "valor": 10})").Body, kOk);
  // Another company's order counts as not found: it is acknowledged and stays in situation 'C'.
  EXPECT_EQ(Pagar(R"({"id_pedido_mardo": 26, "tipo_forma": 1, "valor": 10})").Body, kOk);
  EXPECT_EQ(Gravado(25), depois);
  EXPECT_EQ(Situacao(26), "C");
  EXPECT_TRUE(
      Logado("WARN PagamentoMardo: /pedidos/pagar ignorado motivo=nsu_ja_registrado id_pedido_mardo=25 "
             "nsu=\"777\""))
      << Log();
  EXPECT_TRUE(
      Logado("WARN PagamentoMardo: /pedidos/pagar ignorado motivo=pedido_nao_encontrado id_pedido_mardo=999 "
             "id_pedido_vexa=0"));
  EXPECT_TRUE(Logado("WARN PagamentoMardo: /pedidos/pagar ignorado motivo=pedido_nao_encontrado id_pedido_mardo=26"));
}

// One NFC-e decision case. Habilitadas holds letters: 'D' cash, 'C' card, 'P' PIX. Venda adds
// "venda": true to the body. Linha is the expected end of the decision log line, and its leading
// "emitir=S" or "emitir=N" also chooses the answer and the "solicitada" line the test expects.
struct TCasoDecisao {
  const char* Nome;
  const char* Tipo;  // the order's type letter
  bool Parametro515;
  const char* Forma;        // the payment's kind in the body
  const char* Habilitadas;  // the kinds whose automatic NFC-e is on (parameters 712, 713, 714)
  bool Venda;
  double Valor;  // of an order of 50.00
  const char* Linha;
};

// Derives from the payment fixture, so each case gets the shared database and the TearDown that
// turns the NFC-e switches off again.
class DecisaoNFCeTest : public PagamentoTest, public ::testing::WithParamInterface<TCasoDecisao> {};

// An emission decided is requested after the payment, and the answer says it is under way.
TEST_P(DecisaoNFCeTest, TheDecisionLineSaysWhyAndTheAnswerFollowsIt) {
  // The static counter gives the nine cases orders 31 to 39 on tables 10 to 14, reused in turn. A
  // tenth case would reach 40, the discount test's order.
  const TCasoDecisao& caso = GetParam();
  static int id = 30;
  ++id;
  NovoPedido(id, 10 + id % 5, 50, 0, caso.Tipo);
  const std::string habilitadas = caso.Habilitadas;
  zyl::Parametro(TParametroEnum::MardoMobileEmiteNFCe)->SetValor(caso.Parametro515);
  // The three per-kind switches follow the letters. "CP", for example, turns card and PIX on and
  // leaves cash off.
  zyl::Parametro(TParametroEnum::MardoMobileEmiteNFCeDinheiro)->SetValor(habilitadas.find('D') != std::string::npos);
  zyl::Parametro(TParametroEnum::MardoMobileEmiteNFCeCartao)->SetValor(habilitadas.find('C') != std::string::npos);
  zyl::Parametro(TParametroEnum::MardoMobileEmiteNFCePix)->SetValor(habilitadas.find('P') != std::string::npos);
  const std::string venda = caso.Venda ? R"(, "venda": true)" : "";
  // The NSU "D<id>" is new for each case, so no payment is ignored as a repeat. std::to_string
  // writes 50 as "50.000000", which is still a JSON number.
  const std::string corpo = R"({"id_pedido_mardo": )" + std::to_string(id) + ", " + caso.Forma + R"(, "nsu_host": "D)" +
                            std::to_string(id) + R"(", "rede_aut": "STONE", "valor": )" + std::to_string(caso.Valor) +
                            venda + "}";
  // When the decision says emit, the answer carries nfce_emitindo and a "solicitada" line follows.
  // Otherwise neither appears.
  const bool emite = std::string_view(caso.Linha).starts_with("emitir=S");
  EXPECT_EQ(Pagar(corpo).Body, emite ? kEmitindo : kOk) << Log();
  EXPECT_TRUE(Logado("INFO PagamentoMardo: /pedidos/pagar nfce decisao id_pedido_mardo=" + std::to_string(id) + " " +
                     caso.Linha))
      << Log();
  EXPECT_EQ(Logado("INFO PagamentoMardo: /pedidos/pagar nfce solicitada id_pedido_mardo=" + std::to_string(id) +
                   " situacao=P autorizada=N emitindo=S"),
            emite)
      << Log();
}

// Body fragments for the payment's kind. A card whose brand is PIX counts as the PIX kind when the
// decision looks at enabled kinds.
constexpr char kDinheiro[] = R"("tipo_forma": 1)";
constexpr char kCartao[] = R"("tipo_forma": 3, "tipo_cartao": 1)";
constexpr char kPixNoCartao[] = R"("tipo_forma": 3, "bandeira": "PIX")";

// Paying 20 of 50 leaves 30 net, so no emission. PIX on a card is not covered by the card switch.
// A type 'B' order is a mobile ticket and is marked as not enabled unless the body says it is a
// sale.
INSTANTIATE_TEST_SUITE_P(
    Casos, DecisaoNFCeTest,
    ::testing::Values(
        TCasoDecisao{"TablePaidWithCashEnabled", "M", true, kDinheiro, "D", false, 50,
                     "emitir=S parametro=S finalizadora_habilitada=S ficha_mobile=N venda=N total_liquido=0.0000"},
        TCasoDecisao{"BalanceLeft", "M", true, kDinheiro, "D", false, 20,
                     "emitir=N parametro=S finalizadora_habilitada=S ficha_mobile=N venda=N total_liquido=30.0000"},
        TCasoDecisao{"CashNotEnabled", "M", true, kDinheiro, "CP", false, 50,
                     "emitir=N parametro=S finalizadora_habilitada=N ficha_mobile=N venda=N total_liquido=0.0000"},
        TCasoDecisao{"CardEnabled", "M", true, kCartao, "C", false, 50,
                     "emitir=S parametro=S finalizadora_habilitada=S ficha_mobile=N venda=N total_liquido=0.0000"},
        TCasoDecisao{"PixOnTheCardWithOnlyCardsEnabled", "M", true, kPixNoCartao, "C", false, 50,
                     "emitir=N parametro=S finalizadora_habilitada=N ficha_mobile=N venda=N total_liquido=0.0000"},
        TCasoDecisao{"PixOnTheCardEnabled", "M", true, kPixNoCartao, "P", false, 50,
                     "emitir=S parametro=S finalizadora_habilitada=S ficha_mobile=N venda=N total_liquido=0.0000"},
        TCasoDecisao{"AutomaticEmissionOff", "M", false, kDinheiro, "D", false, 50,
                     "emitir=N parametro=N finalizadora_habilitada=S ficha_mobile=N venda=N total_liquido=0.0000"},
        TCasoDecisao{"TicketWithoutSale", "B", true, kDinheiro, "D", false, 50,
                     "emitir=N parametro=S finalizadora_habilitada=N ficha_mobile=S venda=N total_liquido=0.0000"},
        TCasoDecisao{"TicketSoldAsSale", "B", true, kDinheiro, "D", true, 50,
                     "emitir=S parametro=S finalizadora_habilitada=S ficha_mobile=S venda=S total_liquido=0.0000"}),
    PeloNome());

// A kind not enabled is allowed when the order's entry already holds a line of an enabled kind.
TEST_F(PagamentoTest, TheEntrysEnabledKindAllowsTheNFCeOfAPaymentOfAnother) {
  // The card switch alone is on. The first payment, a card for 20 of 50, leaves a balance and
  // emits nothing.
  NovoPedido(44, 19, 50, 0);
  zyl::Parametro(TParametroEnum::MardoMobileEmiteNFCe)->SetValor(true);
  zyl::Parametro(TParametroEnum::MardoMobileEmiteNFCeCartao)->SetValor(true);
  ASSERT_EQ(
      Pagar(R"({"id_pedido_mardo": 44, "tipo_forma": 3, "valor": 20, "rede_aut": "STONE", "nsu_host": "E1"})").Body,
      kOk);
  // Cash is not enabled, yet the closing cash payment emits, because the entry already holds the
  // card line.
  ASSERT_EQ(Pagar(R"({"id_pedido_mardo": 44, "tipo_forma": 1, "valor": 30})").Body, kEmitindo);
  EXPECT_TRUE(Logado("nfce decisao id_pedido_mardo=44 emitir=S parametro=S finalizadora_habilitada=S")) << Log();
}

// The app accepts a discount up to products + fees; the excess comes off the fee lines.
TEST_F(PagamentoTest, ADiscountBeyondTheProductsComesOffTheFeesAndTheRestCloses) {
  // 50 of product plus 10% service, so the order totals 55.00.
  NovoPedido(40, 15, 50, 10);  // service 5.00
  // 53 is 3 more than the products. That 3 comes off the 5.00 service, leaving a net total of
  // 2.00.
  const TAnswer desconto =
      Post("/pedidos/atualizadesconto", R"({"id_pedido_mardo": 40, "numero": 15, "tipo": "M", "total_desconto": 53})");
  ASSERT_EQ(desconto.Status, 200) << desconto.Body;
  EXPECT_EQ(Scalar("SELECT v.TotalLiquido FROM TVdaPedido v JOIN TMrdMovimentacao m "
                   "ON m.IdPedido = v.IdPedido WHERE m.IdMovimentacao = 40")
                .AsFloat(),
            2.0);
  // Paying that 2 closes the order and its sale reaches status 3.
  ASSERT_EQ(Pagar(R"({"id_pedido_mardo": 40, "tipo_forma": 1, "valor": 2})").Body, kOk) << Log();
  EXPECT_EQ(Situacao(40), "E");
  EXPECT_EQ(Scalar("SELECT v.Status FROM TVdaPedido v JOIN TMrdMovimentacao m ON m.IdPedido = v.IdPedido "
                   "WHERE m.IdMovimentacao = 40")
                .AsInteger(),
            3);
}

// One notification twice in a row and from two threads at once; two different cards at once.
TEST_F(PagamentoTest, ConcurrentNotificationsRecordEachPaymentOnce) {
  NovoPedido(41, 16, 100, 0);
  // A card of 10 with NSU "A-1". Sent twice in a row, it must be recorded only once.
  const std::string mesma = R"({"id_pedido_mardo": 41, "tipo_forma": 3, "tipo_cartao": 0, "valor": 10,)"
                            R"( "bandeira": "MASTERCARD", "rede_aut": "STONE", "nsu_host": "A-1"})";
  EXPECT_EQ(Pagar(mesma).Body, kOk) << Log();
  EXPECT_EQ(Pagar(mesma).Body, kOk);
  // Runs both payments on their own threads and joins both before reading the bodies; the answers
  // are captured by reference.
  const auto aoMesmoTempo = [](const std::string& a, const std::string& b) {
    TAnswer ra, rb;
    std::thread ta([&] { ra = Pagar(a); });
    std::thread tb([&] { rb = Pagar(b); });
    ta.join();
    tb.join();
    return std::make_pair(ra.Body, rb.Body);
  };
  const std::string outra = R"({"id_pedido_mardo": 41, "tipo_forma": 3, "tipo_cartao": 1, "valor": 20,)"
                            R"( "bandeira": "VISA", "rede_aut": "STONE", "nsu_host": "B-2"})";
  // The same notification from two threads at once gives two acknowledgements and one line of 20.
  EXPECT_EQ(aoMesmoTempo(outra, outra), std::make_pair(std::string(kOk), std::string(kOk))) << Log();
  EXPECT_EQ(Formas(41), (std::vector<std::string>{"3:10.00", "3:20.00"}));

  // Two different cards at once must both be recorded. Their order is not fixed, so only the lines
  // after the first two are sorted before comparing.
  const std::string c1 =
      R"({"id_pedido_mardo": 41, "tipo_forma": 3, "valor": 25, "rede_aut": "STONE", "nsu_host": "C-3"})";
  const std::string c2 =
      R"({"id_pedido_mardo": 41, "tipo_forma": 3, "valor": 15, "rede_aut": "STONE", "nsu_host": "D-4"})";
  EXPECT_EQ(aoMesmoTempo(c1, c2), std::make_pair(std::string(kOk), std::string(kOk))) << Log();
  std::vector<std::string> formas = Formas(41);
  std::sort(formas.begin() + 2, formas.end());
  EXPECT_EQ(formas, (std::vector<std::string>{"3:10.00", "3:20.00", "3:15.00", "3:25.00"}));
  // 10 + 20 + 25 + 15 = 70 of 100, so 30 is left and the order stays part paid.
  EXPECT_EQ(Get("/mesas/16")["pagamentos"].size(), 4u);
  std::unique_ptr<mardo::TPedidoMardo> pedido = mardo::TPedidoMardo::BuscarPorId(41);
  EXPECT_EQ(pedido->Saldo(), zyl::Currency::FromDouble(30));
  EXPECT_EQ(Situacao(41), "F");
}

// A handler of the registration event that fails after the commission module wrote its rows.
class TFalhaAposRegistro : public zyl::IEventHandler {
public:
  // Subscribes when constructed and unsubscribes when destroyed, so the failure lasts only as long
  // as the object's scope.
  TFalhaAposRegistro() { zyl::GetEventBus().Subscribe<vexa::TEventoPedidoRegistrado>(*this); }
  ~TFalhaAposRegistro() override { zyl::GetEventBus().Unsubscribe(*this); }
  // Throws on every registration event it receives; its message reaches the response body.
  void Handle(zyl::TEvent&) override { throw zyl::ZylException("falha injetada"); }
};

TEST_F(PagamentoTest, AFailureAfterTheRegistrationLeavesNothing) {
  NovoPedido(42, 17, 80, 0);
  // A cash payment of 30 of 80 goes through first, so the failing payment lands on an order that
  // already has an entry.
  ASSERT_EQ(Pagar(R"({"id_pedido_mardo": 42, "tipo_forma": 1, "valor": 30})").Body, kOk) << Log();
  const TEstadoGravado antes = Gravado(42);
  {
    TFalhaAposRegistro falha;
    const TAnswer answer = Pagar(R"({"id_pedido_mardo": 42, "tipo_forma": 3, "valor": 50, "rede_aut": "STONE",)"
                                 R"( "nsu_host": "F-1"})");
    EXPECT_EQ(answer.Status, 500);
    EXPECT_EQ(answer.Body, "falha injetada\r\n");
  }
  // Nothing of the failed card stays, including the commission rows written before the handler
  // threw.
  EXPECT_EQ(Gravado(42), antes);
  EXPECT_EQ(Formas(42), std::vector<std::string>{"1:30.00"});
  // The same payment goes through once the failure is gone.
  ASSERT_EQ(
      Pagar(R"({"id_pedido_mardo": 42, "tipo_forma": 3, "valor": 50, "rede_aut": "STONE", "nsu_host": "F-1"})").Body,
      kOk);
  EXPECT_EQ(Situacao(42), "E");
  EXPECT_GT(Gravado(42).Comissoes, antes.Comissoes);
}

// Invoicing called as a payment calls it: an order awaiting checking stays so, and paid quantities add up.
TEST_F(PagamentoTest, InvoicingKeepsAnOrderAwaitingCheckingAndAddsPaidQuantities) {
  NovoPedido(43, 18, 20, 0);
  // The order is put in awaiting-checking before it is invoiced.
  Main().ExecuteDirect("UPDATE TMrdMovimentacao SET Situacao = 'A' WHERE IdMovimentacao = 43");
  mardo::test::TContadorEventos<mardo::TEventoVendaMardoFaturada> faturadas;
  {
    // The steps run inside one transaction, committed at the end: resolve the period, load the
    // order, set cash for the whole 20, update the sale, invoice with the register of the session.
    mardo::IMardoTransactionPtr transacao = mardo::BeginTransaction();
    mardo::ResolverPeriodo(0, 0);
    std::unique_ptr<mardo::TPedidoMardo> pedido = mardo::TPedidoMardo::BuscarPorId(43);
    pedido->PrepararRecebimento().SetValorDinheiro(zyl::Currency::FromDouble(20));
    pedido->AtualizarVenda();
    const std::vector<mardo::TQuantidadePaga> pagas{{1043, zyl::Currency::FromDouble(0.5)},
                                                    {1043, zyl::Currency::FromDouble(0.25)},
                                                    {999999, zyl::Currency::FromDouble(1)}};
    pedido->Faturar(*vexa::RegistradoraAtivaSessao(), &pagas);
    transacao->Commit();
  }
  // The order stays in 'A' and keeps its table card, while it is invoiced once and gets its
  // period.
  EXPECT_EQ(Situacao(43), "A");
  EXPECT_EQ(faturadas.Quantidade, 1);
  EXPECT_FALSE(Scalar("SELECT Periodo FROM TMrdMovimentacao WHERE IdMovimentacao = 43").IsEmptyOrNull());
  EXPECT_EQ(Scalar("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 18 AND Tipo = 'M'").AsInteger(), 43);
  EXPECT_EQ(Scalar("SELECT QtdePaga FROM TMrdProdutosConsumidos WHERE Id = 1043").AsFloat(), 0.75);
}

// The index that keeps another process from recording a terminal's NSU twice on one entry.
TEST_F(PagamentoTest, OneEntryHoldsAnNsuOnceBlankOnesAnyNumberOfTimes) {
  // Inserts a card line straight into the table, bypassing the payment route. A null NSU is
  // written as SQL NULL with one parameter fewer.
  const auto linha = [](int id, int registro, const char* nsu) {
    Main().ExecuteDirect(
        "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, TipoForma, Valor, NSU) "
        "VALUES (1, ?, ?, 3, 1, " +
            std::string(nsu ? "?" : "NULL") + ")",
        nsu ? std::vector<fb::Value>{int64_t{id}, int64_t{registro}, std::string(nsu)}
            : std::vector<fb::Value>{int64_t{id}, int64_t{registro}});
  };
  linha(90001, 9001, "555");
  // A padded copy of an NSU already on entry 9001 is rejected, so the index compares trimmed
  // values.
  EXPECT_ANY_THROW(linha(90002, 9001, " 555 "));
  // The same NSU is allowed on a different entry.
  linha(90003, 9002, "555");  // another entry
  // Empty, blank and null NSUs may repeat on one entry.
  linha(90004, 9001, "");
  linha(90005, 9001, "  ");
  linha(90006, 9001, nullptr);
  linha(90007, 9001, nullptr);
  // The rows added here are removed, since the database is shared with the tests that run after
  // this one.
  Main().ExecuteDirect("DELETE FROM TRegRegistroForma WHERE IdRegistroForma > 90000");
}

// ---- the payment record, without a database ----

struct TCasoPix {
  // Nome names the case, Corpo is the JSON read by Ler, and Pix is the expected result of EhPix.
  const char* Nome;
  const char* Corpo;
  bool Pix;
};

class EhPixTest : public ::testing::TestWithParam<TCasoPix> {};

// Reads the body and asks EhPix about it, with no database involved.
TEST_P(EhPixTest, ByKindBrandCardKindOrTheStoneSignature) {
  const auto corpo = TJsonValue::parse(GetParam().Corpo);
  EXPECT_EQ(mardo::EhPix(mardo::RInfoRecebimento::Ler(corpo)), GetParam().Pix);
}

// Kind 15 is always PIX, and cash never is, whatever its brand. A card is PIX with brand "pix"
// (any case, trimmed), with card kind 3, or when the network matches the terminal's name and
// carries NSU and authorisation but no brand and no other card kind.
INSTANTIATE_TEST_SUITE_P(
    Casos, EhPixTest,
    ::testing::Values(
        TCasoPix{"Kind15", R"({"tipo_forma": 15})", true},
        TCasoPix{"Cash", R"({"tipo_forma": 1, "bandeira": "PIX"})", false},
        TCasoPix{"CardBrandPixAnyCase", R"({"tipo_forma": 3, "bandeira": " Pix "})", true},
        TCasoPix{"CardKind3", R"({"tipo_forma": 3, "tipo_cartao": 3})", true},
        TCasoPix{"StoneSignature", R"({"tipo_forma": 3, "rede_aut": "stone sa", "nsu_host": "1", "cod_aut": "2"})",
                 true},
        TCasoPix{"StoneWithoutAuthorisation",
                 R"({"tipo_forma": 3, "rede_aut": "STONE", "nsu_host": "1", "cod_aut": " "})", false},
        TCasoPix{"StoneWithBrand",
                 R"({"tipo_forma": 3, "rede_aut": "STONE", "bandeira": "VISA", "nsu_host": "1", "cod_aut": "2"})",
                 false},
        TCasoPix{"StoneDebitCard",
                 R"({"tipo_forma": 3, "tipo_cartao": 2, "rede_aut": "STONE", "nsu_host": "1", "cod_aut": "2"})",
                 false}),
    PeloNome());

TEST(RInfoRecebimentoTest, KeysInTheirOrderOfPreferenceAndTheStoredBrand) {
  // Fields sent under these key names are read: id_pedido becomes IdPedidoVexa, and so on.
  const auto p = mardo::RInfoRecebimento::Ler(TJsonValue::parse(
      R"({"id_pedido": 9, "idregistro": 4, "idPeriodo": 5, "idRegistradora": 6, "valor": 12.34567, "tipo_forma": 3,)"
      R"( "bandeira": "  MarcaDesconhecida ", "rede_aut": " STONE ", "nsu_host": " 01 ", "cpf_cnpj": " "})"));
  EXPECT_EQ(p.IdPedidoVexa, 9);
  EXPECT_EQ(p.IdRegistro, 4);
  EXPECT_EQ(p.IdPeriodo, 5);
  EXPECT_EQ(p.IdRegistradora, 6);
  // Value rounded to four decimals: 12.34567 becomes 12.3457.
  EXPECT_EQ(p.Valor, zyl::Currency::FromDouble(12.3457));
  // Brand and network are trimmed, while the NSU stays as sent and is trimmed only later, when it
  // is compared or recorded.
  EXPECT_EQ(p.Bandeira, "MarcaDesconhecida");
  EXPECT_EQ(p.Rede, "STONE");
  EXPECT_EQ(p.Cartao.NSU, " 01 ");  // as sent
  // Missing instalments default to 1, and an unknown brand is stored as the others code.
  EXPECT_EQ(p.Cartao.QtdeParcela, 1);
  EXPECT_EQ(p.Cartao.Bandeira, vexa::kBandeiraOutros);
  EXPECT_TRUE(p.CpfCnpj.empty());
  // A body with no kind reads as kind 0, which the route refuses with 400.
  EXPECT_EQ(mardo::RInfoRecebimento::Ler(TJsonValue::parse(R"({"valor": 1})")).TipoForma, 0);
}

struct TCasoBandeira {
  const char* Nome;
  const char* Texto;
  int Codigo;
};

class BandeiraArmazenadaTest : public ::testing::TestWithParam<TCasoBandeira> {};

TEST_P(BandeiraArmazenadaTest, UnknownOrOutOfRangeBrandsAreOthers) {
  // A blank brand gives 0 and a number from 0 to 27 is kept. Anything above 27, below 0 or not
  // recognised becomes 27.
  EXPECT_EQ(mardo::BandeiraArmazenada(GetParam().Texto), GetParam().Codigo);
}

INSTANTIATE_TEST_SUITE_P(Casos, BandeiraArmazenadaTest,
                         ::testing::Values(TCasoBandeira{"Blank", "", 0}, TCasoBandeira{"Number", "5", 5},
                                           TCasoBandeira{"Last", "27", 27}, TCasoBandeira{"NumberAbove", "28", 27},
                                           TCasoBandeira{"Negative", "-3", 27},
                                           TCasoBandeira{"Unknown", "MARCA DESCONHECIDA", 27}),
                         PeloNome());

}  // namespace
