/*
 * Tests the order's line collection. It covers how AdicionarItem merges, splits and expands lines,
 * how ValidarItem refuses products, and how special prices, customers, dispatches and salespeople
 * change existing lines. The fixture turns off item repetition so equal lines merge, and registers
 * ARROZ at 5 as product 10. itens_ is the collection owned by pedido_, so changes made through the
 * order show in itens_. The last tests save and reload lines and salespeople through the movement
 * and commission tables.
 */
#include "orders/items/PrecoDiferenciado.h"
#include "tests/orders/items/ItemPedidoTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {

class ItensPedidoTest : public ItemPedidoTest {
protected:
  void SetUp() override {
    ItemPedidoTest::SetUp();
    // With repetition off, a product already present at the same price merges into that line.
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, false);
    Parametro(zyl::TParametroEnum::VdaProdutoGenerico, 0);
    Produto(10, "ARROZ", 5);
  }
};

TEST_F(ItensPedidoTest, TheSameProductAtTheSamePriceMergesAndAtAnotherPriceDoesNot) {
  itens_->AdicionarItem(Linha(10, 1));
  itens_->AdicionarItem(Linha(10, 2));
  ASSERT_EQ(itens_->Count(), 1);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Qtde, 3);
  EXPECT_EQ(itens_->QtdeTotal, zyl::Currency::FromInt(3));

  // A price of 4.5 differs from the line's 5, so a second line opens and is numbered 2. With
  // repetition turned on, even an equal line becomes a third.
  std::unique_ptr<TItemPedido> outroPreco = Linha(10, 1);
  outroPreco->SetValorUnitario(4.5);
  itens_->AdicionarItem(std::move(outroPreco));
  ASSERT_EQ(itens_->Count(), 2);
  EXPECT_EQ(itens_->GetItem(1).Numero, 2);

  Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, true);
  itens_->AdicionarItem(Linha(10, 1));
  EXPECT_EQ(itens_->Count(), 3);
}

// Merging also works at price 0: 2 + 3 gives one line of 5.
TEST_F(ItensPedidoTest, AMergeAtPriceZeroAddsTheQuantities) {
  Produto(11, "BRINDE", 0);
  itens_->AdicionarItem(Linha(11, 2));
  itens_->AdicionarItem(Linha(11, 3));
  ASSERT_EQ(itens_->Count(), 1);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Qtde, 5);
}

TEST_F(ItensPedidoTest, AQuantityOfZeroIsRefused) {
  // The refused line is not added to the collection.
  EXPECT_EQ(MensagemDe([&] { itens_->AdicionarItem(Linha(10, 0)); }), "Produto com quantidade zero !!!. Verifique !!!");
  EXPECT_EQ(itens_->Count(), 0);
}

TEST_F(ItensPedidoTest, TypedSerialsBecomeOneLineEach) {
  Produto(12, "CELULAR", 900, ", ControlaNumSerie", ", 'S'");
  std::unique_ptr<TItemPedido> item = Linha(12, 3);
  // Three serials on one line of 3 become three lines of 1, each at the full unit price of 900.
  item->NumerosSerie = {"S1", "S2", "S3"};
  itens_->AdicionarItem(std::move(item));
  ASSERT_EQ(itens_->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(itens_->GetItem(i).Qtde, 1);
    EXPECT_EQ(itens_->GetItem(i).NumeroDeSerie, "S" + std::to_string(i + 1));
    EXPECT_DOUBLE_EQ(itens_->GetItem(i).Valor, 900);
  }
}

struct CasoValidacao {
  const char* Text;
  const char* Colunas;
  const char* Valores;
  double Qtde;
  const char* Mensagem;
};

// Each case adds columns and a quantity to product 20 and expects ValidarItem's exact message.
// Negative stock is off, so a product without a balance fails too.
class ValidarItemTest : public ItensPedidoTest, public ::testing::WithParamInterface<CasoValidacao> {};

TEST_P(ValidarItemTest, RefusesTheItemWithItsText) {
  Parametro(zyl::TParametroEnum::GerEstoqueNegativo, false);
  Produto(20, "FEIJAO", 7, GetParam().Colunas, GetParam().Valores);
  std::unique_ptr<TItemPedido> item = Linha(20, GetParam().Qtde);
  EXPECT_EQ(MensagemDe([&] { itens_->ValidarItem(*item); }), GetParam().Mensagem);
}

