// Cheques, their movements and the lists that take them in and hand them out, on the schema's movement kinds.

#include "catalog/parties/Cliente.h"
#include "finance/cash/CMC7.h"
#include "finance/cash/Cheque.h"
#include "finance/cash/Cheques.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Clock.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

using zyl::Currency;
using zyl::TDateTime;

// Every test runs with the clock fixed at 14:30 on Hoje()'s day, and with the cheque, movement and
// form tables emptied.
class ChequeTest : public mardo::test::SessaoTest {
protected:
  // Returns a date with no time part, so a due date can be placed before, at or after it.
  static TDateTime Hoje() { return zyl::EncodeDate(2026, 3, 10); }

  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TRecChequeMovimento", "TRecCheque", "TRegRegistroForma"});
  }

  // A saved cheque of that amount and due date, typed in ("DIG") or of another origin.
  static std::unique_ptr<TCheque> Cheque(double valor, TDateTime vencimento, const std::string& origem = "VDA") {
    std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
    cheque->Valor = Currency::FromDouble(valor);
    cheque->SetVencimento(vencimento);
    cheque->Origem = origem;
    cheque->Numero = "000123";
    cheque->Save();
    return cheque;
  }
  // Builds one line per row with fields joined by '|', e.g. "2|True|P|80.5\n"; a comparison in the
  // SELECT prints as True.
  static std::string Linhas(const std::string& sql) {
    std::string texto;
    zyl::IQueryPtr query = zyl::NewQuery();
    query->Open(sql);
    for (; !query->Eof(); query->Next()) {
      for (size_t i = 0; i < query->Fields().size(); ++i) texto += (i ? "|" : "") + query->Fields()[i].AsString();
      texto += "\n";
    }
    return texto;
  }

  // The override is initialized with the fixture object, so the fixed clock is in force during
  // SetUp and each test; 14.5 / 24 of a day is 14:30.
  zyl::TClockOverride relogio_{std::make_shared<zyl::TFixedClock>(Hoje() + 14.5 / 24)};
};

// A due date after Hoje() at midnight gives 'P', and one at or before it gives 'V'. This is
// checked on the cheque, on a received cheque and on a cheque made from it.
TEST_F(ChequeTest, TheDueDateSetsTheKindForTheChequeAndTheReceiptsCheque) {
  struct Caso {
    const char* nome;
    TDateTime vencimento;
    char tipo;
  };
  const Caso casos[] = {
      {"amanhã", Hoje() + 1, 'P'},
      {"hoje, sem hora", Hoje(), 'V'},
      // Later today is after today's date.
      {"hoje, mais tarde", Hoje() + 20.0 / 24, 'P'},
      {"ontem", Hoje() - 1, 'V'},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
    cheque->SetVencimento(caso.vencimento);
    // TCheque keeps the kind as a one-letter string, TChequeRecebido as a char.
    EXPECT_EQ(cheque->Tipo, std::string(1, caso.tipo));
    TChequeRecebido recebido;
    recebido.SetVencimento(caso.vencimento);
    EXPECT_EQ(recebido.Situacao, caso.tipo);
    EXPECT_EQ(TCheque::CreateDoChequeRecebido(recebido)->Tipo, std::string(1, caso.tipo));
  }
}

