#pragma once

// Pizza flavours (TMRDPizzaSabor). A flavour has, for every size of its category, a product of its own that
// carries its price at that size; a price of 0 leaves the flavour out of that size.

#include "api/restaurant/TamanhoPizza.h"
#include "foundation/data/ActiveCollection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mardo {

class TSaborPizza;

// A flavour's price at one size, and the product that carries it.
class TTamanhoPrecificado {
public:
  TTamanhoPrecificado(TSaborPizza& sabor, const TTamanhoPizza& tamanho);

  TSaborPizza& Sabor() const { return *sabor_; }
  // The flavour's own copy of the size.
  TTamanhoPizza& Tamanho() const { return *tamanho_; }
  double Preco() const { return preco_; }
  // Also Ativo = (price > 0).
  void SetPreco(double preco);
  int32_t IdProduto = 0;
  bool Ativo = false;
  // The TMRDPizzaSabor row of this flavour and size exists.
  bool Gravado = false;

private:
  TSaborPizza* sabor_;
  std::unique_ptr<TTamanhoPizza> tamanho_;
  double preco_ = 0;
};

using TTamanhosPrecificado = std::vector<std::unique_ptr<TTamanhoPrecificado>>;

class TSaborPizza : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdSabor = 0;
  std::string Descricao;
  int32_t IdSubGrupo = 0;
  std::string CodNCM;
  TTamanhosPrecificado Precos;

  // The flavour of that id, or null when it has no rows.
  static std::unique_ptr<TSaborPizza> BuscarPorId(int64_t id);
  // Its rows, or ERecordNotFound "Não foi encontrado sabor de pizza para o código <id>".
  void Load(int64_t id) override;
  // The flavour of the current row, then one price entry per following row of the same flavour (rows of a
  // size whose product is gone give none); leaves the dataset on the next flavour's first row.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  bool Validate() override;
  // Validated (EValidationError). Every price entry's product is written ("PIZZA <size> <flavour>", its
  // price, the flavour's NCM; a new one fractional, in the flavour's sub-group), then the flavour's row for
  // that size. A new flavour takes IdSabor = MAX + 1, retried when taken.
  bool Save() override;
  std::string TableName() const override { return "TMRDPizzaSabor"; }
  zyl::TPrimaryKey GetPrimaryKey() const override;

  // One entry per size, price 0.
  void AtribuirTamanhos(const TTamanhosPizza& tamanhos);
  // The entry whose size has that description ignoring case, or null.
  TTamanhoPrecificado* PrecoPorTamanho(const std::string& descricaoTamanho) const;
  // The entry of a size equal to that one, or null.
  TTamanhoPrecificado* PrecoDoTamanho(const TTamanhoPizza& tamanho) const;

  // The category's size notifications: an added size gets an entry at 0 (an entry of an equal size only has
  // its price set to 0), a removed one loses its entry, a changed one updates the entry's size.
  void TamanhoAdicionado(const TTamanhoPizza& tamanho);
  void TamanhoRemovido(const TTamanhoPizza& tamanho);
  void TamanhoAlterado(const TTamanhoPizza& tamanho);

private:
  void GravarProduto(TTamanhoPrecificado& preco);
  void GravarLinha(const TTamanhoPrecificado& preco, bool inserir);
};

// The flavours of a category, or of one size.
class TSaboresPizza : public zyl::TActiveCollectionOf<TSaborPizza> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // The category's sizes, given to a flavour added without price entries.
  const TTamanhosPizza* Tamanhos = nullptr;

  // The active flavours of the size whose product that is, each with its price entry for the size.
  static std::unique_ptr<TSaboresPizza> PorTamanhoProduto(int64_t idProdutoTamanho);
  // The flavours of a category, by id, with their entries for the category's sizes.
  void CarregarDaCategoria(int32_t idSubGrupo);
  // Clear, then one flavour per run of rows of the same IdSabor.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // A flavour without price entries first gets one per size of the category.
  int Add(std::unique_ptr<zyl::TActiveRecord> record) override;

  // The category's size notifications, passed to every flavour.
  void TamanhoAdicionado(const TTamanhoPizza& tamanho);
  void TamanhoRemovido(const TTamanhoPizza& tamanho);
  void TamanhoAlterado(const TTamanhoPizza& tamanho);
};

}  // namespace mardo
