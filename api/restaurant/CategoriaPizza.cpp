/*
 * Loads and saves a pizza category as one aggregate: a product sub-group plus owned lists of
 * sizes, crusts, edges and flavours. Initialize builds the lists, gives the flavour list a raw
 * pointer to the sizes, and routes the size list's add, change and remove events to the flavours
 * through the public callbacks. Save runs its steps in a fixed order inside one transaction. The
 * sub-group goes first so IdSubGrupo exists, then sizes, crusts and edges, then the flavours,
 * whose prices are linked to the saved sizes. The rows that tie each item to the category come
 * last.
 */
#include "api/restaurant/CategoriaPizza.h"

#include "catalog/products/GrupoProduto.h"
#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"

namespace mardo {

namespace {

// UPDATE OR INSERT with MATCHING makes each offer repeatable: saving a category twice still leaves
// one row per sub-group and item pair.
constexpr char kOfereceTamanho[] =
    "UPDATE OR INSERT INTO TMRDTamanhoModelo (IdSubGrupo, IdTamanho) VALUES (:IdSubGrupo, :Id) "
    "MATCHING (IdSubGrupo, IdTamanho)";
constexpr char kOfereceBorda[] =
    "UPDATE OR INSERT INTO TMRDBordaModelo (IdSubGrupo, IdBorda) VALUES (:IdSubGrupo, :Id) "
    "MATCHING (IdSubGrupo, IdBorda)";
constexpr char kOfereceMassa[] =
    "UPDATE OR INSERT INTO TMRDMassaModelo (IdSubGrupo, IdMassa) VALUES (:IdSubGrupo, :Id) "
    "MATCHING (IdSubGrupo, IdMassa)";
constexpr char kDescricaoGrupoPizzas[] = "PIZZAS";

// Validated, then each saved; one marked for deletion only leaves the category (others may offer it).
template <class Lista>
void GravarAdicionais(Lista& lista, int32_t idSubGrupo) {
  // The whole list is validated before any of its rows is written.
  if (!lista.ValidateAll()) throw zyl::EValidationError(lista.GetErrors().GetText());
  for (auto& adicional : lista) {
    if (adicional.State == zyl::TActiveRecord::StateDeleted) {
      zyl::ExecutarComValores(lista.GetQuery(),
                              "DELETE FROM " + adicional.TabelaModelo() + " WHERE IdSubGrupo = :IdSubGrupo AND " +
                                  adicional.ColunaChave() + " = :Id",
                              {{"IdSubGrupo", zyl::Variant(idSubGrupo)}, {"Id", zyl::Variant(adicional.Id)}});
    } else {
      adicional.Save();
    }
  }
}

template <class Lista>
int QtdeAtivos(const Lista& lista) {
  // Example: 3 sizes with one marked for deletion count as 2.
  return lista.Count() - lista.QtdeMarcadosExclusao();
}

}  // namespace

void TCategoriaPizza::Initialize() {
  subGrupo_ = zyl::NewRecord<vexa::TSubGrupoProduto>();
  tamanhos_ = zyl::NewCollection<TTamanhosPizza>();
  massas_ = zyl::NewCollection<TMassasPizza>();
  bordas_ = zyl::NewCollection<TBordasPizza>();
  sabores_ = zyl::NewCollection<TSaboresPizza>();
  // This pointer stays valid only while this category holds tamanhos_.
  sabores_->Tamanhos = tamanhos_.get();
  // The callbacks are public, so a caller may replace or clear them; the list handlers below call
  // them only when they are set.
  TamanhoAdicionado = [this](TTamanhoPizza& t) { sabores_->TamanhoAdicionado(t); };
  TamanhoAlterado = [this](TTamanhoPizza& t) { sabores_->TamanhoAlterado(t); };
  TamanhoRemovido = [this](TTamanhoPizza& t) { sabores_->TamanhoRemovido(t); };
  tamanhos_->OnAdd = [this](zyl::TActiveRecord& t) {
    if (TamanhoAdicionado) TamanhoAdicionado(static_cast<TTamanhoPizza&>(t));
  };
  tamanhos_->OnAlterado = [this](TTamanhoPizza& t) {
    if (TamanhoAlterado) TamanhoAlterado(t);
  };
  tamanhos_->OnRemovido = [this](TTamanhoPizza& t) {
    if (TamanhoRemovido) TamanhoRemovido(t);
  };
}

std::unique_ptr<TCategoriaPizza> TCategoriaPizza::BuscarPorId(int64_t idSubGrupo) {
  return zyl::FindRecord<TCategoriaPizza>(idSubGrupo);
}

void TCategoriaPizza::Load(int64_t id) {
  try {
    subGrupo_->Load(id);
  } catch (const zyl::ERecordNotFound&) {
    // The sub-group's own not-found error is replaced by the category's text; other exceptions
    // pass through unchanged.
    throw zyl::ERecordNotFound(zyl::Format("Categoria de pizza não encontrado (Id: %d)", id));
  }
  // An IdSubGrupo of 0 after a load that did not throw is also reported as not found.
  if (subGrupo_->IdSubGrupo == 0)
    throw zyl::ERecordNotFound(zyl::Format("Categoria de pizza não encontrado (Id: %d)", id));
  sabores_->Clear();  // sizes loaded below must not reach flavours of another category
  tamanhos_->CarregarDaCategoria(subGrupo_->IdSubGrupo);
  massas_->CarregarDaCategoria(subGrupo_->IdSubGrupo);
  bordas_->CarregarDaCategoria(subGrupo_->IdSubGrupo);
  sabores_->CarregarDaCategoria(subGrupo_->IdSubGrupo);
  TActiveRecord::Load(id);
}

bool TCategoriaPizza::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (!tamanhos_->ValidateAll()) erros.AddAll(tamanhos_->GetErrors());
  if (!massas_->ValidateAll()) erros.AddAll(massas_->GetErrors());
  if (!bordas_->ValidateAll()) erros.AddAll(bordas_->GetErrors());
  // Example: one edge, marked for deletion, leaves 0 active edges, so validation fails with the
  // edge message.
  if (QtdeAtivos(*tamanhos_) < 1) erros.Add("Deve existir no minímo 1 tamanho de pizza. Cadastre um tamanho.");
  if (QtdeAtivos(*bordas_) < 1) erros.Add("Deve existir no minímo 1 borda de pizza. Cadastre uma borda.");
  if (QtdeAtivos(*massas_) < 1) erros.Add("Deve existir no minímo 1 massa de pizza. Cadastre uma massa.");
  return erros.Count() == 0;
}

