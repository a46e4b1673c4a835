#include "foundation/util/ArgumentParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zyl::TArgumentKind;
using zyl::TArgumentParser;

// The server's own declarations.
TArgumentParser ServerParser() {
  TArgumentParser parser(true);
  parser.AddArgument("--config-file", TArgumentKind::Value);
  parser.AddArgument("--log-file", TArgumentKind::Value);
  parser.AddArgument("--debug", TArgumentKind::Switch);
  parser.AddArgument("--cli", TArgumentKind::Switch);
  parser.AddArgument("--server", TArgumentKind::Switch);
  parser.AddArgument("--hide", TArgumentKind::Switch);
  return parser;
}

struct ValueCase {
  std::vector<std::string> items;
  std::string key;
  std::string value;
};

TEST(ArgumentParserTest, ValuesAsGiven) {
  const ValueCase cases[] = {
      {{"--config-file=a.ini"}, "config-file", "a.ini"},
      {{"--config-file", "a.ini"}, "config-file", "a.ini"},
      {{"--config-file=a.ini", "--config-file=b.ini"}, "config-file", "a.ini"},  // the first value wins
      {{"--config-file", "a.ini", "--config-file", "b.ini"}, "config-file", "a.ini"},
      {{"--log-file", "-1"}, "log-file", "-1"},                             // a value may begin with the prefix
      {{"--log-file", "--debug"}, "log-file", "--debug"},                   // taken whatever it looks like
      {{"--config-file=x=y.ini"}, "config-file", "x=y.ini"},                // split at the first separator
      {{"--config-file=c:/dir/a b.ini"}, "CONFIG-FILE", "c:/dir/a b.ini"},  // keys ignore case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.front());
    auto result = ServerParser().Parse(c.items);
    ASSERT_TRUE(result->HasArgument(c.key));
    EXPECT_EQ(result->GetValue(c.key), c.value);
  }
}

TEST(ArgumentParserTest, SwitchesPositionalsAndDefaults) {
  auto result = ServerParser().Parse({"--debug", "file.txt", "--hide", "other", "--debug"});
  EXPECT_TRUE(result->HasArgument("debug"));
  EXPECT_TRUE(result->HasArgument("Hide"));
  EXPECT_FALSE(result->HasArgument("cli"));
  EXPECT_EQ(result->Positional(), (std::vector<std::string>{"file.txt", "other"}));

  // Defaults come after parsing and never replace a given value; an empty value counts as not given.
  auto given = ServerParser().Parse({"--config-file=mine.ini", "--log-file="});
  given->AddValue("config-file", "./Config.ini");
  given->AddValue("log-file", "./sefaz.log");
  EXPECT_EQ(given->GetValue("config-file"), "mine.ini");
  EXPECT_EQ(given->GetValue("log-file"), "./sefaz.log");
}

struct ErrorCase {
  std::vector<std::string> items;
  std::string message;
};

TEST(ArgumentParserTest, InvalidArgumentsNameTheOffendingItem) {
  const ErrorCase cases[] = {
      {{"--debug=1"}, "Argumento inválido \"--debug\""},                   // a switch takes no value
      {{"-config-file", "a.ini"}, "Argumento inválido \"-config-file\""},  // names match as written
      {{"--Config-File=a.ini"}, "Argumento inválido \"--Config-File\""},
      {{"--unknown"}, "Argumento inválido \"--unknown\""},
      {{"-1"}, "Argumento inválido \"-1\""},
      {{"--hide", "--verbose=2"}, "Argumento inválido \"--verbose\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.front());
    try {
      ServerParser().Parse(c.items);
      ADD_FAILURE() << "no exception";
    } catch (const zyl::EInvalidArgument& e) {
      EXPECT_STREQ(e.what(), c.message.c_str());
      EXPECT_STREQ(e.ClassName(), "EInvalidArgument");
    }
  }
}

TEST(ArgumentParserTest, OtherFailures) {
  try {
    ServerParser().Parse({"--debug", "--config-file"});
    ADD_FAILURE() << "no exception";
  } catch (const zyl::EParameterMissing& e) {
    EXPECT_STREQ(e.what(), "Falta informar valor para \"--config-file\"");
  }
  auto result = ServerParser().Parse({"--debug"});
  try {
    result->GetValue("config-file");
    ADD_FAILURE() << "no exception";
  } catch (const zyl::ENoSuchArgument& e) {
    EXPECT_STREQ(e.what(), "No such argument \"config-file\"");
  }
  EXPECT_THROW(ServerParser().GetArgument("config-file"), zyl::ENoMatchArgument);
  EXPECT_EQ(ServerParser().GetArgument("--config-file").Key, "config-file");
}

TEST(ArgumentParserTest, SlashStyleAndCommandLine) {
  TArgumentParser parser(false);
  parser.AddArgument("/config", TArgumentKind::Value);
  parser.AddArgument("/q", TArgumentKind::Switch);
  auto result = parser.Parse({"/config a.ini", "/q", "-x"});
  EXPECT_EQ(result->GetValue("config"), "a.ini");
  EXPECT_TRUE(result->HasArgument("q"));
  EXPECT_EQ(result->Positional(), std::vector<std::string>{"-x"});

  const char* argv[] = {"/usr/bin/mardo-api", "--hide", "x"};
  auto fromArgv = ServerParser().ParseCommandLine(3, argv);  // the program's own path is not an item
  EXPECT_TRUE(fromArgv->HasArgument("hide"));
  EXPECT_EQ(fromArgv->Positional(), std::vector<std::string>{"x"});
}

}  // namespace
