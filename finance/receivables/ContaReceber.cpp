/*
 * Loads, saves and cancels a receivable document (TRecDocumento) with its instalments
 * (TRecParcela), its down payment as instalment 0, its cost-center and fixed-asset apportionments
 * and its ledger movements. Carregar reads the header, and LoadFromDataSet fills the fields, reads
 * both apportionments and sets PossuiBaixas. Instalments load lazily into parcelas_ (the ones
 * shown) and originais_ (the document's own stored rows). Save cancels a deleted document,
 * rewrites only the header of a stored one with settlements or slips, and otherwise rebuilds
 * header, down payment, instalments and apportionments in that order. Initialize must run first,
 * as the lists and origin are dereferenced unchecked.
 */
#include "finance/receivables/ContaReceber.h"

#include "catalog/parties/Cliente.h"
#include "finance/receivables/BaixaDeContaReceber.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr const char* kSelectDocumento =
    "SELECT * FROM TRecDocumento WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento";

// The instalments shown: the document's own and those renegotiated into it; never the down payment.
constexpr const char* kSelectParcelas =
    "SELECT IdParcela, Valido FROM TRecParcela WHERE Empresa = :Empresa AND (IdDocumento = :IdDocumento OR "
    "IdDocumentoOrigem = :IdDocumento) AND Parcela > 0 ORDER BY Parcela";
// The document's own stored instalments, without those renegotiated into it: the baseline that
// GravarParcelas matches by position and Cancelar checks.
constexpr const char* kSelectParcelasProprias =
    "SELECT IdParcela FROM TRecParcela WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento AND Parcela > 0 "
    "ORDER BY Parcela";

// Any row whose pending value differs from its value counts as a settlement; FIRST 1 stops at the
// first match, and only whether a row exists is used.
constexpr const char* kParcelaBaixada =
    "SELECT FIRST 1 1 FROM TRecParcela WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento AND "
    "Valor <> ValorPendente";
// Any instalment with a row in TCOBBOLETO; VerificarBaixas treats this like a settlement.
constexpr const char* kParcelaComBoleto =
    "SELECT FIRST 1 1 FROM TRecParcela Par JOIN TCOBBOLETO Bol ON Bol.Empresa = Par.Empresa AND Bol.IDPARCELA = "
    "Par.IdParcela WHERE Par.Empresa = :Empresa AND Par.IdDocumento = :IdDocumento";

// Header-only update for a document with settlements or slips: values, instalments and
// apportionments stay as stored.
constexpr const char* kAtualizarSoCabecalho =
    "UPDATE TRecDocumento SET IdOrigem = :IdOrigem, IdFilial = :IdFilial, Documento = :Documento, Complemento = "
    ":Complemento, Emissao = :Emissao WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento";
// Rewrites a stored instalment in place, so its IdParcela stays the same.
constexpr const char* kAtualizarParcela =
    "UPDATE TRecParcela SET IdCliente = :IdCliente, IdConveniado = :IdConveniado, IdTipoDocumento = "
    ":IdTipoDocumento, Vencimento = :Vencimento, Competencia = :Competencia, Valor = :Valor, NossoNumero = "
    ":NossoNumero WHERE Empresa = :Empresa AND IdParcela = :IdParcela";
// The valid settlement of the document's down payment, undone with the document.
constexpr const char* kBaixaDaEntrada =
    "SELECT FIRST 1 Bxa.IdBaixa, Bxa.IdRegistro FROM TRecBaixaParcela Bxp JOIN TRecParcela Par ON Par.Empresa = "
    "Bxp.Empresa AND Par.IdParcela = Bxp.IdParcela JOIN TRecBaixa Bxa ON Bxa.Empresa = Bxp.Empresa AND Bxa.IdBaixa = "
    "Bxp.IdBaixa WHERE Par.Empresa = :Empresa AND Par.IdDocumento = :IdDocumento AND Par.Parcela = 0 AND Bxa.Valido "
    "= 'S'";
constexpr const char* kCancelarDocumento =
    "UPDATE TRecDocumento SET Valido = 'N' WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento";

// Card kinds 0..4 as the document stores them.
constexpr char kLetrasCartao[] = {'D', 'C', 'V', 'F', 'P'};

}  // namespace

TContaReceber::TContaReceber(zyl::TCreateKey key) : TActiveRecord(key) {}

