/*
 * Ties a sales order to its TOrdemServico row. Loading finds the service order from its order's id
 * or from its own number, reads the row joined with the order, and then lets the sales order load
 * its part. Saving writes the sales order and then the row in one transaction and posts the two
 * refresh events. The situation is stored as text through kSituacoes. Status changes,
 * cancellations and reopenings each move the situation and write it next to the base's step, and
 * they put the members back when the transaction throws. Adding and removing lines saves the whole
 * order as it goes, through handlers wired up in Initialize.
 */
#include "orders/kinds/OrdemServico.h"

#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/Format.h"
#include "orders/items/ItemPedido.h"

#include <algorithm>
#include <array>

namespace vexa {

namespace {

// The placeholders take the company and the order id. When no row is found, CarregarOrdem is asked
// for service order 0.
const char* const kOrdemDoPedido = "SELECT IdOrdem FROM TOrdemServico WHERE Empresa = %d AND IdPedido = %d";
// %s receives the CASE expression from ImagemPorTexto, so the engine computes the image number. KM
// and the customer come from the order row through the join.
const char* const kSelectOrdem =
    "SELECT Ord.Empresa, Ord.IdOrdem, Ord.IdObjeto, Ord.DescricaoObjeto, Ord.IdPedido, Ord.Prisma, Ord.Situacao, "
    "Ord.IdResponsavel, Ord.IdMecanico, Ord.Lacre, Ord.Localizacaoobj, Ord.Selo, Ord.Entrada, Ped.KM, Ord.Defeito, "
    "Ord.Pertences, Ord.IdUsuario, Ped.IdCliente, Ped.ClienteNome, Ped.TotalBruto, Ped.TotalLiquido, Ped.Desconto, "
    // A DATE plus a fraction stays a DATE: the day is widened first so the time of day survives.
    "CAST(Ord.PrevisaoData AS TIMESTAMP) + Ord.PrevisaoHora AS Previsao, Ord.Encerramento, "
    "%s AS Imagem "
    "FROM TOrdemServico Ord INNER JOIN TVdaPedido Ped ON Ped.Empresa = Ord.Empresa AND Ped.IdPedido = Ord.IdPedido "
    "WHERE Ord.Empresa = %d AND Ord.IdOrdem = %d";
// Tests only whether the order has any movement row, whatever that row's state.
const char* const kTemItens =
    "SELECT IdProduto            FROM   TEstProdutoMovimento WHERE  Empresa  = %d AND           IdPedido = %d        ";

struct TSituacaoInfo {
  const char* Texto;
  int32_t Imagem;
};
// Each entry's index is its TSituacao value and its text is what the Situacao column stores, so
// the entries must follow the enum's order.
constexpr std::array<TSituacaoInfo, 6> kSituacoes{
    {{"ABERTA", 0}, {"EXECUTANDO", 1}, {"ENCERRADA", 2}, {"FINALIZADA", 0}, {"REGISTRADA", 4}, {"CANCELADA", 8}}};

// The desktop forms store a forecast's time of day never below this fraction of a day.
constexpr double kPrevisaoHoraMinima = 0.0001;

// The situation's image number computed by the engine from the stored text, out of the same table.
const std::string& ImagemPorTexto() {
  // Built once from kSituacoes, giving "CASE Ord.Situacao WHEN 'ABERTA' THEN 0 WHEN 'EXECUTANDO'
  // THEN 1 ... ELSE 0 END", so the SQL and the C++ lookups share one table.
  static const std::string expressao = [] {
    std::string sql = "CASE Ord.Situacao";
    for (const TSituacaoInfo& situacao : kSituacoes)
      sql += zyl::Format(" WHEN '%s' THEN %d", situacao.Texto, situacao.Imagem);
    return sql + " ELSE 0 END";
  }();
  return expressao;
}

}  // namespace

std::string TOrdemServico::NomeSituacao(uint8_t situacao) {
  // An index past the table, for example 7, gives "ABERTA", matching the fallback of
  // SituacaoDoTexto.
  return situacao < kSituacoes.size() ? kSituacoes[situacao].Texto : kSituacoes[0].Texto;
}

uint8_t TOrdemServico::SituacaoDoTexto(const std::string& texto) {
  // An exact, case-sensitive match: "executando" in lower case falls through to osAberta.
  for (size_t i = 0; i < kSituacoes.size(); ++i)
    if (texto == kSituacoes[i].Texto) return static_cast<uint8_t>(i);
  return osAberta;
}

TOrdemServico::TOrdemServico(zyl::TCreateKey key) : TPedidoVenda(key) {}

TOrdemServico::~TOrdemServico() = default;

void TOrdemServico::Initialize() {
  TPedidoVenda::Initialize();
  // The default object from the parameters; a parameter of 0 reads nothing, since TObjetoOS::Load
  // returns at once for 0.
  objeto_ = zyl::NewRecord<TObjetoOS>();
  objeto_->Load(zyl::Parametro(zyl::TParametroEnum::OrdObjetoPadrao)->AsInteger());
  DescricaoObjeto = objeto_->Descricao;
  SetIdCondicao(zyl::Parametro(zyl::TParametroEnum::OrdCondicaoPadrao)->AsInteger());
  SetIdNatureza(zyl::Parametro(zyl::TParametroEnum::OrdNaturezaPadrao)->AsInteger());
  Situacao = osAberta;
  SetStatus(1);
  // The service order's own down payment, not the order's.
  Entrada = 0;
  // Removed lines go straight to the listener: the order is saved, and recalculated, by RemoverItem.
  Itens().OnItemRemovido = [this](int posicao) {
    // Forwarded only when a listener is set.
    if (OnItemRemovido) OnItemRemovido(*this, posicao);
  };
  // A line that took in a merged one is saved with the order like a new one.
  OnItemAtualizado.push_back([this](TItemPedido& item) { ItemAdicionado(item); });
}

// ---- loading --------------------------------------------------------------------------------------------

void TOrdemServico::Load(int64_t idPedido) {
  zyl::IQueryPtr query = zyl::OpenQueryFmt(kOrdemDoPedido, zyl::IdEmpresaSessao(), idPedido);
  // An order without a service order loads service order 0.
  CarregarOrdem(query->Eof() ? 0 : query->FieldByName("IdOrdem").AsInteger());
}

void TOrdemServico::CarregarOrdem(int32_t idOrdem) {
  // Limpar is an empty override in this class, so nothing is reset here; the members below are
  // overwritten from the row.
  Limpar();
  zyl::IQueryPtr query = zyl::OpenQueryFmt(kSelectOrdem, ImagemPorTexto(), Empresa, idOrdem);
  if (query->Eof()) throw zyl::ERecordNotFound(zyl::Format("Ordem de Serviço %d não foi encontrada!", idOrdem));
  auto inteiro = [&](const char* coluna) { return query->FieldByName(coluna).AsInteger(); };
  auto texto = [&](const char* coluna) { return query->FieldByName(coluna).AsString(); };
  auto data = [&](const char* coluna) { return query->FieldByName(coluna).AsDateTime(); };
  // The object first: a missing one leaves the service order as it was.
  std::unique_ptr<TObjetoOS> objeto = zyl::NewRecord<TObjetoOS>();
  objeto->Load(inteiro("IdObjeto"));
  // Swapped in only once its load succeeds.
  objeto_ = std::move(objeto);
  Empresa = inteiro("Empresa");
  IdOrdem = inteiro("IdOrdem");
  DescricaoObjeto = texto("DescricaoObjeto");
  Prisma = inteiro("Prisma");
  Situacao = SituacaoDoTexto(texto("Situacao"));
  IdResponsavel = inteiro("IdResponsavel");
  IdMecanico = inteiro("IdMecanico");
  Lacre = texto("Lacre");
  LocalizacaoObj = texto("Localizacaoobj");
  Selo = texto("Selo");
  Entrada = query->FieldByName("Entrada").AsFloat();
  KM = texto("KM");
  Defeito = texto("Defeito");
  Pertences = texto("Pertences");
  IdUsuario = inteiro("IdUsuario");
  Previsao = data("Previsao");
  Encerramento = data("Encerramento");
  Imagem = inteiro("Imagem");
  // Read before the query is closed.
  const int32_t idPedido = inteiro("IdPedido");
  query->Close();
  // The sales order loads last, by the id the service-order row links to.
  TPedidoVenda::Load(idPedido);
}

zyl::TActiveRecord& TOrdemServico::Refresh() {
  TPedidoVenda::Refresh();
  IdPedido = 0;
  CarregarOrdem(IdOrdem);
  return *this;
}

void TOrdemServico::CarregarCamposExtras(zyl::IDataSet& dataSet) {
  KM = dataSet.FieldByName("KM").AsString();
}

// ---- saving ---------------------------------------------------------------------------------------------

void TOrdemServico::ValidarNatureza() {
  if (GetNaturezaOperacao().TipoOperacao != tvOrdemServico)
    throw zyl::ZylException("Natureza da Ordem de Serviço configurada incorretamente nos parametros do sistema.");
}

bool TOrdemServico::Save() {
  ValidarNatureza();
  // The ids and the state are saved so the catch can restore them: the base's save or GravarOrdem
  // may already have changed them in memory when a later step throws and the database rolls back.
  const int32_t idOrdem = IdOrdem;
  const int32_t idPedido = IdPedido;
  const uint8_t estado = State;
  try {
    zyl::RunInTransaction([&] {
      // The order's save writes every row again: an order that goes is not written first.
      if (estado == StateDeleted) {
        ExcluirPedido();
      } else {
        TPedidoVenda::Save();
        // Given the id held before the save: 0 inserts a new row, and any other id updates the
        // existing one.
        GravarOrdem(idOrdem);
      }
      // Posted on deletion as well as on save.
      PublicarEventos();
    });
  } catch (...) {
    IdOrdem = idOrdem;
    IdPedido = idPedido;
    State = estado;
    throw;
  }
  return true;
}

void TOrdemServico::GravarOrdem(int32_t idOrdem) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // The columns shared by insert and update, applied in both branches so both write the same
  // fields.
  const auto campos = [&] {
    builder.SetValue("IdObjeto", objeto_->IdObjeto);
    builder.SetValue("Lacre", Lacre);
    builder.SetValue("Selo", Selo);
    builder.SetValue("LocalizacaoObj", LocalizacaoObj);
    builder.SetValue("Prisma", Prisma);
    builder.SetValue("IdResponsavel", IdResponsavel);
    builder.SetValue("IdMecanico", IdMecanico);
    builder.SetValue("DescricaoObjeto", DescricaoObjeto);
    builder.SetValue("Defeito", Defeito);
    builder.SetValue("Pertences", Pertences);
    builder.SetValue("Situacao", NomeSituacao(Situacao));
    // A forecast of 0 or less is stored as two nulls; a positive one is split into its day and its
    // time of day.
    if (Previsao.Value() > 0) {
      builder.SetValue("PrevisaoData", zyl::DateOf(Previsao));
      // A forecast at midnight has time 0 and is stored as 0.0001. For example, day 45000.0 writes
      // PrevisaoHora 0.0001.
      builder.SetValue("PrevisaoHora", std::max(zyl::TimeOf(Previsao).Value(), kPrevisaoHoraMinima));
    } else {
      builder.SetValue("PrevisaoData", zyl::Variant::Null());
      builder.SetValue("PrevisaoHora", zyl::Variant::Null());
    }
    builder.SetValue("Encerramento", zyl::DataOuNulo(Encerramento));
    builder.SetValue("Fechamento", zyl::DataOuNulo(Fechamento));
    builder.SetValue("Entrada", Entrada);
  };
  if (idOrdem != 0) {
    builder.Init(zyl::TQueryBuilderKind::Update, "TOrdemServico");
    campos();
    builder.Where("Empresa", Empresa);
    builder.Where("IdOrdem", idOrdem);
    builder.Execute();
    // IdOrdem takes the id the row was written under, whatever the base's save left in it.
    IdOrdem = idOrdem;
    return;
  }
  const int32_t idUsuario = zyl::IdUsuarioSessao();
  const int64_t novo = zyl::InserirComProximoId([this] { return NextId("TOrdemServico", "IdOrdem", Empresa); },
                                                [&](int64_t id) {
                                                  builder.Init(zyl::TQueryBuilderKind::Insert, "TOrdemServico");
                                                  builder.SetValue("Empresa", Empresa);
                                                  builder.SetValue("IdOrdem", static_cast<int32_t>(id));
                                                  builder.SetValue("IdUsuario", idUsuario);
                                                  // IdPedido is written only on insert; later updates
                                                  // never change the link to the order.
                                                  builder.SetValue("IdPedido", IdPedido);
                                                  campos();
                                                  builder.Execute();
                                                });
  // Taken only once the insert has run, so a failed insert leaves IdOrdem at 0.
  IdOrdem = static_cast<int32_t>(novo);
  IdUsuario = idUsuario;
}

