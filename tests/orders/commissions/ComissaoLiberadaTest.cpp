/*
 * Checks how a commission release of a given kind and amount is spread over the commission rows of
 * one order of one company and written to the release table, and how those rows get their ids.
 * Before each test the fixture empties both tables and drops the id generators of companies 1 and
 * 2. Comissao seeds order commission rows with raw SQL. Liberacao builds a release for order 10 of
 * company 1, Gravar writes it, and Liberados reads the written rows back as one line of text.
 * Further tests cover the columns written, the per-company generator, what Limpar keeps and
 * loading an order's commission totals.
 */
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/ErrorList.h"
#include "orders/commissions/ComissaoLiberada.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using zyl::Currency;

// Parses the text as a currency. On bad text the test is marked failed but goes on with the
// default-constructed value, so one typo does not abort the whole case.
Currency Valor(const char* texto) {
  Currency valor;
  if (!Currency::TryParse(texto, valor)) ADD_FAILURE() << "not an amount: " << texto;
  return valor;
}

class ComissaoLiberadaTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Both tables are emptied and both generators dropped, so every test starts with no leftover
    // rows and with ids counting from 1.
    Limpar({"TVdaComissaoLiberada", "TVdaPedidoComissao"});
    zyl::DropGenerator(TComissaoLiberada::NomeGerador(1));
    zyl::DropGenerator(TComissaoLiberada::NomeGerador(2));
  }

  // Inserts one order commission row. The amounts are pasted in as SQL literals, so a negative
  // base such as "-40" goes in as written.
  static void Comissao(int empresa, int pedido, int origem, int comissionado, const std::string& aVistaBase,
                       const std::string& aVistaComissao, const std::string& aPrazoBase,
                       const std::string& aPrazoComissao) {
    Exec(
        "INSERT INTO TVdaPedidoComissao (Empresa, IdPedido, IdPedidoOrigem, IdComissionado, AVistaBase, "
        "AVistaComissao, APrazoBase, APrazoComissao) VALUES (" +
        std::to_string(empresa) + ", " + std::to_string(pedido) + ", " + std::to_string(origem) + ", " +
        std::to_string(comissionado) + ", " + aVistaBase + ", " + aVistaComissao + ", " + aPrazoBase + ", " +
        aPrazoComissao + ")");
  }

  // A release of the order 10 of company 1, with its at-sight and on-term totals.
  static TComissaoLiberada Liberacao(const char* tipo, const char* valor, const char* totalAVista,
                                     const char* totalAPrazo) {
    // Company 1 is set through the constructor; the generator test switches Empresa to 2
    // afterwards.
    TComissaoLiberada liberacao(1);
    liberacao.IdPedido = 10;
    liberacao.Tipo = tipo;
    liberacao.Valor = Valor(valor);
    liberacao.TotalAVista = Valor(totalAVista);
    liberacao.TotalAPrazo = Valor(totalAPrazo);
    liberacao.Origem = "VENDA";
    liberacao.Descricao = "Liberada no momento da venda Ref: Valor a vista";
    return liberacao;
  }

  // "<salesperson>/<origin> value=<ValorLiberado> v=<base>:<commission> p=<base>:<commission>" per row of
  // the company, by salesperson, joined by "; ".
  static std::string Liberados(int empresa = 1) {
    // Rows are ordered by salesperson and then release id, so the text is the same whatever order
    // the rows were written in.
    zyl::IQueryPtr query = zyl::OpenQuery(
        "SELECT IdComissionado, IdPedidoOrigem, ValorLiberado, AVistaBase, AVistaComissao, APrazoBase, "
        "APrazoComissao FROM TVdaComissaoLiberada WHERE Empresa = " +
        std::to_string(empresa) + " ORDER BY IdComissionado, IdLiberacao");
    std::string texto;
    for (; !query->Eof(); query->Next()) {
      // Amounts are compared in the text form ToSqlText gives, so the expected strings spell them
      // that way, as in 1.5 or 26.6667.
      auto campo = [&](const char* nome) { return query->FieldByName(nome).AsCurrency().ToSqlText(); };
      if (!texto.empty()) texto += "; ";
      texto += std::to_string(query->FieldByName("IdComissionado").AsInteger()) + "/" +
               std::to_string(query->FieldByName("IdPedidoOrigem").AsInteger()) + " value=" + campo("ValorLiberado") +
               " v=" + campo("AVistaBase") + ":" + campo("AVistaComissao") + " p=" + campo("APrazoBase") + ":" +
               campo("APrazoComissao");
    }
    return texto;
  }
};

