/*
 * Loads, saves and derives values for receivable instalments. Carregar runs one query joining the
 * instalment, its document, its debtor and a database function that computes interest and fine for
 * the server's day. LoadFromDataSet turns a row into fields and derives days late, the overdue
 * flag and the index quotation. Save updates or inserts the row, taking a new id from a generator
 * when needed. GetContaReceber loads the document on demand and owns it only in that case, and
 * TParcelasReceber accepts only instalments of its owner document.
 */
#include "finance/receivables/ParcelaReceber.h"

#include "finance/receivables/ContaReceber.h"
#include "finance/receivables/IndiceCotacao.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <cmath>

namespace vexa {

namespace {

// The interest and fine come from the database for the server's day, the same day DiasAtraso counts to.
constexpr const char* kSelectParcela =
    "SELECT Par.Empresa, Par.IdParcela, Par.Parcela AS NumParcela, Doc.Emissao, Par.Vencimento, Par.Competencia, "
    "Par.Valor, Par.ValorBaixado, Par.ValorPendente, Par.ValorAjuste, Par.ValorOriginal, "
    "Par.BaixadoPorRenegociacao AS ValorRenegociado, COALESCE(Jur.ValorAtual, 0) AS ValorAtual, "
    "COALESCE(Jur.Juros, 0) AS Juros, COALESCE(Jur.Multa, 0) AS Multa, Par.JurosAcumulado, Par.UltimoRecebimento, "
    "Par.Valido, Par.SPC, Par.Impresso, COALESCE(Pes.IdPessoa, Doc.IdCliente) AS IdCliente, Pes.Nome AS Cliente, "
    "Pes.Fantasia, Par.IdPortador, Doc.IdImovelVenda, Doc.IdPedido, Doc.Documento, Par.IdDocumento, "
    "Par.IdTipoDocumento, Doc.QtdeParcela, Par.NossoNumero, Par.IdIndice, Par.DataReferencia, Par.PrecoReferencia "
    "FROM TRecParcela Par "
    "JOIN TRecDocumento Doc ON Doc.Empresa = Par.Empresa AND Doc.IdDocumento = Par.IdDocumento "
    "LEFT JOIN TGerPessoa Pes ON Pes.IdPessoa = Doc.IdCliente "
    "LEFT JOIN RetornaJurosMultaReceber(Par.Empresa, Par.IdTipoDocumento, Par.IdParcela, Par.ValorPendente, "
    "Par.JurosAcumulado, Par.UltimoRecebimento, Par.Vencimento, :DataReferencia) Jur "
    "ON Jur.Empresa = Par.Empresa AND Jur.IdParcela = Par.IdParcela "
    "WHERE Par.Empresa = :Empresa AND Par.IdParcela = :IdParcela";

// If no row matches the session company and id, the statement changes nothing.
constexpr const char* kLimparNossoNumero =
    "UPDATE TRecParcela SET NossoNumero = NULL, Impresso = 'N' WHERE Empresa = :Empresa AND IdParcela = :IdParcela";

constexpr const char* kExclusaoRecusada =
    "Não é possível excluir parcela !!!\r\nMotivo..: Existe baixas na(s) parcela(s) que foram eliminada(s)...";

// The first of the two names the dataset has.
zyl::TField& Campo(zyl::IDataSet& dataSet, const char* nome, const char* alternativo) {
  // kSelectParcela's aliases (NumParcela, ValorRenegociado) are tried first, and plain column
  // names are the fallback for rows shaped like TRecParcela.
  return dataSet.FieldByName(dataSet.FieldExists(nome) ? nome : alternativo);
}

}  // namespace

TParcelaReceber::TParcelaReceber(zyl::TCreateKey key) : TActiveRecord(key) {}

TParcelaReceber::~TParcelaReceber() = default;

std::unique_ptr<TParcelaReceber> TParcelaReceber::CreateComValor(zyl::TDateTime vencimento, zyl::Currency valor) {
  auto parcela = zyl::NewRecord<TParcelaReceber>();
  parcela->Vencimento = vencimento;
  parcela->Valor = valor;
  return parcela;
}

std::unique_ptr<TParcelaReceber> TParcelaReceber::CreateCopia(const TParcelaReceber& origem) {
  auto parcela = zyl::NewRecord<TParcelaReceber>();
  parcela->Assign(origem);
  return parcela;
}

std::unique_ptr<TParcelaReceber> TParcelaReceber::CreateDoDataSet(zyl::IDataSet& dataSet, bool completo) {
  auto parcela = zyl::NewRecord<TParcelaReceber>();
  if (completo) {
    parcela->LoadFromDataSet(dataSet);
  } else {
    // In partial mode only Valor and Vencimento are read, and every other field keeps the new
    // record's defaults.
    parcela->Valor = dataSet.FieldByName("Valor").AsCurrency();
    parcela->Vencimento = dataSet.FieldByName("Vencimento").AsDateTime();
  }
  return parcela;
}

std::unique_ptr<TParcelaReceber> TParcelaReceber::CreateDoDocumento(TContaReceber& documento) {
  auto parcela = zyl::NewRecord<TParcelaReceber>();
  // SetContaReceber only stores the pointer, so the caller keeps ownership of the document.
  parcela->SetContaReceber(&documento);
  return parcela;
}

std::unique_ptr<TParcelaReceber> TParcelaReceber::LocalizarPorId(int32_t idParcela) {
  auto parcela = zyl::NewRecord<TParcelaReceber>();
  // Only ERecordNotFound becomes null; any other exception propagates.
  try {
    parcela->Carregar(idParcela);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return parcela;
}

void TParcelaReceber::LimparNossoNumero(int32_t idParcela) {
  zyl::IQueryPtr query = zyl::NewQuery();
  // The company comes from the session, not from any instance.
  zyl::ExecutarComValores(*query, kLimparNossoNumero,
                          {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdParcela", zyl::Variant(idParcela)}});
}

void TParcelaReceber::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  IdPortador = 1;
  UltimoRecebimento = zyl::TDateTime();
}

void TParcelaReceber::Carregar(int32_t idParcela) {
  // The query is skipped only when the record is loaded with the same id. Refresh clears Loaded
  // first to force a reread.
  if (Loaded && idParcela == IdParcela) return;
  zyl::IQuery& query = GetQuery();
  // The interest date is the server's day, and the company is this record's current Empresa.
  zyl::AbrirComValores(query, kSelectParcela,
                       {{"DataReferencia", zyl::Variant(zyl::DateOf(zyl::ServerNow()))},
                        {"Empresa", zyl::Variant(Empresa)},
                        {"IdParcela", zyl::Variant(idParcela)}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Parcela não encontrada (IdParcela: %d)", idParcela));
  LoadFromDataSet(query);
  State = StatePersisted;
  FreeQuery();
}

void TParcelaReceber::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdParcela = dataSet.FieldByName("IdParcela").AsInteger();
  Parcela = Campo(dataSet, "NumParcela", "Parcela").AsInteger();
  if (dataSet.FieldExists("Emissao")) Emissao = dataSet.FieldByName("Emissao").AsDateTime();
  Vencimento = dataSet.FieldByName("Vencimento").AsDateTime();
  Competencia = zyl::MonthYearFromText(dataSet.FieldByName("Competencia").AsString());
  Valor = Campo(dataSet, "ValorParcela", "Valor").AsCurrency();
  ValorBaixado = Campo(dataSet, "ValorRecebido", "ValorBaixado").AsCurrency();
  ValorPendente = dataSet.FieldByName("ValorPendente").AsCurrency();
  ValorAjuste = dataSet.FieldByName("ValorAjuste").AsCurrency();
  // ValorOriginal is read from its column only when there is a positive adjustment. For example,
  // with Valor 100 and ValorAjuste 0, ValorOriginal becomes 100 whatever the column holds.
  ValorOriginal = ValorAjuste > zyl::Currency() ? dataSet.FieldByName("ValorOriginal").AsCurrency() : Valor;
  ValorRenegociado = Campo(dataSet, "ValorRenegociado", "BaixadoPorRenegociacao").AsCurrency();
  if (dataSet.FieldExists("Juros")) Juros = dataSet.FieldByName("Juros").AsCurrency();
  if (dataSet.FieldExists("Multa")) Multa = dataSet.FieldByName("Multa").AsCurrency();
  JurosAcumulado = dataSet.FieldByName("JurosAcumulado").AsCurrency();
  UltimoRecebimento = dataSet.FieldByName("UltimoRecebimento").AsDateTime();
  // Any flag value other than exactly "S" marks the instalment cancelled.
  Cancelada = Campo(dataSet, "ParcelaValida", "Valido").AsString() != "S";
  if (dataSet.FieldExists("SPC")) SPC = dataSet.FieldByName("SPC").AsString() == "S";
  Impresso = zyl::SNToBool(dataSet.FieldByName("Impresso").AsString());
  IdCliente = dataSet.FieldByName("IdCliente").AsInteger();
  if (dataSet.FieldExists("Cliente")) Cliente = dataSet.FieldByName("Cliente").AsString();
  if (dataSet.FieldExists("Fantasia")) Fantasia = dataSet.FieldByName("Fantasia").AsString();
  IdPortador = dataSet.FieldByName("IdPortador").AsInteger();
  if (dataSet.FieldExists("IdImovelVenda")) IdImovelVenda = dataSet.FieldByName("IdImovelVenda").AsInteger();
  if (dataSet.FieldExists("IdPedido")) IdPedido = dataSet.FieldByName("IdPedido").AsInteger();
  if (dataSet.FieldExists("Documento")) Documento = dataSet.FieldByName("Documento").AsString();
  IdDocumento = dataSet.FieldByName("IdDocumento").AsInteger();
  IdTipoDocumento = dataSet.FieldByName("IdTipoDocumento").AsInteger();
  if (dataSet.FieldExists("QtdeParcela")) QtdeParcela = dataSet.FieldByName("QtdeParcela").AsInteger();
  NossoNumero = dataSet.FieldByName("NossoNumero").AsString();
  IdIndice = dataSet.FieldByName("IdIndice").AsInteger();
  DataReferencia = dataSet.FieldByName("DataReferencia").AsDateTime();
  PrecoReferencia = dataSet.FieldByName("PrecoReferencia").AsFloat();

  const zyl::TDateTime agora = zyl::ServerNow();
  // Fractional days are truncated toward zero. For example, due 45000 and now 45003.6 give 3,
  // while now 44998.5 gives -1.
  DiasAtraso = static_cast<int32_t>(std::trunc(agora.Value() - Vencimento.Value()));
  // Only dates are compared, so an instalment due today is not overdue.
  Vencida = zyl::DateOf(Vencimento).Value() < zyl::DateOf(agora).Value();

  DataCotacao = zyl::TDateTime();
  PrecoCotacao = 0;
  // An index-linked instalment carries no interest, fine or accumulated interest. It looks up the
  // latest quotation, passing an empty date to CotacaoEm.
  if (PossuiIndice()) {
    Juros = Multa = JurosAcumulado = zyl::Currency();
    const RCotacaoIndice cotacao = TIndiceCotacao::CotacaoEm(IdIndice, zyl::TDateTime());
    // Without a quotation, PrecoCotacao stays 0 and CorrecaoIndice returns 0.
    if (cotacao.Valor > 0) {
      DataCotacao = cotacao.Data;
      PrecoCotacao = cotacao.Valor;
    }
  }
  MarkLoaded();
}

zyl::TActiveRecord& TParcelaReceber::Refresh() {
  // Clearing Loaded stops Carregar from returning early on the same id.
  MarkLoaded(false);
  Carregar(IdParcela);
  return TActiveRecord::Refresh();
}

bool TParcelaReceber::Save() {
  TActiveRecord::Save();
  // A new id is drawn before the upsert so that the key is complete.
  if (IdParcela == 0) IdParcela = static_cast<int32_t>(zyl::GenIdPositive("TRecParcela_Gen"));
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "Empresa, IdParcela");
  builder.SetValue("Empresa", Empresa);
  builder.SetValue("IdParcela", IdParcela);
  builder.SetValue("IdTipoDocumento", IdTipoDocumento);
  builder.SetValue("IdDocumento", IdDocumento);
  builder.SetValue("IdCliente", IdCliente);
  builder.SetValue("IdConveniado", IdConveniado);
  builder.SetValue("Parcela", Parcela);
  builder.SetValue("Vencimento", zyl::DataOuNulo(Vencimento));
  builder.SetValue("Competencia", zyl::MonthYearToText(Competencia));
  builder.SetValue("Valor", Valor);
  builder.SetValue("ValorBaixado", ValorBaixado);
  builder.SetValue("IdRegistro", IdRegistro);
  builder.SetValue("IdPortador", IdPortador);
  builder.SetValue("Impresso", Impresso);
  builder.SetValue("UltimoRecebimento", zyl::DataOuNulo(UltimoRecebimento));
  builder.SetValue("NossoNumero", NossoNumero);
  // The index columns are written only for IdIndice above 0, so saving a non-indexed instalment
  // leaves those columns of an existing row unchanged.
  if (IdIndice > 0) {
    builder.SetValue("IdIndice", IdIndice);
    builder.SetValue("DataReferencia", zyl::DataOuNulo(DataReferencia));
    builder.SetValue("PrecoReferencia", PrecoReferencia);
  }
  builder.Execute();
  // The pending amount is recomputed locally. For example, Valor 100 and ValorBaixado 30 give 70.
  // Interest and fine are not reread.
  ValorPendente = Valor - ValorBaixado;
  State = StatePersisted;
  MarkLoaded();
  return true;
}

void TParcelaReceber::Excluir() {
  // Any settled amount above zero, even 0.01, blocks the deletion.
  if (ValorBaixado > zyl::Currency()) throw zyl::ZylException(kExclusaoRecusada);
  zyl::DeleteFromTable(TableName(), "Empresa = %d AND IdParcela = %d", Empresa, IdParcela);
}

zyl::TPrimaryKey TParcelaReceber::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdParcela", IdParcela});
}

std::string TParcelaReceber::ToString() const {
  // Precision pads with zeros. For example, IdDocumento 45, Parcela 0 and QtdeParcela 12 give
  // "0000045-000/012".
  return zyl::Format("%.7d-%.3d/%.3d", IdDocumento, Parcela, QtdeParcela);
}

void TParcelaReceber::AssignTo(zyl::TActiveRecord& target) const {
  // Targets of any other type go to the base AssignTo.
  auto* destino = dynamic_cast<TParcelaReceber*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);
    return;
  }
  // Assigning to itself does nothing.
  if (destino == this) return;
  destino->Empresa = Empresa;
  destino->IdParcela = IdParcela;
  destino->Parcela = Parcela;
  destino->Emissao = Emissao;
  destino->Vencimento = Vencimento;
  destino->Competencia = Competencia;
  destino->Valor = Valor;
  destino->ValorBaixado = ValorBaixado;
  destino->ValorPendente = ValorPendente;
  destino->ValorAjuste = ValorAjuste;
  destino->ValorOriginal = ValorOriginal;
  destino->ValorRenegociado = ValorRenegociado;
  destino->Juros = Juros;
  destino->Multa = Multa;
  destino->JurosAcumulado = JurosAcumulado;
  destino->UltimoRecebimento = UltimoRecebimento;
  destino->Cancelada = Cancelada;
  destino->SPC = SPC;
  destino->Impresso = Impresso;
  destino->DiasAtraso = DiasAtraso;
  destino->Vencida = Vencida;
  destino->IdCliente = IdCliente;
  destino->Cliente = Cliente;
  destino->Fantasia = Fantasia;
  destino->IdPortador = IdPortador;
  destino->IdConveniado = IdConveniado;
  destino->IdImovelVenda = IdImovelVenda;
  destino->IdRegistro = IdRegistro;
  destino->IdPedido = IdPedido;
  destino->Documento = Documento;
  destino->IdDocumento = IdDocumento;
  destino->IdTipoDocumento = IdTipoDocumento;
  destino->QtdeParcela = QtdeParcela;
  destino->NossoNumero = NossoNumero;
  destino->IdIndice = IdIndice;
  destino->DataReferencia = DataReferencia;
  destino->PrecoReferencia = PrecoReferencia;
  destino->DataCotacao = DataCotacao;
  // The document link is not copied, so the target keeps its own document.
  destino->PrecoCotacao = PrecoCotacao;
}

