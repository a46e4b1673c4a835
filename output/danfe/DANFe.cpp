/*
 * Prints fiscal documents as PDFs. TDANFeFortes renders an NF-e, or for model 65 the NFC-e form,
 * and sends it through EnviarCopiaPdf, which either saves a temporary PDF for a preview or prints
 * it. TDANFe chooses between a Crystal Reports report and that banded path by parameter and by
 * runtime availability, and marks the document printed when a copy went out. A thread-local
 * pointer lets the preview hook reach the running print's TFortesPreviewSetup through
 * PreviewSetupAtual, and only during the preview call. RegistrarImpressorasCopia installs handlers
 * for models 55, 65 and 62 in the printed-copy table.
 */
#include "output/danfe/DANFe.h"

#include "catalog/parties/Cliente.h"
#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/documents/NotaFiscal62.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "output/danfe/DANFCe.h"
#include "output/printing/CupomESCPOS.h"
#include "platform/nfe/NFeException.h"
#include "platform/nfe/NFeXml.h"
#include "platform/report/PdfPrinter.h"

#include <algorithm>
#include <atomic>
#include <fstream>

namespace vexa {

using zyl::TParametroEnum;
namespace rel = platform::report;

namespace {

zyl::Variant Valor(TParametroEnum numero) {
  return zyl::ValorParametro(numero);
}

// Thread-local, so prints on different threads each see their own setup; null when no preview is
// running.
TFortesPreviewSetup*& SetupAtual() {
  static thread_local TFortesPreviewSetup* setup = nullptr;
  return setup;
}

// The setup stays current while the preview hook runs, and no longer.
class TPreviewComSetup {
public:
  // Saves the previous value and restores it on destruction, so nested previews unwind in order
  // and an exception from the preview still restores the pointer.
  explicit TPreviewComSetup(TFortesPreviewSetup* setup) : anterior_(SetupAtual()) { SetupAtual() = setup; }
  ~TPreviewComSetup() { SetupAtual() = anterior_; }
  TPreviewComSetup(const TPreviewComSetup&) = delete;
  TPreviewComSetup& operator=(const TPreviewComSetup&) = delete;

private:
  TFortesPreviewSetup* anterior_;
};

// A missing customer id or a not-found load yields null; any other load error propagates to the
// caller.
std::shared_ptr<TCliente> ClienteDaNota(const TNotaFiscal& nota) {
  if (nota.IdCliente <= 0) return nullptr;
  auto cliente = zyl::NewRecord<TCliente>();
  try {
    cliente->Load(nota.IdCliente);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return cliente;
}

std::string NomeEmpresaAtual() {
  std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  // Empty when there is no current company, so the e-mail subject and signature then carry an
  // empty name.
  return empresa ? empresa->RazaoSocial : std::string();
}

// The document's XML in the temporary folder as "<key>-nfe.xml"; its path.
std::string GravarXmlTemporario(TNotaFiscal& nota) {
  const std::string pasta = PastaTemporaria();
  nota.GravarArquivoXML(pasta);
  return zyl::JoinPath(pasta, nota.Chave + "-nfe.xml");
}

// Counts the '0' or '#' characters right after the first dot. Examples: "0.000" gives 3,
// "#,##0.00" gives 2, "0" gives 0, and "" gives padrao.
int CasasDaMascara(const std::string& mascara, int padrao) {
  const std::size_t ponto = mascara.find('.');
  // A non-empty mask without a dot means no decimals; only an empty mask falls back to the
  // default.
  if (ponto == std::string::npos) return mascara.empty() ? padrao : 0;
  int casas = 0;
  for (std::size_t i = ponto + 1; i < mascara.size() && (mascara[i] == '0' || mascara[i] == '#'); ++i) ++casas;
  return casas;
}

}  // namespace

TClasseSendActions& ClasseSendActions() {
  static TClasseSendActions classe;
  return classe;
}

TFortesPreviewSetup::TFortesPreviewSetup() {
  // Installs the default action factory only when none is set, so a factory registered earlier is
  // kept.
  if (!ClasseSendActions()) ClasseSendActions() = [] { return std::make_unique<TFortesSendActions>(); };
  Acoes = ClasseSendActions()();
}

TFortesPreviewSetup* PreviewSetupAtual() {
  return SetupAtual();
}

bool EnviarCopiaPdf(const std::string& pdf, const std::string& impressora, int copias, bool visualizar,
                    const std::string& titulo, TFortesPreviewSetup* setup) {
  if (visualizar) {
    const std::string caminho = rel::SavePdfToTemp(pdf, "previa-");
    // The setup is current only while the preview is shown, and the hook reads it through
    // PreviewSetupAtual.
    TPreviewComSetup atual(setup);
    // When no viewer is available, the path of the temporary PDF is logged so the file can be
    // opened by hand, and false tells the caller nothing went out.
    if (rel::ShowPreview(caminho)) return true;
    zyl::Log("Visualização não feita: sem visualizador instalado (" + caminho + ")");
    return false;
  }
  // Printing failures propagate from PrintPdf; TDANFeFortes::Imprimir translates the library
  // errors into its own message.
  rel::PrintPdf(pdf, impressora, copias, titulo);
  return true;
}

// ---- the banded DANFE -----------------------------------------------------------------------------------

TDANFeFortes::TDANFeFortes(TNotaFiscal& nota, const TConfigImpressaoDANFe& configuracao)
    : Nota(nota), ConfiguracaoDANFe(configuracao) {
  // The document is prepared once, at construction, before any Pdf or export call reads it.
  Nota.Preparar();
}

nfe::TConfiguracaoDANFe TDANFeFortes::Configuracao() const {
  nfe::TConfiguracaoDANFe c;
  c.Sistema = "Vexa Tecnologia " + TelefoneFabricante();
  c.Usuario = zyl::NomeUsuarioSessao();
  // The configuration's decimals follow the items' (at least 2) once the document is built.
  c.CasasValorUnitario = ConfiguracaoDANFe.CasasDecimaisQuantidade;
  c.CasasQuantidade = CasasDaMascara(Valor(TParametroEnum::NFeMask_qCom).AsString(), 2);
  c.TipoDANFE = ConfiguracaoDANFe.TipoImpressao;
  c.Logo = Valor(TParametroEnum::NFeLogomarca).AsString();
  // Only situation 5 sets the cancelled flag.
  c.Cancelada = Nota.Situacao == 5;
  return c;
}

std::string TDANFeFortes::Pdf() const {
  // Model 65 goes to the NFC-e 80 mm form instead of the DANFE layout, so exports of an NFC-e use
  // that same PDF.
  if (Nota.Modelo == 65) return TDANFCe(Nota).PdfFormulario(false);
  return nfe::DANFePdf(Nota.NFe(), Configuracao());
}

std::string TDANFeFortes::ExportarPDF() const {
  const std::string caminho = zyl::JoinPath(PastaTemporaria(), Nota.Chave + "-nfe.pdf");
  const std::string pdf = Pdf();
  std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
  saida.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
  // Checked after the write, so both a failed open and a failed write raise; a partly written file
  // may remain.
  if (!saida) throw zyl::ZylException("Não foi possível gravar " + caminho);
  return caminho;
}

std::string TDANFeFortes::ExportarXML() const {
  return GravarXmlTemporario(Nota);
}

void TDANFeFortes::PrepararEmail(std::string& assunto, std::vector<std::string>& corpo) const {
  const std::string empresa = NomeEmpresaAtual();
  // Example: document number 123 gives "Nota Fiscal 123 (<company name>)".
  assunto = zyl::Format("Nota Fiscal %d (%s)", Nota.nNF, empresa);
  corpo = {"Prezado(a),", "", zyl::Format("Segue anexo Nota Fiscal Nr %d.", Nota.nNF), "", "Att,", empresa};
}

bool TDANFeFortes::Imprimir() {
  try {
    // The setup must live until EnviarCopiaPdf returns, because the preview reaches it through the
    // thread-local pointer; the lambdas also capture this.
    TFortesPreviewSetup setup;
    setup.SetReport("DANFE " + Nota.Chave);
    setup.SetCliente(ClienteDaNota(Nota));
    setup.SetOnExportPDF([this] { return ExportarPDF(); });
    // The XML export is offered only when previewing and when the WhatsApp auto-send parameter is
    // on.
    if (Visualizar && Valor(TParametroEnum::DFeEnviaXMLAutoPorWhatsApp).AsBoolean())
      setup.SetOnExportXML([this] { return ExportarXML(); });
    setup.SetOnPrepareEmail(
        [this](std::string& assunto, std::vector<std::string>& corpo) { PrepararEmail(assunto, corpo); });
    const std::string pdf = Pdf();
    // Failures from Pdf() land here too; the three library errors become one message, and anything
    // else passes through unchanged.
    return EnviarCopiaPdf(pdf, Impressora, Copias, Visualizar, "DANFE " + std::to_string(Nota.nNF), &setup);
  } catch (const rel::ReportError& e) {
    throw zyl::ZylException(zyl::Format("Falha na impressão da DANFe. Erro: %s", e.what()));
  } catch (const rel::PrintError& e) {
    throw zyl::ZylException(zyl::Format("Falha na impressão da DANFe. Erro: %s", e.what()));
  } catch (const nfe::ENFeException& e) {
    throw zyl::ZylException(zyl::Format("Falha na impressão da DANFe. Erro: %s", e.what()));
  }
}

// ---- the DANFE by parameter 369 -------------------------------------------------------------------------

bool RuntimeCrystalDisponivel() {
  try {
    // Creating the runtime is the probe: a Crystal error counts as unavailable, while other
    // exceptions propagate.
    return CriarRuntimeCrystal() != nullptr;
  } catch (const ECrystalError&) {
    return false;
  }
}

TDANFe::TDANFe(TNotaFiscal& nota) : Nota(nota) {
  Visualizar = Valor(TParametroEnum::NfeVisualizaAntes).AsBoolean();
  Copias = Valor(TParametroEnum::NfeQtdeVias).AsInteger();
  // Empty when no specific printer is set, and MontarRelatorioCrystal then skips
  // DefinirImpressora.
  Impressora = Valor(TParametroEnum::NfeImpressoraEspecifica).AsBoolean()
                   ? Valor(TParametroEnum::NfeImpressora).AsString()
                   : std::string();
}

std::unique_ptr<TRelatorioCrystal> TDANFe::MontarRelatorioCrystal() {
  auto relatorio = std::make_unique<TRelatorioCrystal>(Valor(TParametroEnum::NfeCaminho).AsString());
  relatorio->DefinirTitulo("DANFE Nr " + Z(Nota.IdNota, 6));
  if (!Impressora.empty()) relatorio->DefinirImpressora(Impressora);
  relatorio->Visualizar = Visualizar;
  relatorio->SelecionarImpressora = Valor(TParametroEnum::NfeSelecionaImpressora).AsBoolean();
  relatorio->Copias = Copias;
  std::string telefones;
  // The phones are joined with commas; the formula is empty when the document has no loadable
  // customer.
  if (std::shared_ptr<TCliente> cliente = ClienteDaNota(Nota)) telefones = zyl::Join(cliente->ListarTelefones(), ",");
  relatorio->DefinirFormula("telefones", telefones);
  if (Visualizar && Valor(TParametroEnum::DFeEnviaXMLAutoPorWhatsApp).AsBoolean())
    relatorio->DefinirFormula("caminho_xml_dfe", GravarXmlTemporario(Nota));
  relatorio->DefinirParametro("Empresa", static_cast<int64_t>(Nota.Empresa));
  relatorio->DefinirParametro("IdNota", static_cast<int64_t>(Nota.IdNota));
  // Both parameters carry the same printed flag, so a document already printed comes out as both a
  // reprint and a second copy.
  relatorio->DefinirParametro("Reimpressao", Nota.Impressa);
  relatorio->DefinirParametro("SegundaVia", Nota.Impressa);
  return relatorio;
}

void TDANFe::Imprimir() {
  zyl::LogProgress("Preparando Documento Fiscal", "Imprimindo...");
  bool impresso = false;
  // Crystal is used only when it is asked for and its runtime can be created; otherwise the banded
  // DANFE prints.
  if (Valor(TParametroEnum::NfeCrystal).AsBoolean() && RuntimeCrystalDisponivel()) {
    impresso = MontarRelatorioCrystal()->Imprimir();
  } else {
    if (Valor(TParametroEnum::NfeCrystal).AsBoolean()) {
      // A static atomic, so the warning is logged at most once per process even when several
      // threads print.
      static std::atomic<bool> avisado{false};
      if (!avisado.exchange(true))
        zyl::RootLogger()->Warn("DANFE em Crystal Reports pedido, mas não há Crystal Reports: impresso pelo DANFE próprio");
    }
    TDANFeFortes fortes(Nota, Nota.Configuracoes().Impressao);
    fortes.Visualizar = Visualizar;
    fortes.Copias = Copias;
    fortes.Impressora = Impressora;
    impresso = fortes.Imprimir();
  }
  // The banded path returns false for a preview without a viewer, and the document then stays
  // unmarked.
  if (impresso) Nota.MarcarImpressa(true);
}

void TDANFe::Imprimir(TNotaFiscal& nota) {
  TDANFe(nota).Imprimir();
}

void TDANFe::MontarEVisualizar(TNotaFiscal& nota) {
  nota.Montar();
  TDANFe danfe(nota);
  danfe.Visualizar = true;
  // Always one previewed copy, whatever the parameters say; the document is built first because
  // TDANFe reads it.
  danfe.Copias = 1;
  danfe.Imprimir();
}

// ---- registrations --------------------------------------------------------------------------------------

namespace {

nfe::TNFCom& DocumentoNFCom(TNotaFiscal& nota) {
  // Only a TNotaFiscal62 carries an NFCom; any other document raises an exception.
  auto* nfcom = dynamic_cast<TNotaFiscal62*>(&nota);
  if (!nfcom) throw zyl::ZylException("Documento não é uma NFCom");
  return nfcom->NFCom();
}

// The copy of an event on the banded report, for every model: the document as its XML holds it.
void ImprimirCopiaEvento(TNotaFiscal& nota, const std::string& xmlEvento, const TConfiguracaoCopiaEvento& c) {
  nfe::TConfiguracaoDANFe configuracao;
  configuracao.Sistema = c.Sistema;
  configuracao.Usuario = c.Usuario;
  configuracao.CasasQuantidade = c.CasasDecimaisqCom;
  configuracao.CasasValorUnitario = c.CasasDecimaisvUnCom;
  const std::string xml = nota.GetXML();
  const nfe::TDocumentoDoEvento documento =
      nota.Modelo == 62 ? nfe::DocumentoDoEvento(nfe::ReadXmlNFCom(xml)) : nfe::DocumentoDoEvento(nfe::ReadXml(xml));
  const std::string pdf = nfe::EventoPdf(documento, xmlEvento, configuracao);
  // At least one copy even for zero or negative settings; the empty name is passed as the printer.
  EnviarCopiaPdf(pdf, std::string(), std::max(c.NumCopias, 1), c.MostraPreview, "Evento " + nota.Chave, nullptr);
}

nfe::TConfiguracaoDANFe ConfiguracaoNFCom(const TNotaFiscal& nota, const TConfiguracaoDANFCom& c) {
  nfe::TConfiguracaoDANFe configuracao;
  configuracao.Sistema = c.Sistema;
  configuracao.Usuario = zyl::NomeUsuarioSessao();
  configuracao.Logo = c.Logo;
  configuracao.Cancelada = nota.Situacao == 5;
  return configuracao;
}

}  // namespace

void RegistrarImpressorasCopia() {
  TImpressoraCopia nfe;
  nfe.Imprimir = [](TNotaFiscal& nota) { TDANFe::Imprimir(nota); };
  nfe.ImprimirSemSituacao = [](TNotaFiscal& nota) { TDANFe::MontarEVisualizar(nota); };
  nfe.ImprimirEvento = ImprimirCopiaEvento;
  // The entries are keyed by document model, so assigning replaces any earlier handler for the
  // same model.
  ImpressorasCopia()[55] = nfe;

  TImpressoraCopia nfce;
  nfce.Imprimir = [](TNotaFiscal& nota) { TDANFCe::Imprimir(nota); };
  nfce.ImprimirSemSituacao = [](TNotaFiscal& nota) { TDANFCe::MontarEImprimirFortes(nota); };
  nfce.ImprimirEvento = ImprimirCopiaEvento;
  ImpressorasCopia()[65] = nfce;

  // The NFCom entry is given ImprimirEvento, ImprimirRelatorio and ExportarPDF only, and Imprimir
  // and ImprimirSemSituacao keep their defaults.
  TImpressoraCopia nfcom;
  nfcom.ImprimirEvento = ImprimirCopiaEvento;
  nfcom.ImprimirRelatorio = [](TNotaFiscal& nota, const TConfiguracaoDANFCom& c, IPreviewSetup* setup) {
    const std::string pdf = nfe::DANFComPdf(DocumentoNFCom(nota), ConfiguracaoNFCom(nota, c));
    std::string impressora;
    int copias = c.NumCopias;
    // The print dialog runs only when it is asked for and there is no preview, and it may change
    // the printer and the copies. Cancelling it skips the print without raising.
    if (!c.MostraPreview && c.PrintDialog && !rel::RunPrinterSetup(impressora, copias)) {
      zyl::Log("Impressão da NFCom não feita: diálogo de impressão cancelado ou ausente");
      return;
    }
    EnviarCopiaPdf(pdf, impressora, copias, c.MostraPreview, "NFCom " + std::to_string(nota.nNF),
                   dynamic_cast<TFortesPreviewSetup*>(setup));
  };
  nfcom.ExportarPDF = [](TNotaFiscal& nota, const TConfiguracaoDANFCom& c) {
    // Written under c.PathPDF, and any existing file of that name is truncated.
    const std::string caminho = zyl::JoinPath(c.PathPDF, nota.Chave + "-nfcom.pdf");
    const std::string pdf = nfe::DANFComPdf(DocumentoNFCom(nota), ConfiguracaoNFCom(nota, c));
    std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
    saida.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    if (!saida) throw zyl::ZylException("Não foi possível gravar " + caminho);
    return caminho;
  };
  ImpressorasCopia()[62] = nfcom;
  // Each call of the factory creates a fresh setup for an NFCom preview.
  PreviewSetupDANFCom() = [] { return std::make_unique<TFortesPreviewSetup>(); };
}

}  // namespace vexa
