#pragma once

// The payment-form lines of a register entry (TRegRegistroForma): one line per means of payment, change given
// as a negative line. A card line carries its transaction as the flat record, a PIX line its transaction.

#include "finance/pix/TransacaoPix.h"
#include "foundation/data/ActiveRecord.h"
#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Form codes (TipoForma) the finance code names.
inline constexpr uint8_t kFormaDinheiro = 1;
inline constexpr uint8_t kFormaCrediario = 4;
inline constexpr uint8_t kFormaCartao = 3;
inline constexpr uint8_t kFormaContaFinanceira = 12;
inline constexpr uint8_t kFormaPix = 15;
// Value kinds (TipoValor).
inline constexpr uint8_t kValorCartao = 5;
inline constexpr uint8_t kValorContaFinanceira = 18;
inline constexpr uint8_t kValorPix = 21;

// "Indefinido", "Dinheiro", ... "Pix"; any code above 15 reads as "Indefinido".
const char* NomeTipoForma(uint8_t tipoForma);

class TFormaRegistro : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdRegistroForma = 0;
  int32_t IdRegistro = 0;
  zyl::Currency Valor;
  std::string Descricao;
  uint8_t TipoForma = 0;
  uint8_t TipoValor = 0;
  int32_t IdPedido = 0;
  int32_t IdCheque = 0;
  int32_t IdParcela = 0;
  zyl::TDateTime Vencimento;
  int32_t QtdeParcela = 0;
  RTransacaoCartao Cartao;  // TipoForma 3

  // A line read from a row of the loading query.
  static std::unique_ptr<TFormaRegistro> CreateDoDataSet(zyl::IDataSet& linha);

  // The PIX transaction of a TipoForma 15 line (owned; empty otherwise).
  TTransacaoPix& TransacaoPix() const { return *pix_; }

  // The session company; an empty PIX transaction.
  void Initialize() override;
  // The row's columns; the card columns for form 3, the due date for 4, the PIX transaction for 15.
  void LoadFromDataSet(zyl::IDataSet& linha) override;
  // Form 3, value kind 5, the card and its amount.
  void SetTransacaoCartao(const RTransacaoCartao& cartao);
  // Form 15, value kind 21, a copy of the transaction and its amount.
  void SetTransacaoPix(const TTransacaoPix& transacao);
  // Always an insert under a new id from TRegRegistroForma_Gen.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRegRegistroForma"; }

private:
  std::unique_ptr<TTransacaoPix> pix_;
};

// The lines of one entry, in the order they were written, with running totals by kind.
class TFormasRegistro {
public:
  TFormasRegistro() = default;
  TFormasRegistro(const TFormasRegistro&) = delete;
  TFormasRegistro& operator=(const TFormasRegistro&) = delete;

  int32_t IdRegistro = 0;
  zyl::Currency TotalDinheiro;
  zyl::Currency TotalCheque;
  zyl::Currency TotalConvenio;
  zyl::Currency TotalCrediario;
  zyl::Currency TotalCartaoCredito;
  zyl::Currency TotalCartaoDebito;
  zyl::Currency TotalPix;
  zyl::Currency TotalTicket;
  zyl::Currency TotalValeTroco;

  // The lines of every entry of the order.
  static std::unique_ptr<TFormasRegistro> CriarPorPedido(int32_t idPedido);

  // Sets IdRegistro and appends the entry's lines of the session company, in one statement.
  void CarregarPorRegistro(int32_t idRegistro);
  // Appends the line and adds it to its total.
  void Adicionar(std::unique_ptr<TFormaRegistro> forma);
  // Gives every line the list's IdRegistro and inserts each in list order.
  void Gravar();
  int Count() const { return static_cast<int>(formas_.size()); }
  TFormaRegistro& GetItem(int indice) const { return *formas_.at(static_cast<size_t>(indice)); }
  // The change given: the absolute value of the last negative line; 0 without one.
  zyl::Currency ValorTroco() const;

private:
  void Carregar(const char* sql, const char* chave, int32_t valor);

  std::vector<std::unique_ptr<TFormaRegistro>> formas_;
};

// The sum of the entry's line values; 0 without lines.
zyl::Currency TotalFormasRegistro(int32_t empresa, int32_t idRegistro);

// The entry's totals by kind: cash, store credit, cheques at sight and on term, credit card, every other card
// kind as debit, agreement and PIX. True, with every total 0, for an entry without lines.
bool TotaisFormasRegistroPorTipo(int32_t empresa, int32_t idRegistro, TTotaisFormasRegistro& totais);

}  // namespace vexa
