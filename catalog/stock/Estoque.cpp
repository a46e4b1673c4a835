/*
 * Reads and writes stock balance rows of TEstProdutoEstoque and applies the negative-stock rule
 * for movements. A TEstoque holds one row's six balances divided by its Fator and its storage
 * location; CarregarSaldos reads one row, CarregarSaldosDe reads many rows of one company and
 * warehouse in batches, and Save writes only the location. TEstoques builds one record per active
 * warehouse of a product row and saves their locations. VerificarEstoqueNegativo loads a single
 * balance under the company's parameters, and ErroEstoqueNegativo builds the message a caller
 * throws.
 */
#include "catalog/stock/Estoque.h"

#include "catalog/products/InterfacesProduto.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

// One balance row, keyed by company, principal product, product row and warehouse.
constexpr char kSelectSaldos[] =
    "SELECT EstDisponivel, EstReservado, EstCondicional, EstARetirar, EstEntregar, EstPedido, Endereco \r\n"
    "FROM TEstProdutoEstoque \r\n"
    "WHERE Empresa=:Empresa AND IdProdutoPrincipal=:IdProdutoPrincipal AND IdProduto=:IdProduto AND "
    "IdAlmox=:IdAlmox";
// Padded with the last pair: a chunk of fewer records reads its last row again, which changes nothing.
const std::string kSelectSaldosVarios = [] {
  // Built once at start-up. Each slot i adds a pair test, e.g. two slots give "(IdProdutoPrincipal
  // = :Principal1 AND IdProduto = :Id1) OR (IdProdutoPrincipal = :Principal2 AND IdProduto =
  // :Id2)"; the ids are returned so rows can be matched back to records.
  std::string sql =
      "SELECT IdProdutoPrincipal, IdProduto, EstDisponivel, EstReservado, EstCondicional, EstARetirar, "
      "EstEntregar, EstPedido, Endereco FROM TEstProdutoEstoque WHERE Empresa = :Empresa AND IdAlmox = :IdAlmox "
      "AND (";
  for (size_t i = 1; i <= zyl::kMarcasDaLista; ++i)
    sql += zyl::Format("%s(IdProdutoPrincipal = :Principal%d AND IdProduto = :Id%d)", i > 1 ? " OR " : "",
                       static_cast<int>(i), static_cast<int>(i));
  return sql + ")";
}();
// The warehouse is fixed at 99 in the statement; only company and product are bound.
constexpr char kSelectSaldo99[] =
    "SELECT EstDisponivel FROM TEstProdutoEstoque WHERE Empresa=:Empresa AND IdAlmox=99 AND "
    "IdProdutoPrincipal=:IdProdutoPrincipal AND IdProduto=:IdProduto";
// Used only to learn whether the balance row exists; the value read is not used.
constexpr char kExisteSaldo[] =
    "SELECT EstDisponivel FROM TEstProdutoEstoque WHERE Empresa = :Empresa AND IdProdutoPrincipal = "
    ":IdProdutoPrincipal AND IdProduto = :IdProduto AND IdAlmox = :IdAlmox";
constexpr char kUpdateEndereco[] =
    "UPDATE TEstProdutoEstoque SET Endereco = :Endereco WHERE Empresa = :Empresa AND IdProdutoPrincipal = "
    ":IdProdutoPrincipal AND IdProduto = :IdProduto AND IdAlmox = :IdAlmox";
constexpr char kInsertEndereco[] =
    "INSERT INTO TEstProdutoEstoque (Empresa, IdProdutoPrincipal, IdProduto, IdAlmox, Endereco, EstDisponivel) "
    "VALUES (:Empresa, :IdProdutoPrincipal, :IdProduto, :IdAlmox, :Endereco, :EstDisponivel)";
// The LEFT JOIN yields one row per active warehouse of the company even when the product has no
// balance row there; the balance columns of such rows are null.
constexpr char kSelectAlmoxarifados[] =
    "SELECT a.Empresa, a.IdAlmox, a.Descricao, e.EstDisponivel, e.EstReservado, e.EstCondicional, e.EstARetirar, "
    "e.EstEntregar, e.EstPedido, e.Endereco FROM TEstAlmoxarifado a LEFT JOIN TEstProdutoEstoque e ON a.Empresa = "
    "e.Empresa AND e.IdAlmox = a.IdAlmox AND e.IdProdutoPrincipal = :IdProdutoPrincipal AND e.IdProduto = "
    ":IdProduto WHERE a.Empresa = :pEmpresa AND a.Ativo = 'S' ORDER BY a.IdAlmox";

