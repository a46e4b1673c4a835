#include "foundation/log/FileAppender.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Files.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zyl::TLogLevel;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Touch(const fs::path& path, std::chrono::hours age) {
  std::ofstream(path) << "x";
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

class FileAppenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = mardo::test::TempDir() + "/" + info->name();
    fs::create_directories(dir_);
  }
  std::string dir_;
  std::shared_ptr<zyl::TFixedClock> fixed_ =
      std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2025, 3, 5, 9, 8, 7, 65));
  zyl::TClockOverride clock_{fixed_};
};

TEST_F(FileAppenderTest, FileNameCarriesDateAndSuffix) {
  const std::string pid = std::to_string(getpid());
  struct {
    std::string fileName, name, expected;
  } const cases[] = {
      {"/api", "srv", "/api_20250305_srv.log"},
      {"/api.log", "", "/api_20250305_" + pid + ".log"},
      {"/api.txt", "x", "/api_20250305_x.txt"},
      {"/new/folder/api", "srv", "/new/folder/api_20250305_srv.log"},  // folders created
      {"/x.log/api.log", "srv", "/x.log/api_20250305_srv.log"},        // only the final extension moves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    zyl::TFileAppender appender(dir_ + c.fileName, c.name);
    EXPECT_EQ(appender.FileName(), dir_ + c.expected);
    EXPECT_EQ(appender.Name(), c.name.empty() ? "TFileAppender" : c.name);
    EXPECT_TRUE(fs::exists(appender.FileName()));
  }
}

TEST_F(FileAppenderTest, WritesLinesAndClosingLine) {
  std::string path;
  {
    zyl::TLogger logger("ROOT", TLogLevel::All);
    auto appender = std::make_unique<zyl::TFileAppender>(dir_ + "/api", "srv");
    path = appender->FileName();
    appender->SetLevel(TLogLevel::Info);
    logger.AddAppender(std::move(appender));
    logger.Info("Servidor iniciado");
    logger.Debug("filtered");
    logger.BlankLine();
    fixed_->Advance(1000);
    logger.Error("Falha %c");
  }
  EXPECT_EQ(ReadAll(path),
            "09:08:07.065 [INFO] Servidor iniciado\n"
            "\n"
            "09:08:08.065 [ERROR] Falha ROOT\n"
            "09:08:08.065 [INFO] " +
                zyl::ProgramFileName() +
                " finalizado em 05/03/2025\n"
                "\n");

  // Opening again appends.
  { zyl::TFileAppender again(dir_ + "/api", "srv"); }
  const std::string twice = ReadAll(path);
  EXPECT_EQ(twice.rfind("09:08:07.065 [INFO] Servidor iniciado\n", 0), 0u);
  EXPECT_NE(twice.find("finalizado em"), twice.rfind("finalizado em"));
}

TEST_F(FileAppenderTest, CreationFailures) {
  try {
    zyl::TFileAppender appender("");
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Obrigatório informar o nome do arquivo de log!");
  }
  std::ofstream(dir_ + "/plainfile") << "x";
  EXPECT_THROW(zyl::TFileAppender(dir_ + "/plainfile/api", "srv"), zyl::EInOutError);
}

TEST_F(FileAppenderTest, CleanUpRemovesOnlyItsOwnOldFiles) {
  using std::chrono::hours;
  zyl::TClockOverride realClock(std::make_shared<zyl::TRealClock>());
  const fs::path d(dir_);
  const hours old(11 * 24), recent(9 * 24);
  Touch(d / "api_20250101_srv.log", old);     // own, old: deleted
  Touch(d / "api_20250102_4711.log", old);    // own (another process), old: deleted
  Touch(d / "api_20250301_srv.log", recent);  // own, recent: kept
  Touch(d / "other.log", old);                // someone else's log: kept
  Touch(d / "api.log", old);                  // not of the dated form: kept
  Touch(d / "api_2025_srv.log", old);
  Touch(d / "api_20250101_srv.txt", old);   // other extension
  Touch(d / "apix_20250101_srv.log", old);  // other name
  fs::create_directory(d / "api_20250101_dir.log");
  fs::last_write_time(d / "api_20250101_dir.log", fs::file_time_type::clock::now() - old);

  std::string own;
  {
    zyl::TFileAppender appender(dir_ + "/api", "srv");
    own = fs::path(appender.FileName()).filename().string();
  }

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(d)) {
    if (entry.path().filename() != own) left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"api.log", "api_20250101_dir.log", "api_20250101_srv.txt", "api_20250301_srv.log",
                                      "api_2025_srv.log", "apix_20250101_srv.log", "other.log"}));
}

TEST_F(FileAppenderTest, ConcurrentLinesStayWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  std::string path;
  {
    zyl::TLogger logger("ROOT", TLogLevel::All);
    auto appender = std::make_unique<zyl::TFileAppender>(dir_ + "/load", "srv");
    appender->SetLayout("%m");
    path = appender->FileName();
    logger.AddAppender(std::move(appender));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const std::string padding(200 + t * 53, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) logger.Info(std::to_string(t) + ":" + std::to_string(i) + ":" + padding);
      });
    }
    for (auto& th : threads) th.join();
  }
  std::istringstream in(ReadAll(path));
  std::vector<int> next(kThreads, 0);
  std::string line;
  int count = 0;
  while (std::getline(in, line) && line.find("finalizado em") == std::string::npos) {
    const int t = line.empty() ? -1 : line[0] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    const std::string expected = std::to_string(t) + ":" + std::to_string(next[t]++) + ":" +
                                 std::string(200 + t * 53, static_cast<char>('a' + t));
    ASSERT_EQ(line, expected);
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
