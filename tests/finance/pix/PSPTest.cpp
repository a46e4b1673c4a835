/*
 * Tests the TPSP provider record, the TPSPs list, certificate handling and PFX password scrambling
 * against a session database. Records are built complete by Completo or inserted as raw rows, then
 * saved and read back by id or by financial account. These checks cover round trips, validation
 * messages per type, the hide-QR flag, id generation, and the list's save and delete rules.
 * Certificates and PFX files come from one test CA shared by the whole file. A subclass fixes the
 * clock so the token hand-over and write-back rules can be checked against exact margins.
 */
#include "finance/pix/CertificadoDigital.h"
#include "finance/pix/PSP.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "tests/support/CaseName.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using mardo::test::TAutoridadeTeste;
using mardo::test::TCertificadoTeste;

// One CA and one client certificate serve every test here, since loaded values are compared with
// these exact PEM texts and this serial.
const TAutoridadeTeste& Autoridade() {
  static const TAutoridadeTeste ca("psp-record");
  return ca;
}

const TCertificadoTeste& Cliente() {
  static const TCertificadoTeste cliente = Autoridade().Cliente("Restaurante");
  return cliente;
}

// Returns the record's validation messages in the order they were added, so whole lists can be
// compared.
std::vector<std::string> Mensagens(zyl::TActiveRecord& record) {
  std::vector<std::string> mensagens;
  for (int i = 0; i < record.GetErrors().Count(); ++i) mensagens.push_back(record.GetErrors().Get(i).Message);
  return mensagens;
}

class PSPTest : public SessaoTest {
protected:
  // Clears TPixPSP and TCtaConta so id generation and row counts start from an empty table.
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TPixPSP", "TCtaConta"});
  }

  // A configuration of the type with everything its validation asks for.
  static std::unique_ptr<TPSP> Completo(uint8_t tipo, int32_t conta = 7) {
    auto psp = zyl::NewRecord<TPSP>(tipo);
    psp->IdContaFinanceira = conta;
    psp->IdOperacaoFinanceira = 3;
    psp->ChavePix = "pix@restaurante.com.br";
    psp->ClientId = "cliente-" + std::to_string(tipo);
    psp->ClientSecret = "segredo-" + std::to_string(tipo);
    psp->DevAppKey = "dev-" + std::to_string(tipo);
    psp->Certificado.SetCertificado(Cliente().CertPem);
    psp->Certificado.ChavePrivada = Cliente().KeyPem;
    return psp;
  }

  // Writes a row straight into TPixPSP with a PFX file and its password scrambled for the type.
  // Certificado and ChavePrivada are left empty, so loading has to take them from the PFX.
  static void InserirComPfx(int id, uint8_t tipo, const std::string& pfx, const std::string& senha) {
    zyl::ExecutarComValores(*zyl::NewQuery(),
                            "INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, IdOperacaoFinanceira, TipoPSP, "
                            "ChavePix, ClientId, ClientSecret, ArquivoPFX, SenhaPFX) VALUES (1, :Id, 7, 3, :Tipo, "
                            "'chave', 'id', 'segredo', :Pfx, :Senha)",
                            {{"Id", zyl::Variant(id)},
                             {"Tipo", zyl::Variant(static_cast<int>(tipo))},
                             {"Pfx", zyl::Variant(pfx)},
                             {"Senha", zyl::Variant(EmbaralharSenhaPFX(senha, tipo))}});
  }
};

struct TipoCase {
  const char* Text;
  uint8_t Tipo;
};

class PSPRoundTripTest : public PSPTest, public testing::WithParamInterface<TipoCase> {};

