#pragma once

// Restaurant complements (extra cheese, no onion, a side) and complement groups, both rows of
// TMrdComplemento: a group is a row with grupo = 'S', a complement points to its group through idgrupo.
// Products, sub-groups and classes keep text lists of complement ids; TComplementosProduto turns such a
// list into records, a group coming with its complements.

#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// What a registered complement and an order item's complement both answer.
class IComplemento {
public:
  virtual ~IComplemento() = default;
  virtual std::string GetDescricao() const = 0;
  virtual void SetDescricao(const std::string& descricao) = 0;
  virtual double GetValor() const = 0;
  virtual void SetValor(double valor) = 0;
};

// The ids of a stored complement list ("1, 2, "), once each, in list order; blanks, empty items and
// anything that is not a number are skipped ("1,,x, 2" gives 1 and 2).
std::vector<int32_t> IdsDaListaDeComplementos(std::string_view lista);

class TComplementoProduto : public zyl::TActiveRecord, public IComplemento {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdComplemento = 0;  // 0 while new
  std::string Descricao;
  zyl::Currency Valor;
  bool Ativo = true;
  // The group of the complement (0: none); set by the group that saves it.
  int32_t IdGrupo() const { return idGrupo_; }

  // A complement read from the dataset's current row.
  static std::unique_ptr<TComplementoProduto> CreateDoRegistro(zyl::IDataSet& registro);

  // Nothing for id 0; otherwise the row, or ERecordNotFound "Complemento não encontrado! (Id: <id>)".
  void Load(int64_t id) override;
  // IdComplemento, Descricao, Ativo ("S"), Valor (0 when NULL) and IdGrupo (kept when NULL).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Id 0: insert under MAX + 1 with IdUsuario; otherwise update. Then TComplementoAtualizado (0 inserted,
  // 1 updated).
  bool Save() override;
  // Deletes the row, then TComplementoAtualizado (3). Nothing for id 0.
  void Delete() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TMrdComplemento"; }
  void AssignTo(zyl::TActiveRecord& target) const override;

  // IComplemento
  std::string GetDescricao() const override { return Descricao; }
  void SetDescricao(const std::string& descricao) override { Descricao = descricao; }
  double GetValor() const override { return Valor.ToDouble(); }
  void SetValor(double valor) override { Valor = zyl::Currency::FromDouble(valor); }

protected:
  // Writes the row with the key, the user on insert, and the columns of the kind; answers the state of the
  // change (0 inserted, 1 updated). A failed insert leaves the id at 0.
  uint8_t Escrever(const std::function<void(zyl::IQueryBuilder&)>& colunas);

  int32_t idGrupo_ = 0;

  friend class TGrupoComplemento;
};

// A group of complements with the rules on how many of them an item takes; the order side applies them.
class TGrupoComplemento : public TComplementoProduto {
public:
  using TComplementoProduto::TComplementoProduto;

  bool Obrigatorio = false;
  int32_t QtdeMinima = 0;
  int32_t QtdeMaxima = 0;
  std::vector<std::unique_ptr<TComplementoProduto>> Itens;
  // Complements to delete at the next save.
  std::vector<std::unique_ptr<TComplementoProduto>> Removidos;

  // The group of the dataset's current row, with its complements read from the database.
  static std::unique_ptr<TGrupoComplemento> CreateDoRegistro(zyl::IDataSet& registro);

  // The group's row and its complements; none raises ERecordNotFound "Grupo de Complemento não encontrado!
  // (Id: <id>)".
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Writes the group's row, deletes Removidos, writes Itens under the group's id, then
  // TGrupoComplementoAtualizado (0 inserted, 1 updated).
  bool Save() override;
  // Deletes the group's complements and the group, then TGrupoComplementoAtualizado (3).
  void Delete() override;
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  friend class TComplementosProduto;
  // The group of the dataset's current row, its complements still to be read.
  static std::unique_ptr<TGrupoComplemento> CreateSemItens(zyl::IDataSet& registro);
  void CarregarItens();
};

// The complements of a product, sub-group or class, built from its stored id list.
class TComplementosProduto : public zyl::TActiveCollectionOf<TComplementoProduto> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  static std::unique_ptr<TComplementosProduto> Create(std::string_view ids);

  // Replaces the items by the complements of the list, in list order; a group comes with its complements
  // (which are items of their own only when the list names them). Ids are bound, never written into the
  // statement; a list without ids runs no statement.
  void Carregar(std::string_view ids);
  // Each collection loaded with its list as Carregar would, reading every complement and every group's
  // complements once for all the lists: one statement per kind for every 16 ids. Each collection gets
  // records of its own.
  static void CarregarVarias(std::span<TComplementosProduto* const> colecoes, std::span<const std::string> listas);
  // Every item's id followed by ", " ("1, 2, "): what owners store in IdsComplementos.
  std::string IdsTexto() const;
  // Saves every item that has no id yet.
  void SalvarNovos();
  // Copies of the other's items, groups as groups.
  void Assign(const zyl::TActiveCollection* other) override;
  // A client dataset is recreated with idcomplemento, idgrupo, descricao (32), ativo (1) and valor; then
  // one row per item.
  void SaveToDataSet(zyl::IEditableDataSet& dataSet) override;
  void SaveItemToDataSet(zyl::IDataSet& dataSet, const zyl::TActiveRecord& record) override;
};

class TComplementoAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TComplementoAtualizado, zyl::TEvent)
public:
  TComplementoAtualizado(int32_t id, uint8_t estado) : IdComplemento(id), Estado(estado) {}
  int32_t IdComplemento;
  uint8_t Estado;  // 0 inserted, 1 updated, 3 deleted
};

class TGrupoComplementoAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TGrupoComplementoAtualizado, zyl::TEvent)
public:
  TGrupoComplementoAtualizado(int32_t id, uint8_t estado) : IdComplemento(id), Estado(estado) {}
  int32_t IdComplemento;
  uint8_t Estado;  // 0 inserted, 1 updated, 3 deleted
};

}  // namespace vexa
