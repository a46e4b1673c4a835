/*
 * Loads, saves and deletes a financial operation row of TCtaOperacao for the session's company,
 * and names an operation kind by its number. The operation's predefined cost split lives in
 * custos_. Only GetCustosPreDefinidos creates it, and from then on it follows the operation:
 * SetIdOperacao rereads it for a new id, Limpar empties it, and Save writes it after the row. On
 * deletion, Save removes the split's rows before the row itself. Load fills the fields through
 * LoadFromDataSet, which sets the id last, so a split already read is reread for the loaded id.
 */
#include "finance/ledger/OperacaoFinanceira.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

// Both statements bind the session's company by name, so they never read or delete another
// company's operation with the same id.
constexpr const char* kSelectOperacao =
    "SELECT * FROM TCtaOperacao WHERE Empresa = :Empresa AND IdOperacao = :IdOperacao";
constexpr const char* kDeleteOperacao =
    "DELETE FROM TCTAOPERACAO WHERE Empresa = :Empresa AND IdOperacao = :IdOperacao";

// Indexed by the kOperacao* constants of the header: position 0 is kOperacaoNormal and position 7
// is kOperacaoTransferenciaPix, so the order here must follow those values.
constexpr std::array<const char*, 8> kNomesTipoOperacao{"Normal",         "Deposito Bancário",  "Cheque da Empresa",
                                                        "Transferência",  "Desconto de Cheque", "Depósito de Cliente",
                                                        "Uso de Crédito", "Transferência PIX"};

}  // namespace

std::string NomeTipoOperacaoFinanceira(uint8_t tipo) {
  // Any tipo of 8 or more falls outside the table and yields an empty name; for example 7 gives
  // "Transferência PIX" and 8 gives "".
  return tipo < kNomesTipoOperacao.size() ? kNomesTipoOperacao[tipo] : "";
}

void TOperacaoFinanceira::SetIdOperacao(int32_t id) {
  idOperacao_ = id;
  // Only a split already created is reread; while custos_ is null nothing is read here, and
  // GetCustosPreDefinidos later reads the split for the id stored now.
  if (custos_) custos_->Load(id);
}

TCustosPreDefinidos& TOperacaoFinanceira::GetCustosPreDefinidos() {
  if (!custos_) {
    // Created on first use with this operation as owner and kChaveOperacaoFinanceira as key kind,
    // then read for whatever id the operation holds at that moment.
    custos_ = zyl::NewRecord<TCustosPreDefinidos>(this, kChaveOperacaoFinanceira);
    custos_->Load(idOperacao_);
  }
  return *custos_;
}

void TOperacaoFinanceira::Limpar() {
  idOperacao_ = 0;
  Descricao.clear();
  DebitoCredito = 'C';
  TipoOperacao = kOperacaoNormal;
  Registradora = false;
  Colaborador = false;
  PossuiConciliacao = false;
  PossuiVencimento = false;
  Ativa = true;
  if (custos_) custos_->Limpar();
  // Saved after a reset, the operation is a new one, not an update of id 0.
  State = StateNew;
  // Loaded is cleared so the early return in Load never treats this reset object as holding a row.
  MarkLoaded(false);
}

