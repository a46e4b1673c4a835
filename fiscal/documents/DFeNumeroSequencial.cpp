#include "fiscal/documents/DFeNumeroSequencial.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/FbValue.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"

#include <mutex>

namespace vexa {

namespace {

// Serialises the creation of a combination's generator within the process; between processes the
// engine's refusal of a second CREATE does it.
std::mutex& MutexCriacao() {
  static std::mutex mutex;
  return mutex;
}

int64_t ProximoValor(const std::string& gerador) {
  zyl::TPooledConnection conn;
  auto row = conn->QueryRow(zyl::Format("SELECT GEN_ID(%s, 1) FROM RDB$DATABASE", gerador));
  return row ? zyl::FbToInt64((*row)[0]) : 0;
}

}  // namespace

std::string TDFeNumeroSequencial::NomeGerador(int32_t empresa, uint8_t ambiente, int32_t modelo, int32_t serie) {
  return zyl::Format("TNFENota_%.3d%s_%d_%.3d_GEN", empresa, std::to_string(ambiente + 1), modelo, serie);
}

int32_t TDFeNumeroSequencial::MaiorNumero(int32_t empresa, uint8_t ambiente, int32_t modelo, int32_t serie) {
  zyl::Variant maior = zyl::QueryScalarParams(
      "SELECT MAX(nNF) FROM TNFeNota WHERE Empresa=? AND Ambiente=? AND Modelo=? AND Serie=?",
      {empresa, std::to_string(ambiente + 1), modelo, serie});
  return (maior.IsEmptyOrNull() ? 0 : maior.AsInteger()) + 1;
}

int32_t TDFeNumeroSequencial::Proximo(int32_t empresa, uint8_t ambiente, int32_t serie, int32_t modelo) {
  const std::string gerador = NomeGerador(empresa, ambiente, modelo, serie);
  zyl::CheckIdentifier(gerador);
  if (!zyl::GeneratorExists(gerador)) {
    std::lock_guard<std::mutex> lock(MutexCriacao());
    if (!zyl::GeneratorExists(gerador)) {
      // Created at the stored maximum and then incremented: a generator created empty and set afterwards
      // would hand 1 to whoever drew between the two steps.
      const int32_t maior = MaiorNumero(empresa, ambiente, modelo, serie) - 1;
      try {
        zyl::TPooledConnection conn;
        conn->ExecuteDirect(zyl::Format("CREATE SEQUENCE %s START WITH %d", gerador, maior));
      } catch (...) {
        if (!zyl::GeneratorExists(gerador)) throw;  // another program created it first
      }
      // Engines differ on whether START WITH is the first value or the one before it.
      int64_t valor = ProximoValor(gerador);
      while (valor <= maior) valor = ProximoValor(gerador);
      return static_cast<int32_t>(valor);
    }
  }
  int64_t valor = ProximoValor(gerador);
  if (valor <= 0) {
    // A generator set back to 0 (or below) continues after the stored documents.
    valor = MaiorNumero(empresa, ambiente, modelo, serie);
    zyl::SetGenerator(gerador, valor);
  }
  return static_cast<int32_t>(valor);
}

bool TDFeNumeroSequencial::Save() {
  zyl::SetGenerator(NomeGerador(Empresa, Ambiente, Modelo, Serie), Numero);
  return true;
}

void TDFeNumeroSequencial::Delete() { zyl::DropGenerator(NomeGerador(Empresa, Ambiente, Modelo, Serie)); }

}  // namespace vexa
