/*
 * Keeps two process-wide hooks, one for a print-settings dialog and one for a preview, behind one
 * mutex, and builds each report's ODBC logon from the settings and the thread's connection.
 * Imprimir runs its steps in order: the dialog hook when printer selection is on, the half-page
 * paper size for ledger forms, then either the preview hook or the base class's direct print.
 */
#include "output/reports/RelatorioCrystal.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/Log.h"
#include "foundation/util/Files.h"
#include "foundation/util/Messages.h"
#include "foundation/util/SettingsStore.h"

#include <mutex>

namespace vexa {

namespace {

// One mutex guards both hook slots, for setting them and for copying them out.
std::mutex& GanchosLock() {
  static std::mutex lock;
  return lock;
}
TGanchoConfiguracaoImpressao& GanchoConfiguracao() {
  static TGanchoConfiguracaoImpressao gancho;
  return gancho;
}
TGanchoVisualizacao& GanchoVisualizacao() {
  static TGanchoVisualizacao gancho;
  return gancho;
}

void LogErro(const std::string& texto) {
  if (auto* logger = zyl::DefaultLogger()) logger->Error(texto);
}

}  // namespace

void DefinirGanchoConfiguracaoImpressao(TGanchoConfiguracaoImpressao gancho) {
  std::lock_guard guard(GanchosLock());
  GanchoConfiguracao() = std::move(gancho);
}

void DefinirGanchoVisualizacao(TGanchoVisualizacao gancho) {
  std::lock_guard guard(GanchosLock());
  GanchoVisualizacao() = std::move(gancho);
}

// With no connection on this thread only the DSN is filled; database, user, password and role stay
// empty.
TFirebirdODBC LogonCrystal() {
  TFirebirdODBC odbc;
  odbc.DSN = zyl::ReadSettingText("Crystal Reports", "odbc_datasource", "Zylverant");
  if (const zyl::TSQLConnection* conexao = zyl::ThreadConnection()) {
    odbc.Database = conexao->Params().Database;
    odbc.Usuario = conexao->Params().UserName;
    odbc.Senha = conexao->Params().Password;
    odbc.Role = conexao->Params().RoleName;
  }
  return odbc;
}

TRelatorioCrystal::TRelatorioCrystal(const std::string& arquivo)
    : TCrystalReport(arquivo, LogonCrystal(), PastaProgramaRelatorios(), true) {}

IRelatorioCrystalPtr CriarRelatorioCrystal(const std::string& arquivo) {
  return std::make_shared<TRelatorioCrystal>(arquivo);
}

// Replaces the value of an entry with exactly the same name, else appends, so each name appears
// once and keeps its first position.
void TRelatorioCrystal::DefinirFormula(const std::string& nome, const std::string& valor) {
  for (auto& [n, v] : ValoresFormulas) {
    if (n == nome) {
      v = valor;
      return;
    }
  }
  ValoresFormulas.emplace_back(nome, valor);
}

bool TRelatorioCrystal::Imprimir() {
  try {
    if (SelecionarImpressora) {
      zyl::LogBlankLine();
      // The hook is copied under the lock and called outside it, so a dialog left open does not
      // block another thread installing hooks.
      TGanchoConfiguracaoImpressao gancho;
      {
        std::lock_guard guard(GanchosLock());
        gancho = GanchoConfiguracao();
      }
      TPrintSettings ajustes{Impressora, Visualizar, Copias, PaginaInicial, PaginaFinal};
      // A missing hook counts as answer 2, so without a dialog nothing prints; the message then
      // tells a cancel apart from a missing dialog.
      const int resposta = gancho ? gancho(ajustes) : 2;
      if (resposta == 2) {
        LogErro(gancho ? "Impressão cancelada: " + Caminho
                       : "Impressão não feita: sem diálogo de impressão para selecionar a impressora (" + Caminho + ")");
        return false;
      }
      // The dialog edits a copy, written back only when it did not cancel; preview follows the
      // answer, not ajustes.Visualizar.
      Copias = ajustes.Copias;
      DefinirImpressora(ajustes.Impressora);
      PaginaInicial = ajustes.PaginaInicial;
      PaginaFinal = ajustes.PaginaFinal;
      Visualizar = resposta == 1;
    }
    // Half-page form, in the runtime's tenths of a millimetre.
    if (FormularioRazao) DefinirTamanhoPapelUsuario(1397, 2159);
    if (Visualizar) {
      zyl::LogBlankLine();
      TGanchoVisualizacao gancho;
      {
        std::lock_guard guard(GanchosLock());
        gancho = GanchoVisualizacao();
      }
      if (!gancho) {
        LogErro("Visualização não feita: sem visualizador instalado (" + Caminho + ")");
        return false;
      }
      // True here means the report went to the preview hook, not that it printed.
      gancho(*this, *Relatorio);
      return true;
    }
    return TCrystalReport::Imprimir();
  } catch (const std::exception& e) {
    LogErro("Problema no relatório \"" + Arquivo + "\": " + zyl::UserMessage(e));
    zyl::ExibirMensagem("Problema no relatório \"" + Arquivo + "\".\r\n\r\nErro Crystal: " + zyl::UserMessage(e),
                        zyl::TMessageKind::Erro);
    return false;
  }
}

}  // namespace vexa
