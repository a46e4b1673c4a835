/*
 * Gives the printer the command strings of its brand and turns text into printer bytes.
 * SelecionarComandos copies one column of kComandos into the string fields through member
 * pointers, adds the barcode prefix or suffix built from Barras, and sets Colunas. Marca and
 * Barras must therefore be set before it runs, and the fields are meaningful only after it.
 * TraduzirTags replaces markup tags with those fields, and QRCode builds the brand's QR code
 * command. Imprimir sends finished bytes to Dispositivo and turns a standard exception into one
 * with a printing message.
 */
#include "output/printing/ImpressoraESCPOS.h"

#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"
#include "platform/print/PrinterPort.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>

namespace vexa {

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

using Campo = std::string TImpressoraESCPOS::*;

// One command in the four sets. Diebold leaves a command it lacks as it was (nullopt); the other sets
// write an empty string for theirs.
struct Comando {
  // Member pointer to the string field this row writes.
  Campo campo;
  std::string_view epson, bematech, daruma;
  std::optional<std::string_view> diebold;
};

// One row per command field; SelecionarComandos picks a column by brand. A field without a row is
// never assigned there and keeps whatever value it had.
const std::array<Comando, 32> kComandos{{
    {&TImpressoraESCPOS::Inicializa, "\x1B\x40"sv, "\x1B\x40\x1D\xF9\x20\x30"sv, "\x1B\x40"sv, "\x1B\x40"sv},
    {&TImpressoraESCPOS::EspacoEntreLinhas, "\x1B\x33\x0E"sv, "\x1B\x33\x0E"sv, "\x1B\x32"sv, "\x1B\x33\x0E"sv},
    {&TImpressoraESCPOS::PaginaCodigo, "\x1B\x74\x27"sv, "\x1B\x74\x08"sv, ""sv, "\x1B\x74\x02"sv},
    {&TImpressoraESCPOS::NegritoLiga,
     "\x1B\x45"
     "1"sv,
     "\x1B\x45"sv, "\x1B\x45"sv, "\x1B\x45"sv},
    {&TImpressoraESCPOS::NegritoDesliga,
     "\x1B\x45"
     "2"sv,
     "\x1B\x46"sv, "\x1B\x46"sv, "\x1B\x46"sv},
    {&TImpressoraESCPOS::ExpandidoLiga, "\x1D\x21\x10"sv, "\x1B\x57\x01"sv, "\x1B\x57\x01"sv, "\x1B\x41"sv},
    {&TImpressoraESCPOS::ExpandidoDesliga, "\x1D\x21\x00"sv, "\x1B\x57\x00"sv, "\x1B\x57\x00"sv, "\x1B\x42"sv},
    {&TImpressoraESCPOS::FonteNormal,
     "\x1B\x4D"
     "0"sv,
     "\x12"sv, "\x14"sv, "\x14"sv},
    {&TImpressoraESCPOS::FontePequena,
     "\x1B\x4D"
     "1"sv,
     "\x0F"sv, "\x0F"sv, "\x0F"sv},
    {&TImpressoraESCPOS::SublinhadoLiga, "\x1B\x2D\x01"sv, "\x1B\x2D\x01"sv, "\x1B\x2D\x01"sv, std::nullopt},
    {&TImpressoraESCPOS::SublinhadoDesliga, "\x1B\x2D\x00"sv, "\x1B\x2D\x00"sv, "\x1B\x2D\x00"sv, std::nullopt},
    {&TImpressoraESCPOS::ItalicoLiga, "\x1B\x34\x01"sv, "\x1B\x34"sv, "\x1B\x34\x01"sv, std::nullopt},
    {&TImpressoraESCPOS::ItalicoDesliga, "\x1B\x34\x00"sv, "\x1B\x35"sv, "\x1B\x34\x00"sv, std::nullopt},
    {&TImpressoraESCPOS::CondensadoLiga, "\x1B\x0F\x01"sv, "\x1B\x0F"sv, "\x1B\x0F\x01"sv, std::nullopt},
    {&TImpressoraESCPOS::CondensadoDesliga, "\x1B\x0F\x00"sv, "\x1B\x48"sv, "\x1B\x0F\x00"sv, std::nullopt},
    {&TImpressoraESCPOS::AlinhaEsquerda,
     "\x1B\x61"
     "0"sv,
     "\x1B\x61"
     "0"sv,
     "\x1B\x6A\x00"sv, "\x1B\x6A\x00"sv},
    {&TImpressoraESCPOS::AlinhaCentro,
     "\x1B\x61"
     "1"sv,
     "\x1B\x61"
     "1"sv,
     "\x1B\x6A\x01"sv, "\x1B\x6A\x01"sv},
    {&TImpressoraESCPOS::AlinhaDireita,
     "\x1B\x61"
     "2"sv,
     "\x1B\x61"
     "2"sv,
     "\x1B\x6A\x02"sv, "\x1B\x6A\x02"sv},
    {&TImpressoraESCPOS::Corte,
     "\x1D\x56"
     "1"sv,
     "\x1B\x77\x1D\xF9\x1F"
     "1"sv,
     "\x1B\x6D"sv, "\x1B\x6D"sv},
    {&TImpressoraESCPOS::Logo,
     "\x1D\x28\x4C\x06\x00"
     "0E\x20\x20\x01\x01"sv,
     ""sv, "\x16\x08\x16\x09"sv, std::nullopt},
    // Barcodes: the symbology command alone; Bematech's prefix and Daruma's suffix come from Barras.
    {&TImpressoraESCPOS::BarrasEAN8, ""sv, "\x1D\x6B\x03"sv, "\x1B\x62\x02"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasEAN13, ""sv, "\x1D\x6B\x02"sv, "\x1B\x62\x01"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasStd, ""sv, ""sv, "\x1B\x62\x03"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasInter, ""sv, "\x1D\x6B\x05"sv, "\x1B\x62\x04"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasCode11, ""sv, ""sv, "\x1B\x62\x11"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasCode39, ""sv, "\x1D\x6B\x04"sv, "\x1B\x62\x06"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasCode93, ""sv, ""sv, "\x1B\x62\x07"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasCode128, ""sv, ""sv, "\x1B\x62\x05"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasUPCA, ""sv, "\x1D\x6B\x00"sv, "\x1B\x62\x08"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasCodabar, ""sv, "\x1D\x6B\x06"sv, "\x1B\x62\x09"sv, std::nullopt},
    {&TImpressoraESCPOS::BarrasMSI, ""sv, "\x1D\x6B\x16"sv, "\x1B\x62\x10"sv, std::nullopt},
    {&TImpressoraESCPOS::FimBarras, "\x00"sv, "\x00"sv, "\x00"sv, std::nullopt},
}};

// These fields get the brand's barcode prefix or suffix. FimBarras is not among them, so the
// terminator stays as the table gives it.
const std::array<Campo, 11> kBarras{
    &TImpressoraESCPOS::BarrasEAN8,    &TImpressoraESCPOS::BarrasEAN13,   &TImpressoraESCPOS::BarrasStd,
    &TImpressoraESCPOS::BarrasInter,   &TImpressoraESCPOS::BarrasCode11,  &TImpressoraESCPOS::BarrasCode39,
    &TImpressoraESCPOS::BarrasCode93,  &TImpressoraESCPOS::BarrasCode128, &TImpressoraESCPOS::BarrasUPCA,
    &TImpressoraESCPOS::BarrasCodabar, &TImpressoraESCPOS::BarrasMSI};

// Tags and the field each prints; a null field prints nothing. The separator lines are built apart.
struct Tag {
  std::string_view nome;
  Campo campo;
};

// Looked up by exact lower-case name. Every barcode closing tag maps to FimBarras, and the
// alignment closing tags return to left.
const std::array<Tag, 43> kTags{{
    {"<e>", &TImpressoraESCPOS::ExpandidoLiga},
    {"</e>", &TImpressoraESCPOS::ExpandidoDesliga},
    {"<n>", &TImpressoraESCPOS::NegritoLiga},
    {"</n>", &TImpressoraESCPOS::NegritoDesliga},
    {"<s>", &TImpressoraESCPOS::SublinhadoLiga},
    {"</s>", &TImpressoraESCPOS::SublinhadoDesliga},
    {"<c>", &TImpressoraESCPOS::CondensadoLiga},
    {"</c>", &TImpressoraESCPOS::CondensadoDesliga},
    {"<i>", &TImpressoraESCPOS::ItalicoLiga},
    {"</i>", &TImpressoraESCPOS::ItalicoDesliga},
    {"<ean8>", &TImpressoraESCPOS::BarrasEAN8},
    {"</ean8>", &TImpressoraESCPOS::FimBarras},
    {"<ean13>", &TImpressoraESCPOS::BarrasEAN13},
    {"</ean13>", &TImpressoraESCPOS::FimBarras},
    {"<std>", &TImpressoraESCPOS::BarrasStd},
    {"</std>", &TImpressoraESCPOS::FimBarras},
    {"<inter>", &TImpressoraESCPOS::BarrasInter},
    {"</inter>", &TImpressoraESCPOS::FimBarras},
    {"<code11>", &TImpressoraESCPOS::BarrasCode11},
    {"</code11>", &TImpressoraESCPOS::FimBarras},
    {"<code39>", &TImpressoraESCPOS::BarrasCode39},
    {"</code39>", &TImpressoraESCPOS::FimBarras},
    {"<code93>", &TImpressoraESCPOS::BarrasCode93},
    {"</code93>", &TImpressoraESCPOS::FimBarras},
    {"<code128>", &TImpressoraESCPOS::BarrasCode128},
    {"</code128>", &TImpressoraESCPOS::FimBarras},
    {"<upca>", &TImpressoraESCPOS::BarrasUPCA},
    {"</upca>", &TImpressoraESCPOS::FimBarras},
    {"<codabar>", &TImpressoraESCPOS::BarrasCodabar},
    {"</codabar>", &TImpressoraESCPOS::FimBarras},
    {"<msi>", &TImpressoraESCPOS::BarrasMSI},
    {"</msi>", &TImpressoraESCPOS::FimBarras},
    {"<ad>", &TImpressoraESCPOS::AlinhaDireita},
    {"</ad>", &TImpressoraESCPOS::AlinhaEsquerda},
    {"<ce>", &TImpressoraESCPOS::AlinhaCentro},
    {"</ce>", &TImpressoraESCPOS::AlinhaEsquerda},
    {"<ae>", &TImpressoraESCPOS::AlinhaEsquerda},
    {"</ae>", &TImpressoraESCPOS::AlinhaEsquerda},
    {"<fn>", &TImpressoraESCPOS::FonteNormal},
    {"</fn>", nullptr},
    {"<fp>", &TImpressoraESCPOS::FontePequena},
    {"</fp>", &TImpressoraESCPOS::FonteNormal},
    {"<logo>", &TImpressoraESCPOS::Logo},
}};

char Byte(int valor) {
  // Goes through unsigned char so values from 128 to 255 convert the same whether char is signed
  // or not.
  return static_cast<char>(static_cast<unsigned char>(valor));
}

// Two bytes, low first.
std::string Palavra(std::size_t valor) {
  // Only the low 16 bits are kept: 300 gives 0x2C then 0x01. Larger values lose their high part,
  // which is why QRCode limits the length.
  return {Byte(valor & 0xFF), Byte((valor >> 8) & 0xFF)};
}

}  // namespace

