/*
 * Tests the service-order kind. It keeps a TVdaPedido row plus a TOrdemServico row, joined by
 * IdPedido and numbered per company by IdOrdem. The fixture clears the service-order tables and
 * inserts natures 2 (operation type 5) and 3 (type 1), customer 7 and objects 30 and 31. It then
 * points the service-order parameters at condition 2, nature 2 and object 30, and its helpers read
 * single columns back from either row. The tests cover defaults, the nature check on save, a round
 * trip of every field, numbering under a concurrent insert, the stored forecast time, how the
 * Situacao text is read, and the situation and status lifecycle. They also cover lines, deletion,
 * database events and object assignment.
 */
#include "foundation/data/SessaoAtiva.h"
#include "orders/kinds/OrdemServico.h"
#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/OuvinteFirebird.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using mardo::test::CaseNameOfText;

// Service orders take condition 2, nature 2 (a service order) and object 30, a car of customer 7, from the
// service-order parameters; nature 3 sells, and is no service order's.
class OrdemServicoTest : public PedidoVendaTest {
protected:
  // These constants mirror the ids in SetUp's INSERT statements, which use literal numbers;
  // changing one means changing the SQL too.
  static constexpr int kNaturezaOS = 2;
  static constexpr int kNaturezaVenda = 3;
  static constexpr int kObjetoPadrao = 30;
  static constexpr int kCarro = 31;  // plate and asset number, of customer 7
  static constexpr int kClienteJose = 7;
  static constexpr int kOleo = 10;
  static constexpr int kRegistro = 41;

  void SetUp() override {
    PedidoVendaTest::SetUp();
    // Emptying these tables lets every test's first order take IdOrdem 1 and see only the two
    // objects inserted below.
    Limpar({"TOrdemServico", "TOrdemObjeto", "TVdaPedidoCancelado"});
    Condicao(2, 0);
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, PrecoUtilizado, MovimentaFinanceiro, "
        "MovimentaEstoque, MovimentaEstatistica) VALUES (2, 'ORDEM DE SERVICO', 5, 'PV', 'S', 'S', 'N')");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, PrecoUtilizado, MovimentaFinanceiro, "
        "MovimentaEstoque, MovimentaEstatistica) VALUES (3, 'VENDA', 1, 'PV', 'S', 'S', 'N')");
    Cliente(kClienteJose, "JOSE");
    Exec(
        "INSERT INTO TOrdemObjeto (IdObjeto, Descricao, Placa, IdCliente, NumPatrimonio) VALUES (30, 'BALCAO', '', "
        "7, 0)");
    Exec(
        "INSERT INTO TOrdemObjeto (IdObjeto, Descricao, Placa, IdCliente, NumPatrimonio) VALUES (31, 'GOL BRANCO', "
        "'QBX1A23', 7, 7)");
    Parametro(zyl::TParametroEnum::OrdCondicaoPadrao, 2);
    Parametro(zyl::TParametroEnum::OrdNaturezaPadrao, kNaturezaOS);
    Parametro(zyl::TParametroEnum::OrdObjetoPadrao, kObjetoPadrao);
    // With automatic cancellation off, undoing a registration closes the order instead of
    // cancelling it. The test at 450 turns it on for the other branch.
    Parametro(zyl::TParametroEnum::VdaCancelaPedidoAutomatico, false);
    // Product 10 at 30 with a stock of 100; a line of quantity 3 totals 90 in the line-removal
    // test.
    Produto(kOleo, "TROCA DE OLEO", 30);
    Saldo(kOleo, 100);
  }

  static std::unique_ptr<TOrdemServico> NovaOrdem() { return zyl::NewRecord<TOrdemServico>(); }
  static std::unique_ptr<TOrdemServico> Carregada(int idPedido) {
    std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
    ordem->Load(idPedido);
    return ordem;
  }
  // The line is linked to the order's item list before AdicionarItem; as the lifecycle test shows,
  // adding a line also saves the order.
  static void Adicionar(TOrdemServico& ordem, int idProduto, double qtde) {
    std::unique_ptr<TItemPedido> item = TItemPedido::Criar(CarregarProduto(idProduto), qtde);
    item->SetItens(&ordem.Itens());
    ordem.AdicionarItem(std::move(item));
  }
  // The column text is pasted into the SELECT, so callers may pass an expression (see the
  // concatenation at 286). It reads company 1's row by IdOrdem and returns it as a string.
  static std::string Coluna(const std::string& coluna, const TOrdemServico& ordem) {
    return Scalar("SELECT " + coluna +
                  " FROM TOrdemServico WHERE Empresa = 1 AND IdOrdem = " + std::to_string(ordem.IdOrdem))
        .AsString();
  }
  static std::string Situacao(const TOrdemServico& ordem) { return Coluna("Situacao", ordem); }
  // Reads the status stored on the order's TVdaPedido row, not the in-memory Status, so tests can
  // tell saved from unsaved changes.
  static int StatusGravado(const TOrdemServico& ordem) {
    return Scalar("SELECT Status FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = " + std::to_string(ordem.IdPedido))
        .AsInteger();
  }
  // Counts stock movement rows carrying the order's IdPedido; each saved line has one.
  static int Movimentos(const TOrdemServico& ordem) {
    return Contar("TEstProdutoMovimento", "IdPedido = " + std::to_string(ordem.IdPedido));
  }
};

