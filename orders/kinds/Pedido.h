#pragma once

// The back-office order: one row of TVdaPedido, the base of every order kind. It holds the header, the links
// to customer, condition, nature and salesperson, the save of the header and of its dependent rows, and the
// change notifications. The base is abstract: CriarFinanceiro raises, so only kinds that make their own
// financial record can be created. Items, totals, taxes and statuses hang from the virtual slots below.

#include "catalog/parties/Cliente.h"
#include "catalog/sales/Comissionado.h"
#include "catalog/sales/CondicaoPagto.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "orders/ServicosFinanceiros.h"
#include "orders/ServicosFiscais.h"
#include "orders/items/ItensPedido.h"
#include "orders/items/PrecoDiferenciado.h"
#include "orders/kinds/Consumidor.h"
#include "orders/kinds/Entrega.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

class TItemPedido;
class TPedido;

// An operation the order refuses.
ZYL_DECLARE_EXCEPTION(EOperacaoInvalida, zyl::ZylException);

// Kinds of order (TipoVenda).
enum TTipoVenda : uint8_t {
  tvIndefinido = 0,
  tvVenda = 1,
  tvOrcamento = 2,
  tvCondicional = 3,
  tvEntregaFutura = 4,
  tvOrdemServico = 5,
  tvDevolucaoVenda = 6,
  tvTransferencia = 7,
  tvDevolucaoCompra = 8,
  tvRemessa = 9,
  tvRetornoRemessa = 10,
  tvCompra = 11,
  tvVendaPortaAPorta = 12,
  tvCompraInsumo = 13,
  tvNotaEstorno = 14,
  tvExpedicao = 15,
  tvVendaMardo = 16,
  tvNotaComplementar = 17,
  tvDevolucaoCondicional = 18,
  tvExpedicaoBalanca = 19,
  tvFaturamentoCondicional = 20,
};

// "Venda", "Orçamento", ...; "Indefinido" for a kind out of range.
std::string NomeTipoVenda(uint8_t tipoVenda);

// How items, fiscal documents and the restaurant code see an order.
class IPedido {
public:
  virtual ~IPedido() = default;
  virtual int32_t GetIdPedido() const = 0;
  virtual int32_t GetEmpresa() const = 0;
  virtual uint8_t GetStatus() const = 0;
  virtual int32_t GetIdComissionado() const = 0;
  // The rounded net total.
  virtual double GetTotalLiquido() const = 0;
  virtual double GetEntrada() const = 0;
  // The supplier, the walk-in consumer or the customer, by the nature and the customer.
  virtual const IDestinatario& GetDestinatario() = 0;
  virtual TCondicaoPagto& GetCondicaoPagto() = 0;
  virtual TNaturezaOperacao& GetNaturezaOperacao() = 0;
  virtual TEntrega& GetEntrega() = 0;
  // The recipient's address has a state other than the company's.
  virtual bool EhInterestadual() = 0;
  virtual TPedido& GetPedido() = 0;
  virtual double GetTaxaIssRetido() const = 0;
  virtual bool RetemISS() = 0;
  virtual std::string ToString() const = 0;
  virtual int32_t GetIdCliente() const = 0;
  virtual void SetIdCliente(int32_t idCliente) = 0;
  virtual void VincularNotaFiscal(int32_t idNota) = 0;
};

// The day and the time (in whole seconds) an order was registered, as its row keeps them.
struct TMomentoRegistro {
  zyl::TDateTime Data;
  zyl::TDateTime Hora;
};

class TPedido : public zyl::TActiveRecord, public virtual IPedido {
public:
  using TActiveRecord::TActiveRecord;
  ~TPedido() override;

  static constexpr const char* kEventoAtualizado = "EVT_PEDIDO_ATUALIZADO";

