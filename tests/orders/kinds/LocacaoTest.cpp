/*
 * Exercises the rental contract record against a live test database. The fixture seeds two assets,
 * a vehicle row for one of them and price rows per billing form. Each test builds a contract with
 * Contrato and Item, calls Recalcular or Save, and checks the in-memory totals, the stored rows,
 * or what Load and CarregarDoPedido read back. Prices are looked up by asset and by the billing
 * form that the contract's length selects, so the day counts of the first test drive the prices
 * seen in the others. Tests that change sessao_ switch the user or company for the saves that
 * follow.
 */
#include "orders/kinds/Locacao.h"
#include "tests/support/OuvinteFirebird.h"
#include "tests/support/Pump.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;
using zyl::EncodeDate;
using zyl::TDateTime;

constexpr int kBetoneira = 1;  // an equipment
constexpr int kCarro = 2;      // a vehicle

class LocacaoTest : public mardo::test::SessaoTest {
protected:
  // Tables are emptied dependents first, from the order links and items down to the brand, so each
  // test starts from the same rows. Asset 1 has no vehicle row and asset 2 has one, which is what
  // separates equipment from vehicle in the later tests.
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TVdaPedidoLocacaoItem", "TLocLocacaoItem", "TLocLocacao", "TCCUVeiculo", "TCCUPRECOLOCACAO",
            "TCCUPatrimonio", "TGerVeiculoModelo", "TGerVeiculoMontadora"});
    Exec("INSERT INTO TCCUPatrimonio (IdPatrimonio, Descricao, Tipo) VALUES (1, 'BETONEIRA 400L', 3)");
    Exec("INSERT INTO TCCUPatrimonio (IdPatrimonio, Descricao, Tipo) VALUES (2, 'GOL BRANCO', 1)");
    Exec("INSERT INTO TGerVeiculoMontadora (IdMontadora, Descricao) VALUES (4, 'VOLKSWAGEN')");
    Exec("INSERT INTO TGerVeiculoModelo (IdModelo, IdMontadora, Descricao) VALUES (6, 4, 'GOL 1.0')");
    Exec(
        "INSERT INTO TCCUVeiculo (IdPatrimonio, IdModelo, AnoModelo, AnoFabricacao, Cor, Placa, Ultimo_Km) "
        "VALUES (2, 6, 2022, 2021, 'BRANCO', 'QBX1A23', 45200)");
    // The daily price, and the 10-day period: in advance 100, at return 150, pro rata 80.
    Preco(kBetoneira, 1, 30, 35, 40);
    Preco(kBetoneira, 10, 100, 150, 80);
    // The car has only a one-day price, so any contract longer than a day prices it at zero, as
    // the 10-day cases show.
    Preco(kCarro, 1, 120, 130, 140);
  }

  // Writes one price row for company 1. forma is the period length the prices belong to, and the
  // three amounts are that period's prices under each billing kind.
  static void Preco(int patrimonio, int forma, int antecipado, int devolucao, int proRata) {
    Exec("INSERT INTO TCCUPRECOLOCACAO (Empresa, IdPatrimonio, Forma, Antecipado, Devolucao, ProRata) VALUES (1, " +
         std::to_string(patrimonio) + ", " + std::to_string(forma) + ", " + std::to_string(antecipado) + ", " +
         std::to_string(devolucao) + ", " + std::to_string(proRata) + ")");
  }
  // The asset id goes into IdCentroCusto, which is the key the tests use to reach the item's
  // prices and vehicle row.
  static std::unique_ptr<TItemLocacao> Item(int patrimonio, int quantidade = 1) {
    std::unique_ptr<TItemLocacao> item = zyl::NewRecord<TItemLocacao>();
    item->IdCentroCusto = patrimonio;
    item->QtdeLocada = quantidade;
    return item;
  }
  // A contract from the 1st to the 10th of March.
  static std::unique_ptr<TLocacao> Contrato() {
    std::unique_ptr<TLocacao> locacao = zyl::NewRecord<TLocacao>();
    locacao->IdLocatario = 30;
    locacao->dt_Inicio = EncodeDate(2031, 3, 1);
    // Both ends count, so this span is 10 days and selects the 10-day prices.
    locacao->dt_Termino = EncodeDate(2031, 3, 10);
    return locacao;
  }
  static zyl::Variant Valor(const std::string& sql) { return Scalar(sql); }
  static int Contar(const std::string& tabela, const std::string& condicao = "1=1") {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
  static Currency Moeda(double valor) { return Currency::FromDouble(valor); }
};