TEST_F(OrdemServicoTest, ANewServiceOrderTakesItsParameters) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  EXPECT_EQ(ordem->Objeto().IdObjeto, kObjetoPadrao);
  // The description comes from object 30's record.
  EXPECT_EQ(ordem->DescricaoObjeto, "BALCAO");
  EXPECT_EQ(ordem->IdCondicao, 2);
  EXPECT_EQ(ordem->IdNatureza, kNaturezaOS);
  EXPECT_EQ(ordem->TipoVenda, tvOrdemServico);
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osAberta);
  EXPECT_EQ(TOrdemServico::NomeSituacao(ordem->Situacao), "ABERTA");
  EXPECT_EQ(ordem->Status, 1);
  EXPECT_EQ(ordem->Entrada, 0);
  // Object 30 belongs to customer 7, yet the new order keeps the default customer.
  EXPECT_EQ(ordem->IdCliente, kClientePadrao) << "the default object does not bring its customer";
  EXPECT_EQ(ordem->ToString(), "Ordem de Serviço Nº 0");
  // Creating an order writes nothing; only Save does.
  EXPECT_EQ(Contar("TVdaPedido"), 0);

  // The salesperson is taken as it is and its record read again.
  ordem->SetIdComissionado(5);
  EXPECT_EQ(ordem->IdComissionado, 5);
  EXPECT_EQ(ordem->GetComissionado().Nome, "JOANA");
}

// Nature 3 has operation type 1, not 5, so the save throws before writing either table.
TEST_F(OrdemServicoTest, ANatureOfAnotherOperationTypeStopsEverySave) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->SetIdNatureza(kNaturezaVenda);
  EXPECT_EQ(MensagemDe([&] { ordem->Save(); }),
            "Natureza da Ordem de Serviço configurada incorretamente nos parametros do sistema.");
  EXPECT_EQ(Contar("TVdaPedido"), 0);
  EXPECT_EQ(Contar("TOrdemServico"), 0);

  // A stored service order whose nature was changed is refused as well, and keeps its row as it was.
  ordem->SetIdNatureza(kNaturezaOS);
  ordem->Defeito = "NAO LIGA";
  ordem->Save();
  // For a stored order the failed save leaves both Defeito in TOrdemServico and IdNatureza in
  // TVdaPedido as they were, so the check runs before any write.
  ordem->SetIdNatureza(kNaturezaVenda);
  ordem->Defeito = "OUTRO";
  EXPECT_EQ(MensagemDe([&] { ordem->Save(); }),
            "Natureza da Ordem de Serviço configurada incorretamente nos parametros do sistema.");
  EXPECT_EQ(Coluna("Defeito", *ordem), "NAO LIGA");
  EXPECT_EQ(Scalar("SELECT IdNatureza FROM TVdaPedido").AsInteger(), kNaturezaOS);
}

