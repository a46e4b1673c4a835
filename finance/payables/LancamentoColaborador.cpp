/*
 * Stores an employee's payroll posting (a TCOLLANCAMENTO row keyed by company and id) and, for
 * postings entered on the file, keeps a ledger posting, a paid payable and the cost-centre and
 * asset apportionments in step with it. Related records are read on first use by the Get methods,
 * and the Set methods refresh only those already read. LoadFromDataSet fills the fields and drops
 * the cached companions so they are read again for the new row. Save writes the row first so
 * IdLancamento exists, then the ledger posting and payable, then the apportionments.
 * GravarDoLancamentoConta works the other way, copying a ledger posting into an employee posting.
 */
#include "finance/payables/LancamentoColaborador.h"

#include "catalog/Campos.h"
#include "finance/ledger/OperacaoFinanceira.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/payables/ContaPagar.h"
#include "finance/payables/Fornecedor.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <array>

namespace vexa {

namespace {

// The position of each code is the origin value kept in memory, so "PAG" is 1; reordering changes
// how stored rows are read.
constexpr std::array<const char*, 4> kCodigosOrigem{"COL", "PAG", "FOL", "CTA"};

// LoadFromDataSet reads these column names, so a column added here must be read there too; the
// trailing space lets a WHERE clause be appended.
constexpr char kColunas[] =
    "SELECT Col.IDLANCAMENTO, Col.IDAGRUPADOR, Col.IDFILIAL, Col.IDFOLHA, Col.IDFORNECEDOR, Col.IDEVENTO, "
    "Col.TIPOEVENTO, Col.IDCTALANCAMENTO, Col.IDPAGDOCUMENTO, Col.TIPO, Col.DATA, Col.DATACREDITO, Col.ORIGEM, "
    "Col.VALOR, Col.COMPETENCIA, Col.COMPLEMENTO, Col.OBSERVACAO, Col.IDOPERACAO, Col.IDRECIBO, Col.IDDESPESATIPO "
    "FROM TCOLLANCAMENTO Col ";
// Both lookups are limited to the session's company.
constexpr char kPorId[] = "WHERE Col.Empresa = :Empresa AND Col.IDLANCAMENTO = :IdLancamento";
constexpr char kPorCta[] = "WHERE Col.Empresa = :Empresa AND Col.IDCTALANCAMENTO = :IdCtaLancamento";
// Removes the installments of the payable made for a posting when that posting no longer warrants
// one.
constexpr char kExcluirParcelas[] =
    "DELETE FROM TPagParcela WHERE Empresa = :Empresa AND IdColLancamento = :IdColLancamento";
constexpr char kExcluirDocumentos[] =
    "DELETE FROM TPagDocumento WHERE Empresa = :Empresa AND IdColLancamento = :IdColLancamento";

// Complemento is cut to this length with Utf8Left before it is written.
constexpr size_t kTamanhoComplemento = 60;
// The payable's document number is the posting id padded to six digits: 42 gives "000042".
constexpr char kDocumentoColaborador[] = "%.6d";

zyl::Variant Inteiro(int32_t valor) {
  return zyl::Variant(valor);
}

}  // namespace

// Out of range, including the -1 given for an unknown code, yields empty text, so ORIGEM is then
// written empty; 2 gives "FOL".
std::string CodigoOrigemLancamentoColaborador(int8_t origem) {
  return origem >= 0 && static_cast<size_t>(origem) < kCodigosOrigem.size()
             ? kCodigosOrigem[static_cast<size_t>(origem)]
             : std::string();
}

// Exact match only, so callers trim first; any other text, the empty one included, gives -1.
int8_t OrigemLancamentoColaborador(std::string_view codigo) {
  for (size_t i = 0; i < kCodigosOrigem.size(); ++i)
    if (codigo == kCodigosOrigem[i]) return static_cast<int8_t>(i);
  return -1;
}

// IdFilial starts as the session company, like Empresa.
TLancamentoColaborador::TLancamentoColaborador(zyl::TCreateKey key)
    : TActiveRecord(key), Empresa(zyl::IdEmpresaSessao()), IdFilial(Empresa) {}

TLancamentoColaborador::~TLancamentoColaborador() = default;

// Loads any employee posting already made from this ledger posting, so saving updates it instead
// of adding a second one. Tipo is 'C' only for a credit operation; no operation or a debit gives
// 'D'. Since the origin is the ledger, Save writes neither a ledger posting nor a payable back.
void TLancamentoColaborador::GravarDoLancamentoConta(const TTransacaoFinanceira& lancamento) {
  std::unique_ptr<TLancamentoColaborador> colaborador = zyl::NewRecord<TLancamentoColaborador>();
  colaborador->CarregarPorLancamentoCta(lancamento.IdLancamento);
  colaborador->IdCtaLancamento = lancamento.IdLancamento;
  colaborador->SetIdFornecedor(lancamento.IdColaborador());
  const TOperacaoFinanceira* operacao = lancamento.Operacao();
  colaborador->Tipo = operacao && operacao->DebitoCredito == 'C' ? 'C' : 'D';
  colaborador->Origem = kLancamentoColaboradorConta;
  colaborador->Data = lancamento.Data;
  colaborador->DataCredito = lancamento.Data;
  colaborador->Valor = lancamento.Valor();
  colaborador->Competencia = zyl::MonthYearOf(lancamento.Data);
  colaborador->Complemento = lancamento.Complemento();
  colaborador->SetIdOperacao(lancamento.IdOperacao());
  colaborador->IdFilial = lancamento.IdFilial;
  colaborador->SetIdDespesaTipo(lancamento.IdTipoDespesa());
  colaborador->Save();
}

// The supplier is reloaded only when already read; otherwise GetFornecedor reads it on first use.
void TLancamentoColaborador::SetIdFornecedor(int32_t id) {
  idFornecedor_ = id;
  if (fornecedor_) fornecedor_->Load(id);
}

// The operation is found again only when one is held; GetOperacao also finds it again whenever its
// id differs.
void TLancamentoColaborador::SetIdOperacao(int32_t id) {
  idOperacao_ = id;
  if (operacao_) operacao_ = zyl::FindRecord<TOperacaoFinanceira>(id);
}

// Zero is ignored and keeps the current link.
void TLancamentoColaborador::SetIdCtaLancamento(int32_t id) {
  if (id == 0) return;
  IdCtaLancamento = id;
  GetLancamento().Load(id);
}

TFornecedor& TLancamentoColaborador::GetFornecedor() {
  if (!fornecedor_) {
    fornecedor_ = zyl::NewRecord<TFornecedor>();
    fornecedor_->Load(idFornecedor_);
  }
  return *fornecedor_;
}

// Null when no operation has that id; the pointer belongs to this record and stays valid until it
// is found again.
const TOperacaoFinanceira* TLancamentoColaborador::GetOperacao() {
  if (!operacao_ || operacao_->IdOperacao() != idOperacao_)
    operacao_ = zyl::FindRecord<TOperacaoFinanceira>(idOperacao_);
  return operacao_.get();
}

// When neither case applies it stays empty, and GravarLancamentoConta fills it.
TTransacaoFinanceira& TLancamentoColaborador::GetLancamento() {
  if (!lancamento_) {
    lancamento_ = zyl::NewRecord<TTransacaoFinanceira>();
    // Only a posting entered on the file names itself on its ledger posting.
    if (carregado_ && Origem == kLancamentoColaboradorManual)
      lancamento_->CarregarPorColLancamento(IdLancamento);
    else if (IdCtaLancamento > 0)
      lancamento_->Load(IdCtaLancamento);
  }
  return *lancamento_;
}

// A stored posting loads its apportionment by origin and id; a new one starts empty. ValorBase
// takes Valor at this moment, and a later change of Valor is not carried over.
TLancamentosCentroCusto& TLancamentoColaborador::GetRateioCentroCusto() {
  if (!rateioCentroCusto_) {
    rateioCentroCusto_ = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoCentroCusto);
    if (State == StatePersisted) rateioCentroCusto_->Carregar({kOrigemCCULancamentoColaborador, IdLancamento});
    rateioCentroCusto_->ValorBase = Valor;
  }
  return *rateioCentroCusto_;
}

