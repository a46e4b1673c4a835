/*
 * Loads, totals, writes and cancels receivable settlements in TRecBaixa and TRecBaixaParcela, with
 * named-parameter SQL scoped by the session's company. TBaixaDeParcela joins an instalment with
 * one settlement row. TParcelasBaixadas owns these rows and releases their record locks when
 * cleared. TBaixaDeContaReceber owns that list, a customer, a register entry and a receipt. Each
 * instalment's OnAlterada calls back into the settlement's Totalizar, so the totals follow every
 * change unless SuspenderTotalizacao is set, as during a load. Save runs its steps in a fixed
 * order because each one reads ids the previous step produced, and CancelarBaixa works from ids
 * alone.
 */
#include "finance/receivables/BaixaDeContaReceber.h"

#include "catalog/parties/Cliente.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/RecordLocker.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "orders/commissions/EventosComissao.h"

#include <cmath>
#include <exception>

namespace vexa {

namespace {

// Passed to the register entry that Initialize creates for this settlement.
constexpr uint8_t kRegistroBaixaReceber = 3;

constexpr const char* kSelectBaixa = "SELECT * FROM TRecBaixa WHERE Empresa = :Empresa AND IdBaixa = :IdBaixa";
// Ordered by IdParcela, so a loaded settlement lists its instalments in id order.
constexpr const char* kSelectParcelasDaBaixa =
    "SELECT IdParcela FROM TRecBaixaParcela WHERE Empresa = :Empresa AND IdBaixa = :IdBaixa ORDER BY IdParcela";
constexpr const char* kSelectLinhaDaBaixa =
    "SELECT * FROM TRecBaixaParcela WHERE Empresa = :Empresa AND IdParcela = :IdParcela AND IdBaixa = :IdBaixa";
// Used when no settlement id is known: FIRST 1 with IdBaixa DESC picks the instalment's row with
// the highest settlement id.
constexpr const char* kSelectUltimaLinha =
    "SELECT FIRST 1 * FROM TRecBaixaParcela WHERE Empresa = :Empresa AND IdParcela = :IdParcela "
    "ORDER BY IdBaixa DESC";

// What an earlier write of the same settlement left.
constexpr const char* kApagarLiberacoes = "DELETE FROM TVdaComissaoLiberada WHERE Empresa = :Empresa AND IdBaixa = :IdBaixa";
constexpr const char* kApagarLancamentos = "DELETE FROM TCtaLancamento WHERE Empresa = :Empresa AND IdRecBaixa = :IdBaixa";
constexpr const char* kApagarLinhas = "DELETE FROM TRecBaixaParcela WHERE Empresa = :Empresa AND IdBaixa = :IdBaixa";
constexpr const char* kApagarBaixa = "DELETE FROM TRecBaixa WHERE Empresa = :Empresa AND IdBaixa = :IdBaixa";
// Keyed by register id rather than settlement id, so it runs only when IdRegistro is set.
constexpr const char* kApagarRegistro = "DELETE FROM TRegRegistro WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";

// :Pendente receives the instalment's pending amount at write time (see GravarParcelas).
constexpr const char* kRenegociarParcela =
    "UPDATE TRecParcela SET IdRenegociacao = :IdRenegociacao, BaixadoPorRenegociacao = :Pendente "
    "WHERE Empresa = :Empresa AND IdParcela = :IdParcela";
// Takes only company and settlement id, so it must run after the settled rows are written; Save
// skips it for card reconciliations.
constexpr const char* kDistribuirDescontos = "EXECUTE PROCEDURE Distribui_Descontos_Por_Baixa01 (:Empresa, :IdBaixa)";

// Cheque movements are deleted before the cheques of the same register entry.
constexpr const char* kApagarMovimentosCheque =
    "DELETE FROM TRecChequeMovimento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";
constexpr const char* kApagarCheques = "DELETE FROM TRecCheque WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";
// Records the cancelling user; LoadFromDataSet reads Valido 'N' as Cancelado.
constexpr const char* kCancelarBaixa =
    "UPDATE TRecBaixa SET Valido = 'N', CancelamentoUsuario = :Usuario WHERE Empresa = :Empresa AND IdBaixa = :IdBaixa";
constexpr const char* kCancelarLinhas =
    "UPDATE TRecBaixaParcela SET Valido = 'N' WHERE Empresa = :Empresa AND IdBaixa = :IdBaixa";
// The register table marks validity with 0, unlike the 'N' used by the settlement tables.
constexpr const char* kCancelarRegistro =
    "UPDATE TRegRegistro SET Valido = 0 WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";

// Money to four decimals, as the totals keep it.
zyl::Currency Dinheiro(double valor) {
  // For example, 12.345678 becomes 12.3457 before conversion.
  return zyl::Currency::FromDouble(zyl::RoundToDecimals(4, valor));
}

// Whole cents; used for the index-linked amounts, for example 50 units at 1.99 give 99.50.
zyl::Currency EmCentavos(double valor) {
  return zyl::Currency::FromDouble(zyl::RoundToDecimals(2, valor));
}

}  // namespace

// ---- TBaixaDeParcela ----------------------------------------------------------------------------------------

std::unique_ptr<TBaixaDeParcela> TBaixaDeParcela::CreateDaParcela(const TParcelaReceber& parcela) {
  // The instalment's own fields come first through its AssignTo. The lines below then seed the
  // settlement fields that hide them, so Juros and OrigemJuros start equal and keep the value from
  // before any edit.
  auto baixada = zyl::NewRecord<TBaixaDeParcela>();
  parcela.AssignTo(*baixada);
  baixada->State = parcela.State;
  baixada->OrigemPendente = parcela.ValorPendente;
  baixada->OrigemJuros = parcela.Juros;
  baixada->OrigemMulta = parcela.Multa;
  baixada->Juros = parcela.Juros;
  baixada->Multa = parcela.Multa;
  baixada->PrecoCotacao = parcela.PrecoCotacao;
  // The copy counts as loaded only when the source instalment was.
  baixada->MarkLoaded(parcela.Loaded);
  return baixada;
}

std::unique_ptr<TBaixaDeParcela> TBaixaDeParcela::LocalizarPorId(int32_t idParcela, int32_t idBaixa) {
  auto parcela = zyl::NewRecord<TBaixaDeParcela>();
  // Set before loading so Carregar reads this settlement's row, or the latest row when the id is
  // 0.
  parcela->IdBaixa = idBaixa;
  try {
    parcela->Carregar(idParcela);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return parcela;
}

void TBaixaDeParcela::Carregar(int32_t idParcela) {
  // The instalment's own fields load first; the settlement row below then fills the fields that
  // hide them.
  TParcelaReceber::Carregar(idParcela);
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::TValoresSql chave{{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdParcela", zyl::Variant(idParcela)}};
  // Only the exact-row query has an IdBaixa parameter, so it is bound only then.
  if (IdBaixa > 0) chave.push_back({"IdBaixa", zyl::Variant(IdBaixa)});
  zyl::AbrirComValores(*query, IdBaixa > 0 ? kSelectLinhaDaBaixa : kSelectUltimaLinha, chave);
  if (query->Eof())
    throw zyl::ERecordNotFound(zyl::Format("Dados para título baixado de código igual a %d não encontrado", idParcela));
  // With IdBaixa 0 this takes the latest row's settlement id, so later calls read that same row.
  IdBaixa = query->FieldByName("IdBaixa").AsInteger();
  Data = query->FieldByName("Data").AsDateTime();
  ValorBaixado = query->FieldByName("ValorBaixado").AsCurrency();
  ValorRecebido = query->FieldByName("ValorRecebido").AsCurrency();
  Juros = query->FieldByName("Juros").AsCurrency();
  Multa = query->FieldByName("Multa").AsCurrency();
  Desconto = query->FieldByName("Desconto").AsCurrency();
  JurosAcumulado = query->FieldByName("JurosAcumulado").AsCurrency();
  DespesaCobranca = query->FieldByName("DespesaCobranca").AsCurrency();
  OrigemPendente = query->FieldByName("OrigemPendente").AsCurrency();
  OrigemJuros = query->FieldByName("OrigemJuros").AsCurrency();
  OrigemMulta = query->FieldByName("OrigemMulta").AsCurrency();
  OrigemDesconto = query->FieldByName("OrigemDesconto").AsCurrency();
  QtdIndice = query->FieldByName("QtdIndice").AsFloat();
  PrecoCotacao = query->FieldByName("PrecoCotacao").AsFloat();
}

double TBaixaDeParcela::CalcularQtdIndice() const {
  // For example, ValorBaixado 150.00 at PrecoCotacao 3.0 gives 50.0000 units.
  return zyl::RoundToDecimals(4, zyl::Divide(ValorBaixado.ToDouble(), PrecoCotacao));
}

zyl::Currency TBaixaDeParcela::ValorBaixadoIndexado() {
  // Reset first so an instalment without an index adds no stale remainder to the totals.
  SaldoIndexado = zyl::Currency();
  if (!PossuiIndice()) return zyl::Currency();
  // Also stores QtdIndice, which GravarParcelas writes after calling this.
  QtdIndice = CalcularQtdIndice();
  // For example, 50 units at 1.99 give 99.50, leaving 0.50 of 100.00 as SaldoIndexado. At 1.996
  // they give 99.80, and the 0.20 left is absorbed below.
  zyl::Currency valor = EmCentavos(QtdIndice * PrecoReferencia);
  SaldoIndexado = EmCentavos((TParcelaReceber::ValorPendente - valor).ToDouble());
  // A remainder under half a real is not worth another payment: the whole pending amount is settled.
  if (SaldoIndexado != zyl::Currency() && std::fabs(SaldoIndexado.ToDouble()) < 0.5) {
    // The test uses the absolute value, so an overshoot such as -0.30 is absorbed the same way and
    // the result returns to the pending amount.
    SaldoIndexado = zyl::Currency();
    valor = TParcelaReceber::ValorPendente;
  }
  return valor;
}

void TBaixaDeParcela::AssignTo(zyl::TActiveRecord& target) const {
  // Base fields go to any target; the settlement fields go only to another TBaixaDeParcela.
  // OnAlterada is not copied, so the target keeps its own handler.
  TParcelaReceber::AssignTo(target);
  auto* destino = dynamic_cast<TBaixaDeParcela*>(&target);
  if (!destino || destino == this) return;
  destino->IdBaixa = IdBaixa;
  destino->Data = Data;
  destino->ValorBaixado = ValorBaixado;
  destino->ValorRecebido = ValorRecebido;
  destino->Juros = Juros;
  destino->Multa = Multa;
  destino->Desconto = Desconto;
  destino->JurosAcumulado = JurosAcumulado;
  destino->DespesaCobranca = DespesaCobranca;
  destino->OrigemPendente = OrigemPendente;
  destino->OrigemJuros = OrigemJuros;
  destino->OrigemMulta = OrigemMulta;
  destino->OrigemDesconto = OrigemDesconto;
  destino->QtdIndice = QtdIndice;
  destino->PrecoCotacao = PrecoCotacao;
  destino->SaldoIndexado = SaldoIndexado;
  destino->Selecionada = Selecionada;
}

// ---- TParcelasBaixadas --------------------------------------------------------------------------------------

TParcelasBaixadas::~TParcelasBaixadas() {
  Clear();
}

void TParcelasBaixadas::Clear() {
  // An empty list skips the session lookup. Without a session or locker, the items are dropped and
  // no lock is released.
  if (!itens_.empty()) {
    const zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
    if (zyl::TAbstractRecordLocker* locker = sessao ? sessao->RecordLocker() : nullptr)
      for (const auto& parcela : itens_) locker->DesbloquearPorId("TRecParcela", parcela->IdParcela);
  }
  itens_.clear();
}

// ---- TBaixaDeContaReceber -----------------------------------------------------------------------------------

TBaixaDeContaReceber::TBaixaDeContaReceber(zyl::TCreateKey key) : TActiveRecord(key) {}

TBaixaDeContaReceber::~TBaixaDeContaReceber() {
  // Releases the instalments' locks first (see TParcelasBaixadas::Clear).
  parcelas_.Clear();
  recebimento_.reset();
  registro_.reset();
  cliente_.reset();
  zyl::LogBlankLine();
}

void TBaixaDeContaReceber::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  Usuario = zyl::NomeUsuarioSessao();
  // Starts from the company parameter; LoadFromDataSet replaces it with the loaded entry's
  // setting.
  UsaRegistradora = zyl::Parametro(zyl::TParametroEnum::RecPelaRegistradora)->AsBoolean();
  Origem = kOrigemBaixa;
  DataMovimento = zyl::DateOf(zyl::Now());
  cliente_ = zyl::NewRecord<TCliente>();
  // GravarRegistro fills and saves this entry on each Save.
  registro_ = zyl::NewRecord<TRegistroFinanceiro>(kRegistroBaixaReceber);
  recebimento_ = std::make_unique<TRecebimentoBaixa>();
}

int32_t TBaixaDeContaReceber::IdClienteBaixa() const {
  return cliente_->IdCliente;
}

void TBaixaDeContaReceber::SetCliente(const TCliente& cliente) {
  cliente_->Assign(cliente);
}

bool TBaixaDeContaReceber::Participa(const TBaixaDeParcela& parcela) {
  // This one test decides what goes into the totals, the written rows and GetParcelasBaixadas.
  return parcela.Selecionada && parcela.IdParcela > 0 && !parcela.Cancelada;
}

void TBaixaDeContaReceber::AdicionarParcela(std::unique_ptr<TBaixaDeParcela> parcela) {
  parcela->Selecionada = true;
  // Replaces any earlier handler, so every change to the instalment recomputes this settlement's
  // totals.
  parcela->OnAlterada = [this](TBaixaDeParcela&) { Totalizar(); };
  parcelas_.Adicionar(std::move(parcela));
  Totalizar();
}

void TBaixaDeContaReceber::Totalizar() {
  if (SuspenderTotalizacao) return;
  // Every total restarts at zero, so the result depends only on the current list.
  TotalBaixado = TotalPendente = SaldoCliente = TotalOrigemJuros = TotalOrigemMulta = TotalCorrecao = TotalAjustes =
      zyl::Currency();
  totais_ = TTotaisDaBaixa();
  const bool editaJurosMulta = zyl::Parametro(zyl::TParametroEnum::RecEditaJurosMulta)->AsBoolean();
  for (const auto& item : parcelas_) {
    TBaixaDeParcela& parcela = *item;
    // propria reaches the instalment's own fields that TBaixaDeParcela hides, such as its pending
    // amount and current interest.
    const TParcelaReceber& propria = parcela;
    // The Total* sums cover every listed instalment, selected or not; totais_ counts only the ones
    // that take part.
    TotalBaixado += parcela.ValorBaixado;
    TotalPendente += propria.ValorPendente;
    TotalOrigemJuros += parcela.OrigemJuros;
    TotalOrigemMulta += parcela.OrigemMulta;
    TotalCorrecao += Dinheiro(propria.CorrecaoIndice().ToDouble());
    if (Participa(parcela)) {
      ++totais_.Quantidade;
      totais_.ValorPendente += propria.ValorPendente;
      totais_.ValorBaixado += parcela.ValorBaixado;
      totais_.Juros += parcela.Juros;
      totais_.Multa += parcela.Multa;
      totais_.Desconto += parcela.Desconto;
      totais_.OrigemJuros += parcela.OrigemJuros;
      totais_.OrigemMulta += parcela.OrigemMulta;
      totais_.OrigemDesconto += parcela.OrigemDesconto;
      totais_.JurosAcumulado += parcela.JurosAcumulado;
      totais_.ValorRecebido += parcela.ValorRecebido;
      totais_.SaldoIndexado += parcela.SaldoIndexado;
      if (propria.Vencida)
        totais_.PendenteVencido += propria.ValorPendente;
      else
        totais_.PendenteAVencer += propria.ValorPendente;
      // A selected instalment adds to the customer's balance only its indexed remainder and
      // accumulated interest. An unselected one adds its whole updated value.
      SaldoCliente += parcela.SaldoIndexado + parcela.JurosAcumulado;
      TotalAjustes += parcela.Desconto;
      // When interest and fine are not editable, their change from the origin counts as an
      // adjustment. For example, Juros 12.00 against OrigemJuros 10.00 with Desconto 3.00 adds
      // 5.00.
      if (!editaJurosMulta)
        TotalAjustes += (parcela.Juros - parcela.OrigemJuros) + (parcela.Multa - parcela.OrigemMulta);
    } else {
      SaldoCliente += propria.ValorAtualizado();
      // Unselected instalments compare their own current interest and fine with the origin values
      // instead.
      if (!editaJurosMulta)
        TotalAjustes += (propria.Juros - parcela.OrigemJuros) + (propria.Multa - parcela.OrigemMulta);
    }
  }
  // Called once per recomputation, whether or not any total changed.
  if (OnAlterada) OnAlterada(*this);
}

void TBaixaDeContaReceber::Load(int64_t idBaixa) {
  // Loading the id already loaded keeps the current state, including edits not yet saved.
  if (idBaixa == 0 || (Loaded && idBaixa == IdBaixa)) return;
  zyl::IQuery& query = GetQuery();
  // The id is narrowed to int32 here and in the message.
  zyl::AbrirComValores(query, kSelectBaixa,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdBaixa", zyl::Variant(static_cast<int32_t>(idBaixa))}});
  if (query.Eof())
    throw zyl::ERecordNotFound(
        zyl::Format("Baixa de contas a receber não encontrada !!! (IdBaixa: %d)", static_cast<int32_t>(idBaixa)));
  LoadFromDataSet(query);
  State = StatePersisted;
  FreeQuery();
}

void TBaixaDeContaReceber::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdBaixa = dataSet.FieldByName("IdBaixa").AsInteger();
  IdRegistro = dataSet.FieldByName("IdRegistro").AsInteger();
  DataMovimento = dataSet.FieldByName("DataMovimento").AsDateTime();
  Origem = dataSet.FieldByName("Origem").AsString();
  Cancelado = dataSet.FieldByName("Valido").AsString() == "N";
  // Optional columns are checked first, so a dataset without them leaves the current values.
  if (dataSet.FieldExists("IdCliente")) cliente_->IdCliente = dataSet.FieldByName("IdCliente").AsInteger();
  if (dataSet.FieldExists("IdTipoDocumento")) IdTipoDocumento = dataSet.FieldByName("IdTipoDocumento").AsInteger();
  if (dataSet.FieldExists("Observacao")) Observacao = dataSet.FieldByName("Observacao").AsString();

  std::unique_ptr<TRegistroFinanceiro> registro;
  try {
    registro = TRegistroFinanceiro::LocalizarPorId(IdRegistro);
  } catch (const std::exception&) {
    registro.reset();  // an entry that cannot be read only means no register
  }
  // With no readable entry, the register flag is false and registro_ keeps its current entry.
  UsaRegistradora = registro && registro->UsaRegistradora;
  if (registro) registro_ = std::move(registro);

  parcelas_.Clear();
  // Suspended so each added instalment does not recompute; one Totalizar runs after the list is
  // complete.
  SuspenderTotalizacao = true;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectParcelasDaBaixa,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdBaixa", zyl::Variant(IdBaixa)}});
  std::vector<int32_t> ids;
  // All ids are read first; each instalment then runs its own queries.
  for (; !query->Eof(); query->Next()) ids.push_back(query->FieldByName("IdParcela").AsInteger());
  // A settled row whose instalment is gone is left out of the list rather than failing the whole load.
  for (int32_t idParcela : ids)
    if (std::unique_ptr<TBaixaDeParcela> parcela = TBaixaDeParcela::LocalizarPorId(idParcela, IdBaixa))
      AdicionarParcela(std::move(parcela));
  SuspenderTotalizacao = false;
  Totalizar();
  MarkLoaded();
}

bool TBaixaDeContaReceber::Save() {
  TActiveRecord::Save();
  // Runs before GravarRegistro, which reuses IdRegistro after its old row has been deleted here.
  RemoverGravacaoAnterior();
  GravarRegistro();
  GravarCabecalho();
  GravarParcelas();
  // Needs IdBaixa, IdRegistro and the entry's period, all set by the three calls above.
  GravarMovimentacao();
  if (Origem != kOrigemBaixaConciliacaoCartao)
    zyl::ExecutarComValores(GetQuery(), kDistribuirDescontos,
                            {{"Empresa", zyl::Variant(Empresa)}, {"IdBaixa", zyl::Variant(IdBaixa)}});
  Publicar();
  return true;
}

void TBaixaDeContaReceber::GravarBaixa() {
  // Unlike Save, this removes no earlier rows and writes no entry, movement or discount spread.
  GravarCabecalho();
  GravarParcelas();
  Publicar();
}

void TBaixaDeContaReceber::RemoverGravacaoAnterior() {
  // Id 0 is no earlier write: postings and rows of other origins carry 0 there.
  if (IdBaixa > 0) {
    const zyl::TValoresSql chave{{"Empresa", zyl::Variant(Empresa)}, {"IdBaixa", zyl::Variant(IdBaixa)}};
    // Dependent rows go before the header row: released commissions, postings, settled rows, then
    // the settlement itself.
    for (const char* sql : {kApagarLiberacoes, kApagarLancamentos, kApagarLinhas, kApagarBaixa})
      zyl::ExecutarComValores(GetQuery(), sql, chave);
  }
  if (IdRegistro > 0)
    zyl::ExecutarComValores(GetQuery(), kApagarRegistro,
                            {{"Empresa", zyl::Variant(Empresa)}, {"IdRegistro", zyl::Variant(IdRegistro)}});
}

void TBaixaDeContaReceber::GravarRegistro() {
  registro_->IdRegistro = IdRegistro;  // its save clears what the old entry still holds
  registro_->UsaRegistradora = UsaRegistradora;
  const TRegistradoraAtiva* registradora = RegistradoraAtivaSessao();
  // A period is set only when the register is in use and the session has an active one; otherwise
  // 0.
  registro_->IdPeriodo = UsaRegistradora && registradora ? registradora->GetIdPeriodo() : 0;
  // The entry's value is the received total over the selected instalments.
  registro_->Valor = totais_.ValorRecebido;
  registro_->Descricao = Observacao;
  registro_->Save();
  // The entry's id, which may be new, becomes the settlement's before the header is written.
  IdRegistro = registro_->IdRegistro;
}

void TBaixaDeContaReceber::GravarCabecalho() {
  zyl::Log("Gravando os dados da baixa...");
  const zyl::TDateTime data = zyl::DateOf(DataMovimento);
  // Built by a lambda so IdBaixa is read when each attempt runs, after the id has been chosen.
  const auto valores = [&] {
    return zyl::TValoresSql{
        {"Empresa", zyl::Variant(Empresa)},
        {"IdBaixa", zyl::Variant(IdBaixa)},
        {"IdRegistro", zyl::ReferenciaOuNulo(IdRegistro)},
        {"IdCliente", zyl::ReferenciaOuNulo(IdClienteBaixa())},
        {"IdTipoDocumento", zyl::ReferenciaOuNulo(IdTipoDocumento)},
        {"IdRenegociacao", zyl::Variant(IdRenegociacao)},
        {"ValorBaixado", zyl::Variant(totais_.ValorBaixado)},
        {"Juros", zyl::Variant(totais_.Juros)},
        {"Multa", zyl::Variant(totais_.Multa)},
        {"Desconto", zyl::Variant(totais_.Desconto)},
        {"ValorRecebido", zyl::Variant(totais_.ValorRecebido)},
        {"JurosAcumulado", zyl::Variant(totais_.JurosAcumulado)},
        {"Observacao", zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), "TRecBaixa", "Observacao", Observacao))},
        {"SaldoCliente", zyl::Variant(SaldoCliente)},
        {"Usuario", zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), "TRecBaixa", "Usuario", Usuario))},
        {"Origem", zyl::Variant(Origem)},
        {"DataMovimento", zyl::DataOuNulo(data)},
        // What commissions read as the settlement's date.
        {"Data", zyl::DataOuNulo(data)},
    };
  };
  // A settlement with no id gets one through an insert; an existing id is rewritten in place.
  if (IdBaixa == 0) {
    // MAX + 1 races with the desktop programs: a key taken meanwhile moves to the next id.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdBaixa", Empresa); },
                             [&](int64_t id) {
                               // Set before the columns are built, so the inserted row and the
                               // object carry the same id.
                               IdBaixa = static_cast<int32_t>(id);
                               const zyl::TValoresSql colunas = valores();
                               zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), colunas),
                                                       colunas);
                             });
  } else {
    const zyl::TValoresSql colunas = valores();
    // UPDATE OR INSERT ... MATCHING updates the row with this company and id, or inserts it when
    // there is none.
    zyl::ExecutarComValores(
        GetQuery(), "UPDATE OR " + zyl::TextoInsertComValores(TableName(), colunas) + " MATCHING (Empresa, IdBaixa)",
        colunas);
  }
  State = StatePersisted;
}

