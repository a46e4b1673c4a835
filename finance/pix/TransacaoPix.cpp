/*
 * Stores PIX transactions in TPixTransacao and the payments received for them in TPixRecebido, and
 * converts charge types and statuses to and from their stored texts. A TTransacaoPix owns a
 * TCobrancaPix, created in Initialize and bound to it. The charge reads and writes the
 * dynamic-charge columns of the same row, and for a concluded charge it loads the receipt by the
 * transaction's id. Save writes the transaction row first and the receipt after it. The PSP is
 * read by id on first use and cached while IdPSP stays the same.
 */
#include "finance/pix/TransacaoPix.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Guid.h"
#include "foundation/util/Strings.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

constexpr const char* kSelectTransacao = "SELECT * FROM TPixTransacao WHERE Id = :Id";
// Statuses are read leniently (blanks, letter case), so they are compared the same way here.
constexpr const char* kSelectTransacaoAtiva =
    "SELECT * FROM TPixTransacao WHERE Id = :Id AND UPPER(TRIM(Status)) IN ('ATIVA', 'CONCLUIDA')";
// Touches only the order column, so it can run on a row without a full save.
constexpr const char* kAtribuirPedido = "UPDATE TPixTransacao SET IdPedido = :IdPedido WHERE Id = :Id";
constexpr const char* kSelectRecebimento = "SELECT * FROM TPixRecebido WHERE IdTransacaoPix = :IdTransacaoPix";

// Entry order does not matter, since both lookups scan every entry.
constexpr std::array<std::pair<TTipoCobrancaPix, const char*>, 3> kTiposCobranca{{
    {TTipoCobrancaPix::tcoCob, "cob"},
    {TTipoCobrancaPix::tcoCobV, "cobv"},
    {TTipoCobrancaPix::tcoCobR, "cobr"},
}};

constexpr std::array<std::pair<TStatusCobrancaPix, const char*>, 4> kStatusCobranca{{
    {TStatusCobrancaPix::stcATIVA, "ATIVA"},
    {TStatusCobrancaPix::stcCONCLUIDA, "CONCLUIDA"},
    {TStatusCobrancaPix::stcREMOVIDA_PELO_USUARIO_RECEBEDOR, "REMOVIDA_PELO_USUARIO_RECEBEDOR"},
    {TStatusCobrancaPix::stcREMOVIDA_PELO_PSP, "REMOVIDA_PELO_PSP"},
}};

// "UPDATE OR INSERT INTO t (A, B) VALUES (:A, :B) MATCHING (Id)".
std::string TextoUpdateOrInsert(const std::string& tabela, const zyl::TValoresSql& colunas) {
  // Prefixes the insert text, so an existing Id updates its row and a missing one is inserted.
  return "UPDATE OR " + zyl::TextoInsertComValores(tabela, colunas) + " MATCHING (Id)";
}

}  // namespace

// A value not in the table, such as tcoNenhuma, gives an empty text, and that empty text is what
// Save stores.
std::string TextoTipoCobrancaPix(TTipoCobrancaPix tipo) {
  for (const auto& [valor, texto] : kTiposCobranca)
    if (valor == tipo) return texto;
  return {};
}

TTipoCobrancaPix TipoCobrancaPixDoTexto(const std::string& texto) {
  // Both sides are trimmed and upper-cased: " CobV " becomes "COBV" and matches "cobv", giving
  // tcoCobV. Anything unmatched, the empty text included, gives tcoNenhuma.
  const std::string normal = zyl::AsciiUpperCase(zyl::Trim(texto));
  for (const auto& [valor, nome] : kTiposCobranca)
    if (normal == zyl::AsciiUpperCase(nome)) return valor;
  return TTipoCobrancaPix::tcoNenhuma;
}

std::string TextoStatusCobrancaPix(TStatusCobrancaPix status) {
  for (const auto& [valor, texto] : kStatusCobranca)
    if (valor == status) return texto;
  return {};
}

