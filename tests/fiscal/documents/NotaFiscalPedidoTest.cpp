/*
 * Tests how a fiscal document ties itself to sale orders. Saving writes the document id onto the
 * order row and its stock movements. Linking an order copies its goods and payments into the
 * document, and assigning a customer fills the recipient. The fixture extends the sale-order
 * fixture and uses a document subclass whose item nature is a fake rule. It sets up company 1 in
 * MT with a fixed ICMS rate lookup. It also saves the registered fiscal services in SetUp and
 * restores them in TearDown, because one test replaces the registry.
 */
#include "finance/cash/FormasRegistro.h"
#include "fiscal/RegistroServicosFiscais.h"
#include "fiscal/documents/NotaFiscal.h"
#include "orders/ServicosFiscais.h"
#include "orders/items/TributacaoItemPedido.h"
#include "tests/fiscal/items/NaturezaFalsa.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

// Montar does nothing and CarregarXML only stores the text, so no electronic document is built.
// GetNatureza hands out the fake rule that NovaNota fills in.
class TNotaFiscalTeste : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  // Order lines become items taxed by this rule.
  TNaturezaFalsa NaturezaItens;
  void Montar() override {}
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
  INaturezaOperacao* GetNatureza() override { return &NaturezaItens; }
};

class NotaFiscalPedidoTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    Limpar({"TNFeNota", "TNFEProdutos", "TNFEPagamentos", "TNFECupomPedido", "TNFEDestinatario", "TNFEFatura",
            "TNFEDuplicata", "TRegRegistroForma", "TRegRegistro"});
    // UPDATE OR INSERT ... MATCHING (Codigo) leaves exactly one row for company 1, whether or not
    // the base fixture already wrote it.
    Exec(
        "UPDATE OR INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, IdCidade) VALUES (1, "
        "'EMPRESA 1', 'EMPRESA 1', '12345678000195', 10) MATCHING (Codigo)");
    TDadosEmpresaAtual empresa;
    empresa.Endereco.IdCidade = kCuiaba;
    empresa.UF = "MT";
    empresa.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    SetDadosEmpresaAtual(empresa);
    Parametro(zyl::TParametroEnum::NFCeAgruparItens, false);
    // The ICMS rate lookup ignores its arguments and always answers a sale rate of 17. TearDown
    // passes nullptr to undo it.
    SetBuscaAliquotasICMS([](int32_t, const std::string&, const std::string&, TIcmsInterestadual& r) {
      r = TIcmsInterestadual{};
      r.AliqVenda = 17;
    });
    // The registry is copied after the base SetUp, so TearDown can put it back even when a test
    // assigns a fresh TServicosFiscais.
    anteriores_ = ServicosFiscais();
  }
  void TearDown() override {
    ServicosFiscais() = anteriores_;
    SetBuscaAliquotasICMS(nullptr);
    PedidoVendaTest::TearDown();
  }

  // Model 55 document whose rule gives every item the ICMS pair shown and CFOP 5102. The second
  // test reads 5102 back through GetCFOP on an item copied from an order.
  std::unique_ptr<TNotaFiscalTeste> NovaNota() {
    auto nota = zyl::NewRecord<TNotaFiscalTeste>();
    nota->Iniciar(55);
    nota->NaturezaItens.Regra = TNaturezaTributacao{};
    nota->NaturezaItens.Regra->Icms = {0, "00"};
    nota->NaturezaItens.Regra->CFOP = "5102";
    return nota;
  }

  // A saved sale of rice (50) and an installation service (30), paid at the register: 60 in cash and
  // 20 in cheque.
  int32_t VendaPaga() {
    // The third argument is the price. The extra arguments on product 20 make it the service line
    // that the document hands to OnItemServico instead of adding it.
    Produto(10, "ARROZ", 50);
    Produto(20, "INSTALACAO", 30, {}, {}, 2);
    Adicionar(*venda_, {{10, 1}, {20, 1}});
    venda_->Save();
    // Register 70 is tied to the order, so the payment forms written below under IdRegistro 70
    // count as this sale's payments.
    Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPedido) VALUES (1, 70, " + std::to_string(venda_->IdPedido) +
         ")");
    TFormasRegistro formas;
    formas.IdRegistro = 70;
    // Cash 60 with TipoValor 1 and form type 2 worth 20 with TipoValor 3. Together they make the
    // 80 the linked document must show.
    for (const auto& [tipo, valor] : {std::pair{kFormaDinheiro, 60.0}, std::pair{uint8_t{2}, 20.0}}) {
      auto forma = zyl::NewRecord<TFormaRegistro>();
      forma->TipoForma = tipo;
      forma->TipoValor = tipo == kFormaDinheiro ? 1 : 3;
      forma->Valor = zyl::Currency::FromDouble(valor);
      formas.Adicionar(std::move(forma));
    }
    formas.Gravar();
    return venda_->IdPedido;
  }

  // A bare link that carries only the order id, as AdicionarPedido receives it.
  static std::unique_ptr<TDFePedido> Link(int32_t idPedido) {
    auto link = std::make_unique<TDFePedido>();
    link->IdPedido = idPedido;
    return link;
  }

  // Reads the document id stored on the order row of company 1, which saving a document is
  // expected to fill.
  static int32_t NotaDoPedido(int32_t idPedido) {
    return Scalar("SELECT IdNotaEletronica FROM TVdaPedido WHERE Empresa=1 AND IdPedido=" + std::to_string(idPedido))
        .AsInteger();
  }

  TServicosFiscais anteriores_;
};

