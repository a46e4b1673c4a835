/*
 * Tests how TDFeConfiguracoes builds fiscal-document settings from session parameters, the
 * settings store and a demo database. It also tests how the NF-e and NFCom components it hands out
 * pick certificates, folders, layouts and QR-code URLs. SetUp installs a fresh session, parameter
 * set and settings store as globals, and TearDown removes them. Each test also gets its own
 * temporary folder, while the database is built once per suite. Certificates come from a test
 * authority written out as PFX files, and several checks make sure that tokens and passwords stay
 * out of log texts and error messages.
 */
#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/taxes/TributacaoItem.h"
#include "fiscal/documents/DocumentoFiscal.h"
#include "fiscal/participants/DFeConfiguracoes.h"
#include "fiscal/participants/DFeParticipante.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vexa {
namespace {

using zyl::TParametroEnum;
namespace fs = std::filesystem;

// A function-local static, so the test authority is created once on first use and shared by every
// test; GravarPfx issues its certificates from it.
const mardo::test::TAutoridadeTeste& Autoridade() {
  static const mardo::test::TAutoridadeTeste ca("dfe");
  return ca;
}

// The demo restaurant (company 1 in São Paulo) with the session's parameters in memory.
class DFeConfiguracoesTest : public testing::Test {
public:
  static void SetUpTestSuite() {
    // Built once for the suite, not per test, and released in TearDownTestSuite.
    db_ = std::make_unique<mardo::test::TThreadDatabase>(mardo::test::FreshDatabase(mardo::test::DemoScript()));
  }
  static void TearDownTestSuite() { db_.reset(); }

protected:
  void SetUp() override {
    sessao_ = std::make_shared<mardo::test::TSessaoTeste>();
    zyl::SetSessaoAtiva(sessao_);
    parametros_ = std::make_shared<zyl::TParametros>(1, 7);
    // Parametro changes values on this object, so each test starts from the values loaded here and
    // its changes end with it.
    zyl::SetParametrosSessao(parametros_);
    // Named after the running test and wiped first, so a certificate search in its certificados
    // folder cannot find files from an earlier run or another test.
    pasta_ = mardo::test::TempDir() + "/dfe-" + testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(pasta_);
    fs::create_directories(pasta_ + "/certificados");
    configuracoesTeste_ = std::make_shared<mardo::test::TConfiguracoesTeste>();
    configuracoesTeste_->Definir("Fiscal", "PastaCertificados", pasta_ + "/certificados");
    // DemoCompanyConfiguration expects c.UrlQrCode to return the value stored under this key, with
    // UF SP and environment 2.
    configuracoesTeste_->Definir("NFCe", "UrlQrCode_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    configuracoesTeste_->Definir("NFCe", "UrlConsulta_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    zyl::SetSettingsStore(configuracoesTeste_);
  }
  void TearDown() override {
    // Clears the globals in reverse order of SetUp, so a later test never sees this test's
    // settings, parameters or session.
    zyl::SetSettingsStore(nullptr);
    zyl::SetParametrosSessao(nullptr);
    zyl::SetSessaoAtiva(nullptr);
  }

  // Takes effect for any TDFeConfiguracoes constructed afterwards. Layout310IsRefusedAtLoad
  // changes a parameter between two constructions and gets different outcomes.
  void Parametro(TParametroEnum numero, const zyl::Variant& valor) {
    parametros_->GetParametro(numero)->SetValor(valor);
  }

  // A PFX of a new certificate written into the folder; its serial.
  std::string GravarPfx(const std::string& arquivo, const std::string& senha, bool legado = false) {
    // Every call issues a certificate with the same subject, so two files written this way differ
    // by serial, which SerialWinsOverThePfxFileAndPicksItsCertificate asserts.
    auto certificado = Autoridade().Cliente("CANTINA BELLA:12345678000195");
    std::ofstream(arquivo, std::ios::binary) << Autoridade().Pfx(certificado, senha, legado);
    // The serial is what DFeCertificadoSerie must hold to select this certificate.
    return certificado.Serial;
  }

  std::shared_ptr<mardo::test::TSessaoTeste> sessao_;
  std::shared_ptr<zyl::TParametros> parametros_;
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoesTeste_;
  std::string pasta_;

private:
  static inline std::unique_ptr<mardo::test::TThreadDatabase> db_;
};

TEST_F(DFeConfiguracoesTest, DemoCompanyConfiguration) {
  Parametro(TParametroEnum::NfeIdToken, 2);
  Parametro(TParametroEnum::NfeToken, std::string("SEGREDO-CSC"));
  Parametro(TParametroEnum::DFeArquivoPFX, pasta_ + "/empresa.pfx");
  Parametro(TParametroEnum::DFeCertificadoSenha, std::string("senha-do-pfx"));
  // Model 65 is the NFC-e, whose component carries the CSC id, token and QR-code URL checked
  // below.
  TDFeConfiguracoes configuracao(1, 65);
  // Assigned after construction, yet the subfolders are found under it after ComponenteNFe. The
  // tree therefore follows the PastaSalvar value in place when the component is requested.
  configuracao.PastaSalvar = pasta_ + "/NFe";

  EXPECT_EQ(configuracao.NomeEmpresa, "Cantina Bella Restaurante Ltda");
  EXPECT_EQ(configuracao.Emitente().CnpjCpf(), "12345678000195");
  EXPECT_EQ(configuracao.Emitente().Endereco().GetUF(), "SP");
  EXPECT_EQ(configuracao.Emitente().Endereco().GetCodigoMunicipio(), 3550308);
  EXPECT_EQ(nfe::CodigoCRT(configuracao.Emitente().CRT), "1");
  EXPECT_EQ(configuracao.VersaoLayout, "4.00");
  EXPECT_EQ(configuracao.Ambiente, 2);
  EXPECT_EQ(configuracao.Impressao.TipoImpressao, 4);

  nfe::TComponenteNFe& componente = configuracao.ComponenteNFe();
  const nfe::TConfiguracaoNFe& c = componente.Configuracao;
  EXPECT_EQ(c.Modelo, nfe::TModeloDF::moNFCe);
  EXPECT_EQ(c.UF, "SP");
  EXPECT_EQ(c.tpAmb, 2);
  // The numeric CSC id parameter 2 comes back as the text "2".
  EXPECT_EQ(c.Csc.Id, "2");
  EXPECT_EQ(c.Csc.Token, "SEGREDO-CSC");
  EXPECT_EQ(c.VersaoQrCode, 2);
  // ComponenteNFe succeeds although empresa.pfx was never written; only the Certificado call below
  // fails on it.
  EXPECT_EQ(c.ArquivoPFX, pasta_ + "/empresa.pfx");
  EXPECT_EQ(c.UrlQrCode, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
  EXPECT_EQ(c.PastaSchemas, PastaSchemas() + "/NFe");
  for (const char* pasta : {"Eventos", "Inutilizadas", "NotasEletronicas", "Arquivos/Gerados", "Arquivos/Assinados",
                            "Arquivos/Validados", "Arquivos/Enviados"})
    EXPECT_TRUE(fs::is_directory(configuracao.PastaSalvar + "/" + pasta)) << pasta;

  // The secrets stay out of the texts meant for logs.
  for (const std::string& texto : {configuracao.ToString(), c.ToString()}) {
    EXPECT_EQ(texto.find("SEGREDO-CSC"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("senha-do-pfx"), std::string::npos) << texto;
  }
  // A missing file names itself, never the password.
  try {
    componente.Certificado();
    FAIL();
  } catch (const nfe::ENFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo do certificado não encontrado: " + pasta_ + "/empresa.pfx");
  }
}

TEST_F(DFeConfiguracoesTest, Layout310IsRefusedAtLoad) {
  // Parameter 412 governs model 55 and is checked in the constructor, so FAIL marks a constructor
  // that returned.
  Parametro(TParametroEnum::NfeVersao, 3.1);
  try {
    TDFeConfiguracoes configuracao(1, 55);
    FAIL();
  } catch (const EErroNotaFiscal& e) {
    EXPECT_STREQ(e.what(),
                 "O leiaute 3.10 da NF-e não é mais aceito pela SEFAZ. Configure a versão 4.00 (parâmetro 412).");
  }
  // 413 rules the NFC-e: 412 at 3.10 does not stop it.
  EXPECT_EQ(TDFeConfiguracoes(1, 65).VersaoLayout, "4.00");
  Parametro(TParametroEnum::NfceVersao, 3.1);
  // With 413 at 3.10 as well, the NFC-e is refused in the same way.
  EXPECT_THROW(TDFeConfiguracoes(1, 65), EErroNotaFiscal);
}

TEST_F(DFeConfiguracoesTest, SerialWinsOverThePfxFileAndPicksItsCertificate) {
  // The wanted certificate sits beside another certificate and a text file, so it is found only by
  // matching its serial, not by taking whichever file comes first.
  std::string outro = GravarPfx(pasta_ + "/certificados/a-outro.pfx", "s3nha");
  std::string serie = GravarPfx(pasta_ + "/certificados/b-empresa.pfx", "s3nha", true);  // a legacy export
  std::ofstream(pasta_ + "/certificados/leia-me.txt") << "not a certificate";
  ASSERT_NE(outro, serie);
  Parametro(TParametroEnum::DFeCertificadoSerie, serie);
  // A path that does not exist: the serial must take precedence for this test to pass.
  Parametro(TParametroEnum::DFeArquivoPFX, pasta_ + "/nao-usado.pfx");
  Parametro(TParametroEnum::DFeCertificadoSenha, std::string("s3nha"));
  TDFeConfiguracoes configuracao(1, 55);
  // Turned off in tests that do not check the save folders.
  configuracao.Salvar = false;

  nfe::TComponenteNFe& componente = configuracao.ComponenteNFe();
  // When a serial is set, ArquivoPFX is left empty even though a path was configured.
  EXPECT_EQ(componente.Configuracao.ArquivoPFX, "");
  EXPECT_EQ(componente.Certificado().Serie, serie);

  // A serial that no file holds: the message names the serial and the folder searched, and omits
  // the password.
  Parametro(TParametroEnum::DFeCertificadoSerie, std::string("0ABCDEF"));
  TDFeConfiguracoes semCertificado(1, 55);
  semCertificado.Salvar = false;
  try {
    semCertificado.ComponenteNFe().Certificado();
    FAIL();
  } catch (const nfe::ENFeException& e) {
    EXPECT_EQ(std::string(e.what()),
              "Certificado digital de série 0ABCDEF não encontrado em " + pasta_ + "/certificados");
  }
}

TEST_F(DFeConfiguracoesTest, AWrongPasswordIsReportedWithoutIt) {
  // Written with one password and configured with another, so loading fails; the message names
  // only the file.
  GravarPfx(pasta_ + "/empresa.pfx", "certa");
  Parametro(TParametroEnum::DFeArquivoPFX, pasta_ + "/empresa.pfx");
  Parametro(TParametroEnum::DFeCertificadoSenha, std::string("errada-123"));
  TDFeConfiguracoes configuracao(1, 55);
  configuracao.Salvar = false;
  try {
    configuracao.ComponenteNFe().Certificado();
    FAIL();
  } catch (const nfe::ENFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Certificado digital inválido ou senha incorreta: " + pasta_ + "/empresa.pfx");
  }
}

// Model 62 gets the NFCom component: the shared settings without CSC nor voided-numbers folder, its
// layout, schemas under the save folder when the program has none, the same certificate rules; each
// model keeps to its own component.
TEST_F(DFeConfiguracoesTest, NFComComponentTakesTheSharedSettings) {
  std::string serie = GravarPfx(pasta_ + "/certificados/empresa.pfx", "s3nha");
  Parametro(TParametroEnum::DFeCertificadoSerie, serie);
  Parametro(TParametroEnum::DFeCertificadoSenha, std::string("s3nha"));
  Parametro(TParametroEnum::NfeIdToken, 2);
  Parametro(TParametroEnum::NfeToken, std::string("SEGREDO-CSC"));
  // A configured schema folder without the NFCom schema: the save folder's is the last resort.
  configuracoesTeste_->Definir("Fiscal", "PastaSchemas", pasta_);
  // Model 62 is the NFCom, whose layout is 1.00 rather than the NF-e's 4.00.
  TDFeConfiguracoes configuracao(1, 62);
  // Set after construction, so the schema fallback below follows this folder.
  configuracao.PastaSalvar = pasta_ + "/NFe";
  EXPECT_EQ(configuracao.VersaoLayout, "1.00");

  nfe::TComponenteNFCom& componente = configuracao.ComponenteNFCom();
  const nfe::TConfiguracaoNFCom& c = componente.Configuracao;
  EXPECT_EQ(c.Versao, "1.00");
  EXPECT_EQ(c.UF, "SP");
  EXPECT_EQ(c.tpAmb, 2);
  EXPECT_TRUE(c.ValidarDigest);
  EXPECT_EQ(c.TimeOutMs, 5000);
  EXPECT_EQ(c.PastaSchemas, configuracao.PastaSalvar + "/Schemas");
  EXPECT_EQ(componente.Certificado().Serie, serie);
  // The NF-e tree without Inutilizadas, which the check below confirms is not created.
  for (const char* pasta : {"Eventos", "NotasEletronicas", "Arquivos/Gerados", "Arquivos/Assinados",
                            "Arquivos/Validados", "Arquivos/Enviados"})
    EXPECT_TRUE(fs::is_directory(configuracao.PastaSalvar + "/" + pasta)) << pasta;
  EXPECT_FALSE(fs::exists(configuracao.PastaSalvar + "/Inutilizadas"));
  EXPECT_EQ(c.ToString().find("SEGREDO-CSC"), std::string::npos);
  EXPECT_EQ(c.ToString().find("s3nha"), std::string::npos);

  // Each accessor checks the model first and throws EErroNotaFiscal, naming both models when they
  // differ.
  try {
    configuracao.ComponenteNFe();
    FAIL();
  } catch (const EErroNotaFiscal& e) {
    EXPECT_STREQ(e.what(), "A NFCom (modelo 62) não usa o componente da NF-e");
  }
  TDFeConfiguracoes nfce(1, 65);
  nfce.Salvar = false;
  try {
    nfce.ComponenteNFCom();
    FAIL();
  } catch (const EErroNotaFiscal& e) {
    EXPECT_STREQ(e.what(), "O componente NFCom é do modelo 62; esta configuração é do modelo 65");
  }
}

// The component end to end: an NFC-e of the demo company signed with its PFX, valid, with its QR code;
// then the authority's digest checked whoever the user is.
TEST_F(DFeConfiguracoesTest, NFCeSignedValidatedWithQrCodeAndDigestCheckedForEveryUser) {
  GravarPfx(pasta_ + "/empresa.pfx", "s3nha");
  Parametro(TParametroEnum::DFeArquivoPFX, pasta_ + "/empresa.pfx");
  Parametro(TParametroEnum::DFeCertificadoSenha, std::string("s3nha"));
  Parametro(TParametroEnum::NfeIdToken, 1);
  Parametro(TParametroEnum::NfeToken, std::string("0123456789ABCDEF"));
  // Even for this login, ValidarDigest is on.
  sessao_->Login = "ADMINISTRADOR";
  TDFeConfiguracoes configuracao(1, 65);
  configuracao.Salvar = false;
  nfe::TComponenteNFe& componente = configuracao.ComponenteNFe();
  EXPECT_TRUE(componente.Configuracao.ValidarDigest);

  componente.Notas.push_back(nfe::teste::NFCe(3));
  // An empty text means the business rules passed.
  EXPECT_EQ(componente.ValidarRegrasNegocio(), "");
  componente.Assinar();
  std::string qrCode = componente.QrCodeTexto();
  // rfind from position 0 matches only at the start, so this checks that the text begins with the
  // URL, the access key and the fixed fields, leaving whatever follows free.
  EXPECT_EQ(
      qrCode.rfind("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + componente.Notas[0].Chave() + "|2|2|1|",
                   0),
      0u);
  EXPECT_NO_THROW(componente.Validar());
  std::string erro;
  // Checks the signature in the XML generated after Assinar.
  EXPECT_TRUE(nfe::VerifyXml(componente.GerarXML(), erro)) << erro;

  nfe::TNFe& nota = componente.Notas[0];
  nota.protNFe.cStat = 100;
  // A protocol with status 100 whose digest is that of the current XML, so DigestConfere must
  // agree.
  nota.protNFe.digVal = nfe::DigestValue(componente.GerarXML());
  EXPECT_TRUE(componente.DigestConfere());
  nota.protNFe.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";  // another document's protocol
  EXPECT_FALSE(componente.DigestConfere());
}

// What the catalogue takes from a read NF-e: the recipient as a customer, an item's taxes as written.
TEST_F(DFeConfiguracoesTest, ReadDocumentFeedsTheCatalogue) {
  nfe::TNFe nota = nfe::teste::NFe(2);
  nota.dest.EnderDest.cMun = 3550308;
  nota.dest.EnderDest.xMun = "SAO PAULO";
  nota.dest.EnderDest.UF = "SP";
  // Switches the second item from CSOSN to CST 00 with full ICMS: 3 × 18% gives the 0.54 in vICMS.
  nota.det[1].Imposto.ICMS.CSOSN = nfe::TCSOSNIcms::csosnVazio;
  nota.det[1].Imposto.ICMS.CST = nfe::TCSTIcms::cst00;
  nota.det[1].Imposto.ICMS.vBC = 3;
  nota.det[1].Imposto.ICMS.pICMS = 18;
  nota.det[1].Imposto.ICMS.vICMS = 0.54;
  nota.det[1].Prod.vOutro = 0.25;
  // Written and read back, so the catalogue works from parsed XML, as it would from a received
  // file.
  nfe::TNFe lida = nfe::ReadXml(nfe::WriteXml(nota));

  std::unique_ptr<TCliente> cliente = TCliente::CreateDeDestinatarioNFe(lida.dest);
  EXPECT_EQ(cliente->Nome, "EMPRESA CLIENTE S.A.");
  EXPECT_EQ(cliente->CpfCnpj, "99.888.777/0001-14");
  EXPECT_EQ(cliente->IE, "12345678");
  EXPECT_EQ(cliente->EnderecoPrincipal().Endereco, "AV ATLANTICA");
  // The municipality code is turned into the demo database's own city id, not kept as the code.
  EXPECT_EQ(cliente->EnderecoPrincipal().GetIdCidade(), 3998);

  // Company data is installed only around CarregarDoItemNFe and cleared right after, so it does
  // not leak into later tests.
  SetDadosEmpresaAtual(TDadosEmpresaAtual{});
  std::unique_ptr<TTributacaoItem> tributacao = zyl::NewRecord<TTributacaoItem>();
  tributacao->CarregarDoItemNFe(lida.det[1]);
  SetDadosEmpresaAtual(std::nullopt);
  // Compared with the note before writing, so every tax field must survive the XML round trip.
  EXPECT_EQ(tributacao->Imposto, nota.det[1].Imposto);
  EXPECT_EQ(tributacao->RegTrib, nfe::TRegTrib::RTRegimeNormal);
  EXPECT_EQ(tributacao->CFOP, "6102");
  // vOutro becomes Outras as Currency, 0.25.
  EXPECT_EQ(tributacao->Outras, zyl::Currency::FromDouble(0.25));
}

// The schema folder is looked up from the program's folder: its parent's Schemas wins when
// present, then the configured folder, and failing both, the parent's Schemas path is returned
// anyway.
TEST(PastaSchemasTest, ProgramsOwnFolderElseTheSetting) {
  std::string base = mardo::test::TempDir() + "/pastas-schemas";
  fs::remove_all(base);
  fs::create_directories(base + "/bin");
  auto configuracoes = std::make_shared<mardo::test::TConfiguracoesTeste>();
  configuracoes->Definir("Fiscal", "PastaSchemas", base + "/configurada");
  zyl::SetSettingsStore(configuracoes);

  // Neither exists: the program's own path, expanded.
  EXPECT_EQ(PastaSchemas(base + "/bin/"), base + "/Schemas");
  fs::create_directories(base + "/configurada");
  // Only the configured folder exists, so it is chosen.
  EXPECT_EQ(PastaSchemas(base + "/bin/"), base + "/configurada");
  fs::create_directories(base + "/Schemas");
  // Once both exist, the program's own folder wins.
  EXPECT_EQ(PastaSchemas(base + "/bin/"), base + "/Schemas");
  // There is no fixture here, so the store is cleared by hand; EXPECT failures do not return
  // early, so this line still runs.
  zyl::SetSettingsStore(nullptr);
}

}  // namespace
}  // namespace vexa
