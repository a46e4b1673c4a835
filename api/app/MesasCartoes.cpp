#include "api/app/MesasCartoes.h"

#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/restaurant/PedidoCartaoMardo.h"
#include "api/web/ErrorAnswer.h"
#include "foundation/data/Connection.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace mardo {

namespace {

using zyl::TJsonValue;

// The columns of a table or card with its open order; an order awaiting checking shows status 7.
constexpr char kColunasMesa[] =
    "SELECT MRD.IDPEDIDOMARDO AS id_pedido_mardo, PED.IdPedido AS id_pedido_vexa, MRD.numero AS numero, "
    "MRD.disponivel AS disponivel, iif(PED.Situacao = 'A', 7, MRD.Status) AS status, "
    "COALESCE(MRD.OBSERVACAO, '') AS observacao, MRD.tipo AS tipo, PED.servicos AS servicos, "
    "PED.empresa AS empresa, PED.idregistro AS idregistro, PED.DESCONTO + PED.DESCONTOPARCEIRO AS totaldesconto, "
    "PED.COUVERTQTDE * PED.COUVERTVALOR AS totalcouvert";
constexpr char kDeMesaCartao[] =
    " FROM TMRDMESACARTAO MRD LEFT JOIN TMRDMOVIMENTACAO PED ON PED.IDMOVIMENTACAO = MRD.IDPEDIDOMARDO";
constexpr char kMesas[] = " WHERE MRD.NUMERO > 0 AND MRD.TIPO = 'M'";
constexpr char kUmaMesa[] = " AND MRD.NUMERO = :numero";
constexpr char kMesasDaPraca[] = " AND MRD.PRACA = :praca";
constexpr char kPorNumero[] = " ORDER BY MRD.NUMERO";

// Top-level items of an order (a pizza's flavours carry the pizza's id as origin). eh_pizza is read here
// for every item at once and leaves the object before it is answered.
constexpr char kItens[] =
    "SELECT item.Id AS id_item_pedido_mardo, item.IdProduto AS id_produto, item.Descricao AS descricao, "
    "item.Unitario AS valor_unitario, item.Quantidade AS quantidade, item.Quantidade * item.Unitario AS total, "
    "TRIM(COALESCE(item.Observacao, '')) AS observacao, TRIM(COALESCE(item.Sabores, '')) AS sabores, "
    "item.MeiaPorcao AS meia_porcao, COALESCE(item.TaxaDeServico, 0) AS taxa_servico, "
    "COALESCE((item.TaxaDeServico / 100) * (item.Quantidade * item.Unitario), 0) AS valor_servico, "
    "item.LocalConsumo AS local_consumo, item.EhPizza AS eh_pizza "
    "FROM TMrdProdutosConsumidos item JOIN TEstProduto prod USING (IdProduto) "
    "WHERE item.IdMovimentacao = :pedido AND item.Empresa = :empresa AND COALESCE(item.IdItemOrigem, 0) = 0 "
    "ORDER BY item.Id";

// The flavour items of every pizza of the order, by pizza and id.
constexpr char kSabores[] =
    "SELECT item.IdItemOrigem, item.IdProduto, item.Descricao, item.Quantidade, item.Unitario, "
    "COALESCE(sabor.IdSabor, 0) AS IdSabor "
    "FROM TMrdProdutosConsumidos pizza "
    "JOIN TMrdProdutosConsumidos item ON item.IdItemOrigem = pizza.Id "
    "LEFT JOIN TMRDPizzaSabor sabor ON sabor.IdProduto = item.IdProduto "
    "WHERE pizza.IdMovimentacao = :pedido AND pizza.Empresa = :empresa AND COALESCE(pizza.IdItemOrigem, 0) = 0 "
    "AND pizza.EhPizza = 'S' AND item.Id <> item.IdItemOrigem "
    "ORDER BY item.IdItemOrigem, item.Id";

// The complements of every top-level item of the order, by item and in the order they were written.
constexpr char kComplementos[] =
    "SELECT a.IdItem, a.Descricao, a.Quantidade, COALESCE(a.Valor, 0) AS Valor, "
    "(COALESCE(a.Valor, 0) * a.Quantidade) AS ValorTotal "
    "FROM TMrdProdutosConsumidos item JOIN TMrdAdicionalItem a ON a.IdItem = item.Id "
    "WHERE item.IdMovimentacao = :pedido AND item.Empresa = :empresa AND COALESCE(item.IdItemOrigem, 0) = 0 "
    "ORDER BY a.IdItem, a.RDB$DB_KEY";

constexpr char kPagamentos[] =
    "SELECT ref.IdPedido AS id_pedido_vexa, ref.idregistro AS idregistro_vexa, ref.empresa AS empresa_vexa, "
    "ref.QtdeParcela AS qtde_parcela, ref.TipoForma AS tipo_forma, ref.Tipo_Bandeira AS tipo_bandeira, "
    "ref.Numero_Autorizacao AS numero_autorizacao, ref.Empresa AS empresa, ref.Valor AS valor, ref.NSU AS nsu "
    "FROM TREGREGISTROFORMA ref WHERE ref.IdRegistro = :registro AND ref.Empresa = :empresa "
    "ORDER BY ref.IdRegistroForma";

constexpr char kColunaLocalizacao[] = ", COALESCE(MRD.LOCALIZACAO, '') AS localizacao";
// An available card that is not blocked (status 3).
constexpr char kCartaoDisponivel[] =
    " WHERE MRD.Status <> 3 AND MRD.Disponivel = 1 AND MRD.Tipo = 'C' AND MRD.Numero = :numero";

constexpr char kMesaEmUso[] = "Mesa aberta em outro terminal";
constexpr char kCartaoEmUso[] = "Cartao em uso";
constexpr char kCartaoNaoEncontrado[] = "Cartao nao foi encontrado";
constexpr std::string_view kPrefixoMesa = "Mesa ";

// The reads of one answer in one read-only transaction on the thread's pooled connection: each statement
// on its own would start and commit a read-write transaction, and every such commit is a write to disk.
class TLeitura {
public:
  TLeitura() { conexao_->StartTransaction(kDescricao); }
  ~TLeitura() {
    try {
      conexao_->Commit(kDescricao);
    } catch (...) {
      // Nothing was written in it; the engine ends it with the attachment at worst.
    }
  }
  TLeitura(const TLeitura&) = delete;
  TLeitura& operator=(const TLeitura&) = delete;

private:
  static constexpr zyl::TTransactionDesc kDescricao{0, zyl::TIsolationLevel::ReadCommitted, true};
  zyl::TPooledConnection conexao_;
};

// The rows of one order's statement, grouped by the id in their first column.
template <class Linha>
std::map<int64_t, std::vector<Linha>> PorItem(zyl::IQuery& query, Linha (*ler)(zyl::IQuery&)) {
  std::map<int64_t, std::vector<Linha>> linhas;
  for (; !query.Eof(); query.Next()) linhas[query.Fields().front().AsLargeInt()].push_back(ler(query));
  return linhas;
}

struct TSabor {
  std::string Descricao;
  zyl::Currency Quantidade;
  zyl::Currency Unitario;
  int64_t IdSabor;
};

TSabor LerSabor(zyl::IQuery& query) {
  return {zyl::Trim(query.FieldByName("Descricao").AsString()), query.FieldByName("Quantidade").AsCurrency(),
          query.FieldByName("Unitario").AsCurrency(), query.FieldByName("IdSabor").AsLargeInt()};
}

struct TComplemento {
  TJsonValue Descricao;
  TJsonValue Quantidade;
  TJsonValue ValorTotal;  // value times quantity, as an ordinary item lists it
  zyl::Currency Valor;    // the value alone, as a pizza lists it
};

TComplemento LerComplemento(zyl::IQuery& query) {
  return {FieldToJson(query.FieldByName("Descricao")), FieldToJson(query.FieldByName("Quantidade")),
          FieldToJson(query.FieldByName("ValorTotal")), query.FieldByName("Valor").AsCurrency()};
}

zyl::IQueryPtr AbrirDoPedido(const char* sql, const zyl::TValoresSql& valores) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, sql, valores);
  return query;
}

