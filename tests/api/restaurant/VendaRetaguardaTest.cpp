// The back-office sale rebuilt from the restaurant order: its lines (pizza flavours, half portions,
// complements), the fee lines, the discount, the receipt and the rebuild inside the caller's transaction.

#include "api/restaurant/VendaRetaguarda.h"
#include "catalog/RegistroServicosProduto.h"
#include "catalog/products/ServicosProduto.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/api/restaurant/PedidoMardoTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mardo::test {
namespace {

// These products carry the service, couvert and delivery fee lines of the sale.
constexpr int kServico = 90;
constexpr int kCouvert = 91;
constexpr int kEntrega = 92;

class VendaRetaguardaTest : public PedidoMardoTest {
protected:
  // A sale's lines need the catalogue's services, a warehouse and the products' PIS/COFINS group.
  void SetUp() override {
    PedidoMardoTest::SetUp();
    // Registering the catalogue's services changes state that other tests share, so the previous
    // set is kept here and restored in TearDown.
    anteriores_ = vexa::ServicosProduto();
    vexa::RegistrarServicosProduto();
    Limpar({"TEstProdutoEstoque", "TEstAlmoxarifado", "TEstGrupoPisCofins"});
    Exec(
        "INSERT INTO TEstGrupoPisCofins (Empresa, IdGrupoPisCofins, Descricao, saida_pis_cst, saida_pis_aliq, "
        "saida_cofins_cst, saida_cofins_aliq) VALUES (1, 1, 'TRIBUTADO', '01', 1.65, '01', 7.6)");
    Exec("INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 1, 'LOJA', 'S')");
    // Lines need a default warehouse, and negative stock is allowed because the stock table is
    // emptied.
    Parametro(zyl::TParametroEnum::EstAlmoxPadrao, 1);
    Parametro(zyl::TParametroEnum::GerEstoqueNegativo, true);
    Produto(10, "REFRIGERANTE", 6);
    Produto(11, "PICANHA", 40, true, 25);
    Tamanho(1, "GRANDE", 3, 50);
    Produto(51, "PIZZA GRANDE CALABRESA", 36, true);
    Produto(52, "PIZZA GRANDE PORTUGUESA", 44, true);
    Produto(53, "PIZZA GRANDE ATUM", 40, true);
    Produto(kServico, "SERVICO", 0.01, true);
    Produto(kCouvert, "COUVERT ARTISTICO", 0.01, true);
    Produto(kEntrega, "FRETE", 0.01, true);
    Parametro(zyl::TParametroEnum::MardoTaxaServicoIdProduto, kServico);
    Parametro(zyl::TParametroEnum::MardoIdProdutoCouvert, kCouvert);
    Parametro(zyl::TParametroEnum::MardoIdProdutoTaxaEntrega, kEntrega);
  }
  // Restores the catalogue's services and rolls back any transaction a failed test left open,
  // before the base fixture cleans up.
  void TearDown() override {
    vexa::ServicosProduto() = anteriores_;
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    PedidoMardoTest::TearDown();
  }

  // The attendant's 10% would add a service line: the fees are the test's to set.
  static void SemTaxas(TPedidoMardo& pedido) {
    pedido.Servicos = zyl::Currency();
    pedido.TaxaEntrega = zyl::Currency();
    pedido.CouvertValor = zyl::Currency();
  }
  // AtualizarVenda refuses to run outside a transaction, so tests call it through one.
  static void Atualizar(TPedidoMardo& pedido) {
    zyl::RunInTransaction([&pedido] { pedido.AtualizarVenda(); });
  }
  // The complement's quantity multiplies its value: "Limao" at 1.50 twice adds 3.00 to its line.
  static std::unique_ptr<TItemPedidoMardo> ComComplemento(std::unique_ptr<TItemPedidoMardo> item,
                                                          const std::string& descricao, double valor,
                                                          int quantidade = 1) {
    item->Complementos().Adicionar(TComplementoItem::Criar(descricao, Dinheiro(valor), quantidade));
    return item;
  }
  // Size 1 here takes three flavours, so each flavour gets a third of the pizza and of the 9.00
  // edge.
  static std::unique_ptr<TPizza> PizzaDeTresSabores() {
    auto borda = zyl::NewRecord<TBordaPizza>();
    borda->Descricao = "Catupiry";
    borda->Preco = Dinheiro(9);
    auto pizza = TPizza::Criar(TTamanhoPizza::BuscarPorProduto(50), std::move(borda), nullptr);
    for (int sabor : {51, 52, 53}) pizza->AdicionarItemSabor(TItemPedidoMardo::Criar(sabor));
    return pizza;
  }
  static int LinhasGravadas(int idPedido) {
    return Contar("TEstProdutoMovimento", zyl::Format("IdPedido = %d", idPedido));
  }

