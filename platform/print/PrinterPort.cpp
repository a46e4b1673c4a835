#include "platform/print/PrinterPort.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform::print {

namespace {

constexpr char kFilePrefix[] = "FILE:";

[[noreturn]] void Fail(const std::string& port, const std::string& what) {
  throw PrinterPortError("Porta " + port + ": " + what);
}

// A file or a device: the bytes go straight to the descriptor, so a failing device reports on Write.
class DescriptorPort : public PrinterPort {
public:
  DescriptorPort(std::string port, std::string path, int flags)
      : port_(std::move(port)), path_(std::move(path)), flags_(flags) {}
  ~DescriptorPort() override { Close(); }

  void Open() override {
    if (fd_ >= 0) return;
    fd_ = ::open(path_.c_str(), flags_ | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail(port_, std::strerror(errno));
  }
  bool IsOpen() const override { return fd_ >= 0; }
  void Write(const std::string& bytes) override {
    if (fd_ < 0) Fail(port_, "não está aberta");
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(port_, std::strerror(errno));
      }
      sent += static_cast<size_t>(n);
    }
  }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  std::string port_;
  std::string path_;
  int flags_;
  int fd_ = -1;
};

// A CUPS queue: the bytes are gathered and sent as one raw job on Close.
class QueuePort : public PrinterPort {
public:
  explicit QueuePort(std::string queue) : queue_(std::move(queue)) {}
  ~QueuePort() override {
    try {
      Close();
    } catch (const PrinterPortError&) {
      // A job that cannot be sent while unwinding is dropped.
    }
  }

  void Open() override {
    if (open_) return;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.c_str(), nullptr);
    if (!dest) Fail(queue_, "fila de impressão não encontrada");
    cupsFreeDests(1, dest);
    open_ = true;
    buffer_.clear();
  }
  bool IsOpen() const override { return open_; }
  void Write(const std::string& bytes) override {
    if (!open_) Fail(queue_, "não está aberta");
    buffer_ += bytes;
  }
  void Close() override {
    if (!open_) return;
    open_ = false;
    if (buffer_.empty()) return;
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), "ESC/POS", 0, nullptr);
    if (job == 0) Fail(queue_, cupsLastErrorString());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), job, "ESC/POS", CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer_.data(), buffer_.size()) != HTTP_STATUS_CONTINUE ||
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) != IPP_STATUS_OK)
      Fail(queue_, cupsLastErrorString());
    buffer_.clear();
  }

private:
  std::string queue_;
  bool open_ = false;
  std::string buffer_;
};

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& port) {
  if (port.empty()) throw PrinterPortError("Porta da impressora não informada");
  if (port.rfind(kFilePrefix, 0) == 0)
    return std::make_unique<DescriptorPort>(port, port.substr(sizeof(kFilePrefix) - 1), O_WRONLY | O_CREAT | O_APPEND);
  if (port.rfind("/dev/", 0) == 0) return std::make_unique<DescriptorPort>(port, port, O_WRONLY | O_NOCTTY);
  return std::make_unique<QueuePort>(port);
}

}  // namespace platform::print
