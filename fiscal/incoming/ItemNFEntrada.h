#pragma once

// An item of an incoming invoice: one product line of the supplier's document, linked to a catalogue
// product (or the generic product), with its quantities, values, share of the invoice's charges, every tax
// group of the line and a copy of the line as the supplier's XML described it. Saving an item writes its
// stock movement(s) (one per variation received), the lots, the product's fiscal data, the supplier's
// product link, the item's fiscal row (TNFNProduto) and the line's taxes, all inside the caller's
// transaction. The taxes, costs and retail split an item computes are kept as hooks that do nothing yet.

#include "catalog/products/Custos.h"
#include "catalog/products/Produto.h"
#include "catalog/stock/LoteProduto.h"
#include "catalog/stock/TipoMovimentoProduto.h"
#include "catalog/taxes/CFOP.h"
#include "catalog/taxes/ModuloTributario.h"
#include "catalog/taxes/Tributacao.h"
#include "catalog/taxes/TributacaoICMS.h"
#include "catalog/taxes/TributacaoItem.h"
#include "fiscal/incoming/InterfacesNotaEntrada.h"
#include "foundation/data/ActiveRecord.h"
#include "orders/items/InterfacesItemPedido.h"
#include "platform/nfe/Item.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// The copy of an XML item's product group, without its lists (medicine, traceability, fuel origin).
struct TProdutoXML : nfe::TProd {
  void CopiarDe(const nfe::TProd& produto);
};

// The item's discount: the value rules when EmValor is set, else the percentage.
struct TDescontoItemNF {
  double Valor = 0;
  double Percentual = 0;
  bool EmValor = false;
};

// The quantity of one variation received.
struct TDistribuicaoItemNF {
  int32_t IdProduto = 0;
  double Quantidade = 0;
};

// Where the item's NCM came from.
enum class TOrigemNCMItem : uint8_t { Nenhuma = 0, Cadastro = 1, XML = 2, Fornecedor = 3 };
// The CEST typed by the user, which alone is written back to an unlinked supplier link.
constexpr uint8_t kOrigemCESTUsuario = 4;

// The item's CEST with where it came from (kOrigemCESTUsuario: typed), its status and message.
struct TCESTItemNF {
  std::string Codigo;
  std::string NCM;
  double MVA = 0;
  double MVA_NOCO = 0;
  uint8_t Origem = 0;
  uint8_t Status = 0;
  std::string Mensagem;
};

// The item's ICMS group as the tax pass reads it (kinds 2 and 3 are substitution, 1 exempt, 0 taxed).
struct TGrupoIcmsItemNF {
  uint8_t Tipo = 0;
  double LimiteMaximo = 0;
  bool AproveitarCredito = false;
  bool GrupoConv52 = false;
};

// What the supplier's earlier entries taught about the product (its supplier link).
struct TVinculoFornecedorItemNF {
  int32_t IdGrupoIcms = 0;
  std::string CodNCM;
  std::string CodCEST;
  double Med_vPMC = 0;
  std::string Med_cProdANVISA;
};

// The item's three costs (factory, invoice, replacement).
struct TCustosItemNF {
  TCusto Fabrica;
  TCusto Nota;
  TCusto Reposicao;
};

// The validation's codes, carried by each message of the error list.
enum class TErroItemNFEntrada : int32_t {
  SemCodigo = 0,
  SubstituicaoSemCEST = 1,
  CESTInvalido = 2,
  CSTVazio = 3,
  NCMIncorreto = 4,
  CFOPIncorreto = 5,
};

class TItemNFEntradaBase : public zyl::TActiveRecord, public IItemPedido {
public:
  using TActiveRecord::TActiveRecord;
  ~TItemNFEntradaBase() override;

