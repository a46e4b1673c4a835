/*
 * Tests how TCliente exposes its optional tax (contribuinte) and billing (cobrança) detail rows.
 * SetUp gives customer 2 both detail rows and customer 1 neither, so each getter can be checked
 * against stored values and against its defaults. Further tests check the parsing of the
 * served-segment list. They also check that details read for one customer do not survive a reload
 * by document, and that Limpar rebuilds a customer from the session parameters. The base SetUp
 * runs before the inserts.
 */
#include "catalog/parties/Cliente.h"
#include "tests/catalog/parties/CadastroFixture.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using zyl::TParametroEnum;

class DetalhesClienteTest : public test::CadastroTest {
protected:
  void SetUp() override {
    CadastroTest::SetUp();
    // Customer 1 has no TFisContribuinte or TGerPessoaCobranca row, so every detail getter falls
    // back to its default for it.
    Exec("INSERT INTO TGerPessoa (IdPessoa, Nome, CPFCNPJ) VALUES (1, 'SEM DETALHES', '12345678909')");
    Exec("INSERT INTO TGerPessoa (IdPessoa, Nome, CPFCNPJ) VALUES (2, 'COM DETALHES', '98765432100')");
    // The segment codes are stored with stray spaces around them, and SegmentsServed still expects
    // "01" and "28" to match.
    Exec(
        "INSERT INTO TFisContribuinte (IdPessoa, Atividade, SubstitutoTributario, CreditoOutorgado, "
        "SegmentosMercadoria) VALUES (2, 4, 'S', 'N', ' 01 , 28')");
    // BloquearApos 30 on the row must win over any RecBloquearApos parameter.
    Exec("INSERT INTO TGerPessoaCobranca (IdPessoa, BloquearPorAtraso, BloquearApos) VALUES (2, 'N', 30)");
  }
};

TEST_F(DetalhesClienteTest, ACustomerWithoutDetailRowsAnswersTheDefaults) {
  // With no billing row, BloquearApos comes from this parameter: 12 here, as checked below.
  Parametro(TParametroEnum::RecBloquearApos, 12);
  std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(1);
  EXPECT_EQ(cliente->GetAtividade(), 0);
  EXPECT_FALSE(cliente->GetSubstitutoTributario());
  // CreditoOutorgado defaults to true, unlike SubstitutoTributario, when no contribuinte row
  // exists.
  EXPECT_TRUE(cliente->GetCreditoOutorgado());
  // The output struct is pre-filled with non-default values, so the check below proves
  // GetCreditoIcms overwrites it with a default TCreditoIcms rather than leaving it alone.
  TCreditoIcms credito{true, 1, true};
  cliente->GetCreditoIcms(credito);
  EXPECT_EQ(credito, TCreditoIcms{});
  EXPECT_EQ(cliente->GetDestinoOperacao(), 0);
  // Pre-filled for the same reason: GetDadosCobranca must reset the caller's TDadosCobranca to its
  // default.
  TDadosCobranca dados{true, 1, 1, 1};
  const TCobrancaCliente& cobranca = cliente->GetDadosCobranca(dados);
  EXPECT_EQ(dados, TDadosCobranca{});
  EXPECT_TRUE(cobranca.BloquearPorAtraso);
  EXPECT_EQ(cobranca.BloquearApos, 12);

  // Parameter 299 unset: 5 days.
  std::unique_ptr<TCliente> outro = zyl::NewRecord<TCliente>();
  // Fresh session parameters drop the 12 set above, and the record is loaded only afterwards, so
  // its billing default falls back to the built-in value.
  zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "ESTACAO-TESTE"));
  outro->Load(1);
  TDadosCobranca ignorados;
  EXPECT_EQ(outro->GetDadosCobranca(ignorados).BloquearApos, 5);
}

TEST_F(DetalhesClienteTest, SegmentsServed) {
  std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(2);
  const TContribuinte& contribuinte = cliente->GetContribuinte();
  EXPECT_EQ(contribuinte.Atividade, 4);
  EXPECT_TRUE(contribuinte.SubstitutoTributario);
  EXPECT_FALSE(contribuinte.CreditoOutorgado);
  struct Caso {
    const char* segmento;
    bool comLista;  // "01,28"
    bool semLista;
  };
  // With the list "01,28", "17" is refused but the empty segment is accepted. A default
  // TContribuinte with no list accepts every segment.
  const Caso casos[] = {{"28", true, true}, {"01", true, true}, {"17", false, true}, {"", true, true}};
  TContribuinte semSegmentos;
  for (const Caso& caso : casos) {
    EXPECT_EQ(contribuinte.AtendeSegmento(caso.segmento), caso.comLista) << caso.segmento;
    EXPECT_EQ(semSegmentos.AtendeSegmento(caso.segmento), caso.semLista) << caso.segmento;
  }
  // Detail<TCobrancaCliente>() returns a mutable reference to the billing detail loaded from
  // customer 2's row.
  TCobrancaCliente& cobranca = cliente->Detalhe<TCobrancaCliente>();
  EXPECT_FALSE(cobranca.BloquearPorAtraso);
  EXPECT_EQ(cobranca.BloquearApos, 30);
}

