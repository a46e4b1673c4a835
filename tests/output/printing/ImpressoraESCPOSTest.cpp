// The receipt-printer driver: each brand's command bytes, the barcode and QR code framing, the tag markup,
// the text encoding, and sending a receipt to a port.

#include "foundation/util/Exception.h"
#include "output/printing/ImpressoraESCPOS.h"
#include "tests/support/CaseName.h"
#include "tests/support/CupsdTeste.h"
#include "tests/support/RawSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using namespace std::string_literals;

// "1B 40 31" to its bytes.
std::string Hex(std::string_view hex) {
  // Reads the text as whitespace-separated tokens and parses each in base 16, so "1B 40" gives the
  // two bytes 0x1B and 0x40 and an empty text gives an empty string. A token that is not hex makes
  // std::stoi throw, which ends the test with an error.
  std::string bytes;
  std::istringstream in{std::string(hex)};
  std::string par;
  while (in >> par) bytes += static_cast<char>(std::stoi(par, nullptr, 16));
  return bytes;
}

// The inverse of Hex, so byte strings compare as readable text: each byte becomes two uppercase
// hex digits and a space. The byte is read as unsigned char so that 0xE3 prints as "E3", and the
// four-char buffer holds both digits, the space and the terminating nul.
std::string ParaHex(const std::string& bytes) {
  std::string hex;
  char par[4];
  for (const unsigned char c : bytes) {
    std::snprintf(par, sizeof par, "%02X ", c);
    hex += par;
  }
  // Drops the last space so the result has the same form as the tables, "1B 40" rather than "1B 40
  // ". An empty input stays empty, which is how the tables write a command the brand lacks.
  if (!hex.empty()) hex.pop_back();
  return hex;
}

// The command bytes are plain string fields filled by SelecionarComandos, so the brand and the
// barcode settings must be set before that call for the barcode affixes to reflect them.
TImpressoraESCPOS Impressora(TMarcaImpressora marca, const TConfigBarras& barras = {}) {
  TImpressoraESCPOS impressora;
  impressora.Marca = marca;
  impressora.Barras = barras;
  impressora.SelecionarComandos();
  return impressora;
}

// --- Command sets -----------------------------------------------------------------------------------

using Campo = std::string TImpressoraESCPOS::*;

// Pairs a field with its label so the loops can read every command through the member pointer and
// still report which one failed.
struct CampoNomeado {
  const char* nome;
  Campo campo;
};

// The order of these 32 fields is the order of each ConjuntoCase::hex, so inserting or moving one
// means editing every row of kConjuntos the same way.
const std::array<CampoNomeado, 32> kCampos{{
    {"Inicializa", &TImpressoraESCPOS::Inicializa},
    {"EspacoEntreLinhas", &TImpressoraESCPOS::EspacoEntreLinhas},
    {"PaginaCodigo", &TImpressoraESCPOS::PaginaCodigo},
    {"NegritoLiga", &TImpressoraESCPOS::NegritoLiga},
    {"NegritoDesliga", &TImpressoraESCPOS::NegritoDesliga},
    {"ExpandidoLiga", &TImpressoraESCPOS::ExpandidoLiga},
    {"ExpandidoDesliga", &TImpressoraESCPOS::ExpandidoDesliga},
    {"FonteNormal", &TImpressoraESCPOS::FonteNormal},
    {"FontePequena", &TImpressoraESCPOS::FontePequena},
    {"SublinhadoLiga", &TImpressoraESCPOS::SublinhadoLiga},
    {"SublinhadoDesliga", &TImpressoraESCPOS::SublinhadoDesliga},
    {"ItalicoLiga", &TImpressoraESCPOS::ItalicoLiga},
    {"ItalicoDesliga", &TImpressoraESCPOS::ItalicoDesliga},
    {"CondensadoLiga", &TImpressoraESCPOS::CondensadoLiga},
    {"CondensadoDesliga", &TImpressoraESCPOS::CondensadoDesliga},
    {"AlinhaEsquerda", &TImpressoraESCPOS::AlinhaEsquerda},
    {"AlinhaCentro", &TImpressoraESCPOS::AlinhaCentro},
    {"AlinhaDireita", &TImpressoraESCPOS::AlinhaDireita},
    {"Corte", &TImpressoraESCPOS::Corte},
    {"Logo", &TImpressoraESCPOS::Logo},
    {"BarrasEAN8", &TImpressoraESCPOS::BarrasEAN8},
    {"BarrasEAN13", &TImpressoraESCPOS::BarrasEAN13},
    {"BarrasStd", &TImpressoraESCPOS::BarrasStd},
    {"BarrasInter", &TImpressoraESCPOS::BarrasInter},
    {"BarrasCode11", &TImpressoraESCPOS::BarrasCode11},
    {"BarrasCode39", &TImpressoraESCPOS::BarrasCode39},
    {"BarrasCode93", &TImpressoraESCPOS::BarrasCode93},
    {"BarrasCode128", &TImpressoraESCPOS::BarrasCode128},
    {"BarrasUPCA", &TImpressoraESCPOS::BarrasUPCA},
    {"BarrasCodabar", &TImpressoraESCPOS::BarrasCodabar},
    {"BarrasMSI", &TImpressoraESCPOS::BarrasMSI},
    {"FimBarras", &TImpressoraESCPOS::FimBarras},
}};

