// The process-wide session: built once for user 1 and the configured company, then only the terminal name
// changes, per request.

#include "api/app/MardoConfig.h"
#include "api/app/MardoDatabase.h"
#include "api/app/MardoTransaction.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/Request.h"
#include "api/web/RequestInfo.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/ModuloSistema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/TableList.h"
#include "foundation/data/Usuario.h"
#include "foundation/util/EventBus.h"
#include "orders/commissions/EventosComissao.h"
#include "orders/kinds/PedidoVenda.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

namespace mardo {
namespace {

// Every test database starts with this city row; the Empresa rows point at its IdCidade 10, and
// the first test reads 10 back as the default-city parameter.
const char* const kCidadeEEmpresa =
    "INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF) VALUES (10, 'CUIABA', 5103403, 'MT');\n";

// Builds one company row whose fantasy name embeds the code, so Empresa(2) gives 'RESTAURANTE 2';
// Juros_Tipo 2 and Juros_Multa 2.5 come back later as the interest parameters.
std::string Empresa(int codigo) {
  return "INSERT INTO TGerEmpresa (Codigo, NomeFantasia, IdCidade, Juros_Tipo, Juros_Multa) VALUES (" +
         std::to_string(codigo) + ", 'RESTAURANTE " + std::to_string(codigo) + "', 10, 2, 2.5);\n";
}

// Fixture for the session tests: each test calls Iniciar before touching the session, and TearDown
// undoes the database and then the config, the reverse of the order Iniciar set them up.
class SessaoAtivaTest : public ::testing::Test {
protected:
  // A database of its own per test: what a session builds depends on the rows it finds.
  void Iniciar(const std::string& linhas, int idEmpresa = 1) {
    // The city row is put in front of the caller's rows, so tests pass only their companies, users
    // and orders.
    const std::string path = test::FreshDatabase(kCidadeEEmpresa + linhas);
    const std::string ini = test::TempDir() + "/sessao.ini";
    // The ini holds only idEmpresa; the temporary stream is flushed and closed at the end of this
    // statement, before TMardoConfig reads the file on the next line.
    std::ofstream(ini) << "[params]\nidEmpresa=" << idEmpresa << "\n";
    SetConfig(std::make_unique<TMardoConfig>(ini));
    // The shared TableList is cleared before InitializeDatabase, so what an earlier test left
    // there does not reach the new database.
    zyl::TableList().Clear();
    InitializeDatabase(zyl::NewDatabaseConfig("", 3050, path, "SYSDBA", ""));
  }
  // The database is finalised first, which drops the session with its members, before the config
  // it was built from is removed.
  void TearDown() override {
    FinalizeDatabase();
    SetConfig(nullptr);
  }

