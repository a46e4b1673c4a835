#pragma once

// The batches of a principal product (TEstProdutoLote): a numbered batch with manufacturing and expiry dates
// and a balance the database keeps from the batch movements. A batch carries the quantity an operation puts
// into or takes out of it and the movement that will record it; a batch marked deleted is emptied.

#include "catalog/products/ServicosProduto.h"
#include "catalog/stock/MovimentoLote.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TLoteProduto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Numero;  // column Lote
  int32_t IdProdutoPrincipal = 0;
  zyl::TDateTime Fabricacao;
  zyl::TDateTime Vencimento;
  double Quantidade = 0;  // put into (positive) or taken from (negative) the batch by this operation
  bool Novo = true;       // not read from the database

  // Creates the movement (CriarMovimento).
  void Initialize() override;
  // The movement of a batch; kinds of batch make their own kind of movement.
  virtual std::unique_ptr<TMovimentoLote> CriarMovimento() const;
  // A new, empty batch of the same class.
  virtual std::unique_ptr<TLoteProduto> Criar() const;
  // Principal, dates, quantities and number cleared; the batch is new again.
  virtual void Limpar();
  // The row of an editing grid: IdProduto and Qtde go to the movement; IdProdutoPrincipal, Lote, Fabricacao,
  // Vencimento and Deletado to the batch.
  virtual void LerDoDataSet(zyl::IDataSet& dataSet);
  // Writes IdProduto, IdProdutoPrincipal, Lote, Fabricacao, Vencimento, EstoqueAtual (the balance), Qtde (the
  // movement's) and Deletado into the dataset's current row.
  void GravarNoDataSet(zyl::IDataSet& dataSet) const;

  double SaldoAtual() const { return saldoAtual_; }
  double SaldoNovo() const { return saldoAtual_ + Quantidade; }
  bool Deletado() const { return deletado_; }
  // Marks (or unmarks) the batch to be emptied; its quantity becomes 0.
  void SetDeletado(bool deletado);
  TMovimentoLote& Movimento() const { return *movimento_; }
  TLote GetDadosLote() const;

  // The batch of the current company, or a cleared new batch when it has no row.
  void CarregarPorLote(int32_t idProdutoPrincipal, const std::string& numero);
  // IdProdutoPrincipal, Lote, Fabricacao, Vencimento, Saldo; the batch is no longer new.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The batch's row of the current company, inserted or updated by its key (the balance is not written).
  bool Save() override;
  // The movement takes the batch's data and its quantity: minus the balance for a deleted batch, else
  // Quantidade.
  void PrepararMovimento();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoLote"; }
  // Everything, the movement included.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  double saldoAtual_ = 0;
  bool deletado_ = false;
  std::unique_ptr<TMovimentoLote> movimento_;
};

// The batches of a product: owns them, in order.
class TLotesProduto : public ILotesProduto {
public:
  TLotesProduto() = default;
  TLotesProduto(const TLotesProduto&) = delete;
  TLotesProduto& operator=(const TLotesProduto&) = delete;

  // The principal's batches in the company with a balance other than 0, the earliest expiry first.
  void CarregarComSaldo(int32_t idProdutoPrincipal, int32_t empresa) override;
  int Quantidade() const override { return Count(); }
  // Some batch puts in or takes out a quantity, or empties a balance read from the database.
  bool TemQuantidade() const override;
  // Every batch takes the principal id and is saved.
  void Salvar(int32_t idProdutoPrincipal) override;
  std::unique_ptr<ILotesProduto> Copiar() const override;

  int Count() const { return static_cast<int>(lotes_.size()); }
  // Raises EListError outside the list.
  TLoteProduto& GetLote(int indice) const;
  TLoteProduto& Adicionar(std::unique_ptr<TLoteProduto> lote);
  // A new batch appended.
  TLoteProduto& Adicionar();
  void Clear() { lotes_.clear(); }
  // The new balances of the batches not marked deleted.
  double SomaSaldoNovo() const;
  // Clears, then appends a copy of every batch of the other list.
  void CopiarDe(const TLotesProduto& outra);

  auto begin() const { return lotes_.begin(); }
  auto end() const { return lotes_.end(); }

private:
  std::vector<std::unique_ptr<TLoteProduto>> lotes_;
};

// The batches a stock movement used, each with its batch movement.
class TLotesUtilizados : public TLotesProduto {
public:
  // The quantities of the batches not marked deleted: Quantidade, or the movement's when that is 0.
  double QuantidadeTotal() const;
  // Every batch takes the principal id.
  void DefinirIdProdutoPrincipal(int32_t idProdutoPrincipal);
  // One batch per batch movement of the stock movement (current company), its movement read from the row
  // with the quantity made positive.
  void CarregarPorMovimento(int32_t idMovimento);
  TMovimentoLote& GetMovimentoLote(int indice) const { return GetLote(indice).Movimento(); }
  std::unique_ptr<ILotesProduto> Copiar() const override;
};

// The batch list a product's registry hands out, as batches (a list of another kind raises ZylException).
TLotesProduto& ComoLotesProduto(ILotesProduto& lotes);
const TLotesProduto& ComoLotesProduto(const ILotesProduto& lotes);

}  // namespace vexa
