#pragma once

// A product's promotion per company and origin (TEstProdutoPromocao): a cash and a deferred price for a
// period, with the rule data of quantity offers. Whether it is in force is decided on the database server's
// clock, so every terminal agrees; an end date without a time of day lasts to the end of that day.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vexa {

// Stored as its name.
enum class TRegraPromocao : uint8_t {
  Nenhuma = 0,
  Minima = 1,
  Maxima = 2,
  DescontoFixo = 3,
  DescontoVariavel = 4,
  DescontoAdicional = 5,
  PrecoFixo = 6,
  LevePague = 7,
  Ganha = 8,
};

// "NENHUMA", "MINIMA", "MAXIMA", "DESCONTO_FIXO", "DESCONTO_VARIAVEL", "DESCONTO_ADICIONAL", "PRECO_FIXO",
// "LEVE_PAGUE", "GANHA".
std::string NomeRegraPromocao(TRegraPromocao regra);
// Case ignored; any other name is Nenhuma.
TRegraPromocao RegraPromocaoDoNome(std::string_view nome);

class TPromocaoProduto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Origem = 0;
  int32_t Empresa = 0;
  int32_t IdProduto = 0;
  double PrecoVista = 0;  // cash price
  double PrecoPrazo = 0;  // deferred price
  int32_t Qtde = 0;
  TRegraPromocao TipoRegra = TRegraPromocao::Nenhuma;
  zyl::TDateTime Inicio;
  zyl::TDateTime Termino;
  zyl::TDateTime DataAlteracao;
  int32_t Limite = 0;
  int32_t Paga = 0;
  zyl::Currency Desconto;
  int32_t IdItemBeneficio = 0;    // the product given
  int32_t QtdeItemBeneficio = 0;  // and how many
  bool ClubeDesconto = false;     // only for members of the discount club

  // Rule 0, changed now, the current company.
  void Initialize() override;
  // The first row of the product in the current company; none raises ERecordNotFound "Promoção para o
  // produto <id> não encontrada!".
  void Carregar(int32_t idProduto);
  // False when neither Inicio nor Termino is set; otherwise whether the server's current time lies from
  // Inicio to Termino.
  bool EstaVigente() const;
  // Code 1 "A período invalido!" when Inicio is after Termino; "Valor da promoção inválido!" when either
  // price is 0.
  bool Validate() override;
  // Raises EValidationError with the list's text when invalid; otherwise writes the row (update or insert
  // matching company, product and origin) with the current user and publishes TEventoPromocaoAtualizada.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoPromocao"; }
  // Every field, the rule as its name.
  const zyl::TRecordFields& FieldTable() const override;

  std::string GetNomeRegra() const { return NomeRegraPromocao(TipoRegra); }
  void SetNomeRegra(const std::string& nome) { TipoRegra = RegraPromocaoDoNome(nome); }

private:
  // True when the moment is not past Termino (the whole day of a Termino without a time of day).
  bool NaoPassouDoTermino(zyl::TDateTime momento) const;
};

// Published after a promotion was saved; carries it.
class TEventoPromocaoAtualizada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoPromocaoAtualizada, zyl::TEvent)
public:
  explicit TEventoPromocaoAtualizada(const TPromocaoProduto& promocao) : Promocao(&promocao) {}
  const TPromocaoProduto* Promocao;
};

// A new promotion loaded for the product in the current company, or null when it has none.
std::unique_ptr<TPromocaoProduto> BuscarPromocao(int32_t idProduto);

// How the order items find a product's promotion: BuscarPromocao unless replaced. Safe from any thread.
using TBuscaPromocao = std::function<std::unique_ptr<TPromocaoProduto>(int32_t idProduto)>;
// Installs the finder; an empty one puts BuscarPromocao back.
void SetBuscaPromocao(TBuscaPromocao busca);
// The installed finder's answer for the product.
std::unique_ptr<TPromocaoProduto> LocalizarPromocao(int32_t idProduto);
// LocalizarPromocao for each product (repeats once), by product id, without the products that have none.
// Without a finder installed, one statement per 16 products.
std::unordered_map<int32_t, std::unique_ptr<TPromocaoProduto>> LocalizarPromocoes(std::span<const int32_t> ids);

}  // namespace vexa
