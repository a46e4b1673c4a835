/*
 * Tests the register record (TRegistradora) and the financial period (TPeriodoFinanceiro) against
 * the database. RegistradoraTest covers per-company id numbering, save, update and delete, load
 * errors, validation, Assign, the retry in InserirComProximoId and an insert racing a second
 * connection. PeriodoTest adds a fixed clock of 10 May 2024 09:30 and registers 3 and 120. It
 * tests opening a period, the refused openings, the lookup of the period of the day, EstaAberto by
 * status and Assign.
 */
#include "finance/cash/PeriodoFinanceiro.h"
#include "finance/cash/Registradora.h"
#include "foundation/data/ProximoId.h"
#include "foundation/util/Clock.h"
#include "platform/fb/Client.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class RegistradoraTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TRegPeriodo", "TRegRegistradora"});
  }

  // Writes a register row straight into the table, so its id is fixed by hand rather than
  // assigned.
  static void InserirRegistradora(int empresa, int id, const std::string& descricao = "CAIXA") {
    Exec("INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (" + std::to_string(empresa) + ", " +
         std::to_string(id) + ", '" + descricao + "')");
  }

  // The register is new and unsaved; its company comes from the session (1 here), and Save assigns
  // the id.
  static std::unique_ptr<TRegistradora> NovaRegistradora(const std::string& descricao) {
    std::unique_ptr<TRegistradora> registradora = zyl::NewRecord<TRegistradora>();
    registradora->Descricao = descricao;
    return registradora;
  }
};

// Company 1 already has ids 1, 2 and 150, and the new register takes 3, so 150 does not push the
// numbering up; company 2's 40 is not counted.
TEST_F(RegistradoraTest, NewRegisterTakesTheNextIdBelowTheHandNumberedOnes) {
  for (int id : {1, 2, 150}) InserirRegistradora(1, id);
  InserirRegistradora(2, 40);  // another company's numbering
  std::unique_ptr<TRegistradora> registradora = NovaRegistradora("BALCAO");
  EXPECT_EQ(registradora->Empresa, 1);
  registradora->Save();
  EXPECT_EQ(registradora->IdRegistradora, 3);
  EXPECT_EQ(registradora->ToString(), "3-BALCAO");
  EXPECT_EQ(Scalar("SELECT Descricao FROM TRegRegistradora WHERE Empresa = 1 AND IdRegistradora = 3").AsString(),
            "BALCAO");

  // Saved again: the same row.
  registradora->Descricao = "BALCAO 2";
  registradora->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistradora WHERE Empresa = 1").AsInteger(), 4);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TRegRegistradora WHERE IdRegistradora = 3").AsString(), "BALCAO 2");

  // Marking the record deleted and saving removes row 3, which leaves three rows.
  registradora->State = zyl::TActiveRecord::StateDeleted;
  registradora->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistradora WHERE Empresa = 1").AsInteger(), 3);
}

