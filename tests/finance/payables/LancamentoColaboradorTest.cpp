// Employee postings with their own ledger posting and payable, those ledger postings make, the expense payable
// of a ledger posting, and payroll events saved with the employee.

#include "finance/ledger/CentroCusto.h"
#include "finance/payables/EventoColaborador.h"
#include "finance/payables/Fornecedor.h"
#include "finance/payables/LancamentoColaborador.h"
#include "foundation/util/Format.h"
#include "tests/finance/payables/ContaPagarTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/InsercaoConcorrente.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

const zyl::TDateTime kDia = zyl::EncodeDate(2026, 12, 8);

class LancamentoColaboradorTest : public ContasPagarTest {
protected:
  // An employee posting of 80.00 on employee 9 of the origin, through operation 44 (debit).
  static std::unique_ptr<TLancamentoColaborador> NovoLancamento(int8_t origem = kLancamentoColaboradorManual) {
    std::unique_ptr<TLancamentoColaborador> lancamento = zyl::NewRecord<TLancamentoColaborador>();
    lancamento->Origem = origem;
    lancamento->SetIdFornecedor(kColaborador);
    lancamento->SetIdOperacao(44);
    lancamento->Data = kDia;
    lancamento->DataCredito = kDia;
    lancamento->Competencia = zyl::MonthYearOf(kDia);
    lancamento->Valor = Reais(80);
    lancamento->Complemento = "VALE";
    return lancamento;
  }
  // Its ledger posting on the cash box, of the same value.
  static void ComConta(TLancamentoColaborador& lancamento) {
    TTransacaoFinanceira& conta = lancamento.GetLancamento();
    conta.SetIdConta(1);
    conta.SetIdOperacao(44);
    conta.Data = kDia;
    conta.SetValor(Reais(80));
    conta.SetComplemento("VALE");
  }
  static std::string DocumentoDoLancamento(int idColLancamento) {
    return Texto(
        "SELECT Origem || '|' || Documento || '|' || IdFornecedor || '|' || IdColaborador || '|' || IdTipo || "
        "'|' || Emissao || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || CAST(Pago AS NUMERIC(15,2)) || '|' "
        "|| QtdeParcela || '|' || Complemento FROM TPagDocumento WHERE IdColLancamento = " +
        std::to_string(idColLancamento));
  }
};

// ---- entered on the employee's file ---------------------------------------------------------------------