  int32_t Numero = 0;  // position in the list, from 1
  int32_t IdProduto = 0;
  int32_t IdProdutoPrincipal = 0;
  TProdutoXML ProdutoXML;
  int32_t IdGrupoTipo = 0;  // purpose of the product's group
  int32_t IdMovimento = 0;
  int32_t IdMovimentoOrigem = 0;
  std::string Descricao;
  double ValorUnitario = 0;
  TDescontoItemNF Desconto;
  double Acrescimo = 0;
  double Despesas = 0;
  double Seguro = 0;
  double Outros = 0;
  double FreteNota = 0;
  double FreteExtra = 0;
  double FreteNotaAliquota = 0;
  double FreteNotaIcms = 0;
  double BaseIsentas = 0;
  double MargemLucro = 0;
  double PrecoVenda = 0;
  std::string Codigo;  // the supplier's product code
  int32_t OrigMercadoria = 0;
  std::string NumeroSerie;
  bool Vinculado = false;
  std::string CodTipoCredito;
  bool ImpostoSuspenso = false;
  bool DIFALAplica = false;
  bool ItemRetalho = false;
  bool MovimentaEstoqueGravado = true;  // as stored on the movement: reversal items move as they did
  bool MovimentaEstoqueContabilGravado = false;
  // The NCM with its exception, origin and status.
  std::string NCMCodigo;
  int32_t NCMExcecao = 0;
  TOrigemNCMItem NCMOrigem = TOrigemNCMItem::Nenhuma;
  uint8_t NCMStatus = 0;
  TCESTItemNF CEST;
  int32_t IdGrupoIcms = 0;
  uint8_t GrupoIcmsOrigem = 0;
  TTributacaoICMS TributacaoICMS{"90"};
  TTributacaoIPI TributacaoIPI{"49"};
  TTributacao TributacaoPIS{"99"};
  TTributacao TributacaoCOFINS{"99"};
  TFCPST FCPST;
  double IcmsSubExtraRecolher = 0;
  nfe::TImposto ImpostoXML;
  // ABCFarma (pharmacy) values and message, kept as read and written.
  double AbcFarmaCusto = 0;
  double AbcFarmaMargem = 0;
  double AbcFarmaPreco = 0;
  std::string AbcFarmaMsg;
  std::string MedcProdANVISA;
  // The product's costs when the item was written (from the movement).
  TCustoProduto CustosAtuais;
  bool PossuiGrade = false;
  std::vector<TDistribuicaoItemNF> Distribuicao;

  // The item's taxes, created on first use.
  TTributacaoItem& Impostos();
  TLotesUtilizados& Lotes() { return lotes_; }
  // The linked product; null before Load.
  TProduto* Produto() const { return produto_.get(); }

  virtual double Quantidade() const { return quantidade_; }
  virtual void SetQuantidade(double quantidade) { quantidade_ = quantidade; }
  virtual double TotalBruto() const { return totalBruto_; }
  virtual void SetTotalBruto(double valor) { totalBruto_ = valor; }
  double TotalLiquido() const;
  double ValorDesconto() const;

  std::string GetCFOP() const { return cfop_; }
  // The CFOP record follows the code from the register (a code without row keeps just the code).
  void SetCFOP(const std::string& codigo);
  TCFOP* CFOPRegistro() const { return cfopRegistro_.get(); }
  void SetImpostoSuspenso(bool valor);
  void SetDIFALAplica(bool valor);
  INotaFiscalEntrada* Nota() const { return nota_; }
  void SetNota(INotaFiscalEntrada* nota) { nota_ = nota; }
  TUndMedidaRec Unidade() const { return unidade_; }
  void SetUnidade(const TUndMedidaRec& unidade) { unidade_ = unidade; }

  // Links the catalogue product (nothing for the product held): its code, NCM (from the register),
  // principal, description, group purpose, variations; the lots move to the principal product.
  void Load(int64_t idProduto) override;
  // Reads a row of the invoice's item query (see TItensNFEntrada::Carregar).
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Fills the item from an NF-e item (det): the product group copy, the tax group and the line's taxes,
  // description, quantities, values, CFOP, CST, NCM, ICMS with substitution and FCP-ST, IPI, PIS, COFINS,
  // charges and the commercial unit.
  void ImportarDoXML(const nfe::TItemNFe& item);
  // The quantity received of each variation of the invoice's movements; a non-empty distribution gives
  // the item its quantity.
  void CarregarDistribuicao(int32_t idNota);
  // Fills the error list with the item's problems and their codes; true when there are none.
  bool Validate() override;
  // The item's product requires lot data.
  bool RequerLote() const;
  // Copies links, quantities, values, charges, flags, taxes, lots, distribution and the product.
  void Assign(const zyl::TActiveRecord& source) override;
  // Reloads the product (nothing yet beyond the reload: the tax matrix is applied by the tax pass).
  void RecarregarProduto();
  // The product takes MargemLucro and PrecoVenda when AtualizarPreco is set and its retail price differs.
  virtual void AtualizarPrecoProduto();
  // ICMS-ST, DIFAL, FCP-ST, then the costs.
  virtual void Recalcular();

