#include "foundation/data/ProximoId.h"

#include "platform/fb/Client.h"

#include <ibase.h>

#include <algorithm>

namespace zyl {

bool EhChaveDuplicada(const fb::Error& error) {
  return error.HasCode(isc_unique_key_violation) || error.HasCode(isc_no_dup);
}

int64_t InserirComProximoId(const std::function<int64_t()>& proximoId, const std::function<void(int64_t)>& inserir,
                            int tentativas) {
  int64_t id = proximoId();
  for (int tentativa = 1;; ++tentativa) {
    try {
      inserir(id);
      return id;
    } catch (const fb::Error& e) {
      if (!EhChaveDuplicada(e) || tentativa >= tentativas) throw;
    }
    id = std::max(proximoId(), id + 1);
  }
}

}  // namespace zyl
