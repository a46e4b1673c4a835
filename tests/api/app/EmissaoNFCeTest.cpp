// The NFC-e of paid restaurant orders on the demo data, sent to the fake authority by the emission threads:
// what the status list and the routes answer, what the notes carry, and when nothing is sent.

#include "api/app/ConexaoDaThread.h"
#include "api/app/EmissaoNFCeStatus.h"
#include "api/app/EmissorNFCe.h"
#include "api/app/MardoDatabase.h"
#include "api/app/PagamentoService.h"
#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/app/TravaPagamento.h"
#include "api/restaurant/PedidoMardo.h"
#include "api/web/HTTPApplication.h"
#include "catalog/RegistroServicosProduto.h"
#include "catalog/taxes/ModuloTributario.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cards/Adquirente.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "fiscal/RegistroServicosFiscais.h"
#include "fiscal/satellites/DFePagamento.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/WebServicesNFe.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/RawSocket.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/XmlAssinadoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using mardo::test::BasicHeader;
using mardo::test::TFakeRequest;
using mardo::test::TRespostaSefaz;
using mardo::test::TSefazFalsa;
using mardo::test::TTipoRespostaSefaz;
using zyl::TJsonValue;
using zyl::TParametroEnum;

constexpr char kSenhaPfx[] = "senha-do-pfx";

struct TAnswer {
  int Status = 0;
  std::string Body;
};

class EmissaoNFCeTest : public mardo::test::AppDatabaseTest {
public:
  static void SetUpTestSuite() {
    SetUpDatabase(mardo::test::DemoScript());
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    vexa::RegistrarServicosFiscais();
    mardo::EnsureSession(1, "");
    mardo::RegistrarRotas(router_, app_);

    sefaz_ = new TSefazFalsa();
    const std::string pfx = mardo::test::TempDir() + "/emissao-nfce-cliente.pfx";
    const auto& ca = sefaz_->Autoridade();
    std::ofstream(pfx, std::ios::binary) << ca.Pfx(ca.Cliente("CANTINA BELLA:12345678000195"), kSenhaPfx);
    auto configuracoes = std::make_shared<mardo::test::TConfiguracoesTeste>();
    for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeRetAutorizacao4,
                         nfe::TServicoNFe::NFeConsultaProtocolo4})
      configuracoes->Definir("NFeWebServices", "SP_2_65_" + nfe::NomeServico(servico), sefaz_->Url(servico));
    configuracoes->Definir("NFeWebServices", "ArquivoCA", ca.CA().CertFile);
    configuracoes->Definir("NFCe", "UrlQrCode_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    configuracoes->Definir("NFCe", "UrlConsulta_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    guarda_ = new mardo::test::TGuardaConfiguracoes(configuracoes);
    pfx_ = pfx;
    ParametrosFiscais();
  }
  // The session's parameters of the emission (a rebuilt session reads them again from the database).
  static void ParametrosFiscais() {
    const std::string pfx = pfx_;
    Parametro(TParametroEnum::NFCeSerie, 1);
    Parametro(TParametroEnum::NfeAmbiente, 2);
    Parametro(TParametroEnum::NfceVersao, 4.0);
    Parametro(TParametroEnum::DFeArquivoPFX, pfx);
    Parametro(TParametroEnum::DFeCertificadoSenha, std::string(kSenhaPfx));
    Parametro(TParametroEnum::NfeIdToken, 1);
    Parametro(TParametroEnum::NfeToken, std::string("CSC-DE-TESTE-0123456789"));
  }
  static void TearDownTestSuite() {
    mardo::AguardarEmissoes();
    delete guarda_;
    delete sefaz_;
    AppDatabaseTest::TearDownTestSuite();
  }