void TOrdemServico::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  builder.SetValue("KM", KM);
}

void TOrdemServico::PublicarEventos() {
  zyl::TFirebirdEventBus::PostFirebirdEvent(kEventoOrdens);
  zyl::TFirebirdEventBus::PostFirebirdEvent(kEventoProdutos);
}

void TOrdemServico::ExcluirPedido() {
  // Both deletions run in one transaction, so the service-order row is never removed without the
  // order's rows.
  zyl::RunInTransaction([this] {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(zyl::TQueryBuilderKind::Delete, "TOrdemServico");
    builder.Where("Empresa", Empresa);
    builder.Where("IdOrdem", IdOrdem);
    builder.Execute();
    TPedidoVenda::ExcluirPedido();
  });
}

// ---- the record -----------------------------------------------------------------------------------------

zyl::TPrimaryKey TOrdemServico::GetPrimaryKey() const {
  // Keyed by the company and the service order's number, not by the order's id.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdOrdem", IdOrdem});
}

std::string TOrdemServico::ToString() const {
  return "Ordem de Serviço Nº " + std::to_string(IdOrdem);
}

void TOrdemServico::AssignTo(zyl::TActiveRecord& target) const {
  TPedidoVenda::AssignTo(target);
  auto* outra = dynamic_cast<TOrdemServico*>(&target);
  // A target of another class gets only the base's copy.
  if (!outra) return;
  outra->IdOrdem = IdOrdem;
  outra->Prisma = Prisma;
  outra->Situacao = Situacao;
  outra->Previsao = Previsao;
  outra->Encerramento = Encerramento;
  outra->Fechamento = Fechamento;
  outra->Pertences = Pertences;
  outra->Defeito = Defeito;
  outra->IdResponsavel = IdResponsavel;
  outra->IdMecanico = IdMecanico;
  outra->Lacre = Lacre;
  outra->Selo = Selo;
  outra->KM = KM;
  outra->Imagem = Imagem;
  outra->DescricaoObjeto = DescricaoObjeto;
  outra->LocalizacaoObj = LocalizacaoObj;
  outra->Entrada = Entrada;
  outra->IdUsuario = IdUsuario;
  // The target's own AtribuirObjeto copies the object and then fills its description, customer and
  // additional information from it.
  outra->AtribuirObjeto(*objeto_);
}