  // Returns null once the database has been finalised, as the first test checks.
  static std::shared_ptr<TSessaoAtivaMardoAPI> Sessao() { return SessaoAtivaMardoAPI(); }
};

TEST_F(SessaoAtivaTest, StartUpBuildsEveryMemberForUserOneAndTheConfiguredCompany) {
  // Two companies with idEmpresa=2 in the config, so the session must pick company 2 and not the
  // first row.
  Iniciar(Empresa(1) + Empresa(2), 2);
  EnsureSession(1, "");
  auto sessao = Sessao();
  ASSERT_TRUE(sessao);
  // The generic accessor and the typed one must give the very same object.
  EXPECT_EQ(zyl::SessaoAtiva(), sessao);
  EXPECT_TRUE(sessao->Construida());
  EXPECT_EQ(sessao->IdEmpresa(), 2);
  EXPECT_EQ(zyl::IdEmpresaSessao(), 2);
  // No user 1 in the database: the service user.
  ASSERT_NE(sessao->Usuario(), nullptr);
  EXPECT_EQ(sessao->Usuario()->Nome, "MARDOAPI");
  // EnsureSession got an empty terminal, and the name is kept exactly as given.
  EXPECT_EQ(sessao->NomeTerminal(), "");

  ASSERT_NE(sessao->Empresa(), nullptr);
  EXPECT_EQ(sessao->Empresa()->NomeFantasia, "RESTAURANTE 2");
  // The global accessors hand out the session's own members, so the pointers compare equal.
  EXPECT_EQ(vexa::EmpresaAtual().get(), sessao->Empresa());
  EXPECT_EQ(zyl::ParametrosSessao().get(), sessao->Parametros());
  EXPECT_EQ(vexa::RegistradoraAtivaSessao(), sessao->Registradora());
  // The active cash register is built for the session's company, 2 here.
  EXPECT_EQ(sessao->Registradora()->Empresa, 2);
  EXPECT_NE(sessao->RecordLocker(), nullptr);
  EXPECT_NE(sessao->Modulos(), nullptr);

  // The default city and the interest rules come from the session's company.
  EXPECT_EQ(zyl::Parametro(zyl::TParametroEnum::GerIdCidadePadrao)->AsInteger(), 10);
  EXPECT_EQ(zyl::Parametro(zyl::TParametroEnum::GerJurosTipo)->AsInteger(), 2);
  EXPECT_DOUBLE_EQ(zyl::Parametro(zyl::TParametroEnum::GerMulta)->AsFloat(), 2.5);

  // Finalising the database lets the session go with its members.
  FinalizeDatabase();
  // Asking after FinalizeDatabase builds nothing new: every accessor goes null together.
  EXPECT_EQ(Sessao(), nullptr);
  EXPECT_EQ(zyl::SessaoAtiva(), nullptr);
  EXPECT_EQ(vexa::EmpresaAtual(), nullptr);
  EXPECT_EQ(vexa::RegistradoraAtivaSessao(), nullptr);
  EXPECT_EQ(zyl::ParametrosSessao(), nullptr);
}

TEST_F(SessaoAtivaTest, LaterLoginsKeepTheFirstUserAndBringTheirTerminal) {
  // User 1 logs in first and user 7 later, to show that the session keeps the first user.
  Iniciar(Empresa(1) +
          "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario, Ativo) VALUES (1, 'GERENTE', 'GER', 'S');\n" +
          "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario, Ativo) VALUES (7, 'GARCOM', 'GAR', 'S');\n");
  EnsureSession(1, "");
  auto sessao = Sessao();
  vexa::TEmpresa* empresa = sessao->Empresa();
  EXPECT_EQ(sessao->IdUsuario(), 1);
  EXPECT_EQ(sessao->LoginUsuario(), "GER");

  // A later call with another user and a terminal changes only the terminal: same object, same
  // user, same company pointer.
  EnsureSession(7, "TABLET-7");
  EXPECT_EQ(Sessao(), sessao);
  EXPECT_EQ(sessao->IdUsuario(), 1);
  EXPECT_EQ(sessao->Empresa(), empresa);  // not rebuilt
  EXPECT_EQ(sessao->NomeTerminal(), "TABLET-7");
  EXPECT_EQ(sessao->NomeEstacao(), "TABLET-7");
  EXPECT_EQ(sessao->TextoAdicional(), "");
  // The audit list holds the builder's user id, not the caller's 7, then the current terminal, in
  // that order.
  EXPECT_EQ(sessao->ListaAuditoria(), (zyl::TListaAuditoria{{"IdUsuario", "1"}, {"Terminal", "TABLET-7"}}));
}

TEST_F(SessaoAtivaTest, AMissingCompanyFailsTheBuildAndTheNextCallTriesAgain) {
  // No company row at all, while the config asks for company 1, the default idEmpresa.
  Iniciar("");
  try {
    EnsureSession(1, "");
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Empresa 1 não localizada !!!");
  }
  // The session object outlives a failed build but reports itself as not built, so the next
  // EnsureSession builds it again.
  ASSERT_TRUE(Sessao());
  EXPECT_FALSE(Sessao()->Construida());

  // The helper's trailing ";\n" is cut off, so ExecuteSQL gets one bare statement.
  zyl::ExecuteSQL(Empresa(1).substr(0, Empresa(1).size() - 2));
  EnsureSession(1, "");
  EXPECT_TRUE(Sessao()->Construida());
  EXPECT_EQ(Sessao()->Empresa()->NomeFantasia, "RESTAURANTE 1");
}

// A sale of 5 x 10.00 by salesperson 5 (5% at sight), registered under entry 70 and paid in cash.
const char* const kVendaRegistrada = R"sql(
INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF) VALUES (3998, 'PADRAO', 1, 'MT');
INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV');
INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (1, 1, 'GERAL');
INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (600, 'TRIBUTADO', 0);
INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 1, 'LOJA', 'S');
INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, QtdeParcela) VALUES (1, 'A VISTA', 0, 1);
INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque,
  MovimentaEstatistica) VALUES (1, 'VENDA', 1, 'S', 'S', 'N');
INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo, Produto1, Produto2) VALUES (1, 5, 'JOANA', 'S', 5, 3);
INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, IdTributacao, CodNCM,
  Embalagem, QtdeEmbalagem, VarejoPreco, PrecoVenda, Ativo)
  VALUES (1, 1, 'PIZZA', 'PIZZA', 1, 600, '21069090', 'UN', 1, 10, 10, 'S');
INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status, IdRegistro, RegistroData, IdNatureza, IdCondicao,
  IdComissionado, Data, TotalBruto, TotalLiquido) VALUES (1, 1, 1, 3, 70, '2026-12-10', 1, 1, 5, '2026-12-10', 50, 50);
INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, IdProduto, IdProdutoPrincipal, Qtde, Valor,
  TotalBruto, TotalLiquido) VALUES (1, 1, 1, 1, 1, 5, 10, 50, 50);
INSERT INTO TVdaProdutoComissionado (Empresa, Identificador, IdComissionado, IdPedido) VALUES (1, 1, 5, 1);
INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor)
  VALUES (1, 1, 70, 50, 1, 1);
)sql";

TEST_F(SessaoAtivaTest, ARegistrationPublishedOnARequestThreadWritesItsCommissionsInThatTransaction) {
  // The financial services registry is saved here and put back after the thread ends, so the
  // registration below does not reach other tests.
  const vexa::TServicosFinanceiros anteriores = vexa::ServicosFinanceiros();
  vexa::RegistrarServicosFinanceiros();
  Iniciar(Empresa(1) + kVendaRegistrada);
  EnsureSession(1, "");
  ASSERT_EQ(Sessao()->Modulos()->Count(), 1u);

  // -1 tells "never assigned" apart from a real count of zero.
  int64_t naTransacao = -1;
  int64_t aposDesfazer = -1;
  std::string erro;
  // The work runs on its own thread, as a request does; exceptions are caught into erro because
  // one escaping a std::thread function calls std::terminate.
  std::thread requisicao([&] {
    try {
      // The terminal is built from a plain name, and EnsureSession with user 7 sets it for this
      // thread.
      TTerminalDaRequisicao terminal(std::string("TABLET-1"));
      EnsureSession(7, terminal.Nome());
      auto registrar = [](TMardoTransaction& transacao) {
        std::unique_ptr<vexa::TPedidoVenda> venda = zyl::NewRecord<vexa::TPedidoVenda>();
        venda->Load(1);
        // Publishing the registration event writes the commission rows; counting them through the
        // same transaction shows they joined it.
        zyl::GetEventBus().Publish(std::make_unique<vexa::TEventoPedidoRegistrado>(*venda));
        return transacao.Open("SELECT COUNT(*) FROM TVdaPedidoComissao")->Fields().at(0).AsInteger();
      };
      {
        TMardoTransaction transacao;
        naTransacao = registrar(transacao);
        // The rollback should take the commissions with it, so the next transaction counts zero.
        transacao.Rollback();
      }
      {
        TMardoTransaction transacao;
        aposDesfazer = transacao.Open("SELECT COUNT(*) FROM TVdaPedidoComissao")->Fields().at(0).AsInteger();
        // This pass commits, so the rows are visible to the queries after join.
        registrar(transacao);
        transacao.Commit();
      }
    } catch (const std::exception& e) {
      erro = e.what();
    }
  });
  requisicao.join();
  // Restored before the assertions, since a failing ASSERT returns from the test early.
  vexa::ServicosFinanceiros() = anteriores;

  ASSERT_EQ(erro, "");
  EXPECT_EQ(naTransacao, 1);
  EXPECT_EQ(aposDesfazer, 0) << "the commissions went with the request's rollback";
  zyl::IQueryPtr comissao = zyl::OpenQuery("SELECT AVistaBase, AVistaComissao FROM TVdaPedidoComissao");
  ASSERT_FALSE(comissao->Eof());
  EXPECT_EQ(comissao->FieldByName("AVistaBase").AsCurrency(), zyl::Currency::FromInt(50));
  // Worked number: 5 x 10.00 gives a base of 50 at sight, and 5% of 50 is 2.5; it is compared as
  // SQL text rather than as a float.
  EXPECT_EQ(comissao->FieldByName("AVistaComissao").AsCurrency().ToSqlText(), "2.5");
  // The whole 50, paid in cash under entry 70, is released for commission.
  EXPECT_EQ(zyl::QueryScalar("SELECT ValorLiberado FROM TVdaComissaoLiberada").AsCurrency(),
            zyl::Currency::FromInt(50));
}

