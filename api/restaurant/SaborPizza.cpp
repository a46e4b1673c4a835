/*
 * Loads and saves pizza flavours, each holding one priced entry per size that pairs a copy of the
 * size with a product and an active flag. Reads share one column list joined with different
 * filters, and rows must arrive grouped by flavour so LoadFromDataSet can take each flavour's
 * consecutive rows. Saving writes a product per size first, then one TMRDPizzaSabor row per size
 * keyed by flavour and size, and the first row of a new flavour claims its IdSabor. TSaboresPizza
 * loads flavour lists and passes size additions, removals and changes on to each flavour.
 */
#include "api/restaurant/SaborPizza.h"

#include "catalog/products/Produto.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace mardo {

namespace {

// The flavour's row, its product's NCM, price and sub-group, and its size under the prefix Tam_. A row whose
// product is gone has a NULL Pdt_IdProduto.
constexpr char kColunas[] =
    "SELECT Sab.IdSabor, Sab.IdTamanho, Sab.IdProduto, Sab.Descricao AS Sabor, Sab.Ativo, "
    "Pdt.IdProduto AS Pdt_IdProduto, Pdt.CodNCM, Pdt.PrecoVenda, Pdt.IdSubGrupo, Tam.IdTamanho AS Tam_IdTamanho, "
    "Tam.Descricao AS Tam_Descricao, Tam.QTDESabores AS Tam_QTDESabores, Tam.QTDEPedacos AS Tam_QTDEPedacos, "
    "Tam.IdProduto AS Tam_IdProduto, Tam.codigo_ncm AS Tam_codigo_ncm FROM TMRDPizzaSabor Sab "
    "JOIN TMRDPizzaTamanho Tam ON Tam.IdTamanho = Sab.IdTamanho ";
// Inner joins on both sides: only flavours whose product belongs to the sub-group, at sizes
// modelled for that sub-group, and inactive rows included.
constexpr char kDaCategoria[] =
    "JOIN TMRDTamanhoModelo Mdl ON Mdl.IdTamanho = Sab.IdTamanho AND Mdl.IdSubGrupo = :subgrupo "
    "JOIN TESTProduto Pdt ON Pdt.IdProduto = Sab.IdProduto AND Pdt.IdSubGrupo = :subgrupo "
    "ORDER BY Sab.IdSabor, Sab.IdTamanho";
// The LEFT JOIN keeps the flavour's rows whose product is gone; LoadFromDataSet skips them.
constexpr char kPorId[] =
    "LEFT JOIN TESTProduto Pdt ON Pdt.IdProduto = Sab.IdProduto WHERE Sab.IdSabor = :id ORDER BY Sab.IdTamanho";
// Only active rows of the sizes whose product is the given one.
constexpr char kPorTamanhoProduto[] =
    "LEFT JOIN TESTProduto Pdt ON Pdt.IdProduto = Sab.IdProduto WHERE Tam.IdProduto = :produto AND Sab.Ativo = 'S' "
    "ORDER BY Sab.IdSabor";

}  // namespace

// ---- TTamanhoPrecificado --------------------------------------------------------------------------------

TTamanhoPrecificado::TTamanhoPrecificado(TSaborPizza& sabor, const TTamanhoPizza& tamanho)
    : sabor_(&sabor), tamanho_(zyl::NewRecord<TTamanhoPizza>()) {
  // The entry keeps its own copy, so changes to the original size reach it only through
  // TamanhoAlterado.
  tamanho_->Assign(tamanho);
}

void TTamanhoPrecificado::SetPreco(double preco) {
  preco_ = preco;
  // A price of 0 makes the entry inactive.
  Ativo = preco > 0;
}

// ---- TSaborPizza ----------------------------------------------------------------------------------------

std::unique_ptr<TSaborPizza> TSaborPizza::BuscarPorId(int64_t id) {
  return zyl::FindRecord<TSaborPizza>(id);
}

void TSaborPizza::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, std::string(kColunas) + kPorId, {{"id", zyl::Variant(static_cast<long long>(id))}});
  // No rows means no flavour; nothing is loaded.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Não foi encontrado sabor de pizza para o código %d", id));
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

