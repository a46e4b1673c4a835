/*
 * Reads and writes complements and complement groups, which are both rows of one table. Both
 * classes write through Escrever, which inserts or updates, and each save or delete publishes an
 * event. A group's save writes its own row first so that its id exists, then deletes Removidos,
 * then saves each item under that id. TComplementosProduto turns an id list into records and uses
 * the grupo column to pick the record kind; CarregarVarias does the same for several collections
 * while sharing its statements.
 */
#include "catalog/products/ComplementoProduto.h"

#include "foundation/data/ClientDataSet.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <map>
#include <set>

namespace vexa {

namespace {

// Shared by Escrever and by NextId, which finds the insert key.
constexpr char kTabela[] = "TMrdComplemento";
constexpr char kSelectPorId[] = "SELECT * FROM TMrdComplemento WHERE IdComplemento=%d";
// The group's own row first, whatever order the engine would give the two halves.
constexpr char kSelectGrupo[] =
    "SELECT 0 AS Ordem, c.* FROM TMrdComplemento c WHERE c.IdComplemento = :Id "
    "UNION ALL "
    "SELECT 1 AS Ordem, c.* FROM TMrdComplemento c WHERE c.IdGrupo = :Id AND c.IdComplemento <> :Id "
    "ORDER BY 1, 2";
// Used by CarregarItens; the group's IdComplemento is bound as IdGrupo.
constexpr char kSelectItensDoGrupo[] = "SELECT * FROM TMrdComplemento WHERE IdGrupo = :IdGrupo ORDER BY IdComplemento";
// Used by CarregarVarias; PorLoteDeIds binds the Id markers.
const std::string kSelectVarios =
    "SELECT * FROM TMrdComplemento WHERE IdComplemento IN (" + zyl::MarcasDaLista("Id") + ")";
// Every group's complements in the order a group reads its own.
const std::string kSelectItensDosGrupos =
    "SELECT * FROM TMrdComplemento WHERE IdGrupo IN (" + zyl::MarcasDaLista("Id") + ") ORDER BY IdComplemento";
// Ids bound per statement; a longer list runs in several statements.
constexpr size_t kIdsPorConsulta = 200;

// Only an exact "S" after trimming counts as a group, so "s" does not.
bool EhGrupo(zyl::IDataSet& registro) {
  return zyl::Trim(registro.FieldByName("grupo").AsString()) == "S";
}

}  // namespace

// vistos records the ids already taken, so only the first occurrence is kept: "3, 1, 3" gives 3,
// 1.
std::vector<int32_t> IdsDaListaDeComplementos(std::string_view lista) {
  std::vector<int32_t> ids;
  std::set<int32_t> vistos;
  for (int id : zyl::SplitInts(lista, ','))
    if (vistos.insert(id).second) ids.push_back(id);
  return ids;
}

// ---- TComplementoProduto --------------------------------------------------------------------------------

std::unique_ptr<TComplementoProduto> TComplementoProduto::CreateDoRegistro(zyl::IDataSet& registro) {
  // The record is marked persisted because its row already exists.
  std::unique_ptr<TComplementoProduto> complemento = zyl::NewRecord<TComplementoProduto>();
  complemento->LoadFromDataSet(registro);
  complemento->State = StatePersisted;
  return complemento;
}

void TComplementoProduto::Load(int64_t id) {
  // Id 0 stands for a record that is not stored yet, so nothing is read and Loaded stays as it
  // was.
  if (id == 0) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectPorId, id);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Complemento não encontrado! (Id: %d)", id));
  LoadFromDataSet(query);
  // The base Load runs only after the fields are filled and the row was found.
  TActiveRecord::Load(id);
}

void TComplementoProduto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdComplemento = dataSet.FieldByName("IdComplemento").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  // Anything other than a trimmed "S" reads as inactive.
  Ativo = zyl::Trim(dataSet.FieldByName("Ativo").AsString()) == "S";
  Valor = dataSet.FieldByName("Valor").AsCurrency();  // NULL reads 0
  zyl::TField& grupo = dataSet.FieldByName("IdGrupo");
  if (!grupo.IsNull()) idGrupo_ = grupo.AsInteger();
  Loaded = true;
}

