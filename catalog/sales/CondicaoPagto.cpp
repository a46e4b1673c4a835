/*
 * Maps payment conditions and their instalment rows to TVdaCondicao and TVdaCondicaoParcela, with
 * name tables turning the type and the main form into text. Load reads the header, and
 * LoadFromDataSet adds the form, the last-change text and, for any type but à vista, the
 * instalments. Save checks the instalments, writes the header, replaces the instalment rows and
 * publishes TCondicaoPagtoAtualizada. Each condition subscribes from Initialize until it is
 * destroyed; on the event, a condition on the same thread with the same id copies the saved one.
 */
#include "catalog/sales/CondicaoPagto.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

// Indexed by Tipo. NomeTipoCondicao gives an empty text past the end, so TipoForma is written
// blank for a type outside the table.
constexpr std::array<std::string_view, 5> kNomesTipo{"AVISTA", "MENSAL", "PARCELADO", "PERIODICO", "SEMANAL"};
// Indexed by FormaPrincipal, which the row stores as this text. An unknown text parses as 0, and
// an index past the end prints as entry 0, so both fall back to DINHEIRO: "BOLETO" reads as 0.
constexpr std::array<std::string_view, 6> kNomesForma{"DINHEIRO", "CREDIARIO", "CARTAO", "CHEQUE", "CONVENIO", "PIX"};

constexpr char kSelect[] = "SELECT * FROM TVdaCondicao WHERE IdCondicao = :IdCondicao";
constexpr char kSelectParcelas[] = "SELECT * FROM TVdaCondicaoParcela WHERE IdCondicao = :IdCondicao ORDER BY Parcela";

constexpr char kInsert[] =
    "INSERT INTO TVdaCondicao (IdCondicao, Descricao, Ajuste, sistema_price, DescontoMaximo, QtdeParcela, "
    "Com_Entrada, EntradaMinima, Boleto, Ativa, Tipo, TipoForma, Finalizadoras, FormaPrincipal, DataEspecifica, "
    "DataPartida, DiaSemana, Usuario) VALUES (:IdCondicao, :Descricao, :Ajuste, :sistema_price, :DescontoMaximo, "
    ":QtdeParcela, :Com_Entrada, :EntradaMinima, :Boleto, :Ativa, :Tipo, :TipoForma, :Finalizadoras, "
    ":FormaPrincipal, :DataEspecifica, :DataPartida, :DiaSemana, :Usuario)";
constexpr char kUpdate[] =
    "UPDATE TVdaCondicao SET Descricao = :Descricao, Ajuste = :Ajuste, sistema_price = :sistema_price, "
    "DescontoMaximo = :DescontoMaximo, QtdeParcela = :QtdeParcela, Com_Entrada = :Com_Entrada, "
    "EntradaMinima = :EntradaMinima, Boleto = :Boleto, Ativa = :Ativa, Tipo = :Tipo, TipoForma = :TipoForma, "
    "Finalizadoras = :Finalizadoras, FormaPrincipal = :FormaPrincipal, DataEspecifica = :DataEspecifica, "
    "DataPartida = :DataPartida, DiaSemana = :DiaSemana, Usuario = :Usuario WHERE IdCondicao = :IdCondicao";
constexpr char kDelete[] = "DELETE FROM TVdaCondicao WHERE IdCondicao = :IdCondicao";
// Instalment rows are removed on their own: Save deletes them before the header, and
// GravarParcelas clears them before each rewrite.
constexpr char kDeleteParcelas[] = "DELETE FROM TVdaCondicaoParcela WHERE IdCondicao = :IdCondicao";
// Each kind of instalment uses its own columns: parcelado a day and a share, periodico a range of
// days and the due day.
constexpr char kInsertParcelado[] =
    "INSERT INTO TVdaCondicaoParcela (IdCondicao, Parcela, Dia, Rateio) VALUES (:IdCondicao, :Parcela, :Dia, "
    ":Rateio)";
constexpr char kInsertPeriodico[] =
    "INSERT INTO TVdaCondicaoParcela (IdCondicao, Parcela, DoDia, AoDia, VctoDia) VALUES (:IdCondicao, :Parcela, "
    ":DoDia, :AoDia, :VctoDia)";

}  // namespace

std::string NomeTipoCondicao(uint8_t tipo) {
  return tipo < kNomesTipo.size() ? std::string(kNomesTipo[tipo]) : std::string();
}

