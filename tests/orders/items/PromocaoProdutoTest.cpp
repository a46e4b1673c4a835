/*
 * Tests product promotions. It checks rule names in both directions, a new record's defaults,
 * validation errors, and that saving writes one row and raises an event on every save. It also
 * checks reading back every field, per-company lookups and the replaceable finder used by order
 * lines. The batch lookup must match single lookups. The in-force check runs against the server
 * clock. PromocaoProdutoTest empties the promotion table and restores the default finder after
 * each test. PromocaoVigenteTest freezes the local clock and measures the server's time once.
 */
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/Clock.h"
#include "orders/items/PromocaoProduto.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using zyl::TDateTime;

// Names are upper case with underscores. Parsing ignores letter case but not spacing, and any
// unknown text, including empty text, gives Nenhuma.
TEST(RegraPromocaoTest, NamesBothWaysAnyCaseAndUnknownNamesAsNone) {
  struct Caso {
    TRegraPromocao regra;
    const char* nome;
  };
  const Caso casos[] = {
      {TRegraPromocao::Nenhuma, "NENHUMA"},
      {TRegraPromocao::Minima, "MINIMA"},
      {TRegraPromocao::Maxima, "MAXIMA"},
      {TRegraPromocao::DescontoFixo, "DESCONTO_FIXO"},
      {TRegraPromocao::DescontoVariavel, "DESCONTO_VARIAVEL"},
      {TRegraPromocao::DescontoAdicional, "DESCONTO_ADICIONAL"},
      {TRegraPromocao::PrecoFixo, "PRECO_FIXO"},
      {TRegraPromocao::LevePague, "LEVE_PAGUE"},
      {TRegraPromocao::Ganha, "GANHA"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(NomeRegraPromocao(c.regra), c.nome);
    EXPECT_EQ(RegraPromocaoDoNome(c.nome), c.regra) << c.nome;
    std::string minusculo = c.nome;
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& letra : minusculo) letra = static_cast<char>(std::tolower(static_cast<unsigned char>(letra)));
    EXPECT_EQ(RegraPromocaoDoNome(minusculo), c.regra) << minusculo;
  }
  // "LEVE PAGUE" has a space where an underscore belongs, and "GANHA " has a trailing space; no
  // trimming is done, so both are unknown.
  for (const char* desconhecido : {"", "LEVE PAGUE", "DESCONTO", "GANHA "})
    EXPECT_EQ(RegraPromocaoDoNome(desconhecido), TRegraPromocao::Nenhuma) << desconhecido;
}

class PromocaoProdutoTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TEstProdutoPromocao"});
  }
  void TearDown() override {
    // Removing any installed finder keeps a replacement from one test from leaking into the next.
    SetBuscaPromocao(nullptr);
    SessaoTest::TearDown();
  }

  // Builds an unsaved record whose default prices, 9.5 cash and 10 deferred, pass validation.
  static std::unique_ptr<TPromocaoProduto> Promocao(int idProduto, double vista = 9.5, double prazo = 10) {
    std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
    promocao->IdProduto = idProduto;
    promocao->PrecoVista = vista;
    promocao->PrecoPrazo = prazo;
    return promocao;
  }
  // Reads one column of company 1's row for the product, as text.
  static std::string Coluna(const std::string& coluna, int idProduto) {
    return Scalar("SELECT " + coluna +
                  " FROM TEstProdutoPromocao WHERE Empresa = 1 AND IdProduto = " + std::to_string(idProduto))
        .AsString();
  }
};

TEST_F(PromocaoProdutoTest, ANewPromotionHasNoRuleTheCompanyAndNow) {
  zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2031, 4, 5, 6, 7, 8)));
  sessao_->Empresa = 3;
  std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
  EXPECT_EQ(promocao->TipoRegra, TRegraPromocao::Nenhuma);
  // A new record takes the session's company, 3 here, and DataAlteracao from the overridden clock.
  EXPECT_EQ(promocao->Empresa, 3);
  EXPECT_EQ(promocao->DataAlteracao, zyl::EncodeDateTime(2031, 4, 5, 6, 7, 8));
}