// A trimmed Device-Terminal-Name wins; when it is empty after cleaning, the name is model-serial
// with '-' for each missing part, so no headers give "---". Control bytes and bytes outside
// printable ASCII each become a space, and 200 characters are cut to 120.
TEST(TerminalDaRequisicaoTest, NameFromTheDeviceHeaders) {
  struct {
    std::vector<std::string> headers;
    std::string nome;
  } const casos[] = {
      {{"Device-Terminal-Name:  Caixa 1  ", "Device-Model: X"}, "Caixa 1"},
      {{"Device-Model: Moto G", "Device-Serial: 123"}, "Moto G-123"},
      {{"Device-Model: Moto G"}, "Moto G--"},
      {{}, "---"},
      {{"Device-Terminal-Name: \x01\x02", "Device-Model: M", "Device-Serial: S"}, "M-S"},
      {{"Device-Terminal-Name: a\x01"
        "b\x7f"
        "c"},
       "a b c"},
      {{"Device-Terminal-Name: Gar\xC3\xA7om 2"}, "Gar  om 2"},
      {{"Device-Terminal-Name: " + std::string(200, 'T')}, std::string(120, 'T')},
  };
  for (const auto& caso : casos) {
    // Failures are labelled with the expected name.
    SCOPED_TRACE(caso.nome);
    TRequestInfo info;
    info.RawHeaders = caso.headers;
    TRequest request(info);
    EXPECT_EQ(NomeTerminalDaRequisicao(request), caso.nome);
  }
  // Only whitespace control characters clean down to a single "-", the same mark used for a
  // missing part.
  EXPECT_EQ(LimparNomeTerminal("\t\r\n"), "-");
}

// 8 threads x 50 requests x 20 reads make 8000 checks that each thread reads back its own terminal
// name, though all of them share one session object.
TEST_F(SessaoAtivaTest, EveryRequestThreadSeesItsOwnTerminal) {
  Iniciar(Empresa(1));
  EnsureSession(1, "");
  std::atomic<int> erros{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &erros] {
      for (int pedido = 0; pedido < 50; ++pedido) {
        TRequestInfo info;
        const std::string nome = "TABLET-" + std::to_string(t) + "-" + std::to_string(pedido);
        info.RawHeaders = {"Device-Terminal-Name: " + nome};
        TRequest request(info);
        TTerminalDaRequisicao terminal(request);
        EnsureSession(7, terminal.Nome());
        for (int leitura = 0; leitura < 20; ++leitura) {
          // Fetched again on each read, so a name coming from another thread would be caught;
          // index 1 of the audit list is the terminal entry.
          const zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
          if (sessao->NomeTerminal() != nome || sessao->ListaAuditoria()[1].second != nome) ++erros;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // After join, only the "TABLET-" prefix is checked, since which thread finishes last changes
  // from run to run.
  EXPECT_EQ(erros, 0);
  // Outside a request: the last name a request brought.
  EXPECT_EQ(Sessao()->NomeTerminal().rfind("TABLET-", 0), 0u);
}

}  // namespace
}  // namespace mardo