TEST_F(RegistradoraTest, LoadValidateAndAssign) {
  // The 'S' flags of UsuarioExclusivo and PDV load as true.
  Exec(
      "INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao, UsuarioExclusivo, IdUsuarioPadrao, PDV) "
      "VALUES (1, 5, 'CAIXA 5', 'S', 9, 'S')");
  std::unique_ptr<TRegistradora> registradora = zyl::NewRecord<TRegistradora>();
  registradora->Load(5);
  EXPECT_EQ(registradora->Descricao, "CAIXA 5");
  EXPECT_TRUE(registradora->UsuarioExclusivo);
  EXPECT_EQ(registradora->IdUsuarioPadrao, 9);
  EXPECT_TRUE(registradora->PDV);

  try {
    // A missing id throws ERecordNotFound with this text, and the id is already 0 afterwards.
    registradora->Load(6);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Registradora 6 não encontrada !!! ");
  }
  EXPECT_EQ(registradora->IdRegistradora, 0);  // cleared before the lookup

  std::unique_ptr<TRegistradora> exclusiva = NovaRegistradora("EXCLUSIVA");
  // An exclusive register without a user fails validation in Save, and nothing is written: the
  // single row is still register 5.
  exclusiva->UsuarioExclusivo = true;
  try {
    exclusiva->Save();
    FAIL() << "no failure";
  } catch (const zyl::EValidationError& e) {
    EXPECT_STREQ(e.what(), "É obrigatório informar um usuário para registradora com Usuário Exclusivo");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistradora").AsInteger(), 1);

  // The session company is changed before the copy is created; Assign copies the register's fields
  // but keeps the copy's own company 3.
  sessao_->Empresa = 3;
  std::unique_ptr<TRegistradora> copia = zyl::NewRecord<TRegistradora>();
  registradora->Load(5);
  copia->Assign(*registradora);
  EXPECT_EQ(copia->Empresa, 3);  // the company is not copied
  EXPECT_EQ(copia->IdRegistradora, 5);
  EXPECT_EQ(copia->Descricao, "CAIXA 5");
  EXPECT_EQ(copia->IdUsuarioPadrao, 9);
}

TEST_F(RegistradoraTest, AnIdTakenMeanwhileIsRetriedWithTheNextOne) {
  InserirRegistradora(1, 3);
  // A stale maximum, as a second program that numbered at the same moment would leave it.
  std::vector<int64_t> tentados;
  // The first attempt is the value the first callable returns (3). That key exists, so 4 is tried
  // next, succeeds and is returned.
  const int64_t id = zyl::InserirComProximoId(
      [] { return int64_t{3}; },
      [&](int64_t tentativa) {
        tentados.push_back(tentativa);
        Exec("INSERT INTO TRegRegistradora (Empresa, IdRegistradora) VALUES (1, " + std::to_string(tentativa) + ")");
      });
  EXPECT_EQ(id, 4);
  EXPECT_EQ(tentados, (std::vector<int64_t>{3, 4}));

  // Other failures are not retried.
  int chamadas = 0;
  // A failure that is not a key clash, here a missing table, propagates as fb::Error after one
  // call and is not retried.
  EXPECT_THROW(zyl::InserirComProximoId([] { return int64_t{1}; },
                                        [&](int64_t) {
                                          ++chamadas;
                                          Exec("INSERT INTO TabelaQueNaoExiste (Id) VALUES (1)");
                                        }),
               fb::Error);
  EXPECT_EQ(chamadas, 1);
}

TEST_F(RegistradoraTest, ConcurrentNewRegistersGetDistinctIds) {
  InserirRegistradora(1, 1);
  // A second connection inserts register 2 and commits while this one is about to take MAX + 1 = 2.
  mardo::test::TInsercaoConcorrente outra(
      Path(), "INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 2, 'OUTRO')");
  std::unique_ptr<TRegistradora> registradora = NovaRegistradora("ESTE");
  registradora->Save();  // waits for the other insert, meets its key, takes 3
  // The other connection is finished only after Save returns; the table then holds ids 1, 2 and 3.
  outra.Terminar();
  EXPECT_EQ(registradora->IdRegistradora, 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegRegistradora").AsInteger(), 3);
}

class PeriodoTest : public RegistradoraTest {
protected:
  void SetUp() override {
    RegistradoraTest::SetUp();
    // The clock is fixed at 10 May 2024 09:30; registers 3 and 120 exist for the periods.
    clock_ = std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2024, 5, 10, 9, 30, 0));
    override_ = std::make_unique<zyl::TClockOverride>(clock_);
    for (int id : {3, 120}) InserirRegistradora(1, id);
  }
  void TearDown() override {
    override_.reset();
    RegistradoraTest::TearDown();
  }

  static void InserirPeriodo(int id, int registradora, const std::string& data, int status) {
    Exec(
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, " +
        std::to_string(id) + ", " + std::to_string(registradora) + ", '" + data + "', '08:00:00', " +
        std::to_string(status) + ")");
  }

  // Counts every period row, for the checks that a refused opening writes nothing.
  static int64_t Periodos() { return Scalar("SELECT COUNT(*) FROM TRegPeriodo").AsInt64(); }

  std::shared_ptr<zyl::TFixedClock> clock_;
  std::unique_ptr<zyl::TClockOverride> override_;
};

TEST_F(PeriodoTest, OpenByTheSessionUserNowWithTheNextId) {
  // Closed period 4 belongs to register 120, yet it still makes the next period id 5, so numbering
  // spans all registers.
  InserirPeriodo(4, 120, "01.05.2024", 2);
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  EXPECT_EQ(periodo->Status, TPeriodoFinanceiro::StatusNovo);
  EXPECT_FALSE(periodo->EstaAberto());
  periodo->SetIdRegistradora(3);
  periodo->IdUsuarioPeriodo = 7;
  // 60000 moves the clock from 09:30 to 09:31, as the expected opening date shows.
  clock_->Advance(60000);

  // Opening with user 0 and an empty date gives opener 7 and the current time 09:31.
  ASSERT_TRUE(periodo->Abrir(0, zyl::TDateTime()));
  EXPECT_EQ(periodo->IdPeriodo, 5);
  EXPECT_EQ(periodo->Abertura.IdUsuario, 7);
  EXPECT_EQ(periodo->Abertura.Data, zyl::EncodeDateTime(2024, 5, 10, 9, 31, 0));
  EXPECT_TRUE(periodo->EstaAberto());

  std::unique_ptr<TPeriodoFinanceiro> lido = zyl::NewRecord<TPeriodoFinanceiro>();
  lido->Load(5);
  EXPECT_EQ(lido->IdRegistradora, 3);
  EXPECT_EQ(lido->Status, TPeriodoFinanceiro::StatusAberto);
  EXPECT_EQ(lido->Abertura.Data, zyl::EncodeDateTime(2024, 5, 10, 9, 31, 0));
  EXPECT_EQ(lido->Abertura.IdUsuario, 7);
  EXPECT_EQ(lido->IdUsuarioPeriodo, 7);
  EXPECT_EQ(lido->GetRegistradora().Descricao, "CAIXA");

  // A given user and date are taken as they are.
  std::unique_ptr<TPeriodoFinanceiro> outro = zyl::NewRecord<TPeriodoFinanceiro>();
  outro->SetIdRegistradora(120);
  // An explicit user 12 and a date of 9 May 18:00 are stored as given; this period takes id 6.
  ASSERT_TRUE(outro->Abrir(12, zyl::EncodeDateTime(2024, 5, 9, 18, 0, 0)));
  EXPECT_EQ(outro->IdPeriodo, 6);
  EXPECT_EQ(outro->Abertura.IdUsuario, 12);
}