  // --- Taxes of the item ---
  TGrupoIcmsItemNF GrupoICMS;
  int32_t NCMIdGrupoICMS = 0;
  bool NCMCalculaFCPST = false;
  uint8_t NCMBeneficioFiscal = 0;
  TVinculoFornecedorItemNF VinculoFornecedor;
  double MedvPMCXML = 0;  // the XML's maximum consumer price

  // The group's rates for the supplier's and the company's states; imported goods buy at 4%.
  TIcmsInterestadual AliquotasICMS() const;
  // 0: the segment-28 group, the product's, the supplier link's or the NCM's, in that order.
  void DefinirGrupoICMS(int32_t id = 0);
  void DefinirOrigemGrupoICMS(uint8_t origem = 0);
  // CST and CFOP of the invoice's entry nature for the item's purpose, group kind and direction.
  void AplicarNaturezaEntrada();
  void AjustarPisCofinsPeloGrupo();
  // The product's NCM, else the supplier link's, else the XML's (untouched under status 4).
  void AtualizarNCM();
  void SincronizarCEST();
  void DefinirOrigemCEST(uint8_t origem = 0);
  bool EhSubstituicao() const;
  void CalcularICMSST();
  void CalcularFCPST();
  void CalcularDIFAL();

  // --- Costs and prices ---
  TCustosItemNF Custos;
  bool AtualizarPreco = false;  // set by the caller that wants the product's price updated
  void CalcularCustos();
  void CalcularPrecoVenda();
  void SetMargemLucro(double percentual);
  void SetPrecoVenda(double preco);
  double CustoReposicao() const { return Custos.Reposicao.Atual; }
  void PrepararPMC();
  // "<n> - <description>" and " (<serial>)" when there is one.
  std::string ToString() const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TNFNProduto"; }

  // Writes the item: movements, the product's fiscal data, the supplier link, the fiscal row and the taxes.
  void Gravar(TTipoMovimentoProduto tipo);

  // IItemPedido
  int32_t GetEmpresaPedido() const override;
  int32_t GetIdPedido() const override { return 0; }
  int32_t GetIdMovimento() const override { return IdMovimento; }
  bool EhServico() override;
  double GetQtde() const override { return Quantidade(); }
  int64_t GetValorUnitarioEscalado() const override;
  int64_t GetDescontoEscalado() const override;
  int64_t GetAcrescimoEscalado() const override;
  // Gross plus additions less discount, never below 0.
  double GetTotalLiquido() const override;

protected:
  // The product's balance (available + reserved + conditional); 0 without a product.
  virtual double SaldoEstoqueProduto() const;
  // The item's product is bought whole and sold in parts (and the item is not itself a part).
  bool PaiRetalho();
  // Writes the split parts of a purchase under the parent's movement; the list's items know their parts.
  virtual void GravarPartesRetalho(int32_t /*idMovimento*/, TTipoMovimentoProduto /*tipo*/) {}

private:
  bool FornecedorQualificado() const;
  bool CalculaFCPST() const;
  bool ValidarCEST(const std::string& cest, uint8_t origem, uint8_t tipo);
  bool ModoCEST(const std::string& modo);
  bool LocalizarCEST();
  void RegistrarStatusCEST(uint8_t tipo, uint8_t origem);
  void CarregarCustosAtuais();
  void GravarMovimentos(TTipoMovimentoProduto tipo);
  void GravarMovimento(TTipoMovimentoProduto tipo, int32_t idProduto, double quantidade, bool comLotes);
  void GravarLotes(int32_t idMovimento, int32_t idProduto, bool movimentaEstoque, TTipoMovimentoProduto tipo);
  void GravarDadosFiscaisProduto();
  void GravarProdutoFornecedor();
  void GravarLinha();
  void AdicionarMensagem(TErroItemNFEntrada codigo, const std::string& texto);

  INotaFiscalEntrada* nota_ = nullptr;
  double quantidade_ = 1;
  double totalBruto_ = 0;
  std::string cfop_;
  std::unique_ptr<TCFOP> cfopRegistro_;
  std::unique_ptr<TProduto> produto_;
  std::unique_ptr<TTributacaoItem> impostos_;
  TLotesUtilizados lotes_;
  TUndMedidaRec unidade_{"UN", 1};
};

// Recomputes the ABCFarma price after its margin changed; filled by the pharmacy module.
std::function<void(TItemNFEntradaBase&)>& RecalculoABCFarma();