  // ---- header (TVdaPedido) ----
  uint8_t TipoVenda = tvVenda;
  zyl::TDateTime Data;  // stored as Data (the day) and Hora (the fraction)
  double TotalBruto = 0;
  zyl::Currency TotalAcrescimo;  // the items' increases
  double Desconto = 0;
  double DescontoPercentual = 0;
  double TotalTributos = 0;
  double TotalIssRetido = 0;
  double TotalProdutos = 0;  // gross subtotals by item class
  double TotalServicos = 0;
  double TotalTerceiros = 0;
  double Frete = 0;
  double TotalDescontoMaximo = 0;  // the items' discount ceilings
  double DescontoMaximoPercentual = 0;
  double TotalFabricaAtual = 0;  // quantity x the items' cost figures
  double TotalFabricaMedio = 0;
  double TotalNotaAtual = 0;
  double TotalNotaMedio = 0;
  double TotalReposicaoAtual = 0;
  double TotalReposicaoMedio = 0;
  double TotalCargaOperacional = 0;
  double PercentualCargaOperacional = 0;
  double MargemValor = 0;
  double MargemPercentual = 0;
  double PercentualCusto = 0;
  double TotalPontoEquilibrio = 0;
  bool MovimentaEstoque = true;
  bool MovimentaEstatistica = true;
  int32_t IdConsumidor = 0;
  int32_t IdFornecedor = 0;
  int32_t IdConveniado = 0;           // chosen on the order
  int32_t IdConveniadoCarregado = 0;  // as read
  int32_t IdNotaEletronica = 0;
  int32_t Nota = 0;
  int32_t IdNotaServico = 0;
  std::string Observacao;
  std::string ObsInterna;
  std::string Inf_Adicionais;
  std::string Terminal;
  std::string IdRegistroPDV;
  bool DistribuiDescontoTerceiros = false;
  int32_t Id_Externo = 0;
  int32_t Origem = 0;
  int32_t IdFazenda = 0;  // 0: none
  bool Carregando = false;
  bool Atualizando = false;
  uint8_t TipoVendaCarregado = 0;  // 0 for a new order
  zyl::TDateTime DataCarregada;    // 0 for a new order
  double TaxaIssRetido = 0;        // written, never read back
  int32_t IdPedido = 0;            // 0: not yet saved
  uint8_t Status = 2;
  int32_t IdNatureza = 0;
  int32_t IdCondicao = 0;  // -1: no condition
  int32_t IdTransportador = 0;
  int32_t IdCliente = 0;
  int32_t IdComissionado = 0;
  int32_t IdRegistro = 0;
  int32_t IdPedidoOrigem = 0;
  int32_t Empresa = 0;
  double ComissaoInformada = 0;
  double Entrada = 0;
  std::string ClienteNome;
  std::string Comprador;
  TIdentBeneficiario Beneficiario;

  // ---- events ----
  std::function<void(TPedido&)> OnAlteracao;
  std::function<void(TPedido&, TCliente&)> OnClienteAlterado;
  std::function<void(TPedido&, TItemPedido&)> OnItemAdicionado;
  std::function<void(TPedido&, int posicao)> OnItemRemovido;
  std::function<void(TPedido&)> OnCondicaoAlterada;
  std::vector<std::function<void(TItemPedido&)>> OnItemAtualizado;  // every listener is called

