/*
 * Checks how Pix transactions are saved, read back, deleted and validated in a test database
 * session. Static transactions only carry their own fields, while dynamic charges, built by
 * filling the TCobrancaPix part, may own a TRecebimentoPix receipt. Each test starts from emptied
 * tables, builds records through the Estatica and Dinamica helpers, calls Save, then checks the
 * stored rows with raw SQL via Scalar and Exec. Further tests cover kind and status texts, the
 * order of validation messages, a receipt's single owner and a charge's link to its transaction
 * after Assign.
 */
#include "finance/pix/TransacaoPix.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

// Copies the error messages in index order so a test can compare the whole list, order included,
// in one assertion.
std::vector<std::string> Mensagens(const zyl::TErrorList& erros) {
  std::vector<std::string> mensagens;
  for (int i = 0; i < erros.Count(); ++i) mensagens.push_back(erros.Get(i).Message);
  return mensagens;
}

class TransacaoPixTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Emptying these tables makes Linhas start at zero and keeps rows left by other tests from
    // answering the lookups below.
    Limpar({"TPixTransacao", "TPixRecebido", "TPixPSP"});
  }

  // Builds an unsaved static transaction for PSP 3 and account 7, as the read-back test confirms,
  // with every field the transaction's validation asks for, so changing one field isolates that
  // field's check. The charge part is never touched, so EhCobrancaDinamica stays false.
  static std::unique_ptr<TTransacaoPix> Estatica() {
    auto transacao = zyl::NewRecord<TTransacaoPix>(3, 7);
    transacao->TxId = "stone-123";
    transacao->ChavePix = "PIX MAQUININHA STONE";
    transacao->Valor = zyl::Currency::FromDouble(25.5);
    transacao->QrCode = "PIX RECEBIDO NA MAQUININHA STONE";
    return transacao;
  }

  // Starts from a static transaction, gives it its own TxId and fills the charge returned by
  // Cobranca(); reloading such a transaction reports EhCobrancaDinamica true. The kind argument
  // lets the validation test pass tcoNenhuma to make the charge's own checks fail.
  static std::unique_ptr<TTransacaoPix> Dinamica(TTipoCobrancaPix tipo = TTipoCobrancaPix::tcoCob) {
    auto transacao = Estatica();
    transacao->TxId = "TX0001";
    TCobrancaPix& cobranca = transacao->Cobranca();
    cobranca.TipoCobranca = tipo;
    cobranca.Status = TStatusCobrancaPix::stcATIVA;
    cobranca.Location = "pix.psp.com.br/qr/v2/abc";
    cobranca.Revisao = 0;
    cobranca.dhCriacao = zyl::EncodeDateTime(2026, 3, 10, 12, 0, 0);
    cobranca.Expiracao = zyl::EncodeDateTime(2026, 3, 10, 13, 0, 0);
    return transacao;
  }

  // Counts every stored transaction row; tests use it to show that a second Save updates instead
  // of inserting and that a rejected Save writes nothing.
  static int Linhas() { return Scalar("SELECT COUNT(*) FROM TPixTransacao").AsInteger(); }
};

TEST_F(TransacaoPixTest, StaticTransactionSavedTwiceIsOneRowWithoutChargeColumns) {
  auto transacao = Estatica();
  transacao->Save();
  // The first Save assigns a 36-character text Id, which later saves must reuse.
  ASSERT_EQ(transacao->Id.size(), 36u);
  const std::string id = transacao->Id;
  // What the charge columns hold is never written by a static transaction.
  Exec("UPDATE TPixTransacao SET Status = 'ATIVA', TipoCobranca = 'cob'");
  // Saving again after changing Valor must update the same row: same Id, one row, new value 30,
  // while the Status planted by the raw UPDATE survives because a static save leaves the charge
  // columns alone.
  transacao->Valor = zyl::Currency::FromDouble(30);
  transacao->Save();
  EXPECT_EQ(transacao->Id, id);
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(Scalar("SELECT Valor FROM TPixTransacao").AsFloat(), 30.0);
  EXPECT_EQ(Scalar("SELECT Status FROM TPixTransacao").AsString(), "ATIVA");
  // SegundoPlano was never set, so it is stored as 'N'.
  EXPECT_EQ(Scalar("SELECT Segundo_Plano FROM TPixTransacao").AsString(), "N");

  // Reading by Id restores the PSP and account given to NewRecord along with the text fields.
  auto lida = TTransacaoPix::LocalizarPorId(id);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->IdPSP, 3);
  EXPECT_EQ(lida->IdConta, 7);
  EXPECT_EQ(lida->TxId, "stone-123");
  EXPECT_EQ(lida->QrCode, "PIX RECEBIDO NA MAQUININHA STONE");
  EXPECT_FALSE(lida->EhCobrancaDinamica());
  EXPECT_TRUE(TTransacaoPix::Existe(id));

  // Deleting a static transaction removes its row; afterwards Existe is false and LocalizarPorId
  // returns nullptr instead of throwing.
  lida->Delete();
  EXPECT_EQ(Linhas(), 0);
  EXPECT_FALSE(TTransacaoPix::Existe(id));
  EXPECT_EQ(TTransacaoPix::LocalizarPorId(id), nullptr);
}

