/*
 * Turns a mobile post of a table, card or ticket order into saved order rows, and serves the
 * discount update and the cancel of such an order. RegistrarPedido checks the post's size, opens
 * one transaction and calls Registrar. Compor locks the table or card row, settles which order the
 * post belongs to and wraps each item in a TPedidoMardoItemAdapter; ValidarItens refuses the post
 * if any new item failed; then the header is saved, the table bound, the new items saved and
 * queued for the kitchen, the totals recalculated and checked, and the transaction committed.
 * Failures roll back any open transaction and are answered 409 for conflicts and lost races, 400
 * for over-long texts or oversized posts, and 500 otherwise. The composer keeps the request's
 * order, adapters, products and location in its fields between these steps, so the steps must run
 * in this order.
 */
#include "api/app/PedidoMardoComposer.h"

#include "api/app/MardoDatabase.h"
#include "api/app/TextoLog.h"
#include "api/restaurant/CategoriaPizza.h"
#include "api/restaurant/Pizza.h"
#include "api/web/ErrorAnswer.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "platform/fb/Client.h"

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mardo {

namespace {

// Locks the row of the table or card for the transaction: a second terminal waits here.
constexpr char kTravarMesa[] =
    "UPDATE TMrdMesaCartao SET IdPedidoMardo = IdPedidoMardo WHERE Numero = :Numero AND Tipo = :Tipo";
// Only an order of the session's company in situation C or F counts as the table's open order; an
// invoiced or foreign order gives no row, and the table reads as free.
constexpr char kPedidoDaMesa[] =
    "SELECT MRD.IdPedidoMardo FROM TMrdMesaCartao MRD JOIN TMrdMovimentacao PED ON PED.IdMovimentacao = "
    "MRD.IdPedidoMardo WHERE MRD.Numero = :Numero AND MRD.Tipo = :Tipo AND PED.Situacao IN ('C', 'F') "
    "AND PED.Empresa = :Empresa";
// Read to confirm that an id sent by the app has the same number and type and is still open.
constexpr char kPedidoInformado[] =
    "SELECT Numero, Tipo, Situacao FROM TMrdMovimentacao WHERE IdMovimentacao = :IdMovimentacao "
    "AND Empresa = :Empresa";
// Also takes a row whose order is gone or invoiced: the desktop programs close orders without freeing
// their table. An order paid awaiting checking, reserved or blocked keeps it.
constexpr char kVincularMesa[] =
    "UPDATE TMrdMesaCartao MRD SET IdPedidoMardo = :IdPedido, Localizacao = :Localizacao "
    "WHERE MRD.Numero = :Numero AND MRD.Tipo = :Tipo AND (MRD.IdPedidoMardo IS NULL OR MRD.IdPedidoMardo = "
    ":IdPedido OR NOT EXISTS (SELECT 1 FROM TMrdMovimentacao PED WHERE PED.IdMovimentacao = MRD.IdPedidoMardo "
    "AND PED.Situacao IS DISTINCT FROM 'E'))";
// Frees every table or card row pointing at the order, not only the one of the request.
constexpr char kDesvincularMesa[] = "UPDATE TMrdMesaCartao SET IdPedidoMardo = NULL WHERE IdPedidoMardo = :IdPedido";
// The cancel's first lock: the rows of the tables or cards bound to the order, the row a post locks first.
constexpr char kTravarMesaDoPedido[] =
    "UPDATE TMrdMesaCartao SET IdPedidoMardo = IdPedidoMardo WHERE IdPedidoMardo = :IdPedido";

// Messages sent back with 409 when another terminal changed the table or the order.
constexpr char kMesaAlterada[] = "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda.";
constexpr char kPedidoDesvinculado[] = "Pedido não está mais vinculado à mesa/cartão. Recarregue a comanda.";
constexpr char kPedidoNaoEncontrado[] = "Pedido informado pelo mobile não foi encontrado.";
constexpr char kPedidoDeOutraMesa[] = "Pedido informado não pertence à mesa/cartão selecionado.";
constexpr char kPedidoFechado[] = "Pedido informado não está aberto para lançamento.";
// Sent with 400 by ValidarItens, asking the app to refresh its products.
constexpr char kItensInvalidos[] = "Pedido possui itens invalidos. Atualize os produtos e envie novamente.";
constexpr char kSemItensValidos[] = "Pedido sem itens validos. Atualize os produtos e envie novamente.";
constexpr char kPedidoMardoNaoEncontrado[] = "Pedido Mardo nao encontrado.";

// Filled with the number exactly as the request wrote it, through TextoDoNumero.
constexpr char kNumeroForaDoLimite[] = "Número da Mesa/Cartão fora do limite: %s";
constexpr char kQuantidadeForaDoLimite[] = "Quantidade do item fora do limite (maximo 1.000.000).";
constexpr char kValorForaDoLimite[] = "Valor unitario do item fora do limite (maximo 1.000.000,00).";
constexpr char kComplementoNegativo[] = "Valor do complemento nao pode ser negativo.";
constexpr char kComplementoForaDoLimite[] =
    "Complemento do item fora do limite (valor maximo 1.000.000,00, quantidade maxima 1.000.000).";
constexpr char kTotalItemForaDoLimite[] = "Total do item fora do limite (maximo 1.000.000,00).";
constexpr char kServicoForaDoLimite[] = "Servico do item fora do limite (maximo 1.000.000,00).";
constexpr char kTotalPedidoForaDoLimite[] = "Total do pedido fora do limite (maximo 10.000.000,00).";
// Filled with the constant limits by ConferirTamanhoDaPostagem.
constexpr char kItensDemais[] = "Pedido com mais de %d itens.";
constexpr char kComplementosDemais[] = "Item com mais de %d complementos.";
constexpr char kSaboresDemais[] = "Item com mais de %d sabores.";

// What an order may hold so that its NUMERIC(15,4) columns keep it and the table answer reads it back: that
// answer multiplies quantity by price at 8 decimals, and the product by the service percentage at 12,
// within 64 bits (an item of R$ 92 million, or a service of R$ 9.2 million, overflows there).
constexpr double kQuantidadeMaxima = 1000000;
// Limit for the unit price and for each item's total; the whole order gets the larger
// kTotalMaximoPedido.
constexpr double kValorMaximo = 1000000;
constexpr double kTotalMaximoPedido = 10000000;

// Situations compared by AtualizarDesconto and Cancelar: above closing refuses a discount, and
// exactly invoiced refuses a cancel.
constexpr uint8_t kSituacaoFechando = 3;
constexpr uint8_t kSituacaoFaturado = 4;
// Attendant id used when the attendant object carries none.
constexpr int32_t kAtendentePadrao = 1;

// Texts of the log lines; each goes to the log after "PedidoMardo: ".
void Logar(const std::string& texto) {
  zyl::RootLogger()->Info("PedidoMardo: " + texto);
}

// A key as an id or count: its default when it does not fit the database's integers.
int32_t Inteiro(const TJsonValue& objeto, std::string_view nome, int32_t padrao = 0) {
  // The default also stands in for a missing key: id_produto 3000000000 reads as 0, and the
  // adapter then reports it as not informed.
  const int64_t valor = IntegerField(objeto, nome, padrao);
  return valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max()
             ? padrao
             : static_cast<int32_t>(valor);
}

// Returns the query with its SQL set; each caller binds its parameters by name.
zyl::IQueryPtr Consulta(const char* sql) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  return query;
}

// The engine's answer to a terminal that lost the race for the same row: a conflict with the winner's
// committed update, or a wait that timed out.
bool PerdeuCorrida(const std::exception& erro) {
  // Deadlock exceptions of the data layer are recognised by type, and other client errors by their
  // status codes; anything else is an ordinary failure.
  if (dynamic_cast<const zyl::EFirebirdDeadlock*>(&erro)) return true;
  const auto* fbErro = dynamic_cast<const fb::Error*>(&erro);
  return fbErro && (fbErro->HasCode(isc_lock_timeout) || fbErro->HasCode(isc_lock_conflict) ||
                    fbErro->HasCode(isc_update_conflict) || fbErro->HasCode(isc_deadlock));
}

// A value of an item beyond `limite` (also NaN): EValorForaDoLimite with the message.
void ConferirLimite(double valor, double limite, const char* mensagem) {
  // Written as a negated test so that NaN fails too; the absolute value means -2000000 is refused
  // like 2000000.
  if (!(std::fabs(valor) <= limite)) throw EValorForaDoLimite(mensagem);
}

// A text of a new item longer than the column that keeps it ends the request.
void ConferirTexto(const std::string& texto, const char* tabela, const char* coluna, const char* campo) {
  if (!FitsColumnText(tabela, coluna, texto)) throw ETextoForaDoLimite(TooLongMessage(campo));
}

void ConferirTextosDoItem(const TJsonValue& elemento) {
  // The flavour text is checked as one joined string, and each complement's description
  // separately.
  ConferirTexto(TextField(elemento, "descricao"), "TMrdProdutosConsumidos", "Descricao", "descricao");
  ConferirTexto(TextField(elemento, "observacao"), "TMrdProdutosConsumidos", "Observacao", "observacao");
  ConferirTexto(FlavoursAsText(elemento), "TMrdProdutosConsumidos", "Sabores", "sabores");
  if (const TJsonValue* complementos = FindField(elemento, "complementos"); complementos && complementos->is_array())
    for (const TJsonValue& complemento : *complementos)
      ConferirTexto(TextField(complemento, "descricao"), "TMrdAdicionalItem", "Descricao", "descricao do complemento");
}

// The elements of a list of the body; 0 when it is missing or no list.
std::size_t TamanhoDaLista(const TJsonValue& objeto, std::string_view nome) {
  // Used for the size limits, so a key of the wrong type adds nothing to the counts.
  const TJsonValue* lista = FindField(objeto, nome);
  return lista && lista->is_array() ? lista->size() : 0;
}

// The text of a number for a message, as the request wrote it.
std::string TextoDoNumero(const TJsonValue& valor) {
  // A string such as "12a" is shown as written; a number is shown as JSON prints it.
  return valor.is_string() ? valor.get<std::string>() : valor.dump();
}

std::string SimNao(bool valor) {
  return valor ? "S" : "N";
}

// The flavour names of the element as the item keeps them.
std::vector<std::string> NomesDosSabores(const TJsonValue& elemento) {
  std::vector<std::string> nomes;
  // Blank pieces are dropped: "Calabresa, ,Atum" gives two names.
  for (const std::string& nome : zyl::Split(FlavoursAsText(elemento), ',')) {
    std::string limpo = zyl::Trim(nome);
    if (!limpo.empty()) nomes.push_back(std::move(limpo));
  }
  return nomes;
}

// One kitchen queue row per item of one order, in the items' order, for up to kMarcasDaLista items a run:
// the post's queue rows cost one statement, prepared once per connection. Marks of no item stay NULL.
const std::string& SqlFilaImpressao() {
  // Built once, on first use. With kMarcasDaLista marks the block takes two fixed parameters plus
  // one per mark, and each mark inserts a row only when it is not NULL.
  static const std::string sql = [] {
    std::string parametros = "IdPedido INTEGER = ?, TipoPedido CHAR(1) = ?";
    std::string corpo;
    for (size_t i = 1; i <= zyl::kMarcasDaLista; ++i) {
      const std::string item = "IdItem" + std::to_string(i);
      parametros += ", " + item + " INTEGER = ?";
      corpo += " IF (" + item + " IS NOT NULL) THEN INSERT INTO TMrdFilaImpressao (Fila, IdPedido, IdItem, " +
               "TipoPedido) VALUES (0, :IdPedido, :" + item + ", :TipoPedido);";
    }
    return "EXECUTE BLOCK (" + parametros + ") AS BEGIN" + corpo + " END";
  }();
  return sql;
}

void EnfileirarParaACozinha(int32_t idPedido, const std::vector<int32_t>& itens, const std::string& tipo) {
  zyl::TPooledConnection conexao;
  // Items go in runs of kMarcasDaLista: with a run size of 10 and 23 items there are three
  // statements, the last with 3 ids and 7 NULLs. With no items no statement runs.
  for (size_t inicio = 0; inicio < itens.size(); inicio += zyl::kMarcasDaLista) {
    std::vector<fb::Value> valores;
    valores.reserve(2 + zyl::kMarcasDaLista);
    valores.emplace_back(int64_t{idPedido});
    valores.emplace_back(tipo);
    for (size_t i = inicio; i < inicio + zyl::kMarcasDaLista; ++i) {
      if (i < itens.size())
        valores.emplace_back(int64_t{itens[i]});
      else
        valores.emplace_back(std::monostate{});
    }
    conexao->ExecuteDirect(SqlFilaImpressao(), valores);
  }
}

}  // namespace