// Works like the cost-centre apportionment, for the asset one.
TLancamentosCentroCusto& TLancamentoColaborador::GetRateioPatrimonio() {
  if (!rateioPatrimonio_) {
    rateioPatrimonio_ = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoPatrimonio);
    if (State == StatePersisted) rateioPatrimonio_->Carregar({kOrigemCCULancamentoColaborador, IdLancamento});
    rateioPatrimonio_->ValorBase = Valor;
  }
  return *rateioPatrimonio_;
}

// An id of 0, or the one already loaded, does nothing; otherwise a row missing for the session
// company raises "Lançamento não encontrado !!!".
void TLancamentoColaborador::Load(int64_t idLancamento) {
  if (idLancamento == 0 || (idLancamento == IdLancamento && State == StatePersisted)) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, std::string(kColunas) + kPorId,
      {{"Empresa", Inteiro(zyl::IdEmpresaSessao())}, {"IdLancamento", Inteiro(static_cast<int32_t>(idLancamento))}});
  if (query.Eof()) throw zyl::ZylException("Lançamento não encontrado !!!");
  LoadFromDataSet(query);
  FreeQuery();
}

// A non-positive id does nothing; when nothing is found the record is left unchanged.
void TLancamentoColaborador::CarregarPorLancamentoCta(int32_t idCtaLancamento) {
  if (idCtaLancamento <= 0) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, std::string(kColunas) + kPorCta,
                       {{"Empresa", Inteiro(zyl::IdEmpresaSessao())}, {"IdCtaLancamento", Inteiro(idCtaLancamento)}});
  // Found, it is that posting: saving it again must update it, not add a second one.
  if (!query.Eof()) LoadFromDataSet(query);
  FreeQuery();
}

