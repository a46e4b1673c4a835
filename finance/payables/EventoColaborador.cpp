/*
 * Stores payroll events and the per-employee list of them. TEventoColaborador maps one
 * TDRHEventoFolha row and saves it by update or insert. TEventosColaborador loads an employee's
 * rows joined to their events, and saves by deleting all of that employee's rows and then
 * inserting one per event in its list.
 */
#include "finance/payables/EventoColaborador.h"

#include "catalog/Campos.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

constexpr char kSelectEvento[] = "SELECT * FROM TDRHEventoFolha WHERE IdEvento = :IdEvento";
// The LEFT JOIN keeps an employee row whose event no longer exists, with null description and
// flags; the CASE then takes the employee's value, since a null ValorFixo is not 'S'.
constexpr char kSelectEventos[] =
    "SELECT Ec.IdEvento, Ev.Descricao, Ev.Percentual, Ev.ValorFixo, Ev.Tipo, CASE WHEN Ev.ValorFixo = 'S' THEN "
    "Ev.Valor ELSE Ec.Valor END AS Valor FROM TDRHEventoColaborador Ec LEFT JOIN TDRHEventoFolha Ev ON Ev.IdEvento "
    "= Ec.IdEvento WHERE Ec.IdColaborador = :IdColaborador ORDER BY Ec.IdEvento";
constexpr char kExcluirEventos[] = "DELETE FROM TDRHEventoColaborador WHERE IdColaborador = :IdColaborador";
constexpr char kInserirEvento[] =
    "INSERT INTO TDRHEventoColaborador (IdColaborador, IdEvento, Valor) VALUES (:IdColaborador, :IdEvento, :Valor)";

}  // namespace

// ---- TEventoColaborador -------------------------------------------------------------------------------

void TEventoColaborador::Load(int64_t idEvento) {
  // Marked persisted before the query, so an id with no row leaves the current fields in place,
  // yet a later Save still updates by IdEvento.
  State = StatePersisted;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectEvento, {{"IdEvento", zyl::Variant(static_cast<int32_t>(idEvento))}});
  if (!query.Eof()) LoadFromDataSet(query);
  FreeQuery();
}

void TEventoColaborador::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdEvento = InteiroCampo(dataSet, "IdEvento");
  Descricao = TextoCampo(dataSet, "Descricao");
  Tipo = static_cast<uint8_t>(InteiroCampo(dataSet, "Tipo"));
  Percentual = FlagCampo(dataSet, "Percentual", false);
  Valor = RealCampo(dataSet, "Valor");
  ValorFixo = FlagCampo(dataSet, "ValorFixo", false);
  zyl::TField* usuario = nullptr;
  // IdUsuario is optional because the employee-list query does not select it; rows from that query
  // read it as 0.
  IdUsuario = zyl::TryFindField(dataSet, "IdUsuario", usuario) && !usuario->IsNull() ? usuario->AsInteger() : 0;
  State = StatePersisted;
  MarkLoaded();
}

bool TEventoColaborador::Save() {
  if (!TActiveRecord::Save()) return false;
  // Stamped with the session user on every save, update or insert.
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::TValoresSql colunas{
      {"Descricao", zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Descricao", Descricao))},
      {"Tipo", zyl::Variant(static_cast<int>(Tipo))},
      {"Percentual", zyl::Variant(zyl::BoolToSN(Percentual))},
      {"Valor", zyl::Variant(Valor)},
      {"ValorFixo", zyl::Variant(zyl::BoolToSN(ValorFixo))},
      {"IdUsuario", zyl::Variant(IdUsuario)}};
  zyl::IQuery& query = GetQuery();
  if (State == StatePersisted) {
    const zyl::TValoresSql chave{{"IdEvento", zyl::Variant(IdEvento)}};
    zyl::TValoresSql todos = colunas;
    todos.insert(todos.end(), chave.begin(), chave.end());
    // The update sets every column, with the key appended last to match the WHERE clause built
    // from chave.
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), colunas, chave), todos);
    return true;
  }
  // The next id is raised to at least kPrimeiroId: when the table's next id is 5 the new event
  // gets 101, when it is 240 it gets 240.
  IdEvento = static_cast<int32_t>(zyl::InserirComProximoId(
      [this] { return std::max<int64_t>(NextId(TableName(), "IdEvento"), kPrimeiroId); },
      [&](int64_t id) {
        zyl::TValoresSql valores{{"IdEvento", zyl::Variant(static_cast<int32_t>(id))}};
        valores.insert(valores.end(), colunas.begin(), colunas.end());
        zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), valores), valores);
      }));
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TEventoColaborador::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdEvento", IdEvento});
}

void TEventoColaborador::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TEventoColaborador*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->IdEvento = IdEvento;
  outro->Descricao = Descricao;
  outro->Valor = Valor;
  outro->Tipo = Tipo;
  outro->Percentual = Percentual;
}

// ---- TEventosColaborador ------------------------------------------------------------------------------

TEventoColaborador& TEventosColaborador::Adicionar(std::unique_ptr<TEventoColaborador> evento) {
  // The list takes ownership; the returned reference stays valid until Limpar or Carregar clears
  // the list.
  eventos_.push_back(std::move(evento));
  return *eventos_.back();
}

void TEventosColaborador::Carregar(int32_t idColaborador) {
  // Cleared first, so reloading never duplicates events.
  eventos_.clear();
  IdColaborador = idColaborador;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectEventos, {{"IdColaborador", zyl::Variant(idColaborador)}});
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<TEventoColaborador> evento = zyl::NewRecord<TEventoColaborador>();
    evento->LoadFromDataSet(query);
    eventos_.push_back(std::move(evento));
  }
  FreeQuery();
  State = StatePersisted;
  MarkLoaded();
}

bool TEventosColaborador::Save() {
  // Without an employee id nothing is written and false is returned.
  if (IdColaborador <= 0) return false;
  zyl::IQuery& query = GetQuery();
  // Delete followed by insert replaces the whole set, so an empty list removes all of the
  // employee's events.
  zyl::ExecutarComValores(query, kExcluirEventos, {{"IdColaborador", zyl::Variant(IdColaborador)}});
  for (const std::unique_ptr<TEventoColaborador>& evento : eventos_)
    zyl::ExecutarComValores(query, kInserirEvento,
                            {{"IdColaborador", zyl::Variant(IdColaborador)},
                             {"IdEvento", zyl::Variant(evento->IdEvento)},
                             {"Valor", zyl::Variant(evento->Valor)}});
  State = StatePersisted;
  return true;
}

}  // namespace vexa
