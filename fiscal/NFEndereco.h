#pragma once

// An address as electronic fiscal documents take it: the stored street, number, district and phones, the
// city with its state and country (the three territories of the document), and getters that give each text
// in the form the document accepts.

#include <cstdint>
#include <string>

namespace zyl {
class IDataSet;
}

namespace vexa {

// A municipality, state or country of a fiscal document: its IBGE (or country) code and its name.
struct TTerritorio {
  int32_t Codigo = 0;
  std::string Nome;
  bool operator==(const TTerritorio&) const = default;
};

TTerritorio CriarTerritorio(int32_t codigo, std::string nome);

// A city of TGerCidade with its state and the state's country, as one joined row reads them.
struct TCidadeEndereco {
  int32_t IdCidade = 0;
  std::string Nome;
  std::string CEP;
  int32_t CodigoIBGE = 0;
  std::string UF;
  std::string NomeEstado;
  int32_t CodigoIBGEEstado = 0;
  std::string SiglaPais;
  std::string NomePais;
  int32_t CodigoPais = 0;
};

class TNFEndereco {
public:
  static constexpr int32_t kIdCidadePadrao = 3998;  // the ERP's default city row

  // Street and district "NÃO INFORMADO", number "S/N", the default city (not loaded until asked for).
  TNFEndereco();

  // Stored values, as the owner's row holds them.
  uint8_t Tipo = 1;
  std::string Endereco;
  std::string Numero;
  std::string Complemento;
  std::string Bairro;
  std::string CEP;
  std::string Telefone;  // digits only
  std::string Fax;       // digits only

  // Every text empty, city 0.
  void Limpar();

  int32_t GetIdCidade() const { return idCidade_; }
  // Stores the id and loads its city with state and country; 0 leaves no city. A city id without a row
  // raises ERecordNotFound "Cidade não localizada !!! (Id: <id>)".
  void SetIdCidade(int32_t idCidade);
  // Takes the given city, its id and its postcode.
  void AtribuirCidade(const TCidadeEndereco& cidade);
  const TCidadeEndereco& GetCidade();

  // Digits only.
  void SetTelefone(const std::string& telefone);
  void SetFax(const std::string& fax);

  // For the fiscal document: street, complement and district cut to 60 characters, without accents and
  // trimmed; an empty district reads "CENTRO".
  std::string GetEndereco() const;
  std::string GetComplemento() const;
  std::string GetBairro() const;
  // "S/N" when empty.
  std::string GetNumero() const;
  // The address's own postcode, else its city's.
  std::string GetCEP() const;
  std::string GetTelefone() const { return Telefone; }
  std::string GetFax() const { return Fax; }
  // The postcode's digits as a number; 0 when there are none.
  int32_t iCEP() const;
  std::string GetUF() const { return cidade_.UF; }

  const TTerritorio& Municipio() const { return municipio_; }
  const TTerritorio& Estado() const { return estado_; }
  const TTerritorio& Pais() const { return pais_; }

  // Street, ", ", number, ", ", the city's name, " - " and its state letters.
  std::string ToString() const;

  // Copies another fiscal address; its district through GetBairro, so an empty one arrives as "CENTRO".
  void Assign(const TNFEndereco& source);

  // Reads the address columns of the owner's row: Endereco, Numero, CEP, Bairro, IdCidade (the city is
  // loaded at once), Telefone (else Fone) and Fax as digits, Complemento when the row has it.
  void LoadFromDataSet(zyl::IDataSet& dataSet);

private:
  void UsarCidade(const TCidadeEndereco& cidade);
  void TomarTerritorios();

  int32_t idCidade_ = kIdCidadePadrao;
  bool cidadeCarregada_ = false;
  TCidadeEndereco cidade_;
  TTerritorio municipio_;
  TTerritorio estado_;
  TTerritorio pais_;
};

}  // namespace vexa
