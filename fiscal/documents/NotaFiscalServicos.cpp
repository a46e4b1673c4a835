/*
 * Answers other modules' questions about stored outgoing documents by querying TNFeNota directly,
 * with no document object loaded. Each static function opens its own query with the company and
 * other values formatted into the SQL text. Situation codes become SQL lists through
 * SituacoesNotaSQL and are read back through SituacaoDaLetra. MarcarNumeroInutilizado is the only
 * function that writes, and VerificarNotaEstornoVinculada reports by throwing.
 */
#include "fiscal/documents/NotaFiscalServicos.h"

#include "fiscal/documents/DocumentoFiscal.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// Situation codes given to SituacoesNotaSQL; an order's number counts only when its document is in
// one of these three.
constexpr uint8_t kAutorizada = 2;
constexpr uint8_t kCancelada = 5;
constexpr uint8_t kInutilizada = 6;

}  // namespace

int32_t TNotaFiscalServicos::NumeroNotaDoPedido(int32_t empresa, int32_t idPedido) {
  zyl::IQueryPtr query = zyl::OpenQuery(
      zyl::Format("SELECT nNF FROM TNFENota WHERE Empresa=%d AND IdPedido= %d AND Status IN %s", empresa,
                     idPedido, SituacoesNotaSQL({kAutorizada, kCancelada, kInutilizada})));
  // Only the first row is read. With several matching documents, the first one the database
  // returns wins, since there is no ORDER BY.
  return query->Eof() ? 0 : query->Fields().at(0).AsInteger();
}

std::vector<int32_t> TNotaFiscalServicos::NumerosNaFaixa(int32_t empresa, int32_t modelo, int32_t serie,
                                                         int32_t primeiro, int32_t ultimo) {
  std::vector<int32_t> numeros;
  zyl::IQueryPtr query = zyl::OpenQuery(zyl::Format(
      "SELECT nNF FROM TNFeNota WHERE Empresa=%d AND Modelo=%d AND Serie=%d AND nNF BETWEEN %d AND %d ORDER BY "
      "IdNota",
      empresa, modelo, serie, primeiro, ultimo));
  // BETWEEN includes both ends. The numbers come back sorted by IdNota, not by nNF.
  for (; !query->Eof(); query->Next()) numeros.push_back(query->Fields().at(0).AsInteger());
  return numeros;
}

bool TNotaFiscalServicos::ExisteNotaNaFaixa(int32_t empresa, int32_t serie, int32_t modelo, int32_t primeiro,
                                            int32_t ultimo, const std::set<uint8_t>& situacoes) {
  std::string condicao = zyl::Format(
      "WHERE Empresa = %d AND Serie = %d AND Modelo = %d AND (nNF BETWEEN %d AND %d) ", empresa, serie, modelo,
      primeiro, ultimo);
  // An empty set adds no status filter, so any document in the range counts. With {2}, only
  // documents not in situation 2 count.
  if (!situacoes.empty()) condicao += "AND Status NOT IN " + SituacoesNotaSQL(situacoes);
  // FIRST 1 1 stops at the first match; only whether a row exists is read.
  return !zyl::OpenQuery("SELECT FIRST 1 1 FROM TNFeNota " + condicao)->Eof();
}

void TNotaFiscalServicos::VerificarNotaEstornoVinculada(int32_t empresa, int32_t idNota) {
  zyl::IQueryPtr query = zyl::OpenQuery(zyl::Format(
      "SELECT FIRST 1 nNF, IdNota, Status FROM TNFeNota WHERE Empresa=%d AND RefNF_Id=%d AND Status NOT IN "
      "('C','Z')",
      empresa, idNota));
  // No live reversal exists, so return without raising.
  if (query->Eof()) return;
  const std::string numero = query->Fields().at(0).AsString();
  const std::string id = query->Fields().at(1).AsString();
  // The first row's situation letter decides whether the message speaks of an authorised reversal
  // or a pending one.
  const bool autorizada = SituacaoDaLetra(query->Fields().at(2).AsString()) == kAutorizada;
  throw zyl::ZylException(std::string(autorizada ? "Existe nota de estorno vinculada a esta NF-e !!!"
                                                 : "Existe nota de estorno pendente vinculada a esta NF-e !!!") +
                          "\r\nNota Nº " + numero + "\r\nID   Nº " + id);
}

TResumoNotaFiscal TNotaFiscalServicos::LocalizarNotaDoPedido(int32_t idPedido, uint8_t finalidade, int32_t empresa) {
  if (empresa == 0) empresa = zyl::SessaoAtiva()->IdEmpresa();
  TResumoNotaFiscal resumo;
  zyl::IQueryPtr query = zyl::OpenQuery(zyl::Format(
      "SELECT FIRST 1 nNF, Modelo, Serie, Chave FROM TNFENota WHERE Empresa=%d AND IdPedido=%d AND Finalidade=%s",
      empresa, idPedido, zyl::QuoteSqlText(FinalidadeParaTexto(finalidade))));
  // With no match, every field keeps its default: empty strings and Modelo 0.
  if (query->Eof()) return resumo;
  resumo.nNF = query->Fields().at(0).AsString();
  resumo.Modelo = query->Fields().at(1).AsInteger();
  resumo.Serie = query->Fields().at(2).AsString();
  resumo.Chave = query->Fields().at(3).AsString();
  return resumo;
}

void TNotaFiscalServicos::MarcarNumeroInutilizado(int32_t empresa, int32_t modelo, int32_t serie, int32_t numero) {
  zyl::Variant idNota = zyl::QueryScalar(zyl::Format(
      "SELECT FIRST 1 IdNota FROM TNFeNota WHERE Empresa=%d AND Modelo=%d AND Serie=%d AND nNF=%d", empresa,
      modelo, serie, numero));
  // An unknown number is not an error; nothing is written.
  if (idNota.IsEmptyOrNull()) return;
  const int32_t id = idNota.AsInteger();
  zyl::ExecuteSQL(zyl::Format("UPDATE TNFeNota SET Status='Z' WHERE Empresa=%d AND IdNota=%d", empresa, id));
  // Warehouse-99 movements stop counting for both physical and accounting stock. Movements below
  // 99 stop counting only for accounting stock, and their physical flag is left as it was.
  zyl::ExecuteSQL(zyl::Format(
      "UPDATE TEstProdutoMovimento SET MovimentaEstoque=0, MovimentaEstoqueContabil=0 WHERE Empresa=%d AND "
      "IdNotaEletronica=%d AND IdAlmox=99",
      empresa, id));
  zyl::ExecuteSQL(zyl::Format(
      "UPDATE TEstProdutoMovimento SET MovimentaEstoqueContabil=0 WHERE Empresa=%d AND IdNotaEletronica=%d AND "
      "IdAlmox<99",
      empresa, id));
}

}  // namespace vexa
