/*
 * Keeps product sub-groups in TEstSubGrupo, together with the owned group and an optional list of
 * complements. LerLinha fills the fields and the group from one row joined with TEstGrupo and
 * returns the raw complement ids. Load and LoadFromDataSet load that list at once, while
 * CarregarVarios collects the lists of many sub-groups and loads them in a single call. Save
 * deletes, updates or inserts through Gravar according to State, then publishes
 * TSubGrupoProdutoAtualizado.
 */
#include "catalog/products/SubGrupoProduto.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <utility>

namespace vexa {

namespace {

// The aliases keep apart the sub-group and group columns that share a name, such as IdGrupo and
// Descricao, within one row.
constexpr char kColunas[] =
    "SELECT sbg.IdGrupo, sbg.IdSubGrupo, sbg.Descricao AS DescricaoSubGrupo, sbg.Ajuste AS AjusteSubGrupo, "
    "sbg.AjustePercentual AS AjustePercentualSubGrupo, sbg.Ativo, sbg.IdsImpressoras AS sbg_IdsImpressoras, "
    "sbg.IdsComplementos, grp.IdGrupo AS Grupo_ID, grp.Tipo_Produto AS Grupo_Tipo_Produto, "
    "grp.Descricao AS Grupo_Descricao, grp.IdTipo AS Grupo_IdTipo, grp.Tipo AS Grupo_Tipo, "
    "grp.GrupoBalanca AS Grupo_Balanca FROM TEstSubGrupo sbg LEFT JOIN TEstGrupo grp ON grp.IdGrupo = sbg.IdGrupo ";
const std::string kSelectPorId = std::string(kColunas) + "WHERE IdSubGrupo = %d ";
// The markers named Id are filled by PorLoteDeIds, which runs the query once per batch of ids.
const std::string kSelectVarios = std::string(kColunas) + "WHERE sbg.IdSubGrupo IN (" + zyl::MarcasDaLista("Id") + ")";

}  // namespace

void TSubGrupoProduto::Initialize() {
  // SetGrupo, SetIdGrupo, Limpar and LerLinha all dereference grupo_, so it must exist before any
  // of them runs.
  grupo_ = zyl::NewRecord<TGrupoProduto>();
}

void TSubGrupoProduto::SetGrupo(const TGrupoProduto& grupo) {
  grupo_->Assign(grupo);
  // State is copied as well, so the copy saves as the source would.
  grupo_->State = grupo.State;
}

void TSubGrupoProduto::SetIdGrupo(int32_t idGrupo) {
  // An id of 0 or less clears the group, and the same id keeps the current object without a query.
  // A missing id also clears: if the current group is 4 and 7 is not found, the group becomes
  // empty.
  if (idGrupo <= 0) {
    grupo_->Limpar();
    return;
  }
  if (idGrupo == grupo_->IdGrupo) return;
  if (std::unique_ptr<TGrupoProduto> grupo = TGrupoProduto::BuscarPorId(idGrupo))
    grupo_ = std::move(grupo);
  else
    grupo_->Limpar();
}

TComplementosProduto& TSubGrupoProduto::Complementos() {
  // A null complementos_ means there is no list, and Gravar then leaves the IdsComplementos column
  // out.
  if (!complementos_) complementos_ = zyl::NewCollection<TComplementosProduto>();
  return *complementos_;
}

void TSubGrupoProduto::Limpar() {
  IdSubGrupo = 0;
  Descricao.clear();
  Ajuste.clear();
  AjustePercentual = zyl::Currency();
  Ativo = true;
  IdsImpressoras.clear();
  grupo_->Limpar();
  // The list is reset rather than emptied, so a later Save does not write IdsComplementos.
  complementos_.reset();
}

void TSubGrupoProduto::Load(int64_t id) {
  if (id == 0) {
    Limpar();
    return;
  }
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectPorId, id);
  // A missing id throws here, whereas an id of 0 only clears.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Sub-grupo %d não encontrado !!!", id));
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

void TSubGrupoProduto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  const std::string complementos = LerLinha(dataSet);
  if (zyl::IsBlank(complementos))
    complementos_.reset();  // another sub-group's list must not stay behind
  else
    Complementos().Carregar(complementos);
}

std::string TSubGrupoProduto::LerLinha(zyl::IDataSet& dataSet) {
  IdSubGrupo = dataSet.FieldByName("IdSubGrupo").AsInteger();
  Descricao = dataSet.FieldByName("DescricaoSubGrupo").AsString();
  Ajuste = dataSet.FieldByName("AjusteSubGrupo").AsString();
  AjustePercentual = dataSet.FieldByName("AjustePercentualSubGrupo").AsCurrency();
  IdsImpressoras = zyl::SplitInts(dataSet.FieldByName("sbg_IdsImpressoras").AsString(), ',');
  // Only the text "S" after trimming counts as active, and any other value is inactive.
  Ativo = zyl::Trim(dataSet.FieldByName("Ativo").AsString()) == "S";
  grupo_->LoadFromDataSet(dataSet);
  // A group id above 0 marks the group persisted, otherwise new.
  grupo_->State = grupo_->IdGrupo > 0 ? StatePersisted : StateNew;
  Loaded = true;
  // The raw list is returned so that the caller chooses between loading it at once or batching it.
  return dataSet.FieldByName("IdsComplementos").AsString();
}

