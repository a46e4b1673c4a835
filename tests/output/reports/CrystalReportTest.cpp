// The report runner over a recording fake runtime: runtime names, report paths, parameters, printer and
// paper, printing; the ODBC data source file; the documents' Crystal printing with and without hooks.

#include "foundation/log/Log.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Messages.h"
#include "output/reports/CrystalReport.h"
#include "output/reports/RelatorioCrystal.h"
#include "output/reports/RelatorioParametrizado.h"
#include "platform/print/PrinterList.h"
#include "tests/output/printing/ImpressoGuardado.h"
#include "tests/output/reports/CrystalFalso.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/CupsdTeste.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexa {
namespace {

namespace fs = std::filesystem;
using mardo::test::TCrystalFalso;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Creates the missing parent folders and writes a small placeholder; the fake runtime never reads
// a report's contents.
void Criar(const fs::path& caminho) {
  fs::create_directories(caminho.parent_path());
  std::ofstream(caminho) << "rpt";
}

// A program folder of the test's own (bin/, Relatorios/, Relatorios/Customizado/ beside it) and an ODBC
// file in it.
class CrystalTest : public ::testing::Test {
protected:
  // Each test gets a fresh temporary root with a bin/ program folder, and the runner is told to
  // look for reports relative to it.
  CrystalTest() {
    // The runner asks the scheduler for the current printer: start the private one before any CUPS call.
    (void)mardo::test::CupsdIndisponivel();
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char modelo[] = "/tmp/mardo-crystal-XXXXXX";
    raiz_ = mkdtemp(modelo);
    fs::create_directories(raiz_ / "bin");
    DefinirPastaProgramaRelatorios((raiz_ / "bin").string() + "/");
    ::setenv("ODBCINI", (raiz_ / "odbc.ini").c_str(), 1);
  }
  ~CrystalTest() override {
    // Global hooks and the program folder are reset so that the next test starts from empty
    // settings.
    DefinirPastaProgramaRelatorios("");
    DefinirGanchoConfiguracaoImpressao({});
    DefinirGanchoVisualizacao({});
    zyl::SetMessageHook({});
    ::unsetenv("ODBCINI");
    // Deletes the whole root, including any odbc.ini and report files the test wrote.
    fs::remove_all(raiz_);
  }

  // Puts the report in the standard Relatorios folder and returns its full path, ready to pass to
  // the runner.
  std::string Relatorio(const std::string& nome = "Teste.rpt") {
    Criar(raiz_ / "Relatorios" / nome);
    return (raiz_ / "Relatorios" / nome).string();
  }
  std::string Pasta() const { return (raiz_ / "bin").string() + "/"; }

