// The catalogue answers of the menu routes, called through the router on a small menu: groups, products,
// complements, flavours, photos and the pizza configuration.

#include "api/app/CatalogoMardo.h"

#include "api/app/CacheCardapio.h"
#include "api/app/JsonUtils.h"
#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/ErrorAnswer.h"
#include "api/web/HTTPApplication.h"
#include "catalog/products/Fotos.h"
#include "catalog/products/Produto.h"
#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/ValoresSql.h"
#include "platform/fb/Attachment.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

namespace {

using mardo::test::AttendantRow;
using mardo::test::BasicHeader;
using mardo::test::Quoted;
using mardo::test::StoredPassword;
using mardo::test::TFakeRequest;

struct TAnswer {
  int Status = 0;
  std::string ContentType;
  std::string Body;
};

const std::string kJpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
const std::string kPng("\x89PNG\r\n\x1A\n\x00\x00", 10);

class CatalogoMardoTest : public mardo::test::AppDatabaseTest {
public:
  static void SetUpTestSuite() { Iniciar(Cardapio()); }

  static void Iniciar(const std::string& linhas) {
    SetUpDatabase(linhas);
    mardo::EnsureSession(1, "");
    router_.emplace();
    app_.emplace(*router_);
    mardo::RegistrarRotas(*router_, *app_);
    Foto(10, kJpeg);
    Foto(12, kPng);
    Foto(17, std::string("\xFF", 1));  // too short to tell its kind
  }
  static void TearDownTestSuite() {
    app_.reset();
    router_.reset();
    AppDatabaseTest::TearDownTestSuite();
  }