uint8_t StrToTipoCondicaoPagto(const std::string& texto) {
  for (size_t i = 0; i < kNomesForma.size(); ++i)
    if (texto == kNomesForma[i]) return static_cast<uint8_t>(i);
  return 0;
}

std::string TipoCondicaoPagtoToStr(uint8_t forma) {
  return std::string(kNomesForma[forma < kNomesForma.size() ? forma : 0]);
}

// ---- the condition -------------------------------------------------------------------------------------

TCondicaoPagto::~TCondicaoPagto() {
  // Drops the subscription made in Initialize, so the bus holds no reference to a destroyed
  // condition.
  zyl::GetEventBus().Unsubscribe(*this);
}

void TCondicaoPagto::Initialize() {
  // From here on, every save of another condition reaches Handle.
  zyl::GetEventBus().Subscribe<TCondicaoPagtoAtualizada>(*this);
}

// FormaPrincipal, Parcelas and State are not listed, so LoadFromDataSet and AssignTo set them by
// hand.
const zyl::TRecordFields& TCondicaoPagto::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdCondicao", &TCondicaoPagto::IdCondicao),
      zyl::Column("Tipo", &TCondicaoPagto::Tipo),
      zyl::Column("Descricao", &TCondicaoPagto::Descricao),
      zyl::Column("Finalizadoras", &TCondicaoPagto::Finalizadoras),
      zyl::Column("Ativa", &TCondicaoPagto::Ativa),
      zyl::Column("Boleto", &TCondicaoPagto::Boleto),
      zyl::Column("Com_Entrada", &TCondicaoPagto::ComEntrada),
      zyl::Column("EntradaMinima", &TCondicaoPagto::EntradaMinima),
      zyl::Column("Ajuste", &TCondicaoPagto::Ajuste),
      zyl::Column("DescontoMaximo", &TCondicaoPagto::DescontoMaximo),
      zyl::Column("QtdeParcela", &TCondicaoPagto::QtdeParcela),
      zyl::Column("DataEspecifica", &TCondicaoPagto::DataEspecifica),
      zyl::Column("DataPartida", &TCondicaoPagto::DataPartida),
      zyl::Column("DiaSemana", &TCondicaoPagto::DiaSemana),
      zyl::Column("sistema_price", &TCondicaoPagto::SistemaPrice),
  };
  return fields;
}

zyl::TPrimaryKey TCondicaoPagto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdCondicao", IdCondicao});
}

std::unique_ptr<TCondicaoPagto> TCondicaoPagto::BuscarPorId(int64_t id) {
  return zyl::FindRecord<TCondicaoPagto>(id);
}

// Resets every stored field to the defaults of a new condition: à vista, one instalment and no
// instalment rows.
void TCondicaoPagto::Limpar() {
  IdCondicao = 0;
  Descricao.clear();
  Ativa = true;
  Tipo = kCondicaoAVista;
  FormaPrincipal = 0;
  Finalizadoras = 0;
  Ajuste = 0;
  SistemaPrice = false;
  DescontoMaximo = 0;
  QtdeParcela = 1;
  ComEntrada = false;
  EntradaMinima = 0;
  Boleto = false;
  DataEspecifica = 0;
  DataPartida = zyl::TDateTime();
  DiaSemana = 2;
  Parcelas.clear();
  // A blank condition is a new one: saving it inserts.
  State = StateNew;
}

void TCondicaoPagto::Load(int64_t id) {
  if (id == 0) {
    Limpar();
    return;
  }
  // The id already held returns without reading the database.
  if (id == IdCondicao) return;
  IdCondicao = static_cast<int32_t>(id);
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelect);
  query.ParamByName("IdCondicao").SetAsInteger(id);
  query.Open();
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Condição de pagamento para o código (%d) não foi encontrada", id));
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

