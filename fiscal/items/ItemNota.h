#pragma once

// The items of a fiscal document (TNFEProdutos): each carries a copy of the product data the electronic
// document needs, so later catalogue changes do not alter an issued document; its taxes, lots and
// new-vehicle data are kept beside it. The list merges, numbers, validates, loads and saves them.

#include "catalog/products/InterfacesProduto.h"
#include "catalog/products/UnidadeMedida.h"
#include "catalog/taxes/ClassificacaoFiscal.h"
#include "catalog/taxes/ModuloTributario.h"
#include "catalog/taxes/Tributacao.h"
#include "catalog/taxes/TributacaoItem.h"
#include "fiscal/documents/DocumentoFiscal.h"
#include "fiscal/satellites/DFeLote.h"
#include "fiscal/satellites/DFeVeiculoNovo.h"
#include "orders/items/InterfacesItemPedido.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zyl {
class IDataSet;
}

namespace vexa {

class INaturezaOperacao;
class TGrupoICMS;
class TNCM;
class TGrupoPisCofins;
class TItemNota;

// The cEAN/cEANTrib text of a bar code: on layout 4.00 the code when it is a GS1-valid GTIN-8/12/13/14,
// else "SEM GTIN"; on older layouts the code as an EAN-13 with a valid check digit, else empty.
std::string TextoGTIN(const std::string& codigo, double versaoLayout);

// What an item reads of its document; the fiscal document answers it.
class IDocumentoItens {
public:
  virtual ~IDocumentoItens() = default;
  virtual int32_t GetEmpresa() const = 0;
  virtual int32_t GetIdNota() const = 0;
  // 55 NF-e, 62 NFCom, 65 NFC-e.
  virtual int32_t GetModelo() const = 0;
  // The finality ordinal: 0 normal, 1 complementary, 2 adjustment, 3 return.
  virtual uint8_t GetFinalidade() const = 0;
  virtual std::string GetUFEmitente() const = 0;
  virtual std::string GetUFDestinatario() const = 0;
  // Null while the document has none.
  virtual INaturezaOperacao* GetNatureza() = 0;
  virtual bool EmitenteSimplesNacional() const = 0;
  // The recipient's CNAE code (empty for a consumer).
  virtual std::string GetCNAEDestinatario() const = 0;
  virtual bool GetReferenteCupom() const = 0;
  virtual bool OperacaoComDifal() const = 0;
  // The document's part of the taxation key: model, person kind, regime, destination, resale.
  virtual void IndicadoresTributacao(TChaveTributacao& chave) const = 0;
  virtual bool PermiteMovimentarEstoque() const = 0;
};

// Fuel data an item keeps of its own (the comb group and the three ad rem rates).
struct TDadosCombustivel {
  nfe::TComb Comb;
  double adRemICMSReten = 0;
  double adRemICMSRet = 0;
  double adRemICMS = 0;
};

// The product as the item copied it.
class TDetalheProduto : public IProdutoId {
public:
  int32_t IdProduto = 0;
  std::string Matricula;
  std::string Descricao;
  TUndMedidaRec Embalagem;
  TUndMedidaRec UnidadeTributada;
  std::string CodBarras;
  std::string CEST;
  std::string NCM;
  std::string cClassTrib;
  std::string Marca;
  TFinalidadeGrupo Finalidade = TFinalidadeGrupo::Indefinida;
  uint8_t Origem = 0;  // 0 national, 1 foreign
  double PesoBruto = 0;  // grams
  double PesoLiquido = 0;
  bool Fracionado = false;
  bool ControlaFabricacao = false;
  int32_t Decimais = 2;
  double AliqMVA = 0;  // the CEST's MVA, looked up when the CEST is set
  std::unique_ptr<TDadosCombustivel> Combustivel;

  TDetalheProduto() = default;
  TDetalheProduto(const TDetalheProduto& outro) { *this = outro; }
  TDetalheProduto& operator=(const TDetalheProduto& outro);

