/*
 * Talks to a GraphQL service over HTTPS POST and records the sale it confirms. The client takes
 * its store code, URL and credentials from parameters, gets a bearer token, and posts query texts.
 * Those texts are filled by Preencher with values written by ValorGraphQL and wrapped in a JSON
 * envelope. The partner class asks for a pre-authorised transaction and turns its products into
 * PBM lines and totals. It then builds a confirmation from those lines, posts it, reads the
 * receipt and writes the result to TPBMTransacao. ConsultarPreAutorizacao has to run before
 * EfetivarVenda, because the confirmation is built from the lines and card data that the query
 * leaves.
 */
#include "output/pharmacy/FuncionalCard.h"

#include "fiscal/participants/Empresa.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"
#include "platform/net/HttpsClient.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <initializer_list>
#include <regex>

namespace vexa {

using nlohmann::json;
using zyl::TParametroEnum;

namespace {

// The service's query texts; their white space is the service's, kept as it stands. Every %s/%d takes a
// value written by ValorGraphQL (texts come with their quotes).
constexpr char kModeloToken[] =
    R"(mutation{ createToken(         login: %s,      password: %s){     token           }})";
// Four slots, filled in order: store code, customer code, authorisation as a whole number, and the
// creation time.
constexpr char kModeloConsulta[] =
    R"(query{                     Sales_transaction(storeCode: %s,  customerCode: %s,                authorizationID: %s,                 createdAt: %s) {                   createdAt                            authorizationID                      totalValue                           moneyPaidValue                       cardPaidValue                        products {                              ean                                  description                          maxConsumerPrice                     unitPrice                            medicalPrescription {                   date                                 quantity                             prescriber {                            council                              registerNumber                       stateAbbr                         }                                 }                                   status                               statusCode                           statusMessage                      }}})";
// Four slots: store code, customer code, authorisation as a quoted text, and the product list from
// ListaProdutos inserted as it stands.
constexpr char kModeloConfirmacao[] =
    R"(mutation{                       Sales_confirmPreAuthorizedSale(  storeCode: %s,                customerCode: %s,             authorizationID: %s,          products: %s) {                    createdAt                       authorizationID                 totalValue                      moneyPaidValue                  cardPaidValue                   cardBalance                     products {                         ean                             description                     quantity      }                 status                          statusCode                      statusMessage                   receipt                    }                              }                              )";
// Nine slots, in order: ean, unitPrice, maxConsumerPrice, quantity, date, prescription quantity,
// council, registerNumber and stateAbbr.
constexpr char kModeloProduto[] =
    R"({                          ean: %s,               unitPrice: %s,           maxConsumerPrice: %s,    quantity: %d,            medicalPrescription: {    date: %s,              quantity: %d,             prescriber: {             council: %s,             registerNumber: %d,      stateAbbr: %s         },                     },                     },                       )";

// Store code sent instead of the company's own when the environment parameter is "S".
constexpr char kLojaTeste[] = "00000000000010";
// Settings section from which Postar reads the CA file.
constexpr char kSecao[] = "FuncionalCard";

// Keyed by the session's company and the transaction id; writes the confirmation fields and the
// joined receipt.
constexpr char kAtualizarEfetivacao[] =
    "UPDATE TPBMTransacao SET Efe_DataHora = :Efe_DataHora, Efe_NSU = :Efe_NSU, Efe_NumLote = :Efe_NumLote, "
    "Efe_Status = :Efe_Status, Efe_Autorizacao = :Efe_Autorizacao, Comprovante = :Comprovante "
    "WHERE Empresa = :Empresa AND IdTransacao = :IdTransacao";

// Each %s or %d of the model takes the next value.
std::string Preencher(std::string_view modelo, std::initializer_list<std::string> valores) {
  std::string texto;
  auto valor = valores.begin();
  // A placeholder met after the values run out is copied literally, and surplus values are
  // ignored. A '%' before any other character stays as it is. Example: "a:%s b:%d" with {"1","2"}
  // gives "a:1 b:2".
  for (size_t i = 0; i < modelo.size(); ++i) {
    if (modelo[i] == '%' && i + 1 < modelo.size() && (modelo[i + 1] == 's' || modelo[i + 1] == 'd') &&
        valor != valores.end()) {
      texto += *valor++;
      ++i;
    } else {
      texto += modelo[i];
    }
  }
  return texto;
}

// Keeps only the characters std::isalnum accepts. Example: "12.345/6-7" gives "1234567". The
// unsigned char avoids passing a negative value to isalnum.
std::string LetrasEDigitos(const std::string& texto) {
  std::string saida;
  for (unsigned char c : texto)
    if (std::isalnum(c)) saida += static_cast<char>(c);
  return saida;
}

// The query goes in as a JSON string, so the library escapes its quotes and line breaks. With
// error_handler_t::replace, invalid UTF-8 is replaced instead of raising.
std::string Envelope(const std::string& consulta) {
  json corpo = json::object();
  corpo["query"] = consulta;
  return corpo.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The member of that name, case ignored; null when absent.
const json* Membro(const json& objeto, std::string_view nome) {
  // A linear scan, so the answer's keys match whatever their case; if two keys differ only by
  // case, the first in iteration order wins.
  if (!objeto.is_object()) return nullptr;
  for (auto it = objeto.begin(); it != objeto.end(); ++it)
    if (zyl::SameText(it.key(), nome)) return &it.value();
  return nullptr;
}

// The member that must be there as an object.
const json& Exigido(const json& objeto, std::string_view nome) {
  const json* membro = Membro(objeto, nome);
  // A member that is missing, or present but not an object (such as a null data after an error),
  // raises with the member's name.
  if (!membro || !membro->is_object()) throw zyl::ZylException(std::string("Resposta sem o membro ") + std::string(nome));
  return *membro;
}

// Strings come back without their quotes. Numbers, booleans, arrays and objects come back as JSON
// text, so an authorisation ID of 123 gives "123". Absent or null gives an empty string.
std::string Texto(const json* valor) {
  if (!valor || valor->is_null()) return {};
  if (valor->is_string()) return valor->get<std::string>();
  return valor->dump();
}

std::string Texto(const json& objeto, std::string_view nome) {
  return Texto(Membro(objeto, nome));
}

// A number is taken directly. A string is trimmed and parsed with the SQL format settings. Absent,
// null or blank gives 0.
double Numero(const json& objeto, std::string_view nome) {
  const json* valor = Membro(objeto, nome);
  if (!valor || valor->is_null()) return 0;
  if (valor->is_number()) return valor->get<double>();
  const std::string texto = zyl::Trim(Texto(valor));
  return texto.empty() ? 0 : zyl::StrToFloat(texto, zyl::SqlFormatSettings());
}

// Any comma FloatToStr writes becomes a dot, so "12,5" becomes "12.5", which the number check in
// ValorGraphQL accepts.
std::string NumeroComPonto(double valor) {
  return zyl::ReplaceChar(zyl::FloatToStr(valor), ',', '.');
}

void Logar(const std::string& texto) {
  zyl::RootLogger()->Info(texto);
}

// Each call builds a new client using the CA file from the settings (empty when unset). Transport
// errors become ZylException; the HTTP status is left to the caller.
platform::THttpsResponse Postar(const std::string& url, const std::string& corpo, const std::string& token) {
  platform::THttpsSettings settings;
  settings.CaFile = zyl::ReadSettingText(kSecao, "ArquivoCA", "");
  platform::THttpsRequest request;
  request.Method = "POST";
  request.Url = url;
  request.Headers.emplace_back("Content-Type", "application/json");
  // The header is left out when the token is empty, which is how CriarToken posts its login.
  if (!token.empty()) request.Headers.emplace_back("Authorization", token);
  request.Body = corpo;
  try {
    return platform::THttpsClient(settings).Send(request);
  } catch (const platform::EHttpsError& e) {
    throw zyl::ZylException(std::string("Falha de comunicação com a Funcional Card: ") + e.what());
  }
}

// Statuses from 200 to 299 pass; 500, for example, raises with 500 in the message.
void VerificarStatus(const platform::THttpsResponse& resposta) {
  if (resposta.Status < 200 || resposta.Status > 299)
    throw zyl::ZylException(zyl::Format("A Funcional Card respondeu com o status HTTP %d", static_cast<int>(resposta.Status)));
}

}  // namespace

std::string ValorGraphQL(const std::string& campo, const std::string& valor, TTipoGraphQL tipo) {
  // Static, so each pattern is compiled once and reused by every call.
  static const std::regex numero(R"(-?\d+(\.\d+)?([eE][+-]?\d+)?)");
  static const std::regex inteiro(R"(-?\d+)");
  static const std::regex nome(R"([A-Za-z_][A-Za-z0-9_]*)");
  switch (tipo) {
    case TTipoGraphQL::Texto: {
      std::string saida = "\"";
      for (unsigned char c : valor) {
        switch (c) {
          case '"': saida += "\\\""; break;
          case '\\': saida += "\\\\"; break;
          case '\n': saida += "\\n"; break;
          case '\r': saida += "\\r"; break;
          case '\t': saida += "\\t"; break;
          default:
            if (c < 0x20) saida += zyl::Format("\\u%.4x", static_cast<int>(c));
            else saida += static_cast<char>(c);
        }
      }
      return saida + '"';
    }
    case TTipoGraphQL::Numero:
      // Optional sign, fraction and exponent, kept as written: "12.50" stays "12.50", while "1,5"
      // or ".5" raise.
      if (std::regex_match(valor, numero)) return valor;
      break;
    case TTipoGraphQL::Inteiro:
      // Passing through stoll drops leading zeros, so "007" becomes "7". A value beyond the long
      // long range makes stoll throw std::out_of_range instead of the ZylException below.
      if (std::regex_match(valor, inteiro)) return std::to_string(std::stoll(valor));
      break;
    case TTipoGraphQL::Enum:
      // A GraphQL name, except the literals true, false and null, which would read as values
      // rather than an enum.
      if (std::regex_match(valor, nome) && valor != "true" && valor != "false" && valor != "null") return valor;
      break;
  }
  // Every rejected value breaks out of the switch to here.
  throw zyl::ZylException("Valor inválido para " + campo + " na requisição à Funcional Card: \"" + valor + "\"");
}

// ---- the client ----------------------------------------------------------------------------------------

TWebserviceFuncionalCard::TWebserviceFuncionalCard() {
  // With "S" the fixed test store code is used. Otherwise the company's CPF/CNPJ digits are used,
  // and with no current company StoreCode stays empty.
  if (zyl::Parametro(TParametroEnum::FuncionalCardAmbiente)->AsString() == "S") {
    StoreCode = kLojaTeste;
  } else if (std::shared_ptr<TEmpresa> empresa = EmpresaAtual()) {
    StoreCode = LetrasEDigitos(empresa->GetCpfCnpj());
  }
  // The URL, login and password are read again for each new client.
  Url = zyl::Parametro(TParametroEnum::FuncionalCardURLBase)->AsString();
  Login = zyl::Parametro(TParametroEnum::FuncionalCardUsuario)->AsString();
  Senha = zyl::Parametro(TParametroEnum::FuncionalCardSenha)->AsString();
}

void TWebserviceFuncionalCard::CriarToken() {
  const std::string corpo = Envelope(Preencher(kModeloToken, {ValorGraphQL("login", Login, TTipoGraphQL::Texto),
                                                              ValorGraphQL("password", Senha, TTipoGraphQL::Texto)}));
  // Posted with an empty token, so no Authorization header is sent.
  platform::THttpsResponse resposta = Postar(Url, corpo, {});
  VerificarStatus(resposta);
  const json dados = json::parse(resposta.Body);
  // GraphQL reports errors in an errors member even under an HTTP 2xx status, so it is checked
  // before data. The first error's message is used when there is one.
  if (const json* erros = Membro(dados, "errors"); erros && !erros->is_null()) {
    std::string mensagem;
    if (erros->is_array() && !erros->empty()) mensagem = Texto((*erros)[0], "message");
    throw zyl::ZylException(mensagem.empty() ? "A Funcional Card recusou o pedido de token" : mensagem);
  }
  // Reads data.createToken.token; a missing level raises from Exigido.
  const std::string token = Texto(Exigido(Exigido(dados, "data"), "createToken"), "token");
  if (token.empty()) throw zyl::ZylException("A Funcional Card não devolveu o token");
  // Kept with its prefix because Postar sends Token as the whole Authorization value.
  Token = "Bearer " + token;
}

std::string TWebserviceFuncionalCard::CorpoConsulta(const std::string& customerCode,
                                                    const std::string& authorizationId) const {
  // The service reads the time as UTC ("Z"), so the local clock is converted first.
  const zyl::TDateTime agora = zyl::Now();
  // The bias is in minutes, and 1440 minutes make a day. With a bias of 180, 10:30 local becomes
  // 13:30.
  const zyl::TDateTime utc = agora + zyl::LocalTimeZoneBias(agora) / 1440.0;
  // Seconds are always written as 00, so 13:30:45 is sent as T13:30:00Z.
  const std::string criado = zyl::FormatDateTime("yyyy-mm-dd", utc) + "T" + zyl::FormatDateTime("hh:nn", utc) + ":00Z";
  // Here authorizationID goes as a whole number; the confirmation sends it as text.
  return Envelope(Preencher(kModeloConsulta, {ValorGraphQL("storeCode", StoreCode, TTipoGraphQL::Texto),
                                               ValorGraphQL("customerCode", customerCode, TTipoGraphQL::Texto),
                                               ValorGraphQL("authorizationID", authorizationId, TTipoGraphQL::Inteiro),
                                               ValorGraphQL("createdAt", criado, TTipoGraphQL::Texto)}));
}

void TWebserviceFuncionalCard::ConsultarTransacao(const std::string& customerCode, const std::string& authorizationId,
                                                  std::string& resposta) {
  // The out-parameter is assigned only after the post succeeds; on an exception it keeps its old
  // value.
  resposta = PostarAutorizado(CorpoConsulta(customerCode, authorizationId));
}

void TWebserviceFuncionalCard::Enviar(const std::string& corpo, std::string& resposta) {
  resposta = PostarAutorizado(corpo);
}

std::string TWebserviceFuncionalCard::PostarAutorizado(const std::string& corpo) {
  // A held token is reused across calls; one is created only when none is held.
  if (!TemToken()) CriarToken();
  platform::THttpsResponse resposta = Postar(Url, corpo, Token);
  // Only 401 triggers a renewal. If the second post also returns 401, VerificarStatus raises.
  if (resposta.Status == 401) {
    // An expired token is renewed once; a second refusal is the answer.
    Token.clear();
    CriarToken();
    resposta = Postar(Url, corpo, Token);
  }
  VerificarStatus(resposta);
  return resposta.Body;
}

// ---- the partner ---------------------------------------------------------------------------------------

TPBMFuncionalCard::TPBMFuncionalCard(zyl::TCreateKey key, IVendaPBM* venda)
    : TPBM(key), venda_(venda), webservice_(std::make_unique<TWebserviceFuncionalCard>()) {
  Parceiro = kParceiroFuncionalCard;
  ViasCupom = zyl::Parametro(TParametroEnum::FuncionalCardViasCupom)->AsInteger();
  // Defaults to a real sleep. Tests may replace it or clear it, and Passo skips the pause when it
  // is empty.
  Esperar = [](unsigned ms) { zyl::Sleep(ms); };
}

void TPBMFuncionalCard::Passo(const std::string& texto) {
  Logar(texto);
  if (Esperar) Esperar(1000);
}

void TPBMFuncionalCard::ConsultarPreAutorizacao() {
  Passo("Recuperando Pré-Autorização... \r\nAguarde...");
  Passo("Verificando Pré-Autorização... \r\nAguarde...");
  try {
    Passo("Enviando Requisição... \r\nAguarde...");
    std::string resposta;
    // The agreement's card number and NSU go as customerCode and authorizationID; an NSU that is
    // not a whole number raises in ValorGraphQL.
    webservice_->ConsultarTransacao(Convenio().NumCartao, Convenio().NSU, resposta);
    Passo("Processando Pré-Autorização... \r\nAguarde...");
    LerTransacao(resposta);
  } catch (const std::exception& e) {
    Logar("");
    throw zyl::ZylException("Erro ao processar resposta PBM: " + zyl::UserMessage(e));
  }
  // Runs after every successful read, including when LerTransacao returned early with no products.
  DistribuirTotais();
  Logar("");
}

void TPBMFuncionalCard::LerTransacao(const std::string& resposta) {
  // An invalid body makes json::parse throw, and ConsultarPreAutorizacao rewraps that.
  const json dados = json::parse(resposta);
  const json& transacao = Exigido(Exigido(dados, "data"), "Sales_transaction");
  const json* produtos = Membro(transacao, "products");
  // An answer without products leaves what was authorised before as it was.
  if (!produtos || !produtos->is_array() || produtos->empty()) return;
  // The lines are rebuilt from the answer; positions passed to LinhaNaPosicao are 1-based.
  LimparItens();
  Autorizacao = Texto(transacao, "authorizationID");
  EfeDataHora = zyl::Iso8601ToDateTime(Texto(transacao, "createdAt"));
  for (size_t i = 0; i < produtos->size(); ++i) {
    const json& produto = (*produtos)[i];
    TItemPBM& linha = LinhaNaPosicao(static_cast<int>(i) + 1);
    linha.EAN = Texto(produto, "ean");
    linha.PMC = Numero(produto, "maxConsumerPrice");
    // The gross price is the maximum consumer price; the net price is the service's unitPrice.
    linha.PrecoBruto = linha.PMC;
    linha.PrecoLiquido = Numero(produto, "unitPrice");
    linha.TipoSubsidio = Texto(produto, "statusCode");
    const json* receita = Membro(produto, "medicalPrescription");
    if (receita && receita->is_object()) {
      const std::string data = Texto(*receita, "date");
      // The date is parsed only when the answer has one.
      if (!data.empty()) linha.DataReceita = zyl::StrToDateByMask("YYYY-MM-DD", data);
      // The approved quantity is truncated to a whole number, and the sold quantity starts equal
      // to it.
      linha.QtdeAprovada = static_cast<int32_t>(Numero(*receita, "quantity"));
      linha.QtdeVendida = linha.QtdeAprovada;
      const json* prescritor = Membro(*receita, "prescriber");
      if (prescritor && prescritor->is_object()) {
        linha.IndTipoConselho = Texto(*prescritor, "council");
        linha.CodConselho = Texto(*prescritor, "registerNumber");
        linha.UFConselho = Texto(*prescritor, "stateAbbr");
      }
    }
    // A discount needs a positive gross price, which also keeps the division safe. Example: PMC
    // 50.00 and unitPrice 35.00 give ValorDesconto 15.00 and PercDesconto 30.
    if (linha.PrecoBruto > 0) {
      linha.ValorDesconto = zyl::Currency::FromDouble(linha.PrecoBruto - linha.PrecoLiquido);
      linha.PercDesconto = linha.ValorDesconto.ToDouble() / linha.PrecoBruto * 100;
    }
  }
  TotalClienteVista = Numero(transacao, "moneyPaidValue");
  TotalSubsidio = Numero(transacao, "cardPaidValue");
  // "00" is set once the transaction has been read with products.
  Status = "00";
  // Each filled line is matched to its product after all lines exist.
  for (int i = 0; i < Itens.Count(); ++i) BuscarProduto(Itens.Items(i));
}

std::string TPBMFuncionalCard::ListaProdutos() const {
  std::string lista = "[";
  for (int i = 0; i < Itens.Count(); ++i) {
    const TItemPBM& linha = Itens.Items(i);
    // The same quantity text fills both quantity slots of the product.
    const std::string qtde = ValorGraphQL("quantity", std::to_string(linha.QtdeVendida), TTipoGraphQL::Inteiro);
    lista += "\n" + Preencher(kModeloProduto,
                              {ValorGraphQL("ean", linha.EAN, TTipoGraphQL::Texto),
                               ValorGraphQL("unitPrice", NumeroComPonto(linha.PrecoLiquido), TTipoGraphQL::Numero),
                               ValorGraphQL("maxConsumerPrice", NumeroComPonto(linha.PMC), TTipoGraphQL::Numero), qtde,
                               ValorGraphQL("date", zyl::FormatDateTime("yyyy-mm-dd", linha.DataReceita), TTipoGraphQL::Texto),
                               qtde, ValorGraphQL("council", linha.IndTipoConselho, TTipoGraphQL::Enum),
                               ValorGraphQL("registerNumber", zyl::Trim(linha.CodConselho), TTipoGraphQL::Inteiro),
                               ValorGraphQL("stateAbbr", linha.UFConselho, TTipoGraphQL::Texto)});
  }
  // With no lines the list is "[\n]".
  return lista + "\n]";
}

void TPBMFuncionalCard::MontarConfirmacao() {
  const TWebserviceFuncionalCard& ws = *webservice_;
  TPBMConvenio& convenio = Convenio();
  // Trim drops the model's trailing spaces. The text is kept for Enviar and for Confirmacao().
  confirmacao_ = Envelope(zyl::Trim(Preencher(kModeloConfirmacao,
                                              {ValorGraphQL("storeCode", ws.StoreCode, TTipoGraphQL::Texto),
                                               ValorGraphQL("customerCode", convenio.NumCartao, TTipoGraphQL::Texto),
                                               ValorGraphQL("authorizationID", convenio.NSU, TTipoGraphQL::Texto),
                                               ListaProdutos()})));
}

void TPBMFuncionalCard::LerConfirmacao(const std::string& resposta) {
  const json dados = json::parse(resposta);
  const json& confirmacao = Exigido(Exigido(dados, "data"), "Sales_confirmPreAuthorizedSale");
  EfeStatus = Texto(confirmacao, "statusCode");
  // Only statusCode "0" counts as confirmed. Any other code raises with the service's message, or
  // with the code when the message is empty.
  if (EfeStatus != "0") {
    const std::string mensagem = Texto(confirmacao, "statusMessage");
    throw zyl::ZylException(mensagem.empty() ? "Venda não confirmada (status " + EfeStatus + ")" : mensagem);
  }
  EfeDataHora = zyl::Iso8601ToDateTime(Texto(confirmacao, "createdAt"));
  EfeAutorizacao = Texto(confirmacao, "authorizationID");
  Mensagem = Texto(confirmacao, "receipt");
  std::string recibo;
  // An '@' in the receipt marks a line break, so "A@B" becomes "A\r\nB".
  for (char c : Mensagem) recibo += c == '@' ? std::string("\r\n") : std::string(1, c);
  // Each confirmation read appends one entry.
  Comprovante.push_back(recibo);
}

void TPBMFuncionalCard::EfetivarVenda() {
  try {
    Passo("Enviando efetivação da venda para o PBM... \r\nAguarde...");
    Passo("Preparando requisição... \r\nAguarde...");
    MontarConfirmacao();
    try {
      Passo("Efetivando Venda... \r\nAguarde...");
      Passo("Enviando Requisição... \r\nAguarde...");
      std::string resposta;
      // The inner catch rewraps failures of the post and of the reading; a failure building the
      // request passes through unwrapped.
      webservice_->Enviar(confirmacao_, resposta);
      Passo("Processando resposta... \r\nAguarde...");
      LerConfirmacao(resposta);
    } catch (const std::exception& e) {
      throw zyl::ZylException("Erro ao processar resposta PBM. Erro: " + zyl::UserMessage(e));
    }
    // When LerConfirmacao returns, EfeStatus is "0", so a confirmed sale is always written.
    if (EfeStatus == "0") GravarEfetivacao();
  } catch (...) {
    Logar("");
    throw;
  }
  Logar("");
}

void TPBMFuncionalCard::GravarEfetivacao() {
  // EfeNSU and EfeNumLote are written as the base class holds them, and the receipt entries are
  // joined with CRLF.
  zyl::ExecutarComValores(GetQuery(), kAtualizarEfetivacao,
                          {{"Efe_DataHora", zyl::DataOuNulo(EfeDataHora)},
                           {"Efe_NSU", zyl::Variant(EfeNSU)},
                           {"Efe_NumLote", zyl::Variant(EfeNumLote)},
                           {"Efe_Status", zyl::Variant(EfeStatus)},
                           {"Efe_Autorizacao", zyl::Variant(EfeAutorizacao)},
                           {"Comprovante", zyl::Variant(zyl::Join(Comprovante, "\r\n"))},
                           {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                           {"IdTransacao", zyl::Variant(IdTransacao)}});
}

}  // namespace vexa
