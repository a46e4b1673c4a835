#pragma once

// A database with the schema and the test's rows, opened with the server's configuration as the start-up
// routine opens it for the handlers.

#include "api/app/MardoConfig.h"
#include "api/app/MardoDatabase.h"
#include "api/web/Request.h"
#include "api/web/RequestInfo.h"
#include "api/web/Response.h"
#include "api/web/ResponseInfo.h"
#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/PasswordScrambler.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace mardo::test {

inline std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], kAlphabet[n & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}

inline std::string BasicHeader(std::string_view user, std::string_view password) {
  return "Basic " + Base64(std::string(user) + ":" + std::string(password));
}

// The stored form of an attendant's password.
inline std::string StoredPassword(std::string_view plain) {
  return zyl::EncodeStoredPassword(plain, zyl::ScramblerSettings().BuiltInKey);
}

// An attendant row of company `empresa`.
inline std::string AttendantRow(int empresa, int id, const std::string& nome, const std::string& senhaSql,
                                const char* ativo = "S", const char* usaMobile = "S", const char* produto1 = "NULL") {
  return "INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Senha, Ativo, UsaMobile, Produto1) VALUES (" +
         std::to_string(empresa) + ", " + std::to_string(id) + ", '" + nome + "', " + senhaSql + ", '" + ativo +
         "', '" + usaMobile + "', " + produto1 + ");\n";
}

inline std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// A request record with header lines, and the wrappers a handler gets.
struct TFakeRequest {
  TRequestInfo Info;
  TResponseInfo ResponseInfo;
  std::unique_ptr<TRequest> Request;
  std::unique_ptr<TResponse> Response;

  explicit TFakeRequest(const std::string& document = "/", std::vector<std::string> headers = {},
                        const std::string& body = {}, const std::string& remoteIp = "127.0.0.1") {
    Info.Command = body.empty() ? "GET" : "POST";
    Info.Document = document;
    Info.RawHeaders = std::move(headers);
    Info.Body = body;
    Info.RemoteIP = remoteIp;
    Request = std::make_unique<TRequest>(Info);
    Response = std::make_unique<TResponse>(ResponseInfo);
  }
  // The body as the server writes it (lines joined with CR LF after each).
  std::string Body() {
    Response->Send();
    return ResponseInfo.ContentText;
  }
};

class AppDatabaseTest : public ::testing::Test {
public:
  // Creates the database with the suite's rows, then configures and opens it as start-up does. `ini`
  // adds settings to the [database] section that names the database.
  static void SetUpDatabase(const std::string& rows, const std::string& ini = {}) {
    path_ = FreshDatabase(rows);
    const std::string iniPath = TempDir() + "/app-fixture.ini";
    std::ofstream(iniPath, std::ios::binary) << "[database]\ndatabase=" << path_ << "\nhost=\nusername=SYSDBA\n" << ini;
    SetConfig(std::make_unique<TMardoConfig>(iniPath));
    zyl::TableList().Clear();  // tables cached from another suite's database
    InitializeDatabase(Config()->DatabaseConfig());
  }
  // The same on a new database of the local Firebird server (check ServerUnavailable first).
  static void SetUpServerDatabase(const std::string& rows) {
    path_ = FreshServerDatabase(rows);
    const std::size_t separador = path_.find(':');
    const std::string iniPath = TempDir() + "/app-fixture.ini";
    std::ofstream(iniPath, std::ios::binary)
        << "[database]\ndatabase=" << path_.substr(separador + 1) << "\nhost=" << path_.substr(0, separador)
        << "\nusername=SYSDBA\npassword=" << ServerParams(path_).password << "\n";
    SetConfig(std::make_unique<TMardoConfig>(iniPath));
    zyl::TableList().Clear();
    InitializeDatabase(Config()->DatabaseConfig());
  }
  static void TearDownTestSuite() {
    FinalizeDatabase();
    SetConfig(nullptr);
  }

protected:
  static zyl::TSQLConnection& Main() { return *zyl::ThreadConnectionPool()->MainConnection(); }
  static zyl::TThreadConnectionPool& Pool() { return *zyl::ThreadConnectionPool(); }
  static const std::string& Path() { return path_; }

private:
  static inline std::string path_;
};

}  // namespace mardo::test