TStatusCobrancaPix StatusCobrancaPixDoTexto(const std::string& texto) {
  const std::string normal = zyl::AsciiUpperCase(zyl::Trim(texto));
  // The names are already upper case, so only the input is normalised.
  for (const auto& [valor, nome] : kStatusCobranca)
    if (normal == nome) return valor;
  return TStatusCobrancaPix::stcNENHUM;
}

// ---- TRecebimentoPix -------------------------------------------------------------------------------------

std::unique_ptr<TRecebimentoPix> TRecebimentoPix::LocalizarPorTransacao(const std::string& idTransacaoPix) {
  // Only ERecordNotFound becomes null; other failures propagate.
  std::unique_ptr<TRecebimentoPix> recebimento = zyl::NewRecord<TRecebimentoPix>();
  try {
    recebimento->CarregarPorTransacao(idTransacaoPix);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return recebimento;
}

void TRecebimentoPix::SetIdTransacaoCobrancaPix(const std::string& id) {
  // Moving a receipt to another charge raises; the same id, or a receipt with none yet, is
  // accepted.
  if (!idTransacaoPix_.empty() && idTransacaoPix_ != id)
    throw zyl::ZylException("Recebimento Pix já pertence a outra Cobrança");
  idTransacaoPix_ = id;
}

void TRecebimentoPix::CarregarPorTransacao(const std::string& idTransacaoPix) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectRecebimento, {{"IdTransacaoPix", zyl::Variant(idTransacaoPix)}});
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Recebimento Pix não encontrado (IdTransacaoPix: %s)", idTransacaoPix));
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TRecebimentoPix::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Id = dataSet.FieldByName("Id").AsString();
  EndToEndId = dataSet.FieldByName("EndToEndId").AsString();
  // Read through a double and then converted to Currency.
  Valor = zyl::Currency::FromDouble(dataSet.FieldByName("Valor").AsFloat());
  idTransacaoPix_ = dataSet.FieldByName("IdTransacaoPix").AsString();
  MarkLoaded();
}

bool TRecebimentoPix::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Only a zero value counts as missing here.
  if (Valor == zyl::Currency()) erros.Add("Falta informar valor do recebimento Pix");
  if (EndToEndId.empty()) erros.Add("Falta informar identificador do recebimento Pix");
  return erros.Count() == 0;
}

bool TRecebimentoPix::Save() {
  CheckValid();
  // A new receipt gets a GUID and a plain insert. One that already has an Id goes through
  // update-or-insert, so a row deleted in the meantime is written again.
  const bool novo = Id.empty();
  if (novo) Id = zyl::NewGuidText();
  // An empty transaction id is written as NULL.
  const zyl::TValoresSql colunas{{"Id", zyl::Variant(Id)},
                                 {"EndToEndId", zyl::Variant(EndToEndId)},
                                 {"Valor", zyl::Variant(Valor)},
                                 {"IdTransacaoPix", zyl::TextoOuNulo(idTransacaoPix_)}};
  zyl::ExecutarComValores(GetQuery(),
                          novo ? zyl::TextoInsertComValores(TableName(), colunas) : TextoUpdateOrInsert(TableName(), colunas),
                          colunas);
  State = StatePersisted;
  return true;
}

void TRecebimentoPix::Delete() {
  // A receipt never saved has no Id and no row, so nothing is deleted.
  if (!Id.empty()) DeleteWhere("Id = ?", {zyl::Variant(Id)});
}

zyl::TPrimaryKey TRecebimentoPix::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Id", Id});
}

void TRecebimentoPix::AssignTo(zyl::TActiveRecord& destino) const {
  // Another record type falls back to the base copy.
  auto* recebimento = dynamic_cast<TRecebimentoPix*>(&destino);
  if (!recebimento) {
    TActiveRecord::AssignTo(destino);
    return;
  }
  recebimento->Id = Id;
  recebimento->EndToEndId = EndToEndId;
  recebimento->Valor = Valor;
  recebimento->idTransacaoPix_ = idTransacaoPix_;
}

