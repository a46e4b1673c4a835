/*
 * Tests the pharmacy programme request: the answer-code checks without a database, then loading,
 * saving and the reversal call against a local HTTPS server signed by a test certificate
 * authority. One server serves the whole suite. Each test installs a handler that returns
 * resposta_ and notes how many requests came before it, so Pedidos() shows only that test's
 * requests. The configuration points at the server's base URL and the test CA. A fake sale owns
 * items that each carry their own request line, and it counts BeginUpdate against EndUpdate so
 * tests can check that the calls pair up.
 */
#include "output/pharmacy/FarmaciaPopular.h"

#include "fiscal/participants/Empresa.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Messages.h"
#include "foundation/util/PasswordScrambler.h"
#include "foundation/util/SystemInfo.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/ServidorHttpsTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa {
namespace {

using mardo::test::TPedidoRecebido;
using mardo::test::TRespostaTeste;
using zyl::TParametroEnum;

// Built once on first call and shared by the server certificate and the configured CA file.
const mardo::test::TAutoridadeTeste& Autoridade() {
  static const mardo::test::TAutoridadeTeste ca("fpopular");
  return ca;
}

// ---- answer codes (no database) ------------------------------------------------------------------------

struct TCasoCodigo {
  const char* Text;
  bool Autorizado;
};

class CodigoAutorizadoTest : public testing::TestWithParam<TCasoCodigo> {};

TEST_P(CodigoAutorizadoTest, OnlyTheFourAuthorisationCodesCount) {
  EXPECT_EQ(GetParam().Autorizado, CodigoFPopularAutorizado(GetParam().Text));
}

// Accepted: "00R", "01R", "42A", "23R". Rejected: codes ending in "S" or "E", the four-character
// line code "00RM", empty, and lower case.
INSTANTIATE_TEST_SUITE_P(Casos, CodigoAutorizadoTest,
                         testing::Values(TCasoCodigo{"00R", true}, TCasoCodigo{"01R", true}, TCasoCodigo{"42A", true},
                                         TCasoCodigo{"23R", true}, TCasoCodigo{"00S", false},
                                         TCasoCodigo{"00E", false}, TCasoCodigo{"00RM", false},
                                         TCasoCodigo{"", false}, TCasoCodigo{"00r", false}),
                         [](const testing::TestParamInfo<TCasoCodigo>& info) {
                           return mardo::test::CaseName(info.index, info.param.Text);
                         });

// ---- the sale as the request sees it -----------------------------------------------------------------------

class TItemFalso : public IItemFarmaciaPopular {
public:
  // Each item owns a request line created with it, so the line lives exactly as long as the fake
  // item.
  TItemFalso(int32_t id, std::string barras, bool cancelado)
      : id_(id), barras_(std::move(barras)), cancelado_(cancelado), linha_(zyl::NewRecord<TFPopularItem>()) {}
  int32_t GetIdMovimento() const override { return id_; }
  std::string GetCodigoBarrasFarmaciaPopular() const override { return barras_; }
  bool GetCancelado() const override { return cancelado_; }
  // Returns the owned line, so Load writes the stored answers into it.
  TFPopularItem& ItemFarmaciaPopular() override { return *linha_; }

private:
  int32_t id_;
  std::string barras_;
  bool cancelado_;
  std::unique_ptr<TFPopularItem> linha_;
};

class TVendaFalsa : public IVendaFarmaciaPopular {
public:
  // Held by unique_ptr, so the references that Adicionar returns stay valid while the vector
  // grows.
  std::vector<std::unique_ptr<TItemFalso>> Itens;
  int Atualizacoes = 0;  // BeginUpdate minus EndUpdate