protected:
  void SetUp() override {
    log_.emplace("emissao-nfce-test-capture");
    ParametrosFiscais();
    for (TParametroEnum p : {TParametroEnum::MardoMobileEmiteNFCe, TParametroEnum::MardoMobileEmiteNFCeDinheiro,
                             TParametroEnum::MardoMobileEmiteNFCeCartao, TParametroEnum::MardoMobileEmiteNFCePix})
      Parametro(p, true);
  }
  void TearDown() override {
    mardo::AguardarEmissoes();
    log_.reset();
    Main().ExecuteDirect("DELETE FROM TGerBloqueio");
  }

  template <class T>
  static void Parametro(TParametroEnum numero, T valor) {
    zyl::Parametro(numero)->SetValor(valor);
  }

  static TAnswer Post(const std::string& path, const std::string& body) {
    TFakeRequest fake(path, {"Authorization: " + BasicHeader("MARIA", "1234")}, body);
    router_.FindHandler(*fake.Request, {})(*fake.Request, *fake.Response);
    return {fake.Response->Status(), fake.Body()};
  }
  static TJsonValue Situacao(int id) {
    TFakeRequest fake("/pedidos/" + std::to_string(id) + "/nfce", {"Authorization: " + BasicHeader("MARIA", "1234")});
    router_.FindHandler(*fake.Request, {})(*fake.Request, *fake.Response);
    return TJsonValue::parse(fake.Body());
  }

  // A new order of table `mesa`: one X-BURGUER (101) at `valor`, no service.
  static void NovoPedido(int id, int mesa, double valor, const char* tipo = "M") {
    Main().ExecuteDirect(
        "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Abertura, Tipo, Situacao, Servicos, "
        "PessoasQtde, CouvertQtde, CouvertValor, Atendente) VALUES (1, ?, ?, CURRENT_TIMESTAMP, ?, 'C', 0, 1, 1, 0, "
        "1)",
        {id, mesa, std::string(tipo)});
    Main().ExecuteDirect("UPDATE TMrdMesaCartao SET IdPedidoMardo = ?, Status = 1 WHERE Numero = ? AND Tipo = 'M'",
                         {id, mesa});
    Item(id, 101, "X-BURGUER", 1, valor);
  }
  static void Item(int idPedido, int idProduto, const std::string& descricao, double quantidade, double unitario) {
    static int proximo = 5000;
    Main().ExecuteDirect(
        "INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, "
        "Descricao, Quantidade, Unitario, Hora, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza) "
        "VALUES (?, 0, ?, 1, 1, ?, ?, ?, ?, CURRENT_TIMESTAMP, 'S', 1, 0, 1, 'N')",
        {++proximo, idPedido, idProduto, descricao, quantidade, unitario});
  }

  // The entry after the threads ended.
  static std::optional<mardo::TEmissaoNFCeStatus> Final(int id) {
    mardo::AguardarEmissoes();
    return mardo::Consultar(id);
  }
  static int Autorizacoes() {
    int n = 0;
    for (const auto& m : sefaz_->Mensagens()) n += m.Servico == "NFeAutorizacao4";
    return n;
  }
  static zyl::Variant Scalar(const std::string& sql) { return zyl::QueryScalar(sql); }
  std::string Log() const {
    std::string texto;
    for (const std::string& l : log_->Linhas()) texto += l + "\n";
    return texto;
  }

  static inline mardo::THTTPRouter router_;
  static inline mardo::THTTPApplication app_{router_};
  static inline TSefazFalsa* sefaz_ = nullptr;
  static inline mardo::test::TGuardaConfiguracoes* guarda_ = nullptr;
  static inline std::string pfx_;
  std::optional<mardo::test::TCapturaLog> log_;
};

