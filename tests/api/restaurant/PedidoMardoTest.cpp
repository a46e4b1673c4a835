// The restaurant order: letters, save, lookups in the company, totals and balance, items and locks.

#include "tests/api/restaurant/PedidoMardoTeste.h"

#include "foundation/data/RecordLocker.h"
#include "foundation/util/Strings.h"

#include <gtest/gtest.h>

#include <vector>

namespace mardo::test {
namespace {

// Product 10 costs 6.00. Product 11 costs 35.00, is fractional and has a half portion of 20.00;
// the totals tests add these two.
class PedidoMardoTotaisTest : public PedidoMardoTest {
protected:
  void SetUp() override {
    PedidoMardoTest::SetUp();
    Produto(10, "REFRIGERANTE", 6);
    Produto(11, "PICANHA", 35, true, 20);
  }
  // A payment-form line of register entry idRegistro.
  static void Pagamento(int idRegistro, double valor, int empresa = 1) {
    // The static counter outlives each test, so every payment line in the run gets a new
    // IdRegistroForma.
    static int id = 0;
    Exec(
        zyl::Format("INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor) VALUES (%d, %d, %d, "
                    "%.2f)",
                    empresa, ++id, idRegistro, valor));
  }
  // Reads one column of the order's own row, so tests see what was written rather than what is in
  // memory.
  static zyl::Variant Coluna(const std::string& coluna, int id) {
    return Scalar(zyl::Format("SELECT %s FROM TMrdMovimentacao WHERE IdMovimentacao = %d", coluna, id));
  }
};

// Tipo is the order kind, Escrita the letter LetraTipo writes for it and Lidas the letters
// TipoDaLetra maps back to it.
struct CasoTipo {
  const char* Nome;
  uint8_t Tipo;
  const char* Escrita;
  std::vector<std::string> Lidas;
};

class LetraTipoTest : public ::testing::TestWithParam<CasoTipo> {};

// The mapping is not one-to-one: kind 1 is read from "M", "X" and an empty string, kind 3 is
// written "B" but read from "B" and "F", and kind 9 has no letter and writes "-".
TEST_P(LetraTipoTest, NosDoisSentidos) {
  EXPECT_EQ(LetraTipo(GetParam().Tipo), GetParam().Escrita);
  for (const std::string& letra : GetParam().Lidas) EXPECT_EQ(TipoDaLetra(letra), GetParam().Tipo) << letra;
}

INSTANTIATE_TEST_SUITE_P(Casos, LetraTipoTest,
                         ::testing::Values(CasoTipo{"Mesa", 1, "M", {"M", "X", ""}}, CasoTipo{"Cartao", 2, "C", {"C"}},
                                           CasoTipo{"Ficha", 3, "B", {"B", "F"}}, CasoTipo{"P", 4, "P", {"P"}},
                                           CasoTipo{"G", 5, "G", {"G"}}, CasoTipo{"Fora", 9, "-", {}}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// Statuses 1 to 7 are written as the letters of "DCFERBA" in that order and read back to the same
// number.
TEST(LetraSituacaoTest, NosDoisSentidos) {
  const std::string letras = "DCFERBA";
  for (uint8_t situacao = 1; situacao <= 7; ++situacao) {
    EXPECT_EQ(LetraSituacao(situacao), std::string(1, letras[situacao - 1]));
    EXPECT_EQ(SituacaoDaLetra(LetraSituacao(situacao)), situacao);
  }
  // A blank status reads as 2, while an unknown letter throws with the letter in the message.
  EXPECT_EQ(SituacaoDaLetra(" "), 2);
  try {
    SituacaoDaLetra("Z");
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Status indefinido: Z");
  }
}

// A new order takes number 12, the session's attendant and status 1, opens at the fixed clock and
// reads its couvert price from the parameter. The back-office sale it makes has sale kind 16,
// status 1 and condition -1.
TEST_F(PedidoMardoTotaisTest, NovoPedidoEVendaDeRetaguarda) {
  Parametro(zyl::TParametroEnum::MardoValorCouvert, "7.50");
  auto pedido = NovoPedido();
  EXPECT_EQ(pedido->Numero(), 12);
  EXPECT_EQ(pedido->Atendente.Id, kAtendente);
  EXPECT_EQ(pedido->Atendente.Nome, "ATENDENTE");
  EXPECT_EQ(pedido->Situacao, 1);
  EXPECT_EQ(pedido->Abertura, relogio_->Now());
  EXPECT_EQ(pedido->CouvertValor, Dinheiro(7.5));
  EXPECT_EQ(pedido->Retaguarda().TipoVenda, 16);
  EXPECT_EQ(pedido->Retaguarda().Status, 1);
  EXPECT_EQ(pedido->Retaguarda().IdCondicao, -1);
  EXPECT_EQ(pedido->Descricao(), "Pedido 12");
  EXPECT_EQ(pedido->ToString(), "Pedido");
}

// Each column must appear in the SQL, followed by a comma or a closing parenthesis, later than the
// previous one. The test fails if the INSERT's column list changes order or drops a column.
TEST_F(PedidoMardoTotaisTest, SaveGravaAsColunasNaOrdem) {
  auto pedido = NovoPedido();
  pedido->Tipo = 3;
  pedido->TaxaEntrega = Dinheiro(5);
  pedido->Save();
  ASSERT_GT(pedido->IdMovimentacao, 0);
  EXPECT_GT(pedido->IdRetaguarda(), 0);
  const std::string sql = pedido->GetQueryBuilder().GetSQL();
  size_t anterior = 0;
  for (const char* coluna : {"EMPRESA",
                             "IDMOVIMENTACAO",
                             "IDPEDIDO",
                             "NUMERO",
                             "ABERTURA",
                             "FECHAMENTO",
                             "TIPO",
                             "SITUACAO",
                             "SERVICOS",
                             "TAXAENTREGA",
                             "DESCONTO",
                             "DESCONTOPARCEIRO",
                             "PESSOASQTDE",
                             "COUVERTQTDE",
                             "COUVERTVALOR",
                             "ATENDENTE",
                             "IDREGISTRO",
                             "PERIODO",
                             "TOTALBRUTO",
                             "TOTALLIQUIDO",
                             "DOCUMENTOFIDELIDADE",
                             "TIPODOCTOFIDELIDADE"}) {
    // The search begins one past the previous match, so a column found earlier cannot satisfy a
    // later name.
    const size_t posicao = zyl::UpperCase(sql).find(std::string(coluna) + ",", anterior);
    const size_t ultima = zyl::UpperCase(sql).find(std::string(coluna) + ")", anterior);
    // npos is the largest size_t, so the minimum picks whichever form was found, and stays npos
    // only when neither was.
    const size_t achada = std::min(posicao, ultima);
    ASSERT_NE(achada, std::string::npos) << coluna << " in " << sql;
    anterior = achada + 1;
  }
  const int id = pedido->IdMovimentacao;
  // Kind 3 is stored as "B" and a new order's status 1 as "D", and IdPedido links the row to the
  // back-office sale.
  EXPECT_EQ(Coluna("Tipo", id).AsString(), "B");
  EXPECT_EQ(Coluna("Situacao", id).AsString(), "D");
  EXPECT_EQ(Coluna("IdPedido", id).AsInteger(), pedido->IdRetaguarda());
  EXPECT_EQ(
      Scalar(zyl::Format("SELECT TipoVenda FROM TVdaPedido WHERE IdPedido = %d", pedido->IdRetaguarda())).AsInteger(),
      16);
}

// Only status 4, written "F", stores the closing time; statuses 2, 3 and 7 leave it null or at a
// zero date.
TEST_F(PedidoMardoTotaisTest, FechamentoSoNoFaturado) {
  auto pedido = NovoPedido();
  for (uint8_t situacao : {2, 3, 4, 7}) {
    pedido->Situacao = situacao;
    pedido->Save();
    const zyl::Variant fechamento = Coluna("Fechamento", pedido->IdMovimentacao);
    if (situacao == 4)
      EXPECT_EQ(fechamento.AsDateTime(), relogio_->Now());
    else
      EXPECT_TRUE(fechamento.IsEmptyOrNull() || fechamento.AsDateTime().Value() == 0) << int(situacao);
  }
}

// A number of zero is refused before any write: neither the order row nor the sale row exists and
// the id stays 0.
TEST_F(PedidoMardoTotaisTest, NumeroZeroNaoGravaNada) {
  auto pedido = NovoPedido(0);
  try {
    pedido->Save();
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Número da Mesa/Cartão não pode ser zero");
  }
  EXPECT_EQ(pedido->IdMovimentacao, 0);
  EXPECT_EQ(Contar("TMrdMovimentacao"), 0);
  EXPECT_EQ(Contar("TVdaPedido"), 0);
}

// The stored letter "F" reads as kind 3 and a NULL status as 2. Saving again writes the kind back
// as "B", and an unknown status letter makes the lookup throw.
TEST_F(PedidoMardoTotaisTest, LeituraComLetrasEStatusEmBranco) {
  auto pedido = NovoPedido();
  pedido->Save();
  const int id = pedido->IdMovimentacao;
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Tipo = 'F', Situacao = NULL WHERE IdMovimentacao = %d", id));
  auto lido = TPedidoMardo::BuscarPorId(id);
  EXPECT_EQ(lido->Tipo, 3);
  EXPECT_EQ(lido->Situacao, 2);
  EXPECT_EQ(lido->Atendente.Nome, "JOANA");
  lido->Save();
  EXPECT_EQ(Coluna("Tipo", id).AsString(), "B");
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Situacao = 'Q' WHERE IdMovimentacao = %d", id));
  EXPECT_THROW(TPedidoMardo::BuscarPorId(id), zyl::ZylException);
}

// IncluirItem saves the order, then people and a note are changed straight in the tables. Loading
// the order with its items leaves both values as they were, so reading writes nothing back.
TEST_F(PedidoMardoTotaisTest, LerNaoGravaNada) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 2));
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET PessoasQtde = 4 WHERE IdMovimentacao = %d", pedido->IdMovimentacao));
  Exec(zyl::Format("UPDATE TVdaPedido SET Observacao = 'MESA DO CANTO' WHERE IdPedido = %d", pedido->IdRetaguarda()));
  auto lido = TPedidoMardo::BuscarPorId(pedido->IdMovimentacao);
  EXPECT_EQ(lido->Itens().Count(), 1);
  EXPECT_EQ(Coluna("PessoasQtde", pedido->IdMovimentacao).AsInteger(), 4);
  EXPECT_EQ(
      Scalar(zyl::Format("SELECT Observacao FROM TVdaPedido WHERE IdPedido = %d", pedido->IdRetaguarda())).AsString(),
      "MESA DO CANTO");
}

// Lookups by id and by number are limited to the session's company. A missing or foreign order
// gives an object with id 0 instead of throwing. The location is read from the table row of type
// M.
TEST_F(PedidoMardoTotaisTest, BuscasSoNaEmpresaDaSessao) {
  auto pedido = NovoPedido(7);
  pedido->Save();
  Exec(
      zyl::Format("INSERT INTO TMrdMesaCartao (Numero, Tipo, IdPedidoMardo, Localizacao) VALUES (7, 'M', %d, "
                  "'VARANDA')",
                  pedido->IdMovimentacao));
  auto porId = TPedidoMardo::BuscarPorId(pedido->IdMovimentacao);
  EXPECT_EQ(porId->IdMovimentacao, pedido->IdMovimentacao);
  EXPECT_EQ(porId->Localizacao, "VARANDA");
  auto porNumero = NovoPedido(0);
  porNumero->CarregarPorNumero(7);
  EXPECT_EQ(porNumero->IdMovimentacao, pedido->IdMovimentacao);
  EXPECT_EQ(TPedidoMardo::BuscarPorId(pedido->IdMovimentacao + 100)->IdMovimentacao, 0);

  sessao_->Empresa = 2;
  EXPECT_EQ(TPedidoMardo::BuscarPorId(pedido->IdMovimentacao)->IdMovimentacao, 0);
  auto deOutra = NovoPedido(0);
  deOutra->CarregarPorNumero(7);
  EXPECT_EQ(deOutra->IdMovimentacao, 0);
}

// Five at 6.00 give 30.00 and 3.00 of service at the attendant's 10%. A fixed service value set as
// "10", "10.00" or "10,00" replaces it with 10.00, so the balance is 30 + 10.
TEST_F(PedidoMardoTotaisTest, ServicoDoParametroOuDosItens) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 5));  // 30.00 at the attendant's 10%
  EXPECT_EQ(pedido->Servicos, Dinheiro(3));
  for (const char* valor : {"10", "10.00", "10,00"}) {
    Parametro(zyl::TParametroEnum::MardoValorServicosFixo, valor);
    pedido->RecalcularTotais();
    EXPECT_EQ(pedido->Servicos, Dinheiro(10)) << valor;
  }
  EXPECT_EQ(pedido->Saldo(), Dinheiro(40));
}

