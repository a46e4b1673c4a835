#include "api/web/RequestParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mardo::THeadStatus;
using mardo::TNameValueList;
using mardo::TRequestInfo;

struct RequestLineCase {
  std::string line;
  THeadStatus status;
  std::string method, target, version;
};

TEST(RequestParserTest, RequestLine) {
  const std::vector<RequestLineCase> cases = {
      {"GET /mesas/1 HTTP/1.1", THeadStatus::Ok, "GET", "/mesas/1", "HTTP/1.1"},
      {"get /x HTTP/1.0", THeadStatus::Ok, "GET", "/x", "HTTP/1.0"},
      {"DELETE /mesas/ HTTP/1.1", THeadStatus::Ok, "DELETE", "/mesas/", "HTTP/1.1"},
      {"POST /a b HTTP/1.1", THeadStatus::Ok, "POST", "/a b", "HTTP/1.1"},  // the version is after the last blank
      {"HEAD  /x  HTTP/1.1", THeadStatus::Ok, "HEAD", "/x", "HTTP/1.1"},
      {"PUT /x", THeadStatus::Ok, "PUT", "", "/x"},
      {"GET", THeadStatus::NoBlankInRequestLine, "", "", ""},
      {"", THeadStatus::NoBlankInRequestLine, "", "", ""},
      {"PATCH /x HTTP/1.1", THeadStatus::UnsupportedMethod, "PATCH", "/x", "HTTP/1.1"},
      {"OPTIONS * HTTP/1.1", THeadStatus::UnsupportedMethod, "OPTIONS", "*", "HTTP/1.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TRequestInfo info;
    EXPECT_EQ(mardo::ParseRequestLine(c.line, info), c.status);
    if (c.status == THeadStatus::NoBlankInRequestLine) continue;
    EXPECT_EQ(info.Command, c.method);
    EXPECT_EQ(info.Target, c.target);
    EXPECT_EQ(info.Version, c.version);
  }
}

TRequestInfo Parsed(const std::string& head, THeadStatus expected = THeadStatus::Ok) {
  TRequestInfo info;
  EXPECT_EQ(mardo::ParseRequestHead(head, info), expected) << head;
  return info;
}

TEST(RequestParserTest, DocumentIsThePercentDecodedPathWithoutQuery) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/mesas/12", "/mesas/12"},
      {"/mesas/a%20b?x=1", "/mesas/a b"},
      {"/a+b", "/a+b"},        // '+' is a blank only in the query
      {"/p%zz%4", "/p%zz%4"},  // broken escapes stay as they are
      {"/produtos%2F7", "/produtos/7"},
      {"/x#frag", "/x"},
      {"*", "*"},
      {"http://servidor:8080/pedidos?x", "/pedidos"},
      {"", ""},
  };
  for (const auto& [target, document] : cases) {
    EXPECT_EQ(Parsed("GET " + target + " HTTP/1.1\r\n\r\n").Document, document) << target;
  }
}

TEST(RequestParserTest, AbsoluteTargetGivesTheHostOnlyWhenTheRequestNamedNone) {
  EXPECT_EQ(Parsed("GET http://servidor:8080/x HTTP/1.1\r\n\r\n").Host, "servidor");
  EXPECT_EQ(Parsed("GET http://servidor/x HTTP/1.1\r\nHost: outro\r\n\r\n").Host, "outro");
}

TEST(RequestParserTest, QueryParameters) {
  const TRequestInfo info = Parsed("GET /produtos?idgrupo=3&nome=a+b%20c&&vazio&x=1%3D2 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(info.QueryString, "idgrupo=3&nome=a+b%20c&&vazio&x=1%3D2");
  const TNameValueList expected = {{"idgrupo", "3"}, {"nome", "a b c"}, {"vazio", ""}, {"x", "1=2"}};
  EXPECT_EQ(info.Params, expected);
}

TEST(RequestParserTest, StandardHeadersAndCookies) {
  const TRequestInfo info = Parsed(
      "POST /pedidos HTTP/1.1\n"  // LF alone also ends a line
      "content-type:  application/json \r\n"
      "Content-Length: 12\r\n"
      "Host: servidor:8080\r\n"
      "Cookie: a=1; b=2 ;\r\n"
      "Cookie: c=3\r\n"
      "\r\n"
      "ignored body");
  EXPECT_EQ(info.ContentType, "application/json");
  EXPECT_TRUE(info.HasContentLength);
  EXPECT_EQ(info.ContentLength, 12u);
  EXPECT_EQ(info.Host, "servidor:8080");  // the server's own view keeps the port
  EXPECT_EQ(info.Cookies, (std::vector<std::string>{"a=1", "b=2", "c=3"}));
  EXPECT_EQ(info.RawHeaders.size(), 5u);
  EXPECT_EQ(info.Body, "");
}

TEST(RequestParserTest, ContentLength) {
  EXPECT_FALSE(Parsed("POST / HTTP/1.1\r\n\r\n").HasContentLength);
  EXPECT_EQ(Parsed("POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n").ContentLength, 0u);
  for (const std::string bad : {"abc", "-1", "", "1 2", "12345678901234567890", "0x10"}) {
    Parsed("POST / HTTP/1.1\r\nContent-Length: " + bad + "\r\n\r\n", THeadStatus::InvalidContentLength);
  }
}

TEST(RequestParserTest, BasicCredentials) {
  struct Case {
    std::string header;
    THeadStatus status;
    std::string user, password;
  };
  const std::vector<Case> cases = {
      {"Basic am9hbzpzM2NyZXQ6eA==", THeadStatus::Ok, "joao", "s3cret:x"},
      {"basic am9hbzpzM2NyZXQ6eA==", THeadStatus::Ok, "joao", "s3cret:x"},
      {"BASIC  am9hbw==", THeadStatus::Ok, "joao", ""},  // no colon: all of it is the user name
      {"Basic", THeadStatus::Ok, "", ""},
      {"Bearer x", THeadStatus::UnsupportedAuthorization, "", ""},
      {"Digest username=x", THeadStatus::UnsupportedAuthorization, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const TRequestInfo info = Parsed("GET / HTTP/1.1\r\nAuthorization: " + c.header + "\r\n\r\n", c.status);
    if (c.status != THeadStatus::Ok) continue;
    EXPECT_TRUE(info.AuthExists);
    EXPECT_EQ(info.AuthUsername, c.user);
    EXPECT_EQ(info.AuthPassword, c.password);
  }
  EXPECT_FALSE(Parsed("GET / HTTP/1.1\r\nAuthorization:   \r\n\r\n").AuthExists);
}

TEST(RequestParserTest, HeadWithoutItsBlankLineIsIncomplete) {
  Parsed("GET / HTTP/1.1\r\nHost: x\r\n", THeadStatus::Incomplete);
  Parsed("GET / HTTP/1.1", THeadStatus::Incomplete);
}

TEST(RequestParserTest, Base64) {
  EXPECT_EQ(mardo::Base64Decode("dXNlcjpwYXNz"), "user:pass");
  EXPECT_EQ(mardo::Base64Decode("dXNl\r\ncjpw YXNz"), "user:pass");  // outside the alphabet: skipped
  EXPECT_EQ(mardo::Base64Decode("YQ==junk"), "a");
  EXPECT_EQ(mardo::Base64Decode("w6c="), "\xC3\xA7");
}

}  // namespace