// Over the fakes and over the real finance.
class OrdemServicoFinanceiroTest : public TComFinanceiro<OrdemServicoTest> {};
INSTANTIATE_FINANCEIRO_FALSO_E_REAL(OrdemServicoFinanceiroTest);

TEST_P(OrdemServicoFinanceiroTest, SavesAndReadsBackThroughTheJoinQuery) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Prisma = 12;
  ordem->Previsao = zyl::EncodeDateTime(2026, 12, 20, 17, 30, 0, 0);
  ordem->Encerramento = zyl::EncodeDateTime(2026, 12, 21, 8, 15, 0, 0);
  ordem->Pertences = "ESTEPE E MACACO";
  ordem->Defeito = "BARULHO NO MOTOR";
  ordem->IdResponsavel = 3;
  ordem->IdMecanico = 4;
  ordem->Lacre = "L-100";
  ordem->Selo = "S-200";
  ordem->KM = "45200";
  ordem->LocalizacaoObj = "BOX 2";
  ordem->Entrada = 50;
  ordem->Save();
  // The first order of company 1 on the emptied table takes number 1; the user comes from the
  // session.
  EXPECT_EQ(ordem->IdOrdem, 1);
  EXPECT_EQ(ordem->IdUsuario, zyl::IdUsuarioSessao());
  EXPECT_EQ(ordem->ToString(), "Ordem de Serviço Nº 1");
  // One query joins four columns with '|', checking the link to the order, the user, the object
  // and the situation text at once.
  EXPECT_EQ(Coluna("IdPedido || '|' || IdUsuario || '|' || IdObjeto || '|' || Situacao", *ordem),
            std::to_string(ordem->IdPedido) + "|" + std::to_string(zyl::IdUsuarioSessao()) + "|30|ABERTA");
  // The forecast is split into a date column, read back as dd.mm.yyyy text, and a time column
  // holding the fraction of a day: 17:30 gives 17.5/24 ≈ 0.7292.
  EXPECT_EQ(Coluna("PrevisaoData", *ordem), "20.12.2026");
  EXPECT_NEAR(Scalar("SELECT PrevisaoHora FROM TOrdemServico").AsFloat(), 17.5 / 24, 1e-9);
  EXPECT_EQ(Scalar("SELECT KM FROM TVdaPedido").AsString(), "45200");
  EXPECT_EQ(Scalar("SELECT TipoVenda FROM TVdaPedido").AsInteger(), tvOrdemServico);

  std::unique_ptr<TOrdemServico> lida = Carregada(ordem->IdPedido);
  EXPECT_EQ(lida->IdOrdem, 1);
  EXPECT_EQ(lida->IdPedido, ordem->IdPedido);
  EXPECT_EQ(lida->Prisma, 12);
  // The tolerance is in days; 1e-8 day is under a millisecond (0.000864 s).
  EXPECT_NEAR(lida->Previsao.Value(), ordem->Previsao.Value(), 1e-8);
  EXPECT_NEAR(lida->Encerramento.Value(), ordem->Encerramento.Value(), 1e-8);
  EXPECT_EQ(lida->Pertences, "ESTEPE E MACACO");
  EXPECT_EQ(lida->Defeito, "BARULHO NO MOTOR");
  EXPECT_EQ(lida->IdResponsavel, 3);
  EXPECT_EQ(lida->IdMecanico, 4);
  EXPECT_EQ(lida->Lacre, "L-100");
  EXPECT_EQ(lida->Selo, "S-200");
  EXPECT_EQ(lida->KM, "45200");
  EXPECT_EQ(lida->DescricaoObjeto, "BALCAO");
  EXPECT_EQ(lida->LocalizacaoObj, "BOX 2");
  EXPECT_EQ(lida->Entrada, 50);
  EXPECT_EQ(lida->Objeto().IdObjeto, kObjetoPadrao);
  EXPECT_EQ(lida->Situacao, TOrdemServico::osAberta);
  EXPECT_EQ(lida->IdNatureza, kNaturezaOS);
  EXPECT_EQ(lida->State, zyl::TActiveRecord::StatePersisted);

  // A second save updates the same row; another order takes the next number of the company.
  lida->Defeito = "CORREIA";
  // Saving a loaded order updates its row, so IdOrdem stays 1 and the table still holds one row.
  lida->Save();
  EXPECT_EQ(lida->IdOrdem, 1);
  EXPECT_EQ(Contar("TOrdemServico"), 1);
  EXPECT_EQ(Coluna("Defeito", *lida), "CORREIA");
  std::unique_ptr<TOrdemServico> outra = NovaOrdem();
  // A second new order takes the company's next number, 2.
  outra->Save();
  EXPECT_EQ(outra->IdOrdem, 2);

  // Refresh reads the row again.
  Exec("UPDATE TOrdemServico SET Lacre = 'L-999' WHERE IdOrdem = 1");
  // Refresh re-reads the changed column but keeps the IdPedido link.
  lida->Refresh();
  EXPECT_EQ(lida->Lacre, "L-999");
  EXPECT_EQ(lida->IdPedido, ordem->IdPedido);
}