// RecalcularTotais reads the couvert from the saved row: 3 people at 12.50 give 37.50, the whole
// balance of an order with no items.
TEST_F(PedidoMardoTotaisTest, CouvertDaLinhaGravada) {
  auto pedido = NovoPedido();
  pedido->Save();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET CouvertQtde = 3, CouvertValor = 12.5 WHERE IdMovimentacao = %d",
                   pedido->IdMovimentacao));
  pedido->RecalcularTotais();
  EXPECT_EQ(pedido->TotalCouvert(), Dinheiro(37.5));
  EXPECT_EQ(pedido->Saldo(), Dinheiro(37.5));
}

// In statuses 3 and 4, recalculating takes people and service from the saved row (4 and 9.00). In
// status 2 the in-memory 1 person stays and service comes from the items, of which there are none
// here.
TEST_F(PedidoMardoTotaisTest, PessoasGravadasSoEmFechamentoEFaturado) {
  auto pedido = NovoPedido();
  pedido->Save();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET PessoasQtde = 4, Servicos = 9 WHERE IdMovimentacao = %d",
                   pedido->IdMovimentacao));
  for (uint8_t situacao : {2, 3, 4}) {
    pedido->PessoasQtde = 1;
    pedido->Situacao = situacao;
    pedido->RecalcularTotais();
    const bool guardadas = situacao != 2;
    EXPECT_EQ(pedido->PessoasQtde, guardadas ? 4 : 1) << int(situacao);
    EXPECT_EQ(pedido->Servicos, guardadas ? Dinheiro(9) : zyl::Currency()) << int(situacao);
  }
}

