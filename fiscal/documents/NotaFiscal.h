#pragma once

// The outgoing fiscal document (NF-e 55, NFC-e 65; the NFCom 62 derives from it): its record in TNFeNota,
// how it is created from the session's parameters, loaded and saved, and its situations; building,
// emitting and reading back its electronic document.

#include "catalog/taxes/NaturezaOperacao.h"
#include "fiscal/documents/DocumentoFiscal.h"
#include "fiscal/documents/NotaFiscalServicos.h"
#include "fiscal/items/ItemNota.h"
#include "fiscal/participants/DFeDestinatario.h"
#include "fiscal/participants/PropriedadeRural.h"
#include "fiscal/satellites/DFeAutorizaBaixarXML.h"
#include "fiscal/satellites/DFeDocumentosReferenciados.h"
#include "fiscal/satellites/DFeEndereco.h"
#include "fiscal/satellites/DFeFatura.h"
#include "fiscal/satellites/DFeInfoAdicionais.h"
#include "fiscal/satellites/DFePagamento.h"
#include "fiscal/satellites/DFePedido.h"
#include "fiscal/satellites/DFeTransporte.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/SystemInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zyl {
class TLogger;
}

namespace vexa {

class IDestinatario;
class IPedido;
class TItemPedido;
class TNotaFiscal;

// Published after each authorisation of a document.
class TEventoNotaAutorizada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoNotaAutorizada, zyl::TEvent)
public:
  explicit TEventoNotaAutorizada(TNotaFiscal& nota) : Nota(nota) {}
  TNotaFiscal& Nota;
};

// How the item list changed, as OnItensAlterados reports it.
enum class TAlteracaoItens : uint8_t { Adicionado, Removido };

// What RatearValor spreads over the items.
enum class TTipoRateio : uint8_t { Frete = 0, Seguro = 1, OutrasDespesas = 2, Desconto = 3 };

// The totals of a document; all zero after Zerar.
struct TDFeTotais {
  double vFrete = 0, vDesc = 0, vOutro = 0, vIPI = 0, vIPIDevol = 0, vBCST = 0, vII = 0, vProd = 0, vBC = 0,
         vNF = 0, vICMS = 0, vSeg = 0, vST = 0, vCOFINS = 0, vPIS = 0, vICMSUFDest = 0, vICMSUFRemet = 0,
         vFCPUFDest = 0, vTribEstadual = 0, vTribMunicipal = 0, vTribFederal = 0, PesoBruto = 0, PesoLiquido = 0,
         vFCPST = 0, vFCP = 0, vRetPIS = 0, vRetCOFINS = 0, vRetIRRF = 0, vRetCSLL = 0, vFUST = 0, vFUNTTEL = 0;

  void Zerar() { *this = TDFeTotais{}; }
  double TotalRetencoes() const { return vRetPIS + vRetCOFINS + vRetCSLL + vRetIRRF; }
};

// Layout versions by the Versao ordinal.
std::string TextoVersaoLayout(uint8_t versao);
uint8_t VersaoLayoutDoTexto(const std::string& texto);

// The key's numeric code of an NF-e/NFC-e: the company id followed by IdNota padded to 7, zero-padded to 8;
// a longer text (company 10 on) keeps its rightmost 8 digits, all a key has room for.
int32_t CodigoNumericoChave(int32_t empresa, int32_t idNota);

class TNotaFiscal : public TDocumentoFiscal, public IDocumentoItens {
public:
  using TDocumentoFiscal::TDocumentoFiscal;
  ~TNotaFiscal() override;

  // Creates the item list on this document.
  void Initialize() override;