// A balance in base units read in units of the factor; nothing is read through a factor that is not above 0.
double EmUnidades(double saldo, double fator) {
  return zyl::Divide(saldo, fator);
}

}  // namespace

// The product is held, not owned; with null the record uses its own ids and Fator.
TEstoque::TEstoque(zyl::TCreateKey key, IProduto* produto) : TActiveRecord(key), produto_(produto) {}

// Without a product the ids stay 0 and Fator keeps 1 until the caller sets them.
void TEstoque::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  IdAlmox = zyl::Parametro(zyl::TParametroEnum::EstAlmoxPadrao)->AsInteger();
  if (produto_) {
    IdProduto = produto_->GetIdProduto();
    IdProdutoPrincipal = produto_->GetIdProdutoPrincipal();
    Fator = produto_->GetUnidadeMedida().Quantidade;
  }
}

// Only balances and location are reset; ids, Fator, stock limits and warehouse description are
// kept.
void TEstoque::Limpar() {
  EstDisponivel = EstReservado = EstCondicional = EstARetirar = EstEntregar = EstPedido = 0;
  Endereco.clear();
}

// The product's ids win when there is a product, so a record built before the product had its id
// still writes under the current one.
int32_t TEstoque::IdPrincipalDaChave() const {
  return produto_ ? produto_->GetIdProdutoPrincipal() : IdProdutoPrincipal;
}

int32_t TEstoque::IdProdutoDaChave() const {
  return produto_ ? produto_->GetIdProduto() : IdProduto;
}

// Example: with Fator 12 a stored available balance of 30 reads as 2.5; the location is read as
// text.
void TEstoque::LerSaldos(zyl::IDataSet& dataSet) {
  EstDisponivel = EmUnidades(dataSet.FieldByName("EstDisponivel").AsFloat(), Fator);
  EstReservado = EmUnidades(dataSet.FieldByName("EstReservado").AsFloat(), Fator);
  EstCondicional = EmUnidades(dataSet.FieldByName("EstCondicional").AsFloat(), Fator);
  EstARetirar = EmUnidades(dataSet.FieldByName("EstARetirar").AsFloat(), Fator);
  EstEntregar = EmUnidades(dataSet.FieldByName("EstEntregar").AsFloat(), Fator);
  EstPedido = EmUnidades(dataSet.FieldByName("EstPedido").AsFloat(), Fator);
  Endereco = dataSet.FieldByName("Endereco").AsString();
}

// Clearing first makes a missing row read as zero balances and no location instead of keeping
// earlier values. The record's own ids are bound here, not the product's.
void TEstoque::CarregarSaldos() {
  Limpar();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectSaldos);
  query.ParamByName("Empresa").SetValue(zyl::Variant(Empresa));
  query.ParamByName("IdProdutoPrincipal").SetValue(zyl::Variant(IdProdutoPrincipal));
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto == 0 ? IdProdutoPrincipal : IdProduto));
  query.ParamByName("IdAlmox").SetValue(zyl::Variant(IdAlmox));
  query.Open();
  if (!query.Eof()) LerSaldos(query);
}

