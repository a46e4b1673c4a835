/*
 * Reads, writes and combines an item's complements in TMrdAdicionalItem. Rows load one by one
 * through Adicionar, so table rows that share a description, ignoring case, merge into one entry.
 * Salvar deletes the item's rows unless the item is new. It then inserts the list in batches
 * through one EXECUTE BLOCK text, built once and bound by position. Total, Texto, PorDescricao,
 * Retirar and Igual work only on the list in memory.
 */
#include "api/restaurant/ComplementoItem.h"

#include "foundation/data/Connection.h"
#include "foundation/data/Field.h"
#include "foundation/data/Query.h"
#include "foundation/util/Strings.h"

#include <vector>

namespace mardo {

namespace {

constexpr char kSelect[] = "SELECT * FROM TMrdAdicionalItem WHERE IdItem = :IdItem";
constexpr char kDelete[] = "DELETE FROM TMrdAdicionalItem WHERE IdItem = :IdItem";

// An item's complements in runs of up to kPorComando rows a statement, in their order: one text for every
// count, prepared once per connection. The slots past the run stay NULL.
constexpr size_t kPorComando = 8;

const std::string& SqlInserir() {
  // A function-local static, so the text is built once, on the first call, and shared by all later
  // calls. It declares IdItem and kPorComando triples of parameters, and it inserts only the
  // triples whose Descricao is not NULL.
  static const std::string sql = [] {
    std::string parametros = "IdItem INTEGER = ?";
    std::string corpo;
    for (size_t i = 1; i <= kPorComando; ++i) {
      const std::string n = std::to_string(i);
      parametros +=
          ", Descricao" + n + " VARCHAR(100) = ?, Valor" + n + " NUMERIC(15,4) = ?, Quantidade" + n + " INTEGER = ?";
      corpo += " IF (Descricao" + n +
               " IS NOT NULL) THEN INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES "
               "(:IdItem, :Descricao" +
               n + ", :Valor" + n + ", :Quantidade" + n + ");";
    }
    // With kPorComando at 8, the block takes 1 + 24 parameters.
    return "EXECUTE BLOCK (" + parametros + ") AS BEGIN" + corpo + " END";
  }();
  return sql;
}

}  // namespace

std::unique_ptr<TComplementoItem> TComplementoItem::Criar(std::string descricao, zyl::Currency valor,
                                                          int32_t quantidade) {
  auto complemento = zyl::NewRecord<TComplementoItem>();
  complemento->Descricao = std::move(descricao);
  complemento->Valor = valor;
  complemento->Quantidade = quantidade;
  return complemento;
}

bool TComplementoItem::Equals(const zyl::TActiveRecord& other) const {
  const auto* outro = dynamic_cast<const TComplementoItem*>(&other);
  return outro && zyl::SameText(Descricao, outro->Descricao) && Valor == outro->Valor &&
         Quantidade == outro->Quantidade;
}

const zyl::TRecordFields& TComplementoItem::FieldTable() const {
  static const zyl::TRecordFields fields{zyl::Column("Descricao", &TComplementoItem::Descricao),
                                         zyl::Column("Valor", &TComplementoItem::Valor),
                                         zyl::Column("Quantidade", &TComplementoItem::Quantidade)};
  return fields;
}

void TComplementosItem::Adicionar(std::unique_ptr<TComplementoItem> complemento) {
  // Only the quantity is added and the newcomer's value is dropped. Example: 2 "Bacon" then 1
  // "bacon" gives one Bacon with quantity 3.
  if (TComplementoItem* existente = PorDescricao(complemento->Descricao)) {
    existente->Quantidade += complemento->Quantidade;
    return;
  }
  Add(std::move(complemento));
}

void TComplementosItem::Carregar(int32_t idItem) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelect);
  query.ParamByName("IdItem").SetAsInteger(idItem);
  query.Open();
  for (; !query.Eof(); query.Next())
    Adicionar(TComplementoItem::Criar(query.FieldByName("Descricao").AsString(),
                                      query.FieldByName("Valor").AsCurrency(),
                                      query.FieldByName("Quantidade").AsInteger()));
}

void TComplementosItem::Salvar(int32_t idItem, bool novo) {
  zyl::IQuery& query = GetQuery();
  // An existing item loses all its rows first and the list rewrites them, so a complement removed
  // from the list leaves the table too.
  if (!novo) {
    query.SetSQL(kDelete);
    query.ParamByName("IdItem").SetAsInteger(idItem);
    query.ExecSQL();
  }
  std::vector<fb::Value> valores;
  const auto executar = [&] {
    // resize pads a short last run to the 25 values the block expects, and clear starts the next
    // run. Example: with 10 complements, the first run reaches 25 values and executes inside the
    // loop. The second holds 1 + 6 values and is padded here.
    valores.resize(1 + 3 * kPorComando);
    Connection().ExecuteDirect(SqlInserir(), valores);
    valores.clear();
  };
  for (const TComplementoItem& complemento : *this) {
    // IdItem opens each run, so every batch repeats it as its first parameter.
    if (valores.empty()) valores.emplace_back(int64_t{idItem});
    valores.push_back(zyl::VariantToFb(zyl::Variant(complemento.Descricao)));
    valores.push_back(zyl::VariantToFb(zyl::Variant(complemento.Valor)));
    valores.emplace_back(int64_t{complemento.Quantidade});
    if (valores.size() == 1 + 3 * kPorComando) executar();
  }
  // Runs a leftover partial run. An empty list executes nothing, so an existing item ends with no
  // rows.
  if (!valores.empty()) executar();
}

zyl::Currency TComplementosItem::Total() const {
  zyl::Currency total;
  for (const TComplementoItem& complemento : *this) total += complemento.Total();
  return total;
}

std::string TComplementosItem::Texto() const {
  std::vector<std::string> descricoes;
  for (const TComplementoItem& complemento : *this) descricoes.push_back(complemento.Descricao);
  return zyl::Join(descricoes, ", ");
}

TComplementoItem* TComplementosItem::PorDescricao(std::string_view descricao) const {
  for (TComplementoItem& complemento : *this)
    if (zyl::SameText(complemento.Descricao, descricao)) return &complemento;
  return nullptr;
}

bool TComplementosItem::Retirar(std::string_view descricao) {
  TComplementoItem* complemento = PorDescricao(descricao);
  if (!complemento) return false;
  // Per the header, Remove frees the complement, so the pointer is not used after it.
  Remove(*complemento);
  return true;
}

bool TComplementosItem::Igual(const TComplementosItem& outra) const {
  // The counts must match first. After that, each complement needs a partner in the other list
  // with the same description.
  if (Count() != outra.Count()) return false;
  for (const TComplementoItem& complemento : *this) {
    const TComplementoItem* par = outra.PorDescricao(complemento.Descricao);
    // The partner must also have the same value and quantity.
    if (!par || !complemento.Equals(*par)) return false;
  }
  return true;
}

}  // namespace mardo
