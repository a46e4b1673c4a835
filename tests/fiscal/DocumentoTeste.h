/*
 * A fiscal document for tests, whose getters each return a public field that the test sets. Its
 * defaults are note 40, number 12, model 55 and company 1, with the other fields at zero.
 */
#pragma once

// A document as the satellite records see it: its values set by the test.

#include "orders/ServicosFiscais.h"

namespace vexa::test {

class TDocumentoTeste : public IDocumentoFiscal {
public:
  int32_t IdNota = 40;
  int32_t Numero = 12;
  uint8_t Situacao = 0;
  int32_t Modelo = 55;
  uint8_t Finalidade = 0;
  int32_t Empresa = 1;
  double vNF = 0;
  uint8_t DestOperacao = 0;
  uint8_t FormaPagto = 0;
  // Each getter returns its field as it stands, so a test changes what the records read just by
  // assigning the field.
  int32_t GetIdNota() const override { return IdNota; }
  int32_t GetNumero() const override { return Numero; }
  uint8_t GetSituacao() const override { return Situacao; }
  int32_t GetModelo() const override { return Modelo; }
  uint8_t GetFinalidade() const override { return Finalidade; }
  int32_t GetEmpresa() const override { return Empresa; }
  double GetvNF() const override { return vNF; }
  uint8_t GetDestOperacao() const override { return DestOperacao; }
  uint8_t GetFormaPagto() const override { return FormaPagto; }
};

}  // namespace vexa::test
