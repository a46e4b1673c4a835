#pragma once

// The fiscal component of the communication-services invoice (NFCom, model 62): the configuration it
// shares with the NF-e component, without security code, QR code nor voided-numbers folder. Its
// documents come with the NFCom layout's writer; until then it answers for its configuration and
// opens its certificate.

#include "platform/nfe/ComponenteNFe.h"

#include <string>

namespace nfe {

struct TConfiguracaoNFCom : TConfiguracaoDFe {
  std::string Versao = "1.00";  // the NFCom layout (the component's first version)

  // The configuration without its secrets, for logs.
  std::string ToString() const;
};

class TComponenteNFCom {
public:
  TConfiguracaoNFCom Configuracao;

  // Opens the configured certificate; ENFeException when it cannot (without the password).
  TCertificadoNFe Certificado() const { return AbrirCertificado(Configuracao); }

  // Signs the event and sends it to the NFCom's event service, keeping the files as the NF-e component
  // does under `lote`. ENFeWebService when no usable answer came.
  TRetornoEvento EnviarEvento(const TEventoDFe& evento, const std::string& lote);
};

}  // namespace nfe
