#pragma once

// A supplier (TPagFornecedor): any party the company pays, an employee among them (flagged Colaborador).
// Suppliers are shared by every company, keyed by IdFornecedor alone. It answers the orders' supplier port
// and, for fiscal documents, the recipient and participant interfaces. It is registered on the fly from the
// issuer of an incoming NF-e and from the current company (the carrier of its own documents).

#include "catalog/parties/Cliente.h"
#include "catalog/parties/Destinatario.h"
#include "catalog/parties/Endereco.h"
#include "finance/payables/EventoColaborador.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/ValoresSql.h"
#include "orders/ServicosFinanceiros.h"
#include "platform/nfe/Codes.h"
#include "platform/nfe/Item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

struct TDadosEmpresaAtual;

// A participant of a fiscal document: the recipient or issuer fiscal documents fill from a party. The
// catalogue's person identification is that interface; fiscal documents and suppliers share it.
using IParticipanteDFe = IIdentificacaoPessoa;

// The issuer of an incoming NF-e as plain values; the fiscal layer fills it from the document it read.
struct TDadosEmitente {
  std::string CNPJCPF;
  std::string xNome;
  std::string xFant;
  std::string IE;
  nfe::TEnderDest Endereco;
};

// How the products of a supplier's invoices are matched.
enum class TFormaDeSincronismo : uint8_t { fsTodos, fsCodigoFornecedor, fsCodigoFabricante, fsCodigoBarras };

// The plain values of a supplier, copied as one.
struct TCamposFornecedor {
  int32_t IdFornecedor = 0;
  int32_t Empresa = 0;  // the company that registered it; never a filter
  std::string Nome;
  std::string Fantasia;
  TTipoPessoa Tipo = TTipoPessoa::tpJuridica;
  uint8_t Atividade = 5;
  std::string CPFCNPJ;  // letters and digits
  std::string RGIE;
  std::string OrgaoExpedidor;
  std::string InscProdutor;
  std::string UF;  // of its city, read only
  std::string CNAE;
  std::string Contato;
  std::string ContatoFone;
  TContato Vendedor;
  zyl::TDateTime DataCadastro;
  zyl::TDateTime DataAdmissao;
  zyl::TDateTime DataDemissao;
  int32_t DiaEspecifico = 0;
  bool Ativo = true;
  std::string Obs;
  std::string Matricula;
  bool Colaborador = false;
  double Salario = 0;
  int32_t IdCargo = 0;
  int32_t IdUsuario = 0;
  int32_t IdCentroCusto = 0;
  int32_t IdPlanoConta = 0;
  int32_t IdDepartamento = 0;
  int32_t IdDespesaTipo = 0;
  bool AtualizaNCM = false;
  bool AtualizaCEST = false;
  int32_t IdTributacao = 0;
  nfe::TRegTrib RegimeTributario = nfe::TRegTrib::RTSimplesNacional;
  nfe::TIndIEDest indIEDest = nfe::TIndIEDest::inNaoContribuinte;
  double ReducaoICMS = 0;
  double ReducaoMVA = 0;
  TCreditoIcms CreditoIcms;
  double CreditoICMS = 0;
  TFormaDeSincronismo FormaDeSincronismo = TFormaDeSincronismo::fsTodos;
  std::string Usuario;

};

class TFornecedor : public zyl::TActiveRecord,
                    public TCamposFornecedor,
                    public IFornecedor,
                    public IParticipanteDFe {
public:
  using TActiveRecord::TActiveRecord;

  // Creates the address.
  void Initialize() override;

  // A new supplier from an NF-e's issuer (not saved; its city is found by IBGE code or created): names in
  // upper case, a company for a 14-character document, activity 1.
  static std::unique_ptr<TFornecedor> CreateDoEmitente(const TDadosEmitente& emitente);
  // A new supplier loaded by id; a failure passes on.
  static std::unique_ptr<TFornecedor> CarregarPorId(int32_t idFornecedor);
  // The supplier of that CPF or CNPJ (bound as given), or null; null for an empty text.
  static std::unique_ptr<TFornecedor> LocalizarPorCPFCNPJ(const std::string& cpfCnpj);
  // Saves the current company as a new supplier and returns it found by its document.
  static std::unique_ptr<TFornecedor> CadastrarDaEmpresa(const TDadosEmpresaAtual& empresa);

  TEndereco& Endereco() const { return *endereco_; }
  // The employee's payroll events, read again when they are another supplier's.
  TEventosColaborador& GetEventos();

  // Nothing for the id held; otherwise cleared and, for an id above 0, the row with its city's UF; none
  // raises ERecordNotFound "Fornecedor <id> não encontrado !!!".
  void Load(int64_t idFornecedor) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // DataCadastro now; inserts (MAX + 1 over the whole table when IdFornecedor is 0, retried on a key taken
  // meanwhile) or updates, then replaces the employee's payroll events when they were read. Marked for deletion:
  // refused with the first kind of record that references it, else deleted.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPagFornecedor"; }
  // Every field, the address and the notes.
  void AssignTo(zyl::TActiveRecord& target) const override;

  void SetCPFCNPJ(const std::string& cpfCnpj) { CPFCNPJ = cpfCnpj; }
  // RGIE for companies and foreigners; an individual's producer registration when indIEDest is 0, else empty.
  std::string InscricaoEstadual() const;
  // CreditoSaldo of its row, read now (0 without a row).
  double SaldoCreditoAtual() const;

  // IFornecedor
  bool Carregar(int32_t idFornecedor) override;
  std::string FantasiaOuNome() const override;
  std::string NomeComFantasia() const override;
  zyl::Currency SaldoCredito() const override;

  // IDestinatario and IParticipanteDFe
  int32_t GetTipoDestinatario() const override { return 2; }
  int32_t GetId() const override { return IdFornecedor; }
  TTipoPessoa GetTipoPessoa() const override { return Tipo; }
  std::string GetNome() const override { return Nome; }
  std::string GetRazaoSocial() const override { return FantasiaOuNome(); }
  std::string GetCpfCnpj() const override { return CPFCNPJ; }
  std::string GetRG() const override { return RGIE; }
  std::string GetInscricaoMunicipal() const override { return {}; }
  std::string GetInscricaoEstadual() const override { return InscricaoEstadual(); }
  const TEndereco& GetEnderecoPrincipal() const override { return *endereco_; }
  std::string GetCNAE() const override { return CNAE; }
  int32_t GetAtividade() const override { return Atividade; }
  nfe::TIndIEDest GetIndicadorIE() const override { return indIEDest; }
  nfe::TRegTrib GetRegimeTributario() const override { return RegimeTributario; }
  bool GetCreditoOutorgado() const override { return true; }
  bool GetSubstitutoTributario() const override { return false; }
  void GetCreditoIcms(TCreditoIcms& credito) const override { credito = CreditoIcms; }
  int32_t GetDestinoOperacao() const override { return 0; }
  void SetCpfCnpj(const std::string& cpfCnpj) override { SetCPFCNPJ(cpfCnpj); }

private:
  void Limpar();
  zyl::TValoresSql Colunas() const;
  void Inserir();
  void VerificarExclusao();

  std::unique_ptr<TEndereco> endereco_;
  std::unique_ptr<TEventosColaborador> eventos_;
};

// A stored indIEDest code as its indicator: "1" 0, "2" 1, "9" 2; any other text 0.
nfe::TIndIEDest IndicadorIEDoCodigo(const std::string& codigo);

}  // namespace vexa