TEST_F(TransacaoPixTest, DynamicChargeRoundTripsWithItsReceiptAndIsNeverDeleted) {
  auto transacao = Dinamica();
  transacao->SegundoPlano = true;
  auto recebimento = zyl::NewRecord<TRecebimentoPix>();
  recebimento->EndToEndId = "E1234567820260310";
  recebimento->Valor = zyl::Currency::FromDouble(25.5);
  // The charge takes ownership of the receipt; after Save the receipt carries the transaction's
  // generated Id, so Save links the two.
  transacao->Cobranca().SetRecebimentoPix(std::move(recebimento));
  transacao->Cobranca().Status = TStatusCobrancaPix::stcCONCLUIDA;
  transacao->Save();

  // The active lookup also accepts a CONCLUIDA charge and loads the receipt stored for it.
  auto lida = TTransacaoPix::LocalizarAtivaPorId(transacao->Id);
  ASSERT_TRUE(lida);
  EXPECT_TRUE(lida->EhCobrancaDinamica());
  EXPECT_TRUE(lida->SegundoPlano);
  EXPECT_EQ(lida->Cobranca().TipoCobranca, TTipoCobrancaPix::tcoCob);
  EXPECT_EQ(lida->Cobranca().Status, TStatusCobrancaPix::stcCONCLUIDA);
  EXPECT_EQ(lida->Cobranca().Location, "pix.psp.com.br/qr/v2/abc");
  EXPECT_EQ(lida->Cobranca().Expiracao, zyl::EncodeDateTime(2026, 3, 10, 13, 0, 0));
  ASSERT_NE(lida->Cobranca().RecebimentoPix(), nullptr);
  EXPECT_EQ(lida->Cobranca().RecebimentoPix()->EndToEndId, "E1234567820260310");
  EXPECT_EQ(lida->Cobranca().RecebimentoPix()->GetIdTransacaoCobrancaPix(), transacao->Id);

  // Deleting a dynamic charge keeps its row, so the count stays at 1.
  lida->Delete();
  EXPECT_EQ(Linhas(), 1);

  // AtribuirPedido writes IdPedido straight to the stored row, checked here by SQL, and the object
  // reports the same order.
  lida->AtribuirPedido(55);
  EXPECT_EQ(Scalar("SELECT IdPedido FROM TPixTransacao").AsInteger(), 55);
  EXPECT_EQ(lida->IdPedido(), 55);
}

TEST_F(TransacaoPixTest, ActiveLookupTakesOnlyThatIdWithAnActiveOrConcludedStatus) {
  // Raw rows: A removed by the PSP, B active, C concluded but written in lower case with
  // surrounding spaces, and receipt R of value 3 pointing at C.
  Exec("INSERT INTO TPixTransacao (Id, IdPSP, Status, Location) VALUES ('A', 1, 'REMOVIDA_PELO_PSP', 'x')");
  Exec("INSERT INTO TPixTransacao (Id, IdPSP, Status, Location) VALUES ('B', 1, 'ATIVA', 'x')");
  Exec("INSERT INTO TPixTransacao (Id, IdPSP, Status, Location) VALUES ('C', 1, ' concluida ', 'x')");
  Exec("INSERT INTO TPixRecebido (Id, EndToEndId, Valor, IdTransacaoPix) VALUES ('R', 'E2E', 3, 'C')");

  // For a status other than active or concluded, CarregarAtivaPorId throws ERecordNotFound naming
  // the id, while LocalizarAtivaPorId returns nullptr.
  try {
    zyl::NewRecord<TTransacaoPix>()->CarregarAtivaPorId("A");
    FAIL() << "found";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Não foi encontrado Transação Pix para código igual a (A)");
  }
  EXPECT_EQ(TTransacaoPix::LocalizarAtivaPorId("A"), nullptr);
  EXPECT_EQ(TTransacaoPix::LocalizarAtivaPorId("B")->Id, "B");
  // C is found despite ' concluida ', so status text is matched after trimming and regardless of
  // case, and its receipt is loaded through IdTransacaoPix.
  auto concluida = TTransacaoPix::LocalizarAtivaPorId("C");
  ASSERT_TRUE(concluida);
  EXPECT_EQ(concluida->Cobranca().Status, TStatusCobrancaPix::stcCONCLUIDA);
  ASSERT_NE(concluida->Cobranca().RecebimentoPix(), nullptr);
  EXPECT_EQ(concluida->Cobranca().RecebimentoPix()->Valor, zyl::Currency::FromInt(3));
  // An id quoted into the statement would match every row here.
  EXPECT_EQ(TTransacaoPix::LocalizarPorId("x' OR '1'='1"), nullptr);
}