TEST_F(EmissaoNFCeTest, ACashPaymentClosingTheTableIsAuthorisedAndTheStatusRouteReadsIt) {
  NovoPedido(101, 7, 60);
  const TAnswer pago = Post(
      "/pedidos/pagar", R"({"id_pedido_mardo": 101, "tipo_forma": 1, "valor": 60, "cpf_cnpj": " 529.982.247-25 "})");
  ASSERT_EQ(pago.Status, 200) << pago.Body;
  EXPECT_EQ(pago.Body, "{\"status\":100,\"nfce_emitindo\":true}\r\n") << Log();

  const auto status = Final(101);
  ASSERT_TRUE(status);
  ASSERT_EQ(status->Situacao, 'A') << status->Resultado.Mensagem << Log();
  const TJsonValue rota = Situacao(101);
  EXPECT_EQ(rota["nfce_situacao"], "autorizada");
  EXPECT_EQ(rota["nfce_chave"].get<std::string>().size(), 44u);
  EXPECT_GT(rota["nfce_numero"].get<int>(), 0);
  EXPECT_EQ(rota["nfce_serie"], 1);
  EXPECT_NE(rota["nfce_qrcode"].get<std::string>().find("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
            std::string::npos);
  const std::string xml = rota["nfce_xml"];
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  // The NFe taken out of the answer as text, as the app's consumers read it, is valid and signed on its own.
  const std::string nfeTexto = mardo::test::ElementoComoTexto(xml, "NFe");
  std::string erro;
  EXPECT_TRUE(nfe::ValidateSchema(nfeTexto, MARDO_BINARY_DIR "/Schemas/NFe", erro)) << erro;
  EXPECT_TRUE(nfe::VerifyXml(nfeTexto, erro)) << erro;
  // The consumer's CPF sent with the payment is the recipient's.
  EXPECT_NE(xml.find("<dest><CPF>52998224725</CPF>"), std::string::npos) << xml;
  // The note of the order's sale, made by this server.
  EXPECT_EQ(Scalar("SELECT n.Origem || '|' || n.Usuario FROM TNFeNota n JOIN TMrdMovimentacao m ON m.IdPedido = "
                   "n.IdPedido WHERE m.IdMovimentacao = 101")
                .AsString(),
            "MRD|MARDO MOBILE");
}

// The case's name is already a test name.
struct PeloNome {
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.Nome;
  }
};

struct TDesfecho {
  std::string Nome;
  std::vector<TRespostaSefaz> Respostas, Consultas;
  char Letra;
  std::string Mensagem;  // how the entry's message begins
};

class DesfechoNFCeTest : public EmissaoNFCeTest, public ::testing::WithParamInterface<TDesfecho> {};

// What the authority answers (or does not) becomes the order's entry; an order rejected or failed is sent
// again on the next request, with the same note.
TEST_P(DesfechoNFCeTest, TheAuthoritysAnswerBecomesTheEntry) {
  static int id = 200;
  const int pedido = ++id;
  NovoPedido(pedido, 9, 45);
  for (const auto& r : GetParam().Respostas) sefaz_->Enfileirar(r);
  for (const auto& r : GetParam().Consultas) sefaz_->EnfileirarConsulta(r);
  ASSERT_EQ(
      Post("/pedidos/pagar", zyl::Format(R"({"id_pedido_mardo": %d, "tipo_forma": 1, "valor": 45})", pedido)).Body,
      "{\"status\":100,\"nfce_emitindo\":true}\r\n");
  const auto status = Final(pedido);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Situacao, GetParam().Letra) << status->Resultado.Mensagem << Log();
  EXPECT_EQ(status->Resultado.Mensagem.rfind(GetParam().Mensagem, 0), 0u) << status->Resultado.Mensagem;
  const TJsonValue rota = Situacao(pedido);
  EXPECT_EQ(rota["nfce_situacao"], "rejeitada");
  EXPECT_EQ(rota["nfce_erro"], status->Resultado.Mensagem);

  const int antes = Autorizacoes();
  EXPECT_EQ(Post("/pedidos/emitir-nfce", zyl::Format(R"({"id_pedido_mardo": %d})", pedido)).Body,
            "{\"status\":100,\"nfce_emitindo\":true}\r\n");
  const auto segunda = Final(pedido);
  ASSERT_EQ(segunda->Situacao, 'A') << segunda->Resultado.Mensagem << Log();
  EXPECT_EQ(Autorizacoes(), antes + 1);
  EXPECT_EQ(Scalar(zyl::Format("SELECT COUNT(*) FROM TNFeNota n JOIN TMrdMovimentacao m ON m.IdPedido = n.IdPedido "
                               "WHERE m.IdMovimentacao = %d",
                               pedido))
                .AsInteger(),
            1);
}

