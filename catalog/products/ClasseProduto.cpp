/*
 * Loads and saves product classes, using a read cache while a TLeiturasCadastro scope is current.
 * In that case Load serves a class from the cache or stores the row it reads, Antecipar fills the
 * cache in batches, and Save drops it through Esquecer. The commission grid and the complements
 * are built on first access and discarded whenever the fields are replaced, so they are rebuilt
 * for the class now held. Save writes them back only when they were built.
 */
#include "catalog/products/ClasseProduto.h"

#include "catalog/LeiturasCadastro.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

constexpr char kSelectPorId[] = "SELECT * FROM TEstClasse WHERE IdClasse = :id";
constexpr char kSelectVarias[] = "SELECT * FROM TEstClasse WHERE IdClasse IN (";

// Flags are stored as text. After trimming, only "S" is true, so "S " counts as true while an
// empty value or any other text is false.
bool Sim(zyl::IDataSet& dataSet, const char* coluna) {
  return zyl::Trim(dataSet.FieldByName(coluna).AsString()) == "S";
}

}  // namespace

// A class not yet saved (IdClasse 0) gets an empty grid. IdProprietario is refreshed by Save once
// an insert assigns the id.
TGradeDeComissaoPorClasse& TClasseProduto::GradeComissao() {
  if (!grade_) {
    grade_ = zyl::NewCollection<TGradeDeComissaoPorClasse>();
    if (IdClasse > 0) grade_->CarregarPorClasse(IdClasse);
    grade_->IdProprietario = IdClasse;
  }
  return *grade_;
}

TComplementosProduto& TClasseProduto::Complementos() {
  // Built from IdsComplementos as it stands at the first call. Later edits to that text are not
  // seen until Limpar, Load or LoadFromDataSet resets the list.
  if (!complementos_) complementos_ = TComplementosProduto::Create(IdsComplementos);
  return *complementos_;
}

void TClasseProduto::Limpar() {
  IdClasse = 0;
  Descricao.clear();
  Ajuste = false;
  AjustePercentual = zyl::Currency();
  Desconto = false;
  DescontoPercentual = zyl::Currency();
  MargemLucro = 0;
  Monitorado = false;
  Mobile = true;
  Imagem = -1;
  ComissaoEspecial = false;
  ComissaoVista = 0;
  ComissaoPrazo = 0;
  IdClassePai = 0;
  IdsComplementos.clear();
  grade_.reset();
  complementos_.reset();
}

void TClasseProduto::Antecipar(const std::vector<int32_t>& ids) {
  TLeiturasCadastro* leituras = TLeiturasCadastro::Atual();
  if (!leituras) return;
  std::vector<int32_t> faltam;
  // Keeps ids above 0 that are not cached yet, without duplicates. For example, {5, 0, 5, 7} with
  // 7 already cached leaves {5}.
  for (int32_t id : ids)
    if (id > 0 && !leituras->Classe(id) && std::find(faltam.begin(), faltam.end(), id) == faltam.end())
      faltam.push_back(id);
  if (faltam.empty()) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(std::string(kSelectVarias) + zyl::MarcasDaLista("Id") + ")");
  // Each run of the lambda opens the query, caches every returned class and closes the query so it
  // can be opened again. Ids without a row are simply not cached.
  zyl::PorLoteDeIds(*query, "Id", faltam, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      std::unique_ptr<TClasseProduto> classe = zyl::NewRecord<TClasseProduto>();
      classe->LoadFromDataSet(*query);
      leituras->GuardarClasse(*classe);
    }
    query->Close();
  });
}

void TClasseProduto::Load(int64_t id) {
  // This comes before the zero check, so Load(0) on a record that already holds id 0 does nothing.
  if (id == IdClasse) return;
  if (id == 0) {
    Limpar();
    return;
  }
  TLeiturasCadastro* leituras = TLeiturasCadastro::Atual();
  if (const TClasseProduto* lida = leituras ? leituras->Classe(static_cast<int32_t>(id)) : nullptr) {
    Assign(*lida);
    // Assign brings in the grid and complements held by the cached class, and they are dropped
    // here so that they are rebuilt lazily for this record.
    IdsComplementos = lida->IdsComplementos;  // a copy leaves the stored text out
    grade_.reset();
    complementos_.reset();
    Loaded = true;
    TActiveRecord::Load(id);
    return;
  }
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorId);
  query.ParamByName("id").SetAsInteger(id);
  query.Open();
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Classe não encontrada! (ID: %d)", id));
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
  // A row read from the database is cached for the rest of the scope.
  if (leituras) leituras->GuardarClasse(*this);
}