TContaReceber::~TContaReceber() = default;

std::unique_ptr<TContaReceber> TContaReceber::BuscarPorId(int32_t idDocumento) {
  // Null when Carregar finds no row for the record's company and id.
  auto documento = zyl::NewRecord<TContaReceber>();
  if (!documento->Carregar(idDocumento)) return nullptr;
  return documento;
}

void TContaReceber::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  // IdFilial defaults to the company; both lists and the origin are created here and used later
  // without null checks.
  IdFilial = Empresa;
  Emissao = zyl::Now();
  parcelas_ = TParcelasReceber::CreateDoDocumento(this);
  originais_ = TParcelasReceber::CreateDoDocumento(this);
  origem_ = zyl::NewRecord<TOrigemDocumento>();
}

void TContaReceber::Limpar() {
  // Resets only the id, lists and flags; other fields keep their values until LoadFromDataSet
  // overwrites them. Clearing parcelasCarregadas_ lets the next GetParcelas read the instalments
  // again.
  IdDocumento = 0;
  parcelas_->Clear();
  originais_->Clear();
  parcelasCarregadas_ = false;
  IdImovelVenda = 0;
  Cancelado = false;
  PossuiBaixas = false;
}

bool TContaReceber::Carregar(int32_t idDocumento) {
  // The company comes from the Empresa field. A missing row returns false with IdDocumento already
  // 0 and State unchanged.
  Limpar();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectDocumento,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdDocumento", zyl::Variant(idDocumento)}});
  if (query.Eof()) return false;
  LoadFromDataSet(query);
  FreeQuery();
  State = StatePersisted;
  return true;
}

void TContaReceber::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdDocumento = dataSet.FieldByName("IdDocumento").AsInteger();
  IdCliente = dataSet.FieldByName("IdCliente").AsInteger();
  IdTipo = dataSet.FieldByName("IdTipo").AsInteger();
  // Through the setter, so an origin already loaded is reloaded for the new id.
  SetIdOrigem(dataSet.FieldByName("IdOrigem").AsInteger());
  IdFilial = dataSet.FieldByName("IdFilial").AsInteger();
  IdImovelVenda = dataSet.FieldByName("IdImovelVenda").AsInteger();
  Documento = dataSet.FieldByName("Documento").AsString();
  Complemento = dataSet.FieldByName("Complemento").AsString();
  Detalhe = dataSet.FieldByName("Detalhe").AsString();
  Emissao = dataSet.FieldByName("Emissao").AsDateTime();
  Valor = dataSet.FieldByName("Valor").AsCurrency();
  ValorEntrada = dataSet.FieldByName("Valor_entrada").AsCurrency();
  QtdeParcela = dataSet.FieldByName("QtdeParcela").AsInteger();
  Origem = dataSet.FieldByName("Origem").AsString();
  IdRegistro = dataSet.FieldByName("IdRegistro").AsInteger();
  IdPedido = dataSet.FieldByName("IdPedido").AsInteger();
  // Only "N" marks the document cancelled; "S", empty or any other text leaves it valid.
  Cancelado = dataSet.FieldByName("Valido").AsString() == "N";
  IdIndice = dataSet.FieldByName("IdIndice").AsInteger();
  DataReferencia = dataSet.FieldByName("DataReferencia").AsDateTime();
  PrecoReferencia = dataSet.FieldByName("PrecoReferencia").AsFloat();
  // Both apportionments are read, so a save writes back the fixed-asset shares too.
  GetRateioCentroCusto().Carregar({kOrigemCCUContaReceber, IdDocumento});
  GetRateioPatrimonio().Carregar({kOrigemCCUContaReceber, IdDocumento});
  // The base values are set after Carregar, so both apportionments measure their shares against
  // the document's value.
  GetRateioCentroCusto().ValorBase = Valor;
  GetRateioPatrimonio().ValorBase = Valor;
  // Needs IdDocumento, read above.
  VerificarBaixas();
  MarkLoaded();
}

zyl::TActiveRecord& TContaReceber::Refresh() {
  // Reloads the header first; a missing row leaves the state cleared by Limpar before the base
  // Refresh runs.
  Carregar(IdDocumento);
  return TActiveRecord::Refresh();
}

