#pragma once

// What a waiter's app posts to /pedidos becomes a saved restaurant order in one transaction: the table or
// card row locked, the order the app believes in checked against the one bound to it, every item built
// before anything is written, then the header, the binding, each new item with its kitchen queue row and
// the totals. A request that no longer matches the database is answered 409, any other failure 500, both
// after a rollback. The discount and the cancellation of an order live here too. Values of the request
// reach SQL bound.

#include "api/app/JsonUtils.h"
#include "api/app/MardoTransaction.h"
#include "api/restaurant/PedidoMardo.h"
#include "api/restaurant/ProdutosDosItens.h"
#include "api/web/Response.h"
#include "foundation/util/Exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mardo {

// The request no longer matches the database: the app must reload the order.
ZYL_DECLARE_EXCEPTION(EConflitoPedidoMobile, zyl::ZylException);
// No item of the request can be saved.
ZYL_DECLARE_EXCEPTION(EPedidoSemItensValidos, EConflitoPedidoMobile);
// A value of the request beyond what the order's columns hold and the table answer reads back.
ZYL_DECLARE_EXCEPTION(EValorForaDoLimite, EPedidoSemItensValidos);
// A text of the request longer than the column that keeps it: the request is refused (400).
ZYL_DECLARE_EXCEPTION(ETextoForaDoLimite, zyl::ZylException);
// A post with more items, or an item with more complements or flavours, than one post may carry: the
// request is refused (400) before the transaction begins.
ZYL_DECLARE_EXCEPTION(EPostagemGrandeDemais, zyl::ZylException);

// What one post to /pedidos may carry: its items are built and written while the table's row stays locked
// and a worker busy. At these bounds the largest post (every item with its complements and flavours, every
// text at its column's length) answers in about 2 s on the embedded engine, and its body, about 4.5 MB,
// stays within the 8 MiB the HTTP layer reads.
inline constexpr std::size_t kMaximoItensPorPostagem = 500;
inline constexpr std::size_t kMaximoComplementosPorItem = 50;
inline constexpr std::size_t kMaximoSaboresPorItem = 20;

class TPizza;

// One element of the request's "itens" and the item built from it.
class TPedidoMardoItemAdapter {
public:
  // Builds the item of a product taken from `produtos` (read there when it was not). An ordinary item that
  // cannot be built keeps the failure's message as its error and leaves no item; a pizza that cannot be
  // built, and a new item with a text longer than its column (ETextoForaDoLimite), raise.
  TPedidoMardoItemAdapter(const TJsonValue& elemento, TProdutosDosItens& produtos);
  ~TPedidoMardoItemAdapter();
  TPedidoMardoItemAdapter(const TPedidoMardoItemAdapter&) = delete;
  TPedidoMardoItemAdapter& operator=(const TPedidoMardoItemAdapter&) = delete;

  // Only new items are saved.
  bool Novo() const { return novo_; }
  const std::string& LocalConsumo() const { return localConsumo_; }
  // The built item, or null (not built, or already taken).
  TItemPedidoMardo* Item() const { return item_.get(); }
  const std::string& Erro() const { return erro_; }
  // The item was refused for a value beyond the limits (Erro says which).
  bool ForaDoLimite() const { return foraDoLimite_; }
  // Hands the item over; the adapter keeps none.
  std::unique_ptr<TItemPedidoMardo> TomarItem() { return std::move(item_); }
  // id_produto=.. novo=S|N quantidade=.. valor_unitario=.. descricao=".." as the element says, the
  // description cleaned for the log.
  std::string Resumo() const;

private:
  std::unique_ptr<TItemPedidoMardo> CriarItem(TProdutosDosItens& produtos) const;
  std::unique_ptr<TPizza> CriarPizza(const TJsonValue& pizza, TProdutosDosItens& produtos) const;

  TJsonValue elemento_;
  bool novo_ = false;
  std::string localConsumo_;
  std::unique_ptr<TItemPedidoMardo> item_;
  std::string erro_;
  bool foraDoLimite_ = false;
};

class TPedidoMardoComposer {
public:
  TPedidoMardoComposer();
  ~TPedidoMardoComposer();
  TPedidoMardoComposer(const TPedidoMardoComposer&) = delete;
  TPedidoMardoComposer& operator=(const TPedidoMardoComposer&) = delete;

