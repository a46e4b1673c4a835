#include "foundation/util/CadastroInativo.h"
#include "foundation/util/CommandLineSwitch.h"
#include "foundation/util/Delegate.h"
#include "foundation/util/ListMerge.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Notifier.h"
#include "foundation/util/ObjectListEnumerator.h"
#include "foundation/util/Retry.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zyl {
namespace {

ZYL_DECLARE_EXCEPTION(ETestFailure, ZylException);

struct TRetryCase {
  int Count;
  int FailingRuns;  // runs that throw before the operation succeeds
  int ExpectedRuns;
  int ExpectedPauses;
  bool Raises;
};

class RetryTest : public ::testing::TestWithParam<TRetryCase> {};

TEST_P(RetryTest, RunsUpToCountPlusOneTimesAndRaisesTheLastFailure) {
  const TRetryCase& c = GetParam();
  int runs = 0;
  int pauses = 0;
  auto operation = [&] {
    ++runs;
    if (runs <= c.FailingRuns) throw ETestFailure("falha " + std::to_string(runs));
  };
  if (c.Raises) {
    try {
      Retry(c.Count, operation, [&] { ++pauses; });
      FAIL() << "no exception";
    } catch (const ETestFailure& e) {
      // The last run's own exception, with its own type and message.
      EXPECT_EQ(std::string(e.what()), "falha " + std::to_string(c.ExpectedRuns));
    }
  } else {
    Retry(c.Count, operation, [&] { ++pauses; });
  }
  EXPECT_EQ(runs, c.ExpectedRuns);
  EXPECT_EQ(pauses, c.ExpectedPauses);
}

INSTANTIATE_TEST_SUITE_P(Cases, RetryTest,
                         ::testing::Values(TRetryCase{3, 0, 1, 0, false},   // first run succeeds
                                           TRetryCase{3, 2, 3, 2, false},   // third run succeeds
                                           TRetryCase{3, 3, 4, 3, false},   // the fourth run is the last
                                           TRetryCase{3, 99, 4, 3, true},   // four runs, then raised
                                           TRetryCase{1, 99, 2, 1, true},   // small counts raise as well
                                           TRetryCase{0, 99, 1, 0, true},   // one run, no pause
                                           TRetryCase{-5, 99, 1, 0, true},  // a negative count runs once
                                           TRetryCase{0, 0, 1, 0, false}),
                         [](const auto& info) {
                           const TRetryCase& c = info.param;
                           return mardo::test::CaseName(info.index, "count " + std::to_string(c.Count) + " failing " +
                                                                        std::to_string(c.FailingRuns));
                         });

struct TItem {
  std::string Key;
  int Quantity;
};

// Items with the same key merge into a new item with the summed quantity.
std::unique_ptr<TItem> MergeSameKey(const TItem& a, const TItem& b) {
  if (a.Key != b.Key) return nullptr;
  return std::make_unique<TItem>(TItem{a.Key, a.Quantity + b.Quantity});
}

std::string Describe(const std::vector<std::unique_ptr<TItem>>& list) {
  std::string text;
  for (const auto& item : list) text += item->Key + "=" + std::to_string(item->Quantity) + " ";
  return text;
}

TEST(MergePairsTest, CollapsesMergeableItemsKeepingOrder) {
  struct TCase {
    std::vector<TItem> Input;
    std::string Expected;
  };
  for (const TCase& c : std::vector<TCase>{{{{"a", 1}, {"a", 2}, {"b", 5}}, "a=3 b=5 "},
                                           {{{"a", 1}, {"b", 2}, {"a", 4}, {"a", 8}}, "a=13 b=2 "},
                                           {{{"b", 1}, {"a", 2}, {"a", 3}}, "b=1 a=5 "},
                                           {{{"a", 1}, {"b", 2}}, "a=1 b=2 "},
                                           {{{"a", 1}}, "a=1 "},
                                           {{}, ""}}) {
    std::vector<std::unique_ptr<TItem>> list;
    for (const TItem& item : c.Input) list.push_back(std::make_unique<TItem>(item));
    MergePairs(list, MergeSameKey);
    EXPECT_EQ(Describe(list), c.Expected);
  }
}

TEST(MergePairsTest, SkipsTheSameObjectInTwoSlots) {
  TItem a{"a", 1};
  TItem b{"a", 2};
  std::vector<TItem*> list{&a, &a, &b};
  TItem merged{"a", 0};
  int calls = 0;
  MergePairs(list, [&](const TItem& x, const TItem& y) -> TItem* {
    ++calls;
    merged.Quantity = x.Quantity + y.Quantity;
    return &merged;
  });
  // Slot 0 merges with slot 2 only (slot 1 holds the same object); then slot 1, now a different
  // object from slot 0, merges with it.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], &merged);
  EXPECT_EQ(calls, 2);
}

TEST(DelegateTest, InvokesEveryFunctionInTheOrderAdded) {
  TDelegate<const std::string&> delegate;
  std::string calls;
  delegate.Invoke("nobody listens");
  for (char name : std::string("abcde")) {
    delegate.Add([&calls, name](const std::string& argument) { calls += std::string(1, name) + argument; });
  }
  delegate.Invoke("1");
  EXPECT_EQ(calls, "a1b1c1d1e1");
  EXPECT_EQ(delegate.Count(), 5u);
}

TEST(ObjectListEnumeratorTest, WalksTheItemsAndFreesThemWithTheLastReference) {
  auto alive = std::make_shared<int>(0);
  struct TTracked {
    std::shared_ptr<int> Alive;
    int Value;
    TTracked(std::shared_ptr<int> alive, int value) : Alive(std::move(alive)), Value(value) { ++*Alive; }
    ~TTracked() { --*Alive; }
  };
  std::vector<std::unique_ptr<TTracked>> items;
  for (int value : {10, 20, 30}) items.push_back(std::make_unique<TTracked>(alive, value));

  auto enumerator = TObjectListEnumerator<TTracked>::Create(std::move(items));
  EXPECT_EQ(enumerator->Position(), -1);
  EXPECT_THROW(enumerator->Current(), std::out_of_range);
  std::vector<int> seen;
  while (enumerator->MoveNext()) seen.push_back(enumerator->Current().Value);
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  EXPECT_FALSE(enumerator->MoveNext());
  EXPECT_EQ(enumerator->Position(), 2);
  enumerator->Reset();
  ASSERT_TRUE(enumerator->MoveNext());
  EXPECT_EQ(enumerator->Current().Value, 10);

  auto copy = enumerator;
  enumerator.reset();
  EXPECT_EQ(*alive, 3);
  copy.reset();
  EXPECT_EQ(*alive, 0);
}

TEST(MessageHookTest, AnswersTrueWithoutAHookAndTheHooksAnswerWithOne) {
  SetMessageHook({});
  EXPECT_TRUE(Confirmar("Ajustar os preços dos produtos ?"));
  EXPECT_TRUE(Perguntar("?"));
  EXPECT_TRUE(ExibirMensagem("info", TMessageKind::Informacao));

  std::vector<std::pair<std::string, TMessageKind>> shown;
  SetMessageHook([&](const std::string& text, TMessageKind kind) {
    shown.emplace_back(text, kind);
    return false;
  });
  EXPECT_FALSE(Confirmar("c"));
  EXPECT_FALSE(Perguntar("p"));
  EXPECT_FALSE(ConfirmarFmt("Existe uma cobrança Pix no valor de R$ %.2f deseja cancelar?", 1234.5));
  SetMessageHook({});
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].first, "Existe uma cobrança Pix no valor de R$ 1234,50 deseja cancelar?");
  EXPECT_EQ(shown[0], std::make_pair(std::string("c"), TMessageKind::Confirmacao));
  EXPECT_EQ(shown[1], std::make_pair(std::string("p"), TMessageKind::Pergunta));
}

