#pragma once

// A PIX service-provider configuration (TPixPSP): which provider receives the PIX payments of one financial
// account, with the receiving key, the provider's API credentials, the client certificate and the last
// access token. A financial account owns its configurations as a TPSPs list.

#include "finance/pix/CertificadoDigital.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Provider types (TipoPSP).
inline constexpr uint8_t kPSPNaoDefinido = 0;     // generic client with a certificate
inline constexpr uint8_t kPSPSicredi = 1;
inline constexpr uint8_t kPSPSicoob = 2;
inline constexpr uint8_t kPSPBancoDoBrasil = 3;
inline constexpr uint8_t kPSPSantander = 4;
inline constexpr uint8_t kPSPSemIntegracao = 5;   // a static key, no provider API
inline constexpr uint8_t kPSPItau = 6;

// The text of a provider type ("Sicoob"); an unknown type reads as type 0's.
const std::string& TextoTipoPSP(uint8_t tipoPSP);
// The stored PFX password's scramble and its inverse (the same call): each character combined by XOR with
// the type text's character at the same position (repeating), a character equal to its key left as it is.
std::string EmbaralharSenhaPFX(const std::string& texto, uint8_t tipoPSP);

class TPSP : public zyl::TActiveRecord {
public:
  // A new configuration of that type for the current company; OcultarQrCode false.
  TPSP(zyl::TCreateKey key, uint8_t tipoPSP = kPSPNaoDefinido);

  int32_t IdEmpresa = 0;
  int32_t IdPSP = 0;                // MAX + 1 over the whole table at the first save
  int32_t IdContaFinanceira = 0;
  int32_t IdOperacaoFinanceira = 0;
  uint8_t TipoPSP = kPSPNaoDefinido;
  std::string ChavePix;
  std::string ClientId;
  std::string ClientSecret;
  std::string Token;                // last access token the provider issued
  zyl::TDateTime ValidadeToken;     // its end of validity (local time)
  TCertificadoDigital Certificado;  // client certificate and key
  std::string DevAppKey;            // developer application key (Banco do Brasil)

  // A copy of every field of the source.
  static std::unique_ptr<TPSP> CreateCopia(const TPSP& origem);
  // A configuration loaded from the dataset's current row.
  static std::unique_ptr<TPSP> CreateDoDataSet(zyl::IDataSet& dataSet);
  // A new configuration loaded by id, or null when there is none.
  static std::unique_ptr<TPSP> LocalizarPorId(int32_t idPSP);

  // True for type 5 whatever is stored; else the stored flag.
  bool GetOcultarQrCode() const;
  // Stored only for types 0 and 5 (false on type 5 changes nothing); other types store false.
  void SetOcultarQrCode(bool valor);

  // Loads the company's configuration of that id (nothing when it is the one loaded); none raises
  // ERecordNotFound "PSP não encontrado! (Id PSP: <id>) ".
  void CarregarPorId(int32_t idPSP);
  // Loads the configuration of the current company's financial account (the first of several); none raises
  // ERecordNotFound "PSP não encontrado! (Id Conta: <id>)".
  void CarregarPorContaFinanceira(int32_t idConta);
  // False only for type 5.
  bool TemIntegracao() const { return TipoPSP != kPSPSemIntegracao; }

  // The token to hand to the provider client: the stored one while it is valid more than 60 seconds from
  // now, else an empty token and validity 0.
  void AntesAutenticar(std::string& token, zyl::TDateTime& validade) const;
  // Takes a token the provider issued; a different one is stored and written to the row at once.
  void DepoisAutenticar(const std::string& token, zyl::TDateTime validade);

  void Initialize() override;
  // Columns by name; a configuration of a type other than 0 also reads its certificate and key, unpacking
  // ArquivoPFX with SenhaPFX when both texts are empty.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Clears the errors and adds, in order, what the type needs and is missing.
  bool Validate() override;
  // EValidationError when invalid; with an IdPSP an update of its row, else an insert with the next id.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPixPSP"; }
  // Every field; the certificate by copy.
  void AssignTo(zyl::TActiveRecord& destino) const override;

private:
  bool ocultarQrCode_ = false;
};

// The configurations of one financial account.
class TPSPs {
public:
  // Holds one new configuration of type 0.
  TPSPs();

  size_t Count() const { return itens_.size(); }
  // The item at the index; an empty list first gets a new configuration of type 0.
  TPSP& GetItem(size_t indice);
  // Appends a configuration.
  TPSP& Adicionar(std::unique_ptr<TPSP> psp);
  // The first item whose type is not 0, or null.
  TPSP* PrimeiroComTipo() const;
  // The first item of type 0, or null.
  TPSP* PrimeiroSemTipo() const;
  // Empties the list.
  void Limpar() { itens_.clear(); }
  // Appends a copy of each item of the other list.
  void Assign(const TPSPs& origem);
  // Always true.
  bool Validar() const { return true; }

  // The current company's configurations of the account; none raises ERecordNotFound "Configuração de PSP
  // não encontrada para conta financeira <id>" and leaves the list as it was.
  void CarregarPorContaFinanceira(int32_t idConta);
  // Saves every item for the account, in order, then deletes the account's rows not in the list (none for an
  // account id of 0 or below).
  void Salvar(int32_t idConta);
  // Deletes the row of every item.
  void ExcluirTodos();

private:
  std::vector<std::unique_ptr<TPSP>> itens_;
};

}  // namespace vexa