INSTANTIATE_TEST_SUITE_P(
    Mensagens, ValidarItemTest,
    ::testing::Values(
        CasoValidacao{"inactive", ", Ativo", ", 'N'", 1, "20 - FEIJAO inativo !!!"},
        CasoValidacao{"blocked by an inventory", ", IdInventario", ", 3", 1,
                      "20 - FEIJAO bloqueado para inventário !!!"},
        CasoValidacao{"fraction of a whole product", "", "", 1.5,
                      "Quantidade inválida !!!\r\nFEIJAO não permite venda com quantidade fracionada.\r\nVerifique o "
                      "cadastro do produto !!!"},
        CasoValidacao{"serial control without serials", ", ControlaNumSerie", ", 'S'", 1,
                      "FEIJAO possui controle de número de série, porém nenhum número de série foi informado!"},
        CasoValidacao{"no stock", "", "", 1, "FEIJAO não possui saldo em estoque !!!"}),
    mardo::test::CaseNameOfText{});

// A balance of 2 covers 2 units. A service in sub-group 2 skips the stock check, and a fractional
// product with a balance of 1 accepts 0.5.
TEST_F(ItensPedidoTest, StockAndAServiceOrAFractionalProductPass) {
  Parametro(zyl::TParametroEnum::GerEstoqueNegativo, false);
  Saldo(10, 2);
  Produto(21, "CONSERTO", 50, {}, {}, 2);
  Produto(22, "QUEIJO", 30, ", Fracionado", ", 'S'");
  Saldo(22, 1);
  EXPECT_EQ(MensagemDe([&] { itens_->ValidarItem(*Linha(10, 2)); }), "(nada)");
  EXPECT_EQ(MensagemDe([&] { itens_->ValidarItem(*Linha(21, 5)); }), "(nada)");
  EXPECT_EQ(MensagemDe([&] { itens_->ValidarItem(*Linha(22, 0.5)); }), "(nada)");
}

// The kit's 90 is spread by the components' prices 60:40, giving 54 and 36. Only the two
// components are left as lines.
TEST_F(ItensPedidoTest, AKitsPriceIsSpreadOverItsComponents) {
  Produto(40, "CESTA", 90, ", TipoComposicao", ", 2");
  Produto(41, "VINHO", 60);
  Produto(42, "QUEIJO", 40);
  Exec("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde) VALUES (40, 41, 1)");
  Exec("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde) VALUES (40, 42, 1)");
  itens_->AdicionarItem(Linha(40, 1));
  ASSERT_EQ(itens_->Count(), 2);
  EXPECT_EQ(itens_->GetItem(0).IdProduto, 41);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 54);
  EXPECT_DOUBLE_EQ(itens_->GetItem(1).Valor, 36);
}

// With every price 0 there is nothing to spread: the single component line keeps value 0 and
// carries 2 units for the one kit.
TEST_F(ItensPedidoTest, AKitWorthNothingGivesNoShares) {
  Produto(40, "CESTA", 0, ", TipoComposicao", ", 2");
  Produto(41, "AMOSTRA", 0);
  Exec("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde) VALUES (40, 41, 2)");
  itens_->AdicionarItem(Linha(40, 1));
  ASSERT_EQ(itens_->Count(), 1);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 0);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Qtde, 2);
}

// Entries apply in list order, and the last matching one decides. A 5% sub-group discount followed
// by a 4.9 product price leaves 4.9 and no discount. In reverse order the discount wins on the
// product's 5: 2 x 5 x 5% = 0.5.
TEST_F(ItensPedidoTest, TheLaterSpecialPriceWins) {
  const auto entrada = [](int subGrupo, int produto, double desconto, double preco) {
    std::unique_ptr<TPrecoDiferenciado> entrada = zyl::NewRecord<TPrecoDiferenciado>();
    entrada->IdSubGrupo = subGrupo;
    entrada->IdProduto = produto;
    entrada->Desconto = desconto;
    entrada->Preco = zyl::Currency::FromDouble(preco);
    return entrada;
  };
  std::unique_ptr<TPrecosDiferenciados> precos = zyl::NewCollection<TPrecosDiferenciados>(0);
  precos->Add(entrada(1, 0, 5, 0));
  precos->Add(entrada(0, 10, 0, 4.9));
  itens_->AdicionarItem(Linha(10, 2));
  itens_->AplicarPrecosDiferenciados(precos.get());
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 4.9);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Desconto.ToDouble(), 0);

  std::unique_ptr<TPrecosDiferenciados> invertidos = zyl::NewCollection<TPrecosDiferenciados>(0);
  invertidos->Add(entrada(0, 10, 0, 4.9));
  invertidos->Add(entrada(1, 0, 5, 0));
  itens_->AplicarPrecosDiferenciados(invertidos.get());
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 5);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).DescontoPercentual, 5);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Desconto.ToDouble(), 0.5);
}

