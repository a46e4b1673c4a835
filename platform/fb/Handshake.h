#pragma once

// Reaching a database server before the client library attaches to it.
//
// The client library looks a host name up itself and connects to its addresses in turn, each with a plain
// blocking call; its connect time-out starts only once a handshake is done. An address that never answers (a
// dark link behind a router, a firewall that drops) holds an attach for the kernel's SYN retries, over two
// minutes, before the next one is tried. So an attach with a bound looks the name up once, before its bound
// begins, reaches the addresses with bounded connects of its own (closed at once: none of the client's sockets
// is touched) and sends the client to the address that answered, as a number it need not look up.

#include "platform/fb/Client.h"

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fb {

// The server a database text names, as the client reads it.
struct ServerAddress {
  std::string Host;        // a name or a numeric address, without brackets
  std::string Port;        // a number or a service name; empty: the client's default
  int Family = AF_UNSPEC;  // AF_INET for inet4://, AF_INET6 for inet6://
  std::string Protocol;    // "inet://", "inet4://", "inet6://"; empty for "host[/port]:path"
  std::string Path;        // the database on the server
};

// The server a database text names; nothing for a local path or a protocol this check does not speak.
std::optional<ServerAddress> ServerAddressOf(const std::string& database);

// One address of a server, numeric.
struct Endpoint {
  std::string Address;  // "127.0.0.1", "::1"
  std::uint16_t Port = 0;
};

// The database text that sends the client to `endpoint`, with nothing left to look up; protocol and path kept.
std::string DatabaseAt(const ServerAddress& server, const Endpoint& endpoint);

// The numeric addresses of a host name in a family (AF_UNSPEC: any), in the resolver's order. Throws Error
// when there are none.
using Resolver = std::function<std::vector<std::string>(const std::string& host, int family)>;

// The system's resolver (getaddrinfo), within its own time-outs.
std::vector<std::string> SystemResolver(const std::string& host, int family);

// The server's addresses: its host looked up once by `resolver` (a numeric one needs no lookup), kept to the
// text's family, with the port the client would take. Throws Error, as on a lost link, when there are none.
std::vector<Endpoint> Resolve(const ServerAddress& server, const Resolver& resolver);

// The port of a text that names none: the client configuration's RemoteServicePort, else its
// RemoteServiceName's service, else 3050.
std::uint16_t DefaultPort();

enum class HandshakeResult {
  Answered,     // an address accepted the connection
  Unreachable,  // every address refused it or cannot be reached: the client says so at once
  Silent,       // no address answered, and one at least kept the connection unanswered for the whole bound
};

struct HandshakeOutcome {
  HandshakeResult Result = HandshakeResult::Unreachable;
  std::size_t Answered = 0;  // the endpoint that answered
};

// Reaches the endpoints in their order within the bound overall, racing them as RFC 8305 does: the next one
// starts once those before it have had 250 ms without an answer, or at once when they failed; the first to
// answer wins.
HandshakeOutcome Handshake(const std::vector<Endpoint>& endpoints, std::chrono::milliseconds bound);

}  // namespace fb
