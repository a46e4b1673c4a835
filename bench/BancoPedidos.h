#pragma once

// The database the order benchmarks share: a sale nature, a cash condition, salesperson 5 and 200 products
// with plenty of stock, the session and parameters an order reads, and finance in memory.

#include "catalog/RegistroServicosProduto.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/Connection.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "orders/kinds/Pedido.h"
#include "tests/orders/ServicosFinanceirosFalsos.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <memory>
#include <string>

namespace bench_pedidos {

inline const char* const kDados = R"sql(
INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV');
INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (1, 1, 'GERAL');
INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (600, 'TRIBUTADO', 0);
INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 1, 'LOJA', 'S');
INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, QtdeParcela) VALUES (1, 'A VISTA', 0, 1);
INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque,
  MovimentaEstatistica) VALUES (1, 'VENDA', 1, 'S', 'S', 'N');
INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo) VALUES (1, 5, 'JOANA', 'S');
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 200) DO
  BEGIN
    INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, IdTributacao, CodNCM,
      Embalagem, QtdeEmbalagem, VarejoPreco, PrecoVenda, Reposicao_Atual, Ativo)
    VALUES (:I, :I, 'PRODUTO ' || :I, 'PRODUTO ' || :I, 1, 600, '21069090', 'UN', 1, 9.9, 9.9, 5, 'S');
    INSERT INTO TEstProdutoEstoque (Empresa, IdProdutoPrincipal, IdProduto, IdAlmox, EstDisponivel)
      VALUES (1, :I, :I, 1, 1000000);
    I = I + 1;
  END
END^
SET TERM ; ^
)sql";

class TPedidoBench : public vexa::TPedido {
public:
  using TPedido::TPedido;
  std::unique_ptr<vexa::IFinanceiro> CriarFinanceiro() override {
    return vexa::ServicoFinanceiro(vexa::ServicosFinanceiros().CriarRecebimento, "CriarRecebimento")(1);
  }
};

struct Banco {
  Banco() {
    const std::string path = mardo::test::FreshDatabase(kDados);
    main = zyl::NewFirebirdConnection(*zyl::NewDatabaseConfig("", 0, path, "SYSDBA", ""));
    pool = std::make_unique<zyl::TThreadConnectionPool>(main.get());
    zyl::SetThreadConnectionPool(pool.get());
    zyl::SetThreadConnection(main.get());
    zyl::SetSessaoAtiva(std::make_shared<mardo::test::TSessaoTeste>());
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "BENCH"));
    for (auto [parametro, valor] :
         {std::pair{zyl::TParametroEnum::VdaClienteConsumidor, 0}, std::pair{zyl::TParametroEnum::VdaCondicaoPadrao, 1},
          std::pair{zyl::TParametroEnum::VdaNaturezaPadrao, 1}, std::pair{zyl::TParametroEnum::VdaVendedorPadrao, 0},
          std::pair{zyl::TParametroEnum::EstAlmoxPadrao, 1}})
      zyl::Parametro(parametro)->SetValor(zyl::Variant(valor));
    zyl::Parametro(zyl::TParametroEnum::GerEstoqueNegativo)->SetValor(zyl::Variant(true));
    vexa::TDadosEmpresaAtual empresa;
    empresa.UF = "MT";
    vexa::SetDadosEmpresaAtual(empresa);
    vexa::RegistrarServicosProduto();
  }
  std::unique_ptr<zyl::TSQLConnection> main;
  std::unique_ptr<zyl::TThreadConnectionPool> pool;
  vexa::test::TServicosFinanceirosFalsos financeiro;
};

inline Banco& Db() {
  static Banco banco;
  return banco;
}

}  // namespace bench_pedidos
