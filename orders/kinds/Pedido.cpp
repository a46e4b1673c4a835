/*
 * Implements the order record. It loads a header row with its items and delivery, and its setters
 * keep the linked records, prices, instalments and totals in step. Linked records (nature, payment
 * condition, customer, seller, supplier, consumer, partner) are cached and reloaded lazily when
 * the matching id no longer matches. Saving runs in one transaction: it deletes the order's
 * dependent rows, then writes the consumer, the pre-registered customer, the header, finance,
 * delivery, items, related orders and complements, and posts an update event. BeginUpdate and
 * EndUpdate, with the Carregando and Atualizando flags, hold back recalculation and notifications
 * during loads and batches.
 */
#include "orders/kinds/Pedido.h"

#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/sales/Comissionado.h"
#include "catalog/sales/CondicaoPagto.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "catalog/taxes/TributacaoItem.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/CadastroInativo.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/PhoneMask.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"
#include "orders/items/PrecoDiferenciado.h"
#include "orders/kinds/Entrega.h"
#include "platform/fb/Client.h"

#include <array>
#include <cmath>
#include <functional>

namespace vexa {

namespace {

// The select filters by company and id, so Load only finds orders of the object's current company.
const char* const kSelectPedido = "SELECT * FROM TVdaPedido WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
const char* const kCondicaoPedido = " WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
// Item movement rows get an extra IdAlmox filter, so rows with IdAlmox 99 survive the delete that
// runs before each save.
const char* const kCondicaoItens = " WHERE Empresa = :Empresa AND IdPedido = :IdPedido AND IdAlmox <> 99";
// Each save replaces this order's parent links: the old rows are deleted, then rebuilt from the
// stock movements.
const char* const kExcluirRelacionados =
    "DELETE FROM TVDAPEDIDORELACIONADO WHERE EMPRESA = :Empresa AND IDPEDIDO_FILHO = :IdPedido";
// The child is this order and the parent is the order of each item movement's origin movement.
// DISTINCT keeps one row per parent even when several movements point to it.
const char* const kInserirRelacionados =
    "INSERT INTO TVDAPEDIDORELACIONADO (empresa, idpedido_filho, idpedido_pai) SELECT DISTINCT filho.empresa, "
    "filho.idpedido, pai.idpedido AS idpedidopai FROM TEstProdutoMovimento filho INNER JOIN TEstProdutoMovimento "
    "pai ON pai.empresa = filho.empresa AND pai.idmovimento = filho.idmovimentoorigem WHERE filho.empresa = :Empresa "
    "AND filho.idpedido = :IdPedido";

// Deletes the order's rows of the table; the condition names :Empresa and :IdPedido, bound.
void ExcluirDoPedido(zyl::IQuery& query, const char* tabela, const char* condicao, int32_t empresa, int32_t idPedido) {
  // The table and condition are joined into the statement text; only the company and the order id
  // are bound.
  zyl::ExecutarComValores(query, std::string("DELETE FROM ") + tabela + condicao,
                          {{"Empresa", zyl::Variant(empresa)}, {"IdPedido", zyl::Variant(idPedido)}});
}

// The rows that hang from an order, deleted before each save writes them again.
constexpr std::array kTabelasDependentes{"TVdaComissaoLiberada",         "TVdaPedidoComissao",
                                         "TEstProdutoMovimentoTributos", "TVdaPedidoForma",
                                         "TGerControleFidelidade",       "TVdaPedidoLocacaoItem"};

constexpr std::array<const char*, 21> kNomesTipoVenda{"Indefinido",
                                                      "Venda",
                                                      "Orçamento",
                                                      "Condicional",
                                                      "Entrega Futura",
                                                      "Ordem de Serviço",
                                                      "Devolução de Venda",
                                                      "Transferência",
                                                      "Devolução de Compra",
                                                      "Remessa",
                                                      "Retorno de Remessa",
                                                      "Compra",
                                                      "Venda Porta a Porta",
                                                      "Compra de Insumo",
                                                      "Nota de Estorno",
                                                      "Expedição",
                                                      "Venda Mardo",
                                                      "Nota Complementar",
                                                      "Devolução de Condicional",
                                                      "Expedição em Balança",
                                                      "Faturamento de Condicional"};

// Two moments closer than a millisecond are the same moment (a date read back from Data and Hora).
constexpr double kUmMilissegundo = 1.0 / (24.0 * 60 * 60 * 1000);

// Each company has its own generator, named from its id: company 3 uses TVDAPEDIDO_EMPRESA_3_GEN.
std::string GeradorPedido(int32_t empresa) {
  return zyl::Format("TVDAPEDIDO_EMPRESA_%d_GEN", empresa);
}

// Moves the company's sale generator past its stored sales, never back.
constexpr char kAvancarGerador[] =
    "SELECT GEN_ID(%s, MAXVALUE(0, COALESCE((SELECT MAX(IdPedido) FROM TVdaPedido WHERE Empresa = ?), 0) - "
    "GEN_ID(%s, 0))) FROM RDB$DATABASE";
// At most three header writes per save: the first try plus up to two after moving the generator.
constexpr int kTentativasIdPedido = 3;

// Writes a new order's header again when its id was taken: the generator stands behind the stored sales (a
// restore, or an engine stopped before it wrote the generator) and, moved past them, gives the next free id.
void GravarComIdLivre(int32_t& idPedido, int32_t empresa, const std::function<void()>& gravarCabecalho) {
  // Only a new order is retried. An update that hits a duplicate key is rethrown, since its id is
  // fixed.
  const bool novo = idPedido == 0;
  for (int tentativa = 1;; ++tentativa) {
    try {
      gravarCabecalho();
      return;
    } catch (const fb::Error& e) {
      // Any other error, or a failure on the third try, goes up to the caller's transaction.
      if (!novo || tentativa >= kTentativasIdPedido || !zyl::EhChaveDuplicada(e)) throw;
      // The id is reset so the next GravarCabecalho takes the insert path and draws a fresh id
      // from the moved generator.
      idPedido = 0;
      const std::string gerador = GeradorPedido(empresa);
      // The step is max(0, stored max − current value). With a stored max of 120 and the generator
      // at 100 it adds 20, so the next draw passes 120. With the generator at 130 it adds 0 and
      // the generator stays.
      zyl::QueryScalarParams(zyl::Format(kAvancarGerador, gerador, gerador), {zyl::Variant(empresa)});
    }
  }
}

// Reads a system parameter as an integer; this is how the default customer, condition, nature and
// seller ids are read.
int32_t ParametroInteiro(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsInteger();
}

// The header's movement flags are stored as "S" or "N". LoadFromDataSet reads them back by
// comparing with "S".
const char* SimNao(bool valor) {
  return valor ? "S" : "N";
}

}  // namespace

// A kind from 21 up gets the first name instead of failing.
std::string NomeTipoVenda(uint8_t tipoVenda) {
  return tipoVenda < kNomesTipoVenda.size() ? kNomesTipoVenda[tipoVenda] : kNomesTipoVenda[0];
}

TPedido::~TPedido() = default;

// ---- the record -----------------------------------------------------------------------------------------

void TPedido::Initialize() {
  // Defaults come from the session (company, current time, terminal name) and from system
  // parameters (consumer customer, condition, nature, seller).
  Empresa = zyl::IdEmpresaSessao();
  IdPedido = 0;
  Data = zyl::Now();
  TipoVenda = tvVenda;
  Status = 2;
  IdCliente = ParametroInteiro(zyl::TParametroEnum::VdaClienteConsumidor);
  IdCondicao = ParametroInteiro(zyl::TParametroEnum::VdaCondicaoPadrao);
  IdNatureza = ParametroInteiro(zyl::TParametroEnum::VdaNaturezaPadrao);
  IdComissionado = ParametroInteiro(zyl::TParametroEnum::VdaVendedorPadrao);
  Observacao.clear();
  ObsInterna.clear();
  Inf_Adicionais.clear();
  ClienteNome = TConsumidor::kNomePadrao;
  Comprador.clear();
  Terminal = zyl::ComputerName();
  // The retained ISS rate is the month's rate for the Data set just above, so Data must be
  // assigned first.
  TaxaIssRetido = TTributacaoItem::PercentualISSQNDoMes(Data);
  // A zero loaded kind and date mark the order as never read, so the first save always writes Data
  // and Hora.
  TipoVendaCarregado = 0;
  DataCarregada = zyl::TDateTime();
  DistribuiDescontoTerceiros = zyl::Parametro(zyl::TParametroEnum::VdaPermiteDescontoTerceiros)->AsBoolean();
  OnItemAtualizado.clear();
  // Linked records start empty. Their getters load them when the stored id differs from the
  // record's.
  natureza_ = zyl::NewRecord<TNaturezaOperacao>();
  condicao_ = zyl::NewRecord<TCondicaoPagto>();
  cliente_ = zyl::NewRecord<TCliente>();
  comissionado_ = zyl::NewRecord<TComissionado>();
  // The finance object is rebuilt on each call. TPedido's own CriarFinanceiro throws.
  financeiro_ = CriarFinanceiro();
  entrega_ = std::make_unique<TEntrega>();
  // Limpar runs this again: the same collection is emptied, so references to it stay good.
  if (itens_) {
    itens_->Clear();
  } else {
    // This branch runs only the first time. The collection gets the order as its owner, and its
    // callbacks are wired to recompute totals and pass events on.
    itens_ = zyl::NewCollection<TItensPedido>(static_cast<IPedido*>(this));
    itens_->OnItemAdicionado = [this](TItemPedido& item) { ItemAdicionado(item); };
    itens_->OnItemRemovido = [this](int posicao) { ItemRemovido(posicao); };
    // Any change in the items recomputes totals, then recalculates taxes and notifies, unless a
    // batch is in progress.
    itens_->OnAlteracao = [this] {
      CalcularTotais();
      AtualizarENotificar();
    };
    // An item update recomputes totals but does not recalculate taxes. It is passed on to every
    // listener in OnItemAtualizado.
    itens_->OnItemAtualizado = [this](TItemPedido& item) {
      CalcularTotais();
      for (const auto& ouvinte : OnItemAtualizado) ouvinte(item);
    };
  }
}

void TPedido::Limpar() {
  // Carregando is set during the reset so that the customer setter below does not fire
  // OnClienteAlterado.
  Carregando = true;
  Initialize();
  IdConveniado = 0;
  IdConveniadoCarregado = 0;
  IdPedidoOrigem = 0;
  IdFornecedor = 0;
  IdNotaEletronica = 0;
  IdNotaServico = 0;
  Nota = 0;
  // Owned helpers are emptied in place instead of dropped, except the partner record, which is
  // reloaded on demand.
  if (consumidor_) consumidor_->Limpar();
  if (parcelamento_) parcelamento_->Clear();
  conveniado_.reset();
  financeiro_->Clear();
  // Initialize already set IdCliente to the consumer parameter, so this call returns at once. The
  // name comes from the lookup on the next line, when that customer exists.
  SetIdCliente(ParametroInteiro(zyl::TParametroEnum::VdaClienteConsumidor));
  if (std::unique_ptr<TCliente> padrao = TCliente::LocalizarPorId(IdCliente)) ClienteNome = padrao->Nome;
  ComissaoInformada = 0;
  Entrada = 0;
  TotalBruto = 0;
  Desconto = 0;
  DescontoPercentual = 0;
  // The raw net total is zeroed directly; CalcularTotais then recomputes from the now empty items.
  totalLiquido_ = 0;
  Frete = 0;
  CalcularTotais();
  Carregando = false;
}

void TPedido::Load(int64_t id) {
  // Ids of zero or less, and the id already held, are ignored, so loading the same order again
  // keeps unsaved edits.
  if (id <= 0 || id == IdPedido) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPedido,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdPedido", zyl::Variant(static_cast<int32_t>(id))}});
  // Nothing has changed before this check, so a missing order leaves the object as it was.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Pedido %d não encontrado !!!", id));
  // BeginUpdate holds back totals, taxes and notifications while fields and items are read;
  // EndUpdate runs them once at the end.
  BeginUpdate();
  try {
    LoadFromDataSet(query);
    itens_->Carregar(IdPedido);
    // Loaded orders of status 1 get the customer's sale discount applied to their items again.
    if (Status == 1 && GetCliente().PossuiDescontoNaVenda())
      itens_->AplicarDescontoCliente(GetCliente().DescontoAplicar);
    CarregarEntrega();
  } catch (...) {
    // On failure the flags are dropped without EndUpdate, so no totals or notifications run on the
    // half-loaded data.
    Atualizando = Carregando = false;
    throw;
  }
  // State is set to persisted before EndUpdate, so listeners notified there see a persisted order.
  State = StatePersisted;
  EndUpdate();
}

void TPedido::LoadFromDataSet(zyl::IDataSet& dataSet) {
  auto inteiro = [&](const char* coluna) { return dataSet.FieldByName(coluna).AsInteger(); };
  auto real = [&](const char* coluna) { return dataSet.FieldByName(coluna).AsFloat(); };
  auto texto = [&](const char* coluna) { return dataSet.FieldByName(coluna).AsString(); };
  auto flag = [&](const char* coluna) { return texto(coluna) == "S"; };

  Empresa = inteiro("Empresa");
  IdPedido = inteiro("IdPedido");
  TipoVenda = static_cast<uint8_t>(inteiro("TipoVenda"));
  // Date and time live in separate columns. The value is the Data column plus the time part of
  // Hora, for example day 45000.0 plus 0.5 for noon.
  Data = zyl::TDateTime(dataSet.FieldByName("Data").AsDateTime().Value() +
                        zyl::TimeOf(dataSet.FieldByName("Hora").AsDateTime()).Value());
  Status = static_cast<uint8_t>(inteiro("Status"));
  IdNatureza = inteiro("IdNatureza");
  IdCondicao = inteiro("IdCondicao");
  IdCliente = inteiro("IdCliente");
  IdConsumidor = inteiro("IdConsumidor");
  IdComissionado = inteiro("IdComissionado");
  IdConveniado = inteiro("IdConveniado");
  // The partner id is also kept as loaded, so clearing IdConveniado later still writes and reads
  // the original partner.
  IdConveniadoCarregado = IdConveniado;
  IdTransportador = inteiro("IdTransportador");
  IdFazenda = inteiro("IdFazenda");
  ClienteNome = texto("ClienteNome");
  Comprador = texto("Comprador");
  Inf_Adicionais = texto("Inf_Adicionais");
  Observacao = texto("Observacao");
  ObsInterna = texto("ObsInterna");
  TotalBruto = real("TotalBruto");
  Frete = real("Frete");
  Desconto = real("Desconto");
  totalLiquido_ = real("TotalLiquido");
  TotalTributos = real("TotalTributos");
  TotalIssRetido = real("TotalIssRetido");
  ComissaoInformada = real("ComissaoInformada");
  Entrada = real("Entrada");
  Nota = inteiro("Nota");
  IdNotaEletronica = inteiro("IdNotaEletronica");
  IdNotaServico = inteiro("IdNotaServico");
  Terminal = texto("Terminal");
  IdRegistro = inteiro("IdRegistro");
  IdRegistroPDV = texto("IdRegistroPDV");
  Id_Externo = inteiro("Id_Externo");
  Origem = inteiro("Origem");
  IdPedidoOrigem = inteiro("IdPedidoOrigem");
  Beneficiario = NovoIdentBeneficiario(texto("FidelidadeDocumento"), texto("FidelidadeTelefone"));
  MovimentaEstoque = flag("MovimentaEstoque");
  MovimentaEstatistica = flag("MovimentaEstatistica");
  // Goes through the setter: if the supplier object already exists, it is reloaded and its name
  // replaces ClienteNome.
  SetIdFornecedor(inteiro("IdFornecedor"));
  // Snapshots of the kind and date as read. ExcluirDependentes and GravarCabecalho compare the
  // current values against them.
  TipoVendaCarregado = TipoVenda;
  DataCarregada = Data;
  GetEntrega().Tipo = static_cast<uint8_t>(inteiro("TipoEntrega"));
  GetEntrega().PrevisaoEntrega = dataSet.FieldByName("PrevisaoEntrega").AsDateTime();
  // The extra-column hook runs last, after every base field is set.
  MarkLoaded();
  CarregarCamposExtras(dataSet);
}

zyl::TPrimaryKey TPedido::GetPrimaryKey() const {
  // The key is company plus order id, the same pair the select filters on.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdPedido", IdPedido});
}

std::string TPedido::ToString() const {
  std::string texto = NomeTipoVenda(TipoVenda);
  // An unsaved order (id 0) shows only the kind name, such as "Venda"; a saved one adds its
  // number, such as "Venda #57".
  if (IdPedido >= 1) texto += " #" + std::to_string(IdPedido);
  return texto;
}

// ---- saving ---------------------------------------------------------------------------------------------

bool TPedido::Save() {
  // Validation's messages reach the hook; a caller that must refuse asks Validate first.
  TActiveRecord::Save();
  // The header and every dependent row are written by SalvarEmTransacao inside one transaction.
  GravarEmTransacao([this] { SalvarEmTransacao(); });
  return true;
}

void TPedido::GravarEmTransacao(const std::function<void()>& passos) {
  // A new order gets its id from GravarCabecalho during the transaction. The id is put back on
  // failure, so a retry inserts again instead of updating a row that was rolled back.
  const int32_t idAnterior = IdPedido;
  try {
    zyl::RunInTransaction(passos);
  } catch (...) {
    IdPedido = idAnterior;
    throw;
  }
  // The loaded snapshots move to the saved values only after commit, so the next save compares
  // against what is stored.
  State = StatePersisted;
  TipoVendaCarregado = TipoVenda;
  DataCarregada = Data;
}

void TPedido::InternalSave() {
  // The same id-retry wrapper as the transactional save, here for the record's own save path.
  GravarComIdLivre(IdPedido, Empresa, [this] { GravarCabecalho(); });
}

void TPedido::SalvarEmTransacao() {
  // Delivered quantities are brought up to date before anything is deleted or written.
  itens_->AtualizarQtdeEntregue();
  // The stored status must be 3 as well, so an order switched to status 3 only in memory is not
  // treated as already registered.
  const bool registrado = IdPedido > 0 && Status == 3 && LerStatusGravado() == 3;
  // Deletion comes before every write, because the steps below rewrite the dependents in full.
  ExcluirDependentes();
  // An order for the default customer saves its consumer first, so the header gets that
  // IdConsumidor.
  if (ClienteEhPadrao()) GravarConsumidor();
  // Runs before the header so that a pre-registered customer's new IdCliente is written into it.
  PreCadastrarCliente();
  // The header is written before finance, delivery and items, which are keyed by the id it may
  // assign.
  GravarComIdLivre(IdPedido, Empresa, [this] { GravarCabecalho(); });
  GravarFinanceiro();
  GravarEntrega();
  itens_->GravarComTributos();
  itens_->VerificarOrigemExpedicao();
  GravarRelacionados();
  GravarComplementos();
  // The registration is not computed again by anything: the items' rows get it back as it was.
  if (registrado) RegistrarMovimentos(IdRegistro);
  // Inside the transaction: other programs hear of it on commit only.
  zyl::TFirebirdEventBus::PostFirebirdEvent(kEventoAtualizado);
}

void TPedido::ExcluirDependentes() {
  // An order loaded as a conditional and now a sale or conditional billing has nothing deleted.
  if ((TipoVenda == tvVenda || TipoVenda == tvFaturamentoCondicional) && TipoVendaCarregado == tvCondicional) return;
  // An order never saved owns no rows; "IdPedido=0" would reach movements of no order.
  if (IdPedido <= 0) return;
  // A registered order keeps its commissions: they were made at registration and nothing makes them again.
  const bool manterComissoes = Status == 3;
  // Status 3 orders skip only the two commission tables; the other four tables are always cleared.
  for (const char* tabela : kTabelasDependentes) {
    if (manterComissoes &&
        (std::string_view(tabela) == "TVdaComissaoLiberada" || std::string_view(tabela) == "TVdaPedidoComissao"))
      continue;
    ExcluirDoPedido(GetQuery(), tabela, kCondicaoPedido, Empresa, IdPedido);
  }
  // Item movements use the condition that spares rows with IdAlmox 99.
  ExcluirDoPedido(GetQuery(), "TEstProdutoMovimento", kCondicaoItens, Empresa, IdPedido);
  ExcluirComplementos();
}

void TPedido::GravarConsumidor() {
  // Saving the consumer may assign its id, which is copied into the header field.
  TConsumidor& consumidor = GetConsumidor();
  consumidor.Save();
  IdConsumidor = consumidor.IdConsumidor;
}

void TPedido::PreCadastrarCliente() {
  // Only digits are kept, so masked input such as "(11) 1234-5678" counts as "1112345678".
  const std::string documento = zyl::OnlyDigits(Beneficiario.Documento);
  const std::string telefone = zyl::OnlyDigits(Beneficiario.Telefone);
  if (documento.empty() && telefone.empty()) return;
  TCliente& cliente = GetCliente();
  // Only a customer flagged as a pre-registration is filled from the beneficiary; any other
  // customer is left untouched.
  if (!cliente.PreCadastro) return;
  // The default customer stays as it is: the identified person becomes a customer of its own.
  if (ClienteEhPadrao()) cliente.State = StateNew;
  if (!documento.empty()) cliente.CpfCnpj = zyl::FormatCpfCnpj(documento);
  if (!telefone.empty()) cliente.EnderecoPrincipal().Telefone = telefone;
  // The name prefers the document: with both present it is "PRE-CADASTRO - " plus the formatted
  // document, and the phone is used only when there is no document.
  cliente.Nome = "PRE-CADASTRO - " + (documento.empty() ? zyl::FormatPhone(telefone) : zyl::FormatCpfCnpj(documento));
  cliente.Fantasia = cliente.Nome;
  ClienteNome = cliente.Nome;
  cliente.Save();
  // The saved customer's id replaces the order's; for the default customer this is a new customer.
  IdCliente = cliente.IdCliente;
}

void TPedido::GravarCabecalho() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Id 0 means insert with a new id drawn from the company's generator; otherwise the row is
  // updated by company and id.
  if (IdPedido == 0) {
    const int32_t novo = ProximoIdPedido();
    builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
    builder.SetValue("IdPedido", novo);
    // Set before Execute. On a duplicate key GravarComIdLivre resets it to 0, and a failed
    // transaction restores the previous id.
    IdPedido = novo;
  } else {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    builder.Where("Empresa", Empresa);
    builder.Where("IdPedido", IdPedido);
  }
  builder.SetValue("TipoVenda", TipoVenda);
  builder.SetValue("Status", Status);
  builder.SetValue("IdNatureza", IdNatureza);
  builder.SetValue("IdCondicao", IdCondicao);
  builder.SetValue("IdCliente", IdCliente);
  builder.SetValue("IdConsumidor", IdConsumidor);
  builder.SetValue("IdComissionado", IdComissionado);
  // A cleared partner id still writes the id read at load, so clearing it here does not remove the
  // stored partner.
  builder.SetValue("IdConveniado", IdConveniado > 0 ? IdConveniado : IdConveniadoCarregado);
  builder.SetValue("IdFornecedor", IdFornecedor);
  builder.SetValue("IdTransportador", IdTransportador);
  builder.SetValue("IdFazenda", IdFazenda);
  builder.SetValue("ClienteNome", ClienteNome);
  builder.SetValue("Comprador", Comprador);
  builder.SetValue("Inf_Adicionais", Inf_Adicionais);
  builder.SetValue("Observacao", Observacao);
  builder.SetValue("ObsInterna", ObsInterna);
  builder.SetValue("TotalBruto", TotalBruto);
  builder.SetValue("Frete", Frete);
  builder.SetValue("Desconto", Desconto);
  // The net total is stored rounded to cents, not as the raw field.
  builder.SetValue("TotalLiquido", TotalLiquido());
  builder.SetValue("TotalTributos", TotalTributos);
  builder.SetValue("TotalIssRetido", TotalIssRetido);
  builder.SetValue("TaxaIssRetido", TaxaIssRetido);
  builder.SetValue("ComissaoInformada", ComissaoInformada);
  builder.SetValue("Entrada", Entrada);
  builder.SetValue("Nota", Nota);
  builder.SetValue("IdNotaEletronica", IdNotaEletronica);
  builder.SetValue("IdNotaServico", IdNotaServico);
  builder.SetValue("Empresa", Empresa);
  // The session user is written on every save and is not kept in the record.
  builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
  builder.SetValue("Terminal", Terminal);
  builder.SetValue("IdRegistro", IdRegistro);
  builder.SetValue("IdRegistroPDV", IdRegistroPDV);
  builder.SetValue("Id_Externo", Id_Externo);
  builder.SetValue("Origem", Origem);
  // Date and hour are written only when Data differs from what was loaded by a millisecond or
  // more. A value that lost precision on the round trip does not rewrite them, and a never-loaded
  // order, with DataCarregada zero, always writes them.
  if (std::abs(Data - DataCarregada) >= kUmMilissegundo) {
    builder.SetValue("Data", zyl::DateOf(Data));
    builder.SetValue("Hora", zyl::TimeOf(Data));
  }
  builder.SetValue("TipoEntrega", GetEntrega().Tipo);
  // The delivery forecast and origin order are written only when set, so an update never
  // overwrites stored values with zero.
  if (GetEntrega().PrevisaoEntrega.Value() > 0) builder.SetValue("PrevisaoEntrega", GetEntrega().PrevisaoEntrega);
  if (IdPedidoOrigem > 0) builder.SetValue("IdPedidoOrigem", IdPedidoOrigem);
  builder.SetValue("FidelidadeDocumento", Beneficiario.Documento);
  builder.SetValue("FidelidadeTelefone", Beneficiario.Telefone);
  // The movement flags come from the nature at save time, and the in-memory flags are updated too.
  GravarIndicadoresNatureza(builder);
  GravarCamposExtras(builder);
  // A pending registration stamp is written once with this header and then dropped;
  // EstatProcessada goes back to "N".
  if (registroPendente_) {
    builder.SetValue("RegistroData", registroPendente_->Data);
    builder.SetValue("RegistroHora", registroPendente_->Hora);
    builder.SetValue("EstatProcessada", "N");
  }
  builder.Execute();
  registroPendente_.reset();
}