void TCondicaoPagto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  // Stored as text; any text outside kNomesForma parses as 0.
  FormaPrincipal = StrToTipoCondicaoPagto(zyl::VarToStr(zyl::FieldValueDef(dataSet, "FormaPrincipal", {})));
  const zyl::Variant alteradoEm = zyl::FieldValueDef(dataSet, "UPDATED_AT", {});
  const std::string quando = alteradoEm.IsEmptyOrNull()
                                 ? std::string()
                                 : zyl::DateTimeToStr(alteradoEm.AsDateTime(), zyl::DisplayFormatSettings());
  // The display-format change time and the user, trimmed so a missing part leaves no stray blank.
  // With no time it gives just the user, and with neither it gives an empty text.
  UltimaAlteracao = zyl::Trim(quando + " " + zyl::VarToStr(zyl::FieldValueDef(dataSet, "USUARIO", {})));
  // An à vista condition has no instalments whatever the row says: QtdeParcela becomes 0 and the
  // list is emptied.
  if (Tipo != kCondicaoAVista) {
    CarregarParcelas();
  } else {
    QtdeParcela = 0;
    Parcelas.clear();
  }
}

void TCondicaoPagto::CarregarParcelas() {
  Parcelas.clear();
  // Uses a query of its own, since this runs while LoadFromDataSet may still be reading the
  // record's shared query.
  zyl::IQueryPtr query = zyl::NewQuery(&Connection());
  query->SetSQL(kSelectParcelas);
  query->ParamByName("IdCondicao").SetAsInteger(IdCondicao);
  query->Open();
  // Only parcelado and periodico fill the list; for any other type it stays empty.
  if (Tipo != kCondicaoParcelado && Tipo != kCondicaoPeriodico) return;
  for (; !query->Eof(); query->Next()) {
    TCondicaoParcela& parcela = Parcelas.emplace_back();
    parcela.Parcela = query->FieldByName("Parcela").AsInteger();
    if (Tipo == kCondicaoParcelado) {
      parcela.Dia = query->FieldByName("Dia").AsInteger();
      parcela.Rateio = query->FieldByName("Rateio").AsFloat();
    } else {
      parcela.DoDia = query->FieldByName("DoDia").AsInteger();
      parcela.AoDia = query->FieldByName("AoDia").AsInteger();
      parcela.VctoDia = query->FieldByName("VctoDia").AsInteger();
    }
  }
}

// Only parcelado is checked. The list size must equal QtdeParcela, and the shares, each rounded to
// two places, must add to 100. So 33.33, 33.33 and 33.34 pass, while three shares of 33.333 round
// to 33.33 each, sum to 99.99 and throw.
void TCondicaoPagto::VerificarParcelas() const {
  if (Tipo != kCondicaoParcelado) return;
  if (static_cast<int64_t>(Parcelas.size()) != QtdeParcela)
    throw ECondicaoPagtoInvalida("A quantidade de parcelas não confere com o total informado.");
  double total = 0;
  for (const TCondicaoParcela& parcela : Parcelas) total += zyl::RoundToDecimals(2, parcela.Rateio);
  if (zyl::RoundToDecimals(2, total) != 100)
    throw ECondicaoPagtoInvalida("Total de rateio não confere em 100% !!!. Verifique !!!");
}

// Binds the same parameters for insert and update. Tipo goes both as its number and as its name,
// FormaPrincipal as its name, and Usuario is the session's user, not a field.
void TCondicaoPagto::GravarCabecalho(const char* comando) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(comando);
  query.ParamByName("IdCondicao").SetAsInteger(IdCondicao);
  query.ParamByName("Descricao").SetAsString(Descricao);
  query.ParamByName("Ajuste").SetAsFloat(Ajuste);
  query.ParamByName("sistema_price").SetAsString(zyl::BoolToSN(SistemaPrice));
  query.ParamByName("DescontoMaximo").SetAsFloat(DescontoMaximo);
  query.ParamByName("QtdeParcela").SetAsInteger(QtdeParcela);
  query.ParamByName("Com_Entrada").SetAsString(zyl::BoolToSN(ComEntrada));
  query.ParamByName("EntradaMinima").SetAsFloat(EntradaMinima);
  query.ParamByName("Boleto").SetAsString(zyl::BoolToSN(Boleto));
  query.ParamByName("Ativa").SetAsString(zyl::BoolToSN(Ativa));
  query.ParamByName("Tipo").SetAsInteger(Tipo);
  query.ParamByName("TipoForma").SetAsString(NomeTipoCondicao(Tipo));
  query.ParamByName("Finalizadoras").SetAsInteger(Finalizadoras);
  query.ParamByName("FormaPrincipal").SetAsString(TipoCondicaoPagtoToStr(FormaPrincipal));
  query.ParamByName("DataEspecifica").SetAsInteger(DataEspecifica);
  // The empty TDateTime that Limpar leaves is written as NULL, not as a date.
  if (DataPartida == zyl::TDateTime())
    query.ParamByName("DataPartida").SetNull();
  else
    query.ParamByName("DataPartida").SetAsDateTime(DataPartida);
  query.ParamByName("DiaSemana").SetAsInteger(DiaSemana);
  query.ParamByName("Usuario").SetAsString(zyl::NomeUsuarioSessao());
  query.ExecSQL();
}