  int32_t IdEmitente = 0;
  uint8_t Origem = 2;  // "GER"
  double DataSaida = 0;
  double DataFatoGerador = 0;
  bool Validada = false;
  bool Impressa = false;
  bool ReferenteCupom = false;
  int32_t IdNatureza = 0;
  int32_t IdPedido = 0;
  int32_t IdCliente = 0;
  int32_t IdFornecedor = 0;
  int32_t IdPropriedade = 0;
  int32_t IdDocumento = 0;
  std::string Usuario;
  int32_t RefNF_Id = 0;
  std::string RefNF_ChaveAcesso;
  TProtocoloSEFAZ Protocolo;
  int32_t NumeroCaixa = 0;
  int32_t NumeroECF = 0;
  int32_t NumeroCOO = 0;
  std::string IdRegistroPDV;
  std::string InfAdFisco;
  std::string InfAdicionaisComp;
  std::string InfAdicionais;
  TDFeTotais Totais;
  // The order date the emitter sets: kept in memory only.
  double DataPedido = 0;

  // Create: the session's company and user, the issuer of parameter 402 (the company when 0), the nature
  // given or that of parameter 72, the customer of parameter 70 (1 when either is not a number), the
  // series of the model and the configuration's environment, version and emission type.
  void Iniciar(int32_t modelo, std::unique_ptr<TNaturezaOperacao> natureza = nullptr);
  // 62: parameter 453; 55: the nature's NF-e series or parameter 406; others: its NFC-e series or 414.
  int32_t SerieDoModelo(int32_t modelo) const;
  TNaturezaOperacao* Natureza() const { return natureza_.get(); }
  // Loads the nature of the id and applies it.
  virtual void SetIdNatureza(int32_t id);

  // The header of the document (empresa 0: the session's); ERecordNotFound "Nota %d não encontrada !!!".
  virtual void CarregarNota(int32_t idNota, int32_t idEmpresa = 0);
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Authorised: nothing written. Rejected or waiting: back to pending. A number and IdNota are drawn when
  // missing; then the header is inserted or updated.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TNFENota"; }
  // "NFC-e Modelo 65 Nº 000123 Série 001".
  std::string ToString() const override;
  std::string NaturezaOperacao() const override;
  // An adjustment keeps the stored type; otherwise entry for returns of sales and shipments and for purchases,
  // exit for the rest.
  uint8_t TipoNF() const override;

  // The 44-digit access key of the document's issuer, series, number, emission and numeric code (IdNota
  // for the NFCom).
  std::string GerarChave();

  // Stores the situation's letter; a cancellation stops the document's stock movements.
  void AtualizarSituacao(uint8_t situacao);
  void MarcarImpressa(bool impressa);
  // Raises when some order of the list has no coupon number; the flag then stays.
  void SetReferenteCupom(bool valor);

  // Messages gathered by validation and emission.
  TErrosValidacao Validacao;
  // An order-like sale told the document id after saving (when the document has no orders).
  IPedido* Venda = nullptr;
  std::function<void(TItemNota&, TAlteracaoItens)> OnItensAlterados;
  std::function<void(TItemNota&)> OnItemAlterado;
  std::function<void(TNotaFiscal&)> OnValidada;
  std::function<void(TNotaFiscal&)> OnAutorizada;
  std::function<void(TDFePedido&)> OnPedidoAdicionado;
  std::function<void(TDFePedido&)> OnPedidoRemovido;
  std::function<void(TDFePedido&, TItemPedido&)> OnItemServico;

  // While updating, item and order notifications neither copy nor fire events.
  void BeginUpdate() { atualizando_ = true; }
  void EndUpdate() { atualizando_ = false; }
  bool Atualizando() const { return atualizando_; }

  // Empties the document for a load: validation, ids, contingency, items and payments.
  void Limpar();
  // No items, a return without its reference, the invoice's messages and the agricultural rules; the
  // messages go to the record's errors.
  bool Validate() override;

  // Adds the item, then the totals and, when it weighs, the transport's volume.
  void AdicionarItem(std::unique_ptr<TItemNota> item);
  // An item changed: it recomputes itself and the totals follow.
  void ItemAlterado(TItemNota& item);
  // Exact sums of the items and their taxes; vNF by the model's rule.
  void CalcularTotais();
  // Spreads the value over the items by their value (by count on a complementary document); the last
  // item takes what is left.
  void RatearValor(TTipoRateio tipo, double valor);
  // The items' weights into the single volume of the transport (not on an NFC-e).
  void AtualizarPesosVolume();