void TOrdemServico::AtribuirObjeto(const TObjetoOS& objeto) {
  // The copy is skipped when the object is already this record's own, as it is when AssignTo
  // targets itself.
  if (&objeto != objeto_.get()) objeto_->Assign(objeto);
  DescricaoObjeto = objeto_->Descricao;
  // An object without an owner has no customer to bring.
  if (objeto_->IdObjeto != zyl::Parametro(zyl::TParametroEnum::OrdObjetoPadrao)->AsInteger() && objeto_->IdCliente > 0)
    SetCliente(objeto_->GetCliente());
  // A plate replaces Inf_Adicionais; without one the text keeps what it held. A plate P with asset
  // 12 gives "Placa: P\r\nNumero Patrimonio: 12".
  if (!objeto_->Placa.empty()) Inf_Adicionais = "Placa: " + objeto_->Placa;
  if (objeto_->NumPatrimonio > 0) Inf_Adicionais += "\r\nNumero Patrimonio: " + std::to_string(objeto_->NumPatrimonio);
}

// ---- situation and status -------------------------------------------------------------------------------

void TOrdemServico::GravarSituacao(uint8_t situacao) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, "TOrdemServico");
  builder.SetValue("Situacao", NomeSituacao(situacao));
  builder.Where("Empresa", Empresa);
  builder.Where("IdOrdem", IdOrdem);
  builder.Execute();
  // The member changes only after the update has run, so a failed write keeps the old situation in
  // memory.
  Situacao = situacao;
}

