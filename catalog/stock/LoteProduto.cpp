/*
 * Reads and writes the batches of a principal product and the lists that hold them. A batch is
 * read from TEstProdutoLote by company, principal and number. It is saved with an insert-or-update
 * on that key that leaves the balance column alone. It carries a movement, created in Initialize,
 * that PrepararMovimento fills from the batch's quantity. TLotesProduto owns its batches in order,
 * and TLotesUtilizados rebuilds a stock movement's batches by joining each batch movement to its
 * batch row.
 */
#include "catalog/stock/LoteProduto.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"

#include <cmath>

namespace vexa {

namespace {

// One batch by its full key; when no row comes back, CarregarPorLote leaves the batch cleared and
// new.
constexpr char kSelectLote[] =
    "SELECT IdProdutoPrincipal, Lote, Fabricacao, Vencimento, Saldo FROM TEstProdutoLote "
    "WHERE Empresa = :Empresa AND IdProdutoPrincipal = :IdProdutoPrincipal AND Lote = :Lote";
// Only batches with a balance, ordered by expiry and then number, so the batch expiring first
// comes first; a batch whose balance is exactly 0 is left out.
constexpr char kSelectComSaldo[] =
    "SELECT IdProdutoPrincipal, Lote, Fabricacao, Vencimento, Saldo FROM TEstProdutoLote "
    "WHERE Empresa = :Empresa AND IdProdutoPrincipal = :IdProdutoPrincipal AND Saldo <> 0 "
    "ORDER BY Vencimento, Lote";
// Saldo is not among the columns, so saving a batch never overwrites the balance; MATCHING on the
// key makes a second save of the same batch an update, not a second row.
constexpr char kGravarLote[] =
    "UPDATE OR INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote, Fabricacao, Vencimento) "
    "VALUES (:Empresa, :IdProdutoPrincipal, :Lote, :Fabricacao, :Vencimento) "
    "MATCHING (Empresa, IdProdutoPrincipal, Lote)";
// The batch movement's IdProduto is matched with the batch's principal, so each row gives both the
// movement's columns and its batch's dates and balance.
constexpr char kSelectPorMovimento[] =
    "SELECT m.*, l.* FROM TEstProdutoLote l JOIN TEstProdutoMovimentoLote m "
    "ON (m.Empresa = l.Empresa AND m.IdProduto = l.IdProdutoPrincipal AND m.Lote = l.Lote) "
    "WHERE m.Empresa = :Empresa AND m.IdMovimento = :IdMovimento ORDER BY m.IdMovimentoLote";

// A date never set is written as no date.
zyl::Variant DataOuNula(zyl::TDateTime data) {
  return data.Value() == 0 ? zyl::Variant::Null() : zyl::Variant(data);
}

}  // namespace

// ---- TLoteProduto -----------------------------------------------------------------------------------------

void TLoteProduto::Initialize() {
  movimento_ = CriarMovimento();
}

std::unique_ptr<TMovimentoLote> TLoteProduto::CriarMovimento() const {
  return zyl::NewRecord<TMovimentoLote>();
}

std::unique_ptr<TLoteProduto> TLoteProduto::Criar() const {
  return zyl::NewRecord<TLoteProduto>();
}

// CarregarPorLote calls this first, so a number with no row keeps nothing of a batch read before.
void TLoteProduto::Limpar() {
  Numero.clear();
  IdProdutoPrincipal = 0;
  Fabricacao = zyl::TDateTime();
  Vencimento = zyl::TDateTime();
  Quantidade = 0;
  saldoAtual_ = 0;
  deletado_ = false;
  Novo = true;
  State = StateNew;
}

void TLoteProduto::SetDeletado(bool deletado) {
  // Deleting or undeleting both drop the quantity to 0, because a deleted batch's movement is
  // taken from its balance instead.
  deletado_ = deletado;
  Quantidade = 0;
}

TLote TLoteProduto::GetDadosLote() const {
  return TLote{Numero, Fabricacao, Vencimento, saldoAtual_};
}

void TLoteProduto::LerDoDataSet(zyl::IDataSet& dataSet) {
  // The grid's IdProduto and Qtde belong to the movement, not the batch; the balance is not read
  // here, so SaldoAtual keeps its previous value.
  movimento_->IdProduto = dataSet.GetFieldValue("IdProduto").AsInteger();
  movimento_->Qtde = dataSet.GetFieldValue("Qtde").AsFloat();
  IdProdutoPrincipal = dataSet.GetFieldValue("IdProdutoPrincipal").AsInteger();
  Numero = dataSet.GetFieldValue("Lote").AsString();
  Fabricacao = dataSet.GetFieldValue("Fabricacao").AsDateTime();
  Vencimento = dataSet.GetFieldValue("Vencimento").AsDateTime();
  deletado_ = dataSet.GetFieldValue("Deletado").AsBoolean();
}

void TLoteProduto::GravarNoDataSet(zyl::IDataSet& dataSet) const {
  dataSet.SetFieldValue("IdProduto", zyl::Variant(movimento_->IdProduto));
  dataSet.SetFieldValue("IdProdutoPrincipal", zyl::Variant(IdProdutoPrincipal));
  dataSet.SetFieldValue("Lote", zyl::Variant(Numero));
  dataSet.SetFieldValue("Fabricacao", zyl::Variant(Fabricacao));
  dataSet.SetFieldValue("Vencimento", zyl::Variant(Vencimento));
  dataSet.SetFieldValue("EstoqueAtual", zyl::Variant(saldoAtual_));
  dataSet.SetFieldValue("Qtde", zyl::Variant(movimento_->Qtde));
  dataSet.SetFieldValue("Deletado", zyl::Variant(deletado_));
}

void TLoteProduto::CarregarPorLote(int32_t idProdutoPrincipal, const std::string& numero) {
  Limpar();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectLote,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdProdutoPrincipal", zyl::Variant(idProdutoPrincipal)},
                        {"Lote", zyl::Variant(numero)}});
  if (!query.Eof()) LoadFromDataSet(query);
}