TEST_F(LancamentoColaboradorTest, ADebitThroughAnAccountKeepsItsPostingAndAPayablePaidInFullACreditDropsThePayable) {
  std::unique_ptr<TLancamentoColaborador> lancamento = NovoLancamento();
  ComConta(*lancamento);
  lancamento->SetIdDespesaTipo(8);
  lancamento->GetRateioCentroCusto().Adicionar(
      TLancamentoCentroCusto::CreateCentroCusto(zyl::FindRecord<TCentroCusto>(1), Reais(80)));
  ASSERT_TRUE(lancamento->Save());
  const int id = lancamento->IdLancamento;
  ASSERT_GT(id, 0);
  // Its payable was looked up and not found (persisted, id 0): nothing keyed by document 0 went, and this
  // posting, which names no document, is one such row.
  EXPECT_EQ(Texto("SELECT Origem || '|' || IdFornecedor || '|' || Tipo || '|' || Competencia || '|' || IdConta || '|' "
                  "|| IdOperacao || '|' || Usuario || '|' || Observacao FROM TColLancamento"),
            "COL|9|D|12/2026|1|44|Caixa Sete|VALE");
  EXPECT_EQ(Texto("SELECT Origem || '|' || IdColLancamento || '|' || IdConta || '|' || CAST(Valor AS NUMERIC(15,2)) "
                  "FROM TCtaLancamento"),
            "COL|" + std::to_string(id) + "|1|80.00");
  EXPECT_EQ(DocumentoDoLancamento(id), zyl::Format("COL|%.6d|9|9|6|2026-12-08|80.00|80.00|1|VALE", id));
  EXPECT_EQ(Texto("SELECT Parcela || '|' || CAST(ValorBaixado AS NUMERIC(15,2)) || '|' || IdColLancamento FROM "
                  "TPagParcela"),
            "0|80.00|" + std::to_string(id));

  // Loaded and saved again, it updates its posting and its payable instead of adding others.
  std::unique_ptr<TLancamentoColaborador> lido = zyl::NewRecord<TLancamentoColaborador>();
  lido->Load(id);
  EXPECT_EQ(lido->GetLancamento().IdColLancamento, id);
  lido->Valor = Reais(90);
  lido->GetLancamento().SetValor(Reais(90));
  EXPECT_EQ(lido->GetRateioCentroCusto().Quantidade(), 1u);
  lido->Save();
  EXPECT_EQ(Contar("TCtaLancamento"), 1);
  EXPECT_EQ(Contar("TPagDocumento"), 1);
  EXPECT_EQ(Coluna("SELECT IdColLancamento || '|' || ClienteFornecedor || '|' || Observacao || '|' || Data FROM "
                   "TCCUMovimento"),
            (std::vector<std::string>{std::to_string(id) + "|JOAO DA SILVA|VALE|2026-12-08"}));
  EXPECT_EQ(Texto("SELECT '' || CAST(Pago AS NUMERIC(15,2)) FROM TPagDocumento"), "90.00");

  lido->SetIdOperacao(45);
  lido->Save();
  EXPECT_EQ(Contar("TPagDocumento"), 0);
  EXPECT_EQ(Contar("TPagParcela"), 0);
  EXPECT_EQ(Contar("TCtaLancamento"), 1);
}

TEST_F(LancamentoColaboradorTest, SavedAgainItKeepsItsAccountWithoutOneItsLedgerPostingGoes) {
  std::unique_ptr<TLancamentoColaborador> lancamento = NovoLancamento();
  ComConta(*lancamento);
  lancamento->Save();
  std::unique_ptr<TLancamentoColaborador> lido = zyl::NewRecord<TLancamentoColaborador>();
  lido->Load(lancamento->IdLancamento);
  lido->Complemento = "VALE 2";
  lido->Save();  // its ledger posting untouched
  EXPECT_EQ(Texto("SELECT IdConta || '|' || Complemento FROM TColLancamento"), "1|VALE 2");
  EXPECT_EQ(Contar("TCtaLancamento"), 1);

  lido->GetLancamento().SetIdConta(0);
  lido->Save();
  EXPECT_EQ(Contar("TCtaLancamento"), 0);
  EXPECT_EQ(Contar("TPagDocumento"), 0);
}

struct TCasoOrigem {
  const char* Text;
  int8_t Origem;
};

class OrigemColaboradorTest : public LancamentoColaboradorTest, public ::testing::WithParamInterface<TCasoOrigem> {};

TEST_P(OrigemColaboradorTest, APostingMadeElsewhereWritesNeitherLedgerPostingNorPayable) {
  std::unique_ptr<TLancamentoColaborador> lancamento = NovoLancamento(GetParam().Origem);
  ComConta(*lancamento);
  lancamento->Save();
  EXPECT_EQ(Contar("TColLancamento"), 1);
  EXPECT_EQ(Contar("TCtaLancamento"), 0);
  EXPECT_EQ(Contar("TPagDocumento"), 0);
}

INSTANTIATE_TEST_SUITE_P(LancamentoColaborador, OrigemColaboradorTest,
                         ::testing::Values(TCasoOrigem{"PAG", kLancamentoColaboradorPagar},
                                           TCasoOrigem{"CTA", kLancamentoColaboradorConta}),
                         mardo::test::CaseNameOfText());

