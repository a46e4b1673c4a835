/*
 * Tests number-range voiding declarations: validation against stored documents and earlier
 * declarations, sending a granted single number and what that does to its document and stock
 * movements, the handling of each kind of authority answer, and lookup by protocol. The fixture
 * adds one declared range and two model-55 documents to the event fixture's state. Each test
 * builds an unsaved declaration through Nova and reads errors back as "code message" strings.
 */
#include "fiscal/events/Inutilizacao.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Format.h"
#include "platform/nfe/SchemaValidator.h"
#include "tests/fiscal/events/EventosTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace vexa::teste {
namespace {

using mardo::test::TRespostaSefaz;
using mardo::test::TTipoRespostaSefaz;

// Twenty-nine characters with an accent, above the 15-character minimum. The request carries it
// with the accent removed.
constexpr char kJustificativa[] = "Numeração pulada pelo sistema";

class InutilizacaoTest : public EventosNotaTest {
protected:
  void SetUp() override {
    EventosNotaTest::SetUp();
    // Stored: 15..30 of series 1, model 55; documents 40 (authorised) and 41 (voided) of the same series.
    Exec(
        "INSERT INTO TNFEInutilizacao (Empresa, IdInutilizacao, Ano, CNPJ, Mod, Serie, nNFini, nNFfim, xJust, cStat, "
        "Protocolo) VALUES (1, 1, 2025, '11222333000181', 55, 1, 15, 30, 'Faixa pulada no sistema', 102, "
        "'135250000000077')");
    // Status P for number 40 and status Z for number 41; the cases show that only 40 blocks a
    // range.
    Documento(501, 40, "P");
    Documento(502, 41, "Z");
  }

  static void Documento(int idNota, int nNF, const char* status) {
    // Every row is model 55, series 1, with a placeholder key of "CHAVE" plus the id.
    Exec(zyl::Format("INSERT INTO TNFeNota (Empresa, IdNota, nNF, Status, Modelo, Serie, Chave) VALUES (1, %d, %d, "
                     "'%s', 55, 1, 'CHAVE%d')",
                     idNota, nNF, status, idNota));
  }

  // The declaration is neither saved nor validated here. Only year, range and justification are
  // set; the cases expect series 1 and model 55.
  std::unique_ptr<TInutilizacao> Nova(int32_t inicial, int32_t final, std::string justificativa = kJustificativa) {
    auto inutilizacao = zyl::NewRecord<TInutilizacao>();
    inutilizacao->Configuracao().PastaSalvar = pasta_ + "/NFe";
    inutilizacao->Ano = 2025;
    inutilizacao->NumeroInicial = inicial;
    inutilizacao->NumeroFinal = final;
    inutilizacao->Justificativa = std::move(justificativa);
    return inutilizacao;
  }

