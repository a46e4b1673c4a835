// Restaurant items: quantity and price checks, half portions, complements, the print flag, deletion through
// the change callback, and the load of an order's items.

#include "catalog/products/Produto.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/items/PromocaoProduto.h"
#include "tests/api/restaurant/PedidoMardoTeste.h"

#include <gtest/gtest.h>

namespace mardo::test {
namespace {

// Product 10 sells whole at 6; 11 and 12 are fractional with half portions at 20 and 15; 13 is
// fractional at 9.5 with no half-portion price.
class ItemPedidoMardoTest : public PedidoMardoTest {
protected:
  void SetUp() override {
    PedidoMardoTest::SetUp();
    Produto(10, "REFRIGERANTE", 6);
    Produto(11, "PICANHA", 35, true, 20);
    Produto(12, "COSTELA", 28, true, 15);
    Produto(13, "CHOPP", 9.5, true);
  }
};

TEST_F(ItemPedidoMardoTest, ProdutoPreencheOItem) {
  auto item = TItemPedidoMardo::Criar(11);
  EXPECT_EQ(item->Descricao, "PICANHA");
  // Quantity 1 and terminal "TESTE" are set by Criar, not taken from the product.
  EXPECT_EQ(item->Unitario(), Dinheiro(35));
  EXPECT_TRUE(item->Fracionado);
  EXPECT_TRUE(item->MeiaPorcao);
  // The list joins two sources and keeps the repeated 2: without the product's own printers the
  // cases below leave 2,3, without the subgroup 1,2.
  EXPECT_EQ(item->Impressoras, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(item->Quantidade, 1);
  EXPECT_EQ(item->Terminal, "TESTE");
  try {
    // An unknown product throws ERecordNotFound naming its id.
    TItemPedidoMardo::Criar(999);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Produto 999 não encontrado!");
  }
}

// What an item takes of its product, read with the item's own statement and taken from the whole product:
// the same, and as expected.
struct CasoProdutoDoItem {
  const char* Nome;
  const char* Sql;  // run before, when not empty
  int Produto;
  // Id, description, fractional, sells half portions, half portion ordered, its price, printers, unit price,
  // promotion in force.
  const char* Item;
};

class ProdutoDoItemTest : public ItemPedidoMardoTest, public ::testing::WithParamInterface<CasoProdutoDoItem> {
protected:
  // Flattens every field compared into one line, in the order the Item comment gives, so one check
  // covers them all and a failure shows each value.
  static std::string Texto(const TItemPedidoMardo& item) {
    return zyl::Format("%d|%s|%s|%s|%s|%.2f|%s|%.2f|%s", item.IdProduto, item.Descricao, zyl::BoolToSN(item.Fracionado),
                       zyl::BoolToSN(item.VendeMeiaPorcao), zyl::BoolToSN(item.MeiaPorcao),
                       item.ValorMeiaPorcao.ToDouble(), zyl::JoinInts(item.Impressoras, ","),
                       item.Unitario().ToDouble(), zyl::BoolToSN(item.EmPromocao));
  }
};

TEST_P(ProdutoDoItemTest, LeituraDoItemIgualAoProdutoCarregado) {
  const CasoProdutoDoItem& caso = GetParam();
  // The first character tells whether there is SQL to run; an empty string skips it.
  if (*caso.Sql) Exec(caso.Sql);
  // The server's time is measured against the fixed clock as the test set it, not as it stood before.
  zyl::ResetServerNow();
  // Two paths to the same item: Criar reads with the item's own statement, SetProduto copies from
  // a loaded TProduto; both must give the case's text.
  auto lido = TItemPedidoMardo::Criar(caso.Produto);
  auto doProduto = zyl::NewRecord<TItemPedidoMardo>();
  doProduto->SetProduto(vexa::TProduto::BuscarPorId(caso.Produto));
  EXPECT_EQ(Texto(*lido), caso.Item);
  EXPECT_EQ(Texto(*doProduto), caso.Item);
}

// Of the four promotion rows, only the one for company 1 that is still in force and not marked
// ClubeDesconto gives 4.50 and S; the club, expired and other-company rows leave 6.00 and N.
INSTANTIATE_TEST_SUITE_P(
    Casos, ProdutoDoItemTest,
    ::testing::Values(CasoProdutoDoItem{"Simples", "", 10, "10|REFRIGERANTE|N|N|N|0.00|1,2,2,3|6.00|N"},
                      CasoProdutoDoItem{"FracionadoComMeiaPorcao", "", 11, "11|PICANHA|S|S|S|20.00|1,2,2,3|35.00|N"},
                      CasoProdutoDoItem{"SemImpressorasProprias",
                                        "UPDATE TEstProduto SET IdsImpressoras = NULL WHERE IdProduto = 10", 10,
                                        "10|REFRIGERANTE|N|N|N|0.00|2,3|6.00|N"},
                      CasoProdutoDoItem{"SemSubGrupo", "UPDATE TEstProduto SET IdSubGrupo = NULL WHERE IdProduto = 10",
                                        10, "10|REFRIGERANTE|N|N|N|0.00|1,2|6.00|N"},
                      // The retail price, not the price of the last save.
                      CasoProdutoDoItem{"PrecoDeVarejo", "UPDATE TEstProduto SET PrecoVenda = 7 WHERE IdProduto = 10",
                                        10, "10|REFRIGERANTE|N|N|N|0.00|1,2,2,3|6.00|N"},
                      CasoProdutoDoItem{"PromocaoVigente",
                                        "INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, "
                                        "PrecoPrazo, Inicio, Termino) VALUES (1, 10, 0, 4.5, 5, "
                                        "'2000-01-01', '2100-01-01')",
                                        10, "10|REFRIGERANTE|N|N|N|0.00|1,2,2,3|4.50|S"},
                      CasoProdutoDoItem{"PromocaoDeClube",
                                        "INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, "
                                        "PrecoPrazo, Inicio, Termino, ClubeDesconto) VALUES (1, 10, 0, 4.5, 5, "
                                        "'2000-01-01', '2100-01-01', 'S')",
                                        10, "10|REFRIGERANTE|N|N|N|0.00|1,2,2,3|6.00|N"},
                      CasoProdutoDoItem{"PromocaoVencida",
                                        "INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, "
                                        "PrecoPrazo, Inicio, Termino) VALUES (1, 10, 0, 4.5, 5, "
                                        "'2000-01-01', '2001-01-01')",
                                        10, "10|REFRIGERANTE|N|N|N|0.00|1,2,2,3|6.00|N"},
                      CasoProdutoDoItem{"PromocaoDeOutraEmpresa",
                                        "INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, "
                                        "PrecoVista, PrecoPrazo, Inicio, Termino) VALUES (2, 10, 0, 4.5, "
                                        "5, '2000-01-01', '2100-01-01')",
                                        10, "10|REFRIGERANTE|N|N|N|0.00|1,2,2,3|6.00|N"}),
    [](const auto& info) { return std::string(info.param.Nome); });

// The products of a post read together: a statement for each 16 products and one for their promotions, each
// promotion with its own product; a product not found is told as the item's read tells it, and nothing is
// read twice.
TEST_F(ItemPedidoMardoTest, ProdutosDeUmaPostagemLidosJuntos) {
  std::vector<int32_t> ids;
  for (int id = 20; id < 40; ++id) {
    Produto(id, "PRODUTO " + std::to_string(id), id);
    ids.push_back(id);
  }
  // With the repeated 20 and the unknown 999 there are 22 ids, 21 of them distinct.
  ids.push_back(20);
  ids.push_back(999);
  // Promotions on 21 and 37 at id minus 10, so 11 and 27.
  for (int id : {21, 37})
    Exec(
        zyl::Format("INSERT INTO TEstProdutoPromocao (Empresa, IdProduto, Origem, PrecoVista, PrecoPrazo, Inicio, "
                    "Termino) VALUES (1, %d, 0, %d, %d, '2000-01-01', '2100-01-01')",
                    id, id - 10, id - 10));
  TProdutosDosItens produtos;
  const uint64_t antes = Main().StatementCount();
  produtos.Ler(ids);
  // The 22 ids take four statements in all; the repeated 20 adds none.
  EXPECT_EQ(Main().StatementCount() - antes, 4u);
  for (int id = 20; id < 40; ++id) {
    SCOPED_TRACE(id);
    const TProdutoDoItem& produto = produtos.Obter(id);
    EXPECT_EQ(produto.Descricao, "PRODUTO " + std::to_string(id));
    EXPECT_EQ(produto.Preco, id);
    EXPECT_EQ(produto.Impressoras, (std::vector<int>{1, 2, 2, 3}));
    // Only 21 and 37 have a promotion, e.g. 37 gives PrecoVista 27; the others have none and count
    // as 0.
    EXPECT_EQ(produto.Promocao ? produto.Promocao->PrecoVista : 0, id == 21 || id == 37 ? id - 10 : 0);
  }
  // Buscar returns null for an unknown id, while Obter throws with the same message as the item's
  // read.
  EXPECT_EQ(produtos.Buscar(999), nullptr);
  try {
    produtos.Obter(999);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Produto 999 não encontrado!");
  }
  // The lookups after Ler, the failed one for 999 included, run no statements: they are served
  // from what Ler read.
  EXPECT_EQ(Main().StatementCount() - antes, 4u);
  EXPECT_EQ(produtos.Obter(10).Descricao, "REFRIGERANTE");
  // Product 10 was not in the list, so Obter reads it on demand, which costs two more statements.
  EXPECT_EQ(Main().StatementCount() - antes, 6u);
}

struct CasoQuantidade {
  const char* Nome;
  int Produto;
  double Quantidade;
  const char* Erro;  // empty: accepted
};

class QuantidadeTest : public ItemPedidoMardoTest, public ::testing::WithParamInterface<CasoQuantidade> {};

TEST_P(QuantidadeTest, ConfereAQuantidade) {
  const CasoQuantidade& caso = GetParam();
  auto item = TItemPedidoMardo::Criar(caso.Produto);
  // A starting quantity of 2 lets the failing cases show that a rejected SetQuantidade leaves the
  // value as it was.
  item->Quantidade = 2;
  if (std::string(caso.Erro).empty()) {
    item->SetQuantidade(caso.Quantidade);
    EXPECT_EQ(item->Quantidade, caso.Quantidade);
    return;
  }
  try {
    item->SetQuantidade(caso.Quantidade);
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), caso.Erro);
  }
  EXPECT_EQ(item->Quantidade, 2);
}

// A fraction of the whole-selling product 10 and a negative quantity are refused, the latter shown
// with a decimal comma as "-2,00"; a fraction of fractional 13 and a zero are accepted.
INSTANTIATE_TEST_SUITE_P(
    Casos, QuantidadeTest,
    ::testing::Values(
        CasoQuantidade{"FracaoEmProdutoInteiro", 10, 1.5,
                       "Quantidade inválida !!!\r\nO produto selecionado não permite venda com quantidade fracionada."},
        CasoQuantidade{"Negativa", 10, -2, "Quantidade \"-2,00\" é inválida !!!"},
        CasoQuantidade{"FracaoEmProdutoFracionado", 13, 0.75, ""}, CasoQuantidade{"Zero", 10, 0, ""}),
    [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(ItemPedidoMardoTest, ValidateRecusaQuantidadeEValorZero) {
  auto item = TItemPedidoMardo::Criar(10);
  EXPECT_TRUE(item->Validate());
  item->Quantidade = 0;
  item->SetUnitario(zyl::Currency());
  // Validate reports both errors, quantity first, instead of stopping at the first.
  EXPECT_FALSE(item->Validate());
  EXPECT_EQ(item->GetErrors().Count(), 2);
  EXPECT_EQ(item->GetErrors().Get(0).Message, "Não pode inserir item com quantidade zero!");
  EXPECT_EQ(item->GetErrors().Get(1).Message, "Item deve possuir um valor maior que zero!");
}

struct CasoMeiaPorcao {
  const char* Nome;
  int Produto;
  double Quantidade;
  double Total;
};

class MeiaPorcaoTest : public ItemPedidoMardoTest, public ::testing::WithParamInterface<CasoMeiaPorcao> {};

TEST_P(MeiaPorcaoTest, TotalDaMeiaPorcao) {
  auto item = Item(GetParam().Produto, GetParam().Quantidade);
  EXPECT_EQ(item->Total(), Dinheiro(GetParam().Total));
}

// Half portions are priced at the half price plus whole units: 1.5 of 11 is 35 + 20 = 55, 2.5 is
// 70 + 20 = 90, 3.5 of 12 is 84 + 15 = 99; 13 has no half price, so 1.5 × 9.5 = 14.25.
INSTANTIATE_TEST_SUITE_P(Casos, MeiaPorcaoTest,
                         ::testing::Values(CasoMeiaPorcao{"UmaEMeia", 11, 1.5, 55},
                                           CasoMeiaPorcao{"DuasEMeia", 11, 2.5, 90},
                                           // not a half: priced by the quantity
                                           CasoMeiaPorcao{"UmEUmQuarto", 11, 1.25, 43.75},
                                           CasoMeiaPorcao{"SoMeia", 12, 0.5, 15},
                                           CasoMeiaPorcao{"TresEMeiaDeOutroProduto", 12, 3.5, 99},
                                           CasoMeiaPorcao{"SemMeiaPorcao", 13, 1.5, 14.25}),
                         [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(ItemPedidoMardoTest, ComplementosDeMesmaDescricaoSeSomam) {
  auto item = Item(10);
  item->Complementos().Adicionar(TComplementoItem::Criar("Bacon", Dinheiro(3), 1));
  // The same description in other case is merged into the first: quantities 1 + 2 make 3 and
  // "Bacon" keeps its spelling.
  item->Complementos().Adicionar(TComplementoItem::Criar("BACON", Dinheiro(3), 2));
  item->Complementos().Adicionar(TComplementoItem::Criar("Cebola", Dinheiro(1.5), 1));
  ASSERT_EQ(item->Complementos().Count(), 2);
  EXPECT_EQ(item->Complementos().GetItem(0).Descricao, "Bacon");
  EXPECT_EQ(item->Complementos().GetItem(0).Quantidade, 3);
  EXPECT_EQ(item->Complementos().Texto(), "Bacon, Cebola");
  // 6 for the product, 3 × 3 for the bacon and 1.5 for the onion.
  EXPECT_EQ(item->Total(), Dinheiro(6 + 9 + 1.5));
  EXPECT_EQ(item->DescricaoCompleta(), "REFRIGERANTE (Bacon, Cebola)");
}

TEST_F(ItemPedidoMardoTest, IgualdadeDeListasDeComplementos) {
  const auto lista = [](std::initializer_list<std::tuple<const char*, double, int>> complementos) {
    auto item = Item(10);
    for (auto [descricao, valor, quantidade] : complementos)
      item->Complementos().Adicionar(TComplementoItem::Criar(descricao, Dinheiro(valor), quantidade));
    return item;
  };
  auto base = lista({{"Bacon", 3, 1}, {"Ovo", 2, 1}});
  // Equal lists may differ in order and in the case of descriptions; a missing, extra or other
  // complement, or another value or quantity, makes them unequal.
  EXPECT_TRUE(base->Equals(*lista({{"ovo", 2, 1}, {"BACON", 3, 1}})));
  EXPECT_FALSE(base->Equals(*lista({{"Bacon", 3, 1}})));
  EXPECT_FALSE(base->Equals(*lista({{"Bacon", 3, 1}, {"Ovo", 2.5, 1}})));
  EXPECT_FALSE(base->Equals(*lista({{"Bacon", 3, 2}, {"Ovo", 2, 1}})));
  EXPECT_FALSE(base->Equals(*lista({{"Bacon", 3, 1}, {"Queijo", 2, 1}})));
}

TEST_F(ItemPedidoMardoTest, Parametro526DecideSeOItemVaiParaImpressao) {
  for (bool terminalImprime : {true, false}) {
    // With the parameter on, the item is saved as not yet printed (Impresso "N"); with it off, as
    // already printed ("S").
    Parametro(zyl::TParametroEnum::MardoImprimeComanda, terminalImprime);
    auto item = Item(10);
    item->IdMovimentacao = 1;
    item->Save();
    EXPECT_EQ(Scalar(zyl::Format("SELECT Impresso FROM TMrdProdutosConsumidos WHERE Id = %d", item->Id)).AsString(),
              terminalImprime ? "N" : "S");
  }
}

TEST_F(ItemPedidoMardoTest, SaveGravaLinhaEComplementos) {
  auto item = Item(11, 1.5);
  item->IdMovimentacao = 40;
  item->Observacao = "sem sal";
  item->Sabores = {"CALABRESA", "MUSSARELA"};
  item->Complementos().Adicionar(TComplementoItem::Criar("Farofa", Dinheiro(2.5), 2));
  item->Save();
  EXPECT_GT(item->Id, 0);
  auto linha = zyl::OpenQuery(zyl::Format("SELECT * FROM TMrdProdutosConsumidos WHERE Id = %d", item->Id));
  // Empresa and IdUsuario come from the session, Hora from the test clock.
  EXPECT_EQ(linha->FieldByName("Empresa").AsInteger(), 1);
  EXPECT_EQ(linha->FieldByName("IdUsuario").AsInteger(), 7);
  EXPECT_EQ(linha->FieldByName("Sabores").AsString(), "CALABRESA,MUSSARELA");
  EXPECT_EQ(linha->FieldByName("Quantidade").AsFloat(), 1.5);
  // 1.5 of a product with a half-portion price is stored with MeiaPorcao "S".
  EXPECT_EQ(linha->FieldByName("MeiaPorcao").AsString(), "S");
  EXPECT_EQ(linha->FieldByName("EhPizza").AsString(), "N");
  EXPECT_EQ(linha->FieldByName("Hora").AsDateTime(), relogio_->Now());
  EXPECT_EQ(Scalar(zyl::Format("SELECT Quantidade FROM TMrdAdicionalItem WHERE IdItem = %d", item->Id)).AsInteger(), 2);
  // Saved again: the complements are replaced, not added.
  item->Complementos().Clear();
  item->Complementos().Adicionar(TComplementoItem::Criar("Vinagrete", Dinheiro(1), 1));
  item->Save();
  EXPECT_EQ(Scalar(zyl::Format("SELECT LIST(Descricao) FROM TMrdAdicionalItem WHERE IdItem = %d", item->Id)).AsString(),
            "Vinagrete");
}

// Eight complements a statement: ten are written in two, in their order, with accents, four decimals, an
// empty description and a description of the column's full length kept as given.
TEST_F(ItemPedidoMardoTest, ComplementosGravadosOitoPorComando) {
  auto complementos = zyl::NewCollection<TComplementosItem>();
  std::vector<std::string> esperado;
  for (int i = 1; i <= 10; ++i) {
    // The first description is empty and the second fills the column's whole length, 100
    // characters.
    std::string descricao = i == 1 ? "" : i == 2 ? std::string(100, 'X') : zyl::Format("AÇÚCAR %d", i);
    // Values are 0.1234 × i with four decimals, e.g. i = 3 gives 0.3702.
    esperado.push_back(zyl::Format("%s|%.4f|%d", descricao, 0.1234 * i, i));
    complementos->Adicionar(TComplementoItem::Criar(descricao, Dinheiro(0.1234 * i), i));
  }
  const uint64_t antes = Main().StatementCount();
  complementos->Salvar(4242, true);
  // Ten complements at eight a statement: one of 8 and one of 2.
  EXPECT_EQ(Main().StatementCount() - antes, 2u);
  std::vector<std::string> lido;
  auto query = zyl::OpenQuery(
      "SELECT Descricao, Valor, Quantidade FROM TMrdAdicionalItem WHERE IdItem = 4242 ORDER BY RDB$DB_KEY");
  for (; !query->Eof(); query->Next())
    lido.push_back(zyl::Format("%s|%.4f|%d", query->Fields()[0].AsString(), query->Fields()[1].AsFloat(),
                               query->Fields()[2].AsInteger()));
  EXPECT_EQ(lido, esperado);
}

TEST_F(ItemPedidoMardoTest, QuantidadeZeroApagaOItemEASuaFila) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 2));
  pedido->IncluirItem(Item(13, 1));
  TItemPedidoMardo& item = pedido->Itens().GetItem(0);
  const int id = item.Id;
  // A print queue row for the first item, which must go along with it.
  Exec(zyl::Format("INSERT INTO TMrdFilaImpressao (Fila, IdPedido, IdItem, TipoPedido) VALUES (0, %d, %d, 'M')",
                   pedido->IdMovimentacao, id));
  item.SetQuantidade(0);
  // The change callback on a zero quantity drops the item from the order and deletes its row and
  // its queue entry; what remains is 9.5 for product 13.
  item.DoChange();
  EXPECT_EQ(pedido->Itens().Count(), 1);
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", zyl::Format("Id = %d", id)), 0);
  EXPECT_EQ(Contar("TMrdFilaImpressao"), 0);
  EXPECT_EQ(pedido->ValorProdutos(), Dinheiro(9.5));
}

TEST_F(ItemPedidoMardoTest, CarregarLeItensDepoisPizzasComSabores) {
  Tamanho(1, "GRANDE", 2, 50);
  Produto(51, "PIZZA GRANDE CALABRESA", 40, true);
  Produto(52, "PIZZA GRANDE MUSSARELA", 50, true);
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 2));
  auto pizza = TPizza::Criar(50);
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(51));
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(52));
  pizza->Complementos().Adicionar(TComplementoItem::Criar("BORDA CATUPIRY", Dinheiro(8)));
  pedido->IncluirItem(std::move(pizza));
  auto bacon = Item(13, 1);
  bacon->Complementos().Adicionar(TComplementoItem::Criar("Limão", Dinheiro(0.5), 2));
  pedido->IncluirItem(std::move(bacon));
  // A flavour row that points at itself, and one whose pizza is gone: both ordinary.
  Exec(zyl::Format(
      "INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, IdProduto, Descricao, "
      "Quantidade, Unitario) VALUES (900, 900, %d, 1, 10, 'SOLTO', 1, 6)",
      pedido->IdMovimentacao));
  Exec(zyl::Format(
      "INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, IdProduto, Descricao, "
      "Quantidade, Unitario) VALUES (901, 800, %d, 1, 10, 'ORFAO', 1, 6)",
      pedido->IdMovimentacao));

  // The read puts ordinary rows first, the two hand-inserted rows among them, and the pizza last.
  auto lido = TPedidoMardo::BuscarPorId(pedido->IdMovimentacao);
  TItensPedidoMardo& itens = lido->Itens();
  ASSERT_EQ(itens.Count(), 5);
  EXPECT_EQ(itens.GetItem(0).IdProduto, 10);
  // The saved item reads back as 1,2,3, not the 1,2,2,3 that Criar gives.
  EXPECT_EQ(itens.GetItem(0).Impressoras, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(itens.GetItem(0).Atendente.Nome, "JOANA");
  EXPECT_EQ(itens.GetItem(0).Nome, "CAIXA");
  EXPECT_FALSE(itens.GetItem(0).Novo);
  EXPECT_EQ(itens.GetItem(1).IdProduto, 13);
  EXPECT_EQ(itens.GetItem(1).Complementos().GetItem(0).Descricao, "Limão");
  EXPECT_EQ(itens.GetItem(2).Descricao, "SOLTO");
  EXPECT_EQ(itens.GetItem(3).Descricao, "ORFAO");
  ASSERT_TRUE(itens.GetItem(4).EhPizza());
  auto& lida = static_cast<TPizza&>(itens.GetItem(4));
  ASSERT_NE(lida.Tamanho(), nullptr);
  EXPECT_EQ(lida.Tamanho()->Descricao, "GRANDE");
  EXPECT_EQ(lida.Borda(), nullptr);
  ASSERT_EQ(lida.Sabores().Count(), 2);
  // Each of the two flavours counts as half.
  EXPECT_EQ(lida.Sabores().GetItem(0).Quantidade, 0.5);
  // The pizza's 8.00 complement is read back at 4.00 on the second flavour.
  EXPECT_EQ(lida.Sabores().GetItem(1).Complementos().GetItem(0).Valor, Dinheiro(4));
  // 0.5 × 40 + 0.5 × 50 = 45, plus 8 for the complement, makes 53.
  EXPECT_EQ(lida.Total(), Dinheiro(53));
  // The two hand-inserted rows add 6 each.
  EXPECT_EQ(lido->ValorProdutos(), pedido->ValorProdutos() + Dinheiro(12));
}