void TLoteProduto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdProdutoPrincipal = dataSet.FieldByName("IdProdutoPrincipal").AsInteger();
  Numero = dataSet.FieldByName("Lote").AsString();
  Fabricacao = dataSet.FieldByName("Fabricacao").AsDateTime();
  Vencimento = dataSet.FieldByName("Vencimento").AsDateTime();
  // The balance the database keeps; SaldoNovo and a deleted batch's movement are computed from it.
  saldoAtual_ = dataSet.FieldByName("Saldo").AsFloat();
  Novo = false;
  State = StatePersisted;
  Loaded = true;
}

bool TLoteProduto::Save() {
  CheckValid();
  zyl::ExecutarComValores(GetQuery(), kGravarLote,
                          {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                           {"IdProdutoPrincipal", zyl::Variant(IdProdutoPrincipal)},
                           {"Lote", zyl::Variant(Numero)},
                           {"Fabricacao", DataOuNula(Fabricacao)},
                           {"Vencimento", DataOuNula(Vencimento)}});
  State = StatePersisted;
  return true;
}

void TLoteProduto::PrepararMovimento() {
  // Example: a deleted batch with balance 7 gets Qtde -7, emptying it; a batch not deleted with
  // Quantidade 3 gets 3, whatever its balance.
  movimento_->Qtde = deletado_ ? -saldoAtual_ : Quantidade;
  movimento_->Lote = GetDadosLote();
}

zyl::TPrimaryKey TLoteProduto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey(
      {"Empresa", zyl::IdEmpresaSessao(), "IdProdutoPrincipal", IdProdutoPrincipal, "Lote", Numero});
}

void TLoteProduto::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TLoteProduto*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->State = State;
  outro->Numero = Numero;
  outro->IdProdutoPrincipal = IdProdutoPrincipal;
  outro->Fabricacao = Fabricacao;
  outro->Vencimento = Vencimento;
  outro->Quantidade = Quantidade;
  outro->Novo = Novo;
  outro->saldoAtual_ = saldoAtual_;
  outro->deletado_ = deletado_;
  // Copied into the target's own movement, so the two batches never share one.
  outro->movimento_->Assign(*movimento_);
}

// ---- TLotesProduto ----------------------------------------------------------------------------------------

void TLotesProduto::CarregarComSaldo(int32_t idProdutoPrincipal, int32_t empresa) {
  Clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectComSaldo,
                       {{"Empresa", zyl::Variant(empresa)}, {"IdProdutoPrincipal", zyl::Variant(idProdutoPrincipal)}});
  // Each row becomes a new batch appended and then loaded.
  for (; !query->Eof(); query->Next()) Adicionar().LoadFromDataSet(*query);
}

