#include "api/app/TravaPagamento.h"

#include <mutex>

namespace mardo {

namespace {

std::recursive_mutex travaPagamento;
thread_local int profundidade = 0;  // how many guards the thread holds

}  // namespace

TTravaPagamento::TTravaPagamento() {
  travaPagamento.lock();
  ++profundidade;
}

TTravaPagamento::~TTravaPagamento() {
  --profundidade;
  travaPagamento.unlock();
}

bool TTravaPagamento::MantidaPelaThread() {
  return profundidade > 0;
}

}  // namespace mardo
