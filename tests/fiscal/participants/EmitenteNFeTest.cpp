/*
 * Covers three things: how PreencherEmitenteNFe fills an NF-e issuer group from a TEmpresa, the
 * TEmitenteNFe adapter and DadosEmitente that read such a group, and ExcluirMovimentosNota's
 * delete by note and company. The fixture seeds one Brazilian state and city 10 (CUIABÁ, postcode
 * 78000000). Each test inserts company 1 or the movement rows it needs.
 */
#include "fiscal/documents/DocumentoFiscal.h"
#include "fiscal/participants/EmitenteNFe.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class EmitenteNFeTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TGerEmpresa", "TGerCidade", "TGerEstados", "TGerPaises", "TEstProdutoMovimento", "TNFEDuplicata"});
    Exec("INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('BR', 'BRASIL', 1058)");
    Exec("INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MT', 'MATO GROSSO', 51, 'BR')");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (10, 'CUIABÁ', '78000000', 5103403, "
        "'MT')");
  }

  // Inserts company 1 with the given postcode pasted into the SQL and loads it back. Because the
  // code is fixed at 1, it can run only once per test.
  static std::unique_ptr<TEmpresa> Empresa(const std::string& cep) {
    Exec(
        "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, RGIE, IMunicipal, CNAE, Endereco, "
        "Numero, Bairro, IdCidade, CEP, Telefone) VALUES (1, 'RESTAURANTE DO PORTO LTDA', 'Do Porto', "
        "'12.345.678/0001-95', '131234567', '998877', '5611201', 'Av. Getúlio Vargas', '100', 'Centro Sul', 10, '" +
        cep + "', '(65) 3322-1100')");
    return TEmpresa::ObterPorCodigo(1);
  }
};

TEST_F(EmitenteNFeTest, FillsTheIssuerGroupFromTheCompany) {
  std::unique_ptr<TEmpresa> empresa = Empresa("78.005-370");
  nfe::TEmit emit;
  emit.IEST = "1234";
  emit.CRT = nfe::TRegimeTributario::crtRegimeNormal;
  emit.enderEmit.cMun = 42;
  // Only identity, registration and address text fields are overwritten. The IEST, CRT and
  // municipality code set beforehand stay as they were.
  PreencherEmitenteNFe(*empresa, emit);

  EXPECT_EQ(emit.CNPJCPF, "12345678000195");
  EXPECT_EQ(emit.xNome, "RESTAURANTE DO PORTO LTDA");
  EXPECT_EQ(emit.xFant, "Do Porto");
  EXPECT_EQ(emit.IE, "131234567");
  EXPECT_EQ(emit.IM, "998877");
  EXPECT_EQ(emit.CNAE, "5611201");
  // The street loses its accent while xMun keeps the city name as stored.
  EXPECT_EQ(emit.enderEmit.xLgr, "Av. Getulio Vargas");
  EXPECT_EQ(emit.enderEmit.nro, "100");
  EXPECT_EQ(emit.enderEmit.xBairro, "Centro Sul");
  EXPECT_EQ(emit.enderEmit.xMun, "CUIABÁ");
  EXPECT_EQ(emit.enderEmit.UF, "MT");
  EXPECT_EQ(emit.enderEmit.fone, "6533221100");
  // The masked postcode "78.005-370" becomes the integer 78005370.
  EXPECT_EQ(emit.enderEmit.CEP, 78005370);
  // Left as they were.
  EXPECT_EQ(emit.IEST, "1234");
  EXPECT_EQ(emit.CRT, nfe::TRegimeTributario::crtRegimeNormal);
  EXPECT_EQ(emit.enderEmit.cMun, 42);
}

TEST_F(EmitenteNFeTest, AnEmptyPostcodeIsZeroNotTheCitys) {
  nfe::TEmit emit;
  PreencherEmitenteNFe(*Empresa(""), emit);
  // An empty company postcode gives 0 and does not fall back to the city's 78000000.
  EXPECT_EQ(emit.enderEmit.CEP, 0);
}