  TItemFalso& Adicionar(int32_t id, const std::string& barras, bool cancelado = false) {
    Itens.push_back(std::make_unique<TItemFalso>(id, barras, cancelado));
    return *Itens.back();
  }
  // A non-owning view in insertion order.
  std::vector<IItemFarmaciaPopular*> ItensFarmaciaPopular() override {
    std::vector<IItemFarmaciaPopular*> itens;
    for (auto& item : Itens) itens.push_back(item.get());
    return itens;
  }
  // Returns the first item with an equal barcode, or nullptr when none matches; the
  // unknown-barcode test relies on that null.
  IItemFarmaciaPopular* ItemPorCodigoBarras(const std::string& barras) override {
    for (auto& item : Itens)
      if (item->GetCodigoBarrasFarmaciaPopular() == barras) return item.get();
    return nullptr;
  }
  void BeginUpdate() override { ++Atualizacoes; }
  void EndUpdate() override { --Atualizacoes; }
};

// The answer of executarEstorno: the request's code and, per medicine, barcode and its answer text.
std::string RespostaEstorno(const std::string& situacao, const std::vector<std::pair<std::string, std::string>>& itens,
                            const std::string& mensagem = "") {
  // Each pair becomes a medicine entry with 1.0 returned. The reversal number is always "E-77",
  // which tests read back into EstRetornoCodigoDataSus.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Body><ns1:executarEstornoResponse xmlns:ns1=\"urn:fp\"><ns1:out><arrMedicamentoDTO xmlns=\"urn:fp\">";
  for (const auto& [barras, texto] : itens)
    xml += "<MedicamentoDTO><coCodigoBarra>" + barras + "</coCodigoBarra><inAutorizacaoEstorno>" + texto +
           "</inAutorizacaoEstorno><qtDevolvida>1.0</qtDevolvida></MedicamentoDTO>";
  return xml + "</arrMedicamentoDTO><descMensagemErro xmlns=\"urn:fp\">" + mensagem +
         "</descMensagemErro><inSituacaoEstorno xmlns=\"urn:fp\">" + situacao +
         "</inSituacaoEstorno><nuEstorno xmlns=\"urn:fp\">E-77</nuEstorno></ns1:out></ns1:executarEstornoResponse>"
         "</soap:Body></soap:Envelope>";
}

// fechar becomes the answer's Fechar flag, which the "connection cut after sending" case sets.
TRespostaTeste R(int status, std::string corpo, bool fechar = false) {
  TRespostaTeste resposta;
  resposta.Status = status;
  resposta.Body = std::move(corpo);
  resposta.Fechar = fechar;
  return resposta;
}

class FarmaciaPopularTest : public mardo::test::SessaoComParametrosTest {
protected:
  // The city row and the HTTPS server are created once for the whole suite.
  static void SetUpTestSuite() {
    SessaoComParametrosTest::SetUpTestSuite();
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (3998, 'CUIABA', '78000000', 5103403, 'MT')");
    servidor_ = std::make_unique<mardo::test::TServidorHttpsTeste>(Autoridade().Servidor());
  }
  // The server is destroyed before the session it was started alongside.
  static void TearDownTestSuite() {
    servidor_.reset();
    SessaoComParametrosTest::TearDownTestSuite();
  }

  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TVdaFarmaciaPopularItem", "TVdaFarmaciaPopular", "TGerFPopularRetorno"});
    // The guard installs these settings for this test only: CA file, test endpoint and SOAP
    // namespace "urn:fp".
    auto c = std::make_shared<mardo::test::TConfiguracoesTeste>();
    c->Definir("FarmaciaPopular", "ArquivoCA", Autoridade().CA().CertFile);
    c->Definir("FarmaciaPopular", "EnderecoHomologacao", servidor_->BaseUrl() + "/");
    c->Definir("FarmaciaPopular", "Namespace", "urn:fp");
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(c);
    // Environment 2 selects the test endpoint set above; the retry test asserts that 2 reaches
    // CriarServico.
    Parametro(TParametroEnum::FPopularAmbiente, 2);
    Parametro(TParametroEnum::FPopularEmail, "farmacia@loja");
    Parametro(TParametroEnum::FPopularSenha, "senhaLoja");
    auto empresa = std::shared_ptr<TEmpresa>(zyl::NewRecord<TEmpresa>());
    // The reversal sends this CNPJ as nuCnpj.
    empresa->CpfCnpj = "12345678000190";
    SetEmpresaAtual(empresa);
    // Reports a connection by default; one test replaces the probe to report none.
    zyl::SetInternetConnectedProbe([] { return true; });
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind tipo) {
      mensagens_.emplace_back(texto, tipo);
      return true;
    });
    // The server's request list spans the suite, so the count before this test becomes the start
    // of Pedidos().
    inicioPedidos_ = servidor_->Pedidos().size();
    // The handler reads resposta_ when each request arrives, so a test may change the answer after
    // SetUp.
    servidor_->ResponderCom([this](const TPedidoRecebido&) { return resposta_; });
  }
  void TearDown() override {
    // The suite's server outlives this test: its handler must not keep pointing at it.
    servidor_->ResponderCom({});
    zyl::SetMessageHook({});
    zyl::SetInternetConnectedProbe({});
    SetEmpresaAtual(nullptr);
    guarda_.reset();
    SessaoComParametrosTest::TearDown();
  }

  // An authorised request 9 of order 40 with three lines: 101 authorised, 102 authorised but its item
  // cancelled, 103 not authorised.
  static void GravarAutorizada() {
    // Phase 2 with the pre-authorisation "00S", service number "DS-123" and authorisation "00R".
    Exec("INSERT INTO TVdaFarmaciaPopular (Empresa, IdSolicitacao, IdPedido, Fase, ReqRetorno, ReqRetornoCodigoDataSus, "
         "AutRetorno, AutRetornoDescricao) VALUES (1, 9, 40, 2, '00S', 'DS-123', '00R', 'Autorizada')");
    Exec("INSERT INTO TVdaFarmaciaPopularItem (Empresa, IdSolicitacao, Identificador, IdPedido, QtdeAutorizada, "
         "AutRetorno) VALUES (1, 9, 101, 40, 2, '00RM')");
    Exec("INSERT INTO TVdaFarmaciaPopularItem (Empresa, IdSolicitacao, Identificador, IdPedido, QtdeAutorizada, "
         "AutRetorno) VALUES (1, 9, 102, 40, 1, '00RM')");
    Exec("INSERT INTO TVdaFarmaciaPopularItem (Empresa, IdSolicitacao, Identificador, IdPedido, QtdeAutorizada, "
         "AutRetorno) VALUES (1, 9, 103, 40, 3, '01RM')");
  }

  // The items must exist before Load, which puts each stored line into the sale item whose
  // identifier matches it (101, 102 and 103).
  std::unique_ptr<TFarmaciaPopular> Carregada() {
    venda_.Adicionar(101, "7891111111111");
    venda_.Adicionar(102, "7892222222222", true);
    venda_.Adicionar(103, "7893333333333");
    auto fp = zyl::NewRecord<TFarmaciaPopular>(&venda_);
    fp->Load(9);
    return fp;
  }

  // Drops the earlier tests' requests, using the count noted in SetUp.
  std::vector<TPedidoRecebido> Pedidos() const {
    std::vector<TPedidoRecebido> todos = servidor_->Pedidos();
    return {todos.begin() + static_cast<std::ptrdiff_t>(inicioPedidos_), todos.end()};
  }

  // Maps NULL to "<null>", so assertions can tell an unset column from an empty one.
  static std::string Texto(const std::string& sql) {
    zyl::Variant valor = Scalar(sql);
    return valor.IsNull() ? "<null>" : valor.AsString();
  }

  TVendaFalsa venda_;
  // By default the reversal is accepted ("00E") for the first barcode, with the line text "00EM -
  // Estorno efetuado".
  TRespostaTeste resposta_ = R(200, RespostaEstorno("00E", {{"7891111111111", "00EM - Estorno efetuado"}}));
  std::vector<std::pair<std::string, zyl::TMessageKind>> mensagens_;
  size_t inicioPedidos_ = 0;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
  // Static so the one server is shared by every test of the suite.
  static inline std::unique_ptr<mardo::test::TServidorHttpsTeste> servidor_;
};