// Company and warehouse come from the first record only, so every record must share them. The list
// is read in chunks of kMarcasDaLista; e.g. with 16 slots and 20 records the second chunk fills
// slots 1 to 4 with records 17 to 20 and repeats record 20 in slots 5 to 16.
void TEstoque::CarregarSaldosDe(const std::vector<TEstoque*>& estoques) {
  if (estoques.empty()) return;
  for (TEstoque* estoque : estoques) estoque->Limpar();
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectSaldosVarios);
  query->ParamByName("Empresa").SetValue(zyl::Variant(estoques.front()->Empresa));
  query->ParamByName("IdAlmox").SetValue(zyl::Variant(estoques.front()->IdAlmox));
  const auto idDaLinha = [](const TEstoque& e) { return e.IdProduto == 0 ? e.IdProdutoPrincipal : e.IdProduto; };
  for (size_t inicio = 0; inicio < estoques.size(); inicio += zyl::kMarcasDaLista) {
    const size_t fim = std::min(estoques.size(), inicio + zyl::kMarcasDaLista);
    for (size_t i = 0; i < zyl::kMarcasDaLista; ++i) {
      // fim - 1 is the chunk's last record, used to pad the unused slots.
      const TEstoque& estoque = *estoques[std::min(inicio + i, fim - 1)];
      const std::string n = std::to_string(i + 1);
      query->ParamByName("Principal" + n).SetValue(zyl::Variant(estoque.IdProdutoPrincipal));
      query->ParamByName("Id" + n).SetValue(zyl::Variant(idDaLinha(estoque)));
    }
    query->Open();
    // Every returned row is matched against each record of the current chunk, so records listed
    // twice both receive the same balances; records without a row keep the zeros set by Limpar.
    for (; !query->Eof(); query->Next()) {
      const int32_t principal = query->FieldByName("IdProdutoPrincipal").AsInteger();
      const int32_t id = query->FieldByName("IdProduto").AsInteger();
      for (size_t i = inicio; i < fim; ++i)
        if (estoques[i]->IdProdutoPrincipal == principal && idDaLinha(*estoques[i]) == id)
          estoques[i]->LerSaldos(*query);
    }
  }
}

// Always reads the row again, so the answer reflects the stored balance, not the record's earlier
// values.
bool TEstoque::DisponivelNegativo() {
  CarregarSaldos();
  return EstDisponivel < 0;
}

double TEstoque::SaldoTotal() const {
  return EstDisponivel + EstReservado + EstCondicional;
}

// Uses the session company and IdProduto as held, with no fallback to the principal when IdProduto
// is 0; the product's sale-unit quantity is preferred over Fator.
double TEstoque::SaldoAlmox99() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectSaldo99);
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.ParamByName("IdProdutoPrincipal").SetValue(zyl::Variant(IdProdutoPrincipal));
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.Open();
  if (query.Eof()) return 0;
  const double fator = produto_ ? produto_->GetUnidadeMedida().Quantidade : Fator;
  return EmUnidades(query.FieldByName("EstDisponivel").AsFloat(), fator);
}

// Returns true in every path. With neither id above 0 nothing is written.
bool TEstoque::Save() {
  const int32_t idPrincipal = IdPrincipalDaChave();
  const int32_t idProduto = IdProdutoDaChave();
  if (idProduto <= 0 && idPrincipal <= 0) return true;
  zyl::IQuery& query = GetQuery();
  auto chave = [&] {
    query.ParamByName("Empresa").SetValue(zyl::Variant(Empresa));
    query.ParamByName("IdProdutoPrincipal").SetValue(zyl::Variant(idPrincipal));
    query.ParamByName("IdProduto").SetValue(zyl::Variant(idProduto));
    query.ParamByName("IdAlmox").SetValue(zyl::Variant(IdAlmox));
  };
  query.SetSQL(kExisteSaldo);
  chave();
  query.Open();
  // An existing row gets only its location updated, even to an empty one; balances are never
  // touched.
  if (!query.Eof()) {
    query.SetSQL(kUpdateEndereco);
    chave();
    query.ParamByName("Endereco").SetValue(zyl::Variant(Endereco));
    query.ExecSQL();
  } else if (!Endereco.empty()) {
    query.SetSQL(kInsertEndereco);
    chave();
    query.ParamByName("Endereco").SetValue(zyl::Variant(Endereco));
    // The record holds sale units; the row holds base units.
    query.ParamByName("EstDisponivel").SetValue(zyl::Variant(Fator > 0 ? EstDisponivel * Fator : 0.0));
    query.ExecSQL();
  }
  return true;
}

// Built from the record's own fields, which may differ from the product's ids used by Save.
zyl::TPrimaryKey TEstoque::GetPrimaryKey() const {
  return zyl::MakePrimaryKey(
      {"Empresa", Empresa, "IdProdutoPrincipal", IdProdutoPrincipal, "IdProduto", IdProduto, "IdAlmox", IdAlmox});
}