// ---- the item adapter --------------------------------------------------------------------------------

TPedidoMardoItemAdapter::TPedidoMardoItemAdapter(const TJsonValue& elemento, TProdutosDosItens& produtos)
    : elemento_(elemento),
      novo_(BooleanField(elemento, "novo", false)),
      localConsumo_(TextField(elemento, "local_consumo")) {
  // An item without a product id is kept as invalid with a message instead of ending the request,
  // so ValidarItens can log every bad item.
  if (Inteiro(elemento_, "id_produto") <= 0) {
    erro_ = "id_produto nao informado";
    return;
  }
  // Texts are checked only on new items and, unlike other item errors, they throw at once.
  if (novo_) ConferirTextosDoItem(elemento_);
  const TJsonValue* pizza = FindField(elemento_, "pizza");
  if (pizza && pizza->is_object()) {
    // A pizza the menu cannot build ends the request.
    item_ = CriarPizza(*pizza, produtos);
    return;
  }
  // Other item failures, from the product lookup to the limit checks, are stored; the out-of-limit
  // kind is flagged so ValidarItens can send its own message.
  try {
    item_ = CriarItem(produtos);
  } catch (const EValorForaDoLimite& e) {
    erro_ = e.what();
    foraDoLimite_ = true;
  } catch (const std::exception& e) {
    erro_ = e.what();
  }
}

