#pragma once

// A throw-away certificate authority made by the openssl program at test time (nothing is committed):
// a CA, certificates it signs (a server one for 127.0.0.1/localhost, client ones), and PKCS#12 files of
// them, also in the legacy encryption Windows exports. Files live in the test program's temporary folder.

#include <string>

namespace mardo::test {

// One certificate with its key.
struct TCertificadoTeste {
  std::string CertFile;   // PEM certificate file
  std::string KeyFile;    // PEM private key file (unencrypted)
  std::string CertPem;    // the certificate file's text
  std::string KeyPem;     // the key file's text
  std::string Serial;     // its serial number, upper-case hexadecimal
};

class TAutoridadeTeste {
public:
  // Makes a new CA (its own folder under TempDir(), named after `name`).
  explicit TAutoridadeTeste(const std::string& name = "ca");

  const std::string& Folder() const { return folder_; }
  // The CA's certificate (trust anchor for a client or server).
  const TCertificadoTeste& CA() const { return ca_; }
  // A server certificate signed by this CA, for the names of `altNames` (127.0.0.1 and localhost).
  TCertificadoTeste Servidor(const std::string& name = "server",
                             const std::string& altNames = "IP:127.0.0.1,DNS:localhost") const;
  // A client certificate with that common name, valid for `days` from now (-1: expired yesterday).
  TCertificadoTeste Cliente(const std::string& name, int days = 365) const;
  // Packs a certificate and its key into a PKCS#12 file with the password (legacy: RC2/3DES as old
  // Windows exports); returns the file's bytes.
  std::string Pfx(const TCertificadoTeste& certificate, const std::string& password, bool legacy = false) const;

private:
  TCertificadoTeste Assinar(const std::string& name, const std::string& subject, int days,
                            const std::string& extensions) const;

  std::string folder_;
  TCertificadoTeste ca_;
};

// Runs a shell command; raises std::runtime_error with its output when it fails.
void RodarComando(const std::string& command);
// The whole content of a file.
std::string LerArquivo(const std::string& path);

}  // namespace mardo::test
