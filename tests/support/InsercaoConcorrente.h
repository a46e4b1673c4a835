#pragma once

// Ids taken as MAX + 1 race with other programs. To show the retry, a second connection inserts a row and
// holds it uncommitted while the test's own insert runs into it: the test's insert waits, the other commits,
// and the test's insert then meets the key taken.

#include "platform/fb/Attachment.h"
#include "tests/support/TestDatabase.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace mardo::test {

class TInsercaoConcorrente {
public:
  // Returns once the other connection has run the statement; it commits after the delay.
  TInsercaoConcorrente(const std::string& path, std::string sql,
                       std::chrono::milliseconds atraso = std::chrono::milliseconds(300))
      : thread_([this, path, sql = std::move(sql), atraso] {
          auto att = fb::Attachment::Attach(ParamsFor(path));
          auto tra = att->StartTransaction();
          att->Execute(*tra, sql);
          inserida_ = true;
          std::this_thread::sleep_for(atraso);
          tra->Commit();
        }) {
    while (!inserida_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Waits for the commit.
  ~TInsercaoConcorrente() { Terminar(); }
  TInsercaoConcorrente(const TInsercaoConcorrente&) = delete;
  TInsercaoConcorrente& operator=(const TInsercaoConcorrente&) = delete;

  void Terminar() {
    if (thread_.joinable()) thread_.join();
  }

private:
  std::atomic<bool> inserida_{false};
  std::thread thread_;
};

}  // namespace mardo::test