// The product pointer is not copied: the target keeps its own product.
void TEstoque::AssignTo(zyl::TActiveRecord& target) const {
  auto* estoque = dynamic_cast<TEstoque*>(&target);
  if (!estoque) {
    TActiveRecord::AssignTo(target);
    return;
  }
  estoque->Empresa = Empresa;
  estoque->IdProduto = IdProduto;
  estoque->IdProdutoPrincipal = IdProdutoPrincipal;
  estoque->IdAlmox = IdAlmox;
  estoque->EstoqueMaximo = EstoqueMaximo;
  estoque->EstoqueMinimo = EstoqueMinimo;
  estoque->EstoqueCritico = EstoqueCritico;
  estoque->EstDisponivel = EstDisponivel;
  estoque->EstReservado = EstReservado;
  estoque->EstCondicional = EstCondicional;
  estoque->EstARetirar = EstARetirar;
  estoque->EstEntregar = EstEntregar;
  estoque->EstPedido = EstPedido;
  estoque->Fator = Fator;
  estoque->DescricaoAlmox = DescricaoAlmox;
  estoque->Endereco = Endereco;
}

// ---- TEstoques ---------------------------------------------------------------------------------------------

void TEstoques::Carregar(int32_t idProdutoPrincipal, int32_t idProduto, double fator) {
  // The ids and factor are kept on the collection so SalvarTodos can write them back onto every
  // record.
  Clear();
  IdProdutoPrincipal = idProdutoPrincipal;
  IdProduto = idProduto;
  Fator = fator;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectAlmoxarifados);
  query.ParamByName("IdProdutoPrincipal").SetValue(zyl::Variant(idProdutoPrincipal));
  query.ParamByName("IdProduto").SetValue(zyl::Variant(idProduto));
  query.ParamByName("pEmpresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.Open();
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<TEstoque> estoque = zyl::NewRecord<TEstoque>();
    estoque->IdProdutoPrincipal = idProdutoPrincipal;
    estoque->IdProduto = idProduto;
    estoque->Fator = fator;
    estoque->IdAlmox = query.FieldByName("IdAlmox").AsInteger();
    estoque->DescricaoAlmox = query.FieldByName("Descricao").AsString();
    estoque->LerSaldos(query);
    // Marked persisted even for a warehouse that has no balance row; Save still checks for the row
    // before choosing update or insert.
    estoque->State = zyl::TActiveRecord::StatePersisted;
    Add(std::move(estoque));
  }
}

// The collection's ids overwrite each record's before saving, so changing IdProduto or
// IdProdutoPrincipal on the collection moves where every location is written.
void TEstoques::SalvarTodos() {
  for (TEstoque& estoque : *this) {
    estoque.IdProdutoPrincipal = IdProdutoPrincipal;
    estoque.IdProduto = IdProduto;
    estoque.Save();
  }
}

bool VerificarEstoqueNegativo(int32_t idProdutoPrincipal, int32_t idProduto, int32_t idAlmox, double& saldo,
                              double fator) {
  // The parameters are checked first, so no balance is read when negative stock is allowed, or in
  // warehouse 99 when the accounting stock is not controlled.
  if (zyl::Parametro(zyl::TParametroEnum::GerEstoqueNegativo)->AsBoolean()) return false;
  if (idAlmox == 99 && !zyl::Parametro(zyl::TParametroEnum::GerControlaEstContabil)->AsBoolean()) return false;
  std::unique_ptr<TEstoque> estoque = zyl::NewRecord<TEstoque>();
  estoque->IdProdutoPrincipal = idProdutoPrincipal;
  estoque->IdProduto = idProduto;
  estoque->IdAlmox = idAlmox;
  // A movement without packaging quantity is read in base units rather than never found negative.
  estoque->Fator = fator > 0 ? fator : 1;
  if (!estoque->DisponivelNegativo()) return false;
  // saldo is written only when the balance is negative; otherwise the caller's value is left as it
  // was.
  saldo = estoque->EstDisponivel;
  return true;
}

// Returned rather than thrown, so the caller throws it. Example: id 42 with balance -1234.5 gives
// "000042" and -1,234.5000, with separators from the display settings.
zyl::ZylException ErroEstoqueNegativo(int32_t idProduto, const std::string& descricao, double saldo) {
  return zyl::ZylException(zyl::Format("Produto com estoque negativo !!!\r\nProduto.: %s - %s\r\nQtde Negativa: %s",
                                       zyl::ZeroPad(zyl::Variant(idProduto), 6), descricao,
                                       zyl::FormatFloat("#,##0.0000", saldo, zyl::DisplayFormatSettings())));
}

}  // namespace vexa
