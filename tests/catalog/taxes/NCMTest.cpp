/*
 * Tests the NCM tax-classification record and its helpers against a test database session. The
 * free tests check how codes are formatted into dotted groups and which codes count as medication
 * headings. The NCMTest fixture clears the TIPI, TEstNcm and TEstTributacao tables, then seeds a
 * beer code with exception 0 and its IPI row, the same code with exception 2, and a preparation
 * code with no IPI row. Later tests cover loading by code and exception, the refusal to load by
 * id, refresh, and save as an upsert that stamps the session user and publishes an update event.
 * The last tests check that item copies (TNcmItemNota) follow saves of their code only on the
 * saving thread.
 */
#include "catalog/taxes/NCM.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using mardo::test::TContadorEventos;

// Codes are split 4-2-2 from the left, and a short tail keeps whatever digits it has: "21069"
// gives "2106" plus ".9", and an empty code stays empty.
TEST(NCMFormatoTest, FormatInDottedGroups) {
  struct Case {
    const char* codigo;
    const char* formatado;
  };
  const Case cases[] = {
      {"21069090", "2106.90.90"}, {"210690", "2106.90"}, {"21069", "2106.9"}, {"2106", "2106"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatarNCM(c.codigo), c.formatado) << c.codigo;
}

TEST(NCMFormatoTest, MedicationHeadingsAre3001To3006) {
  // Headings 3001 through 3006 match whether or not the code is dotted, as "3006.60.00" shows.
  // Heading 3007, a chapter 29 code, a three-character code and the empty string do not match.
  for (const char* codigo : {"30012010", "30049099", "3006.60.00"}) EXPECT_TRUE(NCMEhMedicamento(codigo)) << codigo;
  for (const char* codigo : {"30071000", "29420000", "300", ""}) EXPECT_FALSE(NCMEhMedicamento(codigo)) << codigo;
}

class NCMTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Emptied first so each test starts from the same rows, whatever earlier tests saved.
    Limpar({"TIPI", "TEstNcm", "TEstTributacao"});
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (3, 'TRIBUTADO', 0)");
    // Only this row fills every optional column, so the load test can check that each field maps
    // from its column. The validity dates are written as day.month.year text.
    Exec(
        "INSERT INTO TEstNcm (Codigo, Excecao, Descricao, Municipal, Estadual, AliqNacional, AliqInternacional, "
        "IdGrupoICMS, CalculaFCPST, Customizado, BeneficioFiscal, Vigencia_Inicio, Vigencia_Fim) VALUES "
        "('22030000', 0, 'CERVEJA', 1.5, 18.25, 13.45, 15.45, 3, 'S', 'S', 2, '01.01.2024', '30.06.2024')");
    // The CST is stored with a trailing blank, so loading must trim it before converting it to the
    // enum.
    Exec("INSERT INTO TIPI (NCM, CST, Aliquota) VALUES ('22030000', '53 ', 6.5)");
    // Same code but a different exception, so loads must filter on both key columns.
    Exec("INSERT INTO TEstNcm (Codigo, Excecao, Descricao) VALUES ('22030000', 2, 'CERVEJA EXCECAO 2')");
    Exec("INSERT INTO TEstNcm (Codigo, Excecao, Descricao) VALUES ('21069090', 0, 'PREPARACOES')");
  }

  // Builds an unsaved TNCM holding only a code and a description, as a user would type them. The
  // code may keep its dots.
  static std::unique_ptr<TNCM> NCMDigitado(const std::string& codigo, const std::string& descricao) {
    auto ncm = zyl::NewRecord<TNCM>();
    ncm->Codigo = codigo;
    ncm->Descricao = descricao;
    return ncm;
  }
};

