/*
 * Tests the active register (TRegistradoraAtiva), which holds one register and its current
 * financial period for the session. SetUp pins the clock to 10 May 2024 09:30, installs session
 * parameters for company 1 and user 7, and sets the register parameters in memory before it
 * creates the record. The tests load the default register and find or open the period of the day
 * through it, and check the refusals. They also check the reloads driven by the event bus, the
 * copy made by SetPeriodo, the notice sent when the main window is ready, and SetPeriodo racing a
 * reload. TearDown undoes SetUp in reverse order.
 */
#include "finance/cash/RegistradoraAtiva.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Notifier.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using zyl::TParametroEnum;

// Joins each notice into "title: text" so a test can compare the whole list of notices received
// with one expectation.
class TNotificacoes : public zyl::INotifier {
public:
  void Notificar(const std::string& titulo, const std::string& texto) override {
    Recebidas.push_back(titulo + ": " + texto);
  }
  std::vector<std::string> Recebidas;
};

class RegistradoraAtivaTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TRegPeriodo", "TRegRegistradora"});
    // Register 3 has no exclusive user and register 4 is exclusive with default user 21; the
    // default-register tests pick between them through RegRegistradoraPadrao.
    Exec("INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 3, 'CAIXA 3')");
    Exec(
        "INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao, UsuarioExclusivo, IdUsuarioPadrao) "
        "VALUES (1, 4, 'CAIXA 4', 'S', 21)");
    // A fixed clock makes "today" and every opening date deterministic; the override stays in
    // force until TearDown resets it.
    clock_ = std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2024, 5, 10, 9, 30, 0));
    override_ = std::make_unique<zyl::TClockOverride>(clock_);
    // The tests below expect company 1 and opening user 7 to come from these session parameters.
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "ESTACAO-TESTE"));
    Parametro(TParametroEnum::RegCentralizada, false);
    Parametro(TParametroEnum::RegRegistradoraPadrao, 3);
    Parametro(TParametroEnum::RegPeriodoSeleciona, true);
    Parametro(TParametroEnum::RegPeriodoAbre, true);
    // Created last, after the clock override exists, so its empty period takes the fixed 09:30 as
    // its opening date.
    registradora_ = zyl::NewRecord<TRegistradoraAtiva>();
  }
  // Releases the record first, then the session parameters and then the clock, the reverse of
  // SetUp, so the record never outlives the globals it was built with.
  void TearDown() override {
    registradora_.reset();
    zyl::SetParametrosSessao(nullptr);
    override_.reset();
    SessaoTest::TearDown();
  }

  // In memory only: nothing of the test reaches TGerParametros.
  static void Parametro(TParametroEnum numero, const zyl::Variant& valor) { zyl::Parametro(numero)->SetValor(valor); }

  // The date goes in as dd.mm.yyyy text and the opening time is always 08:00:00; the status is
  // written as given.
  static void InserirPeriodo(int id, int registradora, const std::string& data, int status) {
    Exec(
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, " +
        std::to_string(id) + ", " + std::to_string(registradora) + ", '" + data + "', '08:00:00', " +
        std::to_string(status) + ")");
  }

  std::shared_ptr<zyl::TFixedClock> clock_;
  std::unique_ptr<zyl::TClockOverride> override_;
  std::unique_ptr<TRegistradoraAtiva> registradora_;
};

// Before any load there is no register and no period, and the opening date is the clock's current
// time.
TEST_F(RegistradoraAtivaTest, StartsWithoutRegisterAndWithAnEmptyPeriodOfNow) {
  EXPECT_EQ(registradora_->GetIdRegistradora(), 0);
  EXPECT_EQ(registradora_->GetIdPeriodo(), 0);
  EXPECT_EQ(registradora_->GetDataAbertura(), zyl::EncodeDateTime(2024, 5, 10, 9, 30, 0));
  EXPECT_EQ(registradora_->Empresa, 1);
}

