/*
 * Tests how fiscal documents are created, loaded and filled from a sale order, on top of the
 * order-test fixture. Each test starts with the fiscal and stock tables emptied and company 1 set
 * as the current issuer. It also has a delivery nature 2, which has its own NF-e and NFC-e series
 * and carrier 40. SetUp copies the fiscal-services registry and TearDown puts it back, so a test
 * that registers services leaves no trace. NotaSalva builds on PedidoEntregue: it saves a document
 * holding the order's first item and returns its id, which tests then alter with SQL before
 * loading it through the factory or the services port.
 */
#include "finance/cash/FormasRegistro.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "fiscal/RegistroServicosFiscais.h"
#include "fiscal/documents/NotaFiscalPedido.h"
#include "fiscal/participants/Empresa.h"
#include "orders/ServicosFiscais.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace vexa::test {
namespace {

class NotaFiscalFactoryTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    // Deleting these tables first means counts and lookups below see only rows this test writes,
    // including the stock movements and register payments some tests insert by hand.
    Limpar({"TNFeNota", "TNFEProdutos", "TNFEPagamentos", "TNFECupomPedido", "TNFEDestinatario", "TNFEFatura",
            "TNFEDuplicata", "TEstProdutoMovimento", "TRegRegistroForma", "TRegRegistro", "TPagFornecedor"});
    // UPDATE OR INSERT keyed on Codigo keeps company 1 present whether or not an earlier test
    // already created it.
    Exec(
        "UPDATE OR INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, IdCidade) VALUES (1, "
        "'EMPRESA 1', 'EMPRESA 1', '12345678000195', 10) MATCHING (Codigo)");
    // The in-memory issuer data must match the company row, with the same CNPJ and name, since
    // documents are built from these current-company values.
    TDadosEmpresaAtual empresa;
    empresa.Endereco.IdCidade = kCuiaba;
    empresa.UF = "MT";
    empresa.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    empresa.CpfCnpj = "12345678000195";
    empresa.RazaoSocial = "EMPRESA 1";
    SetDadosEmpresaAtual(empresa);
    // Home delivery with its own series on both models, carried by supplier 40.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, SerieNFe, SerieNFCe, indicador_presenca, "
        "IdTransportador) VALUES (2, 'ENTREGA', 1, 7, 8, '4', 40)");
    Exec(
        "INSERT INTO TPagFornecedor (IdFornecedor, Nome, CPFCNPJ, IdCidade) VALUES (40, 'TRANSPORTES', "
        "'11222333000181', " +
        std::to_string(kCuiaba) + ")");
    // Copied after the base SetUp so TearDown can restore exactly this registry, whatever
    // RegistrarServicosFiscais installs during a test.
    anteriores_ = ServicosFiscais();
  }
  void TearDown() override {
    ServicosFiscais() = anteriores_;
    // Clears the register a test may have set for the session, so a later test's NFC-e series does
    // not follow it.
    SetRegistradoraAtivaSessao(nullptr);
    PedidoVendaTest::TearDown();
  }

  // A saved order of rice delivered with freight, text and a note.
  void PedidoEntregue() {
    Produto(10, "ARROZ", 50);
    Adicionar(*venda_, {{10, 2}});
    venda_->SetIdNatureza(2);
    venda_->Frete = 12;
    venda_->Inf_Adicionais = "PEDIDO 9";
    venda_->Observacao = "FRAGIL";
    venda_->Save();
  }

  // Reuses the order when it already has items, so calling this in a loop saves one document per
  // call against the same order.
  int32_t NotaSalva() {
    if (venda_->Itens().Count() == 0) PedidoEntregue();
    auto nota = zyl::NewRecord<TNotaFiscal55>();
    // Only the first order line is copied, so the saved document has one item.
    nota->AdicionarItem(TItemNota::CreateDeItem(nota.get(), venda_->Itens().GetItem(0)));
    nota->Save();
    return nota->IdNota;
  }

  TServicosFiscais anteriores_;
};

