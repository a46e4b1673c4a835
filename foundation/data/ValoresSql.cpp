#include "foundation/data/ValoresSql.h"

#include "foundation/data/TableList.h"
#include "foundation/util/Utf8.h"

#include <algorithm>

namespace zyl {

namespace {

void Vincular(IQuery& query, const std::string& sql, const TValoresSql& valores) {
  query.SetSQL(sql);
  for (const auto& [nome, valor] : valores) query.ParamByName(nome).SetValue(valor);
}

std::string Juntar(const TValoresSql& itens, const char* separador, bool comoAtribuicao) {
  std::string texto;
  for (const auto& item : itens) {
    if (!texto.empty()) texto += separador;
    texto += comoAtribuicao ? item.first + " = :" + item.first : ":" + item.first;
  }
  return texto;
}

}  // namespace

int64_t ExecutarComValores(IQuery& query, const std::string& sql, const TValoresSql& valores) {
  Vincular(query, sql, valores);
  return query.ExecSQL();
}

void AbrirComValores(IQuery& query, const std::string& sql, const TValoresSql& valores) {
  Vincular(query, sql, valores);
  query.Open();
}

std::string TextoInsertComValores(const std::string& tabela, const TValoresSql& colunas) {
  std::string nomes;
  for (const auto& coluna : colunas) nomes += (nomes.empty() ? "" : ", ") + coluna.first;
  return "INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + Juntar(colunas, ", ", false) + ")";
}

std::string TextoInsertComGerador(const std::string& tabela, const std::string& colunaId, const std::string& gerador,
                                  const TValoresSql& colunas, const std::string& retorno) {
  std::string nomes = colunaId;
  for (const auto& coluna : colunas) nomes += ", " + coluna.first;
  std::string valores = "NEXT VALUE FOR " + gerador;
  if (!colunas.empty()) valores += ", " + Juntar(colunas, ", ", false);
  return "INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + valores + ") RETURNING " + retorno;
}

std::string TextoUpdateComValores(const std::string& tabela, const TValoresSql& colunas, const TValoresSql& chave) {
  return "UPDATE " + tabela + " SET " + Juntar(colunas, ", ", true) + " WHERE " + Juntar(chave, " AND ", true);
}

std::string MarcasDaLista(const std::string& nome) {
  std::string texto;
  for (size_t i = 1; i <= kMarcasDaLista; ++i) texto += (i > 1 ? ", :" : ":") + nome + std::to_string(i);
  return texto;
}

void PorLoteDeIds(IQuery& query, const std::string& nome, std::span<const int32_t> ids,
                  const std::function<void()>& executar) {
  for (size_t inicio = 0; inicio < ids.size(); inicio += kMarcasDaLista) {
    const std::span<const int32_t> lote = ids.subspan(inicio, std::min(kMarcasDaLista, ids.size() - inicio));
    for (size_t i = 0; i < kMarcasDaLista; ++i)
      query.ParamByName(nome + std::to_string(i + 1)).SetAsInteger(lote[std::min(i, lote.size() - 1)]);
    executar();
  }
}

Variant ReferenciaOuNulo(int64_t id) {
  return id == 0 ? Variant::Null() : Variant(static_cast<long long>(id));
}

Variant TextoOuNulo(const std::string& texto) {
  return texto.empty() ? Variant::Null() : Variant(texto);
}

Variant DataOuNulo(TDateTime data) {
  return data.Value() > 0 ? Variant(data) : Variant::Null();
}

std::string CortadoParaColuna(TSQLConnection& connection, const std::string& tabela, const std::string& coluna,
                              const std::string& texto) {
  const int32_t tamanho = TableList().Get(tabela, connection).FieldByName(coluna).Length;
  if (tamanho <= 0) return texto;
  return std::string(Utf8Left(texto, static_cast<size_t>(tamanho)));
}

}  // namespace zyl