TEST_F(TransacaoPixTest, KindAndStatusTexts) {
  struct {
    const char* texto;
    TTipoCobrancaPix tipo;
  } const tipos[] = {{"cob", TTipoCobrancaPix::tcoCob},   {" cobv ", TTipoCobrancaPix::tcoCobV},
                     {"COBR", TTipoCobrancaPix::tcoCobR}, {"", TTipoCobrancaPix::tcoNenhuma},
                     {"boleto", TTipoCobrancaPix::tcoNenhuma}};
  // Kind text is matched after trimming and regardless of case; an empty or unknown text gives
  // tcoNenhuma.
  for (const auto& c : tipos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(TipoCobrancaPixDoTexto(c.texto), c.tipo);
  }
  struct {
    const char* texto;
    TStatusCobrancaPix status;
  } const estados[] = {{"ATIVA", TStatusCobrancaPix::stcATIVA},
                       {"concluida", TStatusCobrancaPix::stcCONCLUIDA},
                       {"REMOVIDA_PELO_USUARIO_RECEBEDOR", TStatusCobrancaPix::stcREMOVIDA_PELO_USUARIO_RECEBEDOR},
                       {" removida_pelo_psp", TStatusCobrancaPix::stcREMOVIDA_PELO_PSP},
                       {"PAGA", TStatusCobrancaPix::stcNENHUM}};
  // Status text follows the same rule; PAGA is no known status and gives stcNENHUM.
  for (const auto& c : estados) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(StatusCobrancaPixDoTexto(c.texto), c.status);
  }
  // In the other direction kinds come out in lower case, statuses in upper case, and the none
  // values as an empty string.
  EXPECT_EQ(TextoTipoCobrancaPix(TTipoCobrancaPix::tcoCobV), "cobv");
  EXPECT_EQ(TextoTipoCobrancaPix(TTipoCobrancaPix::tcoNenhuma), "");
  EXPECT_EQ(TextoStatusCobrancaPix(TStatusCobrancaPix::stcREMOVIDA_PELO_PSP), "REMOVIDA_PELO_PSP");
  EXPECT_EQ(TextoStatusCobrancaPix(TStatusCobrancaPix::stcNENHUM), "");
}

TEST_F(TransacaoPixTest, ValidationMessagesInOrderAndTheValueAboveZero) {
  auto vazia = zyl::NewRecord<TTransacaoPix>();
  // An empty record fails with five messages in a fixed order: PSP, destination account,
  // reconciliation code, Pix key, then value; reordering the checks breaks this expectation.
  EXPECT_FALSE(vazia->Validate());
  EXPECT_EQ(Mensagens(vazia->GetErrors()),
            (std::vector<std::string>{"Transação Pix sem referência de PSP",
                                      "Falta informar conta financeira de destino da Transação Pix",
                                      "Falta informar código usado para concilição da Transação Pix",
                                      "Falta informar (Chave Pix) da Transação Pix",
                                      "Falta informar (Valor) da Transação Pix"}));
  // Valor must be strictly above zero: one scaled unit, 0.0001 by this case's label, passes, while
  // zero and a negative amount fail.
  struct {
    const char* what;
    zyl::Currency valor;
    bool valida;
  } const valores[] = {{"0.0001", zyl::Currency::FromScaled(1), true},
                       {"zero", zyl::Currency(), false},
                       {"negative", zyl::Currency::FromScaled(-10000), false}};
  for (const auto& c : valores) {
    SCOPED_TRACE(c.what);
    auto transacao = Estatica();
    transacao->Valor = c.valor;
    EXPECT_EQ(transacao->Validate(), c.valida);
  }
  // Save runs validation and throws EValidationError, and the row count stays at 0.
  EXPECT_THROW([] {
    auto t = Estatica();
    t->Valor = zyl::Currency();
    t->Save();
  }(), zyl::EValidationError);
  EXPECT_EQ(Linhas(), 0);

  // A dynamic charge that fails its own checks reports those instead.
  auto dinamica = Dinamica(TTipoCobrancaPix::tcoNenhuma);
  dinamica->Cobranca().Status = TStatusCobrancaPix::stcNENHUM;
  dinamica->TxId.clear();
  // With the charge's kind and status unset and TxId cleared, only the two charge messages appear;
  // no transaction-level message is reported although TxId is empty.
  EXPECT_FALSE(dinamica->Validate());
  EXPECT_EQ(Mensagens(dinamica->GetErrors()),
            (std::vector<std::string>{"Falta informar \"Tipo\" da Cobrança Pix",
                                      "Falta informar \"Status\" da Cobranca Pix"}));
}