// ---- spreading one amount ----------------------------------------------------------------------------------

struct LiberacaoCaso {
  // Description of the case.
  std::string Text;
  const char* Tipo;
  const char* Valor;
  const char* TotalAVista;
  const char* TotalAPrazo;
  std::string Liberados;
};

class ComissaoLiberadaRateioTest : public ComissaoLiberadaTest, public ::testing::WithParamInterface<LiberacaoCaso> {};

TEST_P(ComissaoLiberadaRateioTest, TheAmountsShareOfItsTotalReleasesTheSameShareOfEverySalesperson) {
  // Salesperson 3's at-sight base is negative: a returned item of the origin order 9.
  Comissao(1, 10, 10, 1, "120", "6", "60", "3");
  Comissao(1, 10, 10, 2, "80", "8", "0", "0");
  Comissao(1, 10, 9, 3, "-40", "-2", "40", "2");
  Comissao(1, 11, 11, 1, "500", "50", "500", "50");  // another order
  Comissao(2, 10, 10, 1, "500", "50", "500", "50");  // the same order id in another company

  const LiberacaoCaso& caso = GetParam();
  // Gravar spreads the release over the order's rows by the share Valor bears to the total of its
  // kind. In the first case that share is 50 / 200 = 0.25, so salesperson 1's at-sight 120:6
  // becomes 30:1.5 and salesperson 2's 80:8 becomes 20:2.
  Liberacao(caso.Tipo, caso.Valor, caso.TotalAVista, caso.TotalAPrazo).Gravar();
  // Salesperson 3's negative base is spread too, but every at-sight case expects a released
  // commission of 0 for it, not the -0.5 the share would give.
  EXPECT_EQ(Liberados(), caso.Liberados);
  // Company 2 has a row for the same order id, and order 11 has one too; neither may take any
  // part.
  EXPECT_EQ(Liberados(2), "");
}

// In the on-term case 25 / 100 = 0.25 turns 60:3 into 15:0.75 and 40:2 into 10:0.5. In the
// four-decimal case a third, 100 / 300, turns 80:8 into 26.6667:2.6667.
INSTANTIATE_TEST_SUITE_P(
    Liberacoes, ComissaoLiberadaRateioTest,
    ::testing::Values(
        LiberacaoCaso{"a quarter of the at sight total", "V", "50", "200", "100",
                      "1/10 value=50 v=30:1.5 p=0:0; 2/10 value=50 v=20:2 p=0:0; 3/9 value=50 v=-10:0 p=0:0"},
        // Salesperson 2 has no on-term base: nothing of theirs is released.
        LiberacaoCaso{"a quarter of the on term total", "P", "25", "200", "100",
                      "1/10 value=25 v=0:0 p=15:0.75; 3/9 value=25 v=0:0 p=10:0.5"},
        LiberacaoCaso{"the whole at sight total", "V", "200", "200", "100",
                      "1/10 value=200 v=120:6 p=0:0; 2/10 value=200 v=80:8 p=0:0; 3/9 value=200 v=-40:0 p=0:0"},
        LiberacaoCaso{"a third kept at four decimals", "V", "100", "300", "100",
                      "1/10 value=100 v=40:2 p=0:0; 2/10 value=100 v=26.6667:2.6667 p=0:0; "
                      "3/9 value=100 v=-13.3333:0 p=0:0"},
        LiberacaoCaso{"at sight total of 0 writes nothing", "V", "50", "0", "100", ""},
        LiberacaoCaso{"negative on term total writes nothing", "P", "50", "200", "-10", ""},
        LiberacaoCaso{"no kind writes nothing", "", "50", "200", "100", ""}),
    mardo::test::CaseNameOfText{});

TEST_F(ComissaoLiberadaTest, AnOrderWithoutCommissionRowsWritesNothing) {
  Comissao(1, 11, 11, 1, "100", "5", "0", "0");
  // The only row belongs to order 11, so order 10 has nothing to spread, and the generator must
  // not even be created.
  Liberacao("V", "50", "100", "0").Gravar();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TVdaComissaoLiberada").AsInteger(), 0);
  EXPECT_FALSE(zyl::GeneratorExists(TComissaoLiberada::NomeGerador(1))) << "no id taken";
}

