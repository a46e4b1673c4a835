#pragma once

// A rental contract (TLocLocacao) rents fixed assets, vehicles above all, for a period. The number of days
// decides the period kind, each asset's price for that kind and the billing kind decide its daily rate.
// Every save rewrites the header and replaces the items; cancelling only marks the contract (Situacao 2).
// Other programs hear of both through "EVT_LOCACAO_ATUALIZADA". A contract saved with an order id records
// which order holds it (TVdaPedidoLocacaoItem), so the order finds it again by CarregarDoPedido.

#include "catalog/assets/Patrimonio.h"
#include "catalog/assets/PrecoLocacao.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// Billing kinds (TipoFaturamento).
inline constexpr int kFaturamentoAntecipado = 1;
inline constexpr int kFaturamentoDevolucao = 2;
inline constexpr int kFaturamentoProRata = 3;

// The daily rate of an asset: the first price of the period kind in the list, by billing kind (1 Antecipado,
// 2 Devolucao, 3 ProRata), divided by the period's days. Any other billing kind, or no price of that period,
// gives 0.
zyl::Currency PrecoDiaria(const TPrecosLocacao& precos, int periodo, int tipoFaturamento);

// What the contract notes of a rented vehicle; columns of the item's row.
class TDetalheVeiculo {
public:
  bool CobreVidros = false;
  bool EhSegurado = false;
  bool TemCarroReserva = false;
  bool CobreLucroCessante = false;
  zyl::Currency ValorTaxaReembolso;
  zyl::Currency ValorFranquia;
  zyl::Currency ValorParabrisa;
  int32_t KMMensal = 0;
  int32_t KMEntrega = 0;
  int32_t KMRevisao = 0;
  zyl::TDateTime dtDevolucao;
  zyl::TDateTime dtEntrega;

  void LoadFromDataSet(zyl::IDataSet& dataSet);
  // Sets the columns on the item's statement.
  void Gravar(zyl::IQueryBuilder& builder) const;
};

class TItemLocacao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Item = 0;  // position in the contract, from 1
  int32_t IdLocacao = 0;
  int32_t IdCentroCusto = 0;  // the rented asset's IdPatrimonio
  int32_t QtdeLocada = 1;
  int32_t QtdeEntregue = 0;   // read only
  int32_t QtdeDevolvida = 0;  // read only
  double QtdeDiarias = 0;
  zyl::Currency ValorDiaria;
  zyl::Currency TotalBruto;
  zyl::Currency Desconto;
  zyl::Currency TotalLiquido;
  std::string Informacoes;
  // Set by the caller: the item is neither totalled nor saved.
  bool MarcadoParaRemocao = false;
  TDetalheVeiculo DetalheVeiculo;

  // The rented asset, loaded again when IdCentroCusto changed.
  TPatrimonio& GetPatrimonio();
  // Every column, the vehicle's included.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Always inserts the row of the current company; the vehicle columns only for an asset of type 1.
  bool Save() override;
  // TotalBruto = QtdeDiarias × ValorDiaria × QtdeLocada; TotalLiquido = TotalBruto − Desconto.
  void Recalcular();
  // The asset's description; for a vehicle, one "label: value" line (CR LF between) for each of maker,
  // model, plate, model/fabrication years, colour and last odometer reading that is not blank.
  virtual std::string Descricao();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TLocLocacaoItem"; }
  const zyl::TRecordFields& FieldTable() const override;

private:
  std::unique_ptr<TPatrimonio> patrimonio_;
};

class TItensLocacao : public zyl::TActiveCollectionOf<TItemLocacao> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;
};

class TLocacao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  static constexpr int kSituacaoCancelada = 2;
  static constexpr const char* kEventoAtualizada = "EVT_LOCACAO_ATUALIZADA";

  int32_t IdLocacao = 0;
  int32_t IdPedido = 0;  // the order that holds the contract; set by the order
  int32_t IdLocatario = 0;
  int32_t IdCondutor = 0;
  zyl::TDateTime dt_Inicio;
  zyl::TDateTime dt_Termino;
  zyl::TDateTime dt_UltFaturamento;  // read only
  zyl::Currency ValorDiaria;
  zyl::Currency TotalBruto;
  zyl::Currency DespesaLevar;
  zyl::Currency DespesaBuscar;
  zyl::Currency Acessorios;
  zyl::Currency ValorAdicional;
  zyl::Currency Desconto;
  zyl::Currency TotalLiquido;
  int32_t Dia_Do_Pgto = 0;
  int32_t TipoLocacao = 0;
  int32_t TipoFaturamento = kFaturamentoAntecipado;
  int32_t Situacao = 0;
  int32_t IdUsuario = 0;  // written at insertion

  // The contract of the current company with that id. Without one the contract is a new, empty one.
  void Load(int64_t id) override;
  // The contract that the order holds in the current company; without one a new, empty contract of that
  // order.
  void CarregarDoPedido(int32_t idPedido);
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New or loaded: the items of a loaded contract deleted, the header written (a new contract takes the
  // company's next id, retried when another program took it meanwhile), the items not marked for removal
  // numbered again from 1 and inserted, and with an order id the order's link rows replaced. Marked for
  // deletion: Cancelar. Then "EVT_LOCACAO_ATUALIZADA" is posted in the caller's transaction.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TLocLocacao"; }
  const zyl::TRecordFields& FieldTable() const override;

  // The items, read on first use.
  TItensLocacao& GetItens();
  // Appends the item as the last one (Item = count + 1).
  void AdicionarItem(std::unique_ptr<TItemLocacao> item);
  TItemLocacao& GetItem(int index);

  // The whole days of |(dt_Termino + 1) − dt_Inicio|.
  int QtdeDiarias() const;
  // By the days: below 3 → 0; 3 to 6 → 1; 7 to 9 → 2; 10 to 14 → 3; 15 to 29 → 4; 30 or more → 5.
  int PeriodoLocacao() const;
  // Each item takes the contract's days and its asset's daily rate for the period and billing kinds, and
  // is recalculated; then Totalizar.
  virtual void Recalcular();
  // TotalBruto and Desconto summed over the items not marked for removal; ValorDiaria = TotalBruto / days;
  // TotalLiquido = TotalBruto + the expenses, accessories and additional amount − Desconto.
  void Totalizar();

protected:
  // One item per row of the contract, in item order, appended with AdicionarItem.
  virtual void CarregarItens();

private:
  // Every field back to a new contract's, the items released.
  void Limpar();
  void ExcluirItens();
  void GravarCabecalho();
  void GravarItens();
  void GravarVinculoPedido();
  void Cancelar();

  std::unique_ptr<TItensLocacao> itens_;
};

}  // namespace vexa