void TClasseProduto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdClasse = dataSet.FieldByName("IdClasse").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Ajuste = Sim(dataSet, "Ajuste");
  AjustePercentual = dataSet.FieldByName("AjustePercentual").AsCurrency();
  Desconto = Sim(dataSet, "Desconto");
  DescontoPercentual = dataSet.FieldByName("DescontoPercentual").AsCurrency();
  MargemLucro = dataSet.FieldByName("MargemLucro").AsCurrency().ToDouble();
  Monitorado = Sim(dataSet, "Monitorado");
  Mobile = Sim(dataSet, "Mobile");
  Imagem = dataSet.FieldByName("Imagem").AsInteger();
  ComissaoEspecial = Sim(dataSet, "ComissaoEspecial");
  ComissaoVista = dataSet.FieldByName("ComissaoVista").AsCurrency().ToDouble();
  ComissaoPrazo = dataSet.FieldByName("ComissaoPrazo").AsCurrency().ToDouble();
  IdClassePai = dataSet.FieldByName("IdClassePai").AsInteger();
  IdsComplementos = dataSet.FieldByName("IdsComplementos").AsString();
  // Held for another class: built again for this one on next use.
  grade_.reset();
  complementos_.reset();
  Loaded = true;
}

zyl::TPrimaryKey TClasseProduto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdClasse", IdClasse});
}

void TClasseProduto::Gravar(zyl::TQueryBuilderKind kind) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(kind, TableName());
  // An update uses the id only in the WHERE clause; an insert writes it as a column.
  if (kind == zyl::TQueryBuilderKind::Update)
    builder.Where("IdClasse", IdClasse);
  else
    builder.SetValue("IdClasse", IdClasse);
  builder.SetValue("Descricao", Descricao);
  builder.SetValue("Monitorado", zyl::BoolToSN(Monitorado));
  builder.SetValue("Mobile", zyl::BoolToSN(Mobile));
  builder.SetValue("Ajuste", zyl::BoolToSN(Ajuste));
  builder.SetValue("AjustePercentual", AjustePercentual);
  builder.SetValue("Desconto", zyl::BoolToSN(Desconto));
  builder.SetValue("DescontoPercentual", DescontoPercentual);
  builder.SetValue("ComissaoEspecial", zyl::BoolToSN(ComissaoEspecial));
  builder.SetValue("ComissaoVista", ComissaoVista);
  builder.SetValue("ComissaoPrazo", ComissaoPrazo);
  builder.SetValue("MargemLucro", MargemLucro);
  builder.SetValue("Imagem", Imagem);
  // A parent id below 1 is written as NULL.
  builder.SetValue("IdClassePai", IdClassePai < 1 ? zyl::Variant::Null() : zyl::Variant(IdClassePai));
  if (complementos_) {
    // Only a list that was read is written back: an unread one keeps the stored text as it is.
    IdsComplementos = complementos_->IdsTexto();
    builder.SetValue("IdsComplementos", IdsComplementos);
  }
  builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
  builder.Execute();
}

bool TClasseProduto::Save() {
  // The cache is dropped before the state check, so it is cleared even when nothing is written.
  TLeiturasCadastro::Esquecer();
  if (State != StateNew && State != StatePersisted) return true;
  CheckValid();
  if (State == StatePersisted) {
    Gravar(zyl::TQueryBuilderKind::Update);
  } else {
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdClasse"); },
                             [this](int64_t id) {
                               // IdClasse is set inside the insert callback so that Gravar writes
                               // the new id.
                               IdClasse = static_cast<int32_t>(id);
                               Gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
  }
  // The grid is saved after the class row, with its owner refreshed to the class's current id.
  if (grade_) {
    grade_->IdProprietario = IdClasse;
    grade_->SalvarPorClasse();
  }
  return true;
}

std::string TClasseProduto::ToString() const {
  // %.3d pads to at least three digits: 3 gives "003-PIZZAS" and 1234 gives "1234-PIZZAS".
  return zyl::Format("%.3d-%s", IdClasse, Descricao);
}

void TClasseProduto::AssignTo(zyl::TActiveRecord& target) const {
  auto* classe = dynamic_cast<TClasseProduto*>(&target);
  if (!classe) {
    TActiveRecord::AssignTo(target);
    return;
  }
  classe->IdClasse = IdClasse;
  classe->Descricao = Descricao;
  classe->Ajuste = Ajuste;
  classe->AjustePercentual = AjustePercentual;
  classe->Desconto = Desconto;
  classe->DescontoPercentual = DescontoPercentual;
  classe->MargemLucro = MargemLucro;
  classe->Monitorado = Monitorado;
  classe->Mobile = Mobile;
  classe->Imagem = Imagem;
  classe->ComissaoEspecial = ComissaoEspecial;
  classe->ComissaoVista = ComissaoVista;
  classe->ComissaoPrazo = ComissaoPrazo;
  classe->IdClassePai = IdClassePai;
  if (grade_) {
    // The target creates the collections it lacks. When the source holds no grid or complements,
    // the target's own are kept as they are.
    if (!classe->grade_) classe->grade_ = zyl::NewCollection<TGradeDeComissaoPorClasse>();
    classe->grade_->Assign(grade_.get());
    classe->grade_->IdProprietario = grade_->IdProprietario;
  }
  if (complementos_) {
    if (!classe->complementos_) classe->complementos_ = zyl::NewCollection<TComplementosProduto>();
    classe->complementos_->Assign(complementos_.get());
  }
}

}  // namespace vexa
