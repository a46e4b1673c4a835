/*
 * Writes small INI texts to the temporary test directory and reads them back through TIniFile. The
 * cases cover section and key lookup that ignores case, comments, padding, quoted values, repeated
 * keys and sections, and integer parsing with defaults. A second part installs an INI-backed
 * settings store through a guard. It checks that the process-wide setting readers answer from that
 * store and fall back to their defaults once the guard has removed it.
 */
#include "foundation/util/IniFile.h"
#include "foundation/util/SettingsStore.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Binary mode lets the CRLF line ends reach the file unchanged. The temporary ofstream is flushed
// and closed at the end of the statement, before the path is returned.
std::string WriteIni(const std::string& name, const std::string& text) {
  const std::string path = mardo::test::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(IniFileTest, ReadsSectionsAndKeysIgnoringCase) {
  const zyl::TIniFile ini(WriteIni("a.ini",
                                   "\xEF\xBB\xBF; comment\r\n"
                                   "orphan=1\r\n"
                                   "[Database]\r\n"
                                   "  Database = /data/erp.fdb  \r\n"
                                   "host=\r\n"
                                   "password=\"a b\"\r\n"
                                   "Port=3051\r\n"
                                   "port=9999\r\n"
                                   "[server]\n"
                                   "port = 80x\n"
                                   "hex=$1F\n"
                                   "neg=-12\n"
                                   "big=99999999999\n"
                                   "[DATABASE]\n"
                                   "username=SYSDBA\n"));
  EXPECT_EQ(ini.ReadString("database", "DATABASE", "-"), "/data/erp.fdb");
  EXPECT_EQ(ini.ReadString("database", "host", "localhost"), "");  // present but empty
  EXPECT_EQ(ini.ReadString("database", "password", ""), "a b");
  EXPECT_EQ(ini.ReadString("database", "username", ""), "SYSDBA");  // a repeated section continues
  // orphan comes before any section header, so no section owns it.
  EXPECT_EQ(ini.ReadString("database", "orphan", "none"), "none");
  EXPECT_EQ(ini.ReadString("nothing", "key", "def"), "def");
  EXPECT_TRUE(ini.SectionExists("SERVER"));
  EXPECT_TRUE(ini.ValueExists("Database", "HOST"));

  struct {
    const char* section;
    const char* key;
    int expected;
  } const numbers[] = {
      {"database", "port", 3051},  // the first occurrence wins
      {"server", "port", 7},       // not a number: the default
      {"server", "hex", 31},      {"server", "neg", -12},   {"server", "big", 7},
      {"database", "host", 7},    {"server", "missing", 7},
  };
  // Each case gets 7 when the key is missing, empty, only partly a number ("80x") or larger than
  // an int holds ("99999999999"). "$1F" is read as hex 31.
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.key);
    EXPECT_EQ(ini.ReadInteger(n.section, n.key, 7), n.expected);
  }
}

TEST(IniFileTest, MissingFileGivesDefaults) {
  const zyl::TIniFile ini(mardo::test::TempDir() + "/does-not-exist.ini");
  EXPECT_EQ(ini.ReadString("database", "host", "localhost"), "localhost");
  EXPECT_EQ(ini.ReadInteger("server", "port", 8080), 8080);
  EXPECT_FALSE(ini.SectionExists("database"));
}

}  // namespace

namespace {

TEST(SettingsStoreTest, ProcessStoreAnswersFromItsIniElseTheDefault) {
  EXPECT_EQ(zyl::ReadSettingText("Pix", "UrlToken", "padrao"), "padrao");  // nothing installed
  {
    // The guard installs the store for this block only. Section and key names match whatever their
    // case, so "Pix" finds "[PIX]" and "UrlToken" finds "urltoken".
    mardo::test::TGuardaConfiguracoes guarda(std::make_shared<zyl::TIniSettingsStore>(
        WriteIni("estacao.ini", "[PIX]\nurltoken=https://psp/token\ntimeout=15\n[SNGPC]\nAtivo=x\n")));
    EXPECT_EQ(zyl::ReadSettingText("Pix", "UrlToken", "padrao"), "https://psp/token");
    EXPECT_EQ(zyl::ReadSettingInteger("pix", "Timeout", 30), 15);
    EXPECT_EQ(zyl::ReadSettingInteger("SNGPC", "Ativo", 7), 7);  // not a number
    EXPECT_EQ(zyl::ReadSettingText("WhatsApp", "Url", ""), "");
  }
  EXPECT_EQ(zyl::SettingsStore(), nullptr);  // the guard removed it
  EXPECT_EQ(zyl::ReadSettingInteger("Pix", "Timeout", 30), 30);
}

}  // namespace
