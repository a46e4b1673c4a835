#include "platform/nfe/FusoHorario.h"

#include <array>
#include <string_view>

namespace nfe {

namespace {

struct TFusoUF {
  std::string_view UF;
  int Minutos;
};

// The states off Brasília time; every other state is at -03:00.
constexpr std::array<TFusoUF, 6> kFusos{{
    {"AC", -300},
    {"AM", -240},
    {"MS", -240},
    {"MT", -240},
    {"RO", -240},
    {"RR", -240},
}};

}  // namespace

int FusoHorarioUF(const std::string& uf) {
  for (const TFusoUF& fuso : kFusos)
    if (fuso.UF == uf) return fuso.Minutos;
  return -180;
}

}  // namespace nfe
