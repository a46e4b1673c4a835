// The pharmacy sale through its life: saved with its satellites, loaded back, registered, its fiscal documents
// told to the benefit partner, its registration undone, and the batches its items use.

#include "finance/cash/Cheque.h"
#include "finance/cash/Cheques.h"
#include "tests/orders/ServicosComprasFalsos.h"
#include "tests/output/pharmacy/VendaFarmaciaFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/OuvinteFirebird.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

// Each test works on a fresh sale in farmacia_; the cheque tables are cleared as well because one
// test writes cheques under kRegistro.
class VendaFarmaciaRegistroTest : public VendaFarmaciaTest {
protected:
  // The registration id that Registrar sets; Situacao then reads "3:41".
  static constexpr int kRegistro = 41;
  // The Farmácia Popular request id, matched by the "IdSolicitacao = 9" queries below.
  static constexpr int kSolicitacao = 9;

  void SetUp() override {
    VendaFarmaciaTest::SetUp();
    Limpar({"TRecChequeMovimento", "TRecCheque"});
    farmacia_ = NovaVenda();
  }
  void TearDown() override {
    // The sale is destroyed before the base TearDown clears the partners, the current company and
    // the financial services it was built with.
    farmacia_.reset();
    VendaFarmaciaTest::TearDown();
  }

  // The sale with a benefit authorisation of the partner that approved two units of each product at 9.00;
  // the sale's items are bound to those lines, and an item added afterwards gets a line of its own.
  void ComBeneficio(int16_t parceiro = kParceiroContador, std::initializer_list<int> produtos = {}) {
    TAutorizadorPBM& autorizador = farmacia_->Autorizador();
    // The partner is set before any line is added, and the sale is marked as a benefit sale only
    // after the lines exist.
    autorizador.DefinirParceiro(parceiro);
    for (int produto : produtos) {
      TItemPBM& linha = autorizador.Itens().Adicionar();
      linha.IdProduto = produto;
      linha.QtdeAprovada = 2;
      linha.PrecoBruto = 9;
      linha.PrecoLiquido = 9;
      // A distinct EAN per product, e.g. product 20 gives "78920".
      linha.EAN = "789" + std::to_string(produto);
    }
    farmacia_->SetUsaPBM(true);
  }
  // The sale goes through the authorised Farmácia Popular request kSolicitacao, with a box of kLosartana.
  TItemPedidoFarmacia& ComFarmaciaPopular() {
    // Stores request 9 in phase 2 and links the sale to it before the fake service and the line
    // are set up.
    SolicitacaoAutorizada(kSolicitacao);
    farmacia_->IdFarmaciaPopular = kSolicitacao;
    // Read now, before the line gets its answer: reading the request reads the items' lines again.
    UsarServicoFalso(farmacia_->FarmaciaPopular());
    farmacia_->SetUsaFarmaciaPopular(true);
    TItemPedidoFarmacia& item = Adicionar(*farmacia_, kLosartana, 1);
    // Marks the Losartana line as authorised for one unit, and the fake service answers a reversal
    // for that barcode.
    item.ItemFarmaciaPopular().AutRetorno = kFPopularItemAutorizado;
    item.ItemFarmaciaPopular().QtdeAutorizada = 1;
    Servico.Medicamentos = {kEanLosartana};
    return item;
  }
  // Saved, then registered under kRegistro.
  void Registrar() {
    farmacia_->Save();
    farmacia_->IdRegistro = kRegistro;
    // SetStatus(3) stores the status together with IdRegistro, which is why the order row reads
    // "3:41" right after this.
    farmacia_->SetStatus(3);
  }
  std::string Pedido() const { return std::to_string(farmacia_->IdPedido); }
  // The stored status and registration of the order.
  std::string Situacao() const {
    // A null registration reads as 0, so a cancelled sale shows "2:0".
    return Scalar("SELECT Status || ':' || COALESCE(IdRegistro, 0) FROM TVdaPedido WHERE IdPedido = " + Pedido())
        .AsString();
  }
  static std::string Texto(const std::string& sql) {
    zyl::Variant valor = Scalar(sql);
    // Tells a null column from an empty string by answering "<null>".
    return valor.IsNull() ? "<null>" : valor.AsString();
  }
  // The movement ids of the sale's lines, in item order.
  std::set<int> Movimentos() const {
    // Collected into a set, so comparisons ignore the order of the lines.
    std::set<int> ids;
    for (const TItemPedido& item : farmacia_->Itens()) ids.insert(item.IdMovimento);
    return ids;
  }
  std::set<int> Valores(const std::string& sql) const {
    std::set<int> ids;
    zyl::IQueryPtr query = zyl::NewQuery();
    query->SetSQL(sql);
    // Collects the first column of each row as an integer.
    for (query->Open(); !query->Eof(); query->Next()) ids.insert(query->Fields().at(0).AsInteger());
    return ids;
  }