// Saves a complete record of the type and loads it by id. Every field must come back, and a second
// save must update that same row instead of adding one.
TEST_P(PSPRoundTripTest, SavedConfigurationLoadsBackWhole) {
  const uint8_t tipo = GetParam().Tipo;
  auto psp = Completo(tipo);
  psp->Token = "tk";
  psp->ValidadeToken = zyl::EncodeDateTime(2030, 1, 2, 3, 4, 5);
  psp->SetOcultarQrCode(true);
  psp->Save();
  ASSERT_GT(psp->IdPSP, 0);

  auto lido = TPSP::LocalizarPorId(psp->IdPSP);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->TipoPSP, tipo);
  EXPECT_EQ(lido->IdContaFinanceira, 7);
  EXPECT_EQ(lido->IdOperacaoFinanceira, 3);
  EXPECT_EQ(lido->ChavePix, "pix@restaurante.com.br");
  EXPECT_EQ(lido->ClientId, psp->ClientId);
  EXPECT_EQ(lido->ClientSecret, psp->ClientSecret);
  EXPECT_EQ(lido->DevAppKey, psp->DevAppKey);
  EXPECT_EQ(lido->Token, "tk");
  EXPECT_EQ(lido->ValidadeToken, psp->ValidadeToken);
  // A hide flag set to true survives only for the unset and static types, following the rule
  // tested below.
  EXPECT_EQ(lido->GetOcultarQrCode(), tipo == kPSPNaoDefinido || tipo == kPSPSemIntegracao);
  // Type 0 reads no certificate.
  const bool comCertificado = tipo != kPSPNaoDefinido;
  EXPECT_EQ(lido->Certificado.Certificado(), comCertificado ? Cliente().CertPem : "");
  EXPECT_EQ(lido->Certificado.ChavePrivada, comCertificado ? Cliente().KeyPem : "");
  EXPECT_EQ(lido->Certificado.NumeroSerie, comCertificado ? Cliente().Serial : "");

  // Saved again: the same row.
  lido->ChavePix = "outra";
  lido->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPixPSP").AsInteger(), 1);
  EXPECT_EQ(Scalar("SELECT ChavePix FROM TPixPSP").AsString(), "outra");
}

// Type numbers 0 to 6; Text names the test case.
INSTANTIATE_TEST_SUITE_P(Tipos, PSPRoundTripTest,
                         testing::Values(TipoCase{"nao definido", 0}, TipoCase{"Sicredi", 1}, TipoCase{"Sicoob", 2},
                                         TipoCase{"Banco do Brasil", 3}, TipoCase{"Santander", 4},
                                         TipoCase{"sem integracao", 5}, TipoCase{"Itau", 6}),
                         mardo::test::CaseNameOfText{});

// A new record with nothing filled fails validation with these messages in this order, and Save
// throws without writing a row. Type 2 asks for no ClientSecret, type 3 asks for a DevAppKey and
// no certificate, type 5 needs no key, and type 6 has only the three common checks.
TEST_F(PSPTest, ValidationMessagesPerTypeInOrder) {
  struct {
    uint8_t tipo;
    std::vector<std::string> mensagens;
  } const cases[] = {
      {0, {"Falta informar chave Pix", "Falta informar operação financeira", "Falta informar Conta Financeira"}},
      {1,
       {"Falta informar chave Pix", "Falta informar operação financeira", "Falta informar Conta Financeira",
        "Falta informar ClientId", "Falta informar ClientSecret", "Falta adicionar Certificado",
        "Falta adicionar Chave Privada"}},
      {2,
       {"Falta informar chave Pix", "Falta informar operação financeira", "Falta informar Conta Financeira",
        "Falta informar ClientId", "Falta adicionar Certificado", "Falta adicionar Chave Privada"}},
      {3,
       {"Falta informar chave Pix", "Falta informar operação financeira", "Falta informar Conta Financeira",
        "Falta informar Developer Application Key para PSP do Banco do Brasil", "Falta informar ClientId"}},
      {4,
       {"Falta informar chave Pix", "Falta informar operação financeira", "Falta informar Conta Financeira",
        "Falta informar ClientId", "Falta informar ClientSecret", "Falta adicionar Certificado",
        "Falta adicionar Chave Privada"}},
      {5, {"Falta informar operação financeira", "Falta informar Conta Financeira"}},
      {6, {"Falta informar chave Pix", "Falta informar operação financeira", "Falta informar Conta Financeira"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tipo));
    auto psp = zyl::NewRecord<TPSP>(c.tipo);
    EXPECT_FALSE(psp->Validate());
    EXPECT_EQ(Mensagens(*psp), c.mensagens);
    EXPECT_THROW(psp->Save(), zyl::EValidationError);
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPixPSP").AsInteger(), 0);

  // A static key needs no key.
  auto estatico = Completo(kPSPSemIntegracao);
  // Every other field stays filled, so only the key could fail.
  estatico->ChavePix.clear();
  EXPECT_TRUE(estatico->Validate());
}

// Type 0 keeps what was set, type 5 reads true either way, and Sicredi and Itau read false
// whatever was set.
TEST_F(PSPTest, HideQrCodeFollowsTheType) {
  struct {
    uint8_t tipo;
    bool armazenado;  // what is set
    bool lido;
  } const cases[] = {
      {kPSPNaoDefinido, true, true},   {kPSPNaoDefinido, false, false}, {kPSPSemIntegracao, false, true},
      {kPSPSemIntegracao, true, true}, {kPSPSicredi, true, false},      {kPSPItau, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tipo));
    auto psp = zyl::NewRecord<TPSP>(c.tipo);
    psp->SetOcultarQrCode(c.armazenado);
    EXPECT_EQ(psp->GetOcultarQrCode(), c.lido);
  }
  // A type-5 row stored with 'N' still reads true; a Sicredi row stored with 'S' reads false.
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, TipoPSP, OcultarQrCode) VALUES (1, 1, 5, 'N')");
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, TipoPSP, OcultarQrCode) VALUES (1, 2, 1, 'S')");
  EXPECT_TRUE(TPSP::LocalizarPorId(1)->GetOcultarQrCode());
  EXPECT_FALSE(TPSP::LocalizarPorId(2)->GetOcultarQrCode());
}

