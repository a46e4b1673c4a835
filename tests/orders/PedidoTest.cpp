#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "orders/Entrega.h"
#include "tests/orders/PedidoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using test::TPedidoTeste;
using zyl::EncodeDateTime;

class PedidoBaseTest : public test::PedidoTest {};

TEST_F(PedidoBaseTest, EveryHeaderColumnComesBackAsSaved) {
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
  pedido->SetTotalLiquido(100.125);  // rounded half to even on the way out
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
  pedido->Beneficiario = NovoIdentBeneficiario("529.982.247-25", "(65) 99988-7766");
  pedido->GetEntrega().Tipo = 2;
  pedido->GetEntrega().PrevisaoEntrega = EncodeDateTime(2031, 5, 20, 9, 0, 0);
  pedido->Save();
  ASSERT_EQ(pedido->IdPedido, 1);

  std::unique_ptr<TPedidoTeste> lido = Carregado(1);
  EXPECT_EQ(lido->Data, pedido->Data);
  EXPECT_EQ(Valor("SELECT Data FROM TVdaPedido").AsDateTime(), zyl::EncodeDate(2031, 5, 17));
  EXPECT_EQ(lido->TipoVenda, 1);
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
  EXPECT_DOUBLE_EQ(lido->TotalBruto, 110);
  EXPECT_DOUBLE_EQ(lido->Frete, 7.5);
  EXPECT_DOUBLE_EQ(lido->Desconto, 10);
  EXPECT_DOUBLE_EQ(lido->TotalLiquido(), 100.12);
  EXPECT_DOUBLE_EQ(lido->TotalTributos, 3.25);
  EXPECT_DOUBLE_EQ(lido->TotalIssRetido, 1.5);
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
  EXPECT_EQ(Valor("SELECT Usuario FROM TVdaPedido").AsString(), "Caixa Sete");
  EXPECT_EQ(lido->ToString(), "Venda #1");
}

TEST_F(PedidoBaseTest, AMissingOrderIsNamedAndAnIdNotAboveZeroLoadsNothing) {
  std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
  try {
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
  std::swap(vazio, ServicosFinanceiros());
  try {
    NovoPedido();
    ADD_FAILURE() << "no receipt registered";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Serviço financeiro não registrado: CriarRecebimento");
  }
  std::swap(vazio, ServicosFinanceiros());
}

}  // namespace
}  // namespace vexa
