#pragma once

// One line of an order, and at the same time the order's stock movement row for that line
// (TEstProdutoMovimento): its product, prices, discounts and costs, its salespeople, the batches and serial
// numbers it consumes, its agrochemical prescriptions and, for a kit, its component lines. It lives in the
// order's item collection and sees its order only through IPedido; outside a collection it has no order.
// Every change recomputes the line's figures unless it is being updated in bulk.

#include "catalog/products/Custos.h"
#include "catalog/products/InterfacesProduto.h"
#include "catalog/stock/MovimentoLote.h"
#include "catalog/stock/TipoMovimentoProduto.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "orders/items/ComissoesDoItem.h"
#include "orders/items/InterfacesItemPedido.h"
#include "orders/items/ItemPedidoDefensivo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class IPedido;
class TCondicaoPagto;
class TCliente;
class TItensPedido;
class TItemPedido;
class TNaturezaOperacao;
class TProduto;
class TTributacaoItem;

// An item refused before it joins an order.
ZYL_DECLARE_EXCEPTION(EItemInvalido, zyl::ZylException);

// The stock columns a line writes for its movement kind and its order's status: each amount is the line's
// quantity times the sign (0: the column is not written).
struct TColunasEstoqueItem {
  int8_t Disponivel = 0;
  int8_t Reservado = 0;
  int8_t Pedido = 0;
  bool operator==(const TColunasEstoqueItem&) const = default;
};
TColunasEstoqueItem ColunasEstoqueItem(TTipoMovimentoProduto tipo, uint8_t statusPedido);

// Group purposes whose products move no stock: services, and goods and services of others (3, 9, 10).
bool FinalidadeSemEstoque(TFinalidadeGrupo finalidade);

// x cut to the decimals; the binary noise of a computed value (28.999999999999996 for 29) is settled first,
// so a cut never loses the last cent.
double CortarDecimais(int decimais, double x);

// The component lines of a kit line (product composition kind 5).
class TComposicaoItem {
public:
  explicit TComposicaoItem(TItemPedido& kit) : kit_(kit) {}

  // One new component line per component of the kit's product, of quantity kit quantity x component
  // quantity, marked as a component.
  void Carregar();
  // Saves every component with the kit's collection, pointing to the kit line.
  void Gravar();
  void Clear() { itens_.clear(); }
  // Appends a component line read from the database.
  void Adicionar(std::unique_ptr<TItemPedido> item);
  int Count() const { return static_cast<int>(itens_.size()); }
  TItemPedido& GetItem(int indice) const { return *itens_.at(static_cast<size_t>(indice)); }
  // The lines become copies of the other kit's.
  void CopiarDe(const TComposicaoItem& outra);

private:
  TItemPedido& kit_;
  std::vector<std::unique_ptr<TItemPedido>> itens_;
};

class TItemPedido : public zyl::TActiveRecord, public IItemPedido, public IProduto, public ITributavel {
public:
  explicit TItemPedido(zyl::TCreateKey key);
  ~TItemPedido() override;

  int32_t Numero = 0;  // position in the order, 1-based
  int32_t IdMovimento = 0;
  TTipoMovimentoProduto IdTipoMovimento = TTipoMovimentoProduto::tmNaoIdentificado;
  std::string Descricao;
  std::string Complemento;
  std::string InfoAdicionais;
  zyl::TDateTime Data;
  zyl::TDateTime DataLida;
  double PrecoNatureza = 0;
  double Valor = 0;  // unit price
  double UnitarioLiquido = 0;
  double PrecoAjustado = 0;
  double Qtde = 0;
  double QtdeLida = 0;
  double QtdeAnterior = 0;  // counts as available in the stock check
  double QtdeEmbalagem = 0;
  double QtdeEntregue = 0;
  double QtdeEntregueNaVenda = 0;
  double QtdeDevolvidaLida = 0;
  double QtdeDevolvida = 0;
  double QtdeCanceladaLida = 0;
  double QtdeCancelada = 0;
  double QtdeRetornada = 0;  // read only
  double QtdeFaturada = 0;   // read only
  double DescontoPercentual = 0;
  char TipoDesconto = ' ';  // 'V' value, 'P' percentage, ' ' none
  double PercAcrescimo = 0;
  bool AcrescimoEmValor = false;
  double MargemUnitaria = 0;
  double PontoEquilibrio = 0;
  int32_t IdPedidoOrigem = 0;
  int32_t IdMovimentoOrigem = 0;
  int32_t IdLocacao = 0;
  int32_t IdExpedicaoPesagem = 0;
  int32_t IdResponsavel = 0;
  int32_t IdAlmox = 0;
  std::string NumeroDeSerie;
  std::vector<std::string> NumerosSerie;  // typed for a new line before it is split
  bool Valido = true;
  bool Garantia = false;
  bool MovimentaEstoque = true;
  bool EmPromocao = false;
  bool Cancelado = false;
  bool Atualizando = false;
  bool Componente = false;
  TCustoProduto Custos;
  double CargaOperacional = 0;  // operational load per unit
  bool AplicarNatureza = false;
  int32_t IdProduto = 0;
  zyl::Currency Desconto;
  zyl::Currency Acrescimo;
  zyl::Currency DescontoEmBaixa;
  bool PrecoEditado = false;

