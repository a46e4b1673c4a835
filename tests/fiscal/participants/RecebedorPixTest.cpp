/*
 * Checks that the PIX manager takes its receiver data from the company made current through
 * SetEmpresaAtual. SetUp clears and seeds the country, state, city and company tables. Company 1
 * points at a named city, and company 2 points at a city whose name is only spaces.
 * RecebedorDaEmpresa makes a company current, builds a PSP record, hands it with a log folder to
 * TGerenciadorPix and returns its Recebedor. TearDown clears the current company so one test's
 * choice cannot carry into the next.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/pix/GerenciadorPix.h"
#include "fiscal/participants/Empresa.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

// The PIX receiver is the company the fiscal layer makes current.
class RecebedorPixTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TPixPSP", "TGerEmpresa", "TGerCidade", "TGerEstados", "TGerPaises"});
    Exec("INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('BR', 'BRASIL', 1058)");
    Exec("INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MT', 'MATO GROSSO', 51, 'BR')");
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (10, 'CUIABA', '78000000', 5103403, 'MT')");
    // City 11's name is blank on purpose, so the second test can expect kCidadePadraoRecebedor in
    // its place.
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (11, '  ', '78100000', 5100000, 'MT')");
    Exec("INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, CRT, IdCidade, CEP) VALUES "
         "(1, 'CANTINA DA PRACA LTDA', 'CANTINA', '11.222.333/0001-81', '1', 10, '78005370')");
    // Company 2 gets no CpfCnpj value and points at the blank-named city 11.
    Exec("INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CRT, IdCidade, CEP) VALUES "
         "(2, 'SEM CIDADE', 'FILIAL', '1', 11, '78100100')");
  }
  void TearDown() override {
    SetEmpresaAtual(nullptr);
    SessaoComParametrosTest::TearDown();
  }

  static TRecebedorPix RecebedorDaEmpresa(int codigo) {
    SetEmpresaAtual(TEmpresa::ObterPorCodigo(codigo));
    auto psp = zyl::NewRecord<TPSP>(kPSPSemIntegracao);
    psp->IdPSP = 1;
    psp->ChavePix = "11222333000181";
    TOpcoesGerenciadorPix opcoes;
    // The manager's log folder is placed under the test's temporary directory.
    opcoes.PastaLogs = mardo::test::TempDir() + "/Logs/Pix";
    return TGerenciadorPix(std::move(psp), opcoes).Recebedor();
  }
};

TEST_F(RecebedorPixTest, TradeNamePostcodeCityAndStateOfTheCurrentCompany) {
  const TRecebedorPix recebedor = RecebedorDaEmpresa(1);
  EXPECT_EQ(recebedor.Nome, "CANTINA");
  EXPECT_EQ(recebedor.CEP, "78005370");
  EXPECT_EQ(recebedor.Cidade, "CUIABA");
  EXPECT_EQ(recebedor.UF, "MT");
  // What finance and the accounts read of the company besides.
  EXPECT_EQ(DadosEmpresaAtual().RazaoSocial, "CANTINA DA PRACA LTDA");
  // The CNPJ is stored punctuated but read back as digits only: '11.222.333/0001-81' gives
  // '11222333000181'.
  EXPECT_EQ(DadosEmpresaAtual().CpfCnpj, "11222333000181");
}

TEST_F(RecebedorPixTest, BlankCityNameGivesTheDefaultTown) {
  const TRecebedorPix recebedor = RecebedorDaEmpresa(2);
  EXPECT_EQ(recebedor.Nome, "FILIAL");
  EXPECT_EQ(recebedor.Cidade, kCidadePadraoRecebedor);
  EXPECT_EQ(recebedor.UF, "MT");
}

}  // namespace
}  // namespace vexa