TEST_F(FarmaciaPopularTest, PhaseFlagsFollowTheAnswerCodes) {
  auto fp = zyl::NewRecord<TFarmaciaPopular>();
  fp->ReqRetorno = "00S";
  EXPECT_TRUE(fp->PreAutorizada());
  // A pre-authorisation code alone does not count as authorisation.
  EXPECT_FALSE(fp->Autorizada());  // "00S" alone is no authorisation
  fp->AutRetorno = "42A";
  EXPECT_TRUE(fp->Autorizada());
  EXPECT_FALSE(fp->Estornada());
  fp->EstRetorno = "00E";
  EXPECT_TRUE(fp->Estornada());
  TFPopularItem& linha = venda_.Adicionar(1, "X").ItemFarmaciaPopular();
  // Line codes carry an "M" suffix; the request-level "00R" fails on a line.
  linha.ReqRetorno = "00SM";
  linha.AutRetorno = "00RM";
  linha.EstRetorno = "00EM";
  EXPECT_TRUE(linha.PreAutorizado() && linha.Autorizado() && linha.Estornado());
  linha.AutRetorno = "00R";
  EXPECT_FALSE(linha.Autorizado());
}

TEST_F(FarmaciaPopularTest, DescricaoRetornoReadsTheTableOrSaysTheCodeIsUnknown) {
  Exec("INSERT INTO TGerFPopularRetorno (Codigo, Descricao, Motivo) VALUES ('00E', 'Estorno realizado', 'Pedido')");
  auto fp = zyl::NewRecord<TFarmaciaPopular>();
  // Description, reason and code, separated by CR LF.
  EXPECT_EQ("Estorno realizado\r\nMotivo: Pedido\r\nCódigo: 00E", fp->DescricaoRetorno("00E"));
  // A code with a quote is found by value and, when missing, quoted back inside the message.
  EXPECT_EQ("Código DataSUS [9'9] não registrado no banco de dados.", fp->DescricaoRetorno("9'9"));
}

