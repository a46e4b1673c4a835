// Receipts composed as ESC/POS text: the layout notation, the company header on two command sets and the
// generic report captured whole through a file port.

#include "foundation/util/Clock.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Strings.h"
#include "output/printing/CupomESCPOS.h"
#include "tests/output/printing/ImpressoGuardado.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConfiguracoesTeste.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

// The commands the layouts use, typed from the brands' command tables.
struct Comandos {
  // Each brand table below is built by aggregate initialisation, so its strings land in these
  // fields strictly by position. Inserting or reordering a field here would silently shift every
  // command in all four tables.
  std::string INI, ESP, PAG, FN, FP, CE, AE, NL, ND, EL, ED, LOGO, CORTE;
  int W;
  // The separator rule the layouts print: AE and FP followed by W dashes, so kEpson yields 64
  // dashes and kDiebold 48. The header test expects it as the closing line, and the report expects
  // it between sections.
  std::string LS() const { return AE + FP + std::string(static_cast<std::size_t>(W), '-'); }
};

// Two language details shape these initialisers. Adjacent literals such as "\x1B\x4D" "0" are
// split so the hex escape cannot swallow the digit after it. The std::string(ptr, n) forms give an
// explicit length so an embedded zero byte is kept instead of ending the string.
const Comandos kEpson{"\x1B\x40",
                      "\x1B\x33\x0E",
                      "\x1B\x74\x27",
                      "\x1B\x4D"
                      "0",
                      "\x1B\x4D"
                      "1",
                      "\x1B\x61"
                      "1",
                      "\x1B\x61"
                      "0",
                      "\x1B\x45"
                      "1",
                      "\x1B\x45"
                      "2",
                      "\x1D\x21\x10",
                      std::string("\x1D\x21\x00", 3),
                      std::string("\x1D\x28\x4C\x06\x00", 5) + "0E\x20\x20\x01\x01",
                      "\x1D\x56"
                      "1",
                      64};

// Same field order as kEpson. The PAG slot here is empty, so this brand's expected first header
// line goes straight from ESP to FN.
const Comandos kDaruma{"\x1B\x40",
                       "\x1B\x32",
                       "",
                       "\x14",
                       "\x0F",
                       "\x1B\x6A\x01",
                       std::string("\x1B\x6A\x00", 3),
                       "\x1B\x45",
                       "\x1B\x46",
                       "\x1B\x57\x01",
                       std::string("\x1B\x57\x00", 3),
                       "\x16\x08\x16\x09",
                       "\x1B\x6D",
                       57};

// Here INI carries more bytes than in the other tables and LOGO is empty, so the expected first
// header line ends right after CE.
const Comandos kBematech{"\x1B\x40\x1D\xF9\x20\x30",
                         "\x1B\x33\x0E",
                         "\x1B\x74\x08",
                         "\x12",
                         "\x0F",
                         "\x1B\x61"
                         "1",
                         "\x1B\x61"
                         "0",
                         "\x1B\x45",
                         "\x1B\x46",
                         "\x1B\x57\x01",
                         std::string("\x1B\x57\x00", 3),
                         "",
                         "\x1B\x77\x1D\xF9\x1F"
                         "1",
                         64};

// Diebold keeps the default columns and has no logo.
const Comandos kDiebold{
    "\x1B\x40", "\x1B\x33\x0E", "\x1B\x74\x02", "\x14",     "\x0F", "\x1B\x6A\x01", std::string("\x1B\x6A\x00", 3),
    "\x1B\x45", "\x1B\x46",     "\x1B\x41",     "\x1B\x42", "",     "\x1B\x6D",     48};

// ---- Layout notation ----

struct NotacaoCase {
  // Case name, read by CaseNameOfText to name each instantiated test.
  const char* Text;
  // The case lambdas capture nothing, so they convert to this plain function pointer and run only
  // inside the test body.
  std::string (*Calcular)();
  std::string Esperado;
};

class NotacaoTest : public testing::TestWithParam<NotacaoCase> {};

// Compares the whole string, so a stray trailing blank or a missing CR LF fails the case.
TEST_P(NotacaoTest, GivesTheTextTheLayoutsExpect) {
  EXPECT_EQ(GetParam().Calcular(), GetParam().Esperado);
}

