#pragma once

// A pizza size (TMRDPizzaTamanho) and the sizes of a category. Each size is also the product a waiter orders;
// its first save creates that product. A size that flavours use cannot go.

#include "foundation/data/ActiveCollection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mardo {

class TTamanhoPizza : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdTamanho = 0;
  std::string Guid;  // identity of a size not saved yet
  std::string Descricao;
  int32_t QtdePedacos = 0;  // slices
  int32_t QtdeSabores = 0;  // most flavours per pizza
  int32_t IdProduto = 0;    // the size's product
  int32_t IdSubGrupo = 0;   // the category; not stored with the size
  std::string CodigoNcm;

  // A new GUID text.
  void Initialize() override;

  // The size of that id (of that product), or null when there is none.
  static std::unique_ptr<TTamanhoPizza> BuscarPorId(int64_t id);
  static std::unique_ptr<TTamanhoPizza> BuscarPorProduto(int64_t idProduto);

  // The row of that id (of that product), or ERecordNotFound "Tamanho de pizza não encontrado!".
  void Load(int64_t id) override;
  void CarregarPorProduto(int64_t idProduto);
  // The table's columns, each name preceded by `prefixo` (queries that join sizes to other rows alias them).
  void LerColunas(zyl::IDataSet& dataSet, const std::string& prefixo);
  void LoadFromDataSet(zyl::IDataSet& dataSet) override { LerColunas(dataSet, {}); }

  // Description, slices, flavours and NCM code are required.
  bool Validate() override;
  // Validated (EValidationError); a new size without a product first gets one, "PIZZA <description>" at
  // 0.01 in the category's sub-group; then an update by id, or an insert under MAX + 1 (retried when taken).
  bool Save() override;
  // Some flavour has a row for this size.
  bool TemSabores();
  // Deletes the row; a size used by flavours raises EValidationError.
  void Excluir();

  // Same description, slices and flavours; or the same GUID; or the same id above 0.
  bool Equals(const zyl::TActiveRecord& other) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TMRDPizzaTamanho"; }
  // Every field, the GUID included.
  void AssignTo(zyl::TActiveRecord& target) const override;
  // IdTamanho, IdProduto, Descricao, QtdePedacos, QtdeSabores: what editing screens show.
  const zyl::TRecordFields& FieldTable() const override;

private:
  void Gravar(bool inserir);
  void CriarProduto();
};

// The sizes of a category. Sizes marked for deletion stay in the list until the category is saved.
class TTamanhosPizza : public zyl::TActiveCollectionOf<TTamanhoPizza> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // A size of the list changed (its DoChange).
  std::function<void(TTamanhoPizza&)> OnAlterado;
  // A size left the list or was marked for deletion; called before a removed size is freed.
  std::function<void(TTamanhoPizza&)> OnRemovido;

  // Appends the size, attaches OnAlterado to it and calls OnAdd.
  int Add(std::unique_ptr<zyl::TActiveRecord> record) override;
  // A size never saved is removed and freed; a saved one used by flavours raises ZylException "Tamanho não
  // poder ser removido pois possui relação com sabores!" and stays; any other saved one is marked for deletion.
  void Remover(TTamanhoPizza& tamanho);
  int QtdeMarcadosExclusao() const;
  // The sizes of a category (TMRDTamanhoModelo), by id. SaveToDataSet gives editing screens one row per size
  // with its InstanceRef.
  void CarregarDaCategoria(int32_t idSubGrupo);
};

}  // namespace mardo