  // A new line of the product (the line owns it) and quantity, filled from the product; a kit builds its
  // components.
  template <class T = TItemPedido>
  static std::unique_ptr<T> Criar(std::unique_ptr<TProduto> produto, double qtde) {
    std::unique_ptr<T> item = zyl::NewRecord<T>();
    item->Preencher(std::move(produto), qtde);
    return item;
  }

  void Initialize() override;
  // Nothing for the line's own product; otherwise the product is loaded and the line refilled from it.
  void Load(int64_t idProduto) override;
  // A row of the item query: the product reads its columns, then the line its aliased ones.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The movement, the kit's components, the salespeople, the batches, the prescriptions, the serial number
  // and the taxes (when the nature asks for them).
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoMovimento"; }
  // "<description> (<serial>)" for a serial-controlled product with a serial; else "<id> - <description>".
  std::string ToString() const override;
  // Every field, the product, costs, taxes, salespeople, batches, prescriptions and the collection.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // ---- virtual slots ----------------------------------------------------------------------------------
  // The movement kind the line's row is written with, by its order nature's operation type.
  virtual TTipoMovimentoProduto TipoMovimento(uint8_t tipoOperacao) const;
  virtual void CarregarCamposExtras(zyl::IDataSet& dataSet) { (void)dataSet; }
  virtual void GravarCamposExtras(zyl::IQueryBuilder& builder) { (void)builder; }
  virtual void AposCarregar() {}
  // The batch movements, by the nature's operation type.
  virtual void GravarLotes();
  // The line's discount ceiling in money (the pharmacy overrides it).
  virtual double ValorDescontoMaximo();
  int32_t GetIdTributacao() const override;
  virtual bool PossuiPrecoAtacado();
  // Deletes the line's salespeople and row and writes the audit line.
  virtual void ExcluirRegistro();
  virtual void AtualizarPreco();
  // Reloads the product's balances.
  virtual void AtualizarEstoque();
  // Net unit price, costs, load, break-even and margin.
  virtual void Recalcular();

  // ---- the movement -----------------------------------------------------------------------------------
  // Writes the line's row; refuses a line without order and a negative balance the parameters forbid.
  void GravarMovimento();
  // A block of quantidade new movement ids, the first returned: lines saved together take one step of the
  // generator, not one each.
  static int32_t ReservarIdsMovimento(int32_t quantidade);
  // The id the line's first write takes in place of the generator's next one.
  void ReservarIdMovimento(int32_t id) { idReservado_ = id; }
  // The flag MovimentaEstoque is written from.
  bool MovimentaEstoqueItem();
  // The product may be sold in the quantity asked (services, generics and purposes 3, 9, 10 always).
  bool TemSaldo();

  // ---- pricing --------------------------------------------------------------------------------------
  // The nature's price, adjusted, the promotion and the default discount; null arguments take the order's.
  void AtualizarPrecoNatureza(TNaturezaOperacao* natureza = nullptr, TCondicaoPagto* condicao = nullptr,
                              TCliente* cliente = nullptr);
  void SetValorUnitario(double preco);
  void SetQtde(double qtde);
  void SetDesconto(zyl::Currency valor);
  void SetPercentualDesconto(double percentual);
  void SetAcrescimo(zyl::Currency valor);
  void LimparDesconto(bool forcar);
  void RecalcularPrecoNatureza();
  double GetTotalBruto() const;
  double GetTotalLiquido() const override;
  // The net total the line has once reloaded from these stored figures (its Valor loads as ValorCarregado
  // gives it): what a computation over the stored sale sees of a line held in memory.
  double TotalLiquidoGravado(double qtde, double valorGravado, zyl::Currency acrescimo, zyl::Currency desconto) const;
  // The unit value a stored Valor loads as: a fractioned product's is rounded to its decimals.
  double ValorCarregado(double valorGravado) const;
  // The product's cash discount under a cash condition of the line's order, else 0.
  double DescontoPadrao();
  // The discount percentage the line may take.
  double GetDescontoMaximo();
  // How far the net value lies below the least the maximum discount allows.
  double ExcessoDesconto();
  double GetTributosAdicionados();
  double GetIssRetido();

  // ---- state ----------------------------------------------------------------------------------------
  bool EstaCancelado() const { return Cancelado || !Valido; }
  void SetCancelado(bool cancelado);
  void BeginUpdate() { Atualizando = true; }
  void EndUpdate();
  std::string GetDescricaoItem() const;