// Lookups see only rows of company 1: account 8 and PSP 5 belong to company 2, so both count as
// not found.
TEST_F(PSPTest, LookupsByIdAndByAccount) {
  Exec("INSERT INTO TCtaConta (Empresa, IdConta, Descricao) VALUES (1, 7, 'BANCO')");
  Exec("INSERT INTO TCtaConta (Empresa, IdConta, Descricao) VALUES (2, 8, 'OUTRA EMPRESA')");
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, TipoPSP, ChavePix) VALUES (1, 4, 7, 0, 'k4')");
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, TipoPSP, ChavePix) VALUES (2, 5, 8, 0, 'k5')");

  auto psp = zyl::NewRecord<TPSP>();
  psp->CarregarPorContaFinanceira(7);
  EXPECT_EQ(psp->IdPSP, 4);
  EXPECT_EQ(psp->ChavePix, "k4");
  try {
    psp->CarregarPorContaFinanceira(8);  // another company's account
    FAIL() << "found";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "PSP não encontrado! (Id Conta: 8)");
  }
  try {
    // CarregarPorId throws with this message, trailing space included, while LocalizarPorId
    // returns null for the same id.
    zyl::NewRecord<TPSP>()->CarregarPorId(5);
    FAIL() << "found";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "PSP não encontrado! (Id PSP: 5) ");
  }
  EXPECT_EQ(TPSP::LocalizarPorId(5), nullptr);
}

TEST_F(PSPTest, NewIdIsMaxPlusOneOverTheWholeTableAndRetriedOnATakenKey) {
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, TipoPSP) VALUES (2, 9, 0)");  // another company counts too
  // A second connection takes 10 and commits while this save is about to use it.
  mardo::test::TInsercaoConcorrente outra(Path(), "INSERT INTO TPixPSP (IdEmpresa, IdPSP, TipoPSP) VALUES (1, 10, 0)");
  // The new id is the largest IdPSP in the whole table plus one, other companies included. Here 9
  // leads to 10, which the second connection takes first, so the save retries and ends with 11.
  auto psp = Completo(kPSPNaoDefinido);
  psp->Save();
  outra.Terminar();
  EXPECT_EQ(psp->IdPSP, 11);
}