TEST_F(OrdemServicoTest, TheNumberIsTheCompanysNextAndANumberTakenMeanwhileIsRetried) {
  // Company 2's row with number 7 must not raise company 1's next number.
  Exec("INSERT INTO TOrdemServico (Empresa, IdOrdem, IdPedido) VALUES (2, 7, 1)");
  // The other insert claims number 1 for company 1 while this save runs; Terminar is called only
  // after Save returns.
  mardo::test::TInsercaoConcorrente outra(
      Path(), "INSERT INTO TOrdemServico (Empresa, IdOrdem, IdPedido, Situacao) VALUES (1, 1, 999, 'DE OUTRO')");
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Save();  // waits for the other insert, meets its number, takes 2
  outra.Terminar();
  EXPECT_EQ(ordem->IdOrdem, 2) << "another company's numbers count for nothing";
  EXPECT_EQ(Situacao(*ordem), "ABERTA");
  // The retry after meeting the taken number must not insert a second TVdaPedido row.
  EXPECT_EQ(Contar("TVdaPedido"), 1) << "one order, not one per try";
}

TEST_F(OrdemServicoTest, AForecastAtMidnightIsStoredAFractionPastIt) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Previsao = zyl::EncodeDate(2026, 12, 20);
  ordem->Save();
  // A forecast exactly at midnight has its time stored as 0.0001 day instead of 0.
  EXPECT_DOUBLE_EQ(Scalar("SELECT PrevisaoHora FROM TOrdemServico").AsFloat(), 0.0001);
  std::unique_ptr<TOrdemServico> lida = Carregada(ordem->IdPedido);
  // Read back, that fraction is 0.0001 × 86400 = 8.64 seconds past midnight.
  EXPECT_NEAR((lida->Previsao.Value() - zyl::EncodeDate(2026, 12, 20).Value()) * 86400, 8.64, 1e-3);

  // No forecast at all stays empty.
  std::unique_ptr<TOrdemServico> semPrevisao = NovaOrdem();
  semPrevisao->Save();
  // The second order takes IdOrdem 2. With no forecast its date column stays empty or null, and
  // loading gives Previsao 0.
  EXPECT_TRUE(Scalar("SELECT PrevisaoData FROM TOrdemServico WHERE IdOrdem = 2").IsEmptyOrNull());
  EXPECT_EQ(Carregada(semPrevisao->IdPedido)->Previsao.Value(), 0);
}

// One stored Situacao text with the situation and image index the loaded order is expected to
// show.
struct SituacaoLida {
  const char* Text;  // as stored
  uint8_t Situacao;
  int32_t Imagem;
};

class SituacaoLidaTest : public OrdemServicoTest, public ::testing::WithParamInterface<SituacaoLida> {};

TEST_P(SituacaoLidaTest, TheStoredTextGivesTheSituationAndItsImage) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Save();
  // The text is written straight into the row, bypassing the class, so only the loading path is
  // tested.
  Exec(std::string("UPDATE TOrdemServico SET Situacao = '") + GetParam().Text + "'");
  std::unique_ptr<TOrdemServico> lida = Carregada(ordem->IdPedido);
  EXPECT_EQ(lida->Situacao, GetParam().Situacao);
  EXPECT_EQ(lida->Imagem, GetParam().Imagem);
}

