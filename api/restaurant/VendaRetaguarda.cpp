// The back-office sale of a restaurant order and how the order rebuilds it: one sale line per item (a
// pizza's flavours in its place), the order's discounts, one line per fee.

#include "api/restaurant/VendaRetaguarda.h"

#include "api/restaurant/PedidoMardo.h"
#include "api/restaurant/Pizza.h"
#include "catalog/LeiturasCadastro.h"
#include "catalog/products/ClasseProduto.h"
#include "catalog/products/Produto.h"
#include "catalog/taxes/NCM.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/Numbers.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mardo {

namespace {

constexpr uint8_t kVendaNaoRegistrada = 2;
constexpr uint8_t kSituacaoFaturado = 4;
constexpr uint8_t kSituacaoAguardandoConferencia = 7;

constexpr char kFichaAberta[] =
    "SELECT FIRST 1 IdFicha FROM TMrdFicha WHERE IdMovimentacao = ? AND COALESCE(Situacao, '') <> 'F' "
    "ORDER BY IdFicha DESC";
constexpr char kDesvincularMesa[] = "UPDATE TMrdMesaCartao SET IdPedidoMardo = NULL WHERE IdPedidoMardo = :IdPedido";

constexpr char kGravarIdPedido[] =
    "UPDATE TMrdMovimentacao SET IdPedido = :IdPedido WHERE IdMovimentacao = :IdMovimentacao";

struct TTaxa {
  zyl::TParametroEnum Produto;
  const char* Descricao;
};
constexpr TTaxa kServico{zyl::TParametroEnum::MardoTaxaServicoIdProduto, "TAXA DE SERVIÇO"};
constexpr TTaxa kCouvert{zyl::TParametroEnum::MardoIdProdutoCouvert, "COUVERT"};
constexpr TTaxa kEntrega{zyl::TParametroEnum::MardoIdProdutoTaxaEntrega, "TAXA DE ENTREGA"};

// The products of the sale's lines, each read once and all of them together; a line's product is its own.
class TProdutosDaVenda {
public:
  explicit TProdutosDaVenda(std::span<const int32_t> ids) {
    std::vector<std::string> ncms;
    std::vector<int32_t> classes;
    for (std::unique_ptr<vexa::TProduto>& produto : vexa::TProduto::CarregarVarios(ids)) {
      ncms.push_back(produto->CodigoNCM());
      classes.push_back(produto->IdClasse);
      const int32_t id = produto->IdProduto;
      produtos_.emplace(id, std::move(produto));
    }
    // The lines' taxes and the commissions ask for these one product at a time: read them all at once.
    vexa::TNCM::Antecipar(ncms);
    vexa::TClasseProduto::Antecipar(classes);
  }