TEST_F(PromocaoProdutoTest, ValidateNamesABackwardPeriodAndAZeroPrice) {
  // A start after the end and a zero cash price produce two errors. The period error comes first
  // with code 1, then the price error with code 0, joined by CRLF. Save throws that same text and
  // writes no row.
  std::unique_ptr<TPromocaoProduto> promocao = Promocao(10, 0, 10);
  promocao->Inicio = zyl::EncodeDate(2031, 3, 2);
  promocao->Termino = zyl::EncodeDate(2031, 3, 1);
  EXPECT_FALSE(promocao->Validate());
  EXPECT_EQ(promocao->GetErrors().GetText(), "A período invalido!\r\nValor da promoção inválido!");
  EXPECT_EQ(promocao->GetErrors().Get(0).Code, 1);
  EXPECT_EQ(promocao->GetErrors().Get(1).Code, 0);

  try {
    promocao->Save();
    FAIL() << "saved";
  } catch (const zyl::EValidationError& e) {
    EXPECT_STREQ(e.what(), "A período invalido!\r\nValor da promoção inválido!");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstProdutoPromocao").AsInteger(), 0);

  struct Caso {
    double vista, prazo;
    TDateTime inicio, termino;
    bool valida;
  };
  const TDateTime dia = zyl::EncodeDate(2031, 3, 31);
  // A zero deferred price fails too, and empty dates pass. A date-only Termino covers its whole
  // day, so a start at noon is valid. A Termino at 06:00 before a noon start is not. A start with
  // no end is invalid.
  const Caso casos[] = {
      {9, 0, {}, {}, false},
      {9, 10, {}, {}, true},
      {9, 10, dia, dia, true},
      // A start later that same day is still within a Termino without a time of day.
      {9, 10, dia + 0.5, dia, true},
      {9, 10, dia + 0.5, dia + 0.25, false},
      // Only a start: its end (none) lies before it.
      {9, 10, dia, {}, false},
  };
  for (const Caso& c : casos) {
    promocao->PrecoVista = c.vista;
    promocao->PrecoPrazo = c.prazo;
    promocao->Inicio = c.inicio;
    promocao->Termino = c.termino;
    EXPECT_EQ(promocao->Validate(), c.valida)
        << c.vista << " " << c.prazo << " " << c.inicio.Value() << " " << c.termino.Value();
  }
}

TEST_F(PromocaoProdutoTest, SavedTwiceIsOneRowAndOneEventEachTime) {
  // The counter receives each TEventoPromocaoAtualizada, and its callback checks the promotion is
  // for product 10.
  mardo::test::TContadorEventos<TEventoPromocaoAtualizada> eventos(
      [](TEventoPromocaoAtualizada& e) { EXPECT_EQ(e.Promocao->IdProduto, 10); });
  std::unique_ptr<TPromocaoProduto> promocao = Promocao(10);
  promocao->TipoRegra = TRegraPromocao::LevePague;
  promocao->Inicio = zyl::EncodeDate(2031, 3, 1);
  promocao->Termino = zyl::EncodeDateTime(2031, 3, 31, 18, 0, 0);
  promocao->Qtde = 3;
  promocao->Paga = 2;
  promocao->Limite = 9;
  promocao->Desconto = zyl::Currency::FromDouble(1.25);
  promocao->IdItemBeneficio = 44;
  promocao->QtdeItemBeneficio = 1;
  promocao->ClubeDesconto = true;
  promocao->Save();
  EXPECT_EQ(eventos.Quantidade, 1);
  promocao->PrecoVista = 8.75;
  // The second save updates the same row, so one row remains, but it still raises a second event.
  promocao->Save();
  EXPECT_EQ(eventos.Quantidade, 2);

  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstProdutoPromocao").AsInteger(), 1);
  // The rule is stored as its name text, and the club flag as 'S'. IdUsuario is expected to read
  // 7.
  EXPECT_EQ(Coluna("TipoRegra", 10), "LEVE_PAGUE");
  EXPECT_EQ(Coluna("ClubeDesconto", 10), "S");
  EXPECT_EQ(Coluna("IdUsuario", 10), "7");

  // A fresh read must return every field, including Termino's time of day and the updated cash
  // price.
  std::unique_ptr<TPromocaoProduto> lida = BuscarPromocao(10);
  ASSERT_NE(lida, nullptr);
  EXPECT_DOUBLE_EQ(lida->PrecoVista, 8.75);
  EXPECT_DOUBLE_EQ(lida->PrecoPrazo, 10);
  EXPECT_EQ(lida->TipoRegra, TRegraPromocao::LevePague);
  EXPECT_EQ(lida->Inicio, zyl::EncodeDate(2031, 3, 1));
  EXPECT_EQ(lida->Termino, zyl::EncodeDateTime(2031, 3, 31, 18, 0, 0));
  EXPECT_EQ(lida->Qtde, 3);
  EXPECT_EQ(lida->Paga, 2);
  EXPECT_EQ(lida->Limite, 9);
  EXPECT_EQ(lida->Desconto, zyl::Currency::FromDouble(1.25));
  EXPECT_EQ(lida->IdItemBeneficio, 44);
  EXPECT_EQ(lida->QtdeItemBeneficio, 1);
  EXPECT_TRUE(lida->ClubeDesconto);

  // Every field copied.
  std::unique_ptr<TPromocaoProduto> copia = zyl::NewRecord<TPromocaoProduto>();
  // Assign must copy every field into the new record, including the rule, the time of Termino and
  // the club flag.
  copia->Assign(*lida);
  EXPECT_EQ(copia->TipoRegra, TRegraPromocao::LevePague);
  EXPECT_EQ(copia->Termino, lida->Termino);
  EXPECT_EQ(copia->IdItemBeneficio, 44);
  EXPECT_TRUE(copia->ClubeDesconto);
}

TEST_F(PromocaoProdutoTest, ARuleStoredInLowerCaseReadsAsThatRule) {
  // A rule stored in lower case parses to its rule, and an unknown name such as 'CASHBACK' reads
  // as Nenhuma.
  Exec(
      "INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, PrecoPrazo, TipoRegra) VALUES "
      "(1, 10, 0, 5, 6, 'desconto_adicional')");
  Exec(
      "INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, PrecoPrazo, TipoRegra) VALUES "
      "(1, 11, 0, 5, 6, 'CASHBACK')");
  EXPECT_EQ(BuscarPromocao(10)->TipoRegra, TRegraPromocao::DescontoAdicional);
  EXPECT_EQ(BuscarPromocao(11)->TipoRegra, TRegraPromocao::Nenhuma);
}

TEST_F(PromocaoProdutoTest, AProductWithoutAPromotionInTheCompany) {
  // The only row belongs to company 2, while the session's company is 1. Carregar throws
  // ERecordNotFound naming the product, and both lookups return nullptr.
  Exec("INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, PrecoPrazo) VALUES (2, 10, 0, 5, 6)");
  std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
  try {
    promocao->Carregar(10);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Promoção para o produto 10 não encontrada!");
  }
  EXPECT_EQ(BuscarPromocao(10), nullptr);
  EXPECT_EQ(LocalizarPromocao(10), nullptr);
}

TEST_F(PromocaoProdutoTest, TheItemsFinderCanBeReplacedAndPutBack) {
  // The saved row has cash price 9.5, while the replacement finder answers 1. After the finder is
  // removed, the lookup reads the database again. The call count stays at 1, showing the removed
  // finder is not called.
  Promocao(10)->Save();
  int chamadas = 0;
  SetBuscaPromocao([&](int32_t idProduto) {
    ++chamadas;
    std::unique_ptr<TPromocaoProduto> fixa = Promocao(idProduto, 1, 2);
    return fixa;
  });
  std::unique_ptr<TPromocaoProduto> trocada = LocalizarPromocao(10);
  ASSERT_NE(trocada, nullptr);
  EXPECT_DOUBLE_EQ(trocada->PrecoVista, 1);
  EXPECT_EQ(chamadas, 1);

  SetBuscaPromocao(nullptr);
  std::unique_ptr<TPromocaoProduto> padrao = LocalizarPromocao(10);
  ASSERT_NE(padrao, nullptr);
  EXPECT_DOUBLE_EQ(padrao->PrecoVista, 9.5);
  EXPECT_EQ(chamadas, 1);
}

// Several products at once answer as one by one: the company's rows only, a product's first row when it has
// two origins, and the installed finder asked once per product when there is one.
TEST_F(PromocaoProdutoTest, SeveralProductsAtOnceAnswerAsOneByOne) {
  // Product 10 has two origins, at 9.5 and 7. Product 11 exists only in company 2. The ids list
  // repeats 10 and includes 13, which has no row.
  for (const char* linha : {"1, 10, 0, 9.5", "1, 10, 1, 7", "2, 11, 0, 8", "1, 12, 0, 6"})
    Exec(std::string("INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, PrecoPrazo) VALUES (") +
         linha + ", 10)");
  const std::vector<int32_t> ids{10, 11, 12, 10, 13};
  std::unordered_map<int32_t, std::unique_ptr<TPromocaoProduto>> promocoes = LocalizarPromocoes(ids);
  // Only 10 and 12 come back, and each matches the single lookup, which takes the product's first
  // row.
  ASSERT_EQ(promocoes.size(), 2u);
  for (int32_t id : {10, 12}) {
    ASSERT_TRUE(promocoes.contains(id)) << id;
    EXPECT_EQ(promocoes[id]->PrecoVista, LocalizarPromocao(id)->PrecoVista) << id;
    EXPECT_EQ(promocoes[id]->State, zyl::TActiveRecord::StatePersisted);
  }

  std::vector<int32_t> perguntados;
  // An installed finder replaces the database entirely. It is asked once per distinct id in
  // first-seen order, so the repeated 10 is not asked again. Only 13's answer is kept.
  SetBuscaPromocao([&](int32_t idProduto) {
    perguntados.push_back(idProduto);
    return idProduto == 13 ? Promocao(idProduto, 1, 2) : nullptr;
  });
  promocoes = LocalizarPromocoes(ids);
  EXPECT_EQ(perguntados, (std::vector<int32_t>{10, 11, 12, 13}));
  ASSERT_EQ(promocoes.size(), 1u);
  EXPECT_DOUBLE_EQ(promocoes.at(13)->PrecoVista, 1);
}

// In force by the server's clock: the test stops the local clock, so the server's time stays where it was
// measured, and writes every date relative to the server's today.
class PromocaoVigenteTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // relogio_ and parado_ are initialised when the fixture is constructed, before SetUp runs. The
    // local clock is therefore already stopped when ServerNow is measured.
    zyl::ResetServerNow();
    agora_ = zyl::ServerNow();
  }
  void TearDown() override {
    // Resetting again drops the measured server time so the next test measures its own.
    zyl::ResetServerNow();
    SessaoTest::TearDown();
  }

  std::shared_ptr<zyl::TFixedClock> relogio_ =
      std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2020, 1, 2, 3, 4, 5));
  zyl::TClockOverride parado_{relogio_};
  TDateTime agora_;
};

