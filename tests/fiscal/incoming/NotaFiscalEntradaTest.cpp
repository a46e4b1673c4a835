/*
 * Tests TNotaFiscalEntrada, the incoming invoice, against the database under a clock fixed at
 * kHoje. The tests cover validation, the CFOP direction check, saving and reloading, id
 * collisions, duplicate keys, and how the stored situation and its conclusion date decide what a
 * save writes or reverses. They also cover the financial setting derived from the payment type,
 * the stock movement flags, apportionment of header amounts over items, and the negative stock
 * check. NovaNota builds an unsaved model 55 invoice of supplier 30 with one item per product,
 * each 2 units for 20. Gravada saves such an invoice in a given situation and conclusion date, and
 * Carregar reloads one by id.
 */
#include "fiscal/incoming/NotaFiscalEntrada.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Strings.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"
#include "tests/support/InsercaoConcorrente.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

constexpr double kHoje = 46000.5;  // the tests' clock: noon
// The access key given to the invoices NovaNota builds, and the key the duplicate check and
// ChaveDaNota look for.
constexpr char kChave[] = "51240112345678000195550010000012341000012345";

class NotaFiscalEntradaTest : public NotaEntradaTeste {
protected:
  void SetUp() override {
    NotaEntradaTeste::SetUp();
    Limpar({"TNFNNota", "TNFNCompetencia", "TNFNPedidoDeCompra", "TNFNOperacaoTributacao", "TNFNOperacao"});
    Exec(
        "INSERT INTO TNFNOperacao (IdOperacao, Descricao, MovimentaEstoque, MovimentaEstoqueContabil) VALUES "
        "(1, 'COMPRA', 'S', 'N')");
    // Product 40 gets a current factory cost of 9 and a previous one of 7; the reversal test
    // expects the cost to come back to 7.
    InserirProduto(40, "SUCO", 0, ", Fabrica_Atual, Fabrica_Anterior", ", 9, 7");
    InserirProduto(41, "AGUA");
    // Invoices concluded 5 or more days before the clock are reversed on save rather than
    // rewritten; the tests at 5 and 4 days sit on either side of that limit.
    Parametro(zyl::TParametroEnum::EstDiasEstornoNFEntrada, 5);
  }
  void TearDown() override {
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    NotaEntradaTeste::TearDown();
  }

  // A new invoice of model 55 from supplier 30 with the key, one item of each product given.
  std::unique_ptr<TNotaFiscalEntrada> NovaNota(std::vector<int> produtos = {40}, const std::string& chave = kChave) {
    auto nota = zyl::NewRecord<TNotaFiscalEntrada>();
    nota->SetIdFornecedor(30);
    nota->ChaveAcesso = chave;
    nota->Nota = 1234;
    nota->IdAlmoxarifado = 1;
    for (int produto : produtos) {
      auto item = zyl::NewRecord<TItemNFEntrada>();
      item->Load(produto);
      item->SetQuantidade(2);
      item->SetTotalBruto(20);
      item->ValorUnitario = 10;
      item->TributacaoICMS.CST = "00";
      nota->AdicionarItem(std::move(item));
    }
    return nota;
  }
  // A stored invoice in that situation, concluded that many days before the clock.
  int Gravada(const std::string& situacao, double diasConclusao = 0, const std::string& modelo = "55") {
    auto nota = NovaNota();
    nota->SetModelo(modelo);
    nota->Situacao = SituacaoNotaEntradaDoTexto(situacao);
    nota->DataConclusao = zyl::TDateTime(kHoje - diasConclusao);
    nota->Save();
    return nota->IdNota;
  }
  static std::unique_ptr<TNotaFiscalEntrada> Carregar(int id) {
    auto nota = zyl::NewRecord<TNotaFiscalEntrada>();
    nota->Load(id);
    return nota;
  }

  // Held as a member, so every read of the clock during the test returns kHoje.
  zyl::TClockOverride relogio_{std::make_shared<zyl::TFixedClock>(zyl::TDateTime(kHoje))};
};

