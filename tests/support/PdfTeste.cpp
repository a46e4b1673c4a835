#include "tests/support/PdfTeste.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace mardo::test {

namespace {

namespace fs = std::filesystem;

// A temporary folder holding the PDF; removed with the object.
class PastaPdf {
public:
  explicit PastaPdf(const std::string& pdf) {
    std::string modelo = (fs::temp_directory_path() / "mardo-pdf.XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
    pasta_ = modelo;
    std::ofstream(Arquivo(), std::ios::binary) << pdf;
  }
  ~PastaPdf() {
    std::error_code ignorado;
    fs::remove_all(pasta_, ignorado);
  }
  std::string Arquivo() const { return (pasta_ / "documento.pdf").string(); }
  std::string Caminho(const std::string& nome) const { return (pasta_ / nome).string(); }

private:
  fs::path pasta_;
};

// The command's standard output; the command line is built from our own temporary paths only.
std::string Executar(const std::string& comando) {
  std::string saida;
  FILE* processo = ::popen(comando.c_str(), "r");
  if (!processo) throw std::runtime_error("popen failed: " + comando);
  char bloco[4096];
  std::size_t lidos = 0;
  while ((lidos = std::fread(bloco, 1, sizeof bloco, processo)) > 0) saida.append(bloco, lidos);
  ::pclose(processo);
  return saida;
}

bool NoPath(const std::string& programa) {
  const char* path = std::getenv("PATH");
  std::string resto = path ? path : "/usr/bin:/bin";
  std::size_t inicio = 0;
  while (inicio <= resto.size()) {
    const std::size_t fim = resto.find(':', inicio);
    const std::string pasta = resto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (!pasta.empty() && ::access((pasta + "/" + programa).c_str(), X_OK) == 0) return true;
    if (fim == std::string::npos) break;
    inicio = fim + 1;
  }
  return false;
}

}  // namespace

std::string FerramentasPdfAusentes() {
  std::string ausentes;
  for (const char* programa : {"pdftotext", "pdfinfo", "pdffonts", "pdftoppm", "zbarimg"}) {
    if (!NoPath(programa)) ausentes += (ausentes.empty() ? "" : ", ") + std::string(programa);
  }
  return ausentes;
}

std::string TextoPdf(const std::string& pdf) {
  PastaPdf pasta(pdf);
  return Executar("pdftotext -layout -enc UTF-8 '" + pasta.Arquivo() + "' - 2>/dev/null");
}

TamanhoPagina TamanhoPaginaPdf(const std::string& pdf) {
  PastaPdf pasta(pdf);
  const std::string info = Executar("pdfinfo '" + pasta.Arquivo() + "' 2>/dev/null");
  std::smatch m;
  static const std::regex tamanho(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)");
  if (!std::regex_search(info, m, tamanho)) return {};
  return {std::stod(m[1]) * 25.4 / 72, std::stod(m[2]) * 25.4 / 72};
}

std::string FontesPdf(const std::string& pdf) {
  PastaPdf pasta(pdf);
  return Executar("pdffonts '" + pasta.Arquivo() + "' 2>/dev/null");
}

std::string QrCodesPdf(const std::string& pdf) {
  PastaPdf pasta(pdf);
  const std::string imagem = pasta.Caminho("pagina");
  Executar("pdftoppm -r 300 -gray -png -singlefile '" + pasta.Arquivo() + "' '" + imagem + "' 2>/dev/null");
  std::string texto = Executar("zbarimg -q --raw '" + imagem + ".png' 2>/dev/null");
  while (!texto.empty() && texto.back() == '\n') texto.pop_back();
  return texto;
}

std::string EspacosSimples(const std::string& texto) {
  std::string simples;
  for (char c : texto) {
    const bool branco = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (!branco) {
      simples += c;
    } else if (!simples.empty() && simples.back() != ' ') {
      simples += ' ';
    }
  }
  if (!simples.empty() && simples.back() == ' ') simples.pop_back();
  return simples;
}

::testing::AssertionResult NaOrdem(const std::string& texto, const std::vector<std::string>& pedacos) {
  const std::string simples = EspacosSimples(texto);
  std::size_t posicao = 0;
  for (const auto& pedaco : pedacos) {
    const std::size_t achado = simples.find(EspacosSimples(pedaco), posicao);
    if (achado == std::string::npos) {
      return ::testing::AssertionFailure() << "\"" << pedaco << "\" not found (in order) in:\n" << texto;
    }
    posicao = achado + EspacosSimples(pedaco).size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace mardo::test
