/*
 * Loads, saves and copies a product's fuel data, kept as one TEstProdutoComb row per product and
 * matched by IdProduto. Load queries that row for Dono's product; LoadFromDataSet reads the same
 * data from a dataset that is already open, using lower-case column names; Save writes the data
 * with update-or-insert. The origins list is stored as text: OrigCombParaTexto writes each origin
 * as "indImport,cUFOrig,pOrig;", and TextoParaOrigComb reads that text back, skipping any entry it
 * cannot parse.
 */
#include "fiscal/items/Combustivel.h"

#include "catalog/Campos.h"
#include "catalog/products/InterfacesProduto.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

constexpr char kSelectComb[] = "SELECT * FROM TEstProdutoComb WHERE IdProduto = :IdProduto";
constexpr char kGravarComb[] =
    "UPDATE OR INSERT INTO TEstProdutoComb (IdProduto, Comb_CodANP, Comb_descANP, Comb_pGLP, Comb_pGNn, Comb_pGNi, "
    "Comb_vPart, Comb_pBio, Comb_Orig, Comb_adRemICMSReten, Comb_adRemICMSRet, Comb_adRemICMS) VALUES (:IdProduto, "
    ":CodANP, :descANP, :pGLP, :pGNn, :pGNi, :vPart, :pBio, :Orig, :adRemICMSReten, :adRemICMSRet, :adRemICMS) "
    "MATCHING (IdProduto)";

// The shares and the starting price are kept with four decimals.
double Quatro(double valor) {
  // A round trip through Currency rounds the value to the precision Currency keeps.
  return zyl::Currency::FromDouble(valor).ToDouble();
}

double MoedaDe(zyl::IDataSet& dataSet, const std::string& nome) {
  return MoedaCampo(dataSet, nome).ToDouble();
}

// A number written with "." or ",".
bool LerNumero(std::string texto, double& valor) {
  // Commas become points, so either decimal separator parses.
  std::replace(texto.begin(), texto.end(), ',', '.');
  return zyl::TryStrToFloat(zyl::Trim(texto), valor);
}

bool LerInteiro(const std::string& texto, int32_t& valor) {
  double numero = 0;
  // Rejects text that is not a number or has a fraction: "2" and "2.0" give 2, while "2.5" fails
  // and leaves valor unchanged.
  if (!zyl::TryStrToFloat(zyl::Trim(texto), numero) || numero != static_cast<int32_t>(numero)) return false;
  valor = static_cast<int32_t>(numero);
  return true;
}

}  // namespace

std::string OrigCombParaTexto(const std::vector<nfe::TOrigComb>& origens) {
  std::string texto;
  // If FloatToStr writes pOrig with a decimal comma, the entry has four fields, and
  // TextoParaOrigComb joins the last two back together.
  for (const nfe::TOrigComb& origem : origens)
    texto += zyl::Format("%d,%d,%s;", origem.indImport, origem.cUFOrig, zyl::FloatToStr(origem.pOrig));
  return texto;
}

void TextoParaOrigComb(const std::string& texto, std::vector<nfe::TOrigComb>& origens) {
  // The list is cleared first, so empty or unreadable text leaves it empty.
  origens.clear();
  for (const std::string& parte : zyl::Split(texto, ';')) {
    std::vector<std::string> valores = zyl::Split(parte, ',');
    // Example: "1,35,12,5" splits into four fields and becomes "1", "35", "12.5"; "1,35,12.5"
    // already has three.
    if (valores.size() == 4) valores = {valores[0], valores[1], valores[2] + "." + valores[3]};
    if (valores.size() != 3) continue;
    nfe::TOrigComb origem;
    // An entry with any bad field is dropped as a whole, and the other entries still load.
    if (!LerInteiro(valores[0], origem.indImport) || !LerInteiro(valores[1], origem.cUFOrig) ||
        !LerNumero(valores[2], origem.pOrig))
      continue;
    origens.push_back(origem);
  }
}

