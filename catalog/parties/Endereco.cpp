/*
 * Implements the address: its column table for generic copying, clearing, a city cache kept in
 * step with the city id, digit-only phone setters, reading from an owner's row and copying to
 * another address. The city id is what counts: GetCidade reloads the owned city from it whenever
 * asked. SetIdCidade therefore loads the city at once, while DefinirIdCidade defers that. AssignTo
 * walks the column table, so a column added there is copied without further code.
 */
#include "catalog/parties/Endereco.h"

#include "catalog/Campos.h"
#include "foundation/data/Query.h"
#include "foundation/util/Strings.h"

namespace vexa {

const zyl::TRecordFields& TEndereco::FieldTable() const {
  // Built once on first use and shared by every address. IdCidade goes through the accessor pair,
  // so a copy sets the id without loading the city.
  static const zyl::TRecordFields fields{
      zyl::Column("Tipo", &TEndereco::Tipo),
      zyl::Column("Endereco", &TEndereco::Endereco),
      zyl::Column("Numero", &TEndereco::Numero),
      zyl::Column("Bairro", &TEndereco::Bairro),
      zyl::Column("CEP", &TEndereco::CEP),
      zyl::Column("Telefone", &TEndereco::Telefone),
      zyl::Column("Celular", &TEndereco::Celular),
      zyl::Column("Fax", &TEndereco::Fax),
      zyl::Column("Complemento", &TEndereco::Complemento),
      zyl::Column("CaixaPostal", &TEndereco::CaixaPostal),
      zyl::Column("HomePage", &TEndereco::HomePage),
      zyl::Column("Email", &TEndereco::Email),
      zyl::Column("Observacao", &TEndereco::Observacao),
      zyl::Column("Novo", &TEndereco::Novo),
      zyl::Column("IdCidade", &TEndereco::GetIdCidade, &TEndereco::DefinirIdCidade),
  };
  return fields;
}

std::unique_ptr<TEndereco> TEndereco::CreateComTipo(uint8_t tipo) {
  std::unique_ptr<TEndereco> endereco = zyl::NewRecord<TEndereco>();
  // Limpar sets Novo, so it is cleared afterwards: an address made here counts as not new.
  endereco->Limpar();
  endereco->Novo = false;
  endereco->Tipo = tipo;
  return endereco;
}

void TEndereco::Initialize() {
  Tipo = kTipoPrincipal;
  // The city must exist before Limpar or GetCidade dereference it.
  cidade_ = zyl::NewRecord<TCidade>();
}

void TEndereco::Limpar() {
  Endereco.clear();
  Numero.clear();
  Bairro.clear();
  CEP.clear();
  Telefone.clear();
  Celular.clear();
  Fax.clear();
  Complemento.clear();
  CaixaPostal.clear();
  HomePage.clear();
  Email.clear();
  Observacao.clear();
  Coordenadas = TCoordenada{};
  idCidade_ = 0;
  cidade_->Limpar();
  Novo = true;
}

TCidade& TEndereco::GetCidade() const {
  cidade_->Load(idCidade_);  // nothing for 0 or the id it holds
  return *cidade_;
}

void TEndereco::SetIdCidade(int32_t idCidade) {
  idCidade_ = idCidade;
  // Called for its side effect: the city loads now, so an unknown id raises here rather than at a
  // later read.
  GetCidade();
}

void TEndereco::AtribuirCidade(const TCidade& cidade) {
  cidade.AssignTo(*cidade_);
  idCidade_ = cidade.IdCidade;
  // The address's postcode follows the new city, replacing one set before.
  CEP = cidade.Cep;
}

void TEndereco::AssumirCidade(std::unique_ptr<TCidade> cidade) {
  // A null city leaves the address unchanged.
  if (!cidade) return;
  cidade_ = std::move(cidade);
  idCidade_ = cidade_->IdCidade;
  CEP = cidade_->Cep;
}

void TEndereco::SetUF(const std::string& uf) {
  cidade_->UF = uf;
}

void TEndereco::SetCodigoMunicipio(int32_t codigo) {
  cidade_->CodigoIBGE = codigo;
}

void TEndereco::SetTelefone(const std::string& telefone) {
  Telefone = zyl::OnlyDigits(telefone);
}

void TEndereco::SetCelular(const std::string& celular) {
  Celular = zyl::OnlyDigits(celular);
}

void TEndereco::SetFax(const std::string& fax) {
  Fax = zyl::OnlyDigits(fax);
}

std::string TEndereco::GetNumero() const {
  return Numero.empty() ? "S/N" : Numero;
}

std::string TEndereco::GetUF() const {
  return GetCidade().UF;
}

std::string TEndereco::GetCEP() const {
  return CEP.empty() ? GetCidade().Cep : CEP;
}

int32_t TEndereco::GetCodigoMunicipio() const {
  return GetCidade().CodigoIBGE;
}

std::string TEndereco::ToString() const {
  // Uses Numero as stored, not GetNumero, so an empty number gives "Rua A, , " before the city.
  return Endereco + ", " + Numero + ", " + GetCidade().ToString();
}

void TEndereco::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Endereco = dataSet.FieldByName("Endereco").AsString();
  Numero = dataSet.FieldByName("Numero").AsString();
  CEP = dataSet.FieldByName("CEP").AsString();
  Bairro = dataSet.FieldByName("Bairro").AsString();
  // Loads the city during the read, so a row with an unknown city id raises here.
  SetIdCidade(dataSet.FieldByName("IdCidade").AsInteger());
  Coordenadas.Latitude = TextoCampo(dataSet, "CoordenadaLatitude");
  Coordenadas.Longitude = TextoCampo(dataSet, "CoordenadaLongitude");
  SetTelefone(TextoCampo(dataSet, "Telefone"));
  // Some rows carry the phone in Fone instead; it is read only when Telefone gave no digits.
  if (Telefone.empty()) SetTelefone(TextoCampo(dataSet, "Fone"));
  SetCelular(TextoCampo(dataSet, "Celular"));
  SetFax(TextoCampo(dataSet, "Fax"));
  CaixaPostal = TextoCampo(dataSet, "CaixaPostal");
  HomePage = TextoCampo(dataSet, "HomePage");
  Email = TextoCampo(dataSet, "Email");
  Complemento = TextoCampo(dataSet, "Complemento");
  Observacao = TextoCampo(dataSet, "Observacao");
  MarkLoaded();
}

void TEndereco::AssignTo(zyl::TActiveRecord& target) const {
  if (auto* endereco = dynamic_cast<TEndereco*>(&target)) {
    AssignTo(*endereco);
    return;
  }
  TActiveRecord::AssignTo(target);  // raises: not an address
}

void TEndereco::AssignTo(TEndereco& target) const {
  if (&target == this) return;
  // This class's own columns: the accessors fit any address class.
  for (const zyl::TRecordField& field : TEndereco::FieldTable()) field.Set(target, field.Get(*this));
  // Coordinates and the city are not in the column table, so they are copied by hand, the city
  // from object to object.
  target.Coordenadas = Coordenadas;
  cidade_->AssignTo(*target.cidade_);
}

}  // namespace vexa
