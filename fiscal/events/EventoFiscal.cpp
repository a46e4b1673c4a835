/*
 * Records, sends and stores fiscal events for a document, where cancellation is the only kind
 * mapped. It also runs the user-facing flows that cancel an order's document or void its number.
 * TEventoFiscal keeps one TNFEEvento row keyed by company, document and IdEvento. Save numbers and
 * inserts that row. Transmitir sends through the NF-e or NFCom component, chosen by model.
 * ReceberResposta turns the answer into a status, GravarRetorno writes it back, and ApagarArquivos
 * removes the batch's event files. TCancelamento fills the cancellation fields, accepts one more
 * return code, saves before sending and moves the document to cancelled.
 * CancelarOuInutilizarNotaPedido chooses cancel, void or nothing from the document's situation,
 * asking the user first.
 */
#include "fiscal/events/EventoFiscal.h"

#include "fiscal/documents/DocumentoAuxiliarNota.h"
#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/events/Inutilizacao.h"
#include "fiscal/events/NotaFiscalEstorno.h"
#include "fiscal/participants/DFeParticipante.h"
#include "fiscal/participants/FusoDoEmitente.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogManager.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <filesystem>

namespace vexa {

namespace {

// IdEvento counts all events of a document. EventoID counts per event kind, and its text is cast
// to an integer so that MAX ranks 10 above 9.
constexpr char kMaxIdEvento[] = "SELECT MAX(IdEvento) ID FROM TNFEEvento WHERE Empresa = %d AND IdNota=%d";
constexpr char kMaxEventoID[] =
    "SELECT MAX(CAST(EventoId AS INTEGER)) ID FROM TNFEEvento WHERE Empresa = %d AND IdNota=%d AND TipoEvento = %d";
constexpr char kSelectEvento[] = "SELECT * FROM TNFEEvento WHERE Empresa=%d AND IdNota=%d AND IdEvento=%d";
constexpr char kGravarRetorno[] =
    "UPDATE TNFeEvento SET ProtocoloEnvio=:ProtocoloEnvio, DataEnvio=:DataEnvio, DataRetorno=:DataRetorno, "
    "Retorno=:Retorno, Status=:Status, EventoID=:EventoID, Xml_Retorno=:Xml_Retorno, Xml_Evento=:Xml_Evento "
    "WHERE Empresa=%d AND IdNota=%d AND IdEvento=%d";
constexpr char kExcluirEvento[] = "DELETE FROM TNFEEvento WHERE Empresa=%d AND IdNota=%d AND IdEvento=%d";
// Removes every unapproved row of event kind 2 for the document, so a refused cancellation leaves
// no row behind.
constexpr char kExcluirCancelamentosRecusados[] =
    "DELETE FROM TNFEEvento WHERE Empresa=%d AND IdNota=%d AND TipoEvento=2 AND Status<>'APROVADA' ";

constexpr uint8_t kSituacaoAutorizada = 2;
constexpr uint8_t kSituacaoCancelada = 5;

// The code the authority knows an event kind by.
int32_t CodigoTipoEvento(uint8_t tipoEvento) {
  // Any kind other than cancellation maps to 0.
  return tipoEvento == TEventoFiscal::kTipoCancelamento ? nfe::kTpEventoCancelamento : 0;
}

std::string ComBarra(std::string pasta) {
  // An empty path stays empty, so ApagarArquivos still sees no folder.
  if (!pasta.empty() && pasta.back() != '/') pasta += '/';
  return pasta;
}

int32_t Proximo(const zyl::Variant& maximo) {
  // A null MAX, meaning no rows yet, starts the count at 1; a maximum of 3 gives 4.
  return maximo.IsEmptyOrNull() ? 1 : maximo.AsInteger() + 1;
}

}  // namespace

std::string DescricaoTipoEvento(uint8_t tipoEvento) {
  return tipoEvento == TEventoFiscal::kTipoCancelamento ? "Cancelamento" : "NaoMapeado";
}

TEventoFiscal::TEventoFiscal(zyl::TCreateKey key, TNotaFiscal& nota) : TActiveRecord(key), Nota(nota) {
  DataEmissao = zyl::Now().Value();
  // The user id is taken only when a session is active; otherwise IdUsuario keeps its default.
  if (zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva()) IdUsuario = sessao->IdUsuario();
}

zyl::TPrimaryKey TEventoFiscal::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Nota.Empresa, "IdNota", Nota.IdNota, "IdEvento", IdEvento});
}

