#include "foundation/data/DatabaseInfo.h"

#include "foundation/data/Connection.h"
#include "foundation/data/FbValue.h"

namespace zyl {

TDatabaseInfo::TDatabaseInfo(TSQLConnection* connection) {
  if (!connection) return;
  if (auto row = connection->QueryRow(
          "SELECT MON$DATABASE_NAME,MON$PAGE_SIZE,MON$ODS_MAJOR,MON$ODS_MINOR,MON$SHUTDOWN_MODE,CAST(MON$CREATION_"
          "DATE AS TIMESTAMP),MON$PAGES FROM MON$DATABASE")) {
    const auto& r = *row;
    DatabaseName = FbToText(r[0]);
    PageSize = static_cast<uint16_t>(FbToInt64(r[1]));
    ODSVersion = std::to_string(FbToInt64(r[2])) + "." + std::to_string(FbToInt64(r[3]));
    ShutdownMode = static_cast<int16_t>(FbToInt64(r[4]));
    CreationDate = FbToDateTime(r[5]);
    Pages = FbToInt64(r[6]);
  }
  if (auto row = connection->QueryRow("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"))
    EngineVersion = FbToText((*row)[0]);
  if (auto row =
          connection->QueryRow("SELECT COUNT(*) FROM (SELECT DISTINCT r.MON$REMOTE_ADDRESS FROM MON$ATTACHMENTS r)"))
    ClientHosts = static_cast<int32_t>(FbToInt64((*row)[0]));
  if (auto row = connection->QueryRow(
          "SELECT COUNT(*) FROM (SELECT DISTINCT r.MON$REMOTE_ADDRESS, r.MON$REMOTE_PID FROM MON$ATTACHMENTS r)"))
    ClientProcesses = static_cast<int32_t>(FbToInt64((*row)[0]));
}

}  // namespace zyl