// The discounts written to the row are kept when more items are added: 5 at 6.00 is 30.00, plus
// 3.00 service, minus 2.00 and 1.00 of discounts, leaves 30.00.
TEST_F(PedidoMardoTotaisTest, DescontoSobreviveAItensNovos) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 2));
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Desconto = 2, DescontoParceiro = 1 WHERE IdMovimentacao = %d",
                   pedido->IdMovimentacao));
  pedido->IncluirItem(Item(10, 3));
  EXPECT_EQ(pedido->Desconto, Dinheiro(2));
  EXPECT_EQ(Coluna("Desconto", pedido->IdMovimentacao).AsFloat(), 2);
  EXPECT_EQ(Coluna("DescontoParceiro", pedido->IdMovimentacao).AsFloat(), 1);
  EXPECT_EQ(pedido->Saldo(), Dinheiro(30 + 3 - 3));
}

// Money received is summed from the entry's payment lines of the session company only. So 30.00 +
// 3.00 - 20.00 leaves 13.00, and the 5.00 of company 2 is ignored. Once 70.00 is received the
// balance stops at zero instead of going to -37.00.
TEST_F(PedidoMardoTotaisTest, SaldoDescontaORecebidoENuncaFicaNegativo) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 5));
  pedido->IdRegistro = 33;
  Pagamento(33, 20);
  Pagamento(33, 5, 2);  // another company's entry of the same number
  pedido->RecalcularTotais();
  EXPECT_EQ(pedido->ValorRecebido, Dinheiro(20));
  EXPECT_EQ(pedido->Saldo(), Dinheiro(13));
  Pagamento(33, 50);
  pedido->RecalcularTotais();
  EXPECT_EQ(pedido->Saldo(), zyl::Currency());
}

