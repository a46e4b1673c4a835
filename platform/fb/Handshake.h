#pragma once

// Whether a database server's host answers a TCP handshake within a bound.
//
// The client library connects with a plain blocking call, and its connect time-out starts only once the
// handshake is done: a host that never answers it (a dark link behind a router, a firewall that drops) holds
// an attach for the kernel's SYN retries, over two minutes. So before the client attaches, the server's
// address is reached by a bounded connect of our own, closed at once; none of the client's sockets is touched.

#include <chrono>
#include <optional>
#include <string>

namespace fb {

// The host and port (a number or a service name) a database text names, as the client reads it.
struct ServerAddress {
  std::string Host;
  std::string Port;
};

// The server a database text names; nothing for a local path or a protocol this check does not speak.
std::optional<ServerAddress> ServerAddressOf(const std::string& database);

enum class HandshakeResult {
  Answered,     // an address of the host accepted the connection
  Unreachable,  // no address could be reached (refused, no route, no such host): the client says so at once
  Silent,       // an address kept the connection unanswered for the whole bound
};

// Tries the host's addresses in order, as the client does, within the bound overall.
HandshakeResult Handshake(const ServerAddress& address, std::chrono::milliseconds bound);

}  // namespace fb
