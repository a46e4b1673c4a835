#pragma once

// The printed copy of a fiscal document (DANFE, DANFCe, DANFCom) and of its events. The printers are the
// output library's, above this one: it registers one per model at start-up, and TDocumentoAuxiliarNota
// picks it by the document's model, asks first when the parameters say so, and turns any printing
// failure into a message. A model nobody registered fails the same way.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TNotaFiscal;

// The settings of an event's copy, printed on the NF-e's banded report.
struct TConfiguracaoCopiaEvento {
  std::string Sistema;  // the maker's name and telephone
  std::string Usuario;  // the current user's name
  std::string PathPDF;  // the temporary folder
  bool MostraPreview = true;
  bool MostraStatus = true;
  int32_t NumCopias = 1;
  bool ImprimeDescPorPercentual = false;
  bool ImprimeTotalLiquido = false;
  double MargemInferior = 1, MargemSuperior = 5, MargemEsquerda = 8, MargemDireita = 6;
  int32_t CasasDecimaisqCom = 2, CasasDecimaisvUnCom = 2;
  bool ExibeResumoCanhoto = false;
  bool FormularioContinuo = false;
  int32_t TamanhoFonteDemaisCampos = 10;
  bool ImprimeDetalhamentoEspecifico = true;
};

// What the report makes of the NFCom besides drawing it.
enum class TTipoDANFCom : uint8_t { tiSemGeracao = 0 };

// The settings of the NFCom's banded report.
struct TConfiguracaoDANFCom {
  bool MostraPreview = false;  // parameter 461
  bool MostraStatus = true;
  int32_t NumCopias = 1;  // parameter 462
  bool PrintDialog = true;
  std::string Sistema;  // the maker's web address
  std::string Logo;     // parameter 377
  std::string PathPDF;  // empty until a PDF is asked for
  TTipoDANFCom TipoDANFCom = TTipoDANFCom::tiSemGeracao;
};

// The file a send action wrote.
using TExportarArquivo = std::function<std::string()>;
// Fills an e-mail's subject and body lines.
using TPrepararEmail = std::function<void(std::string& assunto, std::vector<std::string>& corpo)>;

// The preview of a banded report: the send actions it offers call these handlers.
class IPreviewSetup {
public:
  virtual ~IPreviewSetup() = default;
  virtual void SetOnExportPDF(TExportarArquivo handler) = 0;
  virtual void SetOnExportXML(TExportarArquivo handler) = 0;
  virtual void SetOnPrepareEmail(TPrepararEmail handler) = 0;
};

// Makes the preview setup of the NFCom's report; empty: the report previews without send actions.
using TFabricaPreviewSetup = std::function<std::unique_ptr<IPreviewSetup>()>;
TFabricaPreviewSetup& PreviewSetupDANFCom();

// The copy printer of a model; each operation may be empty when the model has none.
struct TImpressoraCopia {
  // A document that has a situation (sent at least once).
  std::function<void(TNotaFiscal&)> Imprimir;
  // A document without a situation: the NF-e built and previewed, the NFC-e in the standard banded layout.
  std::function<void(TNotaFiscal&)> ImprimirSemSituacao;
  // The copy of an event of the document, from the event's XML.
  std::function<void(TNotaFiscal&, const std::string& xmlEvento, const TConfiguracaoCopiaEvento&)> ImprimirEvento;
  // The model's banded report (the NFCom's): printed with its settings, the preview offering the setup's
  // actions (null without a setup).
  std::function<void(TNotaFiscal&, const TConfiguracaoDANFCom&, IPreviewSetup*)> ImprimirRelatorio;
  // The same report written as PDF into the settings' PathPDF; the file's path.
  std::function<std::string(TNotaFiscal&, const TConfiguracaoDANFCom&)> ExportarPDF;
};

// The printers by model (55, 62, 65), filled at start-up; tests install their own and put the old back.
std::map<int32_t, TImpressoraCopia>& ImpressorasCopia();

// The registered operation of the model; ZylException "Impressão do modelo <m> não disponível (<what>)" when
// there is none.
namespace detail {
[[noreturn]] void ImpressaoIndisponivel(int32_t modelo, const char* nome);
}

template <class F>
const F& OperacaoCopia(int32_t modelo, F TImpressoraCopia::*operacao, const char* nome) {
  auto it = ImpressorasCopia().find(modelo);
  if (it == ImpressorasCopia().end() || !(it->second.*operacao)) detail::ImpressaoIndisponivel(modelo, nome);
  return it->second.*operacao;
}

// The maker's web address and telephone, as the copies and receipts print them (settings section
// "Fabricante", names "Site" and "Telefone").
std::string SiteFabricante();
std::string TelefoneFabricante();

// Shows a printing failure as an error: "Falha na impressão do documento fiscal. ..." and the reason.
void MostrarFalhaImpressao(const std::string& motivo);

// The temporary folder of the environment.
std::string PastaTemporaria();

class TDocumentoAuxiliarNota {
public:
  // The copy by the document's model, after the model's confirmation when its parameter is on (374 NF-e,
  // 420 NFC-e, 460 NFCom); a failure is shown as an error message, never raised.
  static void Imprimir(TNotaFiscal& nota);
  static void ImprimirNFe(TNotaFiscal& nota);
  static void ImprimirNFCe(TNotaFiscal& nota);
  static void ImprimirNFCom(TNotaFiscal& nota);
};

// The NFCom's copy: the model's banded report with the parameters' settings.
class TDANFCom {
public:
  explicit TDANFCom(TNotaFiscal& nota);

  TNotaFiscal& Nota;
  TConfiguracaoDANFCom Configuracao;

  // Prints through the model's report, its preview set up with ExportarPDF and PrepararEmail.
  void Imprimir();
  // Writes the PDF into the temporary folder; the file's path.
  std::string ExportarPDF();
  // "Nota Fiscal de Serviço <n> (<trade name>)" and its body lines.
  void PrepararEmail(std::string& assunto, std::vector<std::string>& corpo) const;
};

}  // namespace vexa