// One brand's expected column count and the hex of each command field; Text is the field handed to
// CaseNameOfText when the instances are named.
struct ConjuntoCase {
  const char* Text;
  TMarcaImpressora marca;
  int colunas;
  std::array<const char*, 32> hex;  // in the order of kCampos
};

// Written from the brands' command lists, with the barcode affixes of all-zero settings.
const ConjuntoCase kConjuntos[] = {
    {"Epson", TMarcaImpressora::iEpson, 64, {"1B 40",    "1B 33 0E", "1B 74 27", "1B 45 31",
                                             "1B 45 32", "1D 21 10", "1D 21 00", "1B 4D 30",
                                             "1B 4D 31", "1B 2D 01", "1B 2D 00", "1B 34 01",
                                             "1B 34 00", "1B 0F 01", "1B 0F 00", "1B 61 30",
                                             "1B 61 31", "1B 61 32", "1D 56 31", "1D 28 4C 06 00 30 45 20 20 01 01",
                                             "",         "",         "",         "",
                                             "",         "",         "",         "",
                                             "",         "",         "",         "00"}},
    {"Bematech",
     TMarcaImpressora::iBematech,
     64,
     {"1B 40 1D F9 20 30",
      "1B 33 0E",
      "1B 74 08",
      "1B 45",
      "1B 46",
      "1B 57 01",
      "1B 57 00",
      "12",
      "0F",
      "1B 2D 01",
      "1B 2D 00",
      "1B 34",
      "1B 35",
      "1B 0F",
      "1B 48",
      "1B 61 30",
      "1B 61 31",
      "1B 61 32",
      "1B 77 1D F9 1F 31",
      "",
      "1D 77 03 1D 68 A2 1D 48 00 1D 6B 03",
      "1D 77 03 1D 68 A2 1D 48 00 1D 6B 02",
      "",
      "1D 77 03 1D 68 A2 1D 48 00 1D 6B 05",
      "",
      "1D 77 03 1D 68 A2 1D 48 00 1D 6B 04",
      "",
      "",
      "1D 77 03 1D 68 A2 1D 48 00 1D 6B 00",
      "1D 77 03 1D 68 A2 1D 48 00 1D 6B 06",
      "1D 77 03 1D 68 A2 1D 48 00 1D 6B 16",
      "00"}},
    {"Daruma",
     TMarcaImpressora::iDaruma,
     57,
     {"1B 40",
      "1B 32",
      "",
      "1B 45",
      "1B 46",
      "1B 57 01",
      "1B 57 00",
      "14",
      "0F",
      "1B 2D 01",
      "1B 2D 00",
      "1B 34 01",
      "1B 34 00",
      "1B 0F 01",
      "1B 0F 00",
      "1B 6A 00",
      "1B 6A 01",
      "1B 6A 02",
      "1B 6D",
      "16 08 16 09",
      "1B 62 02 02 32 30",
      "1B 62 01 02 32 30",
      "1B 62 03 02 32 30",
      "1B 62 04 02 32 30",
      "1B 62 11 02 32 30",
      "1B 62 06 02 32 30",
      "1B 62 07 02 32 30",
      "1B 62 05 02 32 30",
      "1B 62 08 02 32 30",
      "1B 62 09 02 32 30",
      "1B 62 10 02 32 30",
      "00"}},
    {"Diebold", TMarcaImpressora::iDiebold, 48, {"1B 40", "1B 33 0E", "1B 74 02", "1B 45",    "1B 46", "1B 41", "1B 42",
                                                 "14",    "0F",       "",         "",         "",      "",      "",
                                                 "",      "1B 6A 00", "1B 6A 01", "1B 6A 02", "1B 6D", "",      "",
                                                 "",      "",         "",         "",         "",      "",      "",
                                                 "",      "",         "",         ""}},
    {"Unknown brand as Epson",
     static_cast<TMarcaImpressora>(7),
     64,
     {"1B 40",    "1B 33 0E", "1B 74 27", "1B 45 31", "1B 45 32",
      "1D 21 10", "1D 21 00", "1B 4D 30", "1B 4D 31", "1B 2D 01",
      "1B 2D 00", "1B 34 01", "1B 34 00", "1B 0F 01", "1B 0F 00",
      "1B 61 30", "1B 61 31", "1B 61 32", "1D 56 31", "1D 28 4C 06 00 30 45 20 20 01 01",
      "",         "",         "",         "",         "",
      "",         "",         "",         "",         "",
      "",         "00"}},
};

