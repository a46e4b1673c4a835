#pragma once

// Batch movements (TEstProdutoMovimentoLote): every quantity that enters or leaves a batch of a product, tied
// to the stock movement it belongs to. The batch's balance is kept by the database from these rows. A return
// (origin DEV) adds its quantity to the returned movement's QtdeDevolvida and can never return more than that
// movement moved.

#include "catalog/stock/TipoMovimentoProduto.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// A batch as movements and documents see it.
struct TLote {
  std::string Numero;
  zyl::TDateTime Fabricacao;
  zyl::TDateTime Vencimento;
  double SaldoAtual = 0;
};

// Stored as "MVT", "AJU", "GPC", "DEV".
enum class TOrigemMovimentoLote : uint8_t { MVT, AJU, GPC, DEV };
// Stored as "V", "R", "P", "C", "I", "D" (C: cancelled, moves no balance).
enum class TStatusMovimentoLote : uint8_t { V, R, P, C, I, D };

std::string CodigoOrigemMovimentoLote(TOrigemMovimentoLote origem);
std::string CodigoStatusMovimentoLote(TStatusMovimentoLote status);
// The code's value; an unknown code raises EConvertError "Falha na conversão. Elemento não encontrado no
// Enumerador!".
TOrigemMovimentoLote OrigemMovimentoLoteDoCodigo(const std::string& codigo);
TStatusMovimentoLote StatusMovimentoLoteDoCodigo(const std::string& codigo);

class TMovimentoLote : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  TLote Lote;                         // dates and balance come from the batch's row when loaded
  int32_t IdMovimentoLote = 0;        // within the company; 0 while new
  int32_t IdMovimentoLoteOrigem = 0;  // the movement a return gives back
  int32_t Tipo = 0;                   // set by the caller
  zyl::TDateTime DataMovimento;
  TOrigemMovimentoLote Origem = TOrigemMovimentoLote::MVT;
  TStatusMovimentoLote Status = TStatusMovimentoLote::V;
  int32_t IdProduto = 0;
  double Qtde = 0;           // signed, with its decimals
  double QtdeDevolvida = 0;  // the sum of the returns against this movement
  int32_t IdMovimento = 0;   // the stock movement
  TTipoMovimentoProduto TipoMovimento = TTipoMovimentoProduto::tmNaoIdentificado;
  int32_t IdPedido = 0;
  int32_t IdInventario = 0;
  int32_t IdNotaEntrada = 0;

  // The database server's time, status V.
  void Initialize() override;
  // A new movement of the batch.
  static std::unique_ptr<TMovimentoLote> CreateComLote(const TLote& lote);
  // A new, empty movement of the same class (lists copy their movements through it).
  virtual std::unique_ptr<TMovimentoLote> Criar() const;
  // Everything back to a new movement's values.
  virtual void Limpar();

  // The movement of the current company with its batch's data, or ERecordNotFound "Movimento de lote de
  // código <id> não encontrado.".
  void Load(int64_t id) override;
  // The row's columns and its batch's; the movement is persisted.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // "É necesssário definir para qual lote será a movimentação" without a batch number; "É necessário definir
  // a quantidade movimentada do lote" for quantity 0.
  bool Validate() override;
  // Refuses an invalid movement with EValidationError; a new one takes MAX + 1 of the company (retried when
  // taken). A return first checks and then adds its quantity to the returned movement's QtdeDevolvida;
  // one that would give back more than that movement moved raises EValidationError and writes nothing.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoMovimentoLote"; }
  // Copies ids, quantity, origin, status, product, stock movement, order, inventory and batch; the target
  // keeps its Tipo, DataMovimento, QtdeDevolvida, TipoMovimento and IdNotaEntrada.
  void AssignTo(zyl::TActiveRecord& target) const override;

protected:
  // Further columns of the row, for kinds of movement; none here.
  virtual void AdicionarColunas(zyl::TValoresSql& colunas) const { (void)colunas; }

private:
  void Gravar();
  // The returned movement, checked against this return's quantity.
  std::unique_ptr<TMovimentoLote> OrigemDaDevolucao(double& devolvida);
};

// The batch movements of one stock movement.
class TMovimentosLote : public zyl::TActiveCollectionOf<TMovimentoLote> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // The movements of the current company that belong to the stock movement, each with its batch's data.
  void CarregarMovimentosLote(int32_t idMovimento);
  TMovimentoLote& GetMovimentoLote(int indice) const { return GetItem(indice); }
  // Appends a copy of every movement of the other list.
  void AdicionarCopias(const TMovimentosLote& outra);
};

}  // namespace vexa
