/*
 * Checks the message and text-dialog helpers with and without installed hooks. With no hooks,
 * plain questions and messages answer yes, destructive confirmations answer no, and text input
 * counts as cancelled. With hooks, the hook's answer and typed text come back. TearDown clears
 * both hooks so none carries into the next test.
 */
#include "foundation/util/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zyl {
namespace {

class MessagesTest : public ::testing::Test {
protected:
  void TearDown() override {
    SetMessageHook(nullptr);
    SetTextInputHook(nullptr);
  }
};

TEST_F(MessagesTest, WithoutAHookQuestionsAreYesButDestructiveConfirmationsNo) {
  EXPECT_TRUE(Confirmar("Continuar?"));
  EXPECT_TRUE(ExibirMensagem("Aviso", TMessageKind::Informacao));
  EXPECT_FALSE(ConfirmarDestrutivo("Cancelar a cobrança?"));
  EXPECT_FALSE(ConfirmarDestrutivoFmt("Cancelar %.2f?", 50.5));
}

TEST_F(MessagesTest, ADestructiveConfirmationTakesTheHooksAnswer) {
  std::vector<std::string> textos;
  bool resposta = true;
  SetMessageHook([&](const std::string& texto, TMessageKind tipo) {
    EXPECT_EQ(tipo, TMessageKind::Confirmacao);
    textos.push_back(texto);
    return resposta;
  });
  EXPECT_TRUE(ConfirmarDestrutivoFmt("Cancelar R$ %.2f?", 50.5));
  resposta = false;
  EXPECT_FALSE(ConfirmarDestrutivo("Excluir?"));
  // The %.2f of 50.5 is written with a decimal comma, and the hook receives the formatted text.
  EXPECT_EQ(textos, (std::vector<std::string>{"Cancelar R$ 50,50?", "Excluir?"}));
}

TEST_F(MessagesTest, ATextDialogIsCancelledWithoutAHookAndTypedThroughOne) {
  std::string valor = "inicial";
  EXPECT_FALSE(SolicitarTexto("Título", "Texto:", valor));
  // A cancelled dialog leaves the value unchanged.
  EXPECT_EQ(valor, "inicial");

  SetTextInputHook([](const std::string& titulo, const std::string& prompt, std::string& texto) {
    if (titulo == "Cancelar") return false;
    texto = prompt + " " + texto + " digitado";
    return true;
  });
  EXPECT_TRUE(SolicitarTexto("Título", "Texto:", valor));
  EXPECT_EQ(valor, "Texto: inicial digitado");
  EXPECT_FALSE(SolicitarTexto("Cancelar", "Texto:", valor));
}

}  // namespace
}  // namespace zyl
