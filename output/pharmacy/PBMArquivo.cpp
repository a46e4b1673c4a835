/*
 * Gives the file-exchange partners their shared helpers: a replaceable wait, storing the
 * transaction's effectuation fields in TPBMTransacao, binding the sale's items again to the
 * partner's lines, and reading and writing the concentrator's files. Files are written as
 * Windows-1252 with CR LF after each line and read back as UTF-8 lines without their line ends.
 * Trecho counts positions in code points, so the fixed-width fields of a converted line keep their
 * columns even where an accented character takes two bytes in UTF-8.
 */
#include "output/pharmacy/PBMArquivo.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Files.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"
#include "foundation/util/Utf8.h"

#include <filesystem>
#include <fstream>

namespace vexa {

namespace {

// The two statements differ only in Efe_DataHora, so a partner with no effectuation time leaves
// the stored time as it was.
constexpr char kUpdateEfetivacao[] =
    "UPDATE TPBMTransacao SET Efe_NSU = :Efe_NSU, Efe_NumLote = :Efe_NumLote, Efe_Status = :Efe_Status, "
    "Efe_Autorizacao = :Efe_Autorizacao, Comprovante = :Comprovante "
    "WHERE Empresa = :Empresa AND IdTransacao = :IdTransacao";
constexpr char kUpdateEfetivacaoComDataHora[] =
    "UPDATE TPBMTransacao SET Efe_DataHora = :Efe_DataHora, Efe_NSU = :Efe_NSU, Efe_NumLote = :Efe_NumLote, "
    "Efe_Status = :Efe_Status, Efe_Autorizacao = :Efe_Autorizacao, Comprovante = :Comprovante "
    "WHERE Empresa = :Empresa AND IdTransacao = :IdTransacao";

}  // namespace

TPBMArquivo::TPBMArquivo(zyl::TCreateKey key, IVendaPBM* venda) : TPBM(key), venda_(venda) {
  // The default really sleeps; Aguardar checks Esperar for emptiness, so clearing it makes every
  // wait a no-op.
  Esperar = [](std::chrono::milliseconds espera) { zyl::Sleep(static_cast<unsigned>(espera.count())); };
}

void TPBMArquivo::Aguardar(int milissegundos) const {
  if (Esperar) Esperar(std::chrono::milliseconds(milissegundos));
}

void TPBMArquivo::GravarEfetivacao(bool comDataHora) {
  zyl::TValoresSql valores{{"Efe_NSU", zyl::Variant(EfeNSU)},
                           {"Efe_NumLote", zyl::Variant(EfeNumLote)},
                           {"Efe_Status", zyl::Variant(EfeStatus)},
                           {"Efe_Autorizacao", zyl::Variant(EfeAutorizacao)},
                           {"Comprovante", zyl::Variant(zyl::Join(Comprovante, "\r\n"))},
                           {"Empresa", zyl::Variant(zyl::SessaoAtiva()->IdEmpresa())},
                           {"IdTransacao", zyl::Variant(IdTransacao)}};
  // The binding is added only when the chosen statement names :Efe_DataHora, keeping the value
  // list and the statement's parameters in step.
  if (comDataHora) valores.emplace_back("Efe_DataHora", zyl::DataOuNulo(EfeDataHora));
  zyl::ExecutarComValores(GetQuery(), comDataHora ? kUpdateEfetivacaoComDataHora : kUpdateEfetivacao, valores);
}

void TPBMArquivo::RevincularItens() {
  if (!venda_) return;
  for (IItemPBM* item : venda_->ItensPBM()) {
    // Default-constructed, so an item whose product matches no line gets an empty binding instead
    // of keeping its old one.
    TVinculoPBM vinculo;
    const int32_t idProduto = item->GetIdProduto();
    for (int i = 0; i < Itens.Count(); ++i) {
      if (Itens.Items(i).IdProduto != idProduto) continue;
      vinculo = {idProduto, i + 1};
      break;
    }
    item->VinculoPBM() = vinculo;
  }
}

std::string Trecho(std::string_view linha, int inicio, int tamanho) {
  if (inicio < 1 || tamanho <= 0) return {};
  std::size_t pos = 0;
  // Skips inicio - 1 code points; a byte that NextCodePoint rejects counts as one character, so
  // the walk always advances. Example: Trecho("ABCDE", 2, 3) skips "A" and returns "BCD".
  for (int i = 1; i < inicio && pos < linha.size(); ++i) {
    if (!zyl::NextCodePoint(linha, pos)) ++pos;
  }
  // Landing exactly on the end also gives empty.
  if (pos >= linha.size()) return {};
  std::string_view resto = linha.substr(pos);
  return std::string(zyl::Utf8Left(resto, static_cast<std::size_t>(tamanho)));
}

double Centavos(std::string_view texto) {
  // Example: "0001234" parses as 1234, and 1234 / 100 = 12.34.
  return zyl::LenientStrToFloat(texto) / 100;
}

bool ArquivoExiste(const std::string& arquivo) {
  std::error_code erro;
  // The error_code overload answers false instead of throwing for a missing or unreachable path; a
  // directory also answers false.
  return std::filesystem::is_regular_file(arquivo, erro);
}

void ApagarArquivo(const std::string& arquivo) {
  std::error_code erro;
  // Any error, a missing file included, is swallowed.
  std::filesystem::remove(arquivo, erro);
}

void GravarArquivoConcentrador(const std::string& arquivo, const std::vector<std::string>& linhas) {
  std::string conteudo;
  // The last line gets its CR LF too, so three lines give three line ends.
  for (const std::string& linha : linhas) conteudo += zyl::Utf8ToWin1252(linha) + "\r\n";
  std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
  saida << conteudo;
  saida.close();
  // Checked after close so that a failure while flushing also raises.
  if (!saida) throw zyl::EInOutError("Falha ao gravar o arquivo \"" + arquivo + "\"");
}

std::vector<std::string> LerArquivoConcentrador(const std::string& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  // A missing regular file and a failed open raise the same error.
  if (!ArquivoExiste(arquivo) || !entrada) throw zyl::EInOutError("Falha ao ler o arquivo \"" + arquivo + "\"");
  const std::string texto = zyl::Win1252ToUtf8(zyl::StreamToText(entrada));
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  // Splits on LF and drops a trailing CR, so both CR LF and bare LF lines come out clean. A final
  // line end adds no empty last line, while an empty line in the middle is kept. Example:
  // "A\r\n\r\nB\r\n" gives A, "", B.
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    std::string linha = texto.substr(inicio, fim - inicio);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    linhas.push_back(std::move(linha));
    inicio = fim + 1;
  }
  return linhas;
}

}  // namespace vexa