// Salvar(7) sets each item's account to 7 and gives new items ids after the table's maximum, 3, so
// 4 and 5. It deletes the company's other rows on account 7, here row 1. Rows of another account
// or company stay, for 4 rows in all.
TEST_F(PSPTest, SavingTheListKeepsItsItemsAndDeletesTheAccountsOtherRows) {
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, TipoPSP) VALUES (1, 1, 7, 0)");
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, TipoPSP) VALUES (1, 2, 8, 0)");  // other account
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, TipoPSP) VALUES (2, 3, 7, 0)");  // other company

  TPSPs lista;
  lista.Limpar();
  lista.Adicionar(Completo(kPSPSicoob, 0));
  lista.Adicionar(Completo(kPSPNaoDefinido, 0));
  lista.Salvar(7);
  EXPECT_EQ(lista.GetItem(0).IdContaFinanceira, 7);
  EXPECT_EQ(Scalar("SELECT LIST(IdPSP, ',') FROM (SELECT IdPSP FROM TPixPSP WHERE IdEmpresa = 1 AND "
                   "IdContaFinanceira = 7 ORDER BY IdPSP)")
                .AsString(),
            "4,5");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPixPSP").AsInteger(), 4);

  TPSPs carregada;
  // Loading picks up both saved items: the first item with a type is the Sicoob one, and the first
  // without a type is id 5.
  carregada.CarregarPorContaFinanceira(7);
  ASSERT_EQ(carregada.Count(), 2u);
  EXPECT_EQ(carregada.PrimeiroComTipo()->TipoPSP, kPSPSicoob);
  EXPECT_EQ(carregada.PrimeiroSemTipo()->IdPSP, 5);

  TPSPs vazia;
  vazia.Limpar();
  // Saving a cleared list deletes every row of company 1 on account 7, leaving only rows 2 and 3.
  vazia.Salvar(7);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPixPSP WHERE IdContaFinanceira = 7 AND IdEmpresa = 1").AsInteger(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPixPSP").AsInteger(), 2);

  // An account without configurations: the message, and the list as it was.
  try {
    // Loading an account with no rows throws and leaves the list's earlier items in place.
    carregada.CarregarPorContaFinanceira(7);
    FAIL() << "found";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Configuração de PSP não encontrada para conta financeira 7");
  }
  EXPECT_EQ(carregada.Count(), 2u);
}

// A new list starts with one unset configuration. After Limpar, PrimeiroSemTipo finds none, yet
// GetItem(0) and Count still present one unset item.
TEST_F(PSPTest, NewListHoldsOneUnsetConfigurationAndAnEmptyOneMakesIt) {
  TPSPs lista;
  ASSERT_EQ(lista.Count(), 1u);
  EXPECT_EQ(lista.GetItem(0).TipoPSP, kPSPNaoDefinido);
  lista.Limpar();
  EXPECT_EQ(lista.PrimeiroSemTipo(), nullptr);
  EXPECT_EQ(lista.GetItem(0).TipoPSP, kPSPNaoDefinido);
  EXPECT_EQ(lista.Count(), 1u);
}

// Rows whose certificate and key are empty take both from the PFX, opened with the unscrambled
// password, for a current and a legacy PFX alike; the next Save writes them to the row.
TEST_F(PSPTest, EmptyCertificateAndKeyComeFromThePfxAndAreStoredOnTheNextSave) {
  const std::string senha = "Senha1";
  InserirComPfx(1, kPSPSicredi, Autoridade().Pfx(Cliente(), senha), senha);
  InserirComPfx(2, kPSPSicoob, Autoridade().Pfx(Cliente(), senha, true), senha);
  InserirComPfx(3, kPSPSantander, Autoridade().Pfx(Cliente(), senha), "errada");

  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    auto psp = TPSP::LocalizarPorId(id);
    EXPECT_EQ(psp->Certificado.Certificado(), Cliente().CertPem);
    EXPECT_EQ(psp->Certificado.NumeroSerie, Cliente().Serial);
    // Dates count in days, so the certificate must be valid for at least 300 more days.
    EXPECT_GT(psp->Certificado.Validade(), zyl::Now() + 300);
    psp->Save();
    EXPECT_EQ(Scalar("SELECT Certificado FROM TPixPSP WHERE IdPSP = " + std::to_string(id)).AsString(),
              Cliente().CertPem);
    EXPECT_EQ(Scalar("SELECT ChavePrivada FROM TPixPSP WHERE IdPSP = " + std::to_string(id)).AsString(),
              psp->Certificado.ChavePrivada);
  }
  // A wrong password leaves both empty, so validation reports them.
  auto errada = TPSP::LocalizarPorId(3);
  // With the wrong password nothing is extracted, and the row loads without certificate or key.
  EXPECT_EQ(errada->Certificado.Certificado(), "");
  EXPECT_FALSE(errada->Validate());
  EXPECT_EQ(Mensagens(*errada),
            (std::vector<std::string>{"Falta adicionar Certificado", "Falta adicionar Chave Privada"}));
}

