/*
 * Loads, checks, saves and deletes pizza sizes, and keeps the list of sizes for a category. A size
 * is read either by its id or by its product, and both paths end in LerColunas. Saving a size
 * updates its row or inserts it under a new id, and the first save of a new size creates its
 * product. The collection links each added size's changes to OnAlterado and reports removals
 * through OnRemovido. It will not remove a saved size, or mark it for deletion, while flavours
 * still have rows for it.
 */
#include "api/restaurant/TamanhoPizza.h"

#include "catalog/products/Produto.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Guid.h"
#include "foundation/util/Strings.h"

namespace mardo {

namespace {

constexpr char kSelectPorId[] = "SELECT * FROM TMRDPizzaTamanho WHERE IdTamanho = :id";
constexpr char kSelectPorProduto[] = "SELECT * FROM TMRDPizzaTamanho WHERE IdProduto = :id";
constexpr char kSelectDaCategoria[] =
    "SELECT t.* FROM TMRDPizzaTamanho t JOIN TMRDTamanhoModelo m ON m.IdTamanho = t.IdTamanho "
    "WHERE m.IdSubGrupo = :subgrupo ORDER BY t.IdTamanho";
constexpr char kTemSabores[] =
    "SELECT FIRST 1 t.IdTamanho FROM TMRDPizzaTamanho t JOIN TMRDPizzaSabor s ON s.IdTamanho = t.IdTamanho "
    "WHERE t.IdTamanho = :id";
constexpr char kNaoEncontrado[] = "Tamanho de pizza não encontrado!";
constexpr char kPossuiSabores[] = "Tamanho não poder ser removido pois possui relação com sabores!";
constexpr double kPrecoProdutoTamanho = 0.01;

// Only ERecordNotFound from the loader becomes null; any other exception still reaches the caller.
template <class Carregar>
std::unique_ptr<TTamanhoPizza> Buscar(Carregar carregar) {
  std::unique_ptr<TTamanhoPizza> tamanho = zyl::NewRecord<TTamanhoPizza>();
  try {
    carregar(*tamanho);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return tamanho;
}

}  // namespace

void TTamanhoPizza::Initialize() {
  Guid = zyl::NewGuidText();
}

std::unique_ptr<TTamanhoPizza> TTamanhoPizza::BuscarPorId(int64_t id) {
  return Buscar([id](TTamanhoPizza& t) { t.Load(id); });
}

std::unique_ptr<TTamanhoPizza> TTamanhoPizza::BuscarPorProduto(int64_t idProduto) {
  return Buscar([idProduto](TTamanhoPizza& t) { t.CarregarPorProduto(idProduto); });
}

void TTamanhoPizza::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPorId, {{"id", zyl::Variant(static_cast<long long>(id))}});
  // The check comes before LoadFromDataSet, so an empty result raises instead of reading the
  // columns of a row that is not there.
  if (query.Eof()) throw zyl::ERecordNotFound(kNaoEncontrado);
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

void TTamanhoPizza::CarregarPorProduto(int64_t idProduto) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPorProduto, {{"id", zyl::Variant(static_cast<long long>(idProduto))}});
  if (query.Eof()) throw zyl::ERecordNotFound(kNaoEncontrado);
  LoadFromDataSet(query);
  // The base Load gets the IdTamanho read from the row, not the product id that was passed in.
  TActiveRecord::Load(IdTamanho);
}

void TTamanhoPizza::LerColunas(zyl::IDataSet& dataSet, const std::string& prefixo) {
  IdTamanho = dataSet.FieldByName(prefixo + "IdTamanho").AsInteger();
  Descricao = dataSet.FieldByName(prefixo + "Descricao").AsString();
  QtdeSabores = dataSet.FieldByName(prefixo + "QTDESabores").AsInteger();
  QtdePedacos = dataSet.FieldByName(prefixo + "QTDEPedacos").AsInteger();
  IdProduto = dataSet.FieldByName(prefixo + "IdProduto").AsInteger();
  CodigoNcm = dataSet.FieldByName(prefixo + "codigo_ncm").AsString();
  Loaded = true;
}

