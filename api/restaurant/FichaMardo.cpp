/*
 * Loads, saves and closes a restaurant ticket row (TMrdFicha) together with its customer. Save
 * runs inside one transaction. When ClienteAlterado, the customer is saved first so its id can go
 * into the ticket. Gravar then deletes, inserts or updates according to State, and an event is
 * posted that other programs receive on commit. On failure, the ticket id, customer id and state
 * are put back, so the object can be saved again. GetCliente loads the customer lazily and keeps
 * it cached while its id matches IdCliente.
 */
#include "api/restaurant/FichaMardo.h"

#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Strings.h"

#include <vector>

namespace mardo {

namespace {

constexpr char kCarregar[] = "SELECT * FROM TMrdFicha WHERE IdFicha = :IdFicha";
constexpr char kFechar[] =
    "UPDATE TMRDFicha SET SITUACAO = 'F', Fechamento = CURRENT_TIMESTAMP WHERE IdFicha = :IdFicha";

}  // namespace

std::unique_ptr<TFichaMardo> TFichaMardo::Criar(int32_t idMovimentacao, const std::string& tipo, int32_t numero) {
  std::unique_ptr<TFichaMardo> ficha = zyl::NewRecord<TFichaMardo>();
  ficha->IdMovimentacao = idMovimentacao;
  ficha->Tipo = tipo;
  ficha->Numero = numero;
  return ficha;
}

vexa::TCliente& TFichaMardo::GetCliente() {
  if (!cliente_) cliente_ = zyl::NewRecord<vexa::TCliente>();
  // The cached customer is reused while its id equals IdCliente; a changed IdCliente reloads it.
  if (cliente_->IdCliente != IdCliente) cliente_->Load(IdCliente);
  return *cliente_;
}

void TFichaMardo::Fechar() {
  // A ticket that was never inserted has IdFicha 0 and no row to close.
  if (IdFicha == 0) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kFechar);
  query.ParamByName("IdFicha").SetAsInteger(IdFicha);
  query.ExecSQL();
}

void TFichaMardo::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kCarregar);
  query.ParamByName("IdFicha").SetAsInteger(id);
  query.Open();
  // When no row exists, nothing is thrown and the fields and State stay as they were.
  if (query.Eof()) return;
  IdFicha = query.FieldByName("IdFicha").AsInteger();
  IdMovimentacao = query.FieldByName("IdMovimentacao").AsInteger();
  Tipo = zyl::Trim(query.FieldByName("Tipo").AsString());
  Numero = query.FieldByName("Numero").AsInteger();
  IdCliente = query.FieldByName("IdCliente").AsInteger();
  Complemento = query.FieldByName("Complemento").AsString();
  State = StatePersisted;
  MarkLoaded();
}

bool TFichaMardo::Save() {
  CheckValid();
  // Restored in the catch below: a rolled-back insert may already have set IdFicha from NextId,
  // and a customer save may already have changed IdCliente.
  const int32_t idFicha = IdFicha;
  const int32_t idCliente = IdCliente;
  const uint8_t estado = State;
  try {
    zyl::RunInTransaction([this] {
      // A deleted ticket does not save its customer.
      if (State != StateDeleted && ClienteAlterado) GravarCliente();
      Gravar();
      // In the saving transaction: the other programs hear of it when it commits.
      zyl::TFirebirdEventBus::PostFirebirdEvent(kEventoAtualizada);
    });
  } catch (...) {
    IdFicha = idFicha;
    IdCliente = idCliente;
    State = estado;
    throw;
  }
  // A deleted ticket keeps StateDeleted; only a new ticket becomes persisted.
  if (State == StateNew) State = StatePersisted;
  ClienteAlterado = false;
  return true;
}

void TFichaMardo::GravarCliente() {
  // The cached customer holds the edits. GetCliente runs only when nothing is cached, and then
  // loads the customer by IdCliente.
  vexa::TCliente& cliente = cliente_ ? *cliente_ : GetCliente();
  vexa::TEndereco& endereco = cliente.EnderecoPrincipal();
  // The app sends both numbers in one text: "phone, cell phone".
  if (!zyl::Trim(endereco.Telefone).empty()) {
    // Example: "3333-1111, 99999-2222" sets the phone to "3333-1111" and the cell phone to
    // "99999-2222"; any third part is ignored.
    std::vector<std::string> partes = zyl::Split(endereco.Telefone, ',');
    endereco.SetTelefone(zyl::Trim(partes.at(0)));
    if (partes.size() > 1) endereco.SetCelular(zyl::Trim(partes.at(1)));
  }
  cliente.Save();
  // The saved customer's id goes into the ticket before Gravar writes the IdCliente column.
  IdCliente = cliente.IdCliente;
}

void TFichaMardo::Gravar() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // The columns shared by insert and update, set after Init in both branches.
  const auto colunas = [this, &builder] {
    builder.SetValue("IdMovimentacao", IdMovimentacao);
    builder.SetValue("Tipo", Tipo);
    builder.SetValue("Numero", Numero);
    builder.SetValue("IdCliente", IdCliente);
    builder.SetValue("Complemento", Complemento);
  };
  if (State == StateDeleted) {
    DeleteWhere("IdFicha = ?", {zyl::Variant(IdFicha)});
  } else if (State == StateNew) {
    // NextId proposes the key, and the callback sets IdFicha before inserting. A retry therefore
    // writes under the new key, and IdUsuario is recorded only when the row is created.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdFicha"); },
                             [&](int64_t id) {
                               IdFicha = static_cast<int32_t>(id);
                               builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
                               builder.SetValue("IdFicha", IdFicha);
                               builder.SetValue("IdUsuario", zyl::IdUsuarioSessao());
                               colunas();
                               builder.Execute();
                             });
  } else {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    builder.Where("IdFicha", IdFicha);
    colunas();
    builder.Execute();
  }
}

zyl::TPrimaryKey TFichaMardo::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdFicha", IdFicha});
}

void TFichaMardo::AssignTo(zyl::TActiveRecord& target) const {
  auto* alvo = dynamic_cast<TFichaMardo*>(&target);
  if (!alvo) {
    TActiveRecord::AssignTo(target);
    return;
  }
  alvo->IdFicha = IdFicha;
  alvo->IdMovimentacao = IdMovimentacao;
  alvo->Tipo = Tipo;
  alvo->Numero = Numero;
  alvo->IdCliente = IdCliente;
  alvo->Complemento = Complemento;
  alvo->ClienteAlterado = ClienteAlterado;
  alvo->State = State;
  // The customer is copied into the target's own record. A source without a cached customer clears
  // the target's, so the target never keeps another ticket's customer.
  if (cliente_) {
    if (!alvo->cliente_) alvo->cliente_ = zyl::NewRecord<vexa::TCliente>();
    cliente_->AssignTo(*alvo->cliente_);
  } else {
    alvo->cliente_.reset();
  }
}

}  // namespace mardo
