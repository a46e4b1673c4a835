#pragma once

// The controlled-medicines system's web service (SOAP, document style, UTF-8; the action is the service's
// namespace followed by the operation's name). Nothing here calls it yet, so no client is built.

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

class sngpcSoap {
public:
  virtual ~sngpcSoap() = default;
  virtual std::string ValidarUsuario(const std::string& Email, const std::string& Senha) = 0;
  virtual std::string EnviaArquivoSNGPC(const std::string& Email, const std::string& Senha,
                                        const std::vector<uint8_t>& Arq, const std::string& HashIdentificacao) = 0;
  virtual std::string ConsultaDadosArquivoSNGPC(const std::string& Email, const std::string& Senha,
                                                const std::string& CNPJ, const std::string& Hash) = 0;
};

}  // namespace vexa
