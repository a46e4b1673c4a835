#pragma once

// Ids taken as MAX + 1 race with every other program that numbers the same table: the one that inserts
// second meets the key taken. It then takes the next free id and tries again instead of failing.

#include <cstdint>
#include <functional>

namespace fb {
class Error;
}

namespace zyl {

// True when the statement failed on a primary or unique key that another row already holds.
bool EhChaveDuplicada(const fb::Error& error);

// Runs inserir(id) with id = proximoId(); while the insert meets a duplicate key, again with the larger of a
// fresh proximoId() and the id tried plus one (at most `tentativas` times, then the last failure passes on).
// Returns the id that was inserted.
int64_t InserirComProximoId(const std::function<int64_t()>& proximoId, const std::function<void(int64_t)>& inserir,
                            int tentativas = 20);

}  // namespace zyl
