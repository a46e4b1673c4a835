/*
 * Runs report files through the Crystal Reports runtime, which is taken from a process-wide
 * registry of factories. A TCrystalReport resolves the file, with the customised folder checked
 * before the standard one, and creates the runtime. With registrarFonte it writes the Firebird
 * ODBC data source into the user's unixODBC file. It then opens the report, logs it on, and reads
 * its parameters, sorting them so that a range's start comes before its end. Callers then set
 * parameters by name, may choose a printer or paper, and call Imprimir. The registry and the
 * program-folder override each have their own mutex.
 */
#include "output/reports/CrystalReport.h"

#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Files.h"
#include "foundation/util/Messages.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"
#include "platform/print/PrinterList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace vexa {

namespace fs = std::filesystem;

namespace {

// Function-local statics are built on first use, so registering from another translation unit's
// static initialiser still finds the map constructed.
std::mutex& RuntimesLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, TFabricaCrystal>& Runtimes() {
  static std::map<std::string, TFabricaCrystal> runtimes;
  return runtimes;
}

bool TerminaCom(const std::string& texto, const std::string& fim) {
  return texto.size() >= fim.size() && texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

// The base name and the side of a range parameter: -1 start, 1 end, 0 none.
int LadoFaixa(const std::string& nome, std::string& base) {
  // Suffixes are matched against the upper-cased name, including the closing brace that Crystal
  // parameter names carry.
  static const std::array<std::pair<const char*, int>, 5> finais{
      {{"INICIAL}", -1}, {"INICIO}", -1}, {"INI}", -1}, {"FINAL}", 1}, {"FIM}", 1}}};
  const std::string upper = zyl::UpperCase(nome);
  for (const auto& [fim, lado] : finais) {
    if (TerminaCom(upper, fim)) {
      // The base keeps everything before the suffix. For example, "{?DATAINI}" gives base "{?DATA"
      // and side -1.
      base = upper.substr(0, upper.size() - std::string(fim).size());
      return lado;
    }
  }
  return 0;
}

// A missing path, a folder or an inaccessible path all count as absent; the error_code overload
// keeps this from throwing.
bool Existe(const fs::path& caminho) {
  std::error_code erro;
  return fs::is_regular_file(caminho, erro);
}

// Inside the folder (both canonical) and not the folder itself.
bool Dentro(const fs::path& caminho, const fs::path& pasta) {
  const std::string c = caminho.string();
  const std::string p = pasta.string();
  // The size test requires at least one character after the separating '/', so the folder itself
  // does not count. A sibling such as "/x/RelatoriosB" fails the '/' test.
  return c.size() > p.size() + 1 && c.compare(0, p.size(), p) == 0 && c[p.size()] == '/';
}

std::string ErroDe(const std::exception& e) {
  return zyl::UserMessage(e);
}

}  // namespace

// Registering the same name again replaces the earlier factory.
void RegistrarRuntimeCrystal(const std::string& nome, TFabricaCrystal fabrica) {
  std::lock_guard guard(RuntimesLock());
  if (fabrica) {
    Runtimes()[nome] = std::move(fabrica);
  } else {
    Runtimes().erase(nome);
  }
}

void RemoverRuntimesCrystal() {
  std::lock_guard guard(RuntimesLock());
  Runtimes().clear();
}

// The factory is copied under the lock and called after it is released, so a factory that itself
// registers runtimes does not deadlock on the non-recursive mutex.
std::shared_ptr<ICrystalAplicacao> CriarRuntimeCrystal() {
  TFabricaCrystal fabrica;
  {
    std::lock_guard guard(RuntimesLock());
    // Newer versions are preferred. The empty suffix tries the bare "CrystalRuntime.Application"
    // last.
    for (const char* sufixo : {".11", ".10", ".9", ""}) {
      auto it = Runtimes().find(std::string("CrystalRuntime.Application") + sufixo);
      if (it != Runtimes().end()) {
        fabrica = it->second;
        break;
      }
    }
  }
  if (!fabrica) throw ECrystalError("Crystal Reports não esta instalado!");
  auto aplicacao = fabrica();
  // A factory that returns null is treated the same as no runtime.
  if (!aplicacao) throw ECrystalError("Crystal Reports não esta instalado!");
  return aplicacao;
}

TReportParameter LerParametro(int indice, ICrystalParametro& definicao) {
  TReportParameter p;
  p.Indice = indice;
  p.Definicao = &definicao;
  p.Nome = zyl::UpperCase(definicao.Nome());
  p.Prompt = definicao.Prompt();
  // Any '!' in a prompt longer than five characters marks it as coded, and its display text is the
  // prompt from the sixth character on, at most 60 characters. For example, "!#03 Data inicial"
  // gives TextoPrompt "Data inicial" and CodigoComCerquilha true.
  if (p.Prompt.find('!') != std::string::npos && p.Prompt.size() > 5) {
    p.PromptCodificado = true;
    p.CodigoComCerquilha = p.Prompt[1] == '#';
    p.TextoPrompt = p.Prompt.substr(5, 60);
  } else {
    p.TextoPrompt = p.Prompt;
  }
  // The code follows "!#" or "!" at the prompt's start.
  std::size_t inicio = 0;
  if (p.Prompt.rfind("!#", 0) == 0) {
    inicio = 2;
  } else if (p.Prompt.rfind('!', 0) == 0) {
    inicio = 1;
  }
  if (inicio > 0) {
    std::size_t fim = inicio;
    while (fim < p.Prompt.size() && fim - inicio < 9 && std::isdigit(static_cast<unsigned char>(p.Prompt[fim]))) ++fim;
    if (fim > inicio) {
      const int codigo = std::stoi(p.Prompt.substr(inicio, fim - inicio));
      // Codes above 14 are stored as 0, the same as a prompt with no code.
      p.Codigo = codigo <= 14 ? codigo : 0;
    }
  }
  p.ValorPadrao = definicao.ValorPadrao();
  p.Valor = definicao.ValorAtual();
  p.TipoValor = definicao.TipoValor();
  p.Valores = definicao.ValoresPadrao();
  return p;
}

// Used with stable_sort, so parameters that compare equal keep the report's own order.
bool ParametroAntes(const TReportParameter& a, const TReportParameter& b) {
  std::string baseA, baseB;
  const int ladoA = LadoFaixa(a.Nome, baseA);
  const int ladoB = LadoFaixa(b.Nome, baseB);
  // A start and an end of the same base are ordered by side, ahead of the alphabet. "{?DATAINI}"
  // comes before "{?DATAFIM}" even though "FIM" sorts first alphabetically.
  if (ladoA != 0 && ladoB != 0 && ladoA != ladoB && baseA == baseB) return ladoA < ladoB;
  return zyl::UpperCase(a.Nome) < zyl::UpperCase(b.Nome);
}

// For example, pastaPrograma "/opt/app/bin" and "vendas.rpt" look first in
// "/opt/app/Relatorios/Customizado/vendas.rpt", then in "/opt/app/Relatorios/vendas.rpt".
std::string CaminhoRelatorio(const std::string& arquivo, const std::string& pastaPrograma) {
  // A drive letter, an absolute path or an explicitly relative path is used as given, with only an
  // existence check.
  if (arquivo.find(':') != std::string::npos || arquivo.rfind('/', 0) == 0 || arquivo.rfind("./", 0) == 0 ||
      arquivo.rfind(".\\", 0) == 0) {
    if (!Existe(arquivo)) throw ReportNotFoundError("Relatório não encontrado: " + arquivo);
    return arquivo;
  }
  const fs::path base = fs::weakly_canonical(fs::path(pastaPrograma) / ".." / "Relatorios");
  const fs::path customizado = base / "Customizado";
  // Canonicalising before Dentro makes a name such as "../x.rpt" resolve outside the folder, so it
  // is rejected rather than followed.
  const fs::path noCustomizado = fs::weakly_canonical(customizado / arquivo);
  if (Dentro(noCustomizado, customizado) && Existe(noCustomizado)) return noCustomizado.string();
  const fs::path padrao = fs::weakly_canonical(base / arquivo);
  // When neither folder has the file, the error names the standard-folder path.
  if (!Dentro(padrao, base) || !Existe(padrao)) throw ReportNotFoundError("Relatório não encontrado: " + padrao.string());
  return padrao.string();
}

namespace {
std::mutex& PastaLock() {
  static std::mutex lock;
  return lock;
}
std::string& PastaDefinida() {
  static std::string pasta;
  return pasta;
}
}  // namespace

// A copy is returned under the lock, so a concurrent DefinirPastaProgramaRelatorios cannot change
// the string while it is being read.
std::string PastaProgramaRelatorios() {
  std::lock_guard guard(PastaLock());
  return PastaDefinida().empty() ? zyl::ProgramFolder() : PastaDefinida();
}

void DefinirPastaProgramaRelatorios(const std::string& pasta) {
  std::lock_guard guard(PastaLock());
  PastaDefinida() = pasta;
}

// An empty $ODBCINI is ignored. Without $HOME the file is "./.odbc.ini" in the working directory.
std::string ArquivoFontesODBC() {
  if (const char* odbcini = std::getenv("ODBCINI"); odbcini && *odbcini) return odbcini;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.odbc.ini";
}

namespace {

struct TSecaoIni {
  std::string Nome;
  std::vector<std::pair<std::string, std::string>> Valores;
};

// A file that cannot be opened gives no sections, so a first registration writes a new file.
std::vector<TSecaoIni> LerIni(const std::string& arquivo) {
  std::vector<TSecaoIni> secoes;
  std::ifstream entrada(arquivo);
  std::string linha;
  while (std::getline(entrada, linha)) {
    // A trailing CR is dropped so files with Windows line endings parse the same way.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const std::string t = zyl::Trim(linha);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      secoes.push_back({zyl::Trim(t.substr(1, t.size() - 2)), {}});
      continue;
    }
    // Keys before any section header go into a nameless section, which is written back without a
    // header.
    if (secoes.empty()) secoes.push_back({"", {}});
    const auto igual = t.find('=');
    // Lines without '=' are skipped and so are not written back.
    if (igual == std::string::npos) continue;
    secoes.back().Valores.emplace_back(zyl::Trim(t.substr(0, igual)), zyl::Trim(t.substr(igual + 1)));
  }
  return secoes;
}

// Section names are compared ignoring case. A missing section is appended to the vector, which can
// invalidate earlier references into it.
TSecaoIni& Secao(std::vector<TSecaoIni>& secoes, const std::string& nome) {
  for (auto& s : secoes) {
    if (zyl::SameText(s.Nome, nome)) return s;
  }
  secoes.push_back({nome, {}});
  return secoes.back();
}

const std::string* Valor(const TSecaoIni& secao, const std::string& nome) {
  for (const auto& [k, v] : secao.Valores) {
    if (zyl::SameText(k, nome)) return &v;
  }
  return nullptr;
}

// An existing key keeps its spelling and gets the new value; a new key is appended at the end of
// the section.
void Definir(TSecaoIni& secao, const std::string& nome, const std::string& valor) {
  for (auto& [k, v] : secao.Valores) {
    if (zyl::SameText(k, nome)) {
      v = valor;
      return;
    }
  }
  secao.Valores.emplace_back(nome, valor);
}

}  // namespace

