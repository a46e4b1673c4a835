#pragma once

// The payment lock: one process-wide re-entrant lock under which a payment resolves the cash register
// and period, records the payment, invoices the order and decides on its NFC-e, so the process-wide
// active register serves one payment at a time. It is created with the program's static objects, before
// any request thread exists, and freed with them after the main routine returns.

namespace mardo {

// Holds the payment lock for its scope; the thread that holds it may take it again.
class TTravaPagamento {
public:
  // Waits for the lock.
  TTravaPagamento();
  // Releases it, on every way out of the scope.
  ~TTravaPagamento();
  TTravaPagamento(const TTravaPagamento&) = delete;
  TTravaPagamento& operator=(const TTravaPagamento&) = delete;

  // Whether the calling thread holds the lock.
  static bool MantidaPelaThread();
};

}  // namespace mardo
