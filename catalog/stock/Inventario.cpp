/*
 * Records a stock inventory: a header (TInventario) with items, each a product with a counted
 * quantity, serial numbers and batches. Save checks the state and every batch-controlled item
 * before writing, inserts the header under the next id, then for each item writes a product
 * movement, its serial numbers and its batch movements, and publishes TProdutoAtualizado. The
 * order matters: the header id goes into each movement, and each movement's id goes into that
 * item's batch movements. GravarInventarioDoProduto wraps one product in a one-item inventory and
 * reloads the product's balances and batches afterwards.
 */
#include "catalog/stock/Inventario.h"

#include "catalog/stock/MovimentoProduto.h"
#include "catalog/stock/NumerosSerieProduto.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>
#include <cmath>

namespace vexa {

namespace {

constexpr char kSelectInventario[] =
    "SELECT * FROM TEstInventario Inv WHERE Empresa = :Empresa AND IdInventario = :IdInventario";
constexpr char kInsertInventario[] =
    "INSERT INTO TEstInventario (Empresa, IdInventario, IdAlmox, IdUsuario, Usuario, Tipo, DataHora, AberturaData, "
    "AberturaHora, BloqueiaProduto, Obs) VALUES (:Empresa, :IdInventario, :IdAlmox, :IdUsuario, :Usuario, :Tipo, "
    ":DataHora, :AberturaData, :AberturaHora, :BloqueiaProduto, :Obs)";

// The enums are read and written by position in these arrays: LoadFromDataSet turns text into an
// index and GravarCabecalho writes kTipos at the Tipo value, so order must match the enums.
constexpr std::array<const char*, 3> kSituacoes{"ABERTO", "CANCELADO", "EFETIVADO"};
constexpr std::array<const char*, 2> kTipos{"AJU", "INV"};

// Quantities are stored with four decimals: a difference below that is none.
constexpr double kTolerancia = 0.00005;

// Exact, case-sensitive match; e.g. "FECHADO" for a situation throws "StrToStatusInventario:
// Conversão falhou!" with the value.
template <size_t N>
size_t IndiceDoTexto(const std::array<const char*, N>& textos, const std::string& texto, const char* funcao) {
  for (size_t i = 0; i < N; ++i)
    if (texto == textos[i]) return i;
  throw zyl::ZylException(zyl::Format("%s: Conversão falhou!\r\nValor (%s) recebido não é válido", funcao, texto));
}

// Example: a non-fractional item with new quantity 5.7 expects batches totalling 5; a sum of
// 5.00003 still matches under the tolerance, 5.0001 does not.
bool LotesConferem(const TItemInventario& item, double somaSaldoNovo) {
  const double nova = item.NovaQuantidade();
  // Whole units are counted as whole numbers; a fractional product's batches carry its decimals.
  const double esperada = item.Fracionado ? nova : std::trunc(nova);
  return std::fabs(esperada - somaSaldoNovo) < kTolerancia;
}

}  // namespace

// ---- TItemInventario --------------------------------------------------------------------------------------

void TItemInventario::Load(int64_t id) {
  // A reload is skipped only when the record is already loaded with the same id; any other case
  // reads the product again.
  if (Loaded && id == IdProduto) return;
  TProduto::Load(id);
}

// Example: available 25 and unit quantity 12 give 2.0833, truncated to 2 unless the product is
// fractional.
double TItemInventario::EstoqueAtual() const {
  const double quantidadeUnidade = UnidadeMedida.Quantidade;
  if (quantidadeUnidade <= 0) return 0;
  const double estoque = Estoque().EstDisponivel / quantidadeUnidade;
  return Fracionado ? estoque : std::trunc(estoque);
}

TLotesProduto& TItemInventario::LotesDoItem() {
  return ComoLotesProduto(GetLotes());
}

// The item's serial numbers are appended to the product's list and that list is saved; a list of
// another type throws before anything is added.
void TItemInventario::GravarNumerosSerie() {
  if (NumerosSerie.empty()) return;
  auto* lista = dynamic_cast<TNumerosSerieProduto*>(&TProduto::NumerosSerie());
  if (!lista) throw zyl::ZylException("Lista de números de série sem os números do produto");
  for (const std::string& numero : NumerosSerie) lista->Add(numero);
  lista->Salvar();
}

void TItemInventario::GravarLotes() {
  if (!ControlaLote) return;
  // Each batch is saved with the item's principal id before its movement is prepared.
  for (const auto& lote : LotesDoItem()) {
    lote->IdProdutoPrincipal = GetIdProdutoPrincipal();
    lote->Save();
    // A deleted batch read with a balance is emptied; any other batch moves only its quantity.
    const bool esvazia = lote->Deletado() && !lote->Novo && lote->SaldoAtual() != 0;
    // A batch with no quantity moves nothing unless it is being emptied.
    if (lote->Quantidade == 0 && !esvazia) continue;
    TMovimentoLote& movimento = lote->Movimento();
    movimento.Origem = TOrigemMovimentoLote::AJU;
    movimento.Status = TStatusMovimentoLote::V;
    movimento.IdProduto = IdProduto;
    // IdMovimento must already hold the product movement's id, which GravarItem sets before
    // calling Save.
    movimento.IdMovimento = IdMovimento;
    // An item outside an inventory writes id 0 and the plain inventory movement type.
    movimento.IdInventario = Inventario ? Inventario->IdInventario : 0;
    movimento.TipoMovimento = Inventario ? Inventario->TipoMovimento : TTipoMovimentoProduto::tmInventario;
    lote->PrepararMovimento();
    movimento.Save();
  }
}

// Serial numbers come before batches; the product record itself is not written. Always returns
// true.
bool TItemInventario::Save() {
  GravarNumerosSerie();
  GravarLotes();
  return true;
}

// ---- TItensInventario -------------------------------------------------------------------------------------

int TItensInventario::Add(std::unique_ptr<zyl::TActiveRecord> record) {
  // Sequencia is the count after adding, the 1-based position of an appended item: the third item
  // gets 3, which VerificarLotes shows in its message.
  const int indice = TActiveCollectionOf::Add(std::move(record));
  GetItem(indice).Sequencia = Count();
  return indice;
}

TItemInventario& TItensInventario::Adicionar() {
  return GetItem(Add(zyl::NewRecord<TItemInventario>()));
}

// ---- TInventario ------------------------------------------------------------------------------------------

TInventario::TInventario(zyl::TCreateKey key, int32_t idAlmox, TTipoMovimentoProduto tipoMovimento)
    : TActiveRecord(key), IdAlmox(idAlmox), TipoMovimento(tipoMovimento) {}

std::unique_ptr<TInventario> TInventario::Create(int32_t idAlmox, TTipoMovimentoProduto tipoMovimento) {
  return zyl::NewRecord<TInventario>(idAlmox, tipoMovimento);
}

// The items collection exists only after this runs. The opening time is the server's, kept as date
// and as "hh:nn:ss" text.
void TInventario::Initialize() {
  itens_ = zyl::NewCollection<TItensInventario>();
  Empresa = zyl::IdEmpresaSessao();
  Usuario = zyl::NomeUsuarioSessao();
  IdUsuario = zyl::IdUsuarioSessao();
  DataHora = zyl::ServerNow();
  AberturaData = zyl::DateOf(DataHora);
  AberturaHora = zyl::FormatDateTime("hh:nn:ss", DataHora);
}

// Only items, warehouse and product blocking are reset; situation, type, notes and user fields
// keep their values.
void TInventario::Limpar() {
  itens_->Clear();
  IdAlmox = 0;
  BloqueiaProduto = false;
}

// The id is set before anything else, so an id not above 0 leaves a new, empty record with that
// id, and a missing row throws while the record stays new with the requested id. Items are not
// read.
void TInventario::Ler(int64_t id) {
  IdInventario = static_cast<int32_t>(id);
  Limpar();
  State = StateNew;
  if (id <= 0) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, kSelectInventario,
      {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdInventario", zyl::Variant(IdInventario)}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Inventário de estoque não econtrado para código: %d", id));
  LoadFromDataSet(query);
  State = StatePersisted;
}