  int32_t GetIdProduto() const override { return IdProduto; }
  // Sets the code and looks up its MVA (with the NCM).
  void SetCEST(const std::string& codigo);
  TDadosCombustivel& GetCombustivel();
};

struct TProdutoPrincipal {
  int32_t IdProduto = 0;
  TUndMedidaRec Unidade;
  TUndMedidaRec UnidadeTributada;
};

struct TDadosPedidoCompra {
  std::string xPed;
  int32_t nItemPed = 0;
};

// A medicine's health-ministry code and maximum consumer price, as a document item takes them.
struct TMedicamentoItemNota {
  std::string CodMSaude;
  double PMC = 0;
};

// Fills the medicine data of an item created from a product or order line and answers true when the
// product is a medicine; empty until the pharmacy module fills it.
std::function<bool(IProduto&, TMedicamentoItemNota&)>& MedicamentoItemNota();

// Sleeps between attempts of a statement that met a deadlock; tests record the waits.
using TEsperaItens = std::function<void(std::chrono::milliseconds)>;

class TItemNota : public IProdutoId, public ITributavel {
public:
  TItemNota();
  explicit TItemNota(IDocumentoItens* nota);
  ~TItemNota() override;
  TItemNota(const TItemNota&) = delete;
  TItemNota& operator=(const TItemNota&) = delete;

  // From a product or an order line (which is also a product): the product's data, its fuel, its
  // PIS/COFINS records and, for an order line, its order, quantity, price, discount and other costs.
  static std::unique_ptr<TItemNota> CreateDeItem(IDocumentoItens* nota, IProduto& produto);

  int32_t Sequencia = 0;
  std::string CodigoProduto;
  int32_t IdPedido = 0;
  std::string Descricao;
  double Qtde = 1;
  double Unitario = 0;
  double Acrescimo = 0;
  double Desconto = 0;
  std::string NCM;
  std::string CEST;
  std::string cBenef;
  TFinalidadeGrupo Finalidade = TFinalidadeGrupo::Indefinida;
  std::string EAN;
  std::string TribEAN;
  double TotalBruto = 0;
  double TribUnitario = 0;
  double TribQtde = 0;
  int32_t indTot = 1;
  std::string Nacional = "0";
  std::string TribEmbalagem;
  std::string Embalagem;
  double vSeg = 0;
  double vII = 0;
  double vOutro = 0;
  double vFrete = 0;
  double PesoBruto = 0;  // kg
  double PesoLiquido = 0;
  std::string MotivoRejeicao;
  std::string CodMSaude;
  double PMC = 0;
  std::string NFCom_cClass;
  std::string NFCom_uMed;
  int32_t ProdutoEspecifico = 0;  // 0 none, 1 new vehicle, 4 fuel, 5 product kind 9
  bool ControlaLote = false;
  std::string InfoAdicionais;
  std::vector<std::string> TextoItem;
  int32_t IdTributacao = 0;
  double vICMSSTRetUnitario = 0;
  double vBCSTRetUnitario = 0;
  // Rates of the two telecom funds withheld on a communication service (set by the NFCom document).
  double AliqFUST = 0;
  double AliqFUNTTEL = 0;
  TTributo PIS;
  TTributo COFINS;
  TDFeLotes Lotes;
  std::unique_ptr<TDadosCombustivel> Combustivel;
  TDadosPedidoCompra PedidoCompra;
  TProdutoPrincipal ProdutoPrincipal;
  std::string Pri_CodBarras;
  TDetalheProduto Produto;
  TErrosValidacao Erros;

  IDocumentoItens* Nota() const { return nota_; }
  void SetNota(IDocumentoItens* nota) { nota_ = nota; }

  int32_t GetIdProduto() const override { return Produto.IdProduto; }
  int32_t Decimais() const { return Produto.Decimais; }
  std::string GetCFOP() const;
  void SetCFOP(const std::string& cfop);
  std::string GetCST() const;
  TTributacaoItem& GetTributacao() override { return *tributacao_; }
  const TTributacaoItem& Tributacao() const { return *tributacao_; }
  void AtribuirTributacao(const TTributacaoItem& tributacao);
  TGrupoPisCofins& GetGrupoPisCofins() override;
  TDFeVeiculoNovo& VeiculoNovo();
  // Sets both units to the unit text and the main product's taxable unit to the unit, keeping its quantity.
  void SetEmbalagem(const TUndMedidaRec& und);

  // Gross plus increase less discount, never below 0.
  double GetTotalLiquido() const override;
  double ValorTotal() const { return GetTotalLiquido(); }

