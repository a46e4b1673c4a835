#include "tests/support/XmlAssinadoTeste.h"

#include "tests/support/TestDatabase.h"

#include <cstdlib>
#include <fstream>

namespace mardo::test {

std::string ElementoComoTexto(const std::string& xml, const std::string& nome) {
  const std::string abertura = "<" + nome;
  for (size_t inicio = xml.find(abertura); inicio != std::string::npos; inicio = xml.find(abertura, inicio + 1)) {
    const char depois = inicio + abertura.size() < xml.size() ? xml[inicio + abertura.size()] : '\0';
    if (depois != ' ' && depois != '>') continue;
    const std::string fechamento = "</" + nome + ">";
    const size_t fim = xml.find(fechamento, inicio);
    return fim == std::string::npos ? std::string() : xml.substr(inicio, fim + fechamento.size() - inicio);
  }
  return {};
}

bool AssinaturaConfereXmlSec1(const std::string& xml, const std::string& elementoId, const std::string& caPem,
                              const std::string& nome) {
  const std::string arquivo = TempDir() + "/" + nome + ".xml";
  std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << xml;
  const std::string comando = "xmlsec1 --verify --id-attr:Id " + elementoId + " --trusted-pem '" + caPem + "' '" +
                              arquivo + "' >/dev/null 2>&1";
  return std::system(comando.c_str()) == 0;
}

}  // namespace mardo::test