// ExtrairDadosPKCS12 returns true and fills both fields only with the right password. On any
// failure it leaves both empty, overwriting what dados held.
TEST(CertificadoDigitalTest, PkcsUnpacksOnlyWithItsPassword) {
  const std::string pfx = Autoridade().Pfx(Cliente(), "abc");
  struct {
    const char* what;
    std::string arquivo;
    std::string senha;
    bool ok;
  } const cases[] = {
      {"right password", pfx, "abc", true},
      {"legacy file", Autoridade().Pfx(Cliente(), "abc", true), "abc", true},
      {"wrong password", pfx, "abd", false},
      {"empty password", pfx, "", false},
      {"empty file", "", "abc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fields are prefilled so that a failure which left the old text in place would be caught.
    TDadosPKCS12 dados{"lixo", "lixo"};
    EXPECT_EQ(ExtrairDadosPKCS12(c.arquivo, c.senha, dados), c.ok);
    EXPECT_EQ(dados.Certificado, c.ok ? Cliente().CertPem : "");
    EXPECT_EQ(dados.ChavePrivada.empty(), !c.ok);
  }
}

// SetCertificado reads the serial and the expiry from PEM text with or without the BEGIN and END
// lines; test certificates are valid for about 365 days.
TEST(CertificadoDigitalTest, SerialAndExpiryFromTheCertificateWithOrWithoutMarkers) {
  TCertificadoDigital comMarcas, semMarcas, vencido;
  comMarcas.SetCertificado(Cliente().CertPem);
  // Drops the first line, which is the BEGIN marker, and everything from the END marker on.
  std::string corpo = Cliente().CertPem;
  corpo = corpo.substr(corpo.find('\n') + 1);
  corpo = corpo.substr(0, corpo.find("-----END"));
  semMarcas.SetCertificado(corpo);
  EXPECT_EQ(comMarcas.NumeroSerie, Cliente().Serial);
  EXPECT_EQ(semMarcas.NumeroSerie, Cliente().Serial);
  EXPECT_EQ(semMarcas.Validade(), comMarcas.Validade());
  EXPECT_NEAR(comMarcas.Validade() - zyl::Now(), 365, 1);

  vencido.SetCertificado(Autoridade().Cliente("Vencido", -1).CertPem);
  EXPECT_LT(vencido.Validade(), zyl::Now());
  // A blank text changes nothing else; a text that is no certificate has no serial and no expiry.
  vencido.SetCertificado("  ");
  EXPECT_LT(vencido.Validade().Value(), zyl::Now().Value());
  EXPECT_GT(vencido.Validade().Value(), 0);
  vencido.SetCertificado("isto não é um certificado");
  EXPECT_EQ(vencido.NumeroSerie, "");
  EXPECT_EQ(vencido.Validade().Value(), 0);

  // CopiarDe carries over both the certificate text and its expiry.
  TCertificadoDigital copia;
  copia.CopiarDe(comMarcas);
  EXPECT_EQ(copia.Certificado(), comMarcas.Certificado());
  EXPECT_EQ(copia.Validade(), comMarcas.Validade());
}

// Scrambling is its own inverse for types 0 to 7, including empty and non-ASCII text, and any text
// longer than three characters must change.
TEST(SenhaPFXTest, ScrambleTwiceRestoresTheTextForEveryType) {
  for (uint8_t tipo = 0; tipo <= 7; ++tipo) {
    for (const std::string texto : {"", "a", "Senha do certificado 123!", "ção Ü Sicoob"}) {
      SCOPED_TRACE(texto);
      const std::string embaralhado = EmbaralharSenhaPFX(texto, tipo);
      if (texto.size() > 3) {
        EXPECT_NE(embaralhado, texto);
      }
      EXPECT_EQ(EmbaralharSenhaPFX(embaralhado, tipo), texto);
    }
  }
  // A character equal to its key character stays as it is.
  EXPECT_EQ(EmbaralharSenhaPFX("S", kPSPSicredi), "S");
  EXPECT_EQ(EmbaralharSenhaPFX("Sicoob", kPSPSicoob), "Sicoob");
  // A type number with no name, such as 9, gets the same text as type 0.
  EXPECT_EQ(TextoTipoPSP(9), TextoTipoPSP(0));
}

// Replaces the clock with a fixed one for each test, so Now() in the test and in the record code
// is the same instant. TearDown removes the override before the base teardown.
class TokenPSPTest : public PSPTest {
protected:
  void SetUp() override {
    PSPTest::SetUp();
    relogio_ = std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2026, 3, 10, 12, 0, 0));
    troca_ = std::make_unique<zyl::TClockOverride>(relogio_);
  }
  void TearDown() override {
    troca_.reset();
    PSPTest::TearDown();
  }
  std::shared_ptr<zyl::TFixedClock> relogio_;
  std::unique_ptr<zyl::TClockOverride> troca_;
};

