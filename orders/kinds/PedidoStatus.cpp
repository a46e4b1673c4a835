// The life of an order after it is written: the status it takes when finished, its registration by the cash
// register and the undoing of it, cancellation and the undoing of it, with what each step does to the items'
// movement rows, batch rows and serial numbers.

#include "catalog/stock/Estoque.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/Log.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/Format.h"
#include "foundation/util/FormatSettings.h"
#include "orders/commissions/EventosComissao.h"
#include "orders/kinds/Condicional.h"
#include "orders/kinds/Pedido.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vexa {

namespace {

constexpr char kLerStatus[] = "SELECT Status FROM TVdaPedido WHERE Empresa=:idEmpresa AND IdPedido=:idPedido";
// OpenQueryFmt fills in the company and the order id. Any order of TipoVenda 6 that names this one
// as its origin and is not cancelled (status 4) blocks cancellation.
constexpr char kDevolucaoViva[] =
    "SELECT * FROM TVdaPedido WHERE Empresa=%d AND IdPedidoOrigem=%d AND TipoVenda=6 AND Status<>4";
constexpr char kLotesDoPedido[] =
    "UPDATE TEstProdutoMovimentoLote SET Status = :Status WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
constexpr char kValidarMovimentos[] =
    "UPDATE TEstProdutoMovimento SET Valido = :Valido WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
// The %s slot takes the extra assignment chosen by RegistrarMovimentos. The rest marks the rows
// valid, clears their reservation and stamps the registration.
constexpr char kRegistrarMovimentos[] =
    "UPDATE TEstProdutoMovimento SET IdRegistro = :IdRegistro, Valido = 'S', EstReservado = 0, TipoEntrega = "
    ":TipoEntrega, RegistroData = :RegistroData, RegistroHora = :RegistroHora%s WHERE Empresa = :Empresa AND "
    "IdPedido = :IdPedido";
// The %s slot takes the assignments built in EstornarMovimentos. TipoEntrega 'I' is also what
// LetraEntrega gives for an unmatched delivery type.
constexpr char kEstornarMovimentos[] =
    "UPDATE TEstProdutoMovimento SET TipoEntrega = 'I', IdRegistro = NULL, RegistroData = NULL, RegistroHora = "
    "NULL%s WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
constexpr char kRegistroGravado[] =
    "SELECT RegistroData, RegistroHora FROM TVdaPedido WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
constexpr char kDevolverNumeroSerie[] =
    "UPDATE OR INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (:IdProduto, :NumeroSerie) "
    "MATCHING (IdProduto, NumeroSerie)";
constexpr char kRetirarNumeroSerie[] =
    "DELETE FROM TEstProdutoNumSerie WHERE IdProduto = :IdProduto AND NumeroSerie = :NumeroSerie";
// Upsert keyed on company and order: cancelling again updates the user instead of adding a second
// row.
constexpr char kInserirCancelado[] =
    "UPDATE OR INSERT INTO TVdaPedidoCancelado (Empresa, IdPedido, Usuario) VALUES (:Empresa, :IdPedido, :Usuario) "
    "MATCHING (Empresa, IdPedido)";
constexpr char kExcluirCancelado[] =
    "DELETE FROM TVdaPedidoCancelado WHERE Empresa = :Empresa AND IdPedido = :IdPedido";

// Indexed by status number, so the names must follow the status codes used below; for example, 3
// is "Registrada" and 4 is "Cancelada".
constexpr std::array<const char*, 7> kNomesStatus{
    "Indefinido", "Pendente", "Aguardando registro", "Registrada", "Cancelada", "Baixada", "Bloqueado"};

bool Entre(uint8_t valor, std::initializer_list<uint8_t> valores) {
  return std::find(valores.begin(), valores.end(), valor) != valores.end();
}

// Operation types whose registration touches the movement rows, and those whose batch rows follow.
constexpr std::initializer_list<uint8_t> kTiposMovimentos{1, 4, 5, 6, 16, 20};
// Type 16 registers movements but is absent here, so its batch rows keep their status on
// registering and undoing.
constexpr std::initializer_list<uint8_t> kTiposLotes{1, 4, 5, 6, 20};
// Undoing a registration reserves the stock again for these.
constexpr std::initializer_list<uint8_t> kTiposReservaEstorno{1, 5, 6, 16, 20};

// Runs a statement with named values on the calling thread's connection.
void Executar(const std::string& sql, std::initializer_list<std::pair<const char*, zyl::Variant>> valores) {
  // Each pair binds a parameter by name. The query is executed, not opened, so no rows come back.
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  for (const auto& [nome, valor] : valores) query->ParamByName(nome).SetValue(valor);
  query->ExecSQL();
}

// Two decimals with digit grouping under the display settings. For example, 1234.5 shows as
// 1.234,50 or 1,234.50, depending on those settings.
std::string ValorExibicao(double valor) {
  return zyl::FormatFloat("#,##0.00", valor, zyl::DisplayFormatSettings());
}

}  // namespace

