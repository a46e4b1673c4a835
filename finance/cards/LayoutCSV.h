#pragma once

// The column layout of an acquirer's custom CSV statement, stored as JSON text. Only the layout is kept here;
// reading statements with it is not part of this system.

#include <array>
#include <string>

namespace vexa {

struct TColunaCSV {
  int posicao = 0;  // 1-based; 0 for none
  std::string cabecalho;
  std::string formato;

  // A header "#n" (at most three characters after "#") also gives the position n (0 when not a number).
  static TColunaCSV DoCabecalho(const std::string& cabecalho, const std::string& formato);
};

struct TEspecificacaoCSV {
  // The twelve columns, in the order they are written.
  static constexpr size_t kColunas = 12;
  static const std::array<const char*, kColunas>& Chaves();
  static const std::array<const char*, kColunas>& NomesExibicao();

  std::string codificacao_arquivo = "UTF-8";
  int linhas_ignorar = 0;
  std::string condicao_por_linha;
  std::array<TColunaCSV, kColunas> colunas;

  TEspecificacaoCSV() { Padrao(); }
  // The default layout: UTF-8, nothing skipped, no condition, the default headers and formats at position 0.
  void Padrao();
  // Reads a JSON text; an empty text leaves the layout as it was. A column with an empty header and a
  // position of at least 1 gets the header "#<position>". Malformed text raises ZylException.
  void DoJson(const std::string& texto);
  // Every key in the fixed order; each column as cabecalho, formato, posicao.
  std::string ParaJson() const;
};

}  // namespace vexa