  fs::path raiz_;
};

// ---- runtime names -----------------------------------------------------------------------------------------

struct NomesCaso {
  const char* Text;
  std::vector<std::string> registrados;
  std::string esperado;  // empty: not installed
};

class NomesRuntimeTest : public ::testing::TestWithParam<NomesCaso> {};

// Registers one factory for each listed suffix, and the factory that runs records its name, which
// shows which versioned name the runner tried first. The application keeps a reference to the
// static state, so that state must outlive the call.
TEST_P(NomesRuntimeTest, TheFirstRegisteredOfTheVersionedNamesStarts) {
  const NomesCaso& caso = GetParam();
  std::string criado;
  for (const std::string& sufixo : caso.registrados) {
    const std::string nome = "CrystalRuntime.Application" + sufixo;
    RegistrarRuntimeCrystal(nome, [nome, &criado]() -> std::shared_ptr<ICrystalAplicacao> {
      criado = nome;
      static mardo::test::TCrystalFalsoEstado estado;
      return std::make_shared<mardo::test::TAplicacaoFalsa>(estado);
    });
  }
  // An empty expectation means creating the runtime must throw ECrystalError with the
  // not-installed message.
  if (caso.esperado.empty()) {
    try {
      CriarRuntimeCrystal();
      ADD_FAILURE() << "started";
    } catch (const ECrystalError& e) {
      EXPECT_STREQ(e.what(), "Crystal Reports não esta instalado!");
    }
  } else {
    EXPECT_NE(CriarRuntimeCrystal(), nullptr);
    EXPECT_EQ(criado, "CrystalRuntime.Application" + caso.esperado);
  }
  // Clears every registration so the next case starts with none.
  RemoverRuntimesCrystal();
}

// The cases show that a higher known version wins whatever the registration order (".9" then ".10"
// gives ".10"), that versioned names come before the unversioned one (".9" wins over ""), and that
// an unknown version such as ".12" counts as not installed.
INSTANTIATE_TEST_SUITE_P(
    Casos, NomesRuntimeTest,
    ::testing::Values(NomesCaso{"every name: version 11", {"", ".9", ".10", ".11"}, ".11"},
                      NomesCaso{"9 and unversioned: version 9", {"", ".9"}, ".9"},
                      NomesCaso{"10 before 9", {".9", ".10"}, ".10"},
                      NomesCaso{"another version only", {".12"}, ""}, NomesCaso{"none", {}, ""}),
    mardo::test::CaseNameOfText());

// When the unversioned name is the only one registered, it is still tried.
TEST(NomeRuntimeTest, OnlyTheUnversionedNameRegisteredStillStarts) {
  std::string criado;
  RegistrarRuntimeCrystal("CrystalRuntime.Application", [&criado]() -> std::shared_ptr<ICrystalAplicacao> {
    criado = "sem versao";
    static mardo::test::TCrystalFalsoEstado estado;
    return std::make_shared<mardo::test::TAplicacaoFalsa>(estado);
  });
  EXPECT_NE(CriarRuntimeCrystal(), nullptr);
  EXPECT_EQ(criado, "sem versao");
  RemoverRuntimesCrystal();
}

// ---- report paths ------------------------------------------------------------------------------------------

struct CaminhoCaso {
  const char* Text;
  std::vector<std::string> arquivos;  // under the test's root
  std::string nome;                   // "@" stands for the root
  std::string esperado;               // under the root; empty: not found
};

class CaminhoRelatorioTest : public CrystalTest, public ::testing::WithParamInterface<CaminhoCaso> {};

TEST_P(CaminhoRelatorioTest, BareNamesStayInTheReportFoldersAndTheCustomisedOneComesFirst) {
  const CaminhoCaso& caso = GetParam();
  for (const std::string& arquivo : caso.arquivos) Criar(raiz_ / arquivo);
  std::string nome = caso.nome;
  // A leading "@" becomes the root, so for example "@/outros/R.rpt" turns into an absolute path
  // that the runner must return unchanged.
  if (nome.rfind('@', 0) == 0) nome = raiz_.string() + nome.substr(1);
  if (caso.esperado.empty()) {
    try {
      CaminhoRelatorio(nome, Pasta());
      ADD_FAILURE() << "found";
    } catch (const ReportNotFoundError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Relatório não encontrado: "));
    }
  } else {
    // The runner returns full paths, so each expectation is rebuilt under the same root.
    EXPECT_EQ(CaminhoRelatorio(nome, Pasta()), (raiz_ / caso.esperado).string());
  }
}

// A bare name is looked up first in Relatorios/Customizado and then in Relatorios. Names that
// climb out with "..", even to a file that exists, and a bare "." all raise ReportNotFoundError.
INSTANTIATE_TEST_SUITE_P(
    Casos, CaminhoRelatorioTest,
    ::testing::Values(
        CaminhoCaso{"customised first", {"Relatorios/Customizado/R.rpt", "Relatorios/R.rpt"}, "R.rpt",
                    "Relatorios/Customizado/R.rpt"},
        CaminhoCaso{"standard folder", {"Relatorios/R.rpt"}, "R.rpt", "Relatorios/R.rpt"},
        CaminhoCaso{"full path unchanged", {"outros/R.rpt"}, "@/outros/R.rpt", "outros/R.rpt"},
        CaminhoCaso{"missing", {}, "R.rpt", ""},
        CaminhoCaso{"escape from the folders", {"bin/segredo.rpt"}, "../bin/segredo.rpt", ""},
        CaminhoCaso{"escape from the customised folder", {"Relatorios/Customizado/x", "segredo.rpt"},
                    "../../segredo.rpt", ""},
        CaminhoCaso{"folder name only", {"Relatorios/R.rpt"}, ".", ""}),
    mardo::test::CaseNameOfText());

// ---- parameters --------------------------------------------------------------------------------------------

struct PromptCaso {
  const char* Text;
  std::string prompt;
  bool codificado;
  bool cerquilha;
  std::string texto;
  int codigo;
};

class PromptTest : public ::testing::TestWithParam<PromptCaso> {};

// LerParametro keeps the index it is given and upper-cases the name, so the definition "{?p}" read
// at index 3 gives Indice 3 and Nome "{?P}".
TEST_P(PromptTest, CodedPromptsGiveTheirCodeAndText) {
  const PromptCaso& caso = GetParam();
  mardo::test::TCrystalFalsoEstado estado;
  mardo::test::TParametroFalso definicao(estado, "{?p}", caso.prompt);
  const TReportParameter p = LerParametro(3, definicao);
  EXPECT_EQ(p.Indice, 3);
  EXPECT_EQ(p.Nome, "{?P}");
  EXPECT_EQ(p.PromptCodificado, caso.codificado);
  EXPECT_EQ(p.CodigoComCerquilha, caso.cerquilha);
  EXPECT_EQ(p.TextoPrompt, caso.texto);
  EXPECT_EQ(p.Codigo, caso.codigo);
}

// For example, "!#03 Data inicial" gives a hash, code 3 and the text "Data inicial", and "!07:
// Loja" gives code 7 with no hash. "!#15" is still coded but its code is 0, and the short "!#3" is
// not coded yet still yields code 3. A "!" inside the prompt also counts as coded, and text longer
// than 60 characters is cut to 60.
INSTANTIATE_TEST_SUITE_P(
    Casos, PromptTest,
    ::testing::Values(PromptCaso{"with hash", "!#03 Data inicial", true, true, "Data inicial", 3},
                      PromptCaso{"without hash", "!07: Loja", true, false, "Loja", 7},
                      PromptCaso{"code 14", "!#14 Vendedor", true, true, "Vendedor", 14},
                      PromptCaso{"code above 14", "!#15 Cliente", true, true, "Cliente", 0},
                      PromptCaso{"short prompt", "!#3", false, false, "!#3", 3},
                      PromptCaso{"plain", "Informe o cliente", false, false, "Informe o cliente", 0},
                      PromptCaso{"bang inside", "Cliente!   final", true, false, "te!   final", 0},
                      PromptCaso{"long text cut at 60",
                                 "!#01 " + std::string(70, 'x'), true, true, std::string(60, 'x'), 1}),
    mardo::test::CaseNameOfText());

// Names come out upper-cased and in alphabetical order, except that each range's start is placed
// right before its end: DATAINI before DATAFIM and VALORINICIAL before VALORFINAL, where plain
// order would invert them.
TEST_F(CrystalTest, ParametersSortByNameWithEachRangeStartBeforeItsEnd) {
  TCrystalFalso falso;
  falso.Estado.Parametros = {{"{?ValorFinal}", ""}, {"{?DataFim}", ""},      {"{?Cliente}", ""},
                             {"{?DataIni}", ""},    {"{?PeriodoFIM}", ""},   {"{?ValorInicial}", ""},
                             {"{?PeriodoInicio}", ""}, {"{?Agrupar}", ""}};
  TCrystalReport relatorio(Relatorio(), {}, Pasta());
  std::vector<std::string> nomes;
  for (const auto& p : relatorio.Parametros) nomes.push_back(p.Nome);
  EXPECT_EQ(nomes, (std::vector<std::string>{"{?AGRUPAR}", "{?CLIENTE}", "{?DATAINI}", "{?DATAFIM}",
                                             "{?PERIODOINICIO}", "{?PERIODOFIM}", "{?VALORINICIAL}",
                                             "{?VALORFINAL}"}));
}

// Opening runs in a fixed order: open in mode 1, log on through crdb_odbc.dll, log on table 1 with
// the DSN, discard saved data, set the print date, set the title to the report's path, then turn
// prompting off. Copies and the first page both start at 1.
TEST_F(CrystalTest, OpeningLogsOnTitlesAndTurnsPromptingOff) {
  TCrystalFalso falso;
  falso.Estado.Formulas = {"Empresa"};
  TFirebirdODBC odbc{"Zylverant", "/dados/mardo.fdb", "SYSDBA", "segredo", ""};
  TCrystalReport relatorio(Relatorio(), odbc, Pasta());
  const auto& c = falso.Estado.Chamadas;
  // Asserting the size first keeps the checks below from indexing past the end.
  ASSERT_GE(c.size(), 7u);
  EXPECT_EQ(c[0], "abrir 1");
  EXPECT_EQ(c[1], "logon crdb_odbc.dll Zylverant /dados/mardo.fdb SYSDBA segredo");
  EXPECT_EQ(c[2], "tabela 1 Zylverant");
  EXPECT_EQ(c[3], "descartar");
  EXPECT_THAT(c[4], HasSubstr("data "));
  EXPECT_EQ(c[5], "titulo " + relatorio.Caminho);
  EXPECT_EQ(c[6], "perguntar nao");
  ASSERT_EQ(relatorio.Formulas.size(), 1u);
  EXPECT_EQ(relatorio.Copias, 1);
  EXPECT_EQ(relatorio.PaginaInicial, 1);
  // The runner alone never writes the data source.
  EXPECT_FALSE(fs::exists(raiz_ / "odbc.ini"));
}

// Parameter lookup ignores case, surrounding spaces and the braces, so " idbaixa " and "IdBaixa"
// both reach {?IdBaixa}. Each set clears first, an empty value only clears, and an unknown name
// throws an error that quotes the name and the report path.
TEST_F(CrystalTest, SettingAParameterReplacesItsValuesAndAnEmptyValueOnlyClears) {
  TCrystalFalso falso;
  falso.Estado.Parametros = {{"{?IdBaixa}", ""}};
  TCrystalReport relatorio(Relatorio(), {}, Pasta());
  // Clearing after construction leaves only the calls made by DefinirParametro.
  falso.Estado.Chamadas.clear();
  relatorio.DefinirParametro(" idbaixa ", int64_t{12});
  relatorio.DefinirParametro("IdBaixa", TValorRelatorio{});
  EXPECT_EQ(falso.Estado.Chamadas,
            (std::vector<std::string>{"limpar {?IdBaixa}", "valor {?IdBaixa}=12", "limpar {?IdBaixa}"}));
  EXPECT_TRUE(Vazio(relatorio.LocalizarParametro("{?IDBAIXA}")->Valor));
  try {
    relatorio.DefinirParametro("Filtro", std::string("x"));
    ADD_FAILURE() << "set";
  } catch (const ECrystalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Parametro \"Filtro\" não encontrado no relatório Crystal: \"" + relatorio.Caminho + "\"");
  }
}

