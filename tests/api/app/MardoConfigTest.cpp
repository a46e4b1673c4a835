/*
 * Checks how TMardoConfig reads an INI file into database, HTTP and order-locking settings with
 * defaults. It also covers the process-wide config instance and where the settings file is
 * located. Each test writes its own INI into the temp directory through WriteIni and constructs a
 * config from that path.
 */
#include "api/app/MardoConfig.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Writes in binary so the text lands byte for byte, with no newline translation, and returns the
// full path for the config constructor.
std::string WriteIni(const std::string& name, const std::string& text) {
  const std::string path = mardo::test::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(MardoConfigTest, DefaultsWithoutFile) {
  // A path inside a directory that does not exist, so no file can be read and every getter shows
  // its default.
  const mardo::TMardoConfig config(mardo::test::TempDir() + "/missing/Config.ini");
  const auto db = config.DatabaseConfig();
  ASSERT_TRUE(db);
  EXPECT_EQ(db->Database(), "");
  EXPECT_EQ(db->Host(), "localhost");
  EXPECT_EQ(db->Port(), 3050);
  EXPECT_EQ(db->UserName(), "sysdba");
  EXPECT_EQ(db->Password(), "plumtoast");
  EXPECT_EQ(config.HttpPort(), 8080);
  EXPECT_TRUE(config.bloqueiaPedido());
  EXPECT_EQ(config.idEmpresa(), 1);
}

TEST(MardoConfigTest, ReadsEverySetting) {
  // Section and key names vary in case ("DATABASE", "IDEMPRESA") to show lookup ignores case. The
  // two "port" keys stay separate because they sit in different sections.
  const mardo::TMardoConfig config(WriteIni("full.ini",
                                            "[DATABASE]\n"
                                            "Database=/srv/erp/ERP.FDB\n"
                                            "host=\n"
                                            "port=3051\n"
                                            "username=VEXA\n"
                                            "password=segredo\n"
                                            "[server]\n"
                                            "port=9090\n"
                                            "[params]\n"
                                            "bloqueiaPedido=N\n"
                                            "IDEMPRESA=7\n"));
  const auto db = config.DatabaseConfig();
  EXPECT_EQ(db->Database(), "/srv/erp/ERP.FDB");
  EXPECT_EQ(db->Host(), "");  // given empty: no server, the embedded engine
  EXPECT_EQ(db->Port(), 3051);
  EXPECT_EQ(db->UserName(), "VEXA");
  EXPECT_EQ(db->Password(), "segredo");
  EXPECT_EQ(config.HttpPort(), 9090);
  EXPECT_FALSE(config.bloqueiaPedido());
  EXPECT_EQ(config.idEmpresa(), 7);
  EXPECT_EQ(config.DatabaseConfig(), db);  // one shared settings object for the config's life
}

TEST(MardoConfigTest, NonNumericNumbersGiveDefaults) {
  const mardo::TMardoConfig config(
      WriteIni("bad.ini", "[database]\nport=abc\n[server]\nport=80 80\n[params]\nidEmpresa=um\n"));
  EXPECT_EQ(config.DatabaseConfig()->Port(), 3050);
  EXPECT_EQ(config.HttpPort(), 8080);
  EXPECT_EQ(config.idEmpresa(), 1);
}

TEST(MardoConfigTest, OrderLockingIsOffOnlyForN) {
  struct {
    const char* line;
    bool expected;
  } const cases[] = {
      {"bloqueiaPedido=N", false},  {"bloqueiaPedido=  n  ", false}, {"bloqueiaPedido=\tn", false},
      {"bloqueiaPedido=S", true},   {"bloqueiaPedido=0", true},      {"bloqueiaPedido=nao", true},
      {"bloqueiaPedido=NÃO", true}, {"bloqueiaPedido=", true},       {"outro=N", true},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The counter gives each case its own file name so no case reads another's file.
    const mardo::TMardoConfig config(
        WriteIni("lock" + std::to_string(i++) + ".ini", std::string("[params]\n") + c.line));
    EXPECT_EQ(config.bloqueiaPedido(), c.expected);
  }
}

TEST(MardoConfigTest, ProcessWideInstance) {
  // SetConfig takes ownership of the config and replaces any earlier instance.
  mardo::SetConfig(std::make_unique<mardo::TMardoConfig>(WriteIni("pw.ini", "[server]\nport=1234\n")));
  ASSERT_NE(mardo::Config(), nullptr);
  EXPECT_EQ(mardo::Config()->HttpPort(), 1234);
  // Clearing the instance keeps later tests from seeing this config.
  mardo::SetConfig(nullptr);
  EXPECT_EQ(mardo::Config(), nullptr);
}

}  // namespace

namespace {

TEST(MardoConfigTest, SettingsFileIsNamedBySettingsSectionElseConfigItself) {
  const std::string dir = mardo::test::TempDir();
  struct {
    const char* name;
    std::string text;
    std::string expected;
  } const cases[] = {
      {"none.ini", "[params]\nidEmpresa=2\n", dir + "/none.ini"},
      {"relative.ini", "[Settings]\narquivo=estacao.ini\n", dir + "/estacao.ini"},
      {"absolute.ini", "[settings]\nArquivo=/etc/mardo/estacao.ini\n", "/etc/mardo/estacao.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mardo::TMardoConfig(WriteIni(c.name, c.text)).ArquivoConfiguracoes(), c.expected);
  }
}

}  // namespace