TEST(NotifierTest, ForwardsToTheInstalledSinkOnly) {
  struct TSink : INotifier {
    std::vector<std::string> Received;
    void Notificar(const std::string& titulo, const std::string& texto) override {
      Received.push_back(titulo + ":" + texto);
    }
  };
  Notificar("ninguém", "ouve");
  auto sink = std::make_shared<TSink>();
  SetNotifier(sink);
  Notificar("Título", "Texto");
  SetNotifier(nullptr);
  Notificar("depois", "de liberar");
  EXPECT_EQ(sink->Received, std::vector<std::string>{"Título:Texto"});
  EXPECT_EQ(Notifier(), nullptr);
}

TEST(CadastroInativoTest, CarriesTheStandardMessage) {
  ECadastroInativo e = CadastroInativo("Cliente 12 - JOAO");
  EXPECT_STREQ(e.what(), "Cliente 12 - JOAO está com cadastro inativo. Ative para poder utilizar.");
  EXPECT_STREQ(e.ClassName(), "ECadastroInativo");
  const ZylException& base = e;
  EXPECT_STREQ(base.ClassName(), "ECadastroInativo");
}

TEST(CommandLineSwitchTest, FindsNameColonOnAfterOneSwitchCharacter) {
  struct TCase {
    std::vector<std::string> Arguments;
    bool On;
  };
  for (const TCase& c : std::vector<TCase>{{{"-trace:on"}, true},
                                           {{"x", "/TRACE:ON"}, true},
                                           {{"-Trace:On"}, true},
                                           {{"-trace"}, false},
                                           {{"-trace:off"}, false},
                                           {{"--trace:on"}, false},
                                           {{"trace:on"}, false},
                                           {{"-traces:on"}, false},
                                           {{}, false}}) {
    EXPECT_EQ(IsCommandLineSwitchOn("trace", c.Arguments), c.On) << (c.Arguments.empty() ? "" : c.Arguments.back());
  }
  // The test program's own command line holds no such switch.
  EXPECT_FALSE(IsCommandLineSwitchOn("trace"));
}

TEST(CommandLineSwitchTest, APlainSwitchIsTheNameAloneAfterOneSwitchCharacter) {
  struct TCase {
    std::vector<std::string> Arguments;
    bool Dado;
  };
  for (const TCase& c : std::vector<TCase>{{{"-AdicionaDuplicataNFe"}, true},
                                           {{"x", "/adicionaduplicatanfe"}, true},
                                           {{"--AdicionaDuplicataNFe"}, false},
                                           {{"AdicionaDuplicataNFe"}, false},
                                           {{"-AdicionaDuplicataNFe:on"}, false},
                                           {{"-AdicionaDuplicata"}, false},
                                           {{}, false}}) {
    EXPECT_EQ(HasCommandLineSwitch("AdicionaDuplicataNFe", c.Arguments), c.Dado)
        << (c.Arguments.empty() ? "" : c.Arguments.back());
  }
  EXPECT_FALSE(HasCommandLineSwitch("AdicionaDuplicataNFe"));
}

}  // namespace
}  // namespace zyl