TEST_F(ItemPedidoMardoTest, IdsDeUmaPostagemNumaSoChamadaDoGerador) {
  Tamanho(1, "GRANDE", 2, 50);
  Produto(51, "PIZZA GRANDE CALABRESA", 40, true);
  Produto(52, "PIZZA GRANDE MUSSARELA", 50, true);
  auto simples = Item(10);
  simples->Complementos().Adicionar(TComplementoItem::Criar("Gelo", Dinheiro(0.1)));
  auto pizza = TPizza::Criar(50);
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(51));
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(52));
  auto gravado = Item(13);
  gravado->Save();
  const int idGravado = gravado->Id;

  // Each GenId call advances the generator by one, so the next free id is ultimo + 1.
  const int64_t ultimo = zyl::GenId("IDULTIMOPRODUTOCONSUMIDO");
  uint64_t antes = Main().StatementCount();
  // The null entry is skipped and the item already saved keeps its id; the four new rows take
  // their ids in one call.
  TItemPedidoMardo::ReservarIdsEmBloco({simples.get(), nullptr, pizza.get(), gravado.get()});
  EXPECT_EQ(Main().StatementCount() - antes, 1u);
  // In the order the saves write them: the pizza's row before its flavours'.
  EXPECT_EQ(simples->Id, ultimo + 1);
  EXPECT_EQ(pizza->Id, ultimo + 2);
  EXPECT_EQ(pizza->Sabores().GetItem(0).Id, ultimo + 3);
  EXPECT_EQ(pizza->Sabores().GetItem(1).Id, ultimo + 4);
  EXPECT_EQ(gravado->Id, idGravado);
  // The block moved the generator by four, so the next call gives ultimo + 5.
  EXPECT_EQ(zyl::GenId("IDULTIMOPRODUTOCONSUMIDO"), ultimo + 5);

  // A reserved row is inserted with nothing to delete first; saved again, its complements are replaced.
  antes = Main().StatementCount();
  simples->Save();
  const uint64_t inserido = Main().StatementCount() - antes;
  antes = Main().StatementCount();
  simples->Save();
  // The second save costs one statement more than the first, the delete of the complements written
  // the first time.
  EXPECT_EQ(Main().StatementCount() - antes, inserido + 1);
  pizza->Save();
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", zyl::Format("Id BETWEEN %d AND %d", ultimo + 1, ultimo + 4)), 4);
  // Both flavour rows point at the pizza's reserved id.
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", zyl::Format("IdItemOrigem = %d", ultimo + 2)), 2);
  EXPECT_EQ(Contar("TMrdAdicionalItem", zyl::Format("IdItem = %d", ultimo + 1)), 1);
}

