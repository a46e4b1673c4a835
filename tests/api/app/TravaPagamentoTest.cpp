// The payment lock: one payment at a time, and a payment that cannot have it in time gives up without
// recording anything.

#include "api/app/TravaPagamento.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using mardo::TTravaPagamento;

// A payment on another thread that holds the lock until it ends.
class TPagamentoEmCurso {
public:
  TPagamentoEmCurso() {
    std::promise<void> held;
    thread_ = std::thread([this, &held] {
      TTravaPagamento trava;
      held.set_value();
      release_.get_future().wait();
    });
    held.get_future().wait();
  }
  ~TPagamentoEmCurso() { Terminar(); }
  void Terminar() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

private:
  std::promise<void> release_;
  std::thread thread_;
};

TEST(TravaPagamentoTest, APaymentWaitsForTheOneBeforeItAtMostItsBound) {
  TPagamentoEmCurso holder;

  const auto start = std::chrono::steady_clock::now();
  try {
    TTravaPagamento trava(200ms);
    ADD_FAILURE() << "took a lock another payment holds";
  } catch (const mardo::ETravaPagamentoOcupada& e) {
    EXPECT_STREQ(e.what(), "Pagamento nao registrado: outro pagamento ainda em andamento. Tente novamente.");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_FALSE(TTravaPagamento::MantidaPelaThread());

  holder.Terminar();
  TTravaPagamento trava(200ms);  // free again
  TTravaPagamento denovo(0ms);   // the holder takes it again at once
  EXPECT_TRUE(TTravaPagamento::MantidaPelaThread());
}

// Payments that queue behind a long one have the lock in the order they came, not in whatever order their
// waits happen to wake.
TEST(TravaPagamentoTest, PaymentsWaitingForTheLockHaveItInTheOrderTheyCame) {
  TPagamentoEmCurso holder;

  std::mutex mutex;
  std::vector<int> served;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 6; ++i) {
    waiters.emplace_back([&, i] {
      TTravaPagamento trava(10s);
      std::lock_guard lock(mutex);
      served.push_back(i);
    });
    std::this_thread::sleep_for(60ms);  // each is waiting before the next comes
  }
  std::this_thread::sleep_for(200ms);
  holder.Terminar();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
