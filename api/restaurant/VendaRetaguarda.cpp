// The back-office sale of a restaurant order and how the order rebuilds it: one sale line per item (a
// pizza's flavours in its place), the order's discounts, one line per fee.

#include "api/restaurant/VendaRetaguarda.h"

#include "api/restaurant/PedidoMardo.h"
#include "api/restaurant/Pizza.h"
#include "catalog/Produto.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Numbers.h"

#include <cmath>

namespace mardo {

namespace {

constexpr uint8_t kVendaNaoRegistrada = 2;

constexpr char kGravarIdPedido[] =
    "UPDATE TMrdMovimentacao SET IdPedido = :IdPedido WHERE IdMovimentacao = :IdMovimentacao";

struct TTaxa {
  zyl::TParametroEnum Produto;
  const char* Descricao;
};
constexpr TTaxa kServico{zyl::TParametroEnum::MardoTaxaServicoIdProduto, "TAXA DE SERVIÇO"};
constexpr TTaxa kCouvert{zyl::TParametroEnum::MardoIdProdutoCouvert, "COUVERT"};
constexpr TTaxa kEntrega{zyl::TParametroEnum::MardoIdProdutoTaxaEntrega, "TAXA DE ENTREGA"};

std::unique_ptr<vexa::TProduto> CarregarProduto(int32_t idProduto) {
  std::unique_ptr<vexa::TProduto> produto = zyl::NewRecord<vexa::TProduto>();
  produto->Load(idProduto);
  return produto;
}

// A merged line keeps the first line's description and increase: a line that carries either of its own
// stays a line apart, so nothing of it is lost.
void IncluirNaVenda(TVendaRetaguarda& venda, std::unique_ptr<vexa::TItemPedido> linha) {
  if (linha->Acrescimo != zyl::Currency() || linha->Descricao != linha->Produto().Descricao)
    venda.IncluirItem(std::move(linha));
  else
    venda.AdicionarItem(std::move(linha));
}

// Resumes the sale's recalculation while a failure passes: the failure is the one to report.
template <class F>
void RetomarSemFalhar(F retomar) {
  try {
    retomar();
  } catch (...) {
  }
}

}  // namespace

void TVendaRetaguarda::ArredondarTotalLiquido() {
  double total = 0;
  for (const vexa::TItemPedido& item : Itens())
    if (!item.EstaCancelado()) total += item.GetTotalLiquido();
  totalLiquido_ = zyl::RoundABNT(total, 2);
}

std::unique_ptr<vexa::TItemPedido> TPedidoMardo::ItemDaVenda(const TItemPedidoMardo& item) {
  std::unique_ptr<vexa::TProduto> produto = CarregarProduto(item.IdProduto);
  const double quantidade = item.Quantidade;
  const double unitario = item.Unitario().ToDouble();
  const double inteiros = std::trunc(quantidade);
  const bool meiaPorcao = produto->VendeMeiaPorcao && quantidade - inteiros == 0.5;
  const double valorMeiaPorcao = produto->ValorMeiaPorcao;
  produto->SetPrecoVarejo(unitario);
  std::unique_ptr<vexa::TItemPedido> linha = vexa::TItemPedido::Criar(std::move(produto), quantidade);
  linha->Descricao = item.DescricaoCompleta();
  const zyl::Currency complementos = item.Complementos().Total();
  if (meiaPorcao) {
    // Unrounded: the line's gross is then the item's value to the cent.
    linha->Valor = (inteiros * unitario + valorMeiaPorcao + complementos.ToDouble()) / quantidade;
    linha->PrecoEditado = true;
  } else if (complementos != zyl::Currency()) {
    linha->SetAcrescimo(complementos);
  }
  return linha;
}

std::unique_ptr<vexa::TItemPedido> TPedidoMardo::ItemDeTaxa(int32_t idProduto, const std::string& descricao,
                                                            zyl::Currency valor) {
  std::unique_ptr<vexa::TProduto> produto = CarregarProduto(idProduto);
  produto->SetPrecoVarejo(valor.ToDouble());
  std::unique_ptr<vexa::TItemPedido> linha = vexa::TItemPedido::Criar(std::move(produto), 1);
  linha->Descricao = descricao;
  return linha;
}

void TPedidoMardo::AtualizarVenda() {
  // Each statement committing on its own would leave a half-rebuilt sale behind a failure.
  if (!Connection().InTransaction())
    throw EOperacaoInvalida("A venda do pedido só pode ser atualizada dentro de uma transação");
  TVendaRetaguarda& venda = *retaguarda_;
  venda.SetIdCondicao(-1);
  venda.Itens().Clear();
  venda.BeginUpdate();
  try {
    for (TItemPedidoMardo& item : *itens_) {
      if (!item.EhPizza()) {
        IncluirNaVenda(venda, ItemDaVenda(item));
        continue;
      }
      for (TItemPedidoMardo& sabor : static_cast<TPizza&>(item).Sabores()) IncluirNaVenda(venda, ItemDaVenda(sabor));
    }
  } catch (...) {
    RetomarSemFalhar([&venda] { venda.EndUpdate(); });
    throw;
  }
  venda.EndUpdate();
  venda.SetDesconto((Desconto + DescontoParceiro).ToDouble());

  const auto taxa = [&venda](const TTaxa& taxa, zyl::Currency valor) {
    if (valor <= zyl::Currency()) return;
    const int32_t idProduto = zyl::Parametro(taxa.Produto)->AsInteger();
    venda.Itens().BeginUpdate();
    try {
      venda.AdicionarItem(ItemDeTaxa(idProduto, taxa.Descricao, valor));
    } catch (...) {
      RetomarSemFalhar([&venda] { venda.Itens().EndUpdate(); });
      throw;
    }
    venda.Itens().EndUpdate();
    venda.CalcularTotais();
  };
  taxa(kServico, Servicos);
  taxa(kCouvert, TotalCouvert());
  taxa(kEntrega, TaxaEntrega);

  venda.ArredondarTotalLiquido();
  venda.PrepararRecebimento().SetValor(Saldo());
  venda.Status = kVendaNaoRegistrada;
  venda.Save();
  if (IdMovimentacao > 0) {
    zyl::IQuery& query = GetQuery();
    query.SetSQL(kGravarIdPedido);
    query.ParamByName("IdPedido").SetAsInteger(venda.IdPedido);
    query.ParamByName("IdMovimentacao").SetAsInteger(IdMovimentacao);
    query.ExecSQL();
  }
}

}  // namespace mardo
