/*
 * Maps payment kinds to NF-e payment codes and keeps a document's payments. Each TDFePagamento is
 * one row of TNFEPagamentos, and TDFePagamentos owns them, numbered 1..n by position.
 * AdicionarForma, AdicionarCartao, AdicionarPix, AdicionarFormasRegistro, CopiarDe and
 * CarregarDoDocumento all add payments through Add, which binds each payment to the list's
 * document, validates it and notifies the listener; Carregar reads rows directly instead. Gravar
 * inserts the rows, and MontarPagamentos merges the list into the document's pag group together
 * with its change. Kinds are indexes into FormasPagamentoDFe and are translated to and from codes
 * on every read and write, so reordering the table would change what every kPag constant means.
 */
#include "fiscal/satellites/DFePagamento.h"

#include "catalog/Campos.h"
#include "finance/cash/FormasRegistro.h"
#include "finance/ledger/Banco.h"
#include "finance/ledger/ContaFinanceira.h"
#include "finance/pix/TransacaoPix.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/TransacaoCartao.h"

#include <algorithm>
#include <cmath>

namespace vexa {

// The position is the kind: index 12 is "17" dynamic PIX, 15 is "90", 17 is "99", 18 is "20" and
// 20 is "22", matching the kPag constants; the codes are not in numeric order, so entries can only
// be appended without shifting existing kinds.
const std::array<TFormaPagamentoDFe, 24> FormasPagamentoDFe{{{"01", "Dinheiro"},
                                                             {"02", "Cheque"},
                                                             {"03", "Cartão de Crédito"},
                                                             {"04", "Cartão de Débito"},
                                                             {"05", "Cartão da Loja (Private Label)"},
                                                             {"10", "Vale Alimentação"},
                                                             {"11", "Vale Refeição"},
                                                             {"12", "Vale Presente"},
                                                             {"13", "Vale Combustível"},
                                                             {"14", "Duplicata Mercantil"},
                                                             {"15", "Boleto Bancário"},
                                                             {"16", "Deposito Bancário"},
                                                             {"17", "PIX - Dinâmico"},
                                                             {"18", "Transferência Bancária"},
                                                             {"19", "Programa Fidelidade"},
                                                             {"90", "Sem Pagamento"},
                                                             {"98", "Regime Especial NFF"},
                                                             {"99", "Outro"},
                                                             {"20", "PIX - Estático"},
                                                             {"21", "Crédito em Loja"},
                                                             {"22", "Falha de hardware do sistema emissor"},
                                                             {"91", "Pagamento Posterior"},
                                                             {"23", "PIX - Automatico"},
                                                             {"24", "TEF - Book Transfer"}}};

namespace {

// Ordered by Sequencia so that Carregar rebuilds the list in the order it was numbered.
constexpr char kSelectPagamentos[] =
    "SELECT * FROM TNFEPagamentos WHERE Empresa = :Empresa AND IdNota = :IdNota ORDER BY Sequencia";

// Document finalidade values, compared in Validate and MontarPagamentos.
constexpr uint8_t kFinalidadeComplementar = 1;
constexpr uint8_t kFinalidadeAjuste = 2;
constexpr uint8_t kFinalidadeDevolucao = 3;
// Integracao values, stored as "1" and "2"; 0 means not informed and is stored as empty text.
constexpr uint8_t kIntegrado = 1;
constexpr uint8_t kNaoIntegrado = 2;
// The brand index for every brand outside the table, written as code "99".
constexpr uint8_t kBandeiraOutras = 27;

bool EhCartao(uint8_t forma) {
  return forma == kPagCartaoCredito || forma == kPagCartaoDebito;
}

// Kinds that carry their own transaction data and so are never merged.
bool ComTransacao(uint8_t forma) {
  return EhCartao(forma) || forma == kPagPixDinamico || forma == kPagPixEstatico;
}

// An out-of-range kind gives an empty description, so the constructor's default text is empty for
// it.
std::string_view DescricaoForma(uint8_t forma) {
  return forma < FormasPagamentoDFe.size() ? FormasPagamentoDFe[forma].Descricao : std::string_view{};
}

// An out-of-range kind is written as "99", the code of kind 17.
std::string CodigoForma(uint8_t forma) {
  return std::string(forma < FormasPagamentoDFe.size() ? FormasPagamentoDFe[forma].Codigo : "99");
}

// Brands 0..26 as "01".."27", the other brands as "99".
std::string CodigoBandeira(uint8_t bandeira) {
  // Example: brand 4 gives "%.2d" of 5, which is "05"; brand 27 gives "99".
  return bandeira >= kBandeiraOutras ? "99" : zyl::Format("%.2d", bandeira + 1);
}

uint8_t BandeiraDoCodigo(const std::string& codigo) {
  // atoi gives 0 for empty or non-numeric text, so a missing tBand maps to 27, as "99" does; "05"
  // maps back to 4, the inverse of CodigoBandeira.
  const int numero = std::atoi(codigo.c_str());
  return numero >= 1 && numero <= kBandeiraOutras ? static_cast<uint8_t>(numero - 1) : kBandeiraOutras;
}

std::string CodigoIntegracao(uint8_t integracao) {
  return integracao == kIntegrado ? "1" : integracao == kNaoIntegrado ? "2" : "";
}

// Any other text, including empty, gives 0, not informed.
uint8_t IntegracaoDoCodigo(const std::string& codigo) {
  return codigo == "1" ? kIntegrado : codigo == "2" ? kNaoIntegrado : 0;
}

}  // namespace

// A linear search by code: "17" gives 12, while "99" and any unknown code give kPagOutro.
uint8_t FormaPagamentoDoCodigo(std::string_view codigo) {
  for (size_t i = 0; i < FormasPagamentoDFe.size(); ++i)
    if (FormasPagamentoDFe[i].Codigo == codigo) return static_cast<uint8_t>(i);
  return kPagOutro;
}

// ---- one payment ---------------------------------------------------------------------------------------------

TDFePagamento::TDFePagamento(zyl::TCreateKey key, uint8_t forma, const std::string& descricao, double valor)
    : TActiveRecord(key),
      Forma(forma),
      Valor(zyl::Currency::FromDouble(valor)),
      Descricao(descricao.empty() ? std::string(DescricaoForma(forma)) : descricao) {}

// Only cards take a brand, and only cards and dynamic PIX take authorization, CNPJ and
// integration; every other kind, static PIX included, keeps just its kind, its value and xPag, or
// the kind's description when xPag is empty.
std::unique_ptr<TDFePagamento> TDFePagamento::CreateDoDocumento(const nfe::TDetPag& detPag) {
  const uint8_t forma = FormaPagamentoDoCodigo(detPag.tPag);
  auto pagamento = zyl::NewRecord<TDFePagamento>(forma, detPag.xPag, detPag.vPag);
  if (EhCartao(forma)) {
    pagamento->Bandeira = BandeiraDoCodigo(detPag.tBand);
    pagamento->Autorizacao = detPag.cAut;
    pagamento->CNPJ = detPag.CNPJ;
    pagamento->Integracao = static_cast<uint8_t>(detPag.tpIntegra);
  } else if (forma == kPagPixDinamico) {
    pagamento->Autorizacao = detPag.cAut;
    pagamento->CNPJ = detPag.CNPJ;
    pagamento->Integracao = static_cast<uint8_t>(detPag.tpIntegra);
  }
  return pagamento;
}

// Copies through AssignTo, so the copy shares the origin's document pointer and keeps its
// Sequencia until a list's Add renumbers it.
std::unique_ptr<TDFePagamento> TDFePagamento::CreateCopia(const TDFePagamento& origem) {
  auto copia = zyl::NewRecord<TDFePagamento>();
  origem.AssignTo(*copia);
  return copia;
}

bool TDFePagamento::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Complementary documents skip every check, so even a zero value passes; Documento is only known
  // once Add has bound it.
  if (Documento && Documento->GetFinalidade() == kFinalidadeComplementar) return true;
  // Only kind 15 may be zero; the test is for zero alone, so negative values pass.
  if (Forma != kPagSemPagamento && Valor == zyl::Currency()) erros.Add("Valor do pagamento não informado");
  // Card data is required only when integrated; a card that is not integrated needs neither code
  // nor CNPJ.
  if (EhCartao(Forma) && Integracao == kIntegrado) {
    if (Autorizacao.empty())
      erros.Add(
          "Código de autorização de cartão não informado. É necessário informá-lo para pagamento no cartão quando "
          "integrado.");
    if (CNPJ.empty())
      erros.Add(
          "CNPJ da instituição financeira/pagamento não informado. É necessário informá-lo para pagamento no "
          "cartão.");
  }
  // For dynamic PIX, Autorizacao holds the end-to-end id, which is required together with the CNPJ
  // when integrated.
  if (Forma == kPagPixDinamico && Integracao == kIntegrado) {
    if (Autorizacao.empty())
      erros.Add(
          "Código de identificação de transação pix (End2EndId) não informado. É necessário informá-lo para "
          "pagamento no Pix Dinâmico.");
    if (CNPJ.empty())
      erros.Add(
          "CNPJ da instituição financeira/pagamento não informado. É necessário informá-lo para pagamento no Pix "
          "Dinâmico.");
  }
  return erros.Count() == 0;
}

