/*
 * Tests the parameter system at three levels: the fixed definition table, TParametro parsing and
 * change tracking without a database, and TParametros loading and saving rows of TGerParametros in
 * a fresh test database. Each database test first cuts the table down to the two release rows, so
 * new ids start at 3. Outro and Linhas each use an attachment of their own, acting as another
 * program and reading rows back. The tests check three things: the most specific scope row wins,
 * saving touches only the row of the parameter's own scope, and a concurrent insert of the same id
 * is survived by taking the next one. The last tests reload the set on a posted database event and
 * read from several threads while the set reloads.
 */
#include "foundation/data/Parametros.h"

#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "foundation/util/Strings.h"
#include "tests/support/Pump.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

using mardo::test::PumpUntil;
using namespace std::chrono_literals;
using zyl::TParametroEnum;
using zyl::TParametros;
using zyl::Variant;

// The workstation name used for every set. Rows saved with a workstation scope carry it in the
// Estacao column.
const char* const kEstacao = "CAIXA-01-joao";

// ---- the definition table -------------------------------------------------------------------------------

TEST(ParametrosDefinicao, HoldsEveryNumberOnceWithItsDefinition) {
  const auto defs = zyl::DefinicoesParametros();
  // 715 definitions, indexed by TParametroEnum value, which every defs[static_cast<size_t>(...)]
  // lookup below relies on.
  ASSERT_EQ(defs.size(), 715u);
  std::set<std::string> names;
  for (const auto& d : defs) {
    // Names must be unique regardless of case.
    EXPECT_TRUE(names.insert(zyl::UpperCase(d.Nome)).second) << d.Nome;
    // Every default must be of a supported kind; otherwise TipoDoPadrao throws, as the next test
    // shows.
    EXPECT_NO_THROW(zyl::TipoDoPadrao(d.Padrao.Valor())) << d.Nome;
  }

  struct Case {
    TParametroEnum numero;
    const char* nome;
    zyl::TTipoParametro tipo;
    // A bit mask of kEmpresa, kEstacao and kUsuario, or kGlobal.
    uint8_t escopo;
    std::string padrao;
    const char* descricao;
  };
  using T = zyl::TTipoParametro;
  const Case cases[] = {
      {TParametroEnum::GerCaixaPadrao, "GERCAIXAPADRAO", T::Integer, zyl::kEmpresa, "1", ""},
      {TParametroEnum::VdaVendedorPadrao, "VDAVENDEDORPADRAO", T::Integer,
       zyl::kEmpresa | zyl::kEstacao | zyl::kUsuario, "0", "Vendedor padrão utilizado nas Vendas"},
      {TParametroEnum::VdaChequeVistaLibComissao, "VDACHEQUEVISTALIBCOMISSAO", T::Boolean, zyl::kEmpresa, "1",
       "Liberar a comissão no ato da venda para esta modalidade de pagamento\r\nObs: So terá validade para as "
       "proximas vendas"},
      {TParametroEnum::RegRegistradoraPadrao, "REGREGISTRADORAPADRAO", T::Integer, zyl::kEmpresa | zyl::kEstacao, "1",
       "Código da registradora padrão do sistema"},
      {TParametroEnum::NfeAmbiente, "NFEAMBIENTE", T::Text, zyl::kEmpresa, "2", "Tipo de ambiente"},
      {TParametroEnum::NFCeModeloImpressao, "NFCEMODELOIMPRESSAO", T::Integer, zyl::kGlobal, "1",
       "Modelo de impressão da NFC-e"},
      {TParametroEnum::TriImpostosPrecoVendaIsento, "TRIIMPOSTOSPRECOVENDAISENTO", T::Decimal, zyl::kEmpresa, "0",
       "Percentual de carga tributária para produtos isentos, usado na nota de entrada."},
      {TParametroEnum::SistemaTransmissaoWhatsappPU, "SISTEMATRANSMISSAOWHATSAPPPU", T::Integer, zyl::kUsuario, "0",
       ""},
      {TParametroEnum::MardoMobileEmiteNFCePix, "MARDOMOBILEEMITENFCEPIX", T::Boolean, zyl::kEmpresa, "1",
       "Emite NFC-e automaticamente para recebimento em Pix pelo Mardo Mobile"},
  };
  TParametros parametros(1, 7, kEstacao);
  for (const Case& c : cases) {
    const auto& d = defs[static_cast<size_t>(c.numero)];
    zyl::TParametro p(d, 1, 7, kEstacao);
    EXPECT_EQ(p.Nome(), c.nome);
    EXPECT_EQ(p.Tipo(), c.tipo) << c.nome;
    EXPECT_EQ(p.Escopo(), c.escopo) << c.nome;
    EXPECT_EQ(zyl::TextoParametro(p.Padrao()), c.padrao) << c.nome;
    EXPECT_EQ(p.Descricao(), c.descricao) << c.nome;
    // A parameter keeps the workstation only with the station bit and user 7 only with the user
    // bit. Otherwise they are empty and 0.
    EXPECT_EQ(p.Estacao(), c.escopo & zyl::kEstacao ? kEstacao : "") << c.nome;
    EXPECT_EQ(p.IdUsuario(), c.escopo & zyl::kUsuario ? 7 : 0) << c.nome;
  }
  // The contingency time defaults to the moment of definition, which makes it a text.
  EXPECT_EQ(zyl::TParametro(defs[392], 1, 7, kEstacao).Tipo(), T::Text);
  // Password entries are flagged Secreto. An ordinary field such as the certificate serial is not.
  EXPECT_TRUE(defs[static_cast<size_t>(TParametroEnum::DFeCertificadoSenha)].Secreto);
  EXPECT_TRUE(defs[static_cast<size_t>(TParametroEnum::PayGoSenhaTecnica)].Secreto);
  EXPECT_FALSE(defs[static_cast<size_t>(TParametroEnum::DFeCertificadoSerie)].Secreto);
}

