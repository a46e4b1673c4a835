#pragma once

// A customer: a person of TGerPessoa (key IdPessoa) read through the view VCliente (key IdCliente, the same
// number), with its per-company row (TRecClienteEmpresa), its addresses (TRecClienteEndereco) and its
// tax-payer and billing details. Every live customer object of a thread copies a customer of its class and
// id when another object of that thread saves it; objects of other threads are left alone (a record
// belongs to its thread).

#include "catalog/parties/CobrancaCliente.h"
#include "catalog/parties/Contribuinte.h"
#include "catalog/parties/Destinatario.h"
#include "catalog/parties/EnderecosCliente.h"
#include "catalog/parties/Pessoa.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/ActiveRecordDetails.h"
#include "foundation/util/Currency.h"
#include "foundation/util/EventBus.h"
#include "platform/nfe/Item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TCliente;

// A contact person: name, phones and e-mail.
struct TContato {
  std::string Celular;
  std::string Nome;
  std::string Telefone;
  std::string Email;
  std::string TelefoneComercial;
  bool operator==(const TContato&) const = default;
};

// Published after a customer was saved.
class TClienteAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TClienteAtualizado, zyl::TEvent)
public:
  explicit TClienteAtualizado(const TCliente& cliente) : Cliente(cliente) {}
  const TCliente& Cliente;
};

// The plain values of a customer, copied as one.
struct TCamposCliente {
  int32_t IdCliente = 0;
  std::string Matricula;
  bool Ativo = true;
  TTipoPessoa TipoPessoa = TTipoPessoa::tpFisica;
  std::string Nome;
  std::string Fantasia;
  std::string CpfCnpj;  // held with the CPF or CNPJ mask, written as letters and digits
  std::string DocIdentificacao;
  TRG RG;
  std::string IE;  // the state registration as stored
  std::string InscProdutor;
  std::string InscMunicipal;
  std::string IdEstrangeiro;
  std::string Obs;
  zyl::TDateTime DataCadastro;
  zyl::TDateTime DataAtualizacao;
  zyl::Currency Mensalidade;
  std::string CNAE;
  nfe::TRegTrib RegimeTributario = nfe::TRegTrib::RTSimplesNacional;
  nfe::TIndIEDest IndicadorIE = nfe::TIndIEDest::inNaoContribuinte;
  TContato Contato;
  TContato ContatoVendedor;
  bool Cliente = true;
  bool Conveniada = false;
  int32_t IdClassificacao = 0;
  int32_t IdRegiao = 0;
  int32_t IdCentroCusto = 0;  // of the session's company
  TLimiteCredito LimiteCredito;
  double CreditoSaldo = 0;
  bool CondicaoEspecifica = false;
  int32_t IdCondicao = 0;
  bool VendedorEspecifico = false;
  int32_t IdComissionado = 0;
  bool FormaCrediario = false;
  bool FormaCheque = false;
  bool FormaCartao = false;
  bool FormaConvenio = false;
  bool ClubeDesconto = false;
  bool GeraComissao = false;
  bool DescontoNaVenda = false;
  zyl::Currency DescontoNaVendaValor;
  double DescontoAplicar = 0;  // percentage
  bool AcrescimoNaVenda = false;
  zyl::Currency AcrescimoNaVendaValor;
  bool PreCadastro = false;
  std::string Usuario;
};

