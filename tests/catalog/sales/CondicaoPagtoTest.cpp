/*
 * Tests the payment condition record and its instalment rows in TVdaCondicao and
 * TVdaCondicaoParcela. It first checks the mapping between payment-form names and numbers without
 * a database. The fixture then empties both tables before each test, its helpers insert rows
 * directly, and Parcelado builds an unsaved instalment condition. The tests cover defaults,
 * validation of instalment shares before any write, the read-back of stored fields, how a
 * condition's kind governs its instalments, deletion, and how a save refreshes the other copies of
 * a condition loaded on the same thread.
 */
#include "catalog/sales/CondicaoPagto.h"

#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

TEST(CondicaoPagtoFormasTest, PaymentFormNames) {
  struct Case {
    const char* texto;
    uint8_t forma;
  };
  const Case cases[] = {
      {"DINHEIRO", 0}, {"CREDIARIO", 1}, {"CARTAO", 2}, {"CHEQUE", 3},
      {"CONVENIO", 4}, {"PIX", 5},       {"pix", 0},  // the whole text in its case
      {" PIX", 0},     {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToTipoCondicaoPagto(c.texto), c.forma) << c.texto;
  // Forms 0 to 5 survive a round trip; 6, which is out of range, is written as "DINHEIRO".
  for (uint8_t forma = 0; forma <= 5; ++forma) EXPECT_EQ(StrToTipoCondicaoPagto(TipoCondicaoPagtoToStr(forma)), forma);
  EXPECT_EQ(TipoCondicaoPagtoToStr(6), "DINHEIRO");
}

class CondicaoPagtoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TVdaCondicaoParcela", "TVdaCondicao"});
  }

  static void InserirCondicao(int id, int tipo, int qtdeParcela, const char* descricao = "COND") {
    Exec("INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, QtdeParcela) VALUES (" + std::to_string(id) + ", '" +
         descricao + "', " + std::to_string(tipo) + ", " + std::to_string(qtdeParcela) + ")");
  }
  static void InserirParcela(int id, int parcela, int dia, double rateio) {
    Exec("INSERT INTO TVdaCondicaoParcela (IdCondicao, Parcela, Dia, Rateio) VALUES (" + std::to_string(id) + ", " +
         std::to_string(parcela) + ", " + std::to_string(dia) + ", " + std::to_string(rateio) + ")");
  }
  static int Linhas(const std::string& tabela) { return Scalar("SELECT COUNT(*) FROM " + tabela).AsInteger(); }

  // Instalment n gets the given share and day 30·n, so {40, 60} becomes (1, 40, 30) and (2, 60,
  // 60), in the order parcel number, share, day.
  static std::unique_ptr<TCondicaoPagto> Parcelado(const std::vector<double>& rateios, int qtdeParcela) {
    auto condicao = zyl::NewRecord<TCondicaoPagto>();
    condicao->Descricao = "30/60/90";
    condicao->Tipo = kCondicaoParcelado;
    condicao->QtdeParcela = qtdeParcela;
    int numero = 0;
    for (double rateio : rateios) condicao->Parcelas.push_back({++numero, rateio, 30 * numero});
    return condicao;
  }
};

TEST_F(CondicaoPagtoTest, CreateLimparAndIdZero) {
  auto condicao = zyl::NewRecord<TCondicaoPagto>();
  EXPECT_EQ(condicao->DiaSemana, 0);
  EXPECT_TRUE(condicao->Ativa);
  EXPECT_FALSE(condicao->Boleto);
  condicao->Descricao = "X";
  condicao->Parcelas.push_back({});
  condicao->Limpar();
  // A new record starts with DiaSemana 0, but Limpar sets it to 2 and QtdeParcela to 1.
  EXPECT_EQ(condicao->DiaSemana, 2);
  EXPECT_EQ(condicao->QtdeParcela, 1);
  EXPECT_EQ(condicao->Descricao, "");
  EXPECT_TRUE(condicao->Parcelas.empty());

  // No row 0 exists, yet the lookup returns a cleared record with Limpar's defaults, while the
  // missing id 99 returns nothing.
  auto zero = TCondicaoPagto::BuscarPorId(0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->DiaSemana, 2);
  EXPECT_EQ(zero->QtdeParcela, 1);
  EXPECT_FALSE(TCondicaoPagto::BuscarPorId(99));

  auto ausente = zyl::NewRecord<TCondicaoPagto>();
  try {
    ausente->Load(99);
    FAIL() << "loaded a missing condition";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Condição de pagamento para o código (99) não foi encontrada");
  }
  // A failed Load still leaves the requested id on the record.
  EXPECT_EQ(ausente->IdCondicao, 99);
}