// Every item carries the attendant's 10% until SetServicos(0) writes zero to each item row. After
// that, the items' total with service equals their gross total.
TEST_F(PedidoMardoTotaisTest, SetServicosZeroZeraEGravaOsItens) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 5));
  pedido->IncluirItem(Item(11, 1));
  EXPECT_EQ(Scalar("SELECT MIN(TaxadeServico) FROM TMrdProdutosConsumidos").AsFloat(), 10);
  pedido->SetServicos(zyl::Currency());
  EXPECT_EQ(Scalar("SELECT MAX(COALESCE(TaxadeServico, 0)) FROM TMrdProdutosConsumidos").AsFloat(), 0);
  EXPECT_EQ(pedido->Itens().TotalComServico(), pedido->Itens().TotalBruto());
  pedido->RecalcularTotais();
  EXPECT_EQ(pedido->Servicos, zyl::Currency());
}

// A zero quantity and a zero price are both reported in one exception, and the order is not even
// written. Valid items return their index; each fires OnAlterado once and moves the order to
// status 2 ("C").
TEST_F(PedidoMardoTotaisTest, IncluirItemValidaEGrava) {
  auto pedido = NovoPedido();
  int alteracoes = 0;
  pedido->OnAlterado = [&](TPedidoMardo&) { ++alteracoes; };
  auto zerado = Item(10, 0);
  zerado->SetUnitario(zyl::Currency());
  try {
    pedido->IncluirItem(std::move(zerado));
    FAIL();
  } catch (const EOperacaoInvalida& e) {
    EXPECT_NE(std::string(e.what()).find("Não pode inserir item com quantidade zero!"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Item deve possuir um valor maior que zero!"), std::string::npos);
  }
  EXPECT_EQ(Contar("TMrdMovimentacao"), 0);
  EXPECT_EQ(pedido->IncluirItem(Item(10, 2)), 0);
  EXPECT_EQ(pedido->IncluirItem(Item(11, 1)), 1);
  EXPECT_EQ(alteracoes, 2);
  EXPECT_TRUE(pedido->Alterado);
  EXPECT_EQ(pedido->Situacao, 2);
  const TItemPedidoMardo& item = pedido->Itens().GetItem(0);
  EXPECT_EQ(item.NumeroMesa, 12);
  EXPECT_EQ(item.TaxaServico, 10);
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", zyl::Format("IdMovimentacao = %d", pedido->IdMovimentacao)), 2);
  EXPECT_EQ(Coluna("Situacao", pedido->IdMovimentacao).AsString(), "C");
  // Gross is 2 x 6.00 + 35.00 = 47.00, and net adds the 10% service: 47.00 + 4.70 = 51.70.
  EXPECT_EQ(Coluna("TotalBruto", pedido->IdMovimentacao).AsFloat(), 47);
  EXPECT_DOUBLE_EQ(Coluna("TotalLiquido", pedido->IdMovimentacao).AsFloat(), 51.7);
}

// SetSituacao fires OnAlterado, while GravarSituacao writes status 7 ("A") to the row and leaves
// the in-memory status at 3. Excluir deletes both the order row and its sale and clears Alterado.
TEST_F(PedidoMardoTotaisTest, SituacaoGravadaEExclusao) {
  auto pedido = NovoPedido();
  pedido->IncluirItem(Item(10, 1));
  int alteracoes = 0;
  pedido->OnAlterado = [&](TPedidoMardo&) { ++alteracoes; };
  pedido->SetSituacao(3);
  EXPECT_EQ(alteracoes, 1);
  pedido->GravarSituacao(7);
  EXPECT_EQ(pedido->Situacao, 3);
  EXPECT_EQ(Coluna("Situacao", pedido->IdMovimentacao).AsString(), "A");
  const int venda = pedido->IdRetaguarda();
  pedido->Excluir();
  EXPECT_FALSE(pedido->Alterado);
  EXPECT_EQ(Contar("TMrdMovimentacao"), 0);
  EXPECT_EQ(Contar("TVdaPedido", zyl::Format("IdPedido = %d", venda)), 0);
}

// Records each lock as "+table:key" and each unlock as "-table:key" in call order, and reports
// nothing as locked.
class LockerGravador : public zyl::TAbstractRecordLocker {
public:
  std::vector<std::string> Eventos;
  void Bloquear(const std::string& tabela, const std::string& chave) override {
    Eventos.push_back("+" + tabela + ":" + chave);
  }
  void Desbloquear(const std::string& tabela, const std::string& chave) override {
    Eventos.push_back("-" + tabela + ":" + chave);
  }
  void DesbloquearPorId(const std::string&, int64_t) override {}
  bool EstaBloqueado(const std::string&, const std::string&) override { return false; }
};

class SessaoComLocker : public TSessaoTeste {
public:
  LockerGravador Locker;
  // RecordLocker is const, so the cast is needed to hand out the recorder, which collects events.
  zyl::TAbstractRecordLocker* RecordLocker() const override { return const_cast<LockerGravador*>(&Locker); }
};

// The key is the kind letter and number, "M12". Leaving the scope destroys the order, which
// unlocks it without an explicit call.
TEST_F(PedidoMardoTotaisTest, BloqueioPeloLockerDaSessaoEAoDestruir) {
  auto sessao = std::make_shared<SessaoComLocker>();
  zyl::SetSessaoAtiva(sessao);
  {
    auto pedido = NovoPedido(12);
    pedido->Bloquear();
  }
  EXPECT_EQ(sessao->Locker.Eventos, (std::vector<std::string>{"+TMrdMovimentacao:M12", "-TMrdMovimentacao:M12"}));
  // The fixture's own session is restored; using EXPECT rather than ASSERT above lets this line
  // run even when the events differ.
  zyl::SetSessaoAtiva(sessao_);
}

}  // namespace
}  // namespace mardo::test
