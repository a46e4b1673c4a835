/*
 * Reads and writes the company's financial accounts together with their PIX providers and, on
 * demand, their bank. LoadFromDataSet fills the fields and, for a PIX account, the providers. Save
 * writes the row, then saves or deletes the providers under IdConta, which for a new account
 * exists only after the insert. GetBanco keeps a cached TBanco in step with the three-character
 * Banco code, and Validate uses it for the bank's CNPJ. AssignTo copies the cached bank and the
 * providers along with the fields.
 */
#include "finance/ledger/ContaFinanceira.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

namespace vexa {

namespace {

constexpr const char* kSelectConta = "SELECT * FROM TCtaConta WHERE Empresa = %d AND IdConta = %d";

}  // namespace

void TContaFinanceira::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  try {
    const TDadosEmpresaAtual empresa = DadosEmpresaAtual();
    // The holder defaults to the current company's legal name and CPF/CNPJ.
    Titular = TPessoa(empresa.RazaoSocial, empresa.CpfCnpj);
  } catch (const EDadosEmpresaAusentes&) {
    // No current company: the holder is left for the caller.
  }
}

std::unique_ptr<TContaFinanceira> TContaFinanceira::LocalizarPorId(int64_t idConta) {
  // Load leaves a new account for id 0, and there is no account 0.
  if (idConta <= 0) return nullptr;
  return zyl::FindRecord<TContaFinanceira>(idConta);
}

TBanco& TContaFinanceira::GetBanco() {
  // A fresh bank replaces the cache when there is none, or when Banco was cleared while the cache
  // still holds a code. An account whose Banco is empty therefore gets an empty bank.
  if (!banco_ || (Banco.empty() && !banco_->Codigo().empty())) banco_ = zyl::NewRecord<TBanco>();
  // Reloads only when the code differs. A non-numeric code loads 0, which TBanco::Load ignores,
  // leaving the bank's fields as they were.
  if (!Banco.empty() && banco_->Codigo() != Banco) banco_->Load(zyl::StrToIntDef(Banco, 0));
  return *banco_;
}

std::string TContaFinanceira::GetChavePix() const {
  // A provider with a type is preferred over one without; an account with neither returns an empty
  // key.
  if (const TPSP* psp = psps_.PrimeiroComTipo()) return psp->ChavePix;
  if (const TPSP* psp = psps_.PrimeiroSemTipo()) return psp->ChavePix;
  return {};
}

void TContaFinanceira::Load(int64_t idConta) {
  if (idConta == 0 || (Loaded && idConta == IdConta)) return;
  zyl::IQuery& query = GetQuery();
  // The account is looked up within Empresa, so an account of another company is not found.
  query.OpenFmt(kSelectConta, Empresa, idConta);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Conta Financeira %d não encontrado !!!", idConta));
  LoadFromDataSet(query);
  TActiveRecord::Load(idConta);
}

void TContaFinanceira::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Cleared first so a reload, or an account without PIX, does not keep the providers of what was
  // read before.
  psps_.Limpar();
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdConta = dataSet.FieldByName("IdConta").AsInteger();
  Tipo = static_cast<uint8_t>(dataSet.FieldByName("Tipo").AsInteger());
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Ativa = zyl::SNToBool(dataSet.FieldByName("Ativa").AsString());
  SaldoInicial = dataSet.FieldByName("SaldoInicial").AsFloat();
  SaldoAtual = dataSet.FieldByName("SaldoAtual").AsFloat();
  // Only the first three UTF-8 characters of the column are kept, the length of a bank code.
  Banco = std::string(zyl::Utf8Left(dataSet.FieldByName("Banco").AsString(), 3));
  Agencia = dataSet.FieldByName("Agencia").AsString();
  AgenciaDigito = dataSet.FieldByName("AgenciaDigito").AsString();
  Conta = dataSet.FieldByName("Conta").AsString();
  ContaDigito = dataSet.FieldByName("ContaDigito").AsString();
  AceitaPix = zyl::SNToBool(dataSet.FieldByName("AceitaPix").AsString());
  if (AceitaPix) {
    try {
      psps_.CarregarPorContaFinanceira(IdConta);
    } catch (const zyl::ERecordNotFound&) {
      // An account that accepts PIX but has no configuration yet.
    }
  }
  Usuario = dataSet.FieldByName("Usuario").AsString();
  IdPlanoConta = dataSet.FieldByName("IdPlanoConta").AsInteger();
  Fluxo = zyl::SNToBool(dataSet.FieldByName("Fluxo").AsString());
  Titular.Nome = dataSet.FieldByName("Titular").AsString();
  Titular.SetDocumento(dataSet.FieldByName("TitularCnpj").AsString());
  MarkLoaded();
}

