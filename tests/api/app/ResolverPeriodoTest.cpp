// The cash register and period a payment is recorded in, chosen on registers and periods of the database,
// and the payment lock that serialises the choice.

#include "api/app/ResolverPeriodo.h"

#include "api/app/MardoTransaction.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/app/TravaPagamento.h"
#include "finance/cash/PeriodoFinanceiro.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace mardo {
namespace {

const char* const kLinhas =
    "INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF) VALUES (10, 'CUIABA', 5103403, 'MT');\n"
    "INSERT INTO TGerEmpresa (Codigo, NomeFantasia, IdCidade) VALUES (1, 'RESTAURANTE', 10);\n"
    "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario) VALUES (1, 'ADMIN', 'ADMIN');\n"
    "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario) VALUES (21, 'OPERADOR', 'OPERADOR');\n";

constexpr const char* kHoje = "10.05.2024";
constexpr const char* kOntem = "09.05.2024";

struct TRegistradoraLinha {
  int Id;
  int Situacao = 1;
  int UsuarioPadrao = 0;
};

struct TPeriodoLinha {
  int Id;
  int Registradora;
  const char* Data;
  int Status;
};

// A period the resolver opened.
struct TAbertura {
  int Registradora;
  int Usuario;
};

struct TCasoResolver {
  const char* Nome;
  std::vector<TRegistradoraLinha> Registradoras{};
  std::vector<TPeriodoLinha> Periodos{};
  int IdPeriodo = 0;       // named by the app
  int IdRegistradora = 0;  // named by the app
  int AtivaAntes = 0;      // the active register before, with this period
  int PeriodoAntes = 0;
  // Expected: the period resolved (the active register's then), or the failure.
  int Periodo = 0;
  std::string Erro{};
  int Ativa = 0;         // the active register afterwards
  int PeriodoAtivo = 0;  // its period after a failure
  std::vector<std::string> Log{};
  std::optional<TAbertura> Aberto{};
};

// The list of tests shows what the app named.
void PrintTo(const TCasoResolver& caso, std::ostream* os) {
  *os << "periodo " << caso.IdPeriodo << ", registradora " << caso.IdRegistradora;
}

class ResolverPeriodoTest : public test::AppDatabaseTest {
public:
  static void SetUpTestSuite() {
    SetUpDatabase(kLinhas);
    EnsureSession(1, "");
  }

protected:
  void SetUp() override {
    relogio_.emplace(std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2024, 5, 10, 9, 30, 0)));
    Exec("DELETE FROM TRegPeriodo");
    Exec("DELETE FROM TRegRegistradora");
    zyl::Parametro(zyl::TParametroEnum::RegRegistradoraPadrao)->SetValor(3);
    Ativar(0, 0);
    log_.emplace();
  }
  void TearDown() override {
    log_.reset();
    relogio_.reset();
  }

  static void Exec(const std::string& sql) { Main().ExecuteDirect(sql); }
  static int Inteiro(const std::string& sql) { return zyl::QueryScalar(sql).AsInteger(); }

  static void Inserir(const std::vector<TRegistradoraLinha>& registradoras,
                      const std::vector<TPeriodoLinha>& periodos) {
    for (const auto& r : registradoras)
      Exec(zyl::Format(
          "INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao, Situacao, IdUsuarioPadrao) VALUES "
          "(1, %d, 'CAIXA %d', %d, %d)",
          r.Id, r.Id, r.Situacao, r.UsuarioPadrao));
    for (const auto& p : periodos)
      Exec(zyl::Format(
          "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
          "(1, %d, %d, '%s', '08:00:00', %d)",
          p.Id, p.Registradora, p.Data, p.Status));
  }

  static vexa::TRegistradoraAtiva& Ativa() { return *SessaoAtivaMardoAPI()->Registradora(); }

  // The active register set by hand (0: none), with that period (0: none).
  static void Ativar(int registradora, int periodo) {
    TTravaPagamento trava;
    std::unique_ptr<vexa::TPeriodoFinanceiro> copia = zyl::NewRecord<vexa::TPeriodoFinanceiro>();
    if (periodo > 0) copia->Load(periodo);
    Ativa().Load(registradora);
    Ativa().SetPeriodo(*copia);
  }

  static std::unique_ptr<vexa::TPeriodoFinanceiro> PeriodoAtivo() {
    std::unique_ptr<vexa::TPeriodoFinanceiro> copia = zyl::NewRecord<vexa::TPeriodoFinanceiro>();
    Ativa().CopiarPeriodo(*copia);
    return copia;
  }

  // The warning and error lines.
  std::vector<std::string> Avisos() const {
    std::vector<std::string> avisos;
    for (const std::string& linha : log_->Linhas())
      if (linha.rfind("WARN ", 0) == 0 || linha.rfind("ERROR ", 0) == 0) avisos.push_back(linha);
    return avisos;
  }

  std::optional<zyl::TClockOverride> relogio_;
  std::optional<test::TCapturaLog> log_;
};