TEST_F(TransacaoPixTest, ReceiptBelongsToOneChargeOnly) {
  auto recebimento = zyl::NewRecord<TRecebimentoPix>();
  // Setting the same owner twice is accepted; only a different id throws, and the first owner T1
  // is kept.
  recebimento->SetIdTransacaoCobrancaPix("T1");
  recebimento->SetIdTransacaoCobrancaPix("T1");
  try {
    recebimento->SetIdTransacaoCobrancaPix("T2");
    FAIL() << "accepted";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Recebimento Pix já pertence a outra Cobrança");
  }
  EXPECT_EQ(recebimento->GetIdTransacaoCobrancaPix(), "T1");

  // A new receipt without value and EndToEndId reports the value message before the identifier
  // message.
  EXPECT_FALSE(recebimento->Validate());
  EXPECT_EQ(Mensagens(recebimento->GetErrors()),
            (std::vector<std::string>{"Falta informar valor do recebimento Pix",
                                      "Falta informar identificador do recebimento Pix"}));

  // Saving the charge of another transaction with that receipt stops before anything is written.
  auto transacao = Dinamica();
  // Filling value and EndToEndId makes the receipt pass its own checks, so the throw on Save comes
  // from its owner T1 differing from this transaction.
  recebimento->EndToEndId = "E2E";
  recebimento->Valor = zyl::Currency::FromInt(1);
  transacao->Cobranca().SetRecebimentoPix(std::move(recebimento));
  EXPECT_THROW(transacao->Save(), zyl::ZylException);
  EXPECT_EQ(Linhas(), 0);

  try {
    // Loading a receipt by a transaction id with no row throws ERecordNotFound naming that id.
    zyl::NewRecord<TRecebimentoPix>()->CarregarPorTransacao("T9");
    FAIL() << "found";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Recebimento Pix não encontrado (IdTransacaoPix: T9)");
  }
}

TEST_F(TransacaoPixTest, ChargeNeedsItsTransactionAndCopiesWithIt) {
  // A charge cannot be built without its transaction.
  EXPECT_THROW(TCobrancaPix(nullptr), zyl::ZylException);

  // Two PSP rows of company 1, ids 3 and 4, with different keys.
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, TipoPSP, ChavePix) VALUES (1, 3, 2, 'k3')");
  Exec("INSERT INTO TPixPSP (IdEmpresa, IdPSP, TipoPSP, ChavePix) VALUES (1, 4, 5, 'k4')");
  auto origem = Dinamica();
  // PSP() looks the row up by the current IdPSP, so changing the id changes the result, and an id
  // with no row gives nullptr.
  ASSERT_NE(origem->PSP(), nullptr);
  EXPECT_EQ(origem->PSP()->ChavePix, "k3");
  origem->IdPSP = 4;
  EXPECT_EQ(origem->PSP()->ChavePix, "k4");  // looked up again for the new id
  origem->IdPSP = 99;
  EXPECT_EQ(origem->PSP(), nullptr);
  origem->IdPSP = 4;

  auto copia = zyl::NewRecord<TTransacaoPix>();
  // Assign copies the fields and the charge, and the copied charge points back at copia rather
  // than origem; the PSP then resolves from the copied IdPSP 4.
  copia->Assign(*origem);
  EXPECT_EQ(copia->TxId, "TX0001");
  EXPECT_EQ(copia->Cobranca().Location, origem->Cobranca().Location);
  EXPECT_EQ(copia->Cobranca().Transacao(), copia.get());
  EXPECT_EQ(copia->PSP()->TipoPSP, kPSPSemIntegracao);
}

}  // namespace
}  // namespace vexa