// ---- validation ----------------------------------------------------------------------------------------------

TEST_F(NotaFiscalEntradaTest, ValidationRefusesAMissingIssuerAKeylessModel55AndLotsThatDoNotAddUp) {
  // Validar on an empty invoice fails on the issuer first. A model 55 invoice without a key is
  // refused by Save, so Save validates, while model 01 needs no key. For a lot-controlled item of
  // quantity 2, lots adding up to 1 are refused, and two lots of 1 pass.
  auto semEmissor = zyl::NewRecord<TNotaFiscalEntrada>();
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception
  // type.
  EXPECT_THROW(
      {
        try {
          semEmissor->Validar();
        } catch (const EErroValidacao& e) {
          EXPECT_STREQ(e.what(), "É necessário informar o Emissor da nota");
          throw;
        }
      },
      EErroValidacao);

  auto semChave = NovaNota({40}, "");
  try {
    semChave->Save();
    FAIL() << "saved";
  } catch (const EErroValidacao& e) {
    EXPECT_STREQ(e.what(), "É necessário informar a chave de acesso para Notas modelo 55!");
  }
  semChave->SetModelo("01");
  EXPECT_NO_THROW(semChave->Validar());

  InserirProduto(42, "VACINA", 0, ", ControlaLote", ", 'S'");
  auto lotes = NovaNota({41, 42});
  lotes->Itens().Item(1).Lotes().Adicionar().Quantidade = 1;  // of 2
  try {
    lotes->Validar();
    FAIL() << "valid";
  } catch (const EErroValidacao& e) {
    EXPECT_STREQ(e.what(), "Informe o lote de validade do Item: (002) - VACINA. Pressionando <F8>");
  }
  lotes->Itens().Item(1).Lotes().Adicionar().Quantidade = 1;
  EXPECT_NO_THROW(lotes->Validar());
}

// An item with no product loaded is expected to be switched by Validar to the generic product 999.
// It is marked as not linked, keeps the supplier's description and takes the invoice's CFOP 1102.
TEST_F(NotaFiscalEntradaTest, AnUnlinkedItemTakesTheGenericProductAndKeepsTheSuppliersDescription) {
  auto nota = NovaNota({40});
  auto item = zyl::NewRecord<TItemNFEntrada>();
  item->ProdutoXML.xProd = "SUCO DE UVA 1L";
  item->Descricao = "SUCO DE UVA 1L";
  item->SetQuantidade(1);
  nota->AdicionarItem(std::move(item));
  nota->Validar();
  EXPECT_EQ(nota->Itens().Item(1).IdProduto, 999);
  EXPECT_FALSE(nota->Itens().Item(1).Vinculado);
  EXPECT_EQ(nota->Itens().Item(1).Descricao, "SUCO DE UVA 1L");
  EXPECT_EQ(nota->Itens().Item(1).GetCFOP(), "1102");  // the invoice's
}

// ValidarCFOPs checks each item's CFOP against the invoice's direction. 5102 on an entry invoice
// is refused, with the item named in the message. Once Saida is set, 6102 on item 0 passes
// alongside 5102 on item 1, and an empty CFOP is refused.
TEST_F(NotaFiscalEntradaTest, EachItemsCFOPMustPointTheInvoicesWay) {
  auto nota = NovaNota({40, 41});
  EXPECT_NO_THROW(nota->ValidarCFOPs());
  nota->Itens().Item(1).SetCFOP("5102");
  try {
    nota->ValidarCFOPs();
    FAIL() << "valid";
  } catch (const EErroSincronia& e) {
    EXPECT_STREQ(e.what(),
                 "Não foi possível concluir a nota !!!\r\nCFOP inválido para a operação no Item: (002) - AGUA");
  }
  nota->Saida = true;
  nota->Itens().Item(0).SetCFOP("6102");
  EXPECT_NO_THROW(nota->ValidarCFOPs());
  nota->Itens().Item(0).SetCFOP("");
  EXPECT_THROW(nota->ValidarCFOPs(), EErroSincronia);
}

