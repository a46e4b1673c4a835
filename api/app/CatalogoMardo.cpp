#include "api/app/CatalogoMardo.h"

#include "api/app/CacheCardapio.h"
#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/restaurant/CategoriaPizza.h"
#include "catalog/products/Fotos.h"
#include "foundation/data/Query.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace mardo {

namespace {

constexpr char kGrupos[] =
    "SELECT G.Id AS id_grupo, G.Descricao AS descricao, "
    "(SELECT COUNT(*) FROM EstProdutos P WHERE P.IdGrupo = G.Id) AS qtde_produtos, "
    "(SELECT COUNT(*) FROM ESTGRUPOS S WHERE S.IDGRUPOPAI = G.Id) AS qtde_subgrupos "
    "FROM EstGrupos G WHERE G.Ativo = 1 AND G.Tipo = 0 AND G.DisponivelMobile = 'S' ";
constexpr char kGruposDoPai[] = "AND G.IdGrupoPai = :pai ORDER BY G.Descricao";
constexpr char kGruposDoTopo[] = "AND G.IdGrupoPai IS NULL ORDER BY G.Descricao";

// The photo link carries the photo's size, so a changed photo gets a new link.
constexpr char kProdutos[] =
    "SELECT p2.IdProduto AS id_produto, p2.Descricao AS descricao, p2.PrecoVenda AS preco_venda, "
    "(SELECT COUNT(*) FROM TEstProdutoSabor s WHERE s.IdProduto = p2.IdProduto) AS qtde_sabores, "
    "COALESCE(p2.IdsComplementos, '') AS ids_complementos, "
    "TRIM(COALESCE(p2.VendeMeiaPorcao, 'N')) AS vende_meia_porcao, "
    "COALESCE(p2.ValorMeiaPorcao, 0) AS valor_meia_porcao, "
    "TRIM(COALESCE(p2.Fracionado, 'N')) AS fracionado, "
    "CASE WHEN EXISTS (SELECT 1 FROM TMRDPizzaTamanho t WHERE t.IdProduto = p2.IdProduto) THEN 'S' ELSE 'N' END "
    "AS eh_pizza, "
    "COALESCE((SELECT FIRST 1 '/produtos/' || f.IdProduto || '/imagem?v=' || COALESCE(OCTET_LENGTH(f.Foto), 0) "
    "FROM TFotos f WHERE f.Empresa = :empresa AND f.IdProduto = p2.IdProduto ORDER BY f.ImgPrincipal DESC), '') "
    "AS imagem "
    "FROM EstProdutos p1 LEFT JOIN TEstProduto p2 ON p2.IdProduto = p1.Id ";

constexpr char kListasComplementos[] =
    "SELECT p.IdsComplementos AS produto, g.IdsComplementos AS subgrupo, c.IdsComplementos AS classe "
    "FROM TEstProduto p LEFT JOIN TEstSubGrupo g ON (p.IdSubGrupo = g.IdSubGrupo) "
    "LEFT JOIN TEstClasse c ON (p.IdClasse = c.IdClasse) WHERE p.IdProduto = :id";

constexpr char kSabores[] =
    "SELECT s.IdSabor AS id_sabor, s.Descricao, COALESCE(s.ValorAdicional, 0) AS valor FROM TEstSabor s "
    "LEFT JOIN TEstProdutoSabor p USING (IdSabor) WHERE p.IdProduto = :id ORDER BY s.Descricao";

constexpr char kSubGrupoDoProduto[] = "SELECT IdSubGrupo FROM TEstProduto WHERE IdProduto = :id";

zyl::Variant Id(int64_t id) {
  return zyl::Variant(static_cast<long long>(id));
}

void ResponderLinhas(TResponse& response, zyl::IQuery& query) {
  TJsonValue linhas = TJsonValue::array();
  RowsToArray(query, linhas);
  WriteJson(response, linhas);
}

// {"id", "descricao", "preco"} per crust or edge of the category, in its order.
template <class Lista>
TJsonValue Adicionais(const Lista* lista, const char* chaveId) {
  TJsonValue itens = TJsonValue::array();
  if (!lista) return itens;
  for (const auto& item : *lista) {
    TJsonValue objeto = TJsonValue::object();
    objeto[chaveId] = item.Id;
    objeto["descricao"] = item.Descricao;
    objeto["preco"] = item.Preco.ToDouble();
    itens.push_back(std::move(objeto));
  }
  return itens;
}

}  // namespace

std::vector<int> MesclarIdsComplementos(std::initializer_list<std::string_view> listas) {
  std::vector<int> ids;
  std::set<int> vistos;
  for (std::string_view lista : listas)
    for (int id : zyl::SplitInts(lista, ','))
      if (vistos.insert(id).second) ids.push_back(id);
  return ids;
}

void ResponderGrupos(TResponse& response, int64_t idGrupoPai) {
  zyl::IQueryPtr query = zyl::NewQuery();
  if (idGrupoPai != 0)
    zyl::AbrirComValores(*query, std::string(kGrupos) + kGruposDoPai, {{"pai", Id(idGrupoPai)}});
  else
    zyl::AbrirComValores(*query, std::string(kGrupos) + kGruposDoTopo, {});
  ResponderLinhas(response, *query);
}

std::string SqlProdutos(int64_t idProduto, int64_t idGrupo) {
  std::string sql = kProdutos;
  if (idProduto > 0)
    sql += "WHERE p2.IdProduto = :id ";
  else if (idGrupo > 0)
    sql += "WHERE p1.IdGrupo = :id ";
  return sql + "ORDER BY p2.Descricao";
}

std::string TextoProdutos(int64_t idProduto, int64_t idGrupo) {
  zyl::TValoresSql valores{{"empresa", zyl::Variant(Configuracao().idEmpresa())}};
  if (idProduto > 0 || idGrupo > 0) valores.emplace_back("id", Id(idProduto > 0 ? idProduto : idGrupo));
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, SqlProdutos(idProduto, idGrupo), valores);
  TJsonValue linhas = TJsonValue::array();
  RowsToArray(*query, linhas);
  return zyl::JsonToText(linhas);
}

void ResponderProdutos(TResponse& response, int64_t idProduto, int64_t idGrupo) {
  response.SetContentType("application/json");
  TCacheCardapio* cache = CacheCardapio();
  if (!cache || idProduto > 0 || idGrupo > 0) {
    response.AddBodyLine(TextoProdutos(idProduto, idGrupo));
    return;
  }
  // The whole menu: the largest answer, and the same for every waiter of the company.
  const auto texto = cache->Obter("produtos/" + std::to_string(Configuracao().idEmpresa()),
                                  [] { return TextoProdutos(0, 0); });
  response.AddBodyLine(*texto);
}

void ResponderComplementos(TResponse& response, int64_t idProduto) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kListasComplementos, {{"id", Id(idProduto)}});
  std::vector<int> ids;
  if (!query->Eof()) {
    ids = MesclarIdsComplementos({query->FieldByName("produto").AsString(), query->FieldByName("subgrupo").AsString(),
                                  query->FieldByName("classe").AsString()});
  }
  TJsonValue linhas = TJsonValue::array();
  if (!ids.empty()) {
    std::string marcas;
    zyl::TValoresSql valores;
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string nome = "c" + std::to_string(i);
      marcas += (i ? ", :" : ":") + nome;
      valores.emplace_back(nome, zyl::Variant(ids[i]));
    }
    zyl::AbrirComValores(*query,
                         "SELECT IdComplemento AS id_complemento, Descricao, Valor FROM TMrdComplemento "
                         "WHERE IdComplemento IN (" +
                             marcas + ")",
                         valores);
    TJsonValue lidas = TJsonValue::array();
    RowsToArray(*query, lidas);
    // In the order of the lists: the product's own first.
    std::map<int64_t, TJsonValue*> porId;
    for (TJsonValue& linha : lidas) porId[linha["id_complemento"].get<int64_t>()] = &linha;
    for (int id : ids)
      if (auto it = porId.find(id); it != porId.end()) linhas.push_back(std::move(*it->second));
  }
  WriteJson(response, linhas);
}

void ResponderSabores(TResponse& response, int64_t idProduto) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSabores, {{"id", Id(idProduto)}});
  ResponderLinhas(response, *query);
}

void ResponderImagem(TResponse& response, int64_t idProduto) {
  auto fotos = zyl::NewRecord<vexa::TFotos>("IdProduto", [idProduto] { return idProduto; });
  fotos->Carregar();
  if (fotos->Quantidade() == 0 || fotos->GetFoto(0).str().size() < 2) {
    response.AnswerText(404, "Produto sem imagem");
    return;
  }
  std::stringstream& foto = fotos->GetFoto(0);
  const std::string tipo = vexa::TipoImagemParaMime(vexa::DetectarTipoImagem(foto));
  response.SetContentType(tipo);
  response.SetContentStream(std::make_unique<std::stringstream>(foto.str()));
}

void ResponderPizza(TResponse& response, int64_t idProduto) {
  const std::unique_ptr<TTamanhoPizza> tamanho = TTamanhoPizza::BuscarPorProduto(idProduto);
  if (!tamanho) {
    response.AnswerText(404, "Produto nao possui tamanho de pizza configurado");
    return;
  }
  std::unique_ptr<TCategoriaPizza> categoria;
  {
    zyl::IQueryPtr query = zyl::NewQuery();
    zyl::AbrirComValores(*query, kSubGrupoDoProduto, {{"id", Id(idProduto)}});
    if (!query->Eof()) categoria = TCategoriaPizza::BuscarPorId(query->FieldByName("IdSubGrupo").AsInteger());
  }
  const std::unique_ptr<TSaboresPizza> sabores = TSaboresPizza::PorTamanhoProduto(idProduto);

  TJsonValue resposta = TJsonValue::object();
  TJsonValue& dadosTamanho = resposta["tamanho"] = TJsonValue::object();
  dadosTamanho["id_tamanho"] = tamanho->IdTamanho;
  dadosTamanho["descricao"] = tamanho->Descricao;
  dadosTamanho["limite_sabores"] = tamanho->QtdeSabores;
  dadosTamanho["qtde_pedacos"] = tamanho->QtdePedacos;
  resposta["massas"] = Adicionais(categoria ? &categoria->Massas() : nullptr, "id_massa");
  resposta["bordas"] = Adicionais(categoria ? &categoria->Bordas() : nullptr, "id_borda");
  TJsonValue& listaSabores = resposta["sabores"] = TJsonValue::array();
  for (const TSaborPizza& sabor : *sabores) {
    if (sabor.Precos.empty()) continue;
    const TTamanhoPrecificado& preco = *sabor.Precos.front();
    TJsonValue objeto = TJsonValue::object();
    objeto["id_sabor"] = sabor.IdSabor;
    objeto["id_produto_sabor"] = preco.IdProduto;
    objeto["descricao"] = sabor.Descricao;
    objeto["preco"] = preco.Preco();
    listaSabores.push_back(std::move(objeto));
  }
  WriteJson(response, resposta);
}

}  // namespace mardo
