#pragma once

// Registers of persons and places need the session with its parameter set and a few cities: Cuiabá (MT),
// São Paulo (SP) and the ERP's default city 3998. The person tables start empty in every test.

#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {

class CadastroTest : public mardo::test::SessaoComParametrosTest {
protected:
  static constexpr int kCuiaba = 10;
  static constexpr int kSaoPaulo = 20;

  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TRecClienteEndereco", "TRecClienteEmpresa", "TFisContribuinte", "TGerPessoaCobranca", "TGerPessoa",
            "TGerCidade", "TFinAdquirente"});
    Exec("DELETE FROM TGerEstados WHERE UF = 'EX'");
    Exec("DELETE FROM TGerPaises WHERE Sigla = 'EXT'");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, Tipo, CEP, CodigoIBGE, DDD, IssQn, UF, Usuario) VALUES (10, "
        "'CUIABÁ', 'M', '78000000', 5103403, '65', 2.5, 'MT', 'ADMIN')");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, DDD, UF) VALUES (20, 'SÃO PAULO', '01000000', "
        "3550308, '11', 'SP')");
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF) VALUES (3998, 'PADRÃO', 1, 'MT')");
  }
  static int Contar(const std::string& tabela, const std::string& condicao = "1=1") {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
};

}  // namespace vexa::test
