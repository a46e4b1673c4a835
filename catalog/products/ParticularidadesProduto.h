#pragma once

// What some products carry beside their row, by kind: a fuel's ANP data, a medicine's registration and
// maximum consumer price. A product holds at most one such object, of the class its caller asks for; the
// kinds live with the subsystems that need them and fill in the operations below, which the product calls
// at fixed points of its life. The base does nothing at any of them.

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace nfe {
struct TProd;
}
namespace zyl {
class IDataSet;
class IQueryBuilder;
}  // namespace zyl

namespace vexa {

class IProduto;

class TParticularidadesProduto {
public:
  // Keeps the product it belongs to; the product outlives it.
  explicit TParticularidadesProduto(IProduto& dono) : dono_(dono) {}
  virtual ~TParticularidadesProduto() = default;
  TParticularidadesProduto(const TParticularidadesProduto&) = delete;
  TParticularidadesProduto& operator=(const TParticularidadesProduto&) = delete;

  // Right after creation.
  virtual void Carregar() {}
  // After each packaging row of the product was written.
  virtual void Salvar() {}
  // For the kinds' own loads.
  virtual void LoadFromDataSet(zyl::IDataSet& dataSet) { (void)dataSet; }
  // While a packaging row's statement is built, after the product's columns.
  virtual void AdicionarColunas(zyl::IQueryBuilder& builder) { (void)builder; }
  // The product's retail price changed.
  virtual void SetPreco(double preco) { (void)preco; }
  // The product's margin is asked: true with the margin to answer it, false to let the product compute it.
  virtual bool ObterMargemLucro(double& margem) {
    (void)margem;
    return false;
  }
  // The product wrote its prices.
  virtual void SalvarCusto() {}
  // The product was filled from an NF-e item.
  virtual void ImportarProdutoNFe(const nfe::TProd& produto) { (void)produto; }
  // The product wrote its shared data to every row of its variations.
  virtual void PropagarParaVariacoes() {}
  virtual double GetPrecoMaximoConsumidor() const { return 0; }
  virtual void SetPrecoMaximoConsumidor(double valor) { (void)valor; }
  // Copies this object's data into another of the same class (the product copies its particularities).
  virtual void AssignTo(TParticularidadesProduto& destino) const { (void)destino; }

  IProduto& Dono() const { return dono_; }

private:
  IProduto& dono_;
};

// A particularities class as a value: what the product creates when asked for it.
struct TClasseParticularidades {
  std::type_index Tipo;
  std::function<std::unique_ptr<TParticularidadesProduto>(IProduto&)> Criar;
};

template <class T>
const TClasseParticularidades& ClasseParticularidades() {
  static_assert(std::is_base_of_v<TParticularidadesProduto, T>, "not a particularities class");
  static const TClasseParticularidades classe{
      typeid(T), [](IProduto& dono) -> std::unique_ptr<TParticularidadesProduto> { return std::make_unique<T>(dono); }};
  return classe;
}

}  // namespace vexa
