#pragma once

// Stock inventories (TEstInventario): adjustments of the stock of one warehouse. Each item is a product with
// the quantity to add (or, negative, to take); saving the inventory writes one stock movement per item, the
// item's serial numbers and its batch movements. Besides manual counts the system writes inventories itself:
// a new product's initial stock, a product's batch quantities and the distribution of a grid's stock.
//
// An inventory is written once: its save inserts a header and moves the stock, so a second save is refused.
// The save is not transactional by itself; the caller's transaction undoes what a failure leaves.

#include "catalog/products/Produto.h"
#include "catalog/products/ServicosProduto.h"
#include "catalog/stock/LoteProduto.h"
#include "catalog/stock/TipoMovimentoProduto.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

ZYL_DECLARE_EXCEPTION(EErroInventario, zyl::ZylException);

// Stored as "ABERTO", "CANCELADO", "EFETIVADO".
enum class TSituacaoInventario : uint8_t { ABERTO, CANCELADO, EFETIVADO };
// Stored as "AJU" (adjustment), "INV" (count).
enum class TTipoInventario : uint8_t { AJU, INV };

class TInventario;

// A product of an inventory with the quantity to add to its stock.
class TItemInventario : public TProduto {
public:
  using TProduto::TProduto;

  int32_t Sequencia = 0;                  // position in the inventory, from 1
  int32_t IdMovimento = 0;                // the stock movement written for it
  double Qtde = 0;                        // the adjustment, in sale units
  std::vector<std::string> NumerosSerie;  // of the units counted, added to the product's
  TInventario* Inventario = nullptr;      // set by the inventory's save

  // Loads the product unless it is the one already loaded.
  void Load(int64_t id) override;
  // The available balance (base units) in sale units, cut to a whole number unless the product is
  // fractional; 0 for a sale unit whose quantity is 0 or below.
  double EstoqueAtual() const;
  double NovaQuantidade() const { return EstoqueAtual() + Qtde; }
  // The item's batches (the product's list, created on first use).
  TLotesProduto& LotesDoItem();
  // The item's own part of the inventory: its serial numbers join the product's, then (batch control only)
  // every batch is saved and the batches that move write their batch movements. The product's rows are not
  // written.
  bool Save() override;

private:
  void GravarNumerosSerie();
  void GravarLotes();
};

// The items of an inventory; an item added takes the new count as its position.
class TItensInventario : public zyl::TActiveCollectionOf<TItemInventario> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  int Add(std::unique_ptr<zyl::TActiveRecord> record) override;
  // A new item appended.
  TItemInventario& Adicionar();
};

class TInventario : public zyl::TActiveRecord {
public:
  TInventario(zyl::TCreateKey key, int32_t idAlmox = 0,
              TTipoMovimentoProduto tipoMovimento = TTipoMovimentoProduto::tmInventario);

  int32_t Empresa = 0;
  int32_t IdInventario = 0;
  int32_t IdAlmox = 0;
  TTipoMovimentoProduto TipoMovimento;  // of the stock movements written
  TSituacaoInventario Situacao = TSituacaoInventario::ABERTO;
  TTipoInventario Tipo = TTipoInventario::AJU;
  std::string Obs;
  bool BloqueiaProduto = false;
  std::string Usuario;
  int32_t IdUsuario = 0;
  zyl::TDateTime DataHora;  // the database server's time at creation
  zyl::TDateTime AberturaData;
  std::string AberturaHora;  // "hh:mm:ss"
  // Closing and cancellation, as read.
  zyl::TDateTime EncerramentoData;
  zyl::TDateTime EncerramentoHora;
  int32_t EncerramentoIdUsuario = 0;
  zyl::TDateTime CancelData;
  zyl::TDateTime CancelHora;
  int32_t CancelIdUsuario = 0;

  // The warehouse and the kind of the stock movements it writes.
  static std::unique_ptr<TInventario> Create(int32_t idAlmox, TTipoMovimentoProduto tipoMovimento);
  // The current company, the session user, the server's time and empty items.
  void Initialize() override;
  TItensInventario& Itens() { return *itens_; }

  // Items cleared, warehouse 0, no product block.
  virtual void Limpar();
  // Reads the header again.
  virtual void Recarregar();
  // The header of the current company, when the id differs from the one held (the items are not read), or
  // ERecordNotFound "Inventário de estoque não econtrado para código: <id>".
  void Load(int64_t id) override;
  // Every column; an unknown Situacao or Tipo raises ZylException "StrToStatusInventario: Conversão
  // falhou!\r\nValor (<text>) recebido não é válido" (or StrToTipoInventario).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Checks the batches of every item first (EErroInventario "Informe o lote de validade do item <nnn>", nothing
  // written); then the header under MAX + 1 of the company, and per item its stock movement, its own save and
  // TProdutoAtualizado. An inventory already saved or loaded raises EErroInventario.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstInventario"; }

private:
  void VerificarLotes();
  void GravarCabecalho();
  void GravarItem(TItemInventario& item);
  void Ler(int64_t id);

  std::unique_ptr<TItensInventario> itens_;
};

// The inventory of a product's save (its initial stock or its batch quantities): one item, the product, with
// a copy of its batches. Then the product's balances and batches are read again.
void GravarInventarioDoProduto(const TInventarioDoProduto& dados);

}  // namespace vexa
