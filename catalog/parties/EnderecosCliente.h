#pragma once

// A customer's addresses (TRecClienteEndereco): the main address (kind 1), owned apart, and the further
// addresses as the collection's items.

#include "catalog/parties/Endereco.h"
#include "foundation/data/ActiveCollection.h"

#include <cstdint>
#include <memory>

namespace vexa {

class TEnderecosCliente : public zyl::TActiveCollectionOf<TEndereco> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // The customer the list was read for; 0 while none.
  int32_t IdCliente = 0;

  // Creates the main address.
  void Initialize() override;

  TEndereco& Principal() const { return *principal_; }

  // An address of kind 1 is copied into the main address and freed (answer -1); others are appended.
  int Add(std::unique_ptr<zyl::TActiveRecord> record) override;
  // The further addresses emptied, the main address reset and the customer forgotten.
  void Esvaziar();
  // Esvaziar, then the customer's rows: kind 1 into the main address, the others appended.
  void Carregar(int32_t idCliente);
  // A display row: Instancia (the address), Endereco, Complemento, Bairro ("<district> / <city>-<UF>") and
  // CEP masked.
  void SaveItemToDataSet(zyl::IDataSet& dataSet, const zyl::TActiveRecord& record) override;
  // The other list's further addresses, main address and customer id.
  void Assign(const zyl::TActiveCollection* other) override;

private:
  std::unique_ptr<TEndereco> principal_;
};

}  // namespace vexa
