#pragma once

// The small vocabulary of persons: the person kind and its letter, a minimal person with a name and a CPF
// or CNPJ, the identity document and credit limit a customer carries, and the customer reference that
// orders and finance pass around instead of a whole customer.

#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

enum class TTipoPessoa : uint8_t {
  tpJuridica = 0,    // "J": a company
  tpFisica = 1,      // "F": an individual
  tpEstrangeiro = 2  // "E": a foreigner
};

// "J" gives a company, "E" a foreigner, any other letter an individual.
TTipoPessoa CharToTipoPessoa(std::string_view letra);
std::string TipoPessoaToChar(TTipoPessoa tipo);

// How many letters and digits a CPF has: a document with more is a CNPJ.
constexpr size_t kDigitosCpf = 11;

// True when the document's letters and digits are at most those of a CPF (the mask does not count).
bool DocumentoDePessoaFisica(std::string_view documento);

// A name and a CPF or CNPJ; never loaded or saved.
class TPessoa {
public:
  TPessoa() = default;
  // Keeps both as given.
  TPessoa(std::string nome, std::string documento) : Nome(std::move(nome)), Documento(std::move(documento)) {}

  std::string Nome;
  std::string Documento;

  // Keeps the digits only.
  void SetDocumento(std::string_view documento);
  // A CPF (see DocumentoDePessoaFisica).
  bool EhPessoaFisica() const;
  // The CPF mask for 11 digits, the CNPJ mask for 14, otherwise as stored.
  std::string GetDocumentoFormatado() const;
  void AssignTo(TPessoa& target) const { target = *this; }
};

// The identity document of an individual.
struct TRG {
  std::string Numero;  // digits only
  std::string OrgaoExpedidor;
  zyl::TDateTime DataExpedicao;
  bool operator==(const TRG&) const = default;
};

// The number keeps its digits only.
TRG CriarRG(std::string_view numero, std::string orgaoExpedidor, zyl::TDateTime dataExpedicao);

struct TLimiteCredito {
  std::string Tipo;  // "UNICO" for a new customer
  zyl::TDateTime Vencimento;
  double Valor = 0;
  int16_t Reservado = 0;  // copied along, read by nobody here
  int32_t QtdeCheques = 0;
  bool operator==(const TLimiteCredito&) const = default;
};

TLimiteCredito CriarLimiteCredito(std::string tipo, zyl::TDateTime vencimento, double valor, int16_t reservado,
                                  int32_t qtdeCheques);

// A customer reference: id, name and CPF or CNPJ.
struct TClienteRec {
  int32_t IdCliente = 0;
  std::string Nome;
  std::string CpfCnpj;
  bool operator==(const TClienteRec&) const = default;
};

TClienteRec CriarClienteRec(int32_t idCliente, std::string nome, std::string cpfCnpj);

}  // namespace vexa
