/*
 * Rental contracts and their items, read from and written to TLocLocacao and TLocLocacaoItem of
 * the session's company. A contract reads its header by id or by order, and it reads its items
 * lazily through GetItens. Recalcular prices each item from its asset's rental prices and the
 * contract's days, and Totalizar sums the items into the header. Save works in a fixed order: the
 * old item rows are deleted, the header is updated or inserted under a new id, the items are
 * inserted with that id, the order links are written, and then the update event is posted. Each
 * item caches its asset and writes the vehicle columns only for a vehicle asset.
 */
#include "orders/kinds/Locacao.h"

#include "catalog/Campos.h"
#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Strings.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vexa {

namespace {

const char* const kSelectLocacao = "SELECT * FROM TLocLocacao WHERE Empresa = %d AND IdLocacao = %d";
const char* const kSelectLocacaoDoPedido =
    "SELECT * FROM TVdaPedidoLocacao WHERE Empresa = %d AND IdPedido = %d ORDER BY IdLocacao";
const char* const kSelectItens = "SELECT * FROM TLocLocacaoItem WHERE Empresa = %d AND IdLocacao = %d ORDER BY Item";

}  // namespace

// Returns a zero Currency when the list has no price for the period or the period has no positive
// day count, so the division never runs by zero or less.
zyl::Currency PrecoDiaria(const TPrecosLocacao& precos, int periodo, int tipoFaturamento) {
  const TPrecoLocacao* preco = precos.Localizar(periodo);
  const int dias = DiasDoPeriodoLocacao(periodo);
  if (!preco || dias <= 0) return {};
  // The billing kind picks the price column. For example, if DiasDoPeriodoLocacao gave 10 and the
  // Antecipado price were 500, the daily rate would be 50.
  switch (tipoFaturamento) {
    case kFaturamentoAntecipado:
      return preco->Antecipado / dias;
    case kFaturamentoDevolucao:
      return preco->Devolucao / dias;
    case kFaturamentoProRata:
      return preco->ProRata / dias;
    default:
      return {};
  }
}

// ---- vehicle details ------------------------------------------------------------------------------------

void TDetalheVeiculo::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Every vehicle column is read whatever the asset's type, and a flag missing from the row reads
  // as false.
  CobreVidros = FlagCampo(dataSet, "CobreVidros", false);
  EhSegurado = FlagCampo(dataSet, "EhSegurado", false);
  TemCarroReserva = FlagCampo(dataSet, "TemCarroReserva", false);
  CobreLucroCessante = FlagCampo(dataSet, "CobreLucroCessante", false);
  ValorTaxaReembolso = MoedaCampo(dataSet, "ValorTaxaReembolso");
  ValorFranquia = MoedaCampo(dataSet, "ValorFranquia");
  ValorParabrisa = MoedaCampo(dataSet, "ValorParabrisa");
  KMMensal = InteiroCampo(dataSet, "KMMensal");
  KMEntrega = InteiroCampo(dataSet, "KMEntrega");
  KMRevisao = InteiroCampo(dataSet, "KMRevisao");
  dtDevolucao = DataCampo(dataSet, "dtDevolucao");
  dtEntrega = DataCampo(dataSet, "dtEntrega");
}

// Only TItemLocacao::Save calls this, and only for a vehicle asset, so for any other asset these
// columns are left out of the INSERT.
void TDetalheVeiculo::Gravar(zyl::IQueryBuilder& builder) const {
  builder.SetValue("KMRevisao", KMRevisao);
  builder.SetValue("KMEntrega", KMEntrega);
  builder.SetValue("KMMensal", KMMensal);
  builder.SetValue("dtEntrega", dtEntrega);
  builder.SetValue("dtDevolucao", dtDevolucao);
  builder.SetValue("EhSegurado", EhSegurado);
  builder.SetValue("TemCarroReserva", TemCarroReserva);
  builder.SetValue("CobreVidros", CobreVidros);
  builder.SetValue("CobreLucroCessante", CobreLucroCessante);
  builder.SetValue("ValorParabrisa", ValorParabrisa);
  builder.SetValue("ValorFranquia", ValorFranquia);
  builder.SetValue("ValorTaxaReembolso", ValorTaxaReembolso);
}

// ---- an item --------------------------------------------------------------------------------------------