// ---- TCobrancaPix ----------------------------------------------------------------------------------------

TCobrancaPix::TCobrancaPix(TTransacaoPix* transacao) : transacao_(transacao) {
  // Each charge needs its transaction, because loading a concluded charge reads the receipt by the
  // transaction's Id.
  if (!transacao_) throw zyl::ZylException("Transação inválida");
}

TCobrancaPix::~TCobrancaPix() = default;

void TCobrancaPix::CarregarDoDataSet(zyl::IDataSet& dataSet) {
  TipoCobranca = TipoCobrancaPixDoTexto(dataSet.FieldByName("TipoCobranca").AsString());
  Status = StatusCobrancaPixDoTexto(dataSet.FieldByName("Status").AsString());
  dhCriacao = dataSet.FieldByName("dhCriacao").AsDateTime();
  Revisao = static_cast<uint32_t>(dataSet.FieldByName("Revisao").AsInteger());
  Expiracao = dataSet.FieldByName("Expiracao").AsDateTime();
  Location = dataSet.FieldByName("Location").AsString();
  // Relies on the transaction's Id being set before this call; a concluded charge with no receipt
  // row leaves recebimento_ null.
  if (Status == TStatusCobrancaPix::stcCONCLUIDA) recebimento_ = TRecebimentoPix::LocalizarPorTransacao(transacao_->Id);
}

bool TCobrancaPix::Validar() {
  // Errors go to the charge's own list, which the transaction's Validate brings into its own.
  erros_.Clear();
  if (TipoCobranca == TTipoCobrancaPix::tcoNenhuma) erros_.Add("Falta informar \"Tipo\" da Cobrança Pix");
  if (Status == TStatusCobrancaPix::stcNENHUM) erros_.Add("Falta informar \"Status\" da Cobranca Pix");
  if (Location.empty()) erros_.Add("Falta informar \"URL do Payload\" da Cobrança Pix");
  return erros_.Count() == 0;
}

// Appended after the transaction's columns, so a single statement writes both into one row.
void TCobrancaPix::GravarCampos(std::vector<std::pair<std::string, zyl::Variant>>& valores) const {
  valores.emplace_back("TipoCobranca", zyl::Variant(TextoTipoCobrancaPix(TipoCobranca)));
  valores.emplace_back("dhCriacao", zyl::DataOuNulo(dhCriacao));
  valores.emplace_back("Expiracao", zyl::DataOuNulo(Expiracao));
  valores.emplace_back("Status", zyl::Variant(TextoStatusCobrancaPix(Status)));
  // Widened to long long, which holds every uint32_t value.
  valores.emplace_back("Revisao", zyl::Variant(static_cast<long long>(Revisao)));
  valores.emplace_back("Location", zyl::Variant(Location));
}

void TCobrancaPix::CopiarDe(const TCobrancaPix& origem) {
  if (&origem == this) return;
  TipoCobranca = origem.TipoCobranca;
  Status = origem.Status;
  dhCriacao = origem.dhCriacao;
  Expiracao = origem.Expiracao;
  Revisao = origem.Revisao;
  Location = origem.Location;
  // The receipt is copied into a new record rather than shared, so each charge owns its own.
  // transacao_ is not copied and stays bound to this charge's transaction.
  recebimento_.reset();
  if (origem.recebimento_) {
    recebimento_ = zyl::NewRecord<TRecebimentoPix>();
    origem.recebimento_->AssignTo(*recebimento_);
  }
  erros_.Assign(origem.erros_);
}

// ---- TTransacaoPix ---------------------------------------------------------------------------------------

TTransacaoPix::TTransacaoPix(zyl::TCreateKey key, int32_t idPSP, int32_t idConta)
    : TActiveRecord(key), IdPSP(idPSP), IdConta(idConta) {}

