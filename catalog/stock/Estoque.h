#pragma once

// Stock balances of a product row per company and warehouse (TEstProdutoEstoque): available, reserved,
// conditional (lent out on approval), to collect, to deliver and ordered from suppliers, all in the product's
// base unit. Balances change only through stock movements (the database applies each movement row's amounts);
// the program reads them and writes only a balance row's storage location.
//
// Warehouse 99 holds the separate accounting stock: it is exempt from the negative-stock test unless the
// company controls that stock (parameter GerControlaEstContabil).

#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

class IProduto;

// A stock movement that must not be written.
ZYL_DECLARE_EXCEPTION(EMovimentoEstoqueInvalido, zyl::ZylException);

// The balances of a product as its readers see them, in the reader's units.
class IEstoqueProduto {
public:
  virtual ~IEstoqueProduto() = default;
  virtual double GetEstDisponivel() const = 0;
  virtual double GetEstReservado() const = 0;
  virtual double GetEstCondicional() const = 0;
  virtual double GetEstARetirar() const = 0;
  virtual double GetEstEntregar() const = 0;
  virtual double GetEstPedido() const = 0;
  // The available balance in warehouse 99.
  virtual double SaldoAlmox99() = 0;
  // Reads the balances again.
  virtual void CarregarSaldos() = 0;
};

class TEstoque : public zyl::TActiveRecord, public IEstoqueProduto {
public:
  // With a product, its ids and its sale unit's quantity as factor (the product outlives the record).
  TEstoque(zyl::TCreateKey key, IProduto* produto = nullptr);

  int32_t Empresa = 0;
  int32_t IdProduto = 0;
  int32_t IdProdutoPrincipal = 0;
  int32_t IdAlmox = 0;
  // The product's stock limits, held here for it.
  int32_t EstoqueMaximo = 0;
  int32_t EstoqueMinimo = 0;
  int32_t EstoqueCritico = 0;
  // Balances divided by Fator.
  double EstDisponivel = 0;
  double EstReservado = 0;
  double EstCondicional = 0;
  double EstARetirar = 0;
  double EstEntregar = 0;
  double EstPedido = 0;
  // Quantity of the product's sale unit: the balances are read in sale units.
  double Fator = 1;
  std::string DescricaoAlmox;
  std::string Endereco;  // storage location
  IProduto* Produto() const { return produto_; }

  // The current company and its default sale warehouse (parameter EstAlmoxPadrao); the product's ids.
  void Initialize() override;
  // The six balances 0, no storage location.
  virtual void Limpar();
  // The balance row of the company, product and warehouse (a record without product row id reads the
  // principal's row): each balance divided by Fator (0 when Fator is not above 0) and the location.
  void CarregarSaldos() override;
  // CarregarSaldos of records of one company and warehouse, read together: one statement per 16 records.
  static void CarregarSaldosDe(const std::vector<TEstoque*>& estoques);
  // The six balances of the dataset's row (base units) divided by Fator, and the location.
  void LerSaldos(zyl::IDataSet& dataSet);
  // CarregarSaldos, then whether the available balance is below 0.
  bool DisponivelNegativo();
  // Available + reserved + conditional.
  double SaldoTotal() const;
  // Divided by the product's sale-unit quantity, or by Fator without a product; 0 without a row.
  double SaldoAlmox99() override;
  // Writes the storage location: updates an existing balance row; without one inserts a row only for a
  // non-empty location, with the available balance in base units. A record without product uses its own
  // ids and writes nothing while it has none.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoEstoque"; }
  void AssignTo(zyl::TActiveRecord& target) const override;

  double GetEstDisponivel() const override { return EstDisponivel; }
  double GetEstReservado() const override { return EstReservado; }
  double GetEstCondicional() const override { return EstCondicional; }
  double GetEstARetirar() const override { return EstARetirar; }
  double GetEstEntregar() const override { return EstEntregar; }
  double GetEstPedido() const override { return EstPedido; }

private:
  // The row ids of the balance: the product's when there is one.
  int32_t IdPrincipalDaChave() const;
  int32_t IdProdutoDaChave() const;

  IProduto* produto_;
};

// The balances of a product row in every active warehouse of the company.
class TEstoques : public zyl::TActiveCollectionOf<TEstoque> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  int32_t IdProduto = 0;
  int32_t IdProdutoPrincipal = 0;
  double Fator = 1;

  // One record per active warehouse, with its description and the balances (0 without a balance row).
  void Carregar(int32_t idProdutoPrincipal, int32_t idProduto, double fator);
  // Gives every record the collection's ids, then saves it (its storage location).
  void SalvarTodos();
  int Adicionar(std::unique_ptr<TEstoque> estoque) { return Add(std::move(estoque)); }
};

// Whether the movement left the available balance below 0; the balance, in units of `fator`, goes to
// `saldo` (a factor not above 0 reads base units). Always false with negative stock allowed (GerEstoqueNegativo), and
// in warehouse 99 unless the company controls the accounting stock (GerControlaEstContabil).
bool VerificarEstoqueNegativo(int32_t idProdutoPrincipal, int32_t idProduto, int32_t idAlmox, double& saldo,
                              double fator);

// The refusal of a movement that left the balance negative: "Produto com estoque negativo !!!" with the
// product id zero-padded to 6 digits, the description and the balance with 4 decimals.
zyl::ZylException ErroEstoqueNegativo(int32_t idProduto, const std::string& descricao, double saldo);

}  // namespace vexa
