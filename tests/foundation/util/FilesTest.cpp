/*
 * Tests the path helpers, the program's location and text-file writing, plus system information
 * and URL encoding. The path cases show how slashes are trimmed and joined. The file case writes
 * through SaveTextToFile and reads the bytes back raw, so line-break normalisation is visible.
 */
#include "foundation/util/Files.h"
#include "foundation/util/SystemInfo.h"
#include "foundation/util/UrlEncode.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// JoinPath trims slashes where the two parts meet and at the end, then joins them with one slash.
// A blank or space-only base returns the relative part without its trailing slashes. An empty
// relative part leaves a slash after the base.
TEST(FilesTest, JoinPath) {
  struct {
    std::string base, relative, expected;
  } const cases[] = {
      {"/dados", "/rel/x/", "/dados/rel/x"},
      {"/dados///", "//rel", "/dados/rel"},
      {"", "rel/", "rel"},
      {"   ", "rel//", "rel"},
      {"", "/abs/x/", "/abs/x"},  // a blank base keeps the relative path as it is
      {"/", "etc", "/etc"},
      {"dados", "", "dados/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base + " + " + c.relative);
    EXPECT_EQ(zyl::JoinPath(c.base, c.relative), c.expected);
  }
  // JoinPaths joins every part the same way, and no parts give empty text.
  EXPECT_EQ(zyl::JoinPaths({"/var", "log/", "/mardo/"}), "/var/log/mardo");
  EXPECT_EQ(zyl::JoinPaths({}), "");
}

// The text goes before the last dot of the final name only. A name with no dot gets the text at
// its end.
TEST(FilesTest, InsertBeforeExtension) {
  struct {
    std::string name, text, expected;
  } const cases[] = {
      {"/logs/api.log", "_20250305_1234", "/logs/api_20250305_1234.log"},
      {"/logs/api", "_x", "/logs/api_x"},
      // only the final extension moves, never an earlier occurrence of the same text
      {"/var/x.log/api.log", "_1", "/var/x.log/api_1.log"},
      {"/logs/api.log.log", "_1", "/logs/api.log_1.log"},
      {"/logs.d/api", "_1", "/logs.d/api_1"},
      {"a.tar.gz", "-v2", "a.tar-v2.gz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zyl::InsertBeforeExtension(c.name, c.text), c.expected);
  }
  // Only the final path component counts, so the dot in the folder name "logs.d" gives no
  // extension.
  EXPECT_TRUE(zyl::HasExtension("/logs/api.log"));
  EXPECT_FALSE(zyl::HasExtension("/logs.d/api"));
  EXPECT_EQ(zyl::ExtractFileExt("/logs.d/api"), "");
}

TEST(FilesTest, ProgramFolderAndText) {
  const std::string folder = zyl::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // ProgramFolder joined with ProgramFileName must give the test binary's path.
  // ProgramParentFolder, without its final slash, must be the folder cut at the slash before its
  // last one.
  EXPECT_EQ(folder + zyl::ProgramFileName(), std::string(MARDO_BINARY_DIR) + "/test_foundation_util");
  EXPECT_EQ(zyl::ProgramParentFolder() + "/", folder.substr(0, folder.rfind('/', folder.size() - 2) + 1));

  const std::string path = mardo::test::TempDir() + "/text.txt";
  // The file first holds longer text, so an exact read-back shows that SaveTextToFile replaces the
  // whole content.
  std::ofstream(path) << "old content that is longer";
  zyl::SaveTextToFile("a\r\nb\rc\n\nd", path);
  std::ifstream in(path, std::ios::binary);
  // CR LF, a lone CR and LF all become LF, and a final LF is added.
  EXPECT_EQ(zyl::StreamToText(in), "a\nb\nc\n\nd\n");
  EXPECT_THROW(zyl::SaveTextToFile("x", mardo::test::TempDir() + "/no/such/folder/x.txt"), zyl::EInOutError);
}

TEST(SystemInfoTest, ProgramAndComputer) {
  EXPECT_EQ(zyl::ProductName(), "MardoAPI");
  EXPECT_EQ(zyl::FileVersion(), "0.1.0.0");
  const std::string computer = zyl::ComputerName();
  EXPECT_FALSE(computer.empty());
  // The computer name must be short, at most 15 characters, and must have no dotted domain part.
  EXPECT_LE(computer.size(), 15u);
  EXPECT_EQ(computer.find('.'), std::string::npos);
  EXPECT_FALSE(zyl::UserName().empty());
}

// UrlEncode keeps letters, digits and ",-.:_~" and writes every other byte as %XX in uppercase
// hex. Text that is valid UTF-8 is first turned into single bytes, while other bytes pass through
// unchanged.
TEST(UrlEncodeTest, EncodesEveryByteButTheUnreservedOnes) {
  struct {
    std::string text, expected;
  } const cases[] = {
      {"a b&c", "a%20b%26c"},
      {"ç ã", "%E7%20%E3"},  // Windows-1252 bytes
      {"AZaz09,-.:_~", "AZaz09,-.:_~"},
      {"/?=+%", "%2F%3F%3D%2B%25"},
      {"€", "%80"},
      {"Ÿ", "%9F"},
      {"\xE0\x80\xAF", "%E0%80%AF"},  // overlong '/': bytes, not a slash
      {"\xE7", "%E7"},                // already 8-bit: taken as it is
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zyl::UrlEncode(c.text), c.expected);
  }
  // Only the values are encoded: the name "a b" stays as it is, while "1&2" becomes 1%262. Pairs
  // join with = and &.
  EXPECT_EQ(zyl::UrlEncodeParams({{"nome", "João Silva"}, {"a b", "1&2"}}), "nome=Jo%E3o%20Silva&a b=1%262");
}

}  // namespace