INSTANTIATE_TEST_SUITE_P(Desfechos, DesfechoNFCeTest,
                         ::testing::Values(TDesfecho{"Rejected",
                                                     {TRespostaSefaz::Rejeicao(778,
                                                                               "Rejeicao: Informado NCM inexistente")},
                                                     {},
                                                     'R',
                                                     "cStat 778: Rejeicao: Informado NCM inexistente"},
                                           TDesfecho{"ConnectionClosedAndNoConsultation",
                                                     {TRespostaSefaz(TTipoRespostaSefaz::Fechada)},
                                                     {TRespostaSefaz(TTipoRespostaSefaz::Fechada)},
                                                     'E',
                                                     ""},
                                           TDesfecho{"Http500",
                                                     {TRespostaSefaz(TTipoRespostaSefaz::Http500)},
                                                     {TRespostaSefaz(TTipoRespostaSefaz::Fechada)},
                                                     'E',
                                                     ""}),
                         PeloNome());

TEST_F(EmissaoNFCeTest, OneEmissionPerOrderWhilePendingAndAnAuthorisedNoteIsNeverSentAgain) {
  NovoPedido(110, 8, 40);
  sefaz_->Enfileirar(TRespostaSefaz::Lenta(1500));
  const int antes = Autorizacoes();
  const std::string emitindo = "{\"status\":100,\"nfce_emitindo\":true}\r\n";
  ASSERT_EQ(Post("/pedidos/pagar", R"({"id_pedido_mardo": 110, "tipo_forma": 1, "valor": 40})").Body, emitindo);
  // Two requests at once while the first emission runs.
  std::string a, b;
  std::thread ta([&a] { a = Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 110})").Body; });
  std::thread tb([&b] { b = Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 110})").Body; });
  ta.join();
  tb.join();
  EXPECT_EQ(a, emitindo);
  EXPECT_EQ(b, emitindo);
  const auto status = Final(110);
  ASSERT_EQ(status->Situacao, 'A') << status->Resultado.Mensagem << Log();
  EXPECT_EQ(Autorizacoes(), antes + 1);

  // Authorised: the entry answers at once.
  const TJsonValue autorizada = TJsonValue::parse(Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 110})").Body);
  EXPECT_EQ(autorizada["nfce_autorizada"], true);
  EXPECT_EQ(autorizada["nfce_chave"], status->Resultado.Chave);
  // An entry that lost track of it (as after a restart): the stored note is found and reused, not sent.
  mardo::Registrar(110, 'E', {});
  EXPECT_EQ(Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 110})").Body, emitindo);
  const auto reusada = Final(110);
  ASSERT_EQ(reusada->Situacao, 'A') << reusada->Resultado.Mensagem;
  EXPECT_EQ(reusada->Resultado.Chave, status->Resultado.Chave);
  EXPECT_EQ(reusada->Resultado.Xml, status->Resultado.Xml);
  EXPECT_EQ(Autorizacoes(), antes + 1);
  EXPECT_NE(
      Log().find("ja possui NFC-e autorizada (nNF=" + std::to_string(status->Resultado.Numero) + "); reaproveitando."),
      std::string::npos)
      << Log();
}

TEST_F(EmissaoNFCeTest, TheEmitRouteRefusesUnknownUnpaidAndTicketOrdersInItsAnswer) {
  NovoPedido(120, 10, 40);
  NovoPedido(121, 11, 40, "B");
  Main().ExecuteDirect("UPDATE TMrdMovimentacao SET Desconto = 40 WHERE IdMovimentacao = 121");
  EXPECT_EQ(Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 999})").Body,
            "{\"status\":100,\"nfce_erro\":\"Pedido 999 nao encontrado\"}\r\n");
  EXPECT_EQ(Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 120})").Body,
            "{\"status\":100,\"nfce_erro\":\"Pedido ainda possui saldo em aberto para emitir NFC-e.\"}\r\n");
  EXPECT_EQ(Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 121})").Body,
            "{\"status\":100,\"nfce_erro\":\"NFC-e nao permitida para pedido no modo ficha.\"}\r\n");
  EXPECT_FALSE(mardo::Consultar(120));
  EXPECT_FALSE(mardo::Consultar(121));
  EXPECT_EQ(Post("/pedidos/emitir-nfce", "[]").Status, 400);
}

