#pragma once

// The person who bought at a sale to the default customer (parameter 70): the walk-in consumer, kept in
// TVdaConsumidor only once a name or a document is typed, and the recipient of the sale's fiscal documents.
// Beside it, the loyalty identification an order carries.

#include "catalog/parties/Destinatario.h"
#include "catalog/parties/Endereco.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TConsumidor : public zyl::TActiveRecord, public IDestinatario, public IIdentificacaoPessoa {
public:
  using TActiveRecord::TActiveRecord;

  static constexpr const char* kNomePadrao = "CONSUMIDOR";
  static constexpr const char* kGerador = "TVDACONSUMIDOR_GEN";

  int32_t IdConsumidor = 0;  // 0: not stored
  std::string Nome = kNomePadrao;
  std::string CnpjCpf;
  std::string RgIe;

  // Limpar, and an address copied from the current company's with street and district "NÃO INFORMADO",
  // number "S/N" and no phone. Without a current company raises EDadosEmpresaAusentes.
  void Initialize() override;
  // Id 0, name "CONSUMIDOR", no documents; the address stays.
  void Limpar();
  // Nothing for 0 or the id held. The consumer's row; without one the person of that id, read as a consumer
  // not yet stored; without either ERecordNotFound "Consumidor <id> não encontrado !!!".
  void Load(int64_t id) override;
  // Id, name, documents, the street into the address and the city's name into the address's city.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Nothing when the name is "CONSUMIDOR" and no document is typed. Otherwise a stored consumer is updated
  // and a new one takes the next value of TVDACONSUMIDOR_GEN; the document keeps its letters and digits.
  bool Save() override;
  // Id, name, documents and the address.
  void AssignTo(zyl::TActiveRecord& target) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TVdaConsumidor"; }
  const zyl::TRecordFields& FieldTable() const override;

  TEndereco& Endereco() const { return *endereco_; }

  // IDestinatario: an individual recipient of kind 1 that stands for the default customer, not a
  // tax-payer, in the simplified regime; IIdentificacaoPessoa the same person.
  int32_t GetTipoDestinatario() const override { return 1; }
  // The default customer (parameter 70).
  int32_t GetId() const override;
  TTipoPessoa GetTipoPessoa() const override { return TTipoPessoa::tpFisica; }
  std::string GetNome() const override { return Nome; }
  std::string GetRazaoSocial() const override { return Nome; }
  std::string GetCpfCnpj() const override;
  std::string GetRG() const override { return {}; }
  std::string GetInscricaoMunicipal() const override { return {}; }
  std::string GetInscricaoEstadual() const override { return {}; }
  const TEndereco& GetEnderecoPrincipal() const override { return *endereco_; }
  std::string GetCNAE() const override { return {}; }
  int32_t GetAtividade() const override { return 1; }
  nfe::TIndIEDest GetIndicadorIE() const override { return nfe::TIndIEDest::inNaoContribuinte; }
  nfe::TRegTrib GetRegimeTributario() const override { return nfe::TRegTrib::RTSimplesNacional; }
  bool GetCreditoOutorgado() const override { return true; }
  bool GetSubstitutoTributario() const override { return false; }
  void GetCreditoIcms(TCreditoIcms& credito) const override { credito = TCreditoIcms{}; }
  int32_t GetDestinoOperacao() const override { return 0; }
  void SetCpfCnpj(const std::string& cpfCnpj) override { CnpjCpf = cpfCnpj; }

private:
  std::unique_ptr<TEndereco> endereco_;
};

// The loyalty identification of an order, kept in its row as FidelidadeDocumento and FidelidadeTelefone.
struct TIdentBeneficiario {
  std::string Documento;  // digits only
  std::string Telefone;   // digits only
  bool operator==(const TIdentBeneficiario&) const = default;
};

// Both texts reduced to their digits.
TIdentBeneficiario NovoIdentBeneficiario(const std::string& documento, const std::string& telefone);

}  // namespace vexa