void TContaReceber::VerificarBaixas() {
  // The key uses the session's company, not the Empresa field. The slip probe runs only when no
  // settlement was found and reuses the same query object, so PossuiBaixas is true if either probe
  // returns a row.
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                               {"IdDocumento", zyl::Variant(IdDocumento)}};
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kParcelaBaixada, chave);
  PossuiBaixas = !query->Eof();
  if (PossuiBaixas) return;
  zyl::AbrirComValores(*query, kParcelaComBoleto, chave);
  PossuiBaixas = !query->Eof();
}

TParcelasReceber& TContaReceber::GetParcelas() {
  // Loads at most once per Limpar: the flag keeps a document with no stored instalments from
  // querying on every call, and a document without id never loads.
  if (IdDocumento > 0 && parcelas_->Count() == 0 && !parcelasCarregadas_) CarregarParcelas();
  return *parcelas_;
}

TParcelasReceber& TContaReceber::GetParcelasOriginais() {
  // No flag here: an empty baseline is queried again on each call while IdDocumento is positive.
  if (IdDocumento > 0 && originais_->Count() == 0) RecarregarOriginais();
  return *originais_;
}

void TContaReceber::CarregarParcelas() {
  // Set before the query, so a document whose query returns no rows is not read again.
  parcelasCarregadas_ = true;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectParcelas,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdDocumento", zyl::Variant(IdDocumento)}});
  for (; !query->Eof(); query->Next()) {
    auto parcela = TParcelaReceber::CreateDoDocumento(*this);
    parcela->Empresa = Empresa;
    // One Carregar per row, so a document with n instalments costs n further reads.
    parcela->Carregar(query->FieldByName("IdParcela").AsInteger());
    parcelas_->Add(std::move(parcela));
  }
  // The query orders by Parcela, so the first loaded row gives the initial competence month.
  if (parcelas_->Count() > 0) CompetenciaInicial = parcelas_->GetParcela(0).Competencia;
}

void TContaReceber::RecarregarOriginais() {
  originais_->Clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectParcelasProprias,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdDocumento", zyl::Variant(IdDocumento)}});
  for (; !query->Eof(); query->Next()) {
    auto parcela = TParcelaReceber::CreateDoDocumento(*this);
    parcela->Empresa = Empresa;
    parcela->Carregar(query->FieldByName("IdParcela").AsInteger());
    originais_->Add(std::move(parcela));
  }
}

void TContaReceber::AdicionarParcela(std::unique_ptr<TParcelaReceber> parcela) {
  // A zero-value instalment is dropped silently, without loading the list or changing QtdeParcela.
  if (parcela->Valor == zyl::Currency()) return;
  // Loads the stored instalments first, so numbering continues after them.
  TParcelasReceber& parcelas = GetParcelas();
  parcela->Emissao = Emissao;
  parcela->IdTipoDocumento = IdTipo;
  parcela->IdCliente = IdCliente;
  // The month advances by the count before adding: with an initial month of March and two
  // instalments already in the list, the new one gets May. An empty initial month stays empty.
  parcela->Competencia =
      CompetenciaInicial.IsEmpty() ? CompetenciaInicial : zyl::AddMonths(CompetenciaInicial, parcelas.Count());
  parcela->SetContaReceber(this);
  parcelas.Add(std::move(parcela));
  // The number is the new count, so the third instalment added gets 3, and QtdeParcela follows.
  parcelas.GetParcela(parcelas.Count() - 1).Parcela = parcelas.Count();
  QtdeParcela = parcelas.Count();
}

void TContaReceber::AdicionarParcelas(const std::vector<std::pair<zyl::TDateTime, zyl::Currency>>& parcelas) {
  for (const auto& [vencimento, valor] : parcelas) AdicionarParcela(TParcelaReceber::CreateComValor(vencimento, valor));
}