const zyl::TRecordFields& TItemLocacao::FieldTable() const {
  using T = TItemLocacao;
  // Built once on the first call and shared by every item. QtdeEntregue and QtdeDevolvida are
  // mapped here, but Save never writes them.
  static const zyl::TRecordFields fields{
      zyl::Column("Item", &T::Item),
      zyl::Column("IdLocacao", &T::IdLocacao),
      zyl::Column("IdCentroCusto", &T::IdCentroCusto),
      zyl::Column("QtdeLocada", &T::QtdeLocada),
      zyl::Column("QtdeEntregue", &T::QtdeEntregue),
      zyl::Column("QtdeDevolvida", &T::QtdeDevolvida),
      zyl::Column("QtdeDiarias", &T::QtdeDiarias),
      zyl::Column("ValorDiaria", &T::ValorDiaria),
      zyl::Column("TotalBruto", &T::TotalBruto),
      zyl::Column("Desconto", &T::Desconto),
      zyl::Column("TotalLiquido", &T::TotalLiquido),
      zyl::Column("Informacoes", &T::Informacoes),
  };
  return fields;
}

zyl::TPrimaryKey TItemLocacao::GetPrimaryKey() const {
  // The company is taken from the session at each call, not from a field, so the key follows
  // whichever company is active.
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdLocacao", IdLocacao, "Item", Item});
}

// The asset is created empty on first use and is reloaded only when IdCentroCusto no longer
// matches its IdPatrimonio, so repeated calls for the same asset do not query again.
TPatrimonio& TItemLocacao::GetPatrimonio() {
  if (!patrimonio_) patrimonio_ = zyl::NewRecord<TPatrimonio>();
  if (patrimonio_->IdPatrimonio != IdCentroCusto) {
    // Load keeps what it holds for id 0: a fresh asset stands for "none".
    if (IdCentroCusto == 0)
      patrimonio_ = zyl::NewRecord<TPatrimonio>();
    else
      patrimonio_->Load(IdCentroCusto);
  }
  return *patrimonio_;
}

// The base reads the mapped fields, then the vehicle details read their own columns from the same
// row.
void TItemLocacao::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  DetalheVeiculo.LoadFromDataSet(dataSet);
}

// Always an INSERT, so the contract deletes its item rows before saving them again. GetPatrimonio
// may load the asset here to decide whether the vehicle columns go in.
bool TItemLocacao::Save() {
  CheckValid();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
  builder.SetValue("Empresa", zyl::IdEmpresaSessao());
  builder.SetValue("IdLocacao", IdLocacao);
  builder.SetValue("Item", Item);
  builder.SetValue("IdCentroCusto", IdCentroCusto);
  builder.SetValue("QtdeLocada", QtdeLocada);
  builder.SetValue("QtdeDiarias", QtdeDiarias);
  builder.SetValue("ValorDiaria", ValorDiaria);
  builder.SetValue("TotalBruto", TotalBruto);
  builder.SetValue("Desconto", Desconto);
  builder.SetValue("TotalLiquido", TotalLiquido);
  builder.SetValue("Informacoes", Informacoes);
  if (GetPatrimonio().Tipo == TPatrimonio::kTipoVeiculo) DetalheVeiculo.Gravar(builder);
  builder.Execute();
  State = StatePersisted;
  return true;
}

// Example: ValorDiaria 100, 3 days and 2 units give TotalBruto 600; with Desconto 50, TotalLiquido
// is 550. The discount is an amount, not a rate.
void TItemLocacao::Recalcular() {
  TotalBruto = ValorDiaria * QtdeDiarias * QtdeLocada;
  TotalLiquido = TotalBruto - Desconto;
}

std::string TItemLocacao::Descricao() {
  TPatrimonio& patrimonio = GetPatrimonio();
  if (patrimonio.Tipo != TPatrimonio::kTipoVeiculo) return patrimonio.Descricao;
  TVeiculo& veiculo = patrimonio.GetVeiculo();
  TVeiculoModelo& modelo = veiculo.GetModelo();
  std::vector<std::string> linhas;
  // The value is trimmed only for the blank test; a line that is kept carries the value untrimmed.
  // Example: a vehicle with no colour and no reading yet gives four lines if the other values are
  // not blank.
  const auto linha = [&](const char* rotulo, const std::string& valor) {
    if (!zyl::Trim(valor).empty()) linhas.push_back(rotulo + valor);
  };
  linha("Montadora: ", modelo.GetMontadora().Descricao);
  linha("Modelo...: ", modelo.Descricao);
  linha("Placa....: ", FormatarPlaca(veiculo.Placa));
  linha("Mod/Fab..: ", FormatarAnoModeloFabricacao(veiculo.AnoModelo, veiculo.AnoFabricacao));
  linha("Cor......: ", veiculo.Cor);
  // The reading is stored NULL until there is one; it reads 0.
  linha("Ult KM...: ", veiculo.Ultimo_Km > 0 ? std::to_string(veiculo.Ultimo_Km) : std::string());
  return zyl::Join(linhas, "\r\n");
}

