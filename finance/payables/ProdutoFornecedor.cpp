/*
 * Links a supplier's product code to a product in TEstProdutoFornecedor and finds the product for
 * an item that carries a code and a barcode. Save drops any row holding the same supplier and
 * code, then writes the link with its tax and medicine fields; LoadFromDataSet reads one back. The
 * lookups try the supplier's code on the link, the manufacturer code on the product, or the
 * barcode. Only PorCodigoFornecedor loads a whole link; the other two set just IdProduto.
 * LocalizarProdutoDoXML chooses which lookups run from a mode.
 */
#include "finance/payables/ProdutoFornecedor.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// Matches on supplier and code whatever the product, so moving a code to another product leaves
// only the new link.
constexpr char kExcluirCodigo[] =
    "DELETE FROM TEstProdutoFornecedor WHERE IdFornecedor = :IdFornecedor AND Codigo = :Codigo";
// MATCHING on the three key columns makes a repeated save an update rather than a second row.
constexpr char kGravar[] =
    "UPDATE OR INSERT INTO TEstProdutoFornecedor (IdProduto, IdFornecedor, Codigo, QtdeEmbalagem, IdGrupoIcms, "
    "CodNCM, CodCEST, IcmsPropriopRedBC, IcmsPropriopICMS, IcmsSubDevidoManual, IcmsSubDevidopRedBC, "
    "IcmsSubDevidopMVA, IcmsSubDevidopICMS, Med_vPMC, Med_cProdANVISA) VALUES (:IdProduto, :IdFornecedor, :Codigo, "
    ":QtdeEmbalagem, :IdGrupoIcms, :CodNCM, :CodCEST, :IcmsPropriopRedBC, :IcmsPropriopICMS, :IcmsSubDevidoManual, "
    ":IcmsSubDevidopRedBC, :IcmsSubDevidopMVA, :IcmsSubDevidopICMS, :Med_vPMC, :Med_cProdANVISA) MATCHING "
    "(IdProduto, IdFornecedor, Codigo)";
// The texts are cast wider than their columns: a longer code finds nothing instead of failing.
constexpr char kPorCodigoFornecedor[] =
    "SELECT FIRST 1 Pf.* FROM TEstProdutoFornecedor Pf JOIN TEstProduto Pro ON Pro.IdProduto = Pf.IdProduto WHERE "
    "Pf.IdFornecedor = :IdFornecedor AND Pf.Codigo = CAST(:Codigo AS VARCHAR(200)) AND Pro.Ativo = 'S'";
// The manufacturer code sits on the product row itself, still filtered by supplier and active
// products.
constexpr char kPorCodigoFabricante[] =
    "SELECT FIRST 1 IdProduto FROM TEstProduto WHERE IdFornecedor = :IdFornecedor AND CodFabricante = "
    "CAST(:Codigo AS VARCHAR(200)) AND Ativo = 'S'";
// The barcode is searched over all active products, with no supplier filter.
constexpr char kPorCodigoBarras[] =
    "SELECT FIRST 1 IdProduto FROM TEstProduto WHERE CodBarras = CAST(:CodBarras AS VARCHAR(200)) AND Ativo = 'S'";

}  // namespace

// Returns false with nothing written when the product, supplier or code is missing. Delete and
// write run in that order on the same query.
bool TProdutoFornecedor::Save() {
  if (IdProduto <= 0 || IdFornecedor <= 0 || Codigo.empty()) return false;
  zyl::IQuery& query = GetQuery();
  zyl::ExecutarComValores(query, kExcluirCodigo,
                          {{"IdFornecedor", zyl::Variant(IdFornecedor)}, {"Codigo", zyl::Variant(Codigo)}});
  // The tax group goes through ReferenciaOuNulo and the optional texts through TextoOuNulo; the
  // flag is written as S or N.
  zyl::ExecutarComValores(query, kGravar,
                          {{"IdProduto", zyl::Variant(IdProduto)},
                           {"IdFornecedor", zyl::Variant(IdFornecedor)},
                           {"Codigo", zyl::Variant(Codigo)},
                           {"QtdeEmbalagem", zyl::Variant(QtdeEmbalagem)},
                           {"IdGrupoIcms", zyl::ReferenciaOuNulo(IdGrupoIcms)},
                           {"CodNCM", zyl::TextoOuNulo(CodNCM)},
                           {"CodCEST", zyl::TextoOuNulo(CodCEST)},
                           {"IcmsPropriopRedBC", zyl::Variant(IcmsPropriopRedBC)},
                           {"IcmsPropriopICMS", zyl::Variant(IcmsPropriopICMS)},
                           {"IcmsSubDevidoManual", zyl::Variant(zyl::BoolToSN(IcmsSubDevidoManual))},
                           {"IcmsSubDevidopRedBC", zyl::Variant(IcmsSubDevidopRedBC)},
                           {"IcmsSubDevidopMVA", zyl::Variant(IcmsSubDevidopMVA)},
                           {"IcmsSubDevidopICMS", zyl::Variant(IcmsSubDevidopICMS)},
                           {"Med_vPMC", zyl::Variant(Med_vPMC)},
                           {"Med_cProdANVISA", zyl::TextoOuNulo(Med_cProdANVISA)}});
  State = StatePersisted;
  return true;
}

