#pragma once

// Waits for another process scale with the build: under a sanitizer a server that starts in a second
// can take a minute to create its database on a busy machine.

#include <chrono>

namespace mardo::test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kFatorEspera = 10;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr int kFatorEspera = 10;
#else
inline constexpr int kFatorEspera = 1;
#endif
#else
inline constexpr int kFatorEspera = 1;
#endif

// A wait of the default build, stretched for this one.
constexpr std::chrono::milliseconds Espera(std::chrono::milliseconds padrao) {
  return padrao * kFatorEspera;
}

}  // namespace mardo::test