// ---- the contract ---------------------------------------------------------------------------------------

const zyl::TRecordFields& TLocacao::FieldTable() const {
  using T = TLocacao;
  // Limpar resets exactly these mapped fields, so IdUsuario, which is not among them, is cleared
  // there separately.
  static const zyl::TRecordFields fields{
      zyl::Column("IdLocacao", &T::IdLocacao),       zyl::Column("IdPedido", &T::IdPedido),
      zyl::Column("IdLocatario", &T::IdLocatario),   zyl::Column("dt_Inicio", &T::dt_Inicio),
      zyl::Column("dt_Termino", &T::dt_Termino),     zyl::Column("dt_UltFaturamento", &T::dt_UltFaturamento),
      zyl::Column("ValorDiaria", &T::ValorDiaria),   zyl::Column("TotalBruto", &T::TotalBruto),
      zyl::Column("DespesaLevar", &T::DespesaLevar), zyl::Column("DespesaBuscar", &T::DespesaBuscar),
      zyl::Column("Acessorios", &T::Acessorios),     zyl::Column("ValorAdicional", &T::ValorAdicional),
      zyl::Column("Desconto", &T::Desconto),         zyl::Column("TotalLiquido", &T::TotalLiquido),
      zyl::Column("Dia_Do_Pgto", &T::Dia_Do_Pgto),   zyl::Column("IdCondutor", &T::IdCondutor),
      zyl::Column("TipoLocacao", &T::TipoLocacao),   zyl::Column("TipoFaturamento", &T::TipoFaturamento),
      zyl::Column("Situacao", &T::Situacao),
  };
  return fields;
}

zyl::TPrimaryKey TLocacao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdLocacao", IdLocacao});
}

// The loop also clears TipoFaturamento, so the default billing kind must be set after it.
// Releasing the items makes the next GetItens read them again for the new IdLocacao.
void TLocacao::Limpar() {
  for (const zyl::TRecordField& campo : FieldTable()) campo.Set(*this, zyl::Variant());
  TipoFaturamento = kFaturamentoAntecipado;
  IdUsuario = 0;
  itens_.reset();
  State = StateNew;
}

// The query is opened before Limpar, which does not touch it, so the row is still there for
// LoadFromDataSet. Without a row, IdLocacao stays cleared.
void TLocacao::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectLocacao, zyl::IdEmpresaSessao(), id);
  Limpar();
  // Kept new without a row: a save then inserts, where an update would find nothing to write.
  if (query.Eof()) return;
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TLocacao::CarregarDoPedido(int32_t idPedido) {
  zyl::IQuery& query = GetQuery();
  // With ORDER BY IdLocacao, when the order holds several contracts, the row read is the one with
  // the lowest id.
  query.OpenFmt(kSelectLocacaoDoPedido, zyl::IdEmpresaSessao(), idPedido);
  Limpar();
  // Set after Limpar, which clears it, so a contract created here still saves the order's link
  // rows.
  IdPedido = idPedido;
  if (query.Eof()) return;
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TLocacao::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
}

// itens_ is assigned before CarregarItens because loading goes through AdicionarItem, which calls
// GetItens again. With the collection already set, that inner call returns it instead of loading
// once more.
TItensLocacao& TLocacao::GetItens() {
  if (!itens_) {
    itens_ = zyl::NewCollection<TItensLocacao>();
    CarregarItens();
  }
  return *itens_;
}

