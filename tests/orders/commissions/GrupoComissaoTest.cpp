/*
 * Tests the commission group: how the thermometer parameter text becomes bands, which band a value
 * falls in, and how a group record takes its bands from that parameter and its rates from its own
 * stored text. Faixas and Taxas turn a band list into one string, so each expectation is a single
 * comparison. The fixture clears the group table and sets the thermometer to three bands before
 * every test, so each group built by Grupo sees 0..10, 10..20 and 20..100. Save, Load and id
 * assignment are checked against the table through Coluna.
 */
#include "orders/commissions/GrupoComissao.h"
#include "tests/support/CaseName.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;
using zyl::TParametroEnum;

// A text that does not parse adds a non-fatal failure and returns the default Currency, so the
// test goes on and fails at its own expectation.
Currency Valor(const char* texto) {
  Currency valor;
  if (!Currency::TryParse(texto, valor)) ADD_FAILURE() << "not an amount: " << texto;
  return valor;
}

// "min..max#indicator" of each band, in order, joined by blanks.
template <class TLista>
std::string Faixas(const TLista& lista) {
  std::string texto;
  for (size_t i = 0; i < lista.Count(); ++i) {
    const TFaixaTermometro& faixa = lista.GetFaixa(i);
    // Band positions must match the list order, whatever order or index the source text gave.
    EXPECT_EQ(faixa.Posicao, static_cast<int32_t>(i));
    if (i > 0) texto += ' ';
    // A band from 10 to 20.5 with indicator 2 renders as "10..20.5#2".
    texto += faixa.Minimo.ToSqlText() + ".." + faixa.Maximo.ToSqlText() + "#" + std::to_string(faixa.Indicador);
  }
  return texto;
}

// The four rates of each band, "pv/pp/sv/sp", joined by blanks.
std::string Taxas(const TFaixasGrupoComissao& faixas) {
  std::string texto;
  for (size_t i = 0; i < faixas.Count(); ++i) {
    const TFaixaGrupoComissao& f = faixas.GetFaixa(i);
    if (i > 0) texto += ' ';
    // As the expectations show, a zero rate renders as "0" and 12.25 keeps its two decimals.
    texto += f.ProdutoAVista.ToSqlText() + "/" + f.ProdutoAPrazo.ToSqlText() + "/" + f.ServicoAVista.ToSqlText() + "/" +
             f.ServicoAPrazo.ToSqlText();
  }
  return texto;
}

// ---- the thermometer's text -------------------------------------------------------------------------------

struct TermometroCaso {
  // The case's description, from which CaseNameOfText names each instantiated test.
  std::string Text;
  std::string Parametro;
  std::string Faixas;
};

class TermometroTextoTest : public ::testing::TestWithParam<TermometroCaso> {};

TEST_P(TermometroTextoTest, EntriesOfThreeFieldsBecomeBandsInOrder) {
  // The cases below fix the parsing rules. Entries are split on ';' and fields on ','. An entry
  // needs exactly three fields, and a non-numeric amount drops it. A non-numeric or empty
  // indicator reads 0, and blanks around fields are ignored.
  EXPECT_EQ(Faixas(TTermometro(GetParam().Parametro)), GetParam().Faixas);
}

INSTANTIATE_TEST_SUITE_P(
    Textos, TermometroTextoTest,
    ::testing::Values(TermometroCaso{"empty parameter", "", ""},
                      TermometroCaso{"bands kept in order", "10,20.5,2;0,10,1;", "10..20.5#2 0..10#1"},
                      TermometroCaso{"no final separator", "0,100,5", "0..100#5"},
                      TermometroCaso{"two and four fields skipped", "0,10;10,20,2;20,30,3,4;30,40,4;",
                                     "10..20#2 30..40#4"},
                      TermometroCaso{"indicator not a number reads 0", "0,10,verde;10,20,;", "0..10#0 10..20#0"},
                      TermometroCaso{"blanks around fields", " 0 , 10 , 1 ; 10 , 20 , 2 ", "0..10#1 10..20#2"},
                      TermometroCaso{"negative profit band", "-50,0,9;", "-50..0#9"},
                      // ',' cannot be a decimal separator here: "10,5" are two fields.
                      TermometroCaso{"amount that is not a number skips the entry", "0,dez,1;0,10.5,2;", "0..10.5#2"},
                      TermometroCaso{"empty entries", ";;0,10,1;;", "0..10#1"}),
    mardo::test::CaseNameOfText{});