std::string TPedido::NomeStatus(uint8_t status) {
  // Codes of 7 or more fall past the table and read as "Indefinido", as 0 does.
  return status < kNomesStatus.size() ? kNomesStatus[status] : kNomesStatus[0];
}

void TPedido::Finalizar() {
  // A registered order keeps its status. The cases below assign Status directly, not through
  // SetStatus, so finishing never registers movements, even when it picks 3.
  if (Status == 3) return;
  const uint8_t tipo = GetNaturezaOperacao().TipoOperacao;
  if (Entre(tipo, {1, 4, 6, 7, 13, 15, 19, 20}))
    Status = 2;
  else if (Entre(tipo, {2, 5, 11, 16}))
    Status = 1;
  else if (tipo == 18)
    Status = 3;
  else
    Status = MovimentaFinanceiro() || zyl::Parametro(zyl::TParametroEnum::VdaRegistraVendaSemFinanceiro)->AsBoolean()
                 ? 1
                 : 3;
}

bool TPedido::PodeRegistrar(std::string& mensagem) {
  // The test uses TipoVenda, not the operation type.
  if (Entre(TipoVenda, {1, 4, 5, 6, 7, 11, 13, 15, 16, 19, 20})) return true;
  mensagem = zyl::Format("%s não pode ser registrado !!!", ToString());
  return false;
}

void TPedido::SetStatus(uint8_t status) {
  Status = status;
  // Only status 3 does more than store the value.
  if (status != 3) return;
  // RegistrarESalvarCabecalho sets this flag. The moment is kept in registroPendente_ instead of
  // being written to the header here, and the movements are stamped with it.
  if (registroNoCabecalho_) {
    // In whole seconds, as the header's row keeps it: the movements take the same moment.
    const zyl::TDateTime agora = zyl::ServerNow();
    int hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
    zyl::DecodeTime(agora, hora, minuto, segundo, milissegundo);
    // For example, 14:03:27.845 is kept as 14:03:27.
    registroPendente_ = TMomentoRegistro{zyl::DateOf(agora), zyl::EncodeTime(hora, minuto, segundo)};
    RegistrarMovimentos(IdRegistro, registroPendente_);
    return;
  }
  // The header is written first with the server time, so RegistrarMovimentos, given no moment,
  // reads that same moment back.
  GravarRegistro();
  RegistrarMovimentos(IdRegistro);
}

void TPedido::RegistrarESalvarCabecalho() {
  // The flag lasts only through SetStatus(3) and is cleared before InternalSave.
  registroNoCabecalho_ = true;
  try {
    SetStatus(3);
  } catch (...) {
    registroNoCabecalho_ = false;
    // Both are cleared, so a later SetStatus(3) takes the direct path and no old moment remains.
    registroPendente_.reset();
    throw;
  }
  registroNoCabecalho_ = false;
  try {
    InternalSave();
  } catch (...) {
    registroPendente_.reset();
    throw;
  }
}

void TPedido::GravarRegistro() {
  GravarSituacao(Status, true);
}

void TPedido::GravarStatus(uint8_t status) {
  // The update is written before the field changes, so a failed update leaves Status as it was.
  // Only 3 stamps the registration; any other status clears it.
  GravarSituacao(status, status == 3);
  Status = status;
}