zyl::TPrimaryKey TComplementoProduto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdComplemento", IdComplemento});
}

// gravar builds a single statement. An update keys on IdComplemento in the WHERE clause. An insert
// writes IdComplemento as a value, together with the session user. colunas then adds the columns
// of the concrete kind.
uint8_t TComplementoProduto::Escrever(const std::function<void(zyl::IQueryBuilder&)>& colunas) {
  auto gravar = [&](zyl::TQueryBuilderKind kind) {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(kind, kTabela);
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("IdComplemento", IdComplemento);
    } else {
      builder.SetValue("IdComplemento", IdComplemento);
      builder.SetValue("IdUsuario", zyl::IdUsuarioSessao());
    }
    colunas(builder);
    builder.Execute();
  };

  // A nonzero id means the row exists, so it is updated. This path returns the persisted state and
  // does not touch State.
  if (IdComplemento != 0) {
    gravar(zyl::TQueryBuilderKind::Update);
    return StatePersisted;
  }
  try {
    // InserirComProximoId gets the next id through NextId and then calls the callback with it. The
    // id is assigned before gravar, so the insert writes that key.
    zyl::InserirComProximoId([this] { return NextId(kTabela, "IdComplemento"); },
                             [&](int64_t id) {
                               IdComplemento = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
  } catch (...) {
    // Still new: a later save must insert again, not update a row that does not exist.
    IdComplemento = 0;
    throw;
  }
  // State changes here only on the insert path.
  State = StatePersisted;
  return StateNew;
}

bool TComplementoProduto::Save() {
  CheckValid();
  // idgrupo is written on every save. A complement saved on its own therefore keeps whatever group
  // it was loaded with.
  const uint8_t estado = Escrever([this](zyl::IQueryBuilder& builder) {
    builder.SetValue("idgrupo", idGrupo_);
    builder.SetValue("descricao", Descricao);
    builder.SetValue("valor", Valor);
    builder.SetValue("ativo", zyl::BoolToSN(Ativo));
  });
  // The event carries the id that was just assigned on insert.
  zyl::GetEventBus().Publish(std::make_unique<TComplementoAtualizado>(IdComplemento, estado));
  return true;
}

void TComplementoProduto::Delete() {
  if (IdComplemento == 0) return;
  // State is not changed here, and a group's items are not touched.
  DeleteWhere("IdComplemento = ?", {zyl::Variant(IdComplemento)});
  zyl::GetEventBus().Publish(std::make_unique<TComplementoAtualizado>(IdComplemento, StateDeleted));
}

// A target that is not a complement falls back to the base copy. Otherwise the five fields are
// copied, including the private group id; Loaded and State stay as the target had them.
void TComplementoProduto::AssignTo(zyl::TActiveRecord& target) const {
  auto* complemento = dynamic_cast<TComplementoProduto*>(&target);
  if (!complemento) {
    TActiveRecord::AssignTo(target);
    return;
  }
  complemento->IdComplemento = IdComplemento;
  complemento->idGrupo_ = idGrupo_;
  complemento->Descricao = Descricao;
  complemento->Valor = Valor;
  complemento->Ativo = Ativo;
}

// ---- TGrupoComplemento ----------------------------------------------------------------------------------

std::unique_ptr<TGrupoComplemento> TGrupoComplemento::CreateDoRegistro(zyl::IDataSet& registro) {
  // Each group read this way runs a second statement to fetch its items.
  std::unique_ptr<TGrupoComplemento> grupo = CreateSemItens(registro);
  grupo->CarregarItens();
  return grupo;
}

std::unique_ptr<TGrupoComplemento> TGrupoComplemento::CreateSemItens(zyl::IDataSet& registro) {
  std::unique_ptr<TGrupoComplemento> grupo = zyl::NewRecord<TGrupoComplemento>();
  grupo->LoadFromDataSet(registro);
  grupo->State = StatePersisted;
  return grupo;
}

void TGrupoComplemento::CarregarItens() {
  // Only Itens is emptied; Removidos keeps its pending deletions.
  Itens.clear();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectItensDoGrupo);
  query.ParamByName("IdGrupo").SetAsInteger(IdComplemento);
  query.Open();
  for (; !query.Eof(); query.Next()) Itens.push_back(TComplementoProduto::CreateDoRegistro(query));
  FreeQuery();
}

