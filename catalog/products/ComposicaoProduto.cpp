/*
 * Loads and saves a product's composition: its component rows, and three composition values kept
 * on the product's row. Loading runs a join that returns the product's row once per component, or
 * once with no component; each row goes through LerLinha, which takes the values and adds a
 * component when there is one. Salvar deletes all the principal's components, inserts the current
 * ones and then writes the values. A component loads its own product lazily to get a price.
 */
#include "catalog/products/ComposicaoProduto.h"

#include "catalog/products/Produto.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

// The principal's own row with each of its components (none: one row without a component), so the values of
// the product are read even without components and a product with several packagings lists each component
// once.
constexpr char kColunasComposicao[] =
    "Cmp.IdProduto, Cmp.Qtde, Cmp.PercDePerca, Cmp.Medida, Cmp.Rateio, Cmp.PodeTrocar, Pdt.PesoBaseAcougue, "
    "Pdt.ComposicaoPerca, Pdt.TipoComposicao FROM TEstProduto Pdt LEFT JOIN TEstProdutoComposicao Cmp "
    "ON Cmp.IdProdutoPrincipal = Pdt.IdProduto ";
// A single principal, bound by :IdProdutoPrincipal.
const std::string kSelectComposicao =
    std::string("SELECT ") + kColunasComposicao + "WHERE Pdt.IdProduto = :IdProdutoPrincipal";
// The Principal column lets rows from a batch be matched to the collection they belong to.
const std::string kSelectComposicoes = std::string("SELECT Pdt.IdProduto AS Principal, ") + kColunasComposicao +
                                       "WHERE Pdt.IdProduto IN (" + zyl::MarcasDaLista("Id") + ")";
// Salvar deletes all of the principal's rows before inserting the current components.
constexpr char kExcluirComponentes[] =
    "DELETE FROM TEstProdutoComposicao WHERE IdProdutoPrincipal = :IdProdutoPrincipal";
constexpr char kInserirComponente[] =
    "INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde, PercDePerca, Medida, Rateio, "
    "PodeTrocar) VALUES (:IdProdutoPrincipal, :IdProduto, :Qtde, :PercDePerca, :Medida, :Rateio, :PodeTrocar)";
// Every row of the product carries the values.
constexpr char kGravarValores[] =
    "UPDATE TEstProduto SET PesoBaseAcougue = :PesoBaseAcougue, ComposicaoPerca = :ComposicaoPerca, "
    "TipoComposicao = :TipoComposicao WHERE IdProdutoPrincipal = :IdProdutoPrincipal";

}  // namespace

// ---- TProdutoComponente -----------------------------------------------------------------------------------

TProdutoComponente::~TProdutoComponente() = default;

// The cached product is reloaded when IdProduto has changed since it was loaded; a component
// switched from 10 to 12 loads 12. If Load throws, the old cache is kept.
TProduto& TProdutoComponente::Produto() {
  if (!produto_ || produto_->IdProduto != IdProduto) {
    std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
    produto->Load(IdProduto);
    produto_ = std::move(produto);
  }
  return *produto_;
}

// The first call may read the product from the database.
double TProdutoComponente::PrecoVarejo() {
  return Produto().GetPreco();
}

void TProdutoComponente::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdProduto = dataSet.FieldByName("IdProduto").AsInteger();
  Qtde = dataSet.FieldByName("Qtde").AsFloat();
  PercDePerca = dataSet.FieldByName("PercDePerca").AsFloat();
  Medida = dataSet.FieldByName("Medida").AsFloat();
  Rateio = dataSet.FieldByName("Rateio").AsFloat();
  PodeTrocar = zyl::SNToBool(dataSet.FieldByName("PodeTrocar").AsString());
  Loaded = true;
}

// Save always inserts. Salvar deletes the principal's rows first, so the insert does not duplicate
// them.
bool TProdutoComponente::Save() {
  CheckValid();
  zyl::ExecutarComValores(GetQuery(), kInserirComponente,
                          {{"IdProdutoPrincipal", zyl::Variant(IdProdutoPrincipal)},
                           {"IdProduto", zyl::Variant(IdProduto)},
                           {"Qtde", zyl::Variant(Qtde)},
                           {"PercDePerca", zyl::Variant(PercDePerca)},
                           {"Medida", zyl::Variant(Medida)},
                           {"Rateio", zyl::Variant(Rateio)},
                           {"PodeTrocar", zyl::Variant(zyl::BoolToSN(PodeTrocar))}});
  State = StatePersisted;
  return true;
}

// The cached product is not copied, so the target loads its own when it needs one.
void TProdutoComponente::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TProdutoComponente*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->IdProduto = IdProduto;
  outro->Qtde = Qtde;
  outro->PercDePerca = PercDePerca;
  outro->Medida = Medida;
  outro->Rateio = Rateio;
  outro->PodeTrocar = PodeTrocar;
  outro->IdProdutoPrincipal = IdProdutoPrincipal;
}

// ---- TComposicaoProduto -----------------------------------------------------------------------------------

std::unique_ptr<TComposicaoProduto> TComposicaoProduto::Create(int32_t idProdutoPrincipal) {
  std::unique_ptr<TComposicaoProduto> composicao = zyl::NewCollection<TComposicaoProduto>();
  composicao->IdProdutoPrincipal = idProdutoPrincipal;
  composicao->Carregar();
  return composicao;
}

