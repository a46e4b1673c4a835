/*
 * Implements the consumed-product record. An item takes its description, flags, printers and price
 * either from a product snapshot (SetProduto) or from a row of the item list's query
 * (LoadFromDataSet). It computes its total from the unit price, the quantity, the half-portion
 * price and the complements, and writes its row through an update-or-insert builder before its
 * complements. Ids come from one generator, either one at a time in GravarLinha or reserved ahead
 * for many items by ReservarIdsEmBloco. idReservado_ marks a reserved id whose row is not yet
 * written, so Save still treats the item as new. Produto reads the full product lazily and caches
 * it until IdProduto changes.
 */
#include "api/restaurant/ItemPedidoMardo.h"

#include "api/restaurant/PedidoMardo.h"
#include "catalog/products/Produto.h"
#include "catalog/sales/Comissionado.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/items/PromocaoProduto.h"

#include <algorithm>
#include <cmath>

namespace mardo {

namespace {

// Single ids and block reservations draw from this one generator, so they never overlap.
constexpr char kGerador[] = "IDULTIMOPRODUTOCONSUMIDO";
// Print-queue rows are keyed by the order (IdMovimentacao) and the item id.
constexpr char kDeleteFila[] = "DELETE FROM TMrdFilaImpressao WHERE IdPedido = :IdPedido AND IdItem = :IdItem";

// The table stores its flags as "S" or "N".
const char* SimNao(bool valor) {
  return valor ? "S" : "N";
}

// A column absent from the data set reads as false, so data sets without the product columns still
// load. The value is trimmed before the compare.
bool EhSim(zyl::IDataSet& dataSet, const std::string& campo) {
  return dataSet.FieldExists(campo) && zyl::Trim(dataSet.FieldByName(campo).AsString()) == "S";
}

// An absent column gives an empty string; the optional joined columns (AtendenteNome, Nome,
// LocalConsumo) rely on this.
std::string Texto(zyl::IDataSet& dataSet, const std::string& campo) {
  return dataSet.FieldExists(campo) ? dataSet.FieldByName(campo).AsString() : std::string();
}

// The comma-separated printer ids are read from the column's text, or from an empty text when the
// column is absent.
std::vector<int> ListaImpressoras(zyl::IDataSet& dataSet, const std::string& campo) {
  return zyl::SplitInts(Texto(dataSet, campo), ',');
}

}  // namespace

TItemPedidoMardo::TItemPedidoMardo(zyl::TCreateKey key) : TActiveRecord(key) {}

TItemPedidoMardo::~TItemPedidoMardo() = default;

void TItemPedidoMardo::Initialize() {
  complementos_ = zyl::NewCollection<TComplementosItem>();
  Hora = zyl::Now();
  Quantidade = 1;
  Empresa = zyl::IdEmpresaSessao();
  IdUsuario = zyl::IdUsuarioSessao();
  // With no active session, Terminal stays empty.
  if (zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva()) Terminal = sessao->NomeTerminal();
  // The kitchen prints what this terminal queues unless the terminal prints its own tickets.
  Impresso = !zyl::Parametro(zyl::TParametroEnum::MardoImprimeComanda)->AsBoolean();
}

// The 64-bit id of the record interface is narrowed to the 32-bit id TProdutosDosItens::Obter
// takes.
void TItemPedidoMardo::Load(int64_t idProduto) {
  TProdutosDosItens produtos;
  SetProduto(produtos.Obter(static_cast<int32_t>(idProduto)));
}

void TItemPedidoMardo::SetProduto(const TProdutoDoItem& produto) {
  // The throw comes before any assignment, so an item given a failed product keeps all its
  // previous values.
  if (!produto.Falha.empty()) throw zyl::ERecordNotFound(produto.Falha);
  IdProduto = produto.IdProduto;
  Descricao = produto.Descricao;
  Fracionado = produto.Fracionado;
  VendeMeiaPorcao = produto.VendeMeiaPorcao;
  // MeiaPorcao is reset to the product's flag on every SetProduto, together with quantity 1.
  MeiaPorcao = produto.VendeMeiaPorcao;
  ValorMeiaPorcao = zyl::Currency::FromDouble(produto.ValorMeiaPorcao);
  Impressoras = produto.Impressoras;
  Quantidade = 1;
  const vexa::TPromocaoProduto* promocao = produto.Promocao.get();
  // A club promotion needs a customer of the club; a table has none.
  EmPromocao = promocao && promocao->EstaVigente() && !promocao->ClubeDesconto;
  // The promotion's cash price (PrecoVista) replaces the list price only when EmPromocao;
  // ValorMeiaPorcao never takes a promotional value.
  unitario_ = zyl::Currency::FromDouble(EmPromocao ? promocao->PrecoVista : produto.Preco);
}

void TItemPedidoMardo::SetProduto(std::unique_ptr<vexa::TProduto> produto) {
  // The snapshot is taken before the move, so if it throws, produto_ keeps its old product.
  SetProduto(TProdutoDoItem::DoProduto(*produto));
  produto_ = std::move(produto);
}

vexa::TProduto& TItemPedidoMardo::Produto() {
  // The product is read again when the cached one belongs to another IdProduto, for instance after
  // AssignTo copied a different IdProduto. The returned reference lives until the next reread
  // replaces produto_.
  if (!produto_ || produto_->IdProduto != IdProduto) {
    std::unique_ptr<vexa::TProduto> produto = vexa::TProduto::BuscarPorId(IdProduto);
    if (!produto) throw zyl::ERecordNotFound(zyl::Format("Produto %d não encontrado!", IdProduto));
    produto_ = std::move(produto);
  }
  return *produto_;
}

zyl::Currency TItemPedidoMardo::Total() const {
  const double unitario = Unitario().ToDouble();
  const double inteiro = std::trunc(Quantidade);
  // Example: Unitario 20.00, Quantidade 2.5, VendeMeiaPorcao and ValorMeiaPorcao 12.00 gives
  // inteiro 2, and the fraction is exactly 0.5, so 2 × 20 + 12 = 52.00. Without VendeMeiaPorcao,
  // the same quantity gives 20 × 2.5 = 50.00. Either way the complements are added before
  // rounding.
  const double valor = VendeMeiaPorcao && Quantidade - inteiro == 0.5 ? inteiro * unitario + ValorMeiaPorcao.ToDouble()
                                                                      : unitario * Quantidade;
  return zyl::Currency::FromDouble(zyl::RoundABNT(valor + complementos_->Total().ToDouble(), 2));
}

double TItemPedidoMardo::TotalComServico() const {
  // Example: Total 52.00 with TaxaServico 10 gives 57.2. No rounding happens here; the list rounds
  // the sum.
  return Total().ToDouble() * (1 + TaxaServico / 100);
}

void TItemPedidoMardo::SetQuantidade(double quantidade) {
  // The fraction test comes first, so a negative fraction on a non-fractional product reports the
  // fraction message. Zero passes here: Validate rejects it, and the list's change handler deletes
  // an item whose quantity is 0.
  if (quantidade != std::trunc(quantidade) && !Fracionado)
    throw zyl::ZylException(
        "Quantidade inválida !!!\r\nO produto selecionado não permite venda com quantidade fracionada.");
  if (quantidade < 0)
    throw zyl::ZylException(zyl::Format(zyl::DisplayFormatSettings(), "Quantidade \"%f\" é inválida !!!", quantidade));
  Quantidade = quantidade;
}

void TItemPedidoMardo::SetAtendente(const TAtendente& atendente) {
  // Only the Id is compared, so a new name under the same Id is not taken.
  if (atendente.Id == Atendente.Id) return;
  Atendente = atendente;
  std::unique_ptr<vexa::TComissionado> comissionado = vexa::TComissionado::BuscarPorId(atendente.Id);
  // A salesperson not found gives rate 0, and a negative commission is clamped to 0.
  TaxaServico = comissionado ? std::max(0.0, comissionado->Produto1) : 0;
  // DoChange runs after the new rate is set, so whoever handles it sees the new TaxaServico.
  DoChange();
}

bool TItemPedidoMardo::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Both messages can be collected in one call. The negated compare also rejects a NaN quantity.
  if (!(Quantidade > 0)) erros.Add("Não pode inserir item com quantidade zero!");
  if (!(Unitario() > zyl::Currency())) erros.Add("Item deve possuir um valor maior que zero!");
  return erros.Count() == 0;
}

