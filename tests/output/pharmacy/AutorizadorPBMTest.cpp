/*
 * Checks the pharmacy benefit partner record and the authoriser that wraps it. The line and total
 * rules run without a database; loading, saving and binding run against a test session whose
 * tables are emptied before each test. Fakes stand in for the sale and its items. They record each
 * call the authoriser makes back into them, such as the price set, the recalculation and the
 * sale's switch, so tests can assert on their order and count. Partner classes are picked from a
 * registry keyed by partner number, and the fixture clears that registry before and after each
 * test. A message hook stores the texts meant for the user.
 */
#include "output/pharmacy/AutorizadorPBM.h"

#include "foundation/util/Messages.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vexa {
namespace {

// A sale's item as the authoriser sees it.
class TItemFalso : public IItemPBM {
public:
  TItemFalso(int32_t idProduto, double qtde, std::string descricao = "DIPIRONA 500MG")
      : idProduto_(idProduto), qtde_(qtde), descricao_(std::move(descricao)) {}

  // Public so tests can preset what the authoriser reads (prices, discount, binding) and read back
  // what it writes (Unitario, Recalculos).
  double Unitario = 0;
  int Recalculos = 0;
  // These defaults feed the line that AdicionarItem creates: gross 12.5 less the 1.25 discount
  // gives the 11.25 net asserted later, and 10 becomes PercDesconto.
  double PrecoVarejo = 12.5;
  zyl::Currency ValorDesconto = zyl::Currency::FromDouble(1.25);
  double PercentualDesconto = 10;
  TVinculoPBM Vinculo;

  int32_t GetIdProduto() const override { return idProduto_; }
  double GetQtde() const override { return qtde_; }
  void SetQtde(double qtde) override { qtde_ = qtde; }
  std::string GetDescricao() const override { return descricao_; }
  void SetValorUnitario(double preco) override { Unitario = preco; }
  double GetPrecoVarejo() const override { return PrecoVarejo; }
  zyl::Currency GetValorDesconto() const override { return ValorDesconto; }
  double GetPercentualDesconto() const override { return PercentualDesconto; }
  std::string GetUnidade() const override { return "CX"; }
  std::string GetCodBarras() const override { return "7891000000017"; }
  // Counts calls, so a test can require exactly one recalculation per bound item.
  void Recalcular() override { ++Recalculos; }
  // Returns a reference so the authoriser writes the binding into the item itself; tests then read
  // Vinculo.Posicao.
  TVinculoPBM& VinculoPBM() override { return Vinculo; }

private:
  int32_t idProduto_;
  double qtde_;
  std::string descricao_;
};

// Keeps each SetUsaPBM value in call order and runs AoUsarPBM at that moment, so a test can
// inspect the authoriser while the sale is being switched on.
class TVendaFalsa : public IVendaPBM {
public:
  std::vector<IItemPBM*> Itens;
  std::vector<bool> UsaPBM;
  std::function<void()> AoUsarPBM;

  void SetUsaPBM(bool valor) override {
    UsaPBM.push_back(valor);
    if (AoUsarPBM) AoUsarPBM();
  }
  // Hands out pointers to items the test owns; the vector is returned by value.
  std::vector<IItemPBM*> ItensPBM() override { return Itens; }
};

// A partner class of the registry's, to tell it from the plain one.
class TParceiroTeste : public TPBM {
public:
  using TPBM::TPBM;
  // Set by the registry factory to the sale the authoriser passed in.
  IVendaPBM* Venda = nullptr;
  // Answers false where the plain TPBM answers true, so the result of TestarConexao shows which
  // class the authoriser holds.
  bool TestarConexao() override { return false; }
};

// Sold and approved quantities start equal; net and cash prices default to 0 when omitted.
TItemPBM Linha(int32_t idProduto, int32_t aprovada, double bruto, double liquido = 0, double vista = 0) {
  TItemPBM linha;
  linha.IdProduto = idProduto;
  linha.QtdeAprovada = aprovada;
  linha.QtdeVendida = aprovada;
  linha.PrecoBruto = bruto;
  linha.PrecoLiquido = liquido;
  linha.PrecoClienteVista = vista;
  return linha;
}

// Clears first, so the list holds exactly the given lines, each copied into a slot from Adicionar.
void Preencher(TPBM& pbm, std::initializer_list<TItemPBM> linhas) {
  pbm.Itens.Clear();
  for (const TItemPBM& linha : linhas) pbm.Itens.Adicionar() = linha;
}

// ---- lines and totals (no database) ---------------------------------------------------------------------

TEST(ItemPBMTest, TheSubsidyIsTheStoredValueOnlyForType41) {
  TItemPBM linha;
  linha.Subsidio = 3;
  linha.PrecoLiquido = 10;
  linha.PrecoClienteVista = 7.5;
  // Only type "41" returns the stored subsidy of 3.
  linha.TipoSubsidio = "41";
  EXPECT_DOUBLE_EQ(3, linha.ValorSubsidio());
  // Near misses fall back to net minus cash price, 10 - 7.5 = 2.5: an empty type, another code and
  // the prefix "4" of "41".
  for (const char* tipo : {"", "40", "4"}) {
    linha.TipoSubsidio = tipo;
    EXPECT_DOUBLE_EQ(2.5, linha.ValorSubsidio()) << tipo;
  }
}

// Empties the transaction line, transaction and product tables, then gives each test a fresh
// partner record.
class PBMTest : public mardo::test::SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TPBMTransacaoItem", "TPBMTransacao", "TEstProduto"});
    pbm_ = zyl::NewRecord<TPBM>();
  }
  std::unique_ptr<TPBM> pbm_;
};

