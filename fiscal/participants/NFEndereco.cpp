/*
 * Puts document rules on a plain address. Each text passes through TextoDFe before it reaches a
 * document, and the three territories are read from the owned city record. When a document's city
 * has no stored row, DefinirTerritorios fills that city record in memory.
 */
#include "fiscal/participants/NFEndereco.h"

#include "foundation/util/Strings.h"

namespace vexa {

std::string TextoDFe(const std::string& texto, size_t tamanho) {
  // Without accents the text is one byte a character, so the cut never splits one.
  return zyl::Trim(zyl::RemoveAccents(texto).substr(0, tamanho));
}

std::string TNFEndereco::GetEndereco() const {
  return TextoDFe(Endereco);
}

std::string TNFEndereco::GetComplemento() const {
  return TextoDFe(Complemento);
}

std::string TNFEndereco::GetBairro() const {
  const std::string bairro = TextoDFe(Bairro);
  return bairro.empty() ? "CENTRO" : bairro;
}

std::string TNFEndereco::GetTelefone() const {
  return zyl::OnlyDigits(Telefone);
}

int32_t TNFEndereco::iCEP() const {
  // A postcode "12345-678" keeps the digits "12345678" and gives 12345678; with no digits
  // OnlyDigits yields an empty string and StrToIntDef falls back to 0.
  return zyl::StrToIntDef(zyl::OnlyDigits(GetCEP()), 0);
}

TTerritorio TNFEndereco::Municipio() const {
  return TerritorioDaCidade(GetCidade());
}

TTerritorio TNFEndereco::Estado() const {
  return TerritorioDoEstado(GetCidade().GetEstado());
}

TTerritorio TNFEndereco::Pais() const {
  return TerritorioDoPais(GetCidade().GetEstado().GetPais());
}

void TNFEndereco::DefinirTerritorios(const TTerritorio& municipio, const std::string& uf, const TTerritorio& pais) {
  DefinirIdCidade(0);  // no stored city: nothing reloads over these values
  TCidade& cidade = GetCidade();
  cidade.Limpar();
  cidade.Nome = municipio.Nome;
  cidade.CodigoIBGE = municipio.Codigo;
  cidade.UF = uf;
  TUnidadeFederativa& estado = cidade.GetEstadoRecord();
  estado.UF = uf;
  estado.CodigoIBGE = 0;
  estado.Nome.clear();
  // Every entry of kUnidadesFederativas is scanned; an unknown UF keeps the code 0 and the empty
  // name set just above.
  for (const TUnidadeFederativaIBGE& unidade : kUnidadesFederativas)
    if (uf == unidade.UF) {
      estado.CodigoIBGE = unidade.CodigoIBGE;
      estado.Nome = unidade.Nome;
    }
  TPais& doEstado = estado.GetPaisRecord();
  doEstado.Codigo = pais.Codigo;
  doEstado.Nome = pais.Nome;
}

void TNFEndereco::AssignTo(TEndereco& target) const {
  TEndereco::AssignTo(target);
  // The self check stops a record from overwriting its own district, and the cast limits the
  // defaulted district to fiscal targets.
  if (&target != this && dynamic_cast<TNFEndereco*>(&target)) target.Bairro = GetBairro();
}

}  // namespace vexa