bool TContaReceber::Save() {
  // CheckValid runs before every branch, cancellation included.
  CheckValid();
  // A deleted document is cancelled, not removed, and OnGravado is not called on this path.
  if (State == StateDeleted) {
    Cancelar();
    return true;
  }
  // A stored document with settlements or slips keeps its values and instalments; only the header
  // columns of kAtualizarSoCabecalho change.
  if (State == StatePersisted && PossuiBaixas) {
    zyl::IQueryPtr query = zyl::NewQuery();
    zyl::ExecutarComValores(*query, kAtualizarSoCabecalho,
                            {{"IdOrigem", zyl::Variant(IdOrigem)},
                             {"IdFilial", zyl::Variant(IdFilial)},
                             {"Documento", zyl::Variant(Documento)},
                             {"Complemento", zyl::Variant(Complemento)},
                             {"Emissao", zyl::Variant(Emissao)},
                             {"Empresa", zyl::Variant(Empresa)},
                             {"IdDocumento", zyl::Variant(IdDocumento)}});
  } else {
    // Existing apportionments and ledger rows go before anything is rewritten; for a document
    // without id this does nothing.
    RemoverRateiosEPlanoContas();
    // The instalments are settled before the header, so QtdeParcela counts the default one.
    if (GetParcelas().Count() == 0) AdicionarParcela(TParcelaReceber::CreateComValor(Emissao, Valor));
    // A document inserted now has no instalments yet: nothing to read back or to delete.
    const bool novo = State != StatePersisted || IdDocumento == 0;
    // novo is taken before this call, which assigns IdDocumento and sets State to StatePersisted.
    GravarCabecalho();
    GravarEntrada(novo);
    GravarParcelas(novo);
    TLancamentosCentroCusto& centros = GetRateioCentroCusto();
    TLancamentosCentroCusto& patrimonio = GetRateioPatrimonio();
    // Runs after the header, so both apportionments get the document id, including one just
    // generated.
    for (TLancamentosCentroCusto* rateio : {&centros, &patrimonio}) {
      rateio->Origem = {kOrigemCCUContaReceber, IdDocumento};
      rateio->Data = Emissao;
      rateio->ValorBase = Valor;
      rateio->Save();
    }
  }
  // Runs after either branch of a save, not after a cancellation.
  if (OnGravado) OnGravado(*this);
  return true;
}

// Removes the fixed-asset apportionment, then the cost-center one, then the ledger movements
// linked through IdRecDocumento.
void TContaReceber::RemoverRateiosEPlanoContas() {
  if (IdDocumento <= 0) return;
  RemoverRateio(kLancamentoPatrimonio, {kOrigemCCUContaReceber, IdDocumento});
  RemoverRateio(kLancamentoCentroCusto, {kOrigemCCUContaReceber, IdDocumento});
  zyl::ExecutarComValores(*zyl::NewQuery(),
                          "DELETE FROM TPlcMovimento WHERE Empresa = :Empresa AND IdRecDocumento = :Id",
                          {{"Empresa", zyl::Variant(Empresa)}, {"Id", zyl::Variant(IdDocumento)}});
}

void TContaReceber::GravarCabecalho() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // A stored document is updated in place; any other state, or a zero id, takes a new id from
  // TRecDocumento_Gen and inserts.
  if (State == StatePersisted && IdDocumento != 0) {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    builder.Where("Empresa", Empresa);
    builder.Where("IdDocumento", IdDocumento);
  } else {
    IdDocumento = static_cast<int32_t>(zyl::GenIdPositive("TRecDocumento_Gen"));
    builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
    builder.SetValue("Empresa", Empresa);
    builder.SetValue("IdDocumento", IdDocumento);
    // These columns are written only on insert, so later saves never change them; IdRegistroForma
    // is written only when positive.
    builder.SetValue("IdRegistro", IdRegistro);
    if (IdRegistroForma > 0) builder.SetValue("IdRegistroForma", IdRegistroForma);
    builder.SetValue("IdPedido", IdPedido);
    builder.SetValue("IdImovelVenda", IdImovelVenda);
    builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
  }
  builder.SetValue("IdCliente", IdCliente);
  builder.SetValue("IdConveniado", IdConveniado);
  builder.SetValue("IdOrigem", IdOrigem);
  builder.SetValue("Origem", Origem);
  builder.SetValue("IdFilial", IdFilial);
  builder.SetValue("IdTipo", IdTipo);
  builder.SetValue("Documento", Documento);
  builder.SetValue("Complemento", Complemento);
  builder.SetValue("Emissao", Emissao);
  builder.SetValue("Valor", Valor);
  builder.SetValue("valor_entrada", ValorEntrada);
  builder.SetValue("QtdeParcela", QtdeParcela);
  // The reverse of LoadFromDataSet: Cancelado writes "N", otherwise "S".
  builder.SetValue("Valido", std::string(Cancelado ? "N" : "S"));
  // Card columns are written only after SetTransacaoCartao.
  if (possuiCartao_) {
    builder.SetValue("TipoTransacao", static_cast<int>(cartao_.FormaCaptura));
    builder.SetValue("DebitoCredito", cartao_.Tipo < sizeof(kLetrasCartao) ? std::string(1, kLetrasCartao[cartao_.Tipo])
                                                                           : std::string());
    builder.SetValue("Lote", cartao_.NumeroAutorizacao);
  }
  builder.Execute();
  State = StatePersisted;
  MarkLoaded();
}