TEST_F(PBMTest, TotalsAddEveryPriceTimesTheQuantitySoldWithTheSubsidyByType) {
  TItemPBM informado = Linha(1, 2, 20, 10, 7.5);
  informado.TipoSubsidio = "41";
  informado.Subsidio = 3;
  informado.PrecoClientePrazo = 4;
  informado.Reembolso = 1;
  TItemPBM calculado = Linha(2, 3, 8, 6, 5);
  calculado.TipoSubsidio = "10";
  calculado.PrecoClientePrazo = 2;
  Preencher(*pbm_, {informado, calculado});
  // The first line is a type 41 line carrying a refund; the second is computed.
  pbm_->RecalcularTotais();
  EXPECT_DOUBLE_EQ(2 * 20 + 3 * 8, pbm_->TotalBruto);
  EXPECT_DOUBLE_EQ(2 * 10 + 3 * 6, pbm_->TotalLiquido);
  EXPECT_DOUBLE_EQ(2 * 7.5 + 3 * 5, pbm_->TotalClienteVista);
  EXPECT_DOUBLE_EQ(2 * 4 + 3 * 2, pbm_->TotalClientePrazo);
  // Type 41 adds 2 sold x stored 3 = 6; the other line adds 3 sold x (net 6 - cash 5) = 3; total
  // 9.
  EXPECT_DOUBLE_EQ(2 * 3 + 3 * (6 - 5), pbm_->TotalSubsidio);
  // The refund also scales by quantity: 1 x 2 sold.
  EXPECT_DOUBLE_EQ(2, pbm_->TotalReembolso);

  // An empty list resets every total to zero instead of keeping the last sums.
  pbm_->Itens.Clear();
  pbm_->RecalcularTotais();
  EXPECT_EQ(0, pbm_->TotalBruto);
  EXPECT_EQ(0, pbm_->TotalSubsidio);
}

TEST_F(PBMTest, LinhaNaPosicaoAnswersAnExistingLineOrAppendsOne) {
  // Positions start at 1; asking for position 1 on an empty list appends the first line.
  TItemPBM& primeira = pbm_->LinhaNaPosicao(1);
  EXPECT_EQ(1, pbm_->Itens.Count());
  primeira.EAN = "A";
  pbm_->LinhaNaPosicao(2).EAN = "B";
  ASSERT_EQ(2, pbm_->Itens.Count());
  EXPECT_EQ("B", pbm_->LinhaNaPosicao(2).EAN);
  EXPECT_EQ("A", pbm_->LinhaNaPosicao(1).EAN);
  EXPECT_EQ(2, pbm_->Itens.Count());
  EXPECT_EQ("", pbm_->LinhaNaPosicao(7).EAN);
  EXPECT_EQ(3, pbm_->Itens.Count());
}

