#pragma once

// The process-wide list of NFC-e emissions, one entry per restaurant order: what the status route
// answers while emission threads write their outcome. Every operation takes the list's own lock.

#include <cstdint>
#include <optional>
#include <string>

namespace mardo {

// The outcome of one emission.
struct TResultadoNFCe {
  bool Autorizada = false;
  bool Emitindo = false;
  std::int64_t IdNota = 0;
  std::int64_t Numero = 0;  // nNF
  int Serie = 0;
  std::string Chave;
  std::string QrCode;
  std::string Xml;
  std::string Mensagem;
  // No answer came from the authority (or the note never reached it): an error, not a rejection.
  bool SemResposta = false;
};

// Situacao: 'P' pending, 'A' authorised, 'R' rejected, 'E' error.
struct TEmissaoNFCeStatus {
  std::int64_t IdPedido = 0;
  char Situacao = 'P';
  TResultadoNFCe Resultado;
};

// An order without an entry, or one rejected or failed, becomes 'P' with an empty result (allowed);
// an order pending or authorised is left as it is (not allowed: no second emission).
struct TMarcacaoNFCe {
  bool Permitido = false;
  TEmissaoNFCeStatus Status;
};
TMarcacaoNFCe MarcarPendente(std::int64_t idPedido);

// Sets the order's entry, adding it when missing.
void Registrar(std::int64_t idPedido, char situacao, const TResultadoNFCe& resultado);

// A copy of the order's entry.
std::optional<TEmissaoNFCeStatus> Consultar(std::int64_t idPedido);

}  // namespace mardo