void TItemPedidoMardo::GravarLinha(bool ehPizza) {
  // A reserved id is kept; only an item still at 0 draws a fresh id here.
  if (Id == 0) Id = static_cast<int32_t>(zyl::GenIdPositive(kGerador));
  if (Pedido) IdMovimentacao = Pedido->IdMovimentacao;
  // Empresa is reset to the session's company on every write, whatever the item held.
  Empresa = zyl::IdEmpresaSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Update-or-insert keyed on ID lets one statement serve both new and existing rows.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "ID");
  builder.SetValue("Id", Id);
  builder.SetValue("IdItemOrigem", IdItemOrigem);
  builder.SetValue("IdMovimentacao", IdMovimentacao);
  builder.SetValue("Empresa", Empresa);
  builder.SetValue("NumeroMesa", NumeroMesa);
  builder.SetValue("IdProduto", IdProduto);
  builder.SetValue("Descricao", Descricao);
  builder.SetValue("Quantidade", Quantidade);
  builder.SetValue("QtdePaga", QtdePaga);
  // The virtual Unitario is written, so a subclass's price is the one stored.
  builder.SetValue("Unitario", Unitario());
  builder.SetValue("MeiaPorcao", SimNao(MeiaPorcao));
  builder.SetValue("Hora", Hora);
  builder.SetValue("Sabores", SaboresTexto());
  builder.SetValue("Observacao", Observacao);
  builder.SetValue("Impresso", SimNao(Impresso));
  builder.SetValue("Atendente", Atendente.Id);
  builder.SetValue("TaxadeServico", TaxaServico);
  builder.SetValue("IdUsuario", IdUsuario);
  builder.SetValue("Terminal", Terminal);
  builder.SetValue("EhPizza", SimNao(ehPizza));
  builder.Execute();
  // State changes only once Execute returns; a failing write leaves it as it was.
  State = StatePersisted;
}