TEST_F(CrystalTest, AnOpeningFailureNamesTheReport) {
  TCrystalFalso falso;
  falso.Estado.Parametros = {{"{?A}", "!#"}};
  // This factory replaces the fake's one under the same name, so opening throws and the runner
  // must prefix the runtime's message with the report path.
  RegistrarRuntimeCrystal("CrystalRuntime.Application.11", [] () -> std::shared_ptr<ICrystalAplicacao> {
    struct TQuebrada : ICrystalAplicacao {
      std::unique_ptr<ICrystalRelatorio> AbrirRelatorio(const std::string&, int) override {
        throw std::runtime_error("arquivo corrompido");
      }
    };
    return std::make_shared<TQuebrada>();
  });
  const std::string caminho = Relatorio();
  try {
    TCrystalReport relatorio(caminho, {}, Pasta());
    ADD_FAILURE() << "opened";
  } catch (const ECrystalError& e) {
    EXPECT_EQ(std::string(e.what()), "Erro ao abrir relatório \"" + caminho + "\": arquivo corrompido");
  }
}

// ---- printer and paper -------------------------------------------------------------------------------------

struct PapelCaso {
  const char* Text;
  int tamanho;
  int esperado;
};

class PapelTest : public CrystalTest, public ::testing::WithParamInterface<PapelCaso> {};