TEST(ParametrosDefinicao, ADefaultOfAnotherKindIsRefused) {
  try {
    // Null maps to no parameter type, so it is refused with the message checked below.
    zyl::TipoDoPadrao(Variant::Null());
    FAIL();
  } catch (const zyl::ETipoParametroNaoSuportado& e) {
    EXPECT_STREQ(e.what(), "Tipo de parâmetro não suportado!");
  }
}

TEST(ParametrosDefinicao, LoadStatementOfOneParameter) {
  // Values are inlined, with the quote in the station doubled. The ORDER BY scores user 4 +
  // station 2 + company 1, so rows run from least to most specific and the last one wins. For
  // example, a company-and-station row (3) sorts after a company-only row (1). Equal scores fall
  // back to IdParametro order.
  EXPECT_EQ(zyl::SqlCarregarParametro("REGREGISTRADORAPADRAO", 1, 7, "CAIXA-01-d'avila"),
            "SELECT IdParametro, Valor FROM TGerParametros WHERE Parametro = 'REGREGISTRADORAPADRAO' AND "
            "(Empresa = 1 OR Empresa IS NULL) AND (IdUsuario = 7 OR IdUsuario IS NULL) AND "
            "(Estacao = 'CAIXA-01-d''avila' OR Estacao IS NULL) ORDER BY IIF(IdUsuario IS NULL, 0, 4) + "
            "IIF(Estacao IS NULL, 0, 2) + IIF(Empresa IS NULL, 0, 1), IdParametro");
}

// ---- values without the database ------------------------------------------------------------------------

zyl::TParametro Novo(TParametroEnum numero) {
  // Company 1, user 7, the test workstation. It is built straight from the table, with no
  // database.
  return zyl::TParametro(zyl::DefinicoesParametros()[static_cast<size_t>(numero)], 1, 7, kEstacao);
}