  // ---- virtual slots, in their order ----
  virtual double ValorTerceiros() const { return 0; }
  // ValorTotal less the down payment.
  virtual double ValorAReceber() const;
  // TotalLiquido + TotalTributos - TotalIssRetido.
  virtual double ValorTotal() const;
  // The nature moves finance.
  virtual bool MovimentaFinanceiro();
  // The kind's financial record; the base raises ZylException "Financeiro para a classe TPedido não
  // implementado".
  virtual std::unique_ptr<IFinanceiro> CriarFinanceiro();
  // Some item is neither cancelled nor invalid.
  virtual bool TemItensAtivos() const;
  virtual bool TemValor() const;
  // The net total rounded to 2 decimals, half to even (ABNT NBR 5891).
  virtual double TotalLiquido() const;
  // Validates and adds the line (the order takes it), one per typed serial number.
  virtual void IncluirItem(std::unique_ptr<TItemPedido> item);
  // Hooks on the header's columns: more columns written, more columns read.
  virtual void GravarCamposExtras(zyl::IQueryBuilder& builder);
  // MovimentaEstoque, MovimentaFinanceiro and MovimentaEstatistica from the nature's flags, as 'S'/'N'.
  virtual void GravarIndicadoresNatureza(zyl::IQueryBuilder& builder);
  virtual void CarregarCamposExtras(zyl::IDataSet& dataSet);
  virtual void ItemAdicionado(TItemPedido& item);
  virtual void ItemRemovido(int posicao);
  // Rows only a kind keeps, deleted with the order's dependent rows.
  virtual void ExcluirComplementos() {}
  virtual void SetCliente(const TCliente& cliente);
  void SetIdCliente(int32_t idCliente) override;
  virtual void SetIdCondicao(int32_t idCondicao);
  virtual void SetIdComissionado(int32_t idComissionado);
  // Status 3 also writes the registration and registers the items' movements under IdRegistro.
  virtual void SetStatus(uint8_t status);
  // Adds an active item to every total and to its class's subtotal.
  virtual void SomarItem(TItemPedido& item);
  // CarregarFinanceiro, then the delivery address.
  virtual void CarregarEntrega();
  virtual void CarregarFinanceiro() {}
  // Every total but the discount percentage, freight and down payment back to 0.
  virtual void ZerarTotais();
  virtual void GravarFinanceiro() {}
  // Guard of CancelarRegistro: only a registered order may lose its registration.
  virtual void VerificarPodeCancelar();
  // The delivery address, for the delivery kind.
  virtual void GravarEntrega();
  // Writes the header row: an insert under the company's next number for a new order, else an update.
  virtual void GravarCabecalho();
  // Deletes the order's movements, register entries and header.
  virtual void ExcluirPedido();
  // The status a finished order takes, by the nature's operation type; a registered order keeps its own.
  virtual void Finalizar();
  // EOperacaoInvalida for a registered or a cancelled order.
  virtual void VerificarPodeAbrir();
  // Cancels the order, its movements, batch rows and serial numbers, in one transaction.
  virtual void Cancelar(const std::string& motivo);
  // Back to pending, its movements valid and its batches reserved again, in one transaction.
  virtual void AnularCancelamento();
  // Adds the line (the order takes it): refused at quantity 0, a kit exploded, merged when it may be.
  virtual void AdicionarItem(std::unique_ptr<TItemPedido> item);
  virtual void RemoverItem(TItemPedido& item);
  virtual void AlternarCancelamentoItem(TItemPedido& item);
  // Whether the line may be changed; a kind may also cut it to what it allows.
  virtual bool PodeAlterar(TItemPedido& /*item*/) { return true; }
  // Lets a kind cap a value typed for the line (valor in, the allowed value out).
  virtual void LimitarPrecoItem(TItemPedido& /*item*/, double& /*valor*/) {}
  // Retail prices back, then wholesale prices where the condition, nature and quantities allow.
  virtual void AplicarPrecoAtacado();
  // SetCliente with the customer, which the order then frees.
  virtual void AtribuirCliente(std::unique_ptr<TCliente> cliente);
  // The fiscal document issued for the order was authorised.
  virtual void DocumentoFiscalEmitido(IDocumentoFiscal& /*documento*/) {}
  // Undoes the registration (movements, batches, finance reversed), in one transaction.
  virtual void CancelarRegistro();
  // The kinds the cash register records; otherwise false with the refusal in mensagem.
  virtual bool PodeRegistrar(std::string& mensagem);
  // The nature issues an NF-e or an NFC-e.
  virtual bool EmiteDocumentoFiscal();
  // A new order of the same kind: Initialize, then the links and values back to their defaults.
  virtual void Limpar();
  virtual void CopiarDe(const TPedido& outro);
  // Rebuilds the totals from the active items, then the financial record's amount and the instalments;
  // nothing while loading or updating.
  virtual void CalcularTotais();
  // When the nature moves no finance, the financial record's amount without financial entry is TotalLiquido.
  virtual void AtualizarValorReceber();
  // The kind's per-class discount totals: cleared with the totals and fed item by item.
  virtual void ZerarTotaisClasse() {}
  virtual void SomarItemClasse(TItemPedido& /*item*/) {}
  // Brings the conditional sale an order came from up to date after a cancellation (see
  // vexa::AtualizarStatusCondicional).
  virtual void AtualizarStatusCondicional(int32_t empresa, int32_t idPedidoOrigem);
  // Rows only a kind keeps, written by the save inside its transaction after the items.
  virtual void GravarComplementos() {}