  vexa::TServicosProduto anteriores_;
};

struct LinhaEsperada {
  std::string Descricao;
  int IdProduto;
  double Qtde;
  double Valor;
  double Acrescimo;
};

// Lines are compared in order, quantity and price as doubles and the increase as currency;
// SCOPED_TRACE names the failing line.
void ConferirLinhas(const vexa::TPedido& venda, const std::vector<LinhaEsperada>& esperadas) {
  ASSERT_EQ(venda.Itens().Count(), static_cast<int>(esperadas.size()));
  for (size_t i = 0; i < esperadas.size(); ++i) {
    const vexa::TItemPedido& linha = venda.Itens().GetItem(static_cast<int>(i));
    SCOPED_TRACE(esperadas[i].Descricao);
    EXPECT_EQ(linha.Descricao, esperadas[i].Descricao);
    EXPECT_EQ(linha.IdProduto, esperadas[i].IdProduto);
    EXPECT_DOUBLE_EQ(linha.Qtde, esperadas[i].Qtde);
    EXPECT_DOUBLE_EQ(linha.Valor, esperadas[i].Valor);
    EXPECT_EQ(linha.Acrescimo, zyl::Currency::FromDouble(esperadas[i].Acrescimo));
  }
}

TEST_F(VendaRetaguardaTest, UmaLinhaPorItemESaborComADescricaoCompleta) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(ComComplemento(Item(10), "Limao", 1.5, 2));
  pedido->IncluirItem(PizzaDeTresSabores());
  pedido->IncluirItem(ComComplemento(Item(11, 2.5), "Farofa", 2));
  SemTaxas(*pedido);
  Atualizar(*pedido);

  const TVendaRetaguarda& venda = pedido->Retaguarda();
  // The edge of 9.00 is 3.00 on each third of the pizza; the half portion folds 25.00 and the complement
  // into its unit price: (2 x 40 + 25 + 2) / 2.5.
  ConferirLinhas(venda, {{"REFRIGERANTE (Limao)", 10, 1, 6, 3},
                         {"PIZZA GRANDE CALABRESA (BORDA CATUPIRY)", 51, 0.3333, 36, 3},
                         {"PIZZA GRANDE PORTUGUESA (BORDA CATUPIRY)", 52, 0.3334, 44, 3},
                         {"PIZZA GRANDE ATUM (BORDA CATUPIRY)", 53, 0.3333, 40, 3},
                         {"PICANHA (Farofa)", 11, 2.5, 107.0 / 2.5, 0}});
  // The sale's net total equals the order's product value, and each item and each flavour is
  // written as one stock line; the three thirds are 0.3333, 0.3334 and 0.3333, which sum to 1.
  EXPECT_DOUBLE_EQ(venda.TotalLiquido(), pedido->ValorProdutos().ToDouble());
  EXPECT_EQ(LinhasGravadas(venda.IdPedido), 5);
}