void TBaixaDeContaReceber::GravarParcelas() {
  const int quantidade = parcelas_.Count();
  // n counts from 1 over every listed instalment, so the log shows positions among all of them,
  // skipped ones included.
  for (int n = 1; n <= quantidade; ++n) {
    TBaixaDeParcela& parcela = parcelas_.GetParcela(n - 1);
    if (!Participa(parcela)) continue;
    zyl::LogFmt("Baixando título (%d/%d)...", n, quantidade);
    // Stamped so the instalment carries the settlement id just written.
    parcela.IdBaixa = IdBaixa;
    const TParcelaReceber& propria = parcela;
    // OrigemPendente comes from the instalment's current pending amount, not from the
    // OrigemPendente field. The row's date falls back to DataMovimento when unset.
    zyl::TValoresSql colunas{
        {"Empresa", zyl::Variant(Empresa)},
        {"IdBaixa", zyl::Variant(IdBaixa)},
        {"IdParcela", zyl::Variant(parcela.IdParcela)},
        {"OrigemPendente", zyl::Variant(propria.ValorPendente)},
        {"OrigemJuros", zyl::Variant(parcela.OrigemJuros)},
        {"OrigemMulta", zyl::Variant(parcela.OrigemMulta)},
        {"OrigemDesconto", zyl::Variant(parcela.OrigemDesconto)},
        {"Data", zyl::DataOuNulo(parcela.Data.Value() > 0 ? parcela.Data : DataMovimento)},
    };
    if (parcela.PossuiIndice()) {
      // Must be called before QtdIndice is pushed, since it recomputes QtdIndice and
      // SaldoIndexado.
      const zyl::Currency indexado = parcela.ValorBaixadoIndexado();
      colunas.push_back({"IdIndice", zyl::Variant(parcela.IdIndice)});
      colunas.push_back({"QtdIndice", zyl::Variant(parcela.QtdIndice)});
      colunas.push_back({"PrecoCotacao", zyl::Variant(parcela.PrecoCotacao)});
      // The indexed amount takes the place of ValorBaixado in the row.
      colunas.push_back({"ValorBaixado", zyl::Variant(indexado)});
    } else {
      colunas.push_back({"ValorBaixado", zyl::Variant(parcela.ValorBaixado)});
    }
    colunas.push_back({"Juros", zyl::Variant(parcela.Juros)});
    colunas.push_back({"Multa", zyl::Variant(parcela.Multa)});
    colunas.push_back({"Desconto", zyl::Variant(parcela.Desconto)});
    colunas.push_back({"ValorRecebido", zyl::Variant(parcela.ValorRecebido)});
    colunas.push_back({"JurosAcumulado", zyl::Variant(parcela.JurosAcumulado)});
    colunas.push_back({"DespesaCobranca", zyl::Variant(parcela.DespesaCobranca)});
    colunas.push_back({"IdRenegociacao", zyl::Variant(IdRenegociacao)});
    zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores("TRecBaixaParcela", colunas), colunas);
    // Only a renegotiation id of 1 or more changes the instalment itself.
    if (IdRenegociacao >= 1)
      zyl::ExecutarComValores(GetQuery(), kRenegociarParcela,
                              {{"IdRenegociacao", zyl::Variant(IdRenegociacao)},
                               {"Pendente", zyl::Variant(propria.ValorPendente)},
                               {"Empresa", zyl::Variant(Empresa)},
                               {"IdParcela", zyl::Variant(parcela.IdParcela)}});
  }
}

