/*
 * Reads and writes a customer's special prices in TCliPrecoDiferenciado. The collection's Carregar
 * runs one query keyed by the session company and the customer, loads every row as a persisted
 * entry, and remembers that pair so a repeated call for the same pair skips the query. An entry's
 * Save chooses update or insert from its State. An insert first takes the next IdPreco through
 * InserirComProximoId. Empresa is always taken from the session, never from the record.
 */
#include "orders/items/PrecoDiferenciado.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"

namespace vexa {

namespace {

// The description comes from the sub-group, with " (SUBGRUPO)" appended, when the row has one, and
// otherwise from the product. Both joins are LEFT, so an entry whose product or sub-group row is
// missing still loads.
const char* const kSelectPrecos =
    "SELECT a.Empresa, a.IdPreco, a.Idcliente, a.Idproduto, a.Idsubgrupo, IIF(a.Idsubgrupo IS NOT NULL, "
    "(S.Descricao || ' (SUBGRUPO)'), b.Descricao) AS Descricao, a.Preco, a.Perc_desconto FROM "
    "TCliPrecoDiferenciado a LEFT JOIN TEstProduto b ON (b.IdProduto = a.IdProduto) LEFT JOIN TEstSubGrupo s ON "
    "(a.IdSubgrupo = s.IdSubGrupo) WHERE a.Empresa = %d AND a.IdCliente = %d ";

}  // namespace

const zyl::TRecordFields& TPrecoDiferenciado::FieldTable() const {
  using T = TPrecoDiferenciado;
  static const zyl::TRecordFields fields{
      zyl::Column("IdPreco", &T::IdPreco),        zyl::Column("IdCliente", &T::IdCliente),
      zyl::Column("IdProduto", &T::IdProduto),    zyl::Column("IdSubGrupo", &T::IdSubGrupo),
      zyl::Column("Descricao", &T::Descricao),    zyl::Column("Preco", &T::Preco),
      zyl::Column("Perc_desconto", &T::Desconto), zyl::Column("Deletado", &T::Deletado),
  };
  return fields;
}

zyl::TPrimaryKey TPrecoDiferenciado::GetPrimaryKey() const {
  // Built the same way as the update's Where below: the session company together with IdPreco.
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdPreco", IdPreco});
}

void TPrecoDiferenciado::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  State = StatePersisted;
}

bool TPrecoDiferenciado::Save() {
  CheckValid();
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      // Ids are per company: the id alone would rewrite another company's entry.
      builder.Where("Empresa", empresa);
      builder.Where("IdPreco", IdPreco);
    } else {
      builder.SetValue("IdPreco", IdPreco);
    }
    builder.SetValue("Empresa", empresa);
    builder.SetValue("IdCliente", IdCliente);
    builder.SetValue("IdProduto", IdProduto);
    builder.SetValue("IdSubGrupo", IdSubGrupo);
    builder.SetValue("Preco", Preco);
    builder.SetValue("Perc_desconto", Desconto);
    builder.Execute();
  };
  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
  } else {
    // The id generator and the insert are separate callbacks. The insert writes the id into
    // IdPreco before building the statement, so the stored row and the record agree.
    zyl::InserirComProximoId([&] { return NextId(TableName(), "IdPreco", empresa); },
                             [&](int64_t id) {
                               IdPreco = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    // Reached only after InserirComProximoId returns. If it throws, the entry stays new and a
    // later Save inserts again.
    State = StatePersisted;
  }
  return true;
}

void TPrecosDiferenciados::Carregar(int32_t idCliente) {
  const std::pair<int32_t, int32_t> chave{zyl::IdEmpresaSessao(), idCliente};
  // An empty optional never equals a pair, so the first call always queries. A change of session
  // company reloads even for the same customer.
  if (carregado_ == chave) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectPrecos, chave.first, chave.second);
  LoadFromDataSet(query);
  for (TPrecoDiferenciado& preco : *this) preco.IdCliente = idCliente;
  // Recorded only after the rows are loaded. If the query throws, the key stays as it was and the
  // next call for this customer queries again.
  carregado_ = chave;
}

}  // namespace vexa
