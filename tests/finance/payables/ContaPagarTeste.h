/*
 * Provides a test fixture for payables and employee postings that installs the registered finance
 * services for each test and restores the previous ones afterwards. SetUp empties the finance
 * tables and seeds the suppliers, account, operations, cost centre and register rows. It also sets
 * the default parameters and makes register 3, with its open period 5, the session's active
 * register. TearDown undoes these steps in reverse order, so each test starts from the same rows
 * and leaves the shared services and session as it found them. NovaConta and Parcela build an
 * unsaved payable and its instalments for tests to finish and save.
 */
#pragma once

// Payables and employee postings over the real finance as start-up registers it: supplier 3, employee 9, the
// cash box (account 1) with its debit operation 44 and a credit operation 45, cost centre 1, and register 3
// active in period 5.

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/payables/ContaPagar.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/DateTime.h"
#include "tests/support/SessaoTeste.h"

#include <memory>
#include <string>

namespace vexa::test {

class ContasPagarTest : public mardo::test::SessaoComParametrosTest {
protected:
  static constexpr int kFornecedor = 3;
  static constexpr int kColaborador = 9;

  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // The current services and posting writers are copied before RegistrarServicosFinanceiros
    // replaces them, so TearDown can put them back and later suites see what they had before.
    anteriores_ = ServicosFinanceiros();
    escritas_ = EscritasLancamento();
    RegistrarServicosFinanceiros();
    // Every table is emptied before seeding so that fixed keys such as supplier 3, account 1 and
    // operations 44 and 45 can be inserted without clashing with rows left by an earlier test.
    Limpar({"TPagDocumento", "TPagParcela", "TColLancamento", "TRegRegistroForma", "TRegRegistro", "TRegPeriodo",
            "TRegRegistradora", "TCtaLancamento", "TCtaConta", "TCtaOperacao", "TPagFornecedor", "TPagCreditoMovimento",
            "TCCUMovimento", "TCCUCentroCusto", "TDRHEventoColaborador", "TDRHEventoFolha"});
    Exec(
        "INSERT INTO TPagFornecedor (IdFornecedor, Nome, Fantasia, CPFCNPJ) VALUES (3, 'ATACADO SUL LTDA', "
        "'ATACADO', '11222333000181')");
    Exec("INSERT INTO TPagFornecedor (IdFornecedor, Nome, Colaborador) VALUES (9, 'JOAO DA SILVA', 'S')");
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 44, "
        "'D', 0, 'PAGAMENTO')");
    Exec(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 45, "
        "'C', 0, 'ESTORNO')");
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (1, 1, 'COZINHA')");
    // Points the default cash account and payment operation at account 1 and debit operation 44
    // seeded above; document types 4 and 6 get no rows here.
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::PagOperacaoPadrao, 44);
    Parametro(zyl::TParametroEnum::PagTipoDocumentoPadrao, 4);
    Parametro(zyl::TParametroEnum::ReqCompraTipoDocumento, 6);
    Exec("INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 3, 'CAIXA 3')");
    Exec(
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, 5, 3, '2026-12-10', '08:00:00', 1)");
    // The register is loaded and given period 5 before it goes into the session; the fixture owns
    // it through registradora_, so it stays alive while the session points at it.
    registradora_ = zyl::NewRecord<TRegistradoraAtiva>();
    registradora_->Load(3);
    std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
    periodo->Load(5);
    registradora_->SetPeriodo(*periodo);
    SetRegistradoraAtivaSessao(registradora_.get());
    // The working date is the opening day of period 5, as inserted above.
    zyl::SetDataDeTrabalho(zyl::EncodeDate(2026, 12, 10));
  }
  void TearDown() override {
    // Cleared in reverse order of SetUp: the session pointer is dropped before the register it
    // points at is destroyed.
    zyl::SetDataDeTrabalho(zyl::TDateTime());
    SetRegistradoraAtivaSessao(nullptr);
    registradora_.reset();
    EscritasLancamento() = escritas_;
    ServicosFinanceiros() = anteriores_;
    SessaoComParametrosTest::TearDown();
  }

  // Builds money values from doubles, e.g. Reais(100) gives the 100.00 NovaConta uses.
  static zyl::Currency Reais(double valor) { return zyl::Currency::FromDouble(valor); }
  static std::string Texto(const std::string& sql) { return Scalar(sql).AsString(); }
  // The default condition "1 = 1" counts every row; the condition text is appended to the SQL as
  // given.
  static int Contar(const std::string& tabela, const std::string& condicao = "1 = 1") {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }

  // A payable of the kind to supplier 3 for 100.00, number "NF-10".
  static std::unique_ptr<TContaPagar> NovaConta(int8_t origem = kContaPagarPagamento) {
    // The origin is passed to NewRecord and defaults to kContaPagarPagamento, so most tests get a
    // plain payment payable.
    std::unique_ptr<TContaPagar> conta = zyl::NewRecord<TContaPagar>(origem);
    conta->IdFornecedor = kFornecedor;
    conta->Documento = "NF-10";
    conta->Complemento = "MATERIAL DE LIMPEZA";
    conta->Valor = Reais(100);
    return conta;
  }
  // Appends an instalment due then of that amount.
  static void Parcela(TContaPagar& conta, zyl::TDateTime vencimento, double valor) {
    // The instalment is moved into the payable's own list through GetParcelas and is not saved
    // here.
    std::unique_ptr<TParcelaAPagar> parcela = zyl::NewRecord<TParcelaAPagar>();
    parcela->Vencimento = vencimento;
    parcela->Valor = Reais(valor);
    conta.GetParcelas().Adicionar(std::move(parcela));
  }

  // Owns the session's active register for the whole test; protected so tests can reach it.
  std::unique_ptr<TRegistradoraAtiva> registradora_;

private:
  TServicosFinanceiros anteriores_;
  TEscritasLancamento escritas_;
};

}  // namespace vexa::test