void TBaixaDeContaReceber::GravarMovimentacao() {
  zyl::Log("Gravando movimentacao financeira...");
  TRecebimentoBaixa& recebimento = *recebimento_;
  // IdBaixa goes into both receipt fields.
  recebimento.IdBaixa = IdBaixa;
  recebimento.IdRecBaixa = IdBaixa;
  recebimento.IdPeriodo = registro_->IdPeriodo;
  recebimento.IdRegistro = IdRegistro;
  TClienteRec cliente;
  cliente.IdCliente = cliente_->IdCliente;
  // The customer is copied as id, name and document, not shared.
  cliente.Nome = cliente_->GetNomeComFantasia();
  cliente.CpfCnpj = cliente_->CpfCnpj;
  recebimento.SetCliente(cliente);
  recebimento.UsaRegistradora = UsaRegistradora;
  recebimento.DataMovimento = DataMovimento;
  recebimento.DataLancamento = DataMovimento;
  recebimento.Save();
}

void TBaixaDeContaReceber::Publicar() {
  // Only the settlement id travels in the event.
  zyl::GetEventBus().Publish(std::make_unique<TEventoBaixaRecebimento>(IdBaixa));
}

void TBaixaDeContaReceber::CancelarBaixa(int32_t idBaixa, int32_t idRegistro) {
  // Uses its own query and the session's company, so it needs no loaded settlement.
  zyl::IQueryPtr query = zyl::NewQuery();
  const zyl::Variant empresa(zyl::IdEmpresaSessao());
  const zyl::TValoresSql baixa{{"Empresa", empresa}, {"IdBaixa", zyl::Variant(idBaixa)}};
  const zyl::TValoresSql registro{{"Empresa", empresa}, {"IdRegistro", zyl::Variant(idRegistro)}};
  // Each step is guarded by the id it uses; a 0 id skips that step.
  if (idBaixa > 0) zyl::ExecutarComValores(*query, kApagarLiberacoes, baixa);
  if (idRegistro > 0) {
    // Cheque movements go before their cheques.
    zyl::ExecutarComValores(*query, kApagarMovimentosCheque, registro);
    zyl::ExecutarComValores(*query, kApagarCheques, registro);
  }
  if (idBaixa > 0) {
    zyl::ExecutarComValores(*query, kApagarLancamentos, baixa);
    zyl::ExecutarComValores(*query, kCancelarBaixa,
                            {{"Usuario", zyl::Variant(zyl::NomeUsuarioSessao())}, {"Empresa", empresa},
                             {"IdBaixa", zyl::Variant(idBaixa)}});
    // The rows stay for the record; invalid, they no longer count for commissions or the instalments.
    zyl::ExecutarComValores(*query, kCancelarLinhas, baixa);
  }
  if (idRegistro > 0) zyl::ExecutarComValores(*query, kCancelarRegistro, registro);
}

zyl::TPrimaryKey TBaixaDeContaReceber::GetPrimaryKey() const {
  // Company plus settlement id, the same pair every statement here keys on.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdBaixa", IdBaixa});
}

const std::vector<TParcelaBaixada>& TBaixaDeContaReceber::GetParcelasBaixadas() const {
  // Rebuilt on each call into a mutable member, so a reference kept from an earlier call sees the
  // new contents.
  baixadas_.clear();
  for (const auto& parcela : parcelas_) {
    if (!Participa(*parcela)) continue;
    const zyl::Currency restante = parcela->OrigemPendente - parcela->ValorBaixado;
    // For example, 100.00 pending and 60.00 settled leave 40.00, partly settled. 100.00 settled
    // leaves 0, not partly settled, and an overpayment gives a negative remainder, also not partly
    // settled.
    baixadas_.push_back({parcela->IdParcela, restante > zyl::Currency(), restante});
  }
  return baixadas_;
}

}  // namespace vexa
