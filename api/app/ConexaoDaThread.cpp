#include "api/app/ConexaoDaThread.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "platform/fb/Attachment.h"

#include <memory>

namespace mardo {

namespace {

class TConexaoMantida {
public:
  TConexaoMantida() : pool_(zyl::ThreadConnectionPool()), connection_(pool_ ? pool_->Acquire() : nullptr) {}
  ~TConexaoMantida() {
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
    if (!leitura_) {
      fb::TransactionOptions options;
      options.isolation = fb::Isolation::ReadCommitted;
      options.readOnly = true;
      leitura_ = connection_->Attachment().StartTransaction(options);
    }
    return *leitura_;
  }
  void DescartarLeitura() {
    if (!leitura_) return;
    if (!Vale()) {
      leitura_.release();  // its attachment is already gone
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
};

thread_local std::unique_ptr<TConexaoMantida> mantida;

}  // namespace

void ManterConexaoDaThread() {
  if (zyl::IsMainThread()) return;
  if (!mantida || !mantida->Vale()) {
    mantida.reset();
    mantida = std::make_unique<TConexaoMantida>();
  }
}

fb::Transaction* TransacaoDeLeituraDaThread(zyl::TSQLConnection& connection) {
  if (!mantida || !mantida->Vale() || mantida->Connection() != &connection) return nullptr;
  return &mantida->Leitura();
}

void DescartarTransacaoDeLeituraDaThread() {
  if (mantida) mantida->DescartarLeitura();
}

}  // namespace mardo
