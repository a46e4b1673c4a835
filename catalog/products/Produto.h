#pragma once

// A product of the catalogue: one or more rows of TEstProduto (the principal row and one per further
// packaging, or the rows of a grid's variations) sharing the principal row's id, with per-company data,
// categories, the supplier's code, a price history and sub-records that are owned or loaded on first use.
// Order items, inventories, pizzas and incoming invoices load products through this class and read them
// through IProduto and IProdutoPrecos. Every save announces itself with TProdutoAtualizado.
//
// A product is used by one thread; its statements run on the thread's pooled connection, inside the caller's
// transaction: the save is not transactional by itself.

#include "catalog/products/ComissaoProduto.h"
#include "catalog/products/Custos.h"
#include "catalog/products/Embalagem.h"
#include "catalog/products/InterfacesProduto.h"
#include "catalog/products/ParticularidadesProduto.h"
#include "catalog/products/ServicosProduto.h"
#include "catalog/products/UnidadeMedida.h"
#include "catalog/stock/Estoque.h"
#include "catalog/stock/TipoMovimentoProduto.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/Exception.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nfe {
struct TProd;
}

namespace vexa {

class TCargaOperacional;
class TCEST;
class TClasseProduto;
class TComplementosProduto;
class TEstoques;
class TFotos;
class TGrupoICMS;
class TGrupoPisCofins;
class TInfoNutricionais;
class TNCM;
class TSaboresDoProduto;
class TSubGrupoProduto;

// Another product already has the bar code.
ZYL_DECLARE_EXCEPTION(EDuplicidadeCodigoBarras, zyl::ZylException);

// The highest retail price a packaging may have.
constexpr double kPrecoVendaMaximo = 9999999;

class TProduto : public zyl::TActiveRecord, public IProdutoPrecos, public IProduto {
public:
  explicit TProduto(zyl::TCreateKey key);
  ~TProduto() override;

  // ---- the row ----------------------------------------------------------------------------------------
  int32_t IdProduto = 0;      // the row that was loaded (a packaging or a variation)
  std::string DescComum;      // without a packaging's complement
  std::string Descricao;      // as stored
  std::string CodFabricante;  // also the supplier's code of the product
  std::string CodReferencia;
  std::string Matricula;
  int32_t IdClasse = 0;
  int32_t IdMarca = 0;
  int32_t IdFornecedor = 0;
  int32_t IdInventario = 0;
  int32_t IdCarga = 0;           // operational load
  int32_t IdTributacao = 0;      // ICMS group; 0: the NCM's own group
  int32_t IdGrupoPisCofins = 0;  // per company; parameter EstContribuinteGrupoPisCofins for a new product
  std::string Complemento;       // of the principal packaging
  std::string InfoAdicionais;
  std::vector<std::string> Aplicacao;  // stored as lines
  zyl::TDateTime DataCadastro;         // set by the first save of a row
  int32_t DiasValidade = 0;
  int32_t Decimais = 2;  // of the sale price
  double Multiplicador = 0;
  bool Ativo = true;
  bool Visivel = true;
  bool Fracionado = false;
  bool PrecoLivre = false;
  bool Generico = false;
  bool DescricaoEditavel = false;
  bool ControlaNumSerie = false;
  bool InfoNutricionais = false;
  bool ControlaLote = false;
  bool ControlaFabricacao = false;
  bool Fabricacao = false;
  bool Nacional = false;
  bool Importacao = false;
  double PesoBruto = 0;  // kept with their decimals
  double PesoLiquido = 0;
  int32_t Comprimento = 0;
  int32_t Altura = 0;
  int32_t Largura = 0;
  double PrecoVenda = 0;  // as stored: the retail price of the last save
  double PrecoVendaAnterior = 0;
  zyl::TDateTime DataPrecoAtual;
  double VarejoAjuste = 0;
  double AtacadoPreco = 0;
  double AtacadoAjuste = 0;
  double AtacadoQtde = 0;
  bool DescontoMaximo = false;
  double Desconto = 0;
  double DescontoVendaVista = 0;
  double PontosFidelidade = 0;
  bool EstoqueAutomatico = false;
  bool VendeMeiaPorcao = false;
  double ValorMeiaPorcao = 0;
  TUndMedidaRec UnidadeMedida{"UN", 1};     // sale unit
  TUndMedidaRec UnidadeTributada{"UN", 1};  // taxable unit
  std::string ClasseTributariaIbsCbs;
  double Media_vBCSTRet = 0;
  double Media_vICMSSTRet = 0;
  int32_t CA_Numero = 0;
  zyl::TDateTime CA_Vencimento;
  int32_t IdGradeModelo = 0;  // > 0: the product has a grid
  std::string IdsComplementos;
  std::vector<int> IdsImpressoras;  // kitchen printers
  std::string Categorias;           // ids in the current company, joined by ","
  // Not stored: quantity the first save puts in stock, and the movement kind of that inventory.
  double EstoqueInicial = 0;
  TTipoMovimentoProduto TipoMovimentoInventario = TTipoMovimentoProduto::tmInventario;