TEST(Parametro, DecimalTextsReadWithACommaAndPointsAsThousands) {
  struct Case {
    const char* texto;
    double valor;
  };
  // The comma is the decimal mark and points group thousands, so "1.234,56" reads as 1234.56.
  // Surrounding spaces are ignored, and unreadable or empty text gives 0.
  for (const Case& c : {Case{"1.234,56", 1234.56}, Case{"0,5", 0.5}, Case{"12", 12}, Case{" -3,25 ", -3.25},
                        Case{"abc", 0}, Case{"", 0}}) {
    zyl::TParametro p = Novo(TParametroEnum::TriImpostosPrecoVendaIsento);
    p.SetValor(c.texto);
    EXPECT_DOUBLE_EQ(p.AsFloat(), c.valor) << c.texto;
  }
  zyl::TParametro p = Novo(TParametroEnum::TriImpostosPrecoVendaIsento);
  // A Currency value reads back with a comma: 2.5 becomes "2,5".
  p.SetValor(zyl::Currency::FromDouble(2.5));
  EXPECT_DOUBLE_EQ(p.AsFloat(), 2.5);
  EXPECT_EQ(p.AsString(), "2,5");
}

TEST(Parametro, ReadersOfEachType) {
  zyl::TParametro inteiro = Novo(TParametroEnum::RegRegistradoraPadrao);
  inteiro.SetValor("12");
  EXPECT_EQ(inteiro.AsInteger(), 12);
  // 12 reads as true. Text that is not a number reads as 0 and as false.
  EXPECT_TRUE(inteiro.AsBoolean());
  inteiro.SetValor("x");
  EXPECT_EQ(inteiro.AsInteger(), 0);
  EXPECT_FALSE(inteiro.AsBoolean());

  zyl::TParametro logico = Novo(TParametroEnum::DFeEmiteNFCe);  // default true
  EXPECT_TRUE(logico.AsBoolean());
  EXPECT_EQ(logico.AsString(), "1");
  logico.SetValor("0");
  EXPECT_FALSE(logico.AsBoolean());
  // "S" also reads as true.
  logico.SetValor("S");
  EXPECT_TRUE(logico.AsBoolean());

  zyl::TParametro texto = Novo(TParametroEnum::EcfCupomImpressoraPorta);
  texto.SetValor("COM3");
  EXPECT_EQ(texto.AsString(), "COM3");
  texto.SetValor("");
  EXPECT_EQ(texto.AsString(), "LPT1") << "an empty text reads as the default";
}

TEST(Parametro, SetValorMarksOnlyRealChanges) {
  zyl::TParametro p = Novo(TParametroEnum::RegRegistradoraPadrao);
  p.SetValor("1");
  EXPECT_FALSE(p.Modificado()) << "the text it already has";
  // A value that differs from the stored text marks the change.
  p.SetValor(5);
  EXPECT_TRUE(p.Modificado());
  EXPECT_EQ(p.AsInteger(), 5);

  zyl::TParametro vazio = Novo(TParametroEnum::RegRegistradoraPadrao);
  vazio.SetValor(7);
  // 7 became the empty text, which is a change, so Modificado stays set.
  vazio.SetValor("");
  EXPECT_EQ(vazio.AsInteger(), 1) << "an integer given the empty text takes its default";
  EXPECT_TRUE(vazio.Modificado());

  zyl::TParametro nulo = Novo(TParametroEnum::RegRegistradoraPadrao);
  nulo.SetValor(Variant::Null());
  EXPECT_EQ(nulo.AsInteger(), 0);
  EXPECT_FALSE(nulo.Modificado()) << "Null empties the value without marking it";
}

// ---- the database ---------------------------------------------------------------------------------------

