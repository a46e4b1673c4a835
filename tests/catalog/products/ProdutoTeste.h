/*
 * Shared fixture and fakes for the product tests. TServicosFalsos swaps the product's service
 * registry for lambdas that build TLotesFalsos and TNumerosSerieFalsos and record inventory
 * writes, then puts the old registry back when it is destroyed. ProdutoTeste seeds its reference
 * rows once per suite, empties the product tables before each test, and rolls back any open
 * transaction after it. Its helpers write product, grid and stock rows straight into the database,
 * or build and load TProduto records for a test to act on.
 */
#pragma once

// What the tests of products, prices, stock and movements share: a database with two groups (goods and
// services) and their sub-groups, ICMS group 600, warehouses 1, 99 and an inactive 5, and fakes of the
// product's sub-records that other classes keep.

#include "catalog/products/Produto.h"
#include "catalog/products/ServicosProduto.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

// Batches as a list of quantities; records what the product asked of it.
class TLotesFalsos : public ILotesProduto {
public:
  // Quantidade counts every entry, zeros included, while TemQuantidade needs a nonzero one: {0, 2}
  // gives 2 and true, {0, 0} gives 2 and false.
  std::vector<double> Quantidades;
  int32_t Carregado = 0;  // principal id of the last load
  int32_t Salvo = 0;      // principal id of the last save

  // The second argument is ignored; only the principal id is kept, for a test to check.
  void CarregarComSaldo(int32_t idProdutoPrincipal, int32_t) override { Carregado = idProdutoPrincipal; }
  int Quantidade() const override { return static_cast<int>(Quantidades.size()); }
  bool TemQuantidade() const override {
    for (double q : Quantidades)
      if (q != 0) return true;
    return false;
  }
  void Salvar(int32_t idProdutoPrincipal) override { Salvo = idProdutoPrincipal; }
  // The copy takes Quantidades, Carregado and Salvo as they stand, so loads or saves made through
  // the copy are not seen on this object.
  std::unique_ptr<ILotesProduto> Copiar() const override { return std::make_unique<TLotesFalsos>(*this); }
};

class TNumerosSerieFalsos : public INumerosSerieProduto {
public:
  // The count is fixed at construction and Salvar does nothing, so a product only ever sees this
  // number.
  explicit TNumerosSerieFalsos(int quantidade) : quantidade_(quantidade) {}
  int Quantidade() const override { return quantidade_; }
  void Salvar() override {}

private:
  int quantidade_;
};

// Installs fakes in the product's registry and puts the previous set back.
class TServicosFalsos {
public:
  struct TInventarioGravado {
    int32_t IdAlmox;
    TTipoMovimentoProduto Tipo;
    int32_t IdProduto;
    int32_t IdProdutoPrincipal;
    double Qtde;
    bool ComLotes;
  };

  // The registry in effect is kept by value before any entry is replaced, so the destructor can
  // restore it whole.
  TServicosFalsos() : anteriores_(ServicosProduto()) {
    // Each lambda captures this, so this object must outlive every product that creates batches,
    // serial numbers or inventory while it is installed.
    ServicosProduto().CriarLotes = [this] {
      auto lotes = std::make_unique<TLotesFalsos>();
      // QuantidadesLotes is read each time batches are created, not at install, so a test may set
      // it after constructing this object.
      lotes->Quantidades = QuantidadesLotes;
      return lotes;
    };
    ServicosProduto().CriarNumerosSerie = [this](IProduto&) {
      return std::make_unique<TNumerosSerieFalsos>(NumerosSerie);
    };
    ServicosProduto().GravarInventario = [this](const TInventarioDoProduto& inventario) {
      // The product's ids are read at the moment of the write, and ComLotes records only whether
      // batches were passed, not what they held.
      Inventarios.push_back({inventario.IdAlmox, inventario.TipoMovimento, inventario.Produto->IdProduto,
                             inventario.Produto->GetIdProdutoPrincipal(), inventario.Qtde,
                             inventario.Lotes != nullptr});
    };
  }
  // Restoring the saved set undoes all three replacements, so the next test starts from the
  // previous registry.
  ~TServicosFalsos() { ServicosProduto() = anteriores_; }
  // Copying is deleted because the installed lambdas point at this instance; a copy would leave
  // them bound to the original.
  TServicosFalsos(const TServicosFalsos&) = delete;
  TServicosFalsos& operator=(const TServicosFalsos&) = delete;