bool TItemPedidoMardo::Save() {
  // A row inserted now has no complements stored yet: there is nothing to delete first.
  const bool novo = Id == 0 || idReservado_;
  GravarLinha(EhPizza());
  // The flag is cleared once the row exists, so a later Save passes novo false to the complements.
  idReservado_ = false;
  complementos_->Salvar(Id, novo);
  return true;
}

void TItemPedidoMardo::ReservarIds(int64_t& proximo) {
  // An item that already has an Id takes nothing from the range, which matches IdsAReservar
  // counting 1 only for Id 0.
  if (Id != 0) return;
  Id = static_cast<int32_t>(proximo++);
  idReservado_ = true;
}

void TItemPedidoMardo::ReservarIdsEmBloco(const std::vector<TItemPedidoMardo*>& itens) {
  int32_t quantos = 0;
  for (const TItemPedidoMardo* item : itens)
    if (item) quantos += item->IdsAReservar();
  if (quantos == 0) return;
  // The returned value is used as the first id of the block. Example: two of three items are new,
  // so quantos is 2; if the call returns 500, the two new items get 500 and 501 in vector order.
  // With nothing to reserve, the generator is not called.
  int64_t proximo = zyl::GenIdsPositive(kGerador, quantos);
  for (TItemPedidoMardo* item : itens)
    if (item) item->ReservarIds(proximo);
}

void TItemPedidoMardo::ExcluirRegistro() {
  // The item row is deleted first, then its print-queue rows, through the record's own query.
  DeleteWhere("IdMovimentacao = ? AND Id = ?", {zyl::Variant(IdMovimentacao), zyl::Variant(Id)});
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kDeleteFila);
  query.ParamByName("IdPedido").SetAsInteger(IdMovimentacao);
  query.ParamByName("IdItem").SetAsInteger(Id);
  query.ExecSQL();
}

void TItemPedidoMardo::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Id = dataSet.FieldByName("ID").AsInteger();
  IdItemOrigem = dataSet.FieldByName("IdItemOrigem").AsInteger();
  IdMovimentacao = dataSet.FieldByName("IdMovimentacao").AsInteger();
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  NumeroMesa = dataSet.FieldByName("NumeroMesa").AsInteger();
  IdProduto = dataSet.FieldByName("IdProduto").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Quantidade = dataSet.FieldByName("Quantidade").AsFloat();
  QtdePaga = dataSet.FieldByName("QtdePaga").AsFloat();
  // The unit price comes from the row, not from the product, so a reloaded item keeps the price it
  // was charged.
  unitario_ = dataSet.FieldByName("Unitario").AsCurrency();
  MeiaPorcao = EhSim(dataSet, "MeiaPorcao");
  Hora = dataSet.FieldByName("Hora").AsDateTime();
  Sabores.clear();
  // Names are split at commas and trimmed, and blank entries are dropped: "a, ,b" gives {"a","b"}.
  for (const std::string& sabor : zyl::Split(dataSet.FieldByName("Sabores").AsString(), ','))
    if (!zyl::Trim(sabor).empty()) Sabores.push_back(zyl::Trim(sabor));
  Observacao = dataSet.FieldByName("Observacao").AsString();
  Impresso = EhSim(dataSet, "Impresso");
  Atendente.Id = dataSet.FieldByName("Atendente").AsInteger();
  Atendente.Nome = Texto(dataSet, "AtendenteNome");
  TaxaServico = dataSet.FieldByName("TaxadeServico").AsFloat();
  IdUsuario = dataSet.FieldByName("IdUsuario").AsInteger();
  Nome = Texto(dataSet, "Nome");
  Terminal = dataSet.FieldByName("Terminal").AsString();
  LocalConsumo = Texto(dataSet, "LocalConsumo");
  Fracionado = EhSim(dataSet, "Fracionado");
  VendeMeiaPorcao = EhSim(dataSet, "VendeMeiaPorcao");
  ValorMeiaPorcao =
      dataSet.FieldExists("ValorMeiaPorcao") ? dataSet.FieldByName("ValorMeiaPorcao").AsCurrency() : zyl::Currency();
  Impressoras = zyl::DistinctInts(zyl::ConcatInts(ListaImpressoras(dataSet, "pro_IdsImpressoras"),
                                                  ListaImpressoras(dataSet, "sbg_IdsImpressoras")));
  // EmPromocao is not in the row and keeps whatever value it had.
  Novo = false;
  State = StatePersisted;
  MarkLoaded();
}