  // How the save waits between tries of a taken id (100 ms); tests replace it.
  std::function<void(std::chrono::milliseconds)> Esperar;

  // ---- creation and reading ---------------------------------------------------------------------------
  // Defaults, one new principal packaging, the owned sub-records.
  void Initialize() override;
  // A new product with the description and price, sub-group 1 and ICMS group 600.
  static std::unique_ptr<TProduto> Create(const std::string& descricao, double preco);
  // The same, with the bar code (also the first packaging's) and the NCM code.
  static std::unique_ptr<TProduto> Create(const std::string& descricao, double preco, const std::string& codBarras,
                                          const std::string& codNCM);
  // What the two factories do, on an existing product (kinds of product call it on themselves).
  virtual void Preencher(const std::string& descricao, double preco);
  virtual void Preencher(const std::string& descricao, double preco, const std::string& codBarras,
                         const std::string& codNCM);
  // The product of the row, or ERecordNotFound "Produto Nº <id> não encontrado !!!".
  void Load(int64_t id) override;
  // Runs the program's statement and reads its first row; false without one.
  virtual bool LoadBySQL(const std::string& sql);
  // The product of the row, or null when there is none; other failures pass.
  static std::unique_ptr<TProduto> BuscarPorId(int64_t id);
  // The products of the ids (ids below 1 and repeats skipped, missing ones left out), each as its own Load
  // leaves it, read together: one statement per kind of row for every 16 products. Their sub-groups (with
  // group and complements) and compositions are read with them and taken by each product on first use.
  static std::vector<std::unique_ptr<TProduto>> CarregarVarios(std::span<const int32_t> ids);
  // Clears the sub-records and loads the row again.
  void Recarregar();
  // Clears packagings, commission data, costs and the operational load; drops the particularities.
  virtual void LimparSubRegistros();
  // The row with its company data, packagings, grid, batches, categories and balances; sub-records read for
  // the row held before are dropped, to be read again for this one on first use. Any failure becomes
  // ZylException "Falha no carregamento do produto:\r\nId <id> - <description>\r\nErro: <message>".
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;

  // ---- validation and saving --------------------------------------------------------------------------
  // "NCM é obrigatório para este tipo de produto" unless the group's kind is service or subscription;
  // "A quantidade de itens no estoque é diferente da quantidade de Números de Série informados." for serial
  // control with a count that differs from the available balance.
  bool Validate() override;
  // States 0 and 1: validates, writes the rows and every sub-record, ends persisted. Any other state writes
  // nothing. TProdutoAtualizado is published in every case.
  bool Save() override;
  // The prices of the row, its history row (loaded products) and the particularities' costs.
  virtual void GravarPrecos();
  // Supplier, NCM and CEST on every row of the product, then the company data.
  virtual void GravarVariacoes();
  // The per-company row (PIS/COFINS group).
  virtual void GravarDadosEmpresa();
  // Fills a new product from an NF-e item's product.
  virtual void PreencherDe(const nfe::TProd& produto);

  // ---- packagings and keys ----------------------------------------------------------------------------
  int32_t GetIdProdutoPrincipal() const override { return idProdutoPrincipal_; }
  // Also the packagings' principal id and the principal packaging's id.
  void SetIdProdutoPrincipal(int32_t id);
  std::string GetCodBarras() const override { return codBarras_; }
  // Also the first packaging's bar code.
  void SetCodBarras(const std::string& codBarras);
  int32_t GetIdSubGrupo() const { return idSubGrupo_; }
  // Also reloads the sub-group record when one is held.
  void SetIdSubGrupo(int32_t id);
  TEmbalagens& Embalagens() { return *embalagens_; }
  // The row loaded is a variation of a grid.
  bool EhVariacaoCarregada() const { return ehVariacao_; }

  static bool PossuiGrade(int32_t idProduto);
  static bool EhVariacao(int32_t idProduto);
  bool TemGrade() const { return IdGradeModelo > 0; }