TEST_F(EmitenteNFeTest, AdapterAnswersTheGroupsFields) {
  nfe::TEmit emit;
  emit.CNPJCPF = "11222333000181";
  emit.xNome = "FORNECEDOR";
  emit.CRT = nfe::TRegimeTributario::crtRegimeNormal;
  emit.enderEmit.cMun = 3550308;
  emit.enderEmit.CEP = 1001000;
  // The adapter reads emit live: fields changed after construction show up in DadosEmitente below,
  // so emit must outlive the adapter.
  TEmitenteNFe adaptador(emit);
  EXPECT_EQ(adaptador.CNPJCPF(), "11222333000181");
  EXPECT_EQ(adaptador.xNome(), "FORNECEDOR");
  // crtRegimeNormal is answered as 3.
  EXPECT_EQ(adaptador.CRT(), 3);
  EXPECT_EQ(adaptador.Endereco().cMun(), 3550308);
  EXPECT_EQ(adaptador.Endereco().CEP(), 1001000);

  // What a supplier is registered from.
  emit.xFant = "FORN";
  emit.IE = "123";
  emit.enderEmit.xMun = "SAO PAULO";
  emit.enderEmit.fone = "1133334444";
  const TDadosEmitente dados = DadosEmitente(adaptador);
  EXPECT_EQ(dados.CNPJCPF, "11222333000181");
  EXPECT_EQ(dados.xFant, "FORN");
  EXPECT_EQ(dados.IE, "123");
  EXPECT_EQ(dados.Endereco.cMun, 3550308);
  EXPECT_EQ(dados.Endereco.CEP, 1001000);
  EXPECT_EQ(dados.Endereco.xMun, "SAO PAULO");
  EXPECT_EQ(dados.Endereco.fone, "1133334444");
}

TEST_F(EmitenteNFeTest, DeletesOnlyTheDocumentsRowsOfAKnownTable) {
  Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdNotaEletronica) VALUES (1, 1, 7)");
  Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdNotaEletronica) VALUES (1, 2, 8)");
  Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdNotaEletronica) VALUES (2, 3, 7)");
  Exec("INSERT INTO TNFEDuplicata (Empresa, IdNota, Numero) VALUES (1, 7, '001')");
  Exec("INSERT INTO TNFEDuplicata (Empresa, IdNota, Numero) VALUES (1, 8, '001')");

  // Only rows with company 1 and note 7 go: movement 1 is deleted, while 2 (note 8) and 3 (company
  // 2) stay.
  ExcluirMovimentosNota("TEstProdutoMovimento", 7, 1);
  EXPECT_EQ(
      Scalar("SELECT LIST(IdMovimento) FROM (SELECT IdMovimento FROM TEstProdutoMovimento ORDER BY 1)").AsString(),
      "2,3");
  // The table name matches regardless of case, and this table's rows are keyed by IdNota rather
  // than IdNotaEletronica.
  ExcluirMovimentosNota("tnfeduplicata", 7, 1);
  EXPECT_EQ(Scalar("SELECT LIST(IdNota) FROM TNFEDuplicata").AsString(), "8");

  try {
    // A name that is not exactly a known table is refused with EErroNotaFiscal before anything is
    // deleted, even when it begins with one.
    ExcluirMovimentosNota("TNFEDuplicata WHERE 1=1 OR Empresa", 7, 1);
    FAIL();
  } catch (const EErroNotaFiscal& e) {
    EXPECT_STREQ(e.what(), "Tabela não pertence à nota fiscal: TNFEDuplicata WHERE 1=1 OR Empresa");
  }
  // An existing table that is not one of the note's tables is refused as well.
  EXPECT_THROW(ExcluirMovimentosNota("TGerEmpresa", 1, 1), EErroNotaFiscal);
  // The one remaining duplicate row shows that the refused calls deleted nothing.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFEDuplicata").AsInteger(), 1);
}

}  // namespace
}  // namespace vexa