bool TContaFinanceira::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (AceitaPix) {
    if (Tipo == 0) erros.Add("Para usar Pix o tipo da conta deve ser Conta Bancária");
    // GetBanco may query the bank table here.
    if (zyl::Trim(GetBanco().CNPJ).empty())
      erros.Add("É necessário informar o CNPJ do Banco ou Instituição financeira");
  }
  return erros.Count() == 0;
}

bool TContaFinanceira::Save() {
  // Deletion is handled before CheckValid, so an account that fails validation can still be
  // deleted. The row is deleted only for an id above 0, but the providers are deleted in every
  // case.
  if (State == StateDeleted) {
    if (IdConta > 0) zyl::DeleteFromTable(TableName(), "IdConta = %d AND Empresa = %d", IdConta, Empresa);
    ExcluirPSPs();
    return true;
  }
  if (State != StateNew && State != StatePersisted) return true;
  CheckValid();

  zyl::TQueryBuilder& builder = GetQueryBuilder();
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("IdConta", IdConta);
      builder.Where("Empresa", Empresa);
    } else {
      builder.SetValue("IdConta", IdConta);
      builder.SetValue("Empresa", Empresa);
      // Usuario is written only on insert, so an update keeps whoever created the account.
      builder.SetValue("Usuario", Usuario);
    }
    builder.SetValue("Tipo", static_cast<int>(Tipo));
    builder.SetValue("Ativa", Ativa);
    builder.SetValue("Banco", Banco);
    builder.SetValue("Agencia", Agencia);
    builder.SetValue("AgenciaDigito", AgenciaDigito);
    builder.SetValue("Conta", Conta);
    builder.SetValue("ContaDigito", ContaDigito);
    builder.SetValue("Titular", Titular.Nome);
    builder.SetValue("TitularCnpj", Titular.GetDocumentoFormatado());
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("SaldoInicial", SaldoInicial);
    builder.SetValue("SaldoAtual", SaldoAtual);
    builder.SetValue("IdPlanoConta", IdPlanoConta);
    builder.SetValue("Fluxo", Fluxo);
    builder.SetValue("AceitaPix", AceitaPix);
    builder.Execute();
  };

  if (State == StateNew) {
    // A new account is always written with Fluxo on and the session user's name.
    Fluxo = true;
    Usuario = zyl::NomeUsuarioSessao();
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdConta", Empresa); },
                             [&](int64_t id) {
                               IdConta = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
    MarkLoaded();
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }

  // Runs after the insert so a new account's providers are saved under its assigned id; turning
  // PIX off deletes them.
  if (AceitaPix)
    psps_.Salvar(IdConta);
  else
    ExcluirPSPs();
  return true;
}

void TContaFinanceira::ExcluirPSPs() {
  psps_.ExcluirTodos();
  psps_.Limpar();
}

zyl::TPrimaryKey TContaFinanceira::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdConta", IdConta, "Empresa", Empresa});
}

std::string TContaFinanceira::ToString() const {
  if (Tipo == 0) return {};
  // For example, Banco "001", Descricao "Principal", agency 1234-5 and account 67890-1 give "001 -
  // Principal (AG: 1234-5 CC: 67890-1)"; a type-0 account returns empty text.
  return zyl::Format("%s - %s (AG: %s-%s CC: %s-%s)", Banco, Descricao, Agencia, AgenciaDigito, Conta, ContaDigito);
}

void TContaFinanceira::AssignTo(zyl::TActiveRecord& target) const {
  auto* conta = dynamic_cast<TContaFinanceira*>(&target);
  if (!conta) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (conta == this) return;
  conta->Empresa = Empresa;
  conta->IdConta = IdConta;
  conta->Tipo = Tipo;
  conta->Descricao = Descricao;
  conta->Ativa = Ativa;
  conta->Banco = Banco;
  conta->Agencia = Agencia;
  conta->AgenciaDigito = AgenciaDigito;
  conta->Conta = Conta;
  conta->ContaDigito = ContaDigito;
  conta->SaldoInicial = SaldoInicial;
  conta->SaldoAtual = SaldoAtual;
  conta->Usuario = Usuario;
  conta->IdPlanoConta = IdPlanoConta;
  conta->Fluxo = Fluxo;
  conta->Titular = Titular;
  conta->AceitaPix = AceitaPix;
  // The cached bank is copied through TBanco::AssignTo, creating one on the target if needed.
  // Without a source cache the target's cache stays as it was.
  if (banco_) {
    if (!conta->banco_) conta->banco_ = zyl::NewRecord<TBanco>();
    banco_->AssignTo(*conta->banco_);
  }
  // Providers are copied only for a PIX account; otherwise the target keeps its own.
  if (AceitaPix) conta->psps_.Assign(psps_);
}

}  // namespace vexa