  // Classes are the app's groups: BEBIDAS (1) over REFRIGERANTES (3) and SUCOS (4), LANCHES (2), PIZZAS (6),
  // and a class not offered to the app (5).
  static std::string Cardapio() {
    return AttendantRow(1, 1, "MARIA", Quoted(StoredPassword("1234"))) +
           "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario) VALUES (1, 'ADMIN', 'ADMIN');\n"
           "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia) VALUES (1, 'Cantina Bella Ltda', 'Cantina "
           "Bella');\n"
           "INSERT INTO TEstClasse (IdClasse, Descricao, IdClassePai, IdsComplementos) VALUES (1, 'BEBIDAS', NULL, "
           "NULL);\n"
           "INSERT INTO TEstClasse (IdClasse, Descricao, IdClassePai, IdsComplementos) VALUES (2, 'LANCHES', NULL, '2, "
           "5,');\n"
           "INSERT INTO TEstClasse (IdClasse, Descricao, IdClassePai) VALUES (4, 'SUCOS', 1);\n"
           "INSERT INTO TEstClasse (IdClasse, Descricao, IdClassePai) VALUES (3, 'REFRIGERANTES', 1);\n"
           "INSERT INTO TEstClasse (IdClasse, Descricao, Mobile) VALUES (5, 'INTERNO', 'N');\n"
           "INSERT INTO TEstClasse (IdClasse, Descricao, IdClassePai) VALUES (6, 'PIZZAS', 0);\n"
           "INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto) VALUES (1, 'GERAL', 0);\n"
           "INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto) VALUES (2, 'PIZZAS', 3);\n"
           "INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao, IdsComplementos) VALUES (1, 1, 'GERAL', ' , "
           "5,,x');\n"
           "INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (2, 2, 'TRADICIONAIS');\n" +
           Produto(10, "X-BURGUER", 2, 1, "25.5", "IdsComplementos, VendeMeiaPorcao, ValorMeiaPorcao",
                   "'1, 2,', 'S', 15") +
           Produto(11, "COCA-COLA", 3, 1, "NULL", "Fracionado", "'S'") + Produto(12, "SUCO DE LARANJA", 4, 1, "9") +
           Produto(13, "INATIVO", 2, 1, "1", "Ativo", "'N'") + Produto(14, "PIZZA GRANDE", 6, 2, "0.01") +
           Produto(15, "PORCAO", 5, 1, "30") + Produto(16, "PIZZA BROTO", 6, 1, "0.01") +
           Produto(17, "ALFACE", 2, 1, "1") + Produto(20, "PIZZA GRANDE CALABRESA", 0, 2, "45") +
           Produto(21, "PIZZA GRANDE MUSSARELA", 0, 2, "40") + Produto(22, "PIZZA GRANDE ATUM", 0, 2, "50") +
           "INSERT INTO TMrdComplemento (IdComplemento, descricao, valor) VALUES (1, 'BACON', 3);\n"
           "INSERT INTO TMrdComplemento (IdComplemento, descricao, valor) VALUES (2, 'OVO', 2.5);\n"
           "INSERT INTO TMrdComplemento (IdComplemento, descricao, valor) VALUES (5, 'CHEDDAR', NULL);\n"
           "INSERT INTO TEstSabor (IdSabor, Descricao, ValorAdicional) VALUES (1, 'LARANJA', NULL);\n"
           "INSERT INTO TEstSabor (IdSabor, Descricao, ValorAdicional) VALUES (2, 'ABACAXI', 1.5);\n"
           "INSERT INTO TEstProdutoSabor (IdProduto, IdSabor) VALUES (12, 1);\n"
           "INSERT INTO TEstProdutoSabor (IdProduto, IdSabor) VALUES (12, 2);\n"
           "INSERT INTO TMRDPizzaTamanho (IdTamanho, Descricao, QTDESabores, QTDEPedacos, IdProduto, codigo_ncm) "
           "VALUES (1, 'GRANDE', 2, 8, 14, '19059090');\n"
           "INSERT INTO TMRDPizzaTamanho (IdTamanho, Descricao, QTDESabores, QTDEPedacos, IdProduto, codigo_ncm) "
           "VALUES (2, 'BROTO', 1, 4, 16, '19059090');\n"
           "INSERT INTO TMRDPizzaMassa (IdMassa, Descricao, Preco) VALUES (1, 'Fina', 0);\n"
           "INSERT INTO TMRDPizzaMassa (IdMassa, Descricao, Preco) VALUES (2, 'Pan', 4.5);\n"
           "INSERT INTO TMRDPizzaMassa (IdMassa, Descricao, Preco) VALUES (3, 'De outra categoria', 1);\n"
           "INSERT INTO TMRDPizzaBorda (IdBorda, Descricao, Preco) VALUES (1, 'Catupiry', 8.5);\n"
           "INSERT INTO TMRDTamanhoModelo (IdSubGrupo, IdTamanho) VALUES (2, 1);\n"
           "INSERT INTO TMRDMassaModelo (IdSubGrupo, IdMassa) VALUES (2, 1);\n"
           "INSERT INTO TMRDMassaModelo (IdSubGrupo, IdMassa) VALUES (2, 2);\n"
           "INSERT INTO TMRDBordaModelo (IdSubGrupo, IdBorda) VALUES (2, 1);\n"
           "INSERT INTO TMRDPizzaSabor (IdSabor, IdTamanho, IdProduto, Descricao, Ativo) VALUES (1, 1, 20, "
           "'Calabresa', 'S');\n"
           "INSERT INTO TMRDPizzaSabor (IdSabor, IdTamanho, IdProduto, Descricao, Ativo) VALUES (2, 1, 21, "
           "'Mussarela', 'S');\n"
           "INSERT INTO TMRDPizzaSabor (IdSabor, IdTamanho, IdProduto, Descricao, Ativo) VALUES (3, 1, 22, 'Atum', "
           "'N');\n"
           "INSERT INTO TMRDPizzaSabor (IdSabor, IdTamanho, IdProduto, Descricao, Ativo) VALUES (4, 1, 99, "
           "'Sem produto', 'S');\n"
           // Several photos: the main one saved second; and two of which none is the main one.
           "INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal, Foto) VALUES (1, 0, 16, 'N', 'ab');\n"
           "INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal, Foto) VALUES (1, 1, 16, 'S', 'abcdefgh');\n"
           "INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal, Foto) VALUES (1, 2, 16, 'N', 'abcd');\n"
           "INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal, Foto) VALUES (2, 3, 16, 'S', 'a');\n"
           "INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal, Foto) VALUES (1, 0, 14, 'N', 'xyz');\n"
           "INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal, Foto) VALUES (1, 1, 14, 'N', 'x');\n";
  }
  // A product row; class 0 is none.
  static std::string Produto(int id, const std::string& descricao, int classe, int subGrupo, const std::string& preco,
                             const std::string& colunas = {}, const std::string& valores = {}) {
    return "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, DescComum, IdClasse, IdSubGrupo, "
           "PrecoVenda" +
           (colunas.empty() ? "" : ", " + colunas) + ") VALUES (" + std::to_string(id) + ", " + std::to_string(id) +
           ", '" + descricao + "', '" + descricao + "', " + (classe ? std::to_string(classe) : "NULL") + ", " +
           std::to_string(subGrupo) + ", " + preco + (valores.empty() ? "" : ", " + valores) + ");\n";
  }
  static void Foto(int64_t idProduto, const std::string& bytes) {
    auto fotos = zyl::NewRecord<vexa::TFotos>("IdProduto", [idProduto] { return idProduto; });
    fotos->Adicionar(std::make_unique<std::stringstream>(bytes));
    fotos->Save();
  }

protected:
  void SetUp() override { log_.emplace("catalogue-test-capture"); }
  void TearDown() override { log_.reset(); }