TEST_F(NotaFiscalFactoryTest, AStoredDocumentComesThroughThePortInTheClassOfItsModel) {
  RegistrarServicosFiscais();
  struct Caso {
    int32_t modelo;
    bool nfce;
  };
  // Model 1 is expected to load as TNotaFiscal55, so only model 65 yields the NFC-e class.
  for (const Caso& c : {Caso{55, false}, Caso{65, true}, Caso{1, false}}) {
    const int32_t id = NotaSalva();
    // Written straight to the row after saving, so the loaded values can only come from the stored
    // record and not from the in-memory document.
    Exec("UPDATE TNFeNota SET Modelo=" + std::to_string(c.modelo) +
         ", nNF=321, Status='P' WHERE IdNota=" + std::to_string(id));
    std::unique_ptr<IDocumentoFiscal> documento = ServicosFiscais().CarregarNota(id);
    EXPECT_EQ(documento->GetIdNota(), id) << c.modelo;
    EXPECT_EQ(documento->GetNumero(), 321);
    // Status 'P' in the row is expected to load as situation 2.
    EXPECT_EQ(documento->GetSituacao(), 2) << c.modelo;
    EXPECT_EQ(documento->GetModelo(), c.modelo);
    EXPECT_EQ(dynamic_cast<TNotaFiscal65*>(documento.get()) != nullptr, c.nfce) << c.modelo;
    EXPECT_EQ(dynamic_cast<TNotaFiscal55*>(documento.get()) != nullptr, !c.nfce) << c.modelo;
  }
}

TEST_F(NotaFiscalFactoryTest, AnUnknownIdAndAnotherCompanysIdAreNotFound) {
  const int32_t outra = NotaSalva();
  // The current company is 1, so a document stored under company 2 must be as invisible as an id
  // that does not exist.
  Exec("UPDATE TNFeNota SET Empresa=2 WHERE IdNota=" + std::to_string(outra));
  for (int32_t id : {987654, outra}) {
    try {
      TNotaFiscalFactory::CarregarNota(id);
      FAIL() << id;
    } catch (const zyl::ERecordNotFound& e) {
      // Both cases raise the same not-found error, carrying the requested id in its text.
      EXPECT_EQ(std::string(e.what()), "Nota Fiscal não encontrada! (Id: " + std::to_string(id) + ")");
    }
  }
}

TEST_F(NotaFiscalFactoryTest, OnlyAPharmacysDocumentsGetTheAfterValidationHandler) {
  int chamadas = 0;
  // The handler only counts calls, so the final total shows how many created documents got it and
  // ran it.
  TNotaFiscalFactory::ValidadaFarmacia() = [&chamadas](TNotaFiscal&) { ++chamadas; };
  for (int32_t tipo : {8, 3}) {
    Exec("UPDATE TGerEmpresa SET Tipo=" + std::to_string(tipo) + " WHERE Codigo=1");
    SetEmpresaAtual(TEmpresa::ObterPorCodigo(1));
    std::unique_ptr<TNotaFiscal> nota = TNotaFiscalFactory::CriarNota(55, 0);
    // Company Tipo 8 gets the handler; Tipo 3 gets an empty one.
    EXPECT_EQ(static_cast<bool>(nota->OnValidada), tipo == 8) << tipo;
    if (nota->OnValidada) nota->OnValidada(*nota);
  }
  // Clearing the current company and the static handler keeps them from leaking into later tests.
  SetEmpresaAtual(nullptr);
  TNotaFiscalFactory::ValidadaFarmacia() = nullptr;
  EXPECT_EQ(chamadas, 1);
}

TEST_F(NotaFiscalFactoryTest, AnNFCeNeedsTheConsumerCustomerParameter) {
  // With no consumer customer configured, merely creating an NFC-e record must fail validation.
  Parametro(zyl::TParametroEnum::VdaClienteConsumidor, 0);
  try {
    zyl::NewRecord<TNotaFiscal65>();
    FAIL();
  } catch (const EErroValidacaoNota& e) {
    EXPECT_STREQ(e.what(), "Código do cliente consumidor não informado nos parâmetros do sistema!");
  }
}