TEST_F(ChequeTest, TheHolderIsTheCustomerWithItsMobileWhenThereIsNoPhone) {
  std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();
  cliente->IdCliente = 42;
  cliente->Nome = "MARIA";
  cliente->CpfCnpj = "529.982.247-25";
  cliente->RG.Numero = "1234567";
  cliente->EnderecoPrincipal().Celular = "(65) 99988-7766";
  std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
  // The document keeps digits only, so "529.982.247-25" becomes "52998224725"; with no phone, the
  // mobile's digits "65999887766" are used.
  cheque->DefinirTitularCliente(*cliente);
  EXPECT_EQ(cheque->Titular.IdCliente, 42);
  EXPECT_EQ(cheque->Titular.Titular + "|" + cheque->Titular.CpfCnpj + "|" + cheque->Titular.RGIE + "|" +
                cheque->Titular.Telefone,
            "MARIA|52998224725|1234567|65999887766");

  // As a legal person, the holder takes the IE as typed with its punctuation, and the phone now
  // set wins over the mobile.
  cliente->TipoPessoa = TTipoPessoa::tpJuridica;
  cliente->IE = "13.123.456-7";
  cliente->EnderecoPrincipal().Telefone = "6533221100";
  TChequeRecebido recebido;
  recebido.DefinirTitularCliente(*cliente);
  std::unique_ptr<TCheque> daVenda = TCheque::CreateDoChequeRecebido(recebido);
  EXPECT_EQ(daVenda->Titular.Titular + "|" + daVenda->Titular.CpfCnpj + "|" + daVenda->Titular.RGIE + "|" +
                daVenda->Titular.Telefone,
            "MARIA|52998224725|13.123.456-7|6533221100");
}

TEST_F(ChequeTest, ACMC7LineSplitsIntoTheBankFields) {
  // Bank 341, branch 1234 and digit 5; clearing 018, number 000123 and type 5; digit 7, account 0012345678, 9.
  const std::string digitos =
      "34112345"
      "0180001235"
      "700123456789";
  // The same 30 digits are given bare, between the reader's separator characters, and padded with
  // spaces.
  for (const std::string& linha : {digitos, std::string("<34112345<0180001235>700123456789:"), " " + digitos + " "}) {
    SCOPED_TRACE(linha);
    std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
    cheque->SetCMC7(linha);
    // Only the padded line is stored trimmed; the other two are stored exactly as given.
    EXPECT_EQ(cheque->CMC7, linha.front() == ' ' ? digitos : linha);
    EXPECT_EQ(cheque->Banco + "/" + cheque->Agencia + "/" + cheque->Comp + "/" + cheque->Numero + "/" + cheque->Conta,
              "341/1234/018/000123/0012345678");
  }

  std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
  cheque->Banco = "001";
  cheque->Numero = "9";
  // An empty line leaves the bank fields as they were.
  cheque->SetCMC7("");
  EXPECT_EQ(cheque->Banco + "/" + cheque->Numero, "001/9");
  // A line that does not read is kept as typed and changes nothing else.
  cheque->SetCMC7("3411234X0180001235700123456789");
  EXPECT_EQ(cheque->CMC7, "3411234X0180001235700123456789");
  EXPECT_EQ(cheque->Banco + "/" + cheque->Numero, "001/9");
  // Dropping the first digit leaves 29 characters, which do not read.
  EXPECT_FALSE(LerCMC7(digitos.substr(1)));
}

TEST_F(ChequeTest, ATypedInChequeWritesItsEntryMovementAnyOtherNone) {
  std::unique_ptr<TCheque> digitado = zyl::NewRecord<TCheque>();
  digitado->Origem = kOrigemChequeDigitado;
  digitado->Emissao = zyl::EncodeDate(2026, 3, 2);
  digitado->SetVencimento(Hoje() + 30);
  digitado->Valor = Currency::FromDouble(80.5);
  // The typed-in origin makes Save write an entry movement dated on the emission day, with -1 as
  // its previous place; the other cheque writes none.
  digitado->Save();
  std::unique_ptr<TCheque> outro = Cheque(20, Hoje());

  EXPECT_GT(digitado->IdCheque, 0);
  // Ids grow in save order.
  EXPECT_GT(outro->IdCheque, digitado->IdCheque);
  EXPECT_EQ(
      Linhas("SELECT IdCheque, IdMovimentoTipo, DataMovimento, LocalizacaoAnterior, Historico, Usuario FROM "
             "TRecChequeMovimento"),
      std::to_string(digitado->IdCheque) + "|14|02.03.2026|-1|Entrada de cheque através de digitação|Caixa Sete\n");
  // The cheque is now where the movement put it (the cheque control), in memory and in its row.
  const std::string id = std::to_string(digitado->IdCheque);
  // IdUltimoMovimento points at the newest movement, and the kind is 'P' because the due date is
  // 30 days out.
  EXPECT_EQ(Linhas("SELECT Localizacao, IdUltimoMovimento = (SELECT MAX(IdMovimento) FROM TRecChequeMovimento), "
                   "Tipo, Valor FROM TRecCheque WHERE IdCheque = " +
                   id),
            "2|True|P|80.5\n");
  EXPECT_EQ(digitado->Localizacao, 2);

  // Removing a cheque takes its movements with it, and nothing of another cheque.
  digitado->Excluir();
  // The count of all movements is 0, and only the other cheque's row is left.
  EXPECT_EQ(Linhas("SELECT (SELECT COUNT(*) FROM TRecChequeMovimento), LIST(IdCheque) FROM TRecCheque"),
            "0|" + std::to_string(outro->IdCheque) + "\n");
}