void TImpressoraESCPOS::SelecionarComandos() {
  // 1 picks the bematech column, 2 daruma, 3 diebold, and any other value the epson column.
  const auto marca = static_cast<uint8_t>(Marca);
  for (const Comando& comando : kComandos) {
    switch (marca) {
      case 1:
        this->*comando.campo = comando.bematech;
        break;
      case 2:
        this->*comando.campo = comando.daruma;
        break;
      case 3:
        // A Diebold nullopt leaves the field unchanged, so it keeps the value it had before this
        // call.
        if (comando.diebold) this->*comando.campo = *comando.diebold;
        break;
      default:
        this->*comando.campo = comando.epson;
        break;
    }
  }
  if (marca == 1) {
    // Zero means the default (3 and 162); any other value is clamped, so a width of 7 becomes 4
    // and a height of 300 becomes 255.
    const int largura = Barras.LarguraLinha == 0 ? 3 : std::clamp(Barras.LarguraLinha, 2, 4);
    const int altura = Barras.Altura == 0 ? 162 : std::clamp(Barras.Altura, 1, 255);
    const std::string prefixo{'\x1D', '\x77', Byte(largura),
                              '\x1D', '\x68', Byte(altura),
                              '\x1D', '\x48', Byte(Barras.MostrarCodigo ? 1 : 0)};
    // Only non-empty symbologies get the prefix, so an unsupported one stays empty. Each call
    // reassigns the fields from the table first, so repeated calls do not stack prefixes.
    for (const Campo campo : kBarras)
      if (!(this->*campo).empty()) this->*campo = prefixo + this->*campo;
  } else if (marca == 2) {
    // There is no zero default here: 0 is clamped to width 2 and height 50. The third byte is the
    // character '1' or '0', not the number.
    const std::string sufixo{Byte(std::clamp(Barras.LarguraLinha, 2, 5)), Byte(std::clamp(Barras.Altura, 50, 200)),
                             Barras.MostrarCodigo ? '1' : '0'};
    for (const Campo campo : kBarras)
      if (!(this->*campo).empty()) this->*campo += sufixo;
  }
  switch (marca) {
    case 1:
      Colunas = 64;
      break;
    case 2:
      Colunas = 57;
      break;
    // Diebold keeps the Colunas it already has.
    case 3:
      break;
    default:
      Colunas = 64;
      break;
  }
}

