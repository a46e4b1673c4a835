#include "foundation/util/RegEx.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace zyl {

struct TRegEx::TCompiled {
  pcre2_code* Code = nullptr;
  ~TCompiled() { pcre2_code_free(Code); }
};

namespace {

// Patterns in this program are fixed texts; the bound only protects against a caller that builds
// patterns from data.
constexpr std::size_t kMaxCachedPatterns = 1024;

std::shared_mutex cacheMutex;
std::unordered_map<std::string, std::shared_ptr<const TRegEx::TCompiled>> cache;
std::atomic<std::size_t> compileCount{0};

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  return length < 0 ? "erro " + std::to_string(code) : std::string(reinterpret_cast<char*>(buffer), length);
}

std::shared_ptr<const TRegEx::TCompiled> Compile(const std::string& pattern, TRegExOption options) {
  std::string key = pattern;
  key.push_back('\0');
  key.push_back(static_cast<char>('0' + static_cast<unsigned>(options)));
  {
    std::shared_lock lock(cacheMutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }

  std::unique_lock lock(cacheMutex);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY;
  if (options == TRegExOption::IgnoreCase) flags |= PCRE2_CASELESS;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  auto compiled = std::make_shared<TRegEx::TCompiled>();
  compiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &errorCode,
                                 &errorOffset, nullptr);
  if (compiled->Code == nullptr) {
    throw ERegEx("Expressão regular inválida \"" + pattern + "\": " + ErrorText(errorCode) + " (posição " +
                 std::to_string(errorOffset) + ")");
  }
  // JIT is an optimisation only; without it the interpreter gives the same answers.
  pcre2_jit_compile(compiled->Code, PCRE2_JIT_COMPLETE);
  ++compileCount;

  if (cache.size() >= kMaxCachedPatterns) cache.clear();
  cache.emplace(std::move(key), compiled);
  return compiled;
}

struct TMatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

TRegEx::TRegEx(const std::string& pattern, TRegExOption options) : compiled_(Compile(pattern, options)) {}

TRegExMatch TRegEx::Match(std::string_view input, std::size_t start) const {
  TRegExMatch result;
  if (start > input.size()) return result;
  std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(compiled_->Code, nullptr));
  if (!data) throw ERegEx("Sem memória para a expressão regular");

  int rc = pcre2_match(compiled_->Code, reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), start, 0, data.get(),
                       nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return result;
  if (rc < 0) throw ERegEx("Falha ao aplicar a expressão regular: " + ErrorText(rc));

  uint32_t groupCount = 0;
  pcre2_pattern_info(compiled_->Code, PCRE2_INFO_CAPTURECOUNT, &groupCount);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  result.Success = true;
  result.Index = ovector[0];
  result.Length = ovector[1] - ovector[0];
  result.Groups.reserve(groupCount + 1);
  for (uint32_t i = 0; i <= groupCount; ++i) {
    // Groups past rc did not take part; PCRE2 marks unset groups with PCRE2_UNSET.
    if (static_cast<int>(i) < rc && ovector[2 * i] != PCRE2_UNSET) {
      result.Groups.emplace_back(input.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]));
    } else {
      result.Groups.emplace_back();
    }
  }
  return result;
}

bool TRegEx::IsMatch(std::string_view input) const {
  return Match(input).Success;
}

std::vector<TRegExMatch> TRegEx::Matches(std::string_view input) const {
  std::vector<TRegExMatch> result;
  std::size_t start = 0;
  while (start <= input.size()) {
    TRegExMatch match = Match(input, start);
    if (!match.Success) break;
    std::size_t end = match.Index + match.Length;
    bool empty = match.Length == 0;
    result.push_back(std::move(match));
    if (!empty) {
      start = end;
      continue;
    }
    // An empty match: step over one whole UTF-8 character so the next try makes progress.
    start = end + 1;
    while (start < input.size() && (static_cast<unsigned char>(input[start]) & 0xC0) == 0x80) ++start;
  }
  return result;
}

bool TRegEx::IsMatch(std::string_view input, const std::string& pattern, TRegExOption options) {
  return TRegEx(pattern, options).IsMatch(input);
}

std::size_t TRegEx::CompileCount() {
  return compileCount.load();
}

}  // namespace zyl
