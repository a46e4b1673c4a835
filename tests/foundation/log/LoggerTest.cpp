#include "foundation/log/ConsoleAppender.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogManager.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using zyl::TLogger;
using zyl::TLogLevel;

// Records the formatted lines it receives.
class TCaptureAppender : public zyl::TLogAppender {
public:
  explicit TCaptureAppender(std::string name = "capture", TLogLevel level = TLogLevel::All,
                            std::atomic<int>* destroyed = nullptr)
      : TLogAppender(std::move(name), level, "%m"), destroyed_(destroyed) {}
  ~TCaptureAppender() override {
    if (destroyed_) ++*destroyed_;
  }
  void Append(const zyl::TLogEvent& event) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(Format(event));
    levels_.push_back(event.Level);
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<TLogLevel> Levels() const {
    std::lock_guard lock(mutex_);
    return levels_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<TLogLevel> levels_;
  std::atomic<int>* destroyed_;
};

class TThrowingAppender : public zyl::TLogAppender {
public:
  TThrowingAppender() : TLogAppender("broken") {}
  void Append(const zyl::TLogEvent&) override { throw std::runtime_error("disk full"); }
};

// Attaches a capture appender and keeps a pointer to it (owned by the logger).
TCaptureAppender* Capture(TLogger& logger, TLogLevel level = TLogLevel::All) {
  auto appender = std::make_unique<TCaptureAppender>("capture", level);
  TCaptureAppender* raw = appender.get();
  logger.AddAppender(std::move(appender));
  return raw;
}

// Reads back what a FILE* received.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "last line without its line end";
  return lines;
}

class LoggerTest : public ::testing::Test {
protected:
  void TearDown() override { zyl::TLogManager::FreeLoggers(); }
  zyl::TClockOverride clock_{std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2025, 3, 5, 13, 4, 5, 7))};
};

TEST_F(LoggerTest, LevelNamesAndFilters) {
  const char* names[] = {"OFF", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "TRACE", "ALL"};
  for (int level = 0; level <= 7; ++level) EXPECT_STREQ(zyl::LogLevelName(static_cast<TLogLevel>(level)), names[level]);

  struct {
    TLogLevel logger, appender;
    bool debugPasses, infoPasses;
  } const cases[] = {
      {TLogLevel::Info, TLogLevel::All, false, true},    // a logger at 4 drops Debug
      {TLogLevel::Debug, TLogLevel::Debug, true, true},  // both at 5: Debug passes
      {TLogLevel::Debug, TLogLevel::Info, false, true},  // the appender filters again
      {TLogLevel::Warn, TLogLevel::All, false, false},  {TLogLevel::Off, TLogLevel::All, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.logger) * 10 + static_cast<int>(c.appender));
    TLogger logger("test", c.logger);
    TCaptureAppender* out = Capture(logger, c.appender);
    logger.Debug("d");
    logger.Info("i");
    logger.Error("e");
    std::vector<std::string> expected;
    if (c.debugPasses) expected.push_back("d");
    if (c.infoPasses) expected.push_back("i");
    if (c.logger != TLogLevel::Off) expected.push_back("e");
    EXPECT_EQ(out->Lines(), expected);
  }

  TLogger disabled("test", TLogLevel::All);
  TCaptureAppender* out = Capture(disabled);
  disabled.SetEnabled(false);
  disabled.Error("e");
  EXPECT_TRUE(out->Lines().empty());
}

TEST_F(LoggerTest, BlankLinePassesEveryFilter) {
  TLogger logger("test", TLogLevel::Off);
  TCaptureAppender* out = Capture(logger, TLogLevel::Off);
  logger.Error("dropped");
  logger.BlankLine();
  EXPECT_EQ(out->Lines(), std::vector<std::string>{"\x04"});
  EXPECT_EQ(out->Levels(), std::vector<TLogLevel>{TLogLevel::Off});
}