// Asking for the id already held reads nothing; Recarregar forces a read of it.
void TInventario::Load(int64_t id) {
  if (id != IdInventario) Ler(id);
}

void TInventario::Recarregar() {
  Ler(IdInventario);
}

// Unknown situation or type text throws from IndiceDoTexto after the earlier fields were already
// set.
void TInventario::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdInventario = dataSet.FieldByName("IdInventario").AsInteger();
  IdAlmox = dataSet.FieldByName("IdAlmox").AsInteger();
  Situacao = static_cast<TSituacaoInventario>(
      IndiceDoTexto(kSituacoes, zyl::Trim(dataSet.FieldByName("Situacao").AsString()), "StrToStatusInventario"));
  Tipo = static_cast<TTipoInventario>(
      IndiceDoTexto(kTipos, zyl::Trim(dataSet.FieldByName("Tipo").AsString()), "StrToTipoInventario"));
  Obs = dataSet.FieldByName("Obs").AsString();
  BloqueiaProduto = zyl::SNToBool(dataSet.FieldByName("BloqueiaProduto").AsString());
  Usuario = dataSet.FieldByName("Usuario").AsString();
  IdUsuario = dataSet.FieldByName("IdUsuario").AsInteger();
  DataHora = dataSet.FieldByName("DataHora").AsDateTime();
  AberturaData = dataSet.FieldByName("AberturaData").AsDateTime();
  AberturaHora = dataSet.FieldByName("AberturaHora").AsString();
  EncerramentoData = dataSet.FieldByName("EncerramentoData").AsDateTime();
  EncerramentoHora = dataSet.FieldByName("EncerramentoHora").AsDateTime();
  EncerramentoIdUsuario = dataSet.FieldByName("EncerramentoIdUsuario").AsInteger();
  CancelData = dataSet.FieldByName("CancelData").AsDateTime();
  CancelHora = dataSet.FieldByName("CancelHora").AsDateTime();
  CancelIdUsuario = dataSet.FieldByName("CancelIdUsuario").AsInteger();
  Loaded = true;
}