void TSaborPizza::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // The header fields come from the first row; later rows only fill CodNCM or IdSubGrupo when
  // these are still empty.
  IdSabor = dataSet.FieldByName("IdSabor").AsInteger();
  Descricao = dataSet.FieldByName("Sabor").AsString();
  CodNCM = dataSet.FieldByName("CodNCM").AsString();
  IdSubGrupo = dataSet.FieldByName("IdSubGrupo").AsInteger();
  Precos.clear();
  // Stops at the first row of the next flavour and leaves the cursor there, which
  // TSaboresPizza::LoadFromDataSet relies on to read one flavour after another.
  for (; !dataSet.Eof() && dataSet.FieldByName("IdSabor").AsInteger() == IdSabor; dataSet.Next()) {
    if (dataSet.FieldByName("Pdt_IdProduto").IsNull()) continue;
    if (IdSubGrupo == 0) IdSubGrupo = dataSet.FieldByName("IdSubGrupo").AsInteger();
    if (CodNCM.empty()) CodNCM = dataSet.FieldByName("CodNCM").AsString();
    std::unique_ptr<TTamanhoPizza> tamanho = zyl::NewRecord<TTamanhoPizza>();
    tamanho->LerColunas(dataSet, "Tam_");
    tamanho->State = StatePersisted;
    auto preco = std::make_unique<TTamanhoPrecificado>(*this, *tamanho);
    // SetPreco derives Ativo from the price, but the stored Ativo column read two lines below
    // overrides it.
    preco->SetPreco(dataSet.FieldByName("PrecoVenda").AsFloat());
    preco->IdProduto = dataSet.FieldByName("IdProduto").AsInteger();
    preco->Ativo = zyl::Trim(dataSet.FieldByName("Ativo").AsString()) == "S";
    // The row already exists, so Save updates it instead of inserting.
    preco->Gravado = true;
    Precos.push_back(std::move(preco));
  }
  Loaded = true;
}

bool TSaborPizza::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (zyl::IsBlank(Descricao)) erros.Add("Não foi definido uma descrição para o sabor.");
  // Zero or negative counts as no sub-group.
  if (IdSubGrupo <= 0) erros.Add("Um sabor precisa de uma referência para um Subgrupo válida.");
  return erros.Count() == 0;
}

void TSaborPizza::GravarProduto(TTamanhoPrecificado& preco) {
  const std::string& tamanho = preco.Tamanho().Descricao;
  // An entry without a product id, or whose product is not found, gets a new product.
  std::unique_ptr<vexa::TProduto> produto =
      preco.IdProduto > 0 ? vexa::TProduto::BuscarPorId(preco.IdProduto) : nullptr;
  if (produto) {
    // An existing product is renamed with the description as typed; a new one gets it in upper
    // case, is fractional and joins the flavour's sub-group.
    produto->DescComum = produto->Descricao = "PIZZA " + tamanho + " " + Descricao;
  } else {
    produto = vexa::TProduto::Create("PIZZA " + tamanho + " " + zyl::UpperCase(Descricao), preco.Preco());
    produto->SetIdSubGrupo(IdSubGrupo);
    produto->Fracionado = true;
  }
  produto->SetPrecoVarejo(preco.Preco());
  produto->SetCodigoNCM(CodNCM);
  produto->Save();
  // The id is kept so GravarLinha writes it to the row.
  preco.IdProduto = produto->IdProduto;
}

void TSaborPizza::GravarLinha(const TTamanhoPrecificado& preco, bool inserir) {
  const zyl::TValoresSql colunas{
      {"IdProduto", zyl::ReferenciaOuNulo(preco.IdProduto)},
      {"Descricao", zyl::Variant(Descricao)},
      {"Ativo", zyl::Variant(zyl::BoolToSN(preco.Ativo))},
  };
  const zyl::TValoresSql chave{{"IdSabor", zyl::Variant(IdSabor)},
                               {"IdTamanho", zyl::Variant(preco.Tamanho().IdTamanho)}};
  // The insert takes key and columns together; the update sets the columns where the key matches.
  zyl::TValoresSql todos = chave;
  todos.insert(todos.end(), colunas.begin(), colunas.end());
  const std::string sql = inserir ? zyl::TextoInsertComValores(TableName(), todos)
                                  : zyl::TextoUpdateComValores(TableName(), colunas, chave);
  zyl::ExecutarComValores(GetQuery(), sql, todos);
}

bool TSaborPizza::Save() {
  // Validation runs before any product or row is written.
  CheckValid();
  // Products are written first so each row can reference its product's id.
  for (auto& preco : Precos) GravarProduto(*preco);
  auto restantes = Precos.begin();
  // A new flavour with no prices inserts no row and keeps IdSabor 0, so the state check below
  // leaves it unsaved.
  if ((State == StateNew || IdSabor == 0) && !Precos.empty()) {
    // The first row claims the new id; the others follow under it.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdSabor"); },
                             [this](int64_t id) {
                               IdSabor = static_cast<int32_t>(id);
                               GravarLinha(*Precos.front(), true);
                             });
    Precos.front()->Gravado = true;
    ++restantes;
  }
  for (; restantes != Precos.end(); ++restantes) {
    // Rows read or saved before are updated; new ones are inserted and then flagged.
    GravarLinha(**restantes, !(*restantes)->Gravado);
    (*restantes)->Gravado = true;
  }
  if (IdSabor > 0) State = StatePersisted;
  FreeQuery();
  return true;
}

