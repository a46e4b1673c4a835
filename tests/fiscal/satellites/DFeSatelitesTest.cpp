/*
 * Tests the satellite records of an electronic fiscal document. These are the SPED accountant,
 * whose masked documents are stored as bare digits, and the SPED settings, split between their own
 * table and general parameters. They also cover the list of parties allowed to download the XML,
 * purchase references, rural properties numbered per company, and company codes that skip values
 * taken by concurrent inserts. A second fixture builds one demo database per suite and checks how
 * an issuer is filled from the current company or from a rural property. The IdUsuario checks show
 * the session user is 7.
 */
#include "fiscal/participants/DFeConfiguracoes.h"
#include "fiscal/participants/DFeParticipante.h"
#include "fiscal/participants/EmitenteNFe.h"
#include "fiscal/participants/ParametrosSPED.h"
#include "fiscal/participants/PropriedadeRural.h"
#include "fiscal/satellites/DFeAutorizaBaixarXML.h"
#include "tests/catalog/parties/CadastroFixture.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::TParametroEnum;

class DFeSatelitesTest : public test::CadastroTest {
protected:
  void SetUp() override {
    CadastroTest::SetUp();
    // Emptied before each test so new ids start at 1 and counts see only this test's rows.
    Limpar({"TSpdParametros", "TSpdContador", "TNFEAutorizaBaixarXML", "TNFEInfoCompra", "TEmpPropriedade",
            "TGerParametros", "TGerEmpresa"});
  }

  // Counts parameter rows by name, ignoring case; the name is pasted into the SQL text as given.
  static int ContarParametro(const std::string& nome) {
    return Contar("TGerParametros", "UPPER(Parametro) = '" + nome + "'");
  }
};

// ---- accountant and SPED settings ----------------------------------------------------------------------------

TEST_F(DFeSatelitesTest, AccountantReadMaskedSavedAsDigits) {
  // A row under id 0 shows that loading accountant 0 reads nothing.
  Exec("INSERT INTO TSpdContador (IdContador, Nome) VALUES (0, 'NINGUEM')");
  // The row stores documents as bare digits and flags as S/N. Loading masks CPF, CNPJ and CEP and
  // turns the flags into bools. Saving strips the masks again.
  Exec(
      "INSERT INTO TSpdContador (IdContador, Nome, CPF, CNPJ, CRC, CEP, IdCidade, CPFBaixaXML, CnpjBaixaXML) "
      "VALUES (5, 'CONTABIL', '12345678909', '11444777000161', 'MT-1234', '78005370', 10, 'S', 'N')");
  std::unique_ptr<TContador> contador = zyl::NewRecord<TContador>();
  // Id 0 loads nothing, despite the row above, and the record stays new.
  contador->Load(0);
  EXPECT_EQ(contador->Nome, "");
  EXPECT_EQ(contador->State, zyl::TActiveRecord::StateNew);

  contador->Load(5);
  EXPECT_EQ(contador->Nome, "CONTABIL");
  EXPECT_EQ(contador->CPF, "123.456.789-09");
  EXPECT_EQ(contador->CNPJ, "11.444.777/0001-61");
  EXPECT_EQ(contador->Endereco().CEP, "78.005-370");
  EXPECT_TRUE(contador->CPFBaixaXML);
  EXPECT_FALSE(contador->CnpjBaixaXML);
  contador->CRC = "MT-9999";
  contador->Save();
  // Masks are removed on the way back; only CRC changed.
  EXPECT_EQ(Coluna("SELECT CPF || '|' || CNPJ || '|' || CEP || '|' || CRC FROM TSpdContador WHERE IdContador = 5"),
            std::vector<std::string>{"12345678909|11444777000161|78005370|MT-9999"});

  // A new one takes the next id and the session's user.
  std::unique_ptr<TContador> novo = zyl::NewRecord<TContador>();
  novo->Nome = "NOVO";
  novo->CPF = "529.982.247-25";
  novo->Save();
  // Gets the id after the highest stored one, 5.
  EXPECT_EQ(novo->IdContador, 6);
  // CPFBaixaXML was never set on the new record and is written as N.
  EXPECT_EQ(Coluna("SELECT CPF || '|' || IdUsuario || '|' || CPFBaixaXML FROM TSpdContador WHERE IdContador = 6"),
            std::vector<std::string>{"52998224725|7|N"});
}