// The flavours of a pizza: the pizza's description and a blank leave the front of each flavour's
// description; the value is the flavour's share of one pizza.
TJsonValue SaboresDaPizza(const std::vector<TSabor>& sabores, const std::string& descricaoPizza,
                          zyl::Currency qtdePizza) {
  TJsonValue lista = TJsonValue::array();
  const std::string prefixo = zyl::UpperCase(zyl::Trim(descricaoPizza) + " ");
  for (const TSabor& sabor : sabores) {
    std::string descricao = sabor.Descricao;
    if (zyl::UpperCase(descricao).starts_with(prefixo)) descricao.erase(0, prefixo.size());
    TJsonValue objeto = TJsonValue::object();
    objeto["id_sabor"] = sabor.IdSabor;
    objeto["descricao"] = FracaoDoSabor(qtdePizza.ToDouble(), sabor.Quantidade.ToDouble()) + " " + descricao;
    // In money, four decimals: a product of doubles would show binary noise to the app.
    objeto["valor"] = qtdePizza == zyl::Currency() ? 0.0 : (sabor.Unitario * sabor.Quantidade / qtdePizza).ToDouble();
    lista.push_back(std::move(objeto));
  }
  return lista;
}

void CompletarPizza(TJsonValue& item, const std::vector<TSabor>& sabores, const std::vector<TComplemento>& adicionais) {
  const double quantidade = NumberField(item, "quantidade");
  const zyl::Currency qtde = zyl::Currency::FromDouble(quantidade);  // a NUMERIC(15,4) column: exact
  ReplaceField(item, "sabores", SaboresDaPizza(sabores, TextField(item, "descricao"), qtde));
  // A pizza's complements count once per whole pizza.
  const int64_t vezes = std::max<int64_t>(1, static_cast<int64_t>(std::nearbyint(quantidade)));
  TJsonValue complementos = TJsonValue::array();
  zyl::Currency soma;
  for (const TComplemento& adicional : adicionais) {
    TJsonValue objeto = TJsonValue::object();
    objeto["descricao"] = adicional.Descricao;
    objeto["quantidade"] = vezes;
    objeto["valor"] = adicional.Valor.ToDouble();
    complementos.push_back(std::move(objeto));
    soma += adicional.Valor;
  }
  item["complementos"] = std::move(complementos);
  const zyl::Currency unitario = zyl::Currency::FromDouble(NumberField(item, "valor_unitario")) - soma;
  ReplaceField(item, "valor_unitario", unitario.ToDouble());
  ReplaceField(item, "total", (unitario * qtde).ToDouble());
}