void TOrdemServico::GravarSituacaoDoPedido(bool zerarEntrada) {
  // An order not yet saved has no row; its save writes the situation.
  if (IdPedido <= 0) return;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, "TOrdemServico");
  builder.SetValue("Situacao", NomeSituacao(Situacao));
  if (zerarEntrada) builder.SetValue("Entrada", 0.0);
  builder.Where("Empresa", Empresa);
  // Keyed by IdPedido, whereas GravarSituacao keys by IdOrdem.
  builder.Where("IdPedido", IdPedido);
  builder.Execute();
}

bool TOrdemServico::TemItens() {
  return !zyl::OpenQueryFmt(kTemItens, Empresa, IdPedido)->Eof();
}

void TOrdemServico::SetStatus(uint8_t status) {
  // The base's status goes first; if it throws, the situation is left unchanged.
  TPedidoVenda::SetStatus(status);
  switch (status) {
    case 2:
      Situacao = osFinalizada;
      break;
    case 3:
      Situacao = osRegistrada;
      break;
    case 4:
      Situacao = osCancelada;
      break;
    default:
      break;
  }
  // Statuses other than 2, 3 and 4, including 1, keep the situation but still write it.
  GravarSituacaoDoPedido(false);
}

void TOrdemServico::SetIdComissionado(int32_t idComissionado) {
  IdComissionado = idComissionado;
  // Reads the salesperson's record again so it matches the new id.
  GetComissionado();
}

