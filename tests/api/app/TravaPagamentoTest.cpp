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

TEST(TravaPagamentoTest, APaymentWaitsForTheOneBeforeItAtMostItsBound) {
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    TTravaPagamento trava;
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();

  const auto start = std::chrono::steady_clock::now();
  try {
    TTravaPagamento trava(200ms);
    ADD_FAILURE() << "took a lock another payment holds";
  } catch (const mardo::ETravaPagamentoOcupada& e) {
    EXPECT_STREQ(e.what(), "Pagamento nao registrado: outro pagamento ainda em andamento. Tente novamente.");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_FALSE(TTravaPagamento::MantidaPelaThread());

  release.set_value();
  holder.join();
  TTravaPagamento trava(200ms);  // free again
  TTravaPagamento denovo(0ms);   // the holder takes it again at once
  EXPECT_TRUE(TTravaPagamento::MantidaPelaThread());
}

// Payments that queue behind a long one have the lock in the order they came, not in whatever order their
// waits happen to wake.
TEST(TravaPagamentoTest, PaymentsWaitingForTheLockHaveItInTheOrderTheyCame) {
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    TTravaPagamento trava;
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();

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
  release.set_value();
  holder.join();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
