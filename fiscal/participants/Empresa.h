#pragma once

// The company (TGerEmpresa): the legal entity that runs the ERP and issues fiscal documents. Every
// business table is keyed by its code.

#include "fiscal/participants/NFEndereco.h"
#include "foundation/data/ActiveRecord.h"
#include "platform/nfe/Codes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

using nfe::TRegimeTributario;

// The issuer of a fiscal document.
class IEmitente {
public:
  virtual ~IEmitente() = default;
  virtual std::string GetRazaoSocial() const = 0;
  virtual std::string GetNomeFantasia() const = 0;
  virtual std::string GetPessoa() const = 0;
  virtual std::string GetCpfCnpj() const = 0;
  virtual std::string GetRGIE() const = 0;
  virtual std::string GetIMunicipal() const = 0;
  virtual std::string GetCNAE() const = 0;
  virtual TRegimeTributario GetCRT() const = 0;
  virtual const IEndereco& GetEndereco() const = 0;
};

class IEmpresa : public IEmitente {
public:
  // The code; a company still without one (0) is first given the next free code.
  virtual int32_t GetCodigo() = 0;
  virtual int32_t GetTipo() const = 0;
  virtual bool GetCreditoOutorgado() const = 0;
  virtual const std::vector<std::string>& GetSegmentosMercadoria() const = 0;
};

class TEmpresa : public zyl::TActiveRecord, public IEmpresa {
public:
  explicit TEmpresa(zyl::TCreateKey key);
  ~TEmpresa() override;

  int32_t Codigo = 0;
  int32_t Tipo = 0;
  std::string RazaoSocial;
  std::string NomeFantasia;
  std::string Pessoa = "J";
  std::string CpfCnpj;  // letters and digits only
  std::string RGIE;
  std::string IMunicipal;
  std::string CNAE;
  TRegimeTributario CRT = TRegimeTributario::crtSimplesNacional;
  bool Ativa = true;
  bool CreditoOutorgado = true;
  int32_t NumeroUltimoPDV = 0;

private:
  std::unique_ptr<TNFEndereco> endereco_;

public:
  TNFEndereco& Endereco;  // owned (endereco_)
  std::vector<std::string> SegmentosMercadoria;
  bool CreditoIcmsLimitado = false;
  double CreditoIcmsLimiteMaximo = 0;
  bool CreditoIcmsForcarCalculo = false;
  int32_t Atividade = 0;
  // The company's interest rules on receivables. They stay with the company: loading another company
  // never changes the rules of the one the session works with.
  int32_t JurosTipo = 0;
  int32_t JurosAPartir = 0;  // grace days before interest
  double JurosJuros = 0;     // interest after the due date
  double JurosMulta = 0;     // fine after the due date

  // Called with the company after each save.
  std::function<void(TEmpresa&)> OnSalvo;

  // A new company loaded by code; the load's failure passes on.
  static std::unique_ptr<TEmpresa> ObterPorCodigo(int32_t codigo);

  // The row of that code; none raises ERecordNotFound "Empresa <code> não localizada !!!". Code 0 loads
  // nothing.
  void Load(int64_t codigo) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Update-or-insert matching Codigo; a company still without a code is inserted under the next free
  // one, retried when another program takes it first.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TGerEmpresa"; }
  const zyl::TRecordFields& FieldTable() const override;
  // The trade name.
  std::string ToString() const override { return NomeFantasia; }

  int32_t GetIdCidade() const { return Endereco.GetIdCidade(); }

  // IEmitente
  std::string GetRazaoSocial() const override { return RazaoSocial; }
  std::string GetNomeFantasia() const override { return NomeFantasia; }
  std::string GetPessoa() const override { return Pessoa; }
  std::string GetCpfCnpj() const override { return CpfCnpj; }
  std::string GetRGIE() const override { return RGIE; }
  std::string GetIMunicipal() const override { return IMunicipal; }
  std::string GetCNAE() const override { return CNAE; }
  TRegimeTributario GetCRT() const override { return CRT; }
  const TNFEndereco& GetEndereco() const override { return Endereco; }
  // IEmpresa
  int32_t GetCodigo() override;
  int32_t GetTipo() const override { return Tipo; }
  bool GetCreditoOutorgado() const override { return CreditoOutorgado; }
  const std::vector<std::string>& GetSegmentosMercadoria() const override { return SegmentosMercadoria; }

protected:
  // For descendants: more columns of the same statement, just before it runs.
  virtual void GravarCamposExtras(zyl::IQueryBuilder&) {}
};

// The session's current company (null when there is none). Safe from any thread.
std::shared_ptr<TEmpresa> EmpresaAtual();
void SetEmpresaAtual(std::shared_ptr<TEmpresa> empresa);

}  // namespace vexa