// Selecting Balcao sends the printer with port COM3:, then applies the report's own orientation of
// 2, then sets a paper size. The runner's notion of the current printer must stay where it was.
TEST_P(PapelTest, SwitchingPrinterKeepsOrientationAndAValidPaperSize) {
  MARDO_REQUIRE_CUPSD();
  TCrystalFalso falso;
  falso.Estado.TamanhoPapel = GetParam().tamanho;
  TCrystalReport relatorio(Relatorio(), {}, Pasta());
  const int atual = platform::print::IndiceImpressoraAtual();
  falso.Estado.Chamadas.clear();
  relatorio.DefinirImpressora("Balcao");
  ASSERT_EQ(falso.Estado.Chamadas.size(), 3u);
  EXPECT_THAT(falso.Estado.Chamadas[0], HasSubstr("|Balcao|COM3:"));
  EXPECT_EQ(falso.Estado.Chamadas[1], "orientacao 2");
  EXPECT_EQ(falso.Estado.Chamadas[2], "papel " + std::to_string(GetParam().esperado));
  EXPECT_EQ(platform::print::IndiceImpressoraAtual(), atual);
  EXPECT_EQ(relatorio.Impressora, "Balcao");
}

// Sizes 1 to 41 and the user size 256 are kept, while values outside those, such as 42 or 0, fall
// back to 9.
INSTANTIATE_TEST_SUITE_P(Casos, PapelTest,
                         ::testing::Values(PapelCaso{"A4 stays", 9, 9}, PapelCaso{"first size", 1, 1},
                                          PapelCaso{"last size", 41, 41}, PapelCaso{"user size", 256, 256},
                                          PapelCaso{"42 becomes A4", 42, 9}, PapelCaso{"0 becomes A4", 0, 9}),
                         mardo::test::CaseNameOfText());