TEST_F(PBMTest, BuscarProdutoFindsTheBarcodeBoundElseMarksTheLineUnknown) {
  // The doubled quote stores a barcode that contains one single quote, matching the EAN set below.
  Exec(
      "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, CodBarras) VALUES (31, 31, 'AMOXICILINA', "
      "'7896''1')");
  Exec(
      "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, CodBarras) VALUES (32, 32, 'SEM CODIGO', "
      "'')");
  TItemPBM linha;
  linha.EAN = "7896'1";  // a quote in a partner's answer stays a value
  EXPECT_TRUE(pbm_->BuscarProduto(linha));
  EXPECT_EQ(31, linha.IdProduto);
  EXPECT_EQ("AMOXICILINA", linha.Descricao);

  // The empty EAN must not match product 32, whose barcode is also empty. The last value must be
  // compared as plain text. Each failure leaves id 0 and the marker description.
  for (const char* ean : {"7890000000000", "", "' OR ''='"}) {
    TItemPBM desconhecida;
    desconhecida.EAN = ean;
    EXPECT_FALSE(pbm_->BuscarProduto(desconhecida)) << ean;
    EXPECT_EQ(0, desconhecida.IdProduto);
    EXPECT_EQ("<< Nao consta no cadastro >>>", desconhecida.Descricao);
  }
}

TEST_F(PBMTest, DistribuirTotaisSharesTheTotalsOnlyForFuncionalCard) {
  Preencher(*pbm_, {Linha(1, 1, 10, 9, 8), Linha(2, 1, 10, 9, 8)});
  pbm_->TotalSubsidio = 5;
  pbm_->TotalClienteVista = 0;
  pbm_->Parceiro = kParceiroVidaLink;
  // Partner 1 leaves the line prices as they were.
  pbm_->DistribuirTotais();
  EXPECT_EQ(8, pbm_->Itens.Items(0).PrecoClienteVista);

  pbm_->Parceiro = kParceiroFuncionalCard;
  // The card partner shares the totals over the lines: with two equal lines each gets 2.5 of the 5
  // subsidy, and each cash price becomes 0 from the zero cash total.
  pbm_->DistribuirTotais();
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(2.5, pbm_->Itens.Items(i).Subsidio);
    EXPECT_EQ(0, pbm_->Itens.Items(i).PrecoClienteVista);
  }
}

TEST_F(PBMTest, ClonarKeepsWhatAPartnerAsksAgainAndAssignCopiesEverything) {
  TItemPBM linha = Linha(5, 2, 10, 9, 8);
  linha.EAN = "789";
  linha.Reembolso = 4;
  linha.TipoSubsidio = "41";
  linha.ValorDesconto = zyl::Currency::FromDouble(1);
  Preencher(*pbm_, {linha});
  // The clone keeps quantity, EAN and discount, but resets the refund and the subsidy type.
  std::unique_ptr<TItensPBM> clone = pbm_->Itens.Clonar();
  ASSERT_EQ(1, clone->Count());
  EXPECT_EQ(2, clone->Items(0).QtdeAprovada);
  EXPECT_EQ("789", clone->Items(0).EAN);
  EXPECT_EQ(zyl::Currency::FromDouble(1), clone->Items(0).ValorDesconto);
  EXPECT_EQ(0, clone->Items(0).Reembolso);
  EXPECT_EQ("", clone->Items(0).TipoSubsidio);

  int mudancas = 0;
  TItensPBM copia;
  copia.OnChange = [&] { ++mudancas; };
  copia.Adicionar();
  copia.Adicionar();
  // Assign replaces the two blank lines with the single source line, fires OnChange once rather
  // than once per line, and copies the fields that Clonar drops.
  copia.Assign(pbm_->Itens);
  EXPECT_EQ(1, mudancas);
  ASSERT_EQ(1, copia.Count());
  EXPECT_EQ(4, copia.Items(0).Reembolso);
  EXPECT_EQ("41", copia.Items(0).TipoSubsidio);
}

// One row of the status table: case name, partner number, stored status and the expected answer.
struct TCasoEfetivada {
  const char* Text;
  int16_t Parceiro;
  const char* Status;
  bool Efetivada;
};

class EfetivadaTest : public PBMTest, public testing::WithParamInterface<TCasoEfetivada> {};

TEST_P(EfetivadaTest, EachPartnerHasItsOwnAnswer) {
  pbm_->Parceiro = GetParam().Parceiro;
  pbm_->EfeStatus = GetParam().Status;
  EXPECT_EQ(GetParam().Efetivada, pbm_->Efetivada());
}