// ---- the band of a value ----------------------------------------------------------------------------------

struct FaixaCaso {
  std::string Text;
  const char* Valor;
  int Posicao;  // -1: no band
};

class FaixaDoValorTest : public ::testing::TestWithParam<FaixaCaso> {};

// Both limits of a band are inclusive, and the first band in order that holds the value wins. So
// 10 goes to band 0 rather than 1, and 15 goes to band 1 rather than 2.
TEST_P(FaixaDoValorTest, TheFirstBandThatHoldsTheValue) {
  // The second and third bands overlap from 15 to 20; the first two meet at 10.
  const TTermometro termometro("0,10,1;10,20,2;15,30,3;");
  const TFaixaTermometro* faixa = termometro.FaixaDoValor(Valor(GetParam().Valor));
  EXPECT_EQ(faixa ? faixa->Posicao : -1, GetParam().Posicao);
}

INSTANTIATE_TEST_SUITE_P(
    Valores, FaixaDoValorTest,
    ::testing::Values(FaixaCaso{"lower limit", "0", 0}, FaixaCaso{"inside", "5.5", 0},
                      FaixaCaso{"shared limit goes to the first", "10", 0},
                      FaixaCaso{"just above a limit", "10.0001", 1}, FaixaCaso{"overlap goes to the first", "15", 1},
                      FaixaCaso{"upper limit of the overlap", "20", 1}, FaixaCaso{"after the overlap", "20.0001", 2},
                      FaixaCaso{"upper limit", "30", 2}, FaixaCaso{"above every band", "30.0001", -1},
                      FaixaCaso{"below every band", "-0.0001", -1}),
    mardo::test::CaseNameOfText{});

// ---- the group ---------------------------------------------------------------------------------------------

constexpr char kTermometro[] = "0,10,1;10,20,2;20,100,3;";

// Every test runs against a freshly cleared group table and the three-band thermometer.
class GrupoComissaoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Clearing the table makes the first saved group of company 1 get id 1, which
    // RatesTextWrittenAndReadBack relies on.
    Limpar({"TEstGrupoComissao"});
    Parametro(TParametroEnum::VdaFaixasTermometro, std::string(kTermometro));
  }

  // The bands come from the thermometer parameter, so a test that changes the parameter must do it
  // before calling Grupo.
  static std::unique_ptr<TGrupoComissao> Grupo(std::string_view faixas) {
    std::unique_ptr<TGrupoComissao> grupo = zyl::NewRecord<TGrupoComissao>();
    grupo->SetFaixas(faixas);
    return grupo;
  }
  // Returns the column of one row, keyed by company and group id, as text. The SQL is built by
  // concatenation, so the column name must be one the test itself supplies.
  static std::string Coluna(const std::string& coluna, int empresa, int id) {
    return Scalar("SELECT " + coluna + " FROM TEstGrupoComissao WHERE Empresa = " + std::to_string(empresa) +
                  " AND IdGrupoComissao = " + std::to_string(id))
        .AsString();
  }
};

TEST_F(GrupoComissaoTest, BandsComeFromTheThermometerWithRatesZero) {
  auto grupo = Grupo("");
  EXPECT_EQ(Faixas(grupo->GetFaixas()), "0..10#1 10..20#2 20..100#3");
  EXPECT_EQ(Taxas(grupo->GetFaixas()), "0/0/0/0 0/0/0/0 0/0/0/0");
  ASSERT_NE(grupo->FaixaDoValor(Valor("20")), nullptr);
  // 20 is the shared limit of bands 1 (10..20) and 2 (20..100), and the earlier band, position 1,
  // wins. 100.01 lies above the last band.
  EXPECT_EQ(grupo->FaixaDoValor(Valor("20"))->Posicao, 1);
  EXPECT_EQ(grupo->FaixaDoValor(Valor("100.01")), nullptr);
}

TEST_F(GrupoComissaoTest, AnEmptyThermometerGivesOneBandFromZeroToAHundred) {
  Parametro(TParametroEnum::VdaFaixasTermometro, std::string());
  auto grupo = Grupo("0,3,4,5,6;1,7,8,9,10;");
  // With no thermometer, the group uses a single band 0..100 with indicator 17. It takes the rates
  // of the first entry only; the second entry has no band to land on.
  EXPECT_EQ(Faixas(grupo->GetFaixas()), "0..100#17");
  EXPECT_EQ(Taxas(grupo->GetFaixas()), "3/4/5/6");
  ASSERT_NE(grupo->FaixaDoValor(Valor("100")), nullptr);
  // Both ends of the fallback band resolve to the same band object.
  EXPECT_EQ(grupo->FaixaDoValor(Valor("100")), grupo->FaixaDoValor(Valor("0")));
  EXPECT_EQ(grupo->FaixaDoValor(Valor("100.01")), nullptr) << "no rates above the band";
}