// ---- saving ---------------------------------------------------------------------------------------------------

TEST_F(NotaFiscalEntradaTest, ASavedInvoiceComesBackWithItsHeaderItemsAndPeriod) {
  // On an empty table the invoice takes id 1. Payment type 9 stores "SEM FINANCEIRO", and the
  // header quantity is the items' 2 + 2 = 4. The reload expects insurance 4 spread by gross value
  // at 2 per item of 20, two stock entries, and the key found again by id.
  auto nota = NovaNota({40, 41});
  nota->Serie = "2";
  nota->Seguro = 4;
  nota->SetTipoPagamento("9");
  nota->XML = std::string(400, 'x');
  nota->Save();
  EXPECT_EQ(nota->IdNota, 1);
  EXPECT_EQ(Scalar("SELECT Usuario FROM TNFNNota").AsString(), "Caixa Sete");
  EXPECT_EQ(Scalar("SELECT Financeiro FROM TNFNNota").AsString(), "SEM FINANCEIRO");
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = 1"), 2);
  EXPECT_EQ(Contar("TNFNCompetencia"), 1);
  EXPECT_DOUBLE_EQ(Scalar("SELECT Quantidade FROM TNFNNota").AsFloat(), 4);  // of the items

  auto lida = Carregar(1);
  EXPECT_EQ(lida->ToString(), "Nota Fiscal Número: 1234 Série: 2 Modelo: 55");
  EXPECT_EQ(lida->ChaveAcesso, kChave);
  EXPECT_EQ(lida->GetIdFornecedor(), 30);
  EXPECT_EQ(lida->Financeiro, TFinanceiroNotaEntrada::SemFinanceiro);
  EXPECT_EQ(lida->XML.size(), 400u);
  ASSERT_EQ(lida->Itens().Count(), 2);
  EXPECT_EQ(lida->Itens().Item(1).IdProduto, 41);
  EXPECT_DOUBLE_EQ(lida->Itens().Item(0).Seguro, 2);
  EXPECT_EQ(lida->Estoques().size(), 2u);
  EXPECT_EQ(TNotaFiscalEntrada::ChaveDaNota(1), kChave);

  // A missing id is refused with the id in the message.
  try {
    Carregar(77);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Nota de entrada não encontrada !!! (Id Registro = 77)");
  }
}

// An invoice id taken by a competing insert makes the save move on to id 2, and the item rows
// follow that id.
TEST_F(NotaFiscalEntradaTest, ANewInvoiceWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  mardo::test::TInsercaoConcorrente outra(Path(), "INSERT INTO TNFNNota (Empresa, IdNota) VALUES (1, 1)");
  auto nota = NovaNota();
  nota->Save();
  outra.Terminar();
  EXPECT_EQ(nota->IdNota, 2);
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = 2"), 1);
}

// A concluded invoice with the same key blocks a new save. Once that invoice is cancelled, the
// same key is accepted again.
TEST_F(NotaFiscalEntradaTest, AKeyIsRefusedBesideAConcludedInvoiceAndAllowedBesideACancelledOne) {
  Gravada("CONCLUIDA", 1);
  try {
    NovaNota()->Save();
    FAIL() << "saved";
  } catch (const zyl::ZylException& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Já existe uma nota com a chave ") + kChave);
  }
  Exec("UPDATE TNFNNota SET Situacao = 'CANCELADA'");
  EXPECT_NO_THROW(NovaNota()->Save());
  // The key is bound: a quote in it is only a key that is not there.
  EXPECT_NO_THROW(NovaNota({40}, "5124'0112")->Save());
}

