/*
 * Shared fixture for the commission tests, built on the sales order fixture. It empties the
 * commission, receivables and rate tables, drops company 1's release id generator, switches off
 * the payment-kind release and profitability parameters, and sets up salespeople and products.
 * Tests build a registered sale with Venda, which also tells the finance fake what the entry was
 * paid with. Devolucao adds a registered return of that sale, and Gerar runs the generator on a
 * stored order. The readouts turn each commission table into one string of rows joined by "; " for
 * comparison with expected text.
 */
#pragma once

// Commissions over sales orders: salespeople 5 (JOANA, 5% at sight, 3% on term) and 6 (PEDRO, 10% and 4%),
// goods 10 (10.00) and 12 (20.00) and service 11 (20.00), a sale registered under register entry 70 whose
// payment totals the finance fake answers, and readouts of the commission tables as text.

#include "foundation/data/DatabaseSchema.h"
#include "orders/commissions/ComissaoLiberada.h"
#include "orders/commissions/GerenciadorComissao.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexa::test {

// The amount written in the text ("12.5").
inline zyl::Currency Quantia(const char* texto) {
  // As with any bad amount text, the test fails but goes on with the default value.
  zyl::Currency valor;
  if (!zyl::Currency::TryParse(texto, valor)) ADD_FAILURE() << "not an amount: " << texto;
  return valor;
}

class ComissaoTest : public PedidoVendaTest {
protected:
  // The register entry a sale is put under unless the test says otherwise; payment totals are
  // looked up by company and this entry.
  static constexpr int kRegistro = 70;
  // Id of the return order Devolucao writes; tests pass it to Gerar to compute the return.
  static constexpr int kDevolucao = 900;

  void SetUp() override {
    PedidoVendaTest::SetUp();
    // Every table a test writes to is emptied, so rows of one test cannot reach the next.
    Limpar({"TVdaComissaoLiberada", "TVdaPedidoComissao", "TRecCheque", "TRecBaixaParcela", "TRecBaixa", "TRecParcela",
            "TRecDocumento", "TRecComissao", "TEstProdutoGradeComissao", "TEstClasseGradeComissao",
            "TEstGrupoComissao"});
    zyl::DropGenerator(TComissaoLiberada::NomeGerador(1));
    using zyl::TParametroEnum;
    // The four payment kinds start without a release at sale time and commission by profitability
    // starts off; each test switches on only what it checks.
    for (TParametroEnum p : {TParametroEnum::VdaChequeVistaLibComissao, TParametroEnum::VdaChequePrazoLibComissao,
                             TParametroEnum::VdaCartaoDebitoLibComissao, TParametroEnum::VdaCartaoCreditoLibComissao,
                             TParametroEnum::VdaComissaoPorTermometro})
      Parametro(p, false);
    Parametro(TParametroEnum::VdaFaixasTermometro, std::string());
    // Salesperson 5 gets its goods rates by update and salesperson 6 is inserted with its own.
    Exec("UPDATE TVdaComissionado SET Produto1 = 5, Produto2 = 3 WHERE IdComissionado = 5");
    Exec(
        "INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Produto1, Produto2) VALUES (1, 6, 'PEDRO', 10, "
        "4)");
    Produto(10, "ARROZ", 10);
    Produto(11, "MONTAGEM", 20, {}, {}, 2);
    Produto(12, "FEIJAO", 20);
  }