// Every failed rule is collected, not just the first. For example, a blank description with 0
// slices gives two errors, and the second message shows the blank description inside the
// parentheses.
bool TTamanhoPizza::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (zyl::IsBlank(Descricao)) erros.Add("Tamanho de pizza precisa de uma descrição. Informe uma descrição para ele.");
  if (QtdePedacos == 0)
    erros.Add(zyl::Format("Tamanho de pizza (%s) não possui quantidade de pedaços definida!", Descricao));
  if (QtdeSabores == 0)
    erros.Add(zyl::Format("Tamanho de pizza (%s) não possui quantidade de sabores definida!", Descricao));
  if (zyl::IsBlank(CodigoNcm)) erros.Add("É necessário definir o código NCM para o tamanho de pizza.");
  return erros.Count() == 0;
}

// The sub-group is taken from IdSubGrupo, which the row does not hold. CarregarDaCategoria sets
// it, so a size made elsewhere must have it set before its first save.
void TTamanhoPizza::CriarProduto() {
  std::unique_ptr<vexa::TProduto> produto = vexa::TProduto::Create("PIZZA " + Descricao, kPrecoProdutoTamanho);
  produto->SetIdSubGrupo(IdSubGrupo);
  produto->SetCodigoNCM(CodigoNcm);
  produto->Save();
  IdProduto = produto->IdProduto;
}

// The insert lists the key and the columns. The update sets only the columns and puts IdTamanho in
// its condition. Both statements get the same combined values, so the key is bound in either case.
void TTamanhoPizza::Gravar(bool inserir) {
  const zyl::TValoresSql colunas{
      {"Descricao", zyl::Variant(Descricao)},     {"QTDESabores", zyl::Variant(QtdeSabores)},
      {"QTDEPedacos", zyl::Variant(QtdePedacos)}, {"IdProduto", zyl::ReferenciaOuNulo(IdProduto)},
      {"codigo_ncm", zyl::Variant(CodigoNcm)},
  };
  const zyl::TValoresSql chave{{"IdTamanho", zyl::Variant(IdTamanho)}};
  zyl::TValoresSql todos = chave;
  todos.insert(todos.end(), colunas.begin(), colunas.end());
  const std::string sql = inserir ? zyl::TextoInsertComValores(TableName(), todos)
                                  : zyl::TextoUpdateComValores(TableName(), colunas, chave);
  zyl::ExecutarComValores(GetQuery(), sql, todos);
}

bool TTamanhoPizza::Save() {
  CheckValid();
  // The product is created before the row is written, so the new IdProduto is stored with the
  // size.
  if (State == StateNew && IdProduto == 0) CriarProduto();
  // Only a persisted size with an id above 0 is updated. Anything else is inserted, including a
  // persisted size whose id is 0.
  if (State == StatePersisted && IdTamanho > 0) {
    Gravar(false);
  } else {
    // Each attempt overwrites IdTamanho with the id just taken before it writes. After a taken id,
    // the retry writes again under the next one.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdTamanho"); },
                             [this](int64_t id) {
                               IdTamanho = static_cast<int32_t>(id);
                               Gravar(true);
                             });
    State = StatePersisted;
  }
  FreeQuery();
  return true;
}

// The query needs only one row, since any single flavour row for the size is enough.
bool TTamanhoPizza::TemSabores() {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kTemSabores, {{"id", zyl::Variant(IdTamanho)}});
  const bool tem = !query.Eof();
  FreeQuery();
  return tem;
}

void TTamanhoPizza::Excluir() {
  if (TemSabores()) throw zyl::EValidationError(kPossuiSabores);
  DeleteWhere("IdTamanho = ?", {zyl::Variant(IdTamanho)});
}

// Matching content wins first. Two saved sizes with different ids but the same description, slices
// and flavours are equal. An empty GUID never matches, and neither does id 0.
bool TTamanhoPizza::Equals(const zyl::TActiveRecord& other) const {
  const auto* outro = dynamic_cast<const TTamanhoPizza*>(&other);
  if (!outro) return false;
  if (Descricao == outro->Descricao && QtdePedacos == outro->QtdePedacos && QtdeSabores == outro->QtdeSabores)
    return true;
  if (!Guid.empty() && Guid == outro->Guid) return true;
  return IdTamanho > 0 && IdTamanho == outro->IdTamanho;
}