void TContaReceber::GravarEntrada(bool novo) {
  // Needs an id, so it runs after GravarCabecalho.
  if (IdDocumento <= 0) return;
  // A stored document loses its old down payment row first; a new one has none to delete.
  if (!novo)
    zyl::ExecutarComValores(*zyl::NewQuery(),
                            "DELETE FROM TRecParcela WHERE Empresa = :Empresa AND IdDocumento = :Id AND Parcela = 0",
                            {{"Empresa", zyl::Variant(Empresa)}, {"Id", zyl::Variant(IdDocumento)}});
  // A zero or negative down payment leaves no row. Otherwise, with ValorEntrada 100, a row with
  // Parcela 0, Valor 100 and ValorBaixado 100 due at Emissao is written, already fully settled.
  if (ValorEntrada <= zyl::Currency()) return;
  auto entrada = zyl::NewRecord<TParcelaReceber>();
  entrada->Empresa = Empresa;
  entrada->IdDocumento = IdDocumento;
  entrada->IdTipoDocumento = IdTipo;
  entrada->Parcela = 0;
  entrada->Valor = ValorEntrada;
  entrada->ValorBaixado = ValorEntrada;
  entrada->IdRegistro = IdRegistro;
  entrada->Vencimento = Emissao;
  entrada->UltimoRecebimento = Emissao;
  entrada->IdCliente = IdCliente;
  entrada->Save();
}

void TContaReceber::GravarParcelas(bool novo) {
  // Instalments renegotiated into this document belong to their own documents: shown, never rewritten here.
  std::vector<TParcelaReceber*> novas;
  // Keeps instalments without a document, those of this document and new ones; rows of other
  // documents are skipped.
  for (TParcelaReceber& parcela : GetParcelas())
    if (parcela.IdDocumento == 0 || parcela.IdDocumento == IdDocumento || parcela.State == StateNew)
      novas.push_back(&parcela);
  // A new document has no stored rows; a stored one rereads them, so comparisons use the
  // database's values rather than the in-memory copies.
  if (novo)
    originais_->Clear();
  else
    RecarregarOriginais();
  const int quantidadeNovas = static_cast<int>(novas.size());
  // Positions are matched by index. With 3 stored and 2 kept, positions 0 and 1 are updated and 2
  // is deleted; with 2 stored and 4 kept, 0 and 1 are updated and 2 and 3 are inserted as
  // instalments 3 and 4.
  const int maior = std::max(quantidadeNovas, originais_->Count());
  // The ids of the instalments inserted now, taken in one block.
  std::vector<TParcelaReceber*> semId;
  // Only positions past the stored ones are inserts, and only those still without IdParcela need
  // an id.
  for (int i = originais_->Count(); i < quantidadeNovas; ++i)
    if (novas[static_cast<size_t>(i)]->IdParcela == 0) semId.push_back(novas[static_cast<size_t>(i)]);
  // Ids are reserved in one block only for two or more inserts; a lone insert keeps its IdParcela
  // for its own Save. Taking 3 from a generator returning 500 assigns 500, 501 and 502.
  if (semId.size() > 1) {
    int64_t id = zyl::GenIdsPositive("TRecParcela_Gen", static_cast<int32_t>(semId.size()));
    for (TParcelaReceber* parcela : semId) parcela->IdParcela = static_cast<int32_t>(id++);
  }
  for (int i = 0; i < maior; ++i) {
    if (i >= quantidadeNovas) {
      // A stored instalment with no new counterpart is removed through Excluir.
      originais_->GetParcela(i).Excluir();
      continue;
    }
    TParcelaReceber& nova = *novas[static_cast<size_t>(i)];
    if (i >= originais_->Count()) {
      nova.Empresa = Empresa;
      nova.Parcela = i + 1;
      nova.IdDocumento = IdDocumento;
      nova.IdCliente = IdCliente;
      nova.IdConveniado = IdConveniado;
      nova.IdRegistro = IdRegistro;
      nova.Save();
      continue;
    }
    const TParcelaReceber& gravada = originais_->GetParcela(i);
    // An update may not lower an instalment below what was already settled; with a single position
    // the message names the document, otherwise the instalment number padded to three digits (2
    // gives "002").
    if (nova.Valor < gravada.ValorBaixado) {
      throw zyl::EValidationError(
          maior == 1 ? std::string("O novo valor do documento é menor que o valor já baixado.")
                     : zyl::Format("O valor da parcela %.3d é menor que o valor ja baixado.", gravada.Parcela));
    }
    zyl::IQueryPtr query = zyl::NewQuery();
    zyl::ExecutarComValores(*query, kAtualizarParcela,
                            {{"IdCliente", zyl::Variant(IdCliente)},
                             {"IdConveniado", zyl::Variant(IdConveniado)},
                             {"IdTipoDocumento", zyl::Variant(IdTipo)},
                             {"Vencimento", zyl::DataOuNulo(nova.Vencimento)},
                             {"Competencia", zyl::Variant(zyl::MonthYearToText(nova.Competencia))},
                             {"Valor", zyl::Variant(nova.Valor)},
                             {"NossoNumero", zyl::Variant(nova.NossoNumero)},
                             {"Empresa", zyl::Variant(Empresa)},
                             {"IdParcela", zyl::Variant(gravada.IdParcela)}});
    // The in-memory instalment takes the stored id and state, so a later save updates the same
    // row.
    nova.IdParcela = gravada.IdParcela;
    nova.IdDocumento = IdDocumento;
    nova.State = StatePersisted;
  }
}