  static TAnswer Get(const std::string& path, bool autenticado = true) {
    static const mardo::THandler notFound = [](mardo::TRequest&, mardo::TResponse& response) {
      response.SetStatus(404);
    };
    std::vector<std::string> headers;
    if (autenticado) headers.push_back("Authorization: " + BasicHeader("MARIA", "1234"));
    TFakeRequest fake(path, headers);
    if (const auto pos = path.find('?'); pos != std::string::npos) {
      fake.Info.Document = path.substr(0, pos);
      const std::string consulta = path.substr(pos + 1);
      const auto igual = consulta.find('=');
      fake.Info.Params.emplace_back(consulta.substr(0, igual), consulta.substr(igual + 1));
    }
    router_->FindHandler(*fake.Request, notFound)(*fake.Request, *fake.Response);
    TAnswer answer{fake.Response->Status(), fake.Response->ContentType(), fake.Body()};
    if (fake.ResponseInfo.ContentStream) {
      std::ostringstream bytes;
      bytes << fake.ResponseInfo.ContentStream->rdbuf();
      answer.Body = bytes.str();
    }
    return answer;
  }
  static std::string Json(const std::string& text) { return text + "\r\n"; }

  static inline std::optional<mardo::THTTPRouter> router_;
  static inline std::optional<mardo::THTTPApplication> app_;
  std::optional<mardo::test::TCapturaLog> log_;
};

TEST_F(CatalogoMardoTest, EveryMenuRouteWantsCredentials) {
  for (const char* path : {"/grupos/0", "/produtos/10/complementos", "/produtos/12/sabores", "/produtos/10/imagem",
                           "/produtos/14/pizza", "/produtos/10", "/produtos"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Get(path, false).Status, 401);
  }
}

TEST_F(CatalogoMardoTest, GroupsWithTheirCountsByDescription) {
  const std::string topo = Json(R"([{"id_grupo":1,"descricao":"BEBIDAS","qtde_produtos":0,"qtde_subgrupos":2},)"
                                R"({"id_grupo":2,"descricao":"LANCHES","qtde_produtos":2,"qtde_subgrupos":0},)"
                                R"({"id_grupo":6,"descricao":"PIZZAS","qtde_produtos":2,"qtde_subgrupos":0}])");
  const TAnswer grupos = Get("/grupos/0");
  EXPECT_EQ(grupos.Status, 200);
  EXPECT_EQ(grupos.ContentType, "application/json");
  EXPECT_EQ(grupos.Body, topo);
  EXPECT_EQ(Get("/grupos/abc").Body, topo);  // not a number: 0
  EXPECT_EQ(Get("/grupos/1").Body,
            Json(R"([{"id_grupo":3,"descricao":"REFRIGERANTES","qtde_produtos":1,"qtde_subgrupos":0},)"
                 R"({"id_grupo":4,"descricao":"SUCOS","qtde_produtos":1,"qtde_subgrupos":0}])"));
  EXPECT_EQ(Get("/grupos/5").Body, Json("[]"));
  EXPECT_EQ(Get("/grupos").Body, "Rota desconhecida\r\n");
}

TEST_F(CatalogoMardoTest, OneProductAsAnArrayWithEveryKeyInOrder) {
  EXPECT_EQ(Get("/produtos/10").Body,
            Json(R"([{"id_produto":10,"descricao":"X-BURGUER","preco_venda":25.5,"qtde_sabores":0,)"
                 R"("ids_complementos":"1, 2,","vende_meia_porcao":"S","valor_meia_porcao":15,"fracionado":"N",)"
                 R"("eh_pizza":"N","imagem":"\/produtos\/10\/imagem?v=11"}])"));
  // NULL price as the empty text; no photo: an empty link.
  EXPECT_EQ(Get("/produtos/11").Body,
            Json(R"([{"id_produto":11,"descricao":"COCA-COLA","preco_venda":"","qtde_sabores":0,)"
                 R"("ids_complementos":"","vende_meia_porcao":"N","valor_meia_porcao":0,"fracionado":"S",)"
                 R"("eh_pizza":"N","imagem":""}])"));
  EXPECT_EQ(Get("/produtos/12").Body,
            Json(R"([{"id_produto":12,"descricao":"SUCO DE LARANJA","preco_venda":9,"qtde_sabores":2,)"
                 R"("ids_complementos":"","vende_meia_porcao":"N","valor_meia_porcao":0,"fracionado":"N",)"
                 R"("eh_pizza":"N","imagem":"\/produtos\/12\/imagem?v=10"}])"));
  EXPECT_NE(Get("/produtos/14").Body.find(R"("eh_pizza":"S")"), std::string::npos);
  // Not offered to the app, or not there.
  EXPECT_EQ(Get("/produtos/15").Body, Json("[]"));
  EXPECT_EQ(Get("/produtos/13").Body, Json("[]"));
}

TEST_F(CatalogoMardoTest, ProductsOfAGroupAndAllByDescription) {
  const auto ids = [](const std::string& body) {
    std::vector<int64_t> lista;
    for (const auto& produto : zyl::TJsonValue::parse(body)) lista.push_back(produto["id_produto"].get<int64_t>());
    return lista;
  };
  EXPECT_EQ(ids(Get("/produtos?idgrupo=2").Body), std::vector<int64_t>({17, 10}));
  EXPECT_EQ(ids(Get("/produtos/0?idgrupo=6").Body), std::vector<int64_t>({16, 14}));
  EXPECT_EQ(ids(Get("/produtos").Body), std::vector<int64_t>({17, 11, 16, 14, 12, 10}));
  EXPECT_EQ(ids(Get("/produtos/abc?idgrupo=x").Body), std::vector<int64_t>({17, 11, 16, 14, 12, 10}));
}

TEST_F(CatalogoMardoTest, ComplementsOfProductSubGroupAndClassEachOnce) {
  // Product "1, 2,", sub-group " , 5,,x", class "2, 5,".
  EXPECT_EQ(Get("/produtos/10/complementos").Body, Json(R"([{"id_complemento":1,"descricao":"BACON","valor":3},)"
                                                        R"({"id_complemento":2,"descricao":"OVO","valor":2.5},)"
                                                        R"({"id_complemento":5,"descricao":"CHEDDAR","valor":""}])"));
  EXPECT_EQ(Get("/produtos/11/complementos").Body, Json(R"([{"id_complemento":5,"descricao":"CHEDDAR","valor":""}])"));
  EXPECT_EQ(Get("/produtos/20/complementos").Body, Json("[]"));
  EXPECT_EQ(Get("/produtos/999/complementos").Body, Json("[]"));
}

TEST_F(CatalogoMardoTest, ComplementListsAreMergedAsIntegers) {
  EXPECT_EQ(mardo::MesclarIdsComplementos({"1,2,", "", "5,"}), std::vector<int>({1, 2, 5}));
  EXPECT_EQ(mardo::MesclarIdsComplementos({" 3 ,, 4", "4,3", "x,7;8, 9"}), std::vector<int>({3, 4, 9}));
  // Concatenated, "1,2" and "3" would have made 23.
  EXPECT_EQ(mardo::MesclarIdsComplementos({"1,2", "3"}), std::vector<int>({1, 2, 3}));
  EXPECT_TRUE(mardo::MesclarIdsComplementos({"", " ", ","}).empty());
}

TEST_F(CatalogoMardoTest, FlavoursOfAProductByDescription) {
  EXPECT_EQ(Get("/produtos/12/sabores").Body, Json(R"([{"id_sabor":2,"descricao":"ABACAXI","valor":1.5},)"
                                                   R"({"id_sabor":1,"descricao":"LARANJA","valor":0}])"));
  EXPECT_EQ(Get("/produtos/10/sabores").Body, Json("[]"));
}

TEST_F(CatalogoMardoTest, PhotosWithTheirMediaType) {
  const TAnswer jpeg = Get("/produtos/10/imagem?v=11");
  EXPECT_EQ(jpeg.Status, 200);
  EXPECT_EQ(jpeg.ContentType, "image/jpeg");
  EXPECT_EQ(jpeg.Body, kJpeg);
  const TAnswer png = Get("/produtos/12/imagem");
  EXPECT_EQ(png.ContentType, "image/png");
  EXPECT_EQ(png.Body, kPng);
  for (const char* path : {"/produtos/11/imagem", "/produtos/17/imagem", "/produtos/abc/imagem"}) {
    SCOPED_TRACE(path);
    const TAnswer semFoto = Get(path);
    EXPECT_EQ(semFoto.Status, 404);
    EXPECT_EQ(semFoto.ContentType, "text/plain");
    EXPECT_EQ(semFoto.Body, "Produto sem imagem\r\n");
  }
}

TEST_F(CatalogoMardoTest, PizzaConfigurationOfASizesProduct) {
  const TAnswer pizza = Get("/produtos/14/pizza");
  EXPECT_EQ(pizza.Status, 200);
  EXPECT_EQ(pizza.ContentType, "application/json");
  // Atum is inactive; the flavour whose product is gone has no price and is left out.
  EXPECT_EQ(pizza.Body, Json(R"({"tamanho":{"id_tamanho":1,"descricao":"GRANDE","limite_sabores":2,"qtde_pedacos":8},)"
                             R"("massas":[{"id_massa":1,"descricao":"Fina","preco":0},{"id_massa":2,"descricao":"Pan",)"
                             R"("preco":4.5}],"bordas":[{"id_borda":1,"descricao":"Catupiry","preco":8.5}],)"
                             R"("sabores":[{"id_sabor":1,"id_produto_sabor":20,"descricao":"Calabresa","preco":45},)"
                             R"({"id_sabor":2,"id_produto_sabor":21,"descricao":"Mussarela","preco":40}]})"));
  // A sub-group that is no pizza category: no crusts or edges.
  EXPECT_EQ(Get("/produtos/16/pizza").Body,
            Json(R"({"tamanho":{"id_tamanho":2,"descricao":"BROTO","limite_sabores":1,"qtde_pedacos":4},)"
                 R"("massas":[],"bordas":[],"sabores":[]})"));
  for (const char* path : {"/produtos/10/pizza", "/produtos/x/pizza"}) {
    SCOPED_TRACE(path);
    const TAnswer semTamanho = Get(path);
    EXPECT_EQ(semTamanho.Status, 404);
    EXPECT_EQ(semTamanho.Body, "Produto nao possui tamanho de pizza configurado\r\n");
  }
}

// The engine's plan of a statement of the products answer, with its marks filled.
std::string Plano(std::string sql) {
  for (const char* marca : {":empresa", ":id"})
    for (auto at = sql.find(marca); at != std::string::npos; at = sql.find(marca)) sql.replace(at, strlen(marca), "1");
  fb::Attachment& conexao = zyl::ThreadConnectionPool()->MainConnection()->Attachment();
  std::unique_ptr<fb::Transaction> transacao = conexao.StartTransaction();
  return conexao.Prepare(*transacao, sql)->Plan();
}

TEST_F(CatalogoMardoTest, TheMainPhotoComesFromAnIndexWithTheLinksOfASortedRead) {
  // The photo read as a sort per product, the order of the links defined by it.
  std::string ordenada = mardo::SqlProdutos(0, 0);
  const std::string porIndice = "ORDER BY f.ImgPrincipal DESC";
  ASSERT_NE(ordenada.find(porIndice), std::string::npos);
  ordenada.replace(ordenada.find(porIndice), porIndice.size(), "ORDER BY f.ImgPrincipal || '' DESC");
  ASSERT_NE(Plano(ordenada).find("SORT (F "), std::string::npos) << Plano(ordenada);
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, ordenada, {{"empresa", zyl::Variant(1)}});
  zyl::TJsonValue linhas = zyl::TJsonValue::array();
  mardo::RowsToArray(*query, linhas);

