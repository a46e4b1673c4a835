// What an answer says of a failure: the system's own message, the lost link's message whichever layer the
// engine's error came through, and nothing of the engine's own text.

#include "api/web/ErrorAnswer.h"

#include "foundation/data/DatabaseErrors.h"
#include "platform/fb/Client.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct AnswerCase {
  const char* Name;
  std::function<std::unique_ptr<std::exception>()> Make;
  const char* Expected;
};

constexpr char kLost[] = "Conexão com o banco de dados perdida durante a operação.";

class ErrorAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ErrorAnswerTest, SaysOnlyWhatTheCallerMaySee) {
  EXPECT_EQ(mardo::ErrorAnswerText(*GetParam().Make()), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorAnswerTest,
    ::testing::Values(
        AnswerCase{"own message", [] { return std::make_unique<zyl::ZylException>("Pedido nao encontrado"); },
                   "Pedido nao encontrado"},
        AnswerCase{"engine error of a lost link",
                   [] {
                     return std::make_unique<fb::Error>("Error reading data from the connection.",
                                                        std::vector<intptr_t>{isc_net_read_err}, -902);
                   },
                   kLost},
        AnswerCase{"translated lost link",
                   [] { return std::make_unique<zyl::EConnectionLost>("Error writing data to the connection."); },
                   kLost},
        AnswerCase{"other engine error",
                   [] {
                     return std::make_unique<fb::Error>("violation of PRIMARY or UNIQUE KEY constraint",
                                                        std::vector<intptr_t>{isc_unique_key_violation}, -803);
                   },
                   mardo::kFalhaInterna},
        AnswerCase{"own message quoting the engine",
                   [] { return std::make_unique<zyl::ZylException>("Falha: lock conflict on no wait transaction"); },
                   mardo::kFalhaInterna},
        AnswerCase{"foreign exception", [] { return std::make_unique<std::runtime_error>("bad_alloc"); },
                   mardo::kFalhaInterna}),
    [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Name); });

}  // namespace
