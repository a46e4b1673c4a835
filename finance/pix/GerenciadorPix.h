#pragma once

// Drives the PIX API of one provider configuration: checks the configuration, logs to its own files in
// Logs/Pix, and cancels the PIX charge of a payment being undone. Provider addresses are workstation
// settings (section "Pix") per provider and environment (parameter 634). A manager belongs to the thread
// that created it; managers on several threads share one file appender, removed with the last of them.

#include "finance/pix/PSP.h"
#include "finance/pix/TransacaoPix.h"
#include "foundation/util/ErrorList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::pix {
class TPixClient;
}

namespace zyl {
class TLogger;
}

namespace vexa {

// PIX key kinds.
enum class TTipoChavePix : uint8_t { tchNenhuma = 0, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

// The kind of a key text: none when blank; an e-mail; a CPF; a CNPJ; a random key for the 8-4-4-4-12
// hexadecimal form or more than 13 digits; else a phone.
TTipoChavePix TipoChavePix(const std::string& texto);

// The last problem the provider answered.
class TErroPix {
public:
  int Codigo = 0;        // the problem's status
  std::string Mensagem;  // its detail
  void Limpar() {
    Codigo = 0;
    Mensagem.clear();
  }
};

// Who receives: the current company.
struct TRecebedorPix {
  std::string Nome;    // trade name
  std::string CEP;
  std::string Cidade;  // the city's name, or kCidadePadraoRecebedor when blank
  std::string UF;
};

inline constexpr const char* kCidadePadraoRecebedor = "SAO PAULO";

// Where a provider's API lives in one environment.
struct TEnderecosPSP {
  std::string UrlToken;  // OAuth2 token endpoint
  std::string UrlApi;    // API root (".../v2")
};

// The addresses of a provider type in an environment (0 test, 1 production, 2 pre-production): the
// settings "Pix" "<Provider>.<Environment>.UrlToken" / ".UrlApi", else the provider's published ones.
TEnderecosPSP EnderecosPSP(uint8_t tipoPSP, int ambiente);

struct TOpcoesGerenciadorPix {
  std::string PastaLogs = "Logs/Pix";  // where the manager's and the client's logs go
};

class TGerenciadorPix {
public:
  // Takes the configuration. An unusable one raises ZylException with the joined messages ("PSP não
  // cadastrado", "Chave Pix não configurada", "Certificado do PSP vencido").
  explicit TGerenciadorPix(std::unique_ptr<TPSP> psp, TOpcoesGerenciadorPix opcoes = {});
  ~TGerenciadorPix();
  TGerenciadorPix(const TGerenciadorPix&) = delete;
  TGerenciadorPix& operator=(const TGerenciadorPix&) = delete;

  // Undoes the transaction's payment: a static one is deleted (true when its row is gone); a charge of a
  // type-5 configuration is left alone (false); any other charge is removed at the provider (true on 200,
  // its status and revision saved; false with ErroPix filled on a provider refusal). A configuration of type
  // 0 or a charge that is not immediate raises ZylException, nothing sent. Network failures pass through.
  bool Cancelar(TTransacaoPix& transacao);

  const TPSP& PSP() const { return *psp_; }
  const TErroPix& ErroPix() const { return erroPix_; }
  const zyl::TErrorList& Erros() const { return erros_; }
  const TRecebedorPix& Recebedor() const { return recebedor_; }
  // Parameter 634 as read at creation.
  int Ambiente() const { return ambiente_; }

private:
  bool Validar();
  void CriarCliente();
  bool CancelarCobrancaImediata(TTransacaoPix& transacao);

  std::unique_ptr<TPSP> psp_;
  zyl::TErrorList erros_;
  TErroPix erroPix_;
  TOpcoesGerenciadorPix opcoes_;
  int ambiente_ = 0;
  TRecebedorPix recebedor_;
  zyl::TLogger* log_ = nullptr;
  std::unique_ptr<platform::pix::TPixClient> cliente_;
};

}  // namespace vexa