  // "code message" of each entry.
  static std::vector<std::string> Erros(TInutilizacao& inutilizacao) {
    std::vector<std::string> erros;
    for (int i = 0; i < inutilizacao.GetErrors().Count(); ++i) {
      zyl::TError erro = inutilizacao.GetErrors().Get(i);
      erros.push_back(std::to_string(erro.Code) + " " + erro.Message);
    }
    return erros;
  }
};

// Text names the case. An empty Erros means the range must validate.
struct TCasoValidacao {
  const char* Text;
  int32_t Inicial, Final;
  std::string Justificativa;
  std::vector<std::string> Erros;
};

class ValidacaoInutilizacaoTest : public InutilizacaoTest, public ::testing::WithParamInterface<TCasoValidacao> {};

TEST_P(ValidacaoInutilizacaoTest, TheRangeIsCheckedAgainstDocumentsAndStoredDeclarations) {
  const TCasoValidacao& caso = GetParam();
  auto inutilizacao = Nova(caso.Inicial, caso.Final, caso.Justificativa);
  // Validate must return true exactly when no error is expected.
  EXPECT_EQ(inutilizacao->Validate(), caso.Erros.empty());
  EXPECT_EQ(Erros(*inutilizacao), caso.Erros);
}

// The limit is inclusive: 1001..11000 is 11000-1001+1 = 10000 numbers and passes, while 11001
// gives 10001. The 14-versus-15 cases count "ú" as one character, though it takes two bytes in
// UTF-8. Overlaps are listed as the intersection with 15..30: 10..16 gives 15,16. In 39..42 both
// 40 and 41 are listed, yet 41..42 alone passes.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidacaoInutilizacaoTest,
    ::testing::Values(
        TCasoValidacao{"a free range passes", 100, 110, kJustificativa, {}},
        TCasoValidacao{"reversed", 110, 100, kJustificativa, {"1 Número inicial é maior que o número final"}},
        TCasoValidacao{"ten thousand numbers pass", 1001, 11000, kJustificativa, {}},
        TCasoValidacao{"one more is too long",
                       1001,
                       11001,
                       kJustificativa,
                       {"6 Não é permitido inutilizar intervalos com mais de 10000 números. (Informados 10001 números)"}},
        TCasoValidacao{"fourteen characters",
                       100,
                       100,
                       "Número pulado!",
                       {"2 A justificativa deve conter no mínimo 15 caracteres"}},
        TCasoValidacao{"fifteen characters pass", 100, 100, "Número pulado!!", {}},
        TCasoValidacao{"a range with a document",
                       39,
                       42,
                       kJustificativa,
                       {"4 Existe NF-e nesta faixa no gerenciador de notas (40,41)"}},
        TCasoValidacao{"only voided documents in the range pass", 41, 42, kJustificativa, {}},
        TCasoValidacao{"a single number of a document passes", 40, 40, kJustificativa, {}},
        TCasoValidacao{"the last number inside a declaration",
                       10,
                       16,
                       kJustificativa,
                       {"5 Já existe numeração inutilizada no intervalo informado (55, 1, 10, 16) (15,16)"}},
        TCasoValidacao{"the first number inside a declaration",
                       29,
                       35,
                       kJustificativa,
                       {"5 Já existe numeração inutilizada no intervalo informado (55, 1, 29, 35) (29,30)"}},
        TCasoValidacao{"inside a declaration",
                       20,
                       21,
                       kJustificativa,
                       {"5 Já existe numeração inutilizada no intervalo informado (55, 1, 20, 21) (20,21)"}},
        // Neither end lies inside 15..30, yet every one of its numbers would be voided twice.
        TCasoValidacao{"around a declaration",
                       14,
                       31,
                       kJustificativa,
                       {"5 Já existe numeração inutilizada no intervalo informado (55, 1, 14, 31) "
                        "(15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30)"}},
        TCasoValidacao{"right after a declaration passes", 31, 35, kJustificativa, {}}),
    mardo::test::CaseNameOfText());