zyl::TPrimaryKey TTamanhoPizza::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdTamanho", IdTamanho});
}

// A target that is not a size falls back to the base copy. State is copied too, so the target
// saves as an update or an insert, just like the source.
void TTamanhoPizza::AssignTo(zyl::TActiveRecord& target) const {
  auto* tamanho = dynamic_cast<TTamanhoPizza*>(&target);
  if (!tamanho) {
    TActiveRecord::AssignTo(target);
    return;
  }
  tamanho->IdTamanho = IdTamanho;
  tamanho->Guid = Guid;
  tamanho->Descricao = Descricao;
  tamanho->QtdePedacos = QtdePedacos;
  tamanho->QtdeSabores = QtdeSabores;
  tamanho->IdProduto = IdProduto;
  tamanho->IdSubGrupo = IdSubGrupo;
  tamanho->CodigoNcm = CodigoNcm;
  tamanho->State = State;
}

// Built once and shared. Guid, IdSubGrupo and CodigoNcm are left out.
const zyl::TRecordFields& TTamanhoPizza::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdTamanho", &TTamanhoPizza::IdTamanho),     zyl::Column("IdProduto", &TTamanhoPizza::IdProduto),
      zyl::Column("Descricao", &TTamanhoPizza::Descricao),     zyl::Column("QtdePedacos", &TTamanhoPizza::QtdePedacos),
      zyl::Column("QtdeSabores", &TTamanhoPizza::QtdeSabores),
  };
  return fields;
}

// ---- TTamanhosPizza -------------------------------------------------------------------------------------

int TTamanhosPizza::Add(std::unique_ptr<zyl::TActiveRecord> record) {
  if (auto* tamanho = dynamic_cast<TTamanhoPizza*>(record.get())) {
    // OnAlterado is read when the change happens, not when the size is added. A handler set after
    // Add is still called.
    tamanho->OnChange = [this](zyl::TActiveRecord& r) {
      if (OnAlterado) OnAlterado(static_cast<TTamanhoPizza&>(r));
    };
  }
  return TActiveCollectionOf::Add(std::move(record));
}

void TTamanhosPizza::Remover(TTamanhoPizza& tamanho) {
  // A size that is not in this list is ignored without any notification.
  if (IndexOf(tamanho) < 0) return;
  if (tamanho.State == zyl::TActiveRecord::StateNew) {
    // Notified before Remove, because Remove frees the size.
    if (OnRemovido) OnRemovido(tamanho);
    Remove(tamanho);
    return;
  }
  // The check comes before the state change. A size in use is left unchanged and OnRemovido is not
  // called.
  if (tamanho.TemSabores()) throw zyl::ZylException(kPossuiSabores);
  tamanho.State = zyl::TActiveRecord::StateDeleted;
  if (OnRemovido) OnRemovido(tamanho);
}

int TTamanhosPizza::QtdeMarcadosExclusao() const {
  int quantidade = 0;
  for (const TTamanhoPizza& tamanho : *this)
    if (tamanho.State == zyl::TActiveRecord::StateDeleted) ++quantidade;
  return quantidade;
}

// Each row is marked Persisted, so a later Save updates it. The category id comes from the
// argument because the row does not hold it. Add is used so that each size gets the OnAlterado
// link.
void TTamanhosPizza::CarregarDaCategoria(int32_t idSubGrupo) {
  Clear();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectDaCategoria, {{"subgrupo", zyl::Variant(idSubGrupo)}});
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<TTamanhoPizza> tamanho = zyl::NewRecord<TTamanhoPizza>();
    tamanho->LoadFromDataSet(query);
    tamanho->IdSubGrupo = idSubGrupo;
    tamanho->State = zyl::TActiveRecord::StatePersisted;
    Add(std::move(tamanho));
  }
}

}  // namespace mardo
