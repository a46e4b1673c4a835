#pragma once

// An incoming invoice (TNFNNota): a supplier's fiscal document received by the company, with its header,
// totals and charges, freight, service-acquisition data, items (with their stock movements), the purchase
// orders it receives and its accounting period. Saving rewrites the items inside the caller's transaction:
// a failure half-way, rolled back, leaves the old rows. A concluded invoice reopened after the configured
// days is not edited in place: a reversal invoice undoes its movements and the edited invoice is saved as a
// new one.

#include "fiscal/incoming/InterfacesNotaEntrada.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "fiscal/incoming/NaturezaOperacaoEnt.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "orders/kinds/ProdutosComDiferenca.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nfe {
struct TNFe;
}  // namespace nfe

namespace vexa {

class TCliente;
class TContribuinte;
class TEmitenteAdapter;
class TFornecedor;
class TGrupoPisCofinsColecao;
class TPedidos;

// An XML file the fiscal component cannot read.
ZYL_DECLARE_EXCEPTION(EArquivoDFeInvalido, zyl::ZylException);
// An item inconsistent with the invoice.
ZYL_DECLARE_EXCEPTION(EErroSincronia, zyl::ZylException);
// A check of the invoice failed.
ZYL_DECLARE_EXCEPTION(EErroValidacao, zyl::ZylException);

// Stored as "SEM FINANCEIRO", "PENDENTE", "INFORMADO".
enum class TFinanceiroNotaEntrada : uint8_t { SemFinanceiro, Pendente, Informado };

struct TFreteNota {
  double FreteExtra = 0;
  bool FreteExtraDistribui = false;
  std::string FreteNotaTipo;  // the freight mode
  double FreteNotaValor = 0;
  double FreteNotaAliquota = 0;
  double FreteNotaICMS = 0;
  bool FreteNotaInclusoICMS = false;
  bool FreteNotaInclusoIPI = false;
  bool FreteNotaDistribui = false;
};

struct TNotaAquisicaoServicoTransporte {
  int32_t CTeIdCidadeOrigem = 0;
  int32_t CTeIdCidadeDestino = 0;
  int32_t CTeIdCidadeEnvio = 0;
  int32_t CTeTipo = 0;
};

struct TNotaAquisicaoEnergiaEletrica {
  int32_t TipoLigacao = 0;
  int32_t GrupoTensao = 0;
};

struct TNotaAquisicaoServico {
  double ValorOperacao = 0;
  double ValorReducaoBaseCalculo = 0;
  double ValorCobradoParaTerceiros = 0;
  double ServicosNaoTributadosICMS = 0;
  std::string ClasseConsumo;
  int32_t TipoAssinante = 0;
  TNotaAquisicaoServicoTransporte Transporte;
  TNotaAquisicaoEnergiaEletrica EnergiaEletrica;
};

// The stock of one item's product that the negative-stock check reads.
struct TEstoqueItemNota {
  int32_t IdProduto = 0;
  int32_t IdProdutoPrincipal = 0;
  double Fator = 1;  // the unit's quantity
  std::string Descricao;
};

// The header amounts that Ratear spreads over the items.
enum class TRateioNota : uint8_t {
  Seguro,
  Descontos,
  Despesas,
  Acrescimos,
  Outros,
  FreteExtra,
  FreteNotaValor,
  FreteNotaICMS
};

class TNotaFiscalEntrada : public zyl::TActiveRecord, public INotaFiscalEntrada {
public:
  // Model by number (8: "55"); the table's defaults, "ENTRADA".
  TNotaFiscalEntrada(zyl::TCreateKey key, int modelo = 8);
  ~TNotaFiscalEntrada() override;