TTransacaoPix::~TTransacaoPix() = default;

void TTransacaoPix::Initialize() {
  // LoadFromDataSet, Validate, Save and AssignTo all dereference cobranca_, so they need
  // Initialize to have run first.
  cobranca_ = std::make_unique<TCobrancaPix>(this);
}

TPSP* TTransacaoPix::PSP() {
  // A cached PSP of another id is dropped. When no row exists the result is null, and the lookup
  // runs again on the next call.
  if (psp_ && psp_->IdPSP != IdPSP) psp_.reset();
  if (!psp_) psp_ = TPSP::LocalizarPorId(IdPSP);
  return psp_.get();
}

std::unique_ptr<TTransacaoPix> TTransacaoPix::LocalizarPorId(const std::string& id) {
  std::unique_ptr<TTransacaoPix> transacao = zyl::NewRecord<TTransacaoPix>();
  try {
    transacao->CarregarPorId(id);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return transacao;
}

std::unique_ptr<TTransacaoPix> TTransacaoPix::LocalizarAtivaPorId(const std::string& id) {
  std::unique_ptr<TTransacaoPix> transacao = zyl::NewRecord<TTransacaoPix>();
  try {
    transacao->CarregarAtivaPorId(id);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return transacao;
}

bool TTransacaoPix::Existe(const std::string& id) {
  // The EXISTS subquery yields a row only when a match exists, so an empty result means no
  // transaction has that id.
  return !zyl::QueryScalarParams("SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM TPixTransacao WHERE Id = ?)",
                                 {zyl::Variant(id)})
              .IsEmptyOrNull();
}

// Shared by both loaders, so both fail with the same message; through the active query, a row with
// any other status reads as not found.
void TTransacaoPix::Carregar(const std::string& sql, const std::string& id) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, sql, {{"Id", zyl::Variant(id)}});
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Não foi encontrado Transação Pix para código igual a (%s)", id));
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TTransacaoPix::CarregarPorId(const std::string& id) {
  Carregar(kSelectTransacao, id);
}

void TTransacaoPix::CarregarAtivaPorId(const std::string& id) {
  Carregar(kSelectTransacaoAtiva, id);
}

void TTransacaoPix::AtribuirPedido(int32_t idPedido) {
  // The field is set before the write, so if the update fails the object already holds the new
  // order.
  idPedido_ = idPedido;
  zyl::ExecutarComValores(GetQuery(), kAtribuirPedido, {{"IdPedido", zyl::Variant(idPedido_)}, {"Id", zyl::Variant(Id)}});
}

void TTransacaoPix::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Id is read before the charge fields because CarregarDoDataSet uses it to find the receipt.
  Id = dataSet.FieldByName("Id").AsString();
  IdPSP = dataSet.FieldByName("IdPSP").AsInteger();
  IdConta = dataSet.FieldByName("IdContaFinanceira").AsInteger();
  idPedido_ = dataSet.FieldByName("IdPedido").AsInteger();
  TxId = dataSet.FieldByName("TxId").AsString();
  Valor = zyl::Currency::FromDouble(dataSet.FieldByName("Valor").AsFloat());
  ChavePix = dataSet.FieldByName("ChavePix").AsString();
  QrCode = dataSet.FieldByName("TextoQrCode").AsString();
  // Only an exact "S" is true; lower case or "1" reads as false.
  SegundoPlano = dataSet.FieldByName("Segundo_Plano").AsString() == "S";
  cobranca_->CarregarDoDataSet(dataSet);
  MarkLoaded();
}