  // The nature's finality, text and the items' taxes.
  void AplicarNatureza(TNaturezaOperacao& natureza);
  // The issuer: another company of parameter 402, the rural property, or the session's company.
  void AtualizarEmitente();
  // A customer or another party as recipient; the destination follows the states and countries.
  void AtribuirDestinatario(const IDestinatario& destinatario);
  // Takes the other document's nature, recipient, items, orders, payments and parts.
  virtual void CopiarDe(TNotaFiscal& outra);
  // The other direction, onto a target document.
  void AssignTo(zyl::TActiveRecord& target) const override;
  bool TemPagamentoTipo4() const override;

  // Parts created on first use.
  TDFePagamentos& GetPagamentos();
  TDFeListaPedido& GetPedidos();
  // Adds the link to the order list: its payments and items come with it unless updating.
  TDFePedido& AdicionarPedido(std::unique_ptr<TDFePedido> pedido);
  TDFeTransporte& GetTransporte();
  TDFeEnderecos& GetEnderecos();
  TDFeAutorizaBaixarXML& GetAutorizadosXML();
  TPropriedadeRural& GetPropriedadeRural();
  TDFeFatura& Fatura();
  TDFeInfoAdicionais& InfoAdicionais();
  TDFeInfoCompra& InfoCompra();
  TDFeDocumentosReferenciados& DocumentosReferenciados();

  double GetvNF() const override { return Totais.vNF; }

  TItensNota& Itens() const { return *itens_; }
  // The recipient, created on first use at a copy of the issuer's address.
  TDFeDestinatario& Destinatario();
  const TDFeDestinatario& Destinatario() const { return const_cast<TNotaFiscal*>(this)->Destinatario(); }

  // IDocumentoItens (its number, model, finality and company are IDocumentoFiscal's too).
  int32_t GetEmpresa() const override { return Empresa; }
  int32_t GetIdNota() const override { return IdNota; }
  int32_t GetModelo() const override { return Modelo; }
  uint8_t GetFinalidade() const override { return Finalidade; }
  std::string GetUFEmitente() const override;
  std::string GetUFDestinatario() const override;
  INaturezaOperacao* GetNatureza() override { return natureza_.get(); }
  bool EmitenteSimplesNacional() const override;
  std::string GetCNAEDestinatario() const override { return Destinatario().CNAE; }
  bool GetReferenteCupom() const override { return ReferenteCupom; }
  // An interstate NF-e to an undefined or consumer recipient who pays no ICMS, unless the nature ships or
  // returns consignment.
  bool OperacaoComDifal() const override;
  void IndicadoresTributacao(TChaveTributacao& chave) const override;
  // At most denied, and not a future delivery.
  bool PermiteMovimentarEstoque() const override;

  // The transit guide and pesticide prescriptions, read from their tables on first use.
  nfe::TAgropecuario& GetAgropecuario();