// Partner 1 accepts only "OK". Partner 2 accepts a one or two digit code from "0" to "09", but not
// "10", "51", letters or three digits. Partner 3 accepts only "0". Partner 0 accepts only "OK".
INSTANTIATE_TEST_SUITE_P(
    Parceiros, EfetivadaTest,
    testing::Values(TCasoEfetivada{"VidaLink OK", 1, "OK", true}, TCasoEfetivada{"VidaLink ER", 1, "ER", false},
                    TCasoEfetivada{"VidaLink empty", 1, "", false}, TCasoEfetivada{"TRN 0", 2, "0", true},
                    TCasoEfetivada{"TRN 00", 2, "00", true}, TCasoEfetivada{"TRN 09", 2, "09", true},
                    TCasoEfetivada{"TRN 10", 2, "10", false}, TCasoEfetivada{"TRN 51", 2, "51", false},
                    TCasoEfetivada{"TRN OK", 2, "OK", false}, TCasoEfetivada{"TRN empty", 2, "", false},
                    TCasoEfetivada{"TRN three digits 001", 2, "001", false},
                    TCasoEfetivada{"Funcional 0", 3, "0", true}, TCasoEfetivada{"Funcional OK", 3, "OK", false},
                    TCasoEfetivada{"Funcional 00", 3, "00", false}, TCasoEfetivada{"plain OK", 0, "OK", true},
                    TCasoEfetivada{"plain 0", 0, "0", false}),
    mardo::test::CaseNameOfText{});

// ---- the authoriser ------------------------------------------------------------------------------------

class AutorizadorPBMTest : public PBMTest {
protected:
  void SetUp() override {
    PBMTest::SetUp();
    LimparParceirosPBM();
    mensagens_.clear();
    // Stores every user message with its kind, so tests can assert on the exact text.
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind tipo) {
      mensagens_.emplace_back(texto, tipo);
      return true;
    });
    // The authoriser calls back into venda_, the fake sale.
    autorizador_ = zyl::NewRecord<TAutorizadorPBM>(&venda_);
  }
  // Destroys the authoriser while the hook is still set, then removes the hook and the partner
  // registrations.
  void TearDown() override {
    autorizador_.reset();
    zyl::SetMessageHook(nullptr);
    LimparParceirosPBM();
    PBMTest::TearDown();
  }

  // Every column except the keys, partner and EfeAutorizacao gets a fixed value. Comprovante holds
  // CR LF between two texts, and loading is expected to return them as two receipt lines.
  static void InserirTransacao(int empresa, int id, int pedido, int parceiro, const std::string& efeAutorizacao = "") {
    Exec(
        "INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro, Autorizacao, Tipo, Conv_CNPJ, "
        "Conv_Plano, Conv_NumCartao, Conv_Nome, Efe_NSU, Efe_NumLote, Efe_Status, Efe_Autorizacao, Efe_DataHora, "
        "Comprovante, NSU) VALUES (" +
        std::to_string(empresa) + ", " + std::to_string(id) + ", " + std::to_string(pedido) + ", " +
        std::to_string(parceiro) +
        ", 'AUT77', 4, '12345678000190', 'OURO', '6062', 'CONVENIO SAUDE', 'N1', 'L2', 'OK', '" + efeAutorizacao +
        "', '2026-03-04 10:20:00', 'LINHA 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'LINHA 2', 'NSU9')");
  }
  // Every line belongs to transaction 1, sells and approves the given quantity, and has gross 20,
  // net 15, cash 12 and a stored subsidy of 3.
  static void InserirLinha(int empresa, int id, int pedido, int produto, int aprovada, const char* tipo = "") {
    Exec(
        "INSERT INTO TPBMTransacaoItem (Empresa, IdTransacaoItem, IdTransacao, IdPedido, IdProduto, EAN, QtdeVendida, "
        "QtdeAprovada, PrecoBruto, PrecoLiquido, PrecoClienteVista, PrecoClientePrazo, Subsidio, TipoSubsidio) "
        "VALUES (" +
        std::to_string(empresa) + ", " + std::to_string(id) + ", 1, " + std::to_string(pedido) + ", " +
        std::to_string(produto) + ", '789', " + std::to_string(aprovada) + ", " + std::to_string(aprovada) +
        ", 20, 15, 12, 1, 3, '" + tipo + "')");
  }

  // Declared before autorizador_, so it is destroyed after it even if TearDown did not reset the
  // pointer.
  TVendaFalsa venda_;
  std::unique_ptr<TAutorizadorPBM> autorizador_;
  std::vector<std::pair<std::string, zyl::TMessageKind>> mensagens_;
};

