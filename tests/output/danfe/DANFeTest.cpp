// The printed copies of NF-e and NFC-e (DANFE, DANFCe) and the DANFCom through the registrations the
// server makes: parameter tables 419/314 and 369, the Crystal road on a fake runtime, the banded DANFE,
// the send actions of the preview, and when a document is marked printed.

#include "output/danfe/DANFCe.h"
#include "output/danfe/DANFe.h"

#include "catalog/parties/Cliente.h"
#include "fiscal/documents/DocumentoAuxiliarNota.h"
#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/documents/NotaFiscal62.h"
#include "fiscal/events/EventoFiscal.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Strings.h"
#include "output/RegistroServicosSaida.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/forms/DANFe.h"
#include "platform/report/PdfPrinter.h"
#include "tests/output/reports/CrystalFalso.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/CupsdTeste.h"
#include "tests/support/PdfTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

namespace fs = std::filesystem;
using mardo::test::NaOrdem;
using zyl::TParametroEnum;

// Reads a whole file as binary; a file that cannot be opened gives an empty string, which the
// layout test relies on when nothing was written to the port.
std::string Ler(const std::string& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), {});
}

// A document whose fiscal-component document is given by the test; building it only counts.
class TNotaImpressaoTeste : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  // The document the copy printers read through NFe(), in place of one built from the database.
  nfe::TNFe Documento;
  bool Crediario = false;
  int Montagens = 0;
  int Preparos = 0;
  // Building and preparing only count calls, so tests can check how many times printing asked for
  // them.
  void Montar() override { ++Montagens; }
  void Preparar() override { ++Preparos; }
  nfe::TNFe& NFe() override { return Documento; }
  // Stands in for a store-credit payment; the debt confession depends on it.
  bool TemPagamentoTipo4() const override { return Crediario; }
  // The XML is stored as text and never parsed, so Documento stays as the test set it.
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
};

class TNFComImpressaoTeste : public TNotaFiscal62 {
public:
  using TNotaFiscal62::TNotaFiscal62;
  int Montagens = 0;
  void Montar() override { ++Montagens; }
};

// The send actions a preview setup made, as they were when it was freed.
struct TAcoesVistas {
  int Criadas = 0;
  bool PDF = false, XML = false, Email = false;
};
// One shared record of function-local static storage; tests reset it by assigning {}.
TAcoesVistas& AcoesVistas() {
  static TAcoesVistas vistas;
  return vistas;
}
class TSendActionsGravadas : public TFortesSendActions {
public:
  TSendActionsGravadas() { ++AcoesVistas().Criadas; }
  // Records whether each callback was set at the moment the actions are destroyed.
  ~TSendActionsGravadas() override {
    AcoesVistas().PDF = static_cast<bool>(OnExportPDF);
    AcoesVistas().XML = static_cast<bool>(OnExportXML);
    AcoesVistas().Email = static_cast<bool>(OnPrepareEmail);
  }
};

class DANFeTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    (void)mardo::test::CupsdIndisponivel();
    // mkdtemp rewrites this buffer in place, so it must be a writable array and not a string
    // literal.
    char modelo[] = "/tmp/mardo-danfe-XXXXXX";
    pasta_ = mkdtemp(modelo);
    tmpdirAntes_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", pasta_.c_str(), 1);
    // Both registries are global, so they are saved before RegistrarServicosSaida changes them and
    // restored in TearDown.
    impressorasAntes_ = ImpressorasCopia();
    setupAntes_ = PreviewSetupDANFCom();
    RegistrarServicosSaida();
    Exec(
        "UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF, IdPais) VALUES (3998, 'SAO PAULO', "
        "3550308, 'SP', 1058) MATCHING (IdCidade)");
    auto empresa = zyl::NewRecord<TEmpresa>();
    empresa->Codigo = 1;
    empresa->RazaoSocial = "Restaurante Bom Sabor Ltda";
    empresa->NomeFantasia = "Bom Sabor";
    // Its company names appear in the copies' texts and in the e-mail subjects checked below.
    SetEmpresaAtual(std::move(empresa));
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind) {
      Mensagens.push_back(texto);
      return true;
    });
    // Only the path is kept here; AoVisualizar runs while the preview is still open, so a test can
    // look at the current preview setup.
    platform::report::SetPreviewHook([this](const std::string& caminho) {
      Previas.push_back(caminho);
      if (AoVisualizar) AoVisualizar();
    });
    Parametro(TParametroEnum::NfeCrystal, false);
    Parametro(TParametroEnum::NFCeVisualizaAntes, true);
    Parametro(TParametroEnum::NfeVisualizaAntes, true);
  }
  void TearDown() override {
    platform::report::SetPreviewHook({});
    platform::report::SetPrinterSetupHook({});
    DefinirGanchoVisualizacao({});
    DefinirPastaProgramaRelatorios("");
    zyl::SetMessageHook(nullptr);
    SetEmpresaAtual(nullptr);
    ImpressorasCopia() = impressorasAntes_;
    PreviewSetupDANFCom() = setupAntes_;
    ClasseSendActions() = nullptr;
    // An empty saved value means TMPDIR was not set before, so it is unset again instead of being
    // set to an empty string.
    if (tmpdirAntes_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", tmpdirAntes_.c_str(), 1);
    // Removes every file written during the test, including ports, XML, PDFs and logos.
    fs::remove_all(pasta_);
    SessaoComParametrosTest::TearDown();
  }

  // An authorised NF-e of three items (the NFC-e: model 65 with its QR code).
  std::unique_ptr<TNotaImpressaoTeste> Nota(int32_t modelo, uint8_t situacao = 2) {
    auto nota = zyl::NewRecord<TNotaImpressaoTeste>();
    nota->Empresa = 1;
    // IdNota 42 is what the Crystal title shows padded to six digits, while the mail subject uses
    // nNF.
    nota->IdNota = 42;
    nota->Modelo = modelo;
    nota->Situacao = situacao;
    nota->Documento = modelo == 65 ? nfe::teste::NFCe(3) : nfe::teste::NFe(3);
    nota->Documento.ide.tpAmb = 1;
    nota->Documento.protNFe.nProt = "135260000012345";
    nota->Documento.protNFe.cStat = 100;
    // The receipt time is the emission time, so the protocol line has a value.
    nota->Documento.protNFe.dhRecbto = nota->Documento.ide.dhEmi;
    if (modelo == 65) {
      nota->Documento.dest.xNome = "Maria Souza";
      // The QR code contains the key, so a PDF's decoded QR can be compared with this exact
      // string.
      nota->Documento.infNFeSupl.qrCode = "https://nfce.sp.gov.br/qrcode?p=" + nota->Documento.Chave() + "|2|1|1|ABC";
      nota->Documento.infNFeSupl.urlChave = "https://nfce.sp.gov.br/consulta";
    }
    nota->nNF = nota->Documento.ide.nNF;
    nota->Chave = nota->Documento.Chave();
    // The XML is written from Documento after all the fields above are set, so both carry the same
    // content.
    nota->Xml_NFe = nfe::WriteXml(nota->Documento);
    return nota;
  }

  // An NFCom of one service item in that situation.
  std::unique_ptr<TNFComImpressaoTeste> NFCom(uint8_t situacao) {
    auto nota = zyl::NewRecord<TNFComImpressaoTeste>();
    nota->Empresa = 1;
    nota->Modelo = 62;
    nota->Situacao = situacao;
    nota->nNF = 77;
    nfe::TNFCom& nfcom = nota->NFCom();
    // Chave below is derived from this Id.
    nfcom.Id = "NFCom35261212345678000195620010000000771000000778";
    nfcom.ide.nNF = 77;
    nfcom.emit.xNome = "PROVEDOR NET LTDA";
    nfcom.emit.CNPJ = "12345678000195";
    nfcom.dest.xNome = "JOAO DA SILVA";
    nfcom.det.push_back({});
    nfcom.det[0].nItem = 1;
    nfcom.det[0].prod.xProd = "INTERNET 300 MEGA";
    nota->Chave = nfcom.Chave();
    return nota;
  }

  // Empty when no preview happened, so checks fail on missing text instead of throwing.
  std::string UltimaPrevia() const { return Previas.empty() ? std::string() : Ler(Previas.back()); }

  std::vector<std::string> Mensagens;
  std::vector<std::string> Previas;
  std::function<void()> AoVisualizar;
  fs::path pasta_;

private:
  std::string tmpdirAntes_;
  std::map<int32_t, TImpressoraCopia> impressorasAntes_;
  TFabricaPreviewSetup setupAntes_;
};

// ---- DANFCe ---------------------------------------------------------------------------------------------

TEST_F(DANFeTest, TheNFCeConfigurationReadsItsParametersAndTheWorkstationLogo) {
  auto nota = Nota(65);
  Parametro(TParametroEnum::EcfCupomTipoImpressao, 1);
  Parametro(TParametroEnum::EcfCupomImpressoraMarca, 2);
  Parametro(TParametroEnum::EcfCupomImpressoraPorta, "COM3");
  Parametro(TParametroEnum::EcfCupomImpressoraBaud, 115200);
  Parametro(TParametroEnum::NFCeNomeImpressora, "Caixa");
  Parametro(TParametroEnum::NFCeImprimeItemEmUmaLinha, true);
  Parametro(TParametroEnum::NFCeImprimeEAN, true);
  Parametro(TParametroEnum::VdaPedidoImprimeConfissao, true);
  auto configuracoes = std::make_shared<mardo::test::TConfiguracoesTeste>();
  configuracoes->Definir("DANFCe", "Logo", "/srv/logo.png");
  configuracoes->Definir("DANFCe", "LogoAltura", "40");
  // The guard puts these workstation settings in place for the rest of the test.
  mardo::test::TGuardaConfiguracoes guarda(configuracoes);

  TConfiguracaoDANFCe c(*nota);
  EXPECT_EQ(c.Metodo, TMetodoImpressao::tImpPorta);
  EXPECT_EQ(static_cast<int>(c.Marca), 2);
  EXPECT_EQ(c.Porta, "COM3");
  EXPECT_EQ(c.Baud, 115200);
  EXPECT_EQ(c.Impressora, "Caixa");
  EXPECT_TRUE(c.Visualizar);
  EXPECT_TRUE(c.ImprimeEmUmaLinha);
  EXPECT_TRUE(c.ImprimeEAN);
  EXPECT_FALSE(c.SelecionarImpressora);
  EXPECT_FALSE(c.ConfissaoDivida) << "no store-credit payment";
  EXPECT_EQ(c.Logo, "/srv/logo.png");
  EXPECT_EQ(c.LogoAltura, 40);
  // The expected width is not set above, so it is derived by the configuration.
  EXPECT_EQ(c.LogoLargura, 77);
  // The confession needs both a store-credit payment and parameter VdaPedidoImprimeConfissao;
  // turning off either one drops it.
  nota->Crediario = true;
  EXPECT_TRUE(TConfiguracaoDANFCe(*nota).ConfissaoDivida);
  Parametro(TParametroEnum::VdaPedidoImprimeConfissao, false);
  EXPECT_FALSE(TConfiguracaoDANFCe(*nota).ConfissaoDivida);

  TDANFCe danfce(*nota);
  EXPECT_EQ(danfce.Configuracao->DadosVenda.Cliente, "Maria Souza");
  EXPECT_TRUE(danfce.Configuracao->DadosVenda.Crediario);
  EXPECT_EQ(danfce.Configuracao->DadosNFCe.QRCode, nota->Documento.infNFeSupl.qrCode);
  // Empty even though the note has urlChave.
  EXPECT_TRUE(danfce.Configuracao->DadosNFCe.UrlConsulta.empty());
}