TEST_F(ComissaoLiberadaTest, EveryRowCarriesTheReleasesData) {
  Comissao(1, 10, 7, 4, "100", "5", "0", "0");
  // A share of 40 / 100 = 0.4 turns the row's 100:5 into the 40:2 checked below.
  TComissaoLiberada liberacao = Liberacao("V", "40", "100", "0");
  liberacao.Data = zyl::EncodeDate(2026, 3, 14);
  liberacao.IdRegistro = 31;
  liberacao.IdBaixa = 32;
  liberacao.IdParcela = 33;
  liberacao.Origem = "BAIXA";
  liberacao.Descricao = "Baixa de documentos";
  liberacao.Gravar();

  zyl::IQueryPtr query = zyl::OpenQuery("SELECT * FROM TVdaComissaoLiberada");
  ASSERT_FALSE(query->Eof());
  EXPECT_EQ(query->FieldByName("Empresa").AsInteger(), 1);
  // The first id drawn from a freshly dropped generator is 1.
  EXPECT_EQ(query->FieldByName("IdLiberacao").AsInteger(), 1);
  EXPECT_EQ(query->FieldByName("Data").AsDateTime(), zyl::EncodeDate(2026, 3, 14));
  EXPECT_EQ(query->FieldByName("IdPedido").AsInteger(), 10);
  EXPECT_EQ(query->FieldByName("IdPedidoOrigem").AsInteger(), 7);
  EXPECT_EQ(query->FieldByName("IdComissionado").AsInteger(), 4);
  EXPECT_EQ(query->FieldByName("IdRegistro").AsInteger(), 31);
  EXPECT_EQ(query->FieldByName("IdBaixa").AsInteger(), 32);
  EXPECT_EQ(query->FieldByName("IdParcela").AsInteger(), 33);
  EXPECT_EQ(query->FieldByName("Origem").AsString(), "BAIXA");
  EXPECT_EQ(query->FieldByName("Descricao").AsString(), "Baixa de documentos");
  EXPECT_EQ(query->FieldByName("ValorLiberado").AsCurrency(), Valor("40"));
  EXPECT_EQ(query->FieldByName("AVistaBase").AsCurrency(), Valor("40"));
  EXPECT_EQ(query->FieldByName("AVistaComissao").AsCurrency(), Valor("2"));

  // An unregistered order has no date; a sale's release has no settlement (0).
  Limpar({"TVdaComissaoLiberada"});
  // Data, IdBaixa and IdParcela stay as Liberacao leaves them. The 150-character description is
  // longer than the 100-character column.
  TComissaoLiberada semData = Liberacao("V", "40", "100", "0");
  semData.Descricao = std::string(150, 'x');
  semData.Gravar();
  query = zyl::OpenQuery("SELECT Data, IdBaixa, IdParcela, Descricao FROM TVdaComissaoLiberada");
  ASSERT_FALSE(query->Eof());
  EXPECT_TRUE(query->FieldByName("Data").IsNull());
  EXPECT_EQ(query->FieldByName("IdBaixa").AsInteger(), 0);
  EXPECT_FALSE(query->FieldByName("IdParcela").IsNull());
  EXPECT_EQ(query->FieldByName("Descricao").AsString(), std::string(100, 'x')) << "cut to the column";
}