// An unknown printer name sends nothing to the runtime, but the report still remembers it.
TEST_F(CrystalTest, APrinterNotInstalledIsOnlyKept) {
  TCrystalFalso falso;
  TCrystalReport relatorio(Relatorio(), {}, Pasta());
  falso.Estado.Chamadas.clear();
  relatorio.DefinirImpressora("Nao Existe");
  EXPECT_TRUE(falso.Estado.Chamadas.empty());
  EXPECT_EQ(relatorio.Impressora, "Nao Existe");
}

// ---- printing ----------------------------------------------------------------------------------------------

class ImprimirCrystalTest : public CrystalTest {
protected:
  // Errors go to a named logger that log_ captures, and messages are recorded instead of shown;
  // the hook returns true for each message.
  ImprimirCrystalTest() {
    zyl::SetDefaultLogger(zyl::TLogManager::GetLogger("crystal-teste"));
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind tipo) {
      mensagens_.emplace_back(texto, tipo);
      return true;
    });
  }
  ~ImprimirCrystalTest() override { zyl::SetDefaultLogger(nullptr); }

  // Keeps only captured log lines that start with ERROR.
  std::vector<std::string> Erros() const {
    std::vector<std::string> erros;
    for (const auto& linha : log_.Linhas()) {
      if (linha.rfind("ERROR", 0) == 0) erros.push_back(linha);
    }
    return erros;
  }

  TCrystalFalso falso_;
  mardo::test::TCapturaLog log_{"captura", "crystal-teste"};
  std::vector<std::pair<std::string, zyl::TMessageKind>> mensagens_;
};

TEST_F(ImprimirCrystalTest, PrintsAllCopiesCollatedWithoutPrompting) {
  TCrystalReport relatorio(Relatorio(), {}, Pasta());
  relatorio.Copias = 2;
  EXPECT_TRUE(relatorio.Imprimir());
  // Two copies, collated, with no prompt, and pages 1 to 2147483647, the largest int, so the range
  // covers every page.
  EXPECT_EQ(falso_.Estado.Chamadas.back(), "imprimir 2 agrupadas 1-2147483647");
  EXPECT_TRUE(Erros().empty());
}

// An empty result produces exactly one notice and one error log line, and no print call.
TEST_F(ImprimirCrystalTest, AnEmptyResultIsANoticeAndNothingPrints) {
  falso_.Estado.TemRegistros = false;
  TCrystalReport relatorio(Relatorio(), {}, Pasta());
  EXPECT_FALSE(relatorio.Imprimir());
  EXPECT_THAT(falso_.Estado.Chamadas, Not(Contains(HasSubstr("imprimir"))));
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_EQ(mensagens_[0].first, "Nenhum registro para imprimir !");
  EXPECT_EQ(Erros().size(), 1u);
}

// The runtime's exception is turned into a false result, one error-kind message with the "Falha ao
// imprimir: " prefix, and one error log line carrying the runtime's text.
TEST_F(ImprimirCrystalTest, AFailureIsShownLoggedAndAnsweredFalse) {
  falso_.Estado.FalharImpressao = true;
  TCrystalReport relatorio(Relatorio(), {}, Pasta());
  EXPECT_FALSE(relatorio.Imprimir());
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_EQ(mensagens_[0].first, "Falha ao imprimir: impressora sem papel");
  EXPECT_EQ(mensagens_[0].second, zyl::TMessageKind::Erro);
  ASSERT_EQ(Erros().size(), 1u);
  EXPECT_THAT(Erros()[0], HasSubstr("impressora sem papel"));
}