class TCliente : public zyl::TActiveRecord,
                 public TCamposCliente,
                 public IDestinatario,
                 public IIdentificacaoPessoa,
                 public zyl::IEventHandler {
public:
  using TActiveRecord::TActiveRecord;
  // Stops listening for saves of other objects.
  ~TCliente() override;

  // A new customer named after the name (also as trade name) with the document's letters and digits as
  // CPF or CNPJ; a company when the document has more letters and digits than a CPF.
  static std::unique_ptr<TCliente> CreateComDocumento(const std::string& nome, const std::string& documento);
  // A new customer from an NF-e recipient; its city is found or created by CidadeDoDestinatarioNFe.
  static std::unique_ptr<TCliente> CreateDeDestinatarioNFe(const nfe::TDest& dest);
  // A new customer of class T loaded by id, or null when there is none (other failures pass).
  template <class T = TCliente>
  static std::unique_ptr<T> LocalizarPorId(int32_t id) {
    return zyl::FindRecord<T>(id);
  }

  // Individual, IE indicator "9", Simples Nacional, active customer, now as creation and update time, the
  // session user as last user; starts listening for saves of the same customer.
  void Initialize() override;
  // Validates (EValidationError with the list's text on failure), writes the person row, the details, the
  // per-company row and the addresses, then tells the thread's other objects of this customer.
  bool Save() override;
  // Nothing for 0 or the id held; otherwise reset and the row of VCliente; none raises ERecordNotFound
  // "Cliente <id> não encontrado!".
  void Load(int64_t id) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  // The columns of a VCliente row, then the session company's row, then the addresses (a customer that is
  // not stored takes its main address from the same row).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // IE against the main address's state, the contributor indicator of a company with IE, and (parameter
  // 571) a CPF or CNPJ that another person holds, unless this row is an acquirer's.
  bool Validate() override;
  // "Cliente <name> (ID: <id>)"
  std::string ToString() const override;
  std::string TableName() const override { return "TGerPessoa"; }
  // Every field, the addresses, the details and the state, into another customer.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // The addresses loaded first.
  virtual TEndereco& EnderecoPrincipal();
  virtual TEnderecosCliente& Enderecos();
  // The current id when it is free, else MAX + 1.
  virtual int32_t IdParaInclusao();
  // The defaults of a new customer, from the system parameters.
  virtual void Limpar();

  // Reset, then the customer of those letters and digits; false (the customer reset) when there is none.
  bool CarregarPorCpfCnpj(const std::string& cpfCnpj);
  // Reset, then the customer whose RGIE holds the digits as given, padded to 11 or without leading zeros.
  bool CarregarPorRGIE(const std::string& rgie);

  // "<name> (<trade name>)" when the trade name is set and differs.
  std::string GetNomeComFantasia() const;
  void PreencherClienteRec(TClienteRec& rec) const;
  bool PossuiDescontoNaVenda() const;
  // Every phone of the customer, each once, masked by its digit count.
  std::vector<std::string> ListarTelefones() const;
  // Copies the interest and fine values into the caller's record and returns the billing detail.
  TCobrancaCliente& GetDadosCobranca(TDadosCobranca& dados) const;
  TContribuinte& GetContribuinte() const { return Detalhe<TContribuinte>(); }
  // The detail of that class under the customer's key, loaded on first use.
  template <class T>
  T& Detalhe() const {
    return detalhes_->GetDetail<T>(GetPrimaryKey());
  }
  // Letters and digits of the CPF or CNPJ.
  std::string CpfCnpjDigitos() const;

  // IDestinatario and IIdentificacaoPessoa
  int32_t GetTipoDestinatario() const override { return 1; }
  int32_t GetId() const override { return IdCliente; }
  TTipoPessoa GetTipoPessoa() const override { return TipoPessoa; }
  std::string GetNome() const override { return Nome; }
  std::string GetRazaoSocial() const override { return Nome; }
  std::string GetCpfCnpj() const override { return CpfCnpjDigitos(); }
  std::string GetRG() const override { return RG.Numero; }
  std::string GetInscricaoMunicipal() const override { return InscMunicipal; }
  std::string GetInscricaoEstadual() const override;
  const TEndereco& GetEnderecoPrincipal() const override;
  std::string GetCNAE() const override { return CNAE; }
  int32_t GetAtividade() const override;
  nfe::TIndIEDest GetIndicadorIE() const override { return IndicadorIE; }
  nfe::TRegTrib GetRegimeTributario() const override { return RegimeTributario; }
  bool GetCreditoOutorgado() const override;
  bool GetSubstitutoTributario() const override;
  void GetCreditoIcms(TCreditoIcms& credito) const override;
  int32_t GetDestinoOperacao() const override;
  void SetCpfCnpj(const std::string& cpfCnpj) override { CpfCnpj = cpfCnpj; }

  // A save of another object of this customer, on this thread: copy it.
  void Handle(zyl::TEvent& event) override;

protected:
  // More columns of the person row, just before it is written.
  virtual void GravarCamposExtras(zyl::IQueryBuilder&) {}
  // After the addresses were written.
  virtual void AposGravarEnderecos() {}

private:
  void LerLinha(zyl::IDataSet& dataSet);
  // An acquirer's row: the acquirer table names its id (for a new one, the id it is to be inserted under).
  bool EhDeAdquirente() const;
  void CarregarEnderecos() const;
  bool LerPrimeiraLinha(zyl::IQuery& query);
  void GravarPessoa();
  void GravarEmpresa();
  void GravarEnderecos();

  // Loaded on demand by const readers.
  mutable std::unique_ptr<TEnderecosCliente> enderecos_;
  mutable std::unique_ptr<zyl::TActiveRecordDetails> detalhes_;
  int32_t idDetalhes_ = 0;  // the customer whose details the list holds
  bool inscrito_ = false;
};

// The person of that CPF or CNPJ (letters and digits, bound): its id, name and the document; false without
// one.
bool BuscarClientePorCpfCnpj(const std::string& documento, TClienteRec& rec);

}  // namespace vexa