// Worked widths: "TOTAL|12,50" at 20 holds 10 characters, leaving 10 blanks in its one gap.
// "a|b|c" at 8 leaves 5 blanks over two gaps, so 3 go in the first gap and 2 in the second. At 10,
// "TOTAL|12,50" needs 11 with its single blank, so 12,50 moves to a line of its own, right aligned
// after 5 blanks. Z and PadL fill on the left and keep longer input whole, while PadR cuts.
INSTANTIATE_TEST_SUITE_P(
    Layout, NotacaoTest,
    testing::Values(
        NotacaoCase{"spread_two_parts", [] { return Spread("TOTAL|12,50", 20); }, "TOTAL          12,50"},
        NotacaoCase{"spread_trims_parts", [] { return Spread(" a | b | c ", 11); }, "a    b    c"},
        // The blanks around the parts go before anything is cut.
        NotacaoCase{"spread_trimmed_parts_that_fit_stay_whole", [] { return Spread("  a | b | c ", 9); }, "a   b   c"},
        NotacaoCase{"spread_leftover_blank_goes_first", [] { return Spread("a|b|c", 8); }, "a   b  c"},
        NotacaoCase{"spread_counts_characters", [] { return Spread("Açaí|1,00", 12); }, "Açaí    1,00"},
        NotacaoCase{"spread_without_separator_only_cuts", [] { return Spread("ABCDEFGHIJ", 4); }, "ABCD"},
        // Nothing is cut: the text wraps and the amount goes whole, flush right, under it.
        NotacaoCase{"spread_last_part_that_does_not_fit_goes_below", [] { return Spread("Descrição longa|199", 9); },
                    "Descrição\r\nlonga 199"},
        NotacaoCase{"spread_last_part_on_a_line_of_its_own", [] { return Spread("Descrição longa|12,99", 9); },
                    "Descrição\r\nlonga\r\n    12,99"},
        NotacaoCase{"spread_needs_one_blank_between_parts", [] { return Spread("TOTAL|12,50", 10); },
                    "TOTAL\r\n     12,50"},
        NotacaoCase{"spread_three_parts_drop_the_last_first", [] { return Spread("a|bb|cc", 5); }, "a  bb\r\n   cc"},
        NotacaoCase{"padr_fills", [] { return PadR("ação", 6); }, "ação  "},
        NotacaoCase{"padr_cuts", [] { return PadR("abcdef", 3); }, "abc"},
        NotacaoCase{"padl_fills", [] { return PadL("7", 3); }, "  7"},
        NotacaoCase{"padl_never_cuts", [] { return PadL("1234", 2); }, "1234"},
        NotacaoCase{"z_fills", [] { return Z(7, 3); }, "007"},
        NotacaoCase{"z_never_cuts", [] { return Z(1234, 3); }, "1234"},
        NotacaoCase{"control_bytes_removed", [] { return SemControles("a\x1B@b\x07\x7F\r\nc"); }, "a@bc"},
        NotacaoCase{"phone_ten_digits", [] { return FormatarFone("1932345678"); }, "(19)3234-5678"},
        NotacaoCase{"phone_eleven_digits", [] { return FormatarFone("11987654321"); }, "(11)98765-4321"},
        NotacaoCase{"phone_other_length_as_is", [] { return FormatarFone("0800"); }, "0800"}),
    mardo::test::CaseNameOfText());

// ---- Company header ----

nfe::TEmit Emitente() {
  // A fixed issuer shared by the header and report tests. The expected address strings below
  // follow from its street, number, complement, district, city, state, CEP and phone, so changing
  // any of these means changing kEnderecoEm64 and kEnderecoEm57 too.
  nfe::TEmit emitente;
  emitente.CNPJCPF = "12345678000195";
  emitente.xFant = "Cantina";
  emitente.xNome = "Cantina Comercio de Alimentos Ltda";
  emitente.enderEmit.xLgr = "Rua das Flores";
  emitente.enderEmit.nro = "120";
  emitente.enderEmit.xCpl = "Sala 3";
  emitente.enderEmit.xBairro = "Centro";
  emitente.enderEmit.xMun = "Campinas";
  emitente.enderEmit.UF = "SP";
  // Held as a number; the expected header shows it as Cep:13.010-020, so the masking comes from
  // the code under test.
  emitente.enderEmit.CEP = 13010020;
  emitente.enderEmit.fone = "1932345678";
  emitente.IE = "123456789";
  return emitente;
}

