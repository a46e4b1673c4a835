#pragma once

// An operation nature (TEstNatureza), shared by every company: what kind of operation a sale, purchase,
// return or transfer is. Orders copy its stock, finance and statistics flags and ask it which fiscal
// documents to issue; fiscal documents take its texts and, through its fiscal classification, the CST or
// CSOSN and CFOP of each item.
//
// Copies follow saves: every save publishes TNaturezaAtualizada, and every other live nature of the same id
// copies the saved one. Records belong to the thread that created them, so only natures created on the
// saving thread follow; those of other threads keep their copy.

#include "catalog/taxes/ClassificacaoFiscal.h"
#include "catalog/taxes/CodigosOperacao.h"
#include "catalog/taxes/TipoDeOperacao.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/EventBus.h"
#include "platform/nfe/Codes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// What orders and fiscal documents read of a nature.
class INaturezaOperacao {
public:
  virtual ~INaturezaOperacao() = default;
  virtual std::string GetDescricao() const = 0;
  virtual std::string GetDescricaoNF() const = 0;
  virtual std::string GetMensagem() const = 0;
  virtual uint8_t GetTipoOperacao() const = 0;
  virtual int32_t GetSerieNFe() const = 0;
  virtual int32_t GetSerieNFCe() const = 0;
  virtual uint8_t GetDestinatario() const = 0;
  virtual bool GetZerarValorAproximadoTributos() const = 0;
  virtual bool GetInformarTributos() const = 0;
  virtual uint8_t GetPrecoUtilizado() const = 0;
  // The classification entry for the key, or null.
  virtual const TNaturezaTributacao* LocalizarTributacao(const TChaveTributacao& chave) = 0;
  virtual std::string GetCClassTribIBSCBS() const = 0;
};

class TNaturezaOperacao : public zyl::TActiveRecord, public INaturezaOperacao, public zyl::IEventHandler {
public:
  using TActiveRecord::TActiveRecord;
  ~TNaturezaOperacao() override;

  int32_t IdNatureza = 0;
  uint8_t EntradaSaida = kIndefinida;
  uint8_t TipoOperacao = 1;  // the operation types of CodigosOperacao.h
  uint8_t Destinatario = 1;  // 2: the supplier; any other: the customer or the walk-in consumer
  std::string Descricao;
  std::string DescricaoNF;  // the nature of the operation printed on fiscal documents
  std::string Mensagem;     // added to the fiscal document's complementary information
  bool Ativa = true;
  bool MovimentaFinanceiro = false;
  bool MovimentaEstatistica = false;
  bool MovimentaEstoque = false;
  bool NotaEntradaRef = false;  // an entry document must be referenced
  bool InformarTributos = false;
  bool ZerarValorAproximadoTributos = false;
  bool EmiteNotaEletronica = false;  // NF-e, model 55
  bool EmiteCupomFiscal = false;     // NFC-e, model 65
  bool EmiteNFSe = false;
  int32_t SerieNFe = 0;
  int32_t SerieNFCe = 0;
  bool PermiteVdaConsumidor = false;  // sale to a walk-in consumer allowed
  nfe::TPresencaComprador IndicadorPresenca = nfe::TPresencaComprador::pcNao;
  int32_t IdTransportador = 0;
  bool InformaTransportador = false;  // the carrier is given on each operation
  std::string CClassTribIBSCBS;
  uint8_t PrecoUtilizado = kPrecoDeVenda;
  bool UtilizaArquivo = false;
  std::string NomeArquivoImpressao;
  std::string NomeArquivoFechamento;
  int32_t IdListaProduto = 0;  // the product catalogue of price 8

  // The nature of that id (id 0 gives a cleared nature), or nothing when there is none. Other failures pass.
  static std::unique_ptr<TNaturezaOperacao> BuscarPorId(int64_t id);

  // Subscribes to TNaturezaAtualizada.
  void Initialize() override;
  // 0 clears the record; the id held does nothing. Otherwise the row of that id; ERecordNotFound "Natureza
  // de operação <id> não encontrada!" when there is none (a negative id included). A classification or
  // operation-type list held for another nature is dropped, so a later save cannot write it under this id.
  void Load(int64_t id) override;
  // The row's columns. An empty DescricaoNF takes Descricao, and loses its accents either way; type 15
  // always moves stock and type 4 always moves finance.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The catalogue price needs its catalogue, and home delivery its carrier unless the carrier is given on
  // each operation.
  bool Validate() override;
  // Validate (EValidationError before anything is written), the row (a new nature under the next id), the
  // classification when there is one, the operation-type list when there is one (its stored rows
  // replaced), then TNaturezaAtualizada.
  bool Save() override;
  // Id 0, no descriptions, active, exit, type 1, price 0, every flag off, series 0; the rest is kept.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstNatureza"; }
  // The description in proper case.
  std::string ToString() const override;
  const zyl::TRecordFields& FieldTable() const override;
  // Every field, the classification and the operation-type list (each created on the target when it has
  // none).
  void AssignTo(zyl::TActiveRecord& target) const override;
  // A saved nature of the same id, other than this one and created on this thread, is copied in.
  void Handle(zyl::TEvent& event) override;

  // Issues NF-e: the company issues them (parameter 364) and the nature does.
  bool EmiteNFe() const;
  // Issues NFC-e: the company issues them (parameter 365) and the nature does.
  bool EmiteNFCe() const;

  // The classification, created on first use and loaded for the current id when it holds another.
  TClassificacaoFiscal& ObterClassificacaoFiscal();
  // The classification held, or null.
  TClassificacaoFiscal* GetClassificacaoFiscal() const { return classificacao_.get(); }
  // The operation-type list: absent until given.
  TTributacaoOperacoes* GetTributacaoOperacoes() const { return operacoes_.get(); }
  void SetTributacaoOperacoes(std::unique_ptr<TTributacaoOperacoes> operacoes) { operacoes_ = std::move(operacoes); }

  std::string GetDescricao() const override { return Descricao; }
  std::string GetDescricaoNF() const override { return DescricaoNF; }
  std::string GetMensagem() const override { return Mensagem; }
  uint8_t GetTipoOperacao() const override { return TipoOperacao; }
  int32_t GetSerieNFe() const override { return SerieNFe; }
  int32_t GetSerieNFCe() const override { return SerieNFCe; }
  uint8_t GetDestinatario() const override { return Destinatario; }
  bool GetZerarValorAproximadoTributos() const override { return ZerarValorAproximadoTributos; }
  bool GetInformarTributos() const override { return InformarTributos; }
  uint8_t GetPrecoUtilizado() const override { return PrecoUtilizado; }
  const TNaturezaTributacao* LocalizarTributacao(const TChaveTributacao& chave) override;
  std::string GetCClassTribIBSCBS() const override { return CClassTribIBSCBS; }

private:
  void Gravar(const char* comando);
  void GravarOperacoes();

  std::unique_ptr<TClassificacaoFiscal> classificacao_;
  std::unique_ptr<TTributacaoOperacoes> operacoes_;
};

// Published after a nature was saved; carries it.
class TNaturezaAtualizada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TNaturezaAtualizada, zyl::TEvent)
public:
  explicit TNaturezaAtualizada(const TNaturezaOperacao& natureza) : Natureza(&natureza) {}
  const TNaturezaOperacao* Natureza;
};

// The suggested price of the product in that catalogue of the current company; 0 when the catalogue does
// not list it.
zyl::Currency PrecoSugeridoCatalogo(int32_t idProduto, int32_t idCatalogo);

}  // namespace vexa