// The document's print through TRelatorioCrystal: the hooks decide.
TEST_F(ImprimirCrystalTest, WithoutHooksPrinterSelectionOrPreviewPrintsNothing) {
  // With preview on and no hooks set, printing fails whether or not printer selection is on, and
  // each attempt logs one error, giving two over the loop.
  for (const bool selecionar : {true, false}) {
    SCOPED_TRACE(selecionar);
    TRelatorioCrystal relatorio(Relatorio());
    relatorio.SelecionarImpressora = selecionar;
    relatorio.Visualizar = true;
    EXPECT_FALSE(relatorio.Imprimir());
    EXPECT_THAT(falso_.Estado.Chamadas, Not(Contains(HasSubstr("imprimir"))));
  }
  EXPECT_EQ(Erros().size(), 2u);
}

// With both preview and selection off, it prints directly with one collated copy of every page.
// The Razao form sets a user paper size of 1397x2159 just before the print call.
TEST_F(ImprimirCrystalTest, NeitherPreviewNorSelectionPrintsDirectlyAndTheRazaoFormSetsPaperFirst) {
  TRelatorioCrystal relatorio(Relatorio());
  relatorio.SelecionarImpressora = false;
  relatorio.Visualizar = false;
  relatorio.FormularioRazao = true;
  EXPECT_TRUE(relatorio.Imprimir());
  const auto& c = falso_.Estado.Chamadas;
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[c.size() - 2], "papel usuario 1397x2159");
  EXPECT_EQ(c.back(), "imprimir 1 agrupadas 1-2147483647");
}

// Holders share the report through its interface: it stays open until the last lets it go.
TEST_F(ImprimirCrystalTest, TheSharedInterfaceSetsParametersAndPrintsWhileAnyHolderKeepsTheReport) {
  falso_.Estado.Parametros = {{"{?IdNota}", ""}};
  // A hook that answers 0 means print, as the hook cases below show, so the interface can print
  // without a preview hook.
  DefinirGanchoConfiguracaoImpressao([](TPrintSettings&) { return 0; });
  IRelatorioCrystalPtr relatorio = CriarRelatorioCrystal(Relatorio());
  // The copy keeps the report open after the first holder resets, so Fechados stays 0 until the
  // copy resets as well.
  IRelatorioCrystalPtr outro = relatorio;
  relatorio.reset();
  falso_.Estado.Chamadas.clear();
  outro->DefinirParametro("idnota", int64_t{5});
  EXPECT_THROW(outro->DefinirParametro("Filtro", std::string("x")), ECrystalError);
  EXPECT_TRUE(outro->Imprimir());
  const auto& c = falso_.Estado.Chamadas;
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], "limpar {?IdNota}");
  EXPECT_EQ(c[1], "valor {?IdNota}=5");
  EXPECT_EQ(c.back(), "imprimir 1 agrupadas 1-2147483647");
  EXPECT_EQ(falso_.Estado.Fechados, 0);
  outro.reset();
  EXPECT_EQ(falso_.Estado.Fechados, 1);
  // A report name that cannot be found throws ReportNotFoundError from the factory itself.
  EXPECT_THROW(CriarRelatorioCrystal("Falta.rpt"), ReportNotFoundError);
}

struct GanchoCaso {
  const char* Text;
  int resposta;
  bool impresso;
  bool visualizado;
};

class GanchoTest : public ImprimirCrystalTest, public ::testing::WithParamInterface<GanchoCaso> {};

