/*
 * Loads and saves the grid of a principal product: its variations, each a TEstProduto row linked
 * through TEstProdutoGrade to one attribute value per attribute. Carregar groups the link rows
 * into one RItemGrade per variation. Salvar runs Gravar in a transaction. Gravar matches each item
 * to an existing variation by a key built from its value descriptions, then updates, creates or
 * deactivates product rows and rewrites the links. Last, it posts inventory movements that move
 * stock from the principal to the variations per warehouse. tratados_ holds the ids written during
 * the current save, so later steps do not deactivate them.
 */
#include "catalog/products/GradeProduto.h"

#include "catalog/products/Produto.h"
#include "catalog/stock/Inventario.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// Ordered by variation, then by attribute, so the rows of one variation are adjacent; Carregar
// depends on that.
constexpr char kSelectGrade[] =
    "SELECT g.IdProdutoGrade, g.IdProdutoPrincipal, g.IdProdutoVariacao, g.IdAtributo, g.IdAtributoValor, "
    "v.Descricao AS DescricaoValor, p.CodBarras AS CodigoBarra, p.PrecoVenda, p.Ativo FROM TEstProdutoGrade g "
    "JOIN TEstAtributoGradeValor v ON v.IdAtributoValor = g.IdAtributoValor "
    "JOIN TEstProduto p ON p.IdProduto = g.IdProdutoVariacao WHERE g.IdProdutoPrincipal = :IdProdutoPrincipal "
    "ORDER BY g.IdProdutoVariacao, g.IdAtributo";
// The same ordering lets VariacoesPorChave group descriptions per variation in a single pass.
constexpr char kSelectValoresExistentes[] =
    "SELECT g.IdProdutoVariacao, v.Descricao AS DescricaoValor FROM TEstProdutoGrade g "
    "JOIN TEstAtributoGradeValor v ON v.IdAtributoValor = g.IdAtributoValor "
    "WHERE g.IdProdutoPrincipal = :IdProdutoPrincipal ORDER BY g.IdProdutoVariacao";
constexpr char kDesativar[] = "UPDATE TEstProduto SET Ativo = 'N' WHERE IdProduto = :IdProduto";
// One description fills two columns and one price fills three; the row is reactivated in the same
// step.
constexpr char kAtualizarVariacao[] =
    "UPDATE TEstProduto SET Descricao = :Descricao, DescComum = :Descricao, CodBarras = :CodBarras, "
    "PrecoVenda = :Preco, PrecoPrazo = :Preco, VarejoPreco = :Preco, Ativo = 'S' WHERE IdProduto = :IdProduto";
constexpr char kLigarAoPrincipal[] =
    "UPDATE TEstProduto SET IdProdutoPrincipal = :IdProdutoPrincipal WHERE IdProduto = :IdProduto";
constexpr char kExcluirLigacoes[] = "DELETE FROM TEstProdutoGrade WHERE IdProdutoVariacao = :IdProdutoVariacao";
constexpr char kInserirLigacao[] =
    "INSERT INTO TEstProdutoGrade (IdProdutoGrade, IdProdutoPrincipal, IdProdutoVariacao, IdAtributo, "
    "IdAtributoValor) VALUES (:IdProdutoGrade, :IdProdutoPrincipal, :IdProdutoVariacao, :IdAtributo, "
    ":IdAtributoValor)";
// A missing stock row is read by SaldoDisponivel as 0.
constexpr char kSaldoDisponivel[] =
    "SELECT COALESCE(EstDisponivel, 0) AS EstDisponivel FROM TEstProdutoEstoque WHERE Empresa = :Empresa "
    "AND IdProdutoPrincipal = :IdProdutoPrincipal AND IdProduto = :IdProduto AND IdAlmox = :IdAlmox";

// Written as the inventory's Obs, so distribution movements can be told apart.
constexpr char kObsDistribuicao[] = "DISTRIBUICAO_GRADE";
// Quantities within 0.001 of zero count as zero throughout the distribution.
constexpr double kQtdeMinima = 0.001;

bool DistribuiAlgo(const RItemGrade& item) {
  return !item.Distribuicao.empty() || std::fabs(item.QtdeDistribuir) > kQtdeMinima;
}

}  // namespace

