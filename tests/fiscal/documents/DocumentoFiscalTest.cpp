#include "fiscal/documents/DocumentoFiscal.h"
#include "foundation/util/ArgumentParser.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(VocabularioFiscalTest, TablesHoldTheirEntriesByOrdinal) {
  EXPECT_EQ(ModelosDFe[0].Codigo, "01");
  EXPECT_EQ(ModelosDFe[1].Nome, "Nota Fiscal Avulsa");
  EXPECT_EQ(ModelosDFe[8].Codigo, "55");
  EXPECT_EQ(ModelosDFe[10].Nome, "Nota Fiscal de Comunicação");
  EXPECT_EQ(ModelosDFe[11].Nome, "Nota Fiscal de Consumidor Eletrônica");
  EXPECT_EQ(NomesSituacaoNota[0], "Pendente");
  EXPECT_EQ(NomesSituacaoNota[9], "Aguardando");
  EXPECT_EQ(NomesTipoEmissao[kTipoEmissaoContingenciaOffLine], "Contingência OffLine");
  EXPECT_EQ(NomesIndicadorPresenca[4], "Entrega a domicílio");
  EXPECT_EQ(NomesDestinoOperacao[2], "Exterior");
}

struct SituacaoCase {
  const char* Text;
  uint8_t Situacao;
  const char* Letra;
};

class LetraSituacaoTest : public testing::TestWithParam<SituacaoCase> {};

TEST_P(LetraSituacaoTest, LetterAndBack) {
  EXPECT_EQ(LetraSituacaoNota(GetParam().Situacao), GetParam().Letra);
  EXPECT_EQ(SituacaoDaLetra(GetParam().Letra), GetParam().Situacao);
}

INSTANTIATE_TEST_SUITE_P(Situacoes, LetraSituacaoTest,
                         testing::Values(SituacaoCase{"pending has no letter of its own", 0, "G"},
                                         SituacaoCase{"transmitted", 1, "T"}, SituacaoCase{"authorised", 2, "P"},
                                         SituacaoCase{"rejected", 3, "R"}, SituacaoCase{"denied", 4, "D"},
                                         SituacaoCase{"cancelled", 5, "C"}, SituacaoCase{"voided", 6, "Z"},
                                         SituacaoCase{"reversed", 7, "E"}, SituacaoCase{"ignored", 8, "N"},
                                         SituacaoCase{"waiting", 9, "A"}),
                         mardo::test::CaseNameOfText());

TEST(VocabularioFiscalTest, UnknownLettersAndSituations) {
  EXPECT_EQ(SituacaoDaLetra("X"), 0);
  EXPECT_EQ(SituacaoDaLetra(""), 0);
  EXPECT_EQ(SituacaoDaLetra("PP"), 0);
  EXPECT_EQ(LetraSituacaoNota(10), "G");
}

TEST(VocabularioFiscalTest, SituationsAsAnSqlList) {
  EXPECT_EQ(SituacoesNotaSQL({3}), "('R')");
  EXPECT_EQ(SituacoesNotaSQL({5, 2}), "('P','C')");
  EXPECT_EQ(SituacoesNotaSQL({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), "('G','T','P','R','D','C','Z','E','N','A')");
  try {
    SituacoesNotaSQL({});
    FAIL();
  } catch (const zyl::EInvalidArgument& e) {
    EXPECT_STREQ(e.what(), "Nenhuma situação informada!");
  }
}

TEST(VocabularioFiscalTest, FinalitiesPerModel) {
  EXPECT_EQ(FinalidadeParaTexto(0), "1");
  EXPECT_EQ(FinalidadeParaTexto(6), "7");
  EXPECT_EQ(TextoParaFinalidade("4"), 3);
  EXPECT_EQ(TextoParaFinalidade("8"), 0);
  EXPECT_EQ(TextoParaFinalidade("x"), 0);
  EXPECT_EQ(FinalidadeNFe(0), 1);  // finNFe 1, normal
  EXPECT_EQ(FinalidadeNFe(3), 4);  // return
  EXPECT_EQ(FinalidadeNFCom(0), 0);
  EXPECT_EQ(FinalidadeNFCom(2), 2);
  EXPECT_EQ(FinalidadeNFCom(6), 1);
  try {
    FinalidadeNFe(6);
    FAIL();
  } catch (const EErroNotaFiscal& e) {
    EXPECT_STREQ(e.what(), "Finalidade nao se aplica a NF-e (modelo 55)");
  }
  try {
    FinalidadeNFCom(1);
    FAIL();
  } catch (const EErroNotaFiscal& e) {
    EXPECT_STREQ(e.what(), "Finalidade nao se aplica a NFCom (modelo 62)");
  }
}

TEST(VocabularioFiscalTest, OriginOfAText) {
  EXPECT_EQ(OrigemDoTexto("mrd"), 6);
  EXPECT_EQ(OrigemDoTexto("PDV"), 4);
  EXPECT_EQ(OrigemDoTexto("XYZ"), 0);
}

TEST(ErrosValidacaoTest, TitleComesWithTheFirstMessage) {
  TErrosValidacao erros("Erros na nota 12:");
  erros.Add("Emitente sem CNPJ");
  erros.Add("Sem itens");
  EXPECT_EQ(erros.Text(), "Erros na nota 12:\r\n - Emitente sem CNPJ\r\n - Sem itens");

  TErrosValidacao semTitulo;
  semTitulo.Add("Um");
  EXPECT_EQ(semTitulo.Linhas(), std::vector<std::string>{" - Um"});

  // A bulk copy keeps the lines as they are and brings no title.
  TErrosValidacao copia("Outro título");
  copia.AddStrings(erros);
  EXPECT_EQ(copia.Linhas(), erros.Linhas());
}

}  // namespace
}  // namespace vexa