int32_t TPedido::ProximoIdPedido() const {
  // The generator's value is cast down to the 32-bit order id.
  return static_cast<int32_t>(zyl::GenIdPositive(GeradorPedido(Empresa)));
}

void TPedido::GravarIndicadoresNatureza(zyl::IQueryBuilder& builder) {
  TNaturezaOperacao& natureza = GetNaturezaOperacao();
  MovimentaEstoque = natureza.MovimentaEstoque;
  MovimentaEstatistica = natureza.MovimentaEstatistica;
  builder.SetValue("MovimentaEstoque", SimNao(natureza.MovimentaEstoque));
  builder.SetValue("MovimentaFinanceiro", SimNao(natureza.MovimentaFinanceiro));
  builder.SetValue("MovimentaEstatistica", SimNao(natureza.MovimentaEstatistica));
}

void TPedido::GravarCamposExtras(zyl::IQueryBuilder&) {}

void TPedido::CarregarCamposExtras(zyl::IDataSet&) {}

void TPedido::GravarRelacionados() {
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(Empresa)}, {"IdPedido", zyl::Variant(IdPedido)}};
  zyl::ExecutarComValores(GetQuery(), kExcluirRelacionados, chave);
  zyl::ExecutarComValores(GetQuery(), kInserirRelacionados, chave);
}

