/*
 * Translates the byte codes of operation types, entry/exit flags and price kinds into names,
 * movement kinds and short codes, and back. Operation types and prices are looked up by position
 * in constant tables, so a code is its index. Every lookup checks the index first and falls back
 * to an empty name or a default value.
 */
#include "catalog/taxes/CodigosOperacao.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

struct TTipoOperacaoInfo {
  std::string_view Nome;
  TTipoMovimentoProduto Movimento;
};

using enum TTipoMovimentoProduto;

// The position is the operation type code; several types share a movement kind, and types with no
// movement of their own map to tmNaoIdentificado.
constexpr std::array<TTipoOperacaoInfo, kQtdeTiposOperacao> kTiposOperacao{{
    {"Indefinido", tmNaoIdentificado},
    {"Venda", tmVenda},
    {"Orçamento", tmOrcamento},
    {"Condicional", tmCondicional},
    {"Entrega Futura", tmEntregaFutura},
    {"Ordem de Serviço", tmOrdemServico},
    {"Devolução de Venda", tmDevolucaoVenda},
    {"Transferência", tmTransferencia},
    {"Devolução de Compra", tmDevolucaoCompra},
    {"Remessa", tmRemessa},
    {"Retorno de Remessa", tmRemessa},
    {"Compra", tmCompra},
    {"Venda Porta a Porta", tmNaoIdentificado},
    {"Compra de Insumo", tmCompra},
    {"Nota de Estorno", tmNaoIdentificado},
    {"Expedição", tmEntregaFuturaExpedicao},
    {"Venda Mardo", tmNaoIdentificado},
    {"Nota Complementar", tmNaoIdentificado},
    {"Devolução de Condicional", tmDevolucaoCondicional},
    {"Expedição em Balança", tmVenda},
    {"Faturamento de Condicional", tmFaturamentoCondicional},
}};

struct TPrecoInfo {
  std::string_view Codigo;
  std::string_view Nome;
};

// The position is the price code, so "CF" is 1 and "VR" is 9.
constexpr std::array<TPrecoInfo, 10> kPrecos{{
    {"PP", "Indefinido"},
    {"CF", "Custo de Fábrica"},
    {"CN", "Custo da Nota"},
    {"CR", "Custo de Reposicao"},
    {"PM", "Preço Mínimo"},
    {"PE", "Ponto de Equilibrio"},
    {"PV", "Preço de Venda"},
    {"AT", "Preço de Atacado"},
    {"PL", "Preco do Catalogo"},
    {"VR", "Preço de Varejo"},
}};

}  // namespace

std::string NomeTipoOperacao(uint8_t tipoOperacao) {
  return tipoOperacao < kTiposOperacao.size() ? std::string(kTiposOperacao[tipoOperacao].Nome) : std::string();
}

TTipoMovimentoProduto TipoOperacaoToTipoMovimento(uint8_t tipoOperacao) {
  return tipoOperacao < kTiposOperacao.size() ? kTiposOperacao[tipoOperacao].Movimento : tmNaoIdentificado;
}

uint8_t StrToEntradaSaida(const std::string& texto) {
  // Only the first character is read: "Entrada" and "E" both give entry, and "" gives undefined.
  if (texto.starts_with('E')) return kEntrada;
  if (texto.starts_with('S')) return kSaida;
  return kIndefinida;
}

std::string EntradaSaidaToStr(uint8_t entradaSaida) {
  return entradaSaida == kEntrada ? "E" : entradaSaida == kSaida ? "S" : "-";
}

uint8_t StrToPrecoUtilizado(const std::string& codigo) {
  for (size_t i = 0; i < kPrecos.size(); ++i)
    if (kPrecos[i].Codigo == codigo) return static_cast<uint8_t>(i);
  // An unknown code, including the empty one, falls back to the sale price.
  return kPrecoDeVenda;
}

std::string PrecoUtilizadoToStr(uint8_t preco) {
  // An out-of-range code prints as the sale price code, while NomePrecoUtilizado gives an empty
  // name for it.
  return std::string(kPrecos[preco < kPrecos.size() ? preco : kPrecoDeVenda].Codigo);
}

std::string NomePrecoUtilizado(uint8_t preco) {
  return preco < kPrecos.size() ? std::string(kPrecos[preco].Nome) : std::string();
}

}  // namespace vexa
