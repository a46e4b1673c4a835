#include "tests/support/CupsdTeste.h"

#include "tests/support/RawSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace mardo::test {

namespace {

namespace fs = std::filesystem;

constexpr char kCupsd[] = "/usr/sbin/cupsd";
constexpr char kUsuarioRoot[] = "mardo-cups";

void Gravar(const fs::path& arquivo, const std::string& texto,
            fs::perms modo = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(arquivo, std::ios::binary) << texto;
  fs::permissions(arquivo, modo);
}

std::string Ler(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Atende(int porta) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port = htons(static_cast<uint16_t>(porta));
  const bool conectou = ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
  ::close(s);
  return conectou;
}

class Cupsd {
public:
  Cupsd() {
    try {
      Iniciar();
    } catch (const std::exception& e) {
      erro_ = e.what();
      Parar();
    }
  }
  ~Cupsd() {
    Parar();
    std::error_code ignorado;
    if (!pasta_.empty()) fs::remove_all(pasta_, ignorado);
  }

  const std::string& Erro() const { return erro_; }
  fs::path Saida(const std::string& fila) const { return pasta_ / "saida" / (fila + ".bin"); }

private:
  void Iniciar() {
    if (::access(kCupsd, X_OK) != 0) throw std::runtime_error(std::string(kCupsd) + " missing (cups-daemon)");
    const passwd* usuario = ::geteuid() == 0 ? ::getpwnam(kUsuarioRoot) : ::getpwuid(::geteuid());
    if (!usuario)
      throw std::runtime_error(::geteuid() == 0 ? "user mardo-cups missing (scripts/setup creates it)"
                                                : "the test's user has no name");
    const std::string nome = usuario->pw_name;
    const uid_t uid = usuario->pw_uid;
    const gid_t gid = usuario->pw_gid;
    const group* grupo = ::getgrgid(gid);
    if (!grupo) throw std::runtime_error("user " + nome + " has no group");
    const std::string nomeGrupo = grupo->gr_name;

    std::string modelo = (fs::temp_directory_path() / "mardo-cupsd.XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
    pasta_ = modelo;
    fs::permissions(pasta_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"root", "root/ppd", "spool", "cache", "state", "tmp", "log", "saida", "bin", "bin/backend"})
      fs::create_directory(pasta_ / sub);
    fs::create_directory_symlink("/usr/lib/cups/daemon", pasta_ / "bin/daemon");
    // Appends each job to the file its URI names, so a test reads every byte the scheduler sent, once per copy.
    Gravar(pasta_ / "bin/backend/captura",
           "#!/bin/sh\n"
           "[ $# -eq 0 ] && exit 0\n"
           "out=\"${DEVICE_URI#captura:}\"\n"
           "if [ $# -ge 6 ]; then\n"
           // Given a file, a backend prints the job's copies itself.
           "  n=0; while [ $n -lt \"${4:-1}\" ]; do cat \"$6\" >>\"$out\"; n=$((n+1)); done\n"
           "else cat >>\"$out\"; fi\n",
           fs::perms::owner_all);

    porta_ = FreePort();
    if (porta_ == 0) throw std::runtime_error("no free port on 127.0.0.1");
    const std::string p = pasta_.string();
    Gravar(pasta_ / "root/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(porta_) +
                                           "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                           "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                           "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    Gravar(pasta_ / "root/cups-files.conf",
           "ServerRoot " + p + "/root\nRequestRoot " + p + "/spool\nCacheDir " + p + "/cache\nStateDir " + p +
               "/state\nTempDir " + p + "/tmp\nErrorLog " + p + "/log/error_log\nAccessLog " + p +
               "/log/access_log\nPageLog " + p + "/log/page_log\nDataDir /usr/share/cups\nServerBin " + p +
               "/bin\nFileDevice Yes\nUser " + nome + "\nGroup " + nomeGrupo + "\nSystemGroup " + nomeGrupo + "\n");
    const auto fila = [](const std::string& tipo, const std::string& nomeFila, const std::string& uri,
                         const std::string& estado = "Idle") {
      return "<" + tipo + " " + nomeFila + ">\nDeviceURI " + uri + "\nState " + estado +
             "\nAccepting Yes\nShared No\n</" + tipo + ">\n";
    };
    Gravar(pasta_ / "root/printers.conf",
           fila("DefaultPrinter", "Cozinha", "captura:" + Saida("Cozinha").string()) +
               fila("Printer", "Caixa", "captura:" + Saida("Caixa").string()) +
               fila("Printer", "Parada", "captura:" + Saida("Parada").string(), "Stopped") +
               fila("Printer", "Balcao", "serial:/dev/ttyS2?baud=9600") +
               fila("Printer", "Serial10", "serial:/dev/ttyS9") + fila("Printer", "Paralela", "parallel:/dev/lp0") +
               fila("Printer", "Usb", "usb://Bematech/MP-4200") + fila("Printer", "Rede", "socket://10.0.0.5:9100") +
               fila("Printer", "Arquivo", "file:///dev/null"));
    if (::geteuid() == 0)
      for (const auto& item : fs::recursive_directory_iterator(pasta_)) ::lchown(item.path().c_str(), uid, gid);
    if (::lchown(p.c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");

    const std::string conf = p + "/root/cupsd.conf", arquivos = p + "/root/cups-files.conf", log = p + "/log/cupsd.out";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) _exit(126);
      // Set after the change of user, which clears it: the scheduler goes with this program.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int saida = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (saida >= 0) {
        ::dup2(saida, STDOUT_FILENO);
        ::dup2(saida, STDERR_FILENO);
      }
      ::execl(kCupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", arquivos.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Atende(porta_)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("cupsd ended: " + Ler(log) + Ler(p + "/log/error_log"));
      }
      if (std::chrono::steady_clock::now() > limite) throw std::runtime_error("cupsd did not answer in 10 s");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(porta_)).c_str(), 1);
  }

  void Parar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  fs::path pasta_;
  int porta_ = 0;
  pid_t pid_ = -1;
  std::string erro_;
};

Cupsd& Instancia() {
  static Cupsd cupsd;
  return cupsd;
}

}  // namespace

const std::string& CupsdIndisponivel() {
  return Instancia().Erro();
}

std::string SaidaFilaCups(const std::string& fila) {
  return Ler(Instancia().Saida(fila));
}

std::string AguardarSaidaFilaCups(const std::string& fila, std::size_t bytes) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string saida = SaidaFilaCups(fila);
  while (saida.size() < bytes && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    saida = SaidaFilaCups(fila);
  }
  return saida;
}

}  // namespace mardo::test
