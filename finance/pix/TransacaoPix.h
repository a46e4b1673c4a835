#pragma once

// A PIX payment into a financial account through a configured provider (TPixTransacao). Static: a key, a
// value and a conciliation id. Dynamic: an immediate or due-date charge created at the provider by another
// program, carried in the same row (TCobrancaPix), with the received PIX of a concluded charge in
// TPixRecebido (TRecebimentoPix). Ids are time-ordered GUID texts.

#include "finance/pix/PSP.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/ErrorList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// Charge kinds of the PIX API.
enum class TTipoCobrancaPix : uint8_t { tcoNenhuma = 0, tcoCob = 1, tcoCobV = 2, tcoCobR = 3 };
// Charge statuses of the PIX API.
enum class TStatusCobrancaPix : uint8_t {
  stcNENHUM = 0,
  stcATIVA = 1,
  stcCONCLUIDA = 2,
  stcREMOVIDA_PELO_USUARIO_RECEBEDOR = 3,
  stcREMOVIDA_PELO_PSP = 4,
};

// The stored text of a kind ("cob", "cobv", "cobr"; empty for none) and the kind of a stored text (blanks
// and letter case ignored; anything else is none).
std::string TextoTipoCobrancaPix(TTipoCobrancaPix tipo);
TTipoCobrancaPix TipoCobrancaPixDoTexto(const std::string& texto);
// The same for statuses ("ATIVA", "CONCLUIDA", ...).
std::string TextoStatusCobrancaPix(TStatusCobrancaPix status);
TStatusCobrancaPix StatusCobrancaPixDoTexto(const std::string& texto);

class TTransacaoPix;

// The PIX received for a concluded charge (TPixRecebido).
class TRecebimentoPix : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Id;          // time-ordered GUID, assigned at the first save
  std::string EndToEndId;  // end-to-end id of the received PIX
  zyl::Currency Valor;     // amount received

  // A receipt loaded for the transaction, or null when there is none.
  static std::unique_ptr<TRecebimentoPix> LocalizarPorTransacao(const std::string& idTransacaoPix);

  // The transaction whose charge it pays.
  const std::string& GetIdTransacaoCobrancaPix() const { return idTransacaoPix_; }
  // Raises ZylException "Recebimento Pix já pertence a outra Cobrança" when another id is already held.
  void SetIdTransacaoCobrancaPix(const std::string& id);

  // The receipt of the transaction; none raises ERecordNotFound "Recebimento Pix não encontrado
  // (IdTransacaoPix: <id>)".
  void CarregarPorTransacao(const std::string& idTransacaoPix);
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // "Falta informar valor do recebimento Pix", then "Falta informar identificador do recebimento Pix".
  bool Validate() override;
  // EValidationError when invalid; with an Id an update-or-insert of its row, else a new Id and an insert.
  bool Save() override;
  // Deletes the row of its Id.
  void Delete() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPixRecebido"; }
  // The four properties.
  void AssignTo(zyl::TActiveRecord& destino) const override;

private:
  std::string idTransacaoPix_;
};

// The charge of a dynamic transaction: columns of the transaction's own row.
class TCobrancaPix {
public:
  // Raises ZylException "Transação inválida" without a transaction.
  explicit TCobrancaPix(TTransacaoPix* transacao);
  ~TCobrancaPix();
  TCobrancaPix(const TCobrancaPix&) = delete;
  TCobrancaPix& operator=(const TCobrancaPix&) = delete;

  TTipoCobrancaPix TipoCobranca = TTipoCobrancaPix::tcoNenhuma;
  TStatusCobrancaPix Status = TStatusCobrancaPix::stcNENHUM;
  zyl::TDateTime dhCriacao;
  zyl::TDateTime Expiracao;
  uint32_t Revisao = 0;
  std::string Location;  // payload address; non-empty makes the transaction dynamic

  // The received PIX (null until a concluded charge's receipt is loaded or one is given).
  TRecebimentoPix* RecebimentoPix() const { return recebimento_.get(); }
  void SetRecebimentoPix(std::unique_ptr<TRecebimentoPix> recebimento) { recebimento_ = std::move(recebimento); }
  TTransacaoPix* Transacao() const { return transacao_; }
  const zyl::TErrorList& Erros() const { return erros_; }

  // Reads the charge columns; a concluded charge also loads its receipt (none when there is no row).
  void CarregarDoDataSet(zyl::IDataSet& dataSet);
  // Clears the errors and adds what is missing: kind, status, payload address.
  bool Validar();
  // Adds the six charge columns to a statement's values.
  void GravarCampos(std::vector<std::pair<std::string, zyl::Variant>>& valores) const;
  bool EstaAtiva() const { return Status == TStatusCobrancaPix::stcATIVA; }
  // Copies everything but the transaction reference, which the target keeps.
  void CopiarDe(const TCobrancaPix& origem);

private:
  TTransacaoPix* transacao_;
  std::unique_ptr<TRecebimentoPix> recebimento_;
  zyl::TErrorList erros_;
};

class TTransacaoPix : public zyl::TActiveRecord {
public:
  // A new transaction of that provider configuration and account.
  TTransacaoPix(zyl::TCreateKey key, int32_t idPSP = 0, int32_t idConta = 0);
  ~TTransacaoPix() override;

  std::string Id;               // time-ordered GUID, assigned at the first save
  int32_t IdPSP = 0;
  int32_t IdConta = 0;          // column IdContaFinanceira
  std::string TxId;             // conciliation id at the provider
  zyl::Currency Valor;
  std::string ChavePix;
  std::string QrCode;           // column TextoQrCode
  bool SegundoPlano = false;    // column Segundo_Plano: the background service consults it

  int32_t IdPedido() const { return idPedido_; }
  TCobrancaPix& Cobranca() const { return *cobranca_; }
  // The configuration of IdPSP, looked up on first use (again when IdPSP changed); null when there is none.
  TPSP* PSP();

  // A transaction loaded by id, or null when there is none.
  static std::unique_ptr<TTransacaoPix> LocalizarPorId(const std::string& id);
  // The same, only a transaction whose charge status is ATIVA or CONCLUIDA.
  static std::unique_ptr<TTransacaoPix> LocalizarAtivaPorId(const std::string& id);
  // True when a row of that id exists.
  static bool Existe(const std::string& id);

  // Loads the row of the id; none raises ERecordNotFound "Não foi encontrado Transação Pix para código igual
  // a (<id>)".
  void CarregarPorId(const std::string& id);
  // The same, only when its status is ATIVA or CONCLUIDA.
  void CarregarAtivaPorId(const std::string& id);
  // Links the transaction to the order and writes that at once.
  void AtribuirPedido(int32_t idPedido);
  // True when the charge has a payload address.
  bool EhCobrancaDinamica() const { return !cobranca_->Location.empty(); }

  void Initialize() override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The messages in order; a dynamic charge whose own validation fails gives the charge's messages instead.
  bool Validate() override;
  // EValidationError when invalid; with an Id an update-or-insert of its row, else a new Id and an insert.
  // Static transactions leave the charge columns as they are; a dynamic one also saves a valid receipt.
  bool Save() override;
  // A static transaction's row is deleted; a dynamic charge is never deleted.
  void Delete() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPixTransacao"; }
  // Every property, the charge by its own copy, the configuration when the source holds one, the errors.
  void AssignTo(zyl::TActiveRecord& destino) const override;

private:
  void Carregar(const std::string& sql, const std::string& id);

  int32_t idPedido_ = 0;
  std::unique_ptr<TCobrancaPix> cobranca_;
  std::unique_ptr<TPSP> psp_;
};

}  // namespace vexa
