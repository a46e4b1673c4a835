/*
 * Tests the base order record against the database: headers round-trip through save and load, and
 * loading handles missing and non-positive ids. Orders are numbered by a per-company generator.
 * Delete triggers in PedidoDependentesTest log each dependent table in sequence, showing the exact
 * order in which Save clears rows before the kind's own complements. Other tests show that a
 * failed save leaves the stored row, the id and the caller's transaction as they were and posts no
 * event. They also cover the link setters refusing inactive or unknown records, pre-registration
 * from a loyalty phone, clearing and copying.
 */
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/util/CadastroInativo.h"
#include "foundation/util/Strings.h"
#include "orders/kinds/Entrega.h"
#include "tests/orders/kinds/PedidoTeste.h"
#include "tests/support/OuvinteFirebird.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using test::TPedidoTeste;
using zyl::EncodeDateTime;

class PedidoBaseTest : public test::PedidoTest {};

TEST_F(PedidoBaseTest, EveryHeaderColumnComesBackAsSaved) {
  // Salesperson 8 is active for company 1, so the saved link can be read back.
  Exec("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo) VALUES (1, 8, 'PEDRO', 'S')");
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  pedido->Data = EncodeDateTime(2031, 5, 17, 14, 35, 21);
  pedido->Status = 1;
  pedido->IdComissionado = 8;
  pedido->IdConveniado = 44;
  pedido->IdTransportador = 12;
  pedido->IdFazenda = 3;
  pedido->ClienteNome = "FULANO";
  pedido->Comprador = "BELTRANO";
  pedido->Inf_Adicionais = "INF";
  pedido->Observacao = "OBS";
  pedido->ObsInterna = "INTERNA";
  pedido->TotalBruto = 110;
  pedido->Frete = 7.5;
  pedido->Desconto = 10;
  pedido->DefinirTotalLiquido(100.125);  // rounded half to even on the way out
  pedido->TotalTributos = 3.25;
  pedido->TotalIssRetido = 1.5;
  pedido->ComissaoInformada = 2.5;
  pedido->Entrada = 20;
  pedido->Nota = 901;
  pedido->IdNotaEletronica = 902;
  pedido->IdNotaServico = 903;
  pedido->Terminal = "CAIXA-2";
  pedido->IdRegistro = 77;
  pedido->IdRegistroPDV = "PDV-9";
  pedido->Id_Externo = 555;
  pedido->Origem = 4;
  pedido->IdPedidoOrigem = 31;
  // The document and phone go in with punctuation and come back as digits only.
  pedido->Beneficiario = NovoIdentBeneficiario("529.982.247-25", "(65) 99988-7766");
  pedido->GetEntrega().Tipo = 2;
  pedido->GetEntrega().PrevisaoEntrega = EncodeDateTime(2031, 5, 20, 9, 0, 0);
  pedido->Save();
  ASSERT_EQ(pedido->IdPedido, 1);

  std::unique_ptr<TPedidoTeste> lido = Carregado(1);
  EXPECT_EQ(lido->Data, pedido->Data);
  // The Data column keeps only the day; the time goes to Hora, and the loaded Data joins the two.
  EXPECT_EQ(Valor("SELECT Data FROM TVdaPedido").AsDateTime(), zyl::EncodeDate(2031, 5, 17));
  EXPECT_EQ(lido->TipoVenda, 1);
  // The loaded kind, date and agreement id are also kept in their own fields.
  EXPECT_EQ(lido->TipoVendaCarregado, 1);
  EXPECT_EQ(lido->DataCarregada, pedido->Data);
  EXPECT_EQ(lido->Status, 1);
  EXPECT_EQ(lido->IdNatureza, 1);
  EXPECT_EQ(lido->IdCondicao, 1);
  EXPECT_EQ(lido->IdCliente, kClientePadrao);
  EXPECT_EQ(lido->IdComissionado, 8);
  EXPECT_EQ(lido->IdConveniado, 44);
  EXPECT_EQ(lido->IdConveniadoCarregado, 44);
  EXPECT_EQ(lido->IdTransportador, 12);
  EXPECT_EQ(lido->IdFazenda, 3);
  EXPECT_EQ(lido->ClienteNome, "FULANO");
  EXPECT_EQ(lido->Comprador, "BELTRANO");
  EXPECT_EQ(lido->Inf_Adicionais, "INF");
  EXPECT_EQ(lido->Observacao, "OBS");
  EXPECT_EQ(lido->ObsInterna, "INTERNA");
  // The totals as written; a loaded order rebuilds them from its items (none here: the freight alone).
  EXPECT_EQ(Valor("SELECT TotalBruto || ' ' || Desconto || ' ' || TotalLiquido || ' ' || TotalTributos || ' ' || "
                  "TotalIssRetido FROM TVdaPedido")
                .AsString(),
            "110.0000 10.0000 100.1200 3.2500 1.5000");
  EXPECT_DOUBLE_EQ(lido->Frete, 7.5);
  EXPECT_DOUBLE_EQ(lido->TotalLiquido(), 7.5);
  EXPECT_DOUBLE_EQ(lido->ComissaoInformada, 2.5);
  EXPECT_DOUBLE_EQ(lido->Entrada, 20);
  EXPECT_EQ(lido->Nota, 901);
  EXPECT_EQ(lido->IdNotaEletronica, 902);
  EXPECT_EQ(lido->IdNotaServico, 903);
  EXPECT_EQ(lido->Terminal, "CAIXA-2");
  EXPECT_EQ(lido->IdRegistro, 77);
  EXPECT_EQ(lido->IdRegistroPDV, "PDV-9");
  EXPECT_EQ(lido->Id_Externo, 555);
  EXPECT_EQ(lido->Origem, 4);
  EXPECT_EQ(lido->IdPedidoOrigem, 31);
  EXPECT_EQ(lido->Beneficiario, (TIdentBeneficiario{"52998224725", "65999887766"}));
  EXPECT_EQ(lido->GetEntrega().Tipo, 2);
  EXPECT_EQ(lido->GetEntrega().PrevisaoEntrega, EncodeDateTime(2031, 5, 20, 9, 0, 0));
  // Written from the nature, read back as flags.
  EXPECT_TRUE(lido->MovimentaEstoque);
  EXPECT_FALSE(lido->MovimentaEstatistica);
  EXPECT_EQ(Valor("SELECT MovimentaFinanceiro FROM TVdaPedido").AsString(), "S");
  // The header records the saving user's name.
  EXPECT_EQ(Valor("SELECT Usuario FROM TVdaPedido").AsString(), "Caixa Sete");
  // ToString gives the kind's name, then "#" and the id.
  EXPECT_EQ(lido->ToString(), "Venda #1");
}