class ConjuntoComandosTest : public testing::TestWithParam<ConjuntoCase> {};

// Each command is compared as hex and tagged with its field name, so a failure shows the differing
// bytes and which command they belong to.
TEST_P(ConjuntoComandosTest, EveryCommandHasTheBrandsBytes) {
  const ConjuntoCase& caso = GetParam();
  const TImpressoraESCPOS impressora = Impressora(caso.marca);
  EXPECT_EQ(impressora.Colunas, caso.colunas);
  for (std::size_t i = 0; i < kCampos.size(); ++i)
    EXPECT_EQ(ParaHex(impressora.*kCampos[i].campo), caso.hex[i]) << kCampos[i].nome;
}

// The fifth row casts 7 to TMarcaImpressora and expects exactly Epson's bytes and 64 columns, so a
// brand value outside the named ones is expected to fall back to Epson's set.
INSTANTIATE_TEST_SUITE_P(Marcas, ConjuntoComandosTest, testing::ValuesIn(kConjuntos), mardo::test::CaseNameOfText{});

// Before SelecionarComandos every command field is empty, so a printer nobody configured sends no
// control bytes at all.
TEST(ImpressoraESCPOSTest, ANewPrinterHasNoCommandsFortyEightColumnsAndPortCom1) {
  const TImpressoraESCPOS impressora;
  EXPECT_EQ(impressora.Colunas, 48);
  EXPECT_EQ(impressora.Porta(), "COM1");
  for (const CampoNomeado& campo : kCampos) EXPECT_EQ(impressora.*campo.campo, "") << campo.nome;
}

// Diebold's row shows 48 columns, which is the fresh default, and empty underline bytes. Here,
// after Daruma, Diebold replaces the commands it has (expanded becomes 1B 41) but leaves the ones
// it lacks and the column count alone, so 1B 2D 01 and 57 survive.
TEST(ImpressoraESCPOSTest, DieboldKeepsTheCommandsItLacksFromAnEarlierSet) {
  TImpressoraESCPOS impressora = Impressora(TMarcaImpressora::iDaruma);
  impressora.Marca = TMarcaImpressora::iDiebold;
  impressora.SelecionarComandos();
  EXPECT_EQ(ParaHex(impressora.ExpandidoLiga), "1B 41");
  EXPECT_EQ(ParaHex(impressora.SublinhadoLiga), "1B 2D 01");
  EXPECT_EQ(impressora.Colunas, 57);
}

// --- Barcode affixes --------------------------------------------------------------------------------

struct BarrasCase {
  const char* Text;
  TMarcaImpressora marca;
  TConfigBarras barras;
  const char* ean13;
};