TEST_F(LoggerTest, Layouts) {
  struct {
    std::string layout, message, expected;
  } const cases[] = {
      {"%d [%p] %m", "Pedido gravado", "13:04:05.007 [WARN] Pedido gravado"},
      {"%d [%p] %m", "", ""},  // an empty message ignores the layout
      {"%m", "ação ç", "ação ç"},
      {"%m", "a %c b", "a api b"},                   // no "%c" in the layout: the message's own is replaced
      {"%c: %m", "x %c", "api: x %c"},               // the layout's "%c" wins
      {"%m (%c)", "x %c", "x %c (api)"},             // also when it follows the message
      {"%m %d", "x %d %p", "x %d %p 13:04:05.007"},  // time and level come before the message
      {"%p %p %m", "m", "WARN %p m"},                // each placeholder once
      {"%D %M %m", "m", "%D %M m"},                  // case matters
      {"[%p]", "m", "[WARN]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout + " / " + c.message);
    TCaptureAppender appender;
    appender.SetLayout(c.layout);
    EXPECT_EQ(appender.Format({c.message, TLogLevel::Warn, "api"}), c.expected);
  }
}

TEST_F(LoggerTest, FormattingFormsAndVirtualDebug) {
  class TCountingLogger : public TLogger {
  public:
    using TLogger::TLogger;
    void Debug(const std::string& message) override {
      ++debugCalls;
      TLogger::Debug(message);
    }
    int debugCalls = 0;
  };
  TCountingLogger logger("test", TLogLevel::All);
  TCaptureAppender* out = Capture(logger);
  logger.InfoFmt("%d itens na mesa %s", 3, "12");
  logger.WarnFmt("%.2f", 2.5);
  logger.ErrorFmt("%s: %s", "Startup", "falhou");
  logger.DebugFmt("%.7d", 42);
  EXPECT_EQ(out->Lines(), (std::vector<std::string>{"3 itens na mesa 12", "2.50", "Startup: falhou", "0000042"}));
  EXPECT_EQ(out->Levels(),
            (std::vector<TLogLevel>{TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error, TLogLevel::Debug}));
  EXPECT_EQ(logger.debugCalls, 1);
}

TEST_F(LoggerTest, AppenderListByName) {
  TLogger logger("test");
  std::atomic<int> destroyed{0};
  auto first = std::make_unique<TCaptureAppender>("mardo-api-console", TLogLevel::All, &destroyed);
  TCaptureAppender* kept = first.get();
  EXPECT_TRUE(logger.AddAppender(std::move(first)));
  // Same name in other case: the new one is freed, the first kept.
  EXPECT_FALSE(logger.AddAppender(std::make_unique<TCaptureAppender>("MARDO-API-CONSOLE", TLogLevel::All, &destroyed)));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(logger.AppenderCount(), 1u);
  EXPECT_EQ(logger.FindAppender("Mardo-Api-Console"), kept);

  logger.RemoveAppender("MARDO-API-CONSOLE");  // removal matches the name exactly
  EXPECT_EQ(logger.AppenderCount(), 1u);
  logger.RemoveAppender("mardo-api-console");
  EXPECT_EQ(logger.AppenderCount(), 0u);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(LoggerTest, FailingAppenderDoesNotStopTheOthers) {
  TLogger logger("test");
  logger.AddAppender(std::make_unique<TThrowingAppender>());
  TCaptureAppender* out = Capture(logger);
  EXPECT_NO_THROW(logger.Info("ainda chega"));
  EXPECT_EQ(out->Lines(), std::vector<std::string>{"ainda chega"});
}

TEST_F(LoggerTest, RegistryIgnoresCaseAndCreatesRootFirst) {
  TLogger* api = zyl::TLogManager::GetLogger("Api");
  TLogger* root = zyl::TLogManager::GetLogger("root");
  EXPECT_EQ(root->Name(), "ROOT");  // created before "Api", under its own name
  EXPECT_EQ(zyl::RootLogger(), root);
  EXPECT_EQ(zyl::TLogManager::GetLogger("API"), api);
  EXPECT_EQ(api->Level(), TLogLevel::All);
  EXPECT_NE(api, root);
}

TEST_F(LoggerTest, PlainCallsGoToTheDefaultLogger) {
  TLogger* logger = zyl::TLogManager::GetLogger("default");
  TCaptureAppender* out = Capture(*logger);
  zyl::Log("sem logger");  // no default yet: nothing
  zyl::SetDefaultLogger(logger);
  zyl::Log("um");
  zyl::LogFmt("%d-%s", 2, "dois");
  zyl::LogProgress("Etapa", "detalhe");
  zyl::LogBlankLine();
  EXPECT_EQ(out->Lines(), (std::vector<std::string>{"um", "2-dois", "Etapa: detalhe", "\x04"}));
  zyl::TLogManager::FreeLoggers();
  EXPECT_EQ(zyl::DefaultLogger(), nullptr);  // never left pointing at a freed logger
  zyl::Log("depois");                        // and harmless
}

TEST_F(LoggerTest, ConsoleAppenderWritesWholeLines) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    TLogger logger("ROOT", TLogLevel::Debug);
    logger.AddAppender(std::make_unique<zyl::TConsoleAppender>("mardo-api-console", TLogLevel::Info, file));
    const std::string longLine = std::string(3000, 'x') + "ção" + std::string(3000, 'y');
    logger.Info("Arquivo de configuração: ./Config.ini");
    logger.Debug("filtered by the appender");
    logger.Info("");
    logger.Info(longLine);
    logger.BlankLine();
    EXPECT_EQ(Contents(file), "Arquivo de configuração: ./Config.ini\n\n" + longLine + "\n\x04\n");
  }
  std::fclose(file);
}

// One appender shared by 8 threads: every line arrives whole and none is lost, while appenders are attached
// and detached on the same logger.
TEST_F(LoggerTest, ConcurrentLoggingKeepsEveryLineWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  TLogger* logger = zyl::TLogManager::GetLogger("workers");
  logger->AddAppender(std::make_unique<zyl::TConsoleAppender>("console", TLogLevel::All, file));

  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int i = 0; !stop; ++i) {
      logger->AddAppender(std::make_unique<TCaptureAppender>("extra"));
      logger->RemoveAppender("extra");
    }
  });
  std::vector<std::thread> threads;
  std::vector<TLogger*> seen(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      seen[t] = zyl::TLogManager::GetLogger(t % 2 ? "WORKERS" : "Workers");
      const std::string padding(100 + t * 37, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i)
        seen[t]->Info("t" + std::to_string(t) + " n" + std::to_string(i) + " " + padding);
    });
  }
  for (auto& th : threads) th.join();
  stop = true;
  churn.join();

  for (TLogger* l : seen) EXPECT_EQ(l, logger);
  const auto lines = SplitLines(Contents(file));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const auto& line : lines) {
    int t = -1, n = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "t%d n%d", &t, &n), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(n, next[t]++) << "lost or reordered line of thread " << t;
    const std::string expected = "t" + std::to_string(t) + " n" + std::to_string(n) + " " +
                                 std::string(100 + t * 37, static_cast<char>('a' + t));
    ASSERT_EQ(line, expected) << "interleaved line";
  }
  std::fclose(file);
}

}  // namespace