zyl::TPrimaryKey TSaborPizza::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdSabor", IdSabor});
}

void TSaborPizza::AtribuirTamanhos(const TTamanhosPizza& tamanhos) {
  Precos.clear();
  // Every size gets an entry without price, replacing any earlier entries.
  for (const TTamanhoPizza& tamanho : tamanhos) Precos.push_back(std::make_unique<TTamanhoPrecificado>(*this, tamanho));
}

TTamanhoPrecificado* TSaborPizza::PrecoPorTamanho(const std::string& descricaoTamanho) const {
  for (const auto& preco : Precos)
    if (zyl::SameText(preco->Tamanho().Descricao, descricaoTamanho)) return preco.get();
  return nullptr;
}

TTamanhoPrecificado* TSaborPizza::PrecoDoTamanho(const TTamanhoPizza& tamanho) const {
  for (const auto& preco : Precos)
    if (preco->Tamanho().Equals(tamanho)) return preco.get();
  return nullptr;
}

void TSaborPizza::TamanhoAdicionado(const TTamanhoPizza& tamanho) {
  // A size already present has its price reset to 0, which makes it inactive; otherwise a new
  // entry is added.
  if (TTamanhoPrecificado* preco = PrecoDoTamanho(tamanho)) {
    preco->SetPreco(0);
    return;
  }
  Precos.push_back(std::make_unique<TTamanhoPrecificado>(*this, tamanho));
}

void TSaborPizza::TamanhoRemovido(const TTamanhoPizza& tamanho) {
  // Removes every entry whose size equals the given one.
  std::erase_if(Precos, [&tamanho](const auto& preco) { return preco->Tamanho().Equals(tamanho); });
}

void TSaborPizza::TamanhoAlterado(const TTamanhoPizza& tamanho) {
  // Only the entry's own copy of the size is updated.
  if (TTamanhoPrecificado* preco = PrecoDoTamanho(tamanho)) preco->Tamanho().Assign(tamanho);
}

// ---- TSaboresPizza --------------------------------------------------------------------------------------

std::unique_ptr<TSaboresPizza> TSaboresPizza::PorTamanhoProduto(int64_t idProdutoTamanho) {
  auto sabores = zyl::NewCollection<TSaboresPizza>();
  zyl::IQuery& query = sabores->GetQuery();
  zyl::AbrirComValores(query, std::string(kColunas) + kPorTamanhoProduto,
                       {{"produto", zyl::Variant(static_cast<long long>(idProdutoTamanho))}});
  // The list is filled from the open query; rows arrive ordered by flavour.
  sabores->LoadFromDataSet(query);
  return sabores;
}

void TSaboresPizza::CarregarDaCategoria(int32_t idSubGrupo) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, std::string(kColunas) + kDaCategoria, {{"subgrupo", zyl::Variant(idSubGrupo)}});
  LoadFromDataSet(query);
}

void TSaboresPizza::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Any flavours already in the list are dropped first.
  Clear();
  while (!dataSet.Eof()) {
    std::unique_ptr<TSaborPizza> sabor = zyl::NewRecord<TSaborPizza>();
    // Each flavour consumes its own rows, so the loop advances without calling Next.
    sabor->LoadFromDataSet(dataSet);
    sabor->State = zyl::TActiveRecord::StatePersisted;
    Add(std::move(sabor));
  }
}

int TSaboresPizza::Add(std::unique_ptr<zyl::TActiveRecord> record) {
  auto* sabor = dynamic_cast<TSaborPizza*>(record.get());
  // A flavour without prices gets every size of Tamanhos when that list is set.
  if (sabor && sabor->Precos.empty() && Tamanhos) sabor->AtribuirTamanhos(*Tamanhos);
  return TActiveCollectionOf::Add(std::move(record));
}

void TSaboresPizza::TamanhoAdicionado(const TTamanhoPizza& tamanho) {
  for (TSaborPizza& sabor : *this) sabor.TamanhoAdicionado(tamanho);
}

void TSaboresPizza::TamanhoRemovido(const TTamanhoPizza& tamanho) {
  for (TSaborPizza& sabor : *this) sabor.TamanhoRemovido(tamanho);
}

void TSaboresPizza::TamanhoAlterado(const TTamanhoPizza& tamanho) {
  for (TSaborPizza& sabor : *this) sabor.TamanhoAlterado(tamanho);
}

}  // namespace mardo
