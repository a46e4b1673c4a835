#include "api/app/Startup.h"

#include "api/app/Autenticacao.h"
#include "api/app/ConexaoDaThread.h"
#include "api/app/Discovery.h"
#include "api/app/EmissorNFCe.h"
#include "api/app/MardoConfig.h"
#include "api/app/MardoDatabase.h"
#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/HTTPApplication.h"
#include "catalog/RegistroServicosProduto.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "fiscal/RegistroServicosFiscais.h"
#include "foundation/log/ConsoleAppender.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/ArgumentParser.h"
#include "foundation/util/Format.h"
#include "foundation/util/SettingsStore.h"
#include "output/RegistroServicosSaida.h"
#include "platform/fb/Client.h"
#include "platform/sys/Signals.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace mardo {
namespace {

std::unique_ptr<zyl::TParseResult> ParseArguments(int argc, const char* const argv[]) {
  zyl::TArgumentParser parser(true);
  parser.AddArgument("--config-file", zyl::TArgumentKind::Value);
  parser.AddArgument("--log-file", zyl::TArgumentKind::Value);
  parser.AddArgument("--debug", zyl::TArgumentKind::Switch);
  parser.AddArgument("--cli", zyl::TArgumentKind::Switch);
  parser.AddArgument("--server", zyl::TArgumentKind::Switch);
  parser.AddArgument("--hide", zyl::TArgumentKind::Switch);
  return parser.ParseCommandLine(argc, argv);
}

// The discovery port: 4002 unless MARDO_DISCOVERY_PORT names another (0: any free port), so that a
// second server on one machine, or a test, does not compete for it.
std::uint16_t DiscoveryPort() {
  const char* text = std::getenv("MARDO_DISCOVERY_PORT");
  if (!text || !*text) return kDiscoveryPort;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  return (*end == '\0' && port >= 0 && port <= 65535) ? static_cast<std::uint16_t>(port) : kDiscoveryPort;
}

// A stop that had to leave work running ends the process at once: what is left still uses the
// database and the objects the orderly shutdown would free under it.
[[noreturn]] void EncerrarSemAguardar(zyl::TLogger* log, const std::string& motivo) {
  if (log) log->Error("Encerramento: " + motivo + "; o processo termina sem aguardar");
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

// The database's end closes the connections (each close bounded as any call on a silent link) and shuts the
// client library down, and the process's own end waits on the client too: both wait for as long as a call is
// blocked sending to a server that reads nothing. Past this bound the process ends without them.
constexpr std::chrono::seconds kFimDoBanco{20};

// From now on, the process ends with code 1 once `prazo` has run out; a normal end comes first. It writes to
// the error output: the loggers may be gone by then.
void EncerrarSeAindaAtivoApos(std::chrono::seconds prazo) {
  const auto encerrar = [prazo] {
    std::this_thread::sleep_for(prazo);
    std::fprintf(stderr,
                 "Encerramento: a conexao com o banco de dados nao terminou em %d s; o processo termina sem "
                 "aguardar\n",
                 static_cast<int>(prazo.count()));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
  };
  try {
    std::thread(encerrar).detach();
  } catch (const std::exception&) {
    // No thread to be had: the end goes unbounded, as before.
  }
}

struct TFailure {
  std::string ClassName;
  std::string Message;
};

}  // namespace

int RunMardoApi(int argc, const char* const argv[]) {
  std::unique_ptr<zyl::TParseResult> arguments;
  zyl::TLogger* log = nullptr;
  std::unique_ptr<TFailure> failure;
  bool incompatible = false;
  std::unique_ptr<TDiscoveryThread> discovery;

  try {
    // The process-wide registries of the domain library, before anything can use them.
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    vexa::RegistrarServicosFiscais();
    vexa::RegistrarServicosSaida();
    try {
      arguments = ParseArguments(argc, argv);
    } catch (const zyl::EInvalidArgument& e) {
      std::printf("Argumento inválido!\n%s\n", e.what());
      std::fflush(stdout);
      return 1;
    }
    arguments->AddValue("config-file", "./Config.ini");
    arguments->AddValue("log-file", "./sefaz.log");
    // "hide" is accepted: a Linux process has no console window of its own to hide.

    log = zyl::TLogManager::GetLogger("ROOT");
    log->AddAppender(std::make_unique<zyl::TConsoleAppender>("mardo-api-console", zyl::TLogLevel::Debug));
    log->SetLevel(arguments->HasArgument("debug") ? zyl::TLogLevel::Debug : zyl::TLogLevel::Info);

    SetConfig(std::make_unique<TMardoConfig>(arguments->GetValue("config-file")));
    log->Info("Arquivo de configuração: " + Config()->FileName());
    zyl::SetSettingsStore(std::make_shared<zyl::TIniSettingsStore>(Config()->ArquivoConfiguracoes()));

    InitializeDatabase(Config()->DatabaseConfig());
    EnsureSession(1, "");

    discovery = std::make_unique<TDiscoveryThread>(Config()->HttpPort(), DiscoveryPort());
    // With port 0 the system chose it: the log is the only place that says which.
    if (discovery->BoundPort() != 0)
      log->InfoFmt("Descoberta na porta UDP %d", static_cast<int>(discovery->BoundPort()));
    else
      log->InfoFmt("Descoberta não iniciada: porta UDP %d indisponível", static_cast<int>(DiscoveryPort()));
    {
      THTTPApplication application;
      RegistrarRotas(THTTPRouter::Instance(), application);
      application.SetPort(Config()->HttpPort());
      // A warm start: one worker per core, each with its database attachment open and its login lookup
      // done once before the server says it has started, so that the first requests wait for neither.
      application.Server().Settings().MinWorkers = std::max(1u, std::thread::hardware_concurrency());
      application.Server().SetWorkerStartHook(PrepararThreadParaLogin);
      // Once the stop begins no emission starts; requests still waiting on the database when its time is up
      // are cut off there.
      application.StopPolicy().Stopping = RecusarEmissoes;
      application.StopPolicy().CutOff = [log] {
        log->WarnFmt("Encerramento: operacao cancelada em %d conexao(oes) com o banco de dados",
                     CancelarOperacoesDasThreads());
      };
      application.Run();  // until /stop, SIGINT or SIGTERM
      if (application.AbandonedHandlers() > 0) EncerrarSemAguardar(log, "requisicoes ainda em andamento");
    }
  } catch (const EDatabaseIncompativel&) {
    // The release check has logged why; the process only ends with code 1.
    incompatible = true;
  } catch (const zyl::ZylException& e) {
    failure = std::make_unique<TFailure>(TFailure{e.ClassName(), e.what()});
  } catch (const std::exception& e) {
    failure = std::make_unique<TFailure>(TFailure{"Exception", e.what()});
  } catch (...) {
    failure = std::make_unique<TFailure>(TFailure{"Exception", "Erro desconhecido"});
  }
  if (failure && log) log->ErrorFmt("Startup %s: %s", failure->ClassName, failure->Message);

  // Shutdown, in this order, after a stop and after a failed start alike.
  discovery.reset();  // terminates the thread and waits for it
  // Emissions still talking to the authority end (their records and connections with them) before the
  // database goes; none starts from here on.
  // SIGINT or SIGTERM meanwhile gives up on them.
  if (const int deixadas = EncerrarEmissoes([] { return platform::WaitStopSignal(std::chrono::milliseconds(100)); }))
    EncerrarSemAguardar(log, zyl::Format("%d emissao(oes) de NFC-e ainda em andamento", deixadas));
  EncerrarSeAindaAtivoApos(kFimDoBanco);
  FinalizeDatabase();
  zyl::SetSettingsStore(nullptr);
  SetConfig(nullptr);
  arguments.reset();
  zyl::TLogManager::FreeLoggers();
  fb::Shutdown();

  if (failure) {
    // What escaped the main routine is reported on the error output, as the runtime would.
    std::fprintf(stderr, "%s: %s\n", failure->ClassName.c_str(), failure->Message.c_str());
    return 1;
  }
  return incompatible ? 1 : 0;
}

}  // namespace mardo