  // ---- sub-records -----------------------------------------------------------------------------------
  TCustos& Custos() const { return *custos_; }
  TComissaoProduto& Comissao() const { return *comissao_; }
  // Balances in the default sale warehouse, in base units.
  TEstoque& Estoque() const { return *estoque_; }
  int32_t GetEstoqueMaximo() const;
  int32_t GetEstoqueMinimo() const;
  int32_t GetEstoqueCritico() const;
  void SetEstoqueMaximo(int32_t valor);
  void SetEstoqueMinimo(int32_t valor);
  void SetEstoqueCritico(int32_t valor);
  // The batches with a balance, when they were loaded (batch control or a medicine NCM).
  ILotesProduto* Lotes() const { return lotes_.get(); }
  // The batches, created on first use.
  ILotesProduto& GetLotes();
  // The code as held, without reading the register.
  std::string CodigoNCM() const;
  void SetCodigoNCM(const std::string& codigo);
  std::string CodigoCEST() const;
  void SetCodigoCEST(const std::string& codigo);
  void AtribuirNCM(const TNCM& ncm);
  // CEST, NCM, description, both MVA rates and the further lookup fields.
  void AtribuirCEST(const TCEST& cest);
  // By IdTributacao, or by the NCM's group when it is 0.
  TGrupoICMS& GetGrupoICMS();
  // Created and loaded on first use.
  TEstoques& Estoques();
  TClasseProduto& Classe();
  TSubGrupoProduto& SubGrupo();
  TCargaOperacional& GetCargaOperacional();
  INumerosSerieProduto& NumerosSerie();
  TInfoNutricionais& GetInfoNutricionais();
  TFotos& Fotos();
  TGrupoPisCofins& GrupoPisCofins();
  // Reads the company's PIS/COFINS group of the product again, so that writing the product keeps a group
  // changed since it was loaded.
  void RecarregarGrupoPisCofins();
  IComposicaoProduto& Composicao();
  TSaboresDoProduto& Sabores();
  TComplementosProduto& Complementos();
  IGradeProduto& Grade();
  // The particularities of class T (see ObterParticularidades).
  template <class T>
  T& ObterParticularidades() {
    return static_cast<T&>(ObterParticularidades(ClasseParticularidades<T>()));
  }
  // The held particularities' maximum consumer price, else 0.
  double PrecoMaximoConsumidor() const;

  // ---- price formation --------------------------------------------------------------------------------
  // The tax load % of the product's ICMS group kind (parameters TriImpostosPrecoVenda*).
  double PercentualCargaTributaria();
  // Retail price x the load's percentage, cut to 5 decimals.
  double CargaOperacionalValor();
  double CustoComCargaTributaria();
  double CustoComCargas();
  // The retail price; the margin over cost and loads follows, the first packaging takes the price and the
  // particularities are told.
  virtual void SetPrecoVarejo(double preco);
  // The margin, and the price that gives it from the replacement cost and loads, cut to Decimais.
  void AplicarMargemLucro(double margem);
  // The particularities' margin when they answer it; otherwise recomputed from the price when the product
  // has an operational load, else the stored one.
  virtual double MargemLucro();

  // ---- IProdutoId, IProdutoPrecos, IProduto -----------------------------------------------------------
  int32_t GetIdProduto() const override { return IdProduto; }
  double GetPreco() const override { return varejoPreco_; }
  void SetPreco(double preco) override { SetPrecoVarejo(preco); }
  int32_t GetDecimais() const override { return Decimais; }
  std::string GetDescricao() const override { return Descricao; }
  TUndMedidaRec GetUnidadeMedida() const override { return UnidadeMedida; }
  TUndMedidaRec GetUnidadeTributada() const override { return UnidadeTributada; }
  TNCM& GetNCM() override;
  TCEST& GetCEST() override;
  std::string GetClasseTributariaIbsCbs() const override { return ClasseTributariaIbsCbs; }
  TFinalidadeGrupo GetTipoGrupo() override;
  int32_t GetIdTributacao() const override { return IdTributacao; }
  bool GetAtivo() const override { return Ativo; }
  bool GetFracionado() const override { return Fracionado; }
  bool GetControlaLote() const override { return ControlaLote; }
  bool GetControlaFabricacao() const override { return ControlaFabricacao; }
  bool GetControlaNumSerie() const override { return ControlaNumSerie; }
  TPesoRec GetPeso() const override { return CriarPesoRec(PesoBruto, PesoLiquido); }
  IEstoqueProduto& GetEstoque() override { return *estoque_; }
  TParticularidadesProduto& ObterParticularidades(const TClasseParticularidades& classe) override;
  TTipoProduto GetTipoProduto() override;

  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProduto"; }
  // Every field but loyalty points, the ST averages, the approval certificate, complement and printer ids,
  // categories, the inventory movement kind, the commission data and the batches; the owned records, and the
  // held complements, photos, sub-group and particularities.
  void AssignTo(zyl::TActiveRecord& target) const override;

protected:
  // Hooks for kinds of product; empty here.
  virtual void AposLerColunas(zyl::IDataSet& dataSet) { (void)dataSet; }
  virtual void AposGravarCodigoFornecedor() {}
  virtual void AdicionarColunas(zyl::IQueryBuilder& builder, const TEmbalagem& embalagem) {
    (void)builder;
    (void)embalagem;
  }

private:
  struct TColuna;
  static const std::vector<TColuna>& Colunas();
  void LerColunas(zyl::IDataSet& dataSet);
  // The row's columns, the sub-records of a row held before dropped.
  void LerLinha(zyl::IDataSet& dataSet);
  // The grid and the batches as the row asks for them.
  void LerGradeELotes();
  // The balances of the row's ids.
  void PrepararEstoque();
  // The packagings read, whether the row is a variation.
  void AplicarEmbalagens(bool variacao);
  void LerDadosEmpresa();
  void LerCategorias();
  bool PrecisaDeLotes() const;
  void RecalcularAjustesEmbalagens();
  // A second query for the reads that follow the row, which may still be the caller's dataset.
  zyl::IQuery& Leitura();