TEST_F(ChequeTest, LoadingKeepsWhatAnUpdateWrites) {
  std::unique_ptr<TCheque> cheque = Cheque(35, Hoje());
  // These columns are set behind the record's back, to see that loading reads them and saving
  // keeps them.
  Exec(
      "UPDATE TRecCheque SET IdQuitacao = 9, RGIE = '12.345.678-9', CpfCnpj = '52998224725', Terceiro = 'S' WHERE "
      "IdCheque = " +
      std::to_string(cheque->IdCheque));

  std::unique_ptr<TCheque> lido = TCheque::LocalizarPorId(cheque->IdCheque);
  EXPECT_EQ(lido->IdQuitacao, 9);
  EXPECT_TRUE(lido->Terceiro);
  lido->Valor = Currency::FromInt(36);
  lido->Save();
  // There is still one row, with IdQuitacao and RGIE kept beside the new value.
  EXPECT_EQ(Linhas("SELECT COUNT(*), MAX(IdQuitacao), MAX(RGIE), MAX(Valor) FROM TRecCheque"), "1|9|12.345.678-9|36\n");
  // Empty bank fields print as "", and the value prints with a comma and two decimals.
  EXPECT_EQ(lido->ToString(), "Cheque Nº \"000123\" Banco \"\" Ag \"\" Conta \"\" Valor 36,00");

  // An unknown id throws ERecordNotFound naming that id.
  try {
    TCheque::LocalizarPorId(777);
    FAIL() << "no such cheque";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Cheque não encontrado !!! (Id: 777)");
  }
}

TEST_F(ChequeTest, AMovementOfAnUnknownKindIsRefused) {
  try {
    // Building a movement loads its kind row, so a kind with no row throws at once; kind 35 takes
    // its history from its row.
    zyl::NewRecord<TMovimentoCheque>(99);
    FAIL() << "kind 99 is not a row";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Tipo de movimento 99 não encontrado.");
  }
  EXPECT_EQ(zyl::NewRecord<TMovimentoCheque>(35)->Historico, "Cancelamento de sangria");
}

// Cheques due today count as à vista and later ones as a prazo, so 50 + 25.1234 makes 75.1234,
// with four decimals kept.
TEST_F(ChequeTest, TotalsByKind) {
  std::unique_ptr<TCheques> cheques = zyl::NewCollection<TCheques>();
  cheques->Adicionar(Cheque(100, Hoje()));
  cheques->Adicionar(Cheque(50, Hoje() + 10));
  cheques->Adicionar(Cheque(25.1234, Hoje() + 40));
  EXPECT_EQ(cheques->Total, Currency::FromDouble(175.1234));
  EXPECT_EQ(cheques->TotalAVista, Currency::FromInt(100));
  EXPECT_EQ(cheques->TotalAPrazo, Currency::FromDouble(75.1234));

  std::unique_ptr<TCheques> copia = zyl::NewCollection<TCheques>();
  // Assign copies the items along with their totals, and Clear brings the total back to zero.
  copia->Assign(cheques.get());
  EXPECT_EQ(copia->Count(), 3);
  EXPECT_EQ(copia->TotalAPrazo, Currency::FromDouble(75.1234));
  cheques->Clear();
  EXPECT_EQ(cheques->Total, Currency());

  TChequesUtilizados utilizados;
  utilizados.Lista(0).Adicionar(Cheque(10.005, Hoje()));
  utilizados.Lista(2).Adicionar(Cheque(0.001, Hoje()));
  // The lists' Total comes to 10.01 from 10.005 and 0.001, so it is rounded to cents, unlike
  // TCheques' totals.
  EXPECT_EQ(utilizados.Total(), Currency::FromDouble(10.01));
}

