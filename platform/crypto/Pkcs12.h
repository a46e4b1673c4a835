#pragma once

// The one reader of PKCS#12 files (.pfx/.p12) and of X.509 certificates. Files encrypted with the old
// algorithms (RC2, 3DES: what Windows exports) are opened through OpenSSL's legacy provider, loaded
// on first need. Nothing here logs; a password or key never appears in an error message.

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file that is no PKCS#12, a wrong password, a certificate that does not parse.
class ECryptoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What a PKCS#12 file holds, as PEM texts.
struct TPkcs12Contents {
  std::string CertificatePem;               // the certificate matching the key ("-----BEGIN CERTIFICATE-----")
  std::string PrivateKeyPem;                // its private key, unencrypted PKCS#8 ("-----BEGIN PRIVATE KEY-----")
  std::vector<std::string> ChainPem;        // the other certificates of the file, in file order
};

// What the system reads of a certificate.
struct TCertificateInfo {
  std::string SerialNumber;                             // upper-case hexadecimal, no separators
  std::string Subject;                                  // one-line form ("CN=..., O=...")
  std::string Issuer;                                   // one-line form
  std::chrono::system_clock::time_point NotBefore;      // start of validity (UTC)
  std::chrono::system_clock::time_point NotAfter;       // end of validity (UTC)
};

// Unpacks the bytes with the password; raises ECryptoError when they are no PKCS#12, the password is
// wrong, or the file holds no certificate with its key.
TPkcs12Contents LoadPkcs12(std::string_view bytes, const std::string& password);

// Reads a PEM certificate, with or without its BEGIN/END marker lines; raises ECryptoError when it does
// not parse.
TCertificateInfo ReadCertificate(std::string_view pem);

// The PEM text without its marker lines and line breaks: the base64 body alone.
std::string StripPemMarkers(std::string_view pem);

}  // namespace platform