TPedidoMardoItemAdapter::~TPedidoMardoItemAdapter() = default;

std::unique_ptr<TItemPedidoMardo> TPedidoMardoItemAdapter::CriarItem(TProdutosDosItens& produtos) const {
  std::unique_ptr<TItemPedidoMardo> item = TItemPedidoMardo::Criar(produtos.Obter(Inteiro(elemento_, "id_produto")));
  // Without a description of its own the item keeps the product's: the kitchen must read what it is.
  const std::string descricao = TextField(elemento_, "descricao");
  if (!zyl::IsBlank(descricao)) item->Descricao = descricao;
  item->Observacao = TextField(elemento_, "observacao");
  const double quantidade = NumberField(elemento_, "quantidade");
  ConferirLimite(quantidade, kQuantidadeMaxima, kQuantidadeForaDoLimite);
  item->SetQuantidade(quantidade);
  const double unitario = NumberField(elemento_, "valor_unitario");
  ConferirLimite(unitario, kValorMaximo, kValorForaDoLimite);
  item->SetUnitario(zyl::Currency::FromDouble(unitario));
  item->TaxaServico = NumberField(elemento_, "taxa_servico");
  // Only the exact text S, after trimming, marks a half portion; a missing key reads as N.
  item->MeiaPorcao = zyl::Trim(TextField(elemento_, "meiaporcao", "N")) == "S";
  std::vector<std::string> sabores = NomesDosSabores(elemento_);
  // An empty flavour list leaves the item's Sabores untouched.
  if (!sabores.empty()) item->Sabores = std::move(sabores);
  if (const TJsonValue* complementos = FindField(elemento_, "complementos"); complementos && complementos->is_array()) {
    for (const TJsonValue& complemento : *complementos) {
      // Rounded to whole complements; none or fewer counts as one.
      const double vezes = std::nearbyint(NumberField(complemento, "quantidade", 1));
      // quantidade 2.6 rounds to 3; 0.4 rounds to 0 and is stored as 1; a rounded -5 passes the
      // limit and is also stored as 1.
      ConferirLimite(vezes, kQuantidadeMaxima, kComplementoForaDoLimite);
      // A complement below zero would lower the item past the discount rules.
      const double valor = NumberField(complemento, "valor");
      if (valor < 0) throw zyl::ZylException(kComplementoNegativo);
      ConferirLimite(valor, kValorMaximo, kComplementoForaDoLimite);
      item->Complementos().Adicionar(TComplementoItem::Criar(TextField(complemento, "descricao"),
                                                             zyl::Currency::FromDouble(valor),
                                                             vezes <= 0 ? 1 : static_cast<int32_t>(vezes)));
    }
  }
  // The total is checked after the complements are added, so a cheap item with costly complements
  // can still exceed kValorMaximo.
  ConferirLimite(item->Total().ToDouble(), kValorMaximo, kTotalItemForaDoLimite);
  return item;
}

