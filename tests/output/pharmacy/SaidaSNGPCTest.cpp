/*
 * Tests the controlled-medicine output record TSaidaSNGPC and the after-validation handler for
 * pharmacy fiscal documents against a test database session. The first fixture seeds one council
 * and one professional (id 3) that records bind to. Preenchida builds a fully filled record loaded
 * from an order, so a save and a later read can be compared field by field. The tests cover
 * defaults taken from a settings store, an insert followed by an update under the company's next
 * movement id, a held row not being read again, the white-prescription parameters and the
 * loss-reason table. The second fixture seeds two benefit transactions and checks which ones
 * AutorizadorDaNotaValidada and the registered OnValidada handler act on.
 */
#include "output/pharmacy/SaidaSNGPC.h"

#include "fiscal/documents/NotaFiscalPedido.h"
#include "fiscal/participants/Empresa.h"
#include "output/RegistroServicosSaida.h"
#include "output/pharmacy/AutorizadorPBM.h"
#include "output/pharmacy/GanchosFarmacia.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

class SaidaSNGPCTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Each test starts with no movements and only the council and professional seeded below, so
    // the next ids and row counts depend only on rows the test itself inserts.
    Limpar({"TSngpcMovimento", "TSngpcProfissional", "TSngpcConselho"});
    Exec("INSERT INTO TSngpcConselho (IdConselho, Sigla) VALUES (1, 'CRM')");
    // Professional 3 belongs to council 1, so a record bound to it reads back the name "DRA ANA"
    // and the council's "CRM" through Profissional().
    Exec(
        "INSERT INTO TSngpcProfissional (IdProfissional, IdConselho, Nome, Cpf) VALUES (3, 1, 'DRA ANA', "
        "'12345678901')");
  }

  // A record with every field filled, for the order.
  static std::unique_ptr<TSaidaSNGPC> Preenchida(int32_t idPedido) {
    auto saida = zyl::NewRecord<TSaidaSNGPC>();
    // The order is loaded first and the fields are set after it; for an order without a row
    // IdMovimento stays 0, so the first Save inserts.
    saida->CarregarDoPedido(idPedido);
    saida->Comprador.Nome = "MARIA SOUZA";
    saida->Comprador.NumeroDocumento = "1234567";
    saida->Comprador.UFDocumento = "MT";
    saida->Comprador.IdTipoDocumento = 1;
    saida->Comprador.IdOrgaoExpedidor = 10;
    saida->Comprador.Telefone = "65999990000";
    saida->Comprador.Endereco = "RUA A, 1";
    saida->Paciente.Nome = "JOAO SOUZA";
    saida->Paciente.Sexo = "M";
    saida->Paciente.Idade = 7;
    saida->Paciente.IdadeTipo = "ANOS";
    saida->Paciente.CID = "J45";
    saida->Receituario().IdTipoReceita = 2;
    saida->Receituario().TipoUso = 1;
    saida->Receituario().DataReceita = zyl::EncodeDate(2026, 12, 10);
    saida->Receituario().NumeroReceita = "555";
    // Binds the seeded professional, whose name and council come back on a later read.
    saida->Receituario().SetIdProfissional(3);
    return saida;
  }
};