TEST_F(LancamentoColaboradorTest, TheTextIsCutToSixtyCharactersAndAMissingPostingSaysSo) {
  std::string texto;
  for (int i = 0; i < 30; ++i) texto += "çã";  // 60 characters, 120 bytes
  std::unique_ptr<TLancamentoColaborador> lancamento = NovoLancamento(kLancamentoColaboradorFolha);
  lancamento->Complemento = texto + "ABC";
  lancamento->Observacao = "OBS";
  lancamento->Save();
  EXPECT_EQ(Texto("SELECT Complemento FROM TColLancamento"), texto);
  EXPECT_EQ(Texto("SELECT Origem || '|' || Observacao FROM TColLancamento"), "FOL|OBS");

  std::unique_ptr<TLancamentoColaborador> lido = zyl::NewRecord<TLancamentoColaborador>();
  try {
    lido->Load(999);
    FAIL() << "a missing posting loaded";
  } catch (const zyl::ZylException& erro) {
    EXPECT_EQ(std::string(erro.what()), "Lançamento não encontrado !!!");
  }
}

// ---- made by a ledger posting ---------------------------------------------------------------------------

// A posting of account 1 with origin "CTA" for 45.00 through operation 44 (debit).
std::unique_ptr<TTransacaoFinanceira> LancamentoConta() {
  std::unique_ptr<TTransacaoFinanceira> lancamento = zyl::NewRecord<TTransacaoFinanceira>();
  lancamento->Origem = kOrigemLancamentoConta;
  lancamento->SetIdConta(1);
  lancamento->SetIdOperacao(44);
  lancamento->Data = kDia;
  lancamento->SetValor(zyl::Currency::FromInt(45));
  lancamento->SetComplemento("Conta de luz");
  return lancamento;
}

TEST_F(LancamentoColaboradorTest, ALedgerPostingWithASupplierKeepsItsExpensePayableWithoutOneItGoes) {
  std::unique_ptr<TTransacaoFinanceira> lancamento = LancamentoConta();
  lancamento->SetIdFornecedor(kFornecedor);
  lancamento->SetIdTipoDespesa(8);
  lancamento->Save();
  const int id = lancamento->IdLancamento;
  const int documento = Scalar("SELECT IdDocumento FROM TPagDocumento").AsInteger();
  EXPECT_EQ(lancamento->PagDocumento, documento);
  EXPECT_EQ(Scalar("SELECT PagDocumento FROM TCtaLancamento WHERE IdLancamento = " + std::to_string(id)).AsInteger(),
            documento);
  EXPECT_EQ(Texto("SELECT Origem || '|' || Documento || '|' || IdFornecedor || '|' || IdTipo || '|' || IdTipoDespesa "
                  "|| '|' || IdCtaLancamento || '|' || Emissao || '|' || CAST(Pago AS NUMERIC(15,2)) || '|' || "
                  "QtdeParcela || '|' || Complemento FROM TPagDocumento"),
            zyl::Format("CTA|%.6d|3|6|8|%d|2026-12-08|45.00|1|CONTA DE LUZ", id, id));
  // Paid in full by the posting itself: instalment 0, no entry and no payment of its own.
  EXPECT_EQ(Texto("SELECT Parcela || '|' || IdCtaLancamento FROM TPagParcela"), "0|" + std::to_string(id));
  EXPECT_EQ(Contar("TRegRegistro"), 0);
  EXPECT_EQ(Contar("TCtaLancamento"), 1);

  // Saved again, the same document is rewritten.
  lancamento->SetValor(zyl::Currency::FromInt(50));
  lancamento->Save();
  EXPECT_EQ(Coluna("SELECT IdDocumento || '|' || CAST(Valor AS NUMERIC(15,2)) FROM TPagDocumento"),
            (std::vector<std::string>{std::to_string(documento) + "|50.00"}));

  lancamento->SetIdFornecedor(0);
  lancamento->Save();
  EXPECT_EQ(Contar("TPagDocumento"), 0);
  EXPECT_EQ(Contar("TPagParcela"), 0);
  EXPECT_EQ(lancamento->PagDocumento, 0);
}

