#pragma once

// The postal address of a person or of the company. A value object: its owner reads it from its own row
// and writes its fields into its own table; the address never saves itself. It owns its city, loaded on
// demand from the city id, and answers IEndereco, through which documents, receipts and the API read any
// address.

#include "catalog/parties/Cidade.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TEndereco;

struct TCoordenada {
  std::string Latitude;
  std::string Longitude;
  bool operator==(const TCoordenada&) const = default;
};

// The read interface of an address, in this order.
class IEndereco {
public:
  virtual ~IEndereco() = default;
  virtual std::string GetEndereco() const = 0;
  // "S/N" when empty.
  virtual std::string GetNumero() const = 0;
  // The city's state letters.
  virtual std::string GetUF() const = 0;
  // The address's own postcode, else its city's.
  virtual std::string GetCEP() const = 0;
  virtual std::string GetBairro() const = 0;
  virtual std::string GetTelefone() const = 0;
  virtual std::string GetFax() const = 0;
  // The city's IBGE code (the city is loaded).
  virtual int32_t GetCodigoMunicipio() const = 0;
  virtual std::string GetComplemento() const = 0;
  virtual int32_t GetIdCidade() const = 0;
  virtual const ICidade& GetICidade() const = 0;
  virtual std::string ToString() const = 0;
  virtual void AssignTo(TEndereco& target) const = 0;
};

class TEndereco : public zyl::TActiveRecord, public IEndereco {
public:
  using TActiveRecord::TActiveRecord;

  static constexpr int32_t kIdCidadePadrao = 3998;  // the ERP's default city row
  static constexpr uint8_t kTipoPrincipal = 1;      // a person's main address

  uint8_t Tipo = kTipoPrincipal;
  std::string Endereco = "NÃO INFORMADO";
  std::string Numero = "S/N";
  std::string Bairro = "NÃO INFORMADO";
  std::string CEP;
  // Digits only when set through their setters.
  std::string Telefone;
  std::string Celular;
  std::string Fax;
  std::string Complemento;
  std::string CaixaPostal;
  std::string HomePage;
  std::string Email;
  std::string Observacao;
  TCoordenada Coordenadas;
  // Set by Limpar; cleared when an owner reads the address from a row.
  bool Novo = false;

  // An address with every text empty, city 0 and the given kind.
  static std::unique_ptr<TEndereco> CreateComTipo(uint8_t tipo);

  // Kind 1 and a new, empty city.
  void Initialize() override;
  // Every text empty, city id 0, the city reset, the new flag set.
  void Limpar();

  // The owned city, loaded for the city id first (no query when it holds that id already, none for 0); a
  // city id without a row raises ERecordNotFound "Cidade não localizada !!! (Id: <id>)".
  TCidade& GetCidade() const;
  int32_t GetIdCidade() const override { return idCidade_; }
  // Stores the id and loads its city at once.
  void SetIdCidade(int32_t idCidade);
  // Stores the id; the city loads when first asked for.
  void DefinirIdCidade(int32_t idCidade) { idCidade_ = idCidade; }
  // Copies the city into the owned one, then takes its id and postcode.
  virtual void AtribuirCidade(const TCidade& cidade);
  // Takes ownership of the city instead of the owned one, then takes its id and postcode.
  virtual void AssumirCidade(std::unique_ptr<TCidade> cidade);
  // Write into the owned city, in memory only.
  void SetUF(const std::string& uf);
  void SetCodigoMunicipio(int32_t codigo);

  // Digits only.
  void SetTelefone(const std::string& telefone);
  void SetCelular(const std::string& celular);
  void SetFax(const std::string& fax);

  // The owner's row: Endereco, Numero, CEP and Bairro as they are; IdCidade (the city is loaded at once);
  // the coordinates; Telefone as digits, else Fone; Celular and Fax as digits; the optional texts.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Kind, texts, phones, coordinates, new flag and city id; the city in turn. Another address class raises
  // as for any record.
  void AssignTo(zyl::TActiveRecord& target) const override;
  void AssignTo(TEndereco& target) const override;
  const zyl::TRecordFields& FieldTable() const override;

  // IEndereco
  std::string GetEndereco() const override { return Endereco; }
  std::string GetNumero() const override;
  std::string GetUF() const override;
  std::string GetCEP() const override;
  std::string GetBairro() const override { return Bairro; }
  std::string GetTelefone() const override { return Telefone; }
  std::string GetFax() const override { return Fax; }
  int32_t GetCodigoMunicipio() const override;
  std::string GetComplemento() const override { return Complemento; }
  const ICidade& GetICidade() const override { return GetCidade(); }
  // "<street>, <number as stored>, <city name> - <state letters>"
  std::string ToString() const override;

private:
  int32_t idCidade_ = kIdCidadePadrao;
  // The city is a cache of the id: reading an address may load it.
  mutable std::unique_ptr<TCidade> cidade_;
};

}  // namespace vexa