// One brand and one pair of name lengths. The fields from FantasiaExpandida on describe the
// expected lines rather than the input.
struct CabecalhoCase {
  const char* Text;
  TMarcaImpressora Marca;
  // The test's own table for the same brand. Marca drives the code under test while C drives the
  // expectation, so a case that pairs them wrongly fails on the very first line.
  const Comandos* C;
  std::string Fantasia;
  std::string Nome;
  // Raw registration numbers; Documentos holds how the CNPJ line must show them after formatting.
  std::string IE, IM;
  // Trade name and company name lines, CNPJ line text.
  bool FantasiaExpandida;
  // Whether the company name line is expected with FP instead of FN.
  bool NomePequeno;
  std::string Documentos;
  // Address line text: one of the kEndereco constants, chosen by the brand's width.
  std::string Endereco;
  // The trade name as the brand encodes it, when it differs from the text.
  std::string FantasiaImpressa = {};
};

class CabecalhoTest : public testing::TestWithParam<CabecalhoCase> {};

TEST_P(CabecalhoTest, PrintsTheIssuerWithTheBrandsCommands) {
  const auto& caso = GetParam();
  const Comandos& c = *caso.C;
  // Starts from the shared issuer and overrides only the fields each case varies; address, CNPJ
  // and phone stay fixed.
  nfe::TEmit emitente = Emitente();
  emitente.xFant = caso.Fantasia;
  emitente.xNome = caso.Nome;
  emitente.IE = caso.IE;
  emitente.IM = caso.IM;
  TCupomESCPOS cupom;
  cupom.Impressora.Marca = caso.Marca;
  // Fills cupom.Linhas; nothing is sent to a device here.
  cupom.ImprimirCabecalho(emitente);

  // Without an encoded form, the expected trade name is the input trimmed, which matches the first
  // case, whose input has blanks on both sides. The iDaruma case with accents supplies the
  // single-byte form instead.
  const std::string fantasia = caso.FantasiaImpressa.empty() ? zyl::Trim(caso.Fantasia) : caso.FantasiaImpressa;
  const std::string nome = zyl::Trim(caso.Nome);
  // Six lines in order: the start line from INI through LOGO; the trade name, wrapped in EL and ED
  // when expanded, else in FN; the company name; the address; the centred document line; and the
  // closing rule.
  const std::vector<std::string> esperado{
      c.INI + c.ESP + c.PAG + c.FN + c.CE + c.LOGO,
      caso.FantasiaExpandida ? c.CE + c.EL + c.NL + fantasia + c.ED + c.ND : c.CE + c.NL + c.FN + fantasia + c.ND,
      c.CE + c.NL + (caso.NomePequeno ? c.FP : c.FN) + nome + c.ND,
      c.FP + caso.Endereco,
      c.CE + c.NL + c.FP + caso.Documentos + c.ND,
      c.LS()};
  // Comparing whole vectors also catches an extra or a missing line.
  EXPECT_EQ(cupom.Linhas, esperado);
}

// At 64 columns, street through state is 47 characters. Adding two blanks and the 14-character Cep
// part gives 63, which fits. The phone part would make 82, so it wraps after a CR LF.
const std::string kEnderecoEm64 =
    "Rua das Flores, 120  Sala 3  Centro Campinas/SP  Cep:13.010-020\r\nTel:(19)3234-5678";
// At 57 the Cep part would make 63, so it wraps together with the phone, giving a second line of
// 33. kDiebold's 48 columns also hold the 47-character first line, so those cases share this text.
const std::string kEnderecoEm57 =
    "Rua das Flores, 120  Sala 3  Centro Campinas/SP\r\nCep:13.010-020  Tel:(19)3234-5678";

