#pragma once

// The additional information of a document (infAdic): the texts kept in the document's row, the
// taxpayer's and the tax office's observations (TNFEOBSContribuinte, TNFEOBSFisco) and the process
// references.

#include "fiscal/satellites/ProcReferenciados.h"
#include "foundation/data/Query.h"
#include "orders/ServicosFiscais.h"
#include "platform/nfe/NFe.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

struct TDFeObservacao {
  std::string Campo;
  std::string Texto;
  int32_t Sequencia = 0;
};

// Observations of one table, numbered 1..n by position.
class TDFeObservacoes {
public:
  explicit TDFeObservacoes(std::string tabela) : tabela_(std::move(tabela)) {}

  void Add(TDFeObservacao observacao);
  const TDFeObservacao& GetItem(size_t indice) const { return itens_.at(indice); }
  size_t GetCount() const { return itens_.size(); }
  void Remover(size_t indice);
  // Clears and adds copies, renumbered.
  void CopiarDe(const TDFeObservacoes& outra);
  // The document's rows of the session's company.
  void Carregar(int32_t idNota);
  // Replaces the document's rows with the list, so a removed observation does not come back.
  void Gravar(int32_t idNota);
  void Montar(std::vector<nfe::TObs>& obs) const;

private:
  std::string tabela_;
  std::vector<TDFeObservacao> itens_;
};

class TObservacoesContribuinte : public TDFeObservacoes {
public:
  TObservacoesContribuinte() : TDFeObservacoes("TNFEOBSContribuinte") {}
};

class TObservacoesFisco : public TDFeObservacoes {
public:
  TObservacoesFisco() : TDFeObservacoes("TNFEOBSFisco") {}
};

class TDFeInfoAdicionais {
public:
  explicit TDFeInfoAdicionais(const IDocumentoFiscal& documento) : documento_(&documento) {}

  std::string infAdFisco;
  std::string InfComplementarComposta;  // of the nature of operation and the rules
  std::string InfComplementar;          // the complete text
  TObservacoesContribuinte ObsContribuinte;
  TObservacoesFisco ObsFisco;
  TProcReferenciados ProcReferenciados;

  // The three texts from the document's row, then the lists by document id.
  void Carregar(zyl::IDataSet& linhaDocumento);
  void Gravar();
  void MontarObsCont(nfe::TInfAdic& infAdic) const { ObsContribuinte.Montar(infAdic.obsCont); }
  void MontarObsFisco(nfe::TInfAdic& infAdic) const { ObsFisco.Montar(infAdic.obsFisco); }
  void MontarProcRef(nfe::TInfAdic& infAdic) const { ProcReferenciados.MontarProcRef(infAdic.procRef); }
  void AssignTo(TDFeInfoAdicionais& destino) const;

private:
  const IDocumentoFiscal* documento_;
};

}  // namespace vexa