TEST_F(PedidoBaseTest, AMissingOrderIsNamedAndAnIdNotAboveZeroLoadsNothing) {
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  try {
    // A missing positive id throws with the id in the text. Ids 0 and -3 read nothing and leave
    // IdPedido at 0.
    pedido->Load(99);
    FAIL() << "no order 99";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Pedido 99 não encontrado !!!");
  }
  pedido->Load(0);
  pedido->Load(-3);
  EXPECT_EQ(pedido->IdPedido, 0);
}

TEST_F(PedidoBaseTest, KindNamesAndTheOrderText) {
  struct Caso {
    uint8_t tipo;
    int32_t id;
    const char* texto;
  };
  // With id 0 only the name is shown. Codes 0 and 21 fall outside the named kinds and read
  // "Indefinido".
  const Caso casos[] = {
      {2, 0, "Orçamento"},
      {1, 12, "Venda #12"},
      {0, 1, "Indefinido #1"},
      {16, 3, "Venda Mardo #3"},
      {20, 0, "Faturamento de Condicional"},
      {21, 0, "Indefinido"},
  };
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  for (const Caso& c : casos) {
    pedido->TipoVenda = c.tipo;
    pedido->IdPedido = c.id;
    EXPECT_EQ(pedido->ToString(), c.texto);
  }
}

