/*
 * Tests the per-customer special price list against a scratch database. The collection reads one
 * customer's entries for the session's company, and it labels subgroup entries with a suffix. It
 * skips a second read of the customer it already holds. Saving a new entry numbers it within its
 * company and steps past an id another connection took meanwhile. The fixture empties the three
 * tables and seeds two products and one subgroup. Each test inserts rows through InserirPreco,
 * then checks the collection, statement counts or stored columns.
 */
#include "orders/items/PrecoDiferenciado.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

class PrecoDiferenciadoTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Clearing every table first makes ids, counts and orderings depend only on what the test
    // itself inserts.
    Limpar({"TCliPrecoDiferenciado", "TEstProduto", "TEstSubGrupo"});
    Exec("INSERT INTO TEstProduto (IdProduto, Descricao) VALUES (10, 'ARROZ 5KG')");
    Exec("INSERT INTO TEstProduto (IdProduto, Descricao) VALUES (11, 'FEIJÃO 1KG')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, Descricao) VALUES (3, 'BEBIDAS')");
  }

  // The arguments are spliced into the SQL as text, so an absent produto or subgrupo is passed as
  // "NULL" and numbers as literals such as "9.90".
  static void InserirPreco(int empresa, int id, int cliente, const std::string& produto, const std::string& subgrupo,
                           const std::string& preco, const std::string& desconto) {
    Exec(
        "INSERT INTO TCliPrecoDiferenciado (Empresa, IdPreco, IdCliente, IdProduto, IdSubGrupo, Preco, "
        "Perc_desconto) VALUES (" +
        std::to_string(empresa) + ", " + std::to_string(id) + ", " + std::to_string(cliente) + ", " + produto + ", " +
        subgrupo + ", " + preco + ", " + desconto + ")");
  }
  static std::vector<std::string> Descricoes(const TPrecosDiferenciados& precos) {
    std::vector<std::string> descricoes;
    for (const TPrecoDiferenciado& preco : precos) descricoes.push_back(preco.Descricao);
    return descricoes;
  }
  // Two readings of this count show whether a call reached the database: an equal count means no
  // statement ran.
  static uint64_t Comandos() { return Main().StatementCount(); }
};

TEST_F(PrecoDiferenciadoTest, ACustomersEntriesInQueryOrderWithSubGroupsNamedSo) {
  InserirPreco(1, 1, 5, "10", "NULL", "9.90", "0");
  InserirPreco(1, 2, 5, "NULL", "3", "0", "7.5");
  InserirPreco(1, 3, 5, "11", "NULL", "6.25", "0");
  InserirPreco(1, 4, 6, "10", "NULL", "8", "0");  // another customer
  InserirPreco(2, 5, 5, "10", "NULL", "8", "0");  // another company

  // Only rows 1 to 3 are customer 5 in company 1, so three come back. Row 2 has only a subgroup,
  // and its description is the subgroup's name plus " (SUBGRUPO)".
  auto precos = zyl::NewCollection<TPrecosDiferenciados>(5);
  EXPECT_EQ(precos->IdCliente(), 5);
  ASSERT_EQ(precos->Count(), 3);
  EXPECT_EQ(Descricoes(*precos), (std::vector<std::string>{"ARROZ 5KG", "BEBIDAS (SUBGRUPO)", "FEIJÃO 1KG"}));

  const TPrecoDiferenciado& produto = precos->GetItem(0);
  EXPECT_EQ(produto.IdPreco, 1);
  EXPECT_EQ(produto.IdCliente, 5);
  EXPECT_EQ(produto.IdProduto, 10);
  // A NULL key column reads back as 0, here IdSubGrupo and at the subgroup entry IdProduto.
  EXPECT_EQ(produto.IdSubGrupo, 0);
  EXPECT_EQ(produto.Preco, Currency::FromDouble(9.90));
  EXPECT_EQ(produto.State, zyl::TActiveRecord::StatePersisted);
  const TPrecoDiferenciado& subgrupo = precos->GetItem(1);
  EXPECT_EQ(subgrupo.IdProduto, 0);
  EXPECT_EQ(subgrupo.IdSubGrupo, 3);
  EXPECT_DOUBLE_EQ(subgrupo.Desconto, 7.5);
}

