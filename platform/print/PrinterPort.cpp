#include "platform/print/PrinterPort.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::print {

namespace {

[[noreturn]] void Fail(const std::string& port, const std::string& what) {
  throw PrinterPortError("Porta " + port + ": " + what);
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The n of "COMn"/"LPTn" (1 or more, digits only), or 0.
int WindowsPortNumber(const std::string& port, std::string_view name) {
  if (port.size() <= name.size() || port.size() > name.size() + 3 || !StartsWithNoCase(port, name)) return 0;
  int n = 0;
  for (size_t i = name.size(); i < port.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(port[i]))) return 0;
    n = n * 10 + (port[i] - '0');
  }
  return n;
}

// The short-write rule: one call takes the whole buffer or the print fails. EINTR before any byte is
// not output, so that call is made again.
template <typename WriteCall>
void WriteWhole(const std::string& port, const std::string& bytes, WriteCall call) {
  ssize_t n;
  do n = call(bytes.data(), bytes.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) Fail(port, errno == EAGAIN || errno == EWOULDBLOCK ? "tempo de envio esgotado" : std::strerror(errno));
  if (static_cast<size_t>(n) != bytes.size())
    Fail(port, "gravação incompleta (" + std::to_string(n) + " de " + std::to_string(bytes.size()) + " bytes)");
}

speed_t SpeedOf(int baud) {
  static constexpr std::array<std::pair<int, speed_t>, 15> kSpeeds{{{300, B300},
                                                                    {600, B600},
                                                                    {1200, B1200},
                                                                    {1800, B1800},
                                                                    {2400, B2400},
                                                                    {4800, B4800},
                                                                    {9600, B9600},
                                                                    {19200, B19200},
                                                                    {38400, B38400},
                                                                    {57600, B57600},
                                                                    {115200, B115200},
                                                                    {230400, B230400},
                                                                    {460800, B460800},
                                                                    {921600, B921600},
                                                                    {1000000, B1000000}}};
  for (const auto& [rate, speed] : kSpeeds)
    if (rate == baud) return speed;
  return B0;
}

// A file or a device. A terminal is put in raw mode at the port's speed, so no byte is translated.
class DescriptorPort : public PrinterPort {
public:
  DescriptorPort(std::string port, std::string path, int flags, int baud)
      : port_(std::move(port)), path_(std::move(path)), flags_(flags), baud_(baud) {}
  ~DescriptorPort() override { Release(); }

  void Open() override {
    if (fd_ >= 0) return;
    // Without O_NONBLOCK a serial port's open waits for carrier; CLOCAL below makes it ignore it.
    fd_ = ::open(path_.c_str(), flags_ | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) Fail(port_, std::strerror(errno));
    failed_ = false;
    try {
      terminal_ = ::isatty(fd_) == 1;
      if (terminal_) SetRaw();
      const int status = ::fcntl(fd_, F_GETFL);
      if (status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) < 0) Fail(port_, std::strerror(errno));
    } catch (...) {
      Release();
      throw;
    }
  }
  bool IsOpen() const override { return fd_ >= 0; }
  void Write(const std::string& bytes) override {
    if (fd_ < 0) Fail(port_, "não está aberta");
    if (bytes.empty()) return;
    failed_ = true;
    WriteWhole(port_, bytes, [this](const char* data, size_t size) { return ::write(fd_, data, size); });
    failed_ = false;
  }
  void Close() override {
    if (fd_ < 0) return;
    // A terminal holds bytes the line has not sent yet; they are part of the print.
    const bool drained = failed_ || !terminal_ || ::tcdrain(fd_) == 0;
    const int drainError = errno;
    const bool closed = ::close(fd_) == 0;
    const int closeError = errno;
    fd_ = -1;
    if (failed_) return;
    if (!drained) Fail(port_, std::strerror(drainError));
    if (!closed && closeError != EINTR) Fail(port_, std::strerror(closeError));
  }

private:
  void SetRaw() {
    const speed_t speed = SpeedOf(baud_);
    if (speed == B0) Fail(port_, "velocidade não suportada: " + std::to_string(baud_));
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) Fail(port_, std::strerror(errno));
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0 ||
        ::tcsetattr(fd_, TCSANOW, &settings) != 0)
      Fail(port_, std::strerror(errno));
  }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string port_;
  std::string path_;
  int flags_;
  int baud_;
  int fd_ = -1;
  bool terminal_ = false;
  // The last write failed: Close only releases the descriptor.
  bool failed_ = false;
};

