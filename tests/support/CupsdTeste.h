#pragma once

// A private CUPS scheduler for the tests of one program, started on first use and stopped when the
// program ends: its own ServerRoot, spool and logs in a temporary folder, a free port on 127.0.0.1, run as
// the test's user or, under root, as the unprivileged user mardo-cups (scripts/setup creates it). Once it
// answers, CUPS_SERVER points this program's CUPS calls at it, so start it before any of them.
//
// Its queues:
//   Cozinha   raw, the default destination; each job is appended to its capture file
//   Caixa     raw, captured like Cozinha
//   Parada    raw, stopped (still accepting jobs)
//   Balcao    serial:/dev/ttyS2        Serial10  serial:/dev/ttyS9      Paralela  parallel:/dev/lp0
//   Usb       usb://Bematech/MP-4200   Rede      socket://10.0.0.5:9100  Arquivo   file:///dev/null
// The last six are only listed: nothing is printed on them.
//
// A test that needs it begins with MARDO_REQUIRE_CUPSD(), which skips it with the reason when the
// scheduler cannot run, or fails it when MARDO_TEST_CUPSD_REQUIRED is set (scripts/test as root).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace mardo::test {

// Why the scheduler cannot be used, or empty once it answers (started at the first call).
const std::string& CupsdIndisponivel();

// What the queue's jobs wrote so far (empty before the first).
std::string SaidaFilaCups(const std::string& fila);

// The queue's output once it holds at least `bytes` bytes, waiting at most 10 s for the scheduler to run
// the jobs; what is there when the wait ends.
std::string AguardarSaidaFilaCups(const std::string& fila, std::size_t bytes);

}  // namespace mardo::test

#define MARDO_REQUIRE_CUPSD()                                                                 \
  do {                                                                                        \
    if (!::mardo::test::CupsdIndisponivel().empty()) {                                        \
      if (std::getenv("MARDO_TEST_CUPSD_REQUIRED"))                                           \
        GTEST_FAIL() << "the private cupsd must run: " << ::mardo::test::CupsdIndisponivel(); \
      GTEST_SKIP() << "needs a private cupsd: " << ::mardo::test::CupsdIndisponivel();        \
    }                                                                                         \
  } while (0)