  // The header of the body (a key missing, or a number out of range, gives its default).
  int32_t IdPedidoVexa = 0;   // logged only
  int32_t IdPedidoMardo = 0;  // the order the app believes in; 0 for a new one
  int32_t Numero = 0;         // table, card or ticket
  int32_t IdAtendente = 0;    // of a new order
  int32_t QtdeOcupantes = 0;  // guests
  double TotalBruto = 0;      // logged only
  double TotalLiquido = 0;    // logged only
  double TotalDesconto = 0;   // the discount update's value
  uint8_t Tipo = 1;           // from the letter in "tipo"; empty is 1

  // Reads the header keys. A "numero" beyond the database's integers is remembered for Compor to refuse.
  void LerCabecalho(const TJsonValue& corpo);
  // EPostagemGrandeDemais when the body's items, or an item's complements or flavours (a pizza's too), pass
  // their bound; reads nothing else.
  static void ConferirTamanhoDaPostagem(const TJsonValue& corpo);
  // Inside the active transaction: the header, the table or card locked and its order resolved (types 1
  // and 2), the named order checked, the order loaded or created, one adapter per item, the location text.
  // EConflitoPedidoMobile when the request no longer matches the database; ZylException, before anything
  // is locked, for a number beyond the database's integers.
  void Compor(const TJsonValue& corpo, IMardoTransaction& transacao);
  // Before the header is saved: EPedidoSemItensValidos when a new item could not be built, or when there is
  // no new item and the order has none either.
  void ValidarItens();

  // POST /pedidos: the order saved, answered with its id and totals; 400 for a post beyond its bounds or a
  // text beyond its column, 409 or 500, each after a rollback. A write
  // race lost to a transaction that committed, or a lock waited for past kEsperaMaximaPorTrava, is a 409.
  // A 500 never carries a statement's SQL.
  void RegistrarPedido(const TJsonValue& corpo, const TJsonValue& atendente, TResponse& response);
  // POST /pedidos/atualizadesconto, in one transaction: the order's discount, its sale rebuilt, status 3.
  // 404 unknown order, 409 an order past closing, 400 a discount below 0 or above the order's total.
  void AtualizarDesconto(const TJsonValue& corpo, TResponse& response);
  // POST /pedidos/cancelar, in one transaction: the order and its sale deleted and its table or card
  // freed. 400 no id, 404 unknown, 409 paid or invoiced. The table or card is locked first, as a post to it
  // locks it first, so a cancel and a post wait for each other instead of deadlocking; a lost race is a
  // 409 as for the post.
  void CancelarPedido(const TJsonValue& corpo, TResponse& response);

  TPedidoMardo* Pedido() const { return pedido_.get(); }
  const std::vector<std::unique_ptr<TPedidoMardoItemAdapter>>& Adaptadores() const { return adaptadores_; }
  // "Mesa <local_consumo of the last item>" for a card, else empty.
  const std::string& Localizacao() const { return localizacao_; }

private:
  // Types 1 and 2 hold a row of TMrdMesaCartao.
  bool TemMesaOuCartao() const;
  // The open order bound to the locked table or card row, or 0; a lost race on the row is a conflict.
  int32_t TravarMesaOuCartao();
  // The named order exists in the company with this number and type and is open.
  void ConferirPedidoInformado();
  // The order bound to the table or card; EConflitoPedidoMobile when another holds it.
  void VincularMesaOuCartao();
  // Step by step, every new item saved and queued for the kitchen; the others discarded. EValorForaDoLimite
  // for an item's service or the order's total beyond the limits.
  void GravarItens(const TJsonValue& atendente);
  void Registrar(const TJsonValue& corpo, const TJsonValue& atendente, IMardoTransaction& transacao);

  // The order's deletion in the active transaction: true when deleted (to commit), else false after
  // answering why. A lost race passes on.
  bool Cancelar(int32_t id, TResponse& response);

  std::unique_ptr<TPedidoMardo> pedido_;
  TProdutosDosItens produtos_;  // of the request's items, read together
  std::vector<std::unique_ptr<TPedidoMardoItemAdapter>> adaptadores_;
  std::string localizacao_;
  std::string numeroForaDoLimite_;  // the "numero" given, when it does not fit
};

}  // namespace mardo
