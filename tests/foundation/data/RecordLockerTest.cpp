#include "foundation/data/RecordLocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(DummyRecordLocker, TwoThreadsBothTakeTheSameLockAndProceed) {
  zyl::TDummyRecordLocker dummy;
  zyl::TAbstractRecordLocker& locker = dummy;
  std::atomic<int> proceeded{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      locker.Bloquear("TMrdPedido", "M-42");
      EXPECT_FALSE(locker.EstaBloqueado("TMrdPedido", "M-42"));
      ++proceeded;
      locker.Desbloquear("TMrdPedido", "M-42");
      locker.DesbloquearPorId("TRecParcela", 7);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(proceeded, 2);
}

}  // namespace