  // The fields that follow the product: codes, units, weights in kg, taxable quantity and price, text.
  void AtualizarDadosProduto();
  void MontarTextoItem();
  // The text lines joined with CR LF, trimmed, at most 500 characters.
  std::string InfAdProd() const;
  // Absorbs another item of the same product and price.
  void Agrupar(const TItemNota& outro);
  // Runs the tax pass, then fills Erros; true when there is none.
  bool Validar(int32_t modelo);

  // The tax pass: the nature's rule for the item's key, the group's ICMS rates, then every tax group of
  // the record; a record typed by hand keeps its groups. Raises without a rule or a classification.
  void CalcularTributos() override;
  // Reads the item's NCM for its IPI classification.
  void CalcularIPI();
  void CalcularIBSCBS();
  bool TemDIFAL();
  double BasePisCofins() const;
  // The item's ICMS group (its own id, or the product's), reloaded when the id changes.
  TGrupoICMS& GrupoICMS();
  TIcmsInterestadual BuscarAliquotasICMS();

  // Fills a det of the electronic document: the product group with its specific groups, then the taxes
  // copied from the tax record by CST.
  void MontarDet(nfe::TItemNFe& det);
  // The reverse, from a det of a loaded document: the product group, the taxes, then each specific group
  // the document's model reads (model 55: fuel).
  void CarregarDoDet(const nfe::TItemNFe& det);
  // A fuel group with an ANP code above 0: the code, the consuming state and, for LPG, its shares.
  void CarregarCombustivelDoDet(const nfe::TComb& comb);

  // One row of the list's load.
  void LoadFromDataSet(zyl::IDataSet& dataSet);
  // Inserts the item's row, its taxes, lots and vehicle data under the document.
  void Save(int32_t empresa, int32_t idNota);
  void Assign(const TItemNota& outro);

private:
  IDocumentoItens* nota_ = nullptr;
  std::unique_ptr<TTributacaoItem> tributacao_;
  std::unique_ptr<TGrupoPisCofins> grupoPisCofins_;
  std::unique_ptr<TDFeVeiculoNovo> veiculoNovo_;
  std::unique_ptr<TGrupoICMS> grupoICMS_;

  // The IPI from the NCM the pass has read already (none: no classification).
  void CalcularIPI(const TNCM* ncm);
  void PreencherDoProduto(IProduto& produto);
  std::string CodigoProdutoGravado() const;
  void CarregarCombustivel(int32_t empresa, int32_t idNota);
  void MontarProdutoEspecifico(nfe::TProd& prod);
  void MontarImpostos(nfe::TImposto& imposto);
  void MontarICMSNormal(nfe::TICMS& icms) const;
  void MontarICMSSN(nfe::TICMS& icms);

public:
  std::string CodigoProdutoXML() const { return CodigoProdutoGravado(); }
};

class TItensNota {
public:
  explicit TItensNota(IDocumentoItens* nota = nullptr);

  int32_t Empresa = 0;
  TErrosValidacao Erros{"PRODUTOS:"};
  std::function<void(TItemNota&)> OnItemAdicionado;
  std::function<void(TItemNota&)> OnItemAgrupado;
  std::function<void(TItemNota&)> OnItemRemovido;
  // The deadlock retry's sleep; the thread's own by default.
  TEsperaItens Esperar;

  void Carregar(int32_t idNota);
  // The index of the new item, or the surviving item's sequence when it merged into one.
  int32_t Adicionar(std::unique_ptr<TItemNota> item);
  void Remover(TItemNota& item);
  TItemNota& GetItem(size_t indice) const { return *itens_.at(indice); }
  size_t GetCount() const { return itens_.size(); }
  void Limpar() { itens_.clear(); }
  TItemNota* LocalizarIgual(int32_t idProduto, double unitario) const;
  bool Validar();
  void CalcularTributos();
  void AtualizarDadosProdutos();
  void Gravar();
  void AtualizarEstoqueContabil();
  void Copiar(const TItensNota& outra);
  // Empties the list and adds one item per det.
  void CarregarDoComponente(const std::vector<nfe::TItemNFe>& dets);
  void MarcarItem(int32_t sequencia, const std::string& texto);
  int32_t MaiorDecimais() const;

private:
  IDocumentoItens* nota_;
  std::vector<std::unique_ptr<TItemNota>> itens_;
};

}  // namespace vexa
