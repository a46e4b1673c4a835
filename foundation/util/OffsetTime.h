#pragma once

// Instants as the wall clock of a place at a fixed offset from UTC, whatever the machine's zone. The clock
// gives the machine's local time; these convert it by the machine's zone rules.

#include "foundation/util/DateTime.h"

namespace zyl {

// The machine's local time at an instant given in UTC, and back.
TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);

// The clock's current instant as the wall clock `offsetMinutes` from UTC (-180 for Brasília).
TDateTime NowAtOffset(int offsetMinutes);

}  // namespace zyl