void TProdutoFornecedor::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdProduto = InteiroCampo(dataSet, "IdProduto");
  IdFornecedor = InteiroCampo(dataSet, "IdFornecedor");
  Codigo = TextoCampo(dataSet, "Codigo");
  QtdeEmbalagem = RealCampo(dataSet, "QtdeEmbalagem", 1);
  IdGrupoIcms = InteiroCampo(dataSet, "IdGrupoIcms");
  CodNCM = TextoCampo(dataSet, "CodNCM");
  CodCEST = TextoCampo(dataSet, "CodCEST");
  IcmsPropriopRedBC = RealCampo(dataSet, "IcmsPropriopRedBC");
  IcmsPropriopICMS = RealCampo(dataSet, "IcmsPropriopICMS");
  IcmsSubDevidoManual = FlagCampo(dataSet, "IcmsSubDevidoManual", false);
  IcmsSubDevidopRedBC = RealCampo(dataSet, "IcmsSubDevidopRedBC");
  IcmsSubDevidopMVA = RealCampo(dataSet, "IcmsSubDevidopMVA");
  IcmsSubDevidopICMS = RealCampo(dataSet, "IcmsSubDevidopICMS");
  Med_vPMC = RealCampo(dataSet, "Med_vPMC");
  Med_cProdANVISA = TextoCampo(dataSet, "Med_cProdANVISA");
  State = StatePersisted;
  MarkLoaded();
}

// The same three columns the write matches on.
zyl::TPrimaryKey TProdutoFornecedor::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdProduto", IdProduto, "IdFornecedor", IdFornecedor, "Codigo", Codigo});
}

// An empty code returns false without a query. On a miss the object keeps its fields; on a hit the
// whole link is loaded.
bool TProdutoFornecedor::PorCodigoFornecedor(int32_t idFornecedor, const std::string& codigo) {
  if (codigo.empty()) return false;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kPorCodigoFornecedor,
                       {{"IdFornecedor", zyl::Variant(idFornecedor)}, {"Codigo", zyl::Variant(codigo)}});
  if (query.Eof()) return false;
  LoadFromDataSet(query);
  return true;
}

// Only IdProduto is set on a hit; the other fields keep their previous values.
bool TProdutoFornecedor::PorCodigoFabricante(int32_t idFornecedor, const std::string& codigo) {
  if (codigo.empty()) return false;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kPorCodigoFabricante,
                       {{"IdFornecedor", zyl::Variant(idFornecedor)}, {"Codigo", zyl::Variant(codigo)}});
  if (query.Eof()) return false;
  IdProduto = query.FieldByName("IdProduto").AsInteger();
  return true;
}

bool TProdutoFornecedor::PorCodigoBarras(const std::string& codBarras) {
  if (codBarras.empty()) return false;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kPorCodigoBarras, {{"CodBarras", zyl::Variant(codBarras)}});
  if (query.Eof()) return false;
  IdProduto = query.FieldByName("IdProduto").AsInteger();
  return true;
}

// The code is trimmed and the barcode cut to digits, so "  123 " searches "123" and "789-1"
// searches "7891". mlTodos stops at the first lookup that finds a product; a mode outside the enum
// returns false.
bool TProdutoFornecedor::LocalizarProdutoDoXML(int modo, int32_t idFornecedor, const TItemNotaFornecedor& item) {
  const std::string codigo = zyl::Trim(item.Codigo);
  const std::string codBarras = zyl::OnlyDigits(item.CodBarras);
  switch (static_cast<TModoLocalizacaoProduto>(modo)) {
    case TModoLocalizacaoProduto::mlTodos:
      return PorCodigoFornecedor(idFornecedor, codigo) || PorCodigoFabricante(idFornecedor, codigo) ||
             PorCodigoBarras(codBarras);
    case TModoLocalizacaoProduto::mlCodigoFornecedor:
      return PorCodigoFornecedor(idFornecedor, codigo);
    case TModoLocalizacaoProduto::mlCodigoFabricante:
      return PorCodigoFabricante(idFornecedor, codigo);
    case TModoLocalizacaoProduto::mlCodigoBarras:
      return PorCodigoBarras(codBarras);
  }
  return false;
}

}  // namespace vexa
