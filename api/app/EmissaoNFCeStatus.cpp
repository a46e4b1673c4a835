#include "api/app/EmissaoNFCeStatus.h"

#include <mutex>
#include <unordered_map>

namespace mardo {

namespace {

// Entries are never removed while the process runs.
struct TListaStatus {
  std::mutex Lock;
  std::unordered_map<std::int64_t, TEmissaoNFCeStatus> Entradas;
};

TListaStatus& Lista() {
  static TListaStatus lista;
  return lista;
}

}  // namespace

TMarcacaoNFCe MarcarPendente(std::int64_t idPedido) {
  TListaStatus& lista = Lista();
  std::lock_guard guard(lista.Lock);
  auto [entrada, nova] = lista.Entradas.try_emplace(idPedido, TEmissaoNFCeStatus{idPedido, 'P', {}});
  TEmissaoNFCeStatus& status = entrada->second;
  if (nova) return {true, status};
  if (status.Situacao == 'A' || status.Situacao == 'P') return {false, status};
  status.Situacao = 'P';
  status.Resultado = {};
  return {true, status};
}

void Registrar(std::int64_t idPedido, char situacao, const TResultadoNFCe& resultado) {
  TListaStatus& lista = Lista();
  std::lock_guard guard(lista.Lock);
  lista.Entradas.insert_or_assign(idPedido, TEmissaoNFCeStatus{idPedido, situacao, resultado});
}

std::optional<TEmissaoNFCeStatus> Consultar(std::int64_t idPedido) {
  TListaStatus& lista = Lista();
  std::lock_guard guard(lista.Lock);
  const auto entrada = lista.Entradas.find(idPedido);
  if (entrada == lista.Entradas.end()) return std::nullopt;
  return entrada->second;
}

}  // namespace mardo