// The order's discount is spread over the items by value; one that leaves nothing to declare sends nothing.
TEST_F(EmissaoNFCeTest, TheOrdersDiscountGoesIntoTheItemsAndOneCoveringThemSendsNothing) {
  NovoPedido(130, 12, 30);
  Item(130, 105, "COCA-COLA LATA 350ML", 2, 10);
  Main().ExecuteDirect("UPDATE TMrdMovimentacao SET Desconto = 7, DescontoParceiro = 3 WHERE IdMovimentacao = 130");
  ASSERT_EQ(Post("/pedidos/pagar", R"({"id_pedido_mardo": 130, "tipo_forma": 1, "valor": 40})").Body,
            "{\"status\":100,\"nfce_emitindo\":true}\r\n");
  const auto status = Final(130);
  ASSERT_EQ(status->Situacao, 'A') << status->Resultado.Mensagem << Log();
  const std::string& xml = status->Resultado.Xml;
  EXPECT_NE(xml.find("<vProd>30.00</vProd>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vDesc>6.00</vDesc>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vDesc>4.00</vDesc>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<vNF>40.00</vNF>"), std::string::npos) << xml;

  // 60.00 off 50.00 of items: capped at 50.00, the total is 0 and the note is not sent.
  NovoPedido(131, 13, 50);
  Main().ExecuteDirect("UPDATE TMrdMovimentacao SET Desconto = 60 WHERE IdMovimentacao = 131");
  const int antes = Autorizacoes();
  ASSERT_EQ(Post("/pedidos/emitir-nfce", R"({"id_pedido_mardo": 131})").Body,
            "{\"status\":100,\"nfce_emitindo\":true}\r\n");
  const auto zerada = Final(131);
  EXPECT_EQ(zerada->Situacao, 'E');
  EXPECT_EQ(zerada->Resultado.Mensagem, "Pedido 131: o desconto zera o total da NFC-e; nota nao enviada.");
  EXPECT_EQ(Situacao(131)["nfce_erro"], zerada->Resultado.Mensagem);
  EXPECT_EQ(Autorizacoes(), antes);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFeNota n JOIN TMrdMovimentacao m ON m.IdPedido = n.IdPedido WHERE "
                   "m.IdMovimentacao = 131")
                .AsInteger(),
            0);
}

// Payments of the note from the order's register entry: each line as the fiscal layer writes it.
TEST_F(EmissaoNFCeTest, ThePaymentsOfTheRegisterEntryBecomeTheNotes) {
  NovoPedido(140, 14, 100);
  const auto pagar = [](const std::string& corpo) { return Post("/pedidos/pagar", corpo).Body; };
  EXPECT_EQ(pagar(R"({"id_pedido_mardo": 140, "tipo_forma": 3, "tipo_cartao": 1, "valor": 30, "bandeira": "VISA",)"
                  R"( "rede_aut": "STONE", "nsu_host": "P1", "cod_aut": "AUT1"})"),
            "{\"status\":100}\r\n");
  EXPECT_EQ(pagar(R"({"id_pedido_mardo": 140, "tipo_forma": 3, "tipo_cartao": 2, "valor": 20, "rede_aut": "STONE",)"
                  R"( "nsu_host": "P2"})"),
            "{\"status\":100}\r\n");
  EXPECT_EQ(pagar(R"({"id_pedido_mardo": 140, "tipo_forma": 15, "valor": 15, "nsu_host": "P3", "cod_aut": "E2E3"})"),
            "{\"status\":100}\r\n");
  EXPECT_EQ(pagar(R"({"id_pedido_mardo": 140, "tipo_forma": 1, "valor": 50})"),
            "{\"status\":100,\"nfce_emitindo\":true}\r\n");
  const auto status = Final(140);
  ASSERT_EQ(status->Situacao, 'A') << status->Resultado.Mensagem << Log();

  std::vector<std::string> linhas;
  zyl::IQueryPtr q = zyl::OpenQuery(
      zyl::Format("SELECT tPag || '|' || CAST(vPag AS NUMERIC(15,2)) || '|' || COALESCE(tpIntegra, '') || '|' || "
                  "COALESCE(cAut, '') || '|' || COALESCE(CNPJ, '') || '|' || COALESCE(tBand, '') FROM TNFEPagamentos "
                  "WHERE IdNota = %d ORDER BY Sequencia",
                  status->Resultado.IdNota));
  for (; !q->Eof(); q->Next()) linhas.push_back(q->Fields().at(0).AsString());
  const std::string stone = vexa::TAdquirente::LocalizarPorNome("STONE")->GetCNPJ();
  // The cash handed over (the change is the note's vTroco); a card without its authorisation is "22"; the
  // terminal's PIX is static, with the bank's CNPJ.
  EXPECT_EQ(linhas, (std::vector<std::string>{"01|50.00||||", "03|30.00|1|AUT1|" + stone + "|01", "22|20.00|2|||",
                                              "20|15.00|2||02038232000164|"}))
      << status->Resultado.Xml;
  EXPECT_NE(status->Resultado.Xml.find("<vTroco>15.00</vTroco>"), std::string::npos) << status->Resultado.Xml;
}