  // A product of its own for a line: the one read; the next line of the same product, or one of a product not
  // read, loads it (a missing one raises as its load does).
  std::unique_ptr<vexa::TProduto> Para(int32_t idProduto) {
    const auto lido = produtos_.find(idProduto);
    if (lido != produtos_.end() && lido->second) return std::move(lido->second);
    std::unique_ptr<vexa::TProduto> produto = zyl::NewRecord<vexa::TProduto>();
    produto->Load(idProduto);
    return produto;
  }

private:
  std::unordered_map<int32_t, std::unique_ptr<vexa::TProduto>> produtos_;  // null once a line took it
};

// A merged line keeps the first line's description and increase: a line that carries either of its own
// stays a line apart, so nothing of it is lost.
void IncluirNaVenda(TVendaRetaguarda& venda, std::unique_ptr<vexa::TItemPedido> linha) {
  if (linha->Acrescimo != zyl::Currency() || linha->Descricao != linha->Produto().Descricao)
    venda.IncluirItem(std::move(linha));
  else
    venda.AdicionarItem(std::move(linha));
}

// The active lines' net totals, to the cent.
zyl::Currency LiquidoDasLinhas(TVendaRetaguarda& venda) {
  double total = 0;
  for (const vexa::TItemPedido& item : venda.Itens())
    if (!item.EstaCancelado()) total += item.GetTotalLiquido();
  return zyl::Currency::FromDouble(zyl::RoundABNT(total, 2));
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

std::unique_ptr<vexa::TItemPedido> TPedidoMardo::ItemDaVenda(const TItemPedidoMardo& item,
                                                             std::unique_ptr<vexa::TProduto> produto) {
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

std::unique_ptr<vexa::TItemPedido> TPedidoMardo::ItemDeTaxa(std::unique_ptr<vexa::TProduto> produto,
                                                            const std::string& descricao, zyl::Currency valor) {
  produto->SetPrecoVarejo(valor.ToDouble());
  std::unique_ptr<vexa::TItemPedido> linha = vexa::TItemPedido::Criar(std::move(produto), 1);
  linha->Descricao = descricao;
  return linha;
}

void TPedidoMardo::AtualizarVenda() {
  // Each statement committing on its own would leave a half-rebuilt sale behind a failure.
  if (!Connection().InTransaction())
    throw EOperacaoInvalida("A venda do pedido só pode ser atualizada dentro de uma transação");
  // Most lines share their tax group, NCM and class: each is read once for the whole sale.
  vexa::TLeiturasCadastro::TEscopo leituras;
  TVendaRetaguarda& venda = *retaguarda_;
  // The lines' items (a pizza's flavours in its place), then the fees' products: all read together.
  std::vector<const TItemPedidoMardo*> linhas;
  for (TItemPedidoMardo& item : *itens_) {
    if (!item.EhPizza()) {
      linhas.push_back(&item);
      continue;
    }
    for (TItemPedidoMardo& sabor : static_cast<TPizza&>(item).Sabores()) linhas.push_back(&sabor);
  }
  std::vector<int32_t> ids;
  for (const TItemPedidoMardo* linha : linhas) ids.push_back(linha->IdProduto);
  for (const auto& [taxa, valor] :
       {std::pair{&kServico, Servicos}, std::pair{&kCouvert, TotalCouvert()}, std::pair{&kEntrega, TaxaEntrega}})
    if (valor > zyl::Currency()) ids.push_back(zyl::Parametro(taxa->Produto)->AsInteger());
  TProdutosDaVenda produtos(ids);

  venda.SetIdCondicao(-1);
  venda.Itens().Clear();
  venda.BeginUpdate();
  try {
    for (const TItemPedidoMardo* linha : linhas)
      IncluirNaVenda(venda, ItemDaVenda(*linha, produtos.Para(linha->IdProduto)));
  } catch (...) {
    RetomarSemFalhar([&venda] { venda.EndUpdate(); });
    throw;
  }
  venda.EndUpdate();
  // A discount may reach beyond the products (the app allows up to products + fees). The lines take what
  // they can hold; what they cannot (a line's complements are an increase, which a discount never reaches)
  // comes off the increases, then off the fee lines, so the sale totals what the order charges.
  const zyl::Currency descontos = Desconto + DescontoParceiro;
  const zyl::Currency antes = LiquidoDasLinhas(venda);
  venda.SetDesconto(std::min(descontos, antes).ToDouble());
  zyl::Currency excesso = descontos - (antes - LiquidoDasLinhas(venda));
  if (excesso > zyl::Currency()) {
    for (vexa::TItemPedido& linha : venda.Itens()) {
      if (linha.EstaCancelado() || linha.Acrescimo <= zyl::Currency()) continue;
      const zyl::Currency abatido = std::min(linha.Acrescimo, excesso);
      linha.SetAcrescimo(linha.Acrescimo - abatido);
      excesso -= abatido;
      if (excesso <= zyl::Currency()) break;
    }
    venda.CalcularTotais();
  }
  const auto abater = [&excesso](zyl::Currency valor) {
    if (excesso <= zyl::Currency()) return valor;
    const zyl::Currency abatido = std::min(valor, excesso);
    excesso -= abatido;
    return valor - abatido;
  };

  const auto taxa = [&venda, &produtos](const TTaxa& taxa, zyl::Currency valor) {
    if (valor <= zyl::Currency()) return;
    const int32_t idProduto = zyl::Parametro(taxa.Produto)->AsInteger();
    venda.Itens().BeginUpdate();
    try {
      venda.AdicionarItem(ItemDeTaxa(produtos.Para(idProduto), taxa.Descricao, valor));
    } catch (...) {
      RetomarSemFalhar([&venda] { venda.Itens().EndUpdate(); });
      throw;
    }
    venda.Itens().EndUpdate();
    venda.CalcularTotais();
  };
  taxa(kServico, abater(Servicos));
  taxa(kCouvert, abater(TotalCouvert()));
  taxa(kEntrega, abater(TaxaEntrega));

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

void TPedidoMardo::AplicarQuantidadesPagas(const std::vector<TQuantidadePaga>& pagas) {
  for (const TQuantidadePaga& paga : pagas) {
    for (TItemPedidoMardo& item : *itens_) {
      if (item.Id != paga.IdItem) continue;
      item.QtdePaga += paga.Quantidade.ToDouble();
      item.Save();
      break;
    }
  }
}

void TPedidoMardo::Faturar(vexa::TRegistradoraAtiva& registradora, const std::vector<TQuantidadePaga>* pagas) {
  if (pagas) AplicarQuantidadesPagas(*pagas);
  TVendaRetaguarda& venda = *retaguarda_;
  venda.Status = kVendaNaoRegistrada;
  venda.SetIdComissionado(Atendente.Id);
  registradora.RegistrarPedido(venda);
  IdRegistro = venda.IdRegistro;
  RecalcularTotais();
  if (Saldo() == zyl::Currency()) {
    Periodo = registradora.GetDataAbertura();
    if (Situacao != kSituacaoAguardandoConferencia) {
      Situacao = kSituacaoFaturado;
      // The desktop checks a table awaiting checking (513) before freeing it.
      if (!zyl::Parametro(zyl::TParametroEnum::MardoMobileAguardandoConferencia)->AsBoolean()) {
        zyl::IQuery& query = GetQuery();
        query.SetSQL(kDesvincularMesa);
        query.ParamByName("IdPedido").SetAsInteger(IdMovimentacao);
        query.ExecSQL();
      }
    }
    // The totals are written with the row by Save below.
    zyl::GetEventBus().Publish(std::make_unique<TEventoVendaMardoFaturada>(*this));
    // A loaded order knows its ticket only by the ticket's row.
    if (!TemFicha()) {
      const zyl::Variant idFicha = zyl::QueryScalarParams(kFichaAberta, {zyl::Variant(IdMovimentacao)});
      if (!idFicha.IsEmptyOrNull() && idFicha.AsInteger() > 0) GetFicha().Load(idFicha.AsInteger());
    }
    if (TemFicha()) GetFicha().Fechar();
  }
  Save();
  if (OnAlterado) OnAlterado(*this);
}

}  // namespace mardo
