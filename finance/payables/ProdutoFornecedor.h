#pragma once

// A supplier's own code for a product of the catalogue (TEstProdutoFornecedor), with the supplier's tax data,
// and the search for the catalogue product of a supplier's invoice item.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>

namespace vexa {

// What the search reads of an invoice item.
struct TItemNotaFornecedor {
  std::string Codigo;     // the supplier's product code
  std::string CodBarras;  // the item's bar code
};

// How an invoice item is matched to a product.
enum class TModoLocalizacaoProduto : uint8_t {
  mlTodos = 0,              // supplier code, then manufacturer code, then bar code
  mlCodigoFornecedor = 1,
  mlCodigoFabricante = 2,
  mlCodigoBarras = 3,
};

class TProdutoFornecedor : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdProduto = 0;
  int32_t IdFornecedor = 0;
  std::string Codigo;
  double QtdeEmbalagem = 1;
  int32_t IdGrupoIcms = 0;
  std::string CodNCM;
  std::string CodCEST;
  double IcmsPropriopRedBC = 0;
  double IcmsPropriopICMS = 0;
  bool IcmsSubDevidoManual = false;
  double IcmsSubDevidopRedBC = 0;
  double IcmsSubDevidopMVA = 0;
  double IcmsSubDevidopICMS = 0;
  double Med_vPMC = 0;
  std::string Med_cProdANVISA;

  // Only with a product, a supplier and a code: the supplier's rows of that code are replaced by this one.
  bool Save() override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoFornecedor"; }

  // Whether an active product matches the item by the mode (any other mode: none). On success IdProduto is
  // the product's, and a match by supplier code loads the whole link row. An empty code or bar code finds
  // nothing by it.
  bool LocalizarProdutoDoXML(int modo, int32_t idFornecedor, const TItemNotaFornecedor& item);

private:
  bool PorCodigoFornecedor(int32_t idFornecedor, const std::string& codigo);
  bool PorCodigoFabricante(int32_t idFornecedor, const std::string& codigo);
  bool PorCodigoBarras(const std::string& codBarras);
};

}  // namespace vexa