struct TaxasCaso {
  std::string Text;
  std::string Faixas;
  std::string Taxas;
};

class GrupoComissaoTaxasTest : public GrupoComissaoTest, public ::testing::WithParamInterface<TaxasCaso> {};

// Rates are assigned by each entry's order in the text. An entry needs five fields, and one
// without them is skipped. Entries beyond the last band are dropped, and bands without an entry
// keep zero rates.
TEST_P(GrupoComissaoTaxasTest, StoredRatesApplyToTheBandsByPosition) {
  auto grupo = Grupo(GetParam().Faixas);
  EXPECT_EQ(Faixas(grupo->GetFaixas()), "0..10#1 10..20#2 20..100#3") << "the thermometer decides the bands";
  EXPECT_EQ(Taxas(grupo->GetFaixas()), GetParam().Taxas);
}

INSTANTIATE_TEST_SUITE_P(
    Textos, GrupoComissaoTaxasTest,
    ::testing::Values(TaxasCaso{"one entry per band", "0,1,2,3,4;1,5,6,7,8;2,9.5,10,11,12.25;",
                                "1/2/3/4 5/6/7/8 9.5/10/11/12.25"},
                      TaxasCaso{"more entries than bands", "0,1,2,3,4;1,5,6,7,8;2,9,10,11,12;3,13,14,15,16;",
                                "1/2/3/4 5/6/7/8 9/10/11/12"},
                      TaxasCaso{"fewer entries than bands", "0,1,2,3,4;", "1/2/3/4 0/0/0/0 0/0/0/0"},
                      // The entry of band 1 lacks a field: band 2's entry lands on band 1, and band 2 keeps 0.
                      TaxasCaso{"a field missing shifts the following entries", "0,1,2,3,4;1,5,6,7;2,9,10,11,12;",
                                "1/2/3/4 9/10/11/12 0/0/0/0"},
                      TaxasCaso{"the entry's own index is not used", "2,1,2,3,4;0,5,6,7,8;", "1/2/3/4 5/6/7/8 0/0/0/0"},
                      TaxasCaso{"empty text", "", "0/0/0/0 0/0/0/0 0/0/0/0"}),
    mardo::test::CaseNameOfText{});

// GetTextoFaixas writes "position,pv,pp,sv,sp;" for every band, including bands whose rates are
// all zero.
TEST_F(GrupoComissaoTest, RatesTextWrittenAndReadBack) {
  auto grupo = Grupo("");
  grupo->Descricao = "VENDEDORES EXTERNOS";
  TFaixaGrupoComissao& primeira = grupo->GetFaixas().GetFaixa(0);
  primeira.ProdutoAVista = Valor("1.5");
  primeira.ProdutoAPrazo = Valor("2");
  TFaixaGrupoComissao& segunda = grupo->GetFaixas().GetFaixa(1);
  segunda.ProdutoAVista = Valor("3");
  segunda.ProdutoAPrazo = Valor("4.25");
  segunda.ServicoAVista = Valor("1234.5678");
  segunda.ServicoAPrazo = Valor("0.5");
  const std::string texto = "0,1.5,2,0,0;1,3,4.25,1234.5678,0.5;2,0,0,0,0;";
  EXPECT_EQ(grupo->GetTextoFaixas(), texto);

  grupo->Save();
  // The first group of company 1 after the cleared table.
  ASSERT_EQ(grupo->IdGrupoComissao, 1);
  EXPECT_EQ(Coluna("Faixas", 1, 1), texto);
  // IdUsuario is taken from the session's user when saving; SaveInsertsUpdatesAndDeletesByState
  // shows it follows sessao_->Usuario.
  EXPECT_EQ(Coluna("IdUsuario", 1, 1), "7");

  auto lido = zyl::NewRecord<TGrupoComissao>();
  lido->Load(1);
  EXPECT_EQ(lido->IdGrupoComissao, 1);
  EXPECT_EQ(lido->Descricao, "VENDEDORES EXTERNOS");
  EXPECT_EQ(Taxas(lido->GetFaixas()), "1.5/2/0/0 3/4.25/1234.5678/0.5 0/0/0/0");
  EXPECT_EQ(lido->State, zyl::TActiveRecord::StatePersisted);
}

