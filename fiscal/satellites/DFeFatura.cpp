/*
 * Holds a document's invoice and its duplicates, stores them in TNFEFatura and TNFEDuplicata, and
 * moves them to and from the platform's cobr group. The company and document id come from the
 * IDocumentoFiscal given at construction, which Carregar and Save read on each call. Save writes
 * the invoice row by UPDATE OR INSERT and then replaces all duplicates. CarregarDoComponente and
 * MontarCobranca are the two directions of the cobr conversion.
 */
#include "fiscal/satellites/DFeFatura.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr char kSelectFatura[] = "SELECT * FROM TNFEFatura WHERE Empresa = :Empresa AND IdNota = :IdNota";
constexpr char kSelectDuplicatas[] =
    "SELECT * FROM TNFEDuplicata WHERE Empresa = :Empresa AND IdNota = :IdNota ORDER BY Vcto";
constexpr char kGravarFatura[] =
    "UPDATE OR INSERT INTO TNFEFatura (Empresa, IdNota, Numero, Valor, Desconto) "
    "VALUES (:Empresa, :IdNota, :Numero, :Valor, :Desconto) MATCHING (Empresa, IdNota)";
constexpr char kDeleteDuplicatas[] = "DELETE FROM TNFEDuplicata WHERE Empresa = :Empresa AND IdNota = :IdNota";
constexpr char kInsertDuplicata[] =
    "INSERT INTO TNFEDuplicata (Empresa, IdNota, Numero, Vcto, Valor) VALUES (:Empresa, :IdNota, :Numero, :Vcto, "
    ":Valor)";

// Model 65 is the NFC-e, which gets no cobr group from MontarCobranca.
constexpr int32_t kModeloNFCe = 65;
// The payment form value for which Validate demands an invoice number.
constexpr uint8_t kPagamentoAPrazo = 1;

}  // namespace

TDFeFatura::TDFeFatura(zyl::TCreateKey key, const IDocumentoFiscal* documento, zyl::TLogger* logger)
    : TActiveRecord(key), documento_(documento), logger_(logger) {}

void TDFeFatura::Carregar() {
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(documento_->GetEmpresa())},
                               {"IdNota", zyl::Variant(documento_->GetIdNota())}};
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectFatura, chave);
  // Cleared after the query opens and before reading, so a document without an invoice row leaves
  // an empty number and zero values.
  Limpar();
  if (!query.Eof()) {
    nFat = TextoCampo(query, "Numero");
    vDesc = MoedaCampo(query, "Desconto");
    vOrig = MoedaCampo(query, "Valor");
    // vLiq is derived, not stored: Valor 100.00 with Desconto 10.00 gives 90.00.
    vLiq = vOrig - vDesc;
    State = StatePersisted;
  }
  Duplicatas.clear();
  zyl::AbrirComValores(query, kSelectDuplicatas, chave);
  for (; !query.Eof(); query.Next())
    Duplicatas.push_back({TextoCampo(query, "Numero"), DataCampo(query, "Vcto"), RealCampo(query, "Valor")});
}

bool TDFeFatura::Save() {
  const int32_t idNota = documento_->GetIdNota();
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(documento_->GetEmpresa())}, {"IdNota", zyl::Variant(idNota)}};
  zyl::IQuery& query = GetQuery();
  zyl::TValoresSql valores = chave;
  // With an empty number, document id 42 is stored as "000042".
  valores.emplace_back("Numero", zyl::Variant(nFat.empty() ? zyl::Format("%.6d", idNota) : nFat));
  valores.emplace_back("Valor", zyl::Variant(vOrig));
  valores.emplace_back("Desconto", zyl::Variant(vDesc));
  zyl::ExecutarComValores(query, kGravarFatura, valores);
  if (logger_) logger_->Info("Gerando Documento Fiscal: Gravando Duplicatas");
  // All duplicate rows are deleted before the loop, so the table ends up holding exactly the list.
  zyl::ExecutarComValores(query, kDeleteDuplicatas, chave);
  int numero = 0;
  for (const TDFeDuplicata& duplicata : Duplicatas) {
    zyl::TValoresSql linha = chave;
    // The stored number is the position, "001" for the first and "002" for the second; the
    // duplicate's own nDup is not written.
    linha.emplace_back("Numero", zyl::Variant(zyl::Format("%.3d", ++numero)));
    linha.emplace_back("Vcto", zyl::DataOuNulo(duplicata.dVenc));
    linha.emplace_back("Valor", zyl::Variant(duplicata.vDup));
    zyl::ExecutarComValores(query, kInsertDuplicata, linha);
  }
  State = StatePersisted;
  return true;
}

void TDFeFatura::AdicionarDuplicata(const TDFeDuplicata& duplicata) {
  Duplicatas.push_back(duplicata);
  // Only vOrig grows: adding 50.00 and then 30.00 to an empty invoice leaves vOrig at 80.00.
  vOrig = vOrig + zyl::Currency::FromDouble(duplicata.vDup);
}

void TDFeFatura::Limpar() {
  Duplicatas.clear();
  nFat.clear();
  vOrig = vDesc = vLiq = zyl::Currency();
}

bool TDFeFatura::Validate() {
  GetErrors().Clear();
  // The error list is cleared on each call, so it holds only this call's result; without a
  // document no rule applies and the check passes.
  if (documento_ && documento_->GetFormaPagto() == kPagamentoAPrazo && nFat.empty())
    GetErrors().Add("É obrigatório informar o Número da Fatura quando a Forma de Pagamento é \"A Prazo\"");
  return GetErrors().Count() == 0;
}

void TDFeFatura::CarregarDoComponente(const nfe::TCobr& cobr) {
  nFat = cobr.nFat;
  vOrig = zyl::Currency::FromDouble(cobr.vOrig);
  vDesc = zyl::Currency::FromDouble(cobr.vDesc);
  // vLiq is taken as given here, not recomputed from vOrig and vDesc.
  vLiq = zyl::Currency::FromDouble(cobr.vLiq);
  Duplicatas.clear();
  for (const nfe::TDup& dup : cobr.dup) Duplicatas.push_back({dup.nDup, zyl::TDateTime(dup.dVenc), dup.vDup});
}

void TDFeFatura::MontarCobranca(nfe::TCobr& cobr) const {
  // With no duplicates or on model 65 the target cobr is left untouched, not cleared.
  if (Duplicatas.empty() || (documento_ && documento_->GetModelo() == kModeloNFCe)) return;
  cobr.nFat = nFat;
  cobr.vOrig = vOrig.ToDouble();
  cobr.vDesc = vDesc.ToDouble();
  cobr.vLiq = vLiq.ToDouble();
  cobr.dup.clear();
  for (const TDFeDuplicata& duplicata : Duplicatas)
    cobr.dup.push_back({duplicata.nDup, duplicata.dVenc.Value(), duplicata.vDup});
}

void TDFeFatura::AssignTo(zyl::TActiveRecord& target) const {
  auto* destino = dynamic_cast<TDFeFatura*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);  // raises: another class
    return;
  }
  destino->nFat = nFat;
  destino->vOrig = vOrig;
  destino->vDesc = vDesc;
  // The target's vLiq is recomputed: a source with vOrig 100.00 and vDesc 10.00 gives 90.00
  // whatever its own vLiq holds.
  destino->vLiq = vOrig - vDesc;
  destino->Duplicatas = Duplicatas;
}

}  // namespace vexa
