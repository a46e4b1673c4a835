#pragma once

// The entry operation natures of incoming invoices (TNFNOperacao): what an entry does to stock, accounting
// stock, costs and statistics, and the matrix of entry CST and CFOP per product-group purpose, ICMS group
// kind and interstate purchase (TNFNOperacaoTributacao). The matrix always holds all 330 entries, in a fixed
// order, whether or not each has a stored row. The document model codes an incoming invoice may carry live
// here too.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Entry models 3 to 7 and 9: energy, communication, gas, water and transport services.
constexpr int kQtdeModelosEntrada = 12;
// The model's code ("55" for 8); empty for a number without code (10, or outside 0 to 11).
std::string ModeloParaCodigo(int modelo);
// The number of the code, compared without regard to case; 0 for a code not in the list.
int CodigoParaModelo(const std::string& codigo);
// The service-acquisition models, saved without the situation rules of an invoice.
bool ModeloAquisicaoServico(int modelo);

constexpr int kQtdeFinalidadesEntrada = 11;  // product-group purposes 1 to 11
constexpr int kQtdeTiposICMSEntrada = 15;    // ICMS group kinds 0 to 14
constexpr int kQtdeTributacoesEntrada = kQtdeFinalidadesEntrada * kQtdeTiposICMSEntrada * 2;

// One entry of the matrix.
struct TTributacaoEntrada {
  int32_t IdGrupoTipo = 0;
  int32_t TipoICMS = 0;
  bool Interestadual = false;
  std::string SituacaoTributaria;  // the entry CST
  std::string CFOP;                // the entry CFOP
};

// The matrix of one nature.
class TTributacoesEntrada {
public:
  // Nothing when the matrix already has its entries; else the nature's stored rows laid over the 330
  // entries in their order (purpose, then ICMS kind, then interstate false before true).
  void Carregar(int32_t idOperacao);
  // The entry of the three keys; null outside the matrix (or before Carregar).
  TTributacaoEntrada* Localizar(int32_t idGrupoTipo, int32_t tipoICMS, bool interestadual);
  // Replaces every stored row of the nature by the 330 entries (loaded first when still empty).
  void Gravar(int32_t idOperacao);
  void Limpar() { entradas_.clear(); }
  int Count() const { return static_cast<int>(entradas_.size()); }
  TTributacaoEntrada& Item(int indice) { return entradas_.at(static_cast<size_t>(indice)); }
  const std::vector<TTributacaoEntrada>& Entradas() const { return entradas_; }

private:
  std::vector<TTributacaoEntrada> entradas_;
};

class TNaturezaOperacaoEnt : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdOperacao = 0;
  std::string Descricao;
  bool MovimentaEstoque = true;
  bool MovimentaEstoqueContabil = false;
  bool AtualizaCusto = true;
  bool AtualizaEstatistica = true;
  bool AjustarPisCofinsPeloGrupo = false;

  // Id 0, empty description, the accounting-stock, cost and statistics flags off and the matrix emptied;
  // MovimentaEstoque and AjustarPisCofinsPeloGrupo keep their values.
  void Limpar();
  // Nothing for the id held; else Limpar, and for an id above 0 its row, or ERecordNotFound "Operação de
  // entrada não encontrada !!!".
  void Load(int64_t id) override;
  // New: inserted under MAX + 1 (retried when taken) with the user's name; loaded: updated. Then the whole
  // matrix is written. Marked for deletion: the row and its matrix rows are deleted.
  bool Save() override;
  // The fields and a copy of the matrix.
  void AssignTo(zyl::TActiveRecord& target) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TNFNOperacao"; }
  const zyl::TRecordFields& FieldTable() const override;

  // The matrix, loaded for the nature's id on first use.
  TTributacoesEntrada& Tributacoes();

private:
  void Gravar(zyl::TQueryBuilderKind tipo);

  std::unique_ptr<TTributacoesEntrada> tributacoes_;
};

}  // namespace vexa