  std::vector<double> QuantidadesLotes;
  int NumerosSerie = 0;
  std::vector<TInventarioGravado> Inventarios;

private:
  TServicosProduto anteriores_;
};

class ProdutoTeste : public mardo::test::SessaoComParametrosTest {
public:
  // Runs once per suite. None of these tables are in SetUp's Limpar list, so the groups, tax group
  // and warehouses stay for every test.
  static void SetUpTestSuite() {
    SessaoComParametrosTest::SetUpTestSuite();
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV')");
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (2, 'SERVICOS', 1, 'SER')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (1, 1, 'GERAL')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (2, 2, 'MAO DE OBRA')");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (600, 'TRIBUTADO', 0)");
    Exec("INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 1, 'LOJA', 'S')");
    Exec("INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 5, 'ANTIGO', 'N')");
    Exec("INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 99, 'CONTABIL', 'S')");
  }

protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Only product-related tables are emptied before each test; the reference rows inserted in
    // SetUpTestSuite are not.
    Limpar({"TEstProdutoMovimento", "TEstProdutoEstoque", "TEstProdutoGrade", "TEstInventario", "TEstProdutoEmpresa",
            "TEstProdutoCategoria", "TEstProdutoFornecedor", "TEstHistoricoPreco", "TEstCargaDespesas", "TEstCarga",
            "TEstDespesa", "TEstProduto"});
  }
  void TearDown() override {
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    SessaoComParametrosTest::TearDown();
  }

  // A product row written directly: its own principal unless another is named.
  static void InserirProduto(int id, const std::string& descricao, int principal = 0, const std::string& colunas = {},
                             const std::string& valores = {}) {
    // A principal of 0 makes the row its own principal, so InserirProduto(3, "X") stores
    // IdProdutoPrincipal 3. Extra columns and values are appended after the fixed list, so each
    // must begin with a comma, as in ", Ativo" and ", 'N'".
    Exec(
        "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, CodNCM, "
        "Embalagem, QtdeEmbalagem" +
        colunas + ") VALUES (" + std::to_string(id) + ", " + std::to_string(principal ? principal : id) + ", '" +
        descricao + "', '" + descricao + "', 1, '21069090', 'UN', 1" + valores + ")");
  }
  // Attribute and attribute value are fixed at 1; only the grid id and the two product ids vary.
  static void LigarVariacao(int idGrade, int principal, int variacao) {
    Exec(
        "INSERT INTO TEstProdutoGrade (IdProdutoGrade, IdProdutoPrincipal, IdProdutoVariacao, IdAtributo, "
        "IdAtributoValor) VALUES (" +
        std::to_string(idGrade) + ", " + std::to_string(principal) + ", " + std::to_string(variacao) + ", 1, 1)");
  }
  static void Saldo(int principal, int produto, int almox, double disponivel) {
    // The company is fixed at 1. std::to_string writes a double with six decimals, so 2.5 is sent
    // as 2.500000.
    Exec("INSERT INTO TEstProdutoEstoque (Empresa, IdProdutoPrincipal, IdProduto, IdAlmox, EstDisponivel) VALUES (1, " +
         std::to_string(principal) + ", " + std::to_string(produto) + ", " + std::to_string(almox) + ", " +
         std::to_string(disponivel) + ")");
  }
  static int Contar(const std::string& tabela, const std::string& condicao = "1 = 1") {
    // The default condition matches every row, so Contar("TEstProduto") counts the whole table.
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }

  // A new product that passes validation.
  static std::unique_ptr<TProduto> NovoProduto(const std::string& descricao, double preco = 10) {
    std::unique_ptr<TProduto> produto = TProduto::Create(descricao, preco, "", "21069090");
    // Waiting is replaced with a no-op, so code that pauses through Esperar returns at once in
    // tests.
    produto->Esperar = [](std::chrono::milliseconds) {};
    return produto;
  }
  static std::unique_ptr<TProduto> Carregar(int id) {
    // Goes through Load on a fresh record, so a missing id behaves exactly as Load handles it.
    std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
    produto->Load(id);
    return produto;
  }
};

}  // namespace vexa::test
