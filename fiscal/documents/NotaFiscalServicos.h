#pragma once

// What other modules ask of the stored outgoing documents without loading one: an order's invoice number,
// the numbers in a range, the voiding of a number, the reversal linked to a document.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vexa {

struct TResumoNotaFiscal {
  std::string nNF;
  int32_t Modelo = 0;
  std::string Serie;
  std::string Chave;
};

struct TNotaFiscalServicos {
  // The nNF of the order's authorised, cancelled or voided document; 0 when none.
  static int32_t NumeroNotaDoPedido(int32_t empresa, int32_t idPedido);
  // The numbers of the company's documents of that model and series between the two, in IdNota order.
  static std::vector<int32_t> NumerosNaFaixa(int32_t empresa, int32_t modelo, int32_t serie, int32_t primeiro,
                                             int32_t ultimo);
  // True when a document of the range exists whose situation is not one of the set (any, for an empty set).
  static bool ExisteNotaNaFaixa(int32_t empresa, int32_t serie, int32_t modelo, int32_t primeiro, int32_t ultimo,
                                const std::set<uint8_t>& situacoes);
  // Raises when a reversal of that document exists that is not cancelled or voided.
  static void VerificarNotaEstornoVinculada(int32_t empresa, int32_t idNota);
  // The first document of the order with that finality (empresa 0: the session's company); empty when none.
  static TResumoNotaFiscal LocalizarNotaDoPedido(int32_t idPedido, uint8_t finalidade, int32_t empresa = 0);
  // The document with that number, when there is one, becomes voided and its stock movements stop counting.
  static void MarcarNumeroInutilizado(int32_t empresa, int32_t modelo, int32_t serie, int32_t numero);
};

}  // namespace vexa