std::string TImpressoraESCPOS::Codificar(std::string_view texto) const {
  // Bematech gets the UTF-8 bytes unchanged; every other brand gets the text converted by
  // Utf8ToWin1252.
  if (Marca == TMarcaImpressora::iBematech) return std::string(texto);
  return zyl::Utf8ToWin1252(texto);
}

std::string TImpressoraESCPOS::TraduzirTag(std::string_view tag) const {
  if (tag.empty()) return {};
  // Matching ignores case, so "<N>" and "<n>" both give NegritoLiga.
  const std::string minusculo = zyl::LowerCase(tag);
  if (minusculo == "</linha_simples>") return LinhaSimples();
  if (minusculo == "</linha_dupla>") return LinhaDupla();
  for (const Tag& conhecida : kTags) {
    // A known tag whose field is null, or empty for the brand, is removed from the text.
    if (conhecida.nome == minusculo) return conhecida.campo ? this->*conhecida.campo : std::string();
  }
  // An unknown tag comes back lower-cased, so TraduzirTags replaces "<B>" with "<b>" but leaves
  // "<b>" as it is.
  return minusculo;
}

std::string TImpressoraESCPOS::TraduzirTags(std::string_view texto) const {
  std::string resultado(texto);
  std::size_t posicao = 0;
  for (;;) {
    const std::size_t abre = resultado.find('<', posicao);
    if (abre == std::string::npos) break;
    const std::size_t fecha = resultado.find('>', abre + 1);
    // A "<" with no ">" after it ends the scan, and the rest of the text stays literal.
    if (fecha == std::string::npos) break;
    // "a<b<n>": the tag is the last "<" before the ">".
    const std::size_t inicio = resultado.rfind('<', fecha);
    const std::string tag = resultado.substr(inicio, fecha - inicio + 1);
    const std::string traducao = TraduzirTag(tag);
    if (traducao != tag) {
      resultado.replace(inicio, tag.size(), traducao);
      // Scanning resumes after the inserted command, so its bytes are never read as tags.
      posicao = inicio + traducao.size();
    } else {
      // An untranslated tag is skipped whole, up to its ">".
      posicao = fecha + 1;
    }
  }
  return resultado;
}