  // A sale of the lines (product, quantity), each line with the order's salesperson, saved and registered
  // under the entry; paid as the totals say.
  int Venda(const std::vector<std::pair<int, double>>& linhas, int comissionado = 5,
            const TTotaisFormasRegistro& formas = {}, int registro = kRegistro) {
    // venda_ keeps the built order, so a test can still change it in memory after it is saved.
    venda_ = zyl::NewRecord<TPedidoVenda>();
    Adicionar(*venda_, linhas);
    // A salesperson of 0 or less leaves the order without one.
    if (comissionado > 0) venda_->SetIdComissionado(comissionado);
    EXPECT_TRUE(venda_->Save());
    const int id = venda_->IdPedido;
    // Registration is a direct update after Save, because only a registered order gets
    // commissions.
    Registrar(id, registro);
    // The totals default to empty, which CalcularFormas treats as all cash.
    financeiro_.FormasRegistro[{1, registro}] = formas;
    return id;
  }
  static void Registrar(int idPedido, int registro) {
    // The registration date written here is the date the sale-time release carries.
    Exec("UPDATE TVdaPedido SET Status = 3, IdRegistro = " + std::to_string(registro) +
         ", RegistroData = '2026-12-10' WHERE Empresa = 1 AND IdPedido = " + std::to_string(idPedido));
  }
  // A registered return (entry 71) of `qtde` units of the sale's first line, priced 10.
  static void Devolucao(int idVenda, double qtde) {
    // The return points at the sale's first movement, so the sale must have at least one line;
    // at() throws otherwise.
    const int origem = Movimentos(idVenda).at(0);
    // Order 900 has the sale as its origin and its own entry 71. Its total is qtde at 10 each.
    Exec(
        "INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status, IdPedidoOrigem, IdRegistro, RegistroData, "
        "IdNatureza, IdCondicao, IdCliente, Data, TotalBruto, TotalLiquido) VALUES (1, 900, 6, 3, " +
        std::to_string(idVenda) + ", 71, '2026-12-12', 1, 1, 1, '2026-12-12', " + std::to_string(qtde * 10) + ", " +
        std::to_string(qtde * 10) + ")");
    // Movement 9001 returns product 10 and links back to the sale's movement through
    // IdMovimentoOrigem.
    Exec(
        "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, IdProduto, IdProdutoPrincipal, Qtde, "
        "Valor, TotalBruto, TotalLiquido, IdMovimentoOrigem) VALUES (1, 9001, 900, 10, 10, " +
        std::to_string(qtde) + ", 10, " + std::to_string(qtde * 10) + ", " + std::to_string(qtde * 10) + ", " +
        std::to_string(origem) + ")");
  }
  // Runs the generator from the stored order id, so everything it uses is read from the database.
  static void Gerar(int idPedido) { zyl::NewRecord<TGerenciadorComissao>()->GerarComissoes(idPedido); }
  // The movement ids of the order's lines, in order.
  static std::vector<int> Movimentos(int idPedido) {
    zyl::IQueryPtr query = zyl::OpenQuery(
        "SELECT IdMovimento FROM TEstProdutoMovimento WHERE Empresa = 1 AND "
        "IdPedido = " +
        std::to_string(idPedido) + " ORDER BY IdMovimento");
    std::vector<int> ids;
    for (; !query->Eof(); query->Next()) ids.push_back(query->FieldByName("IdMovimento").AsInteger());
    return ids;
  }
  // Salesperson `comissionado` on the line with that share (a row of its own).
  static void ComissionadoNaLinha(int idPedido, int idMovimento, int comissionado, const char* base) {
    // Matching on company, line and salesperson means a call for a salesperson already on the line
    // changes that row's share instead of adding a second row.
    Exec(
        "UPDATE OR INSERT INTO TVdaProdutoComissionado (Empresa, Identificador, IdComissionado, IdPedido, Tipo, "
        "BaseComissao) VALUES (1, " +
        std::to_string(idMovimento) + ", " + std::to_string(comissionado) + ", " + std::to_string(idPedido) + ", 1, " +
        base + ") MATCHING (Empresa, Identificador, IdComissionado)");
  }

