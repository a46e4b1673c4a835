#pragma once

// The discovery responder: the waiters' apps broadcast a fixed datagram and the server answers,
// to the sender's address and port, with its computer name and HTTP port.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace mardo {

inline constexpr std::uint16_t kDiscoveryPort = 4002;
inline constexpr char kDiscoveryRequest[] = "VEXA_MARDO_DISCOVER";

// The answer to a datagram, {"nome":"<name>","porta":<port>}; nothing when the datagram (taken up to
// its first zero byte) is not exactly the discovery request.
std::optional<std::string> DiscoveryAnswer(std::string_view datagram, std::string_view computerName, int httpPort);

class TDiscoveryThread {
public:
  // Opens the UDP port (every local address, address reuse on) and starts answering at once. When
  // the port cannot be opened there is no responder and the server runs all the same.
  explicit TDiscoveryThread(int httpPort, std::uint16_t udpPort = kDiscoveryPort);
  ~TDiscoveryThread();  // Terminate() and WaitFor()
  TDiscoveryThread(const TDiscoveryThread&) = delete;
  TDiscoveryThread& operator=(const TDiscoveryThread&) = delete;

  // Asks the thread to end; it notices within its one-second receive time-out.
  void Terminate() { terminated_ = true; }
  void WaitFor();

  // Whether the port was opened; the port it was opened on (the chosen one for port 0).
  bool Listening() const { return fd_ >= 0; }
  std::uint16_t BoundPort() const { return boundPort_; }

private:
  void Execute();

  const int httpPort_;
  int fd_ = -1;
  std::uint16_t boundPort_ = 0;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

// The process-wide responder of the start-up routine.
void StartDiscovery(int httpPort);
// Ends and frees it, when there is one.
void StopDiscovery();

}  // namespace mardo