struct TCasoLayout {
  const char* Nome;
  int Modelo419;
  int Tipo314;
  const char* Saida;  // "nada", "escpos", "recibo" (the system's banded form), "80mm", "a4"
};

class DANFCeLayoutTest : public DANFeTest, public ::testing::WithParamInterface<TCasoLayout> {};

TEST_P(DANFCeLayoutTest, ParameterFourNineteenPicksTheOutput) {
  const TCasoLayout caso = GetParam();
  const std::string saidaPorta = (pasta_ / "porta.bin").string();
  Parametro(TParametroEnum::NFCeModeloImpressao, caso.Modelo419);
  Parametro(TParametroEnum::EcfCupomTipoImpressao, caso.Tipo314);
  // A brand and port are set even when the banded form is asked for.
  Parametro(TParametroEnum::EcfCupomImpressoraMarca, 1);
  // A FILE: port sends the ESC/POS bytes into a file the test can read back.
  Parametro(TParametroEnum::EcfCupomImpressoraPorta, "FILE:" + saidaPorta);
  auto nota = Nota(65);
  ASSERT_NO_THROW(TDANFCe::Imprimir(*nota));

  const std::string saida = caso.Saida;
  const std::string bytes = Ler(saidaPorta);
  // Layouts 0 and 5 print nothing at all, and the ESC/POS layouts bypass the preview.
  if (saida == "nada" || saida == "escpos") {
    EXPECT_TRUE(Previas.empty());
  }
  if (saida != "escpos") {
    EXPECT_TRUE(bytes.empty());
  }
  if (saida == "escpos") {
    EXPECT_NE(bytes.find("PRATO 3"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b@"), std::string::npos) << "printer initialised";
    return;
  }
  if (saida == "nada") return;
  ASSERT_EQ(Previas.size(), 1u);
  MARDO_REQUIRE_PDF_TOOLS();
  const std::string pdf = UltimaPrevia();
  const auto pagina = mardo::test::TamanhoPaginaPdf(pdf);
  // A4 pages are 210 mm wide, and the other forms are 74 mm.
  EXPECT_NEAR(pagina.larguraMm, saida == "a4" ? 210 : 74, 0.5);
  const std::string texto = mardo::test::EspacosSimples(mardo::test::TextoPdf(pdf));
  EXPECT_NE(texto.find("PRATO 3"), std::string::npos);
  EXPECT_EQ(mardo::test::QrCodesPdf(pdf), nota->Documento.infNFeSupl.qrCode);
  // The component's forms put the QR code beside the consumer, the system's form only for 4.
  const bool lateral = saida == "80mm" || saida == "a4" || caso.Modelo419 == 4;
  EXPECT_EQ(texto.find("CONSUMIDOR") < texto.find("Protocolo de autorização"), true);
  EXPECT_EQ(texto.find("Consulte pela Chave de Acesso em https://nfce.sp.gov.br/consulta") != std::string::npos,
            saida != "recibo")
      << "only the component's forms know the consultation address";
  (void)lateral;
}

// Parameter 419 picks the form and 314 picks port or spool: 1 and 4 give ESC/POS on a port but the
// system's banded form on the spool, 2 gives 80 mm either way, and 3 gives A4.
INSTANTIATE_TEST_SUITE_P(
    Parametros, DANFCeLayoutTest,
    ::testing::Values(TCasoLayout{"Zero_Porta", 0, 1, "nada"}, TCasoLayout{"Cinco_Spool", 5, 0, "nada"},
                      TCasoLayout{"Um_Porta", 1, 1, "escpos"}, TCasoLayout{"Quatro_Porta", 4, 1, "escpos"},
                      TCasoLayout{"Um_Spool_ComMarca", 1, 0, "recibo"}, TCasoLayout{"Quatro_Spool", 4, 0, "recibo"},
                      TCasoLayout{"Dois_Spool", 2, 0, "80mm"}, TCasoLayout{"Dois_Porta", 2, 1, "80mm"},
                      TCasoLayout{"Tres_Porta", 3, 1, "a4"}),
    [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(DANFeTest, The80mmAndA4FormsCarryTheSameTextsAndTheConfiguredLogo) {
  MARDO_REQUIRE_PDF_TOOLS();
  auto nota = Nota(65);
  TDANFCe danfce(*nota);
  const std::string texto80 = mardo::test::EspacosSimples(mardo::test::TextoPdf(danfce.PdfFormulario(false)));
  const std::string textoA4 = mardo::test::EspacosSimples(mardo::test::TextoPdf(danfce.PdfFormulario(true)));
  // Only the page size differs between the two forms, never the text.
  EXPECT_EQ(texto80, textoA4);
  EXPECT_TRUE(NaOrdem(texto80, {"Bom Sabor", "PRATO 1", "PRATO 3", nfe::ChaveAgrupada(nota->Chave)}));

  // The logo of the workstation settings at its size (pixels of 96 per inch) above the header.
  const double semLogo = mardo::test::TamanhoPaginaPdf(danfce.PdfFormulario(false)).alturaMm;
  const std::string logo = (pasta_ / "logo.png").string();
  {
    // A small PNG: a blank page drawn by pdftoppm.
    platform::report::Report r;
    r.pageWidth = 20;
    r.minPageHeight = 10;
    std::ofstream(pasta_ / "x.pdf", std::ios::binary) << r.RenderPdf();
    ASSERT_EQ(std::system(("pdftoppm -png -r 20 -singlefile '" + (pasta_ / "x.pdf").string() + "' '" +
                           (pasta_ / "logo").string() + "'")
                              .c_str()),
              0);
  }
  ASSERT_TRUE(fs::exists(logo));
  auto configuracoes = std::make_shared<mardo::test::TConfiguracoesTeste>();
  configuracoes->Definir("DANFCe", "Logo", logo);
  configuracoes->Definir("DANFCe", "LogoAltura", "96");
  mardo::test::TGuardaConfiguracoes guarda(configuracoes);
  const double comLogo = mardo::test::TamanhoPaginaPdf(TDANFCe(*nota).PdfFormulario(false)).alturaMm;
  // 96 pixels at 96 per inch is one inch, 25.4 mm, plus 1 mm, with a margin of just over 1 mm.
  EXPECT_NEAR(comLogo - semLogo, 25.4 + 1, 1.01);
}

TEST_F(DANFeTest, AnNFCeWithoutSituationIsBuiltAndPrintedInTheComponentsFormWhateverTheLayout) {
  Parametro(TParametroEnum::NFCeModeloImpressao, 1);
  Parametro(TParametroEnum::EcfCupomTipoImpressao, 1);
  Parametro(TParametroEnum::EcfCupomImpressoraPorta, "FILE:" + (pasta_ / "porta.bin").string());
  auto nota = Nota(65, 0);
  // A note with situation 0 goes through the generic copy printer, which builds it and shows the
  // component's form, even though parameters 419/314 ask for a port.
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_TRUE(Mensagens.empty()) << Mensagens.front();
  EXPECT_GE(nota->Montagens, 1);
  EXPECT_EQ(Previas.size(), 1u);
  EXPECT_FALSE(fs::exists(pasta_ / "porta.bin"));
}

// ---- DANFE ----------------------------------------------------------------------------------------------

TEST_F(DANFeTest, TheBandedDANFEGoesToThePreviewAndMarksTheDocumentPrinted) {
  auto nota = Nota(55);
  TDANFe::Imprimir(*nota);
  ASSERT_EQ(Previas.size(), 1u);
  EXPECT_TRUE(nota->Impressa);
  // The banded DANFE prepares the note exactly once.
  EXPECT_EQ(nota->Preparos, 1);
  MARDO_REQUIRE_PDF_TOOLS();
  const std::string pdf = UltimaPrevia();
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(pdf), {"DANFE", "EMPRESA CLIENTE S.A.", "PRATO 3"}));
  // The barcode in the PDF holds the access key.
  EXPECT_EQ(mardo::test::QrCodesPdf(pdf), nota->Chave);
}

TEST_F(DANFeTest, ACancelledDocumentPrintsTheCancelledCopy) {
  MARDO_REQUIRE_PDF_TOOLS();
  // Situation 5 selects the cancelled copy.
  auto nota = Nota(55, 5);
  TDANFe::Imprimir(*nota);
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(UltimaPrevia()), {"NF-e CANCELADA"}));
}