TEST_F(NotaFiscalFactoryTest, AnOrderGivesItsNatureSeriesPresenceFreightAndText) {
  PedidoEntregue();
  auto nfe = zyl::NewRecord<TNotaFiscal55>();
  nfe->CarregarPedidos(*venda_);
  EXPECT_EQ(nfe->IdPedido, venda_->IdPedido);
  EXPECT_EQ(nfe->IdNatureza, 2);
  EXPECT_EQ(nfe->Serie(), 7);
  // Nature 2 has presence '4', yet the NF-e reads 1 while the NFC-e below keeps 4.
  EXPECT_EQ(nfe->IndPres, 1);  // home delivery is an NFC-e presence
  EXPECT_DOUBLE_EQ(nfe->Totais.vFrete, 12);
  // Additional information and observation join as "<info> Obs: <observation>".
  EXPECT_EQ(nfe->InfAdicionaisComp, "PEDIDO 9 Obs: FRAGIL");
  EXPECT_EQ(nfe->Venda, venda_.get());

  auto nfce = zyl::NewRecord<TNotaFiscal65>();
  nfce->CarregarPedidos(*venda_);
  // Each model takes its series from its own nature column: 7 for NF-e, 8 for NFC-e.
  EXPECT_EQ(nfce->Serie(), 8);
  EXPECT_EQ(nfce->IndPres, 4);
  EXPECT_EQ(nfce->DestOperacao, 0);
  EXPECT_EQ(nfce->IdCliente, venda_->IdCliente);
}

// With the register-as-series parameter on, the active register's id 31 becomes the series.
// Origins 3 and 4 keep a series set on the document (5). With the parameter off and origin 2, the
// series falls back to the nature's NFC-e series 8.
TEST_F(NotaFiscalFactoryTest, AnNFCeSeriesFollowsTheRegisterUnlessItsOriginSetsItsOwn) {
  Parametro(zyl::TParametroEnum::NFCeUsaIdRegistradoraComoSerie, true);
  auto registradora = zyl::NewRecord<TRegistradoraAtiva>();
  registradora->IdRegistradora = 31;
  SetRegistradoraAtivaSessao(registradora.get());
  auto nota = zyl::NewRecord<TNotaFiscal65>();
  nota->SetIdNatureza(2);
  EXPECT_EQ(nota->Serie(), 31);
  for (uint8_t origem : {uint8_t{3}, uint8_t{4}}) {
    nota->Origem = origem;
    nota->SerieNota = 5;
    nota->SetIdNatureza(2);
    EXPECT_EQ(nota->Serie(), 5) << int{origem};
  }
  Parametro(zyl::TParametroEnum::NFCeUsaIdRegistradoraComoSerie, false);
  nota->Origem = 2;
  nota->SetIdNatureza(2);
  EXPECT_EQ(nota->Serie(), 8);
}

TEST_F(NotaFiscalFactoryTest, AnOrdersGoodsAndRegisterPaymentsBecomeTheDocuments) {
  Produto(10, "ARROZ", 50);
  Produto(11, "FEIJAO", 20);
  Produto(12, "OLEO", 10);
  Produto(20, "INSTALACAO", 30, {}, {}, 2);
  Adicionar(*venda_, {{10, 2}, {11, 1}, {12, 1}, {20, 1}});
  venda_->Frete = 12;
  venda_->Save();
  Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPedido) VALUES (1, 70, " + std::to_string(venda_->IdPedido) +
       ")");
  Exec(
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, TipoForma, TipoValor, Valor) VALUES "
      "(1, 1, 70, " +
      std::to_string(kFormaDinheiro) + ", 1, 130)");
  // Changed only in memory after the save, so the filtering works on the order's current state.
  venda_->Itens().GetItem(1).Cancelado = true;
  venda_->Itens().GetItem(2).QtdeDevolvida = 1;
  auto nota = zyl::NewRecord<TNotaFiscal55>();
  nota->CarregarPedidos(*venda_);
  // Of four lines only rice remains: beans cancelled, oil returned, and product 20 is created with
  // the extra argument 2 that marks it as a service line.
  ASSERT_EQ(nota->Itens().GetCount(), 1u);  // cancelled, returned and service lines left out
  EXPECT_EQ(nota->Itens().GetItem(0).Descricao, "ARROZ");
  EXPECT_DOUBLE_EQ(nota->Itens().GetItem(0).Qtde, 2);
  // With one goods line left, the whole freight of 12 lands on it.
  EXPECT_DOUBLE_EQ(nota->Itens().GetItem(0).vFrete, 12);
  ASSERT_EQ(nota->GetPagamentos().GetCount(), 1u);
  // The single register payment of 130 becomes the document's payment, taken as stored and not
  // from the item totals.
  EXPECT_DOUBLE_EQ(nota->GetPagamentos().GetValorTotal().ToDouble(), 130);
}