// The complements table holds every complement ever ordered: their read must start from the order's items.
TEST_F(ItemPedidoMardoTest, ComplementosLidosPelosItensDoPedidoNaOrdemGravada) {
  // 5000 complements of other items, two per item from 100000 on, so a scan over the whole table
  // would show in the plan.
  Exec(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
      "INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (100000 + :I / 2, 'HISTORICO', 1, "
      "1); I = I + 1; END END");
  std::string sql = TItensPedidoMardo::SqlComplementos;
  // Puts a literal in place of the parameter so the statement can be prepared alone; only the
  // first occurrence is replaced.
  sql.replace(sql.find(":IdMovimentacao"), std::string_view(":IdMovimentacao").size(), "1");
  auto transacao = Main().Attachment().StartTransaction();
  const std::string plano = Main().Attachment().Prepare(*transacao, sql)->Plan();
  // The plan must start from the order's items by their movement index and reach the complements
  // by their item index, with no full scan and no sort.
  EXPECT_NE(plano.find("PLAN JOIN (ITE INDEX (IDX_TMRDPRODUTOSCONSUMIDOS_MOV), A INDEX (IDX_TMRDADICIONALITEM_ITEM))"),
            std::string::npos)
      << plano;
  EXPECT_EQ(plano.find("NATURAL"), std::string::npos) << plano;
  EXPECT_EQ(plano.find("SORT"), std::string::npos) << plano;

  auto pedido = NovoPedido();
  for (int produto : {10, 13}) {
    auto item = Item(produto);
    for (const char* descricao : {"Zeta", "Alfa", "Meio"})
      item->Complementos().Adicionar(TComplementoItem::Criar(descricao, Dinheiro(1), produto));
    pedido->IncluirItem(std::move(item));
  }
  auto lido = TPedidoMardo::BuscarPorId(pedido->IdMovimentacao);
  ASSERT_EQ(lido->Itens().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TComplementosItem& complementos = lido->Itens().GetItem(i).Complementos();
    // The saved order, not alphabetical, which a sort would give.
    EXPECT_EQ(complementos.Texto(), "Zeta, Alfa, Meio");
    EXPECT_EQ(complementos.GetItem(0).Quantidade, i == 0 ? 10 : 13);
  }
}