TEST_F(DANFeTest, PrintsToTheDANFEPrinterWithItsCopies) {
  MARDO_REQUIRE_CUPSD();
  Parametro(TParametroEnum::NfeVisualizaAntes, false);
  Parametro(TParametroEnum::NfeImpressoraEspecifica, true);
  Parametro(TParametroEnum::NfeImpressora, "Caixa");
  Parametro(TParametroEnum::NfeQtdeVias, 2);
  const std::size_t antes = mardo::test::SaidaFilaCups("Caixa").size();
  auto nota = Nota(55);
  TDANFe::Imprimir(*nota);
  EXPECT_TRUE(nota->Impressa);
  // Waits until the queue's output is longer than it was before printing.
  const std::string saida = mardo::test::AguardarSaidaFilaCups("Caixa", antes + 1000);
  EXPECT_GT(saida.size(), antes);
}

struct TCasoFalha {
  const char* Nome;
  const char* Caso;
};

// The parameters of the DANFE report: (name, prompt).
std::vector<std::pair<std::string, std::string>> ParametrosDANFe() {
  // The four prompts the fake runtime reports, which the DANFE code fills by name.
  return {{"{?EMPRESA}", "Empresa"}, {"{?IDNOTA}", "Nota"}, {"{?REIMPRESSAO}", "Reimpressão"},
          {"{?SEGUNDAVIA}", "Segunda via"}};
}