TContaReceber* TParcelaReceber::GetContaReceber() {
  // The document is loaded only when none is set and IdDocumento is positive. A null result is
  // retried on the next call.
  if (!documento_ && IdDocumento > 0) {
    documentoProprio_ = TContaReceber::BuscarPorId(IdDocumento);
    documento_ = documentoProprio_.get();
  }
  return documento_;
}

void TParcelaReceber::SetContaReceber(TContaReceber* documento) {
  // Passing the current pointer does nothing. Without this check, the reset below would destroy an
  // owned document that the pointer still refers to.
  if (documento == documento_) return;
  // Any document loaded by GetContaReceber is released here. A document passed in is never owned.
  documentoProprio_.reset();
  documento_ = documento;
}

double TParcelaReceber::QtdIndiceOriginal() const {
  // The original amount is converted to index units. For example, 1000 at a reference price of 2.5
  // gives 400 units.
  return zyl::Divide(ValorOriginal.ToDouble(), PrecoReferencia);
}

double TParcelaReceber::QtdIndiceBaixado() const {
  return zyl::Divide(ValorBaixado.ToDouble(), PrecoReferencia);
}

zyl::Currency TParcelaReceber::CorrecaoIndice() const {
  if (!PossuiIndice() || PrecoCotacao <= 0) return zyl::Currency();
  // For example, with original 1000, settled 250 and reference 2.5, the pending units are 400 -
  // 100 = 300. At quotation 2.8 that is 840.00, so a pending amount of 750 gives a correction of
  // 90.00.
  return zyl::Currency::FromDouble(zyl::RoundToDecimals(2, QtdIndicePendente() * PrecoCotacao)) - ValorPendente;
}

std::unique_ptr<TParcelasReceber> TParcelasReceber::CreateDoDocumento(TContaReceber* documento) {
  auto parcelas = zyl::NewCollection<TParcelasReceber>();
  parcelas->Documento = documento;
  return parcelas;
}

int TParcelasReceber::Adicionar(std::unique_ptr<TParcelaReceber> parcela) {
  // With no owner document, any instalment is appended.
  if (Documento) {
    TContaReceber* dela = parcela->GetContaReceber();
    // An instalment is refused only when its document is a different object with a different id.
    // One with the same id is accepted and relinked to the owner.
    if (dela && dela != Documento && dela->IdDocumento != Documento->IdDocumento) return -1;
    parcela->SetContaReceber(Documento);
  }
  // Add's index is returned.
  return Add(std::move(parcela));
}

}  // namespace vexa