bool TDFePagamento::Save() {
  // Without a document, the row is keyed to company 0 and document 0.
  zyl::TValoresSql valores{{"Sequencia", zyl::Variant(Sequencia)},
                           {"IdPedido", zyl::Variant(IdPedido)},
                           {"Empresa", zyl::Variant(Documento ? Documento->GetEmpresa() : 0)},
                           {"IdNota", zyl::Variant(Documento ? Documento->GetIdNota() : 0)},
                           {"tPag", zyl::Variant(CodigoForma(Forma))},
                           {"vPag", zyl::Variant(Valor)},
                           {"tpIntegra", zyl::Variant(CodigoIntegracao(Integracao))},
                           {"Descricao", zyl::Variant(Descricao)}};
  // Authorization and CNPJ are written for cards and both PIX kinds, and the brand for cards only;
  // other kinds leave those columns out of the insert.
  if (ComTransacao(Forma)) {
    valores.emplace_back("cAut", zyl::Variant(Autorizacao));
    valores.emplace_back("CNPJ", zyl::Variant(CNPJ));
  }
  if (EhCartao(Forma)) valores.emplace_back("tBand", zyl::Variant(CodigoBandeira(Bandeira)));
  // Always an insert, never an update; Gravar relies on its caller having removed the document's
  // old rows.
  zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), valores), valores);
  State = StatePersisted;
  return true;
}