// Each case sets the end date duracao - 1 days after the start, then checks the day count, the
// period index and the Forma written on save. For example 14 days gives period 3 and Forma 10,
// while 45 days gives period 5 and Forma 30.
TEST_F(LocacaoTest, DaysPeriodKindAndFormaOfADateRange) {
  struct Caso {
    const char* nome;
    int duracao;  // days from the start to the end date, both included
    int dias, periodo, forma;
  };
  const Caso casos[] = {
      {"same day", 1, 1, 0, 1},   {"2 days", 2, 2, 0, 1},     {"3 days", 3, 3, 1, 3},     {"7 days", 7, 7, 2, 7},
      {"14 days", 14, 14, 3, 10}, {"15 days", 15, 15, 4, 15}, {"45 days", 45, 45, 5, 30},
  };
  for (const Caso& c : casos) {
    std::unique_ptr<TLocacao> locacao = Contrato();
    locacao->dt_Termino = locacao->dt_Inicio + (c.duracao - 1);
    EXPECT_EQ(locacao->QtdeDiarias(), c.dias) << c.nome;
    EXPECT_EQ(locacao->PeriodoLocacao(), c.periodo) << c.nome;
    // Forma is checked only from the stored header row, so it is read after Save.
    locacao->Save();
    const std::string linha =
        "FROM TLocLocacao WHERE Empresa = 1 AND IdLocacao = " + std::to_string(locacao->IdLocacao);
    EXPECT_EQ(Valor("SELECT Forma " + linha).AsInteger(), c.forma) << c.nome;
    EXPECT_EQ(Valor("SELECT QtdeDiarias " + linha).AsInteger(), c.dias) << c.nome;
  }
}

// With quantity 2 over 10 days, each item total is the daily rate × 10 × 2, e.g. 10 × 10 × 2 = 200
// in advance. The header's ValorDiaria is the daily rate times the quantity, 20 here.
TEST_F(LocacaoTest, TheDailyRateFollowsTheBillingKind) {
  struct Caso {
    int faturamento;
    double diaria;
  };
  // 10 days: the 10-day prices divided by 10; an unknown billing kind has no price.
  const Caso casos[] = {{kFaturamentoAntecipado, 10}, {kFaturamentoDevolucao, 15}, {kFaturamentoProRata, 8}, {4, 0}};
  for (const Caso& c : casos) {
    std::unique_ptr<TLocacao> locacao = Contrato();
    locacao->TipoFaturamento = c.faturamento;
    locacao->AdicionarItem(Item(kBetoneira, 2));
    locacao->Recalcular();
    const TItemLocacao& item = locacao->GetItem(0);
    EXPECT_EQ(item.QtdeDiarias, 10) << c.faturamento;
    EXPECT_EQ(item.ValorDiaria, Moeda(c.diaria)) << c.faturamento;
    EXPECT_EQ(item.TotalBruto, Moeda(c.diaria * 10 * 2)) << c.faturamento;
    EXPECT_EQ(locacao->ValorDiaria, Moeda(c.diaria * 2)) << c.faturamento;
  }

  // The same day is the daily period at the daily price; a period without prices gives 0.
  std::unique_ptr<TLocacao> umDia = Contrato();
  // A same-day contract selects Forma 1, so asset 1 costs 30 a day and the car 120.
  umDia->dt_Termino = umDia->dt_Inicio;
  umDia->AdicionarItem(Item(kBetoneira));
  umDia->AdicionarItem(Item(kCarro));
  umDia->Recalcular();
  EXPECT_EQ(umDia->GetItem(0).ValorDiaria, Moeda(30));
  EXPECT_EQ(umDia->GetItem(1).ValorDiaria, Moeda(120));
  // Changing the end date and calling Recalcular again re-prices the items already held.
  umDia->dt_Termino = umDia->dt_Inicio + 9;
  umDia->Recalcular();
  EXPECT_EQ(umDia->GetItem(1).ValorDiaria, Currency()) << "the car has no 10-day price";

  // PrecoDiaria takes a period index, not a Forma: index 3 is the 10-day period, so 100 / 10 = 10.
  // Index 6 lies past the last period and billing kind 0 matches none, and both give zero.
  TPrecosLocacao precos;
  precos.GetItem(3).Antecipado = Moeda(100);
  EXPECT_EQ(PrecoDiaria(precos, 3, kFaturamentoAntecipado), Moeda(10));
  EXPECT_EQ(PrecoDiaria(precos, 6, kFaturamentoAntecipado), Currency()) << "no such period";
  EXPECT_EQ(PrecoDiaria(precos, 3, 0), Currency());
}