class ParametrosTest : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = mardo::test::FreshDatabase();
    // A fresh database per test keeps rows and ids from leaking between tests.
    db_ = std::make_unique<mardo::test::TThreadDatabase>(path_);
    // Only the release rows, ids 1 and 2: the ids the tests expect follow from them.
    Outro({"DELETE FROM TGerParametros WHERE Parametro NOT IN ('GERIDSCRIPTRELEASE', 'GERVERSAODORELEASE')"});
    // The next id is one past the highest remaining, 2 + 1.
    ASSERT_EQ(zyl::ProximoIdParametro(), 3);
  }

  // Runs statements on an attachment of its own (another program), committed.
  void Outro(const std::vector<std::string>& statements) {
    // A new attachment per call, committed at once, so the code under test sees the rows as
    // another program's committed data.
    auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
    auto tra = att->StartTransaction();
    for (const std::string& sql : statements) att->Execute(*tra, sql);
    tra->Commit();
  }
  // "Id:Valor:Empresa:IdUsuario:Estacao" of every row of the name, by id.
  std::vector<std::string> Linhas(const std::string& nome) {
    auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
    auto tra = att->StartTransaction();
    // COALESCE writes "-" for a null scope column and "<null>" for a null value, giving strings
    // such as "50:5:-:-:-".
    auto stmt = att->Prepare(*tra,
                             "SELECT IdParametro || ':' || COALESCE(Valor, '<null>') || ':' || COALESCE(Empresa, '-') "
                             "|| ':' || COALESCE(IdUsuario, '-') || ':' || COALESCE(Estacao, '-') FROM TGerParametros "
                             "WHERE Parametro = ? ORDER BY IdParametro");
    stmt->Bind(0, nome);
    auto rs = stmt->Open(*tra);
    std::vector<std::string> rows;
    while (rs->Next()) rows.push_back(std::get<std::string>(rs->Get(0)));
    return rows;
  }

  std::string path_;
  std::unique_ptr<mardo::test::TThreadDatabase> db_;
};

TEST_F(ParametrosTest, WithoutARowTheDefaultIsReadAndNothingIsQueriedBeforeUse) {
  TParametros parametros(1, 7, kEstacao);
  auto p = parametros.GetParametro(TParametroEnum::RegRegistradoraPadrao);
  // With no row, the default is used at once: the parameter counts as loaded and IdRegistro stays
  // 0.
  EXPECT_TRUE(p->Carregado());
  EXPECT_EQ(p->AsInteger(), 1);
  EXPECT_EQ(p->IdRegistro(), 0);
  EXPECT_EQ(parametros.GetParametro(TParametroEnum::EcfCupomImpressoraPorta)->AsString(), "LPT1");
  // 715 is one past the last definition, so the index is refused.
  EXPECT_THROW(parametros.GetParametro(size_t{715}), zyl::EParametroInvalido);
}

TEST_F(ParametrosTest, TheMostSpecificRowWinsWhateverTheIds) {
  // Ids in the reverse of the scope order, so the database's own order would pick the wrong one.
  Outro(
      {"INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa, Estacao) "
       "VALUES (100, 'REGREGISTRADORAPADRAO', '4', 1, 'CAIXA-01-joao')",
       "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) "
       "VALUES (101, 'REGREGISTRADORAPADRAO', '3', 1)",
       "INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (102, 'REGREGISTRADORAPADRAO', '2')",
       "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) "
       "VALUES (103, 'REGREGISTRADORAPADRAO', '9', 2)"});
  struct Case {
    int32_t empresa;
    const char* estacao;
    int32_t valor, id;
  };
  // Company 1 with this station matches row 100 (score 3). Another station matches rows 101 (1)
  // and 102 (0), and 101 wins. Company 3 matches only the shared row 102, since 103 belongs to
  // company 2.
  for (const Case& c : {Case{1, kEstacao, 4, 100}, Case{1, "OUTRA-maria", 3, 101}, Case{3, kEstacao, 2, 102}}) {
    TParametros parametros(c.empresa, 7, c.estacao);
    auto p = parametros.GetParametro(TParametroEnum::RegRegistradoraPadrao);
    EXPECT_EQ(p->AsInteger(), c.valor) << c.empresa << " " << c.estacao;
    EXPECT_EQ(p->IdRegistro(), c.id);
    EXPECT_FALSE(p->Modificado());
  }
}