// Customer 2 has a special price of 4.5 for ARROZ only, so FEIJAO stays at 8. Customer 3's 10%
// sale discount gives 8 x 10% = 0.8. Customer 1 has neither, so the discount is cleared and ARROZ
// returns to 5.
TEST_F(ItensPedidoTest, ANewCustomerBringsItsSpecialPricesAndSaleDiscount) {
  Cliente(2, "MERCADO BOM");
  Cliente(3, "AMIGO");
  Exec("UPDATE TGerPessoa SET DescontoNaVenda = 'S', DescontoAplicar = 10 WHERE IdPessoa = 3");
  Exec("INSERT INTO TCliPrecoDiferenciado (Empresa, IdPreco, IdCliente, IdProduto, Preco) VALUES (1, 1, 2, 10, 4.5)");
  Produto(11, "FEIJAO", 8);
  pedido_->AdicionarItem(Linha(10, 2));
  pedido_->AdicionarItem(Linha(11, 1));

  pedido_->SetIdCliente(2);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 4.5);
  EXPECT_DOUBLE_EQ(itens_->GetItem(1).Valor, 8);

  pedido_->SetIdCliente(3);
  EXPECT_DOUBLE_EQ(itens_->GetItem(1).DescontoPercentual, 10);
  EXPECT_DOUBLE_EQ(itens_->GetItem(1).Desconto.ToDouble(), 0.8);

  pedido_->SetIdCliente(1);
  EXPECT_DOUBLE_EQ(itens_->GetItem(1).Desconto.ToDouble(), 0);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 5);
}

TEST_F(ItensPedidoTest, ADispatchLineOfQuantityZeroIsCancelled) {
  Natureza(15);
  // Nature 15 is set before NovoPedidoComItens so the new order reads it. Adicionar keeps the
  // zero-quantity line, which AtualizarQtdeEntregue then cancels; the line of 2 stays active and
  // moves stock.
  NovoPedidoComItens();
  itens_->Adicionar(Linha(10, 0));
  itens_->Adicionar(Linha(10, 2));
  itens_->AtualizarQtdeEntregue();
  EXPECT_TRUE(itens_->GetItem(0).EstaCancelado());
  EXPECT_FALSE(itens_->GetItem(1).EstaCancelado());
  EXPECT_TRUE(itens_->GetItem(1).MovimentaEstoque);
}

TEST_F(ItensPedidoTest, ADispatchThatLeavesItsOriginNegativeIsRefused) {
  Natureza(15);
  NovoPedidoComItens();
  GravarPedido();
  // Origin movement 9000 already has -1 left to collect. Dispatching 2 against it would push that
  // further negative, which VerificarOrigemExpedicao refuses once the lines are saved.
  Exec(
      "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdProduto, IdPedido, Qtde, EstARetirar, "
      "MovimentaEstoque) VALUES (1, 9000, 10, 8888, 1, -1, 0)");
  std::unique_ptr<TItemPedido> item = Linha(10, 2);
  item->IdMovimentoOrigem = 9000;
  itens_->Adicionar(std::move(item));
  itens_->GravarComTributos();
  EXPECT_EQ(MensagemDe([&] { itens_->VerificarOrigemExpedicao(); }),
            "Não foi possível registrar esta operação !!!\r\nAlgums produtos ficarão com estoque a retirar "
            "negativo.\r\nCancele e repita a operação...");
}

