#pragma once

// The process-wide working date: the default date of new financial objects, postings and cheques. A desktop
// host may set it to post on another day; while it is unset it answers the clock's today, so nothing is ever
// dated at the calendar's zero.

#include "foundation/util/DateTime.h"

namespace zyl {

// The date set, or the clock's today while none is set.
TDateTime DataDeTrabalho();
// Sets the working date (thread-safe); a date of 0 or before unsets it.
void SetDataDeTrabalho(TDateTime data);

}  // namespace zyl