std::unique_ptr<TPizza> TPedidoMardoItemAdapter::CriarPizza(const TJsonValue& dados,
                                                            TProdutosDosItens& produtos) const {
  // Unlike CriarItem, every failure here throws out of the constructor and ends the request.
  const TProdutoDoItem* produto = produtos.Buscar(Inteiro(elemento_, "id_produto"));
  if (!produto) throw zyl::ZylException("Produto do tamanho da pizza nao encontrado.");
  const std::unique_ptr<TCategoriaPizza> categoria = TCategoriaPizza::BuscarPorId(produto->IdSubGrupo);
  if (!categoria) throw zyl::ZylException("Categoria de pizza do produto nao encontrada.");
  std::unique_ptr<TPizza> pizza = TPizza::Criar(*produto);
  // Dough and crust are optional, and an id of 0 or less skips them, but an id outside the pizza's
  // category is refused.
  if (const int32_t idMassa = Inteiro(dados, "id_massa"); idMassa > 0) {
    const TMassaPizza* massa = categoria->Massas().PorId(idMassa);
    if (!massa) throw zyl::ZylException(zyl::Format("Massa de pizza %d nao encontrada na categoria.", idMassa));
    pizza->SetMassa(*massa);
  }
  if (const int32_t idBorda = Inteiro(dados, "id_borda"); idBorda > 0) {
    const TBordaPizza* borda = categoria->Bordas().PorId(idBorda);
    if (!borda) throw zyl::ZylException(zyl::Format("Borda de pizza %d nao encontrada na categoria.", idBorda));
    pizza->SetBorda(*borda);
  }
  const TJsonValue* sabores = FindField(dados, "sabores");
  if (!sabores || !sabores->is_array() || sabores->empty())
    throw zyl::ZylException("A pizza deve possuir ao menos um sabor.");
  // Flavours are looked up one by one; the first unknown id ends the request.
  for (const TJsonValue& elemento : *sabores) {
    const int32_t idSabor = Inteiro(elemento, "id_sabor");
    std::unique_ptr<TSaborPizza> sabor = TSaborPizza::BuscarPorId(idSabor);
    if (!sabor) throw zyl::ZylException(zyl::Format("Sabor de pizza %d nao encontrado.", idSabor));
    pizza->AdicionarSabor(std::move(sabor));
  }
  pizza->Observacao = TextField(elemento_, "observacao");
  const double quantidade = NumberField(elemento_, "quantidade");
  ConferirLimite(quantidade, kQuantidadeMaxima, kQuantidadeForaDoLimite);
  pizza->SetQuantidade(quantidade);
  pizza->TaxaServico = NumberField(elemento_, "taxa_servico");
  pizza->MeiaPorcao = zyl::Trim(TextField(elemento_, "meiaporcao", "N")) == "S";
  // The limit is checked after the flavours are added.
  ConferirLimite(pizza->Total().ToDouble(), kValorMaximo, kTotalItemForaDoLimite);
  return pizza;
}

// Reads straight from the element, so it also works for an invalid item.
std::string TPedidoMardoItemAdapter::Resumo() const {
  return zyl::Format("id_produto=%d novo=%s quantidade=%.4f valor_unitario=%.4f descricao=\"%s\"",
                     Inteiro(elemento_, "id_produto"), SimNao(novo_), NumberField(elemento_, "quantidade"),
                     NumberField(elemento_, "valor_unitario"),
                     LimparTextoLog(TextField(elemento_, "descricao"), kLimiteDescricaoLog));
}

// ---- the composer ------------------------------------------------------------------------------------

TPedidoMardoComposer::TPedidoMardoComposer() = default;
TPedidoMardoComposer::~TPedidoMardoComposer() = default;

void TPedidoMardoComposer::LerCabecalho(const TJsonValue& corpo) {
  // Clears numeroForaDoLimite_ before reading, so the second call made by Compor after
  // RegistrarPedido's call leaves the same state.
  IdPedidoVexa = Inteiro(corpo, "id_pedido_vexa");
  IdPedidoMardo = Inteiro(corpo, "id_pedido_mardo");
  Numero = Inteiro(corpo, "numero");
  // Read as 0 it would be refused as a missing number, or take another table's order.
  numeroForaDoLimite_.clear();
  // A JSON numero of 50000000000 reads as 0 through Inteiro, but its truncation here exceeds the
  // int32 range, so the text is kept and Compor refuses the post.
  if (const TJsonValue* numero = FindField(corpo, "numero"); numero && (numero->is_number() || numero->is_string())) {
    const double valor = std::trunc(NumberField(corpo, "numero"));
    if (!(valor >= std::numeric_limits<int32_t>::min() && valor <= std::numeric_limits<int32_t>::max()))
      numeroForaDoLimite_ = TextoDoNumero(*numero);
  }
  IdAtendente = Inteiro(corpo, "id_atendente");
  QtdeOcupantes = Inteiro(corpo, "qtde_ocupantes");
  TotalBruto = NumberField(corpo, "total_bruto");
  TotalLiquido = NumberField(corpo, "total_liquido");
  TotalDesconto = NumberField(corpo, "total_desconto");
  const std::string tipo = TextField(corpo, "tipo");
  // A blank type means 1, which TemMesaOuCartao counts as a table or card.
  Tipo = zyl::Trim(tipo).empty() ? 1 : TipoDaLetra(tipo);
}

