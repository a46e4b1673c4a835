/*
 * Tests how a model-55 or model-65 document is filled from an order. The areas covered are the
 * delivery address and carrier, coupon links, references of returns, payments, the invoice and its
 * duplicates, item charges, prescriptions and the vehicle, the notice sent to the order on
 * authorisation, and schema validation of the built XML for four kinds of order. The fixture
 * extends CompraTest with company 1 in Cuiabá, return natures 6 and 8, carrier supplier 40 and an
 * ICMS lookup that always answers 17%. Each test builds and saves an order and gets its document
 * through Documento, which calls CarregarPedidos. The parameterised suites take their cases as
 * structs whose Nome becomes the generated test name.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/NotaFiscalPedido.h"
#include "fiscal/participants/DFeConfiguracoes.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Files.h"
#include "orders/items/TributacaoItemPedido.h"
#include "orders/kinds/DevolucaoCompra.h"
#include "orders/kinds/DevolucaoVenda.h"
#include "orders/kinds/PedidoCompra.h"
#include "platform/nfe/SchemaValidator.h"
#include "tests/orders/kinds/PedidoCompraTeste.h"
#include "tests/platform/nfe/NFeTeste.h"

#include <array>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

// The supplier that SetUp inserts as a carrier; the model-65 carrier cases expect its data on the
// document.
constexpr int kTransportadora = 40;
// Access keys of a sold document and of an incoming invoice; the tests compare them as given and
// never parse them.
constexpr char kChaveVenda[] = "51261211222333000181550010000001231000000017";
constexpr char kChaveEntrada[] = "35261233444555000172550010000004561000000045";

// An order kind of another program of the ERP that serves a vehicle.
class TVendaComVeiculo : public TPedidoVenda, public IPedidoComVeiculo {
public:
  using TPedidoVenda::TPedidoVenda;
  // A fixed plate and second field, which the prescriptions test expects to find in the document's
  // Veiculo.
  TVeiculoPedido GetVeiculo() const override { return {"ABC1D23", "45120"}; }
};

// A sale that records the documents it is told were issued.
class TVendaAvisada : public TPedidoVenda {
public:
  using TPedidoVenda::TPedidoVenda;
  // Id, series and number of each document told.
  std::vector<std::array<int32_t, 3>> Emitidos;
  // Records one triple per call, in call order, so the test can check that exactly one notice came
  // after the save, carrying the assigned id, series and number.
  void DocumentoFiscalEmitido(IDocumentoFiscal& documento) override {
    Emitidos.push_back({documento.GetIdNota(), documento.GetSerie(), documento.GetNumero()});
  }
};

// Exposes the protected NotaAutorizada so a test can trigger the authorisation notice without
// sending anything.
class TNotaFiscal55Teste : public TNotaFiscal55 {
public:
  using TNotaFiscal55::NotaAutorizada;
  using TNotaFiscal55::TNotaFiscal55;
};

// Company 1 in Cuiabá (normal regime) issuing from orders of supplier 30's purchases, its sales and returns.
class NotaFiscalDoPedidoTest : public CompraTest {
protected:
  void SetUp() override {
    CompraTest::SetUp();
    Limpar({"TNFeNota", "TNFEProdutos", "TNFEPagamentos", "TNFECupomPedido", "TNFEDestinatario", "TNFEFatura",
            "TNFEDuplicata", "TNFETransp", "TNFeDefensivo", "TNFEDocumentoReferenciado", "TRegRegistroForma",
            "TNFNNota", "TGerEmpresa"});
    // Company 1's document is the carrier CNPJ the freight test expects when the company carries
    // its own goods.
    Exec(
        "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, IdCidade) VALUES (1, 'EMPRESA 1', "
        "'EMPRESA 1', '11222333000181', 10)");
    // Nature 8 is an outgoing purchase return that moves money and stock; nature 6 below is a
    // sales return that moves stock only.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, EntradaSaida, TipoOperacao, Destinatario, "
        "MovimentaFinanceiro, MovimentaEstoque) VALUES (8, 'DEVOLUCAO DE COMPRA', 'S', 8, 2, 'S', 'S')");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque) "
        "VALUES (6, 'DEVOLUCAO DE VENDA', 6, 'N', 'S')");
    // Supplier 40 with a punctuated document; the model-65 carrier test expects it back as digits
    // only, with this street.
    Exec(
        "INSERT INTO TPagFornecedor (IdFornecedor, Nome, CPFCNPJ, RGIE, Endereco, IdCidade) VALUES (40, "
        "'TRANSPORTES RAPIDO', '33.444.555/0001-72', '1234567', 'RUA DO PORTO', 20)");
    Parametro(zyl::TParametroEnum::VdaDevNaturezaPadrao, 6);
    Parametro(zyl::TParametroEnum::NFCeAgruparItens, false);
    TDadosEmpresaAtual empresa;
    empresa.Endereco.IdCidade = kCuiaba;
    empresa.UF = "MT";
    empresa.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    empresa.CpfCnpj = "11222333000181";
    empresa.RazaoSocial = "EMPRESA 1";
    SetDadosEmpresaAtual(empresa);
    // Every ICMS lookup answers 17% for sales, whatever the arguments.
    SetBuscaAliquotasICMS([](int32_t, const std::string&, const std::string&, TIcmsInterestadual& r) {
      r = TIcmsInterestadual{};
      r.AliqVenda = 17;
    });
    // Static switch, reset here and in TearDown so no test inherits another's setting.
    TNotaFiscal55::AdicionaDuplicataNFe() = false;
  }
  void TearDown() override {
    TNotaFiscal55::AdicionaDuplicataNFe() = false;
    SetBuscaAliquotasICMS(nullptr);
    // Clears the current company that the vehicle test sets from the database.
    SetEmpresaAtual(nullptr);
    CompraTest::TearDown();
  }

  // A saved sale of two rice bags of 50.
  int32_t VendaSalva(TPedidoVenda& venda, double frete = 0) {
    // Product 20 at 50; two bags make the 100 that the coupon link, the invoice and the schema
    // tests expect.
    Produto(20, "ARROZ 5KG", 50);
    Adicionar(venda, {{20, 2}});
    venda.Frete = frete;
    venda.Save();
    return venda.IdPedido;
  }
  template <class T>
  static std::unique_ptr<T> Documento(TPedido& pedido) {
    // Every test reaches its document this way: a new record of the requested class filled from
    // one order by CarregarPedidos.
    auto nota = zyl::NewRecord<T>();
    nota->CarregarPedidos(pedido);
    return nota;
  }
  // Counts supplier rows, which shows whether the company was registered as a carrier.
  static int Fornecedores() { return Contar("TPagFornecedor"); }
};

TEST_F(NotaFiscalDoPedidoTest, FreightTakesTheDeliveryAddressAndTheCompanyAsCarrier) {
  // Delivery by the store: the recipient's address becomes the delivery one, and with freight the
  // company itself is the carrier.
  venda_->GetEntrega().Tipo = TEntrega::kTipoDelivery;
  TEnderecoEntrega& entrega = venda_->GetEntrega().Endereco();
  entrega.Endereco = "RUA DA ENTREGA";
  entrega.SetIdCidade(kSaoPaulo);
  VendaSalva(*venda_, 10);
  const int fornecedoresAntes = Fornecedores();

  auto nota = Documento<TNotaFiscal55>(*venda_);
  EXPECT_EQ(nota->Destinatario().Endereco().Endereco, "RUA DA ENTREGA");
  EXPECT_EQ(nota->Destinatario().Endereco().GetIdCidade(), kSaoPaulo);
  EXPECT_DOUBLE_EQ(nota->Totais.vFrete, 10);
  const TDFeTransporte& transporte = nota->GetTransporte();
  // With freight, the mode is 0 and the company's own name, state and city fill the carrier.
  EXPECT_EQ(transporte.modFrete, 0);
  EXPECT_EQ(transporte.transporta_CNPJCPF, "11222333000181");
  EXPECT_EQ(transporte.transporta_xNome, "EMPRESA 1");
  EXPECT_EQ(transporte.transporta_UF, "MT");
  EXPECT_EQ(transporte.IdMunicipio, kCuiaba);
  // The carrier id is a supplier row created for the company.
  EXPECT_GT(transporte.IdTransportadora, 0);
  // The company is registered as a supplier once and found again by its document.
  EXPECT_EQ(Fornecedores(), fornecedoresAntes + 1);
  // A second document finds that supplier again by the company's document instead of inserting
  // another.
  auto outra = Documento<TNotaFiscal55>(*venda_);
  EXPECT_EQ(outra->GetTransporte().IdTransportadora, transporte.IdTransportadora);
  EXPECT_EQ(Fornecedores(), fornecedoresAntes + 1);

  // Without freight neither the carrier nor the address changes.
  venda_->Frete = 0;
  // With Frete 0 the freight mode is 9, no carrier is set, and the recipient keeps the company's
  // own city.
  auto semFrete = Documento<TNotaFiscal55>(*venda_);
  EXPECT_EQ(semFrete->GetTransporte().modFrete, 9);
  EXPECT_EQ(semFrete->GetTransporte().IdTransportadora, 0);
  EXPECT_EQ(semFrete->Destinatario().Endereco().GetIdCidade(), kCuiaba);
}

TEST_F(NotaFiscalDoPedidoTest, ACompanyWithoutDocumentIsNotRegisteredAsCarrier) {
  // With an empty CpfCnpj, CarregarPedidos throws the message below rather than registering a
  // carrier, and no supplier row is added.
  TDadosEmpresaAtual empresa = DadosEmpresaAtual();
  empresa.CpfCnpj.clear();
  SetDadosEmpresaAtual(empresa);
  VendaSalva(*venda_, 10);
  const int fornecedoresAntes = Fornecedores();
  EXPECT_EQ(MensagemDe([&] { Documento<TNotaFiscal55>(*venda_); }),
            "CNPJ da empresa não informado: não é possível defini-la como transportadora");
  EXPECT_EQ(Fornecedores(), fornecedoresAntes);
}

// Cupom 0 means a sale without a coupon; Referencia says whether a coupon link is expected.
struct CupomCaso {
  const char* Nome;
  uint8_t TipoVenda;
  int32_t Cupom;
  bool Referencia;
};

class NotaFiscalDoPedidoCupomTest : public NotaFiscalDoPedidoTest, public ::testing::WithParamInterface<CupomCaso> {};

TEST_P(NotaFiscalDoPedidoCupomTest, ASaleOfACouponIsIssuedAgainstItsCoupon) {
  const CupomCaso& c = GetParam();
  venda_->TipoVenda = c.TipoVenda;
  venda_->Cupom = c.Cupom;
  VendaSalva(*venda_);
  // Set after the save, so the link's ECF and COO can only come from the sale object in memory.
  venda_->NumeroCaixa = 3;
  venda_->NumeroCOO = c.Cupom;

  auto nota = Documento<TNotaFiscal55>(*venda_);
  EXPECT_EQ(nota->ReferenteCupom, c.Referencia);
  // One link for a coupon sale, none without a coupon; either way the goods appear once, as items.
  ASSERT_EQ(nota->GetPedidos().GetCount(), c.Referencia ? 1u : 0u);
  ASSERT_EQ(nota->Itens().GetCount(), 1u);  // the link brings no second copy of the goods
  if (!c.Referencia) return;
  const TDFePedido& link = nota->GetPedidos().GetItem(0);
  EXPECT_EQ(link.IdPedido, venda_->IdPedido);
  EXPECT_EQ(link.ECF, 3);
  EXPECT_EQ(link.COO, c.Cupom);
  // The link's value is the two bags, 2 × 50 = 100.
  EXPECT_EQ(link.Valor, zyl::Currency::FromInt(100));
  EXPECT_EQ(link.Cliente, "CONSUMIDOR FINAL");
  // Items of a coupon sale take CFOP 5929.
  EXPECT_EQ(nota->Itens().GetItem(0).GetCFOP(), "5929");

  // The coupon's link reads no order: the sale itself is told the document.
  nota->Save();
  // Saving writes the note id back to the sale and the COO into TNFECupomPedido.
  EXPECT_EQ(venda_->IdNotaEletronica, nota->IdNota);
  EXPECT_EQ(Scalar("SELECT COO FROM TNFECupomPedido WHERE IdNota=" + std::to_string(nota->IdNota)).AsInteger(),
            c.Cupom);
}

// Conditional invoicing also refers to its coupon; Cupom 0 gives a document with neither link nor
// reference.
INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalDoPedidoCupomTest,
                         ::testing::Values(CupomCaso{"Sale", tvVenda, 456, true},
                                           CupomCaso{"ConditionalInvoicing", tvFaturamentoCondicional, 457, true},
                                           CupomCaso{"SaleWithoutCoupon", tvVenda, 0, false}),
                         [](const ::testing::TestParamInfo<CupomCaso>& info) { return std::string(info.param.Nome); });

// The empty order link already on the document has no coupon, so loading a coupon sale onto it
// must fail with the message naming both conditions.
TEST_F(NotaFiscalDoPedidoTest, ACouponOrderOnADocumentWithAnOrderWithoutCouponIsRefused) {
  venda_->Cupom = 456;
  VendaSalva(*venda_);
  auto nota = zyl::NewRecord<TNotaFiscal55>();
  nota->BeginUpdate();
  nota->AdicionarPedido(std::make_unique<TDFePedido>());
  nota->EndUpdate();
  EXPECT_EQ(MensagemDe([&] { nota->CarregarPedidos(*venda_); }),
            "Não foi possível definir a nota como \"Com Cupom Fiscal\" (ECF)!\r\nExiste pedido na nota que não "
            "possui cupom.");
}

TEST_F(NotaFiscalDoPedidoTest, ASalesReturnRefersToTheSoldDocumentAndKeepsItsQuantities) {
  const int32_t idVenda = VendaSalva(*venda_);
  // A normal (Finalidade '1') model-55 document of the sale; the return finds it through its
  // origin order and takes its key as the reference.
  Exec(
      "INSERT INTO TNFeNota (Empresa, IdNota, Modelo, Serie, nNF, Finalidade, IdPedido, Chave) VALUES (1, 900, 55, "
      "1, 123, '1', " +
      std::to_string(idVenda) + ", '" + kChaveVenda + "')");
  auto devolucao = zyl::NewRecord<TDevolucaoVenda>();
  devolucao->IdPedidoOrigem = idVenda;
  Adicionar(*devolucao, {{20, 2}});
  // The whole quantity is marked as returned on the return line.
  devolucao->Itens().GetItem(0).QtdeDevolvida = 2;
  ASSERT_TRUE(devolucao->Save());

  auto nota = Documento<TNotaFiscal55>(*devolucao);
  // Both kinds of return set Finalidade 3.
  EXPECT_EQ(nota->Finalidade, 3);
  ASSERT_EQ(nota->DocumentosReferenciados().Itens.size(), 1u);
  EXPECT_EQ(nota->DocumentosReferenciados().Itens[0].refNFe, kChaveVenda);
  ASSERT_EQ(nota->Itens().GetCount(), 1u);
  EXPECT_DOUBLE_EQ(nota->Itens().GetItem(0).Qtde, 2);
  ASSERT_EQ(nota->GetPagamentos().GetCount(), 1u);
  // A single payment of the no-payment form, with zero value.
  EXPECT_EQ(nota->GetPagamentos().GetItem(0).Forma, kPagSemPagamento);
  EXPECT_EQ(nota->GetPagamentos().GetItem(0).Valor, zyl::Currency());
  EXPECT_TRUE(nota->Validate());

  // A sale without a normal document leaves the return without reference, which validation refuses.
  Exec("UPDATE TNFeNota SET Finalidade='2' WHERE IdNota=900");
  auto semReferencia = Documento<TNotaFiscal55>(*devolucao);
  EXPECT_TRUE(semReferencia->DocumentosReferenciados().Itens.empty());
  EXPECT_FALSE(semReferencia->Validate());
}

TEST_F(NotaFiscalDoPedidoTest, APurchaseReturnRefersToTheIncomingInvoiceAndGoesToTheSupplier) {
  // The incoming invoice 5 with its key; the return's Nota field points at this row.
  Exec("INSERT INTO TNFNNota (Empresa, IdNota, Nota, Modelo, ChaveAcesso) VALUES (1, 5, 456, '55', '" +
       std::string(kChaveEntrada) + "')");
  auto devolucao = zyl::NewRecord<TDevolucaoCompra>();
  devolucao->SetIdNatureza(8);
  devolucao->SetIdFornecedor(kFornecedor);
  Adicionar(*devolucao, {{10, 2}});
  devolucao->ContaPagar().SetValor(zyl::Currency::FromInt(20));
  devolucao->Nota = 5;
  ASSERT_TRUE(devolucao->Save());

  auto nota = Documento<TNotaFiscal55>(*devolucao);
  EXPECT_EQ(nota->Finalidade, 3);
  ASSERT_EQ(nota->DocumentosReferenciados().Itens.size(), 1u);
  EXPECT_EQ(nota->DocumentosReferenciados().Itens[0].refNFe, kChaveEntrada);
  // The document goes to the return's supplier, whose name comes from the purchase fixture's
  // supplier row.
  EXPECT_EQ(nota->IdFornecedor, kFornecedor);
  EXPECT_EQ(nota->Destinatario().GetNome(), "DISTRIBUIDORA ALFA LTDA");
}

TEST_F(NotaFiscalDoPedidoTest, APurchasePaysCashAndASaleWithoutEntryPaysByItsReceipt) {
  auto compra = NovaCompra();
  compra->SetIdNatureza(kNaturezaCompra);
  AdicionarLinha(*compra, 10, 3);
  ASSERT_TRUE(compra->Save());
  auto daCompra = zyl::NewRecord<TNotaFiscal55>();
  // A purchase gives a single cash payment of its total, 30.
  daCompra->CarregarPagamentosDoPedido(*compra);
  ASSERT_EQ(daCompra->GetPagamentos().GetCount(), 1u);
  EXPECT_EQ(daCompra->GetPagamentos().GetItem(0).Forma, kPagDinheiro);
  EXPECT_EQ(daCompra->GetPagamentos().GetItem(0).Valor, zyl::Currency::FromInt(30));

  VendaSalva(*venda_);
  // The fake receipt of the sale supplies the forms: cash, cheque, store-credit instalment and
  // agreement become Dinheiro, Cheque, CreditoLoja and Outro, in that order.
  TRecebimentoPedidoFalso& recebimento = Recebimento();
  recebimento.Clear();
  recebimento.ValorDinheiro = zyl::Currency::FromInt(40);
  TChequeRecebido cheque;
  cheque.Valor = zyl::Currency::FromInt(20);
  recebimento.AdicionarCheque(cheque);
  recebimento.AdicionarParcelaCrediario(zyl::Currency::FromInt(30), zyl::Today() + 30);
  recebimento.ValorConvenio = zyl::Currency::FromInt(10);
  auto daVenda = zyl::NewRecord<TNotaFiscal55>();
  daVenda->CarregarPagamentosDoPedido(*venda_);
  std::vector<std::pair<uint8_t, double>> pagamentos;
  for (size_t i = 0; i < daVenda->GetPagamentos().GetCount(); ++i) {
    const TDFePagamento& p = daVenda->GetPagamentos().GetItem(i);
    pagamentos.emplace_back(p.Forma, p.Valor.ToDouble());
  }
  EXPECT_EQ(pagamentos, (std::vector<std::pair<uint8_t, double>>{
                            {kPagDinheiro, 40}, {kPagCheque, 20}, {kPagCreditoLoja, 30}, {kPagOutro, 10}}));

  // Forms without an amount are left out.
  recebimento.Clear();
  recebimento.ValorDinheiro = zyl::Currency::FromInt(100);
  daVenda->CarregarPagamentosDoPedido(*venda_);
  ASSERT_EQ(daVenda->GetPagamentos().GetCount(), 1u);
  EXPECT_EQ(daVenda->GetPagamentos().GetItem(0).Forma, kPagDinheiro);
}

struct FaturaCaso {
  const char* Nome;
  bool Chave;
  std::vector<double> Duplicatas;
};

class NotaFiscalDoPedidoFaturaTest : public NotaFiscalDoPedidoTest, public ::testing::WithParamInterface<FaturaCaso> {};

// Two store-credit instalments of 30 on a sale of 100. With the switch on, a first duplicate of
// the difference, 100 − 60 = 40, due today, comes before them; with it off, only the instalments
// appear, the first due in 30 days.
TEST_P(NotaFiscalDoPedidoFaturaTest, AStoreCreditSaleBecomesTheInvoice) {
  const FaturaCaso& c = GetParam();
  TNotaFiscal55::AdicionaDuplicataNFe() = c.Chave;
  VendaSalva(*venda_);
  Recebimento().AdicionarParcelaCrediario(zyl::Currency::FromInt(30), zyl::Today() + 30);
  Recebimento().AdicionarParcelaCrediario(zyl::Currency::FromInt(30), zyl::Today() + 60);

  auto nota = Documento<TNotaFiscal55>(*venda_);
  EXPECT_EQ(nota->FormaPagto, 1);
  // The invoice number is the order id.
  EXPECT_EQ(nota->Fatura().nFat, std::to_string(venda_->IdPedido));
  std::vector<double> valores;
  for (const TDFeDuplicata& d : nota->Fatura().Duplicatas) valores.push_back(d.vDup);
  EXPECT_EQ(valores, c.Duplicatas);
  EXPECT_EQ(nota->Fatura().Duplicatas.front().dVenc, c.Chave ? zyl::Today() : zyl::Today() + 30);

  nota->Save();
  // Duplicates are numbered with three digits from 001 when saved; LIST joins them in order.
  EXPECT_EQ(Scalar("SELECT LIST(Numero, ',') FROM (SELECT Numero FROM TNFEDuplicata WHERE IdNota=" +
                   std::to_string(nota->IdNota) + " ORDER BY Numero)")
                .AsString(),
            c.Chave ? "001,002,003" : "001,002");
}

INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalDoPedidoFaturaTest,
                         ::testing::Values(FaturaCaso{"SwitchOff", false, {30, 30}},
                                           FaturaCaso{"SwitchOnAddsTheDifference", true, {40, 30, 30}}),
                         [](const ::testing::TestParamInfo<FaturaCaso>& info) { return std::string(info.param.Nome); });

TEST_F(NotaFiscalDoPedidoTest, ASaleWithServicesOrWithoutStoreCreditHasNoInvoice) {
  // Product 21 is created with kind 2; once the sale contains it, store credit no longer yields an
  // invoice.
  Produto(21, "INSTALACAO", 30, {}, {}, 2);
  VendaSalva(*venda_);
  auto semCrediario = Documento<TNotaFiscal55>(*venda_);
  // A sale without instalments: payment form 0 and no duplicates.
  EXPECT_EQ(semCrediario->FormaPagto, 0);
  EXPECT_TRUE(semCrediario->Fatura().Duplicatas.empty());

  // With the service line and 130 of store credit, the form is still 0, with no duplicates and no
  // invoice number.
  Adicionar(*venda_, {{21, 1}});
  Recebimento().AdicionarParcelaCrediario(zyl::Currency::FromInt(130), zyl::Today() + 30);
  auto comServico = Documento<TNotaFiscal55>(*venda_);
  EXPECT_EQ(comServico->FormaPagto, 0);
  EXPECT_TRUE(comServico->Fatura().Duplicatas.empty());
  EXPECT_TRUE(comServico->Fatura().nFat.empty());
}

struct TransportadorCaso {
  const char* Nome;
  // DoPedido is the order's carrier, DaNatureza the nature's, Presenca the indicator written to
  // nature 1, and Esperado the carrier expected on the document.
  int32_t DoPedido;
  int32_t DaNatureza;
  const char* Presenca;
  int32_t Esperado;  // -1: refused
};

class NotaFiscalDoPedidoTransportadorTest : public NotaFiscalDoPedidoTest,
                                            public ::testing::WithParamInterface<TransportadorCaso> {};

TEST_P(NotaFiscalDoPedidoTransportadorTest, AnNFCeIsCarriedByTheOrdersOrTheNaturesCarrier) {
  const TransportadorCaso& c = GetParam();
  // Changes nature 1's presence indicator and carrier for each case; from the refusal message, '4'
  // is home delivery.
  Exec("UPDATE TEstNatureza SET indicador_presenca='" + std::string(c.Presenca) +
       "', IdTransportador=" + std::to_string(c.DaNatureza) + " WHERE IdNatureza=1");
  venda_->IdTransportador = c.DoPedido;
  VendaSalva(*venda_);
  // Refused cases: home delivery with no carrier at all, or an order carrier id (77) with no
  // supplier row.
  if (c.Esperado < 0) {
    EXPECT_EQ(MensagemDe([&] { Documento<TNotaFiscal65>(*venda_); }),
              "Transportador não definido para operação com Entrega a Domicílio");
    return;
  }
  auto nota = Documento<TNotaFiscal65>(*venda_);
  const TDFeTransporte& transporte = nota->GetTransporte();
  EXPECT_EQ(transporte.IdTransportadora, c.Esperado);
  // Zero: no carrier, so nothing else is checked.
  if (c.Esperado == 0) return;
  EXPECT_EQ(transporte.modFrete, 0);
  // Carrier data come from supplier 40: the document without punctuation, and the city name and
  // state from its city.
  EXPECT_EQ(transporte.transporta_CNPJCPF, "33444555000172");
  EXPECT_EQ(transporte.transporta_xNome, "TRANSPORTES RAPIDO");
  EXPECT_EQ(transporte.transporta_xEnder, "RUA DO PORTO");
  EXPECT_EQ(transporte.transporta_xMun, "SÃO PAULO");
  EXPECT_EQ(transporte.transporta_UF, "SP");
  EXPECT_EQ(transporte.IdMunicipio, kSaoPaulo);
}

// The order's carrier wins over the nature's, even when the nature's id (77) is unknown; the
// nature's carrier is used only when the order has none.
INSTANTIATE_TEST_SUITE_P(
    Casos, NotaFiscalDoPedidoTransportadorTest,
    ::testing::Values(TransportadorCaso{"OrdersCarrier", kTransportadora, 0, "1", kTransportadora},
                      TransportadorCaso{"OrdersCarrierBeforeTheNatures", kTransportadora, 77, "1", kTransportadora},
                      TransportadorCaso{"NaturesCarrier", 0, kTransportadora, "1", kTransportadora},
                      TransportadorCaso{"HomeDeliveryWithoutCarrier", 0, 0, "4", -1},
                      TransportadorCaso{"UnknownCarrier", 77, 0, "1", -1},
                      TransportadorCaso{"NoCarrierNoDelivery", 0, 0, "1", 0}),
    [](const ::testing::TestParamInfo<TransportadorCaso>& info) { return std::string(info.param.Nome); });

TEST_F(NotaFiscalDoPedidoTest, ItemsTakeTheLinesChargesAndTheProductsAverageWithheldST) {
  // The extra column list and values are appended to the product's insert, giving an average
  // withheld ST base of 8 and ICMS of 1.25 per unit.
  Produto(22, "CERVEJA", 10, ", Media_vBCSTRet, Media_vICMSSTRet", ", 8, 1.25");
  Adicionar(*venda_, {{22, 3}});
  // Other charges of 1.5 on the line become the item's vOutro.
  venda_->Itens().GetItem(0).GetTributacao().Outras = zyl::Currency::FromDouble(1.5);
  // One of the three units is returned, so the item keeps 2 at 10, a total of 20.
  venda_->Itens().GetItem(0).QtdeDevolvida = 1;
  venda_->Save();

  auto nota = Documento<TNotaFiscal55>(*venda_);
  ASSERT_EQ(nota->Itens().GetCount(), 1u);
  const TItemNota& item = nota->Itens().GetItem(0);
  EXPECT_DOUBLE_EQ(item.Qtde, 2);
  EXPECT_DOUBLE_EQ(item.TotalBruto, 20);  // the returned bag is not sold
  EXPECT_DOUBLE_EQ(item.vOutro, 1.5);
  EXPECT_DOUBLE_EQ(item.vBCSTRetUnitario, 8);
  EXPECT_DOUBLE_EQ(item.vICMSSTRetUnitario, 1.25);
  EXPECT_EQ(item.Embalagem, "UN");
  EXPECT_DOUBLE_EQ(nota->Totais.vProd, 20);
}

TEST_F(NotaFiscalDoPedidoTest, PrescriptionsAndTheVehicleOfTheOrderAreCopied) {
  // Product 30 is created with kind 3, which lets its lines carry prescriptions.
  Produto(30, "HERBICIDA", 80, {}, {}, 3);
  auto venda = zyl::NewRecord<TVendaComVeiculo>();
  // Two lines of product 30; the second is cancelled, so its prescription REC-3 is left out.
  Adicionar(*venda, {{30, 1}, {30, 2}});
  TItemPedidoDefensivo& primeira = venda->Itens().GetItem(0).Defensivos().Adicionar();
  primeira = {"REC-1", "52998224725"};
  TItemPedidoDefensivo& segunda = venda->Itens().GetItem(0).Defensivos().Adicionar();
  segunda = {"REC-2", "52998224725"};
  TItemPedidoDefensivo& cancelada = venda->Itens().GetItem(1).Defensivos().Adicionar();
  cancelada = {"REC-3", "52998224725"};
  venda->Itens().GetItem(1).Cancelado = true;
  venda->Save();

  auto nota = Documento<TNotaFiscal55>(*venda);
  // The vehicle comes from the order's IPedidoComVeiculo interface.
  EXPECT_EQ(nota->Veiculo, (TVeiculoPedido{"ABC1D23", "45120"}));
  const std::vector<nfe::TDefensivo>& receitas = nota->GetAgropecuario().defensivo;
  ASSERT_EQ(receitas.size(), 2u);
  EXPECT_EQ(receitas[0].nReceituario, "REC-1");
  EXPECT_EQ(receitas[1].nReceituario, "REC-2");
  nota->Save();
  // Save writes one TNFeDefensivo row per prescription kept.
  EXPECT_EQ(Contar("TNFeDefensivo", "IdNota=" + std::to_string(nota->IdNota)), 2);

  // A plain sale carries no vehicle.
  VendaSalva(*venda_);
  // TPedidoVenda lacks the vehicle interface, so the vehicle stays empty.
  EXPECT_EQ(Documento<TNotaFiscal55>(*venda_)->Veiculo, TVeiculoPedido{});
}

TEST_F(NotaFiscalDoPedidoTest, AnNFCeOfAVehicleCompanyReadsThePlateBackFromItsOrder) {
  const int32_t idVenda = VendaSalva(*venda_);
  // Plate and KM are written only to the order row; reloading the document reads them back from
  // its order when the company's Tipo is 3, and not when it is 1.
  Exec("UPDATE TVdaPedido SET Placa='XYZ9A87', KM='1200' WHERE Empresa=1 AND IdPedido=" + std::to_string(idVenda));
  auto nota = Documento<TNotaFiscal65>(*venda_);
  nota->Save();
  for (int32_t tipo : {3, 1}) {
    Exec("UPDATE TGerEmpresa SET Tipo=" + std::to_string(tipo) + " WHERE Codigo=1");
    // The current company is read again after each update, so the loader sees the new Tipo.
    SetEmpresaAtual(TEmpresa::ObterPorCodigo(1));
    std::unique_ptr<TNotaFiscal> lida = TNotaFiscalFactory::CarregarNota(nota->IdNota);
    const TVeiculoPedido esperado = tipo == 3 ? TVeiculoPedido{"XYZ9A87", "1200"} : TVeiculoPedido{};
    EXPECT_EQ(dynamic_cast<TNotaFiscal65&>(*lida).Veiculo, esperado) << tipo;
  }
}

TEST_F(NotaFiscalDoPedidoTest, TheOrderHearsOfItsDocumentsAuthorisation) {
  auto venda = zyl::NewRecord<TVendaAvisada>();
  VendaSalva(*venda);
  auto nota = zyl::NewRecord<TNotaFiscal55Teste>();
  nota->NotaAutorizada();  // no order yet: nobody to tell
  nota->CarregarPedidos(*venda);
  nota->Save();
  // After Save the note has an id, a series and a number; the sale must have received exactly one
  // notice, carrying them.
  nota->NotaAutorizada();
  const std::array<int32_t, 3> esperado{nota->IdNota, nota->Serie(), nota->nNF};
  const std::vector<std::array<int32_t, 3>> emitidos{esperado};
  EXPECT_EQ(venda->Emitidos, emitidos);
}

// ---- the built document ----------------------------------------------------------------------------------

enum class TPedidoSchema { VendaACrediarioComFrete, VendaDeCupom, DevolucaoDeVenda, VendaComReceitas };

struct SchemaCaso {
  const char* Nome;
  TPedidoSchema Pedido;
};

class NotaFiscalDoPedidoSchemaTest : public NotaFiscalDoPedidoTest, public ::testing::WithParamInterface<SchemaCaso> {
protected:
  void SetUp() override {
    NotaFiscalDoPedidoTest::SetUp();
    // Fills the issuer's registration, CNAE, CRT 3, address and phone, which the built emit group
    // carries.
    Exec(
        "UPDATE TGerEmpresa SET Pessoa='J', RGIE='131234567', CNAE='4711302', CRT='3', Endereco='AVENIDA CENTRAL', "
        "Numero='100', Bairro='CENTRO', CEP='78000-000', Telefone='(65) 3333-4444' WHERE Codigo=1");
    Exec("UPDATE TGerCidade SET IdPais=1058");
    // ICMS 00 on sales (5102) and on sales returns (1202), for every kind of recipient.
    Limpar({"TEstNaturezaTributacao"});
    // Eight rows: natures 1 and 6, for persons F and J, under regimes 0 and 1, each with ICMS 00
    // and the nature's CFOP.
    for (const auto& [natureza, cfop] : {std::pair{"1", "5102"}, std::pair{"6", "1202"}})
      for (const char* pessoa : {"F", "J"})
        for (const char* regime : {"0", "1"})
          Exec(std::string("INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, "
                           "TipoPessoa, LocalDestinatario, IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, "
                           "CFOP) VALUES (1, ") +
               natureza + ", '" + regime + "', '55', '" + pessoa + "', 'I', 1, 'N', 0, '00', '" + cfop + "')");
  }
  void TearDown() override {
    // Before the natures they hang from are deleted by the next set-up.
    Exec("DELETE FROM TEstNaturezaTributacao");
    NotaFiscalDoPedidoTest::TearDown();
  }
};

TEST_P(NotaFiscalDoPedidoSchemaTest, TheDocumentOfTheOrderPassesTheSchemas) {
  const SchemaCaso& c = GetParam();
  // Only the return case makes its own order; every other case uses the fixture's sale.
  std::unique_ptr<TPedido> pedido;
  switch (c.Pedido) {
    case TPedidoSchema::VendaACrediarioComFrete:
      // Switch on, so the invoice gets a difference duplicate of 100 − 50 = 50 numbered 001,
      // followed by the instalment as 002.
      TNotaFiscal55::AdicionaDuplicataNFe() = true;
      VendaSalva(*venda_, 10);
      Recebimento().AdicionarParcelaCrediario(zyl::Currency::FromInt(50), zyl::Today() + 30);
      break;
    case TPedidoSchema::VendaDeCupom:
      venda_->Cupom = 456;
      VendaSalva(*venda_);
      venda_->NumeroCaixa = 3;
      venda_->NumeroCOO = 456;
      Recebimento().ValorDinheiro = zyl::Currency::FromInt(100);
      break;
    case TPedidoSchema::DevolucaoDeVenda: {
      const int32_t idVenda = VendaSalva(*venda_);
      Exec(
          "INSERT INTO TNFeNota (Empresa, IdNota, Modelo, Serie, nNF, Finalidade, IdPedido, Chave) VALUES (1, 900, "
          "55, 1, 123, '1', " +
          std::to_string(idVenda) + ", '" + kChaveVenda + "')");
      auto devolucao = zyl::NewRecord<TDevolucaoVenda>();
      devolucao->IdPedidoOrigem = idVenda;
      Adicionar(*devolucao, {{20, 1}});
      devolucao->Save();
      pedido = std::move(devolucao);
      break;
    }
    case TPedidoSchema::VendaComReceitas:
      Produto(30, "HERBICIDA", 80, {}, {}, 3);
      Adicionar(*venda_, {{30, 1}});
      venda_->Itens().GetItem(0).Defensivos().Adicionar() = {"REC-1", "52998224725"};
      venda_->Save();
      Recebimento().ValorDinheiro = zyl::Currency::FromInt(80);
      break;
  }
  // The document comes from the return when one was made, otherwise from the sale.
  TPedido& origem = pedido ? *pedido : *venda_;
  auto nota = Documento<TNotaFiscal55>(origem);
  nota->Configuracoes().Impressao.TextoProcon.clear();
  nota->Preparar();
  std::string erros;
  // The generated XML is signed by the test helper and then validated against the NFe schema
  // folder.
  const std::string xml = nfe::teste::Assinado(nota->ComponenteNFe().GerarXML());
  EXPECT_TRUE(nfe::ValidateSchema(xml, zyl::JoinPath(PastaSchemas(), "NFe"), erros)) << erros << "\n" << xml;
  switch (c.Pedido) {
    case TPedidoSchema::VendaACrediarioComFrete:
      EXPECT_NE(xml.find("<transporta><CNPJ>11222333000181</CNPJ>"), std::string::npos) << xml;
      // The difference first, then the instalment, numbered in the built document too.
      EXPECT_NE(xml.find("<vOrig>100.00</vOrig><vDesc>0.00</vDesc><vLiq>100.00</vLiq></fat><dup><nDup>001</nDup>"),
                std::string::npos)
          << xml;
      EXPECT_NE(xml.find("<dup><nDup>002</nDup>"), std::string::npos) << xml;
      break;
    case TPedidoSchema::VendaDeCupom:
      EXPECT_NE(xml.find("<refECF><mod>2D</mod><nECF>001</nECF><nCOO>456</nCOO></refECF>"), std::string::npos) << xml;
      break;
    case TPedidoSchema::DevolucaoDeVenda:
      EXPECT_NE(xml.find(std::string("<refNFe>") + kChaveVenda + "</refNFe>"), std::string::npos) << xml;
      break;
    case TPedidoSchema::VendaComReceitas:
      EXPECT_NE(xml.find("<nReceituario>REC-1</nReceituario>"), std::string::npos) << xml;
      break;
  }
}

// One schema test per kind of order, named by Nome.
INSTANTIATE_TEST_SUITE_P(Casos, NotaFiscalDoPedidoSchemaTest,
                         ::testing::Values(SchemaCaso{"CreditSaleWithFreight", TPedidoSchema::VendaACrediarioComFrete},
                                           SchemaCaso{"CouponSale", TPedidoSchema::VendaDeCupom},
                                           SchemaCaso{"SalesReturn", TPedidoSchema::DevolucaoDeVenda},
                                           SchemaCaso{"SaleWithPrescriptions", TPedidoSchema::VendaComReceitas}),
                         [](const ::testing::TestParamInfo<SchemaCaso>& info) { return std::string(info.param.Nome); });

}  // namespace
}  // namespace vexa::test
