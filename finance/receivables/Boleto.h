#pragma once

// A bank slip (TCobBoleto) of one receivable instalment under a document type whose collection settings
// name the bank and the rules. It keeps the payer as at issue, the slip numbers, the digitable line, the
// early-payment discount and its situation; its registration and cancellation at the bank wait as
// remittance occurrences for the remittance process outside this program. An instalment has at most one
// slip that is not cancelled.

#include "catalog/parties/CobrancaCliente.h"
#include "finance/receivables/ComponenteBoleto.h"
#include "finance/receivables/ParcelaReceber.h"
#include "finance/receivables/TipoDocumento.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexa {

// Situations of a slip.
inline constexpr uint8_t kBoletoRemessaPendente = 0;
inline constexpr uint8_t kBoletoCancelado = 1;
// Origins: 0 "NOR" issued here, 1 "IBA" internet banking, 2 "AJU" imported.
inline constexpr uint8_t kBoletoOrigemSistema = 0;

// "NOR", "IBA", "AJU"; a code read ignoring case, any other reads as 0.
std::string CodigoOrigemBoleto(uint8_t origem);
uint8_t OrigemBoletoDoCodigo(const std::string& codigo);

// The invoice number (nNF) of an order of the company; 0 when there is none. Fiscal fills it at start-up;
// unfilled, every order reads 0.
std::function<int32_t(int32_t empresa, int32_t idPedido)>& NumeroNotaDoPedido();

// The payer as the slip keeps it.
struct RSacado {
  int32_t IdPessoa = 0;
  char TipoPessoa = 'F';  // "J" company, "E" foreigner, "F" individual
  std::string Nome;
  std::string CPFCNPJ;
  std::string Endereco;
  std::string Numero;
  std::string Bairro;
  std::string Cidade;
  std::string UF;
  std::string CEP;  // digits
  TDadosCobranca Cobranca;  // the customer's own interest and fine, not stored
};

class TBoleto : public zyl::TActiveRecord {
public:
  explicit TBoleto(zyl::TCreateKey key);
  ~TBoleto() override;

  int32_t Empresa = 0;
  int32_t IdBoleto = 0;
  uint8_t Situacao = kBoletoRemessaPendente;
  uint8_t Origem = kBoletoOrigemSistema;
  std::string NossoNumero;
  std::string NossoNumeroSeq;
  zyl::TDateTime Emissao;
  zyl::TDateTime Vencimento;
  zyl::Currency Valor;
  RSacado Sacado;
  int32_t IdParcela = 0;
  int32_t IdTipoDocumento = 0;
  int32_t IdContaFinanceira = 0;
  std::string MensagemInstrucao;
  std::string Detalhamento;
  uint8_t TipoDesconto = 0;  // 0 none, 1 fixed amount, 2 percentage, until the date
  zyl::Currency AntecipacaoValor;  // the amount, or the percentage of kind 2
  zyl::TDateTime AntecipacaoData;
  int32_t NumeroNota = 0;
  std::string LinhaDigitavel;
  uint8_t FormaEntrega = 0;
  std::string EMV;

  // A new slip of copies of the instalment and the type: payer, amount (what is pending once something was
  // settled), due date, discount, invoice number, issue moment on the server's clock.
  static std::unique_ptr<TBoleto> Create(const TParcelaReceber& parcela, uint8_t origem, const TTipoDocumento& tipo);
  // Issues, saves and answers a new slip: the next slip number of the settings is taken first and is
  // not given back when something later fails. A missing instalment or type raises ERecordNotFound.
  static std::unique_ptr<TBoleto> GerarParaParcela(int32_t idParcela, int32_t idTipoDocumento);
  // The company's latest slip of the instalment and type that is not cancelled, or null.
  static std::unique_ptr<TBoleto> LocalizarAtivoDaParcela(int32_t empresa, int32_t idParcela, int32_t idTipoDocumento);

  void Initialize() override;
  // None raises ERecordNotFound "Boleto não encontrado! (ID: <id>)".
  void Load(int64_t idBoleto) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  zyl::TActiveRecord& Refresh() override;
  // Always a new slip: inserted under the company's next id, the instalment's other slips cancelled, the
  // instalment given its number and type, and for a slip issued here a registration occurrence queued.
  bool Save() override;
  // The instalment loses its slip number, the slip becomes cancelled at once, its unsent occurrences go,
  // and one already sent queues a cancellation occurrence.
  void Cancelar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCobBoleto"; }

  // The instalment, read again by IdParcela whenever it is asked for.
  TParcelaReceber& GetParcela();
  TTipoDocumento& GetTipoDocumento() { return *tipo_; }
  // The instalment's text: document, number and count.
  std::string NumeroDocumento();
  // Fills the title of the bank-slip layer: the document, dates, payer, discount, interest, fine and the
  // instruction lines, with the given settings or else the slip's type's.
  void PreencherTitulo(TTituloBoleto& titulo, const TCobrancaBancaria* cobranca = nullptr);

private:
  void CancelarOutros();

  std::unique_ptr<TParcelaReceber> parcela_;
  std::unique_ptr<TTipoDocumento> tipo_;
};

}  // namespace vexa
