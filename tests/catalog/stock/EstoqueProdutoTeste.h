#pragma once

// What the tests of batches, serial numbers, inventories, grids and compositions share: the product tests'
// database with this library's own services in the product's registry (the previous set is put back), and
// rows written directly.

#include "catalog/RegistroServicosProduto.h"
#include "catalog/products/ServicosProduto.h"
#include "tests/catalog/products/ProdutoTeste.h"

#include <functional>
#include <string>

namespace vexa::test {

class EstoqueProdutoTeste : public ProdutoTeste {
protected:
  void SetUp() override {
    ProdutoTeste::SetUp();
    anteriores_ = ServicosProduto();
    RegistrarServicosProduto();
    Limpar({"TEstProdutoMovimentoLote", "TEstProdutoLote", "TEstProdutoNumSerie", "TEstProdutoComposicao",
            "TEstAtributoGradeValor", "TEstAtributoGrade"});
  }
  void TearDown() override {
    ServicosProduto() = anteriores_;
    ProdutoTeste::TearDown();
  }

  // A batch of company 1 with its balance; the expiry as 'yyyy-mm-dd' or none.
  static void InserirLote(int principal, const std::string& numero, double saldo, const std::string& vencimento = {}) {
    Exec("INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote, Vencimento, Saldo) VALUES (1, " +
         std::to_string(principal) + ", '" + numero + "', " + (vencimento.empty() ? "NULL" : "'" + vencimento + "'") +
         ", " + std::to_string(saldo) + ")");
  }
  static double SaldoLote(int principal, const std::string& numero) {
    return Scalar("SELECT Saldo FROM TEstProdutoLote WHERE Empresa = 1 AND IdProdutoPrincipal = " +
                  std::to_string(principal) + " AND Lote = '" + numero + "'")
        .AsFloat();
  }
  static double SaldoProduto(int produto, int almox = 1) {
    return Scalar("SELECT COALESCE(SUM(EstDisponivel), 0) FROM TEstProdutoEstoque WHERE Empresa = 1 AND IdProduto = " +
                  std::to_string(produto) + " AND IdAlmox = " + std::to_string(almox))
        .AsFloat();
  }

  static std::string MensagemDe(const std::function<void()>& acao) {
    try {
      acao();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nada)";
  }

private:
  TServicosProduto anteriores_;
};

}  // namespace vexa::test