// Runs before the transaction: a missing or non-list items key passes, and the first limit crossed
// ends the post with EPostagemGrandeDemais.
void TPedidoMardoComposer::ConferirTamanhoDaPostagem(const TJsonValue& corpo) {
  const TJsonValue* itens = FindField(corpo, "itens");
  if (!itens || !itens->is_array()) return;
  if (itens->size() > kMaximoItensPorPostagem)
    throw EPostagemGrandeDemais(zyl::Format(kItensDemais, static_cast<int>(kMaximoItensPorPostagem)));
  for (const TJsonValue& elemento : *itens) {
    if (TamanhoDaLista(elemento, "complementos") > kMaximoComplementosPorItem)
      throw EPostagemGrandeDemais(zyl::Format(kComplementosDemais, static_cast<int>(kMaximoComplementosPorItem)));
    const TJsonValue* pizza = FindField(elemento, "pizza");
    // Flavour counts are limited both directly on the item and inside its pizza object.
    if (TamanhoDaLista(elemento, "sabores") > kMaximoSaboresPorItem ||
        (pizza && TamanhoDaLista(*pizza, "sabores") > kMaximoSaboresPorItem))
      throw EPostagemGrandeDemais(zyl::Format(kSaboresDemais, static_cast<int>(kMaximoSaboresPorItem)));
  }
}

bool TPedidoMardoComposer::TemMesaOuCartao() const {
  return Tipo == 1 || Tipo == 2;
}

// The self-assignment holds the row's lock until the transaction ends; a number with no row
// updates nothing and reads 0, the same as a free table.
int32_t TPedidoMardoComposer::TravarMesaOuCartao() {
  zyl::IQueryPtr trava = Consulta(kTravarMesa);
  trava->ParamByName("Numero").SetAsInteger(Numero);
  trava->ParamByName("Tipo").SetAsString(LetraTipo(Tipo));
  trava->ExecSQL();  // a lost race passes on to RegistrarPedido, which answers 409
  zyl::IQueryPtr aberto = Consulta(kPedidoDaMesa);
  aberto->ParamByName("Numero").SetAsInteger(Numero);
  aberto->ParamByName("Tipo").SetAsString(LetraTipo(Tipo));
  aberto->ParamByName("Empresa").SetAsInteger(zyl::IdEmpresaSessao());
  aberto->Open();
  return aberto->Eof() ? 0 : aberto->FieldByName("IdPedidoMardo").AsInteger();
}

// Three refusals in turn: no such order of the company, an order of another number or type, and an
// order not in C or F.
void TPedidoMardoComposer::ConferirPedidoInformado() {
  zyl::IQueryPtr query = Consulta(kPedidoInformado);
  query->ParamByName("IdMovimentacao").SetAsInteger(IdPedidoMardo);
  query->ParamByName("Empresa").SetAsInteger(zyl::IdEmpresaSessao());
  query->Open();
  if (query->Eof()) throw EConflitoPedidoMobile(kPedidoNaoEncontrado);
  const std::string tipo = zyl::Trim(query->FieldByName("Tipo").AsString());
  if (query->FieldByName("Numero").AsInteger() != Numero || TipoDaLetra(tipo) != Tipo)
    throw EConflitoPedidoMobile(kPedidoDeOutraMesa);
  const std::string situacao = zyl::Trim(query->FieldByName("Situacao").AsString());
  if (situacao.empty() || (situacao[0] != 'C' && situacao[0] != 'F')) throw EConflitoPedidoMobile(kPedidoFechado);
}

void TPedidoMardoComposer::Compor(const TJsonValue& corpo, IMardoTransaction& transacao) {
  // The lock taken below lasts only as long as the caller's transaction, so that transaction must
  // already be active.
  if (!transacao.Active()) throw EDatabaseNotInitialized("Transassão não está ativa.");
  LerCabecalho(corpo);
  if (!numeroForaDoLimite_.empty()) throw zyl::ZylException(zyl::Format(kNumeroForaDoLimite, numeroForaDoLimite_));
  if (TemMesaOuCartao()) {
    const int32_t vinculado = TravarMesaOuCartao();
    // With table 5 bound to order 12, a post with id 12 is checked and continues, id 10 gets
    // kPedidoDesvinculado, and id 0 takes 12, or a new order when the table has none.
    if (IdPedidoMardo > 0) {
      if (IdPedidoMardo != vinculado) throw EConflitoPedidoMobile(kPedidoDesvinculado);
      ConferirPedidoInformado();
    } else {
      IdPedidoMardo = vinculado;
    }
  } else if (IdPedidoMardo > 0) {
    // A ticket is checked like a table: an id of another order must not take this one's items.
    ConferirPedidoInformado();
  }

  // Registrar saves the new order after validation.
  if (IdPedidoMardo == 0) {
    pedido_ = TPedidoMardo::Criar(Numero, IdAtendente);
  } else {
    pedido_ = TPedidoMardo::BuscarPorId(IdPedidoMardo);
    if (pedido_->IdMovimentacao == 0) throw EConflitoPedidoMobile(kPedidoNaoEncontrado);
  }
  // The post's occupants and type overwrite the loaded order's.
  pedido_->PessoasQtde = QtdeOcupantes;
  pedido_->Tipo = Tipo;

  adaptadores_.clear();
  if (const TJsonValue* itens = FindField(corpo, "itens"); itens && itens->is_array()) {
    // Read in this transaction for this request only: a product changed since the last post is seen.
    produtos_ = TProdutosDosItens();
    std::vector<int32_t> ids;
    for (const TJsonValue& elemento : *itens) ids.push_back(Inteiro(elemento, "id_produto"));
    produtos_.Ler(ids);
    for (const TJsonValue& elemento : *itens)
      adaptadores_.push_back(std::make_unique<TPedidoMardoItemAdapter>(elemento, produtos_));
  }
  localizacao_.clear();
  // Only type C gets a location, taken from the last item's local_consumo; other types bind with
  // an empty location.
  if (!adaptadores_.empty() && LetraTipo(Tipo) == "C") {
    localizacao_ = "Mesa " + adaptadores_.back()->LocalConsumo();
    ConferirTexto(localizacao_, "TMrdMesaCartao", "Localizacao", "local_consumo");
  }
}