void TGrupoComplemento::Load(int64_t id) {
  // Both lists are emptied, so pending removals are dropped when the group is reloaded.
  Itens.clear();
  Removidos.clear();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectGrupo);
  query.ParamByName("Id").SetAsInteger(id);
  query.Open();
  // The first row must be the group's own row (Ordem 0). An id that exists only as the IdGrupo of
  // items yields a first row with Ordem 1, so it is reported as not found.
  if (query.Eof() || query.FieldByName("Ordem").AsInteger() != 0)
    throw zyl::ERecordNotFound(zyl::Format("Grupo de Complemento não encontrado! (Id: %d)", id));
  LoadFromDataSet(query);
  // Next skips the group's own row; every row after it is one of the group's items.
  for (query.Next(); !query.Eof(); query.Next()) Itens.push_back(TComplementoProduto::CreateDoRegistro(query));
  TActiveRecord::Load(id);
}

void TGrupoComplemento::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TComplementoProduto::LoadFromDataSet(dataSet);
  // The group-only columns come on top of the common ones.
  Obrigatorio = zyl::Trim(dataSet.FieldByName("obrigatorio").AsString()) == "S";
  QtdeMinima = dataSet.FieldByName("qtde_minima").AsInteger();
  QtdeMaxima = dataSet.FieldByName("qtde_maxima").AsInteger();
}

bool TGrupoComplemento::Save() {
  CheckValid();
  // grupo = 'S' marks the row as a group. idgrupo and valor are not written for a group.
  const uint8_t estado = Escrever([this](zyl::IQueryBuilder& builder) {
    builder.SetValue("descricao", Descricao);
    builder.SetValue("grupo", "S");
    builder.SetValue("qtde_minima", QtdeMinima);
    builder.SetValue("qtde_maxima", QtdeMaxima);
    builder.SetValue("obrigatorio", zyl::BoolToSN(Obrigatorio));
    builder.SetValue("ativo", zyl::BoolToSN(Ativo));
  });
  // Removidos is deleted after the group's row is written and before the items are saved.
  for (const auto& removido : Removidos) removido->Delete();
  Removidos.clear();
  for (const auto& item : Itens) {
    // For a new group this id exists only after Escrever, which is why items are saved last.
    item->idGrupo_ = IdComplemento;
    item->Save();
  }
  // Each item's Save has already published its own TComplementoAtualizado before this event.
  zyl::GetEventBus().Publish(std::make_unique<TGrupoComplementoAtualizado>(IdComplemento, estado));
  return true;
}

void TGrupoComplemento::Delete() {
  if (IdComplemento == 0) return;
  // The items are deleted before the group's row; Removidos is not touched.
  DeleteWhere("IdGrupo = ?", {zyl::Variant(IdComplemento)});
  DeleteWhere("IdComplemento = ?", {zyl::Variant(IdComplemento)});
  zyl::GetEventBus().Publish(std::make_unique<TGrupoComplementoAtualizado>(IdComplemento, StateDeleted));
}

void TGrupoComplemento::AssignTo(zyl::TActiveRecord& target) const {
  // The base copy handles the common fields; a target that is a plain complement stops after it.
  TComplementoProduto::AssignTo(target);
  auto* grupo = dynamic_cast<TGrupoComplemento*>(&target);
  if (!grupo) return;
  grupo->Obrigatorio = Obrigatorio;
  grupo->QtdeMinima = QtdeMinima;
  grupo->QtdeMaxima = QtdeMaxima;
  // The target's items are replaced by fresh copies, and each copy is always a plain complement.
  // Removidos is not copied.
  grupo->Itens.clear();
  for (const auto& item : Itens) {
    std::unique_ptr<TComplementoProduto> copia = zyl::NewRecord<TComplementoProduto>();
    copia->Assign(*item);
    grupo->Itens.push_back(std::move(copia));
  }
}

