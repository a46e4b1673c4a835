#include "api/app/ConexaoDaThread.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "platform/fb/Attachment.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace mardo {

namespace {

class TConexaoMantida;

// The kept connections of every thread, so that a stop can cut off the work they run.
struct TRegistro {
  std::mutex Lock;
  std::set<TConexaoMantida*> Conexoes;
};

TRegistro& Registro() {
  static TRegistro registro;
  return registro;
}

class TConexaoMantida {
public:
  TConexaoMantida() : pool_(zyl::ThreadConnectionPool()), connection_(pool_ ? pool_->Acquire() : nullptr) {
    std::lock_guard guard(Registro().Lock);
    Registro().Conexoes.insert(this);
  }
  ~TConexaoMantida() {
    {
      std::lock_guard guard(Registro().Lock);
      Registro().Conexoes.erase(this);
    }
    // The transaction goes first: an attachment with an open transaction cannot detach.
    DescartarLeitura();
    if (Vale()) pool_->Release(connection_);
  }
  TConexaoMantida(const TConexaoMantida&) = delete;
  TConexaoMantida& operator=(const TConexaoMantida&) = delete;

  // False once the pool it came from is gone (its connections went with it).
  bool Vale() const { return connection_ && pool_ == zyl::ThreadConnectionPool(); }
  zyl::TSQLConnection* Connection() const { return connection_; }

  fb::Transaction& Leitura() {
    if (leitura_ && geracaoLeitura_ != connection_->Generation()) leitura_.reset();  // its attachment is gone
    if (!leitura_) {
      fb::TransactionOptions options;
      options.isolation = fb::Isolation::ReadCommitted;
      options.readOnly = true;
      leitura_ = connection_->Attachment().StartTransaction(options);
      geracaoLeitura_ = connection_->Generation();
    }
    return *leitura_;
  }
  // At the start of a request, where nothing of the thread's work holds the connection: a broken one is
  // attached anew, and the read transaction of the old attachment goes with it.
  void Renovar() {
    if (!Vale()) return;
    if (connection_->Broken()) DescartarLeitura();
    pool_->RenewIfBroken();
  }
  bool Cancelar() { return Vale() && connection_->CancelOperation(); }
  void DescartarLeitura() {
    if (!leitura_) return;
    if (!Vale() || geracaoLeitura_ != connection_->Generation()) {
      leitura_.reset();  // its attachment is gone: ending it reaches only its own handle
      return;
    }
    try {
      leitura_->Commit();
    } catch (...) {
      // A broken transaction ends with its attachment; nothing was written in it.
    }
    leitura_.reset();
  }

private:
  zyl::TThreadConnectionPool* pool_;
  zyl::TSQLConnection* connection_;
  std::unique_ptr<fb::Transaction> leitura_;
  uint64_t geracaoLeitura_ = 0;
};

thread_local std::unique_ptr<TConexaoMantida> mantida;

}  // namespace

void ManterConexaoDaThread() {
  if (zyl::IsMainThread()) return;
  if (!mantida || !mantida->Vale()) {
    mantida.reset();
    mantida = std::make_unique<TConexaoMantida>();
  }
  mantida->Renovar();
}

int CancelarOperacoesDasThreads() {
  std::lock_guard guard(Registro().Lock);
  int canceladas = 0;
  for (TConexaoMantida* conexao : Registro().Conexoes)
    if (conexao->Cancelar()) ++canceladas;
  return canceladas;
}

fb::Transaction* TransacaoDeLeituraDaThread(zyl::TSQLConnection& connection) {
  if (!mantida || !mantida->Vale() || mantida->Connection() != &connection || connection.Broken()) return nullptr;
  return &mantida->Leitura();
}

void DescartarTransacaoDeLeituraDaThread() {
  if (mantida) mantida->DescartarLeitura();
}

}  // namespace mardo