TEST_F(AutorizadorPBMTest, DefinirParceiroTakesTheRegisteredClassElseAPlainPartner) {
  // The factory receives the authoriser's sale, which the assertions below check was forwarded.
  RegistrarParceiroPBM(2, [](IVendaPBM* venda) {
    auto parceiro = zyl::NewRecord<TParceiroTeste>();
    parceiro->Venda = venda;
    return std::unique_ptr<TPBM>(std::move(parceiro));
  });
  // Before any DefinirParceiro the partner is 0, a plain record whose connection test answers
  // true.
  EXPECT_EQ(0, autorizador_->Parceiro);
  EXPECT_TRUE(autorizador_->TestarConexao());

  autorizador_->DefinirParceiro(2);
  auto* parceiro = dynamic_cast<TParceiroTeste*>(&autorizador_->PBM());
  ASSERT_NE(nullptr, parceiro);
  EXPECT_EQ(&venda_, parceiro->Venda);
  EXPECT_EQ(2, parceiro->Parceiro);
  EXPECT_EQ(2, autorizador_->Parceiro);
  EXPECT_FALSE(autorizador_->TestarConexao());

  // Defining the same partner again keeps the current record, so its authorisation survives.
  autorizador_->PBM().Autorizacao = "KEPT";
  autorizador_->DefinirParceiro(2);
  EXPECT_EQ("KEPT", autorizador_->Autorizacao());

  // Partner 7 has no registration: a plain TPBM takes the number, with a blank authorisation.
  autorizador_->DefinirParceiro(7);
  const TPBM& simples = autorizador_->PBM();
  EXPECT_EQ(typeid(TPBM), typeid(simples));
  EXPECT_EQ(7, autorizador_->PBM().Parceiro);
  EXPECT_EQ("", autorizador_->Autorizacao());
}

TEST_F(AutorizadorPBMTest, AnOrderWithoutATransactionLoadsNothing) {
  InserirTransacao(2, 1, 50, 1);  // another company's order of the same id
  // IdPedido is kept even when no transaction of this company is found, and the sale is not
  // switched on.
  autorizador_->CarregarDoPedido(50);
  EXPECT_EQ(50, autorizador_->IdPedido);
  EXPECT_EQ(0, autorizador_->Parceiro);
  EXPECT_EQ(0, autorizador_->Itens().Count());
  EXPECT_TRUE(venda_.UsaPBM.empty());
  // Transaction id 0 loads nothing and answers false.
  EXPECT_FALSE(autorizador_->CarregarTransacao(0));
}

TEST_F(AutorizadorPBMTest, LoadingReadsTheTransactionItsLinesAndSwitchesTheSaleOn) {
  InserirTransacao(1, 4, 50, 1, "EA1");
  InserirLinha(1, 10, 50, 31, 2, "41");
  InserirLinha(1, 11, 50, 32, 1);
  InserirLinha(1, 12, 51, 33, 1);  // another order
  // The sale binds its items when switched on: the lines are there by then.
  int linhasAoLigar = -1;
  venda_.AoUsarPBM = [&] { linhasAoLigar = autorizador_->Itens().Count(); };
  autorizador_->CarregarDoPedido(50);
  EXPECT_EQ(2, linhasAoLigar);

  EXPECT_EQ(1, autorizador_->Parceiro);
  EXPECT_EQ(4, autorizador_->GetIdTransacao());
  EXPECT_EQ("AUT77", autorizador_->Autorizacao());
  EXPECT_EQ(4, autorizador_->Tipo());
  EXPECT_EQ("12345678000190", autorizador_->Convenio().CNPJ);
  EXPECT_EQ("OURO", autorizador_->Convenio().Plano);
  EXPECT_EQ("6062", autorizador_->Convenio().NumCartao);
  EXPECT_EQ("CONVENIO SAUDE", autorizador_->Convenio().Nome);
  EXPECT_EQ("NSU9", autorizador_->Convenio().NSU);
  EXPECT_EQ("N1", autorizador_->EfeNSU());
  EXPECT_EQ("L2", autorizador_->EfeNumLote());
  EXPECT_EQ("OK", autorizador_->EfeStatus());
  EXPECT_EQ("EA1", autorizador_->EfeAutorizacao());
  EXPECT_EQ(zyl::EncodeDateTime(2026, 3, 4, 10, 20, 0, 0), autorizador_->PBM().EfeDataHora);
  EXPECT_EQ((std::vector<std::string>{"LINHA 1", "LINHA 2"}), autorizador_->Comprovante());
  // The sale is switched on exactly once, with true.
  EXPECT_EQ(std::vector<bool>{true}, venda_.UsaPBM);

  ASSERT_EQ(2, autorizador_->Itens().Count());
  EXPECT_EQ(10, autorizador_->Itens().Items(0).IdTransacaoItem);
  EXPECT_EQ(31, autorizador_->Itens().Items(0).IdProduto);
  EXPECT_EQ("41", autorizador_->Itens().Items(0).TipoSubsidio);
  // 2 x 3 stored for type 41, 1 x (15 - 12) computed for the other
  EXPECT_DOUBLE_EQ(9, autorizador_->PBM().TotalSubsidio);
  // Gross total: 2 x 20 + 1 x 20 = 60.
  EXPECT_DOUBLE_EQ(60, autorizador_->PBM().TotalBruto);

  // The loaded order is not read again; id 0 always reads (and finds nothing).
  InserirLinha(1, 13, 50, 34, 1);
  autorizador_->CarregarDoPedido(50);
  EXPECT_EQ(2, autorizador_->Itens().Count());
  // Order 0 is read again and clears the order id.
  autorizador_->CarregarDoPedido(0);
  EXPECT_EQ(0, autorizador_->IdPedido);
}