class ResolverPeriodoCasos : public ResolverPeriodoTest, public ::testing::WithParamInterface<TCasoResolver> {};

TEST_P(ResolverPeriodoCasos, ChoosesRegisterAndPeriod) {
  const TCasoResolver& caso = GetParam();
  Inserir(caso.Registradoras, caso.Periodos);
  Ativar(caso.AtivaAntes, caso.PeriodoAntes);
  log_->Limpar();

  int resolvido = 0;
  std::string erro;
  try {
    resolvido = ResolverPeriodo(caso.IdPeriodo, caso.IdRegistradora);
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_EQ(erro, caso.Erro);
  EXPECT_EQ(resolvido, caso.Periodo);
  EXPECT_FALSE(TTravaPagamento::MantidaPelaThread());
  EXPECT_EQ(Ativa().GetIdRegistradora(), caso.Ativa);
  const auto ativo = PeriodoAtivo();
  EXPECT_EQ(ativo->IdPeriodo, caso.Erro.empty() ? caso.Periodo : caso.PeriodoAtivo);
  if (ativo->IdPeriodo > 0) {
    EXPECT_EQ(ativo->IdRegistradora, caso.Ativa);
    EXPECT_TRUE(ativo->EstaAberto());
  }
  EXPECT_EQ(Avisos(), caso.Log);

  const int antes = static_cast<int>(caso.Periodos.size());
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRegPeriodo"), antes + (caso.Aberto ? 1 : 0));
  if (caso.Aberto) {
    const std::string linha = " FROM TRegPeriodo WHERE IdPeriodo = " + std::to_string(resolvido);
    EXPECT_EQ(Inteiro("SELECT IdRegistradora" + linha), caso.Aberto->Registradora);
    EXPECT_EQ(Inteiro("SELECT Status" + linha), 1);
    EXPECT_EQ(Inteiro("SELECT AberturaIdUsuario" + linha), caso.Aberto->Usuario);
    EXPECT_EQ(Inteiro("SELECT IdUsuarioPeriodo" + linha), caso.Aberto->Usuario);
    EXPECT_EQ(zyl::QueryScalar("SELECT AberturaData" + linha).AsDateTime(), zyl::EncodeDate(2024, 5, 10));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ResolverPeriodoCasos,
    ::testing::Values(
        // A period named by the app.
        TCasoResolver{.Nome = "PeriodoInformadoAberto",
                      .Registradoras = {{1}, {3}},
                      .Periodos = {{5, 1, kOntem, 1}},
                      .IdPeriodo = 5,
                      .IdRegistradora = 3,
                      .Periodo = 5,
                      .Ativa = 1},
        TCasoResolver{.Nome = "PeriodoInformadoReaberto",
                      .Registradoras = {{1}},
                      .Periodos = {{5, 1, kOntem, 4}},
                      .IdPeriodo = 5,
                      .Periodo = 5,
                      .Ativa = 1},
        TCasoResolver{.Nome = "PeriodoInformadoFechado",
                      .Registradoras = {{1}, {3}},
                      .Periodos = {{5, 1, kHoje, 2}, {6, 3, kHoje, 1}},
                      .IdPeriodo = 5,
                      .AtivaAntes = 3,
                      .PeriodoAntes = 6,
                      .Erro = "Periodo 5 nao esta aberto para registrar pagamento Mardo.",
                      .Ativa = 3,  // untouched
                      .PeriodoAtivo = 6},
        TCasoResolver{.Nome = "PeriodoInformadoAusente",
                      .Registradoras = {{1}},
                      .IdPeriodo = 99,
                      .Erro = "Período 99 não encontrado!"},
        TCasoResolver{.Nome = "PeriodoInformadoEmRegistradoraInativa",
                      .Registradoras = {{1}, {2, 0}},
                      .Periodos = {{6, 2, kHoje, 1}},
                      .IdPeriodo = 6,
                      .Erro = "Registradora 2 do periodo 6 esta inativa para registrar pagamento Mardo."},
        // The wanted register is active.
        TCasoResolver{.Nome = "ConfiguradaComPeriodoAberto",
                      .Registradoras = {{3}},
                      .Periodos = {{7, 3, kOntem, 1}},
                      .Periodo = 7,
                      .Ativa = 3},
        TCasoResolver{.Nome = "InformadaComPeriodoAbertoMaisRecente",
                      .Registradoras = {{1}, {3}},
                      .Periodos = {{8, 1, kOntem, 1}, {10, 1, kHoje, 4}, {11, 1, kHoje, 2}, {12, 3, kHoje, 1}},
                      .IdRegistradora = 1,
                      .AtivaAntes = 3,
                      .PeriodoAntes = 12,
                      .Periodo = 10,
                      .Ativa = 1},
        TCasoResolver{.Nome = "ConfiguradaSemPeriodoAbertoAbreComUsuarioDaSessao",
                      .Registradoras = {{3}},
                      .Periodos = {{4, 3, kOntem, 2}},
                      .Periodo = 5,
                      .Ativa = 3,
                      .Aberto = TAbertura{3, 1}},
        // A register named by the app gets its own period, even with another open today elsewhere.
        TCasoResolver{.Nome = "InformadaSemPeriodoAbertoAbreComOperador",
                      .Registradoras = {{1, 1, 21}, {3}},
                      .Periodos = {{4, 3, kHoje, 1}},
                      .IdRegistradora = 1,
                      .Periodo = 5,
                      .Ativa = 1,
                      .Aberto = TAbertura{1, 21}},
        // The wanted register is missing or inactive.
        TCasoResolver{.Nome = "ConfiguradaInativaUmaAtiva",
                      .Registradoras = {{1}, {3, 0}},
                      .Periodos = {{5, 1, kOntem, 1}},
                      .Periodo = 5,
                      .Ativa = 1,
                      .Log = {"WARN RegistradoraMardo: registradora configurada 3 ausente/inativa; usando a "
                              "registradora ativa 1."}},
        TCasoResolver{.Nome = "InformadaInativaUmaAtiva",
                      .Registradoras = {{1}, {2, 0}},
                      .IdRegistradora = 2,
                      .Periodo = 1,
                      .Ativa = 1,
                      .Log = {"WARN RegistradoraMardo: registradora informada 2 ausente/inativa; usando a "
                              "registradora ativa 1."},
                      .Aberto = TAbertura{1, 1}},
        TCasoResolver{.Nome = "ConfiguradaAusenteTresAtivas",
                      .Registradoras = {{6}, {4}, {5}},
                      .Periodos = {{8, 4, kOntem, 1}, {9, 5, kHoje, 1}},
                      .Periodo = 8,
                      .Ativa = 4,
                      .Log = {"WARN RegistradoraMardo: registradora configurada 3 ausente/inativa; existem 3 ativas; "
                              "usando automaticamente a registradora 4 para evitar pagamento sem registro."}},
        TCasoResolver{.Nome = "InformadaInativaTresAtivas",
                      .Registradoras = {{2, 0}, {4}, {5}, {6}},
                      .Periodos = {{8, 5, kHoje, 1}},
                      .IdRegistradora = 2,
                      .Periodo = 9,
                      .Ativa = 4,
                      .Log = {"WARN RegistradoraMardo: registradora informada 2 ausente/inativa; existem 3 ativas; "
                              "usando automaticamente a registradora 4 para evitar pagamento sem registro."},
                      .Aberto = TAbertura{4, 1}},
        TCasoResolver{.Nome = "NenhumaAtivaConfigurada",
                      .Registradoras = {{3, 0}},
                      .Periodos = {{5, 3, kHoje, 1}},
                      .Erro = "Nenhuma registradora ativa localizada para registrar o pagamento Mardo.",
                      .Log = {"ERROR RegistradoraMardo: registradora configurada 3 ausente/inativa e nao ha "
                              "registradora ativa; pagamento nao pode ser registrado."}},
        TCasoResolver{.Nome = "NenhumaAtivaInformada",
                      .IdRegistradora = 7,
                      .Erro = "Nenhuma registradora ativa localizada para registrar o pagamento Mardo.",
                      .Log = {"ERROR RegistradoraMardo: registradora informada 7 ausente/inativa e nao ha "
                              "registradora ativa; pagamento nao pode ser registrado."}},
        // No register named and the configured one without an open period: the open periods of today.
        TCasoResolver{.Nome = "UnicoPeriodoDeHojeEmOutraRegistradora",
                      .Registradoras = {{3}, {5}, {6, 0}},
                      .Periodos = {{11, 5, kOntem, 2}, {12, 5, kHoje, 1}, {13, 6, kHoje, 1}},  // 6 is inactive
                      .Periodo = 12,
                      .Ativa = 5,
                      .Log = {"WARN RegistradoraMardo: registradora configurada sem periodo aberto; usando periodo "
                              "aberto 12 da registradora ativa 5."}},
        TCasoResolver{.Nome = "DoisPeriodosDeHojeAbreNaEscolhida",
                      .Registradoras = {{3}, {5}, {6}},
                      .Periodos = {{12, 5, kHoje, 1}, {13, 6, kHoje, 4}},
                      .Periodo = 14,
                      .Ativa = 3,
                      .Aberto = TAbertura{3, 1}},
        TCasoResolver{.Nome = "PeriodoAbertoDeOntemNaoEDeHoje",
                      .Registradoras = {{3}, {5}},
                      .Periodos = {{12, 5, kOntem, 1}},
                      .Periodo = 13,
                      .Ativa = 3,
                      .Aberto = TAbertura{3, 1}},
        // A refused opening: the register switched to holds no period of the one it replaced.
        TCasoResolver{.Nome = "AberturaRecusada",
                      .Registradoras = {{3}, {5}},
                      .Periodos = {{8, 3, "12.05.2024", 2}, {20, 5, kHoje, 1}},
                      .IdRegistradora = 3,
                      .AtivaAntes = 5,
                      .PeriodoAntes = 20,
                      .Erro = "Nao foi possivel abrir periodo na registradora 3 para registrar pagamento Mardo. Não "
                              "foi possível abrir o período !!!\r\nExiste(m) período(s) fechado com data posterior "
                              "à este. \r\nPeríodo: 8 \r\nData: 12/05/2024 ",
                      .Ativa = 3}),
    [](const auto& info) { return std::string(info.param.Nome); });

// The payment's own transaction may roll back: the period opened for it stays, as the active register's.
TEST_F(ResolverPeriodoTest, OpenedPeriodOutlivesTheRollbackOfThePayment) {
  Inserir({{3}}, {});
  int resolvido = 0;
  {
    TMardoTransaction pagamento;
    pagamento.Execute("INSERT INTO TGerBloqueio (Tabela, Chave, IdUsuario, Estacao) VALUES ('T', 'K', 1, 'E')");
    resolvido = ResolverPeriodo(0, 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TGerBloqueio"), 1);  // inside the payment
    pagamento.Rollback();
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TGerBloqueio"), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRegPeriodo WHERE IdPeriodo = " + std::to_string(resolvido)), 1);
  EXPECT_EQ(PeriodoAtivo()->IdPeriodo, resolvido);
  // The next payment finds it open.
  EXPECT_EQ(ResolverPeriodo(0, 0), resolvido);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRegPeriodo"), 1);
}

TEST_F(ResolverPeriodoTest, RefusedOpeningKeepsItsReasonsInThePeriod) {
  Inserir({{3}}, {{8, 3, "12.05.2024", 2}});
  std::unique_ptr<vexa::TPeriodoFinanceiro> periodo = zyl::NewRecord<vexa::TPeriodoFinanceiro>();
  EXPECT_THROW(AbrirPeriodo(*periodo, 3), zyl::ZylException);
  EXPECT_EQ(periodo->GetErrors().Count(), 1);
  EXPECT_EQ(periodo->IdPeriodo, 0);
}

TEST_F(ResolverPeriodoTest, PaymentLockIsReentrantAndHeldUntilThePaymentEnds) {
  Inserir({{1}}, {{5, 1, kHoje, 2}});
  std::optional<TTravaPagamento> pagamento;
  pagamento.emplace();
  {
    TTravaPagamento resolucao;  // the resolver takes it again inside the payment
    EXPECT_TRUE(TTravaPagamento::MantidaPelaThread());
  }
  EXPECT_THROW(ResolverPeriodo(5, 0), zyl::ZylException);
  EXPECT_TRUE(TTravaPagamento::MantidaPelaThread());  // the failure released only the resolver's hold

  std::atomic<bool> tomada{false};
  std::thread outra([&] {
    TTravaPagamento trava;
    tomada = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(tomada);  // another payment waits
  pagamento.reset();
  outra.join();
  EXPECT_TRUE(tomada);
  EXPECT_FALSE(TTravaPagamento::MantidaPelaThread());
}

// Payments on eight connections at once, each for its own register: every one gets an open period of the
// register it named, and the active register never holds another register's period.
TEST_F(ResolverPeriodoTest, ConcurrentPaymentsEachGetAPeriodOfTheirRegister) {
  std::vector<TRegistradoraLinha> registradoras;
  std::vector<TPeriodoLinha> periodos;
  for (int id = 1; id <= 8; ++id) registradoras.push_back({id});
  for (int id = 1; id <= 4; ++id) periodos.push_back({id, id, kOntem, 1});  // the other four get one opened
  Inserir(registradoras, periodos);

  std::mutex lock;
  std::vector<std::string> falhas;
  auto falhou = [&](const std::string& texto) {
    std::lock_guard guard(lock);
    falhas.push_back(texto);
  };
  // Read under the payment lock, as a payment reads it.
  auto conferir = [&](int registradora, int periodo, const char* quando) {
    std::unique_ptr<vexa::TPeriodoFinanceiro> ativo = PeriodoAtivo();
    const int ativa = Ativa().GetIdRegistradora();
    if (ativo->IdPeriodo > 0 && ativo->IdRegistradora != ativa)
      falhou(zyl::Format("%s: registradora %d com periodo %d da registradora %d", quando, ativa, ativo->IdPeriodo,
                         ativo->IdRegistradora));
    if (registradora > 0 && (ativa != registradora || ativo->IdPeriodo != periodo || !ativo->EstaAberto()))
      falhou(zyl::Format("%s: registradora %d periodo %d, esperado %d/%d", quando, ativa, ativo->IdPeriodo,
                         registradora, periodo));
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, registradora = t + 1] {
      try {
        const zyl::TPooledConnection conexao;  // kept for the thread's life, as connection threads keep theirs
        for (int vez = 0; vez < 10; ++vez) {
          TTravaPagamento pagamento;
          conferir(0, 0, "antes");
          const int periodo = ResolverPeriodo(0, registradora);
          if (Inteiro(zyl::Format("SELECT IdRegistradora FROM TRegPeriodo WHERE IdPeriodo = %d", periodo)) !=
              registradora)
            falhou(zyl::Format("periodo %d nao e da registradora %d", periodo, registradora));
          conferir(registradora, periodo, "depois");
        }
      } catch (const std::exception& e) {
        falhou(e.what());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(falhas.empty()) << falhas.size() << " falhas, a primeira: " << falhas.front();
  // One period for each register, opened once for those without one.
  EXPECT_EQ(Inteiro("SELECT COUNT(DISTINCT IdRegistradora) FROM TRegPeriodo WHERE Status = 1"), 8);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TRegPeriodo"), 8);
}

}  // namespace
}  // namespace mardo