TEST_F(ItemPedidoMardoTest, CarregarUsaNumeroFixoDeInstrucoes) {
  Tamanho(1, "GRANDE", 2, 50);
  Produto(51, "PIZZA GRANDE CALABRESA", 40, true);
  Produto(52, "PIZZA GRANDE MUSSARELA", 50, true);
  const auto contar = [&](int itens) {
    auto pedido = NovoPedido(itens);
    for (int i = 0; i < itens; ++i) {
      auto item = Item(10);
      item->Complementos().Adicionar(TComplementoItem::Criar("Gelo", Dinheiro(0.1)));
      // Items are only added here; SalvarTodos writes them after the order itself is saved.
      pedido->Itens().Incluir(std::move(item));
      auto pizza = TPizza::Criar(50);
      pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(51));
      pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(52));
      pedido->Itens().Incluir(std::move(pizza));
    }
    pedido->Save();
    pedido->Itens().SalvarTodos();
    auto lista = zyl::NewCollection<TItensPedidoMardo>();
    const uint64_t antes = Main().StatementCount();
    lista->Carregar(1, pedido->IdMovimentacao);
    EXPECT_EQ(lista->Count(), 2 * itens);
    return Main().StatementCount() - antes;
  };
  // Four items and twenty, each with its flavour rows and complements, must load with the same
  // number of statements.
  EXPECT_EQ(contar(2), contar(10));
}

}  // namespace
}  // namespace mardo::test
