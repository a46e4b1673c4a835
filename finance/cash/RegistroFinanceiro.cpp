/*
 * Stores cash register entries in TRegRegistro together with their payment lines. Save never
 * changes a row in place: for an entry that already has an id, it first reads its lines, deletes
 * the rows that hang from it and marks the old row invalid. It then inserts a new row under a
 * fresh generator id, writes the lines under that id and posts kEventoAtualizado to the other
 * programs. AtualizarValor is the only change made in place and touches the value alone. Every
 * statement is keyed by Empresa, which comes from the session.
 */
#include "finance/cash/RegistroFinanceiro.h"

#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Retry.h"

#include <array>

namespace vexa {

namespace {

constexpr char kSelectRegistro[] = "SELECT * FROM TRegRegistro WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";
constexpr char kInvalidar[] =
    "UPDATE TRegRegistro SET Valido = 0 WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";
constexpr char kAtualizarValor[] =
    "UPDATE TRegRegistro SET Valor = :Valor WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";

// What hangs from an entry, in the order it is removed.
constexpr std::array<const char*, 4> kDependentes{
    "DELETE FROM TRecChequeMovimento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TRecCheque WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TRegRegistroForma WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TCtaLancamento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
};

// How many times the insert is tried again after it fails.
constexpr int kNovasTentativas = 3;

// Sale, sale-return and purchase entries point at an order, and their Identificador is the order
// id.
bool IdentificaPedido(uint8_t tipo) {
  return tipo == kRegistroVenda || tipo == kRegistroDevolucaoVenda || tipo == kRegistroCompra;
}

}  // namespace

TRegistroFinanceiro::TRegistroFinanceiro(zyl::TCreateKey key, uint8_t tipo)
    : TActiveRecord(key), Empresa(zyl::IdEmpresaSessao()), TipoRegistro(tipo) {}

std::unique_ptr<TRegistroFinanceiro> TRegistroFinanceiro::LocalizarPorId(int32_t idRegistro) {
  return zyl::FindRecord<TRegistroFinanceiro>(idRegistro);
}

TFormasRegistro& TRegistroFinanceiro::GetFormas() {
  // Lines are read the first time they are asked for, and only for an entry that has an id. An
  // entry with no lines queries again on each call.
  if (formas_->Count() == 0 && IdRegistro > 0) {
    formas_ = std::make_unique<TFormasRegistro>();
    formas_->CarregarPorRegistro(IdRegistro);
  }
  return *formas_;
}

void TRegistroFinanceiro::Load(int64_t idRegistro) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, kSelectRegistro,
      {{"Empresa", zyl::Variant(Empresa)}, {"IdRegistro", zyl::Variant(static_cast<int32_t>(idRegistro))}});
  // A missing entry raises with its id.
  if (query.Eof()) throw zyl::ERecordNotFound("Registro Financeiro não existe!", idRegistro);
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TRegistroFinanceiro::LoadFromDataSet(zyl::IDataSet& linha) {
  Empresa = linha.FieldByName("Empresa").AsInteger();
  IdRegistro = linha.FieldByName("IdRegistro").AsInteger();
  IdPeriodo = linha.FieldByName("IdPeriodo").AsInteger();
  TipoRegistro = static_cast<uint8_t>(linha.FieldByName("TipoRegistro").AsInteger());
  // The date column's value and the time column's value are added into one moment.
  DataHora =
      zyl::TDateTime(linha.FieldByName("Data").AsDateTime().Value() + linha.FieldByName("Hora").AsDateTime().Value());
  Valor = linha.FieldByName("Valor").AsCurrency();
  Descricao = linha.FieldByName("Descricao").AsString();
  Valido = linha.FieldByName("Valido").AsInteger() == 1;
  IdPedido = linha.FieldByName("IdPedido").AsInteger();
  IdBaixa = linha.FieldByName("IdBaixa").AsInteger();
  // A non-positive order id gives 0; a document entry reads its own Identificador column instead.
  Identificador = IdPedido > 0 ? IdPedido : 0;
  if (TipoRegistro == kRegistroDocumento) Identificador = linha.FieldByName("Identificador").AsInteger();
  // An entry without a period is taken as not going through the register.
  UsaRegistradora = IdPeriodo > 0;
  MarkLoaded();
}

