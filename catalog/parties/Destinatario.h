#pragma once

// What fiscal documents and orders read of a person: the recipient of a document (customer, supplier or
// walk-in consumer) and the identification of a person at a sale.

#include "catalog/parties/Contribuinte.h"
#include "catalog/parties/Endereco.h"
#include "catalog/parties/Pessoa.h"
#include "platform/nfe/Codes.h"

#include <cstdint>
#include <string>

namespace vexa {

class IDestinatario {
public:
  virtual ~IDestinatario() = default;
  // 1 for a customer.
  virtual int32_t GetTipoDestinatario() const = 0;
  virtual int32_t GetId() const = 0;
  virtual TTipoPessoa GetTipoPessoa() const = 0;
  virtual std::string GetNome() const = 0;
  virtual std::string GetRazaoSocial() const = 0;
  // Letters and digits only.
  virtual std::string GetCpfCnpj() const = 0;
  virtual std::string GetRG() const = 0;
  virtual std::string GetInscricaoMunicipal() const = 0;
  // The rural producer registration when there is one, else the IE.
  virtual std::string GetInscricaoEstadual() const = 0;
  virtual const TEndereco& GetEnderecoPrincipal() const = 0;
  virtual std::string GetCNAE() const = 0;
  // The tax-payer profile's activity.
  virtual int32_t GetAtividade() const = 0;
  virtual nfe::TIndIEDest GetIndicadorIE() const = 0;
  virtual nfe::TRegTrib GetRegimeTributario() const = 0;
  virtual bool GetCreditoOutorgado() const = 0;
  virtual bool GetSubstitutoTributario() const = 0;
  // Copies the tax-payer's ICMS credit limits into the caller's record.
  virtual void GetCreditoIcms(TCreditoIcms& credito) const = 0;
  virtual int32_t GetDestinoOperacao() const = 0;
};

class IIdentificacaoPessoa {
public:
  virtual ~IIdentificacaoPessoa() = default;
  virtual TTipoPessoa GetTipoPessoa() const = 0;
  virtual std::string GetCpfCnpj() const = 0;
  virtual std::string GetRG() const = 0;
  virtual std::string GetInscricaoMunicipal() const = 0;
  virtual std::string GetInscricaoEstadual() const = 0;
  virtual std::string GetNome() const = 0;
  virtual std::string GetRazaoSocial() const = 0;
  virtual const TEndereco& GetEnderecoPrincipal() const = 0;
  // Stored as given.
  virtual void SetCpfCnpj(const std::string& cpfCnpj) = 0;
};

}  // namespace vexa