void CompletarItem(TJsonValue& item, const std::vector<TComplemento>& adicionais) {
  TJsonValue sabores = TJsonValue::array();
  FlavoursFromText(TextField(item, "sabores"), sabores);
  ReplaceField(item, "sabores", std::move(sabores));
  TJsonValue complementos = TJsonValue::array();
  for (const TComplemento& adicional : adicionais) {
    TJsonValue objeto = TJsonValue::object();
    objeto["descricao"] = adicional.Descricao;
    objeto["quantidade"] = adicional.Quantidade;
    objeto["valor"] = adicional.ValorTotal;
    complementos.push_back(std::move(objeto));
  }
  item["complementos"] = std::move(complementos);
}

// Adds the items and payments of the row's order; false after answering 500 when loading them failed.
bool CompletarPedido(TJsonValue& linha, TPedidoResponse& info, TResponse& response) {
  const int idEmpresa = Configuracao().idEmpresa();
  info.IdPedidoMardo = IntegerField(linha, "id_pedido_mardo");
  info.IdRegistro = IntegerField(linha, "idregistro");
  try {
    linha["itens"] = ItensDoPedido(info.IdPedidoMardo, idEmpresa);
  } catch (const std::exception& e) {
    // A partial list would read as the whole bill.
    zyl::RootLogger()->Info("Erro ao carregar itens do pedido " + std::to_string(info.IdPedidoMardo) + ": " + e.what());
    response.AnswerText(500, ErrorAnswerText(e));
    return false;
  }
  try {
    linha["pagamentos"] = PagamentosDoRegistro(info.IdRegistro, idEmpresa);
  } catch (const std::exception& e) {
    zyl::RootLogger()->Info("Erro ao carregar pagamentos do registro " + std::to_string(info.IdRegistro) + ": " +
                            e.what());
    response.AnswerText(500, ErrorAnswerText(e));
    return false;
  }
  NormalizeOrderPayload(linha);
  return true;
}