void TCategoriaPizza::GravarSubGrupo() {
  // Only a new sub-group is written here; an existing one is left as loaded.
  if (subGrupo_->State != StateNew) return;
  // The pizza-type group is reused when one is found. When none is found, a group named PIZZAS is
  // created and saved first, so the sub-group can point to it.
  std::unique_ptr<vexa::TGrupoProduto> grupo = vexa::TGrupoProduto::LocalizarPorTipoProduto(vexa::TTipoProduto::Pizza);
  if (!grupo) {
    grupo =
        vexa::TGrupoProduto::CreateComDescricao(kDescricaoGrupoPizzas, vexa::TFinalidadeGrupo::RevendaProducaoPropria);
    grupo->TipoProduto = vexa::TTipoProduto::Pizza;
    grupo->Save();
  }
  subGrupo_->SetGrupo(*grupo);
  subGrupo_->Save();
}

void TCategoriaPizza::GravarTamanhos() {
  if (!tamanhos_->ValidateAll()) throw zyl::EValidationError(tamanhos_->GetErrors().GetText());
  std::vector<TTamanhoPizza*> excluidos;
  for (TTamanhoPizza& tamanho : *tamanhos_) {
    // Every size takes the category's id, which GravarSubGrupo has just assigned when the category
    // is new.
    tamanho.IdSubGrupo = IdSubGrupo();
    if (tamanho.State == StateDeleted) {
      tamanho.Excluir();
      // Deleted sizes are only collected here and removed after the loop, so the list is not
      // changed while the range-for walks it.
      excluidos.push_back(&tamanho);
    } else {
      tamanho.Save();
    }
  }
  // Deleted rows leave the list; the flavours already lost their entries when the sizes were marked.
  const auto removido = std::move(tamanhos_->OnRemovido);
  for (TTamanhoPizza* tamanho : excluidos) tamanhos_->Remove(*tamanho);
  tamanhos_->OnRemovido = removido;
}