bool TEventoFiscal::Save() {
  zyl::TQueryBuilder& b = GetQueryBuilder();
  // A persisted event is updated in place. A new one gets IdEvento and EventoID here, so both are
  // valid only after the first Save. Status and the user are written only on insert.
  if (State == StatePersisted) {
    b.Init(zyl::TQueryBuilderKind::Update, "TNFeEvento");
    b.Where("Empresa", Nota.Empresa);
    b.Where("IdNota", Nota.IdNota);
    b.Where("IdEvento", IdEvento);
  } else {
    IdEvento = Proximo(zyl::QueryScalar(zyl::Format(kMaxIdEvento, Nota.Empresa, Nota.IdNota)));
    if (Descricao.empty()) Descricao = DescricaoTipoEvento(TipoEvento);
    EventoID = Proximo(zyl::QueryScalar(zyl::Format(kMaxEventoID, Nota.Empresa, Nota.IdNota, TipoEvento)));
    b.Init(zyl::TQueryBuilderKind::Insert, "TNFeEvento");
    b.SetValue("Empresa", Nota.Empresa);
    b.SetValue("IdNota", Nota.IdNota);
    b.SetValue("IdEvento", IdEvento);
    b.SetValue("IdUsuario", IdUsuario);
    b.SetValue("Status", Status);
  }
  b.SetValue("TipoEvento", static_cast<int32_t>(TipoEvento));
  b.SetValue("EventoID", std::to_string(EventoID));
  b.SetValue("DataEnvio", zyl::DataOuNulo(zyl::TDateTime(DataEnvio)));
  b.SetValue("ProtocoloEnvio", Protocolo.Protocolo);
  // Retorno is written only once there is an answer code (cStat > 0).
  if (Protocolo.cStat > 0) b.SetValue("Retorno", zyl::Format("%d - %s", Protocolo.cStat, Protocolo.xMotivo));
  b.SetValue("DataRetorno", zyl::DataOuNulo(zyl::TDateTime(Protocolo.DataHora)));
  b.SetValue("CNPJCPF", Nota.Configuracoes().Emitente().GetCpfCnpj());
  b.SetValue("Descricao", Descricao);
  b.SetValue("XML_Retorno", XmlRetorno);
  // Subclasses add their own columns before the statement runs.
  GravarCamposExtras(b);
  b.Execute();
  State = StatePersisted;
  return true;
}

void TEventoFiscal::RegistrarEvento(const std::string& descricao, TNotaFiscal& nota, const TProtocoloSEFAZ& protocolo) {
  // A separate row recording the transmission, numbered and inserted by Save like any new event of
  // the document.
  auto evento = zyl::NewRecord<TEventoFiscal>(nota);
  evento->Descricao = descricao;
  evento->Protocolo = protocolo;
  evento->Status = "TRANSMITIDO";
  evento->XmlRetorno = protocolo.XML;
  evento->Save();
}

void TEventoFiscal::Load(int64_t idEvento) {
  // If that persisted event is already held, no query is made.
  if (State == StatePersisted && idEvento == IdEvento) return;
  zyl::IQueryPtr q = zyl::OpenQueryFmt(kSelectEvento, Nota.Empresa, Nota.IdNota, static_cast<int32_t>(idEvento));
  if (q->Eof()) throw zyl::ERecordNotFound(zyl::Format("Evento não localizado !!! (Id: %d", idEvento));
  IdEvento = static_cast<int32_t>(idEvento);
  TipoEvento = static_cast<uint8_t>(q->FieldByName("TipoEvento").AsInteger());
  LoadFromDataSet(*q);
  State = StatePersisted;
}

