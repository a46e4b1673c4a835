// The customer ticket: insert, update and delete, closing, the customer's two phone numbers and the event
// that tells the other programs.

#include "api/restaurant/FichaMardo.h"
#include "tests/api/restaurant/PedidoMardoTeste.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/OuvinteFirebird.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace mardo::test {
namespace {

class FichaMardoTest : public PedidoMardoTest {
protected:
  void SetUp() override {
    PedidoMardoTest::SetUp();
    // Runs after the base setup so every test starts with no tickets, which the expected ids and
    // row counts below depend on.
    Limpar({"TMrdFicha"});
  }
  void TearDown() override {
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    PedidoMardoTest::TearDown();
  }
  // Reads the column straight from the table, not through the record, so the checks see what was
  // written; the column name is formatted into the SQL, so only literal names are passed.
  static zyl::Variant Coluna(const std::string& coluna, int idFicha) {
    return Scalar(zyl::Format("SELECT %s FROM TMrdFicha WHERE IdFicha = %d", coluna, idFicha));
  }
  // A ticket whose customer carries that phone text on its main address.
  std::unique_ptr<TFichaMardo> FichaComTelefone(int idCliente, const std::string& telefone) {
    auto ficha = TFichaMardo::Criar(0, "B", 3);
    ficha->IdCliente = idCliente;
    ficha->GetCliente().EnderecoPrincipal().Telefone = telefone;
    // Without this flag the customer is not written along with the ticket, as
    // ClienteNaoAlteradoNaoEGravado shows.
    ficha->ClienteAlterado = true;
    return ficha;
  }
  // A freshly loaded copy, so the checks see the saved customer and not the one held by the
  // ticket.
  static std::unique_ptr<vexa::TCliente> ClienteGravado(int id) {
    auto cliente = zyl::NewRecord<vexa::TCliente>();
    cliente->Load(id);
    return cliente;
  }
};

TEST_F(FichaMardoTest, InsereComOUsuarioAtualizaSemEleEExclui) {
  Exec("INSERT INTO TMrdFicha (IdFicha, Numero) VALUES (40, 1)");
  auto ficha = TFichaMardo::Criar(77, "B", 3);
  ficha->Complemento = "SEM CEBOLA";
  ficha->Save();
  const int id = ficha->IdFicha;
  // Row 40 already exists, so the new key follows it as 41.
  EXPECT_EQ(id, 41);
  EXPECT_EQ(Coluna("IdUsuario", id).AsInteger(), 7);
  EXPECT_EQ(Coluna("IdMovimentacao", id).AsInteger(), 77);
  EXPECT_EQ(Coluna("Tipo", id).AsString(), "B");

  // The session user changes before the update, yet IdUsuario stays 7: the user is written only on
  // insert.
  sessao_->Usuario = 9;
  ficha->Complemento = "COM CEBOLA";
  ficha->Save();
  EXPECT_EQ(Contar("TMrdFicha"), 2);
  EXPECT_EQ(Coluna("Complemento", id).AsString(), "COM CEBOLA");
  EXPECT_EQ(Coluna("IdUsuario", id).AsInteger(), 7);

  auto lida = zyl::NewRecord<TFichaMardo>();
  lida->Load(id);
  EXPECT_EQ(lida->IdMovimentacao, 77);
  EXPECT_EQ(lida->Numero, 3);
  EXPECT_EQ(lida->Complemento, "COM CEBOLA");
  // Deleting also goes through Save; only row 41 goes, and the hand-made row 40 is still counted.
  lida->State = zyl::TActiveRecord::StateDeleted;
  lida->Save();
  EXPECT_EQ(Contar("TMrdFicha", zyl::Format("IdFicha = %d", id)), 0);
  EXPECT_EQ(Contar("TMrdFicha"), 1);
}

TEST_F(FichaMardoTest, IdTomadoNoMeioTempoETentadoDeNovo) {
  // The other insert, made on the same database through Path(), claims IdFicha 1 before this
  // ticket's save picks its key.
  TInsercaoConcorrente outra(Path(), "INSERT INTO TMrdFicha (IdFicha, Numero) VALUES (1, 99)");
  auto ficha = TFichaMardo::Criar(77, "B", 3);
  ficha->Save();  // waits for the other insert, meets its key, takes 2
  outra.Terminar();
  EXPECT_EQ(ficha->IdFicha, 2);
  // Numero 3 from Criar is on row 2, so the retry wrote this ticket's values and not the other
  // row's 99.
  EXPECT_EQ(Coluna("Numero", 2).AsInteger(), 3);
}

TEST_F(FichaMardoTest, FecharSoAFichaGravada) {
  auto nova = TFichaMardo::Criar(77, "B", 3);
  // Closing a ticket that was never saved writes nothing, not even a row.
  nova->Fechar();
  EXPECT_EQ(Contar("TMrdFicha"), 0);

  nova->Save();
  auto outra = TFichaMardo::Criar(78, "B", 4);
  outra->Save();
  // Only the closed ticket gets Situacao "F" and a Fechamento; the other saved ticket keeps both
  // empty.
  nova->Fechar();
  EXPECT_EQ(Coluna("Situacao", nova->IdFicha).AsString(), "F");
  EXPECT_FALSE(Coluna("Fechamento", nova->IdFicha).IsEmptyOrNull());
  EXPECT_TRUE(Coluna("Situacao", outra->IdFicha).IsEmptyOrNull());
  EXPECT_TRUE(Coluna("Fechamento", outra->IdFicha).IsEmptyOrNull());
}

// The text typed for the phone, and the Telefone and Celular expected on the saved customer,
// digits only.
struct CasoTelefone {
  const char* Nome;
  const char* Texto;
  const char* Telefone;
  const char* Celular;
};

class FichaTelefoneTest : public FichaMardoTest, public ::testing::WithParamInterface<CasoTelefone> {};

TEST_P(FichaTelefoneTest, TelefoneECelularDoCliente) {
  const int idCliente = Cliente(30, "MARIA");
  {
    auto cliente = ClienteGravado(idCliente);
    // The customer already has a mobile, so the case without a comma can show that it is kept.
    cliente->EnderecoPrincipal().SetCelular("65911112222");
    cliente->Save();
  }
  // A comma splits the text: the first part goes to Telefone, the second to Celular, both reduced
  // to digits, e.g. "(65) 99988-7766" becomes "65999887766".
  auto ficha = FichaComTelefone(idCliente, GetParam().Texto);
  ficha->Save();
  EXPECT_EQ(Coluna("IdCliente", ficha->IdFicha).AsInteger(), idCliente);
  auto gravado = ClienteGravado(idCliente);
  EXPECT_EQ(gravado->EnderecoPrincipal().Telefone, GetParam().Telefone);
  EXPECT_EQ(gravado->EnderecoPrincipal().Celular, GetParam().Celular);
}

INSTANTIATE_TEST_SUITE_P(Casos, FichaTelefoneTest,
                         ::testing::Values(CasoTelefone{"ComVirgula", "(65) 3322-1100 , (65) 99988-7766", "6533221100",
                                                        "65999887766"},
                                           // Only the phone changes.
                                           CasoTelefone{"SemVirgula", "(65) 3322-1100", "6533221100", "65911112222"}),
                         [](const auto& info) { return std::string(info.param.Nome); });

TEST_F(FichaMardoTest, ClienteNaoAlteradoNaoEGravado) {
  const int idCliente = Cliente(30, "MARIA");
  auto ficha = FichaComTelefone(idCliente, "(65) 3322-1100, (65) 99988-7766");
  ficha->ClienteAlterado = false;
  ficha->Save();
  // Telefone stays empty because ClienteAlterado was cleared, though the ticket carries a phone.
  EXPECT_EQ(ClienteGravado(idCliente)->EnderecoPrincipal().Telefone, "");
}

TEST_F(FichaMardoTest, UmEventoPorGravacaoOuvidoSoNoCommit) {
  // Pronto must hold before any save, or an alert posted before the listener registered could be
  // lost.
  TOuvinteFirebird ouvinte(Path(), {TFichaMardo::kEventoAtualizada});
  ASSERT_TRUE(ouvinte.Pronto());
  const std::vector<std::string>& recebidos = ouvinte.Recebidos;

  auto ficha = TFichaMardo::Criar(77, "B", 3);
  zyl::StartTransaction();
  ficha->Save();
  // While the transaction is open, 300 ms of pumping bring nothing: the alert goes out only with
  // the commit.
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(recebidos.empty());
  zyl::Commit();
  ASSERT_TRUE(PumpUntil([&] { return recebidos.size() >= 1; }));

  // The server merges alerts of commits that land before the listener re-arms into one, so each save
  // is heard before the next.
  ficha->Complemento = "MESA DO CANTO";
  ficha->Save();
  ASSERT_TRUE(PumpUntil([&] { return recebidos.size() >= 2; }));
  ficha->State = zyl::TActiveRecord::StateDeleted;
  ficha->Save();
  ASSERT_TRUE(PumpUntil([&] { return recebidos.size() >= 3; }));
  // Pumping a while longer after the third alert shows that no fourth arrives: one alert each for
  // insert, update and delete.
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(recebidos, std::vector<std::string>(3, TFichaMardo::kEventoAtualizada));
}

TEST_F(FichaMardoTest, PedidoCriaAFichaComTipoENumero) {
  auto pedido = NovoPedido(12);
  pedido->Tipo = 3;
  pedido->Save();
  // A saved order has no ticket until GetFicha is first called.
  EXPECT_FALSE(pedido->TemFicha());
  TFichaMardo& ficha = pedido->GetFicha();
  EXPECT_TRUE(pedido->TemFicha());
  // Order Tipo 3 gives ticket type "B", and the number comes from NovoPedido(12).
  EXPECT_EQ(ficha.Tipo, "B");
  EXPECT_EQ(ficha.Numero, 12);
  EXPECT_EQ(ficha.IdMovimentacao, pedido->IdMovimentacao);
  // Later calls return the same ticket, not a new one.
  EXPECT_EQ(&pedido->GetFicha(), &ficha);
  ficha.Complemento = "BALCAO";

  auto copia = NovoPedido(0);
  // The copy gets the ticket with its unsaved Complemento.
  pedido->AssignTo(*copia);
  ASSERT_TRUE(copia->TemFicha());
  EXPECT_EQ(copia->GetFicha().Complemento, "BALCAO");
}

}  // namespace
}  // namespace mardo::test