void TPedido::GravarEntrega() {
  GetEntrega().Gravar(IdPedido);
}

void TPedido::CarregarEntrega() {
  // Finance data is loaded together with the delivery as part of Load.
  CarregarFinanceiro();
  GetEntrega().Carregar(IdPedido);
}

void TPedido::ExcluirPedido() {
  // Movements, registration rows and the header are deleted in one transaction, in that order, by
  // company and order id.
  zyl::RunInTransaction([this] {
    for (const char* tabela : {"TEstProdutoMovimento", "TRegRegistro", "TVdaPedido"})
      ExcluirDoPedido(GetQuery(), tabela, kCondicaoPedido, Empresa, IdPedido);
  });
}

void TPedido::VincularNotaFiscal(int32_t idNota) {
  IdNotaEletronica = idNota;
  // For purchase returns, remittances and remittance returns, linking the invoice also sets status
  // 3.
  if (TipoVenda == tvDevolucaoCompra || TipoVenda == tvRemessa || TipoVenda == tvRetornoRemessa) Status = 3;
  // The header is rewritten first, then every stock movement of the order gets the same invoice
  // id.
  GravarCabecalho();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, "TEstProdutoMovimento");
  builder.SetValue("IdNotaEletronica", IdNotaEletronica);
  builder.Where("IdPedido", IdPedido);
  builder.Where("Empresa", Empresa);
  builder.Execute();
}