std::vector<std::unique_ptr<TSubGrupoProduto>> TSubGrupoProduto::CarregarVarios(std::span<const int32_t> ids) {
  // The result has one slot per input position. For example, ids {5, 0, 5, 9} query {5, 9}. The
  // row for 5 builds two separate objects, in slots 0 and 2. Slot 1 stays null, and slot 3 stays
  // null if 9 is not found.
  std::vector<std::unique_ptr<TSubGrupoProduto>> subGrupos(ids.size());
  std::vector<int32_t> distintos;
  for (int32_t id : ids)
    if (id > 0 && std::find(distintos.begin(), distintos.end(), id) == distintos.end()) distintos.push_back(id);
  std::vector<TComplementosProduto*> colecoes;
  std::vector<std::string> listas;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectVarios);
  zyl::PorLoteDeIds(*query, "Id", distintos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const int32_t id = query->FieldByName("IdSubGrupo").AsInteger();
      for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != id) continue;
        std::unique_ptr<TSubGrupoProduto> subGrupo = zyl::NewRecord<TSubGrupoProduto>();
        std::string complementos = subGrupo->LerLinha(*query);
        if (!zyl::IsBlank(complementos)) {
          // The pointer stays valid after subGrupo moves into the vector, because moving a
          // unique_ptr does not move the object.
          colecoes.push_back(&subGrupo->Complementos());
          listas.push_back(std::move(complementos));
        }
        subGrupo->State = StatePersisted;
        subGrupos[i] = std::move(subGrupo);
      }
    }
  });
  // Each colecoes[i] is paired with listas[i] and loaded in one call after all rows are read.
  TComplementosProduto::CarregarVarias(colecoes, listas);
  return subGrupos;
}

zyl::TPrimaryKey TSubGrupoProduto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdSubGrupo", IdSubGrupo});
}

void TSubGrupoProduto::Gravar(bool inserir) {
  // Bound rather than built: the builder would write an empty printer list as NULL.
  zyl::TValoresSql colunas{
      {"IdGrupo", grupo_->IdGrupo > 0 ? zyl::Variant(grupo_->IdGrupo) : zyl::Variant::Null()},
      {"Descricao", zyl::Variant(Descricao)},
      {"Ativo", zyl::Variant(zyl::BoolToSN(Ativo))},
      {"IdsImpressoras", zyl::Variant(zyl::JoinInts(IdsImpressoras, ","))},
  };
  if (complementos_) colunas.emplace_back("IdsComplementos", zyl::Variant(complementos_->IdsTexto()));
  colunas.emplace_back("Usuario", zyl::Variant(zyl::NomeUsuarioSessao()));
  const zyl::TValoresSql chave{{"IdSubGrupo", zyl::Variant(IdSubGrupo)}};

  zyl::TValoresSql todos = chave;
  todos.insert(todos.end(), colunas.begin(), colunas.end());
  // An insert writes the key followed by the columns, and an update sets the columns where the key
  // matches.
  const std::string sql = inserir ? zyl::TextoInsertComValores("TEstSubGrupo", todos)
                                  : zyl::TextoUpdateComValores("TEstSubGrupo", colunas, chave);
  zyl::ExecutarComValores(GetQuery(), sql, todos);
}

void TSubGrupoProduto::Excluir() {
  try {
    DeleteWhere("IdSubGrupo = ?", {zyl::Variant(IdSubGrupo)});
  } catch (const zyl::EForeignKeyViolation&) {
    // Only a row that refers to the sub-group means products; other failures keep their own message.
    throw zyl::ZylException("Não é possível excluir este Sub-grupo pois existem produtos vinculados a ele !!!");
  }
}

bool TSubGrupoProduto::Save() {
  if (State == StateDeleted) {
    Excluir();
  } else if (State == StateNew || State == StatePersisted) {
    CheckValid();
    if (State == StatePersisted) {
      Gravar(false);
    } else {
      zyl::InserirComProximoId([this] { return NextId(TableName(), "IdSubGrupo"); },
                               [this](int64_t id) {
                                 IdSubGrupo = static_cast<int32_t>(id);
                                 Gravar(true);
                               });
      State = StatePersisted;
    }
  }
  // The event is published after every Save, including deletes and states that wrote nothing.
  zyl::GetEventBus().Publish(std::make_unique<TSubGrupoProdutoAtualizado>(*this, State));
  return true;
}

std::string TSubGrupoProduto::ToString() const {
  // The id is padded to three digits: id 7 with "Bebidas" gives "007-Bebidas".
  return zyl::Format("%.3d-%s", IdSubGrupo, Descricao);
}

void TSubGrupoProduto::AssignTo(zyl::TActiveRecord& target) const {
  auto* subGrupo = dynamic_cast<TSubGrupoProduto*>(&target);
  if (!subGrupo) {
    TActiveRecord::AssignTo(target);
    return;
  }
  subGrupo->IdSubGrupo = IdSubGrupo;
  subGrupo->Ajuste = Ajuste;
  subGrupo->AjustePercentual = AjustePercentual;
  subGrupo->Descricao = Descricao;
  subGrupo->IdsImpressoras = IdsImpressoras;
  // Complements are copied only when the source has a list, so otherwise the target's own list
  // stays.
  if (complementos_) subGrupo->Complementos().Assign(complementos_.get());
  subGrupo->SetGrupo(*grupo_);
}

}  // namespace vexa