void TDFePagamento::LoadFromDataSet(zyl::IDataSet& q) {
  Sequencia = InteiroCampo(q, "SEQUENCIA");
  IdPedido = InteiroCampo(q, "IdPedido");
  Forma = FormaPagamentoDoCodigo(TextoCampo(q, "tPag"));
  Valor = MoedaCampo(q, "vPag");
  // The brand is decoded for every kind, so rows with no tBand, such as non-card rows, read as
  // brand 27.
  Bandeira = BandeiraDoCodigo(TextoCampo(q, "tBand"));
  Autorizacao = TextoCampo(q, "cAut");
  CNPJ = TextoCampo(q, "CNPJ");
  Integracao = IntegracaoDoCodigo(TextoCampo(q, "tpIntegra"));
  Descricao = TextoCampo(q, "Descricao");
  State = StatePersisted;
}

std::string TDFePagamento::ToString() const {
  // Cards show the kind with the brand name in parentheses; kind 17 shows Descricao, which
  // MontarPagamentos writes as xPag.
  if (EhCartao(Forma)) return std::string(DescricaoForma(Forma)) + " (" + NomeBandeiraCartao(Bandeira) + ")";
  if (Forma == kPagOutro) return Descricao;
  return std::string(DescricaoForma(Forma));
}

void TDFePagamento::AssignTo(zyl::TActiveRecord& target) const {
  auto* d = dynamic_cast<TDFePagamento*>(&target);
  if (!d) {
    TActiveRecord::AssignTo(target);  // raises: another class
    return;
  }
  d->Sequencia = Sequencia;
  d->IdPedido = IdPedido;
  d->Forma = Forma;
  d->Valor = Valor;
  d->Bandeira = Bandeira;
  d->Autorizacao = Autorizacao;
  d->CNPJ = CNPJ;
  d->Integracao = Integracao;
  d->Descricao = Descricao;
  // The document pointer is shared, not owned; Add keeps it when it is already set.
  d->Documento = Documento;
}

