#include "tests/support/ConcentradorFalso.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace mardo::test {

namespace {

std::string Ler(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
}

std::vector<std::string> Linhas(const std::string& bruto) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (inicio < bruto.size()) {
    std::size_t fim = bruto.find('\n', inicio);
    if (fim == std::string::npos) fim = bruto.size();
    std::string linha = bruto.substr(inicio, fim - inicio);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    linhas.push_back(std::move(linha));
    inicio = fim + 1;
  }
  return linhas;
}

}  // namespace

TConcentradorFalso::TConcentradorFalso(std::string pastaRequisicao, std::string pastaResposta)
    : pastaRequisicao_(std::move(pastaRequisicao)), pastaResposta_(std::move(pastaResposta)) {
  thread_ = std::thread([this] { Executar(); });
}

TConcentradorFalso::~TConcentradorFalso() {
  {
    std::lock_guard guard(lock_);
    parar_ = true;
  }
  sinal_.notify_all();
  thread_.join();
}

void TConcentradorFalso::Responder(const std::string& arquivo, std::vector<std::string> linhas, int aposEsperas) {
  std::lock_guard guard(lock_);
  respostas_[arquivo] = TResposta{std::move(linhas), aposEsperas};
}

void TConcentradorFalso::Atender(TAtendimento atendimento) {
  std::lock_guard guard(lock_);
  atendimento_ = std::move(atendimento);
}

void TConcentradorFalso::AoEsperar(std::function<void(int)> acao) {
  std::lock_guard guard(lock_);
  aoEsperar_ = std::move(acao);
}

std::function<void(std::chrono::milliseconds)> TConcentradorFalso::Esperador() {
  return [this](std::chrono::milliseconds espera) { Esperar(espera); };
}

std::vector<std::chrono::milliseconds> TConcentradorFalso::Esperas() const {
  std::lock_guard guard(lock_);
  return esperas_;
}

std::vector<TConcentradorFalso::TRequisicao> TConcentradorFalso::Requisicoes() const {
  std::lock_guard guard(lock_);
  return requisicoes_;
}

void TConcentradorFalso::Esperar(std::chrono::milliseconds espera) {
  std::function<void(int)> acao;
  int numero = 0;
  {
    std::lock_guard guard(lock_);
    esperas_.push_back(espera);
    acao = aoEsperar_;
    numero = static_cast<int>(esperas_.size());
  }
  if (acao) acao(numero);
  std::unique_lock guard(lock_);
  const uint64_t pedido = ++pedidos_;
  sinal_.notify_all();
  sinal_.wait(guard, [&] { return feitos_ >= pedido; });
}

void TConcentradorFalso::Executar() {
  std::unique_lock guard(lock_);
  for (;;) {
    sinal_.wait(guard, [&] { return parar_ || pedidos_ > feitos_; });
    if (parar_) return;
    Olhar();
    feitos_ = pedidos_;
    sinal_.notify_all();
  }
}

// With the lock held: the system is inside its wait and touches no file meanwhile.
void TConcentradorFalso::Olhar() {
  namespace fs = std::filesystem;
  std::error_code erro;
  // Requests the system deleted are no longer waited on.
  for (auto it = pendentes_.begin(); it != pendentes_.end();) {
    if (fs::is_regular_file(fs::path(pastaRequisicao_) / it->first, erro))
      ++it;
    else
      it = pendentes_.erase(it);
  }
  for (const fs::directory_entry& entrada : fs::directory_iterator(pastaRequisicao_, erro)) {
    if (!entrada.is_regular_file(erro)) continue;
    const std::string nome = entrada.path().filename().string();
    std::string bruto = Ler(entrada.path());
    auto it = pendentes_.find(nome);
    if (it != pendentes_.end() && it->second.Bruto == bruto) continue;
    // A new request, or the same name written again with another content.
    TRequisicao requisicao{nome, Linhas(bruto), bruto};
    TPendente pendente{bruto, std::nullopt, 0};
    if (atendimento_) {
      pendente.Resposta = atendimento_(requisicao);
    } else if (auto resposta = respostas_.find(nome); resposta != respostas_.end()) {
      pendente.Resposta = resposta->second;
    }
    requisicoes_.push_back(std::move(requisicao));
    pendentes_[nome] = std::move(pendente);
  }
  for (auto it = pendentes_.begin(); it != pendentes_.end();) {
    TPendente& pendente = it->second;
    ++pendente.Esperas;
    if (!pendente.Resposta || pendente.Resposta->AposEsperas < 1 || pendente.Esperas < pendente.Resposta->AposEsperas) {
      ++it;
      continue;
    }
    std::string conteudo;
    for (const std::string& linha : pendente.Resposta->Linhas) conteudo += linha + "\r\n";
    // Written aside and renamed, so the system never reads half an answer.
    const fs::path destino = fs::path(pastaResposta_) / it->first;
    const fs::path provisorio = fs::path(pastaResposta_) / ("." + it->first + ".parcial");
    {
      std::ofstream saida(provisorio, std::ios::binary | std::ios::trunc);
      saida << conteudo;
    }
    fs::rename(provisorio, destino, erro);
    // A concentrator takes its request away once answered.
    fs::remove(fs::path(pastaRequisicao_) / it->first, erro);
    it = pendentes_.erase(it);
  }
}

}  // namespace mardo::test