TEST_F(PeriodoTest, RefusedOpeningsWriteNothing) {
  InserirPeriodo(1, 3, "12.05.2024", 2);
  InserirPeriodo(2, 120, "12.05.2024", 2);
  // Case 1: register 3 has closed period 1 dated 12 May. Case 2: register 0 with a future date
  // reports both errors joined by \r\n. Case 3: 11 May 00:00:01 is already a later day. Each
  // refusal returns false, keeps StatusNovo and leaves two rows.
  struct {
    int registradora;
    zyl::TDateTime data;
    std::string erros;
  } const casos[] = {
      {3, zyl::EncodeDate(2024, 5, 10),
       "Não foi possível abrir o período !!!\r\nExiste(m) período(s) fechado com data posterior à este. \r\n"
       "Período: 1 \r\nData: 12/05/2024 "},
      {0, zyl::EncodeDate(2024, 5, 11),
       "É necessário informar uma Registradora para o Período\r\n"
       "Não é permitido abrir períodos com data posterior a atual! Data do período: 11/05/2024 Data atual: "
       "10/05/2024"},
      {120, zyl::EncodeDateTime(2024, 5, 11, 0, 0, 1),
       "Não é permitido abrir períodos com data posterior a atual! Data do período: 11/05/2024 Data atual: "
       "10/05/2024"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.registradora);
    std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
    periodo->SetIdRegistradora(caso.registradora);
    EXPECT_FALSE(periodo->Abrir(0, caso.data));
    EXPECT_EQ(periodo->GetErrors().GetText(), caso.erros);
    EXPECT_EQ(periodo->Status, TPeriodoFinanceiro::StatusNovo);
    EXPECT_EQ(Periodos(), 2);
  }

  // The closed-period rule leaves registers from 100 on alone.
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  periodo->SetIdRegistradora(120);
  // Register 120 opens today even though it has closed period 2 dated 12 May, which case 3 did not
  // reach because of its future date.
  EXPECT_TRUE(periodo->Abrir(0, zyl::EncodeDate(2024, 5, 10)));
  EXPECT_EQ(Periodos(), 3);
}

TEST_F(PeriodoTest, PeriodOfTheDayLoadAndStatus) {
  InserirPeriodo(1, 3, "09.05.2024", 1);
  InserirPeriodo(2, 3, "10.05.2024", 2);
  InserirPeriodo(3, 120, "10.05.2024", 1);
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  // Period 2 is found although it is closed, because it is dated today; period 1 is yesterday's.
  ASSERT_TRUE(periodo->LocalizarPeriodoDoDia(3));  // closed, but of today
  EXPECT_EQ(periodo->IdPeriodo, 2);
  EXPECT_EQ(periodo->Status, TPeriodoFinanceiro::StatusFechado);
  EXPECT_FALSE(periodo->EstaAberto());
  // After midnight no period of register 3 is dated 11 May, so the lookup fails.
  clock_->Set(zyl::EncodeDateTime(2024, 5, 11, 0, 0, 0));
  EXPECT_FALSE(periodo->LocalizarPeriodoDoDia(3));

  try {
    periodo->Load(9);
    FAIL() << "no failure";
  } catch (const EPeriodoNaoEncontrado& e) {
    EXPECT_STREQ(e.what(), "Período 9 não encontrado!");
  }
  // Loading id 0 does not throw and leaves the id at 0.
  periodo->Load(0);
  EXPECT_EQ(periodo->IdPeriodo, 0);

  // Of the statuses 0, 1, 2 and 4, only 1 and 4 count as open.
  for (uint8_t status : {0, 1, 2, 4}) {
    periodo->Status = status;
    EXPECT_EQ(periodo->EstaAberto(), status == 1 || status == 4) << int(status);
  }

  // Assign copies the period with its register.
  periodo->Load(3);
  // Loads register 120 into the period before Assign, so the copy carries that register too.
  periodo->GetRegistradora();
  std::unique_ptr<TPeriodoFinanceiro> copia = zyl::NewRecord<TPeriodoFinanceiro>();
  copia->Assign(*periodo);
  EXPECT_EQ(copia->IdPeriodo, 3);
  EXPECT_EQ(copia->Abertura.Data, zyl::EncodeDateTime(2024, 5, 10, 8, 0, 0));
  EXPECT_EQ(copia->GetRegistradora().IdRegistradora, 120);
}

}  // namespace
}  // namespace vexa
