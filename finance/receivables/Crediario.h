#pragma once

// A store-credit sale: the instalments a receipt takes on credit, written as one receivable document with
// one instalment row and one payment-form line per instalment under the receipt's register entry.

#include "finance/receivables/ParcelaReceber.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TCrediario : public zyl::TActiveCollectionOf<TParcelaReceber> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  int32_t IdTipo = 0;  // the default document type of receivables, read at creation
  int32_t IdDocumento = 0;
  int32_t IdPedido = 0;
  int32_t IdCliente = 0;
  int32_t IdRegistro = 0;
  std::string Documento;
  std::string Complemento;
  std::string Origem;

  void Initialize() override;
  // Appends the instalment numbered with the new count.
  void AdicionarParcela(std::unique_ptr<TParcelaReceber> parcela);
  TParcelaReceber& GetParcela(int indice) const { return GetItem(indice); }
  zyl::Currency ValorTotal() const;
  // Nothing for a total of 0 or less; else the document, then each instalment and its payment-form line.
  void Gravar();
  // The instalments and the header fields.
  void Assign(const zyl::TActiveCollection* outro) override;
};

}  // namespace vexa