// Only new items count. Any new item without a built item rejects the whole post, and the first
// out-of-limit one gives its own message. A post with no new items passes only when the order
// already has items, as with a resend to a running table.
void TPedidoMardoComposer::ValidarItens() {
  int novos = 0;
  int invalidos = 0;
  for (size_t indice = 0; indice < adaptadores_.size(); ++indice) {
    const TPedidoMardoItemAdapter& adaptador = *adaptadores_[indice];
    if (!adaptador.Novo()) continue;
    ++novos;
    if (adaptador.Item()) continue;
    ++invalidos;
    Logar(zyl::Format("/pedidos item invalido antes do cabecalho id_pedido_mardo=%d indice=%d erro=\"%s\" %s",
                      IdPedidoMardo, static_cast<int>(indice), LimparTextoLog(adaptador.Erro(), kLimiteMensagemLog),
                      adaptador.Resumo()));
  }
  const int recebidos = static_cast<int>(adaptadores_.size());
  if (invalidos > 0) {
    Logar(zyl::Format(
        "/pedidos rejeitado antes do cabecalho id_pedido_mardo=%d motivo=itens_invalidos novos=%d invalidos=%d "
        "itens_recebidos=%d",
        IdPedidoMardo, novos, invalidos, recebidos));
    // A value beyond the limits is no stale menu: the app is told which value.
    for (const auto& adaptador : adaptadores_)
      if (adaptador->Novo() && adaptador->ForaDoLimite()) throw EValorForaDoLimite(adaptador->Erro());
    throw EPedidoSemItensValidos(kItensInvalidos);
  }
  if (novos == 0 && (!pedido_ || pedido_->Itens().Count() == 0)) {
    Logar(zyl::Format(
        "/pedidos rejeitado antes do cabecalho id_pedido_mardo=%d motivo=sem_itens_validos itens_recebidos=%d",
        IdPedidoMardo, recebidos));
    throw EPedidoSemItensValidos(kSemItensValidos);
  }
}

// Zero rows means the row is held by another order that still keeps it, or no such row exists;
// both are answered 409.
void TPedidoMardoComposer::VincularMesaOuCartao() {
  zyl::IQueryPtr query = Consulta(kVincularMesa);
  query->ParamByName("IdPedido").SetAsInteger(pedido_->IdMovimentacao);
  query->ParamByName("Localizacao").SetAsString(localizacao_);
  query->ParamByName("Numero").SetAsInteger(Numero);
  query->ParamByName("Tipo").SetAsString(LetraTipo(Tipo));
  if (query->ExecSQL() == 0) throw EConflitoPedidoMobile(kMesaAlterada);
}

// Every new item here was built, since ValidarItens would have refused the post otherwise.
void TPedidoMardoComposer::GravarItens(const TJsonValue& atendente) {
  TAtendente quem;
  quem.Id = Inteiro(atendente, "id_atendente", kAtendentePadrao);
  quem.Nome = TextField(atendente, "nome", "ATENDENTE");
  const double comissao = NumberField(atendente, "percentual_comissao");
  const std::string letra = LetraTipo(Tipo);
  int gravados = 0;
  int descartados = 0;
  std::vector<TItemPedidoMardo*> novos;
  std::vector<int32_t> fila;  // the saved items, in order, for the kitchen queue
  for (const auto& adaptador : adaptadores_)
    if (adaptador->Novo()) novos.push_back(adaptador->Item());
  // The ids of all new items are reserved in one block before the loop saves them one by one.
  TItemPedidoMardo::ReservarIdsEmBloco(novos);
  for (size_t indice = 0; indice < adaptadores_.size(); ++indice) {
    TPedidoMardoItemAdapter& adaptador = *adaptadores_[indice];
    if (!adaptador.Novo()) {
      ++descartados;
      Logar(zyl::Format("/pedidos item descartado id_pedido_mardo=%d indice=%d motivo=novo_false %s",
                        pedido_->IdMovimentacao, static_cast<int>(indice), adaptador.Resumo()));
      continue;
    }
    std::unique_ptr<TItemPedidoMardo> novo = adaptador.TomarItem();
    TItemPedidoMardo& item = *novo;
    item.NumeroMesa = pedido_->Numero();
    // The attendant of the request, and its commission as the service: the salesperson's row is not read
    // again for every item.
    item.Atendente = quem;
    // The attendant's commission percentage replaces the item's own taxa_servico: an item total of
    // 200000 with commission 10 gives a service of 20000, within kValorMaximo.
    item.TaxaServico = comissao;
    ConferirLimite(item.Total().ToDouble() * comissao / 100, kValorMaximo, kServicoForaDoLimite);
    // The order takes the attendant of the request as well.
    pedido_->Atendente = quem;
    if (item.EhPizza()) {
      // A pizza gives its flavours its attendant when saved: the same one is not read again.
      for (TItemPedidoMardo& sabor : static_cast<TPizza&>(item).Sabores()) {
        sabor.Atendente = quem;
        sabor.TaxaServico = comissao;
      }
    }
    // The item moves into the order before it is saved, and its Id is kept in save order for the
    // kitchen queue.
    pedido_->IncluirItemSemGravar(std::move(novo));
    item.Save();
    fila.push_back(item.Id);
    ++gravados;
    Logar(zyl::Format("/pedidos item gravado id_pedido_mardo=%d id_item=%d indice=%d %s", pedido_->IdMovimentacao,
                      item.Id, static_cast<int>(indice), adaptador.Resumo()));
  }
  // Queued after every item is saved, in a few block statements instead of one per item.
  EnfileirarParaACozinha(pedido_->IdMovimentacao, fila, letra);
  Logar(
      zyl::Format("/pedidos itens processados id_pedido_mardo=%d gravados=%d descartados=%d itens_recebidos=%d "
                  "total_liquido=%.4f",
                  pedido_->IdMovimentacao, gravados, descartados, static_cast<int>(adaptadores_.size()),
                  pedido_->Itens().TotalComServico().ToDouble()));
}