TEST_F(AutorizadorPBMTest, AnUnknownStoredPartnerLeavesAPlainPartnerThatExchangesNothing) {
  // Partner 9 is stored, but no class is registered for it.
  InserirTransacao(1, 4, 50, 9);
  InserirLinha(1, 10, 50, 31, 2);
  autorizador_->CarregarDoPedido(50);
  const TPBM& simples = autorizador_->PBM();
  EXPECT_EQ(typeid(TPBM), typeid(simples));
  EXPECT_EQ(9, autorizador_->Parceiro);
  EXPECT_TRUE(autorizador_->TestarConexao());
  // The plain partner's effect and confirm calls leave the status and the lines unchanged.
  autorizador_->EfetivarVenda();
  autorizador_->ConfirmarVenda();
  EXPECT_EQ("OK", autorizador_->EfeStatus());
  EXPECT_EQ(1, autorizador_->Itens().Count());
}

TEST_F(AutorizadorPBMTest, GravarInsertsTheTransactionAndLinesUnderTheCompanysNextIds) {
  // Rows of company 2 with higher ids must not affect the ids of company 1.
  InserirTransacao(1, 4, 40, 1);
  InserirTransacao(2, 90, 40, 1);
  InserirLinha(1, 10, 40, 31, 1);
  InserirLinha(2, 99, 40, 31, 1);
  autorizador_->DefinirParceiro(3);
  autorizador_->IdPedido = 50;
  TPBM& pbm = autorizador_->PBM();
  pbm.Autorizacao = "A1";
  pbm.Tipo = 2;
  pbm.EfeStatus = "0";
  pbm.Comprovante = {"CUPOM", "VIA CLIENTE"};
  TPBMConvenio& convenio = autorizador_->Convenio();
  convenio.Nome = "CONV";
  convenio.NumCartao = "CARTAO";
  // A CNPJ with punctuation and a lower-case letter, to check how it is stored.
  convenio.CNPJ = "12.345.678/0001-9a";
  convenio.Plano = "PLANO";
  convenio.NSU = "NSU1";
  TItemPBM informado = Linha(31, 2, 20, 15, 12);
  informado.TipoSubsidio = "41";
  informado.Subsidio = 3;
  informado.DataReceita = zyl::EncodeDate(2026, 2, 1);
  Preencher(pbm, {informado, Linha(32, 1, 10, 9, 5)});
  // Next ids per company: transaction 4 + 1 = 5, and line ids after 10 give 11 and 12; ids 90 and
  // 99 of company 2 are ignored.
  autorizador_->Gravar();

  EXPECT_EQ(5, autorizador_->GetIdTransacao());
  EXPECT_EQ(11, pbm.Itens.Items(0).IdTransacaoItem);
  EXPECT_EQ(12, pbm.Itens.Items(1).IdTransacaoItem);
  // Stored without punctuation and upper-cased.
  EXPECT_EQ("1234567800019A",
            Scalar("SELECT Conv_CNPJ FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 5").AsString());
  // Type 41 keeps its stored 3; the other line stores its computed subsidy 9 - 5 = 4.
  EXPECT_EQ((std::vector<std::string>{"3", "4"}),
            Coluna("SELECT CAST(Subsidio AS INTEGER) FROM TPBMTransacaoItem WHERE Empresa = 1 AND IdTransacao = 5 "
                   "ORDER BY IdTransacaoItem"));

  // Built without a sale, so the reload depends only on the database.
  auto lido = zyl::NewRecord<TAutorizadorPBM>();
  lido->CarregarDoPedido(50);
  EXPECT_EQ(3, lido->Parceiro);
  EXPECT_EQ("A1", lido->Autorizacao());
  EXPECT_EQ(2, lido->Tipo());
  EXPECT_EQ("PLANO", lido->Convenio().Plano);
  EXPECT_EQ("NSU1", lido->Convenio().NSU);
  EXPECT_TRUE(lido->Efetivada());
  EXPECT_EQ(pbm.Comprovante, lido->Comprovante());
  ASSERT_EQ(2, lido->Itens().Count());
  EXPECT_EQ(zyl::EncodeDate(2026, 2, 1), lido->Itens().Items(0).DataReceita);
  // 2 x 3 kept for type 41 after the reload, 1 x (9 - 5) for the other
  EXPECT_DOUBLE_EQ(10, lido->PBM().TotalSubsidio);
}