// A network printer. Close shuts the sending side down and waits for the printer to close its side (or
// for every byte to be acknowledged), so a print that the printer did not take is an error.
class TcpPort : public PrinterPort {
public:
  TcpPort(std::string port, std::string host, int tcpPort, const PortOptions& options)
      : port_(std::move(port)), host_(std::move(host)), tcpPort_(tcpPort), options_(options) {}
  ~TcpPort() override { Release(); }

  void Open() override {
    if (fd_ >= 0) return;
    failed_ = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host_.c_str(), std::to_string(tcpPort_).c_str(), &hints, &found);
    if (lookup != 0) Fail(port_, ::gai_strerror(lookup));
    std::string error = "sem endereço";
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) {
        error = std::strerror(errno);
        continue;
      }
      if (Connect(fd, a, error))
        fd_ = fd;
      else
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) Fail(port_, error);
  }
  bool IsOpen() const override { return fd_ >= 0; }
  void Write(const std::string& bytes) override {
    if (fd_ < 0) Fail(port_, "não está aberta");
    if (bytes.empty()) return;
    failed_ = true;
    WriteWhole(port_, bytes, [this](const char* data, size_t size) { return ::send(fd_, data, size, MSG_NOSIGNAL); });
    failed_ = false;
  }
  void Close() override {
    if (fd_ < 0) return;
    if (failed_) return Release();
    try {
      if (::shutdown(fd_, SHUT_WR) != 0) Fail(port_, std::strerror(errno));
      AwaitPeer();
    } catch (...) {
      Release();
      throw;
    }
    Release();
  }

private:
  bool Connect(int fd, const addrinfo* a, std::string& error) const {
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        error = std::strerror(errno);
        return false;
      }
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(options_.connectTimeout.count()));
      if (ready <= 0) {
        error = ready == 0 ? "tempo de conexão esgotado" : std::strerror(errno);
        return false;
      }
      int result = 0;
      socklen_t size = sizeof result;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0 || result != 0) {
        error = std::strerror(result ? result : errno);
        return false;
      }
    }
    // Blocking from here on, each send bounded by the send time-out.
    const int status = ::fcntl(fd, F_GETFL);
    timeval limit{static_cast<time_t>(options_.sendTimeout.count() / 1000),
                  static_cast<suseconds_t>(options_.sendTimeout.count() % 1000 * 1000)};
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }

  // The printer closing its side means it read everything; a printer that keeps the connection open
  // has still taken the print when nothing is left unacknowledged.
  void AwaitPeer() {
    const auto deadline = std::chrono::steady_clock::now() + options_.sendTimeout;
    char discard[256];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) Fail(port_, std::strerror(errno));
      if (ready == 0) break;
      const ssize_t n = ::recv(fd_, discard, sizeof discard, MSG_DONTWAIT);
      if (n == 0) return;
      if (n < 0 && errno != EAGAIN && errno != EINTR) Fail(port_, std::strerror(errno));
    }
    int unsent = 0;
    if (::ioctl(fd_, SIOCOUTQ, &unsent) != 0) Fail(port_, std::strerror(errno));
    if (unsent > 0) Fail(port_, "a impressora não confirmou " + std::to_string(unsent) + " bytes");
  }

  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string port_;
  std::string host_;
  int tcpPort_;
  PortOptions options_;
  int fd_ = -1;
  bool failed_ = false;
};

// A CUPS queue: the bytes are gathered and sent as one raw job on Close, which succeeds only when the
// scheduler accepted the whole job.
class QueuePort : public PrinterPort {
public:
  QueuePort(std::string port, std::string queue) : port_(std::move(port)), queue_(std::move(queue)) {}

