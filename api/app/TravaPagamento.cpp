#include "api/app/TravaPagamento.h"

#include "api/app/MardoDatabase.h"
#include "api/web/HTTPApplication.h"
#include "foundation/data/Connection.h"

#include <mutex>

namespace mardo {

namespace {

std::recursive_timed_mutex travaPagamento;
thread_local int profundidade = 0;  // how many guards the thread holds

// Steps of the wait, so that a stop's cut-off reaches a waiting request promptly.
constexpr std::chrono::milliseconds kPasso{50};

}  // namespace

std::chrono::milliseconds EsperaMaximaTravaPagamento() {
  return std::chrono::seconds(zyl::SilentLinkSeconds(kEsperaMaximaPorTrava));
}

TTravaPagamento::TTravaPagamento(std::chrono::milliseconds espera) {
  if (profundidade > 0) {
    travaPagamento.lock();  // taken again inside the payment that holds it
    ++profundidade;
    return;
  }
  const auto limite = std::chrono::steady_clock::now() + espera;
  for (;;) {
    TurnAwayIfCutOff();
    if (travaPagamento.try_lock_for(kPasso)) break;
    if (std::chrono::steady_clock::now() >= limite)
      throw ETravaPagamentoOcupada("Pagamento nao registrado: outro pagamento ainda em andamento. Tente novamente.");
  }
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
