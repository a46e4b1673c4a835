#pragma once

// The two parties a fiscal document names: the issuer (TDFeEmitente), filled from the issuing company's
// row and refreshed from the company, a rural property or the current company; and, in
// DFeDestinatario.h, the recipient. Both hold their texts in the form the document accepts, validate
// themselves before emission and can be filled back from the component's emit/dest groups.

#include "finance/payables/Fornecedor.h"
#include "fiscal/documents/DocumentoFiscal.h"
#include "fiscal/participants/Empresa.h"
#include "fiscal/participants/NFEndereco.h"
#include "orders/items/CNAE.h"
#include "platform/nfe/NFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TDFeParticipante : public zyl::TActiveRecord, public IParticipanteDFe {
public:
  // For that document (its company and model), or without one for the session's company.
  explicit TDFeParticipante(zyl::TCreateKey key, const IDocumentoFiscal* documento = nullptr);
  ~TDFeParticipante() override;

  std::string RazaoSocial;
  uint8_t TipoPessoa = 0;  // 0 legal person ("J"), 1 natural person ("F")
  std::string IM;
  std::string CNAE;
  std::string IdEstrangeiro;
  int32_t Empresa = 0;
  int32_t Modelo = 55;  // the document's
  TRegimeTributario CRT = TRegimeTributario::crtSimplesNacional;
  const IDocumentoFiscal* Documento = nullptr;  // not owned
  TErrosValidacao Erros;

  // Creates the address.
  void Initialize() override;

  // Letters and digits: a CNPJ of the alphanumeric form keeps its letters.
  void SetCnpjCpf(const std::string& cnpjCpf);
  const std::string& CnpjCpf() const { return cnpjCpf_; }
  // "ISENTO" as is; any other text reduced to its digits.
  void SetIE(const std::string& ie);
  // The stored IE.
  const std::string& IE() const { return ie_; }
  // Without accents, cut to 60 characters, trimmed.
  void SetNome(const std::string& nome);
  const std::string& Nome() const { return nome_; }
  // CRT "1" only.
  bool SimplesNacional() const { return CRT == TRegimeTributario::crtSimplesNacional; }
  // The activity record of the CNAE code, read when first asked for; a code without a row leaves it as
  // it was.
  TCNAE& RegistroCNAE();
  TNFEndereco& Endereco() const { return *endereco_; }

  // Nome through SetNome; RazaoSocial the source's, or the copied Nome when blank; documents, CRT,
  // person type, IM, IE, CNAE, company, activity record and address.
  void AssignTo(zyl::TActiveRecord& target) const override;
  // The issuer group of a document read by the component.
  void CarregarDoComponente(const nfe::TEmit& emit);

  // IParticipanteDFe
  TTipoPessoa GetTipoPessoa() const override;
  std::string GetCpfCnpj() const override { return cnpjCpf_; }
  std::string GetRG() const override { return GetInscricaoEstadual(); }
  std::string GetInscricaoMunicipal() const override { return IM; }
  std::string GetInscricaoEstadual() const override { return ie_; }
  std::string GetNome() const override { return nome_; }
  std::string GetRazaoSocial() const override { return RazaoSocial; }
  const TEndereco& GetEnderecoPrincipal() const override { return *endereco_; }
  void SetCpfCnpj(const std::string& cpfCnpj) override { SetCnpjCpf(cpfCnpj); }

protected:
  std::unique_ptr<TNFEndereco> endereco_;

private:
  std::string cnpjCpf_;
  std::string ie_;
  std::string nome_;
  std::unique_ptr<TCNAE> cnae_;
};

class TDFeEmitente : public TDFeParticipante, public IEmitente {
public:
  using TDFeParticipante::TDFeParticipante;

  int32_t IdCidade = 0;
  int32_t IdPais = 0;

  // The configuration's company row (TGerEmpresa joined with its city's UF, CodigoIBGE and IdPais).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // IE, names and the whole address of the issuing company, a rural property or the current company;
  // CNPJ, IM, CNAE and CRT stay as the configuration gave them.
  void AtribuirEmitente(const IEmitente& emitente);
  // Clears Erros and fills it under "EMITENTE:"; true when nothing is missing.
  bool Validar();

  // IEmitente
  std::string GetRazaoSocial() const override { return RazaoSocial; }
  std::string GetNomeFantasia() const override { return Nome(); }
  std::string GetPessoa() const override { return TipoPessoa == 0 ? "J" : "F"; }
  std::string GetCpfCnpj() const override { return CnpjCpf(); }
  std::string GetRGIE() const override { return IE(); }
  std::string GetIMunicipal() const override { return IM; }
  std::string GetCNAE() const override { return CNAE; }
  TRegimeTributario GetCRT() const override { return CRT; }
  const IEndereco& GetEndereco() const override { return *endereco_; }
};

}  // namespace vexa
