#pragma once

// The Crystal report the documents print with: logon from the workstation settings and the thread's
// connection, and two hooks through which a hosting program shows its print-settings dialog and preview.
// A server installs neither: it prints only when neither preview nor printer selection is asked for.

#include "output/reports/CrystalReport.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

struct TPrintSettings {
  std::string Impressora;
  bool Visualizar = false;
  int Copias = 1;
  int PaginaInicial = 1;
  int PaginaFinal = INT_MAX;
};

class TRelatorioCrystal;

// Answers 0 print, 1 preview, 2 cancel.
using TGanchoConfiguracaoImpressao = std::function<int(TPrintSettings&)>;
using TGanchoVisualizacao = std::function<void(TRelatorioCrystal&, ICrystalRelatorio&)>;
// Empty functions remove the hooks.
void DefinirGanchoConfiguracaoImpressao(TGanchoConfiguracaoImpressao gancho);
void DefinirGanchoVisualizacao(TGanchoVisualizacao gancho);

// The data source's logon: DSN from settings section "Crystal Reports", name "odbc_datasource" (default
// "Zylverant"); database, user, password and role of the thread's connection.
TFirebirdODBC LogonCrystal();

// The report as its holders see it: set a parameter, print. Shared: whoever holds it (the document that
// built it, a preview still showing it) keeps the runtime's report open.
class IRelatorioCrystal {
public:
  virtual ~IRelatorioCrystal() = default;
  // ECrystalError when the report has no such parameter.
  virtual void DefinirParametro(const std::string& nome, const TValorRelatorio& valor) = 0;
  virtual bool Imprimir() = 0;
};

using IRelatorioCrystalPtr = std::shared_ptr<IRelatorioCrystal>;

class TRelatorioCrystal : public TCrystalReport, public IRelatorioCrystal {
public:
  explicit TRelatorioCrystal(const std::string& arquivo);

  void DefinirParametro(const std::string& nome, const TValorRelatorio& valor) override {
    TCrystalReport::DefinirParametro(nome, valor);
  }

  bool Visualizar = true;
  bool FormularioRazao = false;
  bool SelecionarImpressora = true;
  std::string Titulo;
  std::vector<std::pair<std::string, std::string>> ValoresFormulas;

  void DefinirTitulo(const std::string& titulo) { Titulo = titulo; }
  void DefinirFormula(const std::string& nome, const std::string& valor);
  // Never raises: true when the report printed or went to the preview hook; a cancelled or missing hook, an
  // empty result and a failure are logged as ERROR and answer false.
  bool Imprimir() override;
};

// Opens the report (as TRelatorioCrystal: preview and printer selection on) behind its interface. Raises what
// opening raises.
IRelatorioCrystalPtr CriarRelatorioCrystal(const std::string& arquivo);

}  // namespace vexa
