// The pizza item: flavour shares, edge and crust spread over the flavours, the flavour limit, equality and
// deletion.

#include "tests/api/restaurant/PedidoMardoTeste.h"

#include <gtest/gtest.h>

namespace mardo::test {
namespace {

// Size 1 takes two flavours and is sold as product 50; flavours 51 to 54 cost 36, 44, 40 and 50.
class PizzaTest : public PedidoMardoTest {
protected:
  void SetUp() override {
    PedidoMardoTest::SetUp();
    Tamanho(1, "GRANDE", 2, 50);
    Produto(51, "PIZZA GRANDE CALABRESA", 36, true);
    Produto(52, "PIZZA GRANDE PORTUGUESA", 44, true);
    Produto(53, "PIZZA GRANDE ATUM", 40, true);
    Produto(54, "PIZZA GRANDE QUEIJOS", 50, true);
  }
  static std::unique_ptr<TMassaPizza> Massa(const std::string& descricao, double preco) {
    auto massa = zyl::NewRecord<TMassaPizza>();
    massa->Descricao = descricao;
    massa->Preco = Dinheiro(preco);
    return massa;
  }
  static std::unique_ptr<TBordaPizza> Borda(const std::string& descricao, double preco) {
    auto borda = zyl::NewRecord<TBordaPizza>();
    borda->Descricao = descricao;
    borda->Preco = Dinheiro(preco);
    return borda;
  }
  // The size is found by its product 50, and a null edge or crust means none.
  static std::unique_ptr<TPizza> Pizza(std::unique_ptr<TBordaPizza> borda, std::unique_ptr<TMassaPizza> massa) {
    return TPizza::Criar(TTamanhoPizza::BuscarPorProduto(50), std::move(borda), std::move(massa));
  }
};

// Quantity 3 over two flavours gives each 1.5. The crust of 6.00 becomes a complement "MASSA PAN"
// worth 6 x 1.5 = 9.00 on each flavour. The total is 36 x 1.5 + 44 x 1.5 + 2 x 9 = 138.00, and the
// unit price is 138 / 3 = 46.00.
TEST_F(PizzaTest, MassaEspalhadaSobreOsSaboresNaQuantidade) {
  auto pizza = Pizza(nullptr, Massa("Pan", 6));
  pizza->SetQuantidade(3);
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(51));
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(52));
  for (int i = 0; i < 2; ++i) {
    const TItemPedidoMardo& sabor = pizza->Sabores().GetItem(i);
    EXPECT_EQ(sabor.Quantidade, 1.5);
    ASSERT_EQ(sabor.Complementos().Count(), 1);
    EXPECT_EQ(sabor.Complementos().GetItem(0).Descricao, "MASSA PAN");
    EXPECT_EQ(sabor.Complementos().GetItem(0).Valor, Dinheiro(9));
  }
  EXPECT_EQ(pizza->Total(), Dinheiro(138));
  EXPECT_EQ(pizza->Unitario(), Dinheiro(46));
}

// Cota is each flavour's quantity, Borda the edge value on each flavour and Total the pizza's
// total.
struct CasoBorda {
  const char* Nome;
  double Quantidade;
  double Cota;
  double Borda;
  double Total;
};

class PizzaBordaTest : public PizzaTest, public ::testing::WithParamInterface<CasoBorda> {};

// The quantity is set after the flavours, so the shares are spread again. One pizza gives 0.5 each
// and 4.00 of edge: 20 + 25 + 8 = 53.00. Two pizzas give 1 each and 8.00: 40 + 50 + 16 = 106.00.
TEST_P(PizzaBordaTest, BordaEspalhada) {
  auto pizza = Pizza(Borda("Catupiry", 8), nullptr);
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(53));
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(54));
  pizza->SetQuantidade(GetParam().Quantidade);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pizza->Sabores().GetItem(i).Quantidade, GetParam().Cota);
    EXPECT_EQ(pizza->Sabores().GetItem(i).Complementos().PorDescricao("BORDA CATUPIRY")->Valor,
              Dinheiro(GetParam().Borda));
  }
  EXPECT_EQ(pizza->Total(), Dinheiro(GetParam().Total));
}

INSTANTIATE_TEST_SUITE_P(Casos, PizzaBordaTest,
                         ::testing::Values(CasoBorda{"Uma", 1, 0.5, 4, 53}, CasoBorda{"Duas", 2, 1, 8, 106}),
                         [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(PizzaTest, LimiteDeSaboresDeixaAPizzaComoEstava) {
  auto pizza = Pizza(nullptr, nullptr);
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(51));
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(52));
  try {
    pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(53));
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Limite de sabores atingido");
  }
  EXPECT_EQ(pizza->Sabores().Count(), 2);
  EXPECT_EQ(pizza->Sabores().GetItem(0).Quantidade, 0.5);
  EXPECT_EQ(pizza->Total(), Dinheiro(40));
}