// Only the first two attributes also fill the numbered fields; a third onward goes only to the
// vectors.
void RItemGrade::AdicionarValor(int32_t idAtributo, int32_t idAtributoValor, const std::string& descricao) {
  if (Atributos.empty()) {
    IdAtributo1 = idAtributo;
    IdAtributoValor1 = idAtributoValor;
    DescricaoValor1 = descricao;
  } else if (Atributos.size() == 1) {
    IdAtributo2 = idAtributo;
    IdAtributoValor2 = idAtributoValor;
    DescricaoValor2 = descricao;
  }
  Atributos.push_back(idAtributo);
  Valores.push_back(idAtributoValor);
  Descricoes.push_back(descricao);
}

// ---- reading ---------------------------------------------------------------------------------------------

void TGradeProduto::Carregar(int32_t idProdutoPrincipal) {
  // A new item starts whenever the variation changes. Its header fields, including IdProdutoGrade,
  // come from that variation's first row.
  idProdutoPrincipal_ = idProdutoPrincipal;
  Itens.clear();
  Removidos.clear();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectGrade, {{"IdProdutoPrincipal", zyl::Variant(idProdutoPrincipal)}});
  for (; !query.Eof(); query.Next()) {
    const int32_t variacao = query.FieldByName("IdProdutoVariacao").AsInteger();
    if (Itens.empty() || Itens.back().IdProdutoVariacao != variacao) {
      RItemGrade& item = Itens.emplace_back();
      item.IdProdutoGrade = query.FieldByName("IdProdutoGrade").AsInteger();
      item.IdProdutoPrincipal = query.FieldByName("IdProdutoPrincipal").AsInteger();
      item.IdProdutoVariacao = variacao;
      item.CodigoBarra = query.FieldByName("CodigoBarra").AsString();
      item.PrecoVenda = query.FieldByName("PrecoVenda").AsFloat();
      item.Inativo = zyl::Trim(query.FieldByName("Ativo").AsString()) == "N";
    }
    Itens.back().AdicionarValor(query.FieldByName("IdAtributo").AsInteger(),
                                query.FieldByName("IdAtributoValor").AsInteger(),
                                query.FieldByName("DescricaoValor").AsString());
  }
  Loaded = true;
}

// Example: {" azul", "P"} gives "AZUL|P|". The order and case of the values do not matter, and an
// empty list gives "".
std::string TGradeProduto::ChaveValores(const std::vector<std::string>& descricoes) {
  std::vector<std::string> partes;
  partes.reserve(descricoes.size());
  for (const std::string& descricao : descricoes) partes.push_back(zyl::UpperCase(zyl::Trim(descricao)));
  std::sort(partes.begin(), partes.end());
  std::string chave;
  for (const std::string& parte : partes) chave += parte + "|";
  return chave;
}

// Returns 0 for a warehouse with no entry.
double TGradeProduto::QtdeDistribuicao(const RItemGrade& item, int32_t idAlmox) {
  for (const TDistribuicaoGrade& entrada : item.Distribuicao)
    if (entrada.IdAlmox == idAlmox) return entrada.Qtde;
  return 0;
}

// Warehouse 1 is mirrored in QtdeDistribuir, the same field DistribuirEstoque turns into a
// warehouse 1 entry.
void TGradeProduto::DefinirDistribuicao(RItemGrade& item, int32_t idAlmox, double qtde) {
  auto entrada = std::find_if(item.Distribuicao.begin(), item.Distribuicao.end(),
                              [idAlmox](const TDistribuicaoGrade& e) { return e.IdAlmox == idAlmox; });
  if (entrada != item.Distribuicao.end())
    entrada->Qtde = qtde;
  else
    item.Distribuicao.push_back({idAlmox, qtde});
  if (idAlmox == 1) item.QtdeDistribuir = qtde;
}

zyl::TPrimaryKey TGradeProduto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdProdutoPrincipal", idProdutoPrincipal_});
}

// ---- saving ----------------------------------------------------------------------------------------------

void TGradeProduto::Salvar(TProduto& principal) {
  // The whole save, including new variations and inventory movements, runs inside one
  // RunInTransaction call.
  zyl::RunInTransaction([&] { Gravar(principal); });
}

// Several ids under one key mean duplicate variations. They stay in id order, and Gravar keeps the
// first.
std::map<std::string, std::vector<int32_t>> TGradeProduto::VariacoesPorChave(int32_t idPrincipal) {
  std::vector<std::pair<int32_t, std::vector<std::string>>> variacoes;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectValoresExistentes, {{"IdProdutoPrincipal", zyl::Variant(idPrincipal)}});
  for (; !query.Eof(); query.Next()) {
    const int32_t variacao = query.FieldByName("IdProdutoVariacao").AsInteger();
    if (variacoes.empty() || variacoes.back().first != variacao)
      variacoes.emplace_back(variacao, std::vector<std::string>{});
    variacoes.back().second.push_back(query.FieldByName("DescricaoValor").AsString());
  }
  std::map<std::string, std::vector<int32_t>> porChave;
  for (const auto& [variacao, descricoes] : variacoes) porChave[ChaveValores(descricoes)].push_back(variacao);
  return porChave;
}

// Ids of 0 or less belong to variations never written and are ignored.
void TGradeProduto::Desativar(int32_t idProduto) {
  // A variation this save wrote stays active, whatever else shares its values.
  if (idProduto <= 0 || tratados_.count(idProduto)) return;
  zyl::ExecutarComValores(GetQuery(), kDesativar, {{"IdProduto", zyl::Variant(idProduto)}});
}

// Example with {AZUL, P}: a variation linked to AZUL and P has a count of 2 and a matching sum of
// 2, so it is found. One that also has a third value has a count of 3 and is not. The lowest id
// wins, and the values travel as parameters Valor0, Valor1 and so on.
int32_t TGradeProduto::BuscarVariacao(int32_t idPrincipal, const std::vector<std::string>& descricoes) {
  if (descricoes.empty()) return 0;
  const std::string quantidade = std::to_string(descricoes.size());
  zyl::TValoresSql valores{{"IdProdutoPrincipal", zyl::Variant(idPrincipal)}};
  std::string condicoes;
  for (size_t i = 0; i < descricoes.size(); ++i) {
    const std::string valor = zyl::UpperCase(zyl::Trim(descricoes[i]));
    // A value longer than the column matches no row, and the engine refuses to compare it.
    if (!zyl::FitsColumn(Connection(), "TEstAtributoGradeValor", "Descricao", valor)) return 0;
    const std::string nome = "Valor" + std::to_string(i);
    condicoes += (i == 0 ? "" : " OR ") + std::string("UPPER(TRIM(v.Descricao)) = :") + nome;
    valores.emplace_back(nome, zyl::Variant(valor));
  }
  const std::string sql =
      "SELECT g.IdProdutoVariacao FROM TEstProdutoGrade g JOIN TEstAtributoGradeValor v ON v.IdAtributoValor = "
      "g.IdAtributoValor WHERE g.IdProdutoPrincipal = :IdProdutoPrincipal GROUP BY g.IdProdutoVariacao HAVING "
      "COUNT(*) = " +
      quantidade + " AND SUM(CASE WHEN " + condicoes + " THEN 1 ELSE 0 END) = " + quantidade +
      " ORDER BY g.IdProdutoVariacao";
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, sql, valores);
  return query.Eof() ? 0 : query.FieldByName("IdProdutoVariacao").AsInteger();
}

void TGradeProduto::AtualizarVariacao(int32_t idProduto, const std::string& descricao, const std::string& codBarras,
                                      double preco) {
  zyl::ExecutarComValores(
      GetQuery(), kAtualizarVariacao,
      {{"Descricao", zyl::Variant(zyl::CortadoParaColuna(Connection(), "TEstProduto", "Descricao", descricao))},
       {"CodBarras", zyl::TextoOuNulo(codBarras)},
       {"Preco", zyl::Variant(preco)},
       {"IdProduto", zyl::Variant(idProduto)}});
}