TEST_F(ParametrosTest, SavingWritesTheRowOfItsOwnScopeOnly) {
  Outro({"INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (50, 'REGREGISTRADORAPADRAO', '5')"});
  TParametros parametros(1, 7, kEstacao);
  auto p = parametros.GetParametro(TParametroEnum::RegRegistradoraPadrao);
  ASSERT_EQ(p->AsInteger(), 5);
  p->SetValor(8);
  // The scope here is company and station. Saving therefore inserts a new row with those columns
  // and id 51 (50 + 1), and the shared row is left as it was.
  p->Gravar();
  EXPECT_FALSE(p->Modificado());
  EXPECT_EQ(Linhas("REGREGISTRADORAPADRAO"), (std::vector<std::string>{"50:5:-:-:-", "51:8:1:-:CAIXA-01-joao"}))
      << "the shared row stays shared";
  EXPECT_EQ(p->IdRegistro(), 51);

  p->SetValor(9);
  // The parameter now has its own row, so saving updates that row in place.
  p->Gravar();
  EXPECT_EQ(Linhas("REGREGISTRADORAPADRAO"), (std::vector<std::string>{"50:5:-:-:-", "51:9:1:-:CAIXA-01-joao"}));

  // Back at the default: the shared row would apply again, so the own row keeps the default.
  p->SetValor(1);
  p->Gravar();
  EXPECT_EQ(Linhas("REGREGISTRADORAPADRAO"), (std::vector<std::string>{"50:5:-:-:-", "51:1:1:-:CAIXA-01-joao"}));
  // Reloading shows that the own row, holding the default, outranks the shared 5.
  parametros.Recarregar();
  EXPECT_EQ(parametros.GetParametro(TParametroEnum::RegRegistradoraPadrao)->AsInteger(), 1);
}

TEST_F(ParametrosTest, SavingAtTheDefaultDeletesTheRow) {
  Outro({"INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (60, 'DFEEMITENFCE', '0', 1)",
         "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (61, 'DFEEMITENFCE', '1', 2)"});
  TParametros parametros(1, 7, kEstacao);
  auto p = parametros.GetParametro(TParametroEnum::DFeEmiteNFCe);
  ASSERT_FALSE(p->AsBoolean());
  p->SetValor(true);
  // true is this parameter's default. Unlike the earlier case, deleting the company-1 row leaves
  // no broader matching row (61 is company 2's), so the row is removed and IdRegistro goes back to
  // 0.
  p->Gravar();
  EXPECT_EQ(Linhas("DFEEMITENFCE"), (std::vector<std::string>{"61:1:2:-:-"})) << "the other company's row stays";
  EXPECT_FALSE(p->Modificado());
  EXPECT_EQ(p->IdRegistro(), 0);
}

TEST_F(ParametrosTest, SavingADefaultWithoutARowWritesIt) {
  TParametros parametros(1, 7, kEstacao);
  auto p = parametros.GetParametro(TParametroEnum::VdaVendedorPadrao);  // company, workstation and user
  p->SetValor(3);
  // Back at the default but still marked as modified, so saving writes a row even though none
  // existed.
  p->SetValor(0);
  ASSERT_TRUE(p->Modificado());
  p->Gravar();
  // Id 3 from the reset table. All three scope columns are filled because the parameter is scoped
  // by company, station and user.
  EXPECT_EQ(Linhas("VDAVENDEDORPADRAO"), (std::vector<std::string>{"3:0:1:7:CAIXA-01-joao"}));
}

TEST_F(ParametrosTest, AnUnchangedValueWritesNothing) {
  TParametros parametros(1, 7, kEstacao);
  auto p = parametros.GetParametro(TParametroEnum::EcfCupomImpressoraPorta);
  // Setting the text it already reads as leaves the parameter unmodified, so the set's Gravar
  // writes nothing for it.
  p->SetValor("LPT1");
  parametros.Gravar();
  EXPECT_TRUE(Linhas("ECFCUPOMIMPRESSORAPORTA").empty());
}

