#pragma once

// The base of every electronic fiscal document (NF-e 55, NFC-e 65, NFCom 62): the header values all
// models share, the configuration that hands out the fiscal component, and the vocabulary around them
// (models, situations and their status letters, finalities, emission types, presence, destinations,
// origins), the validation message list, the two fiscal exceptions and the authority's answer.

#include "fiscal/participants/DFeConfiguracoes.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Exception.h"
#include "orders/ServicosFiscais.h"
#include "platform/nfe/NFe.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// A fiscal-document rule broken by the program's data (finality, emission).
ZYL_DECLARE_EXCEPTION(EErroNotaFiscal, zyl::ZylException);
// A document that fails validation before emission.
ZYL_DECLARE_EXCEPTION(EErroValidacaoNota, zyl::ZylException);

// ---- vocabulary ----------------------------------------------------------------------------------------

struct TModeloDFeRec {
  std::string_view Codigo;
  std::string_view Nome;
};

// The document models, by ordinal ("01" ... "65").
extern const std::array<TModeloDFeRec, 12> ModelosDFe;
// Situation 0..9: "Pendente" ... "Aguardando".
extern const std::array<std::string_view, 10> NomesSituacaoNota;
// Emission type 0..8: "Normal" ... "Contingência OffLine" (8).
extern const std::array<std::string_view, 9> NomesTipoEmissao;
// Presence indicator 0..6.
extern const std::array<std::string_view, 7> NomesIndicadorPresenca;
// Destination 0..2: "Interna", "Interestadual", "Exterior".
extern const std::array<std::string_view, 3> NomesDestinoOperacao;
// Document origin 0..6: "???", "VDA", "GER", "YRV", "PDV", "MAN", "MRD".
extern const std::array<std::string_view, 7> OrigensNota;

inline constexpr uint8_t kTipoEmissaoContingenciaOffLine = 8;

// The status letter of a situation ("T" transmitted ... "A" waiting); any other situation "G".
std::string LetraSituacaoNota(uint8_t situacao);
// The situation of a status letter; an unknown letter 0.
uint8_t SituacaoDaLetra(std::string_view letra);
// "('P','C')": the letters of the situations in ascending order, for an SQL IN list; an empty set raises
// zyl::EInvalidArgument "Nenhuma situação informada!".
std::string SituacoesNotaSQL(const std::set<uint8_t>& situacoes);

// Finality ordinal 0..6 stored as "1".."7".
std::string FinalidadeParaTexto(uint8_t finalidade);
// The ordinal of a stored text; anything else 0.
uint8_t TextoParaFinalidade(std::string_view texto);
// finNFe of the NF-e layout (ordinals 0..5 are codes 1..6); ordinal 6 raises EErroNotaFiscal.
int32_t FinalidadeNFe(uint8_t finalidade);
// The NFCom finality (0 -> 0, 2 -> 2, 6 -> 1); others raise EErroNotaFiscal.
int32_t FinalidadeNFCom(uint8_t finalidade);
// The index of the text in OrigensNota, ignoring case; 0 when absent.
uint8_t OrigemDoTexto(std::string_view texto);

// ---- validation messages -------------------------------------------------------------------------------

// Messages of a failed validation under a title: the first message brings the title as first line;
// each message reads " - " + message.
class TErrosValidacao {
public:
  explicit TErrosValidacao(std::string titulo = {}) : titulo_(std::move(titulo)) {}

  void Add(const std::string& mensagem);
  // Copies the lines of another list as they are (no title, no prefix).
  void AddStrings(const TErrosValidacao& outra);
  void Clear() { linhas_.clear(); }
  const std::vector<std::string>& Linhas() const { return linhas_; }
  size_t Count() const { return linhas_.size(); }
  const std::string& Titulo() const { return titulo_; }
  // The lines joined with "\r\n".
  std::string Text() const;

private:
  std::string titulo_;
  std::vector<std::string> linhas_;
};

// ---- the authority's answer ----------------------------------------------------------------------------

struct TProtocoloSEFAZ {
  double DataHora = 0;
  int32_t cStat = 0;
  std::string xMotivo;
  std::string Protocolo;
  std::string digVal;
  std::string XML;
  int32_t Extra = 0;
};

struct TContingencia {
  double DataHora = 0;
  std::string Justificativa;
};

// ---- the document base ---------------------------------------------------------------------------------

class TDocumentoFiscal : public zyl::TActiveRecord, public IDocumentoFiscal {
public:
  explicit TDocumentoFiscal(zyl::TCreateKey key);
  ~TDocumentoFiscal() override;

  int32_t Empresa = 0;
  int32_t IdNota = 0;
  int32_t Modelo = 55;
  int32_t SerieNota = 1;  // the column Serie; Serie() may answer otherwise in a model
  int32_t nNF = 0;
  double DataEmissaoNota = 0;
  uint8_t tpNF = 1;
  uint8_t Finalidade = 0;
  uint8_t Versao = 3;  // 3: layout 4.00
  uint8_t FormaPagto = 0;
  uint8_t Situacao = 0;
  uint8_t IndPres = 1;
  uint8_t DestOperacao = 0;
  std::string Chave;
  std::string QrCodeTexto;
  std::string Xml_NFe;
  uint8_t Ambiente = 0;
  uint8_t TipoEmissao = 0;
  TContingencia Contingencia;

  // The document's configuration (made for Empresa and Modelo on first use).
  TDFeConfiguracoes& Configuracoes();
  void SetConfiguracoes(std::unique_ptr<TDFeConfiguracoes> configuracoes);

  virtual int32_t Serie() const { return SerieNota; }
  virtual uint8_t TipoNF() const { return tpNF; }
  virtual std::string NaturezaOperacao() const = 0;
  // The component's first document, created when the list is empty.
  virtual nfe::TNFe& NFe();
  virtual bool TemPagamentoTipo4() const { return false; }
  virtual nfe::TComponenteNFe& ComponenteNFe();
  virtual nfe::TComponenteNFCom& ComponenteNFCom();
  // The stored XML.
  virtual std::string GetXML() const { return Xml_NFe; }
  virtual double DataEmissao() const { return DataEmissaoNota; }
  virtual void Montar() = 0;
  virtual void CarregarXML(const std::string& xml) = 0;

  // 8 is offline contingency.
  void SetTipoEmissao(uint8_t tipoEmissao) { TipoEmissao = tipoEmissao; }

  // IDocumentoFiscal
  int32_t GetIdNota() const override { return IdNota; }
  int32_t GetNumero() const override { return nNF; }
  int32_t GetSerie() const override { return Serie(); }
  uint8_t GetSituacao() const override { return Situacao; }
  int32_t GetModelo() const override { return Modelo; }
  uint8_t GetFinalidade() const override { return Finalidade; }
  int32_t GetEmpresa() const override { return Empresa; }
  uint8_t GetDestOperacao() const override { return DestOperacao; }
  uint8_t GetFormaPagto() const override { return FormaPagto; }

private:
  std::unique_ptr<TDFeConfiguracoes> configuracoes_;
};

}  // namespace vexa