TEST_F(FarmaciaPopularTest, LoadReadsTheRowAndEveryItemsLineWithTheSellerPasswordInItsCase) {
  GravarAutorizada();
  // The seller password is stored scrambled with the built-in key; loading must restore its mixed
  // case.
  Exec("UPDATE TVdaFarmaciaPopular SET VendedorLogin = 'vend', VendedorSenha = '" +
       zyl::EncodeStoredPassword("SeNha-1", zyl::ScramblerSettings().BuiltInKey) +
       "', ClienteCPF = '12345678909', AutRetornoCupomVinculado = 'CUPOM' WHERE IdSolicitacao = 9");
  auto fp = Carregada();
  EXPECT_EQ(9, fp->IdSolicitacao);
  EXPECT_EQ(40, fp->IdPedido);
  EXPECT_EQ("SeNha-1", fp->VendedorSenha);
  EXPECT_EQ("12345678909", fp->CompradorCPF);
  EXPECT_EQ(std::vector<std::string>{"CUPOM"}, fp->AutRetornoCupomVinculado);
  EXPECT_TRUE(fp->Autorizada());
  EXPECT_EQ(2, venda_.Itens[0]->ItemFarmaciaPopular().QtdeAutorizada);
  EXPECT_EQ("01RM", venda_.Itens[2]->ItemFarmaciaPopular().AutRetorno);
  // Combines the programme's login and password parameters with the seller's stored login.
  const UsuarioFarmaciaDTO usuario = fp->UsuarioFarmacia();
  EXPECT_EQ("farmacia@loja", usuario.usuarioFarmacia);
  EXPECT_EQ("senhaLoja", usuario.senhaFarmacia);
  EXPECT_EQ("vend", usuario.usuarioVendedor);
  EXPECT_EQ("SeNha-1", usuario.senhaVendedor);

  // Written back scrambled, and read back in its case.
  Exec("DELETE FROM TVdaFarmaciaPopularItem");
  // Lines are deleted first, as the sale does before a save.
  fp->GravarPreAutorizacao();
  EXPECT_NE("SeNha-1", Texto("SELECT VendedorSenha FROM TVdaFarmaciaPopular"));
  auto outra = zyl::NewRecord<TFarmaciaPopular>();
  outra->Load(9);
  EXPECT_EQ("SeNha-1", outra->VendedorSenha);

  // Clears the answers of the request and of every item line; BeginUpdate and EndUpdate must still
  // pair up, leaving the count at 0.
  fp->Reiniciar();
  EXPECT_TRUE(fp->ReqRetorno.empty());
  EXPECT_TRUE(fp->AutRetorno.empty());
  EXPECT_FALSE(fp->Autorizada());
  EXPECT_EQ(0, venda_.Itens[0]->ItemFarmaciaPopular().QtdeAutorizada);
  EXPECT_EQ(0, venda_.Atualizacoes);
}

