/*
 * Checks that a newly created TContaFinanceira takes its holder name and document from the company
 * that is current when it is created. SetUp seeds one city and two companies, one with a CNPJ and
 * one with a CPF. TearDown resets the current company. The test saves one account and reads the
 * raw row, then switches company and creates a second account to see the holder follow the switch.
 */
#include "finance/ledger/ContaFinanceira.h"
#include "fiscal/participants/Empresa.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

// A new financial account's holder is the company the fiscal layer makes current.
class TitularContaTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TCtaConta", "TGerEmpresa", "TGerCidade", "TGerEstados", "TGerPaises"});
    Exec("INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('BR', 'BRASIL', 1058)");
    Exec("INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MT', 'MATO GROSSO', 51, 'BR')");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (10, 'CUIABA', '78000000', 5103403, "
        "'MT')");
    Exec(
        "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, CRT, IdCidade) VALUES "
        "(1, 'CANTINA DA PRACA LTDA', 'CANTINA', '11.222.333/0001-81', '1', 10)");
    Exec(
        "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, CRT, IdCidade) VALUES "
        "(2, 'JOAO DA SILVA', 'LANCHES DO JOAO', '123.456.789-09', '1', 10)");
  }
  void TearDown() override {
    SetEmpresaAtual(nullptr);
    SessaoTest::TearDown();
  }
};

TEST_F(TitularContaTest, ANewAccountsHolderIsTheCurrentCompanys) {
  SetEmpresaAtual(TEmpresa::ObterPorCodigo(1));
  auto conta = zyl::NewRecord<TContaFinanceira>();
  EXPECT_EQ(conta->Titular.Nome, "CANTINA DA PRACA LTDA");
  // Titular.Documento holds digits only, while the saved TitularCnpj column keeps the punctuated
  // form checked just below.
  EXPECT_EQ(conta->Titular.Documento, "11222333000181");
  conta->Descricao = "CAIXA";
  conta->Save();
  EXPECT_EQ(Scalar("SELECT Titular || ' ' || TitularCnpj FROM TCtaConta").AsString(),
            "CANTINA DA PRACA LTDA 11.222.333/0001-81");

  SetEmpresaAtual(TEmpresa::ObterPorCodigo(2));
  auto outra = zyl::NewRecord<TContaFinanceira>();
  EXPECT_EQ(outra->Titular.Nome, "JOAO DA SILVA");
  // A CPF document comes back formatted with CPF punctuation, '123.456.789-09', not with a CNPJ
  // mask.
  EXPECT_EQ(outra->Titular.GetDocumentoFormatado(), "123.456.789-09");
}

}  // namespace
}  // namespace vexa
