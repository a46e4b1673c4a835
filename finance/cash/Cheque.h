#pragma once

// A paper cheque the company received or holds (TRecCheque), the kinds of its movements
// (TRecChequeMovimentoTipo) and each change of its place (TRecChequeMovimento). The database keeps a cheque's
// place and last movement as movements are inserted, which is what tells a reversal that a cheque moved on.

#include "foundation/data/ActiveRecord.h"
#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TCliente;

// "Houve movimentação com cheque abaixo após esta operação." and the cheque of the current row (Comp, Banco,
// Agencia, Conta, Numero, Valor, Vencimento, CpfCnpj), one field a line: what a refusal to undo shows.
std::string DadosChequeMovimentado(zyl::IDataSet& cheque);

// Movement kinds the finance code names.
inline constexpr uint8_t kMovChequeDigitado = 14;

// Origin of a cheque typed in.
inline constexpr char kOrigemChequeDigitado[] = "DIG";

// Who signed the cheque.
struct TTitularCheque {
  int32_t IdCliente = 0;
  std::string Titular;
  std::string CpfCnpj;  // written with digits only
  std::string RGIE;
  std::string Telefone;  // written with digits only
};

class TCheque : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdCheque = 0;  // from TRecCheque_Gen at the first save
  std::string Numero;
  std::string Tipo = "V";  // "V" at sight, "P" post-dated
  std::string Banco;
  std::string Agencia;
  std::string Conta;
  std::string Comp;
  std::string CMC7;
  zyl::TDateTime Emissao;     // now at creation
  zyl::TDateTime Vencimento;  // now at creation
  zyl::Currency Valor;
  std::string Origem;  // kOrigemChequeDigitado for a cheque typed in
  TTitularCheque Titular;
  uint8_t Situacao = 0;
  uint8_t Localizacao = 0;
  bool Terceiro = false;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  int32_t IdRegistroForma = 0;
  int32_t IdQuitacao = 0;
  int32_t IdConta = 0;
  int32_t IdUltimoMovimento = 0;

  // A new cheque read from the current row.
  static std::unique_ptr<TCheque> CreateDoDataSet(zyl::IDataSet& linha);
  // A new cheque of the session company from a receipt's cheque: amount, due date and kind, third party and
  // holder.
  static std::unique_ptr<TCheque> CreateDoChequeRecebido(const TChequeRecebido& recebido);
  // The cheque of that id; ERecordNotFound as Load raises it.
  static std::unique_ptr<TCheque> LocalizarPorId(int32_t idCheque);

  // The session company; issue and due date now.
  void Initialize() override;
  // The customer's CPF/CNPJ, RG or IE and name, and the main address's phone (its mobile when empty).
  void DefinirTitularCliente(const TCliente& cliente);
  // Sets Vencimento and Tipo: "P" when the due moment is after today, else "V".
  void SetVencimento(zyl::TDateTime vencimento);
  // Stores the trimmed line; a line that reads splits into Comp, Banco, Agencia, Conta and Numero, any other
  // leaves them as they are.
  void SetCMC7(const std::string& linha);
  // Deletes the cheque's movements, then its row.
  virtual void Excluir();

  // Sets IdCheque; nothing more for 0; else the company's row, or ERecordNotFound "Cheque não encontrado !!!
  // (Id: <id>)". A loaded cheque is persisted: a save updates it.
  void Load(int64_t idCheque) override;
  // Every column the save writes, so an update keeps what it did not change.
  void LoadFromDataSet(zyl::IDataSet& linha) override;
  // New: an insert under a new id, and a typed-in cheque's kind-14 movement dated its issue; persisted: an
  // update. Other states write nothing.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecCheque"; }
  // "Cheque Nº "<number>" Banco "<bank>" Ag "<branch>" Conta "<account>" Valor <amount>".
  std::string ToString() const override;
  // Into another cheque: ids, the CMC7 line, bank data, dates (the due date setting the kind), then the kind
  // as it stands, amount, place, origin and holder.
  void AssignTo(zyl::TActiveRecord& target) const override;
};

// A kind of cheque movement and the place it puts the cheque in.
class TChqMovimentoTipo : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  uint8_t IdMovimentoTipo = 0;
  std::string Descricao;
  uint8_t Localizacao = 0;

  // ERecordNotFound "Tipo de movimento <id> não encontrado." when the kind is not a row.
  void Load(int64_t idMovimentoTipo) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecChequeMovimentoTipo"; }
};

// One change of place of a cheque.
class TMovimentoCheque : public zyl::TActiveRecord {
public:
  // A movement of that kind (0: none yet), with the ids of the cheque when one is given.
  TMovimentoCheque(zyl::TCreateKey key, uint8_t idMovimentoTipo = 0, const TCheque* cheque = nullptr);

  int32_t Empresa = 0;
  int32_t IdMovimento = 0;
  uint8_t IdMovimentoTipo = 0;
  zyl::TDateTime DataHora;       // now at creation
  zyl::TDateTime DataMovimento;  // now at creation
  int32_t IdCheque = 0;
  int32_t IdPeriodo = 0;
  int32_t IdConta = 0;
  int32_t IdRegistro = 0;
  int32_t IdLancamento = 0;
  int32_t IdDeposito = 0;
  int32_t IdRegistroForma = 0;
  int32_t IdQuitacao = 0;
  int32_t IdRetorno = 0;
  std::string Historico;

  TChqMovimentoTipo& Tipo() const { return *tipo_; }

  // Loads the kind (ERecordNotFound when missing), the cheque's ids and the fixed history of kinds 14, 15,
  // 34 and 35.
  void Initialize() override;
  // Sets the kind and loads it.
  void SetTipo(uint8_t idMovimentoTipo);
  // Marks the movement persisted and reads its cheque, account, posting, dates and kind; a missing row
  // changes nothing else.
  void Load(int64_t idMovimento) override;
  // Always an insert under a new id from TRecChequeMovimento_Gen, with the session user.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecChequeMovimento"; }

private:
  const TCheque* cheque_;
  std::unique_ptr<TChqMovimentoTipo> tipo_;
};

}  // namespace vexa