TEST_F(AutorizadorPBMTest, BindingCutsTheQuantityToTheApprovedOneWithAMessage) {
  Preencher(autorizador_->PBM(), {Linha(31, 5, 9), Linha(42, 2, 18.9)});
  TItemFalso item(42, 3, "LOSARTANA 50MG");
  // Product 42's line approves 2, but the item asks for 3.
  autorizador_->VincularItem(item);

  ASSERT_EQ(1u, mensagens_.size());
  // The product id is zero-padded to six digits, and the approved quantity is shown in brackets.
  EXPECT_EQ(
      "A quantidade informada do produto abaixo será ajustada para a quantidade aprovada.\r\nProduto: 000042 - "
      "LOSARTANA 50MG\r\nQtde Aprovada [2]",
      mensagens_[0].first);
  EXPECT_EQ(zyl::TMessageKind::Informacao, mensagens_[0].second);
  // Quantity cut to 2, unit price taken from the line's gross 18.9, and one recalculation.
  EXPECT_EQ(2, item.GetQtde());
  EXPECT_DOUBLE_EQ(18.9, item.Unitario);
  EXPECT_EQ(1, item.Recalculos);
  TItemPBM* linha = autorizador_->LinhaDoItem(item);
  ASSERT_EQ(&autorizador_->Itens().Items(1), linha);
  EXPECT_EQ(2, linha->QtdeVendida);
  EXPECT_EQ("LOSARTANA 50MG", linha->Descricao);

  // Within the approved quantity: no message, the quantity sold truncated.
  TItemFalso dentro(31, 4.7);
  autorizador_->VincularItem(dentro);
  EXPECT_EQ(1u, mensagens_.size());
  // 4.7 is within the approved 5, so no new message; the line's quantity sold becomes 4.
  EXPECT_EQ(4, autorizador_->Itens().Items(0).QtdeVendida);

  // A product without a line stays unbound and untouched.
  TItemFalso fora(77, 1);
  // A preset binding that points at product 31's position still does not make product 77's item
  // bound.
  fora.Vinculo = {31, 1};
  autorizador_->VincularItem(fora);
  EXPECT_EQ(nullptr, autorizador_->LinhaDoItem(fora));
  EXPECT_EQ(0, fora.Unitario);
  EXPECT_EQ(0, fora.Recalculos);
}

TEST_F(AutorizadorPBMTest, ABindingWhoseLineWasReplacedReadsByItsKey) {
  Preencher(autorizador_->PBM(), {Linha(31, 5, 9), Linha(42, 2, 18.9)});
  TItemFalso item(42, 1);
  autorizador_->VincularItem(item);
  ASSERT_NE(nullptr, autorizador_->LinhaDoItem(item));

  // An answer refilled the list: another product at the position, then the list emptied.
  Preencher(autorizador_->PBM(), {Linha(31, 5, 9), Linha(55, 1, 3)});
  EXPECT_EQ(nullptr, autorizador_->LinhaDoItem(item));
  autorizador_->Limpar();
  EXPECT_EQ(nullptr, autorizador_->LinhaDoItem(item));
  // Safe on an empty list: the count stays 0.
  autorizador_->RemoverItem(item);  // nothing to remove
  EXPECT_EQ(0, autorizador_->Itens().Count());

  // The same product back at its position is its line again, with the new prices.
  Preencher(autorizador_->PBM(), {Linha(31, 5, 9), Linha(42, 2, 17)});
  ASSERT_NE(nullptr, autorizador_->LinhaDoItem(item));
  // The binding resolves again and reflects the refilled line's price of 17.
  EXPECT_EQ(17, autorizador_->LinhaDoItem(item)->PrecoBruto);
}