TEST_F(NotaFiscalFactoryTest, TheFirstItemsCFOPSetsTheDestination) {
  struct Caso {
    const char* cfop;
    uint8_t destino;
  };
  // The first CFOP digit is expected to choose the destination: 5 or 1 give 0, 6 or 2 give 1, 7 or
  // 3 give 2, and any other digit or an empty code gives 0.
  for (const Caso& c : {Caso{"5102", 0}, Caso{"1202", 0}, Caso{"6102", 1}, Caso{"2102", 1}, Caso{"7101", 2},
                        Caso{"3101", 2}, Caso{"9999", 0}, Caso{"", 0}}) {
    EXPECT_EQ(TNotaFiscal55::DestOperacaoDoCFOP(c.cfop), c.destino) << c.cfop;
  }
}

// Movement 900 already points at the order, with a note id 77 and accounting stock on, before the
// document is saved.
TEST_F(NotaFiscalFactoryTest, SavingRewritesTheWarehouse99MovementsAndUnlinksTheOrders) {
  PedidoEntregue();
  Exec(
      "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdProduto, IdAlmox, IdPedido, Qtde, "
      "IdNotaEletronica, MovimentaEstoqueContabil) VALUES (1, 900, 10, 1, " +
      std::to_string(venda_->IdPedido) + ", 1, 77, 1)");
  auto nota = zyl::NewRecord<TNotaFiscal55>();
  nota->IdPedido = venda_->IdPedido;
  auto item = TItemNota::CreateDeItem(nota.get(), venda_->Itens().GetItem(0));
  item->Qtde = 2;
  item->Unitario = 50;
  item->TotalBruto = 100;
  item->Desconto = 10;
  nota->AdicionarItem(std::move(item));
  auto vazio = TItemNota::CreateDeItem(nota.get(), venda_->Itens().GetItem(0));
  vazio->Qtde = 0;
  nota->AdicionarItem(std::move(vazio));
  // Saved twice, yet two rows remain in warehouse 99, so each save replaces the document's
  // movements instead of adding more.
  nota->Save();
  nota->Save();
  const std::string daNota =
      " FROM TEstProdutoMovimento WHERE IdAlmox=99 AND IdNotaEletronica=" + std::to_string(nota->IdNota);
  EXPECT_EQ(Scalar("SELECT COUNT(*)" + daNota).AsInteger(), 2);
  // Net unit (100 - 10) / 2; a line of quantity 0 has none.
  EXPECT_DOUBLE_EQ(Scalar("SELECT UnitarioLiquido" + daNota + " AND Qtde=2").AsFloat(), 45);
  EXPECT_DOUBLE_EQ(Scalar("SELECT UnitarioLiquido" + daNota + " AND Qtde=0").AsFloat(), 0);
  // The order's earlier movement loses its note link and its accounting-stock flag once the
  // document is saved for that order.
  EXPECT_TRUE(Scalar("SELECT IdNotaEletronica FROM TEstProdutoMovimento WHERE IdMovimento=900").IsNull());
  EXPECT_EQ(Scalar("SELECT MovimentaEstoqueContabil FROM TEstProdutoMovimento WHERE IdMovimento=900").AsInteger(), 0);
}

}  // namespace
}  // namespace vexa::test