// ---- the list ------------------------------------------------------------------------------------------------

TDFePagamentos::TDFePagamentos(const IDocumentoFiscal* documento)
    : documento_(documento), logger_(zyl::TLogManager::GetLogger("DFeLogger")) {}

TDFePagamentos::~TDFePagamentos() = default;

int TDFePagamentos::AdicionarForma(uint8_t forma, const std::string& descricao, double valor) {
  // Cards and dynamic PIX need transaction data that these parameters cannot carry;
  // AdicionarCartao and AdicionarPix create them.
  if (EhCartao(forma) || forma == kPagPixDinamico)
    throw zyl::ZylException("Use outro método para adicionar formas de pagamentos do tipo: cartão ou pix dinâmico");
  // Zero amounts would fail Validate, so they are dropped with -1 instead of throwing; kind 15 is
  // kept at any value.
  if (forma != kPagSemPagamento && std::fabs(valor) <= 1e-12) return -1;
  return Add(zyl::NewRecord<TDFePagamento>(forma, descricao, valor));
}

int TDFePagamentos::Add(std::unique_ptr<TDFePagamento> pagamento) {
  // Bound before validating because Validate reads the document's finalidade.
  if (!pagamento->Documento) pagamento->Documento = documento_;
  if (!pagamento->Validate())
    throw zyl::ZylException("Dados da forma de pagamento incompleto/inválido:\r\n" + pagamento->GetErrors().GetText());
  itens_.push_back(std::move(pagamento));
  TDFePagamento& novo = *itens_.back();
  // Sequencia is the 1-based position while the returned index is 0-based: the first payment gets
  // Sequencia 1 and index 0.
  novo.Sequencia = static_cast<int32_t>(itens_.size());
  // The listener sees the payment only after it is in the list and numbered.
  if (Listener) Listener->PagamentoAdicionado(novo);
  return static_cast<int>(itens_.size()) - 1;
}

void TDFePagamentos::AdicionarFormasRegistro(const TFormasRegistro& formas) {
  // Each total goes through AdicionarForma, so zero totals add nothing; Convênio and Ticket become
  // kind 17 with that text as description.
  AdicionarForma(kPagDinheiro, "", formas.TotalDinheiro.ToDouble());
  AdicionarForma(kPagDinheiro, "", formas.ValorTroco().ToDouble());
  AdicionarForma(kPagCheque, "", formas.TotalCheque.ToDouble());
  AdicionarForma(kPagCreditoLoja, "", formas.TotalCrediario.ToDouble());
  AdicionarForma(kPagOutro, "Convênio", formas.TotalConvenio.ToDouble());
  AdicionarForma(kPagOutro, "Ticket", formas.TotalTicket.ToDouble());
  // Card and PIX lines are added one per line, each keeping its own transaction data.
  for (int i = 0; i < formas.Count(); ++i) {
    const TFormaRegistro& forma = formas.GetItem(i);
    if (forma.TipoForma == kFormaCartao)
      AdicionarCartao(forma.Cartao);
    else if (forma.TipoForma == kFormaPix)
      AdicionarPix(forma);
  }
}

void TDFePagamentos::AdicionarCartao(const RTransacaoCartao& transacao) {
  // Capture form 2 or 3, or an authorization number together with an acquirer CNPJ, counts as
  // integrated; a card integrated this way that lacks the authorization or the CNPJ fails Add's
  // validation and throws.
  const bool integrado = transacao.FormaCaptura == 2 || transacao.FormaCaptura == 3 ||
                         (!transacao.NumeroAutorizacao.empty() && !transacao.Adquirente.CNPJ.empty());
  if (!integrado) {
    // A card that is not integrated is recorded as kind 20 (code "22") rather than as a card, so
    // no brand or authorization is kept.
    auto pagamento = zyl::NewRecord<TDFePagamento>(kPagFalhaHardware, "", transacao.Valor);
    pagamento->Integracao = kNaoIntegrado;
    Add(std::move(pagamento));
    return;
  }
  // Any type other than credit is recorded as debit.
  const uint8_t forma = transacao.Tipo == kCartaoCredito ? kPagCartaoCredito : kPagCartaoDebito;
  auto pagamento = zyl::NewRecord<TDFePagamento>(forma, "", transacao.Valor);
  pagamento->Bandeira = transacao.Bandeira;
  pagamento->Autorizacao = transacao.NumeroAutorizacao;
  // Only the digits of the acquirer's CNPJ are kept.
  pagamento->CNPJ = zyl::OnlyDigits(transacao.Adquirente.CNPJ);
  pagamento->Integracao = kIntegrado;
  Add(std::move(pagamento));
}