// The removed item counts in neither the sum nor the discount. Gross 100 is item 1 alone, and the
// discount is item 1's 7, not 7 + 50. The net adds the four header charges: 100 + 20 + 15 + 5 +
// 2.5 - 7 = 135.5, while the item's own net is 100 - 7 = 93.
TEST_F(LocacaoTest, AnItemMarkedForRemovalIsLeftOutAndTheRestRenumbered) {
  std::unique_ptr<TLocacao> locacao = Contrato();
  locacao->DespesaLevar = Moeda(20);
  locacao->DespesaBuscar = Moeda(15);
  locacao->Acessorios = Moeda(5);
  locacao->ValorAdicional = Moeda(2.5);
  locacao->AdicionarItem(Item(kBetoneira));
  locacao->AdicionarItem(Item(kBetoneira, 3));
  locacao->AdicionarItem(Item(kCarro));
  locacao->GetItem(0).Desconto = Moeda(7);
  locacao->GetItem(1).Desconto = Moeda(50);
  locacao->GetItem(1).MarcadoParaRemocao = true;
  locacao->GetItem(2).Informacoes = "COM CADEIRINHA";
  locacao->Recalcular();

  // Item 1: 10 days × 10; item 3: no 10-day price for the car.
  EXPECT_EQ(locacao->TotalBruto, Moeda(100));
  EXPECT_EQ(locacao->Desconto, Moeda(7));
  EXPECT_EQ(locacao->ValorDiaria, Moeda(10));
  EXPECT_EQ(locacao->TotalLiquido, Moeda(100 + 20 + 15 + 5 + 2.5 - 7));
  EXPECT_EQ(locacao->GetItem(0).TotalLiquido, Moeda(93));

  // Save drops the removed item, so the car that was third is stored as item 2 together with its
  // Informacoes.
  locacao->Save();
  const std::string doContrato = "Empresa = 1 AND IdLocacao = " + std::to_string(locacao->IdLocacao);
  EXPECT_EQ(Contar("TLocLocacaoItem", doContrato), 2);
  EXPECT_EQ(Valor("SELECT IdCentroCusto FROM TLocLocacaoItem WHERE " + doContrato + " AND Item = 1").AsInteger(),
            kBetoneira);
  EXPECT_EQ(Valor("SELECT Informacoes FROM TLocLocacaoItem WHERE " + doContrato + " AND Item = 2").AsString(),
            "COM CADEIRINHA");
  EXPECT_EQ(Valor("SELECT TotalLiquido FROM TLocLocacao WHERE " + doContrato).AsFloat(), 135.5);
  // IdUsuario is filled in by Save, as the test never sets it.
  EXPECT_EQ(Valor("SELECT IdUsuario FROM TLocLocacao WHERE " + doContrato).AsInteger(), 7);

  // Read back: the two saved items, numbered as stored.
  std::unique_ptr<TLocacao> lida = zyl::NewRecord<TLocacao>();
  lida->Load(locacao->IdLocacao);
  ASSERT_EQ(lida->GetItens().Count(), 2);
  EXPECT_EQ(lida->GetItem(1).Item, 2);
  EXPECT_EQ(lida->GetItem(1).IdCentroCusto, kCarro);
  EXPECT_EQ(lida->GetItem(0).TotalBruto, Moeda(100));
  EXPECT_EQ(lida->dt_Inicio, EncodeDate(2031, 3, 1));
  EXPECT_EQ(lida->TotalLiquido, Moeda(135.5));
}

