/*
 * Loads, saves and copies a customer's tax-payer detail in TFisContribuinte under the customer's
 * key, and answers whether it serves a goods segment. Load keeps the current values when no row
 * matches, and Save writes every field in one UPDATE OR INSERT. Segments are stored as one
 * comma-separated text and held as a list.
 */
#include "catalog/parties/Contribuinte.h"

#include "catalog/Campos.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kTabela[] = "TFisContribuinte";

}  // namespace

void TContribuinte::Load(const zyl::TPrimaryKey& key) {
  zyl::IQuery& query = GetQuery();
  query.Open(std::string("SELECT * FROM ") + kTabela + " WHERE " + zyl::TActiveRecord::PrimaryKeyToWhere(key));
  // No row: the values held before the call stay.
  if (query.Eof()) return;
  Atividade = InteiroCampo(query, "Atividade");
  SubstitutoTributario = FlagCampo(query, "SubstitutoTributario", false);
  CreditoOutorgado = FlagCampo(query, "CreditoOutorgado", true);
  CreditoIcms.Limitado = FlagCampo(query, "CreditoIcmsLimitado", false);
  CreditoIcms.LimiteMaximo = RealCampo(query, "CreditoIcmsLimiteMaximo");
  CreditoIcms.ForcarCalculo = FlagCampo(query, "CreditoIcmsForcarCalculo", false);
  // Cleared first so a reload does not add to the segments of an earlier load. Empty pieces are
  // skipped, so "A,,B" gives A and B.
  SegmentosMercadoria.clear();
  for (const std::string& segmento : zyl::Split(TextoCampo(query, "SegmentosMercadoria"), ','))
    if (!segmento.empty()) SegmentosMercadoria.push_back(segmento);
  ReducaoMVA = RealCampo(query, "ReducaoMVA");
  DestinoOperacao = InteiroCampo(query, "DestinoOperacao");
}

void TContribuinte::Save(const zyl::TPrimaryKey& key) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, kTabela);
  // The key columns are set first so the UPDATE OR INSERT lands on the customer's row.
  zyl::TActiveRecord::ApplyPrimaryKey(key, &zyl::IQueryBuilder::SetValue, builder);
  builder.SetValue("Atividade", Atividade);
  builder.SetValue("SubstitutoTributario", SubstitutoTributario);
  builder.SetValue("CreditoOutorgado", CreditoOutorgado);
  builder.SetValue("CreditoIcmsLimitado", CreditoIcms.Limitado);
  builder.SetValue("CreditoIcmsLimiteMaximo", CreditoIcms.LimiteMaximo);
  builder.SetValue("CreditoIcmsForcarCalculo", CreditoIcms.ForcarCalculo);
  // Joined back with commas: A and B are stored as "A,B", and an empty list as an empty text.
  builder.SetValue("SegmentosMercadoria", zyl::Join(SegmentosMercadoria, ","));
  builder.SetValue("ReducaoMVA", ReducaoMVA);
  builder.SetValue("DestinoOperacao", DestinoOperacao);
  builder.Execute();
}

void TContribuinte::AssignTo(zyl::TActiveRecordDetail& other) const {
  // A reference dynamic_cast throws std::bad_cast when the target is another detail class.
  auto& alvo = dynamic_cast<TContribuinte&>(other);
  alvo.Atividade = Atividade;
  alvo.SubstitutoTributario = SubstitutoTributario;
  alvo.CreditoOutorgado = CreditoOutorgado;
  alvo.CreditoIcms = CreditoIcms;
  alvo.SegmentosMercadoria = SegmentosMercadoria;
  alvo.ReducaoMVA = ReducaoMVA;
  alvo.DestinoOperacao = DestinoOperacao;
}

bool TContribuinte::AtendeSegmento(const std::string& segmento) const {
  // An empty segment, or a customer with no segments listed, matches everything. Otherwise the
  // segment must be found in the list by TextInArray.
  if (segmento.empty() || SegmentosMercadoria.empty()) return true;
  return zyl::TextInArray(segmento, SegmentosMercadoria);
}

}  // namespace vexa