TEST_F(PromocaoVigenteTest, InForceFromInicioToTheEndOfTermino) {
  const TDateTime hoje = zyl::DateOf(agora_);
  struct Caso {
    const char* nome;
    TDateTime inicio, termino;
    bool vigente;
  };
  // A missing Inicio does not block a promotion, but a missing Termino does. A date-only Termino
  // lasts through its day. A Termino with a time is compared with now: 1/24 and 1/1440 of a day
  // are one hour and one minute.
  const Caso casos[] = {
      {"both empty", {}, {}, false},
      {"only Inicio", hoje - 10, {}, false},
      {"only Termino, still ahead", {}, hoje + 1, true},
      {"its last day", hoje - 10, hoje, true},
      {"ended yesterday", hoje - 10, hoje - 1, false},
      {"starts today", hoje, hoje + 5, true},
      {"starts tomorrow", hoje + 1, hoje + 5, false},
      {"ends later today", hoje - 1, agora_ + 1.0 / 24, true},
      {"ended a minute ago", hoje - 1, agora_ - 1.0 / 1440, false},
  };
  // One record is reused, and only its dates change between cases.
  std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
  for (const Caso& c : casos) {
    promocao->Inicio = c.inicio;
    promocao->Termino = c.termino;
    EXPECT_EQ(promocao->EstaVigente(), c.vigente) << c.nome;
  }
}

}  // namespace
}  // namespace vexa
