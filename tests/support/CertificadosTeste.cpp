#include "tests/support/CertificadosTeste.h"

#include "tests/support/TestDatabase.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mardo::test {

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void Escrever(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

void RodarComando(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("não foi possível rodar: " + command);
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error("falhou: " + command + "\n" + output);
}

std::string LerArquivo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TAutoridadeTeste::TAutoridadeTeste(const std::string& name) {
  static std::atomic<int> counter{0};
  folder_ = TempDir() + "/pki-" + name + "-" + std::to_string(++counter);
  std::filesystem::create_directories(folder_);
  ca_.CertFile = folder_ + "/ca.crt";
  ca_.KeyFile = folder_ + "/ca.key";
  RodarComando("openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -subj " + Quoted("/CN=Teste " + name) +
               " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" +
               " -keyout " + Quoted(ca_.KeyFile) + " -out " + Quoted(ca_.CertFile));
  ca_.CertPem = LerArquivo(ca_.CertFile);
  ca_.KeyPem = LerArquivo(ca_.KeyFile);
}

TCertificadoTeste TAutoridadeTeste::Assinar(const std::string& name, const std::string& subject, int days,
                                            const std::string& extensions) const {
  static std::atomic<int> serial{0x1A20};
  TCertificadoTeste c;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", ++serial);
  c.Serial = hex;
  c.CertFile = folder_ + "/" + name + ".crt";
  c.KeyFile = folder_ + "/" + name + ".key";
  const std::string csr = folder_ + "/" + name + ".csr", ext = folder_ + "/" + name + ".ext";
  Escrever(ext, extensions);
  RodarComando("openssl req -new -newkey rsa:2048 -nodes -subj " + Quoted(subject) + " -keyout " +
               Quoted(c.KeyFile) + " -out " + Quoted(csr));
  RodarComando("openssl x509 -req -sha256 -days " + std::to_string(days) + " -in " + Quoted(csr) + " -CA " +
               Quoted(ca_.CertFile) + " -CAkey " + Quoted(ca_.KeyFile) + " -set_serial 0x" + c.Serial +
               " -extfile " + Quoted(ext) +
               " -out " + Quoted(c.CertFile));
  c.CertPem = LerArquivo(c.CertFile);
  c.KeyPem = LerArquivo(c.KeyFile);
  return c;
}

TCertificadoTeste TAutoridadeTeste::Servidor(const std::string& name, const std::string& altNames) const {
  return Assinar(name, "/CN=" + name, 30, "subjectAltName=" + altNames + "\nextendedKeyUsage=serverAuth\n");
}

TCertificadoTeste TAutoridadeTeste::Cliente(const std::string& name, int days) const {
  return Assinar(name, "/CN=" + name, days, "extendedKeyUsage=clientAuth\n");
}

std::string TAutoridadeTeste::Pfx(const TCertificadoTeste& certificate, const std::string& password,
                                  bool legacy) const {
  static std::atomic<int> counter{0};
  const std::string file = folder_ + "/pack-" + std::to_string(++counter) + ".pfx";
  RodarComando("openssl pkcs12 -export" + std::string(legacy ? " -legacy" : "") + " -in " +
               Quoted(certificate.CertFile) + " -inkey " + Quoted(certificate.KeyFile) + " -passout " +
               Quoted("pass:" + password) + " -out " + Quoted(file));
  return LerArquivo(file);
}

}  // namespace mardo::test