struct TPagamentoRequisicao {
  std::string Nome;
  std::string Corpo;
  uint8_t Forma;
  uint8_t Integracao;
  std::string Autorizacao;
  std::string CNPJ;  // "STONE": that acquirer's
  double Valor;
};

class PagamentoDaRequisicaoTest : public EmissaoNFCeTest, public ::testing::WithParamInterface<TPagamentoRequisicao> {};

// An order without a register entry: the note takes the payment the request describes.
TEST_P(PagamentoDaRequisicaoTest, TheRequestsPaymentBecomesTheNotes) {
  static bool criado = false;
  if (!criado) {
    NovoPedido(150, 15, 50);
    criado = true;
  }
  const std::string stone = vexa::TAdquirente::LocalizarOuCriar("STONE")->GetCNPJ();
  std::unique_ptr<mardo::TPedidoMardo> pedido = mardo::TPedidoMardo::BuscarPorId(150);
  std::unique_ptr<vexa::TRegistradoraAtiva> registradora = zyl::NewRecord<vexa::TRegistradoraAtiva>();
  mardo::TMardoEmissorNFCe emissor(*pedido, mardo::RInfoRecebimento::Ler(TJsonValue::parse(GetParam().Corpo)),
                                   *registradora);
  ASSERT_TRUE(emissor.MontarEGravar()) << emissor.Nota()->Validacao.Text();
  const vexa::TDFePagamentos& pagamentos = emissor.Nota()->GetPagamentos();
  ASSERT_EQ(pagamentos.GetCount(), 1u);
  const vexa::TDFePagamento& p = pagamentos.GetItem(0);
  EXPECT_EQ(p.Forma, GetParam().Forma);
  EXPECT_EQ(p.Integracao, GetParam().Integracao);
  EXPECT_EQ(p.Autorizacao, GetParam().Autorizacao);
  EXPECT_EQ(p.CNPJ, GetParam().CNPJ == "STONE" ? stone : GetParam().CNPJ);
  EXPECT_EQ(p.Valor.ToDouble(), GetParam().Valor);
}

INSTANTIATE_TEST_SUITE_P(
    Pagamentos, PagamentoDaRequisicaoTest,
    ::testing::Values(
        TPagamentoRequisicao{"Cash", R"({"tipo_forma": 1, "valor": 50})", vexa::kPagDinheiro, 0, "", "", 50},
        TPagamentoRequisicao{"CashAboveTheTotalIsKept", R"({"tipo_forma": 1, "valor": 80})", vexa::kPagDinheiro, 0, "",
                             "", 80},
        TPagamentoRequisicao{"PixOfTheTerminalWithTheBanksCnpj",
                             R"({"tipo_forma": 15, "valor": 50, "nsu_host": " N5 ", "cod_aut": ""})",
                             vexa::kPagPixDinamico, 1, "N5", "02038232000164", 50},
        TPagamentoRequisicao{"DebitCardWithItsAcquirer",
                             R"({"tipo_forma": 3, "tipo_cartao": 2, "valor": 50, "bandeira": "MASTERCARD",)"
                             R"( "rede_aut": "STONE", "cod_aut": "A9"})",
                             vexa::kPagCartaoDebito, 1, "A9", "STONE", 50},
        TPagamentoRequisicao{"CreditCardWithoutAuthorisation",
                             R"({"tipo_forma": 3, "tipo_cartao": 1, "valor": 50, "rede_aut": "STONE"})",
                             vexa::kPagFalhaHardware, 2, "", "", 50}),
    PeloNome());

