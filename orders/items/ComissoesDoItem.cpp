/*
 * Holds the salespeople of one order line. The line passed at creation supplies the company,
 * order, movement and kind when the list is written. CarregarPorIdentificador fills the list from
 * the stored rows, Add keeps ids unique, Gravar writes one row per salesperson, and Assign
 * replaces the list with copies.
 */
#include "orders/items/ComissoesDoItem.h"

#include "foundation/data/SessaoAtiva.h"
#include "orders/items/InterfacesItemPedido.h"

namespace vexa {

namespace {

constexpr char kSelectComissoes[] =
    "SELECT * FROM TVdaProdutoComissionado WHERE Empresa = :Empresa AND Identificador = :Identificador";
constexpr char kTabela[] = "TVdaProdutoComissionado";

}  // namespace

void TComissoesDoItem::CarregarPorIdentificador(int32_t idMovimento) {
  // Id 0 returns before Clear, so the list keeps what it held.
  if (idMovimento == 0) return;
  Clear();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectComissoes);
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.ParamByName("Identificador").SetValue(zyl::Variant(idMovimento));
  query.Open();
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<TComissionado> comissionado =
        TComissionado::BuscarPorId(query.FieldByName("IdComissionado").AsInteger());
    if (!comissionado) continue;
    comissionado->BaseComissao = query.FieldByName("BaseComissao").AsCurrency();
    comissionado->Tipo = static_cast<uint8_t>(query.FieldByName("Tipo").AsInteger());
    // The base Add is called here, so stored rows are taken without the duplicate check.
    TActiveCollectionOf::Add(std::move(comissionado));
  }
  query.Close();
}

bool TComissoesDoItem::Contem(int32_t idComissionado) const {
  for (const TComissionado& comissionado : *this)
    if (comissionado.IdComissionado == idComissionado) return true;
  return false;
}

int TComissoesDoItem::Add(std::unique_ptr<zyl::TActiveRecord> comissionado) {
  const auto* novo = dynamic_cast<const TComissionado*>(comissionado.get());
  // Only a TComissionado is checked. Any other record goes to the base Add unchecked.
  if (novo && Contem(novo->IdComissionado)) return 0;
  return TActiveCollectionOf::Add(std::move(comissionado));
}

void TComissoesDoItem::Gravar() {
  // With no line, the company comes from the session and the order and movement are written as 0.
  const int32_t empresa = item_ ? item_->GetEmpresaPedido() : zyl::IdEmpresaSessao();
  const int32_t idPedido = item_ ? item_->GetIdPedido() : 0;
  const int32_t idMovimento = item_ ? item_->GetIdMovimento() : 0;
  const int tipo = item_ && item_->EhServico() ? 2 : 1;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  for (TComissionado& comissionado : *this) {
    if (comissionado.IdComissionado == 0) comissionado.Save();
    // The builder is set up again for each salesperson, keyed by company, movement and
    // salesperson.
    builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, kTabela, "Empresa, Identificador, IdComissionado");
    builder.SetValue("Empresa", empresa);
    builder.SetValue("IdPedido", idPedido);
    builder.SetValue("Identificador", idMovimento);
    builder.SetValue("Tipo", tipo);
    builder.SetValue("IdComissionado", comissionado.IdComissionado);
    builder.SetValue("BaseComissao", comissionado.BaseComissao);
    builder.Execute();
  }
}

void TComissoesDoItem::Assign(const zyl::TActiveCollection* outra) {
  if (!outra) return;
  Clear();
  // Every record of the other collection is taken to be a TComissionado.
  for (const zyl::TActiveRecord& registro : *outra)
    TActiveCollectionOf::Add(TComissionado::CreateCopia(static_cast<const TComissionado&>(registro)));
}

}  // namespace vexa