std::string TImpressoraESCPOS::LinhaSimples() const {
  // A Colunas below zero gives no dashes, only the two commands.
  return AlinhaEsquerda + FontePequena + std::string(static_cast<std::size_t>(std::max(Colunas, 0)), '-');
}

std::string TImpressoraESCPOS::LinhaDupla() const {
  return AlinhaEsquerda + FontePequena + std::string(static_cast<std::size_t>(std::max(Colunas, 0)), '=');
}

std::string TImpressoraESCPOS::QRCode(std::string_view dados) const {
  // The longest form adds 3 to the length in two bytes; a QR code holds far less than that anyway.
  if (dados.size() + 3 > 0xFFFF) throw zyl::ZylException("Dados longos demais para um QR Code");
  std::string comando;
  switch (static_cast<uint8_t>(Marca)) {
    case 1:
      // Brand 1: fixed command bytes, then the data length, low byte first.
      comando = "\x1B\x61\x01\x1D\x6B\x51\x01\x06\x06\x01"s;
      comando += Palavra(dados.size());
      break;
    case 2:
      // Length + 2 as one number, so that a length of 254 or 255 carries into the high byte.
      comando = "\x1B\x81"s;
      // Example: 254 bytes of data give 256, written as 0x00 then 0x01.
      comando += Palavra(dados.size() + 2);
      comando +=
          "\x03"
          "M"s;
      break;
    default:
      comando =
          "\x1D\x28\x6B\x04\x00"
          "1A2\x00"s;  // model 2
      comando +=
          "\x1D\x28\x6B\x03\x00"
          "1C\x04"s;  // module size 4
      comando +=
          "\x1D\x28\x6B\x03\x00"
          "1E0"s;  // error correction L
      // Example: 100 bytes of data give a length of 103, written as 0x67 then 0x00.
      comando += "\x1D\x28\x6B"s + Palavra(dados.size() + 3) + "1P0"s;
      comando += dados;
      comando +=
          "\x1D\x28\x6B\x03\x00"
          "1Q0"s;  // print
      // Returns here because the print command must follow the data, unlike the other brands.
      return comando;
  }
  comando += dados;
  return comando;
}

void TImpressoraESCPOS::Imprimir(const std::string& texto) const {
  try {
    // Only a std::exception is rewrapped, with its message appended; any other exception passes
    // through unchanged.
    Dispositivo.Send(texto);
  } catch (const std::exception& erro) {
    throw zyl::ZylException(
        zyl::Format("Falha na impressão. Verifique a configuração da impressora. Erro: %s", erro.what()));
  }
}

}  // namespace vexa
