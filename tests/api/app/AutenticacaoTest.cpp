#include "api/app/Autenticacao.h"

#include "catalog/sales/Comissionado.h"
#include "tests/api/app/AppFixture.h"

#include <gtest/gtest.h>

namespace {

using mardo::test::AttendantRow;
using mardo::test::BasicHeader;
using mardo::test::Quoted;
using mardo::test::StoredPassword;
using mardo::test::TFakeRequest;

TEST(ParseBasicHeaderTest, Cases) {
  struct {
    std::string value;
    bool ok;
    std::string user, password;
  } const cases[] = {
      {"", false, "", ""},
      {mardo::test::BasicHeader("ana", "s3nha"), true, "ana", "s3nha"},
      {"  " + mardo::test::BasicHeader("ana", "s3nha") + " ", true, "ana", "s3nha"},
      {"basic " + mardo::test::Base64("ana:s3nha"), false, "", ""},          // the scheme's case matters here
      {"Basic  " + mardo::test::Base64("ana:s3nha"), true, "ana", "s3nha"},  // the blank is skipped by Base64
      {"Bearer " + mardo::test::Base64("ana:s3nha"), false, "", ""},
      {"Basic " + mardo::test::Base64("ana"), false, "", ""},  // no colon
      {"Basic !!!!", false, "", ""},                           // not Base64: nothing decodes
      {mardo::test::BasicHeader("", "x"), true, "", "x"},
      {mardo::test::BasicHeader("ana", ""), true, "ana", ""},
      {mardo::test::BasicHeader("", ""), false, "", ""},
      {mardo::test::BasicHeader("ana", "a:b:c"), true, "ana", "a:b:c"},  // only the first colon splits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string user = "stale", password = "stale";
    EXPECT_EQ(mardo::ParseBasicHeader(c.value, user, password), c.ok);
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(password, c.password);
  }
}

class AutenticacaoTest : public mardo::test::AppDatabaseTest {
public:
  static void SetUpTestSuite() {
    SetUpDatabase(AttendantRow(1, 7, "  Ana Souza  ", Quoted(StoredPassword("S3nha:forte")), "S", "S", "12.5") +
                  AttendantRow(1, 8, "INATIVO", Quoted(StoredPassword("x")), "N", "S") +
                  AttendantRow(1, 9, "SEMMOBILE", Quoted(StoredPassword("x")), "S", "N") +
                  AttendantRow(2, 10, "OUTRAEMPRESA", Quoted(StoredPassword("x"))) +
                  AttendantRow(1, 11, "SEMSENHA", "''") + AttendantRow(1, 12, "SENHANULA", "NULL") +
                  AttendantRow(1, 13, "ILEGIVEL", "'XZZ'") +
                  AttendantRow(1, 14, "BETO", Quoted(StoredPassword("1234"))) +
                  AttendantRow(1, 15, "José Conceição", Quoted(StoredPassword("Pão"))) +
                  AttendantRow(1, 16, "Ana", Quoted(StoredPassword("1"))) +
                  AttendantRow(1, 17, "ANA", Quoted(StoredPassword("1"))) +
                  AttendantRow(1, 18, "Duda", Quoted(StoredPassword("1"))) +
                  AttendantRow(1, 19, "DUDA", Quoted(StoredPassword("1")), "N", "S") +
                  AttendantRow(1, 20, "duda", Quoted(StoredPassword("1")), "S", "N") +
                  AttendantRow(2, 21, "Duda", Quoted(StoredPassword("1"))));
  }