void RegistrarFonteODBC(const std::string& dsn, const std::string& database, const std::string& usuario,
                        const std::string& role, const std::string& senha) {
  const std::string arquivo = ArquivoFontesODBC();
  std::vector<TSecaoIni> secoes = LerIni(arquivo);
  {
    TSecaoIni& fonte = Secao(secoes, dsn);
    const std::string* db = Valor(fonte, "dbname");
    const std::string* pw = Valor(fonte, "Password");
    // Returns without touching the file when the section already has this database and password,
    // compared case-sensitively.
    if (db && pw && *db == database && *pw == senha) return;
  }
  // Looked up again after the block; the section exists now because the first lookup appended it
  // if it was missing.
  TSecaoIni& fonte = Secao(secoes, dsn);
  const std::vector<std::pair<std::string, std::string>> valores{
      {"Driver", zyl::ReadSettingText("Crystal Reports", "odbc_driver", "Firebird")},
      {"Description", dsn},
      {"Dbname", database},
      {"Client", zyl::ReadSettingText("Crystal Reports", "odbc_client", "libfbclient.so.2")},
      {"Role", role},
      {"CharacterSet", "NONE"},
      {"JdbcDriver", "IscDbc"},
      {"ReadOnly", "N"},
      {"NoWait", "N"},
      {"LockTimeoutWaitTransactions", ""},
      {"Dialect", "3"},
      {"QuotedIdentifier", "Y"},
      {"SensitiveIdentifier", "N"},
      {"AutoQuotedIdentifier", "N"},
      {"UseSchemaIdentifier", "0"},
      {"SafeThread", "Y"},
      {"User", usuario},
      {"Password", senha}};
  for (const auto& [k, v] : valores) Definir(fonte, k, v);
  // This comes after the data-source keys are set, because looking up "ODBC Data Sources" may
  // append a section and invalidate the fonte reference.
  Definir(Secao(secoes, "ODBC Data Sources"), dsn, "Firebird/InterBase(r) driver");

  std::ostringstream texto;
  for (const auto& s : secoes) {
    // Each section is followed by a blank line.
    if (!s.Nome.empty()) texto << '[' << s.Nome << "]\n";
    for (const auto& [k, v] : s.Valores) texto << k << " = " << v << '\n';
    texto << '\n';
  }
  // The password is in the file: created private, and an older file made private before it is rewritten.
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw ECrystalError("Não foi possível gravar a fonte de dados ODBC: " + arquivo);
  ::fchmod(fd, 0600);
  const std::string dados = texto.str();
  std::size_t escrito = 0;
  // Loops because write may store fewer bytes than asked. Zero or an error closes the descriptor
  // and raises.
  while (escrito < dados.size()) {
    const ssize_t n = ::write(fd, dados.data() + escrito, dados.size() - escrito);
    if (n <= 0) {
      ::close(fd);
      throw ECrystalError("Não foi possível gravar a fonte de dados ODBC: " + arquivo);
    }
    escrito += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

TCrystalReport::TCrystalReport(const std::string& arquivo, const TFirebirdODBC& odbc,
                               const std::string& pastaPrograma, bool registrarFonte)
    : ODBC(odbc), Arquivo(arquivo), PastaPrograma(pastaPrograma) {
  // The path is resolved first, so a missing report raises ReportNotFoundError before any runtime
  // is started.
  Caminho = CaminhoRelatorio(arquivo, pastaPrograma);
  Aplicacao = CriarRuntimeCrystal();
  // Only now: a machine without the runtime never gets the password on disk.
  if (registrarFonte) RegistrarFonteODBC(ODBC.DSN, ODBC.Database, ODBC.Usuario, ODBC.Role, ODBC.Senha);
  Abrir();
  // Records the current printer's name; the report's own printer is changed only by
  // DefinirImpressora.
  Impressora = platform::print::NomeImpressoraAtual();
}

// Parameters hold raw pointers to the report's definitions, so they are cleared first. The report
// is then released before the runtime that opened it.
TCrystalReport::~TCrystalReport() {
  Parametros.clear();
  Formulas.clear();
  Relatorio.reset();
  Aplicacao.reset();
}

void TCrystalReport::Abrir() {
  try {
    // Any failure in these steps is rethrown as ECrystalError naming the path and the original
    // message.
    Relatorio = Aplicacao->AbrirRelatorio(Caminho, 1);
    if (!Relatorio) throw ECrystalError("relatório não aberto");
    // Only the first table is logged on separately, and only when the report has tables.
    Relatorio->LogOnServer("crdb_odbc.dll", ODBC.DSN, ODBC.Database, ODBC.Usuario, ODBC.Senha);
    if (Relatorio->QuantidadeTabelas() > 0) {
      Relatorio->LogOnTabela(1, ODBC.DSN, ODBC.Database, ODBC.Usuario, ODBC.Senha);
    }
    // Saved data is discarded so printing reads from the database instead of data stored in the
    // file.
    Relatorio->DescartarDadosSalvos();
    int ano = 0, mes = 0, dia = 0;
    zyl::DecodeDate(zyl::Now(), ano, mes, dia);
    Relatorio->DefinirDataImpressao(ano, mes, dia);
    if (Relatorio->Titulo().empty()) Relatorio->DefinirTitulo(Caminho);
    // The runtime's own parameter prompt is turned off, so values must come through
    // DefinirParametro.
    Relatorio->PermitirPerguntaParametros(false);
    LerParametros();
  } catch (const std::exception& e) {
    throw ECrystalError(zyl::Format("Erro ao abrir relatório \"%s\": %s", Caminho, ErroDe(e)));
  }
}

void TCrystalReport::LerParametros() {
  int indice = 0;
  for (ICrystalParametro* definicao : Relatorio->Parametros()) {
    // Indice is the 1-based position in the report's own list, kept after sorting.
    Parametros.push_back(LerParametro(++indice, *definicao));
  }
  std::stable_sort(Parametros.begin(), Parametros.end(), ParametroAntes);
  // Formulas carry only their names.
  for (const std::string& formula : Relatorio->Formulas()) {
    TReportParameter f;
    f.Nome = formula;
    Formulas.push_back(std::move(f));
  }
}

// Exact comparison: callers must pass the stored form, upper-cased and wrapped as "{?NAME}".
TReportParameter* TCrystalReport::LocalizarParametro(const std::string& nome) {
  for (auto& p : Parametros) {
    if (p.Nome == nome) return &p;
  }
  return nullptr;
}

void TCrystalReport::DefinirParametro(const std::string& nome, const TValorRelatorio& valor) {
  // " data ini " becomes "{?DATA INI}" before the lookup.
  TReportParameter* parametro = LocalizarParametro("{?" + zyl::UpperCase(zyl::Trim(nome)) + "}");
  if (!parametro) {
    throw ECrystalError(zyl::Format("Parametro \"%s\" não encontrado no relatório Crystal: \"%s\"", nome, Caminho));
  }
  parametro->Valor = valor;
  try {
    parametro->Definicao->LimparValoresAtuais();
    // An empty value only clears the runtime's current values.
    if (!Vazio(valor)) parametro->Definicao->AdicionarValorAtual(valor);
  } catch (const std::exception& e) {
    throw ECrystalError("Erro ao definir parâmetro no relatório Crystal: " + ErroDe(e));
  }
}

// The name is kept even when no installed printer matches; in that case the call returns and the
// report's printer is unchanged.
void TCrystalReport::DefinirImpressora(const std::string& nome) {
  Impressora = nome;
  try {
    const std::vector<std::string> nomes = platform::print::NomesImpressoras();
    const auto it = std::find(nomes.begin(), nomes.end(), nome);
    if (it == nomes.end()) return;
    platform::print::TPrinterInfo info;
    // The global printer selection is changed only to read the printer's driver and port. The
    // previous one is restored on both success and failure.
    const int anterior = platform::print::IndiceImpressoraAtual();
    try {
      platform::print::SelecionarImpressora(static_cast<int>(it - nomes.begin()));
      platform::print::InformacoesImpressora(info);
    } catch (...) {
      platform::print::SelecionarImpressora(anterior);
      throw;
    }
    platform::print::SelecionarImpressora(anterior);
    // Orientation and paper are read before the printer change and set again after it, so the
    // report keeps them.
    const int orientacao = Relatorio->Orientacao();
    const int tamanho = Relatorio->TamanhoPapel();
    Relatorio->SelecionarImpressora(info.DriverName, info.PrinterName, info.PortName);
    Relatorio->DefinirOrientacao(orientacao);
    // A paper code outside 1–41 that is not 256 is replaced by 9.
    Relatorio->DefinirTamanhoPapel((tamanho >= 1 && tamanho <= 41) || tamanho == 256 ? tamanho : 9);
  } catch (const std::exception& e) {
    throw ECrystalError(zyl::Format("Erro ao definir impressora do relatório \"%s\": %s", Caminho, ErroDe(e)));
  }
}

void TCrystalReport::DefinirTamanhoPapelUsuario(int largura, int altura) {
  Relatorio->DefinirTamanhoPapelUsuario(largura, altura);
}

bool TCrystalReport::Imprimir() {
  try {
    // The record check runs only for reports with tables, so a report without tables always
    // prints.
    if (Relatorio->QuantidadeTabelas() > 0 && !Relatorio->TemRegistros()) {
      if (auto* logger = zyl::DefaultLogger()) logger->Error("Nenhum registro para imprimir: " + Caminho);
      zyl::ExibirMensagem("Nenhum registro para imprimir !", zyl::TMessageKind::Informacao);
      return false;
    }
    // The print runs without a dialog, with Copias copies collated, over pages PaginaInicial to
    // PaginaFinal.
    Relatorio->Imprimir(false, Copias, true, PaginaInicial, PaginaFinal);
    return true;
  } catch (const std::exception& e) {
    if (auto* logger = zyl::DefaultLogger()) logger->Error("Falha ao imprimir " + Caminho + ": " + ErroDe(e));
    zyl::ExibirMensagem("Falha ao imprimir: " + ErroDe(e), zyl::TMessageKind::Erro);
    return false;
  }
}

}  // namespace vexa
