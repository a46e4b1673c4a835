#pragma once

// A rural property of the company (TEmpPropriedade with its address in TEmpPropriedadeEndereco) that
// issues NF-e in place of the company: under its own name, state registration, address and series, and
// with the company's CNPJ and every other issuer datum.

#include "fiscal/participants/Empresa.h"
#include "fiscal/participants/NFEndereco.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TPropriedadeRural : public zyl::TActiveRecord, public IEmitente {
public:
  using TActiveRecord::TActiveRecord;
  ~TPropriedadeRural() override;

  static constexpr int32_t kPrimeiraSerie = 920;  // the series of property 1

  int32_t Empresa = 0;  // the session's company at creation
  int32_t IdPropriedade = 0;
  std::string Nome;
  std::string IEstadual;
  int32_t SerieNFe = 0;
  bool Ativo = true;
  int32_t IdUsuario = 0;  // the session's user at creation

  // The session's company and user, an empty address.
  void Initialize() override;
  TNFEndereco& Endereco() const { return *endereco_; }

  // The company's property of that id and its address; without one the record is left as it was.
  void Load(int64_t id) override;
  // New: the company's next id (retried when another program takes it) and series id + 919, inserted;
  // persisted: updated. Then the address by UPDATE OR INSERT. Marked for deletion: deleted with its address.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEmpPropriedade"; }

  // IEmitente: the property's name, IE and address; the company's documents, registrations and regime.
  std::string GetRazaoSocial() const override { return Nome; }
  std::string GetNomeFantasia() const override { return Nome; }
  std::string GetPessoa() const override;
  std::string GetCpfCnpj() const override;
  std::string GetRGIE() const override { return IEstadual; }
  std::string GetIMunicipal() const override;
  std::string GetCNAE() const override;
  TRegimeTributario GetCRT() const override;
  const IEndereco& GetEndereco() const override { return *endereco_; }

private:
  // The session's current company when it is this property's, else that company read once.
  const TEmpresa& EmpresaDaPropriedade() const;

  std::unique_ptr<TNFEndereco> endereco_;
  mutable std::shared_ptr<TEmpresa> empresa_;
};

}  // namespace vexa