// AdicionarItem returns whether it kept the item. A zero-quantity item is dropped from a normal
// invoice, and kept and marked linked on a complementary one.
TEST_F(NotaFiscalEntradaTest, ZeroQuantityItemsAreDroppedUnlessTheInvoiceIsComplementary) {
  for (auto finalidade : {TFinalidadeNotaEntrada::fnNormal, TFinalidadeNotaEntrada::fnComplementar}) {
    auto nota = zyl::NewRecord<TNotaFiscalEntrada>();
    nota->Finalidade = finalidade;
    auto item = zyl::NewRecord<TItemNFEntrada>();
    item->Load(40);
    item->SetQuantidade(0);
    const bool adicionado = nota->AdicionarItem(std::move(item));
    const bool complementar = finalidade == TFinalidadeNotaEntrada::fnComplementar;
    EXPECT_EQ(adicionado, complementar);
    EXPECT_EQ(nota->Itens().Count(), complementar ? 1 : 0);
    if (complementar) {
      EXPECT_TRUE(nota->Itens().Item(0).Vinculado);
    }
  }
}

// Loading and saving again must not add a second lot, tax or stock movement, and the lot's balance
// stays 2 instead of becoming 4.
TEST_F(NotaFiscalEntradaTest, SavedAgainTheItemsLotsAndTaxesAreWrittenOnce) {
  InserirProduto(42, "VACINA", 0, ", ControlaLote", ", 'S'");
  auto nota = NovaNota({42});
  TLoteProduto& lote = nota->Itens().Item(0).Lotes().Adicionar();
  lote.Numero = "L1";
  lote.Quantidade = 2;
  nota->Save();
  auto lida = Carregar(nota->IdNota);
  lida->Save();
  EXPECT_EQ(Contar("TEstProdutoMovimentoLote"), 1);
  EXPECT_DOUBLE_EQ(Scalar("SELECT Saldo FROM TEstProdutoLote WHERE Lote = 'L1'").AsFloat(), 2);
  EXPECT_EQ(Contar("TEstProdutoMovimentoTributos"), 1);
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdNotaEntrada = " + std::to_string(nota->IdNota)), 1);
}

// A quantity of 1e16 makes the rewrite fail partway inside the test's own transaction. After the
// rollback the invoice keeps its id, and the one item row and one movement from Gravada are still
// there.
TEST_F(NotaFiscalEntradaTest, ARewriteThatFailsHalfWayRolledBackLeavesTheOldRows) {
  const int id = Gravada("ABERTA");
  auto nota = Carregar(id);
  auto ruim = zyl::NewRecord<TItemNFEntrada>();
  ruim->Load(41);
  ruim->SetQuantidade(1e16);  // beyond the movement's column
  nota->AdicionarItem(std::move(ruim));
  zyl::StartTransaction();
  EXPECT_ANY_THROW(nota->Save());
  zyl::Rollback();
  EXPECT_EQ(nota->IdNota, id);
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = " + std::to_string(id)), 1);
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdNotaEntrada = " + std::to_string(id)), 1);
}

// ---- the stored situation -------------------------------------------------------------------------------------

