/*
 * Builds, totals and writes lists of cheques. TCheques and TChequesRecebidos recompute their
 * totals from scratch after every Add, Clear and Assign, so the totals follow the items.
 * TChequesRecebidos::Gravar writes, per cheque, a payment-form line, the cheque as a new row, an
 * update that points the line at the cheque, and a movement. TChequesUtilizados reads an entry's
 * movements into three lists by the place each cheque left, and writes a negative line and a
 * movement for each cheque. GravarMovimento copies each saved movement's id and its kind's place
 * onto the cheque in memory.
 */
#include "finance/cash/Cheques.h"

#include "finance/cash/FormasRegistro.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Numbers.h"

namespace vexa {

namespace {

// DISTINCT is needed because the join gives one row per movement, and a cheque can move more than
// once under the same entry.
constexpr char kChequesDoRegistro[] =
    "SELECT DISTINCT Chq.* FROM TRecCheque Chq JOIN TRecChequeMovimento Mov ON Mov.Empresa = Chq.Empresa AND "
    "Mov.IdCheque = Chq.IdCheque WHERE Mov.Empresa = :Empresa AND Mov.IdRegistro = :IdRegistro ORDER BY Chq.IdCheque";
// Rows come in IdMovimento order, so cheques are added to the lists in the order they moved.
// LocalizacaoAnterior is the value both loaders use to choose or filter a list.
constexpr char kMovimentosDoRegistro[] =
    "SELECT IdCheque, LocalizacaoAnterior FROM TRecChequeMovimento WHERE Empresa = :Empresa AND IdRegistro = "
    ":IdRegistro ORDER BY IdMovimento";
// The received cheque's line names it, so the entry's forms read back with their cheques.
constexpr char kLigarFormaAoCheque[] =
    "UPDATE TRegRegistroForma SET IdCheque = :IdCheque WHERE Empresa = :Empresa AND IdRegistroForma = "
    ":IdRegistroForma";

constexpr uint8_t kFormaCheque = 2;
constexpr uint8_t kFormaChequeUtilizado = 9;
constexpr uint8_t kValorChequeAVista = 3;
constexpr uint8_t kValorChequeAPrazo = 4;
// A LocalizacaoAnterior of -1 marks the movements that the received list keeps. The handed-out
// lists skip it, because it falls outside 0 to 2.
constexpr int kEntrouComORegistro = -1;

// Only "V" counts as at sight. Any other Tipo, an empty one included, goes to the post-dated side
// in the totals and in the form lines.
bool AVista(const TCheque& cheque) {
  return cheque.Tipo == "V";
}

// The line of a cheque: its description and value kind by at-sight or post-dated.
std::unique_ptr<TFormaRegistro> LinhaDoCheque(const TCheque& cheque, const std::string& descricao, int32_t idRegistro,
                                              uint8_t tipoForma, zyl::Currency valor) {
  // The line is returned unsaved. Callers may set more fields first, and they read IdRegistroForma
  // only after their Save.
  std::unique_ptr<TFormaRegistro> forma = zyl::NewRecord<TFormaRegistro>();
  forma->IdRegistro = idRegistro;
  forma->TipoForma = tipoForma;
  forma->TipoValor = AVista(cheque) ? kValorChequeAVista : kValorChequeAPrazo;
  forma->Descricao = descricao + (AVista(cheque) ? " com cheque a vista" : " com cheque a prazo");
  forma->Valor = valor;
  return forma;
}

// Saves the movement and keeps the cheque in step with what the database made of it.
void GravarMovimento(TMovimentoCheque& movimento, TCheque& cheque) {
  // The cheque's place is taken from the movement's kind instead of reading the row again. This
  // keeps the object in memory equal to what the database stores when the movement is inserted.
  movimento.Save();
  cheque.IdUltimoMovimento = movimento.IdMovimento;
  cheque.Localizacao = movimento.Tipo().Localizacao;
}

zyl::TValoresSql ChaveRegistro(int32_t idRegistro) {
  return {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdRegistro", zyl::Variant(idRegistro)}};
}

}  // namespace

// ---- TCheques ----------------------------------------------------------------------------------------------

std::unique_ptr<TCheques> TCheques::CreateDoDataSet(zyl::IDataSet& linhas) {
  std::unique_ptr<TCheques> cheques = zyl::NewCollection<TCheques>();
  // Reads from the current row to the end and leaves the dataset at Eof. A dataset that is already
  // at its end gives an empty list.
  for (; !linhas.Eof(); linhas.Next()) cheques->Adicionar(TCheque::CreateDoDataSet(linhas));
  return cheques;
}

std::unique_ptr<TCheques> TCheques::DoRegistro(int32_t idRegistro) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kChequesDoRegistro, ChaveRegistro(idRegistro));
  return CreateDoDataSet(*query);
}