  // ---- the record ----
  void Initialize() override;
  // Nothing for an id that is not positive or is loaded already. ERecordNotFound "Pedido <id> não encontrado
  // !!!" without a row.
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Validate, the dependent rows, the consumer, the pre-registration, the header, the financial record, the
  // delivery, the items and the relations, in one transaction (the caller's, else its own); then
  // "EVT_PEDIDO_ATUALIZADO". A failure puts IdPedido back and passes on.
  bool Save() override;
  // GravarCabecalho.
  void InternalSave() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TVdaPedido"; }
  // The kind's name, then " #" and IdPedido once saved.
  std::string ToString() const override;
  // Copies into another order what CopiarDe copies, the instalment plan included.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // ---- IPedido ----
  int32_t GetIdPedido() const override { return IdPedido; }
  int32_t GetEmpresa() const override { return Empresa; }
  uint8_t GetStatus() const override { return Status; }
  int32_t GetIdComissionado() const override { return IdComissionado; }
  double GetTotalLiquido() const override { return TotalLiquido(); }
  double GetEntrada() const override { return Entrada; }
  const IDestinatario& GetDestinatario() override;
  TCondicaoPagto& GetCondicaoPagto() override;
  TNaturezaOperacao& GetNaturezaOperacao() override;
  TEntrega& GetEntrega() override;
  // The order's lines.
  TItensPedido& Itens() const { return *itens_; }
  bool EhInterestadual() override;
  TPedido& GetPedido() override { return *this; }
  double GetTaxaIssRetido() const override { return TaxaIssRetido; }
  bool RetemISS() override;
  int32_t GetIdCliente() const override { return IdCliente; }
  // The invoice id; kinds 8, 9 and 10 become registered; the header and the order's movements take it.
  void VincularNotaFiscal(int32_t idNota) override;

  // ---- links ----
  // The customer, read again when IdCliente changed.
  TCliente& GetCliente();
  const std::string& GetClienteNome() const { return ClienteNome; }
  // Also the walk-in consumer's name.
  void SetClienteNome(const std::string& nome);
  void SetCondicaoPagto(const TCondicaoPagto& condicao);
  void SetIdNatureza(int32_t idNatureza);
  void SetNaturezaOperacao(const TNaturezaOperacao& natureza);
  TComissionado& GetComissionado();
  void SetComissionado(const TComissionado& comissionado);
  void SetIdFornecedor(int32_t idFornecedor);
  // Created and loaded on first use.
  TConsumidor& GetConsumidor();
  TCliente& GetConveniado();
  IFornecedor& GetFornecedor();
  IParcelamento& GetParcelamento();
  // The customer's special prices, read on first use.
  TPrecosDiferenciados& GetPrecosDiferenciados();
  // The financial record made by CriarFinanceiro.
  IFinanceiro& GetFinanceiro();
  // A new down payment: the amount left to receive is spread over every instalment.
  void SetEntrada(double entrada);
  // The condition's minimum down payment of the net total.
  double GetValorEntradaMinima();
  // The customer is the default customer (parameter 70).
  bool ClienteEhPadrao() const;
  // A target net total: the difference to the gross becomes the discount.
  void SetTotalLiquido(double valor);
  // An order-wide discount in money, spread over the items as value discounts.
  void SetDesconto(double valor);
  // An order-wide discount percentage, spread over the items as percentage discounts.
  void SetDescontoPercentual(double percentual);
  // An active item's net value lay below its gross less its maximum discount at the last recalculation.
  bool TemItemComDescontoAcimaDoMaximo() const;