void TLocacao::CarregarItens() {
  // A new contract (id 0) has no rows to read, so it starts with an empty collection.
  if (IdLocacao == 0) return;
  zyl::IQueryPtr query = zyl::OpenQueryFmt(kSelectItens, zyl::IdEmpresaSessao(), IdLocacao);
  for (; !query->Eof(); query->Next()) {
    std::unique_ptr<TItemLocacao> item = zyl::NewRecord<TItemLocacao>();
    item->LoadFromDataSet(*query);
    // AdicionarItem then replaces the stored Item value, so loaded items are numbered 1..n in the
    // query's order.
    item->State = StatePersisted;
    AdicionarItem(std::move(item));
  }
}

void TLocacao::AdicionarItem(std::unique_ptr<TItemLocacao> item) {
  TItensLocacao& itens = GetItens();
  // The count includes items marked for removal; GravarItens renumbers only the kept items at save
  // time.
  item->Item = itens.Count() + 1;
  itens.Add(std::move(item));
}

TItemLocacao& TLocacao::GetItem(int index) {
  return GetItens().GetItem(index);
}

int TLocacao::QtdeDiarias() const {
  // Example: dt_Inicio on day 10 and dt_Termino on day 12 give |13 − 10| = 3 days, both ends
  // counted. Any fraction of a day from the time parts is dropped.
  return static_cast<int>(std::trunc(std::fabs((dt_Termino + 1) - dt_Inicio)));
}

// The thresholds are checked from the largest down. Example: 9 days fails 30, 15 and 10, meets 7,
// and gives period 2.
int TLocacao::PeriodoLocacao() const {
  const int dias = QtdeDiarias();
  if (dias >= 30) return 5;
  if (dias >= 15) return 4;
  if (dias >= 10) return 3;
  if (dias >= 7) return 2;
  if (dias >= 3) return 1;
  return 0;
}

// The days and period are computed once for all items. Whatever ValorDiaria an item held is
// replaced from its asset's prices, while its Desconto stays. Items marked for removal are
// recalculated too, but Totalizar skips them.
void TLocacao::Recalcular() {
  const int dias = QtdeDiarias();
  const int periodo = PeriodoLocacao();
  for (TItemLocacao& item : GetItens()) {
    item.QtdeDiarias = dias;
    item.ValorDiaria = PrecoDiaria(item.GetPatrimonio().GetPrecosLocacao(), periodo, TipoFaturamento);
    item.Recalcular();
  }
  Totalizar();
}

// Example: items of 300 and 200 gross with a 50 discount over 5 days give ValorDiaria 100, taken
// from the gross before discount. With DespesaLevar 20, TotalLiquido is 500 + 20 − 50 = 470. With
// 0 days, ValorDiaria is 0 instead of a division.
void TLocacao::Totalizar() {
  TotalBruto = {};
  Desconto = {};
  for (const TItemLocacao& item : GetItens()) {
    if (item.MarcadoParaRemocao) continue;
    TotalBruto += item.TotalBruto;
    Desconto += item.Desconto;
  }
  const int dias = QtdeDiarias();
  ValorDiaria = dias > 0 ? TotalBruto / dias : zyl::Currency();
  TotalLiquido = TotalBruto + DespesaLevar + DespesaBuscar + Acessorios + ValorAdicional - Desconto;
}

// The header goes first because a new contract gets its id there. GravarItens then stamps that id
// and the final numbers on the items, and the order links use those numbers.
bool TLocacao::Save() {
  if (State == StateDeleted) {
    Cancelar();
  } else if (State == StateNew || State == StatePersisted) {
    CheckValid();
    // A new contract has no items stored; its id may still be another contract's, copied into it.
    if (State == StatePersisted) ExcluirItens();
    GravarCabecalho();
    GravarItens();
    GravarVinculoPedido();
    State = StatePersisted;
  }
  // Posted for any state, including one that is neither new, persisted nor deleted and so writes
  // nothing here.
  zyl::TFirebirdEventBus::PostFirebirdEvent(kEventoAtualizada);
  return true;
}

void TLocacao::ExcluirItens() {
  zyl::RootLogger()->Debug("Excluindo itens da Locação");
  // Deletes by contract only. The item objects in memory are untouched and are inserted again by
  // GravarItens.
  zyl::DeleteFromTable("TLocLocacaoItem", "Empresa = %d AND IdLocacao = %d", zyl::IdEmpresaSessao(), IdLocacao);
}

