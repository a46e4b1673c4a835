#pragma once

// An address as electronic fiscal documents take it: the stored street, number, district and phones, the
// city (a TCidade with its state and country: the three territories of the document), and getters that
// give each text in the form the document accepts.

#include "catalog/Cidade.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zyl {
class IDataSet;
}

namespace vexa {

class TNFEndereco {
public:
  static constexpr int32_t kIdCidadePadrao = 3998;  // the ERP's default city row

  // Street and district "NÃO INFORMADO", number "S/N", the default city (not loaded until asked for).
  TNFEndereco();
  ~TNFEndereco();
  TNFEndereco(const TNFEndereco&) = delete;
  TNFEndereco& operator=(const TNFEndereco&) = delete;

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
  // Takes a copy of the given city, its id and its postcode.
  void AtribuirCidade(const TCidade& cidade);
  // The city, loaded for the city id first when it is not yet; null for city 0.
  const TCidade* GetCidade();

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
  std::string GetUF() const { return cidade_ ? cidade_->UF : std::string(); }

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
  void UsarCidade(const TCidade* cidade);
  void TomarTerritorios();

  int32_t idCidade_ = kIdCidadePadrao;
  bool cidadeCarregada_ = false;
  std::unique_ptr<TCidade> cidade_;  // null while none is loaded
  TTerritorio municipio_;
  TTerritorio estado_;
  TTerritorio pais_;
};

}  // namespace vexa