// ---- values ---------------------------------------------------------------------------------------------

double TPedido::ValorAReceber() const {
  // The amount left after the down payment: a total of 100.00 with 30.00 down gives 70.00.
  return ValorTotal() - Entrada;
}

double TPedido::ValorTotal() const {
  // Net total plus taxes minus retained ISS: 100.00 + 5.00 − 2.00 = 103.00.
  return TotalLiquido() + TotalTributos - TotalIssRetido;
}

bool TPedido::MovimentaFinanceiro() {
  return GetNaturezaOperacao().MovimentaFinanceiro;
}

std::unique_ptr<IFinanceiro> TPedido::CriarFinanceiro() {
  // The base order has no finance kind, so this always throws, naming the class.
  throw zyl::ZylException(zyl::Format("Financeiro para a classe %s não implementado", ClassName()));
}

bool TPedido::TemValor() const {
  // The total is compared after rounding to cents, so 0.004 counts as no value.
  return zyl::RoundABNT(ValorTotal(), 2) != 0;
}

double TPedido::TotalLiquido() const {
  // Rounded on every read; the raw field keeps any extra precision.
  return zyl::RoundABNT(totalLiquido_, 2);
}

bool TPedido::EmiteDocumentoFiscal() {
  TNaturezaOperacao& natureza = GetNaturezaOperacao();
  return natureza.EmiteNFe() || natureza.EmiteNFCe();
}