void TOperacaoFinanceira::Load(int64_t id) {
  // Id 0 stands for no operation: the object is reset instead of queried.
  if (id == 0) {
    Limpar();
    return;
  }
  // Asking again for the id already loaded skips the query, so edits made since the load are kept
  // rather than overwritten.
  if (Loaded && id == idOperacao_) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, kSelectOperacao,
      {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdOperacao", zyl::Variant(static_cast<long long>(id))}});
  // Thrown before any field is touched, so on a missing row the object keeps the values it had
  // before the call.
  if (query.Eof()) throw zyl::ERecordNotFound("Operação Financeira não encontrada!!!", id);
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

void TOperacaoFinanceira::LoadFromDataSet(zyl::IDataSet& dataSet) {
  const std::string debitoCredito = dataSet.FieldByName("DebitoCredito").AsString();
  // A null or empty column gives '\0', not 'C'; Save writes '\0' back as an empty string, so the
  // empty value round-trips.
  DebitoCredito = debitoCredito.empty() ? '\0' : debitoCredito[0];
  TipoOperacao = static_cast<uint8_t>(dataSet.FieldByName("TipoOperacao").AsInteger());
  Descricao = dataSet.FieldByName("Descricao").AsString();
  PossuiConciliacao = zyl::SNToBool(dataSet.FieldByName("PossuiConciliacao").AsString());
  Registradora = zyl::SNToBool(dataSet.FieldByName("Registradora").AsString());
  PossuiVencimento = zyl::SNToBool(dataSet.FieldByName("PossuiVencimento").AsString());
  PermiteAlterarCusto = zyl::SNToBool(dataSet.FieldByName("PermiteAlterarCusto").AsString());
  PermiteAlterarTipoCusto = zyl::SNToBool(dataSet.FieldByName("PermiteAlterarTipoCusto").AsString());
  Colaborador = zyl::SNToBool(dataSet.FieldByName("Colaborador").AsString());
  ImprimeRecibo = zyl::SNToBool(dataSet.FieldByName("ImprimeRecibo").AsString());
  CustoPredefinido = zyl::SNToBool(dataSet.FieldByName("CustoPredefinido").AsString());
  Ativa = zyl::SNToBool(dataSet.FieldByName("Ativa").AsString());
  // Set through SetIdOperacao after every other field, so a split already read is reloaded for
  // this row's id.
  SetIdOperacao(dataSet.FieldByName("IdOperacao").AsInteger());
  MarkLoaded();
}

bool TOperacaoFinanceira::Save() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  if (State == StateDeleted) {
    // GetCustosPreDefinidos creates and reads the split if needed, so deletion removes its rows
    // even when nobody asked for the split; IdDono is set from the id before Excluir runs.
    TCustosPreDefinidos& custos = GetCustosPreDefinidos();
    custos.IdDono = idOperacao_;
    custos.Excluir();
    // An operation never inserted (id 0 or less) has no row to delete, so only the split's Excluir
    // runs.
    if (idOperacao_ > 0)
      zyl::ExecutarComValores(GetQuery(), kDeleteOperacao,
                              {{"Empresa", zyl::Variant(empresa)}, {"IdOperacao", zyl::Variant(idOperacao_)}});
    return true;
  }
  // Any other state has nothing to write and still reports success.
  if (State != StateNew && State != StatePersisted) return true;

  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Builds one statement of either kind: for Update the company and id go into the WHERE clause,
  // for Insert they are columns; every other column is the same in both.
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("Empresa", empresa);
      builder.Where("IdOperacao", idOperacao_);
    } else {
      builder.SetValue("Empresa", empresa);
      builder.SetValue("IdOperacao", idOperacao_);
    }
    builder.SetValue("Descricao", Descricao);
    // '\0' is written as an empty string rather than a one-character string holding a null byte.
    builder.SetValue("DebitoCredito", DebitoCredito ? std::string(1, DebitoCredito) : std::string());
    builder.SetValue("TipoOperacao", static_cast<int>(TipoOperacao));
    builder.SetValue("Registradora", Registradora);
    builder.SetValue("Colaborador", Colaborador);
    builder.SetValue("PossuiConciliacao", PossuiConciliacao);
    builder.SetValue("PossuiVencimento", PossuiVencimento);
    builder.SetValue("CustoPredefinido", CustoPredefinido);
    builder.SetValue("PermiteAlterarCusto", PermiteAlterarCusto);
    builder.SetValue("PermiteAlterarTipoCusto", PermiteAlterarTipoCusto);
    builder.SetValue("ImprimeRecibo", ImprimeRecibo);
    builder.SetValue("Ativa", Ativa);
    // Each insert and update records the session's user name.
    builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
    builder.Execute();
  };

  if (State == StateNew) {
    // The id is set without SetIdOperacao: the split held is the one to save under it, not one to read.
    zyl::InserirComProximoId([&] { return NextId(TableName(), "IdOperacao", empresa); },
                             [&](int64_t id) {
                               // Stored before gravar runs, because the Insert takes its
                               // IdOperacao column from idOperacao_.
                               idOperacao_ = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    // Reached only when InserirComProximoId returns; if it throws, State stays StateNew and a
    // later Save tries the insert again.
    State = StatePersisted;
    MarkLoaded();
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }
  // The split is saved only after the operation's row exists, and only when it was created; an
  // unread split is left untouched.
  if (custos_) custos_->Save();
  return true;
}

zyl::TPrimaryKey TOperacaoFinanceira::GetPrimaryKey() const {
  // The key pairs the session's company with the id, matching the WHERE clause of the queries
  // above.
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdOperacao", idOperacao_});
}

std::string TOperacaoFinanceira::ToString() const {
  // %.3d pads the id to at least three digits but never cuts it: id 1234 with "Juros" gives
  // "1234-Juros".
  return zyl::Format("%.3d-%s", idOperacao_, Descricao);
}

void TOperacaoFinanceira::AssignTo(zyl::TActiveRecord& target) const {
  // A target of another record type is handed to the base class's AssignTo; assigning an operation
  // to itself does nothing.
  auto* operacao = dynamic_cast<TOperacaoFinanceira*>(&target);
  if (!operacao) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (operacao == this) return;
  // The id goes through SetIdOperacao so that a split the target already read is reloaded for the
  // copied id; the source's split is not copied.
  operacao->SetIdOperacao(idOperacao_);
  operacao->DebitoCredito = DebitoCredito;
  operacao->TipoOperacao = TipoOperacao;
  operacao->Descricao = Descricao;
  operacao->PossuiConciliacao = PossuiConciliacao;
  operacao->Registradora = Registradora;
  operacao->PossuiVencimento = PossuiVencimento;
  operacao->PermiteAlterarCusto = PermiteAlterarCusto;
  operacao->PermiteAlterarTipoCusto = PermiteAlterarTipoCusto;
  operacao->Colaborador = Colaborador;
  operacao->ImprimeRecibo = ImprimeRecibo;
  operacao->CustoPredefinido = CustoPredefinido;
}

}  // namespace vexa