  void GravarEmbalagens();
  void InserirEmbalagem(TEmbalagem& embalagem, bool primeira);
  void EscreverEmbalagem(TEmbalagem& embalagem, zyl::TQueryBuilderKind tipo, bool primeira);
  void VerificarCodigoBarras(const TEmbalagem& embalagem);
  void GravarHistoricoPreco(double precoAnterior);
  void GravarInventarioInicial();
  void GravarCustos();
  void GravarCodigoFornecedor();
  void GravarCategorias();
  std::string IdsComplementosParaGravar();
  // The margin of the retail price over the cost with the tax and operational loads.
  double MargemSobreCusto();

  int32_t idProdutoPrincipal_ = 0;
  std::string codBarras_;
  int32_t idSubGrupo_ = 0;
  double varejoPreco_ = 0;
  double margemLucro_ = 0;
  bool ehVariacao_ = false;
  // The NCM and CEST registers are read on first use; until then only the codes are held.
  bool ncmPendente_ = false;
  bool cestPendente_ = false;

  std::unique_ptr<TEmbalagens> embalagens_;
  std::unique_ptr<TCustos> custos_;
  std::unique_ptr<TComissaoProduto> comissao_;
  std::unique_ptr<TEstoque> estoque_;
  std::unique_ptr<TNCM> ncm_;
  std::unique_ptr<TCEST> cest_;
  std::unique_ptr<ILotesProduto> lotes_;
  std::unique_ptr<TGrupoICMS> grupoICMS_;
  std::unique_ptr<TEstoques> estoques_;
  std::unique_ptr<TClasseProduto> classe_;
  std::unique_ptr<TSubGrupoProduto> subGrupo_;
  std::unique_ptr<TCargaOperacional> carga_;
  std::unique_ptr<INumerosSerieProduto> numerosSerie_;
  std::unique_ptr<TInfoNutricionais> infoNutricionais_;
  std::unique_ptr<TFotos> fotos_;
  std::unique_ptr<TGrupoPisCofins> grupoPisCofins_;
  std::unique_ptr<IComposicaoProduto> composicao_;
  std::unique_ptr<TSaboresDoProduto> sabores_;
  std::unique_ptr<TComplementosProduto> complementos_;
  std::unique_ptr<IGradeProduto> grade_;
  std::unique_ptr<TParticularidadesProduto> particularidades_;
  const TClasseParticularidades* classeParticularidades_ = nullptr;
  // Read ahead by CarregarVarios; taken by the first use while the row still asks for the same one, so that
  // until then the product holds, copies and saves what a product of its own load would.
  std::unique_ptr<TSubGrupoProduto> subGrupoLido_;
  std::unique_ptr<IComposicaoProduto> composicaoLida_;
  int32_t composicaoLidaDe_ = 0;  // the principal it was read for
  std::unique_ptr<zyl::TZylQuery> leitura_;
  std::string idsComplementosGravacao_;  // worked out once per save
};

// Published by every save of a product: the row's id and the record state after the save.
class TProdutoAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TProdutoAtualizado, zyl::TEvent)
public:
  TProdutoAtualizado(int32_t idProduto, uint8_t estado) : IdProduto(idProduto), Estado(estado) {}
  int32_t IdProduto;
  uint8_t Estado;
};

}  // namespace vexa