// Thresholds traced by the cases: trimmed trade names of 24 characters print expanded and those of
// 25 print normal. "Razao " plus X filler gives company names of exactly W (64, 57, 48) in normal
// font and W plus one in small font. IE values are formatted by their shape, while ISENTO passes
// as is.
INSTANTIATE_TEST_SUITE_P(
    Marcas, CabecalhoTest,
    testing::Values(CabecalhoCase{"epson_trade_name_of_24_expanded_name_of_W", TMarcaImpressora::iEpson, &kEpson,
                                  "  Padaria e Confeitaria 24 ", "Razao " + std::string(58, 'X'), "110042490114", "",
                                  true, false, "CNPJ: 12.345.678/0001-95  IE: 110.042.490.114", kEnderecoEm64},
                    CabecalhoCase{"epson_trade_name_of_25_normal_name_over_W_small", TMarcaImpressora::iEpson, &kEpson,
                                  "Padaria e Confeitaria 25x", "Razao " + std::string(59, 'X'), "", "", false, true,
                                  "CNPJ: 12.345.678/0001-95", kEnderecoEm64},
                    CabecalhoCase{"daruma_encoded_names_ie_and_im", TMarcaImpressora::iDaruma, &kDaruma,
                                  "A\xC3\xA7"
                                  "a\xC3\xAD & Cia",
                                  "Razao " + std::string(51, 'X'), "123456789", "55501", true, false,
                                  "CNPJ: 12.345.678/0001-95  IE: 123456789  IM: 55501", kEnderecoEm57,
                                  "A\xE7"
                                  "a\xED & Cia"},
                    // Bematech reads UTF-8: the limit counts characters, not bytes (25 bytes here).
                    CabecalhoCase{"bematech_trade_name_of_24_characters_expanded_rural_producer_ie",
                                  TMarcaImpressora::iBematech, &kBematech, "Padaria e Confeitaria S\xC3\xA9",
                                  "Razao " + std::string(58, 'X'), "P011004243002", "", true, false,
                                  "CNPJ: 12.345.678/0001-95  IE: P-01100424.3/002", kEnderecoEm64},
                    CabecalhoCase{"bematech_trade_name_of_25_characters_normal", TMarcaImpressora::iBematech,
                                  &kBematech, "Padaria e Confeitaria S\xC3\xA9s", "Razao " + std::string(59, 'X'), "",
                                  "", false, true, "CNPJ: 12.345.678/0001-95", kEnderecoEm64},
                    CabecalhoCase{"diebold_trade_name_of_24_expanded_name_over_48_small", TMarcaImpressora::iDiebold,
                                  &kDiebold, "Padaria e Confeitaria 24", "Razao " + std::string(43, 'X'), "ISENTO", "",
                                  true, true, "CNPJ: 12.345.678/0001-95  IE: ISENTO", kEnderecoEm57},
                    CabecalhoCase{"diebold_trade_name_of_25_normal_name_of_48_normal", TMarcaImpressora::iDiebold,
                                  &kDiebold, "Padaria e Confeitaria 25x", "Razao " + std::string(42, 'X'), "", "",
                                  false, false, "CNPJ: 12.345.678/0001-95", kEnderecoEm57},
                    CabecalhoCase{"daruma_name_over_57_small_only_im", TMarcaImpressora::iDaruma, &kDaruma, "Cantina",
                                  "Razao " + std::string(52, 'X'), "", "55501", true, true,
                                  "CNPJ: 12.345.678/0001-95  IM: 55501", kEnderecoEm57}),
    mardo::test::CaseNameOfText());

// ---- Generic report ----

class RelatorioTest : public testing::Test {
protected:
  // Each test gets its own file, named by process id and test name, so parallel runs and sibling
  // tests never share a port. Any leftover from an aborted run is removed first, so Conteudo reads
  // only this test's output.
  void SetUp() override {
    arquivo_ = std::filesystem::temp_directory_path() /
               ("relatorio-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
    std::filesystem::remove(arquivo_);
    // The manufacturer site and phone appear in the report's closing line, so the expected bytes
    // depend on these two settings.
    configuracoes_->Definir("Fabricante", "Site", "www.exemplo.com.br");
    configuracoes_->Definir("Fabricante", "Telefone", "(11)3000-1000");
  }
  // Runs even when an expectation failed, so no port file outlives the test.
  void TearDown() override { std::filesystem::remove(arquivo_); }

  // Binary mode keeps the CR LF pairs byte for byte, and the iterator pair reads the file to its
  // end into one string.
  std::string Conteudo() const {
    std::ifstream entrada(arquivo_, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
  }

  // A report that prints through a port. The FILE: prefix points that port at this test's
  // temporary file, and the brand selects the kEpson layout the expectations use.
  TRelatorioGenerico Relatorio() const {
    TRelatorioGenerico relatorio(TMetodoImpressao::tImpPorta);
    relatorio.Configuracao.Marca = TMarcaImpressora::iEpson;
    relatorio.Configuracao.Porta = "FILE:" + arquivo_.string();
    relatorio.Emitente = Emitente();
    return relatorio;
  }

  std::filesystem::path arquivo_;
  // Must stay declared before guarda_: members are initialised in declaration order, so the
  // settings object has to exist when guarda_ receives it.
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_ =
      std::make_shared<mardo::test::TConfiguracoesTeste>();
  mardo::test::TGuardaConfiguracoes guarda_{configuracoes_};
  // Pins the clock so the EMISSAO line prints a known instant instead of the time of the run.
  zyl::TClockOverride relogio_{std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2026, 12, 14, 8, 30, 5))};
};