void TEventoFiscal::LoadFromDataSet(zyl::IDataSet& d) {
  EventoID = zyl::StrToIntDef(d.FieldByName("EventoID").AsString(), 0);
  DataEmissao = d.FieldByName("DataEmissao").AsDateTime().Value();
  DataEnvio = d.FieldByName("DataEnvio").AsDateTime().Value();
  Status = d.FieldByName("Status").AsString();
  Descricao = d.FieldByName("Descricao").AsString();
  Protocolo.DataHora = d.FieldByName("DataRetorno").AsDateTime().Value();
  Protocolo.Protocolo = d.FieldByName("ProtocoloEnvio").AsString();
  XmlRetorno = d.FieldByName("Xml_Retorno").AsString();
  XmlEvento = d.FieldByName("Xml_Evento").AsString();
  IdUsuario = d.FieldByName("IdUsuario").AsInteger();
  MarkLoaded();
}

nfe::TEventoDFe TEventoFiscal::EventoBase(const std::string& chave) {
  nfe::TEventoDFe evento;
  evento.chave = chave;
  evento.CNPJ = zyl::OnlyDigits(Nota.Configuracoes().Emitente().GetCpfCnpj());
  // The first two digits of the access key give cOrgao; an empty or non-numeric key gives 0.
  evento.cOrgao = zyl::StrToIntDef(chave.substr(0, 2), 0);
  evento.tpAmb = Nota.Configuracoes().Ambiente;
  evento.dhEvento = AgoraNoFuso(Nota.Configuracoes());
  evento.OffsetMinutos = FusoHorario(Nota.Configuracoes());
  evento.tpEvento = CodigoTipoEvento(TipoEvento);
  // The sequence number sent is EventoID as numbered by Save.
  evento.nSeqEvento = EventoID;
  return evento;
}

void TEventoFiscal::Transmitir(TProtocoloSEFAZ& protocolo) {
  TDFeConfiguracoes& configuracao = Nota.Configuracoes();
  const std::string cnpj = zyl::OnlyDigits(configuracao.Emitente().GetCpfCnpj());
  // Model 62 switches the configuration to that model and goes through the NFCom component; every
  // other model uses the NF-e component.
  if (Nota.Modelo == 62) {
    configuracao.SetModelo(62);
    // PastaEvento is set before sending so that ApagarArquivos knows where to look.
    PastaEvento = ComBarra(nfe::PastaEventoCNPJ(configuracao.ComponenteNFCom().Configuracao, cnpj));
    TransmitirNFCom(protocolo);
  } else {
    PastaEvento = ComBarra(nfe::PastaEventoCNPJ(configuracao.ComponenteNFe().Configuracao, cnpj));
    TransmitirNFe(protocolo);
  }
}

namespace {

void LerResposta(const nfe::TRetornoEvento& retorno, TProtocoloSEFAZ& protocolo, std::string& xmlEvento,
                 std::string& xmlRetorno) {
  xmlRetorno = retorno.XmlRetorno;
  if (retorno.Eventos.empty()) {
    // The batch itself was refused: its answer is the event's.
    protocolo.cStat = retorno.cStat;
    protocolo.xMotivo = retorno.xMotivo;
    protocolo.XML = retorno.XmlRetorno;
    return;
  }
  // Only the first event's answer is read.
  const nfe::TRetEvento& evento = retorno.Eventos.front();
  xmlEvento = evento.Xml;
  protocolo.DataHora = evento.dhRegEvento;
  protocolo.cStat = evento.cStat;
  protocolo.Protocolo = evento.nProt;
  protocolo.xMotivo = evento.xMotivo;
  protocolo.XML = evento.Xml;
}

}  // namespace

void TEventoFiscal::TransmitirNFe(TProtocoloSEFAZ& protocolo) {
  try {
    nfe::TComponenteNFe& componente = Nota.Configuracoes().ComponenteNFe();
    nfe::TEventoDFe evento = EventoBase(Nota.Chave);
    PreencherEventoNFe(evento);
    // The batch id sent is IdEvento, the same prefix that ApagarArquivos later matches.
    LerResposta(componente.EnviarEvento({evento}, std::to_string(IdEvento)), protocolo, XmlEvento, XmlRetorno);
  } catch (const std::exception& e) {
    // Any exception becomes cStat -1 carrying its message. ReceberResposta then marks the event
    // rejected instead of the error escaping.
    protocolo.cStat = -1;
    protocolo.xMotivo = e.what();
  }
}

void TEventoFiscal::TransmitirNFCom(TProtocoloSEFAZ& protocolo) {
  try {
    nfe::TComponenteNFCom& componente = Nota.Configuracoes().ComponenteNFCom();
    nfe::TEventoDFe evento = EventoBase(Nota.Chave);
    PreencherEventoNFCom(evento);
    // NFCom sends a single event, not a list.
    LerResposta(componente.EnviarEvento(evento, std::to_string(IdEvento)), protocolo, XmlEvento, XmlRetorno);
  } catch (const std::exception& e) {
    protocolo.cStat = -1;
    protocolo.xMotivo = e.what();
  }
}

bool TEventoFiscal::Aceito(int32_t cStat) const {
  // Codes 128, 135 and 136 count as accepted. Subclasses add codes by overriding this method.
  return cStat == 128 || cStat == 135 || cStat == 136;
}

void TEventoFiscal::ReceberResposta(const TProtocoloSEFAZ& protocolo) {
  Protocolo = protocolo;
  Aprovado = Aceito(Protocolo.cStat);
  // A rejection keeps its code in the message: a reason "X" with cStat 999 becomes "X (cStat:
  // 999)".
  if (!Aprovado) Protocolo.xMotivo = zyl::Format("%s (cStat: %d)", Protocolo.xMotivo, Protocolo.cStat);
  Status = Aprovado ? "APROVADA" : "REJEITADA";
}

void TEventoFiscal::GravarRetorno() {
  zyl::IQueryPtr q = zyl::NewQuery();
  q->SetSQL(zyl::Format(kGravarRetorno, Nota.Empresa, Nota.IdNota, IdEvento));
  q->ParamByName("ProtocoloEnvio").SetAsString(Protocolo.Protocolo);
  q->ParamByName("DataEnvio").SetAsDateTime(zyl::Today());
  // The return date is cut to the day, and is null when there is none.
  q->ParamByName("DataRetorno").SetValue(zyl::DataOuNulo(zyl::DateOf(zyl::TDateTime(Protocolo.DataHora))));
  q->ParamByName("Retorno").SetAsString(zyl::Format("%d - %s", Protocolo.cStat, Protocolo.xMotivo));
  q->ParamByName("Status").SetAsString(Status);
  q->ParamByName("EventoID").SetAsString(std::to_string(EventoID));
  q->ParamByName("Xml_Retorno").SetAsBlob(XmlRetorno);
  q->ParamByName("Xml_Evento").SetAsBlob(XmlEvento);
  // Only updates, so the row must already exist from an earlier Save.
  q->ExecSQL();
}

void TEventoFiscal::Excluir() {
  zyl::ExecuteSQLFmt(kExcluirEvento, Nota.Empresa, Nota.IdNota, IdEvento);
}

void TEventoFiscal::ApagarArquivos() {
  // With no folder set, nothing was sent and there is nothing to delete.
  if (PastaEvento.empty()) return;
  // Only this batch's files: "<lote>-" so that batch 1 leaves batch 12's alone.
  const std::string prefixo = std::to_string(IdEvento) + "-";
  std::error_code erro;
  // An error opening the folder goes to erro and the loop simply ends.
  for (const auto& entrada : std::filesystem::directory_iterator(PastaEvento, erro)) {
    const std::string nome = entrada.path().filename().string();
    // Only this batch's event files, those ending in "eve.xml", are removed.
    if (nome.rfind(prefixo, 0) != 0 || !nome.ends_with("eve.xml")) continue;
    std::error_code falha;
    // A failed removal is logged and the loop goes on; nothing is thrown.
    if (!std::filesystem::remove(entrada.path(), falha) || falha)
      zyl::TLogManager::GetLogger("DFeLogger")->Error("Erro ao apagar: " + entrada.path().string() + (falha ? " (" + falha.message() + ")" : ""));
  }
}

