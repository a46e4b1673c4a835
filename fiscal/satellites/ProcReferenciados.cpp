/*
 * Keeps a document's process references as an ordered list whose Sequencia values stay 1..n in
 * list order. Add numbers each new item, and Remover renumbers after erasing. Carregar rebuilds
 * the list through Add, and Gravar rewrites the table from it; both work under the session's
 * company.
 */
#include "fiscal/satellites/ProcReferenciados.h"

#include "catalog/Campos.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"

namespace vexa {

namespace {

constexpr char kSelectProcessos[] =
    "SELECT * FROM TNFEProcReferenciado WHERE IdNota = :IdNota AND Empresa = :Empresa ORDER BY Sequencia";
constexpr char kDeleteProcessos[] = "DELETE FROM TNFEProcReferenciado WHERE IdNota = :IdNota AND Empresa = :Empresa";
constexpr char kInsertProcesso[] =
    "INSERT INTO TNFEProcReferenciado (Empresa, IdNota, Sequencia, Campo, OrigemProc) VALUES (:Empresa, :IdNota, "
    ":Sequencia, :Campo, :OrigemProc)";

}  // namespace

void TProcReferenciados::Add(TDFeProcReferenciado referencia) {
  // Any Sequencia passed in is overwritten, e.g. with 2 items already held the new one gets 3.
  referencia.Sequencia = static_cast<int32_t>(itens_.size()) + 1;
  itens_.push_back(std::move(referencia));
}

void TProcReferenciados::Remover(size_t indice) {
  itens_.erase(itens_.begin() + static_cast<std::ptrdiff_t>(indice));
  int32_t sequencia = 0;
  // Renumbers from 1, e.g. removing the first of 1,2,3 leaves 1,2.
  for (TDFeProcReferenciado& item : itens_) item.Sequencia = ++sequencia;
}

void TProcReferenciados::CopiarDe(const TProcReferenciados& outra) {
  itens_ = outra.itens_;
}

void TProcReferenciados::Carregar(int32_t idNota) {
  itens_.clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectProcessos,
                       {{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}});
  // The stored Sequencia is not read, so gaps close, e.g. stored 1,3,7 load as 1,2,3.
  for (; !query->Eof(); query->Next()) Add({0, TextoCampo(*query, "Campo"), InteiroCampo(*query, "OrigemProc")});
}

void TProcReferenciados::Gravar(int32_t idNota) {
  const zyl::TValoresSql chave{{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}};
  zyl::IQueryPtr query = zyl::NewQuery();
  // Deleting every row before inserting means the table ends up holding exactly the current list.
  zyl::ExecutarComValores(*query, kDeleteProcessos, chave);
  for (const TDFeProcReferenciado& item : itens_) {
    zyl::TValoresSql linha = chave;
    linha.insert(linha.end(), {{"Sequencia", zyl::Variant(item.Sequencia)},
                               {"Campo", zyl::Variant(item.Campo)},
                               {"OrigemProc", zyl::Variant(item.OrigemProc)}});
    zyl::ExecutarComValores(*query, kInsertProcesso, linha);
  }
}

void TProcReferenciados::MontarProcRef(std::vector<nfe::TProcRef>& procRef) const {
  procRef.clear();
  // OrigemProc is exported as decimal text, and the output list is cleared first.
  for (const TDFeProcReferenciado& item : itens_) procRef.push_back({item.Campo, std::to_string(item.OrigemProc)});
}

}  // namespace vexa
