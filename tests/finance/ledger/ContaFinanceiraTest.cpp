/*
 * Tests the bank register and financial accounts against a test session. Each case clears the PIX
 * provider, account and bank tables, then seeds two banks: 341, with a check digit and a CNPJ, and
 * 77, with no CNPJ. It then drives TBanco or TContaFinanceira through SetCodigo, Save, Load,
 * Validate and lookups, and reads the rows back with SQL. Statement counts on the main connection
 * show which calls reached the database. TearDown clears the current-company data so that a case
 * which sets it does not carry it into the next.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/ledger/Banco.h"
#include "finance/ledger/ContaFinanceira.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class ContaFinanceiraTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Provider rows point at accounts through IdContaFinanceira, and accounts name a bank by
    // number, so these three tables are emptied together before each case.
    Limpar({"TPixPSP", "TCtaConta", "TCTABANCO"});
    Exec("INSERT INTO TCTABANCO (IdBanco, Digito, Nome, CNPJ) VALUES (341, '7', 'ITAU', '60701190000104')");
    // Bank 77 has no CNPJ on purpose: the PIX validation case relies on it to produce the CNPJ
    // message.
    Exec("INSERT INTO TCTABANCO (IdBanco, Nome) VALUES (77, 'SEM CNPJ')");
  }
  void TearDown() override {
    // The new-account case sets current-company data, which fills a new account's holder;
    // resetting it here keeps later cases from inheriting that holder.
    SetDadosEmpresaAtual(std::nullopt);
    SessaoTest::TearDown();
  }

  // Counts statements run on the main connection. Cases compare it before and after a call to
  // prove that a load or a cached lookup ran no query.
  static uint64_t Comandos() { return Main().StatementCount(); }
  // Inserts a PIX provider row for company 1 with operation 3. The key is pasted into the SQL as
  // written, so test keys must not contain quotes.
  static void Psp(int id, int conta, int tipo, const std::string& chave) {
    Exec(
        "INSERT INTO TPixPSP (IdEmpresa, IdPSP, IdContaFinanceira, IdOperacaoFinanceira, TipoPSP, ChavePix) VALUES "
        "(1, " +
        std::to_string(id) + ", " + std::to_string(conta) + ", 3, " + std::to_string(tipo) + ", '" + chave + "')");
  }
  // Ids of every provider row in ascending order, joined by LIST into one string, for example "3"
  // once only account 6's row is left.
  static std::string PspsNaTabela() {
    return Scalar("SELECT LIST(IdPSP) FROM (SELECT IdPSP FROM TPixPSP ORDER BY IdPSP)").AsString();
  }
  // Copies the record's error messages in the order GetErrors holds them, so a case can compare
  // the whole list in one check.
  static std::vector<std::string> Mensagens(zyl::TActiveRecord& record) {
    std::vector<std::string> mensagens;
    for (int i = 0; i < record.GetErrors().Count(); ++i) mensagens.push_back(record.GetErrors().Get(i).Message);
    return mensagens;
  }
};

// ---- banks -----------------------------------------------------------------------------------------------

TEST_F(ContaFinanceiraTest, ABankWithoutNumberIsRefused) {
  auto banco = zyl::NewRecord<TBanco>();
  banco->Nome = "SEM NUMERO";
  try {
    banco->Save();
    FAIL() << "no error";
  } catch (const zyl::EValidationError& e) {
    EXPECT_STREQ(e.what(), "Número do banco não informado!");
  }
  // Still only the two seeded banks, so the refused save wrote nothing.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCTABANCO").AsInteger(), 2);
}

TEST_F(ContaFinanceiraTest, ABankIsKeyedByItsNumberHeldInThreeDigits) {
  auto banco = zyl::NewRecord<TBanco>();
  // The code is padded to three digits, so "1" reads "001", but IdBanco is stored as the number 1,
  // as the query by IdBanco = 1 shows.
  banco->SetCodigo("1");
  EXPECT_EQ(banco->Codigo(), "001");
  banco->Nome = "BANCO DO BRASIL";
  banco->Digito = "9";
  banco->CNPJ = "00.000.000/0001-91";
  banco->Save();
  // The CNPJ loses its punctuation on save: "00.000.000/0001-91" is stored as its 14 digits, here
  // joined after the name and the digit.
  EXPECT_EQ(Scalar("SELECT Nome || Digito || CNPJ FROM TCTABANCO WHERE IdBanco = 1").AsString(),
            "BANCO DO BRASIL900000000000191");

  auto lido = zyl::NewRecord<TBanco>();
  const uint64_t antes = Comandos();
  // Loading id 0 runs no statement, and loading 1 twice runs only one, so a load of the id already
  // held is answered without a query.
  lido->Load(0);
  EXPECT_EQ(Comandos(), antes);
  lido->Load(1);
  lido->Load(1);
  EXPECT_EQ(Comandos(), antes + 1);
  EXPECT_EQ(lido->Codigo(), "001");
  EXPECT_EQ(lido->Nome, "BANCO DO BRASIL");
  EXPECT_EQ(lido->CNPJ, "00000000000191");

  lido->Nome = "BB";
  lido->Save();  // loaded: the same row
  EXPECT_EQ(Scalar("SELECT LIST(IdBanco || Nome) FROM TCTABANCO WHERE IdBanco = 1").AsString(), "1BB");

  // An unknown id throws ERecordNotFound, with the id in the message.
  try {
    lido->Load(999);
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Banco não localizado! (Id: 999)");
  }
  // An empty code stays empty and is not padded to three zeros.
  banco->SetCodigo("");
  EXPECT_EQ(banco->Codigo(), "");
}

// ---- accounts --------------------------------------------------------------------------------------------

TEST_F(ContaFinanceiraTest, ACashBoxReadsAsNothingAndABankAccountByItsBankData) {
  auto conta = zyl::NewRecord<TContaFinanceira>();
  conta->Descricao = "CAIXA";
  // With the default type the account text is empty, whatever its description.
  EXPECT_EQ(conta->ToString(), "");
  conta->Tipo = 1;
  conta->Banco = "341";
  conta->Descricao = "Conta Corrente";
  conta->Agencia = "0123";
  conta->AgenciaDigito = "4";
  conta->Conta = "5678";
  conta->ContaDigito = "9";
  // A type-1 account reads as bank number, description, then agency and account, each followed by
  // a dash and its check digit.
  EXPECT_EQ(conta->ToString(), "341 - Conta Corrente (AG: 0123-4 CC: 5678-9)");
}

TEST_F(ContaFinanceiraTest, AnAccountThatAcceptsPixMustBeABankAccountOfABankWithCnpj) {
  auto conta = zyl::NewRecord<TContaFinanceira>();
  conta->AceitaPix = true;
  conta->Banco = "077";
  // Two faults are reported together, in this order: the type is not 1, and bank 77 has no CNPJ.
  // Save then refuses with EValidationError.
  EXPECT_FALSE(conta->Validate());
  EXPECT_EQ(Mensagens(*conta), (std::vector<std::string>{"Para usar Pix o tipo da conta deve ser Conta Bancária",
                                                         "É necessário informar o CNPJ do Banco ou Instituição "
                                                         "financeira"}));
  EXPECT_THROW(conta->Save(), zyl::EValidationError);

  conta->Tipo = 1;
  conta->Banco = "341";
  // With type 1 and bank 341, which has a CNPJ, validation passes and GetBanco resolves that
  // bank's row.
  EXPECT_TRUE(conta->Validate());
  EXPECT_EQ(conta->GetBanco().Nome, "ITAU");

  conta->Banco = "555";  // not in the register
  // A bank number missing from the register makes Save throw ERecordNotFound rather than a
  // validation error, and no account row is written.
  try {
    conta->Save();
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Banco não localizado! (Id: 555)");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCtaConta").AsInteger(), 0);

  // Without PIX neither matters.
  conta->AceitaPix = false;
  conta->Tipo = 0;
  EXPECT_TRUE(conta->Validate());
}

TEST_F(ContaFinanceiraTest, ANewAccountTakesTheNextIdOfItsCompanyAndJoinsTheCashFlow) {
  // Company 1's highest account id is 3 and company 2's is 9, so a new account of company 1 must
  // take 4: numbering is per company.
  Exec("INSERT INTO TCtaConta (Empresa, IdConta) VALUES (1, 3)");
  Exec("INSERT INTO TCtaConta (Empresa, IdConta) VALUES (2, 9)");
  TDadosEmpresaAtual empresa;
  empresa.RazaoSocial = "CANTINA DA PRACA LTDA";
  empresa.CpfCnpj = "11222333000181";
  // The current company's name and document become the new account's holder.
  SetDadosEmpresaAtual(empresa);

  auto conta = zyl::NewRecord<TContaFinanceira>();
  EXPECT_EQ(conta->Titular.Nome, "CANTINA DA PRACA LTDA");
  conta->Tipo = 1;
  conta->Descricao = "CONTA PIX";
  conta->Banco = "341";
  conta->Agencia = "0123";
  conta->Conta = "5678";
  conta->SaldoInicial = 150.25;
  conta->IdPlanoConta = 12;
  conta->AceitaPix = true;
  conta->Fluxo = false;
  // The first provider entry is filled here; after the save, TPixPSP holds it pointed at the
  // account's new id, 4.
  TPSP& psp = conta->GetPSPs().GetItem(0);
  psp.TipoPSP = kPSPSemIntegracao;
  psp.IdOperacaoFinanceira = 3;
  conta->Save();
  EXPECT_EQ(conta->IdConta, 4);
  // Fluxo was set false yet reads true after the save, so a new account is always saved into the
  // cash flow.
  EXPECT_TRUE(conta->Fluxo);
  // The columns joined are Fluxo 'S', the session's user name, the holder CNPJ with punctuation,
  // Ativa 'S' and AceitaPix 'S'.
  EXPECT_EQ(Scalar("SELECT Fluxo || Usuario || TitularCnpj || Ativa || AceitaPix FROM TCtaConta WHERE Empresa = 1 "
                   "AND IdConta = 4")
                .AsString(),
            "SCaixa Sete11.222.333/0001-81SS");
  EXPECT_EQ(Scalar("SELECT IdContaFinanceira FROM TPixPSP").AsInteger(), 4);

  std::unique_ptr<TContaFinanceira> lida = TContaFinanceira::LocalizarPorId(4);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->Descricao, "CONTA PIX");
  EXPECT_EQ(lida->Banco, "341");
  EXPECT_EQ(lida->SaldoInicial, 150.25);
  EXPECT_EQ(lida->IdPlanoConta, 12);
  // Read back, the holder document has no punctuation, although the column holds it formatted.
  EXPECT_EQ(lida->Titular.Documento, "11222333000181");
  EXPECT_EQ(lida->GetPSPs().Count(), 1u);
  EXPECT_EQ(lida->GetBanco().Nome, "ITAU");

  lida->Descricao = "PIX";
  lida->Save();
  EXPECT_EQ(Scalar("SELECT LIST(IdConta || Descricao) FROM TCtaConta WHERE Empresa = 1 AND IdConta = 4").AsString(),
            "4PIX");

  EXPECT_FALSE(TContaFinanceira::LocalizarPorId(9));  // another company's
  // Id 0 finds nothing and does not throw.
  EXPECT_FALSE(TContaFinanceira::LocalizarPorId(0));
  try {
    // An unknown id throws ERecordNotFound; the message text differs from the bank's.
    lida->Load(8);
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Conta Financeira 8 não encontrado !!!");
  }
}

TEST_F(ContaFinanceiraTest, AnAccountSavedWithoutPixOrDeletedDeletesItsConfigurations) {
  // Both paths run on the same rows: turning PIX off and deleting the account each remove its two
  // provider rows and keep row 3, which belongs to account 6.
  for (const bool excluir : {false, true}) {
    SCOPED_TRACE(excluir ? "deleted" : "saved without PIX");
    Limpar({"TPixPSP", "TCtaConta"});
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Banco, AceitaPix) VALUES (1, 5, 1, '341', 'S')");
    Psp(1, 5, 0, "a");
    Psp(2, 5, 3, "b");
    Psp(3, 6, 0, "outra conta");

    auto conta = zyl::NewRecord<TContaFinanceira>();
    conta->Load(5);
    ASSERT_EQ(conta->GetPSPs().Count(), 2u);
    if (excluir)
      conta->State = zyl::TActiveRecord::StateDeleted;
    else
      conta->AceitaPix = false;
    conta->Save();
    EXPECT_EQ(PspsNaTabela(), "3");
    // The in-memory provider list is emptied as well, not only the table.
    EXPECT_EQ(conta->GetPSPs().Count(), 0u);
    // Only the delete removes the account row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCtaConta").AsInteger(), excluir ? 0 : 1);
  }
}

// The key comes from the first provider with a nonzero type. Without one, it comes from the first
// untyped provider. With no provider, it is empty.
TEST_F(ContaFinanceiraTest, ThePixKeyIsTheTypedConfigurationsFirst) {
  struct {
    const char* caso;
    std::vector<std::pair<int, std::string>> psps;  // type and key
    std::string chave;
  } const casos[] = {
      {"typed after untyped", {{0, "generica"}, {3, "bb"}, {1, "sicredi"}}, "bb"},
      {"only untyped", {{0, "generica"}, {0, "outra"}}, "generica"},
      {"none", {}, ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    Limpar({"TPixPSP", "TCtaConta"});
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, AceitaPix) VALUES (1, 5, 1, 'S')");
    // Provider ids follow the table's order from 1 upward, so "first" means the lowest id.
    for (size_t i = 0; i < caso.psps.size(); ++i)
      Psp(static_cast<int>(i + 1), 5, caso.psps[i].first, caso.psps[i].second);
    auto conta = zyl::NewRecord<TContaFinanceira>();
    conta->Load(5);
    EXPECT_EQ(conta->GetChavePix(), caso.chave);
  }
}

TEST_F(ContaFinanceiraTest, TheBankFollowsTheAccountsBankNumber) {
  auto conta = zyl::NewRecord<TContaFinanceira>();
  // With no bank number, GetBanco gives an empty bank instead of throwing.
  EXPECT_EQ(conta->GetBanco().Codigo(), "");
  conta->Banco = "341";
  EXPECT_EQ(conta->GetBanco().Nome, "ITAU");
  // A second call with the same number runs no statement; changing Banco to 077 is then seen, so
  // the cached bank follows the number.
  const uint64_t antes = Comandos();
  conta->GetBanco();
  EXPECT_EQ(Comandos(), antes);
  conta->Banco = "077";
  EXPECT_EQ(conta->GetBanco().Nome, "SEM CNPJ");
}

}  // namespace
}  // namespace vexa