TEST_F(FarmaciaPopularTest, PreAuthorisationWritesNothingForRequestZero) {
  GravarAutorizada();
  auto fp = zyl::NewRecord<TFarmaciaPopular>(&venda_);
  venda_.Adicionar(201, "789");
  fp->IdPedido = 40;
  // Request 0 writes nothing: request 9 stays in phase 2 and all three lines remain.
  fp->GravarPreAutorizacao();
  EXPECT_EQ("2", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
  EXPECT_EQ("3", Texto("SELECT COUNT(*) FROM TVdaFarmaciaPopularItem"));
}

TEST_F(FarmaciaPopularTest, SavingAnAuthorisedRequestAgainKeepsItsPhaseAndAnswers) {
  GravarAutorizada();
  auto fp = Carregada();
  Exec("DELETE FROM TVdaFarmaciaPopularItem");  // as the sale does before writing the lines
  // Saving again does not move an authorised request back to phase 1 or drop its answers.
  fp->GravarPreAutorizacao();
  EXPECT_EQ("2", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
  EXPECT_EQ("00R", Texto("SELECT AutRetorno FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("Autorizada", Texto("SELECT AutRetornoDescricao FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("<null>", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopular"));
  // One line per item not cancelled, with its answers.
  EXPECT_EQ(std::vector<std::string>({"101", "103"}),
            Coluna("SELECT Identificador FROM TVdaFarmaciaPopularItem ORDER BY Identificador"));
  EXPECT_EQ("00RM", Texto("SELECT AutRetorno FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));
  EXPECT_EQ("7891111111111", Texto("SELECT CodBarras FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));
  EXPECT_EQ("<null>", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));

  // A new request (never loaded) is written as phase 1.
  Exec("INSERT INTO TVdaFarmaciaPopular (Empresa, IdSolicitacao) VALUES (1, 10)");
  auto nova = zyl::NewRecord<TFarmaciaPopular>();
  nova->IdSolicitacao = 10;
  nova->IdPedido = 41;
  nova->ReqRetorno = "00S";
  // With only a pre-authorisation code, the new row gets phase 1 and no authorisation code.
  nova->GravarPreAutorizacao();
  EXPECT_EQ("1", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 10"));
  EXPECT_EQ("<null>", Texto("SELECT AutRetorno FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 10"));
}

TEST_F(FarmaciaPopularTest, TheReversalSendsTheAuthorisedLinesOfItemsNotCancelledAndWritesPhase3) {
  GravarAutorizada();
  // The description logged after the reversal comes from this row.
  Exec("INSERT INTO TGerFPopularRetorno (Codigo, Descricao, Motivo) VALUES ('00E', 'Estorno realizado', '-')");
  auto fp = Carregada();
  mardo::test::TCapturaLog log;
  ASSERT_TRUE(fp->Estornar());
  const auto pedidos = Pedidos();
  ASSERT_EQ(1u, pedidos.size());
  EXPECT_EQ("/farmaciapopular-autorizador/services/ServicoSolicitacaoWS", pedidos[0].Path);
  const std::string& corpo = pedidos[0].Body;
  EXPECT_NE(std::string::npos, corpo.find("<fp:executarEstorno xmlns:fp=\"urn:fp\"><fp:in0>")) << corpo;
  EXPECT_NE(std::string::npos,
            corpo.find("<fp:MedicamentoDTO><fp:coCodigoBarra>7891111111111</fp:coCodigoBarra>"))
      << corpo;
  // The returned quantity is the authorised 2, not the 1.0 in the server's answer.
  EXPECT_NE(std::string::npos, corpo.find("<fp:qtDevolvida>2</fp:qtDevolvida>")) << corpo;
  EXPECT_EQ(std::string::npos, corpo.find("7892222222222"));  // cancelled item
  EXPECT_EQ(std::string::npos, corpo.find("7893333333333"));  // line not authorised
  // The service number from the pre-authorisation becomes nuAutorizacao.
  EXPECT_NE(std::string::npos, corpo.find("<fp:nuAutorizacao>DS-123</fp:nuAutorizacao>"));
  EXPECT_NE(std::string::npos, corpo.find("<fp:nuCnpj>12345678000190</fp:nuCnpj>"));
  EXPECT_NE(std::string::npos, corpo.find("<fp:in1><fp:senhaFarmacia>senhaLoja</fp:senhaFarmacia>")) << corpo;

  EXPECT_TRUE(fp->Estornada());
  EXPECT_EQ("E-77", fp->EstRetornoCodigoDataSus);
  EXPECT_EQ("3", Texto("SELECT Fase FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("00E", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopular"));
  // The line text "00EM - Estorno efetuado" is split: the code goes to EstRetorno and the text
  // after " - " to EstRetornoDescricao.
  EXPECT_EQ("00EM", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));
  EXPECT_EQ("Estorno efetuado", Texto("SELECT EstRetornoDescricao FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));
  const auto linhas = log.Mensagens();
  EXPECT_NE(linhas.end(), std::find(linhas.begin(), linhas.end(), "Estorno realizado\r\nMotivo: -\r\nCódigo: 00E"));

  // Done once: a reversed request is not reversed again.
  EXPECT_FALSE(fp->Estornar());
  EXPECT_EQ(1u, Pedidos().size());
}

TEST_F(FarmaciaPopularTest, PhaseThreeSurvivesTheCallersRollback) {
  GravarAutorizada();
  auto fp = Carregada();
  zyl::TTransactionDesc desc;
  Main().StartTransaction(desc);
  ASSERT_TRUE(fp->Estornar());
  // Phase 3 and the answers stay after the caller's rollback.
  Main().Rollback(desc);
  EXPECT_EQ("3", Texto("SELECT Fase FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("E-77", Texto("SELECT EstRetornoCodigoDataSus FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("00EM", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));
}

TEST_F(FarmaciaPopularTest, ARowTheCallerHoldsIsWrittenInItsTransactionWithoutWaiting) {
  GravarAutorizada();
  auto fp = Carregada();
  zyl::TTransactionDesc desc;
  Main().StartTransaction(desc);
  // The caller's open transaction now holds the request row.
  Exec("UPDATE TVdaFarmaciaPopular SET CupomFiscal = '000123' WHERE IdSolicitacao = 9");
  // Returns instead of blocking on that row, and the caller's commit keeps both its own change and
  // phase 3.
  ASSERT_TRUE(fp->Estornar());
  Main().Commit(desc);
  EXPECT_EQ("3", Texto("SELECT Fase FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("000123", Texto("SELECT CupomFiscal FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("00EM", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));
}

TEST_F(FarmaciaPopularTest, ARefusedReversalIsToldAndWritesNothing) {
  GravarAutorizada();
  // A refused answer code with an error text.
  resposta_ = R(200, RespostaEstorno("99E", {{"7891111111111", "99EM - Recusado"}}, "Prazo expirado"));
  auto fp = Carregada();
  EXPECT_FALSE(fp->Estornar());
  ASSERT_EQ(1u, mensagens_.size());
  EXPECT_EQ("Estorno não autorizado pelo DataSUS", mensagens_[0].first);
  EXPECT_EQ(zyl::TMessageKind::Erro, mensagens_[0].second);
  // Nothing is written: phase 2 and a NULL line answer remain, while the refusal text stays in
  // memory.
  EXPECT_EQ("2", Texto("SELECT Fase FROM TVdaFarmaciaPopular"));
  EXPECT_EQ("<null>", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopularItem WHERE Identificador = 101"));
  EXPECT_EQ("Prazo expirado", fp->EstRetornoDescricao);
}

TEST_F(FarmaciaPopularTest, WithoutInternetNothingIsSent) {
  GravarAutorizada();
  zyl::SetInternetConnectedProbe([] { return false; });
  auto fp = Carregada();
  // Fails with an information message before any request is sent.
  EXPECT_FALSE(fp->Estornar());
  ASSERT_EQ(1u, mensagens_.size());
  EXPECT_EQ("Computador sem conexão com a internet", mensagens_[0].first);
  EXPECT_EQ(zyl::TMessageKind::Informacao, mensagens_[0].second);
  EXPECT_TRUE(Pedidos().empty());
  // A request not authorised is not reversed at all.
  auto nova = zyl::NewRecord<TFarmaciaPopular>();
  nova->ReqRetorno = "00S";
  // An unauthorised request returns false without adding a message.
  EXPECT_FALSE(nova->Estornar());
  EXPECT_EQ(1u, mensagens_.size());
}

// Keeps the last space-separated word of each log line that contains "Tentativa ", which is the
// attempt number.
std::vector<std::string> Tentativas(const mardo::test::TCapturaLog& log) {
  std::vector<std::string> tentativas;
  for (const std::string& linha : log.Mensagens())
    if (linha.find("Tentativa ") != std::string::npos) tentativas.push_back(linha.substr(linha.rfind(' ') + 1));
  return tentativas;
}

TEST_F(FarmaciaPopularTest, CallsThatNeverReachedTheServiceAreTriedUpToThreeTimes) {
  GravarAutorizada();
  auto fp = Carregada();
  int falhas = 0;
  // Replaces how the service is built: the first two sends throw before anything reaches the
  // server, and the third goes through over HTTPS.
  fp->CriarServico = [&falhas](int ambiente) {
    EXPECT_EQ(2, ambiente);
    platform::THttpsSettings settings;
    settings.CaFile = Autoridade().CA().CertFile;
    return GetServicoSolicitacaoWS(ambiente, false, {}, [&falhas, settings](const platform::THttpsRequest& r) {
      if (falhas < 2) {
        ++falhas;
        throw platform::EHttpsError("sem rota", false);
      }
      return platform::THttpsClient(settings).Send(r);
    });
  };
  mardo::test::TCapturaLog log;
  ASSERT_TRUE(fp->Estornar());
  // Three attempts in the log, but only the last request reached the server.
  EXPECT_EQ(std::vector<std::string>({"1", "2", "3"}), Tentativas(log));
  EXPECT_EQ(1u, Pedidos().size());

  // Three refused connections (a port nobody listens on): the last failure's message.
  Exec("UPDATE TVdaFarmaciaPopular SET Fase = 2, EstRetorno = NULL");
  auto outra = Carregada();
  outra->CriarServico = [](int ambiente) {
    // Port 1 refuses every connection, so all three attempts fail and the last error names the
    // address.
    return GetServicoSolicitacaoWS(ambiente, false, "https://127.0.0.1:1/x");
  };
  log.Limpar();
  try {
    outra->Estornar();
    FAIL() << "no error";
  } catch (const zyl::ZylException& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("127.0.0.1:1")) << e.what();
  }
  EXPECT_EQ(std::vector<std::string>({"1", "2", "3"}), Tentativas(log));
}

// Case name, the server's answer, and a text the raised error must contain.
struct TCasoFalhaEnviada {
  const char* Text;
  TRespostaTeste Resposta;
  const char* Trecho;
};

class FarmaciaPopularFalhaTest : public FarmaciaPopularTest, public testing::WithParamInterface<TCasoFalhaEnviada> {};

// Once a request has been sent, no retry is made: one attempt, one request, an exception and phase
// 2 unchanged.
TEST_P(FarmaciaPopularFalhaTest, AFailureAfterSendingRaisesAtOnce) {
  GravarAutorizada();
  resposta_ = GetParam().Resposta;
  auto fp = Carregada();
  mardo::test::TCapturaLog log;
  try {
    fp->Estornar();
    FAIL() << "no error";
  } catch (const zyl::ZylException& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find(GetParam().Trecho)) << e.what();
  }
  EXPECT_EQ(std::vector<std::string>({"1"}), Tentativas(log));
  EXPECT_EQ(1u, Pedidos().size());
  EXPECT_EQ("2", Texto("SELECT Fase FROM TVdaFarmaciaPopular"));
}

// Covers a connection cut after the answer, a SOAP fault with its text, HTTP 502 without a fault,
// and a body that is not this operation's answer.
INSTANTIATE_TEST_SUITE_P(
    Casos, FarmaciaPopularFalhaTest,
    testing::Values(
        TCasoFalhaEnviada{"connection cut after sending", R(200, "", true), "Falha na comunicação"},
        TCasoFalhaEnviada{"soap fault",
                          R(500, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                 "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Autorizacao inexistente"
                                 "</faultstring></soap:Fault></soap:Body></soap:Envelope>"),
                          "Autorizacao inexistente"},
        TCasoFalhaEnviada{"http error without fault", R(502, "<html/>"), "status HTTP 502"},
        TCasoFalhaEnviada{"answer of another operation", R(200, "<a/>"), "resposta inválida"}),
    [](const testing::TestParamInfo<TCasoFalhaEnviada>& info) {
      return mardo::test::CaseName(info.index, info.param.Text);
    });

TEST_F(FarmaciaPopularTest, TheProxyTakesTheEnvironmentsEndpointOrTheOneItsDescriptionNames) {
  // Only the test endpoint is set here: production has none.
  EXPECT_THROW(GetServicoSolicitacaoWS(1), zyl::ZylException);
  // Two services have a port with the same name; only the one in ServicoSolicitacaoWSService may
  // be used, since the other points at a dead address.
  const std::string wsdl =
      "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
      "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"><wsdl:service name=\"Outro\"><wsdl:port "
      "name=\"ServicoSolicitacaoWS\"><soap:address location=\"https://127.0.0.1:1/errado\"/></wsdl:port>"
      "</wsdl:service><wsdl:service name=\"ServicoSolicitacaoWSService\"><wsdl:port name=\"ServicoSolicitacaoWS\">"
      "<soap:address location=\"" + servidor_->BaseUrl() + "/outro/ServicoSolicitacaoWS\"/></wsdl:port>"
      "</wsdl:service></wsdl:definitions>";
  // GET requests get the description; other requests get the usual reversal answer.
  servidor_->ResponderCom([&](const TPedidoRecebido& pedido) { return pedido.Method == "GET" ? R(200, wsdl) : resposta_; });
  // true makes the proxy fetch the description and take its address from it.
  auto servico = GetServicoSolicitacaoWS(2, true);
  EstornoDTO estorno;
  estorno.nuAutorizacao = "DS-1";
  const ConfirmacaoEstornoDTO resposta = servico->executarEstorno(estorno, UsuarioFarmaciaDTO());
  EXPECT_EQ("00E", resposta.inSituacaoEstorno);
  ASSERT_EQ(1u, resposta.arrMedicamentoDTO.size());
  EXPECT_EQ("7891111111111", resposta.arrMedicamentoDTO[0].coCodigoBarra);
  EXPECT_DOUBLE_EQ(1, resposta.arrMedicamentoDTO[0].qtDevolvida);
  const auto pedidos = Pedidos();
  // First the description is fetched with "?wsdl", then the call is posted to the path it names.
  ASSERT_EQ(2u, pedidos.size());
  EXPECT_EQ("/farmaciapopular-autorizador/services/ServicoSolicitacaoWS?wsdl", pedidos[0].Target);
  EXPECT_EQ("/outro/ServicoSolicitacaoWS", pedidos[1].Path);
}

TEST_F(FarmaciaPopularTest, AReturnedBarcodeNotInTheSaleIsNotFound) {
  GravarAutorizada();
  resposta_ = R(200, RespostaEstorno("00E", {{"7890000000000", "00EM - Estorno efetuado"}}));
  auto fp = Carregada();
  try {
    // The barcode in the answer matches no sale item, so ERecordNotFound names it and phase 2 is
    // kept.
    fp->Estornar();
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_EQ(std::string("Produto não encontrado! Código de barras: 7890000000000"), e.what());
  }
  EXPECT_EQ("2", Texto("SELECT Fase FROM TVdaFarmaciaPopular"));
}

}  // namespace
}  // namespace vexa