TEST_F(DFeSatelitesTest, SpedSettingsInsertForANewCompanyAndWriteOnlyTheirParameters) {
  // Company 1 has no settings row yet, so the record is new and Save inserts one.
  std::unique_ptr<TParametrosSPED> sped = zyl::NewRecord<TParametrosSPED>(1, zyl::ParametrosSessao());
  EXPECT_EQ(sped->State, zyl::TActiveRecord::StateNew);
  sped->Perfil = "A";
  sped->Inicio = zyl::EncodeDate(2025, 1, 1);
  sped->IdContador = 5;
  sped->MovimentoCartaoAuto = true;
  // The trailing space is not kept, as the stored 000 below shows.
  sped->Entrada.Codigos[0].CST = "000 ";
  sped->Entrada.Codigos[4].CST = "49";
  sped->Entrada.GerarBaseIcmsNormal = true;
  sped->Saida.Codigos[1] = TCodigosTrib{"5405", "060"};
  sped->Saida.CSTUtilizar = 2;
  sped->GeraEntradas = true;
  sped->CaminhoDoArquivo = "/srv/sped";
  // Another parameter changed in the same set is not the SPED settings' to write.
  Parametro(TParametroEnum::DFeAutorizacaoDownload, std::string("11222333000181"));
  sped->Save();

  // Entrada slot 0 lands in CST_IcmsNormal, slot 4 in CST_IPI and Saida slot 1 in the Cupom_FF
  // columns; bools are stored as S.
  EXPECT_EQ(Coluna("SELECT Perfil || '|' || IdContador || '|' || MovimentoCartaoAuto || '|' || CST_IcmsNormal || '|' "
                   "|| CST_IPI || '|' || GerarBaseIcmsNormal || '|' || Cupom_FF_CFOP || '|' || Cupom_FF_CST || '|' || "
                   "Saida_CSTUtilizar FROM TSpdParametros WHERE Empresa = 1"),
            std::vector<std::string>{"A|5|S|000|49|S|5405|060|2"});
  // GeraEntradas and CaminhoDoArquivo are saved as general parameters, not in TSpdParametros.
  EXPECT_EQ(ContarParametro("SPEDGERAENTRADAS"), 1);
  EXPECT_EQ(ContarParametro("SPEDCAMINHODOARQUIVO"), 1);
  EXPECT_EQ(ContarParametro("DFEAUTORIZACAODOWNLOAD"), 0);

  // A fresh parameter set for company 1 and user 7, so the values read back come from the
  // database, not from the session's set.
  std::unique_ptr<TParametrosSPED> lido = zyl::NewRecord<TParametrosSPED>(1, std::make_shared<zyl::TParametros>(1, 7));
  EXPECT_EQ(lido->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(lido->Inicio, zyl::EncodeDate(2025, 1, 1));
  EXPECT_EQ(lido->Saida.Codigos[1].CFOP, "5405");
  EXPECT_TRUE(lido->Entrada.GerarBaseIcmsNormal);
  EXPECT_TRUE(lido->GeraEntradas);
  EXPECT_EQ(lido->CaminhoDoArquivo, "/srv/sped");
  lido->Perfil = "B";
  // Saving a persisted record updates the single row instead of adding one.
  lido->Save();
  EXPECT_EQ(Coluna("SELECT Perfil FROM TSpdParametros"), std::vector<std::string>{"B"});
}

// ---- download authorisations ---------------------------------------------------------------------------------

TEST_F(DFeSatelitesTest, AuthorisationsFromTheAccountantAndParameter400) {
  Exec(
      "INSERT INTO TSpdContador (IdContador, Nome, CPF, CNPJ, CPFBaixaXML, CnpjBaixaXML) "
      "VALUES (5, 'CONTABIL', '12345678909', '11444777000161', 'S', 'N')");
  // Company 1's settings point at accountant 5, whose flags authorise the CPF but not the CNPJ.
  Exec("INSERT INTO TSpdParametros (Empresa, IdContador) VALUES (1, 5)");
  // A valid CNPJ, an invalid one and the first again.
  Parametro(TParametroEnum::DFeAutorizacaoDownload,
            std::string("11222333000181\r\n12345678000100\n11.222.333/0001-81"));

  // Built with defaults: first the accountant's flagged documents, then each valid CNPJ from the
  // parameter. Either line-break style splits the entries, masks are dropped and repeats are
  // dropped, so the invalid second entry and the masked third one add nothing.
  TDFeAutorizaBaixarXML autorizados;
  const std::vector<std::string> padroes{"12345678909", "11222333000181"};
  EXPECT_EQ(autorizados.Itens(), padroes);
  EXPECT_TRUE(autorizados.Contem("11222333000181"));
  EXPECT_FALSE(autorizados.Contem("11444777000161"));  // its flag is off

  // Added masked, stored as digits, as the query below shows.
  autorizados.Adicionar("529.982.247-25");
  // Writes the whole list under document 100, one row per entry.
  autorizados.Gravar(100);
  EXPECT_EQ(Coluna("SELECT CPFCNPJ FROM TNFEAutorizaBaixarXML WHERE Empresa = 1 AND IdNota = 100 ORDER BY CPFCNPJ"),
            (std::vector<std::string>{"11222333000181", "12345678909", "52998224725"}));

  TDFeAutorizaBaixarXML lido;
  lido.Carregar(100);
  EXPECT_EQ(lido.Itens().size(), 3u);
  EXPECT_TRUE(lido.Contem("52998224725"));
  std::vector<std::string> autXML{"antigo"};
  // The target's old content is replaced, not appended to.
  lido.MontarAutXML(autXML);
  EXPECT_EQ(autXML, lido.Itens());

  // A document without rows gets the defaults.
  lido.Carregar(101);
  // With no rows for 101 the list falls back to the same defaults a new list gets, while IdNota
  // still becomes 101.
  EXPECT_EQ(lido.Itens(), padroes);
  EXPECT_EQ(lido.IdNota, 101);
}

// ---- purchase references -------------------------------------------------------------------------------------

TEST_F(DFeSatelitesTest, PurchaseReferencesAllZeroDeleteTheStoredRow) {
  // With every field zero, saving writes no row.
  std::unique_ptr<TDFeInfoCompra> compra = zyl::NewRecord<TDFeInfoCompra>();
  compra->Gravar(300);
  EXPECT_EQ(Contar("TNFEInfoCompra"), 0);

  compra->PedidoCompra = 15;
  compra->Contrato = 2025;
  // The second and third saves of document 300 update one row, which takes company 1 from the
  // session.
  compra->Gravar(300);
  compra->NotaEmpenho = 77;
  compra->Gravar(300);
  EXPECT_EQ(
      Coluna("SELECT Empresa || '|' || PedidoCompra || '|' || Contrato || '|' || NotaEmpenho FROM TNFEInfoCompra"),
      std::vector<std::string>{"1|15|2025|77"});

  std::unique_ptr<TDFeInfoCompra> lida = zyl::NewRecord<TDFeInfoCompra>();
  lida->Carregar(300);
  std::unique_ptr<TDFeInfoCompra> copia = zyl::NewRecord<TDFeInfoCompra>();
  // Assign copies the three reference numbers from the record that was read back.
  copia->Assign(*lida);
  EXPECT_EQ(copia->PedidoCompra, 15);
  EXPECT_EQ(copia->NotaEmpenho, 77);
  EXPECT_EQ(copia->Contrato, 2025);

  // Cleared: the earlier row must not come back on the next load.
  copia->PedidoCompra = copia->NotaEmpenho = copia->Contrato = 0;
  // Saving with every field zero deletes the stored row instead of writing zeros, so a later
  // Carregar(300) finds nothing.
  copia->Gravar(300);
  EXPECT_EQ(Contar("TNFEInfoCompra"), 0);
}

// ---- rural properties ----------------------------------------------------------------------------------------

TEST_F(DFeSatelitesTest, PropertiesNumberedPerCompanyWithSeriesFrom920) {
  std::unique_ptr<TPropriedadeRural> primeira = zyl::NewRecord<TPropriedadeRural>();
  primeira->Nome = "SÍTIO BOA ESPERANÇA";
  primeira->IEstadual = "13.123.456-7";
  primeira->Endereco().Endereco = "ESTRADA DO SITIO";
  primeira->Endereco().SetIdCidade(kCuiaba);
  primeira->Endereco().SetTelefone("(65) 9 9988-7766");
  // Each property of company 1 takes the next id, and its NF-e series is 919 plus that id: id 1
  // gets 920 and id 2 gets 921.
  primeira->Save();
  std::unique_ptr<TPropriedadeRural> segunda = zyl::NewRecord<TPropriedadeRural>();
  segunda->Nome = "FAZENDA RIO CLARO";
  segunda->Save();
  EXPECT_EQ(primeira->IdPropriedade, 1);
  EXPECT_EQ(primeira->SerieNFe, 920);
  EXPECT_EQ(segunda->IdPropriedade, 2);
  EXPECT_EQ(segunda->SerieNFe, 921);
  // Active by default and stamped with the session user, 7.
  EXPECT_EQ(Coluna("SELECT Ativo || '|' || IdUsuario || '|' || SerieNFe FROM TEmpPropriedade WHERE IdPropriedade = 1"),
            std::vector<std::string>{"S|7|920"});

  std::unique_ptr<TPropriedadeRural> lida = zyl::NewRecord<TPropriedadeRural>();
  lida->Load(1);
  EXPECT_EQ(lida->Nome, "SÍTIO BOA ESPERANÇA");
  EXPECT_EQ(lida->Endereco().GetIdCidade(), kCuiaba);
  // A phone typed with a mask is stored and read back as digits only.
  EXPECT_EQ(lida->Endereco().Telefone, "65999887766");
  lida->Ativo = false;
  lida->Endereco().Numero = "KM 12";
  // Save updates both the property and its address row, as the join below checks.
  lida->Save();
  EXPECT_EQ(Coluna("SELECT p.Ativo || '|' || e.Numero FROM TEmpPropriedade p JOIN TEmpPropriedadeEndereco e "
                   "ON e.Empresa = p.Empresa AND e.IdPropriedade = p.IdPropriedade WHERE p.IdPropriedade = 1"),
            std::vector<std::string>{"N|KM 12"});

  // Another program took the next id meanwhile: the save moves past it.
  {
    // Inserts id 3 from another connection while this block runs, so the id this session would
    // pick is already taken.
    mardo::test::TInsercaoConcorrente outro(
        Path(), "INSERT INTO TEmpPropriedade (Empresa, IdPropriedade, Nome) VALUES (1, 3, 'OUTRO PROGRAMA')");
    std::unique_ptr<TPropriedadeRural> terceira = zyl::NewRecord<TPropriedadeRural>();
    terceira->Save();
    // The id moves past the concurrent 3 to 4, and the series follows: 919 + 4 = 923.
    EXPECT_EQ(terceira->IdPropriedade, 4);
    EXPECT_EQ(terceira->SerieNFe, 923);
  }

  // Deleted with its address.
  lida->State = zyl::TActiveRecord::StateDeleted;
  // Saving a record in deleted state removes both the property and its address.
  lida->Save();
  EXPECT_EQ(Contar("TEmpPropriedade", "IdPropriedade = 1"), 0);
  EXPECT_EQ(Contar("TEmpPropriedadeEndereco", "IdPropriedade = 1"), 0);
}

TEST_F(DFeSatelitesTest, ACompanyWithoutCodeMovesPastOneTakenMeanwhile) {
  Exec("INSERT INTO TGerEmpresa (Codigo, RazaoSocial) VALUES (1, 'PRIMEIRA')");
  // Another connection takes code 2 while the new company is being saved.
  mardo::test::TInsercaoConcorrente outro(Path(),
                                          "INSERT INTO TGerEmpresa (Codigo, RazaoSocial) VALUES (2, 'OUTRO PROGRAMA')");
  std::unique_ptr<TEmpresa> nova = zyl::NewRecord<TEmpresa>();
  nova->RazaoSocial = "NOVA";
  nova->Save();
  // Ends the concurrent insert so its row is visible to the query below.
  outro.Terminar();
  // Code 1 existed and 2 was taken meanwhile, so the new company gets 3.
  EXPECT_EQ(nova->Codigo, 3);
  EXPECT_EQ(Coluna("SELECT RazaoSocial FROM TGerEmpresa ORDER BY Codigo"),
            (std::vector<std::string>{"PRIMEIRA", "OUTRO PROGRAMA", "NOVA"}));
}

// ---- on the demo restaurant ----------------------------------------------------------------------------------

class EmitenteDemoTest : public testing::Test {
public:
  // One fresh demo database per suite, built once and shared by all its tests; each test's SetUp
  // only installs session, parameters and current company.
  static void SetUpTestSuite() {
    db_ = std::make_unique<mardo::test::TThreadDatabase>(mardo::test::FreshDatabase(mardo::test::DemoScript()));
  }
  static void TearDownTestSuite() { db_.reset(); }

protected:
  void SetUp() override {
    zyl::SetSessaoAtiva(std::make_shared<mardo::test::TSessaoTeste>());
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7));
    SetEmpresaAtual(TEmpresa::ObterPorCodigo(1));
  }
  // Cleared in the reverse order of SetUp so no test leaves a session, parameter set or company
  // behind for the next.
  void TearDown() override {
    SetEmpresaAtual(nullptr);
    zyl::SetParametrosSessao(nullptr);
    zyl::SetSessaoAtiva(nullptr);
  }