void TPedidoMardoComposer::Registrar(const TJsonValue& corpo, const TJsonValue& atendente,
                                     IMardoTransaction& transacao) {
  // Steps in order: compose, validate, save the header so a new order has its id, bind the table
  // with that id, save the items, recalculate, check the whole total, save again and commit.
  Compor(corpo, transacao);
  Logar(zyl::Format(
      "/pedidos recebido id_pedido_mardo=%d id_pedido_vexa=%d tipo=%s numero=%d id_atendente=%d "
      "itens_recebidos=%d total_bruto=%.4f total_liquido=%.4f",
      IdPedidoMardo, IdPedidoVexa, LetraTipo(Tipo), Numero, Inteiro(atendente, "id_atendente", kAtendentePadrao),
      static_cast<int>(adaptadores_.size()), TotalBruto, TotalLiquido));
  ValidarItens();
  pedido_->Save();
  Logar(
      zyl::Format("/pedidos cabecalho gravado id_pedido_mardo=%d id_pedido_vexa=%d id_retaguarda=%d tipo=%s "
                  "numero=%d",
                  pedido_->IdMovimentacao, IdPedidoVexa, pedido_->IdRetaguarda(), LetraTipo(Tipo), Numero));
  if (TemMesaOuCartao()) VincularMesaOuCartao();
  GravarItens(atendente);
  pedido_->RecalcularTotais();
  // Checked only after recalculation; exceeding it throws before the commit, so nothing of the
  // post stays.
  ConferirLimite(pedido_->Itens().TotalComServico().ToDouble(), kTotalMaximoPedido, kTotalPedidoForaDoLimite);
  pedido_->Save();
  transacao.Commit();
  Logar(
      zyl::Format("/pedidos commit ok id_pedido_mardo=%d id_retaguarda=%d itens=%d total_bruto=%.4f total_liquido=%.4f",
                  pedido_->IdMovimentacao, pedido_->IdRetaguarda(), pedido_->Itens().Count(),
                  pedido_->Itens().TotalBruto().ToDouble(), pedido_->Itens().TotalComServico().ToDouble()));
}

void TPedidoMardoComposer::RegistrarPedido(const TJsonValue& corpo, const TJsonValue& atendente, TResponse& response) {
  // Empty until the transaction starts, so refusals before it skip the rollback.
  IMardoTransactionPtr transacao;
  const auto conflito = [&](const std::string& mensagem) {
    Logar(zyl::Format("/pedidos conflito id_pedido_mardo=%d mensagem=\"%s\"", IdPedidoMardo,
                      LimparTextoLog(mensagem, kLimiteMensagemLog)));
    response.AnswerText(409, mensagem);
  };
  // Answers 400 after rolling back any open transaction.
  const auto recusa = [&](const std::string& mensagem) {
    if (transacao) transacao->Rollback();
    Logar(zyl::Format("/pedidos rejeitado id_pedido_mardo=%d mensagem=\"%s\"", IdPedidoMardo,
                      LimparTextoLog(mensagem, kLimiteMensagemLog)));
    response.AnswerText(400, mensagem);
  };
  try {
    // A post too large for one worker is refused before any row is locked or read.
    LerCabecalho(corpo);
    ConferirTamanhoDaPostagem(corpo);
    // Begun only after the size check.
    transacao = BeginTransaction();
    Registrar(corpo, atendente, *transacao);
  } catch (const EConflitoPedidoMobile& e) {
    if (transacao) transacao->Rollback();
    conflito(e.what());
    return;
  } catch (const ETextoForaDoLimite& e) {
    recusa(e.what());
    return;
  } catch (const EPostagemGrandeDemais& e) {
    recusa(e.what());
    return;
  } catch (const std::exception& e) {
    if (transacao) transacao->Rollback();
    // Another terminal's transaction held a row this one had to write, and committed, or held it past the
    // lock time-out: the table changed under the app.
    if (PerdeuCorrida(e)) {
      zyl::RootLogger()->Info("PedidoMardo: /pedidos " + LimparTextoLog(e.what(), std::string::npos));
      conflito(kMesaAlterada);
      return;
    }
    // ErrorAnswerText chooses the answer's text; when that text differs from the exception's, the
    // full text goes to the log as an error.
    const std::string mensagem = ErrorAnswerText(e);
    Logar(zyl::Format("/pedidos erro id_pedido_mardo=%d mensagem=\"%s\"", IdPedidoMardo,
                      LimparTextoLog(mensagem, kLimiteMensagemLog)));
    // The statement of a database error goes to the log only.
    if (mensagem != e.what())
      zyl::RootLogger()->Error("PedidoMardo: /pedidos " + LimparTextoLog(e.what(), std::string::npos));
    response.AnswerText(500, mensagem);
    return;
  }
  // status 100 marks success for the app; the totals come from the order as just saved, with
  // service included in totalliquido.
  TJsonValue resposta = TJsonValue::object();
  resposta["status"] = 100;
  resposta["id_pedido_mardo"] = pedido_->IdMovimentacao;
  resposta["totalbruto"] = pedido_->Itens().TotalBruto().ToDouble();
  resposta["totalliquido"] = pedido_->Itens().TotalComServico().ToDouble();
  resposta["totalservicos"] = pedido_->Servicos.ToDouble();
  resposta["totalcouvert"] = pedido_->TotalCouvert().ToDouble();
  WriteJson(response, resposta);
}