bool TLotesProduto::TemQuantidade() const {
  for (const auto& lote : lotes_) {
    if (lote->Quantidade != 0) return true;
    // Example: a batch read with balance 4 and marked deleted has Quantidade 0 but still counts,
    // since its movement will be -4; a new batch marked deleted does not count.
    if (lote->Deletado() && !lote->Novo && lote->SaldoAtual() != 0) return true;
  }
  return false;
}

void TLotesProduto::Salvar(int32_t idProdutoPrincipal) {
  for (const auto& lote : lotes_) {
    // The principal is set on every batch before its save, so batches added without it are written
    // under the given product.
    lote->IdProdutoPrincipal = idProdutoPrincipal;
    lote->Save();
  }
}

std::unique_ptr<ILotesProduto> TLotesProduto::Copiar() const {
  auto copia = std::make_unique<TLotesProduto>();
  copia->CopiarDe(*this);
  return copia;
}

TLoteProduto& TLotesProduto::GetLote(int indice) const {
  if (indice < 0 || indice >= Count()) throw zyl::EListError(zyl::Format("List index out of bounds (%d)", indice));
  return *lotes_[static_cast<size_t>(indice)];
}

TLoteProduto& TLotesProduto::Adicionar(std::unique_ptr<TLoteProduto> lote) {
  lotes_.push_back(std::move(lote));
  return *lotes_.back();
}

TLoteProduto& TLotesProduto::Adicionar() {
  return Adicionar(zyl::NewRecord<TLoteProduto>());
}

double TLotesProduto::SomaSaldoNovo() const {
  double soma = 0;
  // Example: balances 5 and 2 with quantities 3 and -2 give 8 + 0 = 8; a deleted batch adds
  // nothing, whatever its balance.
  for (const auto& lote : lotes_)
    if (!lote->Deletado()) soma += lote->SaldoNovo();
  return soma;
}

void TLotesProduto::CopiarDe(const TLotesProduto& outra) {
  // Without this check Clear would destroy the very batches about to be copied.
  if (&outra == this) return;
  Clear();
  for (const auto& lote : outra.lotes_) {
    // Criar keeps each batch's class, so a derived batch is copied as its own kind before Assign
    // fills it.
    std::unique_ptr<TLoteProduto> copia = lote->Criar();
    copia->Assign(*lote);
    Adicionar(std::move(copia));
  }
}

// ---- TLotesUtilizados -------------------------------------------------------------------------------------

double TLotesUtilizados::QuantidadeTotal() const {
  double total = 0;
  for (const auto& lote : *this) {
    if (lote->Deletado()) continue;
    // A batch read by CarregarPorMovimento has Quantidade 0, so its movement's quantity counts
    // instead. Example: two such batches with movements of 5 and 2 give 7.
    total += lote->Quantidade != 0 ? lote->Quantidade : lote->Movimento().Qtde;
  }
  return total;
}

void TLotesUtilizados::DefinirIdProdutoPrincipal(int32_t idProdutoPrincipal) {
  for (const auto& lote : *this) lote->IdProdutoPrincipal = idProdutoPrincipal;
}

void TLotesUtilizados::CarregarPorMovimento(int32_t idMovimento) {
  Clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectPorMovimento,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdMovimento", zyl::Variant(idMovimento)}});
  for (; !query->Eof(); query->Next()) {
    TLoteProduto& lote = Adicionar();
    // The row's IdProduto is the principal the join matched on, so the batch is looked up under
    // that same key.
    lote.CarregarPorLote(query->FieldByName("IdProduto").AsInteger(), query->FieldByName("Lote").AsString());
    lote.Movimento().LoadFromDataSet(*query);
    // A stored exit of -3 is held here as 3.
    lote.Movimento().Qtde = std::fabs(lote.Movimento().Qtde);
  }
}

std::unique_ptr<ILotesProduto> TLotesUtilizados::Copiar() const {
  auto copia = std::make_unique<TLotesUtilizados>();
  copia->CopiarDe(*this);
  return copia;
}

// ---- the registry's lists ---------------------------------------------------------------------------------

TLotesProduto& ComoLotesProduto(ILotesProduto& lotes) {
  // Only a TLotesProduto, or a class derived from it, has batches to hand out; any other
  // ILotesProduto raises.
  if (auto* proprios = dynamic_cast<TLotesProduto*>(&lotes)) return *proprios;
  throw zyl::ZylException("Lista de lotes sem os dados dos lotes");
}

const TLotesProduto& ComoLotesProduto(const ILotesProduto& lotes) {
  return ComoLotesProduto(const_cast<ILotesProduto&>(lotes));
}

}  // namespace vexa