bool TItemPedidoMardo::Equals(const zyl::TActiveRecord& other) const {
  const auto* outro = dynamic_cast<const TItemPedidoMardo*>(&other);
  // Quantity, price and observation are not compared, so two lines of the same product, flavours
  // and extras are equal. A record of another class is never equal.
  return outro && IdProduto == outro->IdProduto && SaboresTexto() == outro->SaboresTexto() &&
         complementos_->Igual(*outro->complementos_);
}

zyl::TPrimaryKey TItemPedidoMardo::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Id", Id});
}

void TItemPedidoMardo::AssignTo(zyl::TActiveRecord& target) const {
  auto* alvo = dynamic_cast<TItemPedidoMardo*>(&target);
  // A target of another record class receives only the base assignment.
  if (!alvo) {
    TActiveRecord::AssignTo(target);
    return;
  }
  // produto_, idReservado_, Pedido and Lista are not copied: the copy is unbound until a list
  // binds it.
  alvo->Id = Id;
  alvo->IdItemOrigem = IdItemOrigem;
  alvo->IdMovimentacao = IdMovimentacao;
  alvo->Empresa = Empresa;
  alvo->NumeroMesa = NumeroMesa;
  alvo->IdProduto = IdProduto;
  alvo->Descricao = Descricao;
  alvo->Quantidade = Quantidade;
  alvo->QtdePaga = QtdePaga;
  alvo->MeiaPorcao = MeiaPorcao;
  alvo->Hora = Hora;
  alvo->Sabores = Sabores;
  alvo->Observacao = Observacao;
  alvo->Impresso = Impresso;
  alvo->Atendente = Atendente;
  alvo->TaxaServico = TaxaServico;
  alvo->IdUsuario = IdUsuario;
  alvo->Nome = Nome;
  alvo->Terminal = Terminal;
  alvo->LocalConsumo = LocalConsumo;
  alvo->Fracionado = Fracionado;
  alvo->VendeMeiaPorcao = VendeMeiaPorcao;
  alvo->ValorMeiaPorcao = ValorMeiaPorcao;
  alvo->EmPromocao = EmPromocao;
  alvo->Novo = Novo;
  alvo->Impressoras = Impressoras;
  alvo->unitario_ = unitario_;
  alvo->State = State;
  alvo->complementos_->Assign(complementos_.get());
}

std::unique_ptr<TItemPedidoMardo> TItemPedidoMardo::Clonar() const {
  // This version builds a plain item; subclasses override Clonar to keep their class.
  std::unique_ptr<TItemPedidoMardo> copia = zyl::NewRecord<TItemPedidoMardo>();
  AssignTo(*copia);
  return copia;
}

std::string TItemPedidoMardo::SaboresTexto() const {
  // The names are joined with no spaces; LoadFromDataSet splits and trims them back.
  return zyl::Join(Sabores, ",");
}

std::string TItemPedidoMardo::DescricaoCompleta() const {
  // Example: "Pizza G" with flavours {"Calabresa","Atum"} and one complement gives "Pizza G
  // Calabresa,Atum (…)", where the parentheses hold TComplementosItem::Texto.
  std::string texto = Descricao;
  if (!Sabores.empty()) texto += " " + SaboresTexto();
  if (complementos_->Count() > 0) texto += " (" + complementos_->Texto() + ")";
  return texto;
}

}  // namespace mardo