TEST_F(ParametrosTest, DecimalsAndBooleansAreStoredAsTheDesktopProgramsKeepThem) {
  TParametros parametros(1, 7, kEstacao);
  // The no-op deleter makes a non-owning pointer, so the stack-held set becomes the session's set
  // without being deleted. GravarParametro writes through it, and the pointer is cleared before
  // the set goes.
  zyl::SetParametrosSessao(std::shared_ptr<TParametros>(&parametros, [](TParametros*) {}));
  zyl::GravarParametro(TParametroEnum::TriImpostosPrecoVendaTributado, zyl::Currency::FromDouble(1234.56));
  zyl::GravarParametro(TParametroEnum::RegUtilizaGAVETA, true);
  zyl::SetParametrosSessao(nullptr);
  // The Currency value is stored with a comma. Its row carries the company only, while the drawer
  // flag's row also carries the station.
  EXPECT_EQ(Linhas("TRIIMPOSTOSPRECOVENDATRIBUTADO"), (std::vector<std::string>{"3:1234,56:1:-:-"}));
  EXPECT_EQ(Linhas("REGUTILIZAGAVETA"), (std::vector<std::string>{"4:1:1:-:CAIXA-01-joao"}));

  TParametros outro(1, 7, kEstacao);
  EXPECT_DOUBLE_EQ(outro.GetParametro(TParametroEnum::TriImpostosPrecoVendaTributado)->AsFloat(), 1234.56);
  EXPECT_TRUE(outro.GetParametro(TParametroEnum::RegUtilizaGAVETA)->AsBoolean());
  // Once the session set is cleared, reading through Parametro throws.
  EXPECT_THROW(zyl::Parametro(TParametroEnum::RegUtilizaGAVETA), zyl::EParametroInvalido);
}

TEST_F(ParametrosTest, ANewRowTakesTheNextIdWhenAnotherProgramTookItFirst) {
  TParametros parametros(1, 7, kEstacao);
  auto p = parametros.GetParametro(TParametroEnum::OrcValidade);
  p->SetValor(30);

  // Another program inserts id 3 (MAX + 1) and commits a moment later: our insert waits for it, fails on the
  // key and takes the next id, leaving the other row alone.
  auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
  auto tra = att->StartTransaction();
  att->Execute(*tra, "INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (3, 'OUTRO', 'x')");
  // The commit runs on its own thread because Gravar blocks this one until the other transaction
  // ends.
  std::thread commit([&] {
    std::this_thread::sleep_for(300ms);
    tra->Commit();
  });
  p->Gravar();
  commit.join();
  EXPECT_EQ(Linhas("OUTRO"), (std::vector<std::string>{"3:x:-:-:-"}));
  EXPECT_EQ(Linhas("ORCVALIDADE"), (std::vector<std::string>{"4:30:1:-:-"}));
}

TEST_F(ParametrosTest, ASecretNeverAppearsInTheErrorOfAFailedSave) {
  TParametros parametros(1, 7, kEstacao);
  auto p = parametros.GetParametro(TParametroEnum::EmailSenha);
  const std::string segredo = "segredo-" + std::string(5000, 'x');  // longer than the column
  p->SetValor(segredo);
  try {
    p->Gravar();
    FAIL() << "the value does not fit";
  } catch (const std::exception& e) {
    // The message may describe the failure but must not contain the value.
    EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << e.what();
  }
}

TEST_F(ParametrosTest, NamedValuesUpdateTheirRowOrInsertANewOne) {
  // Lookup by name gives the row's id, or the next free id (3) for an unknown name. It inserts
  // nothing, so ProximoIdParametro still gives 3.
  EXPECT_EQ(zyl::IdParametroPorNome("GERIDSCRIPTRELEASE"), 1);
  EXPECT_EQ(zyl::IdParametroPorNome("NAOEXISTE"), 3);
  EXPECT_EQ(zyl::ProximoIdParametro(), 3);
  zyl::GravarParametroPorNome("GERIDSCRIPTRELEASE", "929");
  // The apostrophe is stored as given.
  zyl::GravarParametroPorNome("MEUVALOR", "it's");
  EXPECT_EQ(Linhas("GERIDSCRIPTRELEASE"), (std::vector<std::string>{"1:929:-:-:-"}));
  EXPECT_EQ(Linhas("MEUVALOR"), (std::vector<std::string>{"3:it's:-:-:-"}));

  // A name written by another program under the id we were about to take.
  auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
  auto tra = att->StartTransaction();
  att->Execute(*tra, "INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (4, 'DELES', 'y')");
  std::thread commit([&] {
    std::this_thread::sleep_for(300ms);
    tra->Commit();
  });
  zyl::GravarParametroPorNome("NOSSO", "z");
  commit.join();
  EXPECT_EQ(Linhas("DELES"), (std::vector<std::string>{"4:y:-:-:-"}));
  // After waiting for the other program's id 4, our name lands at 5.
  EXPECT_EQ(Linhas("NOSSO"), (std::vector<std::string>{"5:z:-:-:-"}));
}

