#pragma once

// A fuel's ANP data, kept beside its product in TEstProdutoComb and carried by a fuel item (comb group),
// with the three ad rem rates of monophasic ICMS.

#include "catalog/products/ParticularidadesProduto.h"
#include "platform/nfe/Item.h"

#include <string>
#include <vector>

namespace vexa {

// The origin list as stored: "indImport,cUFOrig,pOrig;" per entry. pOrig is written with "." whatever the
// display settings (a "," would collide with the separator).
std::string OrigCombParaTexto(const std::vector<nfe::TOrigComb>& origens);
// Fills the list from the stored text; a part that is not three values is skipped, except a pOrig written
// with a decimal comma by a display-settings program (four values), which is read as one number.
void TextoParaOrigComb(const std::string& texto, std::vector<nfe::TOrigComb>& origens);
void CopiarOrigComb(const std::vector<nfe::TOrigComb>& origem, std::vector<nfe::TOrigComb>& destino);

class TCombustivel : public TParticularidadesProduto {
public:
  explicit TCombustivel(IProduto& dono) : TParticularidadesProduto(dono) {}

  nfe::TComb Comb;
  double adRemICMSReten = 0;
  double adRemICMSRet = 0;
  double adRemICMS = 0;

  // The product's row of TEstProdutoComb, when there is one.
  void Load();
  // UPDATE OR INSERT of the product's row.
  void Save();

  void Carregar() override { Load(); }
  void Salvar() override { Save(); }
  // A document item's row (lower-case comb_ columns, with the consumption state).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  void AssignTo(TParticularidadesProduto& destino) const override;
};

}  // namespace vexa