void TEventoFiscal::Executar() {
  TProtocoloSEFAZ protocolo;
  // The base order is: send, read the answer, write it in a transaction, then delete files.
  Transmitir(protocolo);
  ReceberResposta(protocolo);
  zyl::RunInTransaction([&] { GravarRetorno(); });
  ApagarArquivos();
}

void TEventoFiscal::ImprimirEvento() {
  zyl::Log(Descricao + "\r\nImprimindo aguarde...");
  try {
    TConfiguracaoCopiaEvento configuracao;
    configuracao.Sistema = "Vexa Tecnologia " + TelefoneFabricante();
    configuracao.Usuario = zyl::NomeUsuarioSessao();
    configuracao.PathPDF = PastaTemporaria();
    // The print routine is chosen by the document's model. Any failure, in the lookup or in
    // printing, is shown to the user and not rethrown.
    const auto& imprimir = OperacaoCopia(Nota.Modelo, &TImpressoraCopia::ImprimirEvento, "ImprimirEvento");
    zyl::LogBlankLine();
    imprimir(Nota, XmlEvento, configuracao);
  } catch (const std::exception& e) {
    MostrarFalhaImpressao(e.what());
  }
}

TCancelamento::TCancelamento(zyl::TCreateKey key, TNotaFiscal& nota) : TEventoFiscal(key, nota) {
  TipoEvento = kTipoCancelamento;
  Descricao = "Cancelamento";
}

void TCancelamento::PreencherEventoNFe(nfe::TEventoDFe& evento) {
  evento.descEvento = "Cancelamento";
  evento.xJust = zyl::RemoveAccents(Justificativa);
  evento.nProt = Nota.Protocolo.Protocolo;
}

void TCancelamento::PreencherEventoNFCom(nfe::TEventoDFe& evento) {
  evento.descEvento = "Cancelamento";
  evento.xJust = zyl::RemoveAccents(Justificativa);
  // NFCom sends the authorisation protocol only when it is 16 characters long; otherwise nProt
  // stays empty.
  evento.nProt = Nota.Protocolo.Protocolo.size() == 16 ? Nota.Protocolo.Protocolo : std::string();
}

bool TCancelamento::Aceito(int32_t cStat) const {
  // Cancellation also accepts 573.
  return TEventoFiscal::Aceito(cStat) || cStat == 573;
}

void TCancelamento::Executar() {
  // Only an authorised document is cancelled; otherwise nothing is saved or sent.
  if (Nota.Situacao != kSituacaoAutorizada) return;
  DataEnvio = AgoraNoFuso(Nota.Configuracoes());
  // Saved in its own transaction before sending, so the row and its EventoID exist for EventoBase
  // and for GravarRetorno's update.
  zyl::RunInTransaction([&] { Save(); });
  TProtocoloSEFAZ protocolo;
  Transmitir(protocolo);
  ReceberResposta(protocolo);
  // The answer and the document's situation are written before any file is touched: what the authority
  // did must not be lost to a file that cannot be removed.
  zyl::RunInTransaction([&] {
    GravarRetorno();
    RegistrarEvento("Cancelamento", Nota, Protocolo);
    if (Aprovado)
      Nota.AtualizarSituacao(kSituacaoCancelada);
    else
      zyl::ExecuteSQLFmt(kExcluirCancelamentosRecusados, Nota.Empresa, Nota.IdNota);
  });
  ApagarArquivos();
}

std::optional<std::string> PedirJustificativa(const std::string& titulo, const std::string& prompt,
                                              const std::string& aviso) {
  std::string texto;
  while (zyl::SolicitarTexto(titulo, prompt, texto)) {
    // Length is counted in UTF-8 characters, not bytes. The prompt repeats until the minimum is
    // met, and dismissing it returns nullopt.
    if (zyl::Utf8Length(texto) >= kMinimoJustificativa) return texto;
    zyl::ExibirMensagem(aviso, zyl::TMessageKind::Informacao);
  }
  return std::nullopt;
}