// Both items get the same vehicle details, but only the item whose asset has a vehicle row keeps
// them. Every detail column of item 1 stays NULL, while item 2 stores its flags as S and N, with
// the unset TemCarroReserva written as N.
TEST_F(LocacaoTest, VehicleDetailsAreWrittenOnlyForVehicles) {
  std::unique_ptr<TLocacao> locacao = Contrato();
  for (int patrimonio : {kBetoneira, kCarro}) {
    std::unique_ptr<TItemLocacao> item = Item(patrimonio);
    TDetalheVeiculo& detalhe = item->DetalheVeiculo;
    detalhe.EhSegurado = true;
    detalhe.CobreVidros = true;
    detalhe.KMEntrega = 45200;
    detalhe.ValorFranquia = Moeda(1500);
    detalhe.dtEntrega = EncodeDate(2031, 3, 1);
    locacao->AdicionarItem(std::move(item));
  }
  locacao->Save();
  const std::string doItem =
      "FROM TLocLocacaoItem WHERE Empresa = 1 AND IdLocacao = " + std::to_string(locacao->IdLocacao) + " AND Item = ";
  for (const char* coluna : {"EhSegurado", "CobreVidros", "TemCarroReserva", "KMEntrega", "ValorFranquia", "dtEntrega"})
    EXPECT_TRUE(Valor(std::string("SELECT ") + coluna + " " + doItem + "1").IsNull()) << coluna;
  EXPECT_EQ(Valor("SELECT EhSegurado " + doItem + "2").AsString(), "S");
  EXPECT_EQ(Valor("SELECT TemCarroReserva " + doItem + "2").AsString(), "N");
  EXPECT_EQ(Valor("SELECT KMEntrega " + doItem + "2").AsInteger(), 45200);

  std::unique_ptr<TLocacao> lida = zyl::NewRecord<TLocacao>();
  lida->Load(locacao->IdLocacao);
  const TDetalheVeiculo& carro = lida->GetItem(1).DetalheVeiculo;
  EXPECT_TRUE(carro.EhSegurado);
  EXPECT_TRUE(carro.CobreVidros);
  EXPECT_FALSE(carro.TemCarroReserva);
  EXPECT_EQ(carro.KMEntrega, 45200);
  EXPECT_EQ(carro.ValorFranquia, Moeda(1500));
  EXPECT_EQ(carro.dtEntrega, EncodeDate(2031, 3, 1));
  // Read back from NULL columns, the equipment item's insured flag is false, although it was true
  // in memory before the save.
  EXPECT_FALSE(lida->GetItem(0).DetalheVeiculo.EhSegurado);
}

// A second save keeps IdLocacao, rewrites header columns such as IdCondutor, and replaces the item
// rows, so the car is now item 1. The user from the first insert stays even after the session user
// changes to 9.
TEST_F(LocacaoTest, ASecondSaveRewritesTheHeaderAndReplacesTheItems) {
  std::unique_ptr<TLocacao> locacao = Contrato();
  locacao->AdicionarItem(Item(kBetoneira));
  locacao->AdicionarItem(Item(kCarro));
  locacao->Save();
  const int32_t id = locacao->IdLocacao;
  EXPECT_EQ(id, 1);

  sessao_->Usuario = 9;
  locacao->GetItem(0).MarcadoParaRemocao = true;
  locacao->IdCondutor = 44;
  locacao->Save();
  EXPECT_EQ(locacao->IdLocacao, id);
  EXPECT_EQ(Contar("TLocLocacao"), 1);
  EXPECT_EQ(Contar("TLocLocacaoItem"), 1);
  EXPECT_EQ(Valor("SELECT IdCentroCusto FROM TLocLocacaoItem WHERE Item = 1").AsInteger(), kCarro);
  EXPECT_EQ(Valor("SELECT IdCondutor FROM TLocLocacao").AsInteger(), 44);
  EXPECT_EQ(Valor("SELECT IdUsuario FROM TLocLocacao").AsInteger(), 7) << "written at insertion only";

  // Numbered per company.
  sessao_->Empresa = 2;
  // In company 2 the numbering starts again at 1, while company 1 continues at 2 after its first
  // contract.
  std::unique_ptr<TLocacao> outra = Contrato();
  outra->Save();
  EXPECT_EQ(outra->IdLocacao, 1);
  sessao_->Empresa = 1;
  std::unique_ptr<TLocacao> mais = Contrato();
  mais->Save();
  EXPECT_EQ(mais->IdLocacao, 2);
}