  // ---- owned parts ----------------------------------------------------------------------------------
  TProduto& Produto() const { return *produto_; }
  // The salespeople, loaded for the movement when the list is empty.
  TComissoesDoItem& GetComissoes();
  TComissoesDoItem& Comissoes() const { return *comissoes_; }
  TMovimentosLote& LotesUtilizados() const { return *lotesUtilizados_; }
  TMovimentosLote& LotesDevolvidos() const { return *lotesDevolvidos_; }
  TItemPedidoDefensivos& Defensivos() { return defensivos_; }
  const TItemPedidoDefensivos& Defensivos() const { return defensivos_; }
  // Created on first use.
  TComposicaoItem& Composicao();
  bool TemComposicao() const { return composicao_ != nullptr; }
  // Kit composition kinds of the product (5: components as lines; 2: exploded when added).
  uint8_t TipoComposicao();

  TItensPedido* Itens() const { return itens_; }
  void SetItens(TItensPedido* itens) { itens_ = itens; }
  // The line's order; null outside a collection or a collection without order.
  IPedido* Pedido() const;

  // ---- IItemPedido ------------------------------------------------------------------------------------
  int32_t GetEmpresaPedido() const override;
  int32_t GetIdPedido() const override;
  int32_t GetIdMovimento() const override { return IdMovimento; }
  bool EhServico() override;
  double GetQtde() const override { return Qtde; }
  int64_t GetValorUnitarioEscalado() const override;
  int64_t GetDescontoEscalado() const override { return Desconto.Scaled(); }
  int64_t GetAcrescimoEscalado() const override { return Acrescimo.Scaled(); }

  // ---- ITributavel ------------------------------------------------------------------------------------
  // Created and loaded for the movement on first use.
  TTributacaoItem& GetTributacao() override;
  TGrupoPisCofins& GetGrupoPisCofins() override;
  // The base of the line's taxes; the rules of the taxes themselves come with the tax determination.
  void CalcularTributos() override;

  // ---- IProduto (the product's facade) ------------------------------------------------------------
  int32_t GetIdProduto() const override { return IdProduto; }
  int32_t GetIdProdutoPrincipal() const override;
  // The line's own description when it differs from the product's, else the product's.
  std::string GetDescricao() const override { return GetDescricaoItem(); }
  TUndMedidaRec GetUnidadeMedida() const override;
  TUndMedidaRec GetUnidadeTributada() const override;
  std::string GetCodBarras() const override;
  TNCM& GetNCM() override;
  TCEST& GetCEST() override;
  std::string GetClasseTributariaIbsCbs() const override;
  TFinalidadeGrupo GetTipoGrupo() override;
  bool GetAtivo() const override;
  double GetPreco() const override;
  bool GetFracionado() const override;
  bool GetControlaLote() const override;
  bool GetControlaFabricacao() const override;
  bool GetControlaNumSerie() const override;
  int32_t GetDecimais() const override;
  TPesoRec GetPeso() const override;
  IEstoqueProduto& GetEstoque() override;
  TParticularidadesProduto& ObterParticularidades(const TClasseParticularidades& classe) override;
  TTipoProduto GetTipoProduto() override;

  // Takes the product and fills the line from it (Criar's work).
  void Preencher(std::unique_ptr<TProduto> produto, double qtde);
  void PreencherDoProduto(const TProduto& produto);

protected:
  // Tells the collection the line changed (unless suspended).
  void Notificar();

private:
  void GravarNumeroSerie();
  void CarregarLotes();
  // Sale price kinds: the product's customer, condition and class adjustment percentage.
  double PercentualAjuste(TCondicaoPagto* condicao, TCliente* cliente);
  void AplicarPromocao(TCondicaoPagto* condicao, TCliente* cliente);
  TNaturezaOperacao* Natureza() const;
  bool ValorArredondadoNaCarga() const;
  int DecimaisDoValor() const;
  TCondicaoPagto* Condicao() const;
  TCliente* Cliente() const;
  // valor as a percentage of the gross; 0 over a gross of 0.
  double PercentualDoBruto(double valor) const;

  std::unique_ptr<TProduto> produto_;
  std::unique_ptr<TComposicaoItem> composicao_;
  std::unique_ptr<TComissoesDoItem> comissoes_;
  std::unique_ptr<TMovimentosLote> lotesUtilizados_;
  std::unique_ptr<TMovimentosLote> lotesDevolvidos_;
  TItemPedidoDefensivos defensivos_;
  std::unique_ptr<TTributacaoItem> tributacao_;
  TItensPedido* itens_ = nullptr;
  int tipoComposicao_ = -1;  // the product's composition kind; -1 until known
  int32_t idReservado_ = 0;
};

}  // namespace vexa
