#pragma once

// What the catalogue, the orders and finance read of the current company. The company itself belongs to the fiscal
// layer, above these: it sets these values whenever its current company changes (and when that company is
// saved); tests set fixed ones. Safe from any thread.

#include "foundation/util/Exception.h"
#include "platform/nfe/Codes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

// The current company's values were read before any company was set.
ZYL_DECLARE_EXCEPTION(EDadosEmpresaAusentes, zyl::ZylException);

// The company's address as stored in its row (phones as digits).
struct TEnderecoEmpresaAtual {
  std::string Endereco;
  std::string Numero;
  std::string Complemento;
  std::string Bairro;
  std::string CEP;
  std::string Telefone;
  std::string Fax;
  int32_t IdCidade = 0;
};

struct TDadosEmpresaAtual {
  nfe::TRegimeTributario CRT = nfe::TRegimeTributario::crtSimplesNacional;
  TEnderecoEmpresaAtual Endereco;
  // The state letters of the address's city.
  std::string UF;
  // The name of the address's city.
  std::string NomeCidade;
  std::string RazaoSocial;
  std::string NomeFantasia;
  // Letters and digits only.
  std::string CpfCnpj;
  int32_t Atividade = 0;
  int32_t Tipo = 0;
};

// Replaces the values; nullopt: no current company.
void SetDadosEmpresaAtual(std::optional<TDadosEmpresaAtual> dados);
// The values set last; none raises EDadosEmpresaAusentes "Regime tributário (CRT) da empresa atual não
// definido".
TDadosEmpresaAtual DadosEmpresaAtual();

}  // namespace vexa
