#pragma once

// The documents a document refers to (NFref): an NF-e, a CT-e, a paper invoice or a rural producer's
// invoice, kept in TNFEDocumentoReferenciado.

#include "platform/nfe/NFe.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Kind 1..4: "NF-e", "CT-e", "Nota Avulsa", "Nota do Produtor" (index = kind - 1).
extern const std::array<std::string_view, 4> NomesTipoDocumentoReferenciado;

class TDFeDocumentosReferenciados {
public:
  std::vector<nfe::TNFRef> Itens;

  void AdicionarNFe(const std::string& chave);
  void AdicionarCTe(const std::string& chave);
  void AdicionarNF(const std::string& AAMM, const std::string& CNPJ, int32_t cUF, int32_t nNF, int32_t serie,
                   const std::string& modelo);
  void AdicionarNFP(int32_t serie, int32_t nNF, const std::string& modelo, const std::string& IE,
                    const std::string& CNPJCPF, const std::string& AAMM, int32_t cUF);
  // 1 with an NF-e key, else 2 with a CT-e key, else 4 when the producer's group has an IE, else 3.
  static int32_t TipoDocumento(const nfe::TNFRef& item);
  // The document's rows of the session's company.
  void Carregar(int32_t idNota);
  // Replaces the document's rows with the list.
  void Gravar(int32_t idNota);
  void Excluir(int32_t idNota);
  // The component's list cleared and filled with copies.
  void MontarReferencias(std::vector<nfe::TNFRef>& NFref) const { NFref = Itens; }
};

}  // namespace vexa