  // ---- status ----
  // Writes the status; 3 also writes the registration (else clears it).
  void GravarStatus(uint8_t status);
  // Writes the status and the registration of the order's row.
  void GravarRegistro();
  // SetStatus(3), then InternalSave, with the order's row written once: the header carries the status and
  // the registration.
  void RegistrarESalvarCabecalho();
  // The order may be cancelled in that status, operation type and with that finance flag.
  static bool PodeCancelar(uint8_t status, uint8_t tipoOperacao, bool movimentaFinanceiro);
  // The status stored for the order.
  uint8_t LerStatusGravado();
  // "Pendente", "Registrada", ...; "Indefinido" outside the table.
  static std::string NomeStatus(uint8_t status);

  // Deletes the commissions, item taxes, payment forms, loyalty rows, rental items, items and the kind's own
  // rows of the order; nothing for a sale loaded as a conditional.
  void ExcluirDependentes();
  // Suspend and resume recalculation and notifications; EndUpdate recalculates and notifies.
  void BeginUpdate();
  void EndUpdate();
  // Unless updating: the items' taxes, then OnAlteracao.
  void AtualizarENotificar();
  // OnAlteracao, unconditionally.
  void NotificarAlteracao();

protected:
  // Runs the steps of a save in one transaction: a failure puts IdPedido back and passes on; after them the
  // order is persisted under its kind and date.
  void GravarEmTransacao(const std::function<void()>& passos);
  // The order's customer record becomes a copy of that one; IdCliente is left to the caller.
  void CopiarCliente(const TCliente& cliente);

  double totalLiquido_ = 0;

private:
  void GravarConsumidor();
  void PreCadastrarCliente();
  void GravarRelacionados();
  int32_t ProximoIdPedido() const;
  double LerTaxaIssRetido() const;
  void SalvarEmTransacao();
  // The status of the order's row, with the registration (server date and time) or with it cleared.
  void GravarSituacao(uint8_t status, bool registrar);
  // Registration of the items' movements and batch rows, and their undoing.
  // Without the moment, it is read from the order's row (a re-save keeps the registration as it was).
  void RegistrarMovimentos(int32_t idRegistro, const std::optional<TMomentoRegistro>& momento = std::nullopt);
  void EstornarMovimentos();
  void CancelarMovimentos();
  void ReativarMovimentos();
  void AtualizarStatusLotes(const char* status);
  std::string LetraEntrega();

  std::unique_ptr<TNaturezaOperacao> natureza_;
  std::unique_ptr<TCondicaoPagto> condicao_;
  std::unique_ptr<TCliente> cliente_;
  std::unique_ptr<TComissionado> comissionado_;
  std::unique_ptr<TConsumidor> consumidor_;
  std::unique_ptr<TCliente> conveniado_;
  std::unique_ptr<IFornecedor> fornecedor_;
  std::unique_ptr<IParcelamento> parcelamento_;
  std::unique_ptr<TPrecosDiferenciados> precosDiferenciados_;
  std::unique_ptr<IFinanceiro> financeiro_;
  std::unique_ptr<TEntrega> entrega_;
  std::unique_ptr<TItensPedido> itens_;
  // While RegistrarESalvarCabecalho runs, SetStatus(3) leaves the registration to the header; the moment it
  // took waits here for GravarCabecalho.
  bool registroNoCabecalho_ = false;
  std::optional<TMomentoRegistro> registroPendente_;
};

// A plain owning list of orders.
class TPedidos {
public:
  void Add(std::unique_ptr<TPedido> pedido) { itens_.push_back(std::move(pedido)); }
  TPedido& GetItem(int indice) const { return *itens_.at(static_cast<size_t>(indice)); }
  int GetCount() const { return static_cast<int>(itens_.size()); }

private:
  std::vector<std::unique_ptr<TPedido>> itens_;
};

}  // namespace vexa
