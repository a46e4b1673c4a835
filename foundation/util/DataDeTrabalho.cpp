#include "foundation/util/DataDeTrabalho.h"

#include "foundation/util/Clock.h"

#include <atomic>

namespace zyl {
namespace {

std::atomic<double> gDataDeTrabalho{0};

}  // namespace

TDateTime DataDeTrabalho() {
  const double data = gDataDeTrabalho.load();
  return data > 0 ? TDateTime(data) : Today();
}

void SetDataDeTrabalho(TDateTime data) {
  gDataDeTrabalho.store(data.Value() > 0 ? data.Value() : 0);
}

}  // namespace zyl