// The hook receives the settings with Visualizar false, copied from the report, and the copies and
// page range it writes back are the ones used for printing. An answer of 0 prints "imprimir 3
// agrupadas 2-4", 1 calls the preview hook, which sees the title "Job", and 2 cancels. Imprimir
// returns true only when the report was printed or previewed.
TEST_P(GanchoTest, ThePrintSettingsHookChoosesPrintPreviewOrCancel) {
  const GanchoCaso& caso = GetParam();
  TPrintSettings recebido;
  DefinirGanchoConfiguracaoImpressao([&](TPrintSettings& ajustes) {
    recebido = ajustes;
    ajustes.Copias = 3;
    ajustes.PaginaInicial = 2;
    ajustes.PaginaFinal = 4;
    return caso.resposta;
  });
  bool visualizado = false;
  DefinirGanchoVisualizacao([&](TRelatorioCrystal& r, ICrystalRelatorio&) { visualizado = r.Titulo == "Job"; });
  TRelatorioCrystal relatorio(Relatorio());
  relatorio.DefinirTitulo("Job");
  relatorio.Visualizar = false;
  EXPECT_EQ(relatorio.Imprimir(), caso.impresso || caso.visualizado);
  EXPECT_EQ(recebido.Visualizar, false);
  EXPECT_EQ(visualizado, caso.visualizado);
  EXPECT_EQ(std::count(falso_.Estado.Chamadas.begin(), falso_.Estado.Chamadas.end(), "imprimir 3 agrupadas 2-4"),
            caso.impresso ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, GanchoTest,
                         ::testing::Values(GanchoCaso{"print", 0, true, false}, GanchoCaso{"preview", 1, false, true},
                                           GanchoCaso{"cancel", 2, false, false}),
                         mardo::test::CaseNameOfText());

// ---- ODBC data source --------------------------------------------------------------------------------------

TEST_F(CrystalTest, TheDataSourceIsWrittenPrivateAndRewrittenOnlyForANewDatabaseOrPassword) {
  const fs::path arquivo = raiz_ / "odbc.ini";
  // A section that already exists must survive when the data source is written.
  std::ofstream(arquivo) << "[Outra]\nDriver = X\n";
  RegistrarFonteODBC("Zylverant", "/dados/mardo.fdb", "SYSDBA", "RDB", "segredo");
  const std::string escrito = mardo::test::LerArquivo(arquivo);
  for (const char* linha : {"[Zylverant]", "Driver = Firebird", "Description = Zylverant", "Dbname = /dados/mardo.fdb",
                            "Role = RDB", "CharacterSet = NONE", "JdbcDriver = IscDbc", "Dialect = 3",
                            "QuotedIdentifier = Y", "SafeThread = Y", "User = SYSDBA", "Password = segredo",
                            "LockTimeoutWaitTransactions = \n", "[ODBC Data Sources]",
                            "Zylverant = Firebird/InterBase(r) driver", "[Outra]\nDriver = X"}) {
    EXPECT_THAT(escrito, HasSubstr(linha));
  }
  struct stat info{};
  ASSERT_EQ(::stat(arquivo.c_str(), &info), 0);
  // The file holds the password, and it is expected to be readable and writable by its owner
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Same database and password: the file stays as it is, even edited by hand.
  std::string editado = escrito;
  // Replaces exactly the 10 characters of "Role = RDB", so the file differs from what the runner
  // would write.
  editado.replace(editado.find("Role = RDB"), 10, "Role = XYZ");
  std::ofstream(arquivo, std::ios::trunc) << editado;
  RegistrarFonteODBC("Zylverant", "/dados/mardo.fdb", "SYSDBA", "RDB", "segredo");
  EXPECT_EQ(mardo::test::LerArquivo(arquivo), editado);

  // A new password rewrites the section from the arguments, which brings back Role = RDB and drops
  // the old password.
  RegistrarFonteODBC("Zylverant", "/dados/mardo.fdb", "SYSDBA", "RDB", "nova");
  EXPECT_THAT(mardo::test::LerArquivo(arquivo), HasSubstr("Password = nova"));
  EXPECT_THAT(mardo::test::LerArquivo(arquivo), HasSubstr("Role = RDB"));
  EXPECT_THAT(mardo::test::LerArquivo(arquivo), Not(HasSubstr("segredo")));
}

// Without a runtime, the document constructor throws before the data source file is ever created.
TEST_F(CrystalTest, WithoutARuntimeTheDataSourceIsNeverWritten) {
  RemoverRuntimesCrystal();
  try {
    TRelatorioCrystal relatorio(Relatorio());
    ADD_FAILURE() << "created";
  } catch (const ECrystalError& e) {
    EXPECT_STREQ(e.what(), "Crystal Reports não esta instalado!");
  }
  EXPECT_FALSE(fs::exists(raiz_ / "odbc.ini"));
}

// The DSN comes from the "odbc_datasource" setting in the "Crystal Reports" section. It is used
// both for the written section and for the logon, which is the second call, right after opening.
TEST_F(CrystalTest, TheDocumentLogonTakesTheDataSourceNameFromSettings) {
  auto configuracoes = std::make_shared<mardo::test::TConfiguracoesTeste>();
  configuracoes->Definir("Crystal Reports", "odbc_datasource", "Loja");
  mardo::test::TGuardaConfiguracoes guarda(configuracoes);
  TCrystalFalso falso;
  TRelatorioCrystal relatorio(Relatorio());
  EXPECT_EQ(relatorio.ODBC.DSN, "Loja");
  EXPECT_THAT(mardo::test::LerArquivo(raiz_ / "odbc.ini"), HasSubstr("[Loja]"));
  EXPECT_EQ(falso.Estado.Chamadas[1].rfind("logon crdb_odbc.dll Loja ", 0), 0u);
}

// ---- Crystal documents -------------------------------------------------------------------------------------

struct DocumentoCaso {
  const char* Text;
  std::function<std::unique_ptr<TRelatorioParametrizado>()> criar;
  std::string arquivo;
  std::string titulo;
  std::string filtro;
  std::string tituloJob;
};

class DocumentoCrystalTest : public ImprimirCrystalTest, public ::testing::WithParamInterface<DocumentoCaso> {};

// A new document starts with these flags, method and type. Printing with no hook fails because
// printer selection is on. Once a settings hook answers 1 (preview), the preview hook sees the job
// title and the Filtro parameter receives the document's filter text.
TEST_P(DocumentoCrystalTest, DefaultsFilterAndJobTitle) {
  const DocumentoCaso& caso = GetParam();
  falso_.Estado.Parametros = {{"{?Filtro}", ""}};
  Relatorio(caso.arquivo);
  std::unique_ptr<TRelatorioParametrizado> documento = caso.criar();
  EXPECT_EQ(documento->ArquivoImpressao, caso.arquivo);
  EXPECT_EQ(documento->Titulo, caso.titulo);
  EXPECT_TRUE(documento->EmiteDocumento && documento->SelecionaImpressora && documento->VisualizaAntes &&
              documento->PedeConfirmacao);
  EXPECT_FALSE(documento->FormularioRazao || documento->MudaTipoImpressao || documento->MudaTipoRelatorio);
  EXPECT_EQ(documento->MetodoImpressao, TMetodoImpressao::tImpSpool);
  EXPECT_EQ(documento->TipoRelatorio, TTipoRelatorio::trCrystalReports);

  // No hook: printer selection on prints nothing.
  EXPECT_FALSE(documento->Imprimir());
  EXPECT_THAT(falso_.Estado.Chamadas, Not(Contains(HasSubstr("imprimir"))));

  std::string job;
  DefinirGanchoConfiguracaoImpressao([](TPrintSettings&) { return 1; });
  DefinirGanchoVisualizacao([&job](TRelatorioCrystal& r, ICrystalRelatorio&) { job = r.Titulo; });
  falso_.Estado.Chamadas.clear();
  EXPECT_TRUE(documento->Imprimir());
  EXPECT_EQ(job, caso.tituloJob);
  EXPECT_THAT(falso_.Estado.Chamadas, Contains("valor {?Filtro}='" + caso.filtro + "'"));
}

// For example, IdAutorizacao 7 gives the filter "WHERE Aut.IdAutorizacao = 7 ", keeping its
// trailing space, and the job title "Autorização para Carregamento Nº 7"; IdTicket 31 works the
// same way for the ticket.
INSTANTIATE_TEST_SUITE_P(
    Casos, DocumentoCrystalTest,
    ::testing::Values(
        DocumentoCaso{"loading authorisation",
                      [] {
                        auto d = std::make_unique<TRelatorioAutorizacao>();
                        d->IdAutorizacao = 7;
                        return std::unique_ptr<TRelatorioParametrizado>(std::move(d));
                      },
                      "AutorizacaoParaCarregamento.rpt", "AUTORIZAÇÃO", "WHERE Aut.IdAutorizacao = 7 ",
                      "Autorização para Carregamento Nº 7"},
        DocumentoCaso{"shipping ticket",
                      [] {
                        auto d = std::make_unique<TRelatorioTicket>();
                        d->IdTicket = 31;
                        return std::unique_ptr<TRelatorioParametrizado>(std::move(d));
                      },
                      "TicketExpedicao.rpt", "TICKET DE EXPEDIÇÃO", "WHERE Tik.IdTicket = 31 ",
                      "Ticket de Expedição Nº 31"}),
    mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa
