#pragma once

// The demo restaurant with 2,000 tables more (5001 to 7000) and the server's start-up on it, for the benchmarks
// of the order routes run in-process; and the body of a 10-item order as bench/wrk/pedidos posts it.

#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/app/MardoDatabase.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "catalog/RegistroServicosProduto.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "foundation/data/Connection.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/TestDatabase.h"

#include <fstream>
#include <memory>
#include <string>

namespace bench_restaurante {

inline constexpr int kMesas = 2000;
inline constexpr int kPrimeiraMesa = 5001;
inline constexpr int kItens = 10;

inline const char* const kMesasSql = R"sql(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 5001;
BEGIN
  WHILE (I < 7001) DO
  BEGIN
    INSERT INTO TMrdMesaCartao (Numero, Tipo, Disponivel, Status) VALUES (:I, 'M', 1, 0);
    I = I + 1;
  END
END^
SET TERM ; ^
)sql";

inline mardo::TJsonValue Corpo(int mesa) {
  using mardo::TJsonValue;
  const auto item = [](int idProduto, double quantidade, double unitario) {
    return TJsonValue{
        {"novo", true}, {"id_produto", idProduto}, {"quantidade", quantidade}, {"valor_unitario", unitario}};
  };
  TJsonValue itens = TJsonValue::array();
  TJsonValue burguer = item(101, 1, 28.90);
  burguer["complementos"] = {{{"descricao", "BACON EXTRA"}, {"valor", 5}, {"quantidade", 1}},
                             {{"descricao", "OVO"}, {"valor", 3}, {"quantidade", 1}}};
  itens.push_back(burguer);
  TJsonValue bacon = item(103, 1, 31);
  bacon["complementos"] = {{{"descricao", "CHEDDAR"}, {"valor", 4}, {"quantidade", 2}}};
  itens.push_back(bacon);
  TJsonValue pizza = item(115, 1, 0);
  pizza["pizza"] = {{"id_massa", 3}, {"id_borda", 2}, {"sabores", {{{"id_sabor", 1}}, {{"id_sabor", 2}}}}};
  itens.push_back(pizza);
  for (int idProduto : {102, 104, 105, 106, 110, 111, 112}) itens.push_back(item(idProduto, 1, 10));
  return {{"numero", mesa}, {"tipo", "M"}, {"id_atendente", 1}, {"qtde_ocupantes", 2}, {"itens", itens}};
}

struct Banco {
  Banco() {
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    const std::string path = mardo::test::FreshDatabase(mardo::test::DemoScript() + kMesasSql);
    const std::string ini = mardo::test::TempDir() + "/restaurante-bench.ini";
    std::ofstream(ini, std::ios::binary) << "[database]\ndatabase=" << path << "\nhost=\nusername=SYSDBA\n";
    mardo::SetConfig(std::make_unique<mardo::TMardoConfig>(ini));
    mardo::InitializeDatabase(mardo::Config()->DatabaseConfig());
    mardo::EnsureSession(1, "");
  }
  // As shutdown does: left to the exit handlers, the pool would go after what it still uses.
  ~Banco() { mardo::FinalizeDatabase(); }
  zyl::TSQLConnection& Main() { return *zyl::ThreadConnectionPool()->MainConnection(); }
};

inline Banco& Db() {
  static Banco banco;
  return banco;
}

}  // namespace bench_restaurante