void TDFePagamentos::AdicionarPix(const TFormaRegistro& forma) {
  const TTransacaoPix& transacao = forma.TransacaoPix();
  std::string cnpj;
  // When no account is found, the CNPJ stays empty.
  if (std::unique_ptr<TContaFinanceira> conta = TContaFinanceira::LocalizarPorId(transacao.IdConta))
    cnpj = conta->GetBanco().CNPJ;
  const bool dinamica = transacao.EhCobrancaDinamica();
  auto pagamento =
      zyl::NewRecord<TDFePagamento>(dinamica ? kPagPixDinamico : kPagPixEstatico, "", forma.Valor.ToDouble());
  pagamento->CNPJ = cnpj;
  // A dynamic charge is always integrated, so a missing receipt leaves Autorizacao empty and Add
  // throws.
  if (dinamica) {
    pagamento->Integracao = kIntegrado;
    if (const TRecebimentoPix* recebimento = transacao.Cobranca().RecebimentoPix())
      pagamento->Autorizacao = recebimento->EndToEndId;
  } else {
    // Static PIX is not integrated, so it passes validation without an end-to-end id or CNPJ.
    pagamento->Integracao = kNaoIntegrado;
  }
  Add(std::move(pagamento));
}

void TDFePagamentos::Remover(size_t indice) {
  // Moved out before erasing so the listener still receives a live payment; at throws on a bad
  // index before anything changes.
  std::unique_ptr<TDFePagamento> removido = std::move(itens_.at(indice));
  itens_.erase(itens_.begin() + static_cast<std::ptrdiff_t>(indice));
  if (Listener) Listener->PagamentoRemovido(*removido);
  int32_t sequencia = 0;
  // Renumbering keeps Sequencia equal to position: removing the second of three payments makes the
  // third one Sequencia 2.
  for (auto& item : itens_) item->Sequencia = ++sequencia;
}

// Sums every payment, negatives included, without merging.
zyl::Currency TDFePagamentos::GetValorTotal() const {
  zyl::Currency total;
  for (const auto& item : itens_) total += item->Valor;
  return total;
}

bool TDFePagamentos::ContemSequencia(int32_t sequencia) const {
  return std::any_of(itens_.begin(), itens_.end(), [&](const auto& item) { return item->Sequencia == sequencia; });
}

void TDFePagamentos::AtribuirPedido(int32_t idPedido) {
  // -1 is assigned like any order id; only smaller values are ignored.
  if (idPedido < -1) return;
  for (auto& item : itens_) item->IdPedido = idPedido;
}

void TDFePagamentos::CopiarDe(const TDFePagamentos& outra) {
  // Copies go through Add, so they are validated, keep the origin's document if it had one, are
  // renumbered after the current items and are announced to the listener.
  for (const auto& item : outra.itens_) Add(TDFePagamento::CreateCopia(*item));
}

void TDFePagamentos::Carregar() {
  // Replaces the list; rows keep their stored Sequencia and the listener is not told.
  itens_.clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(
      *query, kSelectPagamentos,
      {{"Empresa", zyl::Variant(documento_->GetEmpresa())}, {"IdNota", zyl::Variant(documento_->GetIdNota())}});
  for (; !query->Eof(); query->Next()) {
    auto pagamento = zyl::NewRecord<TDFePagamento>();
    pagamento->LoadFromDataSet(*query);
    pagamento->Documento = documento_;
    itens_.push_back(std::move(pagamento));
  }
}