// ---- reloading ------------------------------------------------------------------------------------------

TEST_F(ParametrosTest, AnotherProgramsChangeIsReadAfterItsEvent) {
  zyl::TFirebirdEventBus bus;
  zyl::SetFirebirdEventBus(&bus);
  bus.Connect(zyl::TDatabaseConfig({}, 0, path_, "SYSDBA", ""));
  // Wait until the bus has registered its events after connecting.
  ASSERT_TRUE(PumpUntil([&] { return bus.Events().RegistrationCount() >= 2; }));
  Outro({"INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (70, 'ORCVALIDADE', '20', 1)"});
  {
    TParametros parametros(1, 7, kEstacao);
    // Making a set subscribes it to the bus, which registers its events again. The next wait sees
    // the third registration.
    EXPECT_EQ(bus.SubscriptionCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return bus.Events().RegistrationCount() >= 3; }));
    PumpUntil([] { return false; }, 300ms);  // the first answer of the new registration
    EXPECT_EQ(parametros.GetParametro(TParametroEnum::OrcValidade)->AsInteger(), 20);

    Outro({"UPDATE TGerParametros SET Valor = '45' WHERE IdParametro = 70"});
    EXPECT_EQ(parametros.GetParametro(TParametroEnum::OrcValidade)->AsInteger(), 20) << "read once, kept";
    // An unrelated event name leaves the cached value as it is.
    parametros.EventoRecebido("EVT_PERIODO_ATUALIZADO");
    EXPECT_EQ(parametros.GetParametro(TParametroEnum::OrcValidade)->AsInteger(), 20);

    // This event is posted from another attachment and makes the set reload, so 45 is read after
    // pumping.
    Outro({"EXECUTE BLOCK AS BEGIN POST_EVENT('EVT_PARAMETROS_ATUALIZADOS'); END"});
    EXPECT_TRUE(PumpUntil([&] { return parametros.GetParametro(TParametroEnum::OrcValidade)->AsInteger() == 45; }));
  }
  EXPECT_EQ(bus.SubscriptionCount(), 0u) << "the set unsubscribes when it goes";
  zyl::SetFirebirdEventBus(nullptr);
}

TEST_F(ParametrosTest, ReadersNeverSeeADefaultWhileTheSetReloads) {
  const TParametroEnum numeros[] = {TParametroEnum::OrcValidade, TParametroEnum::RegRegistradoraPadrao,
                                    TParametroEnum::DFeEmiteNFCe, TParametroEnum::EcfCupomImpressoraPorta};
  Outro({"INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (80, 'ORCVALIDADE', '21', 1)",
         "INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (81, 'REGREGISTRADORAPADRAO', '22')",
         "INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (82, 'DFEEMITENFCE', '0')",
         "INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (83, 'ECFCUPOMIMPRESSORAPORTA', 'COM2')"});
  TParametros parametros(1, 7, kEstacao);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      zyl::TPooledConnection own;  // one attachment per thread for the whole run
      // Each reader starts at a different parameter, chosen by t, and then cycles through all
      // four.
      for (size_t i = t; !stop; ++i) {
        const TParametroEnum n = numeros[i % 4];
        const auto p = parametros.GetParametro(n);
        // Every stored value differs from the defaults seen earlier (1, true, "LPT1"). A reader
        // that catches the set between clearing and refilling would count as wrong.
        const bool ok = n == TParametroEnum::OrcValidade             ? p->AsInteger() == 21
                        : n == TParametroEnum::RegRegistradoraPadrao ? p->AsInteger() == 22
                        : n == TParametroEnum::DFeEmiteNFCe          ? !p->AsBoolean()
                                                                     : p->AsString() == "COM2";
        if (!ok) ++wrong;
        ++reads;
      }
    });
  }
  // At least 200 reloads, and more until the readers have made 400 reads, so reads overlap many
  // reloads.
  for (int i = 0; i < 200 || reads < 400; ++i) {
    parametros.Recarregar();
    std::this_thread::sleep_for(1ms);
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
}

}  // namespace