void TCheques::Adicionar(std::unique_ptr<TCheque> cheque) {
  Add(std::move(cheque));
}

// Adicionar passes through here, so each insertion recomputes the totals over the whole list.
int TCheques::Add(std::unique_ptr<zyl::TActiveRecord> record) {
  const int indice = TActiveCollectionOf::Add(std::move(record));
  Totalizar();
  return indice;
}

void TCheques::Clear() {
  TActiveCollectionOf::Clear();
  Totalizar();
}

void TCheques::Assign(const zyl::TActiveCollection* other) {
  TActiveCollectionOf::Assign(other);
  Totalizar();
}

void TCheques::Totalizar() {
  // Example: cheques "V" 100 and "P" 50 give Total 150, TotalAVista 100 and TotalAPrazo 50.
  Total = TotalAVista = TotalAPrazo = zyl::Currency();
  for (const TCheque& cheque : *this) {
    Total += cheque.Valor;
    (AVista(cheque) ? TotalAVista : TotalAPrazo) += cheque.Valor;
  }
}

// ---- TChequesRecebidos -------------------------------------------------------------------------------------

void TChequesRecebidos::Initialize() {
  DataMovimento = zyl::Now();
}

void TChequesRecebidos::AdicionarCheque(std::unique_ptr<TCheque> cheque) {
  Add(std::move(cheque));
}

int TChequesRecebidos::Add(std::unique_ptr<zyl::TActiveRecord> record) {
  const int indice = TActiveCollectionOf::Add(std::move(record));
  Totalizar();
  return indice;
}

void TChequesRecebidos::Clear() {
  TActiveCollectionOf::Clear();
  Totalizar();
}

void TChequesRecebidos::Assign(const zyl::TActiveCollection* other) {
  TActiveCollectionOf::Assign(other);
  // The fields are copied only when the source is a TChequesRecebidos. Any other collection gives
  // its items but leaves these fields as they were.
  if (const auto* outra = dynamic_cast<const TChequesRecebidos*>(other)) {
    IdRegistro = outra->IdRegistro;
    IdPeriodo = outra->IdPeriodo;
    IdCliente = outra->IdCliente;
    IdMovimentoTipo = outra->IdMovimentoTipo;
    Historico = outra->Historico;
    DescricaoForma = outra->DescricaoForma;
    DataMovimento = outra->DataMovimento;
    Origem = outra->Origem;
  }
  Totalizar();
}

void TChequesRecebidos::CarregarPorRegistro() {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kMovimentosDoRegistro, ChaveRegistro(IdRegistro));
  // LocalizarPorId raises ERecordNotFound when a movement names a cheque with no row. The load
  // then stops, and the list keeps the cheques added before that row.
  for (; !query->Eof(); query->Next())
    if (query->FieldByName("LocalizacaoAnterior").AsInteger() == kEntrouComORegistro)
      AdicionarCheque(TCheque::LocalizarPorId(query->FieldByName("IdCheque").AsInteger()));
}