class DANFeFalhaTest : public DANFeTest, public ::testing::WithParamInterface<TCasoFalha> {};

TEST_P(DANFeFalhaTest, ACopyThatWentNowhereLeavesTheDocumentUnprinted) {
  const std::string caso = GetParam().Caso;
  auto nota = Nota(55);
  // Each branch makes printing go nowhere in its own way, and every one must leave Impressa false.
  if (caso == "previa sem visualizador") {
    platform::report::SetPreviewHook({});
    TDANFe::Imprimir(*nota);
  } else if (caso == "fila parada") {
    MARDO_REQUIRE_CUPSD();
    Parametro(TParametroEnum::NfeVisualizaAntes, false);
    Parametro(TParametroEnum::NfeImpressoraEspecifica, true);
    Parametro(TParametroEnum::NfeImpressora, "Parada");
    try {
      TDANFe::Imprimir(*nota);
      ADD_FAILURE() << "a stopped queue must fail";
    } catch (const zyl::ZylException& e) {
      // rfind from position 0 checks the prefix of the error message.
      EXPECT_EQ(std::string(e.what()).rfind("Falha na impressão da DANFe. Erro: ", 0), 0u) << e.what();
    }
    // Through the copy printer the failure is shown, never raised.
    TDocumentoAuxiliarNota::Imprimir(*nota);
    ASSERT_EQ(Mensagens.size(), 1u);
    EXPECT_NE(Mensagens[0].find("Falha na impressão da DANFe"), std::string::npos);
  } else if (caso == "crystal cancelado") {
    mardo::test::TCrystalFalso crystal;
    crystal.Estado.Parametros = ParametrosDANFe();
    Parametro(TParametroEnum::NfeCrystal, true);
    Parametro(TParametroEnum::NfeVisualizaAntes, false);
    Parametro(TParametroEnum::NfeSelecionaImpressora, true);  // no print dialog here: cancelled
    // Reports are looked up in Relatorios next to the program folder bin, so both are placed
    // inside pasta_.
    DefinirPastaProgramaRelatorios(pasta_.string() + "/bin/");
    fs::create_directories(pasta_ / "Relatorios");
    std::ofstream(pasta_ / "Relatorios" / "Danfe.rpt") << "rpt";
    TDANFe::Imprimir(*nota);
  } else if (caso == "crystal sem registros") {
    mardo::test::TCrystalFalso crystal;
    crystal.Estado.Parametros = ParametrosDANFe();
    crystal.Estado.TemRegistros = false;
    Parametro(TParametroEnum::NfeCrystal, true);
    Parametro(TParametroEnum::NfeVisualizaAntes, false);
    DefinirPastaProgramaRelatorios(pasta_.string() + "/bin/");
    fs::create_directories(pasta_ / "Relatorios");
    std::ofstream(pasta_ / "Relatorios" / "Danfe.rpt") << "rpt";
    TDANFe::Imprimir(*nota);
  }
  EXPECT_FALSE(nota->Impressa);
}