TEST_F(EmissaoNFCeTest, PaymentsShortOfTheNotesTotalAreNotRaisedAndNothingIsSent) {
  NovoPedido(151, 16, 50);
  std::unique_ptr<mardo::TPedidoMardo> pedido = mardo::TPedidoMardo::BuscarPorId(151);
  std::unique_ptr<vexa::TRegistradoraAtiva> registradora = zyl::NewRecord<vexa::TRegistradoraAtiva>();
  mardo::TMardoEmissorNFCe emissor(
      *pedido, mardo::RInfoRecebimento::Ler(TJsonValue::parse(R"({"tipo_forma": 1, "valor": 30})")), *registradora);
  try {
    emissor.Emitir();
    FAIL() << "sent";
  } catch (const mardo::ENFCeNaoEmitida& e) {
    EXPECT_STREQ(e.what(), "Pedido 151: pagamentos de 30.00 abaixo do total da NFC-e de 50.00; nota nao enviada.");
  }
}

// A normal-regime company starts the tax tables with its session: its notes carry its group's ICMS rate. The
// simplified regime keeps going without them.
TEST_F(EmissaoNFCeTest, ANormalRegimeNoteCarriesItsGroupsIcmsRate) {
  const auto aliquota = [] {
    vexa::TIcmsInterestadual rates;
    vexa::TModuloTributario::BuscarAliquotasICMS(600, "SP", "SP", rates);
    return rates.AliqVenda;
  };
  EXPECT_EQ(aliquota(), 0);
  const auto regime = [](const char* crt, const char* situacao) {
    mardo::AguardarEmissoes();
    mardo::ReleaseSession();
    Main().ExecuteDirect(std::string("UPDATE TGerEmpresa SET CRT = '") + crt + "' WHERE Codigo = 1");
    Main().ExecuteDirect(std::string("UPDATE TEstNaturezaTributacao SET SituacaoTributaria = '") + situacao + "'");
    mardo::EnsureSession(1, "");
    ParametrosFiscais();
    for (TParametroEnum p : {TParametroEnum::MardoMobileEmiteNFCe, TParametroEnum::MardoMobileEmiteNFCeDinheiro})
      Parametro(p, true);
  };
  regime("3", "00");
  EXPECT_EQ(aliquota(), 18);
  NovoPedido(160, 17, 50);
  const std::string pago = Post("/pedidos/pagar", R"({"id_pedido_mardo": 160, "tipo_forma": 1, "valor": 50})").Body;
  const auto status = Final(160);
  regime("1", "102");
  EXPECT_EQ(aliquota(), 0);

  EXPECT_EQ(pago, "{\"status\":100,\"nfce_emitindo\":true}\r\n");
  ASSERT_TRUE(status);
  ASSERT_EQ(status->Situacao, 'A') << status->Resultado.Mensagem << Log();
  const std::string& xml = status->Resultado.Xml;
  EXPECT_NE(xml.find("<CRT>3</CRT>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>50.00</vBC><pICMS>18.0000</pICMS>"
                     "<vICMS>9.00</vICMS></ICMS00>"),
            std::string::npos)
      << xml;
}