TEST_F(LancamentoColaboradorTest, ALedgerPostingWithAnEmployeeKeepsOneEmployeePostingWithoutOneItGoes) {
  std::unique_ptr<TTransacaoFinanceira> lancamento = LancamentoConta();
  lancamento->SetIdColaborador(kColaborador);
  lancamento->SetIdTipoDespesa(8);
  lancamento->Save();
  const std::string id = std::to_string(lancamento->IdLancamento);
  const std::string linha =
      "SELECT Origem || '|' || IdCtaLancamento || '|' || IdFornecedor || '|' || Tipo || '|' || Data || '|' || "
      "DataCredito || '|' || Competencia || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || IdOperacao || '|' || "
      "IdConta || '|' || IdDespesaTipo || '|' || Complemento FROM TColLancamento";
  EXPECT_EQ(Coluna(linha), (std::vector<std::string>{"CTA|" + id +
                                                     "|9|D|2026-12-08|2026-12-08|12/2026|45.00|44|1|8|"
                                                     "CONTA DE LUZ"}));

  lancamento->SetValor(zyl::Currency::FromInt(60));
  lancamento->Save();
  EXPECT_EQ(Coluna(linha), (std::vector<std::string>{"CTA|" + id +
                                                     "|9|D|2026-12-08|2026-12-08|12/2026|60.00|44|1|8|"
                                                     "CONTA DE LUZ"}));

  lancamento->SetIdColaborador(0);
  lancamento->Save();
  EXPECT_EQ(Contar("TColLancamento"), 0);
}

// ---- ids taken meanwhile -------------------------------------------------------------------------------

enum class TRegistroNumerado { Documento, Parcela, Lancamento, Evento };

struct TCasoId {
  const char* Text;
  TRegistroNumerado Registro;
  const char* Outra;  // what another program inserts meanwhile
  int Esperado;
};

class IdTomadoTest : public LancamentoColaboradorTest, public ::testing::WithParamInterface<TCasoId> {};

TEST_P(IdTomadoTest, AnIdTakenMeanwhileMakesTheInsertTakeTheNextOne) {
  const TCasoId& caso = GetParam();
  mardo::test::TInsercaoConcorrente outra(Path(), caso.Outra);
  int id = 0;
  switch (caso.Registro) {
    case TRegistroNumerado::Documento:
    case TRegistroNumerado::Parcela: {
      std::unique_ptr<TContaPagar> conta = NovaConta();
      Parcela(*conta, kDia + 30, 100);
      conta->Save();  // waits for the other insert, meets its key, takes the next id
      id = caso.Registro == TRegistroNumerado::Documento ? conta->IdDocumento
                                                         : conta->GetParcelas().GetParcela(0).IdParcela;
      break;
    }
    case TRegistroNumerado::Lancamento: {
      std::unique_ptr<TLancamentoColaborador> lancamento = NovoLancamento(kLancamentoColaboradorPagar);
      lancamento->Save();
      id = lancamento->IdLancamento;
      break;
    }
    case TRegistroNumerado::Evento: {
      std::unique_ptr<TEventoColaborador> evento = zyl::NewRecord<TEventoColaborador>();
      evento->Descricao = "SALARIO";
      evento->Save();
      id = evento->IdEvento;
      break;
    }
  }
  outra.Terminar();
  EXPECT_EQ(id, caso.Esperado);
}

INSTANTIATE_TEST_SUITE_P(
    LancamentoColaborador, IdTomadoTest,
    ::testing::Values(TCasoId{"document", TRegistroNumerado::Documento,
                              "INSERT INTO TPagDocumento (Empresa, IdDocumento, Documento) VALUES (1, 1, 'OUTRO')", 2},
                      TCasoId{"instalment", TRegistroNumerado::Parcela,
                              "INSERT INTO TPagParcela (Empresa, IdParcela, IdDocumento, Parcela) VALUES (1, 1, 99, 1)",
                              2},
                      TCasoId{"employee posting", TRegistroNumerado::Lancamento,
                              "INSERT INTO TColLancamento (Empresa, IdLancamento) VALUES (1, 1)", 2},
                      TCasoId{"payroll event", TRegistroNumerado::Evento,
                              "INSERT INTO TDRHEventoFolha (IdEvento, Descricao) VALUES (101, 'OUTRO')", 102}),
    mardo::test::CaseNameOfText());