private:
  static inline std::unique_ptr<mardo::test::TThreadDatabase> db_;
};

TEST_F(EmitenteDemoTest, AnIssuerFromTheCurrentCompanyCarriesItsCitysCode) {
  // Company 1, document model 65.
  TDFeConfiguracoes configuracao(1, 65);
  TDFeEmitente& emitente = configuracao.Emitente();
  emitente.AtribuirEmitente(*EmpresaAtual());
  EXPECT_EQ(emitente.CnpjCpf(), "12345678000195");
  EXPECT_EQ(emitente.IE(), "123456789110");
  EXPECT_EQ(emitente.Nome(), "Cantina Bella");
  // The issuer's address gives the city's code, taken from the company's city.
  EXPECT_EQ(emitente.GetEndereco().GetCodigoMunicipio(), 3550308);
  EXPECT_EQ(emitente.Endereco().CEP, "01001000");
  EXPECT_EQ(emitente.Endereco().Estado(), CriarTerritorio(35, "São Paulo"));
  EXPECT_TRUE(emitente.Validar()) << emitente.Erros.Text();

  nfe::TEmit emit;
  // Fills the NF-e issuer group; xNome there holds the company's longer full name, not the Nome
  // above.
  PreencherEmitenteNFe(emitente, emit);
  EXPECT_EQ(emit.xNome, "Cantina Bella Restaurante Ltda");
  EXPECT_EQ(emit.enderEmit.xMun, "São Paulo");
  // The CEP goes into the group as a number, so the leading zero of 01001000 is lost.
  EXPECT_EQ(emit.enderEmit.CEP, 1001000);
  EXPECT_EQ(emit.enderEmit.fone, "1133334444");
}