TEST_F(CondicaoPagtoTest, InstalmentTablesThatDoNotAddUpAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* nome;
    std::vector<double> rateios;
    int qtdeParcela;
    const char* erro;  // null: saved
  };
  const Case cases[] = {
      {"thirds", {33.33, 33.33, 33.34}, 3, nullptr},
      // Each share counts rounded to two decimals: these add up to 100 only unrounded.
      {"shares to two decimals", {33.334, 33.333, 33.333}, 3, "Total de rateio não confere em 100% !!!. Verifique !!!"},
      {"short of 100", {33.33, 33.33, 33.33}, 3, "Total de rateio não confere em 100% !!!. Verifique !!!"},
      {"over 100", {50, 50.01}, 2, "Total de rateio não confere em 100% !!!. Verifique !!!"},
      // The count is told first, though the shares add up.
      {"fewer than declared", {50, 50}, 3, "A quantidade de parcelas não confere com o total informado."},
      {"none", {}, 1, "A quantidade de parcelas não confere com o total informado."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    // The tables are emptied for each case, so the row counts below start from zero.
    Limpar({"TVdaCondicaoParcela", "TVdaCondicao"});
    auto condicao = Parcelado(c.rateios, c.qtdeParcela);
    if (!c.erro) {
      EXPECT_TRUE(condicao->Save());
      EXPECT_EQ(Linhas("TVdaCondicao"), 1);
      EXPECT_EQ(Linhas("TVdaCondicaoParcela"), static_cast<int>(c.rateios.size()));
      continue;
    }
    try {
      condicao->Save();
      ADD_FAILURE() << "saved";
    } catch (const ECondicaoPagtoInvalida& e) {
      EXPECT_STREQ(e.what(), c.erro);
    }
    EXPECT_EQ(Linhas("TVdaCondicao"), 0);
    EXPECT_EQ(Linhas("TVdaCondicaoParcela"), 0);
    // Validation fails before an id is assigned, so the record keeps id 0.
    EXPECT_EQ(condicao->IdCondicao, 0);
  }

  // A stored condition changed into one that does not add up keeps what it had.
  InserirCondicao(5, kCondicaoParcelado, 2, "ANTES");
  InserirParcela(5, 1, 30, 50);
  InserirParcela(5, 2, 60, 50);
  auto gravada = TCondicaoPagto::BuscarPorId(5);
  gravada->Descricao = "DEPOIS";
  // Dropping the second instalment leaves one share of 50 against two declared, so the save is
  // refused and neither the header nor its instalment rows change.
  gravada->Parcelas.pop_back();
  EXPECT_THROW(gravada->Save(), ECondicaoPagtoInvalida);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TVdaCondicao WHERE IdCondicao = 5").AsString(), "ANTES");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TVdaCondicaoParcela WHERE IdCondicao = 5").AsInteger(), 2);
}

TEST_F(CondicaoPagtoTest, SavedConditionReadsBack) {
  auto condicao = Parcelado({40, 60}, 2);
  condicao->FormaPrincipal = 5;
  condicao->ComEntrada = true;
  condicao->EntradaMinima = 10;
  condicao->DescontoMaximo = 7.5;
  condicao->SistemaPrice = true;
  condicao->DataPartida = zyl::EncodeDate(2025, 3, 10);
  condicao->DiaSemana = 6;
  condicao->Save();
  const std::string where = " FROM TVdaCondicao WHERE IdCondicao = " + std::to_string(condicao->IdCondicao);
  // The kind and the main payment form are stored as their names, "PARCELADO" and "PIX" for form
  // 5.
  EXPECT_EQ(Scalar("SELECT TipoForma" + where).AsString(), "PARCELADO");
  EXPECT_EQ(Scalar("SELECT FormaPrincipal" + where).AsString(), "PIX");
  EXPECT_EQ(Scalar("SELECT Usuario" + where).AsString(), "Caixa Sete");

  auto lida = TCondicaoPagto::BuscarPorId(condicao->IdCondicao);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->Tipo, kCondicaoParcelado);
  EXPECT_EQ(lida->FormaPrincipal, 5);
  EXPECT_TRUE(lida->ComEntrada);
  EXPECT_EQ(lida->EntradaMinima, 10);
  EXPECT_EQ(lida->DescontoMaximo, 7.5);
  EXPECT_TRUE(lida->SistemaPrice);
  EXPECT_EQ(lida->DataPartida, zyl::EncodeDate(2025, 3, 10));
  EXPECT_EQ(lida->DiaSemana, 6);
  EXPECT_EQ(lida->QtdeParcela, 2);
  ASSERT_EQ(lida->Parcelas.size(), 2u);
  EXPECT_EQ(lida->Parcelas[1].Parcela, 2);
  EXPECT_EQ(lida->Parcelas[1].Dia, 60);
  EXPECT_EQ(lida->Parcelas[1].Rateio, 60);
  // The change stamp ends with the session user and has text before it.
  EXPECT_TRUE(lida->UltimaAlteracao.ends_with(" Caixa Sete")) << lida->UltimaAlteracao;
  EXPECT_GT(lida->UltimaAlteracao.size(), std::string(" Caixa Sete").size());
}

