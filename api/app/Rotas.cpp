#include "api/app/Rotas.h"

#include "api/app/Autenticacao.h"
#include "api/app/Bloqueios.h"
#include "api/app/CatalogoMardo.h"
#include "api/app/ConexaoDaThread.h"
#include "api/app/EmissaoNFCeStatus.h"
#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/app/MardoDatabase.h"
#include "api/app/MesasCartoes.h"
#include "api/app/PagamentoService.h"
#include "api/app/PedidoMardoComposer.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/app/TextoLog.h"
#include "api/web/ErrorAnswer.h"
#include "api/web/HTTPApplication.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "platform/fb/Client.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

namespace mardo {

namespace {

using zyl::TJsonValue;
using zyl::TParametroEnum;

constexpr char kPayloadInvalido[] = "Payload inválido";
// A table or card number, and its key, in a log line.
constexpr std::size_t kLimiteNumeroLog = 40;

// The order kinds an app may lock: table, card, ticket (two letters), and the two further kinds.
constexpr std::string_view kTiposPedido[] = {"M", "C", "B", "F", "P", "G"};

// Only a sale that is the back-office sale of that restaurant order becomes registered.
constexpr char kRegistrarVenda[] =
    "UPDATE TVdaPedido SET Status = 3 WHERE Empresa = :empresa AND IdPedido = :idpedidovexa "
    "AND EXISTS (SELECT 1 FROM TMrdMovimentacao m WHERE m.Empresa = :empresa "
    "AND m.IdMovimentacao = :idpedidomardo AND m.IdPedido = :idpedidovexa)";

// Outside text in a log line stays on one line.
std::string UmaLinha(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return text;
}

// The session keeps its first user; the request brings its device's terminal name.
std::string GarantirSessaoDoAtendente(const TRequest& request, const TJsonValue& atendente) {
  std::string terminal = NomeTerminalDaRequisicao(request);
  EnsureSession(static_cast<int32_t>(IntegerField(atendente, "id_atendente")), terminal);
  return terminal;
}

// ---- handlers ------------------------------------------------------------------------------------------

void Login(TRequest& request, TResponse& response, const TJsonValue& atendente) {
  const auto dispositivo = [&request](const char* header) { return LimparNomeTerminal(request.Header(header)); };
  zyl::RootLogger()->Info(
      "LoginDevice usuario=" + LimparNomeTerminal(HasField(atendente, "nome") ? TextField(atendente, "nome") : "-") +
      " terminal=" + dispositivo("Device-Terminal-Name") + " serial=" + dispositivo("Device-Serial") +
      " modelo=" + dispositivo("Device-Model") + " fabricante=" + dispositivo("Device-Manufacturer") +
      " android=" + dispositivo("Device-Android") + " sdk=" + dispositivo("Device-Sdk") +
      " android_id=" + dispositivo("Device-Android-Id"));
  const TTerminalDaRequisicao terminal(GarantirSessaoDoAtendente(request, atendente));
  TJsonValue resposta = TJsonValue::object();
  resposta["versao_api"] = 2;
  resposta["usuario"] = atendente;
  WriteJson(response, resposta);
}

// The station's lock of the key released. A key longer than the lock table's column was never locked (and
// the engine refuses to compare it): as for any other number no lock names, there is nothing to release.
void LiberarChaveDaRota(const std::string& estacao, const std::string& chave) {
  if (FitsColumnText("TGerBloqueio", "Chave", chave)) LiberarChave(estacao, chave);
}

void LiberarMesa(TRequest& request, TResponse& response, const TJsonValue& atendente) {
  const std::string numero = request.RouteParam("numero");
  const std::string chave = ChaveBloqueio(Configuracao().idEmpresa(), "M", numero);
  const std::string estacao = EstacaoDoAtendente(atendente);
  zyl::RootLogger()->Info(UmaLinha("LiberaMesa: numero=" + LimparTextoLog(numero, kLimiteNumeroLog) +
                                   " chave=" + LimparTextoLog(chave, kLimiteNumeroLog) + " estacao=" + estacao));
  try {
    LiberarChaveDaRota(estacao, chave);
  } catch (const std::exception& e) {
    zyl::RootLogger()->Info(UmaLinha(std::string("LiberaMesa erro: ") + e.what()));
    response.AnswerText(500, ErrorAnswerText(e));
    return;
  }
  response.AddBodyLine("ok");
}

// Routes 3 and 4: one table (route parameter), or every table of the place (query parameter) or all.
void Mesas(TRequest& request, TResponse& response, const TJsonValue& atendente) {
  ResponderMesas(response, request.RouteParam("numero"), request.QueryParam("praca"), atendente);
}

void Cartao(TRequest& request, TResponse& response, const TJsonValue& atendente) {
  ResponderCartao(response, request.RouteParam("numero"), atendente);
}

void LiberarCartao(TRequest& request, TResponse& response, const TJsonValue& atendente) {
  LiberarChaveDaRota(EstacaoDoAtendente(atendente),
                     ChaveBloqueio(Configuracao().idEmpresa(), "C", request.RouteParam("numero")));
  response.AddBodyLine("ok");
}

void BloquearPedido(TRequest&, const TJsonValue& corpo, const TJsonValue& atendente, TResponse& response) {
  const TMardoConfig& config = Configuracao();
  if (config.bloqueiaPedido()) {
    // The kind becomes part of a key the desktop programs read: only the kinds they know.
    const std::string tipo = TextField(corpo, "tipo");
    if (std::find(std::begin(kTiposPedido), std::end(kTiposPedido), tipo) == std::end(kTiposPedido)) {
      response.AnswerText(400, kPayloadInvalido);
      return;
    }
    const std::string chave = ChaveBloqueio(config.idEmpresa(), tipo, std::to_string(IntegerField(corpo, "numero")));
    if (!InserirBloqueio(chave, EstacaoDoAtendente(atendente))) {
      response.AnswerText(423, "Pedido em uso");
      return;
    }
  }
  response.AddBodyLine("ok");
}

void LiberarEstacaoDoAtendente(TRequest&, TResponse& response, const TJsonValue& atendente) {
  LiberarEstacao(EstacaoDoAtendente(atendente));
  response.AddBodyLine("ok");
}

// A route or query id as an integer; 0 when missing or not a number.
std::int64_t IdDoTexto(const std::string& texto) {
  return zyl::StrToInt64Def(texto, 0);
}

void Grupos(TRequest& request, TResponse& response, const TJsonValue&) {
  ResponderGrupos(response, IdDoTexto(request.RouteParam("idgrupo")));
}

void Complementos(TRequest& request, TResponse& response, const TJsonValue&) {
  ResponderComplementos(response, IdDoTexto(request.RouteParam("idproduto")));
}

void Sabores(TRequest& request, TResponse& response, const TJsonValue&) {
  ResponderSabores(response, IdDoTexto(request.RouteParam("idproduto")));
}

void Imagem(TRequest& request, TResponse& response, const TJsonValue&) {
  ResponderImagem(response, IdDoTexto(request.RouteParam("idproduto")));
}

void Pizza(TRequest& request, TResponse& response, const TJsonValue&) {
  try {
    ResponderPizza(response, IdDoTexto(request.RouteParam("idproduto")));
  } catch (const std::exception& e) {
    zyl::RootLogger()->ErrorFmt("Pizza %s: %S", ExceptionClassName(e), UmaLinha(e.what()));
    response.AnswerText(500, ErrorAnswerText(e));
  }
}

void Produtos(TRequest& request, TResponse& response, const TJsonValue&) {
  ResponderProdutos(response, IdDoTexto(request.RouteParam("idproduto")), IdDoTexto(request.QueryParam("idgrupo")));
}

void AtualizarStatusPedido(TRequest& request, TResponse& response, const TJsonValue&) {
  const std::optional<TJsonValue> corpo = ParseBody(request.Body());
  if (!corpo) {
    response.AnswerText(400, kPayloadInvalido);
    return;
  }
  const int idEmpresa = Configuracao().idEmpresa();
  // The company is the configured one: a request cannot reach another company's sales.
  if (IntegerField(*corpo, "empresa", idEmpresa) != idEmpresa) {
    response.AnswerText(400, "Empresa inválida");
    return;
  }
  const std::int64_t idPedidoMardo = IntegerField(*corpo, "idpedidomardo");
  const std::int64_t idPedidoVexa = IntegerField(*corpo, "idpedidovexa");
  constexpr std::int64_t kMaiorId = std::numeric_limits<std::int32_t>::max();
  bool registrada = false;
  if (idPedidoMardo > 0 && idPedidoMardo <= kMaiorId && idPedidoVexa > 0 && idPedidoVexa <= kMaiorId) {
    try {
      IMardoTransactionPtr transacao = BeginTransaction();
      zyl::IQueryPtr query = zyl::NewQuery();
      query->SetSQL(kRegistrarVenda);
      query->ParamByName("empresa").SetAsInteger(idEmpresa);
      query->ParamByName("idpedidovexa").SetAsInteger(idPedidoVexa);
      query->ParamByName("idpedidomardo").SetAsInteger(idPedidoMardo);
      registrada = query->ExecSQL() > 0;
      query.reset();
      if (registrada) {
        transacao->Commit();
      } else {
        transacao->Rollback();
      }
    } catch (const std::exception& e) {
      // The transaction was rolled back when its last reference went.
      zyl::RootLogger()->ErrorFmt("AtualizaStatus %s: %s", ExceptionClassName(e), UmaLinha(e.what()));
      response.AnswerText(500, ErrorAnswerText(e));
      return;
    }
  }
  if (!registrada) {
    response.AnswerText(404, "Pedido nao encontrado");
    return;
  }
  TJsonValue resposta = TJsonValue::object();
  resposta["status"] = 100;
  resposta["id_pedido_mardo"] = idPedidoMardo;
  WriteJson(response, resposta);
}

void AtualizarDesconto(TRequest&, const TJsonValue& corpo, const TJsonValue&, TResponse& response) {
  TPedidoMardoComposer().AtualizarDesconto(corpo, response);
}

void CancelarPedido(TRequest&, const TJsonValue& corpo, const TJsonValue&, TResponse& response) {
  TPedidoMardoComposer().CancelarPedido(corpo, response);
}

void RegistrarPedido(TRequest&, const TJsonValue& corpo, const TJsonValue& atendente, TResponse& response) {
  TPedidoMardoComposer().RegistrarPedido(corpo, atendente, response);
}

// The fields of an authorised NFC-e, in the order the app reads them.
void CamposAutorizada(const TResultadoNFCe& r, TJsonValue& resposta) {
  resposta["nfce_autorizada"] = true;
  resposta["nfce_numero"] = r.Numero;
  resposta["nfce_serie"] = r.Serie;
  resposta["nfce_chave"] = r.Chave;
  resposta["nfce_qrcode"] = r.QrCode;
  resposta["nfce_xml"] = r.Xml;
}

// The NFC-e fields of a payment's answer, after its "status".
void CamposNFCe(const TResultadoNFCe& r, TJsonValue& resposta) {
  if (r.Emitindo) {
    resposta["nfce_emitindo"] = true;
  } else if (r.Autorizada) {
    CamposAutorizada(r, resposta);
  } else if (!r.Mensagem.empty()) {
    resposta["nfce_erro"] = SafeAnswerText(r.Mensagem);
  }
}

// Routes 18 and 19: the service's operation, then {"status":100} and its NFC-e fields. A refused payment
// answers 400; any other failure is logged under the route's label and answers 500.
void ComServicoDePagamento(TResponse& response, const char* rotulo,
                           const std::function<void(TPagamentoService&)>& operacao) {
  TPagamentoService servico;
  try {
    operacao(servico);
  } catch (const EPagamentoInvalido& e) {
    response.AnswerText(400, zyl::UserMessage(e));
    return;
  } catch (const std::exception& e) {
    zyl::RootLogger()->ErrorFmt(std::string(rotulo) + " %s: %s", ExceptionClassName(e), UmaLinha(e.what()));
    response.AnswerText(500, ErrorAnswerText(e));
    return;
  }
  TJsonValue resposta = TJsonValue::object();
  resposta["status"] = 100;
  CamposNFCe(servico.Resultado(), resposta);
  WriteJson(response, resposta);
}

void Pagar(TRequest&, const TJsonValue& corpo, const TJsonValue&, TResponse& response) {
  ComServicoDePagamento(response, "Pagamento", [&corpo](TPagamentoService& servico) { servico.Pagar(corpo); });
}

void EmitirNFCe(TRequest&, const TJsonValue& corpo, const TJsonValue&, TResponse& response) {
  ComServicoDePagamento(response, "EmissaoNFCe", [&corpo](TPagamentoService& servico) { servico.EmitirNFCe(corpo); });
}

void SituacaoNFCe(TRequest& request, TResponse& response, const TJsonValue&) {
  const std::int64_t idPedido = zyl::StrToInt64Def(request.RouteParam("id"), 0);
  const std::optional<TEmissaoNFCeStatus> status = Consultar(idPedido);
  TJsonValue resposta = TJsonValue::object();
  if (!status) {
    resposta["nfce_situacao"] = "nao_encontrada";
  } else if (status->Situacao == 'A') {
    resposta["nfce_situacao"] = "autorizada";
    CamposAutorizada(status->Resultado, resposta);
  } else if (status->Situacao == 'P') {
    resposta["nfce_situacao"] = "emitindo";
  } else {
    resposta["nfce_situacao"] = "rejeitada";
    resposta["nfce_erro"] = SafeAnswerText(status->Resultado.Mensagem);
  }
  WriteJson(response, resposta);
}

std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], kAlphabet[n & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned n = byte(i) << 16;
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned n = (byte(i) << 16) | (byte(i + 1) << 8);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}

// The customer's logo as a data URL; empty when no file is configured or it cannot be read.
std::string LogoCliente(const std::string& arquivo) {
  if (arquivo.empty()) return {};
  std::error_code erro;
  if (!std::filesystem::is_regular_file(arquivo, erro)) return {};
  std::ifstream entrada(arquivo, std::ios::binary);
  std::ostringstream conteudo;
  conteudo << entrada.rdbuf();
  if (!entrada && !entrada.eof()) return {};
  return "data:image;base64," + Base64(conteudo.str());
}

void Configuracoes(TRequest&, TResponse& response, const TJsonValue&) {
  const auto logico = [](TParametroEnum numero) { return zyl::Parametro(numero)->AsBoolean(); };
  TJsonValue resposta = TJsonValue::object();
  resposta["permitefaturamento"] = logico(TParametroEnum::MardoMobilePermiteFaturamento);
  resposta["permitefaturaremdinheiro"] = logico(TParametroEnum::MardoMobileFaturarEmDinheito);
  resposta["permitefaturaroutros"] = logico(TParametroEnum::MardoMobileFaturarOutros);
  resposta["permitedesconto"] = logico(TParametroEnum::MardoMobileDeconto);
  resposta["emitenfceapospagamento"] = logico(TParametroEnum::MardoMobileEmiteNFCe);
  resposta["logo_cliente"] = LogoCliente(zyl::Trim(zyl::Parametro(TParametroEnum::MardoMobileLogoCliente)->AsString()));
  WriteJson(response, resposta);
}

void DadosEmpresa(TRequest&, TResponse& response, const TJsonValue&) {
  const std::shared_ptr<vexa::TEmpresa> empresa = vexa::EmpresaAtual();
  if (!empresa) throw zyl::ZylException("Empresa da sessão não carregada.");
  TJsonValue resposta = TJsonValue::object();
  resposta["nome"] = empresa->GetNomeFantasia();
  resposta["cnpj"] = empresa->GetCpfCnpj();
  resposta["telefone"] = empresa->GetEndereco().GetTelefone();
  resposta["endereco"] = empresa->GetEndereco().ToString();
  WriteJson(response, resposta);
}

// No credentials, but only this machine may stop the server.
void Parar(TRequest& request, TResponse& response, THTTPApplication& application) {
  if (!request.IsLoopbackPeer()) {
    response.AnswerText(403, "Acesso negado");
    return;
  }
  response.AddBodyLine("ok");
  application.Stop();
}

void RotaDesconhecida(TRequest& request, TResponse& response) {
  zyl::RootLogger()->Info(UmaLinha("Rota desconhecida: " + request.Document()));
  response.AddBodyLine("Rota desconhecida");
}

// A statement run straight on the engine whose link broke fails with the engine's text; the client is
// told what happened in our words (the request's log line keeps the engine's).
template <class Trabalho>
void ComQuedaDoBancoTraduzida(Trabalho&& trabalho) {
  try {
    trabalho();
  } catch (const fb::Error& e) {
    if (e.ConnectionLost()) throw zyl::EConnectionLost(e.what());
    throw;
  }
}

}  // namespace