void TPedido::GravarSituacao(uint8_t status, bool registrar) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, TableName());
  builder.SetValue("Status", status);
  if (registrar) {
    // The full server time is used here, not trimmed to seconds as in SetStatus's header path.
    const zyl::TDateTime agora = zyl::ServerNow();
    builder.SetValue("IdRegistro", IdRegistro);
    builder.SetValue("RegistroData", zyl::DateOf(agora));
    builder.SetValue("RegistroHora", zyl::TimeOf(agora));
    // Registering sets EstatProcessada to 'N'; clearing leaves it as stored.
    builder.SetValue("EstatProcessada", "N");
  } else {
    builder.SetValue("IdRegistro", zyl::Variant::Null());
    builder.SetValue("RegistroData", zyl::Variant::Null());
    builder.SetValue("RegistroHora", zyl::Variant::Null());
  }
  builder.Where("Empresa", Empresa);
  builder.Where("IdPedido", IdPedido);
  builder.Execute();
}

uint8_t TPedido::LerStatusGravado() {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kLerStatus);
  query->ParamByName("idEmpresa").SetValue(Empresa);
  query->ParamByName("idPedido").SetValue(IdPedido);
  query->Open();
  // A missing row gives 0, which NomeStatus shows as "Indefinido".
  return query->Eof() ? 0 : static_cast<uint8_t>(query->FieldByName("Status").AsInteger());
}

std::string TPedido::LetraEntrega() {
  // This case compares the operation type and gives "F" before the delivery type is read.
  if (GetNaturezaOperacao().TipoOperacao == tvEntregaFutura) return "F";
  switch (GetEntrega().Tipo) {
    case 1:
      return "P";
    case 2:
      return "F";
    default:
      return "I";
  }
}

void TPedido::AtualizarStatusLotes(const char* status) {
  // Callers write "V" on registering, "R" on undoing and reactivating, and "C" on cancelling.
  Executar(kLotesDoPedido, {{"Status", status}, {"Empresa", Empresa}, {"IdPedido", IdPedido}});
}

void TPedido::RegistrarMovimentos(int32_t idRegistro, const std::optional<TMomentoRegistro>& momento) {
  zyl::Log("Mudando status dos produtos...");
  const uint8_t tipo = GetNaturezaOperacao().TipoOperacao;
  // Batch rows are tested against their own list at the end, so a type may update movement rows
  // and not batches.
  if (Entre(tipo, kTiposMovimentos)) {
    zyl::Variant data = zyl::Variant::Null();
    zyl::Variant hora = zyl::Variant::Null();
    if (momento) {
      data = momento->Data;
      hora = momento->Hora;
    } else {
      // The moment of the registration as the header holds it: a re-save of a registered order keeps it.
      zyl::IQueryPtr gravado = zyl::NewQuery();
      gravado->SetSQL(kRegistroGravado);
      gravado->ParamByName("Empresa").SetValue(Empresa);
      gravado->ParamByName("IdPedido").SetValue(IdPedido);
      gravado->Open();
      if (!gravado->Eof()) {
        data = gravado->FieldByName("RegistroData").Value();
        hora = gravado->FieldByName("RegistroHora").Value();
      }
    }
    // With neither a given moment nor a stored one, the movements take the current server time.
    if (data.IsNull()) {
      const zyl::TDateTime agora = zyl::ServerNow();
      data = zyl::DateOf(agora);
      hora = zyl::TimeOf(agora);
    }
    // For tvDevolucaoVenda, the returned quantity also becomes available.
    const std::string sql = zyl::Format(kRegistrarMovimentos, tipo == tvDevolucaoVenda ? ", EstDisponivel = Qtde" : "");
    Executar(sql, {{"IdRegistro", idRegistro},
                   {"TipoEntrega", LetraEntrega()},
                   {"RegistroData", data},
                   {"RegistroHora", hora},
                   {"Empresa", Empresa},
                   {"IdPedido", IdPedido}});
  }
  if (Entre(tipo, kTiposLotes)) AtualizarStatusLotes("V");
}

void TPedido::EstornarMovimentos() {
  zyl::Log("Mudando status dos produtos...");
  const uint8_t tipo = GetNaturezaOperacao().TipoOperacao;
  if (Entre(tipo, kTiposMovimentos)) {
    std::string extra;
    // For example, type 1 gets ", EstReservado = Qtde", while type 4 gets no extra, so only the
    // delivery letter and the registration are cleared.
    if (Entre(tipo, kTiposReservaEstorno)) extra += ", EstReservado = Qtde";
    if (tipo == tvDevolucaoVenda) extra += ", EstDisponivel = 0";
    Executar(zyl::Format(kEstornarMovimentos, extra), {{"Empresa", Empresa}, {"IdPedido", IdPedido}});
  }
  if (Entre(tipo, kTiposLotes)) AtualizarStatusLotes("R");
}