void TComposicaoProduto::Carregar() {
  Clear();
  // The values are reset before the read, so a principal of 0 or less, or one with no row, leaves
  // them at 0.
  TipoComposicao = 0;
  PesoBaseAcougue = 0;
  ComposicaoPerca = 0;
  if (IdProdutoPrincipal <= 0) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectComposicao, {{"IdProdutoPrincipal", zyl::Variant(IdProdutoPrincipal)}});
  // Every row carries the same values, so each row overwrites them with the same numbers.
  for (; !query.Eof(); query.Next()) LerLinha(query);
}

std::vector<std::unique_ptr<TComposicaoProduto>> TComposicaoProduto::CarregarVarias(
    std::span<const int32_t> idsProdutoPrincipal) {
  // There is one collection per input id, in input order, including repeated ids. A collection for
  // an id of 0 or less stays empty.
  std::vector<std::unique_ptr<TComposicaoProduto>> composicoes;
  std::vector<int32_t> distintos;
  for (int32_t id : idsProdutoPrincipal) {
    std::unique_ptr<TComposicaoProduto> composicao = zyl::NewCollection<TComposicaoProduto>();
    composicao->IdProdutoPrincipal = id;
    composicoes.push_back(std::move(composicao));
    // Only positive ids are queried, and each of them only once.
    if (id > 0 && std::find(distintos.begin(), distintos.end(), id) == distintos.end()) distintos.push_back(id);
  }
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectComposicoes);
  zyl::PorLoteDeIds(*query, "Id", distintos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const int32_t principal = query->FieldByName("Principal").AsInteger();
      for (const std::unique_ptr<TComposicaoProduto>& composicao : composicoes)
        if (composicao->IdProdutoPrincipal == principal) composicao->LerLinha(*query);
    }
  });
  return composicoes;
}

void TComposicaoProduto::LerLinha(zyl::IDataSet& linha) {
  TipoComposicao = static_cast<uint8_t>(linha.FieldByName("TipoComposicao").AsInteger());
  PesoBaseAcougue = linha.FieldByName("PesoBaseAcougue").AsFloat();
  ComposicaoPerca = linha.FieldByName("ComposicaoPerca").AsFloat();
  // A NULL IdProduto is the join's row for a product without components.
  if (linha.FieldByName("IdProduto").IsNull()) return;
  std::unique_ptr<TProdutoComponente> componente = zyl::NewRecord<TProdutoComponente>();
  componente->LoadFromDataSet(linha);
  componente->IdProdutoPrincipal = IdProdutoPrincipal;
  componente->State = zyl::TActiveRecord::StatePersisted;
  Add(std::move(componente));
}

TProdutoComponente& TComposicaoProduto::Adicionar(int32_t idProduto, double qtde) {
  std::unique_ptr<TProdutoComponente> componente = zyl::NewRecord<TProdutoComponente>();
  componente->IdProduto = idProduto;
  componente->Qtde = qtde;
  componente->IdProdutoPrincipal = IdProdutoPrincipal;
  return GetItem(Add(std::move(componente)));
}

// Each component's Qtde times its price is converted to currency before it is added: 2 × 3.50 adds
// 7.00. Each component may load its product.
zyl::Currency TComposicaoProduto::ValorTotal() {
  zyl::Currency total;
  for (TProdutoComponente& componente : *this)
    total += zyl::Currency::FromDouble(componente.Qtde * componente.PrecoVarejo());
  return total;
}

void TComposicaoProduto::Salvar() {
  // Without a principal nothing is deleted or written.
  if (IdProdutoPrincipal <= 0) return;
  zyl::IQuery& query = GetQuery();
  const zyl::Variant principal(IdProdutoPrincipal);
  zyl::ExecutarComValores(query, kExcluirComponentes, {{"IdProdutoPrincipal", principal}});
  // With TipoComposicao 0 the old rows are deleted and none are inserted, even if the collection
  // still holds components.
  if (TipoComposicao != 0) {
    for (TProdutoComponente& componente : *this) {
      // Components added under another principal, or copied from one, are saved under this
      // principal.
      componente.IdProdutoPrincipal = IdProdutoPrincipal;
      componente.Save();
    }
  }
  // The values are written whatever TipoComposicao is.
  zyl::ExecutarComValores(query, kGravarValores,
                          {{"PesoBaseAcougue", zyl::Variant(PesoBaseAcougue)},
                           {"ComposicaoPerca", zyl::Variant(ComposicaoPerca)},
                           {"TipoComposicao", zyl::Variant(static_cast<int>(TipoComposicao))},
                           {"IdProdutoPrincipal", principal}});
}

void TComposicaoProduto::Assign(const IComposicaoProduto& outra) {
  const auto* origem = dynamic_cast<const TComposicaoProduto*>(&outra);
  if (!origem) throw zyl::ZylException("Composição de outro tipo não pode ser copiada");
  if (origem == this) return;
  // The items are copied first, then the principal and the three values.
  TActiveCollection::Assign(origem);
  IdProdutoPrincipal = origem->IdProdutoPrincipal;
  TipoComposicao = origem->TipoComposicao;
  PesoBaseAcougue = origem->PesoBaseAcougue;
  ComposicaoPerca = origem->ComposicaoPerca;
}

// This throws when the product's composition is another implementation of IComposicaoProduto.
TComposicaoProduto& GetComposicao(TProduto& produto) {
  if (auto* composicao = dynamic_cast<TComposicaoProduto*>(&produto.Composicao())) return *composicao;
  throw zyl::ZylException("Composição do produto sem os componentes");
}

}  // namespace vexa
