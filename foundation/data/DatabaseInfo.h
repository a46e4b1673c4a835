#pragma once

// A snapshot of the database's monitoring information.

#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>

namespace zyl {

class TSQLConnection;

class TDatabaseInfo {
public:
  // Reads everything at once on the connection; with none every field stays empty or zero.
  explicit TDatabaseInfo(TSQLConnection* connection);

  std::string DatabaseName;
  std::string ODSVersion;     // "major.minor"
  std::string EngineVersion;  // such as "3.0.11"
  int64_t Pages = 0;
  uint16_t PageSize = 0;
  int16_t ShutdownMode = 0;
  int32_t ClientHosts = 0;      // distinct remote addresses attached
  int32_t ClientProcesses = 0;  // distinct (remote address, remote process) pairs attached
  TDateTime CreationDate;
};

}  // namespace zyl
