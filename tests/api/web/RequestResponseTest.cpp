#include "api/web/Request.h"
#include "api/web/Response.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using mardo::TRequest;
using mardo::TRequestInfo;
using mardo::TResponse;
using mardo::TResponseInfo;

TEST(RequestTest, HeadersAreSplitAtEveryColon) {
  TRequestInfo info;
  info.RawHeaders = {"Host: servidor:8080", "Device-Terminal-Name:  Garcom 1 ", "X-Vazio:", ": sem nome"};
  TRequest request(info);
  const mardo::TNameValueList expected = {
      {"Host", "servidor"}, {"Device-Terminal-Name", "Garcom 1"}, {"X-Vazio", ""}, {"", "sem nome"}};
  EXPECT_EQ(request.Headers(), expected);
  EXPECT_EQ(request.Header("host"), "servidor");
  EXPECT_EQ(request.Header("DEVICE-TERMINAL-NAME"), "Garcom 1");
  EXPECT_EQ(request.Header("Ausente"), "");
}

TEST(RequestTest, HeaderLineWithoutColonFailsOnFirstUse) {
  TRequestInfo info;
  info.RawHeaders = {"Host: x", "linha sem dois pontos"};
  TRequest request(info);
  EXPECT_EQ(request.Document(), "");  // other accessors still work
  EXPECT_THROW(request.Headers(), mardo::EInvalidHeader);
  EXPECT_THROW(request.Header("Host"), mardo::EInvalidHeader);
}

TEST(RequestTest, ParametersByName) {
  TRequestInfo info;
  info.Params = {{"idGrupo", "3"}, {"praca", "1"}, {"praca", "2"}};
  TRequest request(info);
  request.RouteParams().emplace_back("numero", "12");
  EXPECT_EQ(request.RouteParam("numero"), "12");
  EXPECT_EQ(request.RouteParam(":numero"), "");
  EXPECT_EQ(request.RouteParam("outro"), "");
  EXPECT_EQ(request.QueryParam("idgrupo"), "3");
  EXPECT_EQ(request.QueryParam("praca"), "1");  // the first of repeated names
}

TEST(RequestTest, LoopbackPeers) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"127.0.0.1", true},        {"127.1.2.3", true},  {"::1", true},
      {"::ffff:127.0.0.1", true}, {"192.0.2.2", false}, {"10.0.0.1", false},
      {"::ffff:10.0.0.1", false}, {"fe80::1", false},   {"", false},
      {"localhost", false},       {"128.0.0.1", false},
  };
  for (const auto& [address, loopback] : cases) {
    TRequestInfo info;
    info.RemoteIP = address;
    EXPECT_EQ(TRequest(info).IsLoopbackPeer(), loopback) << address;
  }
}

TEST(ResponseTest, NewResponseIsPlainTextOkWithTheCorsHeader) {
  TResponseInfo info;
  TResponse response(info);
  EXPECT_EQ(response.Status(), 200);
  EXPECT_EQ(info.ResponseText, "OK");
  EXPECT_EQ(response.ContentType(), "text/plain");
  EXPECT_EQ(info.ExtraHeaders, (std::vector<std::string>{"Access-Control-Allow-Origin: *"}));
}

TEST(ResponseTest, StatusSetsItsReasonText) {
  const std::vector<std::pair<int, std::string>> cases = {
      {200, "OK"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {409, "Conflict"},
      {423, "Unknown Response Code"},
      {500, "Internal Server Error"},
      {299, "Unknown Response Code"},
  };
  for (const auto& [code, reason] : cases) {
    TResponseInfo info;
    TResponse response(info);
    response.SetStatus(code);
    EXPECT_EQ(response.Status(), code);
    EXPECT_EQ(info.ResponseText, reason);
  }
}

TEST(ResponseTest, SendJoinsBodyLinesEachEndedByCrLf) {
  TResponseInfo info;
  TResponse response(info);
  response.AddBodyLine("ok");
  response.Send();
  EXPECT_EQ(info.ContentText, "ok\r\n");

  TResponseInfo twoLines;
  TResponse second(twoLines);
  second.AddBodyLine("");
  second.AddBodyLine("b");
  second.Send();
  EXPECT_EQ(twoLines.ContentText, "\r\nb\r\n");

  TResponseInfo none;
  TResponse empty(none);
  empty.Send();
  EXPECT_EQ(none.ContentText, "");
  EXPECT_EQ(none.ContentStream, nullptr);
}

TEST(ResponseTest, ContentStreamWinsOverBodyLines) {
  TResponseInfo info;
  TResponse response(info);
  response.AddBodyLine("ignored");
  response.SetContentStream(std::make_unique<std::istringstream>("first"));
  response.SetContentStream(std::make_unique<std::istringstream>(std::string("\xFF\xD8\x00\xE7", 4)));
  response.Send();
  ASSERT_NE(info.ContentStream, nullptr);
  EXPECT_EQ(info.ContentText, "");
  // Stream bytes go out untouched, with their size as Content-Length.
  const std::string wire = info.Serialize();
  EXPECT_NE(wire.find("Content-Length: 4\r\n"), std::string::npos);
  EXPECT_EQ(wire.substr(wire.size() - 4), std::string("\xFF\xD8\x00\xE7", 4));
}

TEST(ResponseTest, AnswerHeadersComeInTheirFixedOrder) {
  TResponseInfo info;
  info.ServerSoftware = "Vexa Web Server/1.0";
  TResponse response(info);
  response.SetStatus(401);
  response.ExtraHeaders().push_back("WWW-Authenticate: Basic realm=\"Mardo\"");
  response.SetContentType("application/json");
  response.AddBodyLine("{}");
  response.Send();
  EXPECT_EQ(info.Serialize(),
            "HTTP/1.1 401 Unauthorized\r\n"
            "Connection: close\r\n"
            "Content-Type: application/json\r\n"
            "Content-Length: 4\r\n"
            "Access-Control-Allow-Origin: *\r\n"
            "WWW-Authenticate: Basic realm=\"Mardo\"\r\n"
            "Server: Vexa Web Server/1.0\r\n"
            "\r\n"
            "{}\r\n");
}

TEST(ResponseTest, HeaderTextCannotStartHeadersOfItsOwn) {
  TResponseInfo info;
  TResponse response(info);
  response.ExtraHeaders().push_back("X-Nome: a\r\nSet-Cookie: b=1");
  const std::string wire = info.Serialize();
  EXPECT_NE(wire.find("X-Nome: a  Set-Cookie: b=1\r\n"), std::string::npos);
}

}  // namespace