TEST_F(InutilizacaoTest, AGrantedSingleNumberIsSavedAndVoidsItsDocumentAndMovements) {
  // Two movements of document 501 (number 40), in warehouses 99 and 1, both moving physical and
  // accounting stock.
  Exec(
      "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdAlmox, IdNotaEletronica, MovimentaEstoque, "
      "MovimentaEstoqueContabil) VALUES (1, 1, 99, 501, 1, 1)");
  Exec(
      "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdAlmox, IdNotaEletronica, MovimentaEstoque, "
      "MovimentaEstoqueContabil) VALUES (1, 2, 1, 501, 1, 1)");
  auto inutilizacao = Nova(40, 40);

  // A free single number is granted on the first request.
  EXPECT_TRUE(inutilizacao->Inutilizar());

  EXPECT_EQ(inutilizacao->Protocolo.cStat, 102);
  EXPECT_EQ(inutilizacao->Protocolo.Protocolo, "135000000000001");
  // The official schema's element, request and answer inside.
  EXPECT_EQ(inutilizacao->Protocolo.XML.find("<ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""), 0u);
  std::string erros;
  EXPECT_TRUE(nfe::ValidateSchemaFile(inutilizacao->Protocolo.XML,
                                      MARDO_BINARY_DIR "/Schemas/NFe/procInutNFe_v4.00.xsd", erros))
      << erros;
  EXPECT_TRUE(Erros(*inutilizacao).empty());
  // Document 40 moves from P to the voided status Z.
  EXPECT_EQ(Coluna("SELECT Status FROM TNFeNota WHERE IdNota=501"), std::vector<std::string>{"Z"});
  // The outcome depends on the warehouse: in warehouse 99 both flags are cleared, while in
  // warehouse 1 only the accounting flag is.
  EXPECT_EQ(Coluna("SELECT IdAlmox || ' ' || MovimentaEstoque || MovimentaEstoqueContabil FROM TEstProdutoMovimento "
                   "ORDER BY IdMovimento"),
            (std::vector<std::string>{"99 00", "1 10"}));

  // The request, valid for the schema, without accents; the declaration stored as sent and answered.
  const std::string pedido = UltimaMensagem("NFeInutilizacao4");
  // The year goes out as two digits ("25" for 2025), and the justification loses its accent.
  for (const std::string& trecho : std::vector<std::string>{
           "Id=\"ID35251122233300018155001000000040000000040\"", "<xServ>INUTILIZAR</xServ>", "<ano>25</ano>",
           "<nNFIni>40</nNFIni>", "<nNFFin>40</nNFFin>", "<xJust>Numeracao pulada pelo sistema</xJust>",
           "<SignatureValue>"})
    EXPECT_NE(pedido.find(trecho), std::string::npos) << trecho;
  // The new row gets id 2 after the stored 1. It keeps the session user, environment 2 and the
  // unaccented justification as sent.
  EXPECT_EQ(Coluna("SELECT IdInutilizacao || ' ' || Mod || ' ' || nNFini || '-' || nNFfim || ' ' || cStat || ' ' || "
                   "Protocolo || ' ' || Usuario || ' ' || tpAmb || ' ' || xJust FROM TNFEInutilizacao WHERE "
                   "IdInutilizacao=2"),
            std::vector<std::string>{
                "2 55 40-40 102 135000000000001 Caixa Sete 2 Numeracao pulada pelo sistema"});

  // Already granted: nothing is sent again.
  EXPECT_TRUE(inutilizacao->Inutilizar());
  EXPECT_EQ(Servicos().size(), 1u);

  // Reloading by id gives the same XML, so the protocol XML is stored in full.
  auto lida = zyl::NewRecord<TInutilizacao>();
  lida->Load(2);
  EXPECT_EQ(lida->ToString(), "Inutilização de 40 a 40, Série 1, Modelo 55, Ano 2025");
  EXPECT_EQ(lida->Protocolo.XML, inutilizacao->Protocolo.XML);
}

// Homologada is Inutilizar's expected return value; Protocolo is the number expected to be kept.
struct TCasoRespostaInutilizacao {
  const char* Text;
  TRespostaSefaz Resposta;
  int32_t Inicial, Final;
  bool Homologada;
  std::vector<std::string> Erros;
  std::string Protocolo;
};

class RespostaInutilizacaoTest : public InutilizacaoTest,
                                 public ::testing::WithParamInterface<TCasoRespostaInutilizacao> {};

TEST_P(RespostaInutilizacaoTest, EachAnswerIsSavedWithItsReason) {
  const TCasoRespostaInutilizacao& caso = GetParam();
  // Queues the answer for the next voiding request the fake receives.
  sefaz_->EnfileirarInutilizacao(caso.Resposta);
  auto inutilizacao = Nova(caso.Inicial, caso.Final);

  EXPECT_EQ(inutilizacao->Inutilizar(), caso.Homologada);

  std::vector<std::string> erros = Erros(*inutilizacao);
  if (caso.Resposta.Tipo == TTipoRespostaSefaz::Fechada) {
    ASSERT_EQ(erros.size(), 1u);
    // A closed connection has no fixed text, so only the code-3 prefix is checked; rfind at
    // position 0 is a starts-with test.
    EXPECT_EQ(erros[0].rfind("3 ", 0), 0u) << erros[0];
  } else {
    EXPECT_EQ(erros, caso.Erros);
  }
  EXPECT_EQ(inutilizacao->Protocolo.Protocolo, caso.Protocolo);
  // Saved whatever the answer; the stored declaration stays.
  EXPECT_EQ(Coluna("SELECT IdInutilizacao || ' ' || COALESCE(cStat, 0) FROM TNFEInutilizacao ORDER BY 1"),
            (std::vector<std::string>{"1 102", "2 " + std::to_string(inutilizacao->Protocolo.cStat)}));
  // Whatever the answer, document 501 keeps status P, even when 40..40 is refused.
  EXPECT_EQ(Coluna("SELECT Status FROM TNFeNota WHERE IdNota=501"), std::vector<std::string>{"P"});
}

// 241 is a failure with code 4 naming the used number. 256 counts as granted but adds code 5. 563
// counts as granted with no error and takes the protocol after ":" inside the brackets of the
// reason. Any other refusal, such as 252, is a code-3 failure.
INSTANTIATE_TEST_SUITE_P(
    Respostas, RespostaInutilizacaoTest,
    ::testing::Values(
        TCasoRespostaInutilizacao{"used numbers 241 are listed",
                                  TRespostaSefaz::Rejeicao(241, "Rejeição: Um número da faixa já foi utilizado"),
                                  40,
                                  40,
                                  false,
                                  {"4 Rejeição: Um número da faixa já foi utilizado (40)"},
                                  ""},
        TCasoRespostaInutilizacao{"voided at the authority 256 names the number",
                                  TRespostaSefaz::Rejeicao(256, "Rejeição: Uma NF-e da faixa já está inutilizada"),
                                  60,
                                  60,
                                  true,
                                  {"5 Rejeição: Uma NF-e da faixa já está inutilizada (60)"},
                                  ""},
        TCasoRespostaInutilizacao{
            "same range 563 is kept as sent",
            TRespostaSefaz::Rejeicao(563, "Rejeição: Já existe pedido de inutilização com a mesma faixa [:135250000000088]"),
            60,
            60,
            true,
            {},
            "135250000000088"},
        TCasoRespostaInutilizacao{"another refusal",
                                  TRespostaSefaz::Rejeicao(252, "Rejeição: Ambiente informado diverge"),
                                  60,
                                  60,
                                  false,
                                  {"3 Rejeição: Ambiente informado diverge"},
                                  ""},
        TCasoRespostaInutilizacao{"no answer", TRespostaSefaz(TTipoRespostaSefaz::Fechada), 60, 60, false, {}, ""}),
    mardo::test::CaseNameOfText());

TEST_F(InutilizacaoTest, TheProtocolFindsItsDeclarationAsBoundText) {
  auto achada = TInutilizacao::BuscarPorProtocolo("135250000000077");
  ASSERT_TRUE(achada);
  EXPECT_EQ(achada->IdInutilizacao, 1);
  EXPECT_EQ(achada->NumeroFinal, 30);
  // Finds nothing: the whole string is compared as one protocol value.
  EXPECT_FALSE(TInutilizacao::BuscarPorProtocolo("0 OR 1=1"));
  auto outra = zyl::NewRecord<TInutilizacao>();
  try {
    // Unlike BuscarPorProtocolo, which returns an empty result, LoadByProtocolo throws
    // ERecordNotFound when no row matches.
    outra->LoadByProtocolo("999");
    FAIL() << "no row";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Inutilização de protcolo (999) não encotrada!");
  }
  try {
    // Load by a missing id also throws ERecordNotFound, with its own message.
    outra->Load(77);
    FAIL() << "no row";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Inutilização 77 não localizada!");
  }
}

}  // namespace
}  // namespace vexa::teste
