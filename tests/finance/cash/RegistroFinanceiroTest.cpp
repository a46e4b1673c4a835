/*
 * Tests TRegistroFinanceiro, the register entry record, against the database. The tests cover
 * which columns each entry kind writes and how re-saving a loaded entry replaces it with a new
 * row. They also check that an insert meeting a taken id retries with a pause, that the update
 * event reaches another connection only after commit, and that the registered financial services'
 * factory builds entries. Each test starts with entries, their lines, cheques, cheque movements
 * and postings cleared.
 */
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/OuvinteFirebird.h"
#include "tests/support/Pump.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class RegistroFinanceiroTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TRegRegistro", "TRegRegistroForma", "TRecChequeMovimento", "TRecCheque", "TCtaLancamento"});
  }

  // Counts the rows of a table that match a raw SQL condition, so callers pass column comparisons
  // as text.
  static int Contar(const std::string& tabela, const std::string& condicao) {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
  // Renders an entry as "kind|order|identifier|valid|value", with -1 standing for a null order or
  // identifier, so the absence of a column shows in the text.
  static std::string Linha(int idRegistro) {
    return Scalar(
               "SELECT TipoRegistro || '|' || COALESCE(IdPedido, -1) || '|' || COALESCE(Identificador, -1) || '|' || "
               "Valido || '|' || Valor FROM TRegRegistro WHERE Empresa = 1 AND IdRegistro = " +
               std::to_string(idRegistro))
        .AsString();
  }
};

TEST_F(RegistroFinanceiroTest, OrderKindsWriteTheOrderOthersTheIdentifierOnly) {
  // A sale kind writes its order and copies it into Identificador, so order 88 gives
  // "1|88|88|1|40.0000".
  auto venda = zyl::NewRecord<TRegistroFinanceiro>(kRegistroVenda);
  venda->IdPedido = 88;
  venda->Valor = zyl::Currency::FromInt(40);
  venda->Save();
  EXPECT_EQ(Linha(venda->IdRegistro), "1|88|88|1|40.0000");
  EXPECT_EQ(venda->Identificador, 88);
  EXPECT_GT(venda->GetData().Value(), 40000.0);  // Data and Hora come from the column defaults

  // The supply's value is never set, so its row shows 0.0000.
  auto suprimento = zyl::NewRecord<TRegistroFinanceiro>(kRegistroSuprimento);
  suprimento->IdPedido = 88;  // not an order kind: not written
  suprimento->Identificador = 12;
  suprimento->Save();
  EXPECT_EQ(Linha(suprimento->IdRegistro), "5|-1|12|1|0.0000");
  EXPECT_EQ(suprimento->ToString(), "Suprimento");

  // LocalizarPorId answers a missing id with null, while Load on the same id throws
  // ERecordNotFound carrying the entry's message.
  auto lido = TRegistroFinanceiro::LocalizarPorId(venda->IdRegistro);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->Identificador, 88);
  EXPECT_FALSE(lido->UsaRegistradora);  // period 0: the default cash box
  EXPECT_EQ(TRegistroFinanceiro::LocalizarPorId(9999), nullptr);
  auto ausente = zyl::NewRecord<TRegistroFinanceiro>();
  try {
    ausente->Load(9999);
    FAIL();
  } catch (const zyl::ERecordNotFound& erro) {
    EXPECT_NE(std::string(erro.what()).find("Registro Financeiro não existe!"), std::string::npos);
  }
}

TEST_F(RegistroFinanceiroTest, ReSavingDropsTheOldDependantsAndMarksTheOldRowInvalid) {
  // Entry 20 sits in period 3 and has one cheque movement, one cheque, one posting and one cash
  // line attached to it.
  Exec(
      "INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPeriodo, TipoRegistro, Valor, IdPedido, Identificador) "
      "VALUES (1, 20, 3, 1, 50, 7, 7)");
  for (const char* tabela : {"TRecChequeMovimento (Empresa, IdMovimento", "TRecCheque (Empresa, IdCheque",
                             "TCtaLancamento (Empresa, IdLancamento"})
    Exec(std::string("INSERT INTO ") + tabela + ", IdRegistro) VALUES (1, 1, 20)");
  Exec(
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor) "
      "VALUES (1, 900, 20, 50, 1, 1)");
  // Cheque 2 hangs on entry 21 and must survive the re-save of entry 20.
  Exec("INSERT INTO TRecCheque (Empresa, IdCheque, IdRegistro) VALUES (1, 2, 21)");  // another entry's

  auto registro = zyl::NewRecord<TRegistroFinanceiro>();
  registro->Load(20);
  // The entry's period is 3, not 0, so it is marked as using the register.
  EXPECT_TRUE(registro->UsaRegistradora);
  registro->Valor = zyl::Currency::FromInt(55);
  // Saving a loaded entry inserts a fresh row under a new id, deletes the old row's dependants and
  // leaves row 20 in place with Valido 0.
  registro->Save();

  EXPECT_NE(registro->IdRegistro, 20);
  for (const char* tabela : {"TRecChequeMovimento", "TRecCheque", "TRegRegistroForma", "TCtaLancamento"})
    EXPECT_EQ(Contar(tabela, "IdRegistro = 20"), 0) << tabela;
  EXPECT_EQ(Contar("TRecCheque", "IdRegistro = 21"), 1);
  EXPECT_EQ(Linha(20), "1|7|7|0|50.0000");
  EXPECT_EQ(Linha(registro->IdRegistro), "1|7|7|1|55.0000");
  // The lines it had were read before the delete and go with the new row.
  EXPECT_EQ(Contar("TRegRegistroForma", "IdRegistro = " + std::to_string(registro->IdRegistro) + " AND Valor = 50"), 1);
}