void TContaReceber::Cancelar() {
  // Reads the stored instalments first; the down payment (instalment 0) is not among them, so its
  // settlement does not block cancelling and is undone below.
  RecarregarOriginais();
  for (const TParcelaReceber& parcela : *originais_) {
    if (parcela.ValorRenegociado > zyl::Currency())
      throw zyl::EValidationError("Não é possível cancelar! Existem parcelas renegociadas");
    if (parcela.ValorBaixado > zyl::Currency())
      throw zyl::EValidationError("Não é possível cancelar! Existem baixas em parcelas");
  }
  zyl::IQueryPtr query = zyl::NewQuery();
  // The instalment rows are left as they are; only the header is marked invalid.
  zyl::ExecutarComValores(*query, kCancelarDocumento,
                          {{"Empresa", zyl::Variant(Empresa)}, {"IdDocumento", zyl::Variant(IdDocumento)}});
  Cancelado = true;
  zyl::AbrirComValores(*query, kBaixaDaEntrada,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdDocumento", zyl::Variant(IdDocumento)}});
  // Only a valid down-payment settlement with a positive id is cancelled.
  if (!query->Eof() && query->FieldByName("IdBaixa").AsInteger() > 0)
    TBaixaDeContaReceber::CancelarBaixa(query->FieldByName("IdBaixa").AsInteger(),
                                        query->FieldByName("IdRegistro").AsInteger());
  RemoverRateiosEPlanoContas();
  // The event is published after the apportionments and ledger rows are gone.
  zyl::GetEventBus().Publish(std::make_unique<TEventoCancelamentoContaReceber>(*this));
}

zyl::TPrimaryKey TContaReceber::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdDocumento", IdDocumento});
}