// Items with no description or increase of their own merge, so 1 + 2 become one line of 3. The two
// with "Limao" stay apart, for a total of 18 + 7.50 + 7.50 = 33.00.
TEST_F(VendaRetaguardaTest, ItensIguaisSoSeJuntamSemDescricaoNemAcrescimoProprios) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10));
  pedido->IncluirItem(Item(10, 2));
  pedido->IncluirItem(ComComplemento(Item(10), "Limao", 1.5));
  pedido->IncluirItem(ComComplemento(Item(10), "Limao", 1.5));
  SemTaxas(*pedido);
  Atualizar(*pedido);
  // Merged, the last two would keep one increase of 1.50 and lose the other.
  ConferirLinhas(pedido->Retaguarda(), {{"REFRIGERANTE", 10, 3, 6, 0},
                                        {"REFRIGERANTE (Limao)", 10, 1, 6, 1.5},
                                        {"REFRIGERANTE (Limao)", 10, 1, 6, 1.5}});
  EXPECT_DOUBLE_EQ(pedido->Retaguarda().TotalLiquido(), 33);
}

// Servicos, the couvert fields and Entrega set the order's fees; Taxas are the lines expected
// after the product line, in the order service, couvert, delivery.
struct CasoTaxas {
  const char* Text;
  double Servicos;
  int CouvertQtde;
  double CouvertValor;
  double Entrega;
  std::vector<LinhaEsperada> Taxas;
};

class VendaRetaguardaTaxasTest : public VendaRetaguardaTest, public ::testing::WithParamInterface<CasoTaxas> {};

TEST_P(VendaRetaguardaTaxasTest, LinhasDasTaxas) {
  const CasoTaxas& caso = GetParam();
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10));
  pedido->Servicos = Dinheiro(caso.Servicos);
  pedido->CouvertQtde = caso.CouvertQtde;
  pedido->CouvertValor = Dinheiro(caso.CouvertValor);
  pedido->TaxaEntrega = Dinheiro(caso.Entrega);
  Atualizar(*pedido);
  std::vector<LinhaEsperada> linhas{{"REFRIGERANTE", 10, 1, 6, 0}};
  linhas.insert(linhas.end(), caso.Taxas.begin(), caso.Taxas.end());
  ConferirLinhas(pedido->Retaguarda(), linhas);
  // The net total is the product plus each fee, with the couvert counted as people times price; in
  // the case "todas" that is 6 + 2 + 2 x 5 + 3 = 21.
  EXPECT_DOUBLE_EQ(pedido->Retaguarda().TotalLiquido(),
                   6 + caso.Servicos + caso.CouvertQtde * caso.CouvertValor + caso.Entrega);
}

// A fee of zero gives no line. The couvert is one line of quantity 1 whose value is people times
// price: 3 x 12.50 = 37.50.
INSTANTIATE_TEST_SUITE_P(
    Casos, VendaRetaguardaTaxasTest,
    ::testing::Values(CasoTaxas{"servico e entrega sem couvert",
                                7.5,
                                1,
                                0,
                                4,
                                {{"TAXA DE SERVIÇO", kServico, 1, 7.5, 0}, {"TAXA DE ENTREGA", kEntrega, 1, 4, 0}}},
                      CasoTaxas{"couvert de tres pessoas", 0, 3, 12.5, 0, {{"COUVERT", kCouvert, 1, 37.5, 0}}},
                      CasoTaxas{"todas",
                                2,
                                2,
                                5,
                                3,
                                {{"TAXA DE SERVIÇO", kServico, 1, 2, 0},
                                 {"COUVERT", kCouvert, 1, 10, 0},
                                 {"TAXA DE ENTREGA", kEntrega, 1, 3, 0}}},
                      CasoTaxas{"nenhuma", 0, 1, 0, 0, {}}),
    CaseNameOfText{});