TEST_F(NCMTest, LoadByCodeAndExceptionWithItsIpi) {
  auto ncm = zyl::NewRecord<TNCM>();
  // Loads by the (Codigo, Excecao) pair and fills IPI from the matching TIPI row.
  ASSERT_TRUE(ncm->CarregaPorCodigo("22030000", 0));
  EXPECT_EQ(ncm->Descricao, "CERVEJA");
  EXPECT_EQ(ncm->Excecao, 0);
  EXPECT_FLOAT_EQ(ncm->AliqMunicipal, 1.5f);
  EXPECT_FLOAT_EQ(ncm->AliqEstadual, 18.25f);
  EXPECT_FLOAT_EQ(ncm->AliqNacional, 13.45f);
  EXPECT_FLOAT_EQ(ncm->AliqInternacional, 15.45f);
  EXPECT_EQ(ncm->IdGrupoICMS, 3);
  EXPECT_TRUE(ncm->CalculaFCPST);
  EXPECT_TRUE(ncm->Customizado);
  EXPECT_EQ(ncm->BeneficioFiscal, 2);
  EXPECT_EQ(ncm->VigenciaInicio, zyl::EncodeDate(2024, 1, 1));
  EXPECT_EQ(ncm->VigenciaFim, zyl::EncodeDate(2024, 6, 30));
  EXPECT_EQ(ncm->IPI->NCM, "22030000");
  EXPECT_EQ(ncm->IPI->CST, nfe::TCSTIpi::ipi53);  // read from its trimmed text
  EXPECT_DOUBLE_EQ(ncm->IPI->Aliquota, 6.5);
  // ToString gives the dotted form, the same result FormatarNCM produces.
  EXPECT_EQ(ncm->ToString(), "2203.00.00");

  // Reloading the same object replaces all its fields with the row for exception 2.
  ASSERT_TRUE(ncm->CarregaPorCodigo("22030000", 2));
  EXPECT_EQ(ncm->Descricao, "CERVEJA EXCECAO 2");
  EXPECT_EQ(ncm->Excecao, 2);

  // Without an IPI row the IPI is empty.
  auto semIpi = TNCM::BuscarPorCodigo("21069090", 0);
  ASSERT_NE(semIpi, nullptr);
  EXPECT_EQ(semIpi->IPI->NCM, "");
  EXPECT_EQ(semIpi->IPI->CST, nfe::TCSTIpi::ipi00);
  EXPECT_DOUBLE_EQ(semIpi->IPI->Aliquota, 0);

  // Not found: false, the record as it was; codes are bound, so a quote is just a character.
  for (const char* codigo : {"99999999", "2203' OR '1'='1", "220300000000000"}) {
    EXPECT_FALSE(ncm->CarregaPorCodigo(codigo, 0)) << codigo;
    EXPECT_EQ(TNCM::BuscarPorCodigo(codigo, 0), nullptr);
  }
  // The failed loads left the last successful content in place.
  EXPECT_EQ(ncm->Descricao, "CERVEJA EXCECAO 2");
  // Exception 1 does not exist for this code, so the pair is what matters, not the code alone.
  EXPECT_FALSE(ncm->CarregaPorCodigo("22030000", 1));

  EXPECT_TRUE(ExisteNCM("21069090"));
  EXPECT_FALSE(ExisteNCM("2106' OR '1'='1"));
  // ExisteNCM matches the stored digits exactly, so the dotted form of an existing code is not
  // found.
  EXPECT_FALSE(ExisteNCM("2106.90.90"));
}

TEST_F(NCMTest, LoadByIdIsRefused) {
  auto ncm = zyl::NewRecord<TNCM>();
  try {
    // Loading by integer id always throws, and the message points callers to CarregaPorCodigo.
    ncm->Load(1);
    FAIL() << "loaded";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Utilize o método TNCM.CarregaPorCodigo !");
  }
}

