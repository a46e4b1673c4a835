// Reading a request body (ParseBody) of 1 MiB and of the 8 MiB a request body may have, in the shapes a client
// could choose to make it slow: one object of as many names as fit, a list of small objects, and lists nested
// down to the depth limit. The time should grow with the size alone (8 MiB about 8 times 1 MiB), and the peak
// of the heap (max_bytes_used) stay near that of the document itself (BM_DocumentOfNames: the same names
// appended with no check, as the library's object keeps them).

#include "api/app/JsonUtils.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// Every allocation of the program, counted while the memory manager records.
namespace {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> inUse{0}, peak{0}, allocations{0};

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    const std::int64_t now = inUse += static_cast<std::int64_t>(malloc_usable_size(block));
    for (std::int64_t most = peak.load(); now > most && !peak.compare_exchange_weak(most, now);) {
    }
    ++allocations;
  }
  return block;
}
void Free(void* block) noexcept {
  if (block && counting.load(std::memory_order_relaxed)) inUse -= static_cast<std::int64_t>(malloc_usable_size(block));
  std::free(block);
}

class HeapPeak : public benchmark::MemoryManager {
public:
  void Start() override {
    inUse = 0;
    peak = 0;
    allocations = 0;
    counting = true;
  }
  void Stop(Result* result) override {
    counting = false;
    result->num_allocs = allocations;
    result->max_bytes_used = peak;
  }
};
HeapPeak heapPeak;
const bool heapPeakRegistered = (benchmark::RegisterMemoryManager(&heapPeak), true);
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void operator delete(void* block) noexcept {
  Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Free(block);
}

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Opens the body, appends `part(i)` (with commas between) while the whole stays within `size` bytes, closes it.
template <typename Part>
std::string Body(std::size_t size, const std::string& open, const std::string& close, Part part) {
  std::string body = open;
  for (std::size_t i = 0;; ++i) {
    const std::string next = part(i);
    const std::size_t comma = i == 0 ? 0 : 1;
    if (body.size() + comma + next.size() + close.size() > size) break;
    if (comma != 0) body += ',';
    body += next;
  }
  return body + close;
}

// {"n0":0,"n1":0,...}: every name distinct, as many as fit (about 700,000 in 8 MiB).
std::string OneObjectOfNames(std::size_t size) {
  return Body(size, "{", "}", [](std::size_t i) { return "\"n" + std::to_string(i) + "\":0"; });
}

// {"itens":[{"id_produto":0,"quantidade":1,"obs":"x"},...]}
std::string ListOfObjects(std::size_t size) {
  return Body(size, "{\"itens\":[", "]}", [](std::size_t i) {
    return "{\"id_produto\":" + std::to_string(i) + ",\"quantidade\":1,\"obs\":\"x\"}";
  });
}

// {"a":[{"b":{"b":...{"b":0}...}},...]}: each element reaches the depth limit (the outer object and list count).
std::string NestedToTheLimit(std::size_t size) {
  const int levels = mardo::kMaxBodyDepth - 2;
  std::string chain;
  for (int level = 0; level < levels; ++level) chain += level == 0 ? "{" : "\"b\":{";
  chain += "\"b\":0";
  chain += std::string(levels, '}');
  return Body(size, "{\"a\":[", "]}", [&chain](std::size_t) { return chain; });
}

void Read(benchmark::State& state, std::string (*shape)(std::size_t)) {
  const std::string body = shape(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const auto parsed = mardo::ParseBody(body);
    if (!parsed) {
      state.SkipWithError("the body was refused");
      break;
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// The document alone: {"n0":0,"n1":0,...} of the same size, its pairs appended as the builder appends them.
void BM_DocumentOfNames(benchmark::State& state) {
  const std::string body = OneObjectOfNames(static_cast<std::size_t>(state.range(0)));
  const auto names = static_cast<std::size_t>(std::count(body.begin(), body.end(), ':'));
  for (auto _ : state) {
    mardo::TJsonValue document = mardo::TJsonValue::object();
    auto& pairs = document.get_ref<mardo::TJsonValue::object_t&>();
    for (std::size_t i = 0; i < names; ++i) pairs.emplace_back("n" + std::to_string(i), 0);
    benchmark::DoNotOptimize(document);
  }
}

void BM_ParseBodyOneObjectOfNames(benchmark::State& state) {
  Read(state, OneObjectOfNames);
}
void BM_ParseBodyListOfObjects(benchmark::State& state) {
  Read(state, ListOfObjects);
}
void BM_ParseBodyNestedToTheLimit(benchmark::State& state) {
  Read(state, NestedToTheLimit);
}

BENCHMARK(BM_DocumentOfNames)->Arg(kMiB)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBodyOneObjectOfNames)->Arg(kMiB)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBodyListOfObjects)->Arg(kMiB)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBodyNestedToTheLimit)->Arg(kMiB)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);

}  // namespace
