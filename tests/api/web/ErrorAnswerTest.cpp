// What an answer says of a failure: the system's own message, what the application's mapper makes of a
// failure it knows, and nothing of the engine's own text.

#include "api/web/ErrorAnswer.h"

#include "foundation/util/Exception.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Each case gives a name for the test, a factory that builds a fresh exception of a chosen type,
// and the exact text ErrorAnswerText must return for it.
struct AnswerCase {
  const char* Name;
  std::function<std::unique_ptr<std::exception>()> Make;
  const char* Expected;
};

class ErrorAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ErrorAnswerTest, SaysOnlyWhatTheCallerMaySee) {
  // Dereferencing the unique_ptr hands the exception over as its real type, so the answer can tell
  // a ZylException from a plain std::runtime_error.
  EXPECT_EQ(mardo::ErrorAnswerText(*GetParam().Make()), GetParam().Expected);
}

// A ZylException's own message comes back unchanged. Any other exception yields kFalhaInterna,
// whatever its message, as does a ZylException whose message carries an engine text such as a lock
// conflict.
INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorAnswerTest,
    ::testing::Values(
        AnswerCase{"own message", [] { return std::make_unique<zyl::ZylException>("Pedido nao encontrado"); },
                   "Pedido nao encontrado"},
        AnswerCase{"error of a lower library",
                   [] { return std::make_unique<std::runtime_error>("violation of PRIMARY or UNIQUE KEY constraint"); },
                   mardo::kFalhaInterna},
        AnswerCase{"own message quoting the engine",
                   [] { return std::make_unique<zyl::ZylException>("Falha: lock conflict on no wait transaction"); },
                   mardo::kFalhaInterna},
        AnswerCase{"foreign exception", [] { return std::make_unique<std::runtime_error>("bad_alloc"); },
                   mardo::kFalhaInterna}),
    [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Name); });

// A failure the application knows, from a library the web layer does not.
struct TFalhaDoBanco : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(FailureMapperTest, TheApplicationsMapperSpeaksForTheFailuresItKnows) {
  // The mapper is process-wide state, so the test clears it before ending and later tests see
  // none.
  mardo::SetFailureMapper([](const std::exception& e) -> std::optional<std::string> {
    // Returning nullopt leaves every other exception to the default rules.
    if (dynamic_cast<const TFalhaDoBanco*>(&e)) return "Conexao perdida.";
    return std::nullopt;
  });
  EXPECT_EQ(mardo::ErrorAnswerText(TFalhaDoBanco("Error reading data from the connection.")), "Conexao perdida.");
  // With a mapper set, a ZylException still keeps its own message, and a runtime_error the mapper
  // declines still gets kFalhaInterna.
  EXPECT_EQ(mardo::ErrorAnswerText(zyl::ZylException("Pedido nao encontrado")), "Pedido nao encontrado");
  EXPECT_EQ(mardo::ErrorAnswerText(std::runtime_error("isc_net_read_err")), mardo::kFalhaInterna);
  mardo::SetFailureMapper(nullptr);
  // Once nullptr clears the mapper, the same TFalhaDoBanco falls back to kFalhaInterna, so its
  // mapped text came only from the mapper.
  EXPECT_EQ(mardo::ErrorAnswerText(TFalhaDoBanco("Error reading data from the connection.")), mardo::kFalhaInterna);
}

}  // namespace