TEST_F(SaidaSNGPCTest, DefaultsComeFromTheSettingsStoreOrTheBuiltInValues) {
  // With no settings store installed, the built-in defaults are 0 for document type, issuer and
  // prescription kind, 1 for use, and "ANOS" with age 0.
  auto semLoja = zyl::NewRecord<TSaidaSNGPC>();
  EXPECT_EQ(0, semLoja->Comprador.IdTipoDocumento);
  EXPECT_EQ(0, semLoja->Comprador.IdOrgaoExpedidor);
  EXPECT_EQ(1, semLoja->Receituario().TipoUso);
  EXPECT_EQ(0, semLoja->Receituario().IdTipoReceita);
  EXPECT_EQ("ANOS", semLoja->Paciente.IdadeTipo);
  EXPECT_EQ(0, semLoja->Paciente.Idade);

  auto loja = std::make_shared<mardo::test::TConfiguracoesTeste>();
  loja->Definir("SNGPC", "TipoDocumento", "2");
  loja->Definir("SNGPC", "OrgaoExpedidor", "5");
  loja->Definir("SNGPC", "TipoUso", "3");
  loja->Definir("SNGPC", "TipoReceita", "4");
  // The guard installs the store for the rest of the test, so every record created from here reads
  // the "SNGPC" keys as integers, e.g. "2" becomes IdTipoDocumento 2.
  mardo::test::TGuardaConfiguracoes guarda(loja);
  auto comLoja = zyl::NewRecord<TSaidaSNGPC>();
  EXPECT_EQ(2, comLoja->Comprador.IdTipoDocumento);
  EXPECT_EQ(5, comLoja->Comprador.IdOrgaoExpedidor);
  EXPECT_EQ(3, comLoja->Receituario().TipoUso);
  EXPECT_EQ(4, comLoja->Receituario().IdTipoReceita);

  // Limpar returns a used record to the defaults.
  auto usada = Preenchida(50);
  usada->Save();
  // The store is still installed, so Limpar resets the document type to the store's 2 rather than
  // Preenchida's 1, and it drops the id, the texts and the bound professional.
  usada->Limpar();
  EXPECT_EQ(0, usada->IdMovimento);
  EXPECT_EQ("", usada->Comprador.Nome);
  EXPECT_EQ(2, usada->Comprador.IdTipoDocumento);
  EXPECT_EQ(4, usada->Receituario().IdTipoReceita);
  EXPECT_EQ("", usada->Receituario().NumeroReceita);
  EXPECT_EQ(0, usada->Receituario().GetIdProfissional());
  EXPECT_EQ("", usada->Receituario().Profissional().Nome);
}

TEST_F(SaidaSNGPCTest, TheFirstSaveInsertsUnderTheCompanysNextIdAndTheSecondUpdatesIt) {
  // Company 1 already holds movement 3 for another order, and company 2 holds movement 9 for order
  // 50; the next id is taken per company, so the save below gets 3 + 1 = 4, not 10.
  Exec("INSERT INTO TSngpcMovimento (Empresa, IdMovimento, IdPedido) VALUES (1, 3, 40)");
  Exec("INSERT INTO TSngpcMovimento (Empresa, IdMovimento, IdPedido) VALUES (2, 9, 50)");
  auto saida = Preenchida(50);
  saida->Save();
  EXPECT_EQ(4, saida->IdMovimento);
  saida->Comprador.Nome = "MARIA DE SOUZA";
  // The second Save finds the held id 4 and updates that row instead of inserting, which the count
  // of 1 below confirms.
  saida->Save();
  EXPECT_EQ(4, saida->IdMovimento);
  EXPECT_EQ(1, Scalar("SELECT COUNT(*) FROM TSngpcMovimento WHERE Empresa = 1 AND IdPedido = 50").AsInteger());

  // A fresh record reads every field back from the stored row, including the professional joined
  // with its council.
  auto lida = zyl::NewRecord<TSaidaSNGPC>();
  lida->CarregarDoPedido(50);
  EXPECT_EQ(4, lida->IdMovimento);
  EXPECT_EQ("MARIA DE SOUZA", lida->Comprador.Nome);
  EXPECT_EQ("1234567", lida->Comprador.NumeroDocumento);
  EXPECT_EQ("MT", lida->Comprador.UFDocumento);
  EXPECT_EQ(1, lida->Comprador.IdTipoDocumento);
  EXPECT_EQ(10, lida->Comprador.IdOrgaoExpedidor);
  EXPECT_EQ("65999990000", lida->Comprador.Telefone);
  EXPECT_EQ("RUA A, 1", lida->Comprador.Endereco);
  EXPECT_EQ("JOAO SOUZA", lida->Paciente.Nome);
  EXPECT_EQ("M", lida->Paciente.Sexo);
  EXPECT_EQ(7, lida->Paciente.Idade);
  EXPECT_EQ("J45", lida->Paciente.CID);
  EXPECT_EQ(2, lida->Receituario().IdTipoReceita);
  EXPECT_EQ(zyl::EncodeDate(2026, 12, 10), lida->Receituario().DataReceita);
  EXPECT_EQ("555", lida->Receituario().NumeroReceita);
  EXPECT_EQ(3, lida->Receituario().GetIdProfissional());
  EXPECT_EQ("DRA ANA", lida->Receituario().Profissional().Nome);
  EXPECT_EQ("CRM", lida->Receituario().Profissional().Sigla);

  // A held row is not read again; an order without a row reads nothing.
  Exec("UPDATE TSngpcMovimento SET Comp_Nome = 'OUTRA' WHERE Empresa = 1 AND IdMovimento = 4");
  // The row was changed behind the record; reading the same order again keeps the name in memory
  // because the held row is not read again.
  lida->CarregarDoPedido(50);
  EXPECT_EQ("MARIA DE SOUZA", lida->Comprador.Nome);
  auto vazia = zyl::NewRecord<TSaidaSNGPC>();
  // Order 77 has no row, so nothing is read and IdMovimento stays 0.
  vazia->CarregarDoPedido(77);
  EXPECT_EQ(0, vazia->IdMovimento);
  EXPECT_EQ(0, vazia->IdMovimentoDoPedido(50, 3));

  auto copia = zyl::NewRecord<TSaidaSNGPC>();
  // Assign carries the id, the patient and the resolved professional over to the copy.
  copia->Assign(*lida);
  EXPECT_EQ(4, copia->IdMovimento);
  EXPECT_EQ("J45", copia->Paciente.CID);
  EXPECT_EQ("DRA ANA", copia->Receituario().Profissional().Nome);
}

