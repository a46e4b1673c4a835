/*
 * Keeps a document's list of references in the platform's NFref shape and mirrors it to
 * TNFEDocumentoReferenciado, one row per reference. The four Adicionar methods each fill one group
 * of a fresh reference. TipoDocumento later derives the stored kind from which group is filled,
 * and Carregar rebuilds the list by routing each row's kind back to the matching Adicionar. Gravar
 * deletes the document's rows through Excluir before inserting the list, so the table ends up as
 * the list. Every query is scoped by the session's company.
 */
#include "fiscal/satellites/DFeDocumentosReferenciados.h"

#include "catalog/Campos.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

namespace vexa {

// Indexed by kind minus one, so kind 3 gives "Nota Avulsa"; the order must match the kind codes
// below.
const std::array<std::string_view, 4> NomesTipoDocumentoReferenciado{"NF-e", "CT-e", "Nota Avulsa", "Nota do Produtor"};

namespace {

constexpr char kSelectReferencias[] =
    "SELECT * FROM TNFEDocumentoReferenciado WHERE IdNota = :IdNota AND Empresa = :Empresa";
constexpr char kDeleteReferencias[] =
    "DELETE FROM TNFEDocumentoReferenciado WHERE IdNota = :IdNota AND Empresa = :Empresa";
constexpr char kInsertReferencia[] =
    "INSERT INTO TNFEDocumentoReferenciado (EMPRESA, IDNOTA, TipoDocumento, CHAVE, UF, ANOMES, CNPJCPF, IE, MODELO, "
    "SERIE, NUMERNF) VALUES (:Empresa, :IdNota, :TipoDocumento, :Chave, :UF, :AnoMes, :CNPJCPF, :IE, :Modelo, :Serie, "
    ":NumerNF)";

// The kind codes stored in TipoDocumento; Carregar skips a row whose code is none of these four.
constexpr int32_t kNFe = 1;
constexpr int32_t kCTe = 2;
constexpr int32_t kNotaAvulsa = 3;
constexpr int32_t kNotaProdutor = 4;

}  // namespace

void TDFeDocumentosReferenciados::AdicionarNFe(const std::string& chave) {
  nfe::TNFRef item;
  item.refNFe = chave;
  Itens.push_back(item);
}

void TDFeDocumentosReferenciados::AdicionarCTe(const std::string& chave) {
  nfe::TNFRef item;
  item.refCTe = chave;
  Itens.push_back(item);
}

// The group is filled positionally as cUF, AAMM, CNPJ, IE, model, series, number, with an empty
// IE; that empty IE is what makes TipoDocumento report the paper invoice (3).
void TDFeDocumentosReferenciados::AdicionarNF(const std::string& AAMM, const std::string& CNPJ, int32_t cUF,
                                              int32_t nNF, int32_t serie, const std::string& modelo) {
  nfe::TNFRef item;
  item.refNF = {cUF, AAMM, CNPJ, "", modelo, serie, nNF};
  Itens.push_back(item);
}

// Same positional order as AdicionarNF, but in the producer's group and with the IE, so a
// non-empty IE yields kind 4.
void TDFeDocumentosReferenciados::AdicionarNFP(int32_t serie, int32_t nNF, const std::string& modelo,
                                               const std::string& IE, const std::string& CNPJCPF,
                                               const std::string& AAMM, int32_t cUF) {
  nfe::TNFRef item;
  item.refNFP = {cUF, AAMM, CNPJCPF, IE, modelo, serie, nNF};
  Itens.push_back(item);
}

// Checked in this order, so the first filled group wins: a reference carrying both an NF-e and a
// CT-e key is kind 1, and one with neither key nor producer IE falls to 3.
int32_t TDFeDocumentosReferenciados::TipoDocumento(const nfe::TNFRef& item) {
  if (!item.refNFe.empty()) return kNFe;
  if (!item.refCTe.empty()) return kCTe;
  if (!item.refNFP.IE.empty()) return kNotaProdutor;
  return kNotaAvulsa;
}

void TDFeDocumentosReferenciados::Carregar(int32_t idNota) {
  // The list is cleared first, so a document without rows yields an empty list.
  Itens.clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectReferencias,
                       {{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}});
  for (zyl::IDataSet& q = *query; !q.Eof(); q.Next()) {
    switch (InteiroCampo(q, "TipoDocumento")) {
      case kNFe:
        AdicionarNFe(TextoCampo(q, "CHAVE"));
        break;
      case kCTe:
        AdicionarCTe(TextoCampo(q, "CHAVE"));
        break;
      case kNotaAvulsa:
        AdicionarNF(TextoCampo(q, "ANOMES"), TextoCampo(q, "CNPJCPF"), InteiroCampo(q, "UF"),
                    InteiroCampo(q, "NUMERNF"), InteiroCampo(q, "SERIE"), TextoCampo(q, "MODELO"));
        break;
      case kNotaProdutor:
        AdicionarNFP(InteiroCampo(q, "SERIE"), InteiroCampo(q, "NUMERNF"), TextoCampo(q, "MODELO"), TextoCampo(q, "IE"),
                     TextoCampo(q, "CNPJCPF"), TextoCampo(q, "ANOMES"), InteiroCampo(q, "UF"));
        break;
      default:
        break;
    }
  }
}

void TDFeDocumentosReferenciados::Gravar(int32_t idNota) {
  // Deleting first makes the table mirror the list: a reference removed from Itens disappears, and
  // saving twice does not duplicate rows.
  Excluir(idNota);
  zyl::IQueryPtr query = zyl::NewQuery();
  for (const nfe::TNFRef& item : Itens) {
    const int32_t tipo = TipoDocumento(item);
    // A reference with both keys is an NF-e reference: its key is the NF-e's.
    const std::string& chave = tipo == kCTe ? item.refCTe : item.refNFe;
    // The paper invoice and the producer's invoice share the TRefNF shape, so one set of columns
    // serves both; for NF-e and CT-e kinds the refNF group supplies those columns.
    const nfe::TRefNF& nf = tipo == kNotaProdutor ? item.refNFP : item.refNF;
    zyl::ExecutarComValores(*query, kInsertReferencia,
                            {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                             {"IdNota", zyl::Variant(idNota)},
                             {"TipoDocumento", zyl::Variant(tipo)},
                             {"Chave", zyl::Variant(chave)},
                             {"UF", zyl::Variant(nf.cUF)},
                             {"AnoMes", zyl::Variant(zyl::OnlyDigits(nf.AAMM))},
                             {"CNPJCPF", zyl::Variant(zyl::OnlyDigits(nf.CNPJCPF))},
                             {"IE", zyl::Variant(tipo == kNotaProdutor ? nf.IE : std::string())},
                             {"Modelo", zyl::Variant(nf.mod)},
                             {"Serie", zyl::Variant(nf.serie)},
                             {"NumerNF", zyl::Variant(nf.nNF)}});
  }
}

// Removes all the document's references of the session's company; Gravar relies on it before
// inserting.
void TDFeDocumentosReferenciados::Excluir(int32_t idNota) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::ExecutarComValores(*query, kDeleteReferencias,
                          {{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}});
}

}  // namespace vexa
