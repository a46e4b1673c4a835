#pragma once

// Sales orders over the order lines' registers: a sale whose receipt and plan are the finance fakes, the
// user's messages recorded by a hook that answers as the test says, and conditions made to measure.

#include "foundation/util/Messages.h"
#include "orders/kinds/PedidoVenda.h"
#include "tests/orders/items/ItemPedidoTeste.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa::test {

// A plan that is what the test sets: recalculating the order never rebuilds it.
class TParcelamentoFixo : public TParcelamentoFalso {
public:
  using TParcelamentoFalso::TParcelamentoFalso;
  void GerarParcelas(zyl::Currency) override {}
  void DistribuirValor(int, zyl::Currency) override {}
};

class PedidoVendaTest : public ItemPedidoTest {
protected:
  void SetUp() override {
    ItemPedidoTest::SetUp();
    Limpar({"TLocLocacaoItem", "TLocLocacao"});
    ServicosFinanceiros().CriarParcelamento = [](const TCondicaoPagto& condicao) -> std::unique_ptr<IParcelamento> {
      return std::make_unique<TParcelamentoFixo>(condicao);
    };
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind tipo) {
      Mensagens.push_back(texto);
      Tipos.push_back(tipo);
      return Resposta;
    });
    venda_ = zyl::NewRecord<TPedidoVenda>();
  }
  void TearDown() override {
    venda_.reset();
    zyl::SetMessageHook(nullptr);
    ItemPedidoTest::TearDown();
  }

  // Condition `id` of that kind, main form, finalisers and number of instalments.
  static void Condicao(int id, int tipo, const std::string& forma = "DINHEIRO", int finalizadoras = 0,
                       int parcelas = 1) {
    Exec(
        "INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, FormaPrincipal, Finalizadoras, QtdeParcela) "
        "VALUES (" +
        std::to_string(id) + ", 'COND', " + std::to_string(tipo) + ", '" + forma + "', " +
        std::to_string(finalizadoras) + ", " + std::to_string(parcelas) + ")");
  }
  // Lines of the products, each one line of its own, added to the order.
  void Adicionar(TPedido& pedido, const std::vector<std::pair<int, double>>& linhas) {
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, true);
    for (const auto& [produto, qtde] : linhas) {
      std::unique_ptr<TItemPedido> item = TItemPedido::Criar(CarregarProduto(produto), qtde);
      item->SetItens(&pedido.Itens());
      pedido.AdicionarItem(std::move(item));
    }
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, false);
  }
  TRecebimentoPedidoFalso& Recebimento(TPedidoVenda& venda) {
    return dynamic_cast<TRecebimentoPedidoFalso&>(venda.Recebimento());
  }
  TRecebimentoPedidoFalso& Recebimento() { return Recebimento(*venda_); }
  TParcelamentoFalso& Plano() { return dynamic_cast<TParcelamentoFalso&>(venda_->GetParcelamento()); }

  std::unique_ptr<TPedidoVenda> venda_;
  std::vector<std::string> Mensagens;
  std::vector<zyl::TMessageKind> Tipos;
  bool Resposta = true;
};

}  // namespace vexa::test