TEST_F(NotaFiscalEntradaTest, AnInvoiceConcludedAtTheConfiguredDaysIsReversedAndSavedAnew) {
  // At the 5-day limit the save leaves the stored row ESTORNADA and writes a reversal invoice
  // (ESTORNO, SAIDA) with a compra-estorno movement of -2. It then saves the edited invoice as a
  // new row after the reversal, linked to it through IdNotaOrigem, numbered 4321 and with no
  // conclusion date.
  const int id = Gravada("CONCLUIDA", 5);
  // Makes this invoice product 40's last entry, the condition under which the reversal is expected
  // to bring Fabrica_Atual back to the previous 7.
  Exec("UPDATE TEstProduto SET UltEntrada_IdNota = " + std::to_string(id) + " WHERE IdProduto = 40");
  auto nota = Carregar(id);
  nota->Nota = 4321;
  nota->Save();

  EXPECT_EQ(Scalar("SELECT Situacao FROM TNFNNota WHERE IdNota = " + std::to_string(id)).AsString(), "ESTORNADA");
  const int estorno = Scalar("SELECT IdNota FROM TNFNNota WHERE IdNotaOrigem = " + std::to_string(id)).AsInteger();
  EXPECT_EQ(Scalar("SELECT Situacao || '|' || EntradaSaida FROM TNFNNota WHERE IdNota = " + std::to_string(estorno))
                .AsString(),
            "ESTORNO|SAIDA");
  EXPECT_EQ(Scalar("SELECT IdTipoMovimento || '|' || Qtde FROM TEstProdutoMovimento WHERE IdNotaEntrada = " +
                   std::to_string(estorno))
                .AsString(),
            std::to_string(static_cast<int>(TTipoMovimentoProduto::tmCompraEstorno)) + "|-2.0000");
  EXPECT_EQ(nota->IdNotaOrigem, estorno);
  EXPECT_GT(nota->IdNota, estorno);
  EXPECT_EQ(Scalar("SELECT Nota FROM TNFNNota WHERE IdNota = " + std::to_string(nota->IdNota)).AsInteger(), 4321);
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM TNFNNota WHERE DataConclusao IS NULL AND IdNota = " + std::to_string(nota->IdNota))
          .AsInteger(),
      1);
  // The costs of the products the invoice had set.
  EXPECT_DOUBLE_EQ(Scalar("SELECT Fabrica_Atual FROM TEstProduto WHERE IdProduto = 40").AsFloat(), 7);
}

// At 4 days, one inside the limit, the same edit updates the stored row in place: same id, one
// invoice and one item row.
TEST_F(NotaFiscalEntradaTest, AnInvoiceConcludedADayLessIsSavedInPlace) {
  const int id = Gravada("CONCLUIDA", 4);
  auto nota = Carregar(id);
  nota->Nota = 4321;
  nota->Save();
  EXPECT_EQ(nota->IdNota, id);
  EXPECT_EQ(Contar("TNFNNota"), 1);
  EXPECT_EQ(Scalar("SELECT Nota FROM TNFNNota").AsInteger(), 4321);
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = " + std::to_string(id)), 1);
}

// Past the limit, a bound financial document (IdDocumento set) makes the save refuse the reversal
// with the message checked here.
TEST_F(NotaFiscalEntradaTest, AReversalIsRefusedWhileAFinancialDocumentIsBound) {
  const int id = Gravada("CONCLUIDA", 9);
  Exec("UPDATE TNFNNota SET IdDocumento = 3");
  auto nota = Carregar(id);
  try {
    nota->Save();
    FAIL() << "saved";
  } catch (const EErroValidacao& e) {
    EXPECT_STREQ(e.what(), "Elimine primeiro o processo financeiro referente a esta nota !!!");
  }
}

// A situation written straight into the stored row after loading, the invoice's model, and whether
// a later save is expected to write the number 999 over 1234.
struct TCasoSituacao {
  const char* Nome;
  const char* Situacao;
  const char* Modelo;
  bool Grava;
};

class SituacaoGravadaTest : public NotaFiscalEntradaTest, public ::testing::WithParamInterface<TCasoSituacao> {};

