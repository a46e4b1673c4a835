/*
 * Keeps a pizza item and its flavour items consistent: the pizza's quantity and every complement
 * placed on it are shared across the flavours, and the flavours carry the price. Complements reach
 * the flavours through the OnAdd/OnRemove handlers bound in Initialize, so the edge and crust,
 * which TrocarAdicional places on the pizza, travel the same path. Adding a flavour appends it and
 * then redistributes everything. Save, ExcluirRegistro and id reservation handle the pizza's row
 * first and then each flavour's. Copies go through AssignTo, which empties the target's flavours,
 * edge and crust before copying.
 */
#include "api/restaurant/Pizza.h"

#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

namespace mardo {

namespace {

constexpr char kBorda[] = "BORDA ";
constexpr char kMassa[] = "MASSA ";

// The amount in n equal shares: each share is the rest over the shares left, rounded, so the rounding
// difference goes to the later shares.
std::vector<double> RepartirIgual(double total, int partes, int decimais) {
  std::vector<double> cotas;
  double resto = total;
  for (int restantes = partes; restantes > 0; --restantes) {
    const double cota = zyl::RoundABNT(resto / restantes, decimais);
    cotas.push_back(cota);
    resto -= cota;
  }
  return cotas;
}

}  // namespace

// Both TrocarAdicional and Redistribuir find complements by this exact text, so every edge or
// crust description must be built here.
std::string DescricaoAdicional(const char* prefixo, const std::string& descricao) {
  return zyl::UpperCase(std::string(prefixo) + descricao);
}

// ---- TSaboresDaPizza ------------------------------------------------------------------------------------

void TSaboresDaPizza::Anexar(std::unique_ptr<TItemPedidoMardo> sabor) {
  // No share, no complements and no redistribution: the flavour is only linked to the pizza's id.
  sabor->IdItemOrigem = pizza_.Id;
  Add(std::move(sabor));
}

void TSaboresDaPizza::Adicionar(std::unique_ptr<TItemPedidoMardo> sabor) {
  // The reference is taken before the move so the item can still be reached once the list owns it.
  TItemPedidoMardo& item = *sabor;
  Add(std::move(sabor));
  // Count already includes the new flavour, so a pizza of quantity 1 with two flavours gives 0.5,
  // and a 30.00 edge becomes a 15.00 complement on this flavour; only the edge and crust are
  // attached here.
  const double cota = zyl::RoundABNT(pizza_.Quantidade / Count(), 4);
  const auto adicionar = [&](const TAdicionalPizza* adicional, const char* prefixo) {
    if (!adicional) return;
    item.Complementos().Adicionar(
        TComplementoItem::Criar(DescricaoAdicional(prefixo, adicional->Descricao),
                                zyl::Currency::FromDouble(zyl::RoundABNT(adicional->Preco.ToDouble() * cota, 2))));
  };
  adicionar(pizza_.Borda(), kBorda);
  adicionar(pizza_.Massa(), kMassa);
}

void TSaboresDaPizza::Redistribuir() {
  // With no flavours there is nothing to share.
  if (Count() == 0) return;
  const double quantidade = pizza_.Quantidade;
  // Every flavour's quantity is overwritten, so shares set earlier by Adicionar are replaced by
  // the exact split.
  const std::vector<double> cotas = RepartirIgual(quantidade, Count(), 4);
  for (int i = 0; i < Count(); ++i) GetItem(i).Quantidade = cotas[static_cast<size_t>(i)];
  // Each pizza complement is worth value x quantity in total; a 30.00 edge on a pizza of quantity
  // 2 with two flavours gives 30.00 to each. Flavours without a complement of that description are
  // left untouched.
  for (const TComplementoItem& complemento : pizza_.Complementos()) {
    const std::vector<double> valores = RepartirIgual(complemento.Valor.ToDouble() * quantidade, Count(), 2);
    for (int i = 0; i < Count(); ++i)
      if (TComplementoItem* doSabor = GetItem(i).Complementos().PorDescricao(complemento.Descricao))
        doSabor->Valor = zyl::Currency::FromDouble(valores[static_cast<size_t>(i)]);
  }
}

void TSaboresDaPizza::EspalharComplemento(const TComplementoItem& complemento) {
  if (Count() == 0) return;
  const std::vector<double> valores = RepartirIgual(complemento.Valor.ToDouble() * pizza_.Quantidade, Count(), 2);
  for (int i = 0; i < Count(); ++i)
    GetItem(i).Complementos().Adicionar(
        TComplementoItem::Criar(complemento.Descricao, zyl::Currency::FromDouble(valores[static_cast<size_t>(i)])));
}

void TSaboresDaPizza::RetirarComplemento(const TComplementoItem& complemento) {
  // Removal is by description, so it takes out every matching complement on every flavour.
  for (TItemPedidoMardo& sabor : *this) sabor.Complementos().Retirar(complemento.Descricao);
}

zyl::Currency TSaboresDaPizza::Total() const {
  zyl::Currency total;
  // The pizza's own complements are not added here; they are counted through the flavours' copies.
  for (const TItemPedidoMardo& sabor : *this) total += sabor.Total();
  return total;
}

void TSaboresDaPizza::Copiar(const TSaboresDaPizza& outra) {
  // From AssignTo the target's edge and crust are already reset, so Adicionar finds them null and
  // adds no edge or crust complement to the clones.
  Clear();
  for (const TItemPedidoMardo& sabor : outra) Adicionar(sabor.Clonar());
}

// ---- TPizza ---------------------------------------------------------------------------------------------

namespace {

std::unique_ptr<TTamanhoPizza> TamanhoDoProduto(int64_t idProduto) {
  std::unique_ptr<TTamanhoPizza> tamanho = TTamanhoPizza::BuscarPorProduto(idProduto);
  // A null lookup becomes an error, so no pizza exists without a size.
  if (!tamanho)
    throw zyl::ZylException(
        "Código de produto para criação da pizza inválido. O código deve ser de um produto do tamanho de pizza.");
  return tamanho;
}

}  // namespace

std::unique_ptr<TPizza> TPizza::Criar(int64_t idProdutoTamanho) {
  // A pizza made from a product id has neither edge nor crust.
  return Criar(TamanhoDoProduto(idProdutoTamanho), nullptr, nullptr);
}

std::unique_ptr<TPizza> TPizza::Criar(const TProdutoDoItem& produtoTamanho) {
  // Unlike the overload below, the product record is set from the given data rather than created
  // from the id.
  std::unique_ptr<TTamanhoPizza> tamanho = TamanhoDoProduto(produtoTamanho.IdProduto);
  std::unique_ptr<TPizza> pizza = zyl::NewRecord<TPizza>();
  pizza->SetProduto(produtoTamanho);
  pizza->tamanho_ = std::move(tamanho);
  return pizza;
}

std::unique_ptr<TPizza> TPizza::Criar(std::unique_ptr<TTamanhoPizza> tamanho, std::unique_ptr<TBordaPizza> borda,
                                      std::unique_ptr<TMassaPizza> massa) {
  // Checked before anything is created, so a bad size leaves nothing behind.
  if (!tamanho || tamanho->IdProduto == 0) throw zyl::ZylException("Tamanho de pizza inválido.");
  std::unique_ptr<TPizza> pizza = TItemPedidoMardo::Criar<TPizza>(tamanho->IdProduto);
  pizza->tamanho_ = std::move(tamanho);
  // Going through SetMassa and SetBorda puts their complements on the pizza, which the handlers
  // then spread.
  if (massa) pizza->SetMassa(*massa);
  if (borda) pizza->SetBorda(*borda);
  return pizza;
}

void TPizza::Initialize() {
  TItemPedidoMardo::Initialize();
  // The flavour list must exist before the handlers below are bound, since they call into it.
  sabores_ = zyl::NewCollection<TSaboresDaPizza>(*this);
  // Every complement added to or removed from the pizza is mirrored on the flavours, including
  // those TrocarAdicional places.
  Complementos().OnAdd = [this](zyl::TActiveRecord& complemento) {
    sabores_->EspalharComplemento(static_cast<TComplementoItem&>(complemento));
  };
  Complementos().OnRemove = [this](zyl::TActiveRecord& complemento) {
    sabores_->RetirarComplemento(static_cast<TComplementoItem&>(complemento));
  };
  Quantidade = 1;
}

void TPizza::AdicionarSabor(std::unique_ptr<TSaborPizza> sabor) {
  if (!tamanho_) throw zyl::ZylException("Antes de adicionar um sabor informe um tamanho de pizza primeiro.");
  // Matches the size by description, case-insensitively, against the flavour's priced sizes.
  const TTamanhoPrecificado* preco = sabor->PrecoPorTamanho(tamanho_->Descricao);
  // A price entry without a product or marked inactive counts as no price.
  if (!preco || preco->IdProduto == 0 || !preco->Ativo)
    throw zyl::ZylException(
        zyl::Format("Sabor %s não possui preço para o tamanho %s.", sabor->Descricao, tamanho_->Descricao));
  std::unique_ptr<TItemPedidoMardo> item = TItemPedidoMardo::Criar(preco->IdProduto);
  // Any ZylException subtype thrown while adding surfaces as a plain ZylException with the same
  // message.
  try {
    AdicionarItemSabor(std::move(item));
  } catch (const zyl::ZylException& e) {
    throw zyl::ZylException(e.what());
  }
}

void TPizza::AdicionarItemSabor(std::unique_ptr<TItemPedidoMardo> sabor) {
  if (!tamanho_) throw zyl::ZylException("Antes de adicionar um sabor informe um tamanho de pizza primeiro.");
  // The limit is checked before anything changes: with QtdeSabores 2 and two flavours, 2 < 3
  // raises.
  if (tamanho_->QtdeSabores < sabores_->Count() + 1) throw zyl::ZylException("Limite de sabores atingido");
  sabores_->Adicionar(std::move(sabor));
  // Rebalances every flavour, including the one just added, whose complement came from a rounded
  // share.
  Redistribuir();
}

void TPizza::TrocarAdicional(const TAdicionalPizza* anterior, const TAdicionalPizza& novo, const char* prefixo) {
  // Retirar triggers OnRemove and Adicionar triggers OnAdd, so the old edge leaves the flavours
  // and the new one is spread over them.
  if (anterior) Complementos().Retirar(DescricaoAdicional(prefixo, anterior->Descricao));
  Complementos().Adicionar(TComplementoItem::Criar(DescricaoAdicional(prefixo, novo.Descricao), novo.Preco));
}

void TPizza::SetBorda(const TBordaPizza& borda) {
  // An equal edge returns early so its complement is not added a second time.
  if (borda_ && borda_->Equals(borda)) return;
  auto copia = zyl::NewRecord<TBordaPizza>();
  borda.AssignTo(*copia);
  // The old pointer is still held here, so its complement can be removed before borda_ is
  // replaced.
  TrocarAdicional(borda_.get(), *copia, kBorda);
  borda_ = std::move(copia);
}

void TPizza::SetMassa(const TMassaPizza& massa) {
  if (massa_ && massa_->Equals(massa)) return;
  auto copia = zyl::NewRecord<TMassaPizza>();
  massa.AssignTo(*copia);
  TrocarAdicional(massa_.get(), *copia, kMassa);
  massa_ = std::move(copia);
}

zyl::Currency TPizza::Total() const {
  return sabores_->Total();
}

zyl::Currency TPizza::Unitario() const {
  // A zero or negative quantity gives zero instead of dividing; a 50.00 pizza of quantity 2 gives
  // 25.00.
  return Quantidade > 0 ? Total() / Quantidade : zyl::Currency();
}

void TPizza::SetQuantidade(double quantidade) {
  // The base class validates and stores the quantity first; the flavours' shares follow from it.
  TItemPedidoMardo::SetQuantidade(quantidade);
  Redistribuir();
}

void TPizza::ExcluirRegistro() {
  TItemPedidoMardo::ExcluirRegistro();
  for (TItemPedidoMardo& sabor : *sabores_) sabor.ExcluirRegistro();
}

bool TPizza::Save() {
  // The pizza's row is saved first so its Id is known when the flavours take it as their origin.
  TItemPedidoMardo::Save();
  for (TItemPedidoMardo& sabor : *sabores_) {
    sabor.Pedido = Pedido;
    sabor.IdItemOrigem = Id;
    sabor.SetAtendente(Atendente);
    sabor.NumeroMesa = NumeroMesa;
    sabor.Save();
  }
  return true;
}

int32_t TPizza::IdsAReservar() const {
  // Counted in the same order ReservarIds hands ids out: the pizza first, then each flavour.
  int32_t ids = TItemPedidoMardo::IdsAReservar();
  for (const TItemPedidoMardo& sabor : *sabores_) ids += sabor.IdsAReservar();
  return ids;
}

void TPizza::ReservarIds(int64_t& proximo) {
  TItemPedidoMardo::ReservarIds(proximo);
  for (TItemPedidoMardo& sabor : *sabores_) sabor.ReservarIds(proximo);
}

bool TPizza::Equals(const zyl::TActiveRecord& other) const {
  const auto* outra = dynamic_cast<const TPizza*>(&other);
  // The match below ignores order, so the same flavours added in a different sequence compare
  // equal.
  if (!outra || !TItemPedidoMardo::Equals(other) || sabores_->Count() != outra->sabores_->Count()) return false;
  for (const TItemPedidoMardo& sabor : *sabores_) {
    bool achou = false;
    for (const TItemPedidoMardo& outro : *outra->sabores_) achou = achou || sabor.Equals(outro);
    if (!achou) return false;
  }
  return true;
}

void TPizza::AssignTo(zyl::TActiveRecord& target) const {
  auto* alvo = dynamic_cast<TPizza*>(&target);
  // A target that is not a pizza receives only the item fields.
  if (!alvo) {
    TItemPedidoMardo::AssignTo(target);
    return;
  }
  // Flavours first and without edge or crust on the target, so nothing is spread twice.
  alvo->sabores_->Clear();
  alvo->borda_.reset();
  alvo->massa_.reset();
  TItemPedidoMardo::AssignTo(target);
  alvo->sabores_->Copiar(*sabores_);
  // Assigned directly rather than through SetBorda or SetMassa, so no complement is placed on the
  // target here; a null source leaves the target's member as it is.
  const auto copiar = [](const auto* origem, auto& destino) {
    if (!origem) return;
    destino = zyl::NewRecord<std::remove_cvref_t<decltype(*origem)>>();
    origem->AssignTo(*destino);
  };
  copiar(tamanho_.get(), alvo->tamanho_);
  copiar(borda_.get(), alvo->borda_);
  copiar(massa_.get(), alvo->massa_);
}

std::unique_ptr<TItemPedidoMardo> TPizza::Clonar() const {
  // Cloning reuses AssignTo, so a clone gets copied flavours, size, edge and crust.
  std::unique_ptr<TPizza> copia = zyl::NewRecord<TPizza>();
  AssignTo(*copia);
  return copia;
}

}  // namespace mardo