  for (const auto& [idProduto, idGrupo] : {std::pair<int64_t, int64_t>{0, 0}, {16, 0}, {0, 6}}) {
    SCOPED_TRACE(idProduto + idGrupo);
    EXPECT_EQ(Plano(mardo::SqlProdutos(idProduto, idGrupo)).find("SORT (F "), std::string::npos);
    EXPECT_NE(Plano(mardo::SqlProdutos(idProduto, idGrupo)).find("(F ORDER TFOTOS_IDX_PRINCIPAL)"), std::string::npos);
  }
  const std::string menu = Get("/produtos").Body;
  EXPECT_EQ(menu, Json(zyl::JsonToText(linhas)));
  // The main photo although saved second; the company's only; without a main photo the first saved.
  EXPECT_NE(menu.find(R"("imagem":"\/produtos\/16\/imagem?v=8")"), std::string::npos) << menu;
  EXPECT_NE(menu.find(R"("imagem":"\/produtos\/14\/imagem?v=3")"), std::string::npos) << menu;
  EXPECT_NE(Get("/produtos/16").Body.find(R"(v=8")"), std::string::npos);
}

// The whole menu is built once and kept: these tests count builds and change rows, each restoring them.
class CacheCardapioTest : public CatalogoMardoTest {
protected:
  void TearDown() override {
    Alterar("SUCO DE LARANJA");
    mardo::CacheCardapio()->Invalidar();
    CatalogoMardoTest::TearDown();
  }
  // Changes the description of product 12 as another program would: another attachment, committed, with the
  // catalogue's cross-process event when asked for.
  static void Alterar(const std::string& descricao, bool comEvento = false) {
    auto outro = fb::Attachment::Attach(mardo::test::ParamsFor(Path()));
    auto transacao = outro->StartTransaction();
    outro->ExecuteImmediate(*transacao, "UPDATE TEstProduto SET Descricao = '" + descricao + "', DescComum = '" +
                                            descricao + "' WHERE IdProduto = 12");
    if (comEvento) outro->ExecuteImmediate(*transacao, "EXECUTE BLOCK AS BEGIN POST_EVENT('REFRESH_PRODUTOS'); END");
    transacao->Commit();
  }
  static bool Mostra(const std::string& descricao) { return Get("/produtos").Body.find(descricao) != std::string::npos; }

  // A cache of the test's own validity in the process's place while it lives.
  struct TCacheDoTeste {
    explicit TCacheDoTeste(std::chrono::milliseconds validade) : Cache(validade), anterior_(mardo::CacheCardapio()) {
      mardo::SetCacheCardapio(&Cache);
    }
    ~TCacheDoTeste() { mardo::SetCacheCardapio(anterior_); }
    mardo::TCacheCardapio Cache;

  private:
    mardo::TCacheCardapio* anterior_;
  };
};

TEST_F(CacheCardapioTest, TheWholeMenuIsBuiltOnceAndOnlyIt) {
  mardo::TCacheCardapio& cache = *mardo::CacheCardapio();
  cache.Invalidar();
  const uint64_t antes = cache.Construcoes();
  const std::string menu = Get("/produtos").Body;
  EXPECT_EQ(menu, Json(mardo::TextoProdutos(0, 0)));
  EXPECT_EQ(Get("/produtos").Body, menu);
  EXPECT_EQ(Get("/produtos/0?idgrupo=x").Body, menu);
  EXPECT_EQ(Get("/produtos").ContentType, "application/json");
  // One product or one group is read each time.
  Get("/produtos/10");
  Get("/produtos?idgrupo=2");
  EXPECT_EQ(cache.Construcoes(), antes + 1);
}

TEST_F(CacheCardapioTest, AProductSavedByTheCatalogueReachesTheNextAnswer) {
  EXPECT_TRUE(Mostra("SUCO DE LARANJA"));
  Alterar("SUCO DE UVA");  // no event: the kept answer stands
  EXPECT_TRUE(Mostra("SUCO DE LARANJA"));
  // What the catalogue wants of a product it saves: an NCM code and its retail price.
  Main().ExecuteDirect("UPDATE TEstProduto SET CodNCM = '20091200', VarejoPreco = 9 WHERE IdProduto = 12");
  std::unique_ptr<vexa::TProduto> produto = vexa::TProduto::BuscarPorId(12);
  ASSERT_NE(produto, nullptr);
  produto->DescComum = "SUCO DE MANGA";
  produto->Save();
  const std::string menu = Get("/produtos").Body;
  EXPECT_NE(menu.find(R"("id_produto":12,"descricao":"SUCO DE MANGA","preco_venda":9,)"), std::string::npos)
      << menu.substr(std::min(menu.size(), menu.find(R"("id_produto":12)")));
}

TEST_F(CacheCardapioTest, AnotherProcessChangeWithItsEventReachesTheNextAnswer) {
  zyl::TFirebirdEventBus* barramento = zyl::FirebirdEventBus();
  ASSERT_NE(barramento, nullptr);
  const int registros = barramento->Events().RegistrationCount();
  // Kept for an hour: only the event can refresh it in the test's time.
  TCacheDoTeste doTeste(std::chrono::hours(1));
  ASSERT_TRUE(mardo::test::PumpUntil(
      [&] { return barramento->Events().RegistrationCount() > registros && barramento->Events().Listening(); }));
  EXPECT_TRUE(Mostra("SUCO DE LARANJA"));
  Alterar("SUCO DE UVA");
  EXPECT_TRUE(Mostra("SUCO DE LARANJA"));
  Alterar("SUCO DE CAJU", true);
  EXPECT_TRUE(mardo::test::PumpUntil([] { return Mostra("SUCO DE CAJU"); }));
}

TEST_F(CacheCardapioTest, AChangeWithoutAnEventReachesTheAnswerAfterTheBound) {
  constexpr auto kValidade = std::chrono::milliseconds(1500);
  TCacheDoTeste doTeste(kValidade);
  const auto antes = std::chrono::steady_clock::now();
  EXPECT_TRUE(Mostra("SUCO DE LARANJA"));
  const auto construida = std::chrono::steady_clock::now();  // the answer was built between the two
  Alterar("SUCO DE UVA");
  const bool mantida = Mostra("SUCO DE LARANJA");
  // Only when the machine was quick enough to ask within the bound.
  if (std::chrono::steady_clock::now() - antes < kValidade) {
    EXPECT_TRUE(mantida);
  }
  std::this_thread::sleep_until(construida + kValidade);
  EXPECT_TRUE(Mostra("SUCO DE UVA"));
}

// A database whose crust offers cannot be read.
class CatalogoMardoFalhaTest : public CatalogoMardoTest {
public:
  static void SetUpTestSuite() { Iniciar(Cardapio() + "DROP TABLE TMRDMassaModelo;\n"); }
};

// The engine's message, which names the table, goes to the log only.
TEST_F(CatalogoMardoFalhaTest, AFailingPizzaConfigurationAnswers500AndLogsItsMessage) {
  const TAnswer pizza = Get("/produtos/14/pizza");
  EXPECT_EQ(pizza.Status, 500);
  EXPECT_EQ(pizza.ContentType, "text/plain");
  EXPECT_EQ(pizza.Body, std::string(mardo::kFalhaInterna) + "\r\n");
  bool registrado = false;
  for (const std::string& linha : log_->Mensagens())
    registrado |= linha.rfind("Pizza ", 0) == 0 && linha.find("TMRDMASSAMODELO") != std::string::npos;
  EXPECT_TRUE(registrado);
}

}  // namespace
