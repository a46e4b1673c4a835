#pragma once

// One product consumed at a table or card (TMrdProdutosConsumidos): its quantity, unit price, the waiter's
// service percentage, the flavour names and its priced complements. An item saves itself; the order's item
// list saves it when it joins or changes. An item carries the facts it takes from its product (a new one
// from TProdutosDosItens, one read by the list from the list's query) and reads the whole product only when
// asked for it.

#include "api/restaurant/ComplementoItem.h"
#include "api/restaurant/ProdutosDosItens.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
class TProduto;
}

namespace mardo {

class TPedidoMardo;
class TItensPedidoMardo;

// The waiter of an order or item: a salesperson of TVdaComissionado.
struct TAtendente {
  int32_t Id = 0;
  std::string Nome;
};

class TItemPedidoMardo : public zyl::TActiveRecord {
public:
  explicit TItemPedidoMardo(zyl::TCreateKey key);
  ~TItemPedidoMardo() override;

  int32_t Id = 0;
  int32_t IdItemOrigem = 0;  // the pizza this row is a flavour of; 0 for an ordinary item
  int32_t IdMovimentacao = 0;
  int32_t Empresa = 0;
  int32_t NumeroMesa = 0;
  int32_t IdProduto = 0;
  std::string Descricao;
  double Quantidade = 1;
  double QtdePaga = 0;
  bool MeiaPorcao = false;  // the product sells half portions
  zyl::TDateTime Hora;
  std::vector<std::string> Sabores;  // flavour names
  std::string Observacao;
  bool Impresso = false;
  TAtendente Atendente;
  double TaxaServico = 0;  // percent
  int32_t IdUsuario = 0;
  std::string Nome;  // read only
  std::string Terminal;
  std::string LocalConsumo;       // read only
  bool Fracionado = false;        // the product takes fractional quantities
  bool VendeMeiaPorcao = false;   // the product's flag, which Total follows
  zyl::Currency ValorMeiaPorcao;  // the product's half-portion price
  bool EmPromocao = false;
  bool Novo = true;
  std::vector<int> Impressoras;  // the product's printers, then its sub-group's
  TPedidoMardo* Pedido = nullptr;
  TItensPedidoMardo* Lista = nullptr;

  // A new item of the product, or ERecordNotFound "Produto %d não encontrado!".
  template <class T = TItemPedidoMardo>
  static std::unique_ptr<T> Criar(int64_t idProduto) {
    std::unique_ptr<T> item = zyl::NewRecord<T>();
    item->Load(idProduto);
    return item;
  }
  // A new item of a product already read.
  template <class T = TItemPedidoMardo>
  static std::unique_ptr<T> Criar(const TProdutoDoItem& produto) {
    std::unique_ptr<T> item = zyl::NewRecord<T>();
    item->SetProduto(produto);
    return item;
  }

  // ---- virtual slots, in their order ----
  // Unitario x Quantidade (a half portion priced apart), plus the complements, rounded to cents.
  virtual zyl::Currency Total() const;
  // Total x (1 + TaxaServico / 100), not rounded.
  virtual double TotalComServico() const;
  virtual zyl::Currency Unitario() const { return unitario_; }
  virtual void SetUnitario(zyl::Currency valor) { unitario_ = valor; }
  // ZylException for a fraction on a product that takes none or for a negative value; the quantity is then
  // unchanged.
  virtual void SetQuantidade(double quantidade);
  // Deletes the item's row and its print-queue row.
  virtual void ExcluirRegistro();
  // A pizza.
  virtual bool EhPizza() const { return false; }
  // A new item of the same class with this one's values.
  virtual std::unique_ptr<TItemPedidoMardo> Clonar() const;

  // ---- the record ----
  // Now, quantity 1, the session's company, user and terminal, Impresso by parameter 526.
  void Initialize() override;
  // What the item takes of the product of that id (ERecordNotFound "Produto %d não encontrado!"), then
  // SetProduto.
  void Load(int64_t idProduto) override;
  // A row of the item list's query.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // "Não pode inserir item com quantidade zero!", "Item deve possuir um valor maior que zero!".
  bool Validate() override;
  // A new item takes its Id from IDULTIMOPRODUTOCONSUMIDO; the row, then the complements.
  bool Save() override;
  // The same product, flavour names and complements.
  bool Equals(const zyl::TActiveRecord& other) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TMrdProdutosConsumidos"; }
  // Every field and the complements; the product is read again when asked for.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // Takes the product: its id, description, flags, printers, quantity 1 and its price (the promotion's when
  // one is in force). ERecordNotFound with the product's Falha when it has one.
  void SetProduto(const TProdutoDoItem& produto);
  // The same, keeping the loaded product as the item's.
  void SetProduto(std::unique_ptr<vexa::TProduto> produto);
  // The product, read on first use (ERecordNotFound "Produto %d não encontrado!").
  vexa::TProduto& Produto();
  // Nothing for the same attendant; else the salesperson's product commission becomes TaxaServico (never
  // below 0) and the item's change callback fires.
  void SetAtendente(const TAtendente& atendente);
  TComplementosItem& Complementos() const { return *complementos_; }
  // Description, the flavour names, and the complements in parentheses.
  std::string DescricaoCompleta() const;
  // The flavour names comma-delimited.
  std::string SaboresTexto() const;

  // Rows the next Save inserts (a pizza's flavours too), each wanting an id of IDULTIMOPRODUTOCONSUMIDO.
  virtual int32_t IdsAReservar() const { return Id == 0 ? 1 : 0; }
  // Gives those rows, in the order Save writes them, the ids from `proximo` on (advanced past them): the ids of
  // a whole order post come from one generator call.
  virtual void ReservarIds(int64_t& proximo);
  // ReservarIds for every item (nulls skipped), from one generator call.
  static void ReservarIdsEmBloco(const std::vector<TItemPedidoMardo*>& itens);

protected:
  // The item's row, without the complements.
  void GravarLinha(bool ehPizza);
  zyl::Currency unitario_;

private:
  std::unique_ptr<vexa::TProduto> produto_;
  std::unique_ptr<TComplementosItem> complementos_;
  bool idReservado_ = false;  // Id came from ReservarIds and its row is not written yet
};

}  // namespace mardo
