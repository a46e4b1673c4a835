#pragma once

// Cities (TGerCidade) with their state (TGerEstados) and the state's country (TGerPaises), loaded together
// by one joined query. A city owns its state and a state its country. Fiscal documents key all three by
// their IBGE (or country) codes; cities met in imported NF-e files are created on the fly.

#include "foundation/data/ActiveRecord.h"
#include "platform/nfe/Item.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// A municipality, state or country of a fiscal document: its IBGE (or country) code and its name.
struct TTerritorio {
  int32_t Codigo = 0;
  std::string Nome;
  bool operator==(const TTerritorio&) const = default;
};

TTerritorio CriarTerritorio(int32_t codigo, std::string nome);

// A federative unit of IBGE's table.
struct TUnidadeFederativaIBGE {
  const char* UF;
  int32_t CodigoIBGE;
  const char* Nome;
};

// The 27 federative units, ordered by their letters (AC 12 ... TO 17).
extern const std::array<TUnidadeFederativaIBGE, 27> kUnidadesFederativas;

// ---- read interfaces (the address and the fiscal layer hold these, not the records) --------------------

class IPais {
public:
  virtual ~IPais() = default;
  virtual std::string GetSigla() const = 0;
  virtual std::string GetNome() const = 0;
  virtual int32_t GetCodigo() const = 0;
  virtual std::string GetDDI() const = 0;
};

class IUnidadeFederativa {
public:
  virtual ~IUnidadeFederativa() = default;
  virtual std::string GetNome() const = 0;
  virtual std::string GetUF() const = 0;
  virtual int32_t GetCodigoIBGE() const = 0;
  virtual const IPais& GetPais() const = 0;
};

class ICidade {
public:
  virtual ~ICidade() = default;
  virtual std::string GetNome() const = 0;
  virtual std::string GetCEP() const = 0;
  virtual std::string GetDDD() const = 0;
  virtual const IUnidadeFederativa& GetEstado() const = 0;
};

// ---- records ------------------------------------------------------------------------------------------

class TPais : public zyl::TActiveRecord, public IPais {
public:
  using TActiveRecord::TActiveRecord;

  std::string Sigla;
  std::string Nome;
  int32_t Codigo = 0;  // the NF-e country code
  std::string DDI = "55";

  // Whether TGerPaises has a row of those letters (bound, nothing read).
  static bool ExisteSigla(const std::string& sigla);

  // UPDATE OR INSERT of Sigla, Nome and Codigo (the key decides); marked for deletion: deleted by Sigla.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  // SiglaPais, NomePais, CodPais and DDI of a city row; missing or NULL give empty, 0 and "55".
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  std::string TableName() const override { return "TGerPaises"; }
  const zyl::TRecordFields& FieldTable() const override;

  std::string GetSigla() const override { return Sigla; }
  std::string GetNome() const override { return Nome; }
  int32_t GetCodigo() const override { return Codigo; }
  std::string GetDDI() const override { return DDI; }
};

class TUnidadeFederativa : public zyl::TActiveRecord, public IUnidadeFederativa {
public:
  using TActiveRecord::TActiveRecord;

  int32_t CodigoIBGE = 0;
  std::string Nome;
  std::string UF;
  std::string Pais;  // the country's letters

  // Creates the owned country.
  void Initialize() override;

  // Whether TGerEstados has a row of those letters (bound, nothing read).
  static bool ExisteUF(const std::string& uf);

  // UPDATE OR INSERT of UF, NOME, CodigoIBGE, Pais and the session user's name; marked for deletion:
  // deleted by UF.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  // UF, NomeEstado, SiglaPais and CodIBGEEstado of a city row, then the country from the same row.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Every field, and the country in turn.
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TGerEstados"; }
  const zyl::TRecordFields& FieldTable() const override;

  TPais& GetPaisRecord() const { return *pais_; }

  std::string GetNome() const override { return Nome; }
  std::string GetUF() const override { return UF; }
  int32_t GetCodigoIBGE() const override { return CodigoIBGE; }
  const IPais& GetPais() const override { return *pais_; }

private:
  std::unique_ptr<TPais> pais_;
};

class TCidade : public zyl::TActiveRecord, public ICidade {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdCidade = 0;
  std::string Nome;
  std::string Tipo = "M";
  std::string Cep;  // held with the mask 99.999-999, written as digits
  int32_t CodigoIBGE = 0;
  std::string DDD = "00";
  double IssQn = 0;
  std::string UF;
  std::string Usuario;

  // Creates the owned state (and its country).
  void Initialize() override;

  // A new city loaded by id, or null when there is none (other failures pass).
  static std::unique_ptr<TCidade> LocalizarPorId(int32_t id);

  // Nothing for id 0 or the id already held; otherwise Limpar and the joined row of that id; none raises
  // ERecordNotFound "Cidade não localizada !!! (Id: <id>)". The loaded city is stored: a later Save updates.
  void Load(int64_t id) override;
  // The first city of that IBGE code, read by the same joined query; whether there was one.
  bool CarregarPorCodigoIBGE(int32_t codigo);
  // "EX" cities first make sure the abroad country and state exist; then a stored city is updated, a new one
  // inserted under MAX + 1 (retried on a key taken meanwhile); marked for deletion: deleted.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  // Limpar, then the city's columns of a joined row; the state and country read the same row.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // "<name> - <state letters>"
  std::string ToString() const override;
  // Every field, and the state in turn.
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TGerCidade"; }
  const zyl::TRecordFields& FieldTable() const override;

  // Every field back to its default, except that the area code becomes empty; the state is kept.
  virtual void Limpar();

  TUnidadeFederativa& GetEstadoRecord() const { return *estado_; }

  std::string GetNome() const override { return Nome; }
  std::string GetCEP() const override { return Cep; }
  std::string GetDDD() const override { return DDD; }
  const IUnidadeFederativa& GetEstado() const override { return *estado_; }

private:
  void GarantirExterior();
  void OpenJoined(const std::string& condition, int32_t value);

  std::unique_ptr<TUnidadeFederativa> estado_;
};

TTerritorio TerritorioDaCidade(const TCidade& cidade);
TTerritorio TerritorioDoEstado(const IUnidadeFederativa& estado);
TTerritorio TerritorioDoPais(const IPais& pais);

// The id of the city of the NF-e address's IBGE code; without one, a new city is saved first (name in upper
// case, user "IMPORTACAO XML", the address's country in its state's country record) and its id returned.
int32_t CidadeDoDestinatarioNFe(const nfe::TEnderDest& endereco);

// A postcode held as a number, as text: 8 digits (the leading zeros a number loses restored); 0 is empty.
std::string CepDeNumero(int32_t cep);

}  // namespace vexa