  int32_t Empresa = 0;
  int32_t IdNota = 0;
  int32_t IdNotaOrigem = 0;
  TSituacaoNotaEntrada Situacao = TSituacaoNotaEntrada::Aberta;
  TFinalidadeNotaEntrada Finalidade = TFinalidadeNotaEntrada::fnNormal;
  int32_t Origem = 0;
  std::string Serie = "1";
  int32_t Nota = 0;
  std::string ChaveAcesso;
  std::string CFOP = "1102";
  zyl::TDateTime DataEmissao;
  zyl::TDateTime DataChegada;
  zyl::TDateTime DataConclusao;
  std::string ConcluidaPor;
  zyl::TDateTime DataSPED;
  int32_t IdSPED = 0;       // read only
  int32_t IdDocumento = 0;  // read only
  int32_t IdOperacao = 1;
  int32_t IdAlmoxarifado = 0;
  int32_t IdTransportadora = 0;
  std::string TranspConhecimento;
  std::string TranspObservacao;
  double PesoBruto = 0;
  double PesoLiquido = 0;
  TFinanceiroNotaEntrada Financeiro = TFinanceiroNotaEntrada::Pendente;
  bool FinanceiroLancado = false;
  bool ProdutosEmMaos = true;
  bool Saida = false;  // EntradaSaida "SAIDA"
  bool EntradaComXML = false;
  std::string XML;
  int32_t CompetenciaAno = 0;
  int32_t CompetenciaMes = 0;
  double Quantidade = 0;
  double Acrescimos = 0;
  double Descontos = 0;
  double Despesas = 0;
  double Outros = 0;
  double Seguro = 0;
  double Bonificacao = 0;
  bool DescontosDistribui = false;
  bool OutrosDistribui = false;
  bool SeguroIncluso = false;
  bool DeduzirDescBaseIcms = false;
  std::string IcmsCST;
  double IcmsBaseCalculo = 0;
  double IcmsAliquota = 0;
  double IcmsValor = 0;
  double IcmsSTBaseCalculo = 0;
  double IcmsSTValor = 0;
  bool IcmsSTIncluso = false;
  double IcmsSTExtraNota = 0;
  double IcmsDesonValor = 0;
  bool IcmsDesonIncluso = false;
  double FCPSTRecolhidoValor = 0;
  double IPIValor = 0;
  bool IPIIncluso = false;
  double ValorPis = 0;
  double ValorCofins = 0;
  std::string InfAdicionaisComp;
  std::string InfAdicionaisFisco;
  TFreteNota Frete;
  TNotaAquisicaoServico Servico;
  bool Atualizando = false;
  bool FornecedorCadastrado = false;
  std::function<void(TItemNFEntrada&)> OnItemAdicionado;
  std::function<void()> OnItensProcessados;

  // The current id does nothing; else Limpar, and for an id above 0 the row, its items, purchase orders and
  // the stock balances of its products; ERecordNotFound "Nota de entrada não encontrada !!!" without a row.
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // A new empty supplier, no items or balances, the ids, number, quantity and weights zero.
  void Limpar();
  void BeginUpdate() { Atualizando = true; }
  // Recalculates and recomputes the differences against the purchase orders.
  void EndUpdate();
  // Refuses a duplicate key, validates, applies the stored situation's rules and writes the header, items,
  // order links and period; then the negative-stock check.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TNFNNota"; }
  // "Nota Fiscal Número: <n> Série: <s> Modelo: <m>"
  std::string ToString() const override;

  // --- Import of the supplier's NF-e XML ---
  // Reads the file and imports it (ImportarXMLTexto); an unreadable file raises EArquivoDFeInvalido.
  virtual void ImportarXML(const std::string& arquivo);
  // Checks the document first (no DTD or entities, the signature's integrity, the key; the recipient's
  // CNPJ with parameter 136), then fills the header, the supplier, the recipient and the items. A refused
  // document registers nothing.
  void ImportarXMLTexto(const std::string& xml);
  virtual void CarregarCabecalhoXML(const nfe::TNFe& nfe);
  // The supplier of the issuer's document, registered when there is none.
  void CarregarEmitente(const TEmitenteAdapter& emitente);
  // The recipient by IE (contributor) or document, registered when there is none.
  void CarregarDestinatario(const nfe::TDest& dest);
  // With parameter 136: EErroValidacao unless the CNPJ is the company's.
  void ValidarCNPJDestinatario(const std::string& cnpj);
  void CarregarItensXML(const std::vector<nfe::TItemNFe>& itens);
  virtual void VincularProdutoFornecedor(TItemNFEntrada& item, const nfe::TItemNFe& det);

  // An item of quantity 0 is dropped unless the invoice is complementary; an item without CFOP takes the
  // invoice's. Answers whether the item was added.
  bool AdicionarItem(std::unique_ptr<TItemNFEntrada> item);
  // EErroValidacao for a missing issuer, a model 55 without key, lot totals that differ; unlinked items take
  // the generic product.
  void Validar();
  // EErroSincronia for the first item whose CFOP is empty or points the other way.
  void ValidarCFOPs();
  // A concluded invoice back to "Estornada": costs of the products it last set restored, order links and
  // differences deleted, the orders' receipts undone. EErroValidacao while a financial document is bound.
  void Reabrir();
  // Writes the reversal of the stored invoice and saves this (edited) invoice as a new one after it.
  void GerarEstorno();
  // Spreads a header amount over the items in proportion to their gross values.
  void Ratear(TRateioNota tipo, double valor);
  // Every kind of Ratear with the header's amounts, then Recalcular.
  void RecalcularRateios();
  // Raises ErroEstoqueNegativo for the first product of a concluded invoice left below 0 (negative stock
  // not allowed).
  void VerificarEstoqueNegativo();
  // The quantity differences against the purchase orders.
  void CalcularDiferencas();

