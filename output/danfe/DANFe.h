#pragma once

// The printed copy of an NF-e (DANFE): a Crystal report when parameter 369 asks for it and a report runtime
// is installed, else the fiscal component's banded DANFE; the document is marked printed only when its
// copy reached a printer or an installed preview. The banded preview offers send actions (PDF, XML,
// e-mail) through its preview setup.

#include "fiscal/documents/DocumentoAuxiliarNota.h"
#include "fiscal/participants/DFeConfiguracoes.h"
#include "output/reports/RelatorioCrystal.h"
#include "platform/nfe/forms/DANFe.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TCliente;
class TNotaFiscal;

// The send context of a banded preview: the report's document, the customer and the three handlers.
class TFortesSendActions {
public:
  virtual ~TFortesSendActions() = default;

  std::string Relatorio;  // the report's title
  std::shared_ptr<TCliente> Cliente;
  TExportarArquivo OnExportPDF;
  TExportarArquivo OnExportXML;
  TPrepararEmail OnPrepareEmail;
};

// The class the preview setups make their send actions with; set to TFortesSendActions on the first
// setup when nobody set another.
using TClasseSendActions = std::function<std::unique_ptr<TFortesSendActions>()>;
TClasseSendActions& ClasseSendActions();

class TFortesPreviewSetup : public IPreviewSetup {
public:
  TFortesPreviewSetup();

  std::unique_ptr<TFortesSendActions> Acoes;

  void SetReport(const std::string& relatorio) { Acoes->Relatorio = relatorio; }
  void SetCliente(std::shared_ptr<TCliente> cliente) { Acoes->Cliente = std::move(cliente); }
  void SetOnExportPDF(TExportarArquivo handler) override { Acoes->OnExportPDF = std::move(handler); }
  void SetOnExportXML(TExportarArquivo handler) override { Acoes->OnExportXML = std::move(handler); }
  void SetOnPrepareEmail(TPrepararEmail handler) override { Acoes->OnPrepareEmail = std::move(handler); }
};

// The setup of the preview being shown (null outside one): the preview hook offers its actions.
TFortesPreviewSetup* PreviewSetupAtual();

// Where a rendered copy goes: the preview hook (the setup current while it runs) or the printer. True when
// it went: printed, or handed to an installed preview hook.
bool EnviarCopiaPdf(const std::string& pdf, const std::string& impressora, int copias, bool visualizar,
                    const std::string& titulo, TFortesPreviewSetup* setup);

class TDANFeFortes {
public:
  // Has the document prepare its fiscal-component document.
  TDANFeFortes(TNotaFiscal& nota, const TConfigImpressaoDANFe& configuracao);

  TNotaFiscal& Nota;
  const TConfigImpressaoDANFe& ConfiguracaoDANFe;
  bool Visualizar = false;
  int Copias = 1;
  std::string Impressora;

  // The form's settings: maker and user, decimals and masks, DANFE type, logo of parameter 377.
  nfe::TConfiguracaoDANFe Configuracao() const;
  // The copy as PDF (the 80 mm DANFCe for model 65, else the A4 DANFE; situation 5 with the cancelled mark).
  std::string Pdf() const;
  // Prints or previews with the send actions; true when the copy went. A failure of the form or the printer
  // is raised as ZylException "Falha na impressão da DANFe. Erro: %s".
  bool Imprimir();

  // The send handlers the preview gets.
  std::string ExportarPDF() const;
  // The document's XML written to the temporary folder as "<key>-nfe.xml"; its path.
  std::string ExportarXML() const;
  void PrepararEmail(std::string& assunto, std::vector<std::string>& corpo) const;
};

class TDANFe {
public:
  // Preview 375, copies 376, printer 371 when 372 is on.
  explicit TDANFe(TNotaFiscal& nota);

  TNotaFiscal& Nota;
  bool Visualizar = false;
  int Copias = 2;
  std::string Impressora;

  // By parameter 369 and the runtime, then marks the document printed when the copy went.
  void Imprimir();
  // The Crystal report set up for the document (title, printer, preview, selection, copies, formulas,
  // parameters). Raises what opening the report raised.
  std::unique_ptr<TRelatorioCrystal> MontarRelatorioCrystal();

  static void Imprimir(TNotaFiscal& nota);
  // Builds the document and previews one copy, whatever the parameters say.
  static void MontarEVisualizar(TNotaFiscal& nota);
};

// A Crystal runtime can be started (none on this build; tests register a fake).
bool RuntimeCrystalDisponivel();

// The copy printers of models 55, 65 and 62 and the NFCom's preview setup.
void RegistrarImpressorasCopia();

}  // namespace vexa