// The first packaging is copied out before Embalagens().Clear, because Primeira() returns a
// reference into the list being cleared.
int32_t TGradeProduto::CriarVariacao(TProduto& principal, const std::string& descricao, const std::string& codBarras,
                                     double preco) {
  std::unique_ptr<TProduto> variacao = zyl::NewRecord<TProduto>();
  variacao->Assign(principal);
  // Only the first packaging, as a new row; the product has no stock of its own yet.
  auto embalagem = std::make_unique<TEmbalagem>(variacao->Embalagens().Primeira());
  embalagem->IdProduto = 0;
  embalagem->Sequencia = 0;
  embalagem->Principal = false;
  embalagem->Excluido = false;
  embalagem->PrecoVenda = 0;
  embalagem->PrecoVendaAnterior = 0;
  variacao->Embalagens().Clear();
  variacao->State = zyl::TActiveRecord::StateNew;
  variacao->IdProduto = 0;
  variacao->SetIdProdutoPrincipal(principal.IdProduto);
  variacao->Embalagens().Adicionar(std::move(embalagem));
  variacao->DescComum = zyl::CortadoParaColuna(Connection(), "TEstProduto", "DescComum", descricao);
  variacao->SetCodBarras(codBarras);
  variacao->SetPrecoVarejo(preco);
  variacao->IdGradeModelo = 0;
  variacao->EstoqueInicial = 0;
  variacao->Estoque().Limpar();
  // Save gives the variation its id, which the following UPDATE then links to the principal.
  variacao->Save();
  zyl::ExecutarComValores(
      GetQuery(), kLigarAoPrincipal,
      {{"IdProdutoPrincipal", zyl::Variant(principal.IdProduto)}, {"IdProduto", zyl::Variant(variacao->IdProduto)}});
  return variacao->IdProduto;
}

// All of the variation's links are replaced. Attributes of 0 or less are skipped, and
// IdProdutoGrade ends as the id of the first link inserted.
void TGradeProduto::GravarLigacoes(RItemGrade& item) {
  zyl::IQuery& query = GetQuery();
  zyl::ExecutarComValores(query, kExcluirLigacoes, {{"IdProdutoVariacao", zyl::Variant(item.IdProdutoVariacao)}});
  item.IdProdutoGrade = 0;
  for (size_t i = 0; i < item.Atributos.size(); ++i) {
    if (item.Atributos[i] <= 0) continue;
    const int32_t valor = i < item.Valores.size() ? item.Valores[i] : 0;
    const auto id = static_cast<int32_t>(zyl::InserirComProximoId(
        [this] { return NextId(TableName(), "IdProdutoGrade"); },
        [&](int64_t novo) {
          zyl::ExecutarComValores(query, kInserirLigacao,
                                  {{"IdProdutoGrade", zyl::Variant(static_cast<long long>(novo))},
                                   {"IdProdutoPrincipal", zyl::Variant(item.IdProdutoPrincipal)},
                                   {"IdProdutoVariacao", zyl::Variant(item.IdProdutoVariacao)},
                                   {"IdAtributo", zyl::Variant(item.Atributos[i])},
                                   {"IdAtributoValor", zyl::ReferenciaOuNulo(valor)}});
        }));
    if (item.IdProdutoGrade == 0) item.IdProdutoGrade = id;
  }
}

void TGradeProduto::Gravar(TProduto& principal) {
  const int32_t idPrincipal = principal.IdProduto;
  idProdutoPrincipal_ = idPrincipal;
  tratados_.clear();
  // Taken before any change, so deactivations below do not alter which variations can be matched.
  std::map<std::string, std::vector<int32_t>> porChave = VariacoesPorChave(idPrincipal);

  for (int32_t id : Removidos) Desativar(id);
  Removidos.clear();

  // Keys already written in this save; a later item with the same key is a duplicate.
  std::set<std::string> chavesTratadas;
  for (RItemGrade& item : Itens) {
    if (item.Inativo) {
      Desativar(item.IdProdutoVariacao);
      continue;
    }
    const std::string chave = ChaveValores(item.Descricoes);
    // An item without values is skipped entirely: nothing is written and nothing is deactivated.
    if (chave.empty()) continue;
    if (!chavesTratadas.insert(chave).second) {
      // The same values twice: the second is a duplicate and goes.
      Desativar(item.IdProdutoVariacao);
      item.Inativo = true;
      continue;
    }
    // Example: DescComum "CAMISA" with values {AZUL, P} gives "CAMISA - AZUL - P".
    const std::string descricao = principal.DescComum + " - " + zyl::Join(item.Descricoes, " - ");
    const double preco = item.PrecoVenda != 0 ? item.PrecoVenda : principal.GetPreco();
    item.IdProdutoPrincipal = idPrincipal;

    int32_t id = 0;
    // Erasing the entry means that whatever remains in porChave after the loop is unclaimed by any
    // item and gets deactivated.
    if (auto entrada = porChave.find(chave); entrada != porChave.end()) {
      std::vector<int32_t> ids = entrada->second;
      porChave.erase(entrada);
      id = ids.front();
      for (size_t i = 1; i < ids.size(); ++i) Desativar(ids[i]);
    } else if (item.IdProdutoVariacao > 0) {
      id = item.IdProdutoVariacao;
    } else {
      id = BuscarVariacao(idPrincipal, item.Descricoes);
    }
    if (id > 0)
      AtualizarVariacao(id, descricao, item.CodigoBarra, preco);
    else
      id = CriarVariacao(principal, descricao, item.CodigoBarra, preco);

    item.PrecoVenda = preco;
    item.IdProdutoVariacao = id;
    // Example: an item that keeps its own id under a new key leaves that id under its old key in
    // porChave. The final loop then skips it, because it is in tratados_.
    tratados_.insert(id);
    GravarLigacoes(item);
  }
  for (const auto& entrada : porChave)
    for (int32_t id : entrada.second) Desativar(id);

  // Runs last, after every active item has a variation id.
  DistribuirEstoque(idPrincipal);
}