// Three at 6.00 and one at 40.00 make 58.00; the two discounts add up to 7.00, leaving 51.00. The
// order row's IdPedido, cleared here, is written back with the sale's id.
TEST_F(VendaRetaguardaTest, DescontoRecebimentoStatusEIdNoPedido) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 3));
  pedido->IncluirItem(Item(11));
  SemTaxas(*pedido);
  pedido->Desconto = Dinheiro(5);
  pedido->DescontoParceiro = Dinheiro(2);
  pedido->ValorRecebido = Dinheiro(20);
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET IdPedido = NULL WHERE IdMovimentacao = %d", pedido->IdMovimentacao));
  Atualizar(*pedido);

  const TVendaRetaguarda& venda = pedido->Retaguarda();
  EXPECT_DOUBLE_EQ(venda.Desconto, 7);
  EXPECT_DOUBLE_EQ(venda.TotalLiquido(), 51);
  EXPECT_EQ(venda.Status, 2);
  EXPECT_EQ(venda.IdCondicao, -1);
  // The amount to receive is what is left of the order, not the sale's total.
  EXPECT_EQ(pedido->Retaguarda().Recebimento().GetValor(), Dinheiro(31));
  ASSERT_GT(venda.IdPedido, 0);
  EXPECT_EQ(
      Scalar(zyl::Format("SELECT IdPedido FROM TMrdMovimentacao WHERE IdMovimentacao = %d", pedido->IdMovimentacao))
          .AsInteger(),
      venda.IdPedido);
  EXPECT_EQ(Scalar(zyl::Format("SELECT Status FROM TVdaPedido WHERE IdPedido = %d", venda.IdPedido)).AsInteger(), 2);
}

// Rebuilding twice keeps two lines, not four. After another item 10 is added, the four drinks
// merge into one line. The sale keeps its id and takes the new discount: 24 + 40 - 8 = 56.00.
TEST_F(VendaRetaguardaTest, ReconstrucaoSubstituiAsLinhas) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 3));
  pedido->IncluirItem(Item(11));
  SemTaxas(*pedido);
  pedido->Desconto = Dinheiro(5);
  Atualizar(*pedido);
  const int idPedido = pedido->IdRetaguarda();
  Atualizar(*pedido);
  EXPECT_EQ(pedido->Retaguarda().Itens().Count(), 2);
  EXPECT_EQ(LinhasGravadas(idPedido), 2);
  EXPECT_DOUBLE_EQ(pedido->Retaguarda().Desconto, 5);

  pedido->IncluirItem(Item(10));
  SemTaxas(*pedido);
  pedido->Desconto = Dinheiro(8);
  Atualizar(*pedido);
  EXPECT_EQ(pedido->IdRetaguarda(), idPedido);
  ConferirLinhas(pedido->Retaguarda(), {{"REFRIGERANTE", 10, 4, 6, 0}, {"PICANHA", 11, 1, 40, 0}});
  EXPECT_EQ(LinhasGravadas(idPedido), 2);
  EXPECT_DOUBLE_EQ(pedido->Retaguarda().Desconto, 8);
  EXPECT_DOUBLE_EQ(pedido->Retaguarda().TotalLiquido(), 56);
}

// Called outside a transaction, AtualizarVenda throws and writes no line.
TEST_F(VendaRetaguardaTest, SoDentroDaTransacaoDoChamador) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10));
  SemTaxas(*pedido);
  const int idPedido = pedido->IdRetaguarda();
  try {
    pedido->AtualizarVenda();
    FAIL();
  } catch (const EOperacaoInvalida& e) {
    EXPECT_STREQ(e.what(), "A venda do pedido só pode ser atualizada dentro de uma transação");
  }
  EXPECT_EQ(LinhasGravadas(idPedido), 0);

  // Nothing of it stays when the caller rolls back: it committed nothing of its own.
  zyl::StartTransaction();
  pedido->AtualizarVenda();
  zyl::Rollback();
  EXPECT_EQ(LinhasGravadas(idPedido), 0);
  EXPECT_EQ(Scalar(zyl::Format("SELECT Status FROM TVdaPedido WHERE IdPedido = %d", idPedido)).AsInteger(), 1);
}

// With the delivery product set to a missing id, the not-found error reaches the caller and no
// line of the sale is left.
TEST_F(VendaRetaguardaTest, ProdutoDaTaxaInexistentePassaAoChamador) {
  Parametro(zyl::TParametroEnum::MardoIdProdutoTaxaEntrega, 999);
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10));
  SemTaxas(*pedido);
  pedido->TaxaEntrega = Dinheiro(4);
  EXPECT_THROW(Atualizar(*pedido), zyl::ERecordNotFound);
  EXPECT_EQ(LinhasGravadas(pedido->IdRetaguarda()), 0);
}

}  // namespace
}  // namespace mardo::test