// Runs before anything is written, so a mismatching batch total stops the save with nothing
// stored; the sequence is printed with three digits, e.g. item 7 as "007".
void TInventario::VerificarLotes() {
  for (TItemInventario& item : *itens_) {
    if (!item.ControlaLote) continue;
    if (!LotesConferem(item, item.LotesDoItem().SomaSaldoNovo()))
      throw EErroInventario(zyl::Format("Informe o lote de validade do item %.3d", item.Sequencia));
  }
}

// The id comes from NextId for the session company and is passed to the insert; the id returned
// becomes IdInventario. Empresa is set only after the insert returned.
void TInventario::GravarCabecalho() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQuery& query = GetQuery();
  IdInventario = static_cast<int32_t>(zyl::InserirComProximoId(
      [&] { return NextId(TableName(), "IdInventario", empresa); },
      [&](int64_t id) {
        zyl::ExecutarComValores(query, kInsertInventario,
                                {{"Empresa", zyl::Variant(empresa)},
                                 {"IdInventario", zyl::Variant(static_cast<long long>(id))},
                                 {"IdAlmox", zyl::Variant(IdAlmox)},
                                 {"IdUsuario", zyl::ReferenciaOuNulo(IdUsuario)},
                                 {"Usuario", zyl::TextoOuNulo(Usuario)},
                                 {"Tipo", zyl::Variant(std::string(kTipos[static_cast<size_t>(Tipo)]))},
                                 {"DataHora", zyl::Variant(DataHora)},
                                 {"AberturaData", zyl::Variant(AberturaData)},
                                 {"AberturaHora", zyl::Variant(AberturaHora)},
                                 {"BloqueiaProduto", zyl::Variant(zyl::BoolToSN(BloqueiaProduto))},
                                 {"Obs", zyl::TextoOuNulo(Obs)}});
      }));
  Empresa = empresa;
}