  std::unique_ptr<TVendaFarmacia> farmacia_;
};

// ---- saving ---------------------------------------------------------------------------------------------

TEST_F(VendaFarmaciaRegistroTest, EachSaveRewritesTheSatellitesUnderTheOrderAndTellsOtherPrograms) {
  // Listens for the order-updated event on the session's database; Pronto must hold before the
  // saves so no event is missed.
  mardo::test::TOuvinteFirebird ouvinte(Path(), {TPedido::kEventoAtualizado});
  ASSERT_TRUE(ouvinte.Pronto());
  ComFarmaciaPopular();
  Adicionar(*farmacia_, kClonazepam, 1);
  Adicionar(*farmacia_, kDipirona, 2);
  // All three items exist before the benefit lines are added, so each item is bound to its
  // product's line.
  ComBeneficio(kParceiroContador, {kLosartana, kClonazepam, kDipirona});
  farmacia_->SaidaSNGPC().Comprador.Nome = "MARIA SOUZA";

  // Both saves must leave the same counts, which shows that each save rewrites the satellites
  // rather than adding to them.
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    farmacia_->Save();
    ASSERT_GT(farmacia_->IdPedido, 0);
    EXPECT_EQ(1, Linhas("TPBMTransacao", farmacia_->IdPedido));
    EXPECT_EQ(3, Linhas("TPBMTransacaoItem", farmacia_->IdPedido));
    // One Farmácia Popular line per sale item, three here, although only the Losartana line was
    // authorised.
    EXPECT_EQ(3, Linhas("TVdaFarmaciaPopularItem", farmacia_->IdPedido));
    EXPECT_EQ(1, Linhas("TSngpcMovimento", farmacia_->IdPedido));
    EXPECT_EQ("MARIA SOUZA", Texto("SELECT Comp_Nome FROM TSngpcMovimento WHERE IdPedido = " + Pedido()));
    EXPECT_EQ(Pedido(), Texto("SELECT IdPedido FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
    EXPECT_EQ("9", Texto("SELECT IdFarmaciaPopular FROM TVdaPedido WHERE IdPedido = " + Pedido()));
    // The satellites are written after the items, so their lines carry the items' movement ids.
    EXPECT_EQ(Movimentos(), Valores("SELECT Identificador FROM TVdaFarmaciaPopularItem WHERE IdPedido = " + Pedido()));
    // No line of either satellite is left under another order.
    EXPECT_EQ(0, Contar("TPBMTransacaoItem", "IdPedido <> " + Pedido()));
    EXPECT_EQ(0, Contar("TVdaFarmaciaPopularItem", "IdPedido <> " + Pedido()));
    // Waits until one event per save has arrived, so the second pass expects two in all.
    ASSERT_TRUE(mardo::test::PumpUntil([&] { return ouvinte.Recebidos.size() >= static_cast<size_t>(vez); }));
  }
  EXPECT_EQ(std::vector<std::string>(2, "EVT_PEDIDO_ATUALIZADO"), ouvinte.Recebidos);
  // Across the whole table there is still one transaction and one controlled-medicine record after
  // two saves.
  EXPECT_EQ(1, Contar("TPBMTransacao"));
  EXPECT_EQ(1, Contar("TSngpcMovimento"));
}

TEST_F(VendaFarmaciaRegistroTest, WithoutAControlledItemNoRecordIsKept) {
  Adicionar(*farmacia_, kDipirona, 1);
  farmacia_->SaidaSNGPC().Comprador.Nome = "MARIA SOUZA";
  // Dipirona is not monitored, so no record is kept even though a buyer was named.
  farmacia_->Save();
  EXPECT_EQ(0, Contar("TSngpcMovimento"));

  TItemPedidoFarmacia& controlado = Adicionar(*farmacia_, kClonazepam, 1);
  // Clonazepam is monitored, so this save writes the order's record.
  farmacia_->Save();
  EXPECT_EQ(1, Linhas("TSngpcMovimento", farmacia_->IdPedido));

  // The controlled line leaves the sale: the record of the order goes with it.
  farmacia_->RemoverItem(controlado);
  farmacia_->Save();
  EXPECT_EQ(0, Contar("TSngpcMovimento"));
}

TEST_F(VendaFarmaciaRegistroTest, ASatelliteThatCannotBeWrittenUndoesTheWholeSave) {
  Adicionar(*farmacia_, kClonazepam, 1);
  ComBeneficio(kParceiroContador, {kClonazepam});
  farmacia_->SaidaSNGPC().Comprador.Nome = "MARIA SOUZA";
  farmacia_->Save();
  const int32_t id = farmacia_->IdPedido;

  // Beyond what the column holds: the benefit lines, written last, fail.
  farmacia_->Autorizador().Itens().Items(0).PMC = 1e16;
  farmacia_->Observacao = "SEGUNDA";
  // The save fails, and the id, the old observation and the first save's rows each remain as
  // before, so the order row, the stock movements and the satellites are undone together.
  EXPECT_NE(std::string::npos, MensagemDe([&] { farmacia_->Save(); }).find("numeric value is out of range"));
  EXPECT_EQ(id, farmacia_->IdPedido);
  EXPECT_EQ("<null>", Texto("SELECT Observacao FROM TVdaPedido WHERE IdPedido = " + Pedido()));
  EXPECT_EQ(1, Linhas("TEstProdutoMovimento", id));
  EXPECT_EQ(1, Linhas("TPBMTransacao", id));
  EXPECT_EQ(1, Linhas("TPBMTransacaoItem", id));
  EXPECT_EQ(1, Linhas("TSngpcMovimento", id));
}

TEST_F(VendaFarmaciaRegistroTest, ARegisteredSaleSavedAgainKeepsItsRegistration) {
  // No products are given, so the benefit has no lines and the Dipirona item added afterwards gets
  // a line of its own.
  ComBeneficio();
  Adicionar(*farmacia_, kDipirona, 1);
  Registrar();
  ASSERT_EQ("3:41", Situacao());

  farmacia_->Observacao = "ENTREGAR NA PORTARIA";
  // Saving a registered sale again keeps status 3 and registration 41.
  farmacia_->Save();
  EXPECT_EQ("3:41", Situacao());
  // MIN and MAX both being 41 means every stock movement of the order carries the registration;
  // the concatenation turns the value into text.
  EXPECT_EQ("41", Texto("SELECT MIN(IdRegistro) || '' FROM TEstProdutoMovimento WHERE IdPedido = " + Pedido()));
  EXPECT_EQ("41", Texto("SELECT MAX(IdRegistro) || '' FROM TEstProdutoMovimento WHERE IdPedido = " + Pedido()));
  EXPECT_EQ(1, Linhas("TPBMTransacao", farmacia_->IdPedido));
}

// ---- loading --------------------------------------------------------------------------------------------

TEST_F(VendaFarmaciaRegistroTest, AnOrderWithABenefitTransactionLoadsWithItsPharmacyItemsBound) {
  Adicionar(*farmacia_, kDipirona, 2);
  Adicionar(*farmacia_, kClonazepam, 1);
  ComBeneficio(kParceiroContador, {kDipirona, kClonazepam});
  farmacia_->SaidaSNGPC().Comprador.Nome = "MARIA SOUZA";
  farmacia_->Save();
  // Cleared so the empty check below sees only messages raised by the load.
  Mensagens.clear();

  std::unique_ptr<TVendaFarmacia> lida = NovaVenda();
  lida->Load(farmacia_->IdPedido);
  // The stored transaction turns the benefit back on and restores the partner.
  EXPECT_TRUE(lida->GetUsaPBM());
  EXPECT_EQ(kParceiroContador, lida->Autorizador().Parceiro);
  ASSERT_EQ(2, lida->Itens().Count());
  for (TItemPedido& item : lida->Itens()) {
    auto* farmacia = dynamic_cast<TItemPedidoFarmacia*>(&item);
    ASSERT_NE(nullptr, farmacia) << item.IdProduto;
    TItemPBM* linha = lida->Autorizador().LinhaDoItem(*farmacia);
    ASSERT_NE(nullptr, linha) << item.IdProduto;
    EXPECT_EQ(item.IdProduto, linha->IdProduto);
    // Each item's value comes from its bound line's price of 9.00.
    EXPECT_DOUBLE_EQ(9, item.Valor) << item.IdProduto;
  }
  // Within the approved quantities: nothing cut, nothing said.
  EXPECT_DOUBLE_EQ(2, lida->Itens().GetItem(0).Qtde);
  EXPECT_DOUBLE_EQ(1, lida->Itens().GetItem(1).Qtde);
  EXPECT_TRUE(Mensagens.empty());

  // Saved again as loaded, the order keeps its transaction and its controlled-medicine record.
  lida->Save();
  EXPECT_EQ(1, Linhas("TPBMTransacao", lida->IdPedido));
  EXPECT_EQ(2, Linhas("TPBMTransacaoItem", lida->IdPedido));
  EXPECT_EQ("MARIA SOUZA", Texto("SELECT Comp_Nome FROM TSngpcMovimento WHERE IdPedido = " + Pedido()));

  // An order without a transaction stays off, its lines still the pharmacy's.
  std::unique_ptr<TVendaFarmacia> simples = NovaVenda();
  Adicionar(*simples, kDipirona, 1);
  simples->Save();
  std::unique_ptr<TVendaFarmacia> relida = NovaVenda();
  relida->Load(simples->IdPedido);
  EXPECT_FALSE(relida->GetUsaPBM());
  ASSERT_EQ(1, relida->Itens().Count());
  EXPECT_NE(nullptr, dynamic_cast<TItemPedidoFarmacia*>(&relida->Itens().GetItem(0)));
}

TEST_F(VendaFarmaciaRegistroTest, AFarmaciaPopularSaleLoadedAndSavedAgainKeepsItsRequestLines) {
  ComFarmaciaPopular();
  farmacia_->Save();
  ASSERT_EQ(1, Linhas("TVdaFarmaciaPopularItem", farmacia_->IdPedido));

  std::unique_ptr<TVendaFarmacia> lida = NovaVenda();
  lida->Load(farmacia_->IdPedido);
  EXPECT_EQ(kSolicitacao, lida->IdFarmaciaPopular);
  // Saving the loaded sale again must not drop or reset the authorised request line.
  lida->Save();
  // The authorised line is what a later reversal sends back to the programme.
  EXPECT_EQ(1, Linhas("TVdaFarmaciaPopularItem", lida->IdPedido));
  EXPECT_EQ(kFPopularItemAutorizado,
            Texto("SELECT AutRetorno FROM TVdaFarmaciaPopularItem WHERE IdPedido = " + Pedido()));
  EXPECT_EQ(Pedido(), Texto("SELECT IdPedido FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
}

// ---- registering ----------------------------------------------------------------------------------------

struct TCasoRegistro {
  const char* Text;
  int16_t Parceiro;  // 0: no benefit
  bool Conexao;
  bool Pode;
  const char* Mensagem;
  int Testes;
};

class PodeRegistrarTest : public VendaFarmaciaRegistroTest, public testing::WithParamInterface<TCasoRegistro> {};

TEST_P(PodeRegistrarTest, ABenefitSaleRegistersOnlyWhenItsPartnerAnswers) {
  const TCasoRegistro& caso = GetParam();
  // Sets what every counting partner's connection test answers.
  Chamadas.Conexao = caso.Conexao;
  // Every partner type counts here, so the connection's answer is the test's.
  for (int16_t tipo : {kParceiroVidaLink, kParceiroTrnCentre, kParceiroFuncionalCard})
    RegistrarParceiroPBM(
        tipo, [this](IVendaPBM*) -> std::unique_ptr<TPBM> { return zyl::NewRecord<TParceiroContador>(&Chamadas); });
  // Parceiro 0 means the sale has no benefit at all.
  if (caso.Parceiro) ComBeneficio(caso.Parceiro);
  Adicionar(*farmacia_, kDipirona, 1);

  std::string mensagem;
  EXPECT_EQ(caso.Pode, farmacia_->PodeRegistrar(mensagem));
  EXPECT_EQ(caso.Mensagem, mensagem);
  // Testes counts connection tests: one per benefit case, none without a benefit.
  EXPECT_EQ(caso.Testes, Chamadas.Testes);
}

// VidaLink and TRN-Centre are named in their messages; Funcional Card and partner 9 both get the
// generic message.
INSTANTIATE_TEST_SUITE_P(Parceiros, PodeRegistrarTest,
                         testing::Values(TCasoRegistro{"VidaLink unreachable", kParceiroVidaLink, false, false,
                                                       "Sem conexão com autorizador VidaLink. Verifique !!!", 1},
                                         TCasoRegistro{"TRN-Centre unreachable", kParceiroTrnCentre, false, false,
                                                       "Sem conexão com autorizador TRN-Centre. Verifique !!!", 1},
                                         TCasoRegistro{"Funcional Card unreachable", kParceiroFuncionalCard, false,
                                                       false, "Sem conexão com autorizador de convênios. Verifique !!!",
                                                       1},
                                         TCasoRegistro{"another partner unreachable", 9, false, false,
                                                       "Sem conexão com autorizador de convênios. Verifique !!!", 1},
                                         TCasoRegistro{"partner reachable", kParceiroTrnCentre, true, true, "", 1},
                                         // Without a benefit nothing is asked of any partner.
                                         TCasoRegistro{"no benefit", 0, false, true, "", 0}),
                         mardo::test::CaseNameOfText());

TEST_F(VendaFarmaciaRegistroTest, TheVidaLinkConnectionTestGoesThroughTheConcentrator) {
  // VidaLink is not registered as the counter in this test, so the sale uses the library's
  // partner, and UsarConcentrador points its waiting at the fake concentrator.
  ComBeneficio(kParceiroVidaLink);
  UsarConcentrador(farmacia_->Autorizador());
  Adicionar(*farmacia_, kDipirona, 1);
  // The concentrator answers the first test and is gone for the second.
  int testes = 0;
  concentrador_.Atender([&](const mardo::test::TConcentradorFalso::TRequisicao&)
                            -> std::optional<mardo::test::TConcentradorFalso::TResposta> {
    // Counts the requests, answers only the first and gives no answer from the second on.
    if (++testes > 1) return std::nullopt;
    return mardo::test::TConcentradorFalso::TResposta{{"0000  OKCONCENTRADOR ATIVO"}, 1};
  });

  std::string mensagem;
  EXPECT_TRUE(farmacia_->PodeRegistrar(mensagem));
  EXPECT_EQ("", mensagem);
  // With no answer the second check fails with the VidaLink message, and each PodeRegistrar sent
  // exactly one request.
  EXPECT_FALSE(farmacia_->PodeRegistrar(mensagem));
  EXPECT_EQ("Sem conexão com autorizador VidaLink. Verifique !!!", mensagem);
  EXPECT_EQ(2, testes);
}

// ---- fiscal documents -----------------------------------------------------------------------------------

struct TCasoDocumentos {
  const char* Text;
  const char* StatusEfetivacao;
  int Efetivacoes;
  int Confirmacoes;
};

class DocumentosTest : public VendaFarmaciaRegistroTest, public testing::WithParamInterface<TCasoDocumentos> {};

TEST_P(DocumentosTest, TwoDocumentsOfOneSaleEffectuateOnceAndConfirmOnlyAfterAGoodEffectuation) {
  const TCasoDocumentos& caso = GetParam();
  // Sets the status the counter leaves after an effectuation; "OK" counts as effectuated.
  Chamadas.StatusEfetivacao = caso.StatusEfetivacao;
  ComBeneficio();
  Adicionar(*farmacia_, kDipirona, 1);
  Registrar();

  TDocumentoFiscalFalso primeiro, segundo;
  primeiro.Serie = 1;
  primeiro.Numero = 123;
  segundo.Serie = 2;
  segundo.Numero = 4567;
  // Each emitted document overwrites the partner's series and number, padded to four and six
  // digits.
  farmacia_->DocumentoFiscalEmitido(primeiro);
  EXPECT_EQ("0001", farmacia_->Autorizador().PBM().SerieDocumento);
  EXPECT_EQ("000123", farmacia_->Autorizador().PBM().NumeroDocumento);
  farmacia_->DocumentoFiscalEmitido(segundo);
  EXPECT_EQ("0002", farmacia_->Autorizador().PBM().SerieDocumento);
  EXPECT_EQ("004567", farmacia_->Autorizador().PBM().NumeroDocumento);

  // With "OK" the first document effectuates and confirms once, and the second asks nothing more;
  // with "ER" the second tries again and nothing is confirmed.
  EXPECT_EQ(caso.Efetivacoes, Chamadas.Efetivacoes);
  EXPECT_EQ(caso.Confirmacoes, Chamadas.Confirmacoes);
  ASSERT_FALSE(Chamadas.Documentos.empty());
  // The partner is told the document's numbers when it effectuates.
  EXPECT_EQ("0001/000123", Chamadas.Documentos.front());
}

INSTANTIATE_TEST_SUITE_P(Efetivacoes, DocumentosTest,
                         testing::Values(TCasoDocumentos{"effectuated by the first", "OK", 1, 1},
                                         // Refused: the next document tries again, and nothing is confirmed.
                                         TCasoDocumentos{"refused", "ER", 2, 0}),
                         mardo::test::CaseNameOfText());

TEST_F(VendaFarmaciaRegistroTest, ADocumentOfASaleWithoutBenefitTellsNoPartner) {
  Adicionar(*farmacia_, kDipirona, 1);
  Registrar();
  TDocumentoFiscalFalso documento;
  documento.Numero = 10;
  farmacia_->DocumentoFiscalEmitido(documento);
  // A sale without a benefit effectuates and confirms nothing.
  EXPECT_EQ(0, Chamadas.Efetivacoes + Chamadas.Confirmacoes);
}

// ---- cancelling the registration ------------------------------------------------------------------------

TEST_F(VendaFarmaciaRegistroTest, CancellingReversesTheFarmaciaPopularRequestThenUndoesTheRegistration) {
  ComFarmaciaPopular();
  Registrar();
  ASSERT_EQ("3:41", Situacao());

  // The reversal is sent first with the authorised barcode; the order then returns to status 2
  // with no registration, and the request row takes phase 3 and the reversal's answer.
  farmacia_->CancelarRegistro();
  EXPECT_EQ(1, Servico.Estornos);
  EXPECT_EQ(std::vector<std::string>{kEanLosartana}, Servico.Devolvidos);
  EXPECT_EQ("2:0", Situacao());
  EXPECT_EQ("3", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
  EXPECT_EQ("00E", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
}

TEST_F(VendaFarmaciaRegistroTest, ALoadedSaleReversesWhatItsStoredLinesAuthorised) {
  ComFarmaciaPopular();
  Adicionar(*farmacia_, kDipirona, 1);
  Registrar();

  std::unique_ptr<TVendaFarmacia> lida = NovaVenda();
  lida->Load(farmacia_->IdPedido);
  // The fake service is attached to the loaded sale's own request, since the earlier one belonged
  // to farmacia_.
  UsarServicoFalso(lida->FarmaciaPopular());
  lida->CancelarRegistro();
  EXPECT_EQ(1, Servico.Estornos);
  // Only the stored authorised Losartana line is sent back, not the Dipirona item.
  EXPECT_EQ(std::vector<std::string>{kEanLosartana}, Servico.Devolvidos);
  EXPECT_EQ("2:0", Situacao());
  EXPECT_EQ("3", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
}

TEST_F(VendaFarmaciaRegistroTest, ARefusedReversalAbortsAndTheSaleStaysRegistered) {
  ComFarmaciaPopular();
  Registrar();
  // The service answers a situation other than the reversed one.
  Servico.Situacao = "99E";

  // The cancellation aborts after the single reversal attempt, leaving the order registered in
  // memory and in the table, and the request in phase 2.
  EXPECT_EQ("Operação abortada !!!.", MensagemDe([&] { farmacia_->CancelarRegistro(); }));
  EXPECT_EQ(1, Servico.Estornos);
  EXPECT_EQ("3:41", Situacao());
  EXPECT_EQ(3, farmacia_->Status);
  EXPECT_EQ("2", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
}

TEST_F(VendaFarmaciaRegistroTest, AReversalDoneSurvivesWhenTheOrdersOwnStepsFail) {
  ComFarmaciaPopular();
  Registrar();
  // A cheque of the entry that has moved on keeps the entry, so undoing the registration fails after the
  // reversal was made at the service.
  std::unique_ptr<TChequesRecebidos> cheques = zyl::NewCollection<TChequesRecebidos>();
  cheques->IdRegistro = kRegistro;
  cheques->IdMovimentoTipo = 3;
  cheques->DescricaoForma = "Registro de pedido";
  std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
  cheque->Valor = zyl::Currency::FromInt(12);
  cheques->AdicionarCheque(std::move(cheque));
  cheques->Gravar();
  std::unique_ptr<TCheque> gravado = TCheque::LocalizarPorId(Scalar("SELECT IdCheque FROM TRecCheque").AsInteger());
  zyl::NewRecord<TMovimentoCheque>(19, gravado.get())->Save();

  EXPECT_NE(std::string::npos,
            MensagemDe([&] { farmacia_->CancelarRegistro(); }).find("Houve movimentação com cheque abaixo"));
  EXPECT_EQ(1, Servico.Estornos);
  // The order stays registered, while the request keeps phase 3 and its line, found by the item's
  // movement id, keeps the reversal's answer.
  EXPECT_EQ("3:41", Situacao());
  EXPECT_EQ("3", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
  EXPECT_EQ("00EM", Texto("SELECT EstRetorno FROM TVdaFarmaciaPopularItem WHERE IdSolicitacao = 9 AND "
                          "Identificador = " +
                          std::to_string(*Movimentos().begin())));
}

TEST_F(VendaFarmaciaRegistroTest, AnOrderTheGuardRefusesSendsNoReversal) {
  ComFarmaciaPopular();
  // Only saved, never registered.
  farmacia_->Save();

  EXPECT_EQ("Pedido não registrado, não é possível cancelar o registro. verifique !!!",
            MensagemDe([&] { farmacia_->CancelarRegistro(); }));
  // The guard refuses before any reversal is sent, so the request stays in phase 2.
  EXPECT_EQ(0, Servico.Estornos);
  EXPECT_EQ("2", Texto("SELECT Fase FROM TVdaFarmaciaPopular WHERE IdSolicitacao = 9"));
}

TEST_F(VendaFarmaciaRegistroTest, AFuncionalCardSaleIsOnlyToldToCancelAtThePortal) {
  const std::string aviso =
      "Este procedimento irá cancelar a venda apenas no sistema Vexa.\r\nSendo necessário efetuar o cancelamento "
      "também no portal da Funcional Card!!!";
  for (int16_t parceiro : {kParceiroFuncionalCard, kParceiroTrnCentre}) {
    SCOPED_TRACE(parceiro);
    RegistrarParceiroPBM(
        parceiro, [this](IVendaPBM*) -> std::unique_ptr<TPBM> { return zyl::NewRecord<TParceiroContador>(&Chamadas); });
    // Each pass uses a fresh sale with the counter registered under that partner type.
    farmacia_ = NovaVenda();
    ComBeneficio(parceiro);
    Adicionar(*farmacia_, kDipirona, 1);
    Registrar();
    Mensagens.clear();
    // Mensagens and Tipos run in parallel, so the index of the warning gives its message kind.
    Tipos.clear();

    farmacia_->CancelarRegistro();
    EXPECT_EQ("2:0", Situacao());
    const auto achado = std::find(Mensagens.begin(), Mensagens.end(), aviso);
    if (parceiro == kParceiroFuncionalCard) {
      ASSERT_NE(Mensagens.end(), achado);
      // Only the Funcional Card sale shows the portal warning, as information.
      EXPECT_EQ(zyl::TMessageKind::Informacao, Tipos[static_cast<size_t>(achado - Mensagens.begin())]);
    } else {
      EXPECT_EQ(Mensagens.end(), achado);
    }
    // Cancelling tells neither partner anything: no annulment, effectuation or confirmation.
    EXPECT_EQ(0, Chamadas.Anulacoes + Chamadas.Efetivacoes + Chamadas.Confirmacoes);
  }
}

// ---- batches --------------------------------------------------------------------------------------------

struct TCasoLote {
  const char* Text;
  int TipoOperacao;
  bool Movimenta;
};

class LotesFarmaciaTest : public VendaFarmaciaRegistroTest, public testing::WithParamInterface<TCasoLote> {};

TEST_P(LotesFarmaciaTest, OnlySaleNaturesMoveTheBatchesAndAlwaysOutwards) {
  const TCasoLote& caso = GetParam();
  // Sets the operation kind of the sale's nature before the Clonazepam line with three units of
  // batch L1 is added.
  Natureza(caso.TipoOperacao);
  UsarLote(Adicionar(*farmacia_, kClonazepam, 3), 3);
  farmacia_->Save();
  // Saved twice, so the single batch row below shows the second save rewrote it.
  farmacia_->Save();

  if (caso.Movimenta) {
    // One outgoing row of -3 tied to the item's movement id.
    EXPECT_EQ(1, Contar("TEstProdutoMovimentoLote"));
    EXPECT_DOUBLE_EQ(-3, Scalar("SELECT SUM(Qtde) FROM TEstProdutoMovimentoLote").AsFloat());
    EXPECT_EQ(Pedido() + "/MVT/R/1", Texto("SELECT IdPedido || '/' || Origem || '/' || Status || '/' || TipoMovimento "
                                           "FROM TEstProdutoMovimentoLote"));
    EXPECT_EQ(*Movimentos().begin(), Scalar("SELECT IdMovimento FROM TEstProdutoMovimentoLote").AsInteger());
  } else {
    EXPECT_EQ(0, Contar("TEstProdutoMovimentoLote"));
  }
}

// Kinds 1, 4, 5, 7 and 16 move the batch; kinds 20, 2 and 3 do not.
INSTANTIATE_TEST_SUITE_P(Naturezas, LotesFarmaciaTest,
                         testing::Values(TCasoLote{"sale 1", 1, true}, TCasoLote{"kind 4", 4, true},
                                         TCasoLote{"kind 5", 5, true}, TCasoLote{"kind 7", 7, true},
                                         TCasoLote{"kind 16", 16, true},
                                         // The order item moves batches for 20; a pharmacy item does not.
                                         TCasoLote{"kind 20", 20, false}, TCasoLote{"kind 2", 2, false},
                                         TCasoLote{"kind 3", 3, false}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa::test