void TContaReceber::AssignTo(zyl::TActiveRecord& target) const {
  // A target of another type gets the base copy, and copying onto itself does nothing.
  auto* destino = dynamic_cast<TContaReceber*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (destino == this) return;
  destino->Empresa = Empresa;
  destino->IdDocumento = IdDocumento;
  destino->IdTipo = IdTipo;
  destino->IdFilial = IdFilial;
  destino->Emissao = Emissao;
  destino->Valor = Valor;
  destino->IdCliente = IdCliente;
  destino->Documento = Documento;
  destino->Complemento = Complemento;
  destino->Detalhe = Detalhe;
  destino->Origem = Origem;
  destino->Cancelado = Cancelado;
  destino->IdPedido = IdPedido;
  destino->IdRegistro = IdRegistro;
  destino->IdRegistroForma = IdRegistroForma;
  destino->IdConveniado = IdConveniado;
  destino->IdImovelVenda = IdImovelVenda;
  destino->QtdeParcela = QtdeParcela;
  destino->CompetenciaInicial = CompetenciaInicial;
  destino->PossuiBaixas = PossuiBaixas;
  destino->IdOrigem = IdOrigem;
  origem_->AssignTo(*destino->origem_);
  // GetTipoDocumento creates and loads the target's type before the copy overwrites it.
  if (tipo_) tipo_->AssignTo(destino->GetTipoDocumento());
  if (cliente_) {
    destino->cliente_ = zyl::NewRecord<TCliente>();
    cliente_->AssignTo(*destino->cliente_);
  }
  // Each instalment is copied and pointed at the target, so the copies do not refer back to this
  // document; the flag keeps the target from reloading them.
  destino->parcelas_->Clear();
  for (const TParcelaReceber& parcela : *parcelas_) {
    auto copia = TParcelaReceber::CreateCopia(parcela);
    copia->SetContaReceber(destino);
    destino->parcelas_->Add(std::move(copia));
  }
  destino->parcelasCarregadas_ = true;
  destino->originais_->Clear();
  for (const TParcelaReceber& parcela : *originais_) {
    auto copia = TParcelaReceber::CreateCopia(parcela);
    copia->SetContaReceber(destino);
    destino->originais_->Add(std::move(copia));
  }
  // Apportionments are copied only when this document has created them.
  if (rateioCentroCusto_) rateioCentroCusto_->AssignTo(destino->GetRateioCentroCusto());
  if (rateioPatrimonio_) rateioPatrimonio_->AssignTo(destino->GetRateioPatrimonio());
}

void TContaReceber::SetIdTipo(int32_t idTipo) {
  IdTipo = idTipo;
  // Reloads only a type already created; one not yet created is loaded later by GetTipoDocumento.
  if (tipo_) tipo_->Load(IdTipo);
}

void TContaReceber::SetIdOrigem(int32_t idOrigem) {
  IdOrigem = idOrigem;
  // The origin reloads only if it was loaded or holds an id; otherwise GetOrigemDocumento loads it
  // on first use.
  if (origem_->Loaded || origem_->IdOrigem != 0) origem_->Load(IdOrigem);
}

TTipoDocumento& TContaReceber::GetTipoDocumento() {
  // Loaded once; assigning IdTipo directly does not refresh it, while SetIdTipo does.
  if (!tipo_) {
    tipo_ = zyl::NewRecord<TTipoDocumento>();
    tipo_->Load(IdTipo);
  }
  return *tipo_;
}

TOrigemDocumento& TContaReceber::GetOrigemDocumento() {
  // Reloads whenever the held origin's id differs from IdOrigem.
  if (origem_->IdOrigem != IdOrigem) origem_->Load(IdOrigem);
  return *origem_;
}

TCliente& TContaReceber::GetCliente() {
  // A changed IdCliente replaces the held client with a new record loaded for the new id.
  if (!cliente_ || cliente_->IdCliente != IdCliente) {
    cliente_ = zyl::NewRecord<TCliente>();
    cliente_->Load(IdCliente);
  }
  return *cliente_;
}

TLancamentosCentroCusto& TContaReceber::GetRateioCentroCusto() {
  if (!rateioCentroCusto_) {
    rateioCentroCusto_ = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoCentroCusto);
    // ValorBase is taken from Valor only at creation; LoadFromDataSet and Save set it again.
    rateioCentroCusto_->ValorBase = Valor;
  }
  return *rateioCentroCusto_;
}

TLancamentosCentroCusto& TContaReceber::GetRateioPatrimonio() {
  if (!rateioPatrimonio_) {
    rateioPatrimonio_ = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoPatrimonio);
    rateioPatrimonio_->ValorBase = Valor;
  }
  return *rateioPatrimonio_;
}

void TContaReceber::SetTransacaoCartao(const RTransacaoCartao& transacao) {
  cartao_ = transacao;
  // Limpar does not reset the flag, so the card columns are written on every later header save.
  possuiCartao_ = true;
}

}  // namespace vexa