// The item points back to this inventory so its batch movements take the header's id and movement
// type. The movement must be saved before item.Save, because its id is copied into the item for
// the batch movements.
void TInventario::GravarItem(TItemInventario& item) {
  item.Inventario = this;
  std::unique_ptr<TMovimentoProduto> movimento = zyl::NewRecord<TMovimentoProduto>(TipoMovimento);
  movimento->IdInventario = IdInventario;
  movimento->IdAlmox = IdAlmox;
  movimento->IdProduto = item.IdProduto;
  movimento->IdProdutoPrincipal = item.GetIdProdutoPrincipal();
  movimento->Descricao = item.Descricao;
  movimento->Qtde = item.Qtde;
  movimento->QtdeEmbalagem = item.UnidadeMedida.Quantidade;
  movimento->PrVenda = item.GetPreco();
  movimento->Valor = item.GetPreco();
  movimento->Save();
  item.IdMovimento = movimento->GetIdMovimento();
  item.Save();
  // State is already persisted here, since Save sets it before the items are written.
  zyl::GetEventBus().Publish(std::make_unique<TProdutoAtualizado>(item.IdProduto, State));
}

bool TInventario::Save() {
  // A second save would insert another header and repeat every movement, doubling the stock.
  if (State != StateNew)
    throw EErroInventario(zyl::Format(
        "O inventário %d já foi gravado; gravá-lo outra vez repetiria os movimentos de estoque.", IdInventario));
  // Validation and batch checks both come before the header insert, so a refusal writes nothing.
  CheckValid();
  VerificarLotes();
  try {
    GravarCabecalho();
    // Set before the items so a failure part way is caught below and undone together with the id.
    State = StatePersisted;
    for (TItemInventario& item : *itens_) GravarItem(item);
  } catch (...) {
    // Nothing of it stands once the caller's transaction is undone: it may be saved again then.
    State = StateNew;
    IdInventario = 0;
    throw;
  }
  return true;
}

zyl::TPrimaryKey TInventario::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdInventario", IdInventario});
}

// ---- the product's inventory ------------------------------------------------------------------------------

void GravarInventarioDoProduto(const TInventarioDoProduto& dados) {
  // The item takes the product's data through Assign; batches are copied only when given, and only
  // after the quantity is set.
  if (!dados.Produto) throw zyl::ZylException("Inventário do produto sem produto");
  std::unique_ptr<TInventario> inventario = TInventario::Create(dados.IdAlmox, dados.TipoMovimento);
  TItemInventario& item = inventario->Itens().Adicionar();
  item.Assign(*dados.Produto);
  item.Qtde = dados.Qtde;
  if (dados.Lotes) item.LotesDoItem().CopiarDe(ComoLotesProduto(*dados.Lotes));
  inventario->Save();
  // The product now holds what was moved: its balances and batches are read again, so that saving it once
  // more moves nothing twice and checks later batch changes against the stock they left.
  TProduto& produto = *dados.Produto;
  TEstoque& estoque = produto.Estoque();
  estoque.IdProduto = produto.IdProduto;  // a new product's record was made before it had an id
  estoque.IdProdutoPrincipal = produto.GetIdProdutoPrincipal();
  // Reads the balances under the ids just set, dividing by the record's Fator.
  estoque.CarregarSaldos();
  if (item.ControlaLote && produto.Lotes())
    produto.Lotes()->CarregarComSaldo(produto.GetIdProdutoPrincipal(), zyl::IdEmpresaSessao());
}

}  // namespace vexa
