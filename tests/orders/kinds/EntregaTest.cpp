/*
 * Tests the delivery address a TEntrega keeps for an order. Gravar writes a row in
 * TVdaPedidoEndereco only for a delivery, keeps one row per company and order, and stores the
 * postcode and phones as digits. Carregar reads the row back, or empties the address when the
 * session's company has none. CopiarDe copies kind, date and a separate address. The fixture
 * empties the address table, PreencherEndereco fills a full address, and Coluna reads a column
 * back.
 */
#include "orders/kinds/Entrega.h"
#include "tests/catalog/parties/CadastroFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

class EntregaTest : public test::CadastroTest {
protected:
  void SetUp() override {
    CadastroTest::SetUp();
    Limpar({"TVdaPedidoEndereco"});
  }

  // A full address in city kCuiaba, with dots and hyphens in the postcode and parentheses in the
  // phones, so the tests can see them stripped.
  static void PreencherEndereco(TEntrega& entrega) {
    TEnderecoEntrega& endereco = entrega.Endereco();
    endereco.Tipo = 3;
    endereco.Endereco = "RUA DAS FLORES";
    endereco.Numero = "45";
    endereco.Complemento = "FUNDOS";
    endereco.Bairro = "POÇÃO";
    endereco.SetIdCidade(kCuiaba);
    endereco.CEP = "78.015-200";
    endereco.SetTelefone("(65) 3624-1000");
    endereco.SetCelular("(65) 99988-7766");
    endereco.Email = "cliente@exemplo.com.br";
    endereco.Observacao = "CASA AZUL";
  }
  // COALESCE makes a NULL column read as empty text.
  static std::string Coluna(const std::string& coluna, int idPedido, int empresa = 1) {
    return Scalar("SELECT COALESCE(" + coluna + ", '') FROM TVdaPedidoEndereco WHERE Empresa = " +
                  std::to_string(empresa) + " AND IdPedido = " + std::to_string(idPedido))
        .AsString();
  }
};

TEST_F(EntregaTest, OnlyADeliveryWritesItsAddress) {
  Exec("INSERT INTO TVdaPedidoEndereco (Empresa, IdPedido, Endereco) VALUES (1, 5, 'RUA ANTIGA')");
  // Kinds 0 and 2 are not deliveries: neither may overwrite order 5's row nor create one for order
  // 6.
  for (uint8_t tipo : {0, 2}) {
    TEntrega entrega;
    PreencherEndereco(entrega);
    entrega.Tipo = tipo;
    entrega.Gravar(5);
    entrega.Gravar(6);
    EXPECT_EQ(Coluna("Endereco", 5), "RUA ANTIGA") << "kind " << int(tipo);
    EXPECT_EQ(Contar("TVdaPedidoEndereco"), 1) << "kind " << int(tipo);
  }
}

TEST_F(EntregaTest, ADeliverySavedTwiceKeepsOneRowWithTheCepAsDigits) {
  TEntrega entrega;
  entrega.Tipo = TEntrega::kTipoDelivery;
  PreencherEndereco(entrega);
  entrega.Gravar(8);
  entrega.Endereco().Numero = "47";
  // The second save of order 8 updates its row instead of adding one.
  entrega.Gravar(8);

  EXPECT_EQ(Contar("TVdaPedidoEndereco"), 1);
  EXPECT_EQ(Coluna("CEP", 8), "78015200");
  EXPECT_EQ(Coluna("Numero", 8), "47");
  EXPECT_EQ(Coluna("Fone", 8), "6536241000");

  TEntrega lida;
  lida.Carregar(8);
  const TEnderecoEntrega& endereco = lida.Endereco();
  EXPECT_EQ(endereco.IdPedido, 8);
  EXPECT_EQ(endereco.Tipo, 3);
  EXPECT_EQ(endereco.Endereco, "RUA DAS FLORES");
  EXPECT_EQ(endereco.Complemento, "FUNDOS");
  EXPECT_EQ(endereco.Bairro, "POÇÃO");
  EXPECT_EQ(endereco.GetIdCidade(), kCuiaba);
  EXPECT_EQ(endereco.GetUF(), "MT");
  EXPECT_EQ(endereco.Telefone, "6536241000");
  EXPECT_EQ(endereco.Celular, "65999887766");
  EXPECT_EQ(endereco.Email, "cliente@exemplo.com.br");
  EXPECT_EQ(endereco.Observacao, "CASA AZUL");
  EXPECT_EQ(endereco.GetCEP(), "78015200");

  // Typed without its dots the postcode is stored the same; without digits it is none, so the city's shows.
  struct Caso {
    const char* digitado;
    const char* gravado;
  };
  // " 78015-2 " keeps its six digits, 780152, without padding. The final empty entry leaves no
  // postcode for the reload below.
  for (const Caso& c : {Caso{"78015200", "78015200"}, Caso{" 78015-2 ", "780152"}, Caso{"", ""}, Caso{"SEM CEP", ""}}) {
    entrega.Endereco().CEP = c.digitado;
    entrega.Gravar(8);
    EXPECT_EQ(Coluna("CEP", 8), c.gravado) << c.digitado;
  }
  lida.Carregar(8);
  EXPECT_EQ(lida.Endereco().GetCEP(), "78.000-000");
}

TEST_F(EntregaTest, AnOrderWithoutItsRowLoadsAnEmptyAddress) {
  TEntrega entrega;
  entrega.Tipo = TEntrega::kTipoDelivery;
  PreencherEndereco(entrega);
  entrega.Gravar(8);

  // Another company's order of the same id has no row: the address held before is emptied.
  sessao_->Empresa = 2;
  entrega.Carregar(8);
  EXPECT_EQ(entrega.Endereco().IdPedido, 8);
  EXPECT_EQ(entrega.Endereco().Endereco, "");
  EXPECT_EQ(entrega.Endereco().Numero, "");
  EXPECT_EQ(entrega.Endereco().GetIdCidade(), 0);
  EXPECT_EQ(entrega.Endereco().Telefone, "");
}

TEST_F(EntregaTest, CopiarDeTakesKindDateAddressAndOrder) {
  TEntrega origem;
  origem.Tipo = TEntrega::kTipoDelivery;
  origem.PrevisaoEntrega = zyl::EncodeDateTime(2031, 2, 3, 18, 30, 0);
  PreencherEndereco(origem);
  // Set by hand to show that the order id is copied as well.
  origem.Endereco().IdPedido = 12;

  TEntrega copia;
  copia.CopiarDe(origem);
  EXPECT_EQ(copia.Tipo, TEntrega::kTipoDelivery);
  EXPECT_EQ(copia.PrevisaoEntrega, origem.PrevisaoEntrega);
  EXPECT_EQ(copia.Endereco().IdPedido, 12);
  EXPECT_EQ(copia.Endereco().Endereco, "RUA DAS FLORES");
  EXPECT_EQ(copia.Endereco().Tipo, 3);
  EXPECT_EQ(copia.Endereco().GetUF(), "MT");
  // A copy, not a shared address.
  origem.Endereco().Endereco = "OUTRA";
  EXPECT_EQ(copia.Endereco().Endereco, "RUA DAS FLORES");
}

}  // namespace
}  // namespace vexa