  static std::string Texto(const zyl::Currency& valor) { return valor.ToSqlText(); }
  // Formats each row with the callback and joins the rows with "; "; no rows give an empty string.
  static std::string Linhas(const std::string& sql, const std::function<std::string(zyl::IQuery&)>& linha) {
    zyl::IQueryPtr query = zyl::OpenQuery(sql);
    std::string texto;
    for (; !query->Eof(); query->Next()) {
      if (!texto.empty()) texto += "; ";
      texto += linha(*query);
    }
    return texto;
  }
  static std::string Campo(zyl::IQuery& query, const char* nome) {
    // Currency columns are compared in ToSqlText form.
    return query.FieldByName(nome).AsCurrency().ToSqlText();
  }
  // "<product>/<salesperson> <share>% v=<base>@<rate>:<commission> p=..." per line row of the order.
  static std::string ComissoesItens(int idPedido) {
    // Joined to the movements for the product id, with rows ordered by line and then salesperson.
    return Linhas(
        "SELECT Mvt.IdProduto, Com.* FROM TVdaProdutoComissionado Com JOIN TEstProdutoMovimento Mvt ON Mvt.Empresa "
        "= Com.Empresa AND Mvt.IdMovimento = Com.Identificador WHERE Com.Empresa = 1 AND Com.IdPedido = " +
            std::to_string(idPedido) + " ORDER BY Com.Identificador, Com.IdComissionado",
        [](zyl::IQuery& q) {
          return std::to_string(q.FieldByName("IdProduto").AsInteger()) + "/" +
                 std::to_string(q.FieldByName("IdComissionado").AsInteger()) + " " + Campo(q, "BaseComissao") + "% t" +
                 std::to_string(q.FieldByName("Tipo").AsInteger()) + " v=" + Campo(q, "AVistaBase") + "@" +
                 Campo(q, "AVistaPercentual") + ":" + Campo(q, "AVistaComissao") + " p=" + Campo(q, "APrazoBase") +
                 "@" + Campo(q, "APrazoPercentual") + ":" + Campo(q, "APrazoComissao") +
                 " tt=" + Campo(q, "TTComissao");
        });
  }
  // "<order>(<origin>)/<salesperson> v=<base>:<commission> p=... total=<base>:<commission>" per order row.
  static std::string ComissoesPedido() {
    // Reads every order row of company 1, not only one order, so a return's row appears next to
    // its sale's.
    return Linhas(
        "SELECT * FROM TVdaPedidoComissao WHERE Empresa = 1 ORDER BY IdPedido, IdComissionado", [](zyl::IQuery& q) {
          return std::to_string(q.FieldByName("IdPedido").AsInteger()) + "(" +
                 std::to_string(q.FieldByName("IdPedidoOrigem").AsInteger()) + ")/" +
                 std::to_string(q.FieldByName("IdComissionado").AsInteger()) + " v=" + Campo(q, "AVistaBase") + ":" +
                 Campo(q, "AVistaComissao") + " p=" + Campo(q, "APrazoBase") + ":" + Campo(q, "APrazoComissao") +
                 " total=" + Campo(q, "TotalBase") + ":" + Campo(q, "TotalComissao");
        });
  }
  // "<origin> <description> <value> <salesperson> v=<base>:<commission> p=..." per release, in id order.
  static std::string Liberacoes() {
    // Ordered by release id, so the text follows the order in which the rows were drawn from the
    // generator.
    return Linhas("SELECT * FROM TVdaComissaoLiberada WHERE Empresa = 1 ORDER BY IdLiberacao, IdComissionado",
                  [](zyl::IQuery& q) {
                    return q.FieldByName("Origem").AsString() + " " + q.FieldByName("Descricao").AsString() + " " +
                           Campo(q, "ValorLiberado") + " " +
                           std::to_string(q.FieldByName("IdComissionado").AsInteger()) +
                           " v=" + Campo(q, "AVistaBase") + ":" + Campo(q, "AVistaComissao") +
                           " p=" + Campo(q, "APrazoBase") + ":" + Campo(q, "APrazoComissao");
                  });
  }
  static int Contar(const std::string& tabela) {
    // Counts only company 1's rows.
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE Empresa = 1").AsInteger();
  }
};

}  // namespace vexa::test
