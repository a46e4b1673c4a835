#pragma once

// An address as electronic fiscal documents take it: a plain address whose city gives the three
// territories of the document (municipality, state, country), and whose texts read in the form the
// document accepts.

#include "catalog/parties/Endereco.h"
#include "foundation/util/Strings.h"

#include <cstdint>
#include <string>

namespace vexa {

// Plain text of at most `tamanho` characters: accents removed, cut, trimmed.
std::string TextoDFe(const std::string& texto, size_t tamanho = 60);

class TNFEndereco : public TEndereco {
public:
  using TEndereco::TEndereco;

  // Street, complement and district cut to 60 characters, without accents and trimmed; an empty
  // district reads "CENTRO".
  std::string GetEndereco() const override;
  std::string GetComplemento() const override;
  std::string GetBairro() const override;
  std::string GetTelefone() const override;
  // The postcode's digits as a number; 0 when there are none.
  int32_t iCEP() const;

  // The territories come from the city, so assigning or taking over a city sets all three.
  TTerritorio Municipio() const;
  TTerritorio Estado() const;
  TTerritorio Pais() const;
  // Territories met in a document whose city is not stored: kept in the owned city, in memory only.
  void DefinirTerritorios(const TTerritorio& municipio, const std::string& uf, const TTerritorio& pais);

  // Into another fiscal address the district goes through GetBairro (an empty one arrives as "CENTRO");
  // a plain address copied in keeps its stored district.
  void AssignTo(TEndereco& target) const override;
  using TEndereco::AssignTo;
};

// The address fields every layout shares (NF-e, NFCom): street to state, postcode and telephone.
template <class E>
void MontarEnderecoDFe(const TNFEndereco& endereco, E& e) {
  e.xLgr = endereco.GetEndereco();
  e.nro = endereco.GetNumero();
  e.xCpl = endereco.GetComplemento();
  e.xBairro = endereco.GetBairro();
  const TTerritorio municipio = endereco.Municipio();
  e.cMun = municipio.Codigo;
  e.xMun = TextoDFe(municipio.Nome);
  e.UF = endereco.GetUF();
  e.CEP = endereco.iCEP();
  e.fone = zyl::OnlyDigits(endereco.GetTelefone());
}

}  // namespace vexa
