#pragma once

// The UTC offset the documents of a state carry in their date-times (standard time: Brazil keeps no
// daylight saving since 2019).

#include <string>

namespace nfe {

// Minutes from UTC of the state ("SP" -180, "AM" -240, "AC" -300); -180 for an unknown state.
int FusoHorarioUF(const std::string& uf);

}  // namespace nfe
