/*
 * Links a document to the orders or coupons it was issued for. Each TDFePedido loads its sales
 * order and that order's payments lazily, on first request. TDFeListaPedido owns the links, binds
 * them to its document and calls AoAdicionar and AoRemover around changes. Links are stored in
 * TNFECupomPedido by replacing all of a document's rows, keyed by company and document id.
 */
#include "fiscal/satellites/DFePedido.h"

#include "catalog/Campos.h"
#include "finance/cash/FormasRegistro.h"
#include "foundation/data/ValoresSql.h"
#include "orders/kinds/PedidoVenda.h"

namespace vexa {

namespace {

constexpr char kSelectPedidos[] = "SELECT * FROM TNFECupomPedido WHERE Empresa = :Empresa AND IdNota = :IdNota";
constexpr char kDeletePedidos[] = "DELETE FROM TNFECupomPedido WHERE Empresa = :Empresa AND IdNota = :IdNota";
constexpr char kInsertPedido[] =
    "INSERT INTO TNFECupomPedido (Empresa, IdNota, IdPedido, COO, ECF, Data, Valor, IdCliente, Cliente, Produto) "
    "VALUES (:Empresa, :IdNota, :IdPedido, :COO, :ECF, :Data, :Valor, :IdCliente, :Cliente, :Produto)";

}  // namespace

// The payments list has no document, so its payments keep a null Documento and the
// complementary-document exemption in Validate never applies to them.
TDFePedido::TDFePedido() : pagamentos_(std::make_unique<TDFePagamentos>()) {}

TDFePedido::~TDFePedido() = default;

std::unique_ptr<TDFePedido> TDFePedido::CreateCopia(const TDFePedido& origem) {
  auto copia = std::make_unique<TDFePedido>();
  origem.AssignTo(*copia);
  return copia;
}

TPedidoVenda& TDFePedido::GetPedido() {
  // Loaded once; later calls return the same record even if IdPedido has changed since.
  if (!pedido_) {
    pedido_ = zyl::NewRecord<TPedidoVenda>();
    pedido_->Load(IdPedido);
  }
  return *pedido_;
}

TDFePagamentos& TDFePedido::GetPagamentos() {
  // The flag is set only after the lines are added, so later calls return the list without reading
  // the order again.
  if (!pagamentosCarregados_) {
    std::unique_ptr<TFormasRegistro> formas = TFormasRegistro::CriarPorPedido(IdPedido);
    pagamentos_->AdicionarFormasRegistro(*formas);
    pagamentos_->AtribuirPedido(IdPedido);
    pagamentosCarregados_ = true;
  }
  return *pagamentos_;
}

void TDFePedido::AssignTo(TDFePedido& destino) const {
  destino.IdPedido = IdPedido;
  destino.ECF = ECF;
  destino.COO = COO;
  destino.Data = Data;
  destino.Valor = Valor;
  destino.Cliente = Cliente;
  destino.IdCliente = IdCliente;
  destino.Produto = Produto;
  destino.Documento = Documento;
  // The order record is not copied, so the destination loads it on its own first GetPedido.
  if (!pagamentosCarregados_) return;
  destino.pagamentos_->CopiarDe(*pagamentos_);
  // What was copied is the order's payments: reading them again would count them twice.
  destino.pagamentosCarregados_ = true;
}

TDFePedido& TDFeListaPedido::Add(std::unique_ptr<TDFePedido> pedido) {
  // The link always takes the list's document, replacing any it had.
  pedido->Documento = documento_;
  itens_.push_back(std::move(pedido));
  TDFePedido& novo = *itens_.back();
  if (AoAdicionar) AoAdicionar(novo);
  return novo;
}

void TDFeListaPedido::Remover(size_t indice) {
  // Called before erasing, so the handler still sees the link in the list; a bad index throws from
  // at before the handler runs.
  if (AoRemover) AoRemover(*itens_.at(indice));
  itens_.erase(itens_.begin() + static_cast<std::ptrdiff_t>(indice));
}

void TDFeListaPedido::CopiarDe(const TDFeListaPedido& outra) {
  for (const auto& item : outra.itens_) Add(TDFePedido::CreateCopia(*item));
}

void TDFeListaPedido::Gravar() {
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(documento_->GetEmpresa())},
                               {"IdNota", zyl::Variant(documento_->GetIdNota())}};
  zyl::IQueryPtr query = zyl::NewQuery();
  // Deletes every row of the document, then inserts one per link, so the table matches the list
  // and an empty list leaves no rows.
  zyl::ExecutarComValores(*query, kDeletePedidos, chave);
  for (const auto& item : itens_) {
    zyl::TValoresSql linha = chave;
    linha.insert(linha.end(), {{"IdPedido", zyl::ReferenciaOuNulo(item->IdPedido)},
                               {"COO", zyl::Variant(item->COO)},
                               {"ECF", zyl::ReferenciaOuNulo(item->ECF)},
                               {"Data", zyl::DataOuNulo(item->Data)},
                               {"Valor", zyl::Variant(item->Valor)},
                               {"IdCliente", zyl::ReferenciaOuNulo(item->IdCliente)},
                               {"Cliente", zyl::Variant(item->Cliente)},
                               {"Produto", zyl::Variant(item->Produto)}});
    zyl::ExecutarComValores(*query, kInsertPedido, linha);
  }
}

void TDFeListaPedido::Carregar() {
  // Not done through Add, so AoAdicionar is not called; each link's order and payments stay unread
  // until requested.
  itens_.clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(
      *query, kSelectPedidos,
      {{"Empresa", zyl::Variant(documento_->GetEmpresa())}, {"IdNota", zyl::Variant(documento_->GetIdNota())}});
  for (zyl::IDataSet& q = *query; !q.Eof(); q.Next()) {
    auto pedido = std::make_unique<TDFePedido>();
    pedido->IdPedido = InteiroCampo(q, "IdPedido");
    pedido->COO = InteiroCampo(q, "COO");
    pedido->ECF = InteiroCampo(q, "ECF");
    pedido->Data = DataCampo(q, "Data");
    pedido->Valor = MoedaCampo(q, "Valor");
    pedido->IdCliente = InteiroCampo(q, "IdCliente");
    pedido->Cliente = TextoCampo(q, "Cliente");
    pedido->Produto = TextoCampo(q, "Produto");
    pedido->Documento = documento_;
    itens_.push_back(std::move(pedido));
  }
}

}  // namespace vexa
