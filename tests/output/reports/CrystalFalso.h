/*
 * Fakes for the Crystal runtime interfaces that write each call they receive into a shared
 * TCrystalFalsoEstado as one line of text, and answer every query from that state's settings.
 * TCrystalFalso registers a factory under a runtime name. Each time that factory runs it makes a
 * TAplicacaoFalsa over the same state. Its AbrirRelatorio returns a TRelatorioFalso, which builds
 * one TParametroFalso for each configured parameter. Every fake holds the state by reference, so
 * the TCrystalFalso that owns Estado must outlive everything made from it. Tests set the state's
 * fields before a report is opened and read Chamadas after the calls.
 */
#pragma once

// A report runtime for the tests: it records every call as text, in order, and answers from its settings.

#include "output/reports/CrystalReport.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mardo::test {

inline std::string TextoValor(const vexa::TValorRelatorio& valor) {
  struct {
    std::string operator()(std::monostate) const { return "<vazio>"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t n) const { return std::to_string(n); }
    std::string operator()(double d) const { return std::to_string(d); }
    std::string operator()(const std::string& s) const { return "'" + s + "'"; }
  } visitor;
  return std::visit(visitor, valor);
}

struct TCrystalFalsoEstado {
  std::vector<std::string> Chamadas;
  std::vector<std::string> Abertos;
  // Returned as is by QuantidadeTabelas; it is not tied to how many table logons are recorded.
  int Tabelas = 1;
  bool TemRegistros = true;
  // When true, Imprimir throws before logging, so a failed print leaves no "imprimir" line in
  // Chamadas.
  bool FalharImpressao = false;
  // Orientacao and TamanhoPapel only answer queries; DefinirOrientacao and DefinirTamanhoPapel log
  // their argument but never change these fields.
  int Orientacao = 2;
  int TamanhoPapel = 9;
  std::string Titulo;
  std::vector<std::pair<std::string, std::string>> Parametros;  // name, prompt
  // Copied out whole by each Formulas() call.
  std::vector<std::string> Formulas;
  // Reports opened and then let go.
  int Fechados = 0;
};

class TParametroFalso : public vexa::ICrystalParametro {
public:
  TParametroFalso(TCrystalFalsoEstado& estado, std::string nome, std::string prompt)
      : estado_(estado), nome_(std::move(nome)), prompt_(std::move(prompt)) {}
  std::string Nome() const override { return nome_; }
  std::string Prompt() const override { return prompt_; }
  // Current and default values are both empty, and ValoresPadrao is an empty list, so code reading
  // a parameter sees no preset value.
  vexa::TValorRelatorio ValorPadrao() const override { return {}; }
  vexa::TValorRelatorio ValorAtual() const override { return {}; }
  int TipoValor() const override { return 12; }
  std::vector<std::string> ValoresPadrao() const override { return {}; }
  // Clearing and adding are only logged, so a test sees the order of the calls but no stored
  // value.
  void LimparValoresAtuais() override { estado_.Chamadas.push_back("limpar " + nome_); }
  void AdicionarValorAtual(const vexa::TValorRelatorio& valor) override {
    estado_.Chamadas.push_back("valor " + nome_ + "=" + TextoValor(valor));
  }

private:
  TCrystalFalsoEstado& estado_;
  std::string nome_, prompt_;
};