TEST_F(RegistroFinanceiroTest, AnInsertMeetingATakenIdRetriesWithAFreshOne) {
  // GEN_ID with step 0 reads the generator without advancing it, so this is the id the next save
  // will draw. If the generator stands at 10, row 11 is taken first, the save collides once,
  // pauses once and ends with id 12.
  const int proximo = Scalar("SELECT GEN_ID(TRegRegistro_Gen, 0) FROM RDB$DATABASE").AsInteger() + 1;
  Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro) VALUES (1, " + std::to_string(proximo) + ")");
  auto registro = zyl::NewRecord<TRegistroFinanceiro>(kRegistroSangria);
  int pausas = 0;
  registro->PausaEntreTentativas = [&] { ++pausas; };
  registro->Save();
  EXPECT_EQ(pausas, 1);
  EXPECT_EQ(registro->IdRegistro, proximo + 1);

  // Every id taken: the fourth failure passes on.
  const int depois = registro->IdRegistro + 1;
  // The next four ids are taken, so every attempt fails: four attempts with a pause between each
  // give three pauses, and the fourth failure reaches the caller.
  for (int id = depois; id < depois + 4; ++id)
    Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro) VALUES (1, " + std::to_string(id) + ")");
  auto outro = zyl::NewRecord<TRegistroFinanceiro>(kRegistroSangria);
  pausas = 0;
  outro->PausaEntreTentativas = [&] { ++pausas; };
  EXPECT_ANY_THROW(outro->Save());
  EXPECT_EQ(pausas, 3);
}

TEST_F(RegistroFinanceiroTest, OtherProgramsHearOfTheEntryOnlyAfterCommit) {
  // The listener runs on its own connection to the database file. Esquecer drops whatever was
  // heard before the test's transaction starts.
  mardo::test::TOuvinteFirebird ouvinte(Path(), {TRegistroFinanceiro::kEventoAtualizado});
  ASSERT_TRUE(ouvinte.Pronto());
  ouvinte.Esquecer();
  zyl::StartTransaction();
  auto registro = zyl::NewRecord<TRegistroFinanceiro>(kRegistroVenda);
  registro->Save();
  // Events are pumped for 300 ms while the transaction is still open; the listener must hear
  // nothing until Commit.
  mardo::test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(ouvinte.Recebidos.empty());
  zyl::Commit();
  EXPECT_TRUE(ouvinte.OuviuTodos());
}

TEST_F(RegistroFinanceiroTest, TheRegisteredFactoryMakesAnEntryOfTheKind) {
  // The real services are registered only long enough to create one entry, and the previous
  // services are restored before that entry is used.
  const TServicosFinanceiros anteriores = ServicosFinanceiros();
  RegistrarServicosFinanceiros();
  std::unique_ptr<IRegistroFinanceiro> registro = ServicosFinanceiros().CriarRegistroFinanceiro(3);
  ServicosFinanceiros() = anteriores;
  registro->SetValor(zyl::Currency::FromInt(9));
  registro->Save();
  // Kind 3 with no order and no identifier gives "3|-1|0|1|9.0000": the identifier is stored as 0,
  // not null.
  EXPECT_EQ(Linha(registro->GetIdRegistro()), "3|-1|0|1|9.0000");
  // The copy keeps both the id and the kind of its source.
  std::unique_ptr<IRegistroFinanceiro> copia = registro->Copiar();
  EXPECT_EQ(copia->GetIdRegistro(), registro->GetIdRegistro());
  EXPECT_EQ(copia->GetTipo(), 3);
}

}  // namespace
}  // namespace vexa