// One case of the white-prescription rule: the prescription kind and number that are saved, and
// the last number and name the parameters should hold afterwards.
struct TCasoReceita {
  const char* Text;
  int32_t TipoReceita;
  const char* Numero;
  int32_t UltimoNumero;
  const char* UltimoNome;
};

class UltimaReceitaTest : public SaidaSNGPCTest, public testing::WithParamInterface<TCasoReceita> {};

TEST_P(UltimaReceitaTest, AWhitePrescriptionAtOrAboveTheLastNumberBecomesTheLast) {
  const TCasoReceita& caso = GetParam();
  // Seeds the last white prescription as number 119 under the name "ANTERIOR" before each case
  // saves.
  zyl::GravarParametro(zyl::TParametroEnum::FarReceitaBrancaNumero, zyl::Variant(119));
  zyl::GravarParametro(zyl::TParametroEnum::FarReceitaBrancaNome, zyl::Variant("ANTERIOR"));
  auto saida = Preenchida(60);
  saida->Receituario().IdTipoReceita = caso.TipoReceita;
  saida->Receituario().NumeroReceita = caso.Numero;
  // In the cases below only kind 1 with a numeric number of at least 119 takes over the
  // parameters, with the buyer's name "MARIA SOUZA"; 100, "12A" and kind 2 leave 119 and
  // "ANTERIOR".
  saida->Save();
  EXPECT_EQ(caso.UltimoNumero, zyl::Parametro(zyl::TParametroEnum::FarReceitaBrancaNumero)->AsInteger());
  EXPECT_EQ(caso.UltimoNome, zyl::Parametro(zyl::TParametroEnum::FarReceitaBrancaNome)->AsString());
}

// CaseNameOfText names each instance after the case's Text.
INSTANTIATE_TEST_SUITE_P(Receitas, UltimaReceitaTest,
                         testing::Values(TCasoReceita{"white above", 1, "120", 120, "MARIA SOUZA"},
                                         TCasoReceita{"white equal", 1, "119", 119, "MARIA SOUZA"},
                                         TCasoReceita{"white below", 1, "100", 119, "ANTERIOR"},
                                         TCasoReceita{"white not a number", 1, "12A", 119, "ANTERIOR"},
                                         TCasoReceita{"another kind above", 2, "120", 119, "ANTERIOR"}),
                         mardo::test::CaseNameOfText{});

TEST(MotivosPerdaSNGPCTest, TheReasonsByIndex) {
  // The reasons are indexed by reason number, index 0 being the not-informed one.
  const auto& motivos = MotivosPerdaSNGPC();
  EXPECT_STREQ("Não informado", motivos[0]);
  EXPECT_STREQ("Apreensão / Recolhimento", motivos[4]);
  EXPECT_STREQ("Perda de Exclusão da Portaria 344", motivos[7]);
  EXPECT_STREQ("Recolhimento do Fabricante", motivos[9]);
}

// ---- the after-validation handler of a pharmacy's documents ---------------------------------------------

class NotaValidadaFarmaciaTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Only the transaction tables are cleared; company 1 is written with an upsert so it exists
    // whatever the session already held.
    Limpar({"TPBMTransacao", "TPBMTransacaoItem"});
    Exec(
        "UPDATE OR INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj) VALUES (1, 'FARMACIA', "
        "'FARMACIA', '12345678000195') MATCHING (Codigo)");
    // Transaction 1 on order 50 has no authorisation yet, transaction 2 on order 51 already has
    // one, and only transaction 1 gets an item.
    Exec(
        "INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro, Efe_Autorizacao) VALUES (1, 1, 50, "
        "1, NULL)");
    Exec(
        "INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro, Efe_Autorizacao) VALUES (1, 2, 51, "
        "1, 'EA9')");
    Exec(
        "INSERT INTO TPBMTransacaoItem (Empresa, IdTransacaoItem, IdTransacao, IdPedido, IdProduto) VALUES (1, 1, "
        "1, 50, 31)");
  }
  void TearDown() override {
    // Clears the current company and the factory's pharmacy handler, so later tests do not inherit
    // the registration made by RegistrarServicosSaida.
    SetEmpresaAtual(nullptr);
    TNotaFiscalFactory::ValidadaFarmacia() = nullptr;
    SessaoComParametrosTest::TearDown();
  }

  std::unique_ptr<TNotaFiscal> Nota(int32_t tipoEmpresa, int32_t idPedido) {
    // The company's type is written before the company is read, so the current company and the
    // note created from it see that type.
    Exec("UPDATE TGerEmpresa SET Tipo = " + std::to_string(tipoEmpresa) + " WHERE Codigo = 1");
    SetEmpresaAtual(TEmpresa::ObterPorCodigo(1));
    std::unique_ptr<TNotaFiscal> nota = TNotaFiscalFactory::CriarNota(55, 0);
    nota->IdPedido = idPedido;
    nota->SerieNota = 3;
    // Series 3 and number 123 come back from the authoriser as "0003" and "000123", padded to four
    // and six digits.
    nota->nNF = 123;
    return nota;
  }
};

TEST_F(NotaValidadaFarmaciaTest, TheTransactionNotYetAuthorisedTakesTheDocumentsSeriesAndNumber) {
  std::unique_ptr<TNotaFiscal> nota = Nota(8, 50);
  // Order 50's transaction is not yet authorised, so it takes the document's series and number and
  // loads its single item.
  std::unique_ptr<TAutorizadorPBM> autorizador = AutorizadorDaNotaValidada(*nota);
  ASSERT_NE(nullptr, autorizador);
  EXPECT_EQ("0003", autorizador->PBM().SerieDocumento);
  EXPECT_EQ("000123", autorizador->PBM().NumeroDocumento);
  EXPECT_EQ(1, autorizador->Itens().Count());

  nota->IdPedido = 51;
  // Order 51's transaction is already authorised: an authoriser still comes back, but the document
  // fields stay empty.
  autorizador = AutorizadorDaNotaValidada(*nota);
  ASSERT_NE(nullptr, autorizador);
  EXPECT_EQ("", autorizador->PBM().SerieDocumento);
  EXPECT_EQ("", autorizador->PBM().NumeroDocumento);

  // Order 0 and order 52, which has no transaction, give no authoriser.
  for (int32_t idPedido : {0, 52}) {
    nota->IdPedido = idPedido;
    EXPECT_EQ(nullptr, AutorizadorDaNotaValidada(*nota)) << idPedido;
  }
}

TEST_F(NotaValidadaFarmaciaTest, AfterTheRegistrationOnlyAPharmacysDocumentsRunTheHandlerWhichKeepsNothing) {
  // After the registration the handler is set only on notes of a company of type 8; the note of
  // type 3 gets none.
  RegistrarServicosSaida();
  std::unique_ptr<TNotaFiscal> outra = Nota(3, 50);
  EXPECT_FALSE(outra->OnValidada);
  std::unique_ptr<TNotaFiscal> farmacia = Nota(8, 50);
  ASSERT_TRUE(farmacia->OnValidada);
  // Running the handler leaves both transactions as seeded, with no authorisation or NSU written
  // to either.
  farmacia->OnValidada(*farmacia);
  EXPECT_EQ((std::vector<std::string>{"1||", "2|EA9|"}),
            Coluna("SELECT IdTransacao || '|' || COALESCE(Efe_Autorizacao, '') || '|' || COALESCE(Efe_NSU, '') FROM "
                   "TPBMTransacao ORDER BY IdTransacao"));
}

}  // namespace
}  // namespace vexa
