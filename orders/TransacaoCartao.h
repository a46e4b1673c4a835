#pragma once

// A card payment of a receipt: kind, brand, capture mode, host numbers, amount, instalments and acquirer. A
// value: receipts keep it in a list, the payment-form lines hold it as the flat RTransacaoCartao, and only
// those lines are stored.

#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/ErrorList.h"

#include <cstdint>
#include <string>

namespace zyl {
class IDataSet;
}

namespace vexa {

// Card kinds: 0 debit, 1 credit, 2 voucher, 3 fleet, 4 private label, 5 undefined.
inline constexpr uint8_t kCartaoDebito = 0;
inline constexpr uint8_t kCartaoCredito = 1;
inline constexpr uint8_t kCartaoIndefinido = 5;
// The brand code of "other brands".
inline constexpr uint8_t kBandeiraOutros = 27;
inline constexpr uint8_t kUltimaBandeira = 27;

// "Débito", "Crédito", ... "Indefinido" (any code above 5 reads as 5).
const char* NomeTipoCartao(uint8_t tipo);
// "D", "C", "V", "F", "P", "-".
const char* LetraTipoCartao(uint8_t tipo);
// The kind of a letter by its first character ("C" 1, "D" 0, "F" 3, "P" 4, "V" 2); anything else 5.
uint8_t TipoCartaoDaLetra(const std::string& letra);
// "Visa", "MasterCard", ... "Outros" (any code above 27 reads as 27).
const char* NomeBandeiraCartao(uint8_t bandeira);
// "Indefinido", "POS sem integração", "Pinpad (TEF)", "POS com integração".
const char* NomeFormaCaptura(uint8_t forma);
// "Pendente", "Autorizada", "Confirmada", "Cancelada".
const char* NomeStatusTransacaoCartao(uint8_t status);

// The firm that settles the card: its name and CNPJ.
struct RAdquirente {
  std::string Nome;
  std::string CNPJ;
  std::string Codigo;  // the card terminal's own code of the acquirer, carried as given
};

// A card transaction as finance and the fiscal documents pass it around.
struct RTransacaoCartao {
  std::string NSU;
  std::string NumeroAutorizacao;
  int QtdeParcela = 1;
  double Valor = 0;
  uint8_t FormaCaptura = 0;
  uint8_t Tipo = kCartaoIndefinido;
  uint8_t Bandeira = kBandeiraOutros;
  RAdquirente Adquirente;
};

struct TTransacaoCartao {
  uint8_t Tipo = kCartaoIndefinido;
  uint8_t Bandeira = kBandeiraOutros;
  uint8_t FormaCaptura = 0;
  std::string NSU;
  std::string NumeroAutorizacao;
  zyl::Currency Valor;
  int QtdeParcela = 1;
  zyl::TDateTime Data;  // the clock's now at creation
  uint8_t Status = 0;
  bool PreInformado = false;  // taken from the order's planned payments
  RAdquirente Adquirente;
  // Carried and copied only.
  std::string Texto1;
  std::string Texto2;
  std::string Texto3;

  TTransacaoCartao();

  // Kind 5, brand 27, no acquirer.
  static TTransacaoCartao CreateComValor(uint8_t formaCaptura, zyl::Currency valor);
  static TTransacaoCartao CreateComAdquirente(uint8_t tipo, uint8_t bandeira, const RAdquirente& adquirente,
                                              zyl::Currency valor);
  // Every field of the record.
  static TTransacaoCartao CreateComDados(const RTransacaoCartao& dados);
  // A row of TVdaPedidoForma: brand, kind letter, capture 1, amount, NSU and authorisation when the row has
  // them, instalments; pre-informed.
  static TTransacaoCartao CreateDoPedidoForma(zyl::IDataSet& linha);

  // At least 1.
  void SetQtdeParcela(int quantidade);
  void ParaRegistro(RTransacaoCartao& dados) const;
  // "Cartão de Crédito Visa em 3x": the kind unless undefined, the brand unless other, the instalments above 1.
  std::string Descricao() const;
  // As Descricao, with " R$ 150,00" in place of the instalments when there is an amount.
  std::string ToString() const;
  // Clears the list; a non-positive amount, then an acquirer without CNPJ.
  bool Validate(zyl::TErrorList& erros) const;
  // Same NSU and acquirer CNPJ.
  bool Equals(const TTransacaoCartao& outra) const;
  // forma_captura, cartao_tipo (letter), cartao_bandeira, nsu, numero_autorizacao, valor, qtde_parcela, data,
  // adquirente_nome, adquirente_cnpj.
  void LoadFromDataSet(zyl::IDataSet& linha);
};

}  // namespace vexa