  static std::optional<zyl::TJsonValue> Login(const std::vector<std::string>& headers) {
    TFakeRequest fake("/login", headers);
    return mardo::Autenticar(*fake.Request);
  }
};

TEST_F(AutenticacaoTest, RefusesEveryoneButActiveMobileAttendantsOfTheCompanyWithTheirPassword) {
  struct {
    const char* what;
    std::vector<std::string> headers;
    bool accepted;
  } const cases[] = {
      {"missing header", {}, false},
      {"other scheme", {"Authorization: Bearer abc"}, false},
      {"lower-case scheme", {"Authorization: basic " + mardo::test::Base64("BETO:1234")}, false},
      {"bad Base64", {"Authorization: Basic ****"}, false},
      {"unknown user", {"Authorization: " + BasicHeader("NINGUEM", "x")}, false},
      {"inactive", {"Authorization: " + BasicHeader("INATIVO", "x")}, false},
      {"not mobile", {"Authorization: " + BasicHeader("SEMMOBILE", "x")}, false},
      {"other company", {"Authorization: " + BasicHeader("OUTRAEMPRESA", "x")}, false},
      {"empty stored password, empty given", {"Authorization: " + BasicHeader("SEMSENHA", "")}, false},
      {"empty stored password, any given", {"Authorization: " + BasicHeader("SEMSENHA", "qualquer")}, false},
      {"NULL stored password", {"Authorization: " + BasicHeader("SENHANULA", "x")}, false},
      {"stored password that does not decode", {"Authorization: " + BasicHeader("ILEGIVEL", "x")}, false},
      {"wrong password", {"Authorization: " + BasicHeader("BETO", "123")}, false},
      {"password in other case", {"Authorization: " + BasicHeader("ANA SOUZA", "s3nha:forte")}, false},
      {"empty name", {"Authorization: " + BasicHeader("", "1234")}, false},
      {"quote in the name", {"Authorization: " + BasicHeader("x' OR '1'='1", "1234")}, false},
      {"quote in the name, comment", {"Authorization: " + BasicHeader("BETO' --", "1234")}, false},
      {"name in other case", {"Authorization: " + BasicHeader("beto", "1234")}, true},
      {"exact", {"Authorization: " + BasicHeader("BETO", "1234")}, true},
      {"accented name in other case", {"Authorization: " + BasicHeader("JOSÉ CONCEIÇÃO", "Pão")}, true},
      {"accented password in other case", {"Authorization: " + BasicHeader("José Conceição", "PÃO")}, false},
      {"name in Latin-1 bytes", {"Authorization: " + BasicHeader("Jos\xE9 Concei\xE7\xE3o", "Pão")}, false},
      {"name outside the database's characters",
       {"Authorization: " + BasicHeader("Jos\xF0\x9F\x98\x80", "Pão")},
       false},
      {"password with colons, name with blanks",
       {"Authorization: " + BasicHeader("  ana souza  ", "S3nha:forte")},
       true},
      {"name of two active mobile attendants", {"Authorization: " + BasicHeader("Ana", "1")}, false},
      {"namesakes inactive, not mobile or of another company", {"Authorization: " + BasicHeader("duda", "1")}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Login(c.headers).has_value(), c.accepted);
  }
}

TEST_F(AutenticacaoTest, AttendantObject) {
  const auto ana = Login({"Authorization: " + BasicHeader("  ana souza  ", "S3nha:forte")});
  ASSERT_TRUE(ana);
  EXPECT_EQ(zyl::JsonToText(*ana), R"({"id_atendente":7,"nome":"Ana Souza","percentual_comissao":12.5})");
  const auto beto = Login({"Authorization: " + BasicHeader("BETO", "1234")});
  ASSERT_TRUE(beto);
  EXPECT_EQ(zyl::JsonToText(*beto), R"({"id_atendente":14,"nome":"BETO","percentual_comissao":0})");
}

TEST_F(AutenticacaoTest, APasswordSavedWithTheSalespersonLogsInWithItsCase) {
  auto comissionado = zyl::NewRecord<vexa::TComissionado>();
  comissionado->Empresa = 1;
  comissionado->Nome = "Garcom Novo";
  comissionado->Senha = "garcom";
  comissionado->Save();
  Main().ExecuteDirect("UPDATE TVdaComissionado SET UsaMobile = 'S' WHERE Empresa = 1 AND IdComissionado = " +
                       std::to_string(comissionado->IdComissionado));

  EXPECT_TRUE(Login({"Authorization: " + BasicHeader("GARCOM NOVO", "garcom")}));
  EXPECT_FALSE(Login({"Authorization: " + BasicHeader("GARCOM NOVO", "GARCOM")}));
}

TEST_F(AutenticacaoTest, ChallengeOnRefusal) {
  TFakeRequest refused("/login", {"Authorization: " + BasicHeader("BETO", "errada")});
  EXPECT_FALSE(mardo::AutenticarOuDesafiar(*refused.Request, *refused.Response));
  EXPECT_EQ(refused.Response->Status(), 401);
  EXPECT_EQ(refused.ResponseInfo.ExtraHeaders.back(), "WWW-Authenticate: Basic realm=Authorization Required");
  EXPECT_EQ(refused.Body(), "\r\n");

  TFakeRequest accepted("/login", {"Authorization: " + BasicHeader("BETO", "1234")});
  EXPECT_TRUE(mardo::AutenticarOuDesafiar(*accepted.Request, *accepted.Response));
  EXPECT_EQ(accepted.Response->Status(), 200);
  EXPECT_EQ(accepted.ResponseInfo.ExtraHeaders.size(), 1u);  // the CORS header alone
}

}  // namespace