void TPedido::AtualizarValorReceber() {
  // Only when the nature moves no finance is the net total recorded as the amount without finance.
  if (!MovimentaFinanceiro()) GetFinanceiro().SetValorSemFinanceiro(zyl::Currency::FromDouble(TotalLiquido()));
}

// ---- items ----------------------------------------------------------------------------------------------

bool TPedido::TemItensAtivos() const {
  // Returns false for an empty list or when every item is cancelled.
  for (const TItemPedido& item : *itens_)
    if (!item.EstaCancelado()) return true;
  return false;
}

void TPedido::IncluirItem(std::unique_ptr<TItemPedido> item) {
  itens_->IncluirItem(std::move(item));
}

void TPedido::AdicionarItem(std::unique_ptr<TItemPedido> item) {
  itens_->AdicionarItem(std::move(item));
}

void TPedido::RemoverItem(TItemPedido& item) {
  itens_->Remover(item);
}

void TPedido::AlternarCancelamentoItem(TItemPedido& item) {
  item.SetCancelado(!item.Cancelado);
}

void TPedido::ItemAdicionado(TItemPedido& item) {
  // Totals are recomputed before the listener runs, so it sees the new totals.
  CalcularTotais();
  if (OnItemAdicionado) OnItemAdicionado(*this, item);
}