TEST_F(ChequeTest, ReceivedChequesWriteALineAndAnEnteringMovementEach) {
  std::unique_ptr<TChequesRecebidos> recebidos = zyl::NewCollection<TChequesRecebidos>();
  recebidos->IdRegistro = 10;
  recebidos->IdPeriodo = 3;
  recebidos->IdCliente = 42;
  recebidos->IdMovimentoTipo = 3;
  recebidos->Origem = "VDA";
  recebidos->DescricaoForma = "Registro de pedido";
  recebidos->Historico = "Cheque recebido, PEDIDO 7";
  recebidos->DataMovimento = zyl::EncodeDate(2026, 3, 9);
  TChequeRecebido aVista;
  aVista.Valor = Currency::FromInt(100);
  aVista.SetVencimento(Hoje());
  TChequeRecebido aPrazo;
  aPrazo.Valor = Currency::FromInt(50);
  aPrazo.SetVencimento(Hoje() + 30);
  recebidos->AdicionarCheque(TCheque::CreateDoChequeRecebido(aVista));
  recebidos->AdicionarCheque(TCheque::CreateDoChequeRecebido(aPrazo));
  EXPECT_EQ(recebidos->Total, Currency::FromInt(150));
  // Each cheque gets a form row of TipoForma 2, with TipoValor 3 for à vista and 4 for a prazo,
  // described as DescricaoForma plus " com cheque a vista" or " com cheque a prazo". Each also
  // gets an entering movement of kind 3 carrying the list's date and history, and both the cheque
  // row and its movement point at its form row.
  recebidos->Gravar();

  EXPECT_EQ(Linhas("SELECT Frm.IdRegistro, Frm.TipoForma, Frm.TipoValor, Frm.Descricao, Frm.Valor, "
                   "Chq.IdRegistroForma = Frm.IdRegistroForma FROM TRegRegistroForma Frm JOIN TRecCheque Chq ON "
                   "Chq.IdCheque = Frm.IdCheque ORDER BY Frm.IdRegistroForma"),
            "10|2|3|Registro de pedido com cheque a vista|100|True\n"
            "10|2|4|Registro de pedido com cheque a prazo|50|True\n");
  EXPECT_EQ(Linhas("SELECT Chq.IdRegistro, Chq.IdPeriodo, Chq.Origem, Chq.IdCliente, Mov.IdMovimentoTipo, "
                   "Mov.DataMovimento, Mov.Historico, Mov.LocalizacaoAnterior, Mov.IdRegistroForma = "
                   "Chq.IdRegistroForma FROM TRecCheque Chq JOIN TRecChequeMovimento Mov ON Mov.IdCheque = "
                   "Chq.IdCheque ORDER BY Chq.IdCheque"),
            "10|3|VDA|42|3|09.03.2026|Cheque recebido, PEDIDO 7|-1|True\n"
            "10|3|VDA|42|3|09.03.2026|Cheque recebido, PEDIDO 7|-1|True\n");

  std::unique_ptr<TChequesRecebidos> lidos = zyl::NewCollection<TChequesRecebidos>();
  lidos->IdRegistro = 10;
  // Loading by entry 10 finds both cheques again, and DoRegistro gives the same set for its
  // totals.
  lidos->CarregarPorRegistro();
  EXPECT_EQ(lidos->Count(), 2);
  EXPECT_EQ(lidos->Total, Currency::FromInt(150));
  EXPECT_EQ(TCheques::DoRegistro(10)->TotalAPrazo, Currency::FromInt(50));
}

