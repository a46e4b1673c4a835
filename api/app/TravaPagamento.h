#pragma once

// The payment lock: one process-wide re-entrant lock under which a payment resolves the cash register
// and period, records the payment, invoices the order and decides on its NFC-e (and a request for an
// NFC-e does all its work), so the process-wide active register serves one payment at a time. It is
// created with the program's static objects, before any request thread exists, and freed with them after
// the main routine returns.

#include "foundation/util/Exception.h"

#include <chrono>

namespace mardo {

// A payment that waited for the lock longer than its bound: nothing of it was recorded.
ZYL_DECLARE_EXCEPTION(ETravaPagamentoOcupada, zyl::ZylException);

// How long a payment waits for the one before it: as long as that one's database calls may go unanswered
// before its link counts as lost, so a payment stuck on a silent link holds the others no longer than itself.
std::chrono::milliseconds EsperaMaximaTravaPagamento();

// Holds the payment lock for its scope; the thread that holds it may take it again. Payments waiting for it
// have it in the order they came.
class TTravaPagamento {
public:
  // Waits for the lock at most `espera`: then ETravaPagamentoOcupada. A stop that cuts off the requests'
  // database work meanwhile turns a waiting request away (EServerStopping).
  explicit TTravaPagamento(std::chrono::milliseconds espera = EsperaMaximaTravaPagamento());
  // Releases it, on every way out of the scope.
  ~TTravaPagamento();
  TTravaPagamento(const TTravaPagamento&) = delete;
  TTravaPagamento& operator=(const TTravaPagamento&) = delete;

  // Whether the calling thread holds the lock.
  static bool MantidaPelaThread();
};

}  // namespace mardo