TEST_F(ItensPedidoTest, SavedLinesReloadWithTheirValuesAndRemovingRenumbers) {
  GravarPedido();
  itens_->AdicionarItem(Linha(10, 4));
  Produto(11, "FEIJAO", 8);
  itens_->AdicionarItem(Linha(11, 1));
  TItemPedido& arroz = itens_->GetItem(0);
  arroz.Descricao = "ARROZ TIPO 1";
  arroz.Complemento = "PACOTE 5KG";
  arroz.Data = zyl::EncodeDateTime(2031, 4, 5, 6, 7, 8);
  // A discount of 2 on 4 x 5 = 20 should read back as 10% and a net of 18.
  arroz.SetDesconto(zyl::Currency::FromInt(2));
  itens_->GravarComTributos();

  // A second collection over the same order reads the saved rows, so the checks see stored values,
  // not the lines in memory.
  std::unique_ptr<TItensPedido> lidos = zyl::NewCollection<TItensPedido>(static_cast<IPedido*>(pedido_.get()));
  lidos->Carregar(pedido_->IdPedido);
  ASSERT_EQ(lidos->Count(), 2);
  const TItemPedido& lido = lidos->GetItem(0);
  EXPECT_EQ(lido.GetDescricao(), "ARROZ TIPO 1");
  EXPECT_EQ(lido.Complemento, "PACOTE 5KG");
  // The date is compared with a small tolerance since it round-trips through the database.
  EXPECT_NEAR(lido.Data.Value(), zyl::EncodeDateTime(2031, 4, 5, 6, 7, 8).Value(), 1e-7);
  EXPECT_DOUBLE_EQ(lido.Qtde, 4);
  EXPECT_DOUBLE_EQ(lido.QtdeAnterior, 4);
  EXPECT_DOUBLE_EQ(lido.Valor, 5);
  EXPECT_DOUBLE_EQ(lido.Desconto.ToDouble(), 2);
  EXPECT_DOUBLE_EQ(lido.DescontoPercentual, 10);
  EXPECT_DOUBLE_EQ(lido.GetTotalLiquido(), 18);
  EXPECT_EQ(lidos->QuantidadeItens, 2);

  // Removing the first line renumbers the remaining one to 1.
  lidos->Remover(lidos->GetItem(0));
  ASSERT_EQ(lidos->Count(), 1);
  EXPECT_EQ(lidos->GetItem(0).Numero, 1);
}

TEST_F(ItensPedidoTest, AnOrderSavesItsLinesUnderTheSameMovementsAndLoadsThemBack) {
  Produto(11, "FEIJAO", 8);
  pedido_->AdicionarItem(Linha(10, 2));
  pedido_->AdicionarItem(Linha(11, 1));
  EXPECT_TRUE(pedido_->TemItensAtivos());
  pedido_->Save();
  const int primeiro = itens_->GetItem(0).IdMovimento;
  ASSERT_GT(primeiro, 0);
  // A second save updates the same movement rows: the first line keeps its id and the order still
  // has 2 rows.
  pedido_->Save();
  EXPECT_EQ(itens_->GetItem(0).IdMovimento, primeiro);
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdPedido = " + std::to_string(pedido_->IdPedido)), 2);

  std::unique_ptr<TPedidoTeste> lido = Carregado(pedido_->IdPedido);
  ASSERT_EQ(lido->Itens().Count(), 2);
  EXPECT_EQ(lido->Itens().GetItem(1).IdProduto, 11);
  EXPECT_DOUBLE_EQ(lido->Itens().GetItem(0).Qtde, 2);
  // Removing a loaded line and saving deletes its movement row, leaving 1.
  lido->RemoverItem(lido->Itens().GetItem(0));
  lido->Save();
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdPedido = " + std::to_string(pedido_->IdPedido)), 1);

  // Clearing the order empties the collection its screens hold.
  pedido_->Limpar();
  EXPECT_EQ(itens_->Count(), 0);
  // Limpar empties the collection in place, and the order still hands out the same object.
  EXPECT_EQ(&pedido_->Itens(), itens_);
}