void TCategoriaPizza::GravarSabores() {
  for (TSaborPizza& sabor : *sabores_) {
    // A flavour marked for deletion throws and aborts the whole save.
    if (sabor.State == StateDeleted) throw zyl::ZylException("Uma vez cadastrado, o sabor não pode ser excluído.");
    for (auto& preco : sabor.Precos) {
      for (const TTamanhoPizza& tamanho : *tamanhos_) {
        // A price's size is matched in the list by Equals and overwritten with the saved size, so
        // it carries the ids just written. A price with no matching size keeps its own copy.
        if (preco->Tamanho().Equals(tamanho)) {
          preco->Tamanho().Assign(tamanho);
          break;
        }
      }
    }
    sabor.IdSubGrupo = IdSubGrupo();
    sabor.Save();
  }
}

void TCategoriaPizza::GravarModelos() {
  zyl::IQuery& query = GetQuery();
  const auto oferecer = [&](const char* sql, int32_t id) {
    zyl::ExecutarComValores(query, sql, {{"IdSubGrupo", zyl::Variant(IdSubGrupo())}, {"Id", zyl::Variant(id)}});
  };
  // Deleted sizes already left the list in GravarTamanhos, so every remaining size is offered.
  // Crusts and edges marked for deletion are still in their lists and are filtered out here.
  for (const TTamanhoPizza& tamanho : *tamanhos_) oferecer(kOfereceTamanho, tamanho.IdTamanho);
  for (const TBordaPizza& borda : *bordas_)
    if (borda.State != StateDeleted) oferecer(kOfereceBorda, borda.Id);
  for (const TMassaPizza& massa : *massas_)
    if (massa.State != StateDeleted) oferecer(kOfereceMassa, massa.Id);
  FreeQuery();
}

bool TCategoriaPizza::Save() {
  CheckValid();
  zyl::TSQLConnection* conexao = zyl::ThreadConnection();
  // A transaction already open on this thread's connection is joined, not nested. propria marks a
  // transaction started here, which alone is committed or rolled back here.
  const bool propria = !(conexao && conexao->InTransaction());
  if (propria) zyl::StartTransaction();
  try {
    GravarSubGrupo();
    GravarTamanhos();
    GravarAdicionais(*massas_, IdSubGrupo());
    GravarAdicionais(*bordas_, IdSubGrupo());
    GravarSabores();
    GravarModelos();
    if (propria) zyl::Commit();
  } catch (...) {
    // A transaction of the caller is the caller's to end.
    if (propria && conexao && conexao->InTransaction()) zyl::Rollback();
    throw;
  }
  // State becomes persisted only after every step has succeeded; a failure leaves it as it was.
  State = StatePersisted;
  return true;
}

bool TCategoriaPizza::Equals(const zyl::TActiveRecord& other) const {
  const auto* outra = dynamic_cast<const TCategoriaPizza*>(&other);
  // dynamic_cast gives null for another class, so that case compares unequal.
  return outra && outra->IdSubGrupo() == IdSubGrupo();
}

zyl::TPrimaryKey TCategoriaPizza::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdSubGrupo", IdSubGrupo()});
}

}  // namespace mardo
