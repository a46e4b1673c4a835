/*
 * Keeps lists of observations, each bound to one table, and groups them with the document's
 * additional texts and process references. Each list numbers its items by position as they are
 * added or removed, reads and writes its rows by document id and the session's company, and
 * converts to the platform's obs groups. TDFeInfoAdicionais loads the texts from a document row it
 * is handed and the lists by the id of its IDocumentoFiscal; its Gravar writes only the lists.
 */
#include "fiscal/satellites/DFeInfoAdicionais.h"

#include "catalog/Campos.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"

namespace vexa {

void TDFeObservacoes::Add(TDFeObservacao observacao) {
  // Any Sequencia passed in is overwritten: the third item added gets 3.
  observacao.Sequencia = static_cast<int32_t>(itens_.size()) + 1;
  itens_.push_back(std::move(observacao));
}

void TDFeObservacoes::Remover(size_t indice) {
  itens_.erase(itens_.begin() + static_cast<std::ptrdiff_t>(indice));
  int32_t sequencia = 0;
  // Renumbers from 1 after erasing, so removing the first of sequences 1, 2, 3 leaves 1, 2.
  for (TDFeObservacao& item : itens_) item.Sequencia = ++sequencia;
}

void TDFeObservacoes::CopiarDe(const TDFeObservacoes& outra) {
  itens_.clear();
  for (const TDFeObservacao& item : outra.itens_) Add(item);
}

// The table name in the statements is one of the subclasses' two fixed names, never outside text.
void TDFeObservacoes::Carregar(int32_t idNota) {
  itens_.clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query,
                       "SELECT * FROM " + tabela_ + " WHERE IdNota = :IdNota AND Empresa = :Empresa ORDER BY Sequencia",
                       {{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}});
  // Sequencia is kept as stored rather than renumbered, in the order the ORDER BY gives.
  for (; !query->Eof(); query->Next())
    itens_.push_back({TextoCampo(*query, "Campo"), TextoCampo(*query, "Texto"), InteiroCampo(*query, "Sequencia")});
}

void TDFeObservacoes::Gravar(int32_t idNota) {
  const zyl::TValoresSql chave{{"IdNota", zyl::Variant(idNota)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}};
  zyl::IQueryPtr query = zyl::NewQuery();
  // Deleting first makes the table match the list; the inserts then write each item's current
  // Sequencia.
  zyl::ExecutarComValores(*query, "DELETE FROM " + tabela_ + " WHERE IdNota = :IdNota AND Empresa = :Empresa", chave);
  const std::string insert = "INSERT INTO " + tabela_ +
                             " (Empresa, IdNota, Sequencia, Campo, Texto) VALUES (:Empresa, :IdNota, :Sequencia, "
                             ":Campo, :Texto)";
  for (const TDFeObservacao& item : itens_) {
    zyl::TValoresSql linha = chave;
    linha.insert(linha.end(), {{"Sequencia", zyl::Variant(item.Sequencia)},
                               {"Campo", zyl::Variant(item.Campo)},
                               {"Texto", zyl::Variant(item.Texto)}});
    zyl::ExecutarComValores(*query, insert, linha);
  }
}

void TDFeObservacoes::Montar(std::vector<nfe::TObs>& obs) const {
  obs.clear();
  // Sequencia is not sent; the order in obs is the list's position.
  for (const TDFeObservacao& item : itens_) obs.push_back({item.Campo, item.Texto});
}

void TDFeInfoAdicionais::Carregar(zyl::IDataSet& linhaDocumento) {
  infAdFisco = TextoCampo(linhaDocumento, "Inf_AdFisco");
  InfComplementarComposta = TextoCampo(linhaDocumento, "Inf_Adicionais_Comp");
  InfComplementar = TextoCampo(linhaDocumento, "Inf_Adicionais");
  const int32_t idNota = documento_->GetIdNota();
  // The three lists are read by the id of the bound document, not from the row passed in.
  ObsContribuinte.Carregar(idNota);
  ObsFisco.Carregar(idNota);
  ProcReferenciados.Carregar(idNota);
}

void TDFeInfoAdicionais::Gravar() {
  const int32_t idNota = documento_->GetIdNota();
  ObsContribuinte.Gravar(idNota);
  ObsFisco.Gravar(idNota);
  ProcReferenciados.Gravar(idNota);
}

void TDFeInfoAdicionais::AssignTo(TDFeInfoAdicionais& destino) const {
  destino.infAdFisco = infAdFisco;
  destino.InfComplementarComposta = InfComplementarComposta;
  destino.ObsContribuinte.CopiarDe(ObsContribuinte);
  destino.ObsFisco.CopiarDe(ObsFisco);
  destino.ProcReferenciados.CopiarDe(ProcReferenciados);
}

}  // namespace vexa