TEST_F(PedidoBaseTest, TheBaseOrderHasNoFinancialRecordAndNoServiceIsAskedForUnregistered) {
  // A subclass that adds nothing, so creating it reaches the base order's finance, which throws
  // and names the class.
  struct TPedidoSemFinanceiro : TPedido {
    using TPedido::TPedido;
  };
  try {
    zyl::NewRecord<TPedidoSemFinanceiro>();
    FAIL() << "the base order cannot be initialised";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Financeiro para a classe TPedidoSemFinanceiro não implementado");
  }
  TServicosFinanceiros vazio;
  // Swapping in an empty service set makes even the test kind fail at creation, naming
  // CriarRecebimento. The second swap restores the registry.
  std::swap(vazio, ServicosFinanceiros());
  try {
    NovoPedido();
    ADD_FAILURE() << "no receipt registered";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Serviço financeiro não registrado: CriarRecebimento");
  }
  std::swap(vazio, ServicosFinanceiros());
}

// ---- numbering --------------------------------------------------------------------------------------------

TEST_F(PedidoBaseTest, EachCompanyNumbersFromItsOwnGeneratorAndAFailedFirstSaveKeepsNoId) {
  // With company 2's generator dropped, the first save has to create it.
  zyl::DropGenerator("TVDAPEDIDO_EMPRESA_2_GEN");
  sessao_->Empresa = 2;
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  pedido->FalharAposCabecalho = true;
  // The save throws after writing the header. The row is rolled back and IdPedido stays 0, but the
  // generator keeps the value taken, so the next id is 2.
  EXPECT_THROW(pedido->Save(), zyl::ZylException);
  EXPECT_EQ(pedido->IdPedido, 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TVdaPedido").AsInteger(), 0);

  pedido->FalharAposCabecalho = false;
  pedido->Save();
  EXPECT_EQ(
      Valor("SELECT COUNT(*) FROM TVdaPedido WHERE Empresa = 2 AND IdPedido = " + std::to_string(pedido->IdPedido))
          .AsInteger(),
      1);
  // The generator was created by the failed save and kept by it.
  EXPECT_EQ(pedido->IdPedido, 2);

  std::unique_ptr<TPedidoTeste> outro = NovoPedido();
  outro->Save();
  EXPECT_EQ(outro->IdPedido, 3);

  sessao_->Empresa = 1;
  zyl::SetGenerator("TVDAPEDIDO_EMPRESA_1_GEN", -1);  // would give 0
  std::unique_ptr<TPedidoTeste> primeiro = NovoPedido();
  // The save skips 0 and numbers from 1 under the session's company.
  primeiro->Save();
  EXPECT_EQ(primeiro->IdPedido, 1);
  EXPECT_EQ(primeiro->Empresa, 1);
}

// ---- the save -------------------------------------------------------------------------------------------

TEST_F(PedidoBaseTest, AnUnchangedDateIsNotWrittenAgain) {
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  pedido->Data = EncodeDateTime(2031, 5, 17, 14, 35, 21);
  pedido->Save();
  // Another program moves the date; saving what was read leaves it.
  Exec("UPDATE TVdaPedido SET Data = '2031-06-01', Hora = '08:00:00'");
  // Loaded after the first outside change, so lido holds 2031-06-01.
  std::unique_ptr<TPedidoTeste> lido = Carregado(pedido->IdPedido);
  Exec("UPDATE TVdaPedido SET Data = '2031-06-02', Hora = '09:00:00'");
  lido->Observacao = "OUTRA";
  // lido's date has not changed since the load, so only the note is written and the outside date
  // 2031-06-02 stays.
  lido->Save();
  EXPECT_EQ(Valor("SELECT Data FROM TVdaPedido").AsDateTime(), zyl::EncodeDate(2031, 6, 2));
  EXPECT_EQ(Valor("SELECT Observacao FROM TVdaPedido").AsString(), "OUTRA");
  pedido->Save();  // saved once already: its date is the one it wrote
  EXPECT_EQ(Valor("SELECT Data FROM TVdaPedido").AsDateTime(), zyl::EncodeDate(2031, 6, 2));

  // A changed date is written, with its time going to Hora.
  lido->Data = EncodeDateTime(2031, 7, 3, 10, 20, 30);
  lido->Save();
  EXPECT_EQ(Valor("SELECT Data FROM TVdaPedido").AsDateTime(), zyl::EncodeDate(2031, 7, 3));
  EXPECT_EQ(zyl::TimeOf(Valor("SELECT Hora FROM TVdaPedido").AsDateTime()), zyl::EncodeTime(10, 20, 30));
}

class PedidoDependentesTest : public PedidoBaseTest {
protected:
  // Runs once for the suite; each test only clears the log in SetUp.
  static void SetUpTestSuite() {
    PedidoBaseTest::SetUpTestSuite();
    // Every delete of a dependent row leaves its table's name, in the order of the deletes.
    Exec("CREATE TABLE TTesteExclusao (Seq INTEGER, Tabela VARCHAR(40))");
    Exec("CREATE SEQUENCE TTesteExclusao_Gen");
    // Numbers the triggers 1 to 7 so each has its own name.
    int gatilho = 0;
    for (const char* tabela :
         {"TVdaComissaoLiberada", "TVdaPedidoComissao", "TEstProdutoMovimentoTributos", "TVdaPedidoForma",
          "TGerControleFidelidade", "TVdaPedidoLocacaoItem", "TEstProdutoMovimento"}) {
      Exec("CREATE TRIGGER TG_TESTE_EXCLUSAO_" + std::to_string(++gatilho) + " FOR " + std::string(tabela) +
           " AFTER DELETE AS BEGIN INSERT INTO TTesteExclusao VALUES (NEXT VALUE FOR TTesteExclusao_Gen, '" + tabela +
           "'); END");
    }
  }
  void SetUp() override {
    PedidoBaseTest::SetUp();
    // Also clears the rental tables that Dependentes fills, so the same order ids can be reused.
    Limpar({"TTesteExclusao", "TLocLocacaoItem", "TLocLocacao"});
  }

  // One row in each dependent table for the order, and a movement of warehouse 99 that stays.
  static void Dependentes(int idPedido) {
    const std::string id = std::to_string(idPedido);
    Exec("INSERT INTO TVdaComissaoLiberada (Empresa, IdLiberacao, IdPedido, IdComissionado) VALUES (1, " + id + ", " +
         id + ", 5)");
    Exec("INSERT INTO TVdaPedidoComissao (Empresa, IdPedido, IdComissionado) VALUES (1, " + id + ", 5)");
    // The movement id is the order id followed by 0 (order 1 gives 10), which does not clash with
    // the movements below (11 and 199).
    Exec("INSERT INTO TEstProdutoMovimentoTributos (Empresa, IdMovimento, IdPedido) VALUES (1, " + id + "0, " + id +
         ")");
    Exec("INSERT INTO TVdaPedidoForma (Empresa, IdPedidoForma, IdPedido, TipoForma) VALUES (1, " + id + ", " + id +
         ", 'DINHEIRO')");
    Exec("INSERT INTO TGerControleFidelidade (Empresa, IdPedido) VALUES (1, " + id + ")");
    Exec("INSERT INTO TLocLocacao (Empresa, IdLocacao, IdLocatario) VALUES (1, " + id + ", 30)");
    Exec("INSERT INTO TVdaPedidoLocacaoItem (Empresa, IdPedido, IdLocacao, Item) VALUES (1, " + id + ", " + id +
         ", 1)");
    for (int almox : {1, 99})
      Exec("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdAlmox, IdPedido) VALUES (1, " + id +
           std::to_string(almox) + ", " + std::to_string(almox) + ", " + id + ")");
  }
  static std::vector<std::string> Excluidas() {
    std::vector<std::string> tabelas;
    zyl::IQueryPtr query = zyl::NewQuery();
    // Seq comes from the sequence, so sorting by it gives the order in which the triggers fired.
    for (query->OpenFmt("SELECT Tabela FROM TTesteExclusao ORDER BY Seq"); !query->Eof(); query->Next())
      tabelas.push_back(query->FieldByName("Tabela").AsString());
    return tabelas;
  }
  static int Linhas(const std::string& tabela, int idPedido) {
    return Valor("SELECT COUNT(*) FROM " + tabela + " WHERE IdPedido = " + std::to_string(idPedido)).AsInteger();
  }
};

TEST_F(PedidoDependentesTest, TheSaveDeletesTheDependentRowsInOrderAndThenTheKindsOwn) {
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  pedido->Save();
  Dependentes(pedido->IdPedido);
  Dependentes(pedido->IdPedido + 1);  // another order's rows stay
  // Runs after the shared deletes and logs 'complementos' in the same sequence.
  pedido->AoExcluirComplementos = [] {
    Exec("INSERT INTO TTesteExclusao VALUES (NEXT VALUE FOR TTesteExclusao_Gen, 'complementos')");
  };
  // The kind's own rows come last, with the header already written.
  pedido->AoGravarComplementos = [&pedido] {
    const std::string gravado =
        Valor("SELECT COUNT(*) FROM TVdaPedido WHERE IdPedido = " + std::to_string(pedido->IdPedido)).AsString();
    // Logs the header row count seen at that moment; "gravados 1" shows the header was already
    // written.
    Exec("INSERT INTO TTesteExclusao VALUES (NEXT VALUE FOR TTesteExclusao_Gen, 'gravados " + gravado + "')");
  };
  pedido->Save();
  EXPECT_EQ(Excluidas(),
            (std::vector<std::string>{"TVdaComissaoLiberada", "TVdaPedidoComissao", "TEstProdutoMovimentoTributos",
                                      "TVdaPedidoForma", "TGerControleFidelidade", "TVdaPedidoLocacaoItem",
                                      "TEstProdutoMovimento", "complementos", "gravados 1"}));
  EXPECT_EQ(Valor("SELECT IdAlmox FROM TEstProdutoMovimento WHERE IdPedido = " + std::to_string(pedido->IdPedido))
                .AsInteger(),
            99);
  // The neighbouring order keeps its payment form and both its movements.
  EXPECT_EQ(Linhas("TVdaPedidoForma", pedido->IdPedido + 1), 1);
  EXPECT_EQ(Linhas("TEstProdutoMovimento", pedido->IdPedido + 1), 2);
}

TEST_F(PedidoDependentesTest, ASaleOrInvoicingLoadedAsAConditionalKeepsItsRows) {
  struct Caso {
    const char* nome;
    uint8_t tipoAoGravar;
    bool mantem;
  };
  // Every order is stored as a conditional. Saving it as a sale or as a conditional invoicing
  // keeps the dependents, while conditional and quote delete them.
  const Caso casos[] = {{"sale", tvVenda, true},
                        {"conditional invoicing", tvFaturamentoCondicional, true},
                        {"the conditional itself", tvCondicional, false},
                        {"a quote", tvOrcamento, false}};
  for (const Caso& c : casos) {
    Limpar({"TTesteExclusao"});
    std::unique_ptr<TPedidoTeste> condicional = NovoPedido();
    condicional->TipoVenda = tvCondicional;
    condicional->Save();
    Dependentes(condicional->IdPedido);
    // Loaded as a conditional, then saved under another kind.
    std::unique_ptr<TPedidoTeste> pedido = Carregado(condicional->IdPedido);
    pedido->TipoVenda = c.tipoAoGravar;
    pedido->Save();
    EXPECT_EQ(Excluidas().empty(), c.mantem) << c.nome;
    EXPECT_EQ(Linhas("TVdaPedidoForma", pedido->IdPedido), c.mantem ? 1 : 0) << c.nome;
  }
}

TEST_F(PedidoDependentesTest, AFailureAfterTheDeletesLeavesTheStoredOrderAndTellsNoOne) {
  // Listens for the order-updated database event; the listener must be ready before the first
  // save.
  mardo::test::TOuvinteFirebird ouvinte(Path(), {TPedido::kEventoAtualizado});
  ASSERT_TRUE(ouvinte.Pronto());
  const std::vector<std::string>& recebidos = ouvinte.Recebidos;

  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  pedido->Observacao = "PRIMEIRA";
  pedido->Save();
  // Events arrive asynchronously, so the loop pumps until the first save's event is in.
  ASSERT_TRUE(mardo::test::PumpUntil([&] { return recebidos.size() >= 1; }));
  EXPECT_EQ(recebidos, (std::vector<std::string>{"EVT_PEDIDO_ATUALIZADO"}));
  Dependentes(pedido->IdPedido);

  // Failing after the header, or in the kind's own rows after the items.
  for (const bool nosComplementos : {false, true}) {
    pedido->Observacao = "SEGUNDA";
    // The first pass fails right after the header, the second inside the kind's complements after
    // the items.
    pedido->FalharAposCabecalho = !nosComplementos;
    pedido->AoGravarComplementos = [nosComplementos] {
      if (nosComplementos) throw zyl::ZylException("falha injetada");
    };
    EXPECT_THROW(pedido->Save(), zyl::ZylException);
    EXPECT_EQ(pedido->IdPedido, 1);
    // The stored note and the dependents all remain from the first save, and no transaction is
    // left open.
    EXPECT_EQ(Valor("SELECT Observacao FROM TVdaPedido").AsString(), "PRIMEIRA") << nosComplementos;
    EXPECT_EQ(Linhas("TVdaPedidoForma", 1), 1);
    EXPECT_EQ(Linhas("TVdaPedidoComissao", 1), 1);
    EXPECT_EQ(Linhas("TEstProdutoMovimento", 1), 2);
    EXPECT_FALSE(Main().InTransaction());
  }
  // Waits 300 ms so any late event would arrive; only the first save's event should be there.
  mardo::test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(recebidos.size(), 1u) << "a failed save tells no one";
}

TEST_F(PedidoBaseTest, TheSaveJoinsTheCallersTransactionAndLeavesItToTheCaller) {
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  // Inside the caller's transaction Save leaves it open, and the caller's rollback removes the
  // order.
  zyl::StartTransaction();
  pedido->Save();
  EXPECT_TRUE(Main().InTransaction());
  zyl::Rollback();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TVdaPedido").AsInteger(), 0);

  std::unique_ptr<TPedidoTeste> falha = NovoPedido();
  falha->FalharAposCabecalho = true;
  zyl::StartTransaction();
  EXPECT_THROW(falha->Save(), zyl::ZylException);
  EXPECT_TRUE(Main().InTransaction()) << "the caller ends its transaction";
  zyl::Rollback();
  // Even inside a joined transaction, a failed first save resets IdPedido to 0.
  EXPECT_EQ(falha->IdPedido, 0);
}

TEST_F(PedidoBaseTest, ALoyaltyPhoneAloneRegistersANewCustomerForTheOrder) {
  // Marks person 1 for pre-registration; while the mark is set, a beneficiary on an order creates
  // a customer.
  Exec("UPDATE TGerPessoa SET PreCadastro = 'S' WHERE IdPessoa = 1");
  struct Caso {
    const char* documento;
    const char* telefone;
    const char* nome;
  };
  // The new name is "PRE-CADASTRO - " followed by the document if there is one, or else the phone
  // formatted with the leading 9 split off.
  const Caso casos[] = {{"", "(65) 99988-7766", "PRE-CADASTRO - (65) 9 9988-7766"},
                        {"529.982.247-25", "6533221100", "PRE-CADASTRO - 529.982.247-25"}};
  for (const Caso& c : casos) {
    std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
    pedido->Beneficiario = NovoIdentBeneficiario(c.documento, c.telefone);
    pedido->Save();
    EXPECT_NE(pedido->IdCliente, kClientePadrao) << c.nome;
    EXPECT_EQ(pedido->ClienteNome, c.nome);
    std::unique_ptr<TCliente> novo = TCliente::LocalizarPorId(pedido->IdCliente);
    ASSERT_TRUE(novo) << c.nome;
    EXPECT_EQ(novo->Nome, c.nome);
    EXPECT_EQ(novo->Fantasia, c.nome);
    // The new customer stores the phone and the document as digits only.
    EXPECT_EQ(novo->EnderecoPrincipal().Telefone, zyl::OnlyDigits(c.telefone));
    EXPECT_EQ(novo->CpfCnpjDigitos(), zyl::OnlyDigits(c.documento));
    EXPECT_EQ(Carregado(pedido->IdPedido)->IdCliente, pedido->IdCliente);
  }
  EXPECT_EQ(TCliente::LocalizarPorId(kClientePadrao)->Nome, "CONSUMIDOR FINAL") << "the default customer stays";

  // Without the mark nobody is registered.
  Exec("UPDATE TGerPessoa SET PreCadastro = 'N' WHERE IdPessoa = 1");
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  pedido->Beneficiario = NovoIdentBeneficiario("", "65999887766");
  pedido->Save();
  EXPECT_EQ(pedido->IdCliente, kClientePadrao);
}

// ---- links ----------------------------------------------------------------------------------------------

TEST_F(PedidoBaseTest, TheSettersRefuseAndKeepTheLink) {
  // Customer 40, condition 2 and salesperson 6 are inactive. Nature 2 is a quote type, and there
  // is no condition or nature 9.
  Cliente(40, "INATIVO", false, false);
  Exec("INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, QtdeParcela, Ativa) VALUES (2, 'PRAZO', 0, 1, 'N')");
  Exec("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo) VALUES (1, 6, 'JOAO', 'N')");
  Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao) VALUES (2, 'ORCAMENTO', 2)");
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  struct Caso {
    const char* nome;
    std::function<void()> acao;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"inactive customer", [&] { pedido->SetIdCliente(40); },
       "Cliente INATIVO (ID: 40) está com cadastro inativo. Ative para poder utilizar."},
      {"inactive condition", [&] { pedido->SetIdCondicao(2); }, "Condição de Pagamento \"PRAZO\" inativa"},
      {"unknown condition", [&] { pedido->SetIdCondicao(9); },
       "Condição de pagamento para o código (9) não foi encontrada"},
      {"inactive salesperson", [&] { pedido->SetIdComissionado(6); }, "Comissionado JOAO"},
      {"unknown nature", [&] { pedido->SetIdNatureza(9); }, "Natureza de operação 9 não encontrada!"},
  };
  // Each refusal throws before the field changes, so all four links keep their starting values.
  for (const Caso& c : casos) {
    try {
      c.acao();
      ADD_FAILURE() << c.nome;
    } catch (const zyl::ZylException& e) {
      EXPECT_STREQ(e.what(), c.mensagem) << c.nome;
    }
    EXPECT_EQ(pedido->IdCliente, kClientePadrao) << c.nome;
    EXPECT_EQ(pedido->IdCondicao, 1) << c.nome;
    EXPECT_EQ(pedido->IdComissionado, 0) << c.nome;
    EXPECT_EQ(pedido->IdNatureza, 1) << c.nome;
  }
  // The refusals are typed: an inactive record and a record not found.
  EXPECT_THROW(pedido->SetIdCliente(40), zyl::ECadastroInativo);
  EXPECT_THROW(pedido->SetIdCondicao(9), zyl::ERecordNotFound);

  // A point-of-sale order takes an inactive customer.
  pedido->IdRegistroPDV = "PDV-1";
  pedido->SetIdCliente(40);
  EXPECT_EQ(pedido->IdCliente, 40);

  pedido->SetIdComissionado(5);
  EXPECT_EQ(pedido->IdComissionado, 5);
  // The setter also loads the linked salesperson.
  EXPECT_EQ(pedido->GetComissionado().Nome, "JOANA");
  pedido->SetIdNatureza(2);
  // A nature with operation type 2 turns the order's kind into a quote.
  EXPECT_EQ(pedido->TipoVenda, tvOrcamento);

  pedido->Status = 3;
  try {
    // A registered order refuses a nature change with EOperacaoInvalida and keeps nature 2.
    pedido->SetIdNatureza(1);
    ADD_FAILURE() << "registered";
  } catch (const EOperacaoInvalida& e) {
    EXPECT_STREQ(e.what(), "Não é permitido mudar a Natureza de Operação de um pedido registrado!");
  }
  EXPECT_EQ(pedido->IdNatureza, 2);
}

