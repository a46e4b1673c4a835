/*
 * Stores and finds, in TEstProdutoDestinatario, one row per issuer, recipient and product code,
 * holding the DIFAL flag, the suspended-tax flag and a CFOP. Localizar and LoadFromDataSet fill
 * the record from that row. Save writes it back with update-or-insert on the same three columns
 * that GetPrimaryKey returns, so a second Save with the same keys rewrites the row instead of
 * adding one. The code is trimmed on both paths, so " A1 " and "A1" reach the same row.
 */
#include "fiscal/incoming/ProdutoDestinatario.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kLocalizar[] =
    "SELECT * FROM TEstProdutoDestinatario WHERE IdEmitente = :IdEmitente AND IdDestinatario = :IdDestinatario "
    "AND CodigoProduto = CAST(:CodigoProduto AS VARCHAR(200))";
constexpr char kGravar[] =
    "UPDATE OR INSERT INTO TEstProdutoDestinatario (IdEmitente, IdDestinatario, CodigoProduto, DIFALAplica, "
    "ImpostoSuspenso, CFOP) VALUES (:IdEmitente, :IdDestinatario, :CodigoProduto, :DIFALAplica, :ImpostoSuspenso, "
    ":CFOP) MATCHING (IdEmitente, IdDestinatario, CodigoProduto)";

}  // namespace

bool TProdutoDestinatario::Localizar(int32_t idEmitente, int32_t idDestinatario, const std::string& codigo) {
  const std::string codigoProduto = zyl::Trim(codigo);
  // A blank or whitespace-only code returns false before any query runs, and the fields keep what
  // they held.
  if (codigoProduto.empty()) return false;
  zyl::IQuery& query = GetQuery();
  // The query comes from the record's own GetQuery, not a fresh one.
  zyl::AbrirComValores(query, kLocalizar,
                       {{"IdEmitente", zyl::Variant(idEmitente)},
                        {"IdDestinatario", zyl::Variant(idDestinatario)},
                        {"CodigoProduto", zyl::Variant(codigoProduto)}});
  // When no row matches, this also returns false without touching the fields.
  if (query.Eof()) return false;
  LoadFromDataSet(query);
  return true;
}

void TProdutoDestinatario::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdEmitente = InteiroCampo(dataSet, "IdEmitente");
  IdDestinatario = InteiroCampo(dataSet, "IdDestinatario");
  CodigoProduto = TextoCampo(dataSet, "CodigoProduto");
  DIFALAplica = FlagCampo(dataSet, "DIFALAplica", false);
  ImpostoSuspenso = FlagCampo(dataSet, "ImpostoSuspenso", false);
  CFOP = TextoCampo(dataSet, "CFOP");
  // Marks the record as already stored, the same state Save leaves it in.
  State = StatePersisted;
  MarkLoaded();
}

bool TProdutoDestinatario::Save() {
  // The code is trimmed before the check, so a code of only spaces fails it.
  CodigoProduto = zyl::Trim(CodigoProduto);
  if (IdEmitente <= 0 || IdDestinatario <= 0 || CodigoProduto.empty()) return false;
  zyl::ExecutarComValores(GetQuery(), kGravar,
                          {{"IdEmitente", zyl::Variant(IdEmitente)},
                           {"IdDestinatario", zyl::Variant(IdDestinatario)},
                           {"CodigoProduto", zyl::Variant(CodigoProduto)},
                           {"DIFALAplica", zyl::Variant(zyl::BoolToSN(DIFALAplica))},
                           {"ImpostoSuspenso", zyl::Variant(zyl::BoolToSN(ImpostoSuspenso))},
                           {"CFOP", zyl::TextoOuNulo(CFOP)}});
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TProdutoDestinatario::GetPrimaryKey() const {
  return zyl::MakePrimaryKey(
      {"IdEmitente", IdEmitente, "IdDestinatario", IdDestinatario, "CodigoProduto", CodigoProduto});
}

}  // namespace vexa