// What a saved incoming item gives a medicine: the ABCFarma price as the product's retail price (a price of
// 0 leaves it) and the item's ANVISA code (an empty one leaves the stored code), into the medicine record
// and to the product's variations when the product writes them. False for a product of another kind;
// filled by the pharmacy module (empty: no product is a medicine).
std::function<bool(TProduto& produto, double precoAbcFarma, const std::string& codigoAnvisa)>& MedicamentoDaEntrada();

class TComposicaoItemRetalho;
class TEmbalagensAgregadas;

// The item of an invoice's list, with its aggregated packagings and its retail split, each built on first use.
class TItemNFEntrada : public TItemNFEntradaBase {
public:
  explicit TItemNFEntrada(zyl::TCreateKey key);
  ~TItemNFEntrada() override;

  TComposicaoItemRetalho& Composicao();
  TEmbalagensAgregadas& EmbalagensAgregadas();
  // The item's product, then the packagings' and the parts' products.
  void AtualizarPrecoProduto() override;

protected:
  void GravarPartesRetalho(int32_t idMovimento, TTipoMovimentoProduto tipo) override;

private:
  std::unique_ptr<TComposicaoItemRetalho> composicao_;
  std::unique_ptr<TEmbalagensAgregadas> embalagens_;
};

// The items of an invoice, in order, with their totals.
class TItensNFEntrada {
public:
  explicit TItensNFEntrada(INotaFiscalEntrada* nota = nullptr) : nota_(nota) {}

  // Told for every item added.
  std::function<void(TItemNFEntrada&)> OnItemAdicionado;

  // Sums of the items (Totalizar).
  double Quantidade = 0;
  double Desconto = 0;
  double TotalBruto = 0;
  double TotalLiquido = 0;
  double IPIValor = 0;
  double IcmsBaseCalculo = 0;
  double IcmsValor = 0;
  double PisValor = 0;
  double CofinsValor = 0;
  double BaseIsentas = 0;
  double Outros = 0;
  double Seguro = 0;
  double Acrescimo = 0;
  double Despesas = 0;
  double FreteExtra = 0;
  double FreteNota = 0;
  double FreteNotaIcms = 0;
  double FCPSTRecolhido = 0;
  double FCPSTDevido = 0;
  double FCPSTRecolhidoSubstituicao = 0;  // of the items without DIFAL: the header's FCPSTRecolhidoValor
  double DIFALDevido = 0;
  double DIFALRecolhido = 0;
  double DIFALRecolher = 0;
  double IcmsSubBaseCalculo = 0;
  double IcmsSubValor = 0;
  double IcmsSubRecolhido = 0;
  double IcmsSubExtraBase = 0;
  double IcmsSubExtraValor = 0;
  double IcmsSubExtraDevido = 0;
  double IcmsSubExtraRecolher = 0;

  // Appends, numbers the item with the new count, binds it to the invoice, tells OnItemAdicionado.
  TItemNFEntrada& Add(std::unique_ptr<TItemNFEntrada> item);
  TItemNFEntrada& Item(int indice) const { return *itens_.at(static_cast<size_t>(indice)); }
  int Count() const { return static_cast<int>(itens_.size()); }
  void Clear() { itens_.clear(); }
  // Removes the item at the index and numbers the rest again.
  void Delete(int indice);
  // The invoice's items (the stored split parts, or the others) from its movements, each handed to
  // `adicionar` (Add when none is given). Movements of variations are folded into their grid's item.
  void Carregar(int32_t idNota, bool retalho,
                const std::function<void(std::unique_ptr<TItemNFEntrada>)>& adicionar = nullptr);
  // Every item recomputes, then Totalizar.
  void Recalcular();
  void Totalizar();
  // max(0, FCP due - FCP collected).
  double FCPRecolher() const { return std::max(0.0, FCPSTDevido - FCPSTRecolhido); }
  // Writes every item with the invoice's movement kind (reversal for an invoice in situation Estorno).
  void Gravar();
  // Copies of every item of the other list.
  void Assign(const TItensNFEntrada& outra);
  INotaFiscalEntrada* Nota() const { return nota_; }
  void SetNota(INotaFiscalEntrada* nota);

  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

private:
  INotaFiscalEntrada* nota_;
  std::vector<std::unique_ptr<TItemNFEntrada>> itens_;
};

}  // namespace vexa