TEST_F(DetalhesClienteTest, DetailsStayWithTheCustomerTheyWereReadFor) {
  std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(2);
  cliente->GetContribuinte().Atividade = 9;  // read for customer 2, changed, not saved
  // Reloading by CPF switches the record to customer 1, so its detail must be read again.
  // Atividade becomes 0, not the unsaved 9.
  ASSERT_TRUE(cliente->CarregarPorCpfCnpj("12345678909"));
  EXPECT_EQ(cliente->GetAtividade(), 0);
  // Save writes for customer 1 only: customer 2's row keeps 4, so the change to 9 is lost.
  cliente->Save();
  EXPECT_EQ(Scalar("SELECT Atividade FROM TFisContribuinte WHERE IdPessoa = 2").AsInteger(), 4);
  // COALESCE lets a NULL Atividade read as 0.
  EXPECT_EQ(Scalar("SELECT COALESCE(Atividade, 0) FROM TFisContribuinte WHERE IdPessoa = 1").AsInteger(), 0);
}

TEST_F(DetalhesClienteTest, AResetCustomerTakesItsDefaultsFromTheParameters) {
  struct Caso {
    const char* nome;
    bool cheque, cartao, convenio, crediario, condicao;
    int idCondicao, idCidade;
  };
  // The first case sets no parameters and shows the built-in defaults. The others set each form
  // separately. IdCondicao takes the configured 8 only when RecCondicaoEspecifica is on, and 0
  // otherwise.
  const Caso casos[] = {
      {"ParameterDefaults", true, true, true, true, true, 3, 0},
      {"EachFormItsOwnParameter", false, true, false, true, false, 0, kSaoPaulo},
      {"OtherForms", true, false, true, false, true, 8, kCuiaba},
  };
  for (const Caso& caso : casos) {
    // A fresh session on each pass keeps one case's parameters from reaching the next.
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "ESTACAO-TESTE"));
    // idCidade 0 marks the case that leaves every parameter unset.
    if (caso.idCidade != 0) {
      Parametro(TParametroEnum::CliCompraNoCheque, caso.cheque);
      Parametro(TParametroEnum::CliCompraNoCartao, caso.cartao);
      Parametro(TParametroEnum::CliCompraNoConvenio, caso.convenio);
      Parametro(TParametroEnum::CliCompraNoCrediario, caso.crediario);
      Parametro(TParametroEnum::RecCondicaoEspecifica, caso.condicao);
      Parametro(TParametroEnum::RecIdCondicaoEspecifica, 8);
      Parametro(TParametroEnum::GerIdCidadePadrao, caso.idCidade);
    }
    std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(2);
    // Limpar on a loaded customer clears its identity and addresses. EnderecoPrincipal still
    // answers the default city even though Enderecos() is empty.
    cliente->Limpar();
    EXPECT_EQ(cliente->FormaCheque, caso.cheque) << caso.nome;
    EXPECT_EQ(cliente->FormaCartao, caso.cartao) << caso.nome;
    EXPECT_EQ(cliente->FormaConvenio, caso.convenio) << caso.nome;
    EXPECT_EQ(cliente->FormaCrediario, caso.crediario) << caso.nome;
    EXPECT_EQ(cliente->CondicaoEspecifica, caso.condicao) << caso.nome;
    EXPECT_EQ(cliente->IdCondicao, caso.idCondicao) << caso.nome;
    EXPECT_EQ(cliente->EnderecoPrincipal().GetIdCidade(), caso.idCidade) << caso.nome;
    EXPECT_EQ(cliente->IdCliente, 0) << caso.nome;
    EXPECT_EQ(cliente->Nome, "") << caso.nome;
    EXPECT_EQ(cliente->DocIdentificacao, "RG/IE") << caso.nome;
    EXPECT_EQ(cliente->LimiteCredito.Tipo, "UNICO") << caso.nome;
    EXPECT_TRUE(cliente->GeraComissao) << caso.nome;
    EXPECT_EQ(cliente->Enderecos().Count(), 0) << caso.nome;
  }
}

}  // namespace
}  // namespace vexa
