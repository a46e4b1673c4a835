#pragma once

// Where a receipt printer's bytes go, chosen by the port text:
//   "FILE:<path>"     appends to a file (print to file, tests);
//   "/dev/<device>"   a device; a terminal (serial port, pty) is set raw at the port's speed;
//   "COMn", "LPTn"    the names the Windows desktops store, as /dev/ttyS(n-1) and /dev/lp(n-1);
//   "TCP:host:port"   a network printer (port 9100), with connect and send time-outs;
//   "RAW:<queue>"     one raw job to a CUPS queue, sent on Close.
// Any other text is refused when the port is made. A port text only ever names a file, a device, a
// peer or a queue: nothing runs a command.
//
// A print succeeds only when every byte was taken: a short write is an error, never continued, and a
// port that failed is closed without flushing.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform::print {

// A port that could not be made, opened, written or closed; the message names the port.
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
  // PrinterPortError when the port is closed or not every byte was taken.
  virtual void Write(const std::string& bytes) = 0;
  // Completes what was written (drains a terminal, shuts a connection down, sends a queue's job);
  // closing a closed port does nothing.
  virtual void Close() = 0;
};

// What a port text names.
struct PortTarget {
  enum class Kind { File, Device, Tcp, Queue };
  Kind kind = Kind::File;
  // File and Device: the path; Tcp: the host; Queue: the queue's name.
  std::string target;
  // Tcp: the peer's port.
  int tcpPort = 0;
};

// The target of a port text; PrinterPortError for an empty or unknown text.
PortTarget ResolvePort(const std::string& port);

struct PortOptions {
  // Speed of a terminal.
  int baud = 9600;
  // Connecting to, and sending to, a network printer.
  std::chrono::milliseconds connectTimeout{3000};
  std::chrono::milliseconds sendTimeout{10000};
};

// The port for that text, not yet open; PrinterPortError for an empty or unknown text.
std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& port, const PortOptions& options = {});

// A device set up once and used for one print at a time: open, write the whole buffer, close in every
// case. The error of the first failing step is the one raised.
struct PrinterDevice {
  std::string Port = "COM1";
  int Baud = 9600;

  void Send(const std::string& bytes) const;
};

}  // namespace platform::print