// Setting only IdPedido on the document is enough. After Save, the order row, exactly one stock
// movement and the document row all carry the pair of ids.
TEST_F(NotaFiscalPedidoTest, ADocumentOfAnOrderIdTellsTheOrderAndItsMovements) {
  Produto(10, "ARROZ", 50);
  Adicionar(*venda_, {{10, 2}});
  venda_->Save();
  auto nota = NovaNota();
  nota->IdPedido = venda_->IdPedido;
  auto item = std::make_unique<TItemNota>(nota.get());
  item->Produto.IdProduto = 10;
  item->Produto.Embalagem = {"UN", 1};
  item->ProdutoPrincipal.Unidade = {"UN", 1};
  item->Qtde = 2;
  item->Unitario = 50;
  nota->AdicionarItem(std::move(item));
  nota->Save();

  EXPECT_EQ(NotaDoPedido(venda_->IdPedido), nota->IdNota);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstProdutoMovimento WHERE IdPedido=" + std::to_string(venda_->IdPedido) +
                   " AND IdNotaEletronica=" + std::to_string(nota->IdNota))
                .AsInteger(),
            1);
  EXPECT_EQ(Scalar("SELECT IdPedido FROM TNFeNota WHERE IdNota=" + std::to_string(nota->IdNota)).AsInteger(),
            venda_->IdPedido);
}