void TOrdemServico::VerificarPodeAbrir() {
  if (Situacao != osEncerrada && Situacao != osFinalizada)
    throw zyl::ZylException("Não foi possível reabrir !!!\r\nMotivo: Ordem de serviço não está encerrada.");
  // Both values are kept so the catch can restore them; the status and "EXECUTANDO" are written in
  // one transaction.
  const uint8_t statusAnterior = Status;
  const uint8_t situacaoAnterior = Situacao;
  try {
    zyl::RunInTransaction([this] {
      GravarStatus(1);
      GravarSituacao(osExecutando);
      PublicarEventos();
    });
  } catch (...) {
    Status = statusAnterior;
    Situacao = situacaoAnterior;
    throw;
  }
}

void TOrdemServico::Cancelar(const std::string& motivo) {
  if (Situacao == osRegistrada)
    throw zyl::ZylException("Não foi possível cancelar !!!\r\nMotivo: Ordem de serviço registrada.");
  zyl::Log("Cancelando Ordem de Serviço\r\nAguarde...");
  // Only the situation is restored when the transaction throws.
  const uint8_t situacaoAnterior = Situacao;
  try {
    zyl::RunInTransaction([&] {
      TPedidoVenda::Cancelar(motivo);
      GravarSituacao(osCancelada);
    });
  } catch (...) {
    Situacao = situacaoAnterior;
    throw;
  }
}

void TOrdemServico::AnularCancelamento() {
  if (Situacao != osCancelada)
    throw zyl::ZylException(
        "Não foi possível anular o cancelamento !!!\r\nMotivo: Ordem de serviço não esta cancelada.");
  zyl::Log("Anulando o Cancelamento da Ordem de Serviço\r\nAguarde...");
  try {
    zyl::RunInTransaction([this] {
      TPedidoVenda::AnularCancelamento();
      // Movement rows count in any state, so an order whose lines were all cancelled still goes
      // back to "EXECUTANDO".
      Situacao = TemItens() ? osExecutando : osAberta;
      // The save writes the new situation together with the rest of the order.
      Save();
    });
  } catch (...) {
    // Restores "CANCELADA", the only situation this method can start from.
    Situacao = osCancelada;
    throw;
  }
}

void TOrdemServico::CancelarRegistro() {
  const uint8_t situacaoAnterior = Situacao;
  const double entradaAnterior = Entrada;
  try {
    zyl::RunInTransaction([this] {
      TPedidoVenda::CancelarRegistro();
      zyl::Log("Mudando status da ordem de servico...");
      // With the automatic-cancel parameter on, a cancelled registration also cancels the service
      // order; otherwise it returns to "ENCERRADA".
      Situacao =
          zyl::Parametro(zyl::TParametroEnum::VdaCancelaPedidoAutomatico)->AsBoolean() ? osCancelada : osEncerrada;
      Entrada = 0;
      // Passing true zeroes the column, matching the member set to 0 above.
      GravarSituacaoDoPedido(true);
    });
  } catch (...) {
    Situacao = situacaoAnterior;
    Entrada = entradaAnterior;
    throw;
  }
}

// ---- lines ----------------------------------------------------------------------------------------------

void TOrdemServico::ItemAdicionado(TItemPedido& item) {
  TPedidoVenda::ItemAdicionado(item);
  // The order is saved first, then the line, each time a line is added or merged.
  Save();
  item.Save();
}

void TOrdemServico::AdicionarItem(std::unique_ptr<TItemPedido> item) {
  TPedidoVenda::AdicionarItem(std::move(item));
  // Every added line moves the service order to "EXECUTANDO", whatever its situation was before.
  GravarSituacao(osExecutando);
  PublicarEventos();
}

void TOrdemServico::RemoverItem(TItemPedido& item) {
  zyl::RunInTransaction([&] {
    // The line's rows are deleted before it leaves the list, and the save then works from the
    // remaining lines, all in one transaction.
    item.ExcluirRegistro();
    Itens().Remover(item);
    Save();
  });
}

}  // namespace vexa
