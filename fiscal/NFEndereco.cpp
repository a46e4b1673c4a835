#include "fiscal/NFEndereco.h"

#include "catalog/Campos.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// The document's schema takes at most 60 characters of plain text.
std::string TextoNFe(const std::string& text) {
  return zyl::Trim(zyl::RemoveAccents(text).substr(0, 60));
}

}  // namespace

TNFEndereco::TNFEndereco() : Endereco("NÃO INFORMADO"), Numero("S/N"), Bairro("NÃO INFORMADO") {}

TNFEndereco::~TNFEndereco() = default;

void TNFEndereco::Limpar() {
  Endereco.clear();
  Numero.clear();
  Complemento.clear();
  Bairro.clear();
  CEP.clear();
  Telefone.clear();
  Fax.clear();
  UsarCidade(nullptr);
}

void TNFEndereco::SetIdCidade(int32_t idCidade) {
  if (idCidade <= 0) {
    UsarCidade(nullptr);
    return;
  }
  std::unique_ptr<TCidade> cidade = zyl::NewRecord<TCidade>();
  cidade->Load(idCidade);
  cidade_ = std::move(cidade);
  idCidade_ = idCidade;
  cidadeCarregada_ = true;
  TomarTerritorios();
}

void TNFEndereco::AtribuirCidade(const TCidade& cidade) {
  UsarCidade(&cidade);
  CEP = cidade.Cep;
}

void TNFEndereco::UsarCidade(const TCidade* cidade) {
  if (!cidade) {
    cidade_.reset();
    idCidade_ = 0;
  } else {
    if (!cidade_) cidade_ = zyl::NewRecord<TCidade>();
    cidade->AssignTo(*cidade_);
    idCidade_ = cidade->IdCidade;
  }
  cidadeCarregada_ = true;
  TomarTerritorios();
}

const TCidade* TNFEndereco::GetCidade() {
  if (!cidadeCarregada_ && idCidade_ > 0) SetIdCidade(idCidade_);
  return cidade_.get();
}

void TNFEndereco::TomarTerritorios() {
  if (!cidade_) {
    municipio_ = estado_ = pais_ = TTerritorio{};
    return;
  }
  municipio_ = TerritorioDaCidade(*cidade_);
  estado_ = TerritorioDoEstado(cidade_->GetEstado());
  pais_ = TerritorioDoPais(cidade_->GetEstado().GetPais());
}

void TNFEndereco::SetTelefone(const std::string& telefone) {
  Telefone = zyl::OnlyDigits(telefone);
}

void TNFEndereco::SetFax(const std::string& fax) {
  Fax = zyl::OnlyDigits(fax);
}

std::string TNFEndereco::GetEndereco() const {
  return TextoNFe(Endereco);
}

std::string TNFEndereco::GetComplemento() const {
  return TextoNFe(Complemento);
}

std::string TNFEndereco::GetBairro() const {
  const std::string bairro = TextoNFe(Bairro);
  return bairro.empty() ? "CENTRO" : bairro;
}

std::string TNFEndereco::GetNumero() const {
  return Numero.empty() ? "S/N" : Numero;
}

std::string TNFEndereco::GetCEP() const {
  if (!CEP.empty() || !cidade_) return CEP;
  return cidade_->Cep;
}

int32_t TNFEndereco::iCEP() const {
  return zyl::StrToIntDef(zyl::OnlyDigits(GetCEP()), 0);
}

std::string TNFEndereco::ToString() const {
  return Endereco + ", " + Numero + ", " + (cidade_ ? cidade_->ToString() : std::string(" - "));
}

void TNFEndereco::Assign(const TNFEndereco& source) {
  if (&source == this) return;
  Tipo = source.Tipo;
  Endereco = source.Endereco;
  Numero = source.Numero;
  Complemento = source.Complemento;
  Bairro = source.GetBairro();
  CEP = source.CEP;
  Telefone = source.Telefone;
  Fax = source.Fax;
  if (source.cidadeCarregada_) {
    UsarCidade(source.cidade_.get());
  } else {
    cidade_.reset();
    cidadeCarregada_ = false;
    TomarTerritorios();
  }
  idCidade_ = source.idCidade_;
}

void TNFEndereco::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Endereco = TextoCampo(dataSet, "Endereco");
  Numero = TextoCampo(dataSet, "Numero");
  CEP = TextoCampo(dataSet, "CEP");
  Bairro = TextoCampo(dataSet, "Bairro");
  Complemento = TextoCampo(dataSet, "Complemento");
  SetIdCidade(InteiroCampo(dataSet, "IdCidade"));
  SetTelefone(TextoCampo(dataSet, "Telefone"));
  if (Telefone.empty()) SetTelefone(TextoCampo(dataSet, "Fone"));
  SetFax(TextoCampo(dataSet, "Fax"));
}

}  // namespace vexa
