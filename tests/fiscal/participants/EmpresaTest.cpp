/*
 * Checks how TEmpresa loads and saves its TGerEmpresa row, the text rules of the fiscal address
 * TNFEndereco, and how the current company feeds DadosEmpresaAtual. The fixture seeds Brazil, Mato
 * Grosso and city 10 with postcode 78000000. InserirEmpresa writes a company row with any extra
 * columns a test needs, and tests then compare the loaded objects or the stored columns.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/participants/Empresa.h"
#include "fiscal/participants/NFEndereco.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class EmpresaTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TGerEmpresa", "TGerCNAE", "TGerCidade", "TGerEstados", "TGerPaises"});
    Exec("INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('BR', 'BRASIL', 1058)");
    Exec("INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MT', 'MATO GROSSO', 51, 'BR')");
    Exec(
        "INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (10, 'CUIABÁ', '78000000', 5103403, "
        "'MT')");
  }

  // extraColunas and extraValores are pasted in as given, so each must start with ", " and the two
  // must list the same number of items in the same order.
  static void InserirEmpresa(int codigo, const std::string& fantasia, const std::string& extraColunas = "",
                             const std::string& extraValores = "") {
    Exec("INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia" + extraColunas + ") VALUES (" +
         std::to_string(codigo) + ", 'RAZAO " + fantasia + "', '" + fantasia + "'" + extraValores + ")");
  }
};

TEST_F(EmpresaTest, LoadsEveryColumnWithAddressCityAndTaxId) {
  // The segments are stored as one comma-separated text with uneven spacing, and they load as
  // three trimmed items.
  InserirEmpresa(1, "RESTAURANTE BOM",
                 ", CpfCnpj, CRT, SegmentosMercadoria, Endereco, Numero, Bairro, IdCidade, CEP, Telefone, Tipo, "
                 "CreditoOutorgado, Juros_Tipo, Juros_APartir, Juros_Juros, Juros_Multa",
                 ", '12.345.678/0001-95', '3', 'ALIMENTOS, BEBIDAS,LIMPEZA', 'AV. GETÚLIO VARGAS', '100', "
                 "'CENTRO SUL', 10, '78.005-370', '(65) 3322-1100', 8, 'N', 2, 5, 1.5, 2.0");
  std::unique_ptr<TEmpresa> empresa = TEmpresa::ObterPorCodigo(1);

  EXPECT_EQ(empresa->GetCodigo(), 1);
  // ToString gives the NomeFantasia.
  EXPECT_EQ(empresa->ToString(), "RESTAURANTE BOM");
  EXPECT_EQ(empresa->GetCpfCnpj(), "12345678000195");
  // The stored CRT '3' maps to crtRegimeNormal.
  EXPECT_EQ(empresa->GetCRT(), TRegimeTributario::crtRegimeNormal);
  EXPECT_EQ(empresa->GetSegmentosMercadoria(), (std::vector<std::string>{"ALIMENTOS", "BEBIDAS", "LIMPEZA"}));
  EXPECT_EQ(empresa->GetTipo(), 8);
  // 'N' in CreditoOutorgado reads as false.
  EXPECT_FALSE(empresa->GetCreditoOutorgado());
  EXPECT_EQ(empresa->JurosTipo, 2);
  EXPECT_EQ(empresa->JurosAPartir, 5);
  EXPECT_DOUBLE_EQ(empresa->JurosJuros, 1.5);
  EXPECT_DOUBLE_EQ(empresa->JurosMulta, 2.0);

  const TNFEndereco& endereco = empresa->GetEndereco();
  EXPECT_EQ(empresa->GetIdCidade(), 10);
  EXPECT_EQ(endereco.GetTelefone(), "6533221100");
  // GetEndereco drops the accents, while ToString below keeps the stored text and adds the number,
  // city and UF.
  EXPECT_EQ(endereco.GetEndereco(), "AV. GETULIO VARGAS");
  EXPECT_EQ(endereco.iCEP(), 78005370);
  EXPECT_EQ(endereco.ToString(), "AV. GETÚLIO VARGAS, 100, CUIABÁ - MT");
  EXPECT_EQ(endereco.Municipio(), CriarTerritorio(5103403, "CUIABÁ"));
  EXPECT_EQ(endereco.Estado(), CriarTerritorio(51, "MATO GROSSO"));
  EXPECT_EQ(endereco.Pais(), CriarTerritorio(1058, "BRASIL"));
}

// The interest rules are fields of each loaded object, so loading company 2 leaves company 1's
// values unchanged.
TEST_F(EmpresaTest, AnotherCompanyLoadedLeavesTheFirstCompanysRulesAlone) {
  InserirEmpresa(1, "A", ", Juros_Tipo, Juros_Multa", ", 1, 2.0");
  InserirEmpresa(2, "B", ", Juros_Tipo, Juros_Multa", ", 3, 9.5");
  std::unique_ptr<TEmpresa> sessao = TEmpresa::ObterPorCodigo(1);
  std::unique_ptr<TEmpresa> outra = TEmpresa::ObterPorCodigo(2);
  EXPECT_EQ(sessao->JurosTipo, 1);
  EXPECT_DOUBLE_EQ(sessao->JurosMulta, 2.0);
  EXPECT_EQ(outra->JurosTipo, 3);
}

TEST_F(EmpresaTest, MissingCompanyAndCodeZero) {
  std::unique_ptr<TEmpresa> empresa = zyl::NewRecord<TEmpresa>();
  try {
    // Loading a code with no row throws ERecordNotFound with the code in the message, and
    // ObterPorCodigo throws it as well.
    empresa->Load(9);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Empresa 9 não localizada !!!");
  }
  EXPECT_THROW(TEmpresa::ObterPorCodigo(9), zyl::ERecordNotFound);

  InserirEmpresa(1, "A");
  std::unique_ptr<TEmpresa> vazia = zyl::NewRecord<TEmpresa>();
  // Code 0 is not looked up: the record stays new and blank even though company 1 exists.
  vazia->Load(0);
  EXPECT_EQ(vazia->Codigo, 0);
  EXPECT_EQ(vazia->NomeFantasia, "");
  EXPECT_EQ(vazia->State, zyl::TActiveRecord::StateNew);
}

TEST_F(EmpresaTest, SaveGivesCodeZeroTheNextCodeAndWritesEveryColumnBack) {
  InserirEmpresa(4, "EXISTENTE");
  std::unique_ptr<TEmpresa> nova = zyl::NewRecord<TEmpresa>();
  nova->RazaoSocial = "NOVA LTDA";
  nova->NomeFantasia = "NOVA";
  nova->CpfCnpj = "12345678000195";
  nova->CRT = TRegimeTributario::crtMEI;
  nova->SegmentosMercadoria = {"A", "B", "C"};
  nova->JurosMulta = 2.5;
  nova->Endereco.Bairro = "";
  nova->Endereco.SetIdCidade(10);
  // Counts the OnSalvo calls and checks that the hook receives the saved object itself.
  int salvos = 0;
  nova->OnSalvo = [&](TEmpresa& e) {
    ++salvos;
    EXPECT_EQ(&e, nova.get());
  };
  nova->Save();

  // Saved with code 0, the company takes the next code after the highest existing one: 4 + 1 = 5.
  EXPECT_EQ(nova->Codigo, 5);
  EXPECT_EQ(nova->GetCodigo(), 5);
  EXPECT_EQ(salvos, 1);
  // The segment list is stored joined by commas without spaces, and crtMEI is written as "4".
  EXPECT_EQ(Scalar("SELECT SegmentosMercadoria FROM TGerEmpresa WHERE Codigo = 5").AsString(), "A,B,C");
  EXPECT_EQ(Scalar("SELECT CRT FROM TGerEmpresa WHERE Codigo = 5").AsString(), "4");
  EXPECT_EQ(Scalar("SELECT Juros_Multa FROM TGerEmpresa WHERE Codigo = 5").AsFloat(), 2.5);
  EXPECT_EQ(Scalar("SELECT IdCidade FROM TGerEmpresa WHERE Codigo = 5").AsInteger(), 10);

  // Loaded and saved again: the same row, updated.
  std::unique_ptr<TEmpresa> lida = TEmpresa::ObterPorCodigo(5);
  EXPECT_EQ(lida->GetCRT(), TRegimeTributario::crtMEI);
  EXPECT_EQ(lida->GetSegmentosMercadoria(), (std::vector<std::string>{"A", "B", "C"}));
  lida->NomeFantasia = "NOVA 2";
  // A loaded company saves over its own row, so the count stays at 2.
  lida->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TGerEmpresa").AsInteger(), 2);
  EXPECT_EQ(Scalar("SELECT NomeFantasia FROM TGerEmpresa WHERE Codigo = 5").AsString(), "NOVA 2");
}

TEST_F(EmpresaTest, FiscalAddressTexts) {
  std::unique_ptr<TNFEndereco> novo = zyl::NewRecord<TNFEndereco>();
  TNFEndereco& endereco = *novo;
  // A new address answers "NAO INFORMADO" and the default city id before anything is set.
  EXPECT_EQ(endereco.GetEndereco(), "NAO INFORMADO");
  EXPECT_EQ(endereco.GetIdCidade(), TNFEndereco::kIdCidadePadrao);

  endereco.Limpar();
  // After Limpar, the getters report "CENTRO", "S/N" and 0 for the empty fields.
  EXPECT_EQ(endereco.GetBairro(), "CENTRO");
  EXPECT_EQ(endereco.GetNumero(), "S/N");
  EXPECT_EQ(endereco.iCEP(), 0);

  endereco.Endereco = "  RUA " + std::string(70, 'A') + "ÇÃO";
  endereco.Bairro = "JARDIM AMÉRICA";
  endereco.CEP = "78.005-370";
  // The result matches cutting at 60 characters before trimming: "  RUA " (6) plus 54 'A's make
  // 60, and then the two leading spaces are dropped.
  EXPECT_EQ(endereco.GetEndereco(), "RUA " + std::string(54, 'A'));
  EXPECT_EQ(endereco.GetBairro(), "JARDIM AMERICA");
  EXPECT_EQ(endereco.iCEP(), 78005370);
  endereco.SetTelefone("(65) 9 9988-7766");
  // The phone keeps only its digits, here 11 of them.
  EXPECT_EQ(endereco.GetTelefone(), "65999887766");

  // Without its own postcode the address reports its city's, as the city holds it.
  endereco.CEP = "";
  endereco.SetIdCidade(10);
  // GetCEP returns the city's stored 78000000 with the mask applied.
  EXPECT_EQ(endereco.GetCEP(), "78.000-000");

  std::unique_ptr<TNFEndereco> copia = zyl::NewRecord<TNFEndereco>();
  std::unique_ptr<TNFEndereco> semBairro = zyl::NewRecord<TNFEndereco>();
  semBairro->Bairro = "";
  // Assign from another TNFEndereco writes "CENTRO" into the empty Bairro field itself, unlike
  // Assign from a plain TEndereco below.
  copia->Assign(*semBairro);
  EXPECT_EQ(copia->Bairro, "CENTRO");

  try {
    // An unknown city id throws ERecordNotFound with the id in the message.
    endereco.SetIdCidade(77);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Cidade não localizada !!! (Id: 77)");
  }
}

TEST_F(EmpresaTest, AFiscalAddressTakesItsTerritoriesFromTheCitySetInAnyWay) {
  std::unique_ptr<TNFEndereco> endereco = zyl::NewRecord<TNFEndereco>();
  std::unique_ptr<TCidade> cuiaba = TCidade::LocalizarPorId(10);
  ASSERT_NE(cuiaba, nullptr);
  // AtribuirCidade takes a city object, and state, country and postcode follow from it.
  endereco->AtribuirCidade(*cuiaba);
  EXPECT_EQ(endereco->Municipio(), CriarTerritorio(5103403, "CUIABÁ"));
  EXPECT_EQ(endereco->Estado(), CriarTerritorio(51, "MATO GROSSO"));
  EXPECT_EQ(endereco->Pais(), CriarTerritorio(1058, "BRASIL"));
  EXPECT_EQ(endereco->GetCEP(), "78.000-000");

  std::unique_ptr<TNFEndereco> assumido = zyl::NewRecord<TNFEndereco>();
  // AssumirCidade takes the looked-up pointer itself and reaches the same territories.
  assumido->AssumirCidade(TCidade::LocalizarPorId(10));
  EXPECT_EQ(assumido->Municipio(), CriarTerritorio(5103403, "CUIABÁ"));
  EXPECT_EQ(assumido->Pais(), CriarTerritorio(1058, "BRASIL"));

  // From a plain address the stored district comes as it is; the city and its territories with it.
  std::unique_ptr<TEndereco> simples = TEndereco::CreateComTipo(TEndereco::kTipoPrincipal);
  simples->Bairro = "";
  simples->SetIdCidade(10);
  std::unique_ptr<TNFEndereco> copia = zyl::NewRecord<TNFEndereco>();
  copia->Assign(*simples);
  // Copied from a plain TEndereco, the field stays empty and only GetBairro reports "CENTRO".
  EXPECT_EQ(copia->Bairro, "");
  EXPECT_EQ(copia->GetBairro(), "CENTRO");
  EXPECT_EQ(copia->Estado(), CriarTerritorio(51, "MATO GROSSO"));
  // Read through the plain interface, the fiscal address still gives the document's texts.
  copia->Endereco = "RUA JOÃO";
  const IEndereco& lido = *copia;
  // GetEndereco through the IEndereco base still removes accents, so the fiscal rule holds for
  // callers using the plain interface.
  EXPECT_EQ(lido.GetEndereco(), "RUA JOAO");
}

TEST_F(EmpresaTest, TheCurrentCompanyTellsTheCatalogueItsRegime) {
  InserirEmpresa(1, "A", ", CRT, Endereco, Numero, Bairro, IdCidade, CEP, Telefone, Atividade, Tipo",
                 ", '3', 'AV. CPA', '12', 'CENTRO', 10, '78005370', '(65) 3322-1100', 4, 8");
  InserirEmpresa(2, "B", ", CRT", ", '1'");
  // The unique_ptr from ObterPorCodigo converts to the shared_ptr that SetEmpresaAtual takes.
  std::shared_ptr<TEmpresa> atual = TEmpresa::ObterPorCodigo(1);
  std::unique_ptr<TEmpresa> outra = TEmpresa::ObterPorCodigo(2);
  // From here on, DadosEmpresaAtual reports this company's values.
  SetEmpresaAtual(atual);
  EXPECT_EQ(DadosEmpresaAtual().CRT, TRegimeTributario::crtRegimeNormal);
  // What the orders read: the address as stored, its state, activity and kind.
  const TDadosEmpresaAtual dados = DadosEmpresaAtual();
  EXPECT_EQ(dados.Endereco.Endereco, "AV. CPA");
  EXPECT_EQ(dados.Endereco.Numero, "12");
  EXPECT_EQ(dados.Endereco.Bairro, "CENTRO");
  // The postcode comes back as stored and the phone as digits only.
  EXPECT_EQ(dados.Endereco.CEP, "78005370");
  EXPECT_EQ(dados.Endereco.Telefone, "6533221100");
  EXPECT_EQ(dados.Endereco.IdCidade, 10);
  EXPECT_EQ(dados.UF, "MT");
  EXPECT_EQ(dados.Atividade, 4);
  EXPECT_EQ(dados.Tipo, 8);

  // Saving another company leaves the current one's values; saving the current one renews them.
  outra->CRT = TRegimeTributario::crtMEI;
  // Saving a company that is not the current one leaves the reported CRT as it was.
  outra->Save();
  EXPECT_EQ(DadosEmpresaAtual().CRT, TRegimeTributario::crtRegimeNormal);
  atual->CRT = TRegimeTributario::crtSimplesExcessoReceita;
  // Saving the current company refreshes the values DadosEmpresaAtual reports.
  atual->Save();
  EXPECT_EQ(DadosEmpresaAtual().CRT, TRegimeTributario::crtSimplesExcessoReceita);

  SetEmpresaAtual(nullptr);
  // With no current company, DadosEmpresaAtual throws EDadosEmpresaAusentes instead of returning
  // defaults.
  EXPECT_THROW(DadosEmpresaAtual(), EDadosEmpresaAusentes);
}

}  // namespace
}  // namespace vexa
