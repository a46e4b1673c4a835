#pragma once

// Crusts (TMRDPizzaMassa) and edges (TMRDPizzaBorda): a description and a price each, offered by the
// categories that list them. The two differ only in their table and texts.

#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <string>

namespace mardo {

// What a crust or an edge is; the derived class names its table and texts.
class TAdicionalPizza : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Id = 0;  // IdMassa / IdBorda
  std::string Descricao;
  zyl::Currency Preco;

  // The table's key column ("IdMassa").
  virtual std::string ColunaChave() const = 0;
  // The table of the categories that offer it ("TMRDMassaModelo").
  virtual std::string TabelaModelo() const = 0;
  // The ERecordNotFound text, with a %d for the id.
  virtual std::string TextoNaoEncontrado() const = 0;
  // The validation text of an empty description.
  virtual std::string TextoSemDescricao() const = 0;

  // The row of that id, or ERecordNotFound with the class's text.
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  bool Validate() override;
  // Validated (EValidationError); an update by id, or an insert under MAX + 1 (retried when taken).
  bool Save() override;
  // Of the same class, with the same description ignoring case.
  bool Equals(const zyl::TActiveRecord& other) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  void Gravar(bool inserir);
};

class TMassaPizza : public TAdicionalPizza {
public:
  using TAdicionalPizza::TAdicionalPizza;
  std::string TableName() const override { return "TMRDPizzaMassa"; }
  std::string ColunaChave() const override { return "IdMassa"; }
  std::string TabelaModelo() const override { return "TMRDMassaModelo"; }
  std::string TextoNaoEncontrado() const override { return "Massa de pizza não encontrada para código %d"; }
  std::string TextoSemDescricao() const override {
    return "Massa de pizza precisa de uma descrição. Informe uma descrição para ela.";
  }
};

class TBordaPizza : public TAdicionalPizza {
public:
  using TAdicionalPizza::TAdicionalPizza;
  std::string TableName() const override { return "TMRDPizzaBorda"; }
  std::string ColunaChave() const override { return "IdBorda"; }
  std::string TabelaModelo() const override { return "TMRDBordaModelo"; }
  std::string TextoNaoEncontrado() const override { return "Borda de pizza para o código %d não encontrada."; }
  std::string TextoSemDescricao() const override {
    return "Borda de pizza precisa de uma descrição. Informe uma descrição para ela.";
  }
};

// The crusts or edges of a category.
template <class T>
class TAdicionaisPizza : public zyl::TActiveCollectionOf<T> {
public:
  using zyl::TActiveCollectionOf<T>::TActiveCollectionOf;

  // The item of that id, or null.
  T* PorId(int32_t id) const {
    for (T& item : *this)
      if (item.Id == id) return &item;
    return nullptr;
  }
  // The items the category lists in its model table (TMRDMassaModelo / TMRDBordaModelo), by id.
  void CarregarDaCategoria(int32_t idSubGrupo);
  int QtdeMarcadosExclusao() const {
    int quantidade = 0;
    for (const T& item : *this)
      if (item.State == zyl::TActiveRecord::StateDeleted) ++quantidade;
    return quantidade;
  }
};

class TMassasPizza : public TAdicionaisPizza<TMassaPizza> {
public:
  using TAdicionaisPizza::TAdicionaisPizza;
};

class TBordasPizza : public TAdicionaisPizza<TBordaPizza> {
public:
  using TAdicionaisPizza::TAdicionaisPizza;
};

}  // namespace mardo
