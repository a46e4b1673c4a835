/*
 * Maps a bank's clearing number to its collection kind and computes, for one title, the slip
 * number, bar code and digitable line through the platform slip layer. Each computation builds a
 * SlipData from the component's bank and beneficiary plus the title, refusing kinds without a slip
 * layout before the layer is called. Calcular turns the layer's SlipError into ZylException with
 * the same message. The digitable line is derived from the bar code, not from SlipData.
 */
#include "finance/receivables/ComponenteBoleto.h"

#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "platform/boleto/BankSlip.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

// Bank number (the clearing code) and its kind.
// Unicred do Brasil (136) collects under the Unicred ES rules; Unicred Central RS keeps its own 091.
constexpr std::array<std::pair<int, TTipoCobranca>, 22> kBancos{{
    {1, TTipoCobranca::cobBancoDoBrasil},    {3, TTipoCobranca::cobBancoDaAmazonia},
    {4, TTipoCobranca::cobBancoDoNordeste},  {21, TTipoCobranca::cobBanestes},
    {33, TTipoCobranca::cobSantander},       {41, TTipoCobranca::cobBanrisul},
    {47, TTipoCobranca::cobBanese},          {70, TTipoCobranca::cobBRB},
    {84, TTipoCobranca::cobUniprime},        {85, TTipoCobranca::cobBancoCECRED},
    {91, TTipoCobranca::cobUnicredRS},       {97, TTipoCobranca::cobCrediSIS},
    {104, TTipoCobranca::cobCaixaEconomica}, {136, TTipoCobranca::cobUnicredES},
    {237, TTipoCobranca::cobBradesco},       {320, TTipoCobranca::cobBicBanco},
    {341, TTipoCobranca::cobItau},           {389, TTipoCobranca::cobBancoMercantil},
    {399, TTipoCobranca::cobHSBC},           {422, TTipoCobranca::cobBancoSafra},
    {748, TTipoCobranca::cobSicred},         {756, TTipoCobranca::cobBancoob},
}};

}  // namespace

TTipoCobranca TipoCobrancaDoNumero(int numeroBanco) {
  // Zero and negative numbers return at once; otherwise a linear scan: 33 gives cobSantander, 136
  // gives cobUnicredES, 2 gives cobNenhum.
  if (numeroBanco <= 0) return TTipoCobranca::cobNenhum;
  for (const auto& [numero, tipo] : kBancos)
    if (numero == numeroBanco) return tipo;
  return TTipoCobranca::cobNenhum;
}

namespace {

// The bank whose slip layout a collection kind uses; 0 for a kind this layer computes no slips for. A kind
// collected through a correspondent bank prints the correspondent's slip, under its number.
int BancoDoLeiaute(TTipoCobranca tipo) {
  switch (tipo) {
    case TTipoCobranca::cobBancoDoBrasil:
    case TTipoCobranca::cobBancoDoBrasilSICOOB:
      return platform::boleto::kBancoDoBrasil;
    case TTipoCobranca::cobSantander:
      return platform::boleto::kSantander;
    case TTipoCobranca::cobSicred:
      return platform::boleto::kSicredi;
    case TTipoCobranca::cobItau:
      return platform::boleto::kItau;
    case TTipoCobranca::cobBradesco:
    case TTipoCobranca::cobBradescoSICOOB:
    case TTipoCobranca::cobSafraBradesco:
      return platform::boleto::kBradesco;
    case TTipoCobranca::cobBancoob:
      return platform::boleto::kSicoob;
    case TTipoCobranca::cobCaixaEconomica:
      return platform::boleto::kCaixa;
    case TTipoCobranca::cobBanrisul:
      return platform::boleto::kBanrisul;
    case TTipoCobranca::cobUnicredES:
      return platform::boleto::kUnicred;
    // Kinds in kBancos that are absent here, such as cobHSBC or cobBanestes, get 0 and are refused
    // by DadosDoTitulo.
    default:
      return 0;
  }
}

platform::boleto::SlipData DadosDoTitulo(const TComponenteBoleto& componente, const TTituloBoleto& titulo) {
  platform::boleto::SlipData dados;
  dados.BankNumber = BancoDoLeiaute(componente.Banco.TipoCobranca);
  // The message carries the configured bank number, not the kind.
  if (dados.BankNumber == 0)
    throw zyl::ZylException("Banco sem leiaute de boleto: " + std::to_string(componente.Banco.Numero));
  dados.Agency = componente.Cedente.Agencia;
  dados.AgencyDigit = componente.Cedente.AgenciaDigito;
  dados.Account = componente.Cedente.Conta;
  dados.AccountDigit = componente.Cedente.ContaDigito;
  dados.Beneficiary = componente.Cedente.CodigoCedente;
  dados.Agreement = componente.Cedente.Convenio;
  // The wallet comes from the title while the modality comes from the beneficiary, which
  // ConfigurarBoleto fills from VariacaoCarteira.
  dados.Wallet = titulo.Carteira;
  dados.Modality = componente.Cedente.Modalidade;
  dados.SlipNumber = titulo.NossoNumero;
  dados.Instalment = titulo.Parcela;
  dados.DocumentYear = zyl::YearOf(titulo.DataDocumento);
  zyl::DecodeDate(titulo.Vencimento, dados.DueYear, dados.DueMonth, dados.DueDay);
  // Adding 50 before the integer division rounds halves up: a scaled value of 123456 gives 1235,
  // and 123449 gives 1234.
  dados.ValueCents = (titulo.ValorDocumento.Scaled() + 50) / 100;
  return dados;
}

// The layer's refusals as the system's exception, with the same message.
template <class F>
std::string Calcular(F&& calculo) {
  try {
    return calculo();
  } catch (const platform::boleto::SlipError& erro) {
    throw zyl::ZylException(erro.what());
  }
}

}  // namespace

TTituloBoleto& TComponenteBoleto::CriarTituloNaLista() {
  // The reference points into the vector, so adding another title may reallocate it and invalidate
  // the reference.
  return ListaTitulos.emplace_back();
}

std::string TComponenteBoleto::MontarNossoNumero(const TTituloBoleto& titulo) const {
  return Calcular([&] { return platform::boleto::FormattedSlipNumber(DadosDoTitulo(*this, titulo)); });
}

std::string TComponenteBoleto::MontarCodigoBarras(const TTituloBoleto& titulo) const {
  return Calcular([&] { return platform::boleto::BarCode(DadosDoTitulo(*this, titulo)); });
}

std::string TComponenteBoleto::MontarLinhaDigitavel(const TTituloBoleto& titulo) const {
  // The bar code is built first with its own Calcular, so a refusal there is already a
  // ZylException; this Calcular catches only the line's own SlipError.
  return Calcular([&] { return platform::boleto::DigitableLine(MontarCodigoBarras(titulo)); });
}

}  // namespace vexa
