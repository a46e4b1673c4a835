/*
 * Maps card codes to display names and builds card transactions from fixed values, from the record
 * type RTransacaoCartao, or from data set rows, converting back with ParaRegistro. Every code
 * lookup goes through Item, so an unknown code never reads past a table. Installment counts always
 * pass through SetQtdeParcela, so a stored count is at least 1.
 */
#include "orders/TransacaoCartao.h"

#include "foundation/data/Query.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/FormatSettings.h"

#include <algorithm>
#include <array>

namespace vexa {

namespace {

struct TTipoCartao {
  const char* Nome;
  const char* Letra;
};

// Indexed by type code; TipoCartaoDaLetra matches the first character of Letra, so the letters
// must stay distinct.
constexpr std::array<TTipoCartao, 6> kTiposCartao{{
    {"Débito", "D"},
    {"Crédito", "C"},
    {"Voucher", "V"},
    {"Frota", "F"},
    {"Private Label", "P"},
    {"Indefinido", "-"},
}};

constexpr std::array<const char*, kUltimaBandeira + 1> kBandeiras{
    "Visa",        "MasterCard", "AmericanExpress", "Sorocred",   "Diners Club", "Elo",    "Hipercard",
    "Aura",        "Cabal",      "Alelo",           "BanesCard",  "CalCard",     "Credz",  "Discover",
    "GoodCard",    "GreenCard",  "Hiper",           "JcB",        "Mais",        "MaxVan", "Policard",
    "RedeCompras", "Sodexo",     "ValeCard",        "Verocheque", "VR",          "Ticket", "Outros"};

constexpr std::array<const char*, 4> kFormasCaptura{"Indefinido", "POS sem integração", "Pinpad (TEF)",
                                                    "POS com integração"};

constexpr std::array<const char*, 4> kStatus{"Pendente", "Autorizada", "Confirmada", "Cancelada"};

constexpr uint8_t kCapturaPosSemIntegracao = 1;

// Clamps the code to the last index, so an out-of-range code gives the last entry: status 9 gives
// "Cancelada", and type 9 gives "Indefinido".
template <class A>
auto Item(const A& tabela, uint8_t codigo) {
  return tabela[std::min<size_t>(codigo, tabela.size() - 1)];
}

// A missing column yields an empty string instead of failing, so rows without NSU or authorisation
// columns still load.
std::string Texto(zyl::IDataSet& linha, const char* coluna) {
  return linha.FieldExists(coluna) ? linha.FieldByName(coluna).AsString() : std::string();
}

}  // namespace

const char* NomeTipoCartao(uint8_t tipo) {
  return Item(kTiposCartao, tipo).Nome;
}

const char* LetraTipoCartao(uint8_t tipo) {
  return Item(kTiposCartao, tipo).Letra;
}

// Only the first character counts, e.g. "Crédito" gives 1. An empty, unmatched or "-" letter falls
// back to kCartaoIndefinido.
uint8_t TipoCartaoDaLetra(const std::string& letra) {
  if (letra.empty()) return kCartaoIndefinido;
  for (uint8_t tipo = 0; tipo < kCartaoIndefinido; ++tipo)
    if (letra[0] == kTiposCartao[tipo].Letra[0]) return tipo;
  return kCartaoIndefinido;
}

const char* NomeBandeiraCartao(uint8_t bandeira) {
  return Item(kBandeiras, bandeira);
}

const char* NomeFormaCaptura(uint8_t forma) {
  return Item(kFormasCaptura, forma);
}

const char* NomeStatusTransacaoCartao(uint8_t status) {
  return Item(kStatus, status);
}

// Every transaction starts dated now; only LoadFromDataSet replaces Data.
TTransacaoCartao::TTransacaoCartao() : Data(zyl::Now()) {}

TTransacaoCartao TTransacaoCartao::CreateComValor(uint8_t formaCaptura, zyl::Currency valor) {
  TTransacaoCartao transacao;
  transacao.FormaCaptura = formaCaptura;
  transacao.Valor = valor;
  return transacao;
}

TTransacaoCartao TTransacaoCartao::CreateComAdquirente(uint8_t tipo, uint8_t bandeira, const RAdquirente& adquirente,
                                                       zyl::Currency valor) {
  TTransacaoCartao transacao;
  transacao.Tipo = tipo;
  transacao.Bandeira = bandeira;
  transacao.Adquirente = adquirente;
  transacao.Valor = valor;
  return transacao;
}

TTransacaoCartao TTransacaoCartao::CreateComDados(const RTransacaoCartao& dados) {
  TTransacaoCartao transacao;
  transacao.Tipo = dados.Tipo;
  transacao.Bandeira = dados.Bandeira;
  transacao.FormaCaptura = dados.FormaCaptura;
  transacao.NSU = dados.NSU;
  transacao.NumeroAutorizacao = dados.NumeroAutorizacao;
  transacao.SetQtdeParcela(dados.QtdeParcela);
  transacao.Valor = zyl::Currency::FromDouble(dados.Valor);
  transacao.Adquirente = dados.Adquirente;
  return transacao;
}

// A payment-form row carries no capture kind, so it is set to POS without integration and marked
// pre-informed. Its column names differ from the ones LoadFromDataSet reads.
TTransacaoCartao TTransacaoCartao::CreateDoPedidoForma(zyl::IDataSet& linha) {
  TTransacaoCartao transacao;
  transacao.Bandeira = static_cast<uint8_t>(linha.FieldByName("cartao_bandeira").AsInteger());
  transacao.Tipo = TipoCartaoDaLetra(linha.FieldByName("cartao_tipo").AsString());
  transacao.FormaCaptura = kCapturaPosSemIntegracao;
  transacao.Valor = linha.FieldByName("Valor").AsCurrency();
  transacao.NSU = Texto(linha, "NSU");
  transacao.NumeroAutorizacao = Texto(linha, "NumeroAutorizacao");
  transacao.SetQtdeParcela(linha.FieldByName("QtdeParcela").AsInteger());
  transacao.PreInformado = true;
  return transacao;
}

// Zero or negative counts become 1, so Descricao never shows "em 0x".
void TTransacaoCartao::SetQtdeParcela(int quantidade) {
  QtdeParcela = std::max(1, quantidade);
}

// Valor crosses as a double here and returns through Currency::FromDouble in CreateComDados.
void TTransacaoCartao::ParaRegistro(RTransacaoCartao& dados) const {
  dados.NSU = NSU;
  dados.NumeroAutorizacao = NumeroAutorizacao;
  dados.QtdeParcela = QtdeParcela;
  dados.Valor = Valor.ToDouble();
  dados.FormaCaptura = FormaCaptura;
  dados.Tipo = Tipo;
  dados.Bandeira = Bandeira;
  dados.Adquirente = Adquirente;
}

namespace {

// An undefined type and the "others" brand add no words; type 1 with brand 0 gives "Cartão de
// Crédito Visa".
std::string TipoEBandeira(const TTransacaoCartao& cartao) {
  std::string texto = "Cartão";
  if (cartao.Tipo != kCartaoIndefinido) texto += std::string(" de ") + NomeTipoCartao(cartao.Tipo);
  if (cartao.Bandeira != kBandeiraOutros) texto += std::string(" ") + NomeBandeiraCartao(cartao.Bandeira);
  return texto;
}

}  // namespace

// With 3 installments the text ends in " em 3x"; a single installment adds nothing.
std::string TTransacaoCartao::Descricao() const {
  std::string texto = TipoEBandeira(*this);
  if (QtdeParcela > 1) texto += " em " + std::to_string(QtdeParcela) + "x";
  return texto;
}

std::string TTransacaoCartao::ToString() const {
  std::string texto = TipoEBandeira(*this);
  // A zero or negative amount is left out; otherwise it is formatted with two decimals under the
  // display settings.
  if (Valor > zyl::Currency()) texto += " R$ " + zyl::Format(zyl::DisplayFormatSettings(), "%.2f", Valor);
  return texto;
}

bool TTransacaoCartao::Validate(zyl::TErrorList& erros) const {
  // The list is emptied first, so only this call's errors decide the result; both checks run, so
  // both messages can appear.
  erros.Clear();
  if (Valor <= zyl::Currency()) erros.Add("Valor inválido para a transação com cartão!");
  if (Adquirente.CNPJ.empty()) erros.Add("Não foi definido a Adquirente para o cartão!");
  return erros.Count() == 0;
}

// Identity rests only on NSU and acquirer CNPJ; amount, type and date are ignored.
bool TTransacaoCartao::Equals(const TTransacaoCartao& outra) const {
  return NSU == outra.NSU && Adquirente.CNPJ == outra.Adquirente.CNPJ;
}

// Every column here is required and read by its lower-case name; the stored date replaces the one
// set at construction.
void TTransacaoCartao::LoadFromDataSet(zyl::IDataSet& linha) {
  FormaCaptura = static_cast<uint8_t>(linha.FieldByName("forma_captura").AsInteger());
  Tipo = TipoCartaoDaLetra(linha.FieldByName("cartao_tipo").AsString());
  Bandeira = static_cast<uint8_t>(linha.FieldByName("cartao_bandeira").AsInteger());
  NSU = linha.FieldByName("nsu").AsString();
  NumeroAutorizacao = linha.FieldByName("numero_autorizacao").AsString();
  Valor = linha.FieldByName("valor").AsCurrency();
  SetQtdeParcela(linha.FieldByName("qtde_parcela").AsInteger());
  Data = linha.FieldByName("data").AsDateTime();
  Adquirente.Nome = linha.FieldByName("adquirente_nome").AsString();
  Adquirente.CNPJ = linha.FieldByName("adquirente_cnpj").AsString();
}

}  // namespace vexa