TEST_F(ComissaoLiberadaTest, IdsComeFromEachCompanysOwnGenerator) {
  // Company numbers are zero-padded to three digits; longer numbers are written in full.
  EXPECT_EQ(TComissaoLiberada::NomeGerador(1), "TVDACOMISSAOLIBERADA_001_GEN");
  EXPECT_EQ(TComissaoLiberada::NomeGerador(12), "TVDACOMISSAOLIBERADA_012_GEN");
  EXPECT_EQ(TComissaoLiberada::NomeGerador(1234), "TVDACOMISSAOLIBERADA_1234_GEN");

  Comissao(1, 10, 10, 1, "100", "5", "0", "0");
  Comissao(1, 10, 10, 2, "100", "5", "0", "0");
  Comissao(2, 10, 10, 1, "100", "5", "0", "0");
  Liberacao("V", "10", "200", "0").Gravar();  // creates company 1's generator: ids 1 and 2, never 0
  // Company 2's release draws from its own generator, so it starts again at 1 and leaves company
  // 1's count alone.
  TComissaoLiberada outra = Liberacao("V", "10", "100", "0");
  outra.Empresa = 2;
  outra.Gravar();
  // Company 1 has two rows of order 10, so this second release takes ids 3 and 4.
  Liberacao("V", "10", "200", "0").Gravar();

  EXPECT_TRUE(zyl::GeneratorExists("TVDACOMISSAOLIBERADA_002_GEN"));
  EXPECT_EQ(Scalar("SELECT LIST(IdLiberacao, ',') FROM (SELECT IdLiberacao FROM TVdaComissaoLiberada "
                   "WHERE Empresa = 1 ORDER BY IdLiberacao)")
                .AsString(),
            "1,2,3,4");
  EXPECT_EQ(Scalar("SELECT LIST(IdLiberacao, ',') FROM TVdaComissaoLiberada WHERE Empresa = 2").AsString(), "1");

  // A generator that stands at -1 would answer 0 first.
  Limpar({"TVdaComissaoLiberada"});
  zyl::SetGenerator(TComissaoLiberada::NomeGerador(1), -1);
  // ProximoId is asked directly, with no release, to check the first value it answers.
  EXPECT_EQ(TComissaoLiberada::ProximoId(1), 1);
}

TEST_F(ComissaoLiberadaTest, LimparKeepsTheDateTheOrderAndItsTotals) {
  TComissaoLiberada liberacao = Liberacao("P", "40", "100", "60");
  liberacao.Data = zyl::EncodeDate(2026, 3, 14);
  liberacao.IdRegistro = 31;
  liberacao.IdBaixa = 32;
  liberacao.IdParcela = 33;
  // Limpar wipes kind, value, description, origin and the three source ids, but leaves the date,
  // the order, the company and both kind totals.
  liberacao.Limpar();
  EXPECT_EQ(liberacao.Valor, Currency());
  EXPECT_EQ(liberacao.Tipo, "");
  EXPECT_EQ(liberacao.Descricao, "");
  EXPECT_EQ(liberacao.Origem, "");
  // The three ids are summed, so one check shows that all of them are 0.
  EXPECT_EQ(liberacao.IdRegistro + liberacao.IdBaixa + liberacao.IdParcela, 0);
  EXPECT_EQ(liberacao.Data, zyl::EncodeDate(2026, 3, 14));
  EXPECT_EQ(liberacao.IdPedido, 10);
  EXPECT_EQ(liberacao.Empresa, 1);
  EXPECT_EQ(liberacao.TotalAVista, Valor("100"));
  EXPECT_EQ(liberacao.TotalAPrazo, Valor("60"));
}

TEST_F(ComissaoLiberadaTest, TheOrdersTotalsPerSalesperson) {
  Comissao(1, 10, 9, 1, "100", "5", "20", "2");
  Comissao(1, 10, 10, 2, "50", "1", "0", "0");
  Comissao(1, 11, 11, 1, "500", "50", "500", "50");
  Comissao(2, 10, 10, 1, "500", "50", "500", "50");

  // Loads only the rows of order 10 of company 1. Order 11 and company 2's row are left out, so
  // two items come back.
  const TComissoes comissoes = TComissoes::CarregarDoPedido(1, 10);
  ASSERT_EQ(comissoes.Count(), 2u);
  // The order of the items is not relied on; salesperson 1's row is picked by id.
  const TComissaoDoPedido& primeira =
      comissoes.GetItem(0).IdComissionado == 1 ? comissoes.GetItem(0) : comissoes.GetItem(1);
  EXPECT_EQ(primeira.IdPedidoOrigem, 9);
  EXPECT_EQ(primeira.AVistaBase, Valor("100"));
  EXPECT_EQ(primeira.AVistaComissao, Valor("5"));
  EXPECT_EQ(primeira.APrazoBase, Valor("20"));
  EXPECT_EQ(primeira.APrazoComissao, Valor("2"));
  // Index 2 is past the end and must throw the list error.
  EXPECT_THROW(comissoes.GetItem(2), zyl::EListError);
  // An order with no rows gives an empty list rather than an error.
  EXPECT_EQ(TComissoes::CarregarDoPedido(1, 12).Count(), 0u);
}

}  // namespace
}  // namespace vexa