  // Emission
  // Takes a pending document to the authority: prepares, signs, validates, writes and transmits it and
  // stores the answer; the caller's protocol gets a copy. Any other situation: nothing. Signing,
  // validation and transmission faults end in Validacao and the row's xMotivo and Erro; database errors
  // are raised.
  virtual void Enviar(TProtocoloSEFAZ& protocolo);
  // One transmission of the signed document. The authority's refusals and the network's faults come back
  // in the protocol (status 0 when no answer came), never raised.
  virtual void Transmitir(TProtocoloSEFAZ& protocolo);
  // Signs the prepared document and keeps it in "Assinados"; a failure goes to Validacao.
  virtual void Assinar(std::string& xml);
  // The record, the business rules (normal emission only) and the schemas; sets Validada and takes the
  // QR code, or writes the errors.
  virtual void Validar();
  // What stops an emission, into Validacao; raises nothing.
  void ValidarEmissao();
  // The stricter check, which raises at the first failure: the items, then the prepared document's
  // municipality codes (nfe::ENFeException "Código do município <name> está incorreto"), business rules,
  // signature and schemas. Nothing is stored or sent.
  virtual void ValidarMunicipio();
  // The authority's answer about the document's key; false with the reason when none came. The situation
  // is not changed.
  virtual bool Consultar(TProtocoloSEFAZ& protocolo, std::string& erro);
  // The stored XML; a voided document without one gives ""; otherwise generated and signed now.
  std::string GetXML() const override;
  virtual void GerarXML(std::string& xml);
  // Fills the document from an NF-e or NFC-e text (NFe or nfeProc): identification, the XML, the copy's
  // print format, the stored answer and its situation, parties, items, totals and invoice. A blank text
  // does nothing; one that is no NF-e raises nfe::XmlError before the document changes.
  void CarregarXML(const std::string& xml) override;
  // Writes GetXML into the folder as the key + "-nfe.xml".
  void GravarArquivoXML(const std::string& pasta);
  // The component's save folder.
  virtual std::string PastaXML();
  // Writes the answer: status letter, XML, protocol columns; 204 and 539 also the duplicate's row.
  void GravarAutorizacao();
  // Validacao into the row's xMotivo (the authority's message first) and Erro.
  void GravarErros();
  // "model(2) series(3) number(6)".
  std::string NumeroLote() const;
  // Appends " (Código n)"; 728 also gets the taxpayer-kind hint before the message.
  static void ComplementarMotivo(TProtocoloSEFAZ& protocolo);
  // The situation an answer's status gives; mode 0 after a transmission, 1 read back from an XML.
  static uint8_t SituacaoDoStatus(int32_t cStat, int modo, uint8_t atual = 0);
  // Waits of the web services between a batch receipt and its query; a real sleep when empty.
  nfe::TEsperaWebService EsperaWebService;

