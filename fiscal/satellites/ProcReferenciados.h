#pragma once

// The process references of a document's additional information (procRef), kept in TNFEProcReferenciado.

#include "platform/nfe/NFe.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

struct TDFeProcReferenciado {
  int32_t Sequencia = 0;
  std::string Campo;       // the process number (nProc)
  int32_t OrigemProc = 0;  // the process origin (indProc)
};

class TProcReferenciados {
public:
  // Appends it numbered as the new count.
  void Add(TDFeProcReferenciado referencia);
  const TDFeProcReferenciado& GetItem(size_t indice) const { return itens_.at(indice); }
  size_t GetCount() const { return itens_.size(); }
  void Remover(size_t indice);
  void CopiarDe(const TProcReferenciados& outra);
  // The document's rows of the session's company, renumbered 1..n.
  void Carregar(int32_t idNota);
  // Replaces the document's rows with the list, so a removed reference does not come back.
  void Gravar(int32_t idNota);
  void MontarProcRef(std::vector<nfe::TProcRef>& procRef) const;

private:
  std::vector<TDFeProcReferenciado> itens_;
};

}  // namespace vexa