// Locks the key for the attendant's station unless locking is off; false after answering 423 with the text
// when another station holds it. Other failures pass on.
bool Bloquear(const std::string& tipo, int numero, const TJsonValue& atendente, TPedidoResponse& info,
              TResponse& response, const char* emUso) {
  const TMardoConfig& config = Configuracao();
  if (!config.bloqueiaPedido()) return true;
  info.PrefixoEmpresa = PrefixoEmpresa(config.idEmpresa());
  info.Chave = ChaveBloqueio(config.idEmpresa(), tipo, std::to_string(numero));
  if (BloquearParaEstacao(info.Chave, EstacaoDoAtendente(atendente))) return true;
  response.AnswerText(423, emUso);
  return false;
}

// Whether a stored place can equal the text: the column holds Windows-1252 text of its length.
bool PracaPossivel(const std::string& praca) {
  if (!FitsWindows1252(praca)) return false;
  zyl::TPooledConnection conexao;
  return zyl::CortadoParaColuna(*conexao, "TMRDMESACARTAO", "PRACA", praca) == praca;
}

TJsonValue LerMesas(int numero, const std::string& praca) {
  TJsonValue linhas = TJsonValue::array();
  std::string sql = std::string(kColunasMesa) + kDeMesaCartao + kMesas;
  zyl::TValoresSql valores;
  if (numero > 0) {
    sql += kUmaMesa;
    valores.emplace_back("numero", zyl::Variant(numero));
  } else if (zyl::IsNotBlank(praca)) {
    if (!PracaPossivel(praca)) return linhas;
    sql += kMesasDaPraca;
    valores.emplace_back("praca", zyl::Variant(praca));
  }
  zyl::IQueryPtr query = AbrirDoPedido((sql + kPorNumero).c_str(), valores);
  RowsToArray(*query, linhas);
  return linhas;
}

// The card a number text stands for: its card range, and under parameter 533 its check digit, decoded.
std::optional<int32_t> CartaoDoTexto(const std::string& numeroTexto) {
  int64_t numero = 0;
  if (!zyl::TryStrToInt64(zyl::Trim(numeroTexto), numero) || !TPedidoCartaoMardo::NumeroValido(numero))
    return std::nullopt;
  return TPedidoCartaoMardo::CartaoDoNumero(numero);
}

}  // namespace

int32_t NumeroDaMesa(const std::string& localizacao) {
  const std::string texto = zyl::Trim(localizacao);
  if (texto.size() <= kPrefixoMesa.size() || !texto.starts_with(kPrefixoMesa)) return 0;
  return zyl::StrToIntDef(zyl::Trim(texto.substr(kPrefixoMesa.size())), 0);
}

std::string FracaoDoSabor(double qtdePizza, double qtdeSabor) {
  if (qtdePizza == 0) return "1";
  // Four-decimal shares put each multiple up to n x 0.00005 off; the rest absorbs binary noise.
  constexpr double kPrecisao = 0.0001;
  constexpr double kRuido = 1e-9;
  for (int n = 1; n <= 10; ++n) {
    const double c = n * qtdeSabor / qtdePizza;
    const double k = std::round(c);
    if (std::fabs(c - k) <= n * kPrecisao + kRuido) {
      const std::string inteiro = std::to_string(static_cast<int64_t>(k));
      return n == 1 ? inteiro : inteiro + "/" + std::to_string(n);
    }
  }
  return "1";
}