// AntesAutenticar hands back the stored token and its expiry only when more than 60 s are left.
// Otherwise it empties the token and resets the expiry, overwriting the x and 5 passed in; 60001
// ms passes and 60000 ms does not.
TEST_F(TokenPSPTest, StoredTokenIsHandedOverOnlyWithMoreThanAMinuteLeft) {
  struct {
    const char* what;
    int64_t milissegundos;
    bool entregue;
  } const cases[] = {{"90 s left", 90000, true},
                     {"a millisecond over a minute left", 60001, true},
                     // Days as fractions put these two moments a hair more than 60 s apart.
                     {"exactly a minute left", 60000, false},
                     {"30 s left", 30000, false},
                     {"ended a minute ago", -60000, false},
                     {"a day left", 86400000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto psp = Completo(kPSPSicoob);
    psp->Token = "guardado";
    psp->ValidadeToken = zyl::IncMilliSecond(zyl::Now(), c.milissegundos);
    std::string token = "x";
    zyl::TDateTime validade(5);
    psp->AntesAutenticar(token, validade);
    EXPECT_EQ(token, c.entregue ? "guardado" : "");
    EXPECT_EQ(validade, c.entregue ? psp->ValidadeToken : zyl::TDateTime());
  }
}

// DepoisAutenticar writes a new token and its expiry to the row at once. Given the token it
// already holds, it writes nothing and keeps the old expiry in memory, which the row altered to
// mexido detects.
TEST_F(TokenPSPTest, NewTokenIsWrittenAtOnceAndAnUnchangedOneIsNot) {
  auto psp = Completo(kPSPSicoob);
  psp->Token = "antigo";
  psp->Save();
  const zyl::TDateTime validade = zyl::IncHour(zyl::Now(), 1);
  psp->DepoisAutenticar("novo", validade);
  EXPECT_EQ(Scalar("SELECT Token FROM TPixPSP").AsString(), "novo");
  EXPECT_EQ(Scalar("SELECT ValidadeToken FROM TPixPSP").AsDateTime(), validade);

  Exec("UPDATE TPixPSP SET Token = 'mexido'");
  psp->DepoisAutenticar("novo", zyl::IncHour(zyl::Now(), 2));
  EXPECT_EQ(Scalar("SELECT Token FROM TPixPSP").AsString(), "mexido");
  EXPECT_EQ(psp->ValidadeToken, validade);
}

}  // namespace
}  // namespace vexa