TEST_F(CondicaoPagtoTest, InstalmentRowsFollowTheKind) {
  // Kind 0 has no instalments, whatever is stored.
  InserirCondicao(1, kCondicaoAVista, 5);
  InserirParcela(1, 1, 30, 100);
  auto avista = TCondicaoPagto::BuscarPorId(1);
  EXPECT_EQ(avista->QtdeParcela, 0);
  EXPECT_TRUE(avista->Parcelas.empty());

  // Saved as monthly, a condition loses the rows it had.
  InserirCondicao(2, kCondicaoParcelado, 2);
  // The rows are inserted out of order and read back sorted by parcel number.
  InserirParcela(2, 2, 60, 50);
  InserirParcela(2, 1, 30, 50);
  auto mensal = TCondicaoPagto::BuscarPorId(2);
  ASSERT_EQ(mensal->Parcelas.size(), 2u);
  EXPECT_EQ(mensal->Parcelas[0].Parcela, 1);
  // Saving the condition as monthly deletes its stored instalment rows.
  mensal->Tipo = kCondicaoMensal;
  mensal->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TVdaCondicaoParcela WHERE IdCondicao = 2").AsInteger(), 0);

  // Periodic instalments keep their periods; no share test applies.
  auto periodica = zyl::NewRecord<TCondicaoPagto>();
  periodica->Tipo = kCondicaoPeriodico;
  // Two periodic rows are saved against a declared count of 9, since neither the count nor the
  // shares are checked for this kind.
  periodica->QtdeParcela = 9;
  // The fields are, in order, parcel number, share, day, due day, from-day and to-day.
  periodica->Parcelas = {{1, 0, 0, 10, 1, 15}, {2, 0, 0, 25, 16, 31}};
  periodica->Save();
  auto lida = TCondicaoPagto::BuscarPorId(periodica->IdCondicao);
  ASSERT_EQ(lida->Parcelas.size(), 2u);
  EXPECT_EQ(lida->Parcelas[1].DoDia, 16);
  EXPECT_EQ(lida->Parcelas[1].AoDia, 31);
  EXPECT_EQ(lida->Parcelas[1].VctoDia, 25);
  EXPECT_EQ(lida->Parcelas[1].Dia, 0);
}

TEST_F(CondicaoPagtoTest, MarkedForDeletionGoesWithItsInstalments) {
  InserirCondicao(3, kCondicaoParcelado, 1);
  InserirParcela(3, 1, 30, 100);
  auto condicao = TCondicaoPagto::BuscarPorId(3);
  // Deleting the condition also removes its instalment rows.
  condicao->State = zyl::TActiveRecord::StateDeleted;
  condicao->Save();
  EXPECT_EQ(Linhas("TVdaCondicao"), 0);
  EXPECT_EQ(Linhas("TVdaCondicaoParcela"), 0);
}

TEST_F(CondicaoPagtoTest, ASaveRefreshesTheOtherCopiesOfItsIdOnItsThread) {
  InserirCondicao(1, kCondicaoAVista, 1, "UM");
  InserirCondicao(2, kCondicaoAVista, 1, "DOIS");
  auto salva = TCondicaoPagto::BuscarPorId(1);
  auto copia = TCondicaoPagto::BuscarPorId(1);
  auto outra = TCondicaoPagto::BuscarPorId(2);

  // The latches make the second thread load its copy before the save and read it afterwards. That
  // copy still shows "UM", while the main thread's other copy of id 1 is refreshed, instalments
  // included, and the copy of id 2 is not touched.
  std::latch carregada(1), gravada(1);
  std::string descricaoNaOutraThread;
  std::thread thread([&] {
    auto daThread = TCondicaoPagto::BuscarPorId(1);
    carregada.count_down();
    gravada.wait();
    descricaoNaOutraThread = daThread->Descricao;
  });
  carregada.wait();

  salva->Descricao = "UM ALTERADA";
  salva->Tipo = kCondicaoParcelado;
  salva->QtdeParcela = 1;
  salva->Parcelas = {{1, 100, 30}};
  salva->Save();
  gravada.count_down();
  thread.join();

  EXPECT_EQ(copia->Descricao, "UM ALTERADA");
  ASSERT_EQ(copia->Parcelas.size(), 1u);
  EXPECT_EQ(copia->Parcelas[0].Dia, 30);
  EXPECT_EQ(copia->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(outra->Descricao, "DOIS");
  EXPECT_EQ(descricaoNaOutraThread, "UM");
}

}  // namespace
}  // namespace vexa