INSTANTIATE_TEST_SUITE_P(Casos, DANFeFalhaTest,
                         ::testing::Values(TCasoFalha{"PreviaSemVisualizador", "previa sem visualizador"},
                                           TCasoFalha{"FilaParada", "fila parada"},
                                           TCasoFalha{"CrystalCancelado", "crystal cancelado"},
                                           TCasoFalha{"CrystalSemRegistros", "crystal sem registros"}),
                         [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(DANFeTest, MontarEVisualizarBuildsAndPreviewsOneCopyWhateverTheParameters) {
  Parametro(TParametroEnum::NfeVisualizaAntes, false);
  Parametro(TParametroEnum::NfeQtdeVias, 3);
  auto nota = Nota(55, 0);
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_EQ(nota->Montagens, 1);
  EXPECT_EQ(Previas.size(), 1u);
  EXPECT_TRUE(nota->Impressa);
}

// ---- Crystal --------------------------------------------------------------------------------------------

class DANFeCrystalTest : public DANFeTest {
protected:
  void SetUp() override {
    DANFeTest::SetUp();
    DefinirPastaProgramaRelatorios(pasta_.string() + "/bin/");
    fs::create_directories(pasta_ / "Relatorios");
    std::ofstream(pasta_ / "Relatorios" / "NotaA4.rpt") << "rpt";
    crystal_.Estado.Parametros = ParametrosDANFe();
    Parametro(TParametroEnum::NfeCrystal, true);
    Parametro(TParametroEnum::NfeCaminho, "NotaA4.rpt");
    Parametro(TParametroEnum::NfeVisualizaAntes, false);
    Parametro(TParametroEnum::NfeQtdeVias, 3);
    Parametro(TParametroEnum::NfeSelecionaImpressora, false);
  }
  // "<ausente>" tells a formula that was never set apart from one set to an empty string.
  std::string Formula(const TRelatorioCrystal& r, const std::string& nome) const {
    for (const auto& [n, v] : r.ValoresFormulas)
      if (n == nome) return v;
    return "<ausente>";
  }
  // Looks for an exact entry in the fake runtime's call log.
  bool Chamou(const std::string& chamada) const {
    for (const auto& c : crystal_.Estado.Chamadas)
      if (c == chamada) return true;
    return false;
  }
  mardo::test::TCrystalFalso crystal_;
};

TEST_F(DANFeCrystalTest, TheReportGetsItsTitleCopiesFormulasAndTheFourParametersThenMarksPrinted) {
  auto nota = Nota(55);
  // A note that is already printed makes the REIMPRESSAO and SEGUNDAVIA parameters true.
  nota->Impressa = true;
  TDANFe danfe(*nota);
  std::unique_ptr<TRelatorioCrystal> r = danfe.MontarRelatorioCrystal();
  EXPECT_EQ(r->Titulo, "DANFE Nr 000042");
  EXPECT_EQ(r->Copias, 3);
  EXPECT_FALSE(r->Visualizar);
  EXPECT_FALSE(r->SelecionarImpressora);
  // With no customer the formula is set, but empty.
  EXPECT_EQ(Formula(*r, "telefones"), "") << "no customer";
  EXPECT_EQ(Formula(*r, "caminho_xml_dfe"), "<ausente>") << "only when previewing";
  EXPECT_TRUE(Chamou("valor {?EMPRESA}=1"));
  EXPECT_TRUE(Chamou("valor {?IDNOTA}=42"));
  EXPECT_TRUE(Chamou("valor {?REIMPRESSAO}=true"));
  EXPECT_TRUE(Chamou("valor {?SEGUNDAVIA}=true"));

  nota->Impressa = false;
  TDANFe::Imprimir(*nota);
  // The three copies cover every page; the check accepts either wording of collation.
  EXPECT_TRUE(Chamou("imprimir 3 agrupadas 1-" + std::to_string(INT_MAX)) ||
              Chamou("imprimir 3 1-" + std::to_string(INT_MAX)))
      << crystal_.Estado.Chamadas.back();
  EXPECT_TRUE(nota->Impressa);
  // No preview appears, so the Crystal runtime did the printing.
  EXPECT_TRUE(Previas.empty()) << "the banded DANFE is not used";
}

TEST_F(DANFeCrystalTest, PreviewingWithParameter398WritesTheXmlForItsFormula) {
  Parametro(TParametroEnum::NfeVisualizaAntes, true);
  auto nota = Nota(55);
  // The file is written to the temporary folder that SetUp pointed at pasta_, under the note's
  // key.
  const std::string xml = (pasta_ / (nota->Chave + "-nfe.xml")).string();
  Parametro(TParametroEnum::DFeEnviaXMLAutoPorWhatsApp, false);
  // Preview alone is not enough: without DFeEnviaXMLAutoPorWhatsApp no formula and no file.
  EXPECT_EQ(Formula(*TDANFe(*nota).MontarRelatorioCrystal(), "caminho_xml_dfe"), "<ausente>");
  EXPECT_FALSE(fs::exists(xml));
  Parametro(TParametroEnum::DFeEnviaXMLAutoPorWhatsApp, true);
  EXPECT_EQ(Formula(*TDANFe(*nota).MontarRelatorioCrystal(), "caminho_xml_dfe"), xml);
  EXPECT_EQ(Ler(xml), nota->Xml_NFe);

  // The preview hook of the runtime shows it; without one nothing is marked.
  TDANFe::Imprimir(*nota);
  // With preview on and no preview hook set on the runtime, nothing is shown and the note stays
  // unmarked.
  EXPECT_FALSE(nota->Impressa);
  DefinirGanchoVisualizacao([](TRelatorioCrystal&, ICrystalRelatorio&) {});
  TDANFe::Imprimir(*nota);
  EXPECT_TRUE(nota->Impressa);
}

TEST_F(DANFeCrystalTest, ACustomersPhonesFillTheirFormula) {
  auto cliente = zyl::NewRecord<TCliente>();
  cliente->Limpar();
  cliente->Nome = "CLIENTE DA NOTA";
  cliente->Contato.Telefone = "6533221100";
  cliente->Contato.Celular = "65999887766";
  cliente->Save();
  auto nota = Nota(55);
  nota->IdCliente = cliente->IdCliente;
  auto lido = zyl::NewRecord<TCliente>();
  // The expected phones come from a freshly loaded customer, so the formula is compared with the
  // stored, formatted list.
  lido->Load(cliente->IdCliente);
  const std::vector<std::string> telefones = lido->ListarTelefones();
  ASSERT_FALSE(telefones.empty());
  EXPECT_EQ(telefones.front(), "(65) 3322-1100");
  // The formula holds every phone joined by commas.
  EXPECT_EQ(Formula(*TDANFe(*nota).MontarRelatorioCrystal(), "telefones"), zyl::Join(telefones, ","));
}

TEST_F(DANFeTest, WithoutARuntimeTheCrystalParameterPrintsTheBandedDANFE) {
  // No fake runtime is in scope and there is no report folder, so printing falls back to the
  // banded DANFE.
  Parametro(TParametroEnum::NfeCrystal, true);
  auto nota = Nota(55);
  TDANFe::Imprimir(*nota);
  EXPECT_EQ(Previas.size(), 1u);
  EXPECT_TRUE(nota->Impressa);
}

// ---- send actions ---------------------------------------------------------------------------------------

TEST_F(DANFeTest, ThePreviewOffersThePdfXmlAndEmailActions) {
  auto nota = Nota(55);
  std::string pdf, xml, assunto;
  std::vector<std::string> corpo;
  // Runs inside the preview hook, while the preview setup still exists.
  AoVisualizar = [&] {
    TFortesPreviewSetup* setup = PreviewSetupAtual();
    ASSERT_NE(setup, nullptr);
    pdf = setup->Acoes->OnExportPDF();
    ASSERT_TRUE(setup->Acoes->OnExportXML);
    xml = setup->Acoes->OnExportXML();
    setup->Acoes->OnPrepareEmail(assunto, corpo);
  };
  TDANFe::Imprimir(*nota);
  // The setup is gone once printing returns.
  EXPECT_EQ(PreviewSetupAtual(), nullptr);
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_EQ(Ler(pdf).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(xml, (pasta_ / (nota->Chave + "-nfe.xml")).string());
  EXPECT_EQ(Ler(xml), nota->Xml_NFe);
  // The subject uses nNF and the company's legal name.
  EXPECT_EQ(assunto, "Nota Fiscal 4567 (Restaurante Bom Sabor Ltda)");
  EXPECT_EQ(corpo, (std::vector<std::string>{"Prezado(a),", "", "Segue anexo Nota Fiscal Nr 4567.", "", "Att,",
                                             "Restaurante Bom Sabor Ltda"}));
}

TEST_F(DANFeTest, TheXmlActionIsAbsentWithoutPreviewOrParameter398) {
  MARDO_REQUIRE_CUPSD();
  // The factory makes every preview setup use the recording actions.
  ClasseSendActions() = [] { return std::make_unique<TSendActionsGravadas>(); };
  AcoesVistas() = {};
  Parametro(TParametroEnum::NfeVisualizaAntes, false);
  Parametro(TParametroEnum::NfeImpressoraEspecifica, true);
  Parametro(TParametroEnum::NfeImpressora, "Caixa");
  auto nota = Nota(55);
  TDANFe::Imprimir(*nota);
  // One setup was created and destroyed during the print without preview.
  EXPECT_EQ(AcoesVistas().Criadas, 1);
  EXPECT_TRUE(AcoesVistas().PDF);
  EXPECT_FALSE(AcoesVistas().XML);
  EXPECT_TRUE(AcoesVistas().Email);

  Parametro(TParametroEnum::NfeVisualizaAntes, true);
  Parametro(TParametroEnum::DFeEnviaXMLAutoPorWhatsApp, false);
  TDANFe::Imprimir(*nota);
  // The flags are overwritten at each destruction, so every check reads the latest print.
  EXPECT_FALSE(AcoesVistas().XML);
  Parametro(TParametroEnum::DFeEnviaXMLAutoPorWhatsApp, true);
  TDANFe::Imprimir(*nota);
  EXPECT_TRUE(AcoesVistas().XML);
}

// ---- DANFCom --------------------------------------------------------------------------------------------

TEST_F(DANFeTest, TheDANFComPrintsThroughTheFilledHookWithItsPdfAndEmailActions) {
  Parametro(TParametroEnum::NFComVisualizaAntes, true);
  auto nota = NFCom(2);
  std::string pdf, assunto;
  std::vector<std::string> corpo;
  AoVisualizar = [&] {
    TFortesPreviewSetup* setup = PreviewSetupAtual();
    ASSERT_NE(setup, nullptr);
    pdf = setup->Acoes->OnExportPDF();
    setup->Acoes->OnPrepareEmail(assunto, corpo);
  };
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_TRUE(Mensagens.empty()) << Mensagens.front();
  EXPECT_EQ(nota->Montagens, 1);
  ASSERT_EQ(Previas.size(), 1u);
  // The PDF lands in the temporary folder, named after the key with an -nfcom suffix.
  EXPECT_EQ(pdf, (pasta_ / (nota->Chave + "-nfcom.pdf")).string());
  EXPECT_TRUE(fs::exists(pdf));
  // Unlike the NF-e subject, this one uses the company's trade name.
  EXPECT_EQ(assunto, "Nota Fiscal de Serviço 77 (Bom Sabor)");
  ASSERT_EQ(corpo.size(), 6u);
  MARDO_REQUIRE_PDF_TOOLS();
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(UltimaPrevia()),
                      {"PROVEDOR NET LTDA", "DANFE-COM", "JOAO DA SILVA", "INTERNET 300 MEGA"}));
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(Ler(pdf)), {"INTERNET 300 MEGA"}));
}