TEST_F(PedidoBaseTest, ConditionMinusOneIsKeptWithAnEmptyCondition) {
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  int alteracoes = 0;
  pedido->OnCondicaoAlterada = [&](TPedido&) { ++alteracoes; };
  // -1 is kept as the id with an empty condition record, and the change callback still fires once.
  pedido->SetIdCondicao(-1);
  EXPECT_EQ(pedido->IdCondicao, -1);
  EXPECT_EQ(pedido->GetCondicaoPagto().IdCondicao, 0);
  EXPECT_EQ(pedido->GetCondicaoPagto().Descricao, "");
  EXPECT_EQ(alteracoes, 1);
  pedido->Save();
  std::unique_ptr<TPedidoTeste> lido = Carregado(pedido->IdPedido);
  EXPECT_EQ(lido->IdCondicao, -1);
  // Loading -1 again gives the empty condition.
  EXPECT_EQ(lido->GetCondicaoPagto().IdCondicao, 0);

  lido->SetIdCondicao(1);
  // A real condition loads its description and its installments.
  EXPECT_EQ(lido->GetCondicaoPagto().Descricao, "A VISTA");
  EXPECT_EQ(lido->GetParcelamento().GetQtdeParcelas(), 1);
}

TEST_F(PedidoBaseTest, TheRecipientFollowsTheNatureAndTheCustomer) {
  // Nature 3 is a purchase (type 11) with recipient 2, which makes the supplier the recipient.
  Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, Destinatario) VALUES (3, 'COMPRA', 11, 2)");
  std::unique_ptr<TCliente> paulista = zyl::NewRecord<TCliente>();
  paulista->Nome = "PAULISTA";
  paulista->EnderecoPrincipal().SetIdCidade(kSaoPaulo);
  paulista->Save();
  // The fake finance supplies supplier 70's name.
  financeiro_.Fornecedores = {{70, "DISTRIBUIDORA"}};

  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  // By default the recipient is the consumer object itself.
  EXPECT_EQ(&pedido->GetDestinatario(), static_cast<const IDestinatario*>(&pedido->GetConsumidor()));
  EXPECT_FALSE(pedido->EhInterestadual()) << "the consumer lives at the company's city";

  // A customer in São Paulo makes the order interstate, unlike the consumer at the company's city.
  pedido->SetIdCliente(paulista->IdCliente);
  EXPECT_EQ(pedido->GetDestinatario().GetNome(), "PAULISTA");
  EXPECT_EQ(pedido->ClienteNome, "PAULISTA");
  EXPECT_TRUE(pedido->EhInterestadual());

  pedido->SetIdNatureza(3);
  EXPECT_EQ(pedido->TipoVenda, tvCompra);
  pedido->SetIdFornecedor(70);
  // Under the purchase nature the recipient switches to the supplier.
  EXPECT_EQ(pedido->GetDestinatario().GetNome(), "DISTRIBUIDORA");
  pedido->SetIdFornecedor(70);  // the supplier already held names the order
  EXPECT_EQ(pedido->ClienteNome, "DISTRIBUIDORA");
}