TEST_F(PrecoDiferenciadoTest, TheSameCustomerIsReadOnce) {
  InserirPreco(1, 1, 5, "10", "NULL", "9.90", "0");
  InserirPreco(1, 2, 6, "11", "NULL", "4", "0");
  auto precos = zyl::NewCollection<TPrecosDiferenciados>(5);

  // The constructor already loaded customer 5, so loading the same customer again must run no
  // statement.
  uint64_t antes = Comandos();
  precos->Carregar(5);
  EXPECT_EQ(Comandos(), antes) << "the customer held is not read again";
  EXPECT_EQ(Descricoes(*precos), std::vector<std::string>{"ARROZ 5KG"});

  precos->Carregar(6);
  EXPECT_EQ(Descricoes(*precos), std::vector<std::string>{"FEIJÃO 1KG"});
  EXPECT_EQ(precos->IdCliente(), 6);

  // The same customer in another company is another list.
  sessao_->Empresa = 2;
  // After the company changes, customer 6 is read again even though the collection holds that
  // customer. Company 2 has no rows for customer 6, so the list is empty.
  antes = Comandos();
  precos->Carregar(6);
  EXPECT_GT(Comandos(), antes);
  EXPECT_EQ(precos->Count(), 0);
}

TEST_F(PrecoDiferenciadoTest, NewEntriesAreNumberedPerCompanyAndUpdatesStayInTheirCompany) {
  InserirPreco(1, 1, 5, "10", "NULL", "9.90", "0");
  InserirPreco(2, 1, 8, "10", "NULL", "7.00", "0");
  InserirPreco(2, 2, 8, "11", "NULL", "3.00", "0");

  // Company 1's next id is 2, though company 2 already holds it.
  auto novo = zyl::NewRecord<TPrecoDiferenciado>();
  // Company 1 holds only id 1, so this entry gets 2, although company 2 already uses 2. The unset
  // IdProduto is stored as NULL.
  novo->IdCliente = 5;
  novo->IdSubGrupo = 3;
  novo->Desconto = 12.5;
  novo->Save();
  EXPECT_EQ(novo->IdPreco, 2);
  EXPECT_EQ(Scalar("SELECT IdSubGrupo FROM TCliPrecoDiferenciado WHERE Empresa = 1 AND IdPreco = 2").AsInteger(), 3);
  EXPECT_TRUE(Scalar("SELECT IdProduto FROM TCliPrecoDiferenciado WHERE Empresa = 1 AND IdPreco = 2").IsNull());
  EXPECT_DOUBLE_EQ(
      Scalar("SELECT Perc_desconto FROM TCliPrecoDiferenciado WHERE Empresa = 1 AND IdPreco = 2").AsFloat(), 12.5);

  // Company 2 changes its entry 1; company 1's entry 1 keeps its price and customer.
  sessao_->Empresa = 2;
  // Customer 8's first entry in company 2 has IdPreco 1, the same id as company 1's row. Its save
  // must touch only the Empresa 2 row. The total of 4 is the three inserted rows plus the new one,
  // so no row was duplicated.
  auto precos = zyl::NewCollection<TPrecosDiferenciados>(8);
  TPrecoDiferenciado& preco = precos->GetItem(0);
  ASSERT_EQ(preco.IdPreco, 1);
  preco.Preco = Currency::FromInt(6);
  preco.Save();
  EXPECT_EQ(Scalar("SELECT Preco FROM TCliPrecoDiferenciado WHERE Empresa = 2 AND IdPreco = 1").AsFloat(), 6);
  EXPECT_EQ(Scalar("SELECT Preco FROM TCliPrecoDiferenciado WHERE Empresa = 1 AND IdPreco = 1").AsFloat(), 9.90);
  EXPECT_EQ(Scalar("SELECT IdCliente FROM TCliPrecoDiferenciado WHERE Empresa = 1 AND IdPreco = 1").AsInteger(), 5);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCliPrecoDiferenciado").AsInteger(), 4);
}

TEST_F(PrecoDiferenciadoTest, AnIdTakenMeanwhileGivesTheNextOne) {
  InserirPreco(1, 1, 5, "10", "NULL", "9.90", "0");
  // Another connection to the same database inserts company 1's id 2 while this test's save is in
  // progress. Terminar is called after the save to finish that connection.
  mardo::test::TInsercaoConcorrente outra(
      Path(), "INSERT INTO TCliPrecoDiferenciado (Empresa, IdPreco, IdCliente, IdProduto) VALUES (1, 2, 9, 11)");
  auto novo = zyl::NewRecord<TPrecoDiferenciado>();
  novo->IdCliente = 5;
  novo->IdProduto = 11;
  novo->Preco = Currency::FromInt(5);
  novo->Save();  // waits for the other insert, meets its key, takes 3
  outra.Terminar();
  // Id 2 was taken by customer 9, so the save moves on to 3, and row 3 holds this record's
  // customer 5.
  EXPECT_EQ(novo->IdPreco, 3);
  EXPECT_EQ(Scalar("SELECT IdCliente FROM TCliPrecoDiferenciado WHERE Empresa = 1 AND IdPreco = 3").AsInteger(), 5);
}

}  // namespace
}  // namespace vexa
