#pragma once

// The outgoing fiscal document (NF-e 55, NFC-e 65; the NFCom 62 derives from it): its record in TNFeNota,
// how it is created from the session's parameters, loaded and saved, and its situations. Building the
// electronic document (Montar, CarregarXML) belongs to the model classes.

#include "catalog/NaturezaOperacao.h"
#include "fiscal/DFeDestinatario.h"
#include "fiscal/DocumentoFiscal.h"
#include "fiscal/ItemNota.h"
#include "fiscal/NotaFiscalServicos.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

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
  void SetIdNatureza(int32_t id);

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

protected:
  // Columns a model adds to the header write.
  virtual void GravarCamposExtras(zyl::TQueryBuilder&) {}

private:
  void GravarCabecalho();
  void GravarAgropecuario();

  std::unique_ptr<TNaturezaOperacao> natureza_;
  std::unique_ptr<nfe::TAgropecuario> agropecuario_;
  std::unique_ptr<TItensNota> itens_;
  std::unique_ptr<TDFeDestinatario> destinatario_;
};

}  // namespace vexa