void TPedido::VerificarPodeCancelar() {
  // Only a registered order (3) passes; each other status throws its own message.
  switch (Status) {
    case 3:
      return;
    case 1:
      throw zyl::ZylException("Pedido pendente, não é possível cancelar o registro. verifique !!!");
    case 2:
      throw zyl::ZylException("Pedido não registrado, não é possível cancelar o registro. verifique !!!");
    case 4:
      throw zyl::ZylException("Este pedido ja está cancelado. verifique !!!");
    default:
      throw zyl::ZylException("A situação atual do pedido não permite que seja cancelado o registro. verifique !!!");
  }
}

void TPedido::CancelarRegistro() {
  const uint8_t statusAnterior = Status;
  const int32_t registroAnterior = IdRegistro;
  try {
    zyl::RunInTransaction([this] {
      zyl::Log("Verificando se o pedido pode ser cancelado...");
      VerificarPodeCancelar();
      zyl::Log("Mudando status do pedido...");
      // The header goes back to 2 with its registration columns nulled. The in-memory IdRegistro
      // still holds the old id for the reversal and the event below.
      GravarSituacao(2, false);
      EstornarMovimentos();
      IFinanceiro& financeiro = GetFinanceiro();
      financeiro.SetIdRegistro(IdRegistro);
      financeiro.Estornar();
      // The commissions of the entry go with it, in this transaction.
      zyl::GetEventBus().Publish(std::make_unique<TEventoRegistroCancelado>(Empresa, IdRegistro, IdPedido));
      // Zeroed only after the reversal and the event, which need the old id. SetStatus(2) then
      // just stores the status.
      IdRegistro = 0;
      SetStatus(2);
      // Status is now 2, which PodeCancelar always accepts, so the automatic cancellation runs
      // with an empty reason inside the same transaction.
      if (zyl::Parametro(zyl::TParametroEnum::VdaCancelaPedidoAutomatico)->AsBoolean()) Cancelar("");
    });
  } catch (...) {
    // The steps above may have zeroed IdRegistro or changed Status before failing, so both are put
    // back.
    Status = statusAnterior;
    IdRegistro = registroAnterior;
    throw;
  }
}

bool TPedido::PodeCancelar(uint8_t status, uint8_t tipoOperacao, bool movimentaFinanceiro) {
  // Baixada and cancelled orders never qualify, and pending or awaiting ones always do. Any other
  // status, such as 3, qualifies only for operation types 6, 7 and 8 or without finance. For
  // example, status 3, type 1, with finance gives false.
  if (status == 4 || status == 5) return false;
  return status == 1 || status == 2 || Entre(tipoOperacao, {6, 7, 8}) || !movimentaFinanceiro;
}

void TPedido::CancelarMovimentos() {
  if (IdPedido <= 0) throw EMovimentoEstoqueInvalido("Id do Pedido não está definido!");
  AtualizarStatusLotes("C");
  Executar(kValidarMovimentos, {{"Valido", "N"}, {"Empresa", Empresa}, {"IdPedido", IdPedido}});
  // Back among the units for sale, once each however often the order is cancelled.
  for (const TItemPedido& item : Itens())
    if (item.GetControlaNumSerie() && !item.NumeroDeSerie.empty())
      Executar(kDevolverNumeroSerie, {{"IdProduto", item.IdProduto}, {"NumeroSerie", item.NumeroDeSerie}});
}

void TPedido::ReativarMovimentos() {
  if (IdPedido <= 0) throw EMovimentoEstoqueInvalido("Id do Pedido não está definido!");
  // This reverses CancelarMovimentos: rows become valid again and batches go to "R", not "V",
  // whatever they held before the cancellation.
  Executar(kValidarMovimentos, {{"Valido", "S"}, {"Empresa", Empresa}, {"IdPedido", IdPedido}});
  AtualizarStatusLotes("R");
  // Sold again: the cancellation had put them back for sale.
  for (const TItemPedido& item : Itens())
    if (item.GetControlaNumSerie() && !item.NumeroDeSerie.empty())
      Executar(kRetirarNumeroSerie, {{"IdProduto", item.IdProduto}, {"NumeroSerie", item.NumeroDeSerie}});
}

