/*
 * Converts person kinds to and from their letters, and tells a CPF from a CNPJ by length. It also
 * builds the small person records, keeping only digits where the header promises it.
 */
#include "catalog/parties/Pessoa.h"

#include "foundation/util/Strings.h"

namespace vexa {

TTipoPessoa CharToTipoPessoa(std::string_view letra) {
  // The comparison is exact: a lowercase "j" gives an individual.
  if (letra == "J") return TTipoPessoa::tpJuridica;
  if (letra == "E") return TTipoPessoa::tpEstrangeiro;
  return TTipoPessoa::tpFisica;
}

std::string TipoPessoaToChar(TTipoPessoa tipo) {
  switch (tipo) {
    case TTipoPessoa::tpJuridica:
      return "J";
    case TTipoPessoa::tpEstrangeiro:
      return "E";
    case TTipoPessoa::tpFisica:
      break;
  }
  return "F";
}

bool DocumentoDePessoaFisica(std::string_view documento) {
  // Example: "123.456.789-01" has 11 digits and counts as an individual, while a CNPJ's 14 do not.
  // An empty document also counts as an individual.
  return zyl::OnlyLettersAndDigits(documento).size() <= kDigitosCpf;
}

void TPessoa::SetDocumento(std::string_view documento) {
  Documento = zyl::OnlyDigits(documento);
}

bool TPessoa::EhPessoaFisica() const {
  return DocumentoDePessoaFisica(Documento);
}

std::string TPessoa::GetDocumentoFormatado() const {
  return zyl::FormatCpfCnpj(Documento);
}

TRG CriarRG(std::string_view numero, std::string orgaoExpedidor, zyl::TDateTime dataExpedicao) {
  return TRG{zyl::Trim(zyl::OnlyDigits(numero)), std::move(orgaoExpedidor), dataExpedicao};
}

TLimiteCredito CriarLimiteCredito(std::string tipo, zyl::TDateTime vencimento, double valor, int16_t reservado,
                                  int32_t qtdeCheques) {
  return TLimiteCredito{std::move(tipo), vencimento, valor, reservado, qtdeCheques};
}

TClienteRec CriarClienteRec(int32_t idCliente, std::string nome, std::string cpfCnpj) {
  return TClienteRec{idCliente, std::move(nome), std::move(cpfCnpj)};
}

}  // namespace vexa