// ---- TComplementosProduto -------------------------------------------------------------------------------

std::unique_ptr<TComplementosProduto> TComplementosProduto::Create(std::string_view ids) {
  std::unique_ptr<TComplementosProduto> complementos = zyl::NewCollection<TComplementosProduto>();
  complementos->Carregar(ids);
  return complementos;
}

void TComplementosProduto::Carregar(std::string_view ids) {
  Clear();
  const std::vector<int32_t> lista = IdsDaListaDeComplementos(ids);
  std::map<int32_t, std::unique_ptr<TComplementoProduto>> lidos;
  // The ids are split into chunks of kIdsPorConsulta: 450 ids run three statements of 200, 200 and
  // 50.
  for (size_t inicio = 0; inicio < lista.size(); inicio += kIdsPorConsulta) {
    const size_t fim = std::min(lista.size(), inicio + kIdsPorConsulta);
    std::string marcas;
    // The markers are numbered from 0 in each chunk: three ids give ":Id0, :Id1, :Id2".
    for (size_t i = inicio; i < fim; ++i) marcas += (i > inicio ? ", :Id" : ":Id") + std::to_string(i - inicio);
    zyl::IQuery& query = GetQuery();
    query.SetSQL("SELECT * FROM TMrdComplemento WHERE IdComplemento IN (" + marcas + ")");
    for (size_t i = inicio; i < fim; ++i) query.ParamByName("Id" + std::to_string(i - inicio)).SetAsInteger(lista[i]);
    query.Open();
    for (; !query.Eof(); query.Next()) {
      std::unique_ptr<TComplementoProduto> item;
      if (EhGrupo(query))
        item = TGrupoComplemento::CreateDoRegistro(query);
      else
        item = TComplementoProduto::CreateDoRegistro(query);
      // Rows are keyed by id, so the order the engine returns does not matter.
      lidos[item->IdComplemento] = std::move(item);
    }
  }
  // The list order is restored here, and ids that have no row are dropped.
  for (int32_t id : lista) {
    auto lido = lidos.find(id);
    if (lido != lidos.end()) Add(std::move(lido->second));
  }
}

void TComplementosProduto::CarregarVarias(std::span<TComplementosProduto* const> colecoes,
                                          std::span<const std::string> listas) {
  // Per collection, the ids of its list and the record read for each place of it.
  struct TLista {
    std::vector<int32_t> Ids;
    std::vector<std::unique_ptr<TComplementoProduto>> Itens;
  };
  // There is one entry per collection, and its Itens slots run parallel to its Ids; a slot stays
  // null until its row is read.
  std::vector<TLista> porColecao(colecoes.size());
  std::vector<int32_t> todos;
  for (size_t i = 0; i < colecoes.size(); ++i) {
    TLista& lista = porColecao[i];
    lista.Ids = IdsDaListaDeComplementos(listas[i]);
    lista.Itens.resize(lista.Ids.size());
    for (int32_t id : lista.Ids)
      if (std::find(todos.begin(), todos.end(), id) == todos.end()) todos.push_back(id);
  }

  std::vector<int32_t> idsGrupos;
  std::vector<TGrupoComplemento*> grupos;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectVarios);
  // Each call of the callback opens the statement as PorLoteDeIds has bound it and walks its rows.
  zyl::PorLoteDeIds(*query, "Id", todos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const int32_t id = query->FieldByName("IdComplemento").AsInteger();
      const bool grupo = EhGrupo(*query);
      if (grupo) idsGrupos.push_back(id);
      for (TLista& lista : porColecao) {
        for (size_t i = 0; i < lista.Ids.size(); ++i) {
          if (lista.Ids[i] != id) continue;
          // Every place that names this id, in any list, gets its own record built from the same
          // row. No two collections share a record.
          if (grupo) {
            std::unique_ptr<TGrupoComplemento> lido = TGrupoComplemento::CreateSemItens(*query);
            // The raw pointer stays valid after the move, because moving a unique_ptr does not
            // move the object it owns.
            grupos.push_back(lido.get());
            lista.Itens[i] = std::move(lido);
          } else {
            lista.Itens[i] = TComplementoProduto::CreateDoRegistro(*query);
          }
        }
      }
    }
  });

  // The second phase reuses the query with the statement for items, binding only the group ids.
  query->SetSQL(kSelectItensDosGrupos);
  zyl::PorLoteDeIds(*query, "Id", idsGrupos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const int32_t idGrupo = query->FieldByName("IdGrupo").AsInteger();
      for (TGrupoComplemento* grupo : grupos)
        if (grupo->IdComplemento == idGrupo) grupo->Itens.push_back(TComplementoProduto::CreateDoRegistro(*query));
    }
  });

  // Collections are cleared only here, so if an earlier read throws they keep their old items.
  for (size_t i = 0; i < colecoes.size(); ++i) {
    colecoes[i]->Clear();
    for (std::unique_ptr<TComplementoProduto>& item : porColecao[i].Itens)
      if (item) colecoes[i]->Add(std::move(item));
  }
}