  void Open() override {
    if (open_) return;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.c_str(), nullptr);
    if (!dest) Fail(port_, "fila de impressão não encontrada");
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool stopped = state && std::strcmp(state, "5") == 0;
    const bool refusing = accepting && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    // A stopped queue would hold the job without printing it.
    if (stopped) Fail(port_, "fila de impressão parada");
    if (refusing) Fail(port_, "fila de impressão não aceita trabalhos");
    open_ = true;
    buffer_.clear();
  }
  bool IsOpen() const override { return open_; }
  void Write(const std::string& bytes) override {
    if (!open_) Fail(port_, "não está aberta");
    buffer_ += bytes;
  }
  void Close() override {
    if (!open_) return;
    open_ = false;
    std::string job = std::exchange(buffer_, {});
    if (job.empty()) return;
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), "ESC/POS", 0, nullptr);
    if (id == 0) Fail(port_, cupsLastErrorString());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), id, "ESC/POS", CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
      const std::string error = cupsLastErrorString();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), id, 0);
      Fail(port_, error);
    }
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.data(), job.size()) == HTTP_STATUS_CONTINUE;
    // Finishing also reads the scheduler's answer, which is needed before the connection is reused.
    const bool accepted = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str()) == IPP_STATUS_OK;
    if (!written || !accepted) Fail(port_, cupsLastErrorString());
  }

private:
  std::string port_;
  std::string queue_;
  bool open_ = false;
  std::string buffer_;
};

}  // namespace

PortTarget ResolvePort(const std::string& port) {
  if (port.empty()) throw PrinterPortError("Porta da impressora não informada");
  if (StartsWithNoCase(port, "FILE:")) {
    if (port.size() == 5) Fail(port, "arquivo não informado");
    return {PortTarget::Kind::File, port.substr(5)};
  }
  if (port.rfind("/dev/", 0) == 0 && port.size() > 5) return {PortTarget::Kind::Device, port};
  if (const int n = WindowsPortNumber(port, "COM"))
    return {PortTarget::Kind::Device, "/dev/ttyS" + std::to_string(n - 1)};
  if (const int n = WindowsPortNumber(port, "LPT"))
    return {PortTarget::Kind::Device, "/dev/lp" + std::to_string(n - 1)};
  if (StartsWithNoCase(port, "RAW:")) {
    if (port.size() == 4) Fail(port, "fila de impressão não informada");
    return {PortTarget::Kind::Queue, port.substr(4)};
  }
  if (StartsWithNoCase(port, "TCP:")) {
    const std::string rest = port.substr(4);
    const size_t colon = rest.rfind(':');
    std::string host = colon == std::string::npos ? std::string() : rest.substr(0, colon);
    const std::string number = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int tcpPort = 0;
    for (const char c : number) {
      if (!std::isdigit(static_cast<unsigned char>(c)) || tcpPort > 65535) {
        tcpPort = 0;
        break;
      }
      tcpPort = tcpPort * 10 + (c - '0');
    }
    if (host.empty() || tcpPort < 1 || tcpPort > 65535) Fail(port, "endereço inválido, use TCP:host:porta");
    return {PortTarget::Kind::Tcp, host, tcpPort};
  }
  Fail(port, "tipo de porta desconhecido");
}

std::unique_ptr<PrinterPort> MakePrinterPort(const std::string& port, const PortOptions& options) {
  const PortTarget target = ResolvePort(port);
  switch (target.kind) {
    case PortTarget::Kind::File:
      return std::make_unique<DescriptorPort>(port, target.target, O_WRONLY | O_CREAT | O_APPEND, options.baud);
    case PortTarget::Kind::Device:
      return std::make_unique<DescriptorPort>(port, target.target, O_WRONLY | O_NOCTTY, options.baud);
    case PortTarget::Kind::Tcp:
      return std::make_unique<TcpPort>(port, target.target, target.tcpPort, options);
    case PortTarget::Kind::Queue:
      return std::make_unique<QueuePort>(port, target.target);
  }
  Fail(port, "tipo de porta desconhecido");
}

void PrinterDevice::Send(const std::string& bytes) const {
  PortOptions options;
  options.baud = Baud;
  std::unique_ptr<PrinterPort> port = MakePrinterPort(Port, options);
  try {
    port->Open();
    port->Write(bytes);
    port->Close();
  } catch (...) {
    try {
      port->Close();
    } catch (const PrinterPortError&) {
      // The first error is the one to report.
    }
    throw;
  }
}

}  // namespace platform::print
