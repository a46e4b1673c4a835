#pragma once

// Commission grids: per salesperson, the rates a class or a principal product pays on its sales, per
// company (TEstClasseGradeComissao, TEstProdutoGradeComissao). The commission of an order asks a grid for
// one salesperson's rates; the class and the product save their grids with themselves.

#include "foundation/data/ActiveCollection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// One salesperson's rates in a grid.
class TComissaoDaGrade : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdComissionado = 0;
  std::string Nome;          // the salesperson's name, when the source has it
  double ComissaoVista = 0;  // column AVista
  double ComissaoPrazo = 0;  // column APrazo

  // IdComissionado, ComissaoVista, ComissaoPrazo and, when the dataset has it, Nome.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  void AssignTo(zyl::TActiveRecord& target) const override;
  const zyl::TRecordFields& FieldTable() const override;
};

// The rows of one owner (a class or a principal product). The two kinds differ only in their table.
class TGradeDeComissao : public zyl::TActiveCollectionOf<TComissaoDaGrade> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  int32_t IdProprietario = 0;  // the class or the principal product

  // Clears, then one row per record from the dataset's first record on.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // A client dataset is emptied first; then one record per row.
  void SaveToDataSet(zyl::IEditableDataSet& dataSet) override;
  // The owner's rates for the salesperson in the current company, as a new row, or null; found, the owner
  // becomes the grid's owner. The grid's rows do not change.
  std::unique_ptr<TComissaoDaGrade> ComissaoDoComissionado(int32_t idProprietario, int32_t idComissionado);

protected:
  // The grid's table and its owner column.
  virtual const char* Tabela() const = 0;
  virtual const char* ColunaProprietario() const = 0;
  // Replaces the owner's rows of the current company by the grid's rows.
  void Salvar();
};

class TGradeDeComissaoPorClasse : public TGradeDeComissao {
public:
  using TGradeDeComissao::TGradeDeComissao;

  // The class's rows of the current company, with the names of the salespeople registered in it.
  void CarregarPorClasse(int32_t idClasse);
  void SalvarPorClasse() { Salvar(); }

protected:
  const char* Tabela() const override { return "TEstClasseGradeComissao"; }
  const char* ColunaProprietario() const override { return "IdClasse"; }
};

class TGradeDeComissaoPorProduto : public TGradeDeComissao {
public:
  using TGradeDeComissao::TGradeDeComissao;

  void SalvarPorProduto() { Salvar(); }

protected:
  const char* Tabela() const override { return "TEstProdutoGradeComissao"; }
  const char* ColunaProprietario() const override { return "IdProdutoPrincipal"; }
};

}  // namespace vexa