// The settings are brace-initialised by position. From the Bematech rows, the second sets the 1D
// 68 byte (80 gives 0x50), the third the 1D 77 byte and the first the 1D 48 byte. Bematech clamps
// the second to 1..255 (300 gives FF, -5 gives 01) and the third to 2..4, but a zero second gives
// A2. Daruma clamps the second to 50..200 (300 gives C8, 10 gives 0x32) and the third to 2..5, and
// writes the first as the character '0' or '1'.
const BarrasCase kBarrasCases[] = {
    {"Bematech defaults", TMarcaImpressora::iBematech, {}, "1D 77 03 1D 68 A2 1D 48 00 1D 6B 02"},
    {"Bematech set", TMarcaImpressora::iBematech, {true, 80, 3, 0}, "1D 77 03 1D 68 50 1D 48 01 1D 6B 02"},
    {"Bematech clamped high", TMarcaImpressora::iBematech, {false, 300, 9, 0}, "1D 77 04 1D 68 FF 1D 48 00 1D 6B 02"},
    {"Bematech clamped low", TMarcaImpressora::iBematech, {false, -5, 1, 0}, "1D 77 02 1D 68 01 1D 48 00 1D 6B 02"},
    {"Daruma defaults", TMarcaImpressora::iDaruma, {}, "1B 62 01 02 32 30"},
    {"Daruma set", TMarcaImpressora::iDaruma, {true, 120, 4, 0}, "1B 62 01 04 78 31"},
    {"Daruma clamped high", TMarcaImpressora::iDaruma, {false, 300, 9, 0}, "1B 62 01 05 C8 30"},
    {"Daruma clamped low", TMarcaImpressora::iDaruma, {false, 10, 1, 0}, "1B 62 01 02 32 30"},
};

class BarrasTest : public testing::TestWithParam<BarrasCase> {};