TEST_F(EmitenteDemoTest, ARuralPropertyIssuesUnderItsNameAndIEWithTheCompanysCnpj) {
  std::unique_ptr<TPropriedadeRural> propriedade = zyl::NewRecord<TPropriedadeRural>();
  propriedade->Nome = "SITIO BOA ESPERANCA";
  propriedade->IEstadual = "110.042.490.114";
  propriedade->Endereco().Endereco = "ESTRADA MUNICIPAL";
  propriedade->Endereco().SetIdCidade(3998);
  // A property with no document of its own reports the current company's CNPJ and tax regime.
  EXPECT_EQ(propriedade->GetCpfCnpj(), "12345678000195");
  EXPECT_EQ(propriedade->GetCRT(), TRegimeTributario::crtSimplesNacional);

  TDFeConfiguracoes configuracao(1, 55);
  TDFeEmitente& emitente = configuracao.Emitente();
  emitente.AtribuirEmitente(*propriedade);
  nfe::TEmit emit;
  PreencherEmitenteNFe(emitente, emit);
  EXPECT_EQ(emit.xNome, "SITIO BOA ESPERANCA");
  // The IE mask is removed in the group.
  EXPECT_EQ(emit.IE, "110042490114");
  EXPECT_EQ(emit.CNPJCPF, "12345678000195");
  EXPECT_EQ(emit.enderEmit.xLgr, "ESTRADA MUNICIPAL");
}

}  // namespace
}  // namespace vexa
