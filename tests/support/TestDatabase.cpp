#include "tests/support/TestDatabase.h"

#include "platform/fb/Script.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace mardo::test {
namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the template for the current schema unless it exists; several programs may race here.
std::string TemplatePath() {
  static const std::string path = [] {
    const std::string script = SchemaScript();
    const fs::path dir = fs::path(MARDO_BINARY_DIR) / "test-db";
    fs::create_directories(dir);
    std::ostringstream name;
    name << "template-" << std::hex << std::hash<std::string>{}(script) << ".fdb";
    const fs::path file = dir / name.str();

    const int lock = ::open((dir / "template.lock").c_str(), O_CREAT | O_RDWR, 0666);
    ::flock(lock, LOCK_EX);
    if (!fs::exists(file)) {
      const fs::path building = dir / ("building-" + std::to_string(::getpid()) + ".fdb");
      fs::remove(building);
      {
        auto att = fb::Attachment::Create(ParamsFor(building.string()));
        fb::RunScript(*att, script);
      }
      fs::rename(building, file);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return file.string();
  }();
  return path;
}

// Shuts the client library down and removes the program's files after the last test.
class Cleanup : public ::testing::Environment {
public:
  void TearDown() override {
    fb::Shutdown();
    std::error_code ec;
    fs::remove_all(TempDir(), ec);
  }
};

const bool kRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new Cleanup);
  return true;
}();

}  // namespace

namespace {

// Every .sql of db/<folder>, in name order.
std::string ScriptsOf(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(MARDO_SOURCE_DIR) / "db" / folder))
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string script;
  for (const auto& f : files) script += ReadFile(f) + "\n";
  return script;
}

}  // namespace

std::string SchemaScript() {
  return ScriptsOf("schema");
}

std::string DemoScript() {
  return ScriptsOf("demo");
}

const std::string& TempDir() {
  static const std::string dir = [] {
    const fs::path d = fs::temp_directory_path() / ("mardo-test-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d.string();
  }();
  return dir;
}

fb::ConnectParams ParamsFor(const std::string& path) {
  fb::ConnectParams p;
  p.database = path;
  p.user = "SYSDBA";
  return p;
}

std::string FreshDatabase(const std::string& extraSql) {
  static std::atomic<int> counter{0};
  const std::string path = TempDir() + "/db-" + std::to_string(++counter) + ".fdb";
  fs::copy_file(TemplatePath(), path, fs::copy_options::overwrite_existing);
  fs::permissions(path,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  if (!extraSql.empty()) {
    auto att = fb::Attachment::Attach(ParamsFor(path));
    fb::RunScript(*att, extraSql);
  }
  return path;
}

const std::string& SharedDatabase() {
  static const std::string path = FreshDatabase();
  return path;
}

std::unique_ptr<fb::Attachment> AttachShared() {
  return fb::Attachment::Attach(ParamsFor(SharedDatabase()));
}

}  // namespace mardo::test