// The image index is not the situation number in every case: FINALIZADA gives 0 and CANCELADA
// gives 8. An unknown text falls back to situation 0.
INSTANTIATE_TEST_SUITE_P(Situacoes, SituacaoLidaTest,
                         ::testing::Values(SituacaoLida{"ABERTA", 0, 0}, SituacaoLida{"EXECUTANDO", 1, 1},
                                           SituacaoLida{"ENCERRADA", 2, 2}, SituacaoLida{"FINALIZADA", 3, 0},
                                           SituacaoLida{"REGISTRADA", 4, 4}, SituacaoLida{"CANCELADA", 5, 8},
                                           // written by no program of ours: read as the first
                                           SituacaoLida{"ORCADA", 0, 0}),
                         CaseNameOfText());

TEST_F(OrdemServicoTest, LoadingAnOrderWithoutServiceOrderFails) {
  // A plain sale has a TVdaPedido row but no TOrdemServico row.
  venda_->Save();
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  try {
    ordem->Load(venda_->IdPedido);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    // The message carries the order number the object holds, 0 here, not the sale's IdPedido.
    EXPECT_STREQ(e.what(), "Ordem de Serviço 0 não foi encontrada!");
  }
  // CarregarOrdem looks up by service-order number and names the number it was given.
  EXPECT_EQ(MensagemDe([&] { ordem->CarregarOrdem(99); }), "Ordem de Serviço 99 não foi encontrada!");
}

// Trace: adding a line moves the order to EXECUTANDO. Status 2 gives FINALIZADA, and status 3 with
// a registration gives REGISTRADA, which cannot be cancelled. Undoing the registration gives
// ENCERRADA, and reopening returns to EXECUTANDO. Cancelling gives CANCELADA, and annulling
// returns to EXECUTANDO.
TEST_P(OrdemServicoFinanceiroTest, TheSituationFollowsItemsStatusRegistrationAndCancellation) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Entrada = 20;
  // The line saves the order before it is written itself.
  Adicionar(*ordem, kOleo, 1);
  // A positive IdOrdem and one movement row show the order was saved along with the line.
  EXPECT_GT(ordem->IdOrdem, 0);
  EXPECT_EQ(Movimentos(*ordem), 1);
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osExecutando);
  EXPECT_EQ(Situacao(*ordem), "EXECUTANDO");
  EXPECT_TRUE(ordem->TemItens());

  // Only a closed service order may be reopened.
  EXPECT_EQ(MensagemDe([&] { ordem->VerificarPodeAbrir(); }),
            "Não foi possível reabrir !!!\r\nMotivo: Ordem de serviço não está encerrada.");
  EXPECT_EQ(MensagemDe([&] { ordem->AnularCancelamento(); }),
            "Não foi possível anular o cancelamento !!!\r\nMotivo: Ordem de serviço não esta cancelada.");

  // Status 2 maps to FINALIZADA, which is written to the row straight away.
  ordem->SetStatus(2);
  EXPECT_EQ(Situacao(*ordem), "FINALIZADA");
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osFinalizada);

  ordem->IdRegistro = kRegistro;
  ordem->SetStatus(3);
  EXPECT_EQ(Situacao(*ordem), "REGISTRADA");
  EXPECT_EQ(StatusGravado(*ordem), 3);
  // A registered order refuses cancellation and its stored status stays 3.
  EXPECT_EQ(MensagemDe([&] { ordem->Cancelar("x"); }),
            "Não foi possível cancelar !!!\r\nMotivo: Ordem de serviço registrada.");
  EXPECT_EQ(StatusGravado(*ordem), 3);

  // Undoing the registration closes the service order and drops its down payment.
  ordem->CancelarRegistro();
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osEncerrada);
  EXPECT_EQ(Situacao(*ordem), "ENCERRADA");
  // The down payment is zeroed both in memory and in the stored row, and the stored status drops
  // to 2.
  EXPECT_EQ(ordem->Entrada, 0);
  EXPECT_EQ(std::stod(Coluna("Entrada", *ordem)), 0);
  EXPECT_EQ(StatusGravado(*ordem), 2);

  // Reopening from ENCERRADA sets situation EXECUTANDO and status 1, stored as well.
  ordem->VerificarPodeAbrir();
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osExecutando);
  EXPECT_EQ(Situacao(*ordem), "EXECUTANDO");
  EXPECT_EQ(ordem->Status, 1);
  EXPECT_EQ(StatusGravado(*ordem), 1);

  ordem->Cancelar("DESISTIU");
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osCancelada);
  EXPECT_EQ(Situacao(*ordem), "CANCELADA");
  // Cancellation is stored as status 4.
  EXPECT_EQ(StatusGravado(*ordem), 4);

  // Its item rows are still there: back to executing.
  ordem->AnularCancelamento();
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osExecutando);
  EXPECT_EQ(Situacao(*ordem), "EXECUTANDO");
  EXPECT_EQ(StatusGravado(*ordem), 1);
}