// Only EAN-13 is checked, since every symbology's prefix is built from the same settings.
TEST_P(BarrasTest, TheBarcodeCommandCarriesTheSettings) {
  const BarrasCase& caso = GetParam();
  const TImpressoraESCPOS impressora = Impressora(caso.marca, caso.barras);
  EXPECT_EQ(ParaHex(impressora.BarrasEAN13), caso.ean13);
  // A symbology the brand lacks stays empty rather than becoming a bare prefix.
  if (caso.marca == TMarcaImpressora::iBematech) {
    EXPECT_EQ(impressora.BarrasCode128, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Marcas, BarrasTest, testing::ValuesIn(kBarrasCases), mardo::test::CaseNameOfText{});

// --- QR code ----------------------------------------------------------------------------------------

struct QRCodeCase {
  const char* Text;
  TMarcaImpressora marca;
  std::size_t tamanho;
  const char* antes;   // the bytes before the data
  const char* depois;  // the bytes after it
};

constexpr const char* kQRCabecalho = "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 ";
constexpr const char* kQRImprime = "1D 28 6B 03 00 31 51 30";

// The sizes sit on either side of where the two length bytes carry. For the Epson framing the
// bytes are the data length plus 3, low byte first: 100 gives 103, that is 67 00, and 253 gives
// 256, that is 00 01. Bematech writes the length itself (256 is 00 01). Daruma writes the length
// plus 2 (10 is 0C 00, 254 is 00 01).
const QRCodeCase kQRCodeCases[] = {
    {"Epson 100", TMarcaImpressora::iEpson, 100, "1D 28 6B 67 00 31 50 30", kQRImprime},
    {"Epson 252", TMarcaImpressora::iEpson, 252, "1D 28 6B FF 00 31 50 30", kQRImprime},
    {"Epson 253", TMarcaImpressora::iEpson, 253, "1D 28 6B 00 01 31 50 30", kQRImprime},
    {"Epson 300", TMarcaImpressora::iEpson, 300, "1D 28 6B 2F 01 31 50 30", kQRImprime},
    {"Diebold 250", TMarcaImpressora::iDiebold, 250, "1D 28 6B FD 00 31 50 30", kQRImprime},
    {"Bematech 10", TMarcaImpressora::iBematech, 10, "1B 61 01 1D 6B 51 01 06 06 01 0A 00", ""},
    {"Bematech 255", TMarcaImpressora::iBematech, 255, "1B 61 01 1D 6B 51 01 06 06 01 FF 00", ""},
    {"Bematech 256", TMarcaImpressora::iBematech, 256, "1B 61 01 1D 6B 51 01 06 06 01 00 01", ""},
    {"Bematech 300", TMarcaImpressora::iBematech, 300, "1B 61 01 1D 6B 51 01 06 06 01 2C 01", ""},
    {"Daruma 10", TMarcaImpressora::iDaruma, 10, "1B 81 0C 00 03 4D", ""},
    {"Daruma 253", TMarcaImpressora::iDaruma, 253, "1B 81 FF 00 03 4D", ""},
    {"Daruma 254", TMarcaImpressora::iDaruma, 254, "1B 81 00 01 03 4D", ""},
    {"Daruma 255", TMarcaImpressora::iDaruma, 255, "1B 81 01 01 03 4D", ""},
    {"Daruma 300", TMarcaImpressora::iDaruma, 300, "1B 81 2E 01 03 4D", ""},
};

class QRCodeTest : public testing::TestWithParam<QRCodeCase> {};

TEST_P(QRCodeTest, TheLengthBytesFrameTheData) {
  const QRCodeCase& caso = GetParam();
  const TImpressoraESCPOS impressora = Impressora(caso.marca);
  std::string dados;
  // The data cycles through a to z, so it stays printable and none of its bytes can be mistaken
  // for a control byte in the comparison.
  for (std::size_t i = 0; i < caso.tamanho; ++i) dados += static_cast<char>('a' + i % 26);
  std::string antes = caso.antes;
  // Only the cases ending with the print command use the Epson framing, and Diebold is one of
  // them; those cases get the shared header before the length command. Bematech and Daruma put
  // nothing after the data.
  if (std::string(caso.depois) == kQRImprime) antes = kQRCabecalho + antes;
  EXPECT_EQ(impressora.QRCode(dados), Hex(antes) + dados + Hex(caso.depois));
}

INSTANTIATE_TEST_SUITE_P(Formas, QRCodeTest, testing::ValuesIn(kQRCodeCases), mardo::test::CaseNameOfText{});

// --- Tags -------------------------------------------------------------------------------------------

struct TagsCase {
  const char* Text;
  TMarcaImpressora marca;
  std::string entrada;
  std::string saida;
};

// The literals are split wherever a hex escape is followed by text that is itself a hex digit,
// because "\x45" "1a" would otherwise be read as one longer escape. The cases expect these rules:
// tags match in any case; an unknown tag is kept but lowercased; the last '<' before a '>' opens
// the tag; a '<' with no '>' after it ends translation and the rest is copied; translated bytes
// are not scanned again; </fn> gives nothing; a separator line fills the brand's column count (57
// for Daruma, 64 for Bematech); a tag whose command is empty disappears while its text stays.
const TagsCase kTagsCases[] = {
    {"bold in any case", TMarcaImpressora::iEpson, "<N>a</n>b<n>",
     "\x1B\x45"
     "1a\x1B\x45"
     "2b\x1B\x45"
     "1"},
    {"unknown tag lowered", TMarcaImpressora::iEpson, "x<Total>y<br>", "x<total>y<br>"},
    {"last lt starts the tag", TMarcaImpressora::iEpson, "a<b<n>c",
     "a<b\x1B\x45"
     "1c"},
    {"unterminated lt ends the scan", TMarcaImpressora::iEpson, "<n>a<b <n",
     "\x1B\x45"
     "1a<b <n"},
    {"no rescan of the translation", TMarcaImpressora::iEpson, "<<n>>",
     "<\x1B\x45"
     "1>"},
    {"empty close of normal font", TMarcaImpressora::iEpson, "<fp>a</fp><fn>b</fn>",
     "\x1B\x4D"
     "1a\x1B\x4D"
     "0\x1B\x4D"
     "0b"},
    {"Epson barcode is the data and a nul", TMarcaImpressora::iEpson, "<ean13>789</ean13>", "789\0"s},
    {"Daruma single line", TMarcaImpressora::iDaruma, "</LINHA_SIMPLES>", "\x1B\x6A\x00\x0F"s + std::string(57, '-')},
    {"Bematech double line", TMarcaImpressora::iBematech, "x</linha_dupla>",
     "x\x1B\x61"
     "0\x0F"s +
         std::string(64, '=')},
    {"Diebold drops what it lacks", TMarcaImpressora::iDiebold,
     "<s>a</s><i>b</i><c>c</c><logo><ean13>1</ean13><code128>2</code128>", "abc12"},
    {"Daruma alignment and barcode", TMarcaImpressora::iDaruma, "<ce>X</ce><ean8>1</ean8>",
     "\x1B\x6A\x01X\x1B\x6A\x00\x1B\x62\x02\x02\x32"
     "01\0"s},
};

class TraduzirTagsTest : public testing::TestWithParam<TagsCase> {};

// Both sides go through ParaHex so a mismatch shows control bytes and embedded nuls, which a plain
// string comparison would print unreadably.
TEST_P(TraduzirTagsTest, TagsBecomeTheBrandsBytes) {
  const TagsCase& caso = GetParam();
  EXPECT_EQ(ParaHex(Impressora(caso.marca).TraduzirTags(caso.entrada)), ParaHex(caso.saida));
}

INSTANTIATE_TEST_SUITE_P(Casos, TraduzirTagsTest, testing::ValuesIn(kTagsCases), mardo::test::CaseNameOfText{});

// Translating a single empty tag gives nothing rather than a pair of brackets.
TEST(ImpressoraESCPOSTest, AnEmptyTagIsNothing) {
  EXPECT_EQ(Impressora(TMarcaImpressora::iEpson).TraduzirTag(""), "");
}

// --- Encoding ---------------------------------------------------------------------------------------

struct CodificarCase {
  const char* Text;
  TMarcaImpressora marca;
  std::string saida;
};

// Bematech passes the UTF-8 bytes through unchanged. The other brands convert to Windows-1252: ç
// to E7, ã to E3 and € to 80, while ✓, which has no code there, becomes '?'.
const CodificarCase kCodificarCases[] = {
    {"Bematech UTF-8", TMarcaImpressora::iBematech, "A\xC3\xA7\xC3\xA3o \xE2\x9C\x93 \xE2\x82\xAC"},
    {"Epson 1252", TMarcaImpressora::iEpson, "A\xE7\xE3o ? \x80"},
    {"Daruma 1252", TMarcaImpressora::iDaruma, "A\xE7\xE3o ? \x80"},
    {"Diebold 1252", TMarcaImpressora::iDiebold, "A\xE7\xE3o ? \x80"},
};

class CodificarTest : public testing::TestWithParam<CodificarCase> {};

TEST_P(CodificarTest, AccentedTextInTheBrandsEncoding) {
  const CodificarCase& caso = GetParam();
  // The input literal is taken as UTF-8, which the Bematech row relies on, since its expected
  // bytes are exactly that literal's encoding.
  EXPECT_EQ(ParaHex(Impressora(caso.marca).Codificar("Ação ✓ €")), ParaHex(caso.saida));
}

INSTANTIATE_TEST_SUITE_P(Marcas, CodificarTest, testing::ValuesIn(kCodificarCases), mardo::test::CaseNameOfText{});

// --- Printing -----------------------------------------------------------------------------------------

class ImprimirTest : public testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps separate test processes from sharing the file. Removing it
    // first matters because the printing test expects the file to hold only what this test
    // appended.
    arquivo_ = std::filesystem::temp_directory_path() / ("cupom-" + std::to_string(::getpid()) + ".bin");
    std::filesystem::remove(arquivo_);
  }
  void TearDown() override { std::filesystem::remove(arquivo_); }

  std::string Conteudo() const {
    std::ifstream in(arquivo_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The message of the failure Imprimir raises on that port.
  static std::string Falha(const std::string& porta) {
    TImpressoraESCPOS impressora = Impressora(TMarcaImpressora::iEpson);
    impressora.Porta(porta);
    try {
      impressora.Imprimir("x");
    } catch (const zyl::ZylException& erro) {
      return erro.what();
    }
    // A fixed marker in place of a message, so EXPECT_EQ shows plainly that the port did not fail.
    return "(no failure)";
  }

  // A receipt whose line ends a terminal not in raw mode would turn into CR LF.
  static std::string Cupom(TImpressoraESCPOS& impressora) {
    // The text is encoded before tags are added, so the tag markup itself stays plain ASCII when
    // TraduzirTags scans it.
    return impressora.Inicializa + impressora.TraduzirTags("<n>" + impressora.Codificar("Açaí") + "</n>\n") +
           impressora.Corte;
  }

  // Every failure message starts with this, followed by the cause; the assertions compare whole
  // messages or check this prefix.
  static constexpr char kPrefixo[] = "Falha na impressão. Verifique a configuração da impressora. Erro: ";
  std::filesystem::path arquivo_;
};

TEST_F(ImprimirTest, AReceiptReachesTheFileByteForByteAndLaterOnesAreAppended) {
  TImpressoraESCPOS impressora = Impressora(TMarcaImpressora::iDaruma);
  impressora.Porta("FILE:" + arquivo_.string());
  // The receipt mixes alignment, bold, a separator line, a QR code and the cut, so control bytes
  // above 0x7F and embedded nuls must all reach the file unchanged.
  const std::string cupom =
      impressora.Inicializa +
      impressora.TraduzirTags("<ce><n>" + impressora.Codificar("Pão de queijo") + "</n></ce>\n</linha_simples>\n") +
      impressora.QRCode("https://exemplo/qr?p=1") + impressora.Corte;
  impressora.Imprimir(cupom);
  impressora.Imprimir("fim");
  // The file holds both prints one after the other, so a FILE: port appends instead of truncating.
  EXPECT_EQ(ParaHex(Conteudo()), ParaHex(cupom + "fim"));
  // The ã arrives as the single Windows-1252 byte E3, which shows that Codificar ran before the
  // bytes were written.
  EXPECT_NE(Conteudo().find("P\xE3o de queijo"), std::string::npos);
}

TEST_F(ImprimirTest, APortThatFailsGivesTheMessageWithTheCause) {
  const std::string prefixo = "Falha na impressão. Verifique a configuração da impressora. Erro: ";
  EXPECT_EQ(Falha(""), prefixo + "Porta da impressora não informada");
  const std::string ausente = Falha("FILE:/nonexistent-folder/cupom.bin");
  // rfind at position 0 is a starts-with test: only the prefix up to the cause is fixed here, as
  // the cause comes from the system's error text.
  EXPECT_EQ(ausente.rfind(prefixo + "Porta FILE:/nonexistent-folder/cupom.bin: ", 0), 0u) << ausente;
  // A device that takes no bytes: the write fails after a successful open.
  const std::string cheio = Falha("FILE:/dev/full");
  EXPECT_EQ(cheio.rfind(prefixo + "Porta FILE:/dev/full: ", 0), 0u) << cheio;
  // A path with no prefix is opened as a device, and the cause is the system's error text for the
  // failed open.
  EXPECT_EQ(Falha("/dev/mardo-ausente"), prefixo + "Porta /dev/mardo-ausente: No such file or directory");
  // Refused before any device is touched; a bare name is not taken for a queue.
  EXPECT_EQ(Falha("Cozinha"), prefixo + "Porta Cozinha: tipo de porta desconhecido");
  EXPECT_EQ(Falha("RAW:"), prefixo + "Porta RAW:: fila de impressão não informada");
  // The expected "Connection refused" relies on nothing listening on the port FreePort returns.
  const std::string recusada = "TCP:127.0.0.1:" + std::to_string(mardo::test::FreePort());
  EXPECT_EQ(Falha(recusada), prefixo + "Porta " + recusada + ": Connection refused");
}

TEST_F(ImprimirTest, APtyTakesTheReceiptRawAtTheBaudRate) {
  // Whatever is written to the slave side can be read from the master, which stands in for the
  // printer.
  const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(mestre, 0);
  ASSERT_EQ(::grantpt(mestre), 0);
  ASSERT_EQ(::unlockpt(mestre), 0);
  const std::string escravo = ::ptsname(mestre);
  // Held open so that the settings the print left can be read after it closed the device.
  const int lado = ::open(escravo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(lado, 0);

  TImpressoraESCPOS impressora = Impressora(TMarcaImpressora::iEpson);
  impressora.Porta(escravo);
  impressora.Baud(19200);
  const std::string cupom = Cupom(impressora);
  impressora.Imprimir(cupom);

  termios lidas{};
  ASSERT_EQ(::tcgetattr(lado, &lidas), 0);
  // Both directions must be at the requested 19200 baud.
  EXPECT_EQ(::cfgetospeed(&lidas), static_cast<speed_t>(B19200));
  EXPECT_EQ(::cfgetispeed(&lidas), static_cast<speed_t>(B19200));
  // With OPOST off, the newline in the receipt is not turned into CR LF; ICANON and ECHO off keep
  // the terminal from buffering lines or sending the bytes back.
  EXPECT_EQ(lidas.c_oflag & OPOST, 0u);
  EXPECT_EQ(lidas.c_lflag & (ICANON | ECHO), 0u);
  std::string recebido;
  char bloco[256];
  pollfd p{mestre, POLLIN, 0};
  // Reads until the whole receipt has arrived or two seconds pass with no data, so a short write
  // ends the loop instead of hanging the test.
  while (recebido.size() < cupom.size() && ::poll(&p, 1, 2000) > 0) {
    const ssize_t n = ::read(mestre, bloco, sizeof bloco);
    if (n <= 0) break;
    recebido.append(bloco, static_cast<size_t>(n));
  }
  EXPECT_EQ(ParaHex(recebido), ParaHex(cupom));

  // 12345 has no termios speed constant, so the print must fail with this message rather than go
  // on at some other speed.
  impressora.Baud(12345);
  try {
    impressora.Imprimir(cupom);
    ADD_FAILURE() << "printed at 12345 baud";
  } catch (const zyl::ZylException& erro) {
    EXPECT_EQ(erro.what(), kPrefixo + ("Porta " + escravo + ": velocidade não suportada: 12345"));
  }
  ::close(lado);
  ::close(mestre);
}

TEST_F(ImprimirTest, ANetworkPrinterGetsTheReceiptAndTheConnectionEndsCleanly) {
  // The address is left at port 0 so the kernel picks a free port; getsockname then reads which
  // one it chose.
  const int escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof local;
  ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(::listen(escuta, 1), 0);
  ASSERT_EQ(::getsockname(escuta, reinterpret_cast<sockaddr*>(&local), &tamanho), 0);
  // The printer reads to the end of the data, then closes its side.
  std::string recebido;
  // The thread reads until end of stream, so it only finishes once Imprimir has closed the
  // connection. A print that left it open would hang the join below.
  std::thread impressoraDeRede([escuta, &recebido] {
    const int conexao = ::accept(escuta, nullptr, nullptr);
    char bloco[256];
    ssize_t n;
    while ((n = ::read(conexao, bloco, sizeof bloco)) > 0) recebido.append(bloco, static_cast<size_t>(n));
    ::close(conexao);
  });

  TImpressoraESCPOS impressora = Impressora(TMarcaImpressora::iBematech);
  impressora.Porta("TCP:127.0.0.1:" + std::to_string(ntohs(local.sin_port)));
  const std::string cupom = Cupom(impressora);
  impressora.Imprimir(cupom);
  // Joining before the comparison is what makes it sound to read recebido, which the thread was
  // writing.
  impressoraDeRede.join();
  ::close(escuta);
  EXPECT_EQ(ParaHex(recebido), ParaHex(cupom));
}

TEST_F(ImprimirTest, ARawQueueOfTheSchedulerPrintsTheReceiptAsOneJob) {
  MARDO_REQUIRE_CUPSD();
  TImpressoraESCPOS impressora = Impressora(TMarcaImpressora::iDaruma);
  impressora.Porta("RAW:Cozinha");
  // The QR code adds length bytes and data after the cut, so the job must carry the receipt
  // through in one piece rather than stop at the first control sequence.
  const std::string cupom = Cupom(impressora) + impressora.QRCode("https://exemplo/qr?p=1");
  impressora.Imprimir(cupom);
  // The queue's output must equal the receipt byte for byte, so a RAW queue passes the job through
  // without filtering.
  EXPECT_EQ(ParaHex(mardo::test::AguardarSaidaFilaCups("Cozinha", cupom.size())), ParaHex(cupom));

  // A stopped queue and an unknown queue are refused with their own causes.
  EXPECT_EQ(Falha("RAW:Parada"), kPrefixo + std::string("Porta RAW:Parada: fila de impressão parada"));
  EXPECT_EQ(Falha("RAW:Inexistente"),
            kPrefixo + std::string("Porta RAW:Inexistente: fila de impressão não encontrada"));
  // The stopped queue has produced no output, so the refused print left nothing behind.
  EXPECT_EQ(mardo::test::SaidaFilaCups("Parada"), "");
}

}  // namespace
}  // namespace vexa