void TDFePagamentos::Gravar() {
  if (itens_.empty()) {
    // With no payments, one cash payment of the document total is saved as Sequencia 1 and kept,
    // bypassing Add, its validation and the listener.
    auto pagamento = zyl::NewRecord<TDFePagamento>(kPagDinheiro, "", documento_->GetvNF());
    pagamento->Documento = documento_;
    pagamento->Sequencia = 1;
    pagamento->Save();
    itens_.push_back(std::move(pagamento));
    return;
  }
  for (auto& item : itens_) {
    // Each payment is rebound to this list's document before saving, replacing any document that a
    // copy brought along.
    item->Documento = documento_;
    item->Save();
  }
}

void TDFePagamentos::MontarPagamentos(nfe::TPag& pag) {
  if (logger_) logger_->Info("Gerando Documento Fiscal: Montando formas de Pagamento");
  // Payments of one kind become one, in the first one's place; transaction-bound kinds stay apart.
  std::vector<std::unique_ptr<TDFePagamento>> juntos;
  // Example: cash 30, cheque 20 and cash 10 become cash 40 then cheque 20, while two credit cards
  // stay two entries. Only the copies are merged, so itens_ is unchanged.
  for (const auto& item : itens_) {
    auto igual = std::find_if(juntos.begin(), juntos.end(),
                              [&](const auto& j) { return j->Forma == item->Forma && !ComTransacao(item->Forma); });
    if (igual != juntos.end())
      (*igual)->Valor += item->Valor;
    else
      juntos.push_back(TDFePagamento::CreateCopia(*item));
  }

  pag.detPag.clear();
  pag.vTroco = 0;
  const double vNF = documento_->GetvNF();
  const uint8_t finalidade = documento_->GetFinalidade();
  // Adjustment, return or a zero total yields a single detPag with code "90" and no value,
  // whatever payments exist, with vTroco 0.
  if (finalidade == kFinalidadeAjuste || finalidade == kFinalidadeDevolucao || vNF == 0) {
    nfe::TDetPag semPagamento;
    semPagamento.tPag = CodigoForma(kPagSemPagamento);
    pag.detPag.push_back(semPagamento);
    return;
  }
  double soma = 0;
  for (const auto& item : juntos) {
    // Merged amounts of zero or less are left out of both detPag and the sum.
    if (item->Valor <= zyl::Currency()) continue;
    nfe::TDetPag detPag;
    detPag.tPag = CodigoForma(item->Forma);
    detPag.vPag = item->Valor.ToDouble();
    // Cards carry integration, CNPJ, authorization and brand code, and dynamic PIX the same
    // without the brand; static PIX and other kinds carry only code and value, with kind 17 also
    // carrying its description.
    if (EhCartao(item->Forma)) {
      detPag.tpIntegra = item->Integracao;
      detPag.CNPJ = item->CNPJ;
      detPag.cAut = item->Autorizacao;
      detPag.tBand = CodigoBandeira(item->Bandeira);
    } else if (item->Forma == kPagPixDinamico) {
      detPag.tpIntegra = item->Integracao;
      detPag.cAut = item->Autorizacao;
      detPag.CNPJ = item->CNPJ;
    } else if (item->Forma == kPagOutro) {
      detPag.xPag = item->ToString();
    }
    soma += detPag.vPag;
    pag.detPag.push_back(detPag);
  }
  // Reached only with an empty list, not when every amount was skipped, so the document is paid in
  // full in cash and no change results.
  if (itens_.empty()) {
    nfe::TDetPag dinheiro;
    dinheiro.tPag = CodigoForma(kPagDinheiro);
    dinheiro.vPag = vNF;
    soma = vNF;
    pag.detPag.push_back(dinheiro);
  }
  // The change is the amount by which the payments exceed the total, never negative and rounded to
  // cents: a vNF of 95 paid with cash 100 gives vTroco 5.
  pag.vTroco = zyl::RoundABNT(std::max(0.0, soma - vNF), 2);
}

void TDFePagamentos::CarregarDoDocumento(const nfe::TPag& pag) {
  // Each detPag goes through Add, so it is validated and numbered 1..n; one that fails throws with
  // the earlier ones already in the list.
  itens_.clear();
  for (const nfe::TDetPag& detPag : pag.detPag) Add(TDFePagamento::CreateDoDocumento(detPag));
}

}  // namespace vexa