void TLocacao::GravarCabecalho() {
  zyl::RootLogger()->Debug("Gravando dados da Locação");
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // One statement serves both paths. UPDATE keys by company and id and leaves IdUsuario, the
  // inserting user, unchanged; INSERT also sets the key columns and IdUsuario.
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("Empresa", empresa);
      builder.Where("IdLocacao", IdLocacao);
    } else {
      builder.SetValue("Empresa", empresa);
      builder.SetValue("IdLocacao", IdLocacao);
      builder.SetValue("IdUsuario", IdUsuario);
    }
    builder.SetValue("IdLocatario", IdLocatario);
    builder.SetValue("dt_Inicio", dt_Inicio);
    builder.SetValue("dt_Termino", dt_Termino);
    // QtdeDiarias and Forma are not fields but are derived from the dates at save time; Forma is
    // the day count of the period kind.
    builder.SetValue("QtdeDiarias", QtdeDiarias());
    builder.SetValue("ValorDiaria", ValorDiaria);
    builder.SetValue("TotalBruto", TotalBruto);
    builder.SetValue("DespesaLevar", DespesaLevar);
    builder.SetValue("DespesaBuscar", DespesaBuscar);
    builder.SetValue("Acessorios", Acessorios);
    builder.SetValue("ValorAdicional", ValorAdicional);
    builder.SetValue("Desconto", Desconto);
    builder.SetValue("TotalLiquido", TotalLiquido);
    builder.SetValue("Dia_Do_Pgto", Dia_Do_Pgto);
    builder.SetValue("Forma", DiasDoPeriodoLocacao(PeriodoLocacao()));
    builder.SetValue("TipoLocacao", TipoLocacao);
    builder.SetValue("TipoFaturamento", TipoFaturamento);
    builder.SetValue("Situacao", Situacao);
    builder.SetValue("IdCondutor", IdCondutor);
    builder.Execute();
  };
  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
    return;
  }
  // The user is taken once, before any retry, so every attempt inserts with the same user.
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::InserirComProximoId([&] { return NextId(TableName(), "IdLocacao", empresa); },
                           [&](int64_t id) {
                             // Each attempt stamps its id on the contract before inserting, so
                             // after success IdLocacao holds the id that went in.
                             IdLocacao = static_cast<int32_t>(id);
                             gravar(zyl::TQueryBuilderKind::Insert);
                           });
}

void TLocacao::GravarItens() {
  zyl::RootLogger()->Debug("Gravando dados dos objetos da Locação");
  int numero = 0;
  // Example: items 1, 2 (marked for removal) and 3 are saved as 1 and 2. The new numbers stay on
  // the objects for GravarVinculoPedido.
  for (TItemLocacao& item : GetItens()) {
    if (item.MarcadoParaRemocao) continue;
    item.Item = ++numero;
    item.IdLocacao = IdLocacao;
    item.Save();
  }
}

void TLocacao::GravarVinculoPedido() {
  // A contract without an order (id 0 or less) gets no link rows.
  if (IdPedido <= 0) return;
  const int32_t empresa = zyl::IdEmpresaSessao();
  // Links are replaced by contract, so rows for items that are gone disappear before the current
  // ones are inserted.
  zyl::DeleteFromTable("TVdaPedidoLocacaoItem", "Empresa = %d AND IdLocacao = %d", empresa, IdLocacao);
  std::vector<int32_t> itens;
  for (const TItemLocacao& item : GetItens())
    if (!item.MarcadoParaRemocao) itens.push_back(item.Item);
  // A contract without items is still the order's.
  if (itens.empty()) itens.push_back(0);
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  for (int32_t item : itens) {
    builder.Init(zyl::TQueryBuilderKind::Insert, "TVdaPedidoLocacaoItem");
    builder.SetValue("Empresa", empresa);
    builder.SetValue("IdPedido", IdPedido);
    builder.SetValue("IdLocacao", IdLocacao);
    builder.SetValue("Item", item);
    builder.Execute();
  }
}

// Only Situacao changes. The other header columns, the item rows and the order links stay, and the
// record's State is left as it was.
void TLocacao::Cancelar() {
  zyl::RootLogger()->Debug("Cancelando Contrato de Locação");
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, TableName());
  builder.Where("Empresa", zyl::IdEmpresaSessao());
  builder.Where("IdLocacao", IdLocacao);
  builder.SetValue("Situacao", kSituacaoCancelada);
  builder.Execute();
  Situacao = kSituacaoCancelada;
}

}  // namespace vexa
