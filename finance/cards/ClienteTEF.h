#pragma once

// The process's card-terminal (TEF) client, when one is installed: it reports each transaction the terminal
// confirmed or cancelled to the handlers registered with it. The server installs none; tests install a fake.

#include <cstdint>
#include <functional>
#include <string>

namespace vexa {

// A transaction as the terminal reports it.
struct TTransacaoTEF {
  std::string NSU;
  std::string NomeAdquirente;
  uint8_t Status = 0;  // the card transaction's status codes
  std::string Texto;
};

class IClienteTEF {
public:
  // Null when the terminal reports nothing about the transaction.
  using Tratador = std::function<void(const TTransacaoTEF*)>;

  virtual ~IClienteTEF() = default;
  // Adds a pair of handlers; the answer identifies them for RemoverTratadores.
  virtual int AdicionarTratadores(Tratador confirmada, Tratador cancelada) = 0;
  virtual void RemoverTratadores(int id) = 0;
};

// The installed client, or null.
IClienteTEF* ClienteTEF();
// The caller keeps the client alive while installed; null removes it.
void SetClienteTEF(IClienteTEF* cliente);

}  // namespace vexa
