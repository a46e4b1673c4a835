/*
 * Keeps the twelve default columns in one table whose order fixes each column's index in colunas,
 * its JSON key and its display name. Padrao copies the table's headers and formats into a layout.
 * DoJson overlays a stored JSON text column by column, matched by key. ParaJson writes every
 * column back under those same keys.
 */
#include "finance/cards/LayoutCSV.h"

#include "foundation/util/Exception.h"
#include "foundation/util/JsonText.h"

namespace vexa {

namespace {

struct TColunaPadrao {
  const char* Chave;
  const char* NomeExibicao;
  const char* Cabecalho;
  const char* Formato;
};

// "Modadidade" is the stored default as other programs write it.
constexpr std::array<TColunaPadrao, TEspecificacaoCSV::kColunas> kColunasPadrao{{
    {"data", "Data", "Data", "dd/mm/yyyy"},
    {"modalidade", "Modalidade", "Modadidade", "%c"},
    {"autorizacao", "Cód. Autorização", "Autorizacao", "%s"},
    {"bandeira", "Bandeira", "Bandeira", "%s"},
    {"valor", "Valor", "Valor", "%s"},
    {"qtde_parcelas", "Qtde Parcelas", "Qtde Parcelas", "%s"},
    {"num_parcela", "Núm. Parcela", "Núm. Parcela", "%s"},
    {"valor_liquido", "Valor Líquido", "Valor Líquido", "%s"},
    {"taxa_mdr", "Taxa MDR", "Taxa MDR", "%s"},
    {"valor_taxa", "Valor Taxa", "Valor da Taxa", "%s"},
    {"desc_antecipacao", "Desconto por Antecipação", "Desconto", "%s"},
    {"categoria", "Categoria", "Categoria", "%s"},
}};

// Picks one field of every default column through the member pointer, in table order; with Chave
// it gives "data", "modalidade" and so on to "categoria".
template <size_t... I>
constexpr auto Campo(auto membro, std::index_sequence<I...>) {
  return std::array<const char*, sizeof...(I)>{(kColunasPadrao[I].*membro)...};
}

}  // namespace

TColunaCSV TColunaCSV::DoCabecalho(const std::string& cabecalho, const std::string& formato) {
  TColunaCSV coluna{0, cabecalho, formato};
  if (!cabecalho.empty() && cabecalho[0] == '#') {
    // Only a header starting with "#" carries a position, and at most three characters after it
    // are read: "#12" reads "12" and gives 12, while "#1234" reads "123" and gives 123.
    const std::string numero = cabecalho.substr(1, 3);
    try {
      size_t lidos = 0;
      const int posicao = std::stoi(numero, &lidos);
      // The whole slice must be numeric: "#12a" reads "12a", stoi stops after two characters and
      // the position stays 0.
      if (lidos == numero.size()) coluna.posicao = posicao;
    } catch (const std::exception&) {
      // not a number: no position
    }
  }
  return coluna;
}

const std::array<const char*, TEspecificacaoCSV::kColunas>& TEspecificacaoCSV::Chaves() {
  static const auto chaves = Campo(&TColunaPadrao::Chave, std::make_index_sequence<kColunas>());
  return chaves;
}

const std::array<const char*, TEspecificacaoCSV::kColunas>& TEspecificacaoCSV::NomesExibicao() {
  static const auto nomes = Campo(&TColunaPadrao::NomeExibicao, std::make_index_sequence<kColunas>());
  return nomes;
}

void TEspecificacaoCSV::Padrao() {
  codificacao_arquivo = "UTF-8";
  linhas_ignorar = 0;
  condicao_por_linha.clear();
  // Overwrites whatever columns were loaded: each goes back to position 0 with its default header
  // and format.
  for (size_t i = 0; i < kColunas; ++i) colunas[i] = {0, kColunasPadrao[i].Cabecalho, kColunasPadrao[i].Formato};
}

void TEspecificacaoCSV::DoJson(const std::string& texto) {
  if (texto.empty()) return;
  zyl::TJsonValue json;
  try {
    json = zyl::TJsonValue::parse(texto);
    // A missing setting keeps its current value, so a partial text overlays the defaults or the
    // layout loaded before.
    codificacao_arquivo = json.value("codificacao_arquivo", codificacao_arquivo);
    linhas_ignorar = json.value("linhas_ignorar", linhas_ignorar);
    condicao_por_linha = json.value("condicao_por_linha", condicao_por_linha);
    if (!json.contains("colunas")) return;
    const zyl::TJsonValue& lidas = json.at("colunas");
    for (size_t i = 0; i < kColunas; ++i) {
      // Columns are matched by key, not by order; a column absent from the text keeps its current
      // header, format and position.
      if (!lidas.contains(kColunasPadrao[i].Chave)) continue;
      const zyl::TJsonValue& lida = lidas.at(kColunasPadrao[i].Chave);
      TColunaCSV& coluna = colunas[i];
      // A column present in the text is replaced whole: a missing header, format or position
      // becomes empty, empty and 0, not the default.
      coluna.cabecalho = lida.value("cabecalho", std::string());
      coluna.formato = lida.value("formato", std::string());
      coluna.posicao = lida.value("posicao", 0);
      // E.g. an empty header with posicao 3 becomes "#3", which DoCabecalho reads back as position
      // 3.
      if (coluna.cabecalho.empty() && coluna.posicao >= 1) coluna.cabecalho = "#" + std::to_string(coluna.posicao);
    }
  } catch (const nlohmann::json::exception& erro) {
    throw zyl::ZylException(std::string("Especificação CSV inválida: ") + erro.what());
  }
}

std::string TEspecificacaoCSV::ParaJson() const {
  zyl::TJsonValue json = zyl::TJsonValue::object();
  json["codificacao_arquivo"] = codificacao_arquivo;
  json["linhas_ignorar"] = linhas_ignorar;
  json["condicao_por_linha"] = condicao_por_linha;
  zyl::TJsonValue lista = zyl::TJsonValue::object();
  for (size_t i = 0; i < kColunas; ++i) {
    zyl::TJsonValue coluna = zyl::TJsonValue::object();
    coluna["cabecalho"] = colunas[i].cabecalho;
    coluna["formato"] = colunas[i].formato;
    coluna["posicao"] = colunas[i].posicao;
    lista[kColunasPadrao[i].Chave] = std::move(coluna);
  }
  json["colunas"] = std::move(lista);
  return zyl::JsonToText(json);
}

}  // namespace vexa