// Setting an edge whose description differs only in case keeps one complement, total 36 + 5 =
// 41.00.
TEST_F(PizzaTest, MesmaBordaDuasVezesAdicionaUmComplemento) {
  auto pizza = Pizza(Borda("Cheddar", 5), nullptr);
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(51));
  pizza->SetBorda(*Borda("CHEDDAR", 5));
  EXPECT_EQ(pizza->Complementos().Count(), 1);
  EXPECT_EQ(pizza->Sabores().GetItem(0).Complementos().Count(), 1);
  EXPECT_EQ(pizza->Total(), Dinheiro(41));
  // Another edge takes the place of the first.
  pizza->SetBorda(*Borda("Chocolate", 7));
  ASSERT_EQ(pizza->Complementos().Count(), 1);
  EXPECT_EQ(pizza->Sabores().GetItem(0).Complementos().Texto(), "BORDA CHOCOLATE");
  EXPECT_EQ(pizza->Total(), Dinheiro(43));
}

// Equality ignores flavour order but compares the flavours themselves, their count and the edge
// price; a clone is equal.
TEST_F(PizzaTest, Equals) {
  const auto montar = [&](std::vector<int> sabores, double borda) {
    auto pizza = Pizza(Borda("Catupiry", borda), nullptr);
    for (int sabor : sabores) pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(sabor));
    return pizza;
  };
  auto pizza = montar({51, 52}, 8);
  EXPECT_TRUE(pizza->Equals(*montar({52, 51}, 8)));
  EXPECT_FALSE(pizza->Equals(*montar({51}, 8)));
  EXPECT_FALSE(pizza->Equals(*montar({51, 53}, 8)));
  EXPECT_FALSE(pizza->Equals(*montar({51, 52}, 9)));
  EXPECT_TRUE(pizza->Equals(*pizza->Clonar()));
}

// Saving writes the pizza row, marked EhPizza, and one row per flavour pointing to it through
// IdItemOrigem. ExcluirRegistro removes all three rows and their print-queue rows.
TEST_F(PizzaTest, ExcluirRegistroApagaSaboresEFila) {
  auto pedido = NovoPedido();
  auto pizza = Pizza(Borda("Catupiry", 8), nullptr);
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(51));
  pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(52));
  pedido->IncluirItem(std::move(pizza));
  auto& gravada = static_cast<TPizza&>(pedido->Itens().GetItem(0));
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", zyl::Format("IdItemOrigem = %d", gravada.Id)), 2);
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", "EhPizza = 'S'"), 1);
  for (const TItemPedidoMardo& sabor : gravada.Sabores())
    Exec(zyl::Format("INSERT INTO TMrdFilaImpressao (Fila, IdPedido, IdItem) VALUES (0, %d, %d)",
                     pedido->IdMovimentacao, sabor.Id));
  Exec(zyl::Format("INSERT INTO TMrdFilaImpressao (Fila, IdPedido, IdItem) VALUES (0, %d, %d)", pedido->IdMovimentacao,
                   gravada.Id));
  gravada.ExcluirRegistro();
  EXPECT_EQ(Contar("TMrdProdutosConsumidos"), 0);
  EXPECT_EQ(Contar("TMrdFilaImpressao"), 0);
}

TEST_F(PizzaTest, Mensagens) {
  const auto erro = [](const std::function<void()>& acao) -> std::string {
    try {
      acao();
    } catch (const zyl::ZylException& e) {
      return e.what();
    }
    return "nenhum erro";
  };
  // No size is sold as product 10 in this fixture, so Criar refuses it.
  EXPECT_EQ(erro([] { TPizza::Criar(10); }),
            "Código de produto para criação da pizza inválido. O código deve ser de um produto do tamanho de pizza.");
  EXPECT_EQ(erro([] { TPizza::Criar(zyl::NewRecord<TTamanhoPizza>(), nullptr, nullptr); }),
            "Tamanho de pizza inválido.");
  // A pizza made as a bare record has no size, so adding a flavour fails before anything else.
  auto semTamanho = zyl::NewRecord<TPizza>();
  EXPECT_EQ(erro([&] { semTamanho->AdicionarSabor(zyl::NewRecord<TSaborPizza>()); }),
            "Antes de adicionar um sabor informe um tamanho de pizza primeiro.");
  // A flavour without a price for the size adds nothing.
  auto pizza = Pizza(nullptr, nullptr);
  auto sabor = zyl::NewRecord<TSaborPizza>();
  sabor->Descricao = "ATUM";
  EXPECT_EQ(erro([&] { pizza->AdicionarSabor(std::move(sabor)); }),
            "Sabor ATUM não possui preço para o tamanho GRANDE.");
  EXPECT_EQ(pizza->Sabores().Count(), 0);
}

}  // namespace
}  // namespace mardo::test
