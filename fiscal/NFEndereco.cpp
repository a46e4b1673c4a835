#include "fiscal/NFEndereco.h"

#include "foundation/data/Query.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// The document's schema takes at most 60 characters of plain text.
std::string TextoNFe(const std::string& text) {
  return zyl::Trim(zyl::RemoveAccents(text).substr(0, 60));
}

std::string Texto(zyl::IDataSet& dataSet, const std::string& name) {
  return dataSet.FieldExists(name) ? dataSet.FieldByName(name).AsString() : std::string();
}

int32_t Inteiro(zyl::IDataSet& dataSet, const std::string& name) {
  return dataSet.FieldExists(name) ? dataSet.FieldByName(name).AsInteger() : 0;
}

}  // namespace

TTerritorio CriarTerritorio(int32_t codigo, std::string nome) {
  return TTerritorio{codigo, std::move(nome)};
}

TNFEndereco::TNFEndereco() : Endereco("NÃO INFORMADO"), Numero("S/N"), Bairro("NÃO INFORMADO") {}

void TNFEndereco::Limpar() {
  Endereco.clear();
  Numero.clear();
  Complemento.clear();
  Bairro.clear();
  CEP.clear();
  Telefone.clear();
  Fax.clear();
  AtribuirCidade(TCidadeEndereco{});
}

void TNFEndereco::SetIdCidade(int32_t idCidade) {
  if (idCidade <= 0) {
    UsarCidade(TCidadeEndereco{});
    return;
  }
  zyl::IQueryPtr query = zyl::OpenQueryFmt(
      "SELECT Cid.IdCidade, Cid.Nome, Cid.CEP, Cid.CodigoIBGE, Cid.UF, Est.Nome AS NomeEstado, "
      "Est.CodigoIBGE AS CodIBGEEstado, Pai.Sigla AS SiglaPais, Pai.Nome AS NomePais, Pai.Codigo AS CodPais "
      "FROM TGerCidade Cid LEFT JOIN TGerEstados Est ON Est.UF=Cid.UF "
      "LEFT JOIN TGerPaises Pai ON Pai.Sigla=Est.Pais WHERE IdCidade=%d",
      idCidade);
  if (query->Eof()) throw zyl::ERecordNotFound(zyl::Format("Cidade não localizada !!! (Id: %d)", idCidade));
  TCidadeEndereco cidade;
  cidade.IdCidade = query->FieldByName("IdCidade").AsInteger();
  cidade.Nome = query->FieldByName("Nome").AsString();
  cidade.CEP = query->FieldByName("CEP").AsString();
  cidade.CodigoIBGE = query->FieldByName("CodigoIBGE").AsInteger();
  cidade.UF = query->FieldByName("UF").AsString();
  cidade.NomeEstado = query->FieldByName("NomeEstado").AsString();
  cidade.CodigoIBGEEstado = query->FieldByName("CodIBGEEstado").AsInteger();
  cidade.SiglaPais = query->FieldByName("SiglaPais").AsString();
  cidade.NomePais = query->FieldByName("NomePais").AsString();
  cidade.CodigoPais = query->FieldByName("CodPais").AsInteger();
  UsarCidade(cidade);
}

void TNFEndereco::AtribuirCidade(const TCidadeEndereco& cidade) {
  UsarCidade(cidade);
  CEP = cidade.CEP;
}

void TNFEndereco::UsarCidade(const TCidadeEndereco& cidade) {
  cidade_ = cidade;
  idCidade_ = cidade.IdCidade;
  cidadeCarregada_ = true;
  TomarTerritorios();
}

const TCidadeEndereco& TNFEndereco::GetCidade() {
  if (!cidadeCarregada_ && idCidade_ > 0) SetIdCidade(idCidade_);
  return cidade_;
}

void TNFEndereco::TomarTerritorios() {
  municipio_ = CriarTerritorio(cidade_.CodigoIBGE, cidade_.Nome);
  estado_ = CriarTerritorio(cidade_.CodigoIBGEEstado, cidade_.NomeEstado);
  pais_ = CriarTerritorio(cidade_.CodigoPais, cidade_.NomePais);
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
  return CEP.empty() ? cidade_.CEP : CEP;
}

int32_t TNFEndereco::iCEP() const {
  return zyl::StrToIntDef(zyl::OnlyDigits(GetCEP()), 0);
}

std::string TNFEndereco::ToString() const {
  return Endereco + ", " + Numero + ", " + cidade_.Nome + " - " + cidade_.UF;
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
  idCidade_ = source.idCidade_;
  cidadeCarregada_ = source.cidadeCarregada_;
  cidade_ = source.cidade_;
  TomarTerritorios();
}

void TNFEndereco::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Endereco = Texto(dataSet, "Endereco");
  Numero = Texto(dataSet, "Numero");
  CEP = Texto(dataSet, "CEP");
  Bairro = Texto(dataSet, "Bairro");
  Complemento = Texto(dataSet, "Complemento");
  SetIdCidade(Inteiro(dataSet, "IdCidade"));
  SetTelefone(Texto(dataSet, "Telefone"));
  if (Telefone.empty()) SetTelefone(Texto(dataSet, "Fone"));
  SetFax(Texto(dataSet, "Fax"));
}

}  // namespace vexa
