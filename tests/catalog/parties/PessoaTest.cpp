/*
 * Pure tests with no database. They cover the mapping between person-kind letters and TTipoPessoa,
 * how TPessoa classifies and masks a document by counting its digits, and the Criar* helpers that
 * build RG, credit-limit and customer records.
 */
#include "catalog/parties/Pessoa.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(PessoaTest, PersonKindLetters) {
  struct Caso {
    const char* letra;
    TTipoPessoa tipo;
  };
  // Only exact "J" and "E" give other kinds. Blank, empty, lower-case or unknown letters all give
  // tpFisica.
  const Caso casos[] = {{"J", TTipoPessoa::tpJuridica}, {"E", TTipoPessoa::tpEstrangeiro},
                        {"F", TTipoPessoa::tpFisica},   {" ", TTipoPessoa::tpFisica},
                        {"", TTipoPessoa::tpFisica},    {"j", TTipoPessoa::tpFisica},  // only the upper-case letter
                        {"X", TTipoPessoa::tpFisica}};
  for (const Caso& caso : casos) EXPECT_EQ(CharToTipoPessoa(caso.letra), caso.tipo) << "'" << caso.letra << "'";
  EXPECT_EQ(TipoPessoaToChar(TTipoPessoa::tpJuridica), "J");
  EXPECT_EQ(TipoPessoaToChar(TTipoPessoa::tpEstrangeiro), "E");
  EXPECT_EQ(TipoPessoaToChar(TTipoPessoa::tpFisica), "F");
  // A value outside the enum also converts to "F".
  EXPECT_EQ(TipoPessoaToChar(static_cast<TTipoPessoa>(7)), "F");
}

TEST(PessoaTest, TheKindOfADocumentCountsItsDigitsNotItsMask) {
  struct Caso {
    const char* documento;
    bool fisica;
    const char* formatado;
  };
  // Eleven digits make an individual with the CPF mask, fourteen a company with the CNPJ mask. Any
  // other count is kept as stored and counts as an individual.
  const Caso casos[] = {
      {"12345678909", true, "123.456.789-09"},
      {"123.456.789-09", true, "123.456.789-09"},  // 14 characters, 11 digits: an individual
      {"11222333000181", false, "11.222.333/0001-81"},
      {"11.222.333/0001-81", false, "11.222.333/0001-81"},
      {"123456789", true, "123456789"},  // neither mask: as stored
      {"", true, ""},
  };
  for (const Caso& caso : casos) {
    // The constructor keeps the document exactly as given, mask included.
    const TPessoa pessoa("FULANO", caso.documento);
    EXPECT_EQ(pessoa.Documento, caso.documento);
    EXPECT_EQ(pessoa.EhPessoaFisica(), caso.fisica) << caso.documento;
    EXPECT_EQ(pessoa.GetDocumentoFormatado(), caso.formatado) << caso.documento;
  }
  TPessoa pessoa;
  // SetDocumento, unlike the constructor, trims and strips the mask to digits.
  pessoa.SetDocumento(" 123.456.789-09 ");
  EXPECT_EQ(pessoa.Documento, "12345678909");
  TPessoa copia;
  pessoa.AssignTo(copia);
  EXPECT_EQ(copia.Documento, "12345678909");
}

TEST(PessoaTest, RecordsOfACustomer) {
  // CriarRG keeps only the digits of the number but keeps the issuing body unchanged.
  const TRG rg = CriarRG(" 12.345.678-9 ", "SSP/MT", zyl::TDateTime(45000));
  EXPECT_EQ(rg.Numero, "123456789");
  EXPECT_EQ(rg.OrgaoExpedidor, "SSP/MT");
  EXPECT_EQ(rg.DataExpedicao, zyl::TDateTime(45000));
  const TLimiteCredito limite = CriarLimiteCredito("UNICO", zyl::TDateTime(45100), 1500.5, 3, 2);
  EXPECT_EQ(limite.Tipo, "UNICO");
  EXPECT_DOUBLE_EQ(limite.Valor, 1500.5);
  EXPECT_EQ(limite.Reservado, 3);
  EXPECT_EQ(limite.QtdeCheques, 2);
  EXPECT_EQ(CriarClienteRec(4, "ANA", "123"), (TClienteRec{4, "ANA", "123"}));
}

}  // namespace
}  // namespace vexa
