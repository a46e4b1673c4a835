/*
 * Prints fiscal document copies through printers registered per model in ImpressorasCopia.
 * Imprimir dispatches on the model: 62 goes to NFCom, 55 to NF-e, and any other value takes the
 * NFC-e path. It asks for confirmation first when that model's parameter is on, and turns any
 * std::exception into an error message. The NF-e and NFC-e paths choose the printer operation by
 * whether the document has a situation. The NFCom path builds a TDANFCom, which fills its report
 * settings from parameters and wires the preview's PDF export and e-mail handlers back to itself.
 */
#include "fiscal/documents/DocumentoAuxiliarNota.h"

#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Messages.h"
#include "foundation/util/SettingsStore.h"

#include <filesystem>

namespace vexa {

using zyl::TParametroEnum;

namespace detail {
// Declared noreturn in the header. The message carries the model and the label of the missing
// operation, so a failure names both.
void ImpressaoIndisponivel(int32_t modelo, const char* nome) {
  throw zyl::ZylException(zyl::Format("Impressão do modelo %d não disponível (%s)", modelo, nome));
}
}  // namespace detail

// A function-local static, built on first call and shared by every caller, including the
// OperacaoCopia lookups.
std::map<int32_t, TImpressoraCopia>& ImpressorasCopia() {
  static std::map<int32_t, TImpressoraCopia> impressoras;
  return impressoras;
}

TFabricaPreviewSetup& PreviewSetupDANFCom() {
  static TFabricaPreviewSetup fabrica;
  return fabrica;
}

std::string SiteFabricante() {
  return zyl::ReadSettingText("Fabricante", "Site", "www.vexatecnologia.com.br");
}

std::string TelefoneFabricante() {
  return zyl::ReadSettingText("Fabricante", "Telefone", "(11)4000-0000");
}

std::string PastaTemporaria() {
  std::error_code erro;
  // The error_code overload reports failure instead of throwing, so a missing temporary directory
  // falls back to "/tmp".
  std::filesystem::path pasta = std::filesystem::temp_directory_path(erro);
  return erro ? std::string("/tmp") : pasta.string();
}

void TDocumentoAuxiliarNota::Imprimir(TNotaFiscal& nota) {
  try {
    // The model is tested before the parameter is read, so each model consults only its own
    // confirmation parameter.
    if (nota.Modelo == 62) {
      if (zyl::Parametro(TParametroEnum::NFComConfirmacao)->AsBoolean() &&
          !zyl::Perguntar("Confirma a impressão da NFCom ?"))
        return;
      ImprimirNFCom(nota);
    } else if (nota.Modelo == 55) {
      if (zyl::Parametro(TParametroEnum::NfeConfirmacao)->AsBoolean() &&
          !zyl::Perguntar("Confirma a impressão da NF-e ?"))
        return;
      ImprimirNFe(nota);
    } else {
      // Every model other than 62 and 55 lands here and looks up printer 65, so an unknown model
      // still fails as "modelo 65 não disponível".
      if (zyl::Parametro(TParametroEnum::NFCeConfirmacao)->AsBoolean() &&
          !zyl::Perguntar("Confirma a impressão da NFC-e ?"))
        return;
      ImprimirNFCe(nota);
    }
  } catch (const std::exception& e) {
    MostrarFalhaImpressao(e.what());
  }
}

void MostrarFalhaImpressao(const std::string& motivo) {
  zyl::ExibirMensagem("Falha na impressão do documento fiscal.\r\nVerifique se há impressora configurada.\r\n" + motivo,
                      zyl::TMessageKind::Erro);
}

void TDocumentoAuxiliarNota::ImprimirNFe(TNotaFiscal& nota) {
  // Situation 0 is "Pendente", a document never sent. It uses ImprimirSemSituacao, while every
  // other situation uses Imprimir. The third argument only labels the error when the operation is
  // missing.
  if (nota.Situacao != 0)
    OperacaoCopia(55, &TImpressoraCopia::Imprimir, "Imprimir")(nota);
  else
    OperacaoCopia(55, &TImpressoraCopia::ImprimirSemSituacao, "MontarEVisualizar")(nota);
}

void TDocumentoAuxiliarNota::ImprimirNFCe(TNotaFiscal& nota) {
  // The operation is looked up before Montar, so a missing printer fails before the document is
  // built. The reference points into the std::map entry, which stays valid while the entry is not
  // erased.
  const auto& imprimir = nota.Situacao != 0
                             ? OperacaoCopia(65, &TImpressoraCopia::Imprimir, "Imprimir")
                             : OperacaoCopia(65, &TImpressoraCopia::ImprimirSemSituacao, "MontarEImprimirFortes");
  nota.Montar();
  imprimir(nota);
}

void TDocumentoAuxiliarNota::ImprimirNFCom(TNotaFiscal& nota) {
  // The document is built before the report draws it, as on the NFC-e path.
  nota.Montar();
  TDANFCom(nota).Imprimir();
}

TDANFCom::TDANFCom(TNotaFiscal& nota) : Nota(nota) {
  // The preview flag and the number of copies come from the NFCom parameters, the logo from the
  // NF-e logo parameter.
  Configuracao.MostraPreview = zyl::Parametro(TParametroEnum::NFComVisualizaAntes)->AsBoolean();
  Configuracao.MostraStatus = true;
  Configuracao.NumCopias = zyl::Parametro(TParametroEnum::NFComQtdeVias)->AsInteger();
  Configuracao.PrintDialog = true;
  Configuracao.Sistema = SiteFabricante();
  Configuracao.Logo = zyl::Parametro(TParametroEnum::NFeLogomarca)->AsString();
  // PathPDF stays empty until ExportarPDF sets it to the temporary folder.
  Configuracao.PathPDF.clear();
  Configuracao.TipoDANFCom = TTipoDANFCom::tiSemGeracao;
}

void TDANFCom::Imprimir() {
  const auto& imprimir = OperacaoCopia(62, &TImpressoraCopia::ImprimirRelatorio, "DANFCom");
  std::unique_ptr<IPreviewSetup> setup;
  // An empty factory leaves setup null. The report then receives nullptr and previews without send
  // actions.
  if (PreviewSetupDANFCom()) setup = PreviewSetupDANFCom()();
  if (setup) {
    // The handlers capture this. They are valid only while this TDANFCom lives, and setup is
    // destroyed when Imprimir returns.
    setup->SetOnExportPDF([this] { return ExportarPDF(); });
    setup->SetOnPrepareEmail(
        [this](std::string& assunto, std::vector<std::string>& corpo) { PrepararEmail(assunto, corpo); });
  }
  imprimir(Nota, Configuracao, setup.get());
}

std::string TDANFCom::ExportarPDF() {
  // The path stays set in Configuracao after the export, so later reports from this object carry
  // it too.
  Configuracao.PathPDF = PastaTemporaria();
  return OperacaoCopia(62, &TImpressoraCopia::ExportarPDF, "ExportarPDF")(Nota, Configuracao);
}

void TDANFCom::PrepararEmail(std::string& assunto, std::vector<std::string>& corpo) const {
  std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  // Without a current company the trade name is empty, and the subject then ends in "()".
  const std::string fantasia = empresa ? empresa->NomeFantasia : std::string();
  const std::string numero = std::to_string(Nota.nNF);
  assunto = zyl::Format("Nota Fiscal de Serviço %s (%s)", numero, fantasia);
  corpo = {"Prezado(a),", "", zyl::Format("Segue anexo Nota Fiscal de Serviço Nr %s.", numero), "", "Att,", fantasia};
}

}  // namespace vexa