TEST_F(NCMTest, RefreshReloadsItsOwnException) {
  auto ncm = zyl::NewRecord<TNCM>();
  ASSERT_TRUE(ncm->CarregaPorCodigo("22030000", 2));
  // Changes the row behind the object, so only a real reload can bring in 'ALTERADA'.
  Exec("UPDATE TEstNcm SET Descricao = 'ALTERADA' WHERE Codigo = '22030000' AND Excecao = 2");
  // Setting the code marks the record Modified, which is what makes RefreshIfModified reload. The
  // reload keeps exception 2 rather than falling back to 0.
  ncm->SetCodigo("22030000");
  EXPECT_TRUE(ncm->Modified);
  ncm->RefreshIfModified();
  EXPECT_EQ(ncm->Excecao, 2);
  EXPECT_EQ(ncm->Descricao, "ALTERADA");
  EXPECT_FALSE(ncm->Modified);
}

TEST_F(NCMTest, SaveUpsertsByCodeAndExceptionWithTheUsersIdAndPublishes) {
  // Save writes the session user into IdUsuario.
  sessao_->Usuario = 12;
  const TNCM* publicado = nullptr;
  // Counts TNcmAtualizado events and keeps the NCM pointer each one carries.
  TContadorEventos<TNcmAtualizado> eventos([&](TNcmAtualizado& e) { publicado = e.NCM; });
  auto ncm = NCMDigitado("1905.90.90", "BISCOITOS");
  ncm->Excecao = 1;
  ncm->AliqNacional = 7.5f;
  ncm->IdGrupoICMS = 3;
  ncm->VigenciaInicio = zyl::EncodeDate(2024, 7, 1);
  ncm->IPI->CST = nfe::TCSTIpi::ipi99;
  // The first save inserts, and the event carries the saved object itself.
  ncm->Save();
  EXPECT_EQ(eventos.Quantidade, 1);
  EXPECT_EQ(publicado, ncm.get());
  EXPECT_EQ(Scalar("SELECT IdUsuario FROM TEstNcm WHERE Codigo = '1905.90.90' AND Excecao = 1").AsInteger(), 12);
  EXPECT_DOUBLE_EQ(Scalar("SELECT AliqNacional FROM TEstNcm WHERE Codigo = '1905.90.90'").AsFloat(), 7.5);
  EXPECT_EQ(Scalar("SELECT Vigencia_Inicio FROM TEstNcm WHERE Codigo = '1905.90.90'").AsDateTime(),
            zyl::EncodeDate(2024, 7, 1));
  // Only the fixture's TIPI row is there, so Save writes TEstNcm alone even though the IPI CST was
  // set.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TIPI").AsInteger(), 1);  // the IPI is not written

  ncm->Descricao = "BISCOITOS E BOLACHAS";
  // A second save with the same code and exception updates the existing row instead of adding one.
  ncm->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstNcm WHERE Codigo = '1905.90.90'").AsInteger(), 1);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstNcm WHERE Codigo = '1905.90.90'").AsString(), "BISCOITOS E BOLACHAS");
}

TEST_F(NCMTest, AnItemNcmStoredAsDigitsFollowsSavesOfItsCode) {
  auto digitos = zyl::NewRecord<TNcmItemNota>();
  // The third argument sets Status, which the item keeps when its NCM data is refreshed.
  digitos->CarregarNCM("21069090", 0, 4);
  ASSERT_EQ(digitos->Descricao, "PREPARACOES");
  auto pontuado = zyl::NewRecord<TNcmItemNota>();
  // This item keeps its code with dots, so saves of that code do not reach it.
  pontuado->AtribuirNCM(*NCMDigitado("2106.90.90", "PREPARACOES"), 1);
  auto outro = zyl::NewRecord<TNcmItemNota>();
  outro->CarregarNCM("22030000", 0, 2);

  // Saved with the dotted code, whose digits equal the first item's stored code. That item
  // therefore takes the new data, including the code as typed.
  auto salvo = NCMDigitado("2106.90.90", "PREPARACOES ALIMENTICIAS");
  salvo->AliqEstadual = 12;
  salvo->Save();

  EXPECT_EQ(digitos->Descricao, "PREPARACOES ALIMENTICIAS");
  EXPECT_EQ(digitos->Codigo, "2106.90.90");  // the saved code as typed
  EXPECT_FLOAT_EQ(digitos->AliqEstadual, 12);
  EXPECT_EQ(digitos->Status, 4);
  EXPECT_EQ(pontuado->Descricao, "PREPARACOES");  // its code is no string of digits
  EXPECT_EQ(pontuado->Status, 1);
  EXPECT_EQ(outro->Descricao, "CERVEJA");

  // An NCM that is not found copies an empty one.
  outro->CarregarNCM("99999999", 0, 3);
  EXPECT_EQ(outro->Codigo, "");
  EXPECT_EQ(outro->Descricao, "");
  EXPECT_EQ(outro->Status, 3);
}