void CopiarOrigComb(const std::vector<nfe::TOrigComb>& origem, std::vector<nfe::TOrigComb>& destino) {
  destino = origem;
}

void TCombustivel::Load() {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectComb, {{"IdProduto", zyl::Variant(Dono().GetIdProduto())}});
  // With no row, every field keeps what it held.
  if (query->Eof()) return;
  Comb.cProdANP = TextoCampo(*query, "Comb_CodANP");
  Comb.descANP = TextoCampo(*query, "Comb_descANP");
  Comb.pGLP = MoedaDe(*query, "Comb_pGLP");
  Comb.pGNn = MoedaDe(*query, "Comb_pGNn");
  Comb.pGNi = MoedaDe(*query, "Comb_pGNi");
  Comb.vPart = MoedaDe(*query, "Comb_vPart");
  Comb.pBio = MoedaDe(*query, "Comb_pBio");
  // This column holds the text form written by OrigCombParaTexto.
  TextoParaOrigComb(TextoCampo(*query, "Comb_Orig"), Comb.origComb);
  adRemICMSReten = RealCampo(*query, "Comb_adRemICMSReten");
  adRemICMSRet = RealCampo(*query, "Comb_adRemICMSRet");
  adRemICMS = RealCampo(*query, "Comb_adRemICMS");
}

void TCombustivel::Save() {
  zyl::IQueryPtr query = zyl::NewQuery();
  // MATCHING on IdProduto keeps one row per product, so a second save for the same product updates
  // that row.
  zyl::ExecutarComValores(*query, kGravarComb,
                          {{"IdProduto", zyl::Variant(Dono().GetIdProduto())},
                           {"CodANP", zyl::Variant(Comb.cProdANP)},
                           {"descANP", zyl::Variant(Comb.descANP)},
                           {"pGLP", zyl::Variant(Quatro(Comb.pGLP))},
                           {"pGNn", zyl::Variant(Quatro(Comb.pGNn))},
                           {"pGNi", zyl::Variant(Quatro(Comb.pGNi))},
                           {"vPart", zyl::Variant(Quatro(Comb.vPart))},
                           {"pBio", zyl::Variant(Quatro(Comb.pBio))},
                           {"Orig", zyl::Variant(OrigCombParaTexto(Comb.origComb))},
                           {"adRemICMSReten", zyl::Variant(adRemICMSReten)},
                           {"adRemICMSRet", zyl::Variant(adRemICMSRet)},
                           {"adRemICMS", zyl::Variant(adRemICMS)}});
}

void TCombustivel::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Comb.cProdANP = TextoCampo(dataSet, "comb_codanp");
  Comb.descANP = TextoCampo(dataSet, "comb_descanp");
  Comb.pGLP = MoedaDe(dataSet, "comb_pglp");
  Comb.pGNn = MoedaDe(dataSet, "comb_pgnn");
  Comb.pGNi = MoedaDe(dataSet, "comb_pgni");
  Comb.vPart = MoedaDe(dataSet, "comb_vpart");
  Comb.pBio = MoedaDe(dataSet, "comb_pbio");
  Comb.UFCons = TextoCampo(dataSet, "comb_ufcons");
  TextoParaOrigComb(TextoCampo(dataSet, "comb_orig"), Comb.origComb);
  adRemICMSReten = RealCampo(dataSet, "comb_adremicmsreten");
  adRemICMSRet = RealCampo(dataSet, "comb_adremicmsret");
  adRemICMS = RealCampo(dataSet, "comb_adremicms");
}

void TCombustivel::AssignTo(TParticularidadesProduto& destino) const {
  // When the destination is another kind of particularity, the cast yields null and nothing is
  // copied.
  auto* outro = dynamic_cast<TCombustivel*>(&destino);
  if (!outro) return;
  outro->adRemICMSReten = adRemICMSReten;
  outro->adRemICMSRet = adRemICMSRet;
  outro->adRemICMS = adRemICMS;
  outro->Comb = Comb;
  CopiarOrigComb(Comb.origComb, outro->Comb.origComb);
}

}  // namespace vexa