// With automatic cancellation on, undoing the registration cancels the order with status 4 and a
// zero down payment. Since the order is not closed, reopening is then refused.
TEST_P(OrdemServicoFinanceiroTest, UndoingTheRegistrationCancelsWhenOrdersAreCancelledWithIt) {
  Parametro(zyl::TParametroEnum::VdaCancelaPedidoAutomatico, true);
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Entrada = 20;
  Adicionar(*ordem, kOleo, 1);
  ordem->IdRegistro = kRegistro;
  ordem->SetStatus(3);
  ordem->CancelarRegistro();
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osCancelada);
  EXPECT_EQ(Situacao(*ordem), "CANCELADA");
  EXPECT_EQ(std::stod(Coluna("Entrada", *ordem)), 0);
  EXPECT_EQ(StatusGravado(*ordem), 4);
  EXPECT_EQ(MensagemDe([&] { ordem->VerificarPodeAbrir(); }),
            "Não foi possível reabrir !!!\r\nMotivo: Ordem de serviço não está encerrada.");
}

// Without item rows, annulling a cancellation returns to ABERTA rather than EXECUTANDO; status
// goes back to 1 either way.
TEST_P(OrdemServicoFinanceiroTest, AnnullingTheCancellationWithoutItemRowsReopensAsOpen) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Save();
  EXPECT_FALSE(ordem->TemItens());
  ordem->Cancelar("ERRO");
  EXPECT_EQ(Situacao(*ordem), "CANCELADA");
  ordem->AnularCancelamento();
  EXPECT_EQ(ordem->Situacao, TOrdemServico::osAberta);
  EXPECT_EQ(Situacao(*ordem), "ABERTA");
  EXPECT_EQ(StatusGravado(*ordem), 1);
}

TEST_F(OrdemServicoTest, RemovingALineDeletesItsRowAndSavesTheOrder) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  Adicionar(*ordem, kOleo, 1);
  Adicionar(*ordem, kOleo, 2);  // merged into the first line, and saved
  ASSERT_EQ(ordem->Itens().Count(), 1);
  // The merged line holds 1 + 2 = 3 units, and the saved total is 3 × 30 = 90.
  EXPECT_EQ(Scalar("SELECT Qtde FROM TEstProdutoMovimento").AsFloat(), 3);
  EXPECT_EQ(Scalar("SELECT TotalLiquido FROM TVdaPedido").AsFloat(), 90);
  std::vector<int> removidos;
  // The callback receives the removed line's position, 0 for the only line.
  ordem->OnItemRemovido = [&](TPedido&, int posicao) { removidos.push_back(posicao); };
  ordem->RemoverItem(ordem->Itens().GetItem(0));
  EXPECT_EQ(ordem->Itens().Count(), 0);
  EXPECT_EQ(removidos, std::vector<int>{0});
  EXPECT_EQ(Movimentos(*ordem), 0);
  // Removal deletes the movement row and re-saves the order's total as 0.
  EXPECT_EQ(Scalar("SELECT TotalLiquido FROM TVdaPedido").AsFloat(), 0);
}

