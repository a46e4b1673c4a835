#pragma once

// A product class (TEstClasse): price adjustment and discount rules, commission rates with a grid per
// salesperson, the profit margin, an image number, the flag that offers it to the mobile app, and its own
// restaurant complements.

#include "catalog/products/ComplementoProduto.h"
#include "catalog/sales/GradeDeComissao.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TClasseProduto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdClasse = 0;
  std::string Descricao;
  bool Ajuste = false;  // a price adjustment applies
  zyl::Currency AjustePercentual;
  bool Desconto = false;  // a discount applies
  zyl::Currency DescontoPercentual;
  double MargemLucro = 0;  // percentage, read with four decimals
  bool Monitorado = false;
  bool Mobile = true;   // offered to the mobile app
  int32_t Imagem = -1;  // -1: no image
  bool ComissaoEspecial = false;
  double ComissaoVista = 0;
  double ComissaoPrazo = 0;
  int32_t IdClassePai = 0;      // 0: none
  std::string IdsComplementos;  // as stored

  // The commission grid, created on first use and loaded for the class.
  TGradeDeComissaoPorClasse& GradeComissao();
  bool TemGradeComissao() const { return grade_ != nullptr; }
  // The complements, created on first use from IdsComplementos.
  TComplementosProduto& Complementos();
  bool TemComplementos() const { return complementos_ != nullptr; }

  // Every field back to its default (Mobile on, no image, no parent); the grid and the complements freed.
  virtual void Limpar();
  // Nothing when the id is the one held; id 0 clears; otherwise the row, or ERecordNotFound
  // "Classe não encontrada! (ID: <id>)".
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Inside a TLeiturasCadastro scope, reads those classes together and keeps each, so that their loads read
  // nothing (an id without a row is left to its load, which raises); outside one, nothing.
  static void Antecipar(const std::vector<int32_t>& ids);
  // New: insert under MAX + 1 (retried when taken); loaded: update. IdsComplementos is written only when the
  // complements are held; the grid, when held, is saved under the class's id.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstClasse"; }
  // "003-PIZZAS"
  std::string ToString() const override;
  // Copies every field but the stored IdsComplementos, and the grid and the complements when held.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  void Gravar(zyl::TQueryBuilderKind kind);

  std::unique_ptr<TGradeDeComissaoPorClasse> grade_;
  std::unique_ptr<TComplementosProduto> complementos_;
};

}  // namespace vexa