namespace {

// Nothing reaches the authority without an explicit yes; a refusal (or no one to ask) is logged.
bool ConfirmarEnvio(const std::string& pergunta, const TNotaFiscal& nota) {
  if (zyl::ConfirmarDestrutivo(pergunta)) return true;
  zyl::RootLogger()->Warn("Sem confirmação do usuário: nada enviado à SEFAZ para " + nota.ToString());
  return false;
}

}  // namespace

bool CancelarOuInutilizarNotaPedido(TNotaFiscal& nota) {
  const uint8_t situacao = nota.Situacao;
  // Situations 5 to 8 need nothing, so the caller may go on.
  if (situacao >= 5 && situacao <= 8) return true;
  if (situacao == kSituacaoAutorizada) {
    if (!ConfirmarEnvio("Existe uma nota fiscal emitida para este pedido deseja cancelar ?", nota)) return false;
    CancelarNotaPedido(nota);
    // Returns true only when the document actually reached the cancelled situation; a refused or
    // abandoned cancellation gives false.
    return nota.Situacao == kSituacaoCancelada;
  }
  // Situations up to 4, other than authorised, have their number voided; any situation above 8
  // returns false.
  if (situacao <= 4) {
    if (!ConfirmarEnvio(zyl::Format("Existe uma nota vinculada a este pedido.\r\nPara continuar é necessário "
                                    "inutilizar a nota %.6d\r\nDeseja continuar ?",
                                    nota.nNF),
                        nota))
      return false;
    return InutilizarNotaPedido(nota);
  }
  return false;
}

void CancelarNotaPedido(TNotaFiscal& nota) {
  std::optional<std::string> justificativa =
      PedirJustificativa("Cancelamento de NFE", "Justificativa do Cancelamento:",
                         "A justificativa deve conter no mínimo 15 caracteres");
  // With no justification given, nothing is sent.
  if (!justificativa) return;
  zyl::Log("Cancelamento Nota -- Enviando solicitação de cancelamento a SEFAZ... (Aguarde)");
  auto cancelamento = zyl::NewRecord<TCancelamento>(nota);
  cancelamento->Justificativa = *justificativa;
  cancelamento->Executar();
  if (cancelamento->Aprovado) {
    cancelamento->ImprimirEvento();
  } else if (cancelamento->Protocolo.cStat == 220) {
    if (ConfirmarEnvio("Cancelamento Rejeitado !!!\r\n" + cancelamento->Protocolo.xMotivo +
                           "\r\nDeseja gerar nota de estorno para esta NF-e ?",
                       nota))
      TNotaFiscalEstorno::GerarNotaEstorno(nota);
  } else {
    zyl::ExibirMensagem("Cancelamento Rejeitado !!!" + cancelamento->Protocolo.xMotivo, zyl::TMessageKind::Informacao);
  }
}

bool InutilizarNotaPedido(TNotaFiscal& nota) {
  auto inutilizacao = zyl::NewRecord<TInutilizacao>();
  // Voids a single number: both ends of the range are the document's nNF, in its model and series.
  inutilizacao->Configuracao().PastaSalvar = nota.Configuracoes().PastaSalvar;
  inutilizacao->Modelo = nota.Modelo;
  inutilizacao->Serie = nota.Serie();
  inutilizacao->NumeroInicial = nota.nNF;
  inutilizacao->NumeroFinal = nota.nNF;
  inutilizacao->Justificativa = "Nota inutilizada devido ao cancelamento do pedido";
  const bool ok = inutilizacao->Inutilizar();
  // On failure the collected errors are shown and false is returned.
  if (!ok) zyl::ExibirMensagem(inutilizacao->GetErrors().GetText(), zyl::TMessageKind::Erro);
  return ok;
}

}  // namespace vexa
