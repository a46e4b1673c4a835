#pragma once

// The client certificate of a PIX provider configuration: the PEM texts of the certificate and its key,
// with the serial number and expiry read from the certificate itself. The expiry is only ever the
// certificate's own: no other certificate's date and no system store stands in for it.

#include "foundation/util/DateTime.h"

#include <string>

namespace vexa {

// The two texts unpacked from a PKCS#12 file.
struct TDadosPKCS12 {
  std::string Certificado;   // PEM certificate
  std::string ChavePrivada;  // PEM private key
};

// Unpacks the PKCS#12 bytes with the password (legacy-encrypted files too). An empty file or password, a
// wrong password or bytes that do not unpack give false and an empty record.
bool ExtrairDadosPKCS12(const std::string& arquivoPfx, const std::string& senha, TDadosPKCS12& dados);

class TCertificadoDigital {
public:
  std::string NumeroSerie;   // the certificate's serial, upper-case hexadecimal
  std::string Senha;         // password of a certificate in a system store (kept, never used here)
  std::string ChavePrivada;  // the private key's PEM text

  // The PEM text last set.
  const std::string& Certificado() const { return certificado_; }
  // Stores the text; a non-blank one (with or without its marker lines) gives NumeroSerie and Validade, or
  // empty and 0 when it is no certificate. A blank text changes nothing else.
  void SetCertificado(const std::string& texto);
  // The certificate's expiry in local time; 0 when none is known.
  zyl::TDateTime Validade() const { return validade_; }
  // Copies the five fields.
  void CopiarDe(const TCertificadoDigital& origem);

private:
  std::string certificado_;
  zyl::TDateTime validade_;
};

}  // namespace vexa
