#pragma once

// What a logger (ROOT unless named) writes while the object lives: an appender is attached on construction and
// detached on destruction, keeping every message with its level.

#include "foundation/log/LogAppender.h"
#include "foundation/log/LogManager.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mardo::test {

class TCapturaLog {
public:
  // logger: the logger to listen to; empty for ROOT.
  explicit TCapturaLog(std::string nome = "captura-teste", const std::string& logger = "")
      : nome_(std::move(nome)), logger_(logger.empty() ? zyl::RootLogger() : zyl::TLogManager::GetLogger(logger)) {
    logger_->AddAppender(std::make_unique<TAppender>(nome_, linhas_));
  }
  ~TCapturaLog() { logger_->RemoveAppender(nome_); }
  TCapturaLog(const TCapturaLog&) = delete;
  TCapturaLog& operator=(const TCapturaLog&) = delete;

  // The messages, in the order logged.
  std::vector<std::string> Mensagens() const {
    std::vector<std::string> mensagens;
    for (const auto& [nivel, mensagem] : Copia()) mensagens.push_back(mensagem);
    return mensagens;
  }
  // "LEVEL message", in the order logged.
  std::vector<std::string> Linhas() const {
    std::vector<std::string> linhas;
    for (const auto& [nivel, mensagem] : Copia())
      linhas.push_back(std::string(zyl::LogLevelName(nivel)) + " " + mensagem);
    return linhas;
  }
  void Limpar() {
    std::lock_guard guard(linhas_->Lock);
    linhas_->Eventos.clear();
  }

private:
  // Outlives the appender, which the logger frees when it likes.
  struct TLinhas {
    std::mutex Lock;
    std::vector<std::pair<zyl::TLogLevel, std::string>> Eventos;
  };

  class TAppender : public zyl::TLogAppender {
  public:
    TAppender(const std::string& nome, std::shared_ptr<TLinhas> linhas)
        : TLogAppender(nome, zyl::TLogLevel::All, "%m"), linhas_(std::move(linhas)) {}
    void Append(const zyl::TLogEvent& event) override {
      std::lock_guard guard(linhas_->Lock);
      linhas_->Eventos.emplace_back(event.Level, event.Message);
    }

  private:
    std::shared_ptr<TLinhas> linhas_;
  };

  std::vector<std::pair<zyl::TLogLevel, std::string>> Copia() const {
    std::lock_guard guard(linhas_->Lock);
    return linhas_->Eventos;
  }

  std::string nome_;
  zyl::TLogger* logger_;
  std::shared_ptr<TLinhas> linhas_ = std::make_shared<TLinhas>();
};

}  // namespace mardo::test