THandler Autenticada(TOperacaoAutenticada operacao) {
  return [operacao = std::move(operacao)](TRequest& request, TResponse& response) {
    ComQuedaDoBancoTraduzida([&] {
      ManterConexaoDaThread();
      const std::optional<TJsonValue> atendente = AutenticarOuDesafiar(request, response);
      if (!atendente) return;
      operacao(request, response, *atendente);
    });
  };
}

THandler ComCorpoJson(TOperacaoJson operacao) {
  return [operacao = std::move(operacao)](TRequest& request, TResponse& response) {
    ComQuedaDoBancoTraduzida([&] {
      ManterConexaoDaThread();
      const std::optional<TJsonValue> atendente = AutenticarOuDesafiar(request, response);
      if (!atendente) return;
      const TTerminalDaRequisicao terminal(GarantirSessaoDoAtendente(request, *atendente));
      const std::optional<TJsonValue> corpo = ParseBody(request.Body());
      if (!corpo) {
        response.AnswerText(400, kPayloadInvalido);
        return;
      }
      operacao(request, *corpo, *atendente, response);
    });
  };
}

std::vector<TRota> TabelaRotas(THTTPApplication& application) {
  return {
      {1, "/login", Autenticada(Login)},
      {2, "/mesas/bloqueadas/:numero", Autenticada(LiberarMesa)},
      {3, "/mesas/:numero", Autenticada(Mesas)},
      {4, "/mesas/", Autenticada(Mesas)},
      {5, "/cartoes/bloqueados/:numero", Autenticada(LiberarCartao)},
      {6, "/cartoes/:numero", Autenticada(Cartao)},
      {7, "/pedidos/bloqueia", ComCorpoJson(BloquearPedido)},
      {8, "/pedidos/libera", Autenticada(LiberarEstacaoDoAtendente)},
      {9, "/grupos/:idgrupo", Autenticada(Grupos)},
      {10, "/produtos/:idproduto/complementos", Autenticada(Complementos)},
      {11, "/produtos/:idproduto/sabores", Autenticada(Sabores)},
      {12, "/produtos/:idproduto/imagem", Autenticada(Imagem)},
      {13, "/produtos/:idproduto/pizza", Autenticada(Pizza)},
      {14, "/produtos/:idproduto", Autenticada(Produtos)},
      {15, "/pedidos/atualizadesconto", ComCorpoJson(AtualizarDesconto)},
      {16, "/pedidos/atualizastatuspedido", Autenticada(AtualizarStatusPedido)},
      {17, "/pedidos/cancelar", ComCorpoJson(CancelarPedido)},
      {18, "/pedidos/pagar", ComCorpoJson(Pagar)},
      {19, "/pedidos/emitir-nfce", ComCorpoJson(EmitirNFCe)},
      {20, "/pedidos/:id/nfce", Autenticada(SituacaoNFCe)},
      {21, "/produtos", Autenticada(Produtos)},
      {22, "/pedidos", ComCorpoJson(RegistrarPedido)},
      {23, "/configuracoes", Autenticada(Configuracoes)},
      {24, "/empresa", Autenticada(DadosEmpresa)},
      {25, "/stop", [&application](TRequest& request, TResponse& response) { Parar(request, response, application); }},
      {26, "*", RotaDesconhecida},
  };
}

void RegistrarRotas(THTTPRouter& router, THTTPApplication& application) {
  for (TRota& rota : TabelaRotas(application)) {
    // Patterns match by prefix: an unserved row still takes its path, so that "/pedidos/pagar" never
    // reaches the order post of "/pedidos".
    router.AddRoute(rota.Padrao, rota.Handler ? std::move(rota.Handler) : THandler(RotaDesconhecida));
  }
}

}  // namespace mardo