// At the stop's cut-off, a request for an NFC-e still waiting for the payment lock is turned away before it
// reads or writes anything, as a payment is: no cash period is opened after the cut-off.
TEST_F(EmissaoNFCeTest, AtTheStopsCutOffAnEmissionWaitingForThePaymentLockAnswers503AndOpensNoPeriod) {
  NovoPedido(180, 21, 30);
  Parametro(TParametroEnum::MardoMobileEmiteNFCe, false);
  ASSERT_EQ(Post("/pedidos/pagar", R"({"id_pedido_mardo": 180, "tipo_forma": 1, "valor": 30})").Body,
            "{\"status\":100}\r\n");
  Parametro(TParametroEnum::MardoMobileEmiteNFCe, true);
  // With its period closed, an emission would have to open one.
  Main().ExecuteDirect("UPDATE TRegPeriodo SET Status = 2");
  const int periodos = Scalar("SELECT COUNT(*) FROM TRegPeriodo").AsInteger();

  mardo::THTTPApplication app(router_);
  app.Server().Settings().BindAddress = "127.0.0.1";
  app.SetPort(0);
  app.StopPolicy().Grace = 300ms;
  app.StopPolicy().CutOff = [] { mardo::CancelarOperacoesDasThreads(); };
  std::future<void> running = std::async(std::launch::async, [&app] { app.Run(); });
  for (int i = 0; i < 500 && app.Server().BoundPort() == 0; ++i) std::this_thread::sleep_for(10ms);
  const std::uint16_t port = app.Server().BoundPort();
  ASSERT_NE(port, 0);

  std::optional<mardo::TTravaPagamento> pagamentoEmCurso(std::in_place);
  std::future<std::string> emissao = std::async(std::launch::async, [port] {
    const std::string corpo = R"({"id_pedido_mardo": 180})";
    mardo::test::RawSocket client = mardo::test::RawSocket::Connect(port);
    client.Send("POST /pedidos/emitir-nfce HTTP/1.1\r\nAuthorization: " + BasicHeader("MARIA", "1234") +
                "\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo);
    return client.ReadAll(20s);
  });
  std::this_thread::sleep_for(300ms);  // waiting for the lock
  app.Stop();
  std::this_thread::sleep_for(600ms);  // past the cut-off
  pagamentoEmCurso.reset();
  const std::string resposta = emissao.get();
  ASSERT_EQ(running.wait_for(10s), std::future_status::ready);

  EXPECT_EQ(resposta.substr(0, resposta.find("\r\n")), "HTTP/1.1 503 Service Unavailable") << resposta;
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegPeriodo").AsInteger(), periodos);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegPeriodo WHERE Status <> 2").AsInteger(), 0);
  EXPECT_FALSE(Final(180));
}

// Once shutdown began, a request starts no thread and leaves the order's entry alone.
TEST_F(EmissaoNFCeTest, AfterShutdownBeganNoEmissionStarts) {
  NovoPedido(170, 18, 20);
  mardo::EncerrarEmissoes();
  const int antes = Autorizacoes();
  const mardo::TEmissaoNFCeStatus status = mardo::SolicitarEmissao(170, mardo::RInfoRecebimento(), 1);
  mardo::ReabrirEmissoes();
  EXPECT_EQ(status.Situacao, 'E');
  EXPECT_EQ(status.Resultado.Mensagem, "Servidor em encerramento: NFC-e nao solicitada.");
  EXPECT_FALSE(Final(170));
  EXPECT_EQ(Autorizacoes(), antes);
}

// A payment that settles an order once the stop began is kept, and its answer says why no note was asked for
// instead of announcing an emission that never starts.
TEST_F(EmissaoNFCeTest, APaymentDuringTheStopAnswersTheRefusal) {
  NovoPedido(171, 19, 20);
  mardo::RecusarEmissoes();
  const int antes = Autorizacoes();
  const TAnswer pago = Post("/pedidos/pagar", R"({"id_pedido_mardo": 171, "tipo_forma": 1, "valor": 20})");
  mardo::ReabrirEmissoes();
  ASSERT_EQ(pago.Status, 200) << pago.Body;
  EXPECT_EQ(pago.Body, "{\"status\":100,\"nfce_erro\":\"Servidor em encerramento: NFC-e nao solicitada.\"}\r\n");
  EXPECT_FALSE(Final(171));
  EXPECT_EQ(Autorizacoes(), antes);
}

}  // namespace