// An item created on another thread is not refreshed by a save made on this thread.
TEST_F(NCMTest, AnItemNcmOfAnotherThreadKeepsItsCopy) {
  std::promise<void> criado, salvo;
  std::string descricaoNaThread;
  std::thread outra([&] {
    auto item = zyl::NewRecord<TNcmItemNota>();
    item->Codigo = "21069090";
    item->Descricao = "COPIA DA THREAD";
    // Handshake: the main thread saves only after this item exists, and this thread reads the item
    // only after the save.
    criado.set_value();
    salvo.get_future().wait();
    descricaoNaThread = item->Descricao;
  });
  criado.get_future().wait();
  auto aqui = zyl::NewRecord<TNcmItemNota>();
  aqui->Codigo = "21069090";
  // The item on this thread gets "NOVA" from the save, although its own description was never set.
  NCMDigitado("21069090", "NOVA")->Save();
  salvo.set_value();
  outra.join();
  EXPECT_EQ(aqui->Descricao, "NOVA");
  EXPECT_EQ(descricaoNaThread, "COPIA DA THREAD");
}

TEST_F(NCMTest, DigitsCodeAndAssign) {
  auto ncm = NCMDigitado("2106.90.90", "X");
  // CodigoSomenteDigitos drops non-digits and keeps at most eight: "1234.56.789" gives "12345678".
  EXPECT_EQ(ncm->CodigoSomenteDigitos(), "21069090");
  ncm->Codigo = "1234.56.789";
  EXPECT_EQ(ncm->CodigoSomenteDigitos(), "12345678");

  auto origem = NCMDigitado("22030000", "CERVEJA");
  origem->Excecao = 2;
  origem->IdGrupoICMS = 3;
  origem->CalculaFCPST = true;
  origem->BeneficioFiscal = 1;
  origem->AliqMunicipal = 1;
  origem->AliqInternacional = 4;
  origem->Customizado = true;
  origem->VigenciaFim = zyl::EncodeDate(2025, 1, 1);
  auto copia = zyl::NewRecord<TNCM>();
  // Assign copies the code, exception, group, flags and rates, but not Customizado or VigenciaFim,
  // which stay at their defaults.
  copia->Assign(*origem);
  EXPECT_EQ(copia->Codigo, "22030000");
  EXPECT_EQ(copia->Excecao, 2);
  EXPECT_EQ(copia->IdGrupoICMS, 3);
  EXPECT_TRUE(copia->CalculaFCPST);
  EXPECT_EQ(copia->BeneficioFiscal, 1);
  EXPECT_FLOAT_EQ(copia->AliqMunicipal, 1);
  EXPECT_FLOAT_EQ(copia->AliqInternacional, 4);
  EXPECT_FALSE(copia->Customizado);
  EXPECT_EQ(copia->VigenciaFim, zyl::TDateTime());
  // Equals still holds, so it does not compare those two fields.
  EXPECT_TRUE(copia->Equals(*origem));
}

}  // namespace
}  // namespace vexa