TJsonValue ItensDoPedido(int64_t idPedido, int idEmpresa) {
  TJsonValue itens = TJsonValue::array();
  if (idPedido <= 0) return itens;
  const zyl::TValoresSql valores{{"pedido", zyl::Variant(static_cast<long long>(idPedido))},
                                 {"empresa", zyl::Variant(idEmpresa)}};
  zyl::IQueryPtr query = AbrirDoPedido(kItens, valores);
  RowsToArray(*query, itens);
  if (itens.empty()) return itens;
  // Flavours and complements of every item in one statement each, however many items there are.
  query = AbrirDoPedido(kSabores, valores);
  const auto sabores = PorItem(*query, &LerSabor);
  query = AbrirDoPedido(kComplementos, valores);
  const auto complementos = PorItem(*query, &LerComplemento);
  const std::vector<TSabor> nenhumSabor;
  const std::vector<TComplemento> nenhumComplemento;
  const auto doItem = [](const auto& mapa, int64_t id, const auto& nenhum) -> const auto& {
    const auto it = mapa.find(id);
    return it == mapa.end() ? nenhum : it->second;
  };
  for (TJsonValue& item : itens) {
    const int64_t id = IntegerField(item, "id_item_pedido_mardo");
    const bool pizza = zyl::Trim(TextField(item, "eh_pizza")) == "S";
    item.erase("eh_pizza");
    if (pizza)
      CompletarPizza(item, doItem(sabores, id, nenhumSabor), doItem(complementos, id, nenhumComplemento));
    else
      CompletarItem(item, doItem(complementos, id, nenhumComplemento));
  }
  return itens;
}

TJsonValue PagamentosDoRegistro(int64_t idRegistro, int idEmpresa) {
  TJsonValue pagamentos = TJsonValue::array();
  if (idRegistro <= 0) return pagamentos;
  zyl::IQueryPtr query = AbrirDoPedido(kPagamentos, {{"registro", zyl::Variant(static_cast<long long>(idRegistro))},
                                                     {"empresa", zyl::Variant(idEmpresa)}});
  RowsToArray(*query, pagamentos);
  return pagamentos;
}

void EscreverResposta(int numero, const TJsonValue& linhas, TResponse& response) {
  if (numero < 1)
    WriteJson(response, linhas);
  else if (linhas.empty())
    WriteJson(response, TJsonValue::object());
  else
    WriteJson(response, linhas.front());
}

void ResponderMesas(TResponse& response, const std::string& numeroTexto, const std::string& praca,
                    const TJsonValue& atendente) {
  const int numero = zyl::StrToIntDef(numeroTexto, 0);
  TPedidoResponse info;
  if (numero > 0 && !Bloquear("M", numero, atendente, info, response, kMesaEmUso)) return;
  const TLeitura leitura;
  TJsonValue linhas = LerMesas(numero, praca);
  if (numero > 0) {
    if (linhas.empty()) {
      TJsonValue vazia = TJsonValue::object();
      vazia["id_pedido_mardo"] = "";
      vazia["numero"] = numero;
      vazia["itens"] = TJsonValue::array();
      vazia["pagamentos"] = TJsonValue::array();
      linhas.push_back(std::move(vazia));
    } else if (!CompletarPedido(linhas.front(), info, response)) {
      return;
    }
  }
  EscreverResposta(numero, linhas, response);
}

void ResponderCartao(TResponse& response, const std::string& numeroTexto, const TJsonValue& atendente) {
  const std::optional<int32_t> cartao = CartaoDoTexto(numeroTexto);
  TJsonValue linhas = TJsonValue::array();
  if (cartao) {
    const std::string sql =
        std::string(kColunasMesa) + kColunaLocalizacao + kDeMesaCartao + kCartaoDisponivel + kPorNumero;
    const TLeitura leitura;
    zyl::IQueryPtr query = AbrirDoPedido(sql.c_str(), {{"numero", zyl::Variant(*cartao)}});
    RowsToArray(*query, linhas);
  }
  if (linhas.empty()) {
    response.AnswerText(404, kCartaoNaoEncontrado);
    return;
  }
  TPedidoResponse info;
  if (!Bloquear("C", *cartao, atendente, info, response, kCartaoEmUso)) return;
  TJsonValue& linha = linhas.front();
  linha["numero_mesa"] = NumeroDaMesa(TextField(linha, "localizacao"));
  const TLeitura leitura;
  if (!CompletarPedido(linha, info, response)) return;
  EscreverResposta(1, linhas, response);
}

}  // namespace mardo