// Load looks the id up only within the session's company. When no row matches, it throws
// ERecordNotFound with this message. An empty Faixas column loads as zero rates on the three
// thermometer bands.
TEST_F(GrupoComissaoTest, LoadReadsTheCurrentCompanysGroupOnly) {
  Exec("INSERT INTO TEstGrupoComissao (Empresa, IdGrupoComissao, Descricao, Faixas) VALUES (2, 4, 'OUTRA', '')");
  auto grupo = zyl::NewRecord<TGrupoComissao>();
  try {
    grupo->Load(4);
    FAIL() << "another company's group was loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Grupo de comissão 4 não foi encontrado !!!");
  }
  // Switching the session's company makes the same id visible.
  sessao_->Empresa = 2;
  grupo->Load(4);
  EXPECT_EQ(grupo->Descricao, "OUTRA");
  EXPECT_EQ(Taxas(grupo->GetFaixas()), "0/0/0/0 0/0/0/0 0/0/0/0");
}

// Ids are numbered per company: company 1 already has 3, so the new group gets 4, although company
// 2 holds 4 and 9. Update and delete then touch only the row of company 1 and id 4.
TEST_F(GrupoComissaoTest, SaveInsertsUpdatesAndDeletesByState) {
  Exec("INSERT INTO TEstGrupoComissao (Empresa, IdGrupoComissao, Descricao) VALUES (2, 4, 'OUTRA EMPRESA')");
  Exec("INSERT INTO TEstGrupoComissao (Empresa, IdGrupoComissao, Descricao) VALUES (2, 9, 'OUTRA EMPRESA')");
  Exec("INSERT INTO TEstGrupoComissao (Empresa, IdGrupoComissao, Descricao) VALUES (1, 3, 'BALCAO')");

  auto grupo = Grupo("0,1,1,1,1;");
  grupo->Descricao = "EXTERNOS";
  grupo->Save();
  EXPECT_EQ(grupo->IdGrupoComissao, 4) << "the company's next id";
  EXPECT_EQ(grupo->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(Coluna("Descricao", 1, 4), "EXTERNOS");

  sessao_->Usuario = 9;
  grupo->Descricao = "EXTERNOS SUL";
  grupo->GetFaixas().GetFaixa(2).ServicoAPrazo = Valor("7");
  grupo->Save();
  EXPECT_EQ(Coluna("Descricao", 1, 4), "EXTERNOS SUL");
  // An update rewrites the rates text of all three bands, not only the changed one.
  EXPECT_EQ(Coluna("Faixas", 1, 4), "0,1,1,1,1;1,0,0,0,0;2,0,0,0,7;");
  EXPECT_EQ(Coluna("IdUsuario", 1, 4), "9") << "the user who saved last";
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstGrupoComissao").AsInteger(), 4) << "updated, not inserted";
  EXPECT_EQ(Coluna("Descricao", 2, 4), "OUTRA EMPRESA");

  grupo->State = zyl::TActiveRecord::StateDeleted;
  grupo->Save();
  EXPECT_TRUE(Scalar("SELECT 1 FROM TEstGrupoComissao WHERE Empresa = 1 AND IdGrupoComissao = 4").IsEmptyOrNull());
  EXPECT_EQ(Coluna("Descricao", 1, 3), "BALCAO");
  EXPECT_EQ(Coluna("Descricao", 2, 4), "OUTRA EMPRESA") << "the same id in another company stays";
}

// Another connection inserts company 1's id 1 while this Save runs. Save then has to move past
// that key instead of failing.
TEST_F(GrupoComissaoTest, ANewIdTakenMeanwhileIsRetried) {
  mardo::test::TInsercaoConcorrente outra(
      Path(), "INSERT INTO TEstGrupoComissao (Empresa, IdGrupoComissao, Descricao) VALUES (1, 1, 'DE OUTRO')");
  auto grupo = Grupo("");
  grupo->Descricao = "NOSSO";
  grupo->Save();  // waits for the other insert, meets its key, takes 2
  // The competing insert is ended only after Save has returned.
  outra.Terminar();
  EXPECT_EQ(grupo->IdGrupoComissao, 2);
  EXPECT_EQ(Coluna("Descricao", 1, 2), "NOSSO");
}

}  // namespace
}  // namespace vexa
