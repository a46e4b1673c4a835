/*
 * Keeps a customer's addresses: a kind 1 address goes into the separately owned main address, and
 * every other kind becomes an item. Carregar reads all rows in id order, Add redirects kind 1
 * records, and Assign copies both parts. The main address is created in Initialize and must exist
 * before the other methods run.
 */
#include "catalog/parties/EnderecosCliente.h"

#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// In the order they were written, so the list reads back as it was saved.
constexpr char kSelectEnderecos[] =
    "SELECT * FROM TRecClienteEndereco LEFT JOIN TGerCidade USING (IdCidade) WHERE IdCliente = :IdCliente ORDER BY "
    "IdEndereco";

}  // namespace

void TEnderecosCliente::Initialize() {
  principal_ = zyl::NewRecord<TEndereco>();
  principal_->Tipo = TEndereco::kTipoPrincipal;
}

int TEnderecosCliente::Add(std::unique_ptr<zyl::TActiveRecord> record) {
  auto* endereco = dynamic_cast<TEndereco*>(record.get());
  if (endereco && endereco->Tipo == TEndereco::kTipoPrincipal) {
    endereco->AssignTo(*principal_);
    // The record is freed when its unique_ptr leaves scope; -1 tells the caller there is no item
    // index.
    return -1;
  }
  return TActiveCollectionOf::Add(std::move(record));
}

void TEnderecosCliente::Esvaziar() {
  Clear();
  principal_->Limpar();
  IdCliente = 0;
}

void TEnderecosCliente::Carregar(int32_t idCliente) {
  Esvaziar();
  IdCliente = idCliente;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectEnderecos, {{"IdCliente", idCliente}});
  for (; !query.Eof(); query.Next()) {
    const auto tipo = static_cast<uint8_t>(query.FieldByName("Tipo").AsInteger());
    if (tipo == TEndereco::kTipoPrincipal) {
      // Reset first, so fields missing from this row keep no values from an earlier main row; Novo
      // is cleared after Limpar sets it.
      principal_->Limpar();
      principal_->Novo = false;
      principal_->Tipo = tipo;
      principal_->LoadFromDataSet(query);
      continue;
    }
    std::unique_ptr<TEndereco> endereco = zyl::NewRecord<TEndereco>();
    endereco->Limpar();
    endereco->Novo = false;
    endereco->Tipo = tipo;
    endereco->LoadFromDataSet(query);
    Add(std::move(endereco));
  }
}

void TEnderecosCliente::SaveItemToDataSet(zyl::IDataSet& dataSet, const zyl::TActiveRecord& record) {
  const auto& endereco = static_cast<const TEndereco&>(record);
  const TCidade& cidade = endereco.GetCidade();
  // Instancia holds the address object's own memory address as a number.
  dataSet.SetFieldValue("Instancia", zyl::Variant(static_cast<long long>(reinterpret_cast<intptr_t>(&endereco))));
  dataSet.SetFieldValue("Endereco", zyl::Variant(endereco.Endereco));
  dataSet.SetFieldValue("Complemento", zyl::Variant(endereco.Complemento));
  dataSet.SetFieldValue("Bairro", zyl::Variant(endereco.Bairro + " / " + cidade.Nome + "-" + cidade.UF));
  const std::string cep = endereco.GetCEP();
  // A postcode without digits shows as empty instead of a masked blank.
  dataSet.SetFieldValue("CEP", zyl::Variant(zyl::OnlyDigits(cep).empty() ? std::string() : zyl::FormatCep(cep)));
}

void TEnderecosCliente::Assign(const zyl::TActiveCollection* other) {
  TActiveCollectionOf::Assign(other);
  const auto* outra = dynamic_cast<const TEnderecosCliente*>(other);
  if (!outra || outra == this) return;
  outra->principal_->AssignTo(*principal_);
  IdCliente = outra->IdCliente;
}

}  // namespace vexa
