#pragma once

// The code tables of an operation nature's fields: operation types (which are also the order kinds, and
// whose names the receipts print as the sale type) with the stock movement each makes, the direction of
// the operation and the price of the product it uses.

#include "catalog/stock/TipoMovimentoProduto.h"

#include <cstdint>
#include <string>

namespace vexa {

// ---- operation types ------------------------------------------------------------------------------------

// 0 "Indefinido", 1 "Venda", 2 "Orçamento", 3 "Condicional", 4 "Entrega Futura", 5 "Ordem de Serviço",
// 6 "Devolução de Venda", 7 "Transferência", 8 "Devolução de Compra", 9 "Remessa", 10 "Retorno de Remessa",
// 11 "Compra", 12 "Venda Porta a Porta", 13 "Compra de Insumo", 14 "Nota de Estorno", 15 "Expedição",
// 16 "Venda Mardo", 17 "Nota Complementar", 18 "Devolução de Condicional", 19 "Expedição em Balança",
// 20 "Faturamento de Condicional".
constexpr uint8_t kQtdeTiposOperacao = 21;

// The type's display name; empty outside the table.
std::string NomeTipoOperacao(uint8_t tipoOperacao);
// The stock movement of the type; tmNaoIdentificado for the types that move nothing of their own (0, 12,
// 14, 16, 17) and outside the table.
TTipoMovimentoProduto TipoOperacaoToTipoMovimento(uint8_t tipoOperacao);

// ---- direction ------------------------------------------------------------------------------------------

constexpr uint8_t kIndefinida = 0;
constexpr uint8_t kEntrada = 1;
constexpr uint8_t kSaida = 2;

// By the first letter: "E" entry, "S" exit, anything else undefined.
uint8_t StrToEntradaSaida(const std::string& texto);
// "E", "S", or "-" for any other value.
std::string EntradaSaidaToStr(uint8_t entradaSaida);

// ---- price used -----------------------------------------------------------------------------------------

// "PP" 0 "Indefinido", "CF" 1 "Custo de Fábrica", "CN" 2 "Custo da Nota", "CR" 3 "Custo de Reposicao",
// "PM" 4 "Preço Mínimo", "PE" 5 "Ponto de Equilibrio", "PV" 6 "Preço de Venda", "AT" 7 "Preço de Atacado",
// "PL" 8 "Preco do Catalogo", "VR" 9 "Preço de Varejo".
constexpr uint8_t kPrecoDeVenda = 6;
constexpr uint8_t kPrecoDoCatalogo = 8;

// The value of a stored code; an unknown code reads as 6 (sale price).
uint8_t StrToPrecoUtilizado(const std::string& codigo);
// The stored code; "PV" outside the table.
std::string PrecoUtilizadoToStr(uint8_t preco);
// The display name; empty outside the table.
std::string NomePrecoUtilizado(uint8_t preco);

}  // namespace vexa