TEST_F(OrdemServicoTest, AnOrderMarkedForDeletionGoesWithItsServiceOrder) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  Adicionar(*ordem, kOleo, 1);
  // Marking the record deleted and saving removes the service order, the order and the line's
  // movement together.
  ordem->State = zyl::TActiveRecord::StateDeleted;
  ordem->Save();
  EXPECT_EQ(Contar("TOrdemServico"), 0);
  EXPECT_EQ(Contar("TVdaPedido"), 0);
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);
}

TEST_F(OrdemServicoTest, EverySaveAndLineChangeTellsTheOtherPrograms) {
  // The listener is ready before any action; Esquecer clears what it heard so each check covers
  // only the step before it.
  mardo::test::TOuvinteFirebird ouvinte(Path(), {TOrdemServico::kEventoOrdens, TOrdemServico::kEventoProdutos});
  ASSERT_TRUE(ouvinte.Pronto());

  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  ordem->Save();
  EXPECT_TRUE(ouvinte.OuviuTodos()) << "save";
  ouvinte.Esquecer();
  Adicionar(*ordem, kOleo, 1);
  EXPECT_TRUE(ouvinte.OuviuTodos()) << "line added";
  ouvinte.Esquecer();
  ordem->RemoverItem(ordem->Itens().GetItem(0));
  EXPECT_TRUE(ouvinte.OuviuTodos()) << "line removed";
  ouvinte.Esquecer();
  // Status 2 comes first so that the reopen goes through; each step must fire both events.
  ordem->SetStatus(2);
  ordem->VerificarPodeAbrir();
  EXPECT_TRUE(ouvinte.OuviuTodos()) << "reopened";
}

TEST_F(OrdemServicoTest, AnObjectBringsItsCustomerPlateAndAssetNumber) {
  std::unique_ptr<TOrdemServico> ordem = NovaOrdem();
  std::unique_ptr<TObjetoOS> carro = zyl::NewRecord<TObjetoOS>();
  carro->Load(kCarro);
  // Object 31 brings customer 7's id and name, and puts its plate and asset number on two
  // CRLF-separated lines of Inf_Adicionais.
  ordem->AtribuirObjeto(*carro);
  EXPECT_EQ(ordem->Objeto().IdObjeto, kCarro);
  EXPECT_EQ(ordem->DescricaoObjeto, "GOL BRANCO");
  EXPECT_EQ(ordem->IdCliente, kClienteJose);
  EXPECT_EQ(ordem->ClienteNome, "JOSE");
  EXPECT_EQ(ordem->Inf_Adicionais, "Placa: QBX1A23\r\nNumero Patrimonio: 7");

  // A copy of the order assigns the object the same way.
  std::unique_ptr<TOrdemServico> copia = NovaOrdem();
  ordem->Defeito = "FREIO";
  // AssignTo copies plain fields such as Defeito and assigns the object the same way, bringing the
  // same customer and text.
  ordem->AssignTo(*copia);
  EXPECT_EQ(copia->Inf_Adicionais, "Placa: QBX1A23\r\nNumero Patrimonio: 7");
  EXPECT_EQ(copia->Objeto().IdObjeto, kCarro);
  EXPECT_EQ(copia->Defeito, "FREIO");
  EXPECT_EQ(copia->IdCliente, kClienteJose);

  // The default object leaves the customer as it was, whoever owns it.
  std::unique_ptr<TOrdemServico> balcao = NovaOrdem();
  std::unique_ptr<TObjetoOS> padrao = zyl::NewRecord<TObjetoOS>();
  padrao->Load(kObjetoPadrao);
  // Object 30 belongs to customer 7, yet the default object keeps the default customer. Its empty
  // plate and asset number 0 leave Inf_Adicionais empty.
  balcao->AtribuirObjeto(*padrao);
  EXPECT_EQ(balcao->IdCliente, kClientePadrao);
  EXPECT_EQ(balcao->DescricaoObjeto, "BALCAO");
  EXPECT_EQ(balcao->Inf_Adicionais, "") << "no plate, no asset number";
}

}  // namespace
}  // namespace vexa::test
