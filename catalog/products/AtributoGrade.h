#pragma once

// Grid attributes (TEstAtributoGrade: size, colour) and their values (TEstAtributoGradeValor: M, Azul). Each
// variation of a grid product takes one value of each attribute (TEstProdutoGrade). An attribute that
// variations use keeps its name: only the letter case may change.

#include "foundation/data/ActiveCollection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// One value of an attribute.
class TAtributoValor : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdAtributoValor = 0;  // 0 while new
  int32_t IdAtributo = 0;
  std::string Descricao;

  // The row's columns; the value is persisted.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: insert under MAX + 1 (retried when taken); loaded: update; marked for deletion: delete.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstAtributoGradeValor"; }
  void AssignTo(zyl::TActiveRecord& target) const override;
};

class TAtributoValores : public zyl::TActiveCollectionOf<TAtributoValor> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // The attribute's values, by id.
  void Carregar(int32_t idAtributo);
  // A new value appended.
  TAtributoValor& Adicionar(const std::string& descricao);
};

class TAtributoGrade : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdAtributo = 0;  // 0 while new
  int32_t IdEmpresa = 0;   // the current company at creation
  std::string Descricao;
  bool Ativo = true;

  // Active, of the current company, without values.
  void Initialize() override;
  TAtributoValores& Valores() { return *valores_; }

  // The attribute with its values, or ERecordNotFound "Atributo de grade <id> não encontrado.".
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The products whose variations use the attribute, one "<id> - <description>" line each.
  std::string ProdutosUsando() const;
  // A loaded attribute that variations use may only change the case of its name; a rename raises ZylException
  // "Não é permitido renomear este atributo porque ele já está vinculado a produtos de grade.\r\n\r\n" and the
  // product lines. New: insert under MAX + 1 (retried when taken) with IdEmpresa; then every value takes the
  // attribute's id and is saved.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstAtributoGrade"; }

private:
  void VerificarRenomeacao();

  std::unique_ptr<TAtributoValores> valores_;
};

// The products whose grid rows meet the condition (program text over TEstProdutoGrade g), by description:
// one "<id> - <description>" line each, joined by line breaks.
std::string ProdutosComGrade(const std::string& condicao);

}  // namespace vexa