// Saving in StateDeleted sets Situacao to kSituacaoCancelada, stored as 2, and leaves the header
// and its item rows in place.
TEST_F(LocacaoTest, CancellingMarksTheContractAndDeletesNothing) {
  std::unique_ptr<TLocacao> locacao = Contrato();
  locacao->AdicionarItem(Item(kBetoneira));
  locacao->Save();
  locacao->State = zyl::TActiveRecord::StateDeleted;
  locacao->Save();
  EXPECT_EQ(locacao->Situacao, TLocacao::kSituacaoCancelada);
  EXPECT_EQ(Valor("SELECT Situacao FROM TLocLocacao").AsInteger(), 2);
  EXPECT_EQ(Contar("TLocLocacaoItem"), 1);

  std::unique_ptr<TLocacao> lida = zyl::NewRecord<TLocacao>();
  lida->Load(locacao->IdLocacao);
  EXPECT_EQ(lida->Situacao, TLocacao::kSituacaoCancelada);
}

// With IdPedido set, Save writes one link row in TVdaPedidoLocacaoItem per item. CarregarDoPedido
// then finds the contract through the order and loads it as persisted, with its items.
TEST_F(LocacaoTest, AContractSavedWithItsOrderIsFoundByTheOrder) {
  std::unique_ptr<TLocacao> locacao = Contrato();
  locacao->IdPedido = 500;
  locacao->AdicionarItem(Item(kBetoneira));
  locacao->AdicionarItem(Item(kCarro));
  locacao->Save();
  EXPECT_EQ(Contar("TVdaPedidoLocacaoItem", "IdPedido = 500"), 2);

  std::unique_ptr<TLocacao> doPedido = zyl::NewRecord<TLocacao>();
  doPedido->CarregarDoPedido(500);
  EXPECT_EQ(doPedido->IdLocacao, locacao->IdLocacao);
  EXPECT_EQ(doPedido->IdPedido, 500);
  EXPECT_EQ(doPedido->IdLocatario, 30);
  EXPECT_EQ(doPedido->State, zyl::TActiveRecord::StatePersisted);
  ASSERT_EQ(doPedido->GetItens().Count(), 2);

  // Saved again from the order: still one contract, its links follow the items.
  doPedido->GetItem(0).MarcadoParaRemocao = true;
  // Saving with one item removed keeps a single contract and cuts the links down to the one item
  // left.
  doPedido->Save();
  EXPECT_EQ(Contar("TLocLocacao"), 1);
  EXPECT_EQ(Contar("TVdaPedidoLocacaoItem", "IdPedido = 500"), 1);

  // Without items the contract is still the order's.
  doPedido->GetItem(1).MarcadoParaRemocao = true;
  // Even with every item removed, CarregarDoPedido still returns the same contract.
  doPedido->Save();
  std::unique_ptr<TLocacao> vazio = zyl::NewRecord<TLocacao>();
  vazio->CarregarDoPedido(500);
  EXPECT_EQ(vazio->IdLocacao, locacao->IdLocacao);
  EXPECT_EQ(vazio->GetItens().Count(), 0);

  // Another order, or the same order in another company, holds none: a new contract of that order.
  vazio->CarregarDoPedido(501);
  EXPECT_EQ(vazio->IdLocacao, 0);
  EXPECT_EQ(vazio->IdPedido, 501);
  EXPECT_EQ(vazio->IdLocatario, 0);
  // The reset record takes the advance billing kind and drops the tenant of the contract held
  // before.
  EXPECT_EQ(vazio->TipoFaturamento, kFaturamentoAntecipado);
  EXPECT_EQ(vazio->State, zyl::TActiveRecord::StateNew);
  sessao_->Empresa = 2;
  vazio->CarregarDoPedido(500);
  EXPECT_EQ(vazio->IdLocacao, 0);
}