// Replaces the whole instalment set. Old rows are deleted first, so a shorter list leaves none
// behind, and types other than parcelado and periodico end with no rows.
void TCondicaoPagto::GravarParcelas() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kDeleteParcelas);
  query.ParamByName("IdCondicao").SetAsInteger(IdCondicao);
  query.ExecSQL();
  if (Tipo != kCondicaoParcelado && Tipo != kCondicaoPeriodico) return;
  // Set once; each pass rebinds the parameters and inserts one instalment.
  query.SetSQL(Tipo == kCondicaoParcelado ? kInsertParcelado : kInsertPeriodico);
  for (const TCondicaoParcela& parcela : Parcelas) {
    query.ParamByName("IdCondicao").SetAsInteger(IdCondicao);
    query.ParamByName("Parcela").SetAsInteger(parcela.Parcela);
    if (Tipo == kCondicaoParcelado) {
      query.ParamByName("Dia").SetAsInteger(parcela.Dia);
      query.ParamByName("Rateio").SetAsFloat(parcela.Rateio);
    } else {
      query.ParamByName("DoDia").SetAsInteger(parcela.DoDia);
      query.ParamByName("AoDia").SetAsInteger(parcela.AoDia);
      query.ParamByName("VctoDia").SetAsInteger(parcela.VctoDia);
    }
    query.ExecSQL();
  }
}

bool TCondicaoPagto::Save() {
  CheckValid();
  if (State == StateDeleted) {
    zyl::IQuery& query = GetQuery();
    query.SetSQL(kDeleteParcelas);
    query.ParamByName("IdCondicao").SetAsInteger(IdCondicao);
    query.ExecSQL();
    query.SetSQL(kDelete);
    query.ParamByName("IdCondicao").SetAsInteger(IdCondicao);
    query.ExecSQL();
  } else if (State == StateNew || State == StatePersisted) {
    // Runs before any write, so an invalid instalment list leaves both tables untouched.
    VerificarParcelas();
    if (State == StatePersisted) {
      GravarCabecalho(kUpdate);
    } else {
      // InserirComProximoId takes the id from NextId and hands it to the second callable, which
      // sets IdCondicao before the insert so the header and the instalments share it.
      zyl::InserirComProximoId([this] { return NextId(TableName(), "IdCondicao"); },
                               [this](int64_t id) {
                                 IdCondicao = static_cast<int32_t>(id);
                                 GravarCabecalho(kInsert);
                               });
      // From here the condition counts as stored, so its next Save updates.
      State = StatePersisted;
    }
    GravarParcelas();
  }
  // Published for every state, deletes included, and also for a state none of the branches handle,
  // when nothing was written.
  zyl::GetEventBus().Publish(std::make_unique<TCondicaoPagtoAtualizada>(*this));
  return true;
}

void TCondicaoPagto::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  auto& outra = static_cast<TCondicaoPagto&>(target);
  outra.FormaPrincipal = FormaPrincipal;
  outra.Parcelas = Parcelas;
  // State is copied too, so a condition assigned from a deleted one is itself marked deleted.
  outra.State = State;
}

void TCondicaoPagto::Handle(zyl::TEvent& event) {
  const auto* atualizada = dynamic_cast<const TCondicaoPagtoAtualizada*>(&event);
  // Skips other event types, events without a condition and its own save.
  if (!atualizada || !atualizada->Condicao || atualizada->Condicao == this) return;
  // Another thread's condition is not ours to touch: it keeps its copy.
  if (zyl::CurrentThreadId() != OwnerThread()) return;
  // The saved copy overwrites any unsaved change held here; a condition with another id is left
  // alone.
  if (atualizada->Condicao->IdCondicao == IdCondicao) Assign(*atualizada->Condicao);
}

}  // namespace vexa