TEST_F(RegistradoraAtivaTest, DefaultRegisterOpensThePeriodOfTheDay) {
  int avisos = 0;
  // The callback receives the active register itself, which is checked by its address.
  registradora_->OnPeriodoAtualizado = [&](zyl::TActiveRecord& quem) {
    ++avisos;
    EXPECT_EQ(&quem, registradora_.get());
  };
  // With default register 3 and opening allowed on an empty table, this opens period 1 and fires
  // the callback once; both the opener and the period user are session user 7.
  registradora_->CarregarRegistradoraPadrao();
  EXPECT_EQ(registradora_->GetIdRegistradora(), 3);
  EXPECT_EQ(registradora_->GetIdPeriodo(), 1);
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(Scalar("SELECT AberturaIdUsuario FROM TRegPeriodo WHERE IdPeriodo = 1").AsInteger(), 7);
  EXPECT_EQ(Scalar("SELECT IdUsuarioPeriodo FROM TRegPeriodo WHERE IdPeriodo = 1").AsInteger(), 7);

  // The next time the period of the day is found, not opened again.
  std::unique_ptr<TRegistradoraAtiva> outra = zyl::NewRecord<TRegistradoraAtiva>();
  // A second instance finds today's period 1 instead of opening another, so the table still has
  // one row.
  outra->CarregarRegistradoraPadrao();
  EXPECT_EQ(outra->GetIdPeriodo(), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegPeriodo").AsInteger(), 1);
}

// For exclusive register 4 the period belongs to its default user 21, but the opening is still
// recorded under session user 7.
TEST_F(RegistradoraAtivaTest, ExclusiveUsersRegisterOpensInThatUsersName) {
  Parametro(TParametroEnum::RegRegistradoraPadrao, 4);
  registradora_->CarregarRegistradoraPadrao();
  EXPECT_EQ(Scalar("SELECT IdUsuarioPeriodo FROM TRegPeriodo WHERE IdPeriodo = 1").AsInteger(), 21);
  EXPECT_EQ(Scalar("SELECT AberturaIdUsuario FROM TRegPeriodo WHERE IdPeriodo = 1").AsInteger(), 7);
}

TEST_F(RegistradoraAtivaTest, DefaultRegisterFailures) {
  // Each case sets the centralised flag and the default id; an empty expected text means no
  // exception. In every case no period becomes current and no row is written.
  struct {
    bool centralizada;
    int padrao;
    std::string erro;
  } const casos[] = {
      {false, 0, "Registradora padrão não definida nos parâmetros"},
      {false, 99, "Registradora não localizada ou sem usuário exclusivo no cadastro"},
      {true, 0, ""},  // centralised registers: nothing to do
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.padrao);
    Parametro(TParametroEnum::RegCentralizada, caso.centralizada);
    Parametro(TParametroEnum::RegRegistradoraPadrao, caso.padrao);
    std::string erro;
    try {
      registradora_->CarregarRegistradoraPadrao();
    } catch (const ErroRegistradora& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, caso.erro);
    EXPECT_EQ(registradora_->GetIdPeriodo(), 0);
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegPeriodo").AsInteger(), 0);
}

TEST_F(RegistradoraAtivaTest, PeriodOfTheDayWithoutOpeningOrRefused) {
  registradora_->Load(3);
  Parametro(TParametroEnum::RegPeriodoAbre, false);
  registradora_->SelecionarPeriodoDoDia();
  EXPECT_EQ(registradora_->GetIdPeriodo(), 0);

  // A closed period after today refuses the opening with its reasons; nothing is written.
  InserirPeriodo(8, 3, "12.05.2024", 2);
  Parametro(TParametroEnum::RegPeriodoAbre, true);
  try {
    registradora_->SelecionarPeriodoDoDia();
    FAIL() << "no failure";
  } catch (const zyl::ZylException& e) {
    // The message lists each blocking period's id and its date as dd/mm/yyyy, separated by \r\n.
    EXPECT_STREQ(e.what(),
                 "Não foi possível abrir o período !!!\r\nExiste(m) período(s) fechado com data posterior à este. "
                 "\r\nPeríodo: 8 \r\nData: 12/05/2024 ");
  }
  EXPECT_EQ(registradora_->GetIdPeriodo(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TRegPeriodo").AsInteger(), 1);
}

TEST_F(RegistradoraAtivaTest, AClosedPeriodOfTheDayIsNeverMadeCurrent) {
  // Period 5 is open from yesterday and period 6 is today's but closed.
  InserirPeriodo(5, 3, "09.05.2024", 1);
  InserirPeriodo(6, 3, "10.05.2024", 2);
  registradora_->Load(3);
  auto atual = zyl::NewRecord<TPeriodoFinanceiro>();
  atual->Load(5);
  registradora_->SetPeriodo(*atual);
  // Without opening, the current period stays.
  Parametro(TParametroEnum::RegPeriodoAbre, false);
  registradora_->SelecionarPeriodoDoDia();
  EXPECT_EQ(registradora_->GetIdPeriodo(), 5);
  // With it, a new period of the day is opened.
  Parametro(TParametroEnum::RegPeriodoAbre, true);
  registradora_->SelecionarPeriodoDoDia();
  // The new period gets an id above 6 and status 1; closed period 6 is passed over even though it
  // is dated today.
  EXPECT_GT(registradora_->GetIdPeriodo(), 6);
  EXPECT_EQ(Scalar("SELECT Status FROM TRegPeriodo WHERE IdPeriodo = " + std::to_string(registradora_->GetIdPeriodo()))
                .AsInteger(),
            1);
}

TEST_F(RegistradoraAtivaTest, PeriodFollowsItsClosingAndOtherPrograms) {
  InserirPeriodo(5, 3, "10.05.2024", 1);
  registradora_->Load(3);
  registradora_->SelecionarPeriodoDoDia();
  ASSERT_EQ(registradora_->GetIdPeriodo(), 5);
  std::vector<int> avisos;
  registradora_->OnPeriodoAtualizado = [&](zyl::TActiveRecord& periodo) {
    avisos.push_back(dynamic_cast<TPeriodoFinanceiro&>(periodo).Status);
  };

  // Another program closes the period: the bus's callback reloads it.
  Exec("UPDATE TRegPeriodo SET Status = 2 WHERE IdPeriodo = 5");
  // Only the event name kEventoPeriodoAtualizado triggers a reload, so after another name the copy
  // still shows the period as open.
  registradora_->EventoPeriodoAtualizado("OUTRO_EVENTO");
  std::unique_ptr<TPeriodoFinanceiro> copia = zyl::NewRecord<TPeriodoFinanceiro>();
  registradora_->CopiarPeriodo(*copia);
  EXPECT_EQ(copia->Status, TPeriodoFinanceiro::StatusAberto);
  registradora_->EventoPeriodoAtualizado(TRegistradoraAtiva::kEventoPeriodoAtualizado);
  registradora_->CopiarPeriodo(*copia);
  EXPECT_EQ(copia->Status, TPeriodoFinanceiro::StatusFechado);

  // The closing of this period, published in the process, reloads it and tells the listener.
  Exec("UPDATE TRegPeriodo SET Status = 4 WHERE IdPeriodo = 5");
  // The closing event carries period 5, the current one, so the period is reloaded and the
  // listener sees the new status 4.
  zyl::GetEventBus().Publish(std::make_unique<TEventoFechamentoPeriodo>(*copia));
  EXPECT_EQ(avisos, (std::vector<int>{4}));
  // Another period's closing changes nothing.
  copia->IdPeriodo = 6;
  zyl::GetEventBus().Publish(std::make_unique<TEventoFechamentoPeriodo>(*copia));
  EXPECT_EQ(avisos.size(), 1u);
}

TEST_F(RegistradoraAtivaTest, SetPeriodCopiesAndKeepsListening) {
  InserirPeriodo(5, 3, "10.05.2024", 1);
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  periodo->Load(5);
  registradora_->SetPeriodo(*periodo);
  // SetPeriodo copied the period, so changing the caller's object afterwards leaves the register's
  // id at 5.
  periodo->IdPeriodo = 99;  // the caller's object stays its own
  EXPECT_EQ(registradora_->GetIdPeriodo(), 5);
  // The opening date joins the row's AberturaData with its AberturaHora of 08:00.
  EXPECT_EQ(registradora_->GetDataAbertura(), zyl::EncodeDateTime(2024, 5, 10, 8, 0, 0));

  int avisos = 0;
  registradora_->OnPeriodoAtualizado = [&](zyl::TActiveRecord&) { ++avisos; };
  registradora_->RecarregarPeriodo();
  EXPECT_EQ(avisos, 1);
}

TEST_F(RegistradoraAtivaTest, MainWindowReadyReportsAMissingDefaultRegisterAsANotice) {
  auto notificacoes = std::make_shared<TNotificacoes>();
  zyl::SetNotifier(notificacoes);
  // With no default register, publishing the main-window event sends one notice titled
  // "Registradora".
  Parametro(TParametroEnum::RegRegistradoraPadrao, 0);
  zyl::GetEventBus().Publish(std::make_unique<TInterfacePrincipalInicializada>());
  EXPECT_EQ(notificacoes->Recebidas,
            (std::vector<std::string>{"Registradora: Registradora padrão não definida nos parâmetros"}));

  // The administrator works without a register.
  sessao_->Login = "ADMINISTRADOR";
  zyl::GetEventBus().Publish(std::make_unique<TInterfacePrincipalInicializada>());
  EXPECT_EQ(notificacoes->Recebidas.size(), 1u);
  zyl::SetNotifier(nullptr);
}

TEST_F(RegistradoraAtivaTest, RequestThreadsSwitchThePeriodWhileTheMainThreadReloadsIt) {
  InserirPeriodo(5, 3, "10.05.2024", 1);
  InserirPeriodo(6, 3, "10.05.2024", 1);
  registradora_->Load(3);
  registradora_->SelecionarPeriodoDoDia();
  std::atomic<bool> parar{false};
  std::atomic<int> falhas{0};
  std::vector<std::thread> threads;
  // Four workers use period 5 (even t) or 6 (odd t) and keep calling SetPeriodo and reading the
  // id. Any other id or any exception counts as a failure.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      try {
        std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
        periodo->Load(5 + t % 2);
        while (!parar) {
          registradora_->SetPeriodo(*periodo);
          const int id = registradora_->GetIdPeriodo();
          if (id != 5 && id != 6) ++falhas;
        }
      } catch (...) {
        ++falhas;
      }
    });
  }
  // The main thread reloads 20 times while the workers switch periods; stopping and joining come
  // before the count is checked.
  for (int i = 0; i < 20; ++i) registradora_->EventoPeriodoAtualizado(TRegistradoraAtiva::kEventoPeriodoAtualizado);
  parar = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(falhas, 0);
}

}  // namespace
}  // namespace vexa