bool TTransacaoPix::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (IdPSP == 0) erros.Add("Transação Pix sem referência de PSP");
  if (IdConta == 0) erros.Add("Falta informar conta financeira de destino da Transação Pix");
  if (TxId.empty()) erros.Add("Falta informar código usado para concilição da Transação Pix");
  if (ChavePix.empty()) erros.Add("Falta informar (Chave Pix) da Transação Pix");
  // A payment is never negative: a negative value is refused like a missing one.
  if (Valor <= zyl::Currency()) erros.Add("Falta informar (Valor) da Transação Pix");
  // The charge is checked only for a dynamic charge, and its errors are then brought into this
  // list.
  if (EhCobrancaDinamica() && !cobranca_->Validar()) erros.Assign(cobranca_->Erros());
  return erros.Count() == 0;
}

bool TTransacaoPix::Save() {
  CheckValid();
  const bool nova = Id.empty();
  if (nova) Id = zyl::NewGuidText();
  // An invalid receipt is left out without an error: the transaction is still saved, but the
  // receipt is not.
  TRecebimentoPix* recebimento = EhCobrancaDinamica() ? cobranca_->RecebimentoPix() : nullptr;
  if (recebimento && !recebimento->Validate()) recebimento = nullptr;
  // Checked before anything is written: a receipt of another charge stops the save.
  if (recebimento) recebimento->SetIdTransacaoCobrancaPix(Id);

  // The transaction's own columns come first, and for a dynamic charge the charge columns are
  // appended after them.
  zyl::TValoresSql colunas{
      {"Id", zyl::Variant(Id)},
      {"IdPSP", zyl::Variant(IdPSP)},
      {"IdContaFinanceira", zyl::Variant(IdConta)},
      {"IdPedido", zyl::Variant(idPedido_)},
      {"TxId", zyl::Variant(TxId)},
      {"Valor", zyl::Variant(Valor)},
      {"ChavePix", zyl::Variant(ChavePix)},
      {"TextoQrCode", zyl::Variant(QrCode)},
      {"Segundo_Plano", zyl::Variant(zyl::BoolToSN(SegundoPlano))},
  };
  if (EhCobrancaDinamica()) cobranca_->GravarCampos(colunas);
  zyl::ExecutarComValores(GetQuery(),
                          nova ? zyl::TextoInsertComValores(TableName(), colunas) : TextoUpdateOrInsert(TableName(), colunas),
                          colunas);
  State = StatePersisted;
  // Runs after the transaction row is written, so the receipt's IdTransacaoPix refers to an
  // existing row. An exception here leaves the transaction saved and marked persisted.
  if (recebimento) recebimento->Save();
  return true;
}

void TTransacaoPix::Delete() {
  // A dynamic charge is never deleted this way, and a transaction never saved has no row to
  // delete.
  if (EhCobrancaDinamica() || Id.empty()) return;
  DeleteWhere("Id = ?", {zyl::Variant(Id)});
}

zyl::TPrimaryKey TTransacaoPix::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Id", Id});
}

void TTransacaoPix::AssignTo(zyl::TActiveRecord& destino) const {
  auto* transacao = dynamic_cast<TTransacaoPix*>(&destino);
  if (!transacao) {
    TActiveRecord::AssignTo(destino);
    return;
  }
  if (transacao == this) return;
  transacao->Id = Id;
  transacao->IdPSP = IdPSP;
  transacao->IdConta = IdConta;
  transacao->idPedido_ = idPedido_;
  transacao->TxId = TxId;
  transacao->Valor = Valor;
  transacao->ChavePix = ChavePix;
  transacao->QrCode = QrCode;
  transacao->SegundoPlano = SegundoPlano;
  // The charge is copied into the destination's own charge, which stays bound to the destination;
  // the PSP is copied deeply rather than shared.
  transacao->cobranca_->CopiarDe(*cobranca_);
  transacao->psp_.reset();
  if (psp_) transacao->psp_ = TPSP::CreateCopia(*psp_);
  // The error list is made on first use, hence the cast.
  transacao->GetErrors().Assign(const_cast<TTransacaoPix&>(*this).GetErrors());
  transacao->State = State;
}

}  // namespace vexa