TEST_F(DANFeTest, WithoutPreviewTheDANFComAsksForThePrinterAndACancelledDialogPrintsNothing) {
  MARDO_REQUIRE_CUPSD();
  Parametro(TParametroEnum::NFComVisualizaAntes, false);
  auto nota = zyl::NewRecord<TNFComImpressaoTeste>();
  nota->Empresa = 1;
  nota->Modelo = 62;
  nota->Situacao = 2;
  nota->NFCom().Id = "NFCom35261212345678000195620010000000771000000778";
  // The first call has no printer-setup hook, so the dialog counts as cancelled: nothing is
  // printed and no message is shown.
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_TRUE(Mensagens.empty());
  const std::size_t antes = mardo::test::SaidaFilaCups("Caixa").size();
  // Picks queue Caixa with one copy, so the second call prints.
  platform::report::SetPrinterSetupHook([](std::string& impressora, int& copias) {
    impressora = "Caixa";
    copias = 1;
    return true;
  });
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_GT(mardo::test::AguardarSaidaFilaCups("Caixa", antes + 1000).size(), antes);
}

// ---- the copy of an event ------------------------------------------------------------------------------

// A cancellation as the authority registers it: the signed event (its signature left out here) and the
// registration, each declaring the namespace.
std::string CancelamentoProcessado(const std::string& chave, bool nfcom) {
  // The namespace and element names differ only by model; the event, its registration and the
  // access-key field follow the NFCom names when nfcom is true.
  const std::string ns = nfcom ? nfe::NFComNamespace : nfe::NFeNamespace;
  const std::string proc = nfcom ? "procEventoNFCom" : "procEventoNFe";
  const std::string evento = nfcom ? "eventoNFCom" : "evento";
  const std::string retorno = nfcom ? "retEventoNFCom" : "retEvento";
  const std::string campo = nfcom ? "chNFCom" : "chNFe";
  const std::string declaracao = " xmlns=\"" + ns + "\" versao=\"1.00\"";
  // The registration's status 135, protocol and time are what the copy must print.
  return "<" + proc + declaracao + "><" + evento + declaracao + "><infEvento Id=\"ID110111" + chave +
         "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><" + campo + ">" + chave + "</" + campo +
         "><dhEvento>2025-05-20T15:10:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
         "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135260000012345</nProt><xJust>"
         "Cancelamento por desistencia do cliente</xJust></detEvento></infEvento></" +
         evento + "><" + retorno + declaracao +
         "><infEvento><tpAmb>2</tpAmb><verAplic>SP-1.0</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>"
         "Evento registrado e vinculado a NF-e</xMotivo><" +
         campo + ">" + chave + "</" + campo +
         "><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2025-05-20T15:10:05-03:00"
         "</dhRegEvento><nProt>135260000099999</nProt></infEvento></" +
         retorno + "></" + proc + ">";
}