void TPedido::ItemRemovido(int posicao) {
  // As with additions, totals are recomputed before the listener hears the position removed.
  CalcularTotais();
  if (OnItemRemovido) OnItemRemovido(*this, posicao);
}

// ---- links ----------------------------------------------------------------------------------------------

TCliente& TPedido::GetCliente() {
  // Reloads only when the cached customer's id differs from IdCliente, so a direct change of
  // IdCliente is picked up on the next call.
  if (cliente_->IdCliente != IdCliente) cliente_->Load(IdCliente);
  return *cliente_;
}

void TPedido::SetClienteNome(const std::string& nome) {
  ClienteNome = nome;
  // The consumer is created or loaded if needed, so the name reaches it too.
  GetConsumidor().Nome = nome;
}

bool TPedido::ClienteEhPadrao() const {
  // The default customer is the configured consumer id, read on each call.
  return IdCliente == ParametroInteiro(zyl::TParametroEnum::VdaClienteConsumidor);
}

void TPedido::SetIdCliente(int32_t idCliente) {
  if (idCliente == IdCliente) return;
  // An unknown id leaves the order as it was. The id already held returns at once, without
  // applying prices again.
  if (std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(idCliente)) SetCliente(*cliente);
}

void TPedido::AtribuirCliente(std::unique_ptr<TCliente> cliente) {
  // A null customer is ignored.
  if (cliente) SetCliente(*cliente);
}

void TPedido::CopiarCliente(const TCliente& cliente) {
  // Copies the customer's data only; the order's id, name, prices and events stay as they are.
  if (&cliente != cliente_.get()) cliente_->Assign(cliente);
}

void TPedido::SetCliente(const TCliente& cliente) {
  // An inactive customer is refused unless IdRegistroPDV is set.
  if (IdRegistroPDV.empty() && !cliente.Ativo) throw zyl::CadastroInativo(cliente.ToString());
  // Read before Assign, while it still describes the previous customer, whose product discounts
  // are cleared below.
  const bool descontoAnterior = cliente_->IdCliente != 0 && cliente_->PossuiDescontoNaVenda();
  if (&cliente != cliente_.get()) cliente_->Assign(cliente);
  IdCliente = cliente.IdCliente;
  ClienteNome = cliente.Nome;
  // For the default customer, a consumer name already entered wins over the customer's own name.
  if (ClienteEhPadrao() && consumidor_ && !consumidor_->Nome.empty()) ClienteNome = consumidor_->Nome;
  // Status 3 orders keep their condition, seller, prices and totals; only the customer fields
  // change.
  if (Status != 3) {
    if (MovimentaFinanceiro()) {
      // Copied first: the setters below may reload the customer.
      const int32_t idCondicao = cliente_->IdCondicao;
      const int32_t idComissionado = cliente_->IdComissionado;
      if (idCondicao > 0) SetIdCondicao(idCondicao);
      if (idComissionado > 0) SetIdComissionado(idComissionado);
    }
    if (descontoAnterior) itens_->LimparDescontosProdutos();
    // The new customer's special prices are loaded and applied to the items, then the customer's
    // sale discount on top.
    GetPrecosDiferenciados().Carregar(IdCliente);
    itens_->AplicarPrecosDiferenciados(precosDiferenciados_.get());
    if (cliente_->PossuiDescontoNaVenda()) itens_->AplicarDescontoCliente(cliente_->DescontoAplicar);
    CalcularTotais();
  }
  // Listeners hear of the change only outside loads and batched updates.
  if (!Carregando && !Atualizando && OnClienteAlterado) OnClienteAlterado(*this, *cliente_);
}

TCondicaoPagto& TPedido::GetCondicaoPagto() {
  // -1: no condition; the record stays empty.
  const int32_t id = IdCondicao < 0 ? 0 : IdCondicao;
  if (condicao_->IdCondicao != id) condicao_->Load(id);
  return *condicao_;
}

void TPedido::SetIdCondicao(int32_t idCondicao) {
  if (idCondicao == IdCondicao) return;
  if (idCondicao < 0) {
    // A status 3 order keeps its condition.
    if (Status == 3) return;
    condicao_->Limpar();
    // -1 marks no condition: the down payment and instalments are cleared and totals recomputed.
    IdCondicao = -1;
    Entrada = 0;
    if (parcelamento_) parcelamento_->Clear();
    CalcularTotais();
    AtualizarENotificar();
    if (OnCondicaoAlterada) OnCondicaoAlterada(*this);
    return;
  }
  // An unknown id raises the register's ERecordNotFound before anything changes.
  std::unique_ptr<TCondicaoPagto> condicao = zyl::NewRecord<TCondicaoPagto>();
  condicao->Load(idCondicao);
  SetCondicaoPagto(*condicao);
}

void TPedido::SetCondicaoPagto(const TCondicaoPagto& condicao) {
  // Status 3 orders ignore the call, even for an inactive condition.
  if (Status == 3) return;
  if (!condicao.Ativa)
    throw zyl::ECadastroInativo(zyl::Format("Condição de Pagamento \"%s\" inativa", condicao.Descricao));
  if (&condicao != condicao_.get()) condicao_->Assign(condicao);
  IdCondicao = condicao.IdCondicao;
  // Zeroed first so that SetEntrada sees a change whenever the new minimum is above zero.
  Entrada = 0;
  // When the condition requires a down payment and sets a minimum percentage, the down payment is
  // that share of the net total: 20% of 250.00 gives 50.00. Otherwise it is 0.
  SetEntrada(GetCondicaoPagto().ComEntrada && condicao_->EntradaMinima > 0 ? GetValorEntradaMinima() : 0);
  // A system parameter decides whether changing the condition clears the product discounts.
  if (zyl::Parametro(zyl::TParametroEnum::VdaLimpaDescontoCondicao)->AsBoolean()) {
    itens_->LimparDescontosProdutos();
    CalcularTotais();
  }
  // Wholesale and item prices are recalculated before the instalments, so the instalments split
  // the new amount to receive.
  AplicarPrecoAtacado();
  itens_->RecalcularPrecos();
  IParcelamento& parcelamento = GetParcelamento();
  // Instalments are generated again from scratch for the amount left after the down payment.
  parcelamento.Clear();
  parcelamento.GerarParcelas(zyl::Currency::FromDouble(ValorAReceber()));
  CalcularTotais();
  AtualizarENotificar();
  if (OnCondicaoAlterada) OnCondicaoAlterada(*this);
}

