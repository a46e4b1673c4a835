/*
 * Names the printer brands and builds the ESC/POS port text, either from the parameters or from
 * the port name of the selected printer.
 */
#include "finance/cash/ConfiguracaoImpressora.h"

#include "foundation/data/Parametros.h"

#include <cctype>

namespace vexa {

const char* NomeMarcaImpressora(TMarcaImpressora marca) {
  switch (marca) {
    case TMarcaImpressora::iEpson:
      return "iEpson";
    case TMarcaImpressora::iBematech:
      return "iBematech";
    case TMarcaImpressora::iDaruma:
      return "iDaruma";
    case TMarcaImpressora::iDiebold:
      return "iDiebold";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

std::string PortaESCPOSDoNomePorta(const std::string& nomePorta) {
  for (const char* tipo : {"COM", "LPT"}) {
    const size_t posicao = nomePorta.find(tipo);
    if (posicao == std::string::npos) continue;
    std::string porta = tipo;
    // Takes at most two characters after the prefix, because substr stops at the end of the
    // string. So "COM" alone gives "COM", and "COM" followed by ":" also gives "COM".
    for (const char c : nomePorta.substr(posicao + 3, 2))
      if (std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '.') porta += c;
    return porta;
  }
  return {};
}

std::string PortaImpressoraESCPOS(const std::string& nomeImpressora) {
  if (zyl::ValorParametro(zyl::TParametroEnum::EcfCupomTipoImpressao).AsInteger() == 0)
    return "RAW:" + zyl::ValorParametro(zyl::TParametroEnum::NFCeNomeImpressora).AsString();
  const int indice = IndiceImpressora(nomeImpressora);
  // The printer is selected only when it is not already the current one.
  if (indice != platform::print::IndiceImpressoraAtual()) platform::print::SelecionarImpressora(indice);
  TPrinterInfo info;
  InformacoesImpressora(info);
  return PortaESCPOSDoNomePorta(info.PortName);
}

}  // namespace vexa