TEST_F(AutorizadorPBMTest, AddedItemsGetALineAndRemovedOnesDropTheirsWhileTheOthersKeepTheirs) {
  Preencher(autorizador_->PBM(), {Linha(31, 5, 9), Linha(42, 2, 18.9), Linha(53, 1, 4)});
  TItemFalso primeiro(31, 1), segundo(42, 1), terceiro(53, 1);
  // The sale lists all three items, so the authoriser can reach them through ItensPBM.
  venda_.Itens = {&primeiro, &segundo, &terceiro};
  for (TItemFalso* item : {&primeiro, &segundo, &terceiro}) autorizador_->VincularItem(*item);

  autorizador_->AdicionarItem(segundo);  // bound: no new line
  EXPECT_EQ(3, autorizador_->Itens().Count());

  TItemFalso novo(64, 2.9, "AAS 100MG");
  // An unbound item gets a new line built from its own data: quantity 2.9 truncated to 2, gross
  // from the retail price, and net equal to gross less the discount.
  autorizador_->AdicionarItem(novo);
  ASSERT_EQ(4, autorizador_->Itens().Count());
  const TItemPBM& linha = autorizador_->Itens().Items(3);
  EXPECT_EQ(64, linha.IdProduto);
  EXPECT_EQ(2, linha.QtdeVendida);
  EXPECT_EQ(12.5, linha.PrecoBruto);
  EXPECT_EQ(11.25, linha.PrecoLiquido);
  EXPECT_EQ(10, linha.PercDesconto);
  EXPECT_EQ(zyl::Currency::FromDouble(1.25), linha.ValorDesconto);
  EXPECT_EQ("AAS 100MG", linha.Descricao);
  EXPECT_EQ("CX", linha.Embalagem);
  EXPECT_EQ("7891000000017", linha.EAN);

  // Removing an item drops its line and resets its binding position to 0.
  autorizador_->RemoverItem(segundo);
  EXPECT_EQ(nullptr, autorizador_->LinhaDoItem(segundo));
  EXPECT_EQ(0, segundo.Vinculo.Posicao);
  ASSERT_EQ(3, autorizador_->Itens().Count());
  // After the list shrinks, the remaining items still resolve to their own products.
  ASSERT_NE(nullptr, autorizador_->LinhaDoItem(primeiro));
  EXPECT_EQ(31, autorizador_->LinhaDoItem(primeiro)->IdProduto);
  ASSERT_NE(nullptr, autorizador_->LinhaDoItem(terceiro));
  EXPECT_EQ(53, autorizador_->LinhaDoItem(terceiro)->IdProduto);

  // Removing an item that was never bound leaves the list unchanged.
  autorizador_->RemoverItem(novo);  // never bound
  EXPECT_EQ(3, autorizador_->Itens().Count());
}

TEST_F(AutorizadorPBMTest, AssignCopiesTheTypeTheOrderAndThePartner) {
  InserirTransacao(1, 4, 50, 1);
  InserirLinha(1, 10, 50, 31, 2);
  autorizador_->CarregarDoPedido(50);
  auto copia = zyl::NewRecord<TAutorizadorPBM>();
  // Copies the partner, order, authorisation, agreement data and lines.
  copia->Assign(*autorizador_);
  EXPECT_EQ(1, copia->Parceiro);
  EXPECT_EQ(50, copia->IdPedido);
  EXPECT_EQ("AUT77", copia->Autorizacao());
  EXPECT_EQ("NSU9", copia->Convenio().NSU);
  ASSERT_EQ(1, copia->Itens().Count());
  EXPECT_EQ(31, copia->Itens().Items(0).IdProduto);
  // The lines are copied, not shared: changing the copy leaves the original at product 31.
  copia->Itens().Items(0).IdProduto = 99;
  EXPECT_EQ(31, autorizador_->Itens().Items(0).IdProduto);
}

}  // namespace
}  // namespace vexa