class TRelatorioFalso : public vexa::ICrystalRelatorio {
public:
  explicit TRelatorioFalso(TCrystalFalsoEstado& e) : e_(e) {
    // Parameters are copied from the state only here, so editing Estado.Parametros after a report
    // is open has no effect on it.
    for (const auto& [nome, prompt] : e_.Parametros) parametros_.push_back(std::make_unique<TParametroFalso>(e_, nome, prompt));
  }
  // Counting destructions lets a test tell when the last owner of a report has let it go.
  ~TRelatorioFalso() override { ++e_.Fechados; }
  void LogOnServer(const std::string& conector, const std::string& dsn, const std::string& database,
                   const std::string& usuario, const std::string& senha) override {
    // Arguments are joined with single spaces, so tests compare the whole logon line at once.
    e_.Chamadas.push_back("logon " + conector + " " + dsn + " " + database + " " + usuario + " " + senha);
  }
  int QuantidadeTabelas() const override { return e_.Tabelas; }
  // Only the index and the DSN are logged; the other logon arguments are ignored.
  void LogOnTabela(int indice, const std::string& dsn, const std::string&, const std::string&,
                   const std::string&) override {
    e_.Chamadas.push_back("tabela " + std::to_string(indice) + " " + dsn);
  }
  void DescartarDadosSalvos() override { e_.Chamadas.push_back("descartar"); }
  void DefinirDataImpressao(int ano, int mes, int dia) override {
    e_.Chamadas.push_back("data " + std::to_string(ano) + "-" + std::to_string(mes) + "-" + std::to_string(dia));
  }
  std::string Titulo() const override { return e_.Titulo; }
  void DefinirTitulo(const std::string& titulo) override { e_.Chamadas.push_back("titulo " + titulo); }
  void PermitirPerguntaParametros(bool permitir) override {
    e_.Chamadas.push_back(std::string("perguntar ") + (permitir ? "sim" : "nao"));
  }
  // The returned raw pointers belong to parametros_ and stay valid only while this report lives.
  std::vector<vexa::ICrystalParametro*> Parametros() override {
    std::vector<vexa::ICrystalParametro*> lista;
    for (auto& p : parametros_) lista.push_back(p.get());
    return lista;
  }
  std::vector<std::string> Formulas() const override { return e_.Formulas; }
  int Orientacao() const override { return e_.Orientacao; }
  void DefinirOrientacao(int orientacao) override { e_.Chamadas.push_back("orientacao " + std::to_string(orientacao)); }
  int TamanhoPapel() const override { return e_.TamanhoPapel; }
  void DefinirTamanhoPapel(int tamanho) override { e_.Chamadas.push_back("papel " + std::to_string(tamanho)); }
  void DefinirTamanhoPapelUsuario(int largura, int altura) override {
    e_.Chamadas.push_back("papel usuario " + std::to_string(largura) + "x" + std::to_string(altura));
  }
  void SelecionarImpressora(const std::string& driver, const std::string& dispositivo,
                            const std::string& porta) override {
    e_.Chamadas.push_back("impressora " + driver + "|" + dispositivo + "|" + porta);
  }
  bool TemRegistros() override { return e_.TemRegistros; }
  void Imprimir(bool perguntar, int copias, bool agrupar, int paginaInicial, int paginaFinal) override {
    if (e_.FalharImpressao) throw std::runtime_error("impressora sem papel");
    // Logs "perguntando " only when asked to prompt and " agrupadas " only when collating,
    // followed by the page range as first-last.
    e_.Chamadas.push_back("imprimir " + std::string(perguntar ? "perguntando " : "") + std::to_string(copias) +
                          (agrupar ? " agrupadas " : " ") + std::to_string(paginaInicial) + "-" +
                          std::to_string(paginaFinal));
  }

private:
  TCrystalFalsoEstado& e_;
  std::vector<std::unique_ptr<TParametroFalso>> parametros_;
};

class TAplicacaoFalsa : public vexa::ICrystalAplicacao {
public:
  explicit TAplicacaoFalsa(TCrystalFalsoEstado& e) : e_(e) {}
  // The path goes to Abertos and only the mode goes to Chamadas, so call lines stay the same
  // whatever temporary folder the report is in.
  std::unique_ptr<vexa::ICrystalRelatorio> AbrirRelatorio(const std::string& caminho, int modo) override {
    e_.Abertos.push_back(caminho);
    e_.Chamadas.push_back("abrir " + std::to_string(modo));
    return std::make_unique<TRelatorioFalso>(e_);
  }

private:
  TCrystalFalsoEstado& e_;
};

// Registers the fake under a runtime name for its life.
class TCrystalFalso {
public:
  // The factory captures this and builds a new application over Estado on each call, which is why
  // copying is deleted: a copy would leave the factory pointing at the original.
  explicit TCrystalFalso(std::string nome = "CrystalRuntime.Application.11") : nome_(std::move(nome)) {
    vexa::RegistrarRuntimeCrystal(nome_, [this] { return std::make_shared<TAplicacaoFalsa>(Estado); });
  }
  // Replaces the factory with an empty function under the same name, so the runner cannot reach a
  // destroyed Estado after this object goes.
  ~TCrystalFalso() { vexa::RegistrarRuntimeCrystal(nome_, {}); }
  TCrystalFalso(const TCrystalFalso&) = delete;
  TCrystalFalso& operator=(const TCrystalFalso&) = delete;

  TCrystalFalsoEstado Estado;

private:
  std::string nome_;
};

}  // namespace mardo::test
