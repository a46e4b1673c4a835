#pragma once

// One stock movement of one product row (TEstProdutoMovimento): a quantity moved in one warehouse for one
// origin (an incoming invoice, an electronic invoice, an inventory, a warehouse transfer, a production, a
// return), with prices, totals and a snapshot of the product's costs. The row also carries the amount by
// which it changes each balance, decided by the movement kind; the database applies those amounts. A write
// conflict with another writer is retried with growing waits, and kinds that take goods out are followed by
// the negative-stock test.

#include "catalog/stock/TipoMovimentoProduto.h"
#include "foundation/data/ActiveRecord.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vexa {

using TEsperaMovimento = std::function<void(std::chrono::milliseconds)>;

// Runs the statement; a write conflict (EFirebirdDeadlock) waits (n - 1)² x 300 ms after the n-th run
// (counted from 0: 300, 0, 300, 1200, 2700 ms) and runs it again, six runs at most. The sixth conflict rolls
// back the thread's transaction and raises EFirebirdDeadlock "<message>\r\n\r\nOperação falhou após 5
// tentativas.". Any other failure passes at once.
void ExecutarComRetentativa(const std::function<void()>& executar, const TEsperaMovimento& esperar);

class TMovimentoProduto : public zyl::TActiveRecord {
public:
  TMovimentoProduto(zyl::TCreateKey key, TTipoMovimentoProduto tipo);

  int32_t IdMovimentoOrigem = 0;
  int32_t IdProduto = 0;
  int32_t IdProdutoPrincipal = 0;
  std::string Descricao;
  int32_t IdAlmox = 0;  // parameter EstAlmoxPadrao
  double Qtde = 0;      // signed: an adjustment or a transfer leg may be negative
  double QtdeEntregue = 0;
  double QtdeEmbalagem = 0;  // also the factor of the negative-stock test
  double PrVenda = 0;
  double Valor = 0;
  double TotalBruto = 0;
  double Desconto = 0;
  bool DescontoEmValor = false;
  double UnitarioLiquido = 0;
  double TotalLiquido = 0;
  bool Valido = true;
  // The product's current costs, copied by the caller.
  double Fabrica_Atual = 0;
  double Fabrica_MedioAtual = 0;
  double Nota_Atual = 0;
  double Nota_MedioAtual = 0;
  double Reposicao_Atual = 0;
  double Reposicao_MedioAtual = 0;
  bool MovimentaEstoque = true;
  bool MovimentaEstoqueContabil = false;
  bool MovimentaFinanceiro = false;
  bool MovimentaEstatistica = false;
  // Origins: at least one must be set.
  int32_t IdNotaEntrada = 0;
  int32_t IdNotaEletronica = 0;
  int32_t IdInventario = 0;
  int32_t IdTransfAlmox = 0;
  int32_t IdProducao = 0;
  int32_t IdRetorno = 0;

  // How the retry waits; tests replace it.
  TEsperaMovimento Esperar;

  int32_t GetIdMovimento() const { return idMovimento_; }
  TTipoMovimentoProduto GetTipoMovimento() const { return tipo_; }

  // The current company's default sale warehouse.
  void Initialize() override;
  // Refuses a movement without origin, and one of a principal product with a grid outside a grid
  // distribution, with EMovimentoEstoqueInvalido before anything is written; takes an id from
  // TEstProdutoMovimento_Gen the first time; writes the row (a second save rewrites the same row); then the
  // negative-stock test raises "Produto com estoque negativo !!!..." with the row already written: the
  // caller's transaction decides whether it stays.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoMovimento"; }

private:
  void VerificarOrigem() const;
  void VerificarGrade();
  void Gravar();
  void VerificarEstoqueNegativo();

  int32_t idMovimento_ = 0;
  TTipoMovimentoProduto tipo_;
};

}  // namespace vexa