void TPedidoMardoComposer::AtualizarDesconto(const TJsonValue& corpo, TResponse& response) {
  // Only the id and the discount of the header are used; the order must exist and must not be past
  // closing.
  LerCabecalho(corpo);
  IMardoTransactionPtr transacao = BeginTransaction();
  pedido_ = TPedidoMardo::BuscarPorId(IdPedidoMardo);
  if (pedido_->IdMovimentacao == 0) {
    response.AnswerText(404, kPedidoMardoNaoEncontrado);
    return;
  }
  if (pedido_->Situacao > kSituacaoFechando) {
    response.AnswerText(409, "Pedido faturado nao pode ser alterado.");
    return;
  }
  const zyl::Currency desconto = zyl::Currency::FromDouble(TotalDesconto);
  const zyl::Currency total =
      pedido_->ValorProdutos() + pedido_->Servicos + pedido_->TotalCouvert() + pedido_->TaxaEntrega;
  // With products 80.00, service 8.00 and no couvert or delivery the total is 88.00: a discount of
  // 90.00 or -1 is refused, and 88.00 is accepted.
  if (!std::isfinite(TotalDesconto) || desconto < zyl::Currency() || desconto > total) {
    response.AnswerText(400, "Desconto invalido.");
    return;
  }
  pedido_->Desconto = desconto;
  pedido_->AtualizarVenda();
  // An accepted discount puts the order back to closing; the early returns above leave without a
  // commit.
  pedido_->SetSituacao(kSituacaoFechando);
  pedido_->Save();
  transacao->Commit();
}

void TPedidoMardoComposer::CancelarPedido(const TJsonValue& corpo, TResponse& response) {
  // Falls back to the second key only when the first reads 0.
  int32_t id = Inteiro(corpo, "id_pedido_mardo");
  if (id == 0) id = Inteiro(corpo, "idpedidomardo");
  if (id <= 0) {
    response.AnswerText(400, "Pedido Mardo nao informado.");
    return;
  }
  IMardoTransactionPtr transacao = BeginTransaction();
  try {
    // A refusal answered by Cancelar rolls back the lock it took.
    if (!Cancelar(id, response)) {
      transacao->Rollback();
      return;
    }
    transacao->Commit();
  } catch (const std::exception& e) {
    transacao->Rollback();
    // Only a lost race is answered here, with 409; other failures propagate after the rollback.
    if (!PerdeuCorrida(e)) throw;
    zyl::RootLogger()->Info("PedidoMardo: /pedidos/cancelar " + LimparTextoLog(e.what(), std::string::npos));
    response.AnswerText(409, kMesaAlterada);
    return;
  }
  TJsonValue resposta = TJsonValue::object();
  resposta["status"] = 100;
  resposta["id_pedido_mardo"] = id;
  WriteJson(response, resposta);
}

bool TPedidoMardoComposer::Cancelar(int32_t id, TResponse& response) {
  // The table or card first, in the order a post to it locks: the post and the cancel then wait for each
  // other instead of each holding the row the other needs.
  zyl::IQueryPtr trava = Consulta(kTravarMesaDoPedido);
  trava->ParamByName("IdPedido").SetAsInteger(id);
  trava->ExecSQL();
  pedido_ = TPedidoMardo::BuscarPorId(id);
  if (pedido_->IdMovimentacao == 0) {
    response.AnswerText(404, kPedidoMardoNaoEncontrado);
    return false;
  }
  // Any received value blocks the cancel, even before invoicing.
  if (pedido_->ValorRecebido > zyl::Currency()) {
    response.AnswerText(409, "Pedido possui pagamento registrado e nao pode ser cancelado.");
    return false;
  }
  if (pedido_->Situacao == kSituacaoFaturado) {
    response.AnswerText(409, "Pedido faturado nao pode ser cancelado.");
    return false;
  }
  pedido_->Excluir();
  // A table still bound to the deleted order would refuse every later post.
  zyl::IQueryPtr query = Consulta(kDesvincularMesa);
  query->ParamByName("IdPedido").SetAsInteger(id);
  query->ExecSQL();
  return true;
}

}  // namespace mardo