// Loading an id with no row clears the header and items held before and returns the record to
// StateNew. Saving it then inserts contract 2 with no item rows, so the item count stays at the
// first contract's 1.
TEST_F(LocacaoTest, AMissingContractLoadsAsANewOne) {
  std::unique_ptr<TLocacao> locacao = Contrato();
  locacao->AdicionarItem(Item(kBetoneira));
  locacao->Save();

  std::unique_ptr<TLocacao> outra = zyl::NewRecord<TLocacao>();
  outra->Load(locacao->IdLocacao);
  ASSERT_EQ(outra->GetItens().Count(), 1);
  outra->Load(77);
  EXPECT_EQ(outra->IdLocacao, 0);
  EXPECT_EQ(outra->IdLocatario, 0);
  EXPECT_EQ(outra->GetItens().Count(), 0) << "nothing of the contract held before";
  EXPECT_EQ(outra->State, zyl::TActiveRecord::StateNew);
  outra->Save();
  EXPECT_EQ(outra->IdLocacao, 2);
  EXPECT_EQ(Contar("TLocLocacaoItem"), 1);
}

// For a vehicle asset, the description is built from the vehicle, model and brand rows, one
// labelled line each, joined by CR LF. The plate is split by a hyphen after its third character.
TEST_F(LocacaoTest, AVehicleItemIsDescribedLineByLine) {
  std::unique_ptr<TItemLocacao> carro = Item(kCarro);
  EXPECT_EQ(carro->Descricao(),
            "Montadora: VOLKSWAGEN\r\nModelo...: GOL 1.0\r\nPlaca....: QBX-1A23\r\nMod/Fab..: 2022/2021\r\n"
            "Cor......: BRANCO\r\nUlt KM...: 45200");

  // Blank values leave their lines out.
  Exec("UPDATE TCCUVeiculo SET IdModelo = NULL, Cor = '  ', Ultimo_Km = NULL, AnoFabricacao = NULL");
  std::unique_ptr<TItemLocacao> semDados = Item(kCarro);
  EXPECT_EQ(semDados->Descricao(), "Placa....: QBX-1A23\r\nMod/Fab..: Modelo 2022");

  // An asset without a vehicle row is described by its own Descricao.
  EXPECT_EQ(Item(kBetoneira)->Descricao(), "BETONEIRA 400L");
}

// The listener registers for kEventoAtualizada before any save, and PumpUntil waits for each
// delivery in turn. The two events seen therefore belong to the insert and to the cancellation, in
// that order.
TEST_F(LocacaoTest, EverySaveAndCancellationTellsTheOtherPrograms) {
  mardo::test::TOuvinteFirebird ouvinte(Path(), {TLocacao::kEventoAtualizada});
  ASSERT_TRUE(ouvinte.Pronto());
  const std::vector<std::string>& recebidos = ouvinte.Recebidos;

  std::unique_ptr<TLocacao> locacao = Contrato();
  locacao->Save();
  ASSERT_TRUE(mardo::test::PumpUntil([&] { return recebidos.size() >= 1; }));
  locacao->State = zyl::TActiveRecord::StateDeleted;
  locacao->Save();
  ASSERT_TRUE(mardo::test::PumpUntil([&] { return recebidos.size() >= 2; }));
  EXPECT_EQ(recebidos, (std::vector<std::string>{"EVT_LOCACAO_ATUALIZADA", "EVT_LOCACAO_ATUALIZADA"}));
}

}  // namespace
}  // namespace vexa