// The Set methods refresh a supplier or operation already read. carregado_ lets GetLancamento look
// the ledger posting up by IdLancamento.
void TLancamentoColaborador::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdLancamento = InteiroCampo(dataSet, "IDLANCAMENTO");
  IdAgrupador = InteiroCampo(dataSet, "IDAGRUPADOR");
  IdFilial = InteiroCampo(dataSet, "IDFILIAL");
  IdFolha = InteiroCampo(dataSet, "IDFOLHA");
  SetIdFornecedor(InteiroCampo(dataSet, "IDFORNECEDOR"));
  IdEvento = InteiroCampo(dataSet, "IDEVENTO");
  TipoEvento = InteiroCampo(dataSet, "TIPOEVENTO");
  IdCtaLancamento = InteiroCampo(dataSet, "IDCTALANCAMENTO");
  IdPagDocumento = InteiroCampo(dataSet, "IDPAGDOCUMENTO");
  const std::string tipo = TextoCampo(dataSet, "TIPO");
  // An empty TIPO reads as a debit.
  Tipo = tipo.empty() ? 'D' : tipo[0];
  Data = DataCampo(dataSet, "DATA");
  DataCredito = DataCampo(dataSet, "DATACREDITO");
  Origem = OrigemLancamentoColaborador(zyl::Trim(TextoCampo(dataSet, "ORIGEM")));
  Valor = MoedaCampo(dataSet, "VALOR");
  Competencia = zyl::MonthYearFromText(TextoCampo(dataSet, "COMPETENCIA"));
  Complemento = TextoCampo(dataSet, "COMPLEMENTO");
  Observacao = TextoCampo(dataSet, "OBSERVACAO");
  SetIdOperacao(InteiroCampo(dataSet, "IDOPERACAO"));
  IdRecibo = InteiroCampo(dataSet, "IDRECIBO");
  SetIdDespesaTipo(InteiroCampo(dataSet, "IDDESPESATIPO"));
  State = StatePersisted;
  carregado_ = true;
  // The ledger posting this one made is read when first asked for.
  lancamento_.reset();
  // The apportionments are dropped too, so the next Get reads those of this row.
  rateioCentroCusto_.reset();
  rateioPatrimonio_.reset();
  MarkLoaded();
}

