#include "tests/support/FirebirdServer.h"

#include "tests/support/TestDatabase.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace mardo::test {
namespace {

std::string Env(const char* name, const std::string& fallback = {}) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string Password() {
  return Env("MARDO_TEST_FB_PASSWORD");
}

const std::string& ServerDir() {
  static const std::string dir = Env("MARDO_TEST_FB_DIR", "/tmp/mardo-fb-test");
  return dir;
}

std::string Remote(const std::string& path) {
  return "localhost:" + path;
}

// The server runs as the firebird user: its files must be reachable for that user.
void GiveToServer(const std::string& path) {
  if (::geteuid() != 0) return;
  if (const passwd* pw = ::getpwnam("firebird")) {
    if (::chown(path.c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
  }
}

std::mutex filesMutex;
std::vector<std::string> files;

class RemoveServerFiles : public ::testing::Environment {
public:
  void TearDown() override {
    std::lock_guard lock(filesMutex);
    std::error_code ec;
    for (const auto& f : files) fs::remove(f, ec);
    files.clear();
  }
};

const bool kRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new RemoveServerFiles);
  return true;
}();

std::string Probe() {
  if (Password().empty()) return "MARDO_TEST_FB_PASSWORD is not set (scripts/test sets it and starts the server)";
  std::error_code ec;
  if (!fs::is_directory(ServerDir(), ec)) {
    if (::geteuid() != 0) return "folder " + ServerDir() + " is missing";
    fs::create_directories(ServerDir(), ec);
    ::chmod(ServerDir().c_str(), 02770);
    GiveToServer(ServerDir());
  }
  const std::string probe = ServerDir() + "/probe-" + std::to_string(::getpid()) + ".fdb";
  try {
    auto att = fb::Attachment::Create(ServerParams(Remote(probe)));
    att->Drop();
    return {};
  } catch (const std::exception& e) {
    fs::remove(probe, ec);
    return e.what();
  }
}

}  // namespace

const std::string& ServerUnavailable() {
  static const std::string reason = Probe();
  return reason;
}

fb::ConnectParams ServerParams(const std::string& database) {
  fb::ConnectParams p;
  p.database = database;
  p.user = "SYSDBA";
  p.password = Password();
  return p;
}

std::string FreshServerDatabase(const std::string& extraSql) {
  static std::atomic<int> counter{0};
  const std::string local = FreshDatabase(extraSql);
  const std::string path = ServerDir() + "/db-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".fdb";
  fs::copy_file(local, path, fs::copy_options::overwrite_existing);
  fs::remove(local);
  ::chmod(path.c_str(), 0660);
  GiveToServer(path);
  {
    std::lock_guard lock(filesMutex);
    files.push_back(path);
  }
  return Remote(path);
}

int RunIsql(const std::string& database, const std::string& script, std::string* output) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return -1;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);

  // The password reaches the child through its environment, not its command line.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ISC_", 4) != 0) envStrings.emplace_back(*e);
  envStrings.push_back("ISC_USER=SYSDBA");
  envStrings.push_back("ISC_PASSWORD=" + Password());
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = "isql-fb", quiet = "-q", bail = "-b", db = database;
  char* argv[] = {program.data(), quiet.data(), bail.data(), db.data(), nullptr};

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, "isql-fb", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return -1;
  }
  std::thread writer([fd = in[1], &script] {
    size_t done = 0;
    while (done < script.size()) {
      const ssize_t n = ::write(fd, script.data() + done, script.size() - done);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  writer.join();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mardo::test
