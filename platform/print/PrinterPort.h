#pragma once

// Where a receipt printer's bytes go, chosen by the port text: "FILE:<path>" appends to a file (tests, print
// to file), a path under /dev/ writes to a serial, parallel or USB device, and any other text names a CUPS
// queue that takes the bytes as one raw job. Nothing is sent to a queue before Close.

#include <memory>
#include <stdexcept>
#include <string>

namespace platform::print {

// A port that could not be opened, written or closed; the message names the port.
class PrinterPortError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class PrinterPort {
public:
  virtual ~PrinterPort() = default;
  // PrinterPortError when the target cannot be reached.
  virtual void Open() = 0;
  virtual bool IsOpen() const = 0;
  // PrinterPortError when the port is closed or the bytes cannot be written.
  virtual void Write(const std::string& bytes) = 0;
  // Sends what a queue holds; closing a closed port does nothing.
  virtual void Close() = 0;
};

// The port for that text; an empty text raises PrinterPortError.
std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& port);

}  // namespace platform::print
