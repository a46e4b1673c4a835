/*
 * Writes one audit row on a pooled connection. The user, terminal and description are each cut for
 * their column and bound as text or null, together with the program's file version and the
 * session's company.
 */
#include "finance/ledger/GerAuditoria.h"

#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/SystemInfo.h"

namespace vexa {

namespace {

constexpr const char* kInserirAuditoria =
    "INSERT INTO TGerAuditoria (usuario, terminal, versao, idempresa, descricao) VALUES (:usuario, :terminal, "
    ":versao, :idempresa, :descricao)";

// Replaces each double quote with a single quote; every other character passes through unchanged.
std::string AspasSimples(std::string texto) {
  for (char& c : texto)
    if (c == '"') c = '\'';
  return texto;
}

}  // namespace

void TGerAuditoria::RegistrarAuditoria(const std::string& descricao) {
  const zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
  // Without an active session the terminal is an empty string.
  const std::string terminal = sessao ? sessao->NomeTerminal() : std::string();
  zyl::TPooledConnection conexao;
  zyl::IQueryPtr query = zyl::NewQuery(conexao.Get());
  const auto cortado = [&](const char* coluna, const std::string& texto) {
    // Each text value is cut for its column of TGerAuditoria on this connection, then wrapped by
    // TextoOuNulo for binding.
    return zyl::TextoOuNulo(zyl::CortadoParaColuna(*conexao, "TGerAuditoria", coluna, texto));
  };
  zyl::ExecutarComValores(*query, kInserirAuditoria,
                          {{"usuario", cortado("usuario", zyl::NomeUsuarioSessao())},
                           {"terminal", cortado("terminal", terminal)},
                           {"versao", zyl::Variant(zyl::FileVersion())},
                           {"idempresa", zyl::Variant(zyl::IdEmpresaSessao())},
                           {"descricao", cortado("descricao", AspasSimples(descricao))}});
}

}  // namespace vexa
