// Payments posted to /pedidos/pagar on the demo data, through the route table with the finance that start-up
// registers: what each payment writes, what it refuses, and what a failure leaves behind.

#include "api/app/PagamentoService.h"
#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/restaurant/VendaRetaguarda.h"
#include "api/web/HTTPApplication.h"
#include "catalog/RegistroServicosProduto.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/ContadorEventos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using mardo::test::BasicHeader;
using mardo::test::TFakeRequest;
using zyl::TJsonValue;
using zyl::TParametroEnum;

struct TAnswer {
  int Status = 0;
  std::string Body;
};

class PagamentoTest : public mardo::test::AppDatabaseTest {
public:
  static void SetUpTestSuite() {
    SetUpDatabase(mardo::test::DemoScript());
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    mardo::EnsureSession(1, "");
    mardo::RegistrarRotas(router_, app_);
  }

protected:
  void SetUp() override { log_.emplace("pagamento-test-capture"); }
  void TearDown() override {
    log_.reset();
    for (TParametroEnum p : {TParametroEnum::MardoMobileAguardandoConferencia, TParametroEnum::MardoMobileEmiteNFCe,
                             TParametroEnum::MardoMobileEmiteNFCeDinheiro, TParametroEnum::MardoMobileEmiteNFCeCartao,
                             TParametroEnum::MardoMobileEmiteNFCePix})
      zyl::Parametro(p)->SetValor(false);
    zyl::Parametro(TParametroEnum::MardoMobileIdContaPix)->SetValor(2);
    Main().ExecuteDirect("DELETE FROM TGerBloqueio");
  }

  static TAnswer Post(const std::string& path, const std::string& body) {
    TFakeRequest fake(path, {"Authorization: " + BasicHeader("MARIA", "1234")}, body);
    router_.FindHandler(*fake.Request, {})(*fake.Request, *fake.Response);
    TAnswer answer;
    answer.Status = fake.Response->Status();
    answer.Body = fake.Body();
    return answer;
  }
  static TAnswer Pagar(const std::string& body) { return Post("/pedidos/pagar", body); }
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

  static zyl::Variant Scalar(const std::string& sql) { return zyl::QueryScalar(sql); }
  static int Contar(const std::string& sql) { return Scalar(sql).AsInteger(); }
  static std::string Situacao(int id) {
    return Scalar("SELECT Situacao FROM TMrdMovimentacao WHERE IdMovimentacao = " + std::to_string(id)).AsString();
  }
  static int IdRegistro(int id) {
    return Contar("SELECT COALESCE(IdRegistro, 0) FROM TMrdMovimentacao WHERE IdMovimentacao = " + std::to_string(id));
  }
  // The order's payment-form lines as "<kind>:<value>".
  static std::vector<std::string> Formas(int id) {
    std::vector<std::string> formas;
    zyl::IQueryPtr query = zyl::OpenQuery(
        "SELECT f.TipoForma || ':' || CAST(f.Valor AS NUMERIC(15,2)) FROM TRegRegistroForma f JOIN TMrdMovimentacao m "
        "ON m.Empresa = f.Empresa AND m.IdRegistro = f.IdRegistro WHERE m.IdMovimentacao = " +
        std::to_string(id) + " ORDER BY f.IdRegistroForma");
    for (; !query->Eof(); query->Next()) formas.push_back(query->Fields().at(0).AsString());
    return formas;
  }
  bool Logado(const std::string& texto) const {
    const std::vector<std::string> linhas = log_->Linhas();
    return std::any_of(linhas.begin(), linhas.end(),
                       [&texto](const std::string& l) { return l.find(texto) != std::string::npos; });
  }
  std::string Log() const {
    std::string texto;
    for (const std::string& l : log_->Linhas()) texto += l + "\n";
    return texto;
  }

  static inline mardo::THTTPRouter router_;
  static inline mardo::THTTPApplication app_{router_};
  std::optional<mardo::test::TCapturaLog> log_;
};

constexpr char kOk[] = "{\"status\":100}\r\n";

TEST_F(PagamentoTest, CashForPartThenTheRestClosesTheTable) {
  Main().ExecuteDirect(
      "INSERT INTO TMrdFicha (IdFicha, IdMovimentacao, Tipo, Numero, Situacao) VALUES (1, 1, 'M', 7, 'A')");
  mardo::test::TContadorEventos<mardo::TEventoVendaMardoFaturada> faturadas;

  TAnswer primeiro = Pagar(R"({"id_pedido_mardo": 1, "tipo_forma": 1, "valor": 50})");
  ASSERT_EQ(primeiro.Status, 200) << primeiro.Body << Log();
  EXPECT_EQ(primeiro.Body, kOk);
  EXPECT_EQ(Situacao(1), "F");
  EXPECT_EQ(Formas(1), std::vector<std::string>{"1:50.00"});
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TRegRegistro"), 1);
  EXPECT_EQ(faturadas.Quantidade, 0);
  const TJsonValue mesa = Get("/mesas/7");
  ASSERT_EQ(mesa["pagamentos"].size(), 1u) << mesa.dump();
  EXPECT_EQ(mesa["pagamentos"][0]["valor"], 50);
  EXPECT_EQ(Scalar("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 7 AND Tipo = 'M'").AsInteger(), 1);

  TAnswer resto = Pagar(R"({"id_pedido_mardo": 1, "tipo_forma": 1, "valor": 68.09})");
  ASSERT_EQ(resto.Status, 200) << resto.Body << Log();
  EXPECT_EQ(resto.Body, kOk);
  EXPECT_EQ(Situacao(1), "E");
  EXPECT_EQ(Formas(1), (std::vector<std::string>{"1:50.00", "1:68.09"}));
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TRegRegistro"), 1);
  EXPECT_FALSE(Scalar("SELECT Periodo FROM TMrdMovimentacao WHERE IdMovimentacao = 1").IsEmptyOrNull());
  EXPECT_EQ(faturadas.Quantidade, 1);
  EXPECT_EQ(Scalar("SELECT Situacao FROM TMrdFicha WHERE IdFicha = 1").AsString(), "F");
  EXPECT_TRUE(Scalar("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 7 AND Tipo = 'M'").IsEmptyOrNull());
  EXPECT_GT(Contar("SELECT COUNT(*) FROM TVdaPedidoComissao c JOIN TMrdMovimentacao m ON m.IdPedido = c.IdPedido "
                   "WHERE m.IdMovimentacao = 1"),
            0);
  EXPECT_EQ(Scalar("SELECT Status FROM TVdaPedido v JOIN TMrdMovimentacao m ON m.IdPedido = v.IdPedido "
                   "WHERE m.IdMovimentacao = 1")
                .AsInteger(),
            3);

  // Nothing is left to pay: acknowledged, nothing written.
  log_->Limpar();
  EXPECT_EQ(Pagar(R"({"id_pedido_mardo": 1, "tipo_forma": 1, "valor": 10})").Body, kOk);
  EXPECT_EQ(Formas(1).size(), 2u);
  EXPECT_TRUE(Logado("WARN PagamentoMardo: /pedidos/pagar ignorado motivo=saldo_zero id_pedido_mardo=1")) << Log();
}

}  // namespace