  void SetIdDestinatario(int32_t id);
  void SetDestinatario(const TCliente& cliente);
  void SetIdFornecedor(int32_t id);
  double GetTotalNota() const { return totalNota_; }
  void SetTotalNota(double valor) { totalNota_ = valor; }
  double GetTotalProdutos() const { return totalProdutos_; }
  // A changed total spreads the header amounts again.
  void SetTotalProdutos(double valor);
  std::string GetModelo() const { return modelo_; }
  // Freight mode "9" for models "01" and "1B", empty otherwise.
  void SetModelo(const std::string& codigo);
  std::string GetTipoPagamento() const { return tipoPagamento_; }
  // Unless Financeiro is Informado: "9" (no payment) gives SemFinanceiro, anything else Pendente.
  void SetTipoPagamento(const std::string& texto);

  TItensNFEntrada& Itens() { return *itens_; }
  TItensNFEntrada& ItensRetalho() { return *itensRetalho_; }
  const std::vector<TEstoqueItemNota>& Estoques() const { return estoques_; }
  TPedidos& Pedidos();
  TProdutosComDiferenca& ProdutosComDiferenca() { return produtosComDiferenca_; }

  // The access key of an invoice by id (a new invoice loads it).
  static std::string ChaveDaNota(int32_t idNota);

  // INotaFiscalEntrada
  int32_t GetIdNota() const override { return IdNota; }
  int32_t GetNota() const override { return Nota; }
  TSituacaoNotaEntrada GetSituacao() const override { return Situacao; }
  int32_t GetOrigem() const override { return Origem; }
  bool GetEntradaSaida() const override { return Saida; }
  zyl::TDateTime GetDataChegada() const override { return DataChegada; }
  TNaturezaOperacaoEnt& GetNatureza() override;
  TGrupoPisCofinsColecao& GetGrupoPisCofins() override;
  int32_t GetIdFornecedor() const override;
  int32_t GetIdDestinatario() const override { return idDestinatario_; }
  TFornecedor& GetFornecedor() override { return *fornecedor_; }
  TCliente& GetDestinatario() override;
  int32_t GetIdAlmoxarifado() const override { return IdAlmoxarifado; }
  bool MovimentaEstoque() override;
  bool MovimentaEstoqueContabil() override;
  bool GetIPIIncluso() const override { return IPIIncluso; }
  bool GetFreteNotaInclusoICMS() const override { return Frete.FreteNotaInclusoICMS; }
  bool GetSeguroIncluso() const override { return SeguroIncluso; }
  std::string UFEmpresa() override;
  std::string UFFornecedor() override;
  bool CreditoOutorgado() override;
  TContribuinte& Contribuinte() override;
  bool OperacaoInterestadual() override;
  TFinalidadeNotaEntrada GetFinalidade() const override { return Finalidade; }
  void Recalcular() override;

protected:
  // More columns of the header's statement, for kinds of invoice; none here.
  virtual void GravarCamposExtras(zyl::IQueryBuilder& builder) { (void)builder; }

private:
  void CarregarItens();
  void CarregarPedidos();
  void CarregarEstoques();
  void ExcluirItens();
  void GravarCabecalho();
  void GravarCompetencia();
  void GravarPedidos();
  void DesfazerRecebimentos();
  // The whole save of an invoice the situation rules allow to be written.
  void Gravar();
  TSituacaoNotaEntrada SituacaoGravada();

  int32_t idDestinatario_ = 0;
  double totalNota_ = 0;
  double totalProdutos_ = 0;
  std::string modelo_;
  std::string tipoPagamento_;
  std::unique_ptr<TFornecedor> fornecedor_;
  std::unique_ptr<TCliente> destinatario_;
  std::unique_ptr<TNaturezaOperacaoEnt> natureza_;
  std::unique_ptr<TItensNFEntrada> itens_;
  std::unique_ptr<TItensNFEntrada> itensRetalho_;
  std::vector<TEstoqueItemNota> estoques_;
  std::unique_ptr<TPedidos> pedidos_;
  TProdutosComDiferenca produtosComDiferenca_;
  std::unique_ptr<TContribuinte> contribuinte_;
  std::unique_ptr<TGrupoPisCofinsColecao> grupoPisCofins_;
};

}  // namespace vexa
