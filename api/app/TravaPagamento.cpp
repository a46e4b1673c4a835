#include "api/app/TravaPagamento.h"

#include "api/app/MardoDatabase.h"
#include "api/web/HTTPApplication.h"
#include "foundation/data/Connection.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace mardo {

namespace {

// Handed over in the order the payments came: a payment that waits is not overtaken by a later one.
struct TFilaPagamentos {
  std::mutex Mutex;
  std::condition_variable Livre;
  bool Ocupada = false;
  uint64_t ProximaSenha = 0;
  std::deque<uint64_t> Fila;  // the tickets of the payments waiting, in order
};

TFilaPagamentos fila;
thread_local int profundidade = 0;  // how many guards the thread holds

// Steps of the wait, so that a stop's cut-off reaches a waiting request promptly.
constexpr std::chrono::milliseconds kPasso{50};

}  // namespace

std::chrono::milliseconds EsperaMaximaTravaPagamento() {
  return std::chrono::seconds(zyl::SilentLinkSeconds(kEsperaMaximaPorTrava));
}

TTravaPagamento::TTravaPagamento(std::chrono::milliseconds espera) {
  if (profundidade > 0) {
    ++profundidade;  // taken again inside the payment that holds it
    return;
  }
  const auto limite = std::chrono::steady_clock::now() + espera;
  std::unique_lock lock(fila.Mutex);
  const uint64_t senha = fila.ProximaSenha++;
  fila.Fila.push_back(senha);
  try {
    for (;;) {
      TurnAwayIfCutOff();
      if (!fila.Ocupada && fila.Fila.front() == senha) break;
      const auto agora = std::chrono::steady_clock::now();
      if (agora >= limite)
        throw ETravaPagamentoOcupada("Pagamento nao registrado: outro pagamento ainda em andamento. Tente novamente.");
      fila.Livre.wait_until(lock, std::min(limite, agora + kPasso));
    }
  } catch (...) {
    // The one behind it may be next now.
    std::erase(fila.Fila, senha);
    fila.Livre.notify_all();
    throw;
  }
  fila.Fila.pop_front();
  fila.Ocupada = true;
  ++profundidade;
}

TTravaPagamento::~TTravaPagamento() {
  if (--profundidade > 0) return;
  {
    std::lock_guard lock(fila.Mutex);
    fila.Ocupada = false;
  }
  fila.Livre.notify_all();
}

bool TTravaPagamento::MantidaPelaThread() {
  return profundidade > 0;
}

}  // namespace mardo
