#pragma once

// The concentrator program on the other side of a benefit partner's file exchange: a thread that looks
// into the request folder each time the system waits, and answers a request after a chosen number of
// waits, or never. The system's waits go through the sleeper this object hands out, so a test runs in
// milliseconds and the moment an answer appears is exact.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mardo::test {

class TConcentradorFalso {
public:
  struct TResposta {
    std::vector<std::string> Linhas;  // bytes as they go into the file, each ended by CR LF
    int AposEsperas = 1;              // the wait (counted from the one that first sees the request) after which
                                      // the answer is there; below 1 never
  };
  struct TRequisicao {
    std::string Arquivo;              // the file's name
    std::vector<std::string> Linhas;  // without their line ends
    std::string Bruto;                // the file's bytes
  };
  // Decides the answer to a request; nothing leaves it unanswered.
  using TAtendimento = std::function<std::optional<TResposta>(const TRequisicao& requisicao)>;

  TConcentradorFalso(std::string pastaRequisicao, std::string pastaResposta);
  ~TConcentradorFalso();
  TConcentradorFalso(const TConcentradorFalso&) = delete;
  TConcentradorFalso& operator=(const TConcentradorFalso&) = delete;

  // Requests of this file name get these lines (replacing an earlier answer of the name).
  void Responder(const std::string& arquivo, std::vector<std::string> linhas, int aposEsperas = 1);
  // Every request goes to the function in place of the answers by name.
  void Atender(TAtendimento atendimento);
  // Runs on the system's thread at every wait, before the concentrator looks (the wait's 1-based number).
  void AoEsperar(std::function<void(int espera)> acao);

  // The sleeper to give the system.
  std::function<void(std::chrono::milliseconds)> Esperador();
  // Every wait asked for, in order.
  std::vector<std::chrono::milliseconds> Esperas() const;
  std::vector<TRequisicao> Requisicoes() const;

private:
  struct TPendente {
    std::string Bruto;
    std::optional<TResposta> Resposta;
    int Esperas = 0;
  };

  void Executar();
  void Olhar();
  void Esperar(std::chrono::milliseconds espera);

  std::string pastaRequisicao_;
  std::string pastaResposta_;
  mutable std::mutex lock_;
  std::condition_variable sinal_;
  uint64_t pedidos_ = 0;
  uint64_t feitos_ = 0;
  bool parar_ = false;
  std::map<std::string, TResposta> respostas_;
  TAtendimento atendimento_;
  std::function<void(int)> aoEsperar_;
  std::map<std::string, TPendente> pendentes_;
  std::vector<std::chrono::milliseconds> esperas_;
  std::vector<TRequisicao> requisicoes_;
  std::thread thread_;
};

}  // namespace mardo::test