double TPedido::GetValorEntradaMinima() {
  // The minimum down payment is a percentage of the rounded net total.
  return TotalLiquido() * GetCondicaoPagto().EntradaMinima / 100;
}

void TPedido::SetEntrada(double entrada) {
  // An unchanged value returns at once. Otherwise the remaining amount is spread again, but only
  // if instalments were already created.
  if (entrada == Entrada) return;
  Entrada = entrada;
  if (parcelamento_) parcelamento_->DistribuirValor(-1, zyl::Currency::FromDouble(ValorAReceber()));
}

TNaturezaOperacao& TPedido::GetNaturezaOperacao() {
  // Reloaded when the cached nature's id differs from IdNatureza.
  if (natureza_->IdNatureza != IdNatureza) natureza_->Load(IdNatureza);
  return *natureza_;
}

void TPedido::SetIdNatureza(int32_t idNatureza) {
  // Status 3 orders refuse a nature change with an error, unlike the condition setters, which
  // return quietly.
  if (Status == 3) throw EOperacaoInvalida("Não é permitido mudar a Natureza de Operação de um pedido registrado!");
  // An unknown id raises the register's ERecordNotFound before anything changes.
  std::unique_ptr<TNaturezaOperacao> natureza = zyl::NewRecord<TNaturezaOperacao>();
  natureza->Load(idNatureza);
  SetNaturezaOperacao(*natureza);
}

void TPedido::SetNaturezaOperacao(const TNaturezaOperacao& natureza) {
  if (Status == 3) throw EOperacaoInvalida("Não é permitido mudar a Natureza de Operação de um pedido registrado!");
  // The previous price kind is read before Assign; it decides whether the item prices must be
  // recalculated.
  const uint8_t precoAnterior = GetNaturezaOperacao().PrecoUtilizado;
  if (&natureza != natureza_.get()) natureza_->Assign(natureza);
  IdNatureza = natureza.IdNatureza;
  // The order's kind follows the nature's operation type.
  TipoVenda = natureza.TipoOperacao;
  // With the same price kind only totals are recomputed; with a different one the items apply the
  // nature again and are repriced.
  if (natureza.PrecoUtilizado == precoAnterior) {
    CalcularTotais();
  } else {
    itens_->AplicarNatureza(false);
    itens_->RecalcularPrecos();
  }
  AtualizarENotificar();
}

TComissionado& TPedido::GetComissionado() {
  if (comissionado_->IdComissionado != IdComissionado) {
    // A fresh record replaces the cached one, so an id of zero or less gives an empty seller
    // rather than the previous one.
    comissionado_ = zyl::NewRecord<TComissionado>();
    if (IdComissionado > 0) comissionado_->Load(IdComissionado);
  }
  return *comissionado_;
}

void TPedido::SetIdComissionado(int32_t idComissionado) {
  // An id that finds no seller leaves the order unchanged.
  if (std::unique_ptr<TComissionado> comissionado = TComissionado::BuscarPorId(idComissionado))
    SetComissionado(*comissionado);
}

void TPedido::SetComissionado(const TComissionado& comissionado) {
  if (!comissionado.Ativo) throw zyl::ECadastroInativo("Comissionado " + comissionado.Nome);
  // A copy is kept, so the order does not depend on the caller's record; the items are updated
  // from this copy.
  if (&comissionado != comissionado_.get()) comissionado_ = TComissionado::CreateCopia(comissionado);
  IdComissionado = comissionado.IdComissionado;
  itens_->AtualizarComissionado(*comissionado_);
  AtualizarENotificar();
}

void TPedido::SetIdFornecedor(int32_t idFornecedor) {
  IdFornecedor = idFornecedor;
  // The supplier's name replaces ClienteNome only when the supplier object already exists and
  // loads; otherwise only the id is stored.
  if (fornecedor_ && fornecedor_->Carregar(idFornecedor)) ClienteNome = fornecedor_->GetNome();
}

IFornecedor& TPedido::GetFornecedor() {
  if (!fornecedor_) {
    // Created on first use through the finance service registry, and loaded when an id is set.
    fornecedor_ = ServicoFinanceiro(ServicosFinanceiros().CriarFornecedor, "CriarFornecedor")();
    if (IdFornecedor > 0) fornecedor_->Carregar(IdFornecedor);
  }
  return *fornecedor_;
}

TConsumidor& TPedido::GetConsumidor() {
  if (!consumidor_) {
    consumidor_ = zyl::NewRecord<TConsumidor>();
    // A new consumer with no id stays empty.
    if (IdConsumidor > 0) consumidor_->Load(IdConsumidor);
  }
  return *consumidor_;
}

TCliente& TPedido::GetConveniado() {
  // Falls back to the id read at load when IdConveniado was cleared.
  const int32_t id = IdConveniado > 0 ? IdConveniado : IdConveniadoCarregado;
  if (!conveniado_) conveniado_ = zyl::NewRecord<TCliente>();
  if (conveniado_->IdCliente != id) conveniado_->Load(id);
  return *conveniado_;
}

TPrecosDiferenciados& TPedido::GetPrecosDiferenciados() {
  // Created once for the customer current at that time; SetCliente reloads it for each new
  // customer.
  if (!precosDiferenciados_) precosDiferenciados_ = zyl::NewCollection<TPrecosDiferenciados>(IdCliente);
  return *precosDiferenciados_;
}

IParcelamento& TPedido::GetParcelamento() {
  if (!parcelamento_)
    parcelamento_ = ServicoFinanceiro(ServicosFinanceiros().CriarParcelamento, "CriarParcelamento")(GetCondicaoPagto());
  return *parcelamento_;
}