void TPedido::Cancelar(const std::string& motivo) {
  // Checked before the transaction starts, so a refusal writes nothing. The message pads ids; for
  // example, order 42 shows as 0000042 and customer 7 as 00007.
  if (!PodeCancelar(Status, GetNaturezaOperacao().TipoOperacao, MovimentaFinanceiro()))
    throw zyl::ZylException(zyl::Format(
        "Não foi possível cancelar !!! \r\nPedido..: %.7d\r\nCliente.: %.5d - %s\r\nValor...: %s\r\nO Pedido não "
        "está disponível para cancelamento",
        IdPedido, IdCliente, ClienteNome, ValorExibicao(ValorTotal())));
  const uint8_t statusAnterior = Status;
  const std::string observacaoAnterior = Observacao;
  try {
    zyl::RunInTransaction([this, &motivo] {
      zyl::IQueryPtr devolucao = zyl::OpenQueryFmt(kDevolucaoViva, Empresa, IdPedido);
      // The message names the first such return by its IdPedido.
      if (!devolucao->Eof())
        throw zyl::ZylException(zyl::Format("O pedido está vinculado a uma devolução N°: %d !!!",
                                            devolucao->FieldByName("IdPedido").AsInteger()));
      CancelarMovimentos();
      Status = 4;
      // The reason is appended on a new line; for example, "A" and "B" give "A\r\nB". An empty
      // note takes the reason alone.
      Observacao = Observacao.empty() ? motivo : Observacao + "\r\n" + motivo;
      zyl::TQueryBuilder& builder = GetQueryBuilder();
      builder.Init(zyl::TQueryBuilderKind::Update, TableName());
      builder.SetValue("Status", Status);
      builder.SetValue("Observacao", Observacao);
      builder.Where("Empresa", Empresa);
      builder.Where("IdPedido", IdPedido);
      builder.Execute();
      // An order with an origin has the origin's conditional status updated after this order is
      // written as 4.
      if (IdPedidoOrigem > 0) AtualizarStatusCondicional(Empresa, IdPedidoOrigem);
      Executar(kInserirCancelado,
               {{"Empresa", Empresa}, {"IdPedido", IdPedido}, {"Usuario", zyl::NomeUsuarioSessao()}});
    });
  } catch (...) {
    // Only the in-memory fields are restored here; the database writes are left to the
    // transaction.
    Status = statusAnterior;
    Observacao = observacaoAnterior;
    throw;
  }
}

void TPedido::AtualizarStatusCondicional(int32_t empresa, int32_t idPedidoOrigem) {
  // Forwards to the free function of the same name.
  vexa::AtualizarStatusCondicional(empresa, idPedidoOrigem);
}

void TPedido::AnularCancelamento() {
  // Only a cancelled order (4) can be restored. The message shows the net total, where Cancelar's
  // message shows ValorTotal.
  if (Status != 4)
    throw zyl::ZylException(
        "Não foi possível anular o cancelamento !!! \r\nPedido..: " + zyl::Format("%.7d", IdPedido) + "\r\n" +
        "Cliente.: " + zyl::Format("%.5d", IdCliente) + " - " + ClienteNome + "\r\n" +
        "Valor...: " + ValorExibicao(TotalLiquido()) + "\r\n" + "O Pedido não está cancelado");
  try {
    zyl::RunInTransaction([this] {
      // The status goes back to 1, whatever status the order had before cancelling.
      Status = 1;
      zyl::TQueryBuilder& builder = GetQueryBuilder();
      builder.Init(zyl::TQueryBuilderKind::Update, TableName());
      builder.SetValue("Status", Status);
      builder.Where("Empresa", Empresa);
      builder.Where("IdPedido", IdPedido);
      builder.Execute();
      ReativarMovimentos();
      Executar(kExcluirCancelado, {{"Empresa", Empresa}, {"IdPedido", IdPedido}});
    });
  } catch (...) {
    // Status is the only field changed above, so 4 is put back.
    Status = 4;
    throw;
  }
}

void TPedido::VerificarPodeAbrir() {
  // Registered and cancelled orders are refused; any other status, pending included, may be
  // opened.
  if (Status == 3)
    throw EOperacaoInvalida(zyl::Format("O pedido %d não pode ser aberto porque já está Registrado.", IdPedido));
  if (Status == 4)
    throw EOperacaoInvalida(zyl::Format("O pedido %d não pode ser aberto porque já está Cancelado.", IdPedido));
}

}  // namespace vexa