// Only a new or stored record is saved; any other state returns false. Old apportionments are
// removed under the current IdLancamento before the row is written, then rewritten once the row
// has its id. Only a posting entered on the file writes a ledger posting and a payable.
bool TLancamentoColaborador::Save() {
  if (State != StateNew && State != StatePersisted) return false;
  RemoverRateio(kLancamentoPatrimonio, {kOrigemCCULancamentoColaborador, IdLancamento});
  RemoverRateio(kLancamentoCentroCusto, {kOrigemCCULancamentoColaborador, IdLancamento});
  GravarLinha();
  if (Origem == kLancamentoColaboradorManual) {
    GravarLancamentoConta();
    GravarContaPagar();
  }
  GravarRateios();
  return true;
}

void TLancamentoColaborador::GravarLinha() {
  // Only a posting entered on the file or made by a ledger posting has an account to write.
  const bool temConta = lancamento_ || Origem == kLancamentoColaboradorManual || IdCtaLancamento > 0;
  // GetLancamento may read the ledger posting here; without one the account is 0.
  const int32_t idConta = temConta ? GetLancamento().IdConta() : 0;
  zyl::TValoresSql colunas{
      {"IDFORNECEDOR", Inteiro(idFornecedor_)},
      {"IDAGRUPADOR", Inteiro(IdAgrupador)},
      {"IDFILIAL", Inteiro(IdFilial)},
      {"IDFOLHA", Inteiro(IdFolha)},
      {"IDEVENTO", Inteiro(IdEvento)},
      {"TIPOEVENTO", Inteiro(TipoEvento)},
      {"IDCTALANCAMENTO", Inteiro(IdCtaLancamento)},
      {"IDPAGDOCUMENTO", Inteiro(IdPagDocumento)},
      {"TIPO", zyl::Variant(std::string(1, Tipo))},
      {"DATA", zyl::DataOuNulo(Data)},
      {"ORIGEM", zyl::Variant(CodigoOrigemLancamentoColaborador(Origem))},
      {"DATACREDITO", zyl::DataOuNulo(DataCredito)},
      {"VALOR", zyl::Variant(Valor)},
      {"COMPETENCIA", zyl::TextoOuNulo(zyl::MonthYearToText(Competencia))},
      {"COMPLEMENTO", zyl::Variant(std::string(zyl::Utf8Left(Complemento, kTamanhoComplemento)))},
      {"OBSERVACAO", zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Observacao",
                                                         Observacao.empty() ? Complemento : Observacao))},
      {"IDCONTA", Inteiro(idConta)},
      {"IDOPERACAO", Inteiro(idOperacao_)},
      {"IDRECIBO", Inteiro(IdRecibo)},
      {"IDDESPESATIPO", Inteiro(idDespesaTipo_)},
  };
  zyl::IQuery& query = GetQuery();
  // The bound values are the columns followed by the company and id key.
  if (State == StatePersisted) {
    const zyl::TValoresSql chave{{"EMPRESA", Inteiro(zyl::IdEmpresaSessao())}, {"IDLANCAMENTO", Inteiro(IdLancamento)}};
    zyl::TValoresSql todos = colunas;
    todos.insert(todos.end(), chave.begin(), chave.end());
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), colunas, chave), todos);
    return;
  }
  // Company and user are fixed at insert only. The id comes from NextId per company, and the
  // insert callback writes the row under that id.
  Empresa = zyl::IdEmpresaSessao();
  Usuario = zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", zyl::NomeUsuarioSessao());
  IdLancamento = static_cast<int32_t>(zyl::InserirComProximoId(
      [this] { return NextId(TableName(), "IdLancamento", Empresa); },
      [&](int64_t id) {
        zyl::TValoresSql valores{{"EMPRESA", Inteiro(Empresa)},
                                 {"IDLANCAMENTO", Inteiro(static_cast<int32_t>(id))},
                                 {"USUARIO", zyl::Variant(Usuario)}};
        valores.insert(valores.end(), colunas.begin(), colunas.end());
        zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), valores), valores);
      }));
  State = StatePersisted;
}