// An empty collection gives "". IdsDaListaDeComplementos reads this text back to the same ids.
std::string TComplementosProduto::IdsTexto() const {
  std::string texto;
  for (const TComplementoProduto& item : *this) texto += zyl::Format("%d, ", item.IdComplemento);
  return texto;
}

// A new group saved here goes through its own Save and therefore also writes its Itens.
void TComplementosProduto::SalvarNovos() {
  for (TComplementoProduto& item : *this)
    if (item.IdComplemento == 0) item.Save();
}

void TComplementosProduto::Assign(const zyl::TActiveCollection* other) {
  // The self check matters, because Clear would otherwise empty the source before it is copied.
  if (!other || other == this) return;
  Clear();
  for (const zyl::TActiveRecord& item : *other) {
    std::unique_ptr<TComplementoProduto> copia;
    // The dynamic type picks the kind of copy, so a group's extra fields and items come across
    // through AssignTo.
    if (dynamic_cast<const TGrupoComplemento*>(&item))
      copia = zyl::NewRecord<TGrupoComplemento>();
    else
      copia = zyl::NewRecord<TComplementoProduto>();
    copia->Assign(item);
    Add(std::move(copia));
  }
}

void TComplementosProduto::SaveToDataSet(zyl::IEditableDataSet& dataSet) {
  // Only a TClientDataSet gets its structure recreated; any other dataset must already have these
  // fields.
  if (auto* cliente = dynamic_cast<zyl::TClientDataSet*>(&dataSet))
    cliente->CreateDataSet({{"idcomplemento", zyl::TFieldKind::Integer},
                            {"idgrupo", zyl::TFieldKind::Integer},
                            {"descricao", zyl::TFieldKind::String, 32},
                            {"ativo", zyl::TFieldKind::String, 1},
                            {"valor", zyl::TFieldKind::Currency}});
  TActiveCollectionOf::SaveToDataSet(dataSet);
}

void TComplementosProduto::SaveItemToDataSet(zyl::IDataSet& dataSet, const zyl::TActiveRecord& record) {
  // Items of this collection are always complements or groups, so the static cast holds.
  const auto& item = static_cast<const TComplementoProduto&>(record);
  dataSet.SetFieldValue("idcomplemento", item.IdComplemento);
  dataSet.SetFieldValue("idgrupo", item.IdGrupo());
  dataSet.SetFieldValue("descricao", item.Descricao);
  dataSet.SetFieldValue("ativo", zyl::BoolToSN(item.Ativo));
  dataSet.SetFieldValue("valor", item.Valor);
}

}  // namespace vexa