TEST_F(PedidoBaseTest, ClearingAndCopyingAnOrder) {
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  pedido->Observacao = "OBS";
  pedido->IdFornecedor = 70;
  pedido->IdConveniado = 44;
  pedido->Nota = 12;
  pedido->Entrada = 5;
  // Without items the net total is the freight.
  pedido->Frete = 80;
  pedido->IdComissionado = 5;
  pedido->Save();

  std::unique_ptr<TPedidoTeste> copia = NovoPedido();
  // CopiarDe takes the id, the notes, the totals and the salesperson link.
  copia->CopiarDe(*pedido);
  EXPECT_EQ(copia->IdPedido, pedido->IdPedido);
  EXPECT_EQ(copia->Observacao, "OBS");
  EXPECT_EQ(copia->IdConveniado, 44);
  EXPECT_DOUBLE_EQ(copia->TotalLiquido(), 80);
  EXPECT_EQ(copia->GetComissionado().Nome, "JOANA");

  // Limpar resets to a new order: id and links 0, the default customer and its name, status 2 and
  // not loading.
  pedido->Limpar();
  EXPECT_EQ(pedido->IdPedido, 0);
  EXPECT_EQ(pedido->Observacao, "");
  EXPECT_EQ(pedido->IdFornecedor, 0);
  EXPECT_EQ(pedido->IdConveniado, 0);
  EXPECT_EQ(pedido->Nota, 0);
  EXPECT_DOUBLE_EQ(pedido->Entrada, 0);
  EXPECT_DOUBLE_EQ(pedido->TotalLiquido(), 0);
  EXPECT_EQ(pedido->IdCliente, kClientePadrao);
  EXPECT_EQ(pedido->ClienteNome, "CONSUMIDOR FINAL");
  EXPECT_EQ(pedido->Status, 2);
  EXPECT_FALSE(pedido->Carregando);
}

}  // namespace
}  // namespace vexa