// ---- payroll events -------------------------------------------------------------------------------------

TEST_F(LancamentoColaboradorTest, PayrollEventsAreNumberedFromOneHundredAndOne) {
  std::unique_ptr<TEventoColaborador> salario = zyl::NewRecord<TEventoColaborador>();
  salario->Descricao = "SALARIO";
  salario->Save();
  std::unique_ptr<TEventoColaborador> vale = zyl::NewRecord<TEventoColaborador>();
  vale->Descricao = "VALE TRANSPORTE";
  vale->Tipo = kEventoDesconto;
  vale->Percentual = true;
  vale->Valor = 6;
  vale->Save();
  EXPECT_EQ(salario->IdEvento, 101);
  EXPECT_EQ(vale->IdEvento, 102);
  EXPECT_EQ(Texto("SELECT Descricao || '|' || Tipo || '|' || Percentual || '|' || ValorFixo || '|' || IdUsuario FROM "
                  "TDRHEventoFolha WHERE IdEvento = 102"),
            "VALE TRANSPORTE|1|S|N|7");

  vale->Descricao = "VALE";
  vale->Save();
  std::unique_ptr<TEventoColaborador> lido = zyl::NewRecord<TEventoColaborador>();
  lido->Load(102);
  EXPECT_EQ(lido->Descricao, "VALE");
  EXPECT_EQ(Contar("TDRHEventoFolha"), 2);
}

TEST_F(LancamentoColaboradorTest, SavingAnEmployeeReplacesItsEventsAndAFixedEventShowsItsOwnValue) {
  Exec("INSERT INTO TDRHEventoFolha (IdEvento, Descricao, Valor, ValorFixo) VALUES (101, 'SALARIO', 0, 'N')");
  Exec("INSERT INTO TDRHEventoFolha (IdEvento, Descricao, Valor, ValorFixo) VALUES (102, 'CESTA', 150, 'S')");
  Exec("INSERT INTO TDRHEventoColaborador (IdColaborador, IdEvento, Valor) VALUES (9, 101, 2500)");
  Exec("INSERT INTO TDRHEventoColaborador (IdColaborador, IdEvento, Valor) VALUES (9, 102, 10)");
  Exec("INSERT INTO TDRHEventoColaborador (IdColaborador, IdEvento, Valor) VALUES (3, 101, 999)");

  std::unique_ptr<TFornecedor> colaborador = TFornecedor::CarregarPorId(kColaborador);
  TEventosColaborador& eventos = colaborador->GetEventos();
  ASSERT_EQ(eventos.Eventos().size(), 2u);
  EXPECT_EQ(eventos.Eventos()[0]->Valor, 2500);
  EXPECT_EQ(eventos.Eventos()[1]->Descricao, "CESTA");
  EXPECT_EQ(eventos.Eventos()[1]->Valor, 150);  // its own, not the employee's 10

  eventos.Eventos()[0]->Valor = 2700;
  std::unique_ptr<TEventoColaborador> adicional = zyl::NewRecord<TEventoColaborador>();
  adicional->IdEvento = 103;
  adicional->Valor = 300;
  eventos.Adicionar(std::move(adicional));
  colaborador->Save();
  EXPECT_EQ(Coluna("SELECT IdColaborador || '|' || IdEvento || '|' || CAST(Valor AS NUMERIC(15,2)) FROM "
                   "TDRHEventoColaborador ORDER BY IdColaborador, IdEvento"),
            (std::vector<std::string>{"3|101|999.00", "9|101|2700.00", "9|102|150.00", "9|103|300.00"}));

  // A supplier whose events were never read keeps them as they are.
  std::unique_ptr<TFornecedor> outro = TFornecedor::CarregarPorId(kFornecedor);
  outro->Save();
  EXPECT_EQ(Contar("TDRHEventoColaborador", "IdColaborador = 3"), 1);
}

}  // namespace
}  // namespace vexa::test