void TRegistroFinanceiro::ApagarDependentes() {
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(Empresa)}, {"IdRegistro", zyl::Variant(IdRegistro)}};
  zyl::IQuery& query = GetQuery();
  // The dependents go first, in the order of kDependentes, then the entry itself is marked
  // invalid; its row is kept.
  for (const char* sql : kDependentes) zyl::ExecutarComValores(query, sql, chave);
  zyl::ExecutarComValores(query, kInvalidar, chave);
}

void TRegistroFinanceiro::Inserir() {
  zyl::TValoresSql colunas{{"Empresa", zyl::Variant(Empresa)},
                           {"IdPeriodo", zyl::Variant(IdPeriodo)},
                           {"TipoRegistro", zyl::Variant(static_cast<int>(TipoRegistro))},
                           {"Valido", zyl::Variant(1)},
                           {"Valor", zyl::Variant(Valor)},
                           {"Descricao", zyl::TextoOuNulo(Descricao)}};
  // Only order entries write IdPedido; Identificador is written for every entry.
  if (IdentificaPedido(TipoRegistro)) colunas.emplace_back("IdPedido", zyl::Variant(IdPedido));
  colunas.emplace_back("Identificador", zyl::Variant(IdentificaPedido(TipoRegistro) ? IdPedido : Identificador));
  // The id and the moment the row takes by default come back from the insert.
  zyl::IQuery& query = GetQuery();
  // The generator gives the id, and the statement returns it together with the Data and Hora the
  // row took by default.
  zyl::AbrirComValores(
      query, zyl::TextoInsertComGerador(TableName(), "IdRegistro", "TRegRegistro_Gen", colunas, "IdRegistro, Data, Hora"),
      colunas);
  IdRegistro = query.FieldByName("IdRegistro").AsInteger();
  DataHora =
      zyl::TDateTime(query.FieldByName("Data").AsDateTime().Value() + query.FieldByName("Hora").AsDateTime().Value());
}

bool TRegistroFinanceiro::Save() {
  // For an entry that has an id, its lines are read before ApagarDependentes deletes them, so they
  // can be written again under the new id.
  if (IdRegistro > 0) {
    // Lines never read are read now: they are written again under the new id, not lost.
    GetFormas();
    ApagarDependentes();
  }
  zyl::Retry(
      kNovasTentativas, [this] { Inserir(); }, PausaEntreTentativas);
  // Keeps Identificador in step with what Inserir wrote for order entries.
  if (IdentificaPedido(TipoRegistro)) Identificador = IdPedido;
  Valido = true;
  // The lines follow the entry to its new id before they are written.
  formas_->IdRegistro = IdRegistro;
  formas_->Gravar();
  // Posted on this record's connection, after the lines are written.
  zyl::TFirebirdEventBus::PostFirebirdEvent(kEventoAtualizado, &Connection());
  State = StatePersisted;
  return true;
}

void TRegistroFinanceiro::AtualizarValor() {
  // No event is posted and the lines are not touched.
  zyl::ExecutarComValores(
      GetQuery(), kAtualizarValor,
      {{"Valor", zyl::Variant(Valor)}, {"Empresa", zyl::Variant(Empresa)}, {"IdRegistro", zyl::Variant(IdRegistro)}});
}

zyl::TPrimaryKey TRegistroFinanceiro::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdRegistro", IdRegistro});
}

std::string TRegistroFinanceiro::ToString() const {
  if (TipoRegistro == kRegistroSangria) return "Sangria";
  if (TipoRegistro == kRegistroSuprimento) return "Suprimento";
  return "Registro Financeiro";
}

std::unique_ptr<IRegistroFinanceiro> TRegistroFinanceiro::Copiar() const {
  // Payment lines are not copied.
  std::unique_ptr<TRegistroFinanceiro> copia = zyl::NewRecord<TRegistroFinanceiro>(TipoRegistro);
  copia->Empresa = Empresa;
  copia->IdRegistro = IdRegistro;
  copia->IdPeriodo = IdPeriodo;
  copia->DataHora = DataHora;
  copia->Valor = Valor;
  copia->Descricao = Descricao;
  copia->Valido = Valido;
  copia->IdPedido = IdPedido;
  copia->Identificador = Identificador;
  copia->IdBaixa = IdBaixa;
  copia->UsaRegistradora = UsaRegistradora;
  // The copy takes the source's state, so a loaded entry's copy also counts as loaded.
  copia->State = State;
  return copia;
}

}  // namespace vexa