// Without an account the ledger posting is marked deleted and saved, so clearing the account
// removes it.
void TLancamentoColaborador::GravarLancamentoConta() {
  TTransacaoFinanceira& lancamento = GetLancamento();
  if (lancamento.IdConta() <= 0) {
    lancamento.State = StateDeleted;
    lancamento.Save();
    return;
  }
  // This back link is what GetLancamento later reads through CarregarPorColLancamento.
  lancamento.IdColLancamento = IdLancamento;
  // Its own state decides insert or update: a posting added to a stored employee posting is new.
  lancamento.Origem = kOrigemLancamentoColaborador;
  lancamento.Save();
}

// Loads any payable already linked to this posting. It is kept only for a debit operation with an
// account, and is written fully paid (Pago equals Valor) in one installment. Otherwise its
// installments, then its documents, are deleted, which is skipped while the posting has no id.
void TLancamentoColaborador::GravarContaPagar() {
  std::unique_ptr<TContaPagar> conta = zyl::NewRecord<TContaPagar>(kContaPagarColaborador);
  conta->CarregarPorLancamentoColaborador(IdLancamento);
  const TOperacaoFinanceira* operacao = GetOperacao();
  if (operacao && operacao->DebitoCredito == 'D' && GetLancamento().IdConta() > 0) {
    conta->IdFornecedor = idFornecedor_;
    conta->IdColaborador = idFornecedor_;
    conta->IdColLancamento = IdLancamento;
    conta->IdTipo = zyl::Parametro(zyl::TParametroEnum::ReqCompraTipoDocumento)->AsInteger();
    conta->SetIdTipoDespesa(idDespesaTipo_);
    conta->Complemento = Complemento;
    conta->Documento = zyl::Format(kDocumentoColaborador, IdLancamento);
    conta->Emissao = Data;
    conta->DataMovimento = Data;
    conta->Valor = Valor;
    conta->Pago = Valor;
    conta->QtdeParcela = 1;
    conta->Origem = kContaPagarColaborador;
    conta->Save();
    return;
  }
  if (IdLancamento <= 0) return;
  const zyl::TValoresSql chave{{"Empresa", Inteiro(zyl::IdEmpresaSessao())},
                               {"IdColLancamento", Inteiro(IdLancamento)}};
  zyl::ExecutarComValores(GetQuery(), kExcluirParcelas, chave);
  zyl::ExecutarComValores(GetQuery(), kExcluirDocumentos, chave);
}

// Writes whichever apportionments were read. The callback reads the supplier, and may load it, for
// the name it needs.
void TLancamentoColaborador::GravarRateios() {
  vexa::GravarRateios(rateioPatrimonio_.get(), rateioCentroCusto_.get(), [this] {
    return TDadosRateio{
        {kOrigemCCULancamentoColaborador, IdLancamento}, GetFornecedor().NomeComFantasia(), Complemento, Data, Valor};
  });
}

// The key is company plus id, matching the WHERE clause of the update.
zyl::TPrimaryKey TLancamentoColaborador::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdLancamento", IdLancamento});
}

}  // namespace vexa