// Linking copies the rice (one item, vProd 50) and both payments (80). The installation line only
// reaches the OnItemServico callback. OnPedidoAdicionado fires once per link.
TEST_F(NotaFiscalPedidoTest, ALinkedOrderBringsItsPaymentsAndGoodsOnceAndTheLoadedDocumentAnswersOrders) {
  const int32_t idPedido = VendaPaga();
  auto nota = NovaNota();
  std::vector<std::string> servicos;
  nota->OnItemServico = [&](TDFePedido&, TItemPedido& linha) { servicos.push_back(linha.Descricao); };
  int avisos = 0;
  nota->OnPedidoAdicionado = [&](TDFePedido&) { ++avisos; };

  nota->AdicionarPedido(Link(idPedido));
  ASSERT_EQ(nota->Itens().GetCount(), 1u);  // the service is handed over, not added
  EXPECT_EQ(nota->Itens().GetItem(0).IdPedido, idPedido);
  EXPECT_EQ(nota->Itens().GetItem(0).GetCFOP(), "5102");
  EXPECT_EQ(servicos, std::vector<std::string>{"INSTALACAO"});
  EXPECT_EQ(nota->GetPagamentos().GetCount(), 2u);
  EXPECT_EQ(nota->GetPagamentos().GetValorTotal(), zyl::Currency::FromInt(80));
  EXPECT_DOUBLE_EQ(nota->Totais.vProd, 50);
  EXPECT_EQ(avisos, 1);

  // Removing the link takes its payments and items away; while updating nothing is copied.
  nota->GetPedidos().Remover(0);
  EXPECT_EQ(nota->Itens().GetCount(), 0u);
  EXPECT_EQ(nota->GetPagamentos().GetCount(), 0u);
  // A link added between BeginUpdate and EndUpdate copies nothing, so both counts stay 0. The link
  // is then removed so the next add copies afresh.
  nota->BeginUpdate();
  nota->AdicionarPedido(Link(idPedido));
  nota->EndUpdate();
  EXPECT_EQ(nota->Itens().GetCount(), 0u);
  EXPECT_EQ(nota->GetPagamentos().GetCount(), 0u);
  nota->GetPedidos().Remover(0);

  nota->AdicionarPedido(Link(idPedido));
  nota->Save();
  EXPECT_EQ(NotaDoPedido(idPedido), nota->IdNota);

  // A fresh registry filled by RegistrarServicosFiscais shows that CarregarNota is wired by
  // registration. It returns a TNotaFiscal with items, payments and the order link read back.
  ServicosFiscais() = TServicosFiscais{};
  RegistrarServicosFiscais();
  std::unique_ptr<IDocumentoFiscal> documento = ServicosFiscais().CarregarNota(nota->IdNota);
  EXPECT_EQ(documento->GetIdNota(), nota->IdNota);
  EXPECT_EQ(documento->GetNumero(), nota->nNF);
  EXPECT_EQ(documento->GetSituacao(), 0);
  EXPECT_EQ(documento->GetModelo(), 55);
  EXPECT_DOUBLE_EQ(documento->GetvNF(), 50);
  auto& lida = dynamic_cast<TNotaFiscal&>(*documento);
  EXPECT_EQ(lida.Itens().GetCount(), 1u);
  EXPECT_EQ(lida.GetPagamentos().GetCount(), 2u);
  EXPECT_EQ(lida.GetPedidos().GetCount(), 1u);

  // An unknown id raises ERecordNotFound with the id in the message instead of returning an empty
  // document.
  try {
    ServicosFiscais().CarregarNota(987654);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Nota Fiscal não encontrada! (Id: 987654)");
  }
}

// With no IdPedido set, the Venda pointer is how the order learns the document id, both in memory
// and on its row.
TEST_F(NotaFiscalPedidoTest, WithoutOrdersTheSaleIsTold) {
  Produto(10, "ARROZ", 50);
  Adicionar(*venda_, {{10, 1}});
  venda_->Save();
  auto nota = NovaNota();
  nota->AdicionarItem(TItemNota::CreateDeItem(nota.get(), venda_->Itens().GetItem(0)));
  nota->Venda = venda_.get();
  nota->Save();
  EXPECT_EQ(venda_->IdNotaEletronica, nota->IdNota);
  EXPECT_EQ(NotaDoPedido(venda_->IdPedido), nota->IdNota);
}

// DestOperacao is preset to 2 so that a change is visible. The company is in MT, so the default
// customer gives 0 and the São Paulo customer gives 1. AtribuirDestinatario also sets IdCliente,
// clears IdFornecedor and copies the name.
TEST_F(NotaFiscalPedidoTest, ACustomerRecipientSetsTheCustomerAndTheDestinationByState) {
  auto paulista = zyl::NewRecord<TCliente>();
  paulista->IdCliente = 8;
  paulista->Nome = "CLIENTE SP";
  paulista->EnderecoPrincipal().SetIdCidade(kSaoPaulo);
  paulista->Save();
  struct Caso {
    int32_t cliente;
    uint8_t destino;
  };
  for (const Caso& c : {Caso{kClientePadrao, 0}, Caso{8, 1}}) {
    auto cliente = zyl::NewRecord<TCliente>();
    cliente->Load(c.cliente);
    auto nota = NovaNota();
    nota->IdCliente = 0;
    nota->DestOperacao = 2;
    nota->AtribuirDestinatario(*cliente);
    EXPECT_EQ(nota->IdCliente, c.cliente);
    EXPECT_EQ(nota->IdFornecedor, 0);
    EXPECT_EQ(nota->DestOperacao, c.destino) << c.cliente;
    EXPECT_EQ(nota->Destinatario().Nome(), cliente->Nome);
  }
}

}  // namespace
}  // namespace vexa::test