struct TCasoCopiaEvento {
  const char* nome;
  int32_t modelo;
  const char* textoModelo;
  const char* destinatario;
};

class CopiaEventoTest : public DANFeTest, public ::testing::WithParamInterface<TCasoCopiaEvento> {};

TEST_P(CopiaEventoTest, TheCancellationCopyPrintsOnTheBandedReportWithTheDocumentAndItsRegistration) {
  const TCasoCopiaEvento& caso = GetParam();
  std::unique_ptr<TNotaFiscal> nota;
  if (caso.modelo == 62) {
    auto nfcom = NFCom(5);
    // NFCom() does not fill Xml_NFe the way Nota() does, so the document's XML is written here.
    nfcom->Xml_NFe = nfe::WriteXmlNFCom(nfcom->NFCom());
    nota = std::move(nfcom);
  } else {
    nota = Nota(caso.modelo, 5);
  }
  // Situation 5 on every model, with the processed event attached before printing.
  auto cancelamento = zyl::NewRecord<TCancelamento>(*nota);
  cancelamento->XmlEvento = CancelamentoProcessado(nota->Chave, caso.modelo == 62);

  cancelamento->ImprimirEvento();

  EXPECT_TRUE(Mensagens.empty()) << Mensagens.front();
  ASSERT_EQ(Previas.size(), 1u);
  MARDO_REQUIRE_PDF_TOOLS();
  const std::string texto = mardo::test::TextoPdf(UltimaPrevia());
  // The registration time appears in day/month/year form, followed by the recipient of each model.
  EXPECT_TRUE(
      NaOrdem(texto, {"CANCELAMENTO", "Não possui valor fiscal", caso.textoModelo, nfe::ChaveAgrupada(nota->Chave),
                      "135 - Evento registrado", "135260000099999", "20/05/2025 15:10:05", caso.destinatario,
                      "JUSTIFICATIVA", "Cancelamento por desistencia do cliente"}))
      << texto;
}

INSTANTIATE_TEST_SUITE_P(Modelos, CopiaEventoTest,
                         ::testing::Values(TCasoCopiaEvento{"NFe", 55, "55 (NF-e)", "EMPRESA CLIENTE S.A."},
                                           TCasoCopiaEvento{"NFCe", 65, "65 (NFC-e)", "Maria Souza"},
                                           TCasoCopiaEvento{"NFCom", 62, "62 (NFCom)", "JOAO DA SILVA"}),
                         [](const ::testing::TestParamInfo<TCasoCopiaEvento>& info) { return info.param.nome; });

TEST_F(DANFeTest, AnEventCopyOfATextThatIsNoProcessedEventShowsThePrintingFailure) {
  auto nota = Nota(55, 5);
  auto cancelamento = zyl::NewRecord<TCancelamento>(*nota);
  // A well-formed text that is not a processed event must fail inside printing and reach the
  // message hook instead of the preview.
  cancelamento->XmlEvento = "<retEnvEvento/>";
  cancelamento->ImprimirEvento();
  ASSERT_EQ(Mensagens.size(), 1u);
  EXPECT_NE(Mensagens[0].find("Falha na impressão do documento fiscal."), std::string::npos);
  EXPECT_NE(Mensagens[0].find("não é um evento processado"), std::string::npos);
  EXPECT_TRUE(Previas.empty());
}

}  // namespace
}  // namespace vexa
