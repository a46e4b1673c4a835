// Runs the fuzz target without libFuzzer: mutations of valid requests from a fixed seed, so every
// run feeds the same inputs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

const std::vector<std::string> kSeeds = {
    "GET /mesas/12?praca=1 HTTP/1.1\r\nHost: servidor:8080\r\nAuthorization: Basic Z2FyY29tOjEyMw==\r\n\r\n",
    "POST /pedidos HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
    "DELETE /mesas/ HTTP/1.0\nCookie: a=1; b=2\n\n",
    "PUT /produtos/7/complementos?idgrupo=3&nome=p%C3%A3o+doce HTTP/1.1\r\nX: a:b:c\r\n\r\n",
    "HEAD http://servidor/pedidos/55/nfce#x HTTP/1.1\r\nauthorization: basic dXNlcg==\r\n\r\n",
    "GET * HTTP/1.1\r\n\r\n",
};

// Fragments that reach the parser's branches more often than random bytes do.
const std::vector<std::string> kTokens = {
    "\r\n",
    "\n",
    ":",
    " ",
    "%",
    "%2F",
    "%00",
    "?",
    "&",
    "=",
    "+",
    "#",
    ";",
    "://",
    "*",
    "\r\n\r\n",
    "Content-Length: ",
    "Authorization: Basic ",
    "Authorization: Bearer ",
    "Cookie: ",
    "Host: ",
    "GET ",
    "POST ",
    "PATCH ",
    "/mesas/:numero",
    "99999999999999999999",
    "\xC3\xA3",
    "\xFF",
};

std::string Mutate(std::string input, std::mt19937& random) {
  auto pick = [&random](std::size_t bound) {
    return bound == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  const std::size_t steps = 1 + pick(4);
  for (std::size_t step = 0; step < steps; ++step) {
    const std::size_t at = pick(input.size() + 1);
    switch (pick(6)) {
      case 0:  // flip a byte
        if (!input.empty()) input[pick(input.size())] = static_cast<char>(pick(256));
        break;
      case 1:  // insert random bytes
        input.insert(at, std::string(1 + pick(8), static_cast<char>(pick(256))));
        break;
      case 2:  // delete a range
        input.erase(at, pick(16));
        break;
      case 3:  // insert a token
        input.insert(at, kTokens[pick(kTokens.size())]);
        break;
      case 4:  // duplicate a range
        input.insert(at, input.substr(pick(input.size() + 1), pick(32)));
        break;
      default:  // cut
        input.resize(at);
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  std::mt19937 random(20240611u);
  for (const std::string& seed : kSeeds) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
  }
  for (long i = 0; i < runs; ++i) {
    const std::string input = Mutate(kSeeds[static_cast<std::size_t>(i) % kSeeds.size()], random);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
  std::printf("%ld inputs\n", runs + static_cast<long>(kSeeds.size()));
  return 0;
}