TEST_F(ItensPedidoTest, ALineRefusedAtTheSaveLeavesNothingOfTheOrder) {
  Produto(11, "FEIJAO", 8);
  Saldo(10, 5);
  pedido_->AdicionarItem(Linha(10, 2));
  pedido_->AdicionarItem(Linha(11, 1));
  // Negative stock is forbidden only after the lines are added, so the refusal comes at Save:
  // FEIJAO has no balance and would reach -1. Nothing of the save remains: no order id, no order
  // or movement row, and ARROZ's balance of 5 is untouched.
  Parametro(zyl::TParametroEnum::GerEstoqueNegativo, false);
  EXPECT_EQ(MensagemDe([&] { pedido_->Save(); }),
            "Produto com estoque negativo !!!\r\nProduto.: 000011 - FEIJAO\r\nQtde Negativa: -1,0000");
  EXPECT_EQ(pedido_->IdPedido, 0);
  EXPECT_EQ(Contar("TVdaPedido"), 0);
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);
  EXPECT_DOUBLE_EQ(Scalar("SELECT EstDisponivel FROM TEstProdutoEstoque WHERE IdProduto = 10").AsFloat(), 5);
}

TEST_F(ItensPedidoTest, ANewSalespersonReplacesTheProductLinesOnes) {
  Produto(21, "CONSERTO", 50, {}, {}, 2);
  itens_->Adicionar(Linha(10, 1));
  itens_->Adicionar(Linha(21, 1));
  Exec("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo) VALUES (1, 6, 'PEDRO', 'S')");
  for (TItemPedido& item : *itens_) item.Comissoes().Add(TComissionado::BuscarPorId(6));
  // The product line's salespeople are replaced by salesperson 5 alone, while the service line in
  // sub-group 2 keeps 6 and gains 5.
  itens_->AtualizarComissionado(*TComissionado::BuscarPorId(5));
  ASSERT_EQ(itens_->GetItem(0).Comissoes().Count(), 1);
  EXPECT_EQ(itens_->GetItem(0).Comissoes().GetItem(0).IdComissionado, 5);
  EXPECT_EQ(itens_->GetItem(1).Comissoes().Count(), 2);
}

// ---- the salespeople of a line ----------------------------------------------------------------------------

TEST_F(ItensPedidoTest, SalespeopleAreKeptOnceUpsertedAndReadBack) {
  Exec("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo) VALUES (1, 6, 'PEDRO', 'S')");
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(10, 1);
  TComissoesDoItem& comissoes = item->Comissoes();
  // Add returns the salesperson's index. Adding 5 again returns its existing index 0 and adds no
  // entry.
  EXPECT_EQ(comissoes.Add(TComissionado::BuscarPorId(5)), 0);
  EXPECT_EQ(comissoes.Add(TComissionado::BuscarPorId(6)), 1);
  EXPECT_EQ(comissoes.Add(TComissionado::BuscarPorId(5)), 0);
  ASSERT_EQ(comissoes.Count(), 2);
  comissoes.GetItem(0).BaseComissao = zyl::Currency::FromInt(50);
  item->Save();
  // Raising salesperson 5's base from 50 to 60 and saving again updates its row rather than adding
  // one. The query lists id, base, type and order of both rows.
  comissoes.GetItem(0).BaseComissao = zyl::Currency::FromInt(60);
  item->Save();
  EXPECT_EQ(Scalar("SELECT LIST(IdComissionado || ':' || CAST(BaseComissao AS INTEGER) || ':' || Tipo || ':' || "
                   "IdPedido, ' ') FROM (SELECT * FROM TVdaProdutoComissionado ORDER BY IdComissionado)")
                .AsString(),
            "5:60:1:" + std::to_string(pedido_->IdPedido) + " 6:100:1:" + std::to_string(pedido_->IdPedido));

  std::unique_ptr<TItemPedido> lido = Linha(10, 1);
  // A fresh line with only the movement id set reads its salespeople through GetComissoes and sees
  // the stored base of 60.
  lido->IdMovimento = item->IdMovimento;
  TComissoesDoItem& lidas = lido->GetComissoes();
  ASSERT_EQ(lidas.Count(), 2);
  EXPECT_EQ(lidas.GetItem(0).BaseComissao, zyl::Currency::FromInt(60));

  std::unique_ptr<TItemPedido> copia = Linha(10, 1);
  // Assign copies both entries onto another line in their order.
  copia->Comissoes().Assign(&lidas);
  EXPECT_EQ(copia->Comissoes().Count(), 2);
  EXPECT_EQ(copia->Comissoes().GetItem(1).IdComissionado, 6);
}

}  // namespace
}  // namespace vexa::test
