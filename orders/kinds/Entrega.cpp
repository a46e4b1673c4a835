/*
 * Reads and writes an order's delivery address, and holds the order's delivery kind and expected
 * date. TEnderecoEntrega maps one row of TVdaPedidoEndereco per company and order. Save deletes
 * that row and inserts it again, and Carregar clears the fields when no row exists. TEntrega owns
 * one address and only writes it for the delivery kind.
 */
#include "orders/kinds/Entrega.h"

#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

const char* const kSelectEndereco =
    "SELECT * FROM TVdaPedidoEndereco WHERE Empresa = :Empresa AND IdPedido = :IdPedido";

// The postcode as its digits: the mask the row is written through keeps no literals. Without digits
// none, so the city's postcode still shows when the row is read back.
std::string CepDigitos(const std::string& cep) {
  // For example, "12.345-678" gives "12345678". Anything past the eighth digit is dropped.
  return zyl::OnlyDigits(cep).substr(0, 8);
}

}  // namespace

// ---- the address ----------------------------------------------------------------------------------------

zyl::TPrimaryKey TEnderecoEntrega::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdPedido", IdPedido});
}

void TEnderecoEntrega::Carregar(int32_t idPedido) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectEndereco,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdPedido", zyl::Variant(idPedido)}});
  if (query.Eof())
    Limpar();
  else
    LoadFromDataSet(query);
  // Set after either branch, so the address belongs to idPedido even when no row was found and the
  // fields were cleared.
  IdPedido = idPedido;
}

void TEnderecoEntrega::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TEndereco::LoadFromDataSet(dataSet);
  Tipo = static_cast<uint8_t>(dataSet.FieldByName("Tipo").AsInteger());
}

bool TEnderecoEntrega::Save() {
  CheckValid();
  const int32_t empresa = zyl::IdEmpresaSessao();
  // The delete and the insert use the same company and order, so the order keeps at most one
  // address row.
  zyl::DeleteFromTable(TableName(), "Empresa = %d AND IdPedido = %d", empresa, IdPedido);
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
  builder.SetValue("Empresa", empresa);
  builder.SetValue("IdPedido", IdPedido);
  builder.SetValue("Tipo", Tipo);
  builder.SetValue("Endereco", Endereco);
  builder.SetValue("Numero", Numero);
  builder.SetValue("Complemento", Complemento);
  builder.SetValue("Bairro", Bairro);
  builder.SetValue("IdCidade", GetIdCidade());
  builder.SetValue("CEP", CepDigitos(CEP));
  builder.SetValue("CaixaPostal", CaixaPostal);
  builder.SetValue("Fone", Telefone);
  builder.SetValue("Celular", Celular);
  builder.SetValue("HomePage", HomePage);
  builder.SetValue("Email", Email);
  builder.SetValue("Observacao", Observacao);
  builder.Execute();
  // Marked as stored, because the row now exists.
  State = StatePersisted;
  return true;
}

// ---- the delivery ---------------------------------------------------------------------------------------

TEntrega::TEntrega() : endereco_(zyl::NewRecord<TEnderecoEntrega>()) {
  // Cleared so that a new delivery starts with every address field empty.
  endereco_->Limpar();
}

void TEntrega::Gravar(int32_t idPedido) {
  // Other kinds neither write nor delete a row, so an address stored earlier stays in place.
  if (Tipo != kTipoDelivery) return;
  endereco_->IdPedido = idPedido;
  endereco_->Save();
}

void TEntrega::Carregar(int32_t idPedido) {
  endereco_->Carregar(idPedido);
}

void TEntrega::CopiarDe(const TEntrega& outra) {
  // Copying an object onto itself would do nothing, so it returns at once.
  if (&outra == this) return;
  Tipo = outra.Tipo;
  PrevisaoEntrega = outra.PrevisaoEntrega;
  outra.endereco_->AssignTo(*endereco_);
  endereco_->IdPedido = outra.endereco_->IdPedido;
}

}  // namespace vexa
