#include "platform/fb/Handshake.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Client.h"

#include <ibase.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string_view>

namespace fb {

namespace {

using Clock = std::chrono::steady_clock;

// The client's own port when the text and its configuration name none (the service gds_db).
constexpr std::uint16_t kFirebirdPort = 3050;
constexpr char kFirebirdService[] = "gds_db";
// How long an address gets to answer before the next one is tried beside it (RFC 8305's recommendation).
constexpr std::chrono::milliseconds kAttemptDelay{250};

using AddrInfo = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// The client reports a host it cannot look up so: a lost link to the callers.
Error LookupError(const std::string& what) {
  return Error(what, {isc_network_error, isc_net_lookup_err, isc_host_unknown}, -902);
}

// "host", "host<separator>port", "[v6 address]" or "[v6 address]<separator>port".
std::optional<ServerAddress> SplitHostPort(std::string_view text, char separator) {
  ServerAddress address;
  std::string_view rest;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    address.Host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != separator) return std::nullopt;
  } else {
    const auto at = text.find(separator);
    address.Host = text.substr(0, at);
    if (at != std::string_view::npos) rest = text.substr(at);
  }
  if (!rest.empty()) rest.remove_prefix(1);
  address.Port = rest;
  if (address.Host.empty()) return std::nullopt;
  return address;
}

// A numeric address read without any lookup; null when the text is a name.
AddrInfo Numeric(const std::string& address, const char* port = nullptr) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), port, &hints, &found) != 0) found = nullptr;
  return AddrInfo(found, ::freeaddrinfo);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A port number, or a TCP service the system knows; the client reads its own service without an entry as 3050.
std::optional<std::uint16_t> ServicePort(const std::string& service) {
  if (AllDigits(service)) {
    const unsigned long port = std::stoul(service);
    if (port > 0 && port <= 65535) return static_cast<std::uint16_t>(port);
    return std::nullopt;
  }
  servent entry{};
  servent* found = nullptr;
  std::array<char, 4096> buffer{};
  if (!service.empty() &&
      ::getservbyname_r(service.c_str(), "tcp", &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return static_cast<std::uint16_t>(ntohs(static_cast<std::uint16_t>(found->s_port)));
  if (service == kFirebirdService) return kFirebirdPort;
  return std::nullopt;
}

// Closes the probes however the handshake ends.
struct Probes {
  std::vector<pollfd> Waiting;        // connecting, in the order started
  std::vector<std::size_t> Endpoint;  // the endpoint of each
  Probes() = default;
  Probes(const Probes&) = delete;
  Probes& operator=(const Probes&) = delete;
  ~Probes() {
    for (const pollfd& probe : Waiting) ::close(probe.fd);
  }
  void Drop(std::size_t at) {
    ::close(Waiting[at].fd);
    Waiting.erase(Waiting.begin() + static_cast<std::ptrdiff_t>(at));
    Endpoint.erase(Endpoint.begin() + static_cast<std::ptrdiff_t>(at));
  }
};

enum class Started { Connected, Connecting, Failed };

// Starts a non-blocking connect to the endpoint; a connecting socket joins the probes.
Started StartConnect(const fb::Endpoint& endpoint, std::size_t index, Probes& probes) {
  const AddrInfo address = Numeric(endpoint.Address, std::to_string(endpoint.Port).c_str());
  if (!address) return Started::Failed;
  const int fd = ::socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return Started::Failed;
  if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) {
    ::close(fd);
    return Started::Connected;
  }
  if (errno != EINPROGRESS) {
    ::close(fd);
    return Started::Failed;
  }
  probes.Waiting.push_back({fd, POLLOUT, 0});
  probes.Endpoint.push_back(index);
  return Started::Connecting;
}

}  // namespace

std::optional<ServerAddress> ServerAddressOf(const std::string& database) {
  if (!IsRemote(database)) return std::nullopt;
  std::string_view text = database;
  for (std::string_view protocol : {"inet://", "inet4://", "inet6://"}) {
    if (!text.starts_with(protocol)) continue;
    text.remove_prefix(protocol.size());
    const auto path = text.find('/');
    if (path == std::string_view::npos) return std::nullopt;
    std::optional<ServerAddress> address = SplitHostPort(text.substr(0, path), ':');
    if (!address) return std::nullopt;
    address->Protocol = protocol;
    address->Family = protocol == "inet4://" ? AF_INET : protocol == "inet6://" ? AF_INET6 : AF_UNSPEC;
    address->Path = text.substr(path + 1);
    return address;
  }
  if (text.find("://") != std::string_view::npos) return std::nullopt;  // the Windows-only protocols
  // host[/port]:path, the host maybe an IPv6 address in brackets (whose colons are not the separator).
  const auto from = text.starts_with('[') ? text.find(']') : 0;
  if (from == std::string_view::npos) return std::nullopt;
  const auto colon = text.find(':', from);
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<ServerAddress> address = SplitHostPort(text.substr(0, colon), '/');
  if (address) address->Path = text.substr(colon + 1);
  return address;
}

