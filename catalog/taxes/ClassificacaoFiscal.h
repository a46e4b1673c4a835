#pragma once

// The fiscal classification of an operation nature: which ICMS situation (CST or CSOSN) and CFOP an item
// gets for the seven facts of its operation (document model, kind of recipient, recipient's regime,
// destination, ICMS kind of the product's group, purpose of the product's group, reseller). It is held as
// the complete grid of every meaningful combination, 5,280 entries per nature, filled from the configured
// rows of TEstNaturezaTributacao of the current company.
//
// The regime tells entries apart only for company recipients: for individuals and foreigners one entry
// serves both regimes.

#include "catalog/parties/Pessoa.h"
#include "catalog/products/GrupoProduto.h"
#include "catalog/taxes/RegrasICMS.h"
#include "platform/nfe/Codes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// What an item asks the classification, in this order.
struct TChaveTributacao {
  nfe::TModeloDF ModeloDF = nfe::TModeloDF::moNFe;
  TTipoPessoa TipoPessoa = TTipoPessoa::tpJuridica;
  nfe::TRegTrib RegimeTributario = nfe::TRegTrib::RTRegimeNormal;
  nfe::TDestinoOperacao LocalDestinatario = nfe::TDestinoOperacao::doInterna;
  uint8_t TipoICMS = 0;                                         // the ICMS kind of the product's group, 0 to 14
  TFinalidadeGrupo IdGrupoTipo = TFinalidadeGrupo::Indefinida;  // the purpose of the product's group
  bool Revendedor = false;
};

// One entry of the grid.
class TNaturezaTributacao {
public:
  nfe::TRegTrib RegimeTributario = nfe::TRegTrib::RTRegimeNormal;
  nfe::TModeloDF ModeloDF = nfe::TModeloDF::moNFe;
  TTipoPessoa TipoPessoa = TTipoPessoa::tpJuridica;
  nfe::TDestinoOperacao LocalDestinatario = nfe::TDestinoOperacao::doInterna;
  TFinalidadeGrupo IdGrupoTipo = TFinalidadeGrupo::Indefinida;
  bool Revendedor = false;
  TIcmsRec Icms;     // the ICMS kind and the configured CST or CSOSN (empty when not configured)
  std::string CFOP;  // at most 4 characters; empty when not configured

  // The entry's facts as a lookup key.
  TChaveTributacao Chave() const;
  // Both a CST (or CSOSN) and a CFOP are configured: only such entries are stored.
  bool Configurada() const { return !Icms.CST.empty() && !CFOP.empty(); }
};

// Model, kind of recipient, destination, group purpose, reseller and ICMS kind are equal, and for a company
// recipient the regime too; the CST and CFOP do not count.
bool Equivalentes(const TChaveTributacao& a, const TChaveTributacao& b);

// A list of entries without two equivalent ones, indexed by their facts. An entry's facts must not change
// while the list holds it; an Add may move the entries, so pointers into the list hold until the next Add.
class TClassificacoesICMS {
public:
  // Appends the entry and returns its index; an entry equivalent to one held is dropped and gives -1.
  int Add(TNaturezaTributacao entrada);
  // The entry equivalent to the key, or null.
  const TNaturezaTributacao* Localizar(const TChaveTributacao& chave) const;
  TNaturezaTributacao* Localizar(const TChaveTributacao& chave);
  void Reserve(size_t quantidade) { entradas_.reserve(quantidade); }
  void Clear();
  int Count() const { return static_cast<int>(entradas_.size()); }
  TNaturezaTributacao& GetItem(int index) { return entradas_.at(static_cast<size_t>(index)); }
  const TNaturezaTributacao& GetItem(int index) const { return entradas_.at(static_cast<size_t>(index)); }

  auto begin() const { return entradas_.begin(); }
  auto end() const { return entradas_.end(); }

private:
  int Posicao(const TChaveTributacao& chave) const;

  std::vector<TNaturezaTributacao> entradas_;
  // The position of the entry of each combination of facts within their ranges (-1: none), and the
  // positions of the entries whose facts fall outside them.
  std::vector<int32_t> porCombinacao_;
  std::vector<int32_t> foraDasFaixas_;
};

// The classification of one nature in the current company.
class TClassificacaoFiscal {
public:
  int32_t IdNatureza = 0;
  TClassificacoesICMS Classificacoes;

  // Nothing for 0 or the id held. Otherwise takes the id, reads its rows of the current company (of
  // equivalent rows the first wins; rows outside the grid are dropped) and rebuilds the grid from them. A
  // row whose regime or model text is unknown raises nfe::ConversionError.
  void Carregar(int32_t idNatureza);
  // Replaces the stored rows of the nature in the current company by the configured entries, in grid order.
  void Salvar();
  // The entry for the key; nothing for the purposes 9 and 10 (goods and services of third parties).
  const TNaturezaTributacao* Localizar(const TChaveTributacao& chave) const;
  // The id and a copy of every entry.
  void Assign(const TClassificacaoFiscal& other);
};

// "Reg: <regime> Class: <purpose> ICMS: <ICMS kind> Pessoa: J|F DFe: <model> Dest: <destination> Revenda: S|N",
// with the enumeration names of regime, model and destination and the display names of purpose and ICMS kind.
std::string FormatarChaveTributacao(const TChaveTributacao& chave);

}  // namespace vexa