// Builds a report with a title, subtitle, order, register, operator, one markup line and one data
// line, prints it, and compares every byte that reaches the file.
TEST_F(RelatorioTest, TheWholeReportReachesThePortInOnePiece) {
  TRelatorioGenerico relatorio = Relatorio();
  relatorio.Titulo = "Vendas do dia";
  relatorio.Subtitulo1 = "Periodo: 14/12/2026";
  relatorio.Caixa = 2;
  relatorio.Pedido = 57;
  // The trailing control byte is dropped in print, so the expected line shows only Ana.
  relatorio.Operador = "Ana\x07";
  relatorio.AdicionarMarcacao("<n>Total</n>");
  // A data line: its tag stays literal text and the ESC byte is removed.
  relatorio.AdicionarLinha("<logo> cliente\x1B@");
  relatorio.ImprimirESCPOS();

  const Comandos& c = kEpson;
  const std::vector<std::string> linhas{
      c.INI + c.ESP + c.PAG + c.FN + c.CE + c.LOGO, c.CE + c.EL + c.NL + "Cantina" + c.ED + c.ND,
      c.CE + c.NL + c.FN + "Cantina Comercio de Alimentos Ltda" + c.ND, c.FP + kEnderecoEm64,
      c.CE + c.NL + c.FP + "CNPJ: 12.345.678/0001-95  IE: 123456789" + c.ND, c.LS(),
      c.FN + c.CE + c.NL + ">> NAO E DOCUMENTO FISCAL <<" + c.ND, c.LS(),
      c.FP + c.NL + "EMISSAO..: 14/12/2026 08:30:05   Nr PEDIDO: 000057    CAIXA: 002", "Operador.: Ana" + c.ND, c.LS(),
      c.EL + c.CE + "Vendas do dia" + c.ED, "", c.FP + c.NL + "Periodo: 14/12/2026" + c.ND, "",
      // The markup line gives its commands; the data line prints its tag as text and loses the ESC.
      c.AE + c.FN + c.NL + "Total" + c.ND + "\r\n<logo> cliente@", "", c.LS(),
      c.FP + "www.exemplo.com.br" + std::string(17, ' ') + "Vexa Tecnologia (11)3000-1000", "", c.CORTE};
  std::string esperado;
  // Joined with CR LF between lines and none after the last, which is how the port receives them.
  for (std::size_t n = 0; n < linhas.size(); ++n) esperado += (n ? "\r\n" : "") + linhas[n];
  EXPECT_EQ(Conteudo(), esperado);
  // Besides matching the rebuilt expectation, the bytes must also match a kept print file.
  mardo::test::ConfereComGuardado(Conteudo(), "relatorio-epson.bin");
}

TEST_F(RelatorioTest, TheCooWinsOverTheOrderAndNoNumbersMeansNoEmissionLine) {
  TRelatorioGenerico relatorio = Relatorio();
  relatorio.COO = 1234;
  relatorio.Pedido = 57;
  relatorio.Caixa = 1;
  // Montar fills Linhas without printing, so this test writes no file.
  TRelatorioESCPOS comCoo(relatorio);
  comCoo.Montar();
  EXPECT_EQ(comCoo.Linhas.at(8),
            kEpson.FP + kEpson.NL + "EMISSAO..: 14/12/2026 08:30:05   Nr COO: 001234       CAIXA: 001");

  // With both numbers zero, the emission line is left out and index 8 becomes the start of the
  // body.
  relatorio.COO = 0;
  relatorio.Pedido = 0;
  TRelatorioESCPOS semNumeros(relatorio);
  semNumeros.Montar();
  // Straight from the notice's line to the body.
  EXPECT_EQ(semNumeros.Linhas.at(8), kEpson.AE + kEpson.FN);
}

TEST_F(RelatorioTest, AFailingDeviceGivesTheMessageAndPrintsNothing) {
  TRelatorioGenerico relatorio = Relatorio();
  // The folder does not exist, so opening the port fails.
  relatorio.Configuracao.Porta = "FILE:/nonexistent-folder/relatorio.bin";
  relatorio.AdicionarLinha("x");
  try {
    relatorio.ImprimirESCPOS();
    FAIL() << "no failure";
  } catch (const zyl::ZylException& erro) {
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the fixed prefix; the device's error text follows it.
    EXPECT_EQ(std::string(erro.what()).rfind("Falha na impressão. Verifique a configuração da impressora. Erro: ", 0),
              0u)
        << erro.what();
  }
  // The failure must not create the missing folder along the way.
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder"));
}

}  // namespace
}  // namespace vexa