std::string DatabaseAt(const ServerAddress& server, const Endpoint& endpoint) {
  const bool v6 = endpoint.Address.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + endpoint.Address + "]" : endpoint.Address;
  const std::string port = std::to_string(endpoint.Port);
  if (server.Protocol.empty()) return host + "/" + port + ":" + server.Path;
  return server.Protocol + host + ":" + port + "/" + server.Path;
}

std::uint16_t DefaultPort() {
  Firebird::IFirebirdConf* conf = Master()->getConfigManager()->getFirebirdConf();
  const ISC_INT64 port = conf->asInteger(conf->getKey("RemoteServicePort"));
  const char* service = conf->asString(conf->getKey("RemoteServiceName"));
  const std::string name = service ? service : "";
  conf->release();
  if (port > 0 && port <= 65535) return static_cast<std::uint16_t>(port);
  return ServicePort(name).value_or(kFirebirdPort);
}

std::vector<std::string> SystemResolver(const std::string& host, int family) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_ADDRCONFIG;  // as the client asks
  addrinfo* found = nullptr;
  const int failure = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (failure != 0)
    throw LookupError("Servidor de banco de dados nao encontrado: " + host + " (" + ::gai_strerror(failure) + ").");
  const AddrInfo owned(found, ::freeaddrinfo);
  std::vector<std::string> addresses;
  for (const addrinfo* it = found; it; it = it->ai_next) {
    char text[NI_MAXHOST];
    if (::getnameinfo(it->ai_addr, it->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
      addresses.emplace_back(text);
  }
  return addresses;
}

std::vector<Endpoint> Resolve(const ServerAddress& server, const Resolver& resolver) {
  const std::optional<std::uint16_t> port = server.Port.empty() ? DefaultPort() : ServicePort(server.Port);
  if (!port) throw LookupError("Servico desconhecido para o servidor de banco de dados: " + server.Port + ".");
  const std::vector<std::string> addresses =
      Numeric(server.Host) ? std::vector<std::string>{server.Host} : resolver(server.Host, server.Family);
  std::vector<Endpoint> endpoints;
  for (const std::string& address : addresses) {
    const AddrInfo numeric = Numeric(address);
    if (!numeric) continue;
    if (server.Family != AF_UNSPEC && numeric->ai_family != server.Family) continue;  // inet4:// or inet6://
    endpoints.push_back({address, *port});
  }
  if (endpoints.empty())
    throw LookupError("Servidor de banco de dados nao encontrado: " + server.Host + " (nenhum endereco" +
                      (server.Family == AF_INET    ? " IPv4"
                       : server.Family == AF_INET6 ? " IPv6"
                                                   : "") +
                      ").");
  return endpoints;
}

HandshakeOutcome Handshake(const std::vector<Endpoint>& endpoints, std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  Probes probes;
  std::size_t next = 0;
  Clock::time_point nextStart = Clock::now();
  bool timedOut = false;  // the kernel gave an address up within a long bound
  for (;;) {
    Clock::time_point now = Clock::now();
    // The next address starts once those under way had their head start, or when none is under way.
    while (next < endpoints.size() && (probes.Waiting.empty() || now >= nextStart)) {
      const std::size_t index = next++;
      const Started started = StartConnect(endpoints[index], index, probes);
      if (started == Started::Connected) return {HandshakeResult::Answered, index};
      if (started == Started::Connecting) {
        nextStart = now + kAttemptDelay;
        break;
      }
    }
    if (probes.Waiting.empty()) return {timedOut ? HandshakeResult::Silent : HandshakeResult::Unreachable};
    if (now >= deadline) return {HandshakeResult::Silent};

    const Clock::time_point until = next < endpoints.size() ? std::min(deadline, nextStart) : deadline;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    const int ready = ::poll(probes.Waiting.data(), probes.Waiting.size(), static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) return {HandshakeResult::Unreachable};
    if (ready <= 0) continue;
    for (std::size_t at = 0; at < probes.Waiting.size();) {
      if (!probes.Waiting[at].revents) {
        ++at;
        continue;
      }
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(probes.Waiting[at].fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
        return {HandshakeResult::Answered, probes.Endpoint[at]};
      if (error == ETIMEDOUT) timedOut = true;
      probes.Drop(at);
      nextStart = Clock::now();  // a failed address leaves its turn to the next at once
    }
  }
}

}  // namespace fb
