#pragma once

// The grid of a principal product (clothing by size and colour): its variations are products of their own,
// each described by one value of each grid attribute and linked to the principal by TEstProdutoGrade rows.
// Saving an edited grid creates, renames, re-prices and deactivates variation products and distributes the
// stock entered for the variations through inventories (the stock moves from the principal to them).
//
// The save runs in the caller's transaction, or in one of its own when none is active: then a failure
// leaves nothing behind.

#include "catalog/products/ServicosProduto.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vexa {

class TProduto;

// A stock quantity of a variation for one warehouse.
struct TDistribuicaoGrade {
  int32_t IdAlmox = 0;
  double Qtde = 0;
};

// One variation of the grid.
struct RItemGrade {
  int32_t IdProdutoGrade = 0;  // first TEstProdutoGrade row of the variation
  int32_t IdProdutoPrincipal = 0;
  int32_t IdProdutoVariacao = 0;  // 0: still to be created
  int32_t IdAtributo1 = 0;
  int32_t IdAtributoValor1 = 0;
  std::string DescricaoValor1;
  int32_t IdAtributo2 = 0;
  int32_t IdAtributoValor2 = 0;
  std::string DescricaoValor2;
  // Every attribute, value id and value description, in the same order.
  std::vector<int32_t> Atributos;
  std::vector<int32_t> Valores;
  std::vector<std::string> Descricoes;
  std::string CodigoBarra;
  double PrecoVenda = 0;  // 0: the principal's retail price
  bool Inativo = false;
  double QtdeDistribuir = 0;  // for warehouse 1
  std::vector<TDistribuicaoGrade> Distribuicao;

  // Appends the attribute with its value; the first two also fill the fixed pairs.
  void AdicionarValor(int32_t idAtributo, int32_t idAtributoValor, const std::string& descricao);
};

class TGradeProduto : public zyl::TActiveRecord, public IGradeProduto {
public:
  using TActiveRecord::TActiveRecord;

  std::vector<RItemGrade> Itens;
  std::vector<int32_t> Removidos;  // variations to deactivate at the next save

  int Quantidade() const override { return static_cast<int>(Itens.size()); }
  // The principal's variations in id order, with their values in attribute order.
  void Carregar(int32_t idProdutoPrincipal) override;
  // See the file's note; every variation product saved or created publishes its event.
  void Salvar(TProduto& principal) override;

  // The key of a variation: each description trimmed and upper-cased, sorted, each followed by "|".
  static std::string ChaveValores(const std::vector<std::string>& descricoes);
  // The item's quantity for the warehouse, 0 without an entry.
  static double QtdeDistribuicao(const RItemGrade& item, int32_t idAlmox);
  // Replaces or appends the warehouse's entry; warehouse 1 also sets QtdeDistribuir.
  static void DefinirDistribuicao(RItemGrade& item, int32_t idAlmox, double qtde);

  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoGrade"; }

private:
  void Gravar(TProduto& principal);
  // Key -> the principal's existing variations with those values.
  std::map<std::string, std::vector<int32_t>> VariacoesPorChave(int32_t idPrincipal);
  void Desativar(int32_t idProduto);
  int32_t BuscarVariacao(int32_t idPrincipal, const std::vector<std::string>& descricoes);
  void AtualizarVariacao(int32_t idProduto, const std::string& descricao, const std::string& codBarras, double preco);
  int32_t CriarVariacao(TProduto& principal, const std::string& descricao, const std::string& codBarras, double preco);
  void GravarLigacoes(RItemGrade& item);
  void DistribuirEstoque(int32_t idPrincipal);
  double SaldoDisponivel(int32_t idPrincipal, int32_t idProduto, int32_t idAlmox);

  int32_t idProdutoPrincipal_ = 0;
  std::set<int32_t> tratados_;  // variations written by the save under way
};

}  // namespace vexa