// The stored situation, not the loaded one, decides. For model 55 only ABERTA and ESTORNO rows are
// rewritten, while for model 57 cancelled and concluded rows are rewritten too. Even with a
// conclusion date 30 days back, no reversal row is added.
TEST_P(SituacaoGravadaTest, WhatAStoredSituationLetsASaveWrite) {
  const TCasoSituacao& caso = GetParam();
  const int id = Gravada("ABERTA", 30, caso.Modelo);
  auto nota = Carregar(id);
  // Changes the stored row behind the loaded object, which still holds ABERTA.
  Exec(std::string("UPDATE TNFNNota SET Situacao = '") + caso.Situacao + "'");
  nota->Nota = 999;
  nota->Save();
  EXPECT_EQ(Scalar("SELECT Nota FROM TNFNNota WHERE IdNota = " + std::to_string(id)).AsInteger(),
            caso.Grava ? 999 : 1234);
  EXPECT_EQ(Contar("TNFNNota"), 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, SituacaoGravadaTest,
                         ::testing::Values(TCasoSituacao{"Aberta", "ABERTA", "55", true},
                                           TCasoSituacao{"Estorno", "ESTORNO", "55", true},
                                           TCasoSituacao{"Cancelada", "CANCELADA", "55", false},
                                           TCasoSituacao{"Estornada", "ESTORNADA", "55", false},
                                           TCasoSituacao{"Aguardando", "AGUARDANDO", "55", false},
                                           TCasoSituacao{"TransporteCancelado", "CANCELADA", "57", true},
                                           TCasoSituacao{"TransporteConcluido", "CONCLUIDA", "57", true}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// ---- header settings -------------------------------------------------------------------------------------------

struct TCasoFinanceiro {
  // The financial setting before SetTipoPagamento, the payment text passed to it, and the setting
  // expected afterwards.
  const char* Nome;
  TFinanceiroNotaEntrada Antes;
  const char* Pagamento;
  TFinanceiroNotaEntrada Depois;
};

class FinanceiroNotaTest : public NotaFiscalEntradaTest, public ::testing::WithParamInterface<TCasoFinanceiro> {};

// Payment type 9 gives SemFinanceiro and 0 gives Pendente, but a setting already Informado is left
// as it is.
TEST_P(FinanceiroNotaTest, ThePaymentTextDecidesUnlessTheFinanceWasInformed) {
  const TCasoFinanceiro& caso = GetParam();
  auto nota = zyl::NewRecord<TNotaFiscalEntrada>();
  nota->Financeiro = caso.Antes;
  nota->SetTipoPagamento(caso.Pagamento);
  EXPECT_EQ(nota->Financeiro, caso.Depois);
}

INSTANTIATE_TEST_SUITE_P(Casos, FinanceiroNotaTest,
                         ::testing::Values(TCasoFinanceiro{"SemPagamento", TFinanceiroNotaEntrada::Pendente, "9",
                                                           TFinanceiroNotaEntrada::SemFinanceiro},
                                           TCasoFinanceiro{"AVista", TFinanceiroNotaEntrada::SemFinanceiro, "0",
                                                           TFinanceiroNotaEntrada::Pendente},
                                           TCasoFinanceiro{"InformadoFica", TFinanceiroNotaEntrada::Informado, "9",
                                                           TFinanceiroNotaEntrada::Informado}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// A new record takes warehouse 3 from the parameter, entry direction, series 1, CFOP 1102,
// operation 1, the clock's month, and model 01 with freight type 9. Switching to model 55 clears
// the freight type. The text readers ignore case and fall back to Aberta and fnNormal for unknown
// text.
TEST_F(NotaFiscalEntradaTest, ANewInvoicesDefaultsTheModelsFreightModeAndTheTextsReadBack) {
  Parametro(zyl::TParametroEnum::EstAlmoxPadrao, 3);
  auto nota = zyl::NewRecord<TNotaFiscalEntrada>(0);
  EXPECT_EQ(nota->IdAlmoxarifado, 3);
  EXPECT_EQ(nota->Saida, false);
  EXPECT_EQ(nota->Serie, "1");
  EXPECT_EQ(nota->CFOP, "1102");
  EXPECT_EQ(nota->IdOperacao, 1);
  EXPECT_EQ(nota->CompetenciaMes, zyl::MonthOf(zyl::TDateTime(kHoje)));
  EXPECT_EQ(nota->GetModelo(), "01");
  EXPECT_EQ(nota->Frete.FreteNotaTipo, "9");
  nota->SetModelo("55");
  EXPECT_EQ(nota->Frete.FreteNotaTipo, "");
  EXPECT_EQ(SituacaoNotaEntradaDoTexto("concluida"), TSituacaoNotaEntrada::Concluida);
  EXPECT_EQ(SituacaoNotaEntradaDoTexto("OUTRA"), TSituacaoNotaEntrada::Aberta);
  EXPECT_EQ(FinalidadeNotaEntradaDoTexto("fnComplementar"), TFinalidadeNotaEntrada::fnComplementar);
  EXPECT_EQ(FinalidadeNotaEntradaDoTexto("?"), TFinalidadeNotaEntrada::fnNormal);
}

struct TCasoMovimentaNota {
  const char* Nome;
  TSituacaoNotaEntrada Situacao;
  bool NaturezaMovimenta;
  bool EmMaos;
  bool Esperado;
};

class MovimentaNotaTest : public NotaFiscalEntradaTest, public ::testing::WithParamInterface<TCasoMovimentaNota> {};

// MovimentaEstoque is expected true only for Concluida, Estornada or Estorno when the nature moves
// stock and the goods are in hand. With the nature's accounting flag set to 'S', the accounting
// flag depends only on the situation and on the goods being in hand.
TEST_P(MovimentaNotaTest, StockMovesForConcludedOrReversedInvoicesWhoseNatureMovesItAndGoodsAreInHand) {
  const TCasoMovimentaNota& caso = GetParam();
  Exec(std::string("UPDATE TNFNOperacao SET MovimentaEstoque = '") + (caso.NaturezaMovimenta ? "S" : "N") +
       "', MovimentaEstoqueContabil = 'S'");
  auto nota = zyl::NewRecord<TNotaFiscalEntrada>();
  nota->Situacao = caso.Situacao;
  nota->ProdutosEmMaos = caso.EmMaos;
  EXPECT_EQ(nota->MovimentaEstoque(), caso.Esperado);
  EXPECT_EQ(nota->MovimentaEstoqueContabil(), caso.Situacao != TSituacaoNotaEntrada::Aberta &&
                                                  caso.Situacao != TSituacaoNotaEntrada::Cancelada && caso.EmMaos);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, MovimentaNotaTest,
    ::testing::Values(TCasoMovimentaNota{"Concluida", TSituacaoNotaEntrada::Concluida, true, true, true},
                      TCasoMovimentaNota{"Estornada", TSituacaoNotaEntrada::Estornada, true, true, true},
                      TCasoMovimentaNota{"Estorno", TSituacaoNotaEntrada::Estorno, true, true, true},
                      TCasoMovimentaNota{"Aberta", TSituacaoNotaEntrada::Aberta, true, true, false},
                      TCasoMovimentaNota{"Cancelada", TSituacaoNotaEntrada::Cancelada, true, true, false},
                      TCasoMovimentaNota{"NaturezaSemEstoque", TSituacaoNotaEntrada::Concluida, false, true, false},
                      TCasoMovimentaNota{"MercadoriaAChegar", TSituacaoNotaEntrada::Concluida, true, false, false}),
    [](const auto& info) { return std::string(info.param.Nome); });

// ---- apportionment ----------------------------------------------------------------------------------------------

struct TCasoRateio {
  // The kind of amount spread, whether discounts are distributed, and the share expected on each
  // of three items.
  const char* Nome;
  TRateioNota Tipo;
  bool Distribui;
  std::vector<double> Esperado;
};

class RateioNotaTest : public NotaFiscalEntradaTest, public ::testing::WithParamInterface<TCasoRateio> {};

// Three items of gross 1 each share 10: the first two get 10 / 3 rounded to 3.33, and the last
// takes the remainder 10 - 6.66 = 3.34, so the parts add up exactly. Discounts are spread only
// when DescontosDistribui is set, and the freight ICMS share also copies the header's rate 12 onto
// each item.
TEST_P(RateioNotaTest, AHeaderAmountIsSpreadByGrossValue) {
  const TCasoRateio& caso = GetParam();
  auto nota = NovaNota({40, 41, 40});
  for (int i = 0; i < 3; ++i) nota->Itens().Item(i).SetTotalBruto(1);
  nota->DescontosDistribui = caso.Distribui;
  nota->Frete.FreteNotaAliquota = 12;
  nota->Ratear(caso.Tipo, 10);
  for (int i = 0; i < 3; ++i) {
    const TItemNFEntrada& item = nota->Itens().Item(i);
    const double valor = caso.Tipo == TRateioNota::Seguro          ? item.Seguro
                         : caso.Tipo == TRateioNota::Descontos     ? item.ValorDesconto()
                         : caso.Tipo == TRateioNota::FreteNotaICMS ? item.FreteNotaIcms
                                                                   : item.Despesas;
    EXPECT_DOUBLE_EQ(valor, caso.Esperado[static_cast<size_t>(i)]) << "item " << i;
    if (caso.Tipo == TRateioNota::FreteNotaICMS) {
      EXPECT_DOUBLE_EQ(item.FreteNotaAliquota, 12);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RateioNotaTest,
    ::testing::Values(TCasoRateio{"Seguro", TRateioNota::Seguro, false, {3.33, 3.33, 3.34}},
                      TCasoRateio{"DescontoDistribuido", TRateioNota::Descontos, true, {3.33, 3.33, 3.34}},
                      TCasoRateio{"DescontoNaoDistribuido", TRateioNota::Descontos, false, {0, 0, 0}},
                      TCasoRateio{"ICMSDoFrete", TRateioNota::FreteNotaICMS, false, {3.33, 3.33, 3.34}}),
    [](const auto& info) { return std::string(info.param.Nome); });

// SetTotalProdutos(40) widens the base beyond the items' 10 + 10 = 20. Insurance 4 is then spread
// over 40, giving each item 4 x 10 / 40 = 1 rather than 2. Once the nature's accounting stock flag
// is set, a spread gives a single item of gross 20 an exempt base of 20, where it stayed 0 before.
TEST_F(NotaFiscalEntradaTest, TheProductsTotalWidensTheBaseAndTheExemptBaseFollowsTheAccountingStock) {
  auto nota = NovaNota({40, 41});
  nota->Itens().Item(0).SetTotalBruto(10);
  nota->Itens().Item(1).SetTotalBruto(10);
  nota->Seguro = 4;
  nota->SetTotalProdutos(40);  // the rest of the products is not on the items
  EXPECT_DOUBLE_EQ(nota->Itens().Item(0).Seguro, 1);
  EXPECT_DOUBLE_EQ(nota->Itens().Item(1).Seguro, 1);
  EXPECT_DOUBLE_EQ(nota->Itens().Item(0).BaseIsentas, 0);
  Exec("UPDATE TNFNOperacao SET MovimentaEstoqueContabil = 'S'");
  auto contabil = NovaNota({40});
  contabil->Ratear(TRateioNota::Seguro, 1);
  EXPECT_DOUBLE_EQ(contabil->Itens().Item(0).BaseIsentas, 20);
}

// ---- stock -----------------------------------------------------------------------------------------------------

TEST_F(NotaFiscalEntradaTest, AConcludedInvoiceLeavingStockNegativeIsReported) {
  // With GerEstoqueNegativo off, a concluded invoice whose product 40 shows -1.5 available is
  // refused, with the product code and quantity formatted in the message. Turning the parameter
  // back on lets the same check pass.
  const int id = Gravada("CONCLUIDA", 1);
  Exec("UPDATE TEstProdutoEstoque SET EstDisponivel = -1.5 WHERE IdProduto = 40");
  Parametro(zyl::TParametroEnum::GerEstoqueNegativo, false);
  auto nota = Carregar(id);
  try {
    nota->VerificarEstoqueNegativo();
    FAIL() << "no failure";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Produto com estoque negativo !!!\r\nProduto.: 000040 - SUCO\r\nQtde Negativa: -1,5000");
  }
  Parametro(zyl::TParametroEnum::GerEstoqueNegativo, true);
  EXPECT_NO_THROW(nota->VerificarEstoqueNegativo());
}

}  // namespace
}  // namespace vexa::test