void TChequesRecebidos::Gravar() {
  for (TCheque& cheque : *this) {
    // The form line is saved first, so its IdRegistroForma exists to be stored on the cheque
    // before the cheque is saved.
    std::unique_ptr<TFormaRegistro> forma =
        LinhaDoCheque(cheque, DescricaoForma, IdRegistro, kFormaCheque, cheque.Valor);
    forma->Save();

    // Forcing StateNew makes Save insert under a new id, even for a cheque that was loaded or
    // saved before.
    cheque.State = zyl::TActiveRecord::StateNew;
    cheque.IdPeriodo = IdPeriodo;
    cheque.IdRegistro = IdRegistro;
    cheque.Origem = Origem;
    cheque.Titular.IdCliente = IdCliente;
    cheque.IdRegistroForma = forma->IdRegistroForma;
    cheque.Save();
    // The line was saved before the cheque had an id, so this update fills in IdCheque afterwards.
    // It runs on the list's own query.
    zyl::ExecutarComValores(GetQuery(), kLigarFormaAoCheque,
                            {{"IdCheque", zyl::Variant(cheque.IdCheque)},
                             {"Empresa", zyl::Variant(forma->Empresa)},
                             {"IdRegistroForma", zyl::Variant(forma->IdRegistroForma)}});

    // Historico is assigned after the movement is made, so it replaces whatever history the
    // movement set for its kind.
    std::unique_ptr<TMovimentoCheque> movimento = zyl::NewRecord<TMovimentoCheque>(IdMovimentoTipo, &cheque);
    movimento->Historico = Historico;
    movimento->DataHora = zyl::Now();
    // A zero DataMovimento falls back to now. DataHora is always now.
    movimento->DataMovimento = DataMovimento.Value() != 0 ? DataMovimento : zyl::Now();
    GravarMovimento(*movimento, cheque);
  }
}

void TChequesRecebidos::Totalizar() {
  Total = zyl::Currency();
  for (const TCheque& cheque : *this) Total += cheque.Valor;
}

// ---- TChequesUtilizados ------------------------------------------------------------------------------------

TChequesUtilizados::TChequesUtilizados() : DataMovimento(zyl::Now()) {
  // All three lists exist from construction, so Lista never dereferences an empty pointer for
  // places 0 to 2.
  for (std::unique_ptr<TCheques>& lista : listas_) lista = zyl::NewCollection<TCheques>();
}

void TChequesUtilizados::CarregarPorRegistro(int32_t idRegistro) {
  IdRegistro = idRegistro;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kMovimentosDoRegistro, ChaveRegistro(idRegistro));
  for (; !query->Eof(); query->Next()) {
    const int localizacao = query->FieldByName("LocalizacaoAnterior").AsInteger();
    // Places outside 0 to 2 are skipped. This includes -1, so cheques that came in under the same
    // entry are not counted as handed out.
    if (localizacao < 0 || localizacao >= static_cast<int>(listas_.size())) continue;
    Lista(localizacao).Adicionar(TCheque::LocalizarPorId(query->FieldByName("IdCheque").AsInteger()));
  }
}

void TChequesUtilizados::Limpar() {
  for (std::unique_ptr<TCheques>& lista : listas_) lista->Clear();
}

zyl::Currency TChequesUtilizados::Total() const {
  zyl::Currency total;
  for (const std::unique_ptr<TCheques>& lista : listas_) total += lista->Total;
  // The exact sum of the three lists is rounded once, through double, to two decimals with
  // RoundABNT.
  return zyl::Currency::FromDouble(zyl::RoundABNT(total.ToDouble(), 2));
}

void TChequesUtilizados::Gravar() {
  // The form of each place the cheques came from: an account, the register's drawer, the cheque control.
  constexpr std::array<std::pair<int, uint8_t>, 3> kFormaPorLocal{
      {{1, kFormaContaFinanceira}, {0, kFormaCheque}, {2, kFormaChequeUtilizado}}};
  // The fixed order means place 1 cheques are written first, then 0, then 2, whatever order the
  // lists were filled in.
  for (const auto& [local, tipoForma] : kFormaPorLocal) {
    for (TCheque& cheque : Lista(local)) {
      std::unique_ptr<TFormaRegistro> forma =
          LinhaDoCheque(cheque, DescricaoForma, IdRegistro, tipoForma, -cheque.Valor);
      // The cheque already has an id here, so the line names it before its own save, and no later
      // update is needed.
      forma->IdCheque = cheque.IdCheque;
      forma->Save();

      // No cheque is passed, so the movement's cheque ids are set by hand below.
      std::unique_ptr<TMovimentoCheque> movimento = zyl::NewRecord<TMovimentoCheque>(IdMovimentoTipo);
      movimento->IdCheque = cheque.IdCheque;
      movimento->IdPeriodo = IdPeriodo;
      movimento->IdRegistro = IdRegistro;
      movimento->IdRegistroForma = forma->IdRegistroForma;
      movimento->Historico = Historico;
      // DataMovimento is used as it stands, with no fallback for a zero value as the received path
      // has.
      movimento->DataMovimento = DataMovimento;
      GravarMovimento(*movimento, cheque);
    }
  }
}

}  // namespace vexa