  // Building the XML model
  // The software maker's technical responsible (infRespTec): the [Fiscal] settings RespTecCNPJ,
  // RespTecContato, RespTecEmail and RespTecFone; no CNPJ, no group.
  static nfe::TInfRespTec ResponsavelTecnico();
  // Refreshes the items' product data and taxes and the model's configuration, then Preparar.
  void Montar() override;
  // Draws what is missing (number, id, key), then fills the component's document: a sent document with
  // stored XML is loaded from it, any other is built group by group and written as XML.
  virtual void Preparar();
  virtual void MontarIdentificacao();
  // The stored authorisation as the document's protocol group; empty without one. Only an authorisation
  // is carried over: the writer turns any protocol into the processed form, and a rejected document must
  // be signed and sent again as a plain one.
  nfe::TProtNFe ProtocoloAutorizacao(int32_t tpAmb) const;
  virtual void MontarEmitente();
  virtual void MontarDestinatario();
  void MontarEnderecos();
  virtual void MontarItens();
  // The totals of the built items; vNF by the layout's rule (withheld taxes are not subtracted).
  virtual void MontarTotalizadores();
  void MontarReferencias();
  void MontarTransporte();
  // The complementary text (also kept in InfAdicionais) and the infAdic group.
  virtual void MontarInfComplementares(std::string& texto);
  void MontarCompra();
  void MontarResponsavelTecnico();
  // The header columns taken from the built document: the totals (TT_v...) and, once the identification
  // is built, VerProc and cMunFG.
  virtual void MontarCabecalho(zyl::TQueryBuilder& b);

protected:
  // The identification fields every layout shares (NF-e, NFCom): emission kind and date, environment,
  // number, the issuing program, the issuer's municipality and the contingency.
  template <class Ide>
  void MontarIdentificacaoComum(Ide& ide) {
    ide.tpEmis = TipoEmissao + 1;
    ide.tpAmb = Ambiente + 1;
    ide.dhEmi = DataEmissao();
    ide.nNF = nNF;
    ide.verProc = zyl::ProductName() + "-" + zyl::FileVersion();
    const int32_t municipio = Configuracoes().Emitente().Endereco().Municipio().Codigo;
    ide.cUF = municipio / 100000;
    ide.cMunFG = municipio;
    ide.dhCont = Contingencia.DataHora;
    ide.xJust = Contingencia.Justificativa;
  }
  // nfe::ENFeException "Código do município <nome> está incorreto" unless the code passes the IBGE check.
  static void VerificarMunicipio(int32_t codigo, const std::string& nome);
  // Columns a model adds to the header write.
  virtual void GravarCamposExtras(zyl::TQueryBuilder&) {}
  virtual void LimparComplementos() {}
  // Rows a model writes beside the items on save.
  virtual void GravarItensExtras() {}
  // In place of deleting the stock movements of a document made from orders.
  virtual void ExcluirMovimentosPedido() {}
  // The authority's authorisation of the document's key, asked after a lost or duplicate answer: true,
  // with the protocol and its XML, when it holds one for this signed document.
  virtual bool LocalizarAutorizacao(TProtocoloSEFAZ& protocolo);
  // Whether an authorisation is this signed document's: its key and its signature's digest.
  bool ProtocoloConfere(const nfe::TProtNFe& protocolo) const;
  // After an authorisation, before OnAutorizada.
  virtual void NotaAutorizada() {}
  // The communication billing rows (NFCom); here only deleted.
  virtual void GravarFaturamento();
  virtual void CarregarFaturamento() {}
  // Deletes the document's rows of a child table before they are written again; the stock movements
  // only when no order is linked (else ExcluirMovimentosPedido).
  void ExcluirFilhos(const std::string& tabela);
  // Tells the linked orders (or the sale) the document id.
  void VincularPedidos();
  zyl::TLogger& Logger() const { return *logger_; }

private:
  void GravarCabecalho();
  void GravarFilhos();
  void GravarTransporte();
  void GravarAgropecuario();
  void CarregarNatureza(int32_t id);
  void CarregarItens();
  // The groups of a document read from its XML.
  void CarregarIdentificacaoDoXML(const nfe::TNFe& nota);
  void CarregarProtocoloDoXML(const nfe::TProtNFe& protocolo);
  void CarregarTotaisDoXML(const nfe::TTotal& total);
  void ReiniciarPartes();
  void LigarItens();
  void PedidoAdicionado(TDFePedido& pedido);
  void PedidoRemovido(TDFePedido& pedido);
  void AdicionarItensDoPedido(TDFePedido& pedido);
  void CopiarPartes(const TNotaFiscal& origem, TNotaFiscal& destino) const;

  std::unique_ptr<TNaturezaOperacao> natureza_;
  std::unique_ptr<nfe::TAgropecuario> agropecuario_;
  std::unique_ptr<TItensNota> itens_;
  std::unique_ptr<TDFeDestinatario> destinatario_;
  std::unique_ptr<TDFePagamentos> pagamentos_;
  std::unique_ptr<TDFeListaPedido> pedidos_;
  std::unique_ptr<TDFeTransporte> transporte_;
  std::unique_ptr<TDFeEnderecos> enderecos_;
  std::unique_ptr<TDFeAutorizaBaixarXML> autorizadosXML_;
  std::unique_ptr<TPropriedadeRural> propriedadeRural_;
  std::unique_ptr<TDFeFatura> fatura_;
  std::unique_ptr<TDFeInfoAdicionais> infoAdicionais_;
  std::unique_ptr<TDFeInfoCompra> infoCompra_;
  std::unique_ptr<TDFeDocumentosReferenciados> documentosReferenciados_;
  zyl::TLogger* logger_ = nullptr;
  bool atualizando_ = false;
};

}  // namespace vexa