TEST_F(ChequeTest, HandedOutChequesWriteNegativeLinesByTheirPreviousPlace) {
  // One cheque in each place: the register's drawer (received), the cash box (a withdrawal moved it there)
  // and the cheque control (typed in).
  std::unique_ptr<TCheque> gaveta = Cheque(10, Hoje());
  // Kind 3 leaves a cheque in place 0, the drawer; kind 12 after it moves the second one to place
  // 1, the cash box; the typed-in third sits at place 2.
  zyl::NewRecord<TMovimentoCheque>(3, gaveta.get())->Save();
  std::unique_ptr<TCheque> caixa = Cheque(20, Hoje() + 5);
  zyl::NewRecord<TMovimentoCheque>(3, caixa.get())->Save();
  zyl::NewRecord<TMovimentoCheque>(12, caixa.get())->Save();
  std::unique_ptr<TCheque> controle = Cheque(30, Hoje(), kOrigemChequeDigitado);

  TChequesUtilizados utilizados;
  utilizados.IdRegistro = 20;
  utilizados.IdPeriodo = 4;
  utilizados.IdMovimentoTipo = 22;
  utilizados.DescricaoForma = "Baixa de contas a pagar";
  utilizados.Historico = "Cheque utilizado, DOC 5";
  // Each cheque goes into the list matching its place, 0, 1 or 2, reloaded from the database.
  for (const TCheque* cheque : {gaveta.get(), caixa.get(), controle.get()})
    utilizados.Lista(cheque == gaveta.get()  ? 0
                     : cheque == caixa.get() ? 1
                                             : 2)
        .Adicionar(TCheque::LocalizarPorId(cheque->IdCheque));
  // Each cheque leaves with a negative form row whose TipoForma follows its previous place (place
  // 0 gives 2, place 1 gives 12, place 2 gives 9), a movement of kind 22, and place 3 afterwards.
  utilizados.Gravar();

  EXPECT_EQ(Linhas("SELECT Frm.TipoForma, Frm.TipoValor, Frm.Descricao, Frm.Valor, Mov.IdMovimentoTipo, "
                   "Mov.LocalizacaoAnterior, Mov.IdPeriodo, Mov.Historico, Chq.Localizacao FROM TRegRegistroForma Frm "
                   "JOIN TRecChequeMovimento Mov ON Mov.IdRegistroForma = Frm.IdRegistroForma JOIN TRecCheque Chq ON "
                   "Chq.IdCheque = Frm.IdCheque WHERE Frm.IdRegistro = 20 ORDER BY Frm.IdRegistroForma"),
            "12|4|Baixa de contas a pagar com cheque a prazo|-20|22|1|4|Cheque utilizado, DOC 5|3\n"
            "2|3|Baixa de contas a pagar com cheque a vista|-10|22|0|4|Cheque utilizado, DOC 5|3\n"
            "9|3|Baixa de contas a pagar com cheque a vista|-30|22|2|4|Cheque utilizado, DOC 5|3\n");

  TChequesUtilizados lidos;
  // Reloading entry 20 sorts the cheques back into the lists of their previous places.
  lidos.CarregarPorRegistro(20);
  EXPECT_EQ(lidos.Lista(0).Total, Currency::FromInt(10));
  EXPECT_EQ(lidos.Lista(1).Total, Currency::FromInt(20));
  EXPECT_EQ(lidos.Lista(2).Total, Currency::FromInt(30));
  EXPECT_EQ(lidos.Total(), Currency::FromInt(60));
}

}  // namespace
}  // namespace vexa