// ---- stock distribution ----------------------------------------------------------------------------------

double TGradeProduto::SaldoDisponivel(int32_t idPrincipal, int32_t idProduto, int32_t idAlmox) {
  // 0 when the variation has no stock row in the warehouse for the session's company.
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSaldoDisponivel,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdProdutoPrincipal", zyl::Variant(idPrincipal)},
                        {"IdProduto", zyl::Variant(idProduto)},
                        {"IdAlmox", zyl::Variant(idAlmox)}});
  return query.Eof() ? 0 : query.FieldByName("EstDisponivel").AsFloat();
}

void TGradeProduto::DistribuirEstoque(int32_t idPrincipal) {
  // Only active items that reached a variation row take part.
  auto distribuida = [](const RItemGrade& item) { return !item.Inativo && item.IdProdutoVariacao > 0; };
  if (std::none_of(Itens.begin(), Itens.end(),
                   [](const RItemGrade& item) { return !item.Inativo && DistribuiAlgo(item); }))
    return;

  std::vector<int32_t> almoxarifados;
  for (RItemGrade& item : Itens) {
    if (!distribuida(item)) continue;
    // A bare QtdeDistribuir becomes a warehouse 1 entry; this changes the item itself.
    if (item.Distribuicao.empty() && std::fabs(item.QtdeDistribuir) > kQtdeMinima)
      item.Distribuicao.push_back({1, item.QtdeDistribuir});
    // Distinct warehouses with positive ids, in first-seen order; each gets its own inventory.
    for (const TDistribuicaoGrade& entrada : item.Distribuicao)
      if (entrada.IdAlmox > 0 &&
          std::find(almoxarifados.begin(), almoxarifados.end(), entrada.IdAlmox) == almoxarifados.end())
        almoxarifados.push_back(entrada.IdAlmox);
  }

  for (int32_t almox : almoxarifados) {
    std::unique_ptr<TInventario> inventario = TInventario::Create(almox, TTipoMovimentoProduto::tmInventario);
    inventario->Obs = kObsDistribuicao;
    double soma = 0;
    for (const RItemGrade& item : Itens) {
      if (!distribuida(item)) continue;
      // Example: a target of 10 against 4 available posts +6. With another variation at -2, the
      // principal then gets -4.
      const double diferenca =
          QtdeDistribuicao(item, almox) - SaldoDisponivel(idPrincipal, item.IdProdutoVariacao, almox);
      if (std::fabs(diferenca) < kQtdeMinima) continue;
      TItemInventario& variacao = inventario->Itens().Adicionar();
      variacao.Load(item.IdProdutoVariacao);
      variacao.Qtde = diferenca;
      soma += diferenca;
    }
    // What the variations receive leaves the principal.
    if (std::fabs(soma) >= kQtdeMinima) {
      TItemInventario& principal = inventario->Itens().Adicionar();
      principal.Load(idPrincipal);
      principal.Qtde = -soma;
    }
    // A warehouse where no variation differs saves no inventory.
    if (inventario->Itens().Count() > 0) inventario->Save();
  }
}

}  // namespace vexa
