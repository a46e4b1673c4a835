#pragma once

// A medicine's data beside its product (TEstProdutoMedicamento, one row per product of a family): the
// price-table figures, the controlled list, the health-ministry and popular-pharmacy codes, the presentation
// and the active principles, which the family's main product holds. Products of kind Medicamento carry it
// as their particularities; the small price calculator of incoming medicines lives here too.

#include "catalog/products/ParticularidadesProduto.h"
#include "output/pharmacy/PrincipioAtivo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class IProduto;
class IProdutoPrecos;

// The controlled lists, by index, as their stored letters: "O", "+", "-", "N".
std::string LetraLista(int16_t lista);
// The index of a stored letter, in any case; any other text (an empty one too) is 0.
int16_t ListaDaLetra(const std::string& letra);

class TMedicamento : public TParticularidadesProduto {
public:
  explicit TMedicamento(IProduto& produto);
  ~TMedicamento() override;

  int16_t Lista = 3;
  int32_t ClasseTerapeutica = 0;
  double AbcFarmaCusto = 0;
  double AbcFarmaMargem = 0;  // percentage
  bool Monitorado = false;    // controlled medicine
  bool Continuo = false;      // continuous use
  std::string CodMSaude;      // health-ministry registration
  std::string CodAbcFarma;
  std::string CodPortaria;
  int32_t Apresentacao = 0;  // units per package
  std::string ApresentacaoMedida;
  std::string FPopular_EAN13;
  double FPopular_ValorUF = 0;
  double ValorFarmaciaPopular = 0;  // Apresentacao x FPopular_ValorUF, set on load
  double AbcFarmaPMC = 0;           // maximum consumer price; read, never written back

  // Created on first use.
  TPrincipiosAtivos& PrincipiosAtivos();

  // Defaults, then the product's row when there is one; the principles of the family's main product.
  void Load();
  // The data on every product of the family; the principles on the main product.
  void Save();
  void Limpar();

  void Carregar() override { Load(); }
  void Salvar() override { Save(); }
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The ABCFarma margin of the price over the ABCFarma cost (-100 without a cost).
  void SetPreco(double preco) override;
  // The product's margin is the ABCFarma margin.
  bool ObterMargemLucro(double& margem) override;
  void SalvarCusto() override;
  // A medicine entry of the NF-e item gives the health-ministry code and the retail price.
  void ImportarProdutoNFe(const nfe::TProd& produto) override;
  // The retail price on every product of the family, the list (and a code that is filled) on their data.
  void PropagarParaVariacoes() override;
  double GetPrecoMaximoConsumidor() const override { return AbcFarmaPMC; }
  void SetPrecoMaximoConsumidor(double valor) override { AbcFarmaPMC = valor; }
  void AssignTo(TParticularidadesProduto& destino) const override;

private:
  int32_t IdProduto() const;
  int32_t IdProdutoPrincipal() const;
  void CarregarPrincipiosAtivos();

  IProdutoPrecos* precos_;
  std::unique_ptr<TPrincipiosAtivos> principios_;
};

// True for a product of kind Medicamento.
bool ProdutoEhMedicamento(IProduto* produto);
// The product's medicine data (created and loaded on first use), or null for another kind.
TMedicamento* MedicamentoDoProduto(IProduto* produto);

// The ABCFarma price of an incoming medicine from its cost and margin, or the margin from a price.
struct TABCFarma {
  double Custo = 0;
  double Margem = 0;  // percentage
  double Preco = 0;
  std::string Msg;

  // The cost, then the price of the held margin.
  void SetCusto(double valor);
  // Preco = Custo + Custo x margin / 100, unrounded.
  void SetMargem(double valor);
  // Margem = (price / Custo - 1) x 100; -100 without a cost.
  void SetPreco(double valor);
  void Assign(const TABCFarma& outro);
};

}  // namespace vexa
