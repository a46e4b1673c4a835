#include "api/app/Bloqueios.h"

#include "api/app/JsonUtils.h"
#include "api/app/MardoDatabase.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/util/Format.h"
#include "platform/fb/Client.h"

namespace mardo {

namespace {

constexpr char kDeleteEstacao[] = "DELETE FROM TGerBloqueio WHERE Tabela = :tabela AND Estacao = :estacao";
constexpr char kDeleteChave[] =
    "DELETE FROM TGerBloqueio WHERE Tabela = :tabela AND Estacao = :estacao AND Chave = :chave";
constexpr char kInsert[] =
    "INSERT INTO TGerBloqueio (Tabela, Chave, IdUsuario, Estacao) VALUES (:tabela, :chave, :idusuario, :estacao)";

// Releases of a station's locks that met another device of the same station before one gives up.
constexpr int kTentativasLiberacao = 3;

}  // namespace

std::string EstacaoDoAtendente(const zyl::TJsonValue& atendente) {
  return "MOBILE:" + TextField(atendente, "nome");
}

std::string PrefixoEmpresa(int idEmpresa) {
  return zyl::Format("%.2d", idEmpresa);
}

std::string ChaveBloqueio(int idEmpresa, std::string_view tipo, std::string_view numero) {
  std::string chave = PrefixoEmpresa(idEmpresa);
  chave += tipo;
  chave += numero;
  return chave;
}

std::int64_t LiberarEstacao(const std::string& estacao) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kDeleteEstacao);
  query->ParamByName("tabela").SetAsString(kTabelaBloqueio);
  query->ParamByName("estacao").SetAsString(estacao);
  return query->ExecSQL();
}

std::int64_t LiberarChave(const std::string& estacao, const std::string& chave) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kDeleteChave);
  query->ParamByName("tabela").SetAsString(kTabelaBloqueio);
  query->ParamByName("estacao").SetAsString(estacao);
  query->ParamByName("chave").SetAsString(chave);
  return query->ExecSQL();
}

bool InserirBloqueio(const std::string& chave, const std::string& estacao) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kInsert);
  query->ParamByName("tabela").SetAsString(kTabelaBloqueio);
  query->ParamByName("chave").SetAsString(chave);
  query->ParamByName("idusuario").SetAsInteger(kIdUsuarioBloqueio);
  query->ParamByName("estacao").SetAsString(estacao);
  try {
    query->ExecSQL();
  } catch (const fb::Error& e) {
    if (zyl::EhChaveDuplicada(e)) return false;
    throw;
  } catch (const zyl::EFirebirdDeadlock&) {
    return false;  // another station's uncommitted work on the same key: it wins the race
  }
  return true;
}

bool BloquearParaEstacao(const std::string& chave, const std::string& estacao) {
  for (int tentativa = 1;; ++tentativa) {
    // One transaction: a refused key leaves the station's previous lock where it was.
    IMardoTransactionPtr transacao = BeginTransaction();
    try {
      LiberarEstacao(estacao);
    } catch (const zyl::EFirebirdDeadlock&) {
      // Another device of the same station changed its locks meanwhile: it has committed, so try again.
      if (tentativa >= kTentativasLiberacao) throw;
      continue;
    }
    if (!InserirBloqueio(chave, estacao)) {
      transacao->Rollback();
      return false;
    }
    transacao->Commit();
    return true;
  }
}

}  // namespace mardo
