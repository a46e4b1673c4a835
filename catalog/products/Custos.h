#pragma once

// The cost set of one product row (factory, invoice and replacement cost, each current, previous and
// their averages, kept in columns of TEstProduto) and the formulas that turn a cost and the loads on the
// sale price into a price. The formulas cut their results to five decimals instead of rounding them.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>

namespace vexa {

// x cut to at most `decimais` decimals, the way the price formation has always done it: the shortest
// decimal text of x is cut to its first 10 characters; when that holds a decimal point the number becomes
// its integer part with at most `decimais` of the decimals that follow, otherwise x stays (so a number of
// more than 10 significant characters keeps fewer decimals, and one written with an exponent is left as it
// is).
double TruncarDecimais(double x, int decimais);

// cost + price x tax load % / 100, cut to 5 decimals.
double CalcularCustoComCargaTributaria(double cargaTributaria, double preco, double custo);
// That, plus price x operational load % / 100, cut to 5 decimals.
double CalcularCustoComCargas(double cargaTributaria, double cargaOperacional, double preco, double custo);
// cost / (1 - (tax load % + operational load % + margin %) / 100), cut to 5 decimals; 0 when the three
// reach 100.
double CalcularPrecoPorMarkupDivisor(double cargaTributaria, double cargaOperacional, double margem, double custo);

struct TCusto {
  double Atual = 0;
  double Anterior = 0;
  double MedioAtual = 0;
  double MedioAnterior = 0;
  void Limpar() { *this = TCusto{}; }
  bool operator==(const TCusto&) const = default;
};

// Eight cost figures handed around as one value.
struct TCustoProduto {
  double FabricaAtual = 0;
  double FabricaMedio = 0;
  double NotaAtual = 0;
  double NotaMedio = 0;
  double ReposicaoAtual = 0;
  double ReposicaoMedio = 0;
  double CustoTerceiros = 0;
  double CustoMedioTerceiros = 0;
};

class TCustos : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdProduto = 0;
  // Quantity of the sale unit the costs refer to: the sale unit's quantity for the product's own row, the
  // packaging's quantity for a packaging row.
  double Fator = 1;
  TCusto Fabrica;
  TCusto Nota;
  TCusto Reposicao;
  // Changed since loading: the product then writes a price-history row.
  bool Modificado = false;

  // The twelve cost columns of the row; a missing row leaves the costs as they are.
  void Load(int64_t idProduto) override;
  // Reads the twelve columns the dataset has (a product row carries them).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Writes the twelve columns of the row IdProduto.
  bool Save() override;
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProduto"; }
  // Id, factor and the three costs.
  void AssignTo(zyl::TActiveRecord& target) const override;
};

}  // namespace vexa