IFinanceiro& TPedido::GetFinanceiro() {
  if (!financeiro_) financeiro_ = CriarFinanceiro();
  return *financeiro_;
}

TEntrega& TPedido::GetEntrega() {
  return *entrega_;
}

const IDestinatario& TPedido::GetDestinatario() {
  // A nature with Destinatario 2 picks the supplier. Otherwise it is the consumer for the default
  // customer and the customer for anyone else.
  if (GetNaturezaOperacao().Destinatario == 2) return GetFornecedor();
  if (ClienteEhPadrao()) return GetConsumidor();
  return GetCliente();
}

bool TPedido::EhInterestadual() {
  const std::string uf = GetDestinatario().GetEnderecoPrincipal().GetUF();
  // An empty state in the destination's address counts as not interstate.
  return !uf.empty() && uf != DadosEmpresaAtual().UF;
}

bool TPedido::RetemISS() {
  // The base order never retains ISS.
  return false;
}

// ---- copies ---------------------------------------------------------------------------------------------

void TPedido::CopiarDe(const TPedido& outro) {
  // Copying an order onto itself does nothing.
  if (&outro == this) return;
  IdPedido = outro.IdPedido;
  Empresa = outro.Empresa;
  TipoVenda = outro.TipoVenda;
  TipoVendaCarregado = outro.TipoVendaCarregado;
  Status = outro.Status;
  Data = outro.Data;
  DataCarregada = outro.DataCarregada;
  TotalBruto = outro.TotalBruto;
  TotalAcrescimo = outro.TotalAcrescimo;
  Desconto = outro.Desconto;
  DescontoPercentual = outro.DescontoPercentual;
  totalLiquido_ = outro.totalLiquido_;
  TotalTributos = outro.TotalTributos;
  TotalIssRetido = outro.TotalIssRetido;
  TotalProdutos = outro.TotalProdutos;
  TotalServicos = outro.TotalServicos;
  TotalTerceiros = outro.TotalTerceiros;
  Frete = outro.Frete;
  TaxaIssRetido = outro.TaxaIssRetido;
  ComissaoInformada = outro.ComissaoInformada;
  Entrada = outro.Entrada;
  Observacao = outro.Observacao;
  ObsInterna = outro.ObsInterna;
  Inf_Adicionais = outro.Inf_Adicionais;
  ClienteNome = outro.ClienteNome;
  Comprador = outro.Comprador;
  Terminal = outro.Terminal;
  IdRegistroPDV = outro.IdRegistroPDV;
  IdNatureza = outro.IdNatureza;
  IdCondicao = outro.IdCondicao;
  IdCliente = outro.IdCliente;
  IdComissionado = outro.IdComissionado;
  IdConsumidor = outro.IdConsumidor;
  IdFornecedor = outro.IdFornecedor;
  IdTransportador = outro.IdTransportador;
  IdConveniado = outro.IdConveniado;
  IdConveniadoCarregado = outro.IdConveniadoCarregado;
  IdNotaEletronica = outro.IdNotaEletronica;
  Nota = outro.Nota;
  IdNotaServico = outro.IdNotaServico;
  IdPedidoOrigem = outro.IdPedidoOrigem;
  IdRegistro = outro.IdRegistro;
  Id_Externo = outro.Id_Externo;
  Origem = outro.Origem;
  IdFazenda = outro.IdFazenda;
  MovimentaEstoque = outro.MovimentaEstoque;
  MovimentaEstatistica = outro.MovimentaEstatistica;
  DistribuiDescontoTerceiros = outro.DistribuiDescontoTerceiros;
  Beneficiario = outro.Beneficiario;
  // Linked records are copied into this order's own instances, not shared.
  entrega_->CopiarDe(*outro.entrega_);
  natureza_->Assign(*outro.natureza_);
  condicao_->Assign(*outro.condicao_);
  cliente_->Assign(*outro.cliente_);
  // The seller is replaced by a new copy, while the other linked records are assigned in place.
  comissionado_ = TComissionado::CreateCopia(*outro.comissionado_);
  // The consumer and partner are copied only when the source has them; GetConsumidor creates the
  // target first.
  if (outro.consumidor_) {
    GetConsumidor();
    consumidor_->Assign(*outro.consumidor_);
  }
  if (outro.conveniado_) {
    if (!conveniado_) conveniado_ = zyl::NewRecord<TCliente>();
    conveniado_->Assign(*outro.conveniado_);
  }
  // The supplier is read again by its id when used.
  fornecedor_.reset();
  // Items are assigned, then apply the nature again unless either order is a quote.
  itens_->Assign(outro.itens_.get());
  if (TipoVenda != tvOrcamento && outro.TipoVenda != tvOrcamento) itens_->AplicarNatureza(false);
  CalcularTotais();
}

void TPedido::AssignTo(zyl::TActiveRecord& target) const {
  // A target that is not an order falls back to the record's generic copy.
  auto* outro = dynamic_cast<TPedido*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->CopiarDe(*this);
  // Instalments are copied only when this order has built them, and the target's are cleared
  // first.
  if (parcelamento_) {
    IParcelamento& parcelamento = outro->GetParcelamento();
    parcelamento.Clear();
    parcelamento.CopiarParcelas(*parcelamento_);
  }
}

// ---- updates and notifications --------------------------------------------------------------------------

void TPedido::BeginUpdate() {
  Atualizando = true;
  // Both flags are raised: Atualizando stops AtualizarENotificar, and Carregando stops the
  // customer-change event.
  Carregando = true;
  itens_->BeginUpdate();
}

void TPedido::EndUpdate() {
  Atualizando = false;
  Carregando = false;
  // The items end their update before totals and taxes are recomputed once for the whole batch.
  itens_->EndUpdate();
  CalcularTotais();
  AtualizarENotificar();
}

void TPedido::AtualizarENotificar() {
  // Inside a batch nothing is recalculated or notified; EndUpdate does both once at the end.
  if (Atualizando) return;
  itens_->CalcularTributos();
  if (OnAlteracao) OnAlteracao(*this);
}

void TPedido::NotificarAlteracao() {
  // Notifies without recalculating taxes, even during a batch.
  if (OnAlteracao) OnAlteracao(*this);
}

}  // namespace vexa
