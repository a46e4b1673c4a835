#pragma once

// Reports run by the Crystal Reports runtime. The runtime is an outside product reached through its
// automation objects; here it is an interface with the few operations the runner uses, and a process-wide
// registry of runtimes by name stands for the names the desktop registers. This build registers none, so
// every Crystal report ends with "Crystal Reports não esta instalado!"; tests register a fake.

#include "foundation/util/Exception.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vexa {

enum class TTipoRelatorio : uint8_t {
  trCrystalReports = 0,
  trFortesReport = 1,
  trQuickReports = 2,
  trRaveReports = 3,
  trFastReports = 4,
  trJasperRepors = 5
};

struct TFirebirdODBC {
  std::string DSN;
  std::string Database;
  std::string Usuario;
  std::string Senha;
  std::string Role;
};

ZYL_DECLARE_EXCEPTION(ReportNotFoundError, zyl::ZylException);
ZYL_DECLARE_EXCEPTION(ECrystalError, zyl::ZylException);

// A parameter value; monostate is the empty value.
using TValorRelatorio = std::variant<std::monostate, bool, int64_t, double, std::string>;

inline bool Vazio(const TValorRelatorio& valor) {
  return std::holds_alternative<std::monostate>(valor);
}

// The runtime's parameter definition.
class ICrystalParametro {
public:
  virtual ~ICrystalParametro() = default;
  virtual std::string Nome() const = 0;
  virtual std::string Prompt() const = 0;
  virtual TValorRelatorio ValorPadrao() const = 0;
  virtual TValorRelatorio ValorAtual() const = 0;
  virtual int TipoValor() const = 0;
  virtual std::vector<std::string> ValoresPadrao() const = 0;
  virtual void LimparValoresAtuais() = 0;
  virtual void AdicionarValorAtual(const TValorRelatorio& valor) = 0;
};

// The runtime's open report.
class ICrystalRelatorio {
public:
  virtual ~ICrystalRelatorio() = default;
  // Logs the report's database on through the ODBC connector.
  virtual void LogOnServer(const std::string& conector, const std::string& dsn, const std::string& database,
                           const std::string& usuario, const std::string& senha) = 0;
  virtual int QuantidadeTabelas() const = 0;
  virtual void LogOnTabela(int indice, const std::string& dsn, const std::string& database,
                           const std::string& usuario, const std::string& senha) = 0;
  virtual void DescartarDadosSalvos() = 0;
  virtual void DefinirDataImpressao(int ano, int mes, int dia) = 0;
  virtual std::string Titulo() const = 0;
  virtual void DefinirTitulo(const std::string& titulo) = 0;
  virtual void PermitirPerguntaParametros(bool permitir) = 0;
  virtual std::vector<ICrystalParametro*> Parametros() = 0;
  virtual std::vector<std::string> Formulas() const = 0;
  virtual int Orientacao() const = 0;
  virtual void DefinirOrientacao(int orientacao) = 0;
  virtual int TamanhoPapel() const = 0;
  virtual void DefinirTamanhoPapel(int tamanho) = 0;
  virtual void DefinirTamanhoPapelUsuario(int largura, int altura) = 0;
  virtual void SelecionarImpressora(const std::string& driver, const std::string& dispositivo,
                                    const std::string& porta) = 0;
  // False when the report would print no record.
  virtual bool TemRegistros() = 0;
  virtual void Imprimir(bool perguntar, int copias, bool agrupar, int paginaInicial, int paginaFinal) = 0;
};

class ICrystalAplicacao {
public:
  virtual ~ICrystalAplicacao() = default;
  virtual std::unique_ptr<ICrystalRelatorio> AbrirRelatorio(const std::string& caminho, int modo) = 0;
};

using TFabricaCrystal = std::function<std::shared_ptr<ICrystalAplicacao>()>;

// Registers (an empty factory removes) a runtime under its program name ("CrystalRuntime.Application.11"...).
void RegistrarRuntimeCrystal(const std::string& nome, TFabricaCrystal fabrica);
void RemoverRuntimesCrystal();
// The first registered of ".11", ".10", ".9" and the unversioned name; ECrystalError "Crystal Reports não
// esta instalado!" when none is.
std::shared_ptr<ICrystalAplicacao> CriarRuntimeCrystal();

struct TReportParameter {
  int Indice = 0;
  std::string Nome;
  TValorRelatorio Valor;
  std::string Prompt;
  std::string TextoPrompt;
  TValorRelatorio ValorPadrao;
  int TipoValor = 0;
  int Codigo = 0;
  bool CodigoComCerquilha = false;
  bool PromptCodificado = false;
  std::vector<std::string> Valores;
  ICrystalParametro* Definicao = nullptr;
};

// Reads a definition as the runner keeps it (prompt codes and texts).
TReportParameter LerParametro(int indice, ICrystalParametro& definicao);
// By name ignoring case, the start of a range ("INI}", "INICIO}", "INICIAL}") before its end ("FIM}",
// "FINAL}") of the same base.
bool ParametroAntes(const TReportParameter& a, const TReportParameter& b);

// The report file: a name with ":" or starting with "/", "./" or ".\" as it is; a bare name in the
// customised reports folder beside the program's folder, else in the reports folder. Bare names must stay
// inside those folders. ReportNotFoundError "Relatório não encontrado: <path>" when it does not exist.
std::string CaminhoRelatorio(const std::string& arquivo, const std::string& pastaPrograma);

// The program's folder as the documents see it (reports beside it, settings under it): the running
// program's unless one was set (tests set a folder of their own; empty restores the program's).
std::string PastaProgramaRelatorios();
void DefinirPastaProgramaRelatorios(const std::string& pasta);

// The ODBC data source as a user data source of unixODBC ($ODBCINI, else ~/.odbc.ini). Untouched when it
// already holds this database and password; otherwise written with mode 0600. Nothing is logged.
void RegistrarFonteODBC(const std::string& dsn, const std::string& database, const std::string& usuario,
                        const std::string& role, const std::string& senha);
// The file RegistrarFonteODBC writes.
std::string ArquivoFontesODBC();

class TCrystalReport {
public:
  // Resolves the path, starts the runtime, (with registrarFonte) writes the data source, opens the report
  // and selects the current printer.
  TCrystalReport(const std::string& arquivo, const TFirebirdODBC& odbc, const std::string& pastaPrograma,
                 bool registrarFonte = false);
  virtual ~TCrystalReport();
  TCrystalReport(const TCrystalReport&) = delete;
  TCrystalReport& operator=(const TCrystalReport&) = delete;

  std::shared_ptr<ICrystalAplicacao> Aplicacao;
  std::unique_ptr<ICrystalRelatorio> Relatorio;
  std::vector<TReportParameter> Parametros;
  std::vector<TReportParameter> Formulas;
  TFirebirdODBC ODBC;
  std::string Arquivo;
  std::string PastaPrograma;
  std::string Caminho;
  std::string Impressora;
  int Copias = 1;
  int PaginaInicial = 1;
  int PaginaFinal = INT_MAX;

  // Never raises: true when the report printed; an empty result, a failure: logged ERROR, shown, false.
  bool Imprimir();
  void DefinirParametro(const std::string& nome, const TValorRelatorio& valor);
  TReportParameter* LocalizarParametro(const std::string& nome);
  void DefinirImpressora(const std::string& nome);
  void DefinirTamanhoPapelUsuario(int largura, int altura);

private:
  void Abrir();
  void LerParametros();
};

}  // namespace vexa
