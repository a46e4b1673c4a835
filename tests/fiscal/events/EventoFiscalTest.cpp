/*
 * These tests cover cancelling or voiding the fiscal document behind an order through
 * CancelarOuInutilizarNotaPedido, the TEventoFiscal and TCancelamento event records, and a
 * purchase return cancelled through the registered service ports. Each test builds a document with
 * Autorizada or Nova, scripts the user's answers and justifications with Responder, and may queue
 * an answer on sefaz_. It then runs the operation and checks the document's Situacao and status,
 * the event rows listed by Eventos, the requests read back with UltimaMensagem and Servicos, and
 * the Mensagens and Dialogos shown. Parameterised suites run tables of authority answers, document
 * situations and protocol lengths through a single test body each.
 */
#include "fiscal/events/EventoFiscal.h"

#include "finance/RegistroServicosFinanceiros.h"
#include "fiscal/RegistroServicosFiscais.h"
#include "orders/kinds/DevolucaoCompra.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/OffsetTime.h"
#include "platform/nfe/SchemaValidator.h"
#include "tests/fiscal/events/EventosTeste.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/XmlAssinadoTeste.h"

#include <gtest/gtest.h>

namespace vexa::teste {
namespace {

using mardo::test::TRespostaSefaz;
using mardo::test::TTipoRespostaSefaz;

// The first question asked when an authorised document's order is cancelled; the tests compare
// Mensagens[0] with it.
constexpr char kPerguntaCancelar[] = "Existe uma nota fiscal emitida para este pedido deseja cancelar ?";
// Title and prompt joined by '|', the form in which Dialogos records each justification dialog.
constexpr char kDialogoCancelamento[] = "Cancelamento de NFE|Justificativa do Cancelamento:";

// Returns the file names without folders of every regular file under pasta, at any depth. With the
// error_code overload, a missing folder gives an empty list instead of throwing, so "folder
// removed" and "folder empty" look the same to the caller. Directories are skipped.
std::vector<std::string> Arquivos(const std::string& pasta) {
  std::vector<std::string> nomes;
  std::error_code erro;
  for (const auto& entrada : std::filesystem::recursive_directory_iterator(pasta, erro))
    if (entrada.is_regular_file()) nomes.push_back(entrada.path().filename().string());
  return nomes;
}

// Fixture for cancellation tests that records each printed event copy in CopiasEvento instead of
// printing it.
class CancelamentoTest : public EventosNotaTest {
protected:
  void SetUp() override {
    EventosNotaTest::SetUp();
    // The printer is replaced under key 65 and checks each print configuration it receives:
    // preview on, one copy, left margin 8.
    ImpressorasCopia()[65].ImprimirEvento = [this](TNotaFiscal&, const std::string& xml,
                                                   const TConfiguracaoCopiaEvento& configuracao) {
      CopiasEvento.push_back(xml);
      EXPECT_TRUE(configuracao.MostraPreview);
      EXPECT_EQ(configuracao.NumCopias, 1);
      EXPECT_EQ(configuracao.MargemEsquerda, 8);
    };
  }
  // Every event XML passed to the model-65 printer, in call order.
  std::vector<std::string> CopiasEvento;
};

// The text of the first element of that name in an XML message.
std::string Elemento(const std::string& xml, const std::string& nome) {
  // Finds only a bare opening tag such as "<dhEmi>". A tag that carries attributes is not matched
  // and gives an empty result.
  const std::size_t inicio = xml.find("<" + nome + ">");
  if (inicio == std::string::npos) return {};
  // Skips the "<", the name and the ">". For "dhEmi" the text starts 5 + 2 = 7 characters after
  // inicio.
  const std::size_t valor = inicio + nome.size() + 2;
  // Without a closing tag, find returns npos and substr takes the rest of the message.
  return xml.substr(valor, xml.find("</" + nome + ">", valor) - valor);
}

// A machine kept in UTC and one in São Paulo state the same moments: the emission and the cancellation are
// the clock's instant as the issuer's wall clock, with its offset.
TEST_F(CancelamentoTest, TheDocumentsTimesAreTheInstantInTheIssuersZoneWhateverTheMachinesZone) {
  // 15:30 UTC is 12:30 at the issuer's offset of -03:00, the value both passes expect.
  const zyl::TDateTime instante = zyl::EncodeDateTime(2026, 12, 14, 15, 30, 0);  // UTC
  for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
    SCOPED_TRACE(fuso);
    mardo::test::TFusoDaMaquina maquina(fuso);
    // The fixed clock receives the instant converted to the machine's local time, so in both zones
    // it reads the same moment.
    zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::UtcToLocal(instante)));
    auto nota = Autorizada();
    EXPECT_EQ(Elemento(UltimaMensagem("NFeAutorizacao4"), "dhEmi"), "2026-12-14T12:30:00-03:00");
    // DataEmissaoNota keeps the issuer's wall time, 12:30, in both passes, and not the machine's
    // local time.
    EXPECT_DOUBLE_EQ(nota->DataEmissaoNota, zyl::EncodeDateTime(2026, 12, 14, 12, 30, 0).Value());
    Responder(true, {"Cancelamento por desistência"});
    ASSERT_TRUE(CancelarOuInutilizarNotaPedido(*nota));
    EXPECT_EQ(Elemento(UltimaMensagem("NFeRecepcaoEvento4"), "dhEvento"), "2026-12-14T12:30:00-03:00");
  }
}

TEST_F(CancelamentoTest, AnAcceptedCancellationIsSentValidRecordedPrintedAndCancelsTheDocument) {
  auto nota = Autorizada();
  Responder(true, {"Cancelamento por desistência"});

  EXPECT_TRUE(CancelarOuInutilizarNotaPedido(*nota));

  // Situation 5 and status "C" are what an accepted cancellation leaves on the document.
  EXPECT_EQ(nota->Situacao, 5);
  EXPECT_EQ(StatusNota(*nota), "C");
  ASSERT_EQ(Mensagens.size(), 1u);
  EXPECT_EQ(Mensagens[0].Texto, kPerguntaCancelar);
  EXPECT_EQ(Dialogos, std::vector<std::string>{kDialogoCancelamento});
  // Three rows follow the cancellation: the authorisation, the approved event carrying its 135
  // answer, and a TRANSMITIDO row for the cancellation that carries the same answer.
  EXPECT_EQ(Eventos(*nota), (std::vector<std::string>{
                                "1 0 1 Autorização TRANSMITIDO 100 - Autorizado o uso da NF-e",
                                "2 2 1 Cancelamento APROVADA 135 - Evento registrado e vinculado a NF-e",
                                "3 0 2 Cancelamento TRANSMITIDO 135 - Evento registrado e vinculado a NF-e",
                            }));

  // The fake checks the request against the cancellation's schema (225 otherwise).
  EXPECT_EQ(Servicos(), (std::vector<std::string>{"NFeAutorizacao4", "NFeRecepcaoEvento4"}));
  // Each piece must appear somewhere in the request. The event Id is "ID" followed by type 110111,
  // the key and sequence 01. The justification is sent with its accents removed, "desistência"
  // becoming "desistencia". The time carries the -03:00 offset, and the request is signed.
  const std::string pedido = UltimaMensagem("NFeRecepcaoEvento4");
  for (const std::string& trecho : std::vector<std::string>{
           "<idLote>2</idLote>", "Id=\"ID110111" + nota->Chave + "01\"", "<cOrgao>35</cOrgao>",
        "<CNPJ>11222333000181</CNPJ>", "<chNFe>" + nota->Chave + "</chNFe>", "<tpEvento>110111</tpEvento>",
        "<nSeqEvento>1</nSeqEvento>", "<descEvento>Cancelamento</descEvento>", "<nProt>135000000000001</nProt>",
        "<xJust>Cancelamento por desistencia</xJust>", "-03:00</dhEvento>", "<SignatureValue>"})
    EXPECT_NE(pedido.find(trecho), std::string::npos) << trecho;

  // The processed event is kept and printed; the component's files of the sending are gone.
  const std::string xmlEvento =
      Scalar(zyl::Format("SELECT Xml_Evento FROM TNFeEvento WHERE IdNota=%d AND IdEvento=2", nota->IdNota))
          .AsString();
  // The stored XML starts with the processed-event wrapper, not with the bare event.
  EXPECT_EQ(xmlEvento.find("<procEventoNFe"), 0u);
  EXPECT_NE(xmlEvento.find("<infEvento Id=\"ID110111"), std::string::npos);
  // The signed event and the answer each declare the namespace: the event taken out as text is still valid
  // and signed.
  const std::string schemas = MARDO_BINARY_DIR "/Schemas/NFe/";
  std::string erros;
  // Validation failures are written into erros, which is streamed out if the check fails.
  EXPECT_TRUE(nfe::ValidateSchemaFile(xmlEvento, schemas + "procEventoCancNFe_v1.00.xsd", erros)) << erros;
  // The evento element taken out as text must open with its own namespace declaration, pass the
  // event schema and verify against the fake authority's CA certificate.
  const std::string evento = mardo::test::ElementoComoTexto(xmlEvento, "evento");
  EXPECT_EQ(evento.rfind("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">", 0), 0u)
      << evento.substr(0, 80);
  EXPECT_TRUE(nfe::ValidateSchemaFile(evento, schemas + "eventoCancNFe_v1.00.xsd", erros)) << erros;
  EXPECT_TRUE(mardo::test::AssinaturaConfereXmlSec1(evento, "infEvento", sefaz_->Autoridade().CA().CertFile,
                                                    "evento-tirado-do-procEventoNFe"));
  EXPECT_EQ(mardo::test::ElementoComoTexto(xmlEvento, "retEvento")
                .rfind("<retEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"", 0),
            0u);
  // 135000000000002 is the protocol of the cancellation itself. The request carried the
  // authorisation's protocol, 135000000000001.
  EXPECT_NE(xmlEvento.find("<nProt>135000000000002</nProt>"), std::string::npos);
  // Exactly one copy is printed, and it is the stored processed XML.
  EXPECT_EQ(CopiasEvento, std::vector<std::string>{xmlEvento});
  // After a successful sending, the event folder holds no files.
  EXPECT_TRUE(Arquivos(pasta_ + "/NFe/Eventos").empty());
}

TEST_F(CancelamentoTest, NeitherAFileThatStaysNorAFailedCopyUndoesAnAcceptedCancellation) {
  auto nota = Autorizada();
  // A directory under the batch's name cannot be removed as a file.
  std::filesystem::create_directories(pasta_ + "/NFe/Eventos/2-bloqueado-eve.xml/dentro");
  // With no copy printers registered, the copy fails, and the second message names model 65 and
  // the ImprimirEvento hook.
  ImpressorasCopia().clear();
  Responder(true, {"Cancelamento por desistencia"});
  // Captures the DFeLogger output so the failed deletion can be found among its lines.
  mardo::test::TCapturaLog log("arquivos-evento", "DFeLogger");

  EXPECT_TRUE(CancelarOuInutilizarNotaPedido(*nota));

  EXPECT_EQ(StatusNota(*nota), "C");
  // The three rows of an accepted cancellation are still written despite both failures.
  EXPECT_EQ(Eventos(*nota).size(), 3u);
  const auto linhas = log.Linhas();
  // The failed removal is logged at ERROR level with the blocked path.
  EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) {
    return l.rfind("ERROR Erro ao apagar: " + pasta_ + "/NFe/Eventos/2-bloqueado-eve.xml", 0) == 0;
  }));
  ASSERT_EQ(Mensagens.size(), 2u);
  EXPECT_EQ(Mensagens[1].Texto,
            "Falha na impressão do documento fiscal.\r\nVerifique se há impressora configurada.\r\n"
            "Impressão do modelo 65 não disponível (ImprimirEvento)");
  EXPECT_EQ(Mensagens[1].Tipo, zyl::TMessageKind::Erro);
}

// One authority answer for the cancellation and what it must leave behind. Text names the case,
// and Aceito is the expected return of the operation.
struct TCasoResposta {
  const char* Text;
  TRespostaSefaz Resposta;
  bool Aceito;
  // Retorno of the kind-0 row: none ("-") without an answer's code.
  std::string Retorno;
};

// Runs CancelamentoTest once per TCasoResposta.
class RespostaCancelamentoTest : public CancelamentoTest, public ::testing::WithParamInterface<TCasoResposta> {};

TEST_P(RespostaCancelamentoTest, TheAnswerDecidesTheDocumentAndTheRowsThatStay) {
  const TCasoResposta& caso = GetParam();
  auto nota = Autorizada();
  // Queued before cancelling, so that the event service replies with this answer instead of the
  // default 135.
  sefaz_->EnfileirarEvento(caso.Resposta);
  Responder(true, {"Cancelamento por desistencia"});

  EXPECT_EQ(CancelarOuInutilizarNotaPedido(*nota), caso.Aceito);

  // A refusal leaves the document authorised: situation 2 and status "P".
  EXPECT_EQ(nota->Situacao, caso.Aceito ? 5 : 2);
  EXPECT_EQ(StatusNota(*nota), caso.Aceito ? "C" : "P");
  const std::vector<std::string> eventos = Eventos(*nota);
  // Accepted gives three rows. Refused gives two, because the attempt's own row is deleted while
  // the TRANSMITIDO row stays.
  ASSERT_EQ(eventos.size(), caso.Aceito ? 3u : 2u);
  const std::string registro = eventos.back();
  const std::string prefixo = "3 0 2 Cancelamento TRANSMITIDO ";
  EXPECT_EQ(registro.rfind(prefixo, 0), 0u) << registro;
  // The TRANSMITIDO row keeps the answer's code and motive, or "-" when no answer came back.
  EXPECT_EQ(registro, prefixo + caso.Retorno);
  if (caso.Aceito) {
    // On acceptance, the approved row carries the same return, including a 573 duplicate.
    EXPECT_EQ(eventos[1], "2 2 1 Cancelamento APROVADA " + caso.Retorno);
    EXPECT_EQ(CopiasEvento.size(), 1u);
  } else {
    // The refused attempt's own row is gone; the user is told why.
    EXPECT_TRUE(CopiasEvento.empty());
    ASSERT_EQ(Mensagens.size(), 2u);
    EXPECT_EQ(Mensagens[1].Texto.rfind("Cancelamento Rejeitado !!!", 0), 0u);
    EXPECT_EQ(Mensagens[1].Tipo, zyl::TMessageKind::Informacao);
    // A closed connection gives no code, and the message reports cStat -1.
    if (caso.Resposta.Tipo == TTipoRespostaSefaz::Fechada) {
      EXPECT_TRUE(Mensagens[1].Texto.ends_with(" (cStat: -1)"));
    }
  }
}

// A normal 135 and a duplicate 573 both count as accepted for a cancellation. A 501 refusal adds "
// (cStat: 501)" to the return, and a closed connection stores "-".
INSTANTIATE_TEST_SUITE_P(
    Respostas, RespostaCancelamentoTest,
    ::testing::Values(
        TCasoResposta{"registered 135", TRespostaSefaz(), true, "135 - Evento registrado e vinculado a NF-e"},
        TCasoResposta{"already registered 573 counts as accepted",
                      TRespostaSefaz::Rejeicao(573, "Rejeição: Duplicidade de evento"), true,
                      "573 - Rejeição: Duplicidade de evento"},
        TCasoResposta{"refused 501", TRespostaSefaz::Rejeicao(501, "Rejeição: Prazo de cancelamento expirado"), false,
                      "501 - Rejeição: Prazo de cancelamento expirado (cStat: 501)"},
        TCasoResposta{"no answer", TRespostaSefaz(TTipoRespostaSefaz::Fechada), false, "-"}),
    mardo::test::CaseNameOfText());

TEST_F(CancelamentoTest, ASecondAttemptIsNumberedAfterTheDeletedRefusal) {
  auto nota = Autorizada();
  // Only the first attempt receives the 501; the second gets the default 135 answer.
  sefaz_->EnfileirarEvento(TRespostaSefaz::Rejeicao(501, "Rejeição: Prazo de cancelamento expirado"));
  // One justification for each of the two attempts.
  Responder(true, {"Cancelamento por desistencia", "Cancelamento por desistencia"});
  EXPECT_FALSE(CancelarOuInutilizarNotaPedido(*nota));
  EXPECT_TRUE(CancelarOuInutilizarNotaPedido(*nota));

  // Row 2 of the refused attempt is gone, and the numbering goes on at 4 and 5, so row ids are not
  // reused. The TRANSMITIDO rows' third number goes from 2 to 3.
  EXPECT_EQ(Eventos(*nota),
            (std::vector<std::string>{
                "1 0 1 Autorização TRANSMITIDO 100 - Autorizado o uso da NF-e",
                "3 0 2 Cancelamento TRANSMITIDO 501 - Rejeição: Prazo de cancelamento expirado (cStat: 501)",
                "4 2 1 Cancelamento APROVADA 135 - Evento registrado e vinculado a NF-e",
                "5 0 3 Cancelamento TRANSMITIDO 135 - Evento registrado e vinculado a NF-e",
            }));
  const std::string pedido = UltimaMensagem("NFeRecepcaoEvento4");
  // The lot number follows the new row's id: 4 here, as it was 2 in the first cancellation. The
  // event sequence stays 1.
  EXPECT_NE(pedido.find("<idLote>4</idLote>"), std::string::npos);
  EXPECT_NE(pedido.find("<nSeqEvento>1</nSeqEvento>"), std::string::npos);
}

TEST_F(CancelamentoTest, AJustificationNeedsFifteenCharactersAndACancelledDialogSendsNothing) {
  auto nota = Autorizada();
  // "Pedido errado!" is 6 + 1 + 6 + 1 = 14 characters. The dialog is shown again, and with no
  // second justification scripted it is cancelled.
  Responder(true, {"Pedido errado!"});  // 14 characters, then the dialog is cancelled
  EXPECT_FALSE(CancelarOuInutilizarNotaPedido(*nota));
  EXPECT_EQ(Dialogos, (std::vector<std::string>{kDialogoCancelamento, kDialogoCancelamento}));
  ASSERT_EQ(Mensagens.size(), 2u);
  EXPECT_EQ(Mensagens[1].Texto, "A justificativa deve conter no mínimo 15 caracteres");
  EXPECT_EQ(Mensagens[1].Tipo, zyl::TMessageKind::Informacao);
  // Nothing beyond the authorisation was sent, and no event row was added.
  EXPECT_EQ(Servicos(), std::vector<std::string>{"NFeAutorizacao4"});
  EXPECT_EQ(Eventos(*nota).size(), 1u);

  Mensagens.clear();
  // Exactly 15 characters passes the minimum.
  Responder(true, {"Pedido errado!!"});  // 15
  EXPECT_TRUE(CancelarOuInutilizarNotaPedido(*nota));
  EXPECT_EQ(Mensagens.size(), 1u);
  EXPECT_NE(UltimaMensagem("NFeRecepcaoEvento4").find("<xJust>Pedido errado!!</xJust>"), std::string::npos);
}

TEST_F(CancelamentoTest, ARefusalForLatenessOffersAReversalNote) {
  auto nota = Autorizada();
  // A 220 lateness refusal leads to a confirmation offering a reversal note, not to an information
  // message.
  sefaz_->EnfileirarEvento(TRespostaSefaz::Rejeicao(220, "Rejeição: Prazo de Cancelamento Superior ao Previsto"));
  Responder(true, {"Cancelamento por desistencia"});  // then the reversal's dialog is cancelled

  EXPECT_FALSE(CancelarOuInutilizarNotaPedido(*nota));

  ASSERT_EQ(Mensagens.size(), 2u);
  EXPECT_EQ(Mensagens[1].Texto,
            "Cancelamento Rejeitado !!!\r\nRejeição: Prazo de Cancelamento Superior ao Previsto (cStat: 220)\r\n"
            "Deseja gerar nota de estorno para esta NF-e ?");
  EXPECT_EQ(Mensagens[1].Tipo, zyl::TMessageKind::Confirmacao);
  // Accepting that offer opens a second dialog for the reversal's justification, which is
  // cancelled here, so the document stays in situation 2.
  EXPECT_EQ(Dialogos, (std::vector<std::string>{kDialogoCancelamento, "Estorno de NFE|Justificativa do Estorno:"}));
  EXPECT_EQ(nota->Situacao, 2);
}

// One document situation, the user's answer to the question, the expected return, and the services
// expected after the authorisation.
struct TCasoRegra {
  const char* Text;
  uint8_t Situacao;
  int Resposta;  // 1 yes, 0 no, -1 no hook
  bool Resultado;
  std::vector<std::string> Servicos;  // sent after the authorisation
};

class RegraPedidoTest : public CancelamentoTest, public ::testing::WithParamInterface<TCasoRegra> {};

TEST_P(RegraPedidoTest, TheDocumentsSituationDecidesAndOnlyAnExplicitYesSendsAnything) {
  const TCasoRegra& caso = GetParam();
  // Situation 2 needs a real authorisation. The other cases start from a new document whose
  // situation is then overwritten.
  auto nota = caso.Situacao == 2 ? Autorizada() : Nova();
  nota->Situacao = caso.Situacao;
  // -1 scripts no answer at all, so the question has no hook to answer it.
  if (caso.Resposta >= 0) Responder(caso.Resposta == 1, {"Cancelamento por desistencia"});
  mardo::test::TCapturaLog log("regra-pedido");

  EXPECT_EQ(CancelarOuInutilizarNotaPedido(*nota), caso.Resultado);

  std::vector<std::string> enviados = Servicos();
  // Drops the authorisation request made while building the document, leaving only what the
  // operation itself sent.
  if (!enviados.empty() && enviados.front() == "NFeAutorizacao4") enviados.erase(enviados.begin());
  EXPECT_EQ(enviados, caso.Servicos);
  if (caso.Resposta == 0 && caso.Situacao <= 4) {
    ASSERT_EQ(Mensagens.size(), 1u);
    // Situation 2 asks about cancelling. Other situations up to 4 ask about voiding the number,
    // padded by %.6d, so 123 reads "000123".
    const std::string esperada =
        caso.Situacao == 2 ? std::string(kPerguntaCancelar)
                           : zyl::Format("Existe uma nota vinculada a este pedido.\r\nPara continuar é necessário "
                                         "inutilizar a nota %.6d\r\nDeseja continuar ?",
                                         nota->nNF);
    EXPECT_EQ(Mensagens[0].Texto, esperada);
  }
  // A question left unanswered for lack of a hook is logged with a WARN prefix.
  if (caso.Resposta == -1 && (caso.Situacao <= 4)) {
    const auto linhas = log.Linhas();
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [](const std::string& l) { return l.rfind("WARN ", 0) == 0; }))
        << "the refusal without a hook is logged";
  }
}

// Situations 5 to 8 go on without sending anything, and 9 refuses. An authorised document is
// cancelled through the event service only on a yes. A pending one with a yes has its number
// voided through NFeInutilizacao4.
INSTANTIATE_TEST_SUITE_P(
    Situacoes, RegraPedidoTest,
    ::testing::Values(TCasoRegra{"cancelled goes on", 5, -1, true, {}},
                      TCasoRegra{"voided goes on", 6, -1, true, {}}, TCasoRegra{"situation 7 goes on", 7, 0, true, {}},
                      TCasoRegra{"situation 8 goes on", 8, 1, true, {}},
                      TCasoRegra{"situation 9 refuses", 9, 1, false, {}},
                      TCasoRegra{"authorised without hook sends nothing", 2, -1, false, {}},
                      TCasoRegra{"authorised and no", 2, 0, false, {}},
                      TCasoRegra{"authorised and yes cancels", 2, 1, true, {"NFeRecepcaoEvento4"}},
                      TCasoRegra{"pending without hook sends nothing", 0, -1, false, {}},
                      TCasoRegra{"rejected and no", 3, 0, false, {}},
                      TCasoRegra{"pending and yes voids the number", 0, 1, true, {"NFeInutilizacao4"}}),
    mardo::test::CaseNameOfText());

TEST_F(CancelamentoTest, LoadReadsTheEventAndMissesWithItsMessage) {
  auto nota = Autorizada();
  Responder(true, {"Cancelamento por desistencia"});
  ASSERT_TRUE(CancelarOuInutilizarNotaPedido(*nota));

  // Loads row 2, the approved event written by the cancellation above.
  auto evento = zyl::NewRecord<TEventoFiscal>(*nota);
  evento->Load(2);
  EXPECT_EQ(evento->TipoEvento, TEventoFiscal::kTipoCancelamento);
  EXPECT_EQ(evento->EventoID, 1);
  EXPECT_EQ(evento->Status, "APROVADA");
  EXPECT_EQ(evento->Descricao, "Cancelamento");
  EXPECT_EQ(evento->Protocolo.Protocolo, "135000000000002");
  EXPECT_EQ(evento->IdUsuario, 7);
  EXPECT_EQ(evento->XmlEvento.find("<procEventoNFe"), 0u);
  EXPECT_NE(evento->XmlRetorno.find("<retEnvEvento"), std::string::npos);

  // An id with no row throws ERecordNotFound, whose message carries the id.
  try {
    evento->Load(99);
    FAIL() << "no row";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Evento não localizado !!! (Id: 99");
  }
}

// The codes an event kind takes as accepted: 573 (already registered) only for a cancellation.
template <class Evento>
class TEventoAceite : public Evento {
public:
  using Evento::Evento;
  using Evento::Aceito;
};

TEST_F(CancelamentoTest, OnlyACancellationTakes573AsAccepted) {
  auto nota = Nova();
  auto evento = zyl::NewRecord<TEventoAceite<TEventoFiscal>>(*nota);
  auto cancelamento = zyl::NewRecord<TEventoAceite<TCancelamento>>(*nota);
  // 128, 135 and 136 are accepted by both classes, 573 only by TCancelamento, and 0 and -1 by
  // neither.
  for (int32_t cStat : {128, 135, 136, 573, 220, 501, 0, -1}) {
    const bool comum = cStat == 128 || cStat == 135 || cStat == 136;
    EXPECT_EQ(evento->Aceito(cStat), comum) << cStat;
    EXPECT_EQ(cancelamento->Aceito(cStat), comum || cStat == 573) << cStat;
  }
}

// A purchase return whose nature moves no finance, with an authorised NFC-e, cancelled through the ports the
// server registers.
class DevolucaoPelaPortaTest : public CancelamentoTest {
protected:
  // The previous fiscal and finance service tables are saved before registering, so TearDown can
  // restore them for the tests that follow.
  void SetUp() override {
    CancelamentoTest::SetUp();
    anteriores_ = ServicosFiscais();
    financeirosAnteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    RegistrarServicosFiscais();
    // The loaded document keeps its files in the test's folder.
    auto carregar = ServicosFiscais().CarregarNota;
    // Wraps the registered loader so the loaded document writes its files under the test's folder,
    // which the base fixture cleans up.
    ServicosFiscais().CarregarNota = [this, carregar](int32_t idNota) {
      std::unique_ptr<IDocumentoFiscal> documento = carregar(idNota);
      dynamic_cast<TNotaFiscal&>(*documento).Configuracoes().PastaSalvar = pasta_ + "/NFe";
      return documento;
    };
    Parametro(zyl::TParametroEnum::VdaClienteConsumidor, 1);
    Limpar({"TVdaPedido"});
    // Nature 8 is an outgoing purchase return that moves stock but not finance.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, EntradaSaida, TipoOperacao, Destinatario, "
        "MovimentaFinanceiro, MovimentaEstoque) VALUES (8, 'DEVOLUCAO DE COMPRA', 'S', 8, 2, 'N', 'S')");
  }
  // Restores the saved service tables before the base TearDown runs.
  void TearDown() override {
    ServicosFiscais() = anteriores_;
    ServicosFinanceiros() = financeirosAnteriores_;
    CancelamentoTest::TearDown();
  }

  // Inserts order 300 of sale type 8 and status 2, linked to the given document and nature 8, then
  // loads it as a purchase return.
  std::unique_ptr<TDevolucaoCompra> Devolucao(int32_t idNota) {
    Exec(zyl::Format("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status, IdNatureza, IdNotaEletronica) "
                     "VALUES (1, 300, 8, 2, 8, %d)",
                     idNota));
    auto devolucao = zyl::NewRecord<TDevolucaoCompra>();
    devolucao->Load(300);
    return devolucao;
  }
  // Reads the status of order 300 straight from the table.
  static int StatusPedido() { return Scalar("SELECT Status FROM TVdaPedido WHERE IdPedido=300").AsInteger(); }

  TServicosFiscais anteriores_;
  TServicosFinanceiros financeirosAnteriores_;
};

TEST_F(DevolucaoPelaPortaTest, AYesAndAJustificationCancelTheDocumentAtTheAuthorityAndTheReturn) {
  auto nota = Autorizada();
  auto devolucao = Devolucao(nota->IdNota);
  Responder(true, {"Devolucao desfeita com o fornecedor"});

  // Cancelling the return asks the same question and opens the same justification dialog, both
  // answered by Responder.
  devolucao->Cancelar("DESFEITA");

  EXPECT_EQ(StatusNota(*nota), "C");
  EXPECT_EQ(Servicos(), (std::vector<std::string>{"NFeAutorizacao4", "NFeRecepcaoEvento4"}));
  EXPECT_NE(UltimaMensagem("NFeRecepcaoEvento4").find("<nProt>135000000000001</nProt>"), std::string::npos);
  // The order moves from status 2 to 4 only after the document is cancelled at the authority.
  EXPECT_EQ(StatusPedido(), 4);
}

TEST_F(DevolucaoPelaPortaTest, WithoutAHookNothingIsSentAndTheReturnStays) {
  auto nota = Autorizada();
  auto devolucao = Devolucao(nota->IdNota);

  // With no Responder hook, the question goes unanswered, nothing is sent and the order keeps
  // status 2.
  devolucao->Cancelar("DESFEITA");

  EXPECT_EQ(StatusNota(*nota), "P");
  EXPECT_EQ(Servicos(), std::vector<std::string>{"NFeAutorizacao4"});
  EXPECT_EQ(StatusPedido(), 2);
}

// An NFCom's authorisation protocol has 16 characters; any other is not sent.
struct TCasoProtocoloNFCom {
  const char* Text;
  std::string Protocolo;
  bool Enviado;
};

// Runs EventosNotaTest once per protocol length.
class ProtocoloNFComTest : public EventosNotaTest, public ::testing::WithParamInterface<TCasoProtocoloNFCom> {};

TEST_P(ProtocoloNFComTest, OnlyASixteenCharacterProtocolIsSent) {
  const TCasoProtocoloNFCom& caso = GetParam();
  auto nota = zyl::NewRecord<TNotaEventoTeste>();
  // Model 62 sets up the NFCom form of the document.
  nota->Iniciar(62);
  nota->Configuracoes().PastaSalvar = pasta_ + "/NFe";
  nota->IdNota = 900;
  nota->Situacao = 2;
  nota->Chave = "35250511222333000181620010000001231000009009";
  nota->Protocolo.Protocolo = caso.Protocolo;
  auto cancelamento = zyl::NewRecord<TCancelamento>(*nota);
  cancelamento->Justificativa = "Serviço não prestado ao cliente";

  nfe::TEventoDFe evento;
  // nProt is filled only for a 16-character protocol. The justification loses its accents, just as
  // in the NF-e request.
  cancelamento->PreencherEventoNFCom(evento);
  EXPECT_EQ(evento.nProt, caso.Enviado ? caso.Protocolo : "");
  EXPECT_EQ(evento.xJust, "Servico nao prestado ao cliente");
  EXPECT_EQ(evento.descEvento, "Cancelamento");

  // Sent to the NFCom's event service.
  cancelamento->Executar();
  EXPECT_TRUE(cancelamento->Aprovado) << cancelamento->Protocolo.xMotivo;
  EXPECT_EQ(nota->Situacao, 5);
  const std::string pedido = UltimaMensagem("NFComRecepcaoEvento");
  EXPECT_NE(pedido.find("<eventoNFCom"), std::string::npos);
  EXPECT_NE(pedido.find("<chNFCom>" + nota->Chave + "</chNFCom>"), std::string::npos);
  // The request carries an nProt tag only in the sixteen-character case.
  EXPECT_EQ(pedido.find("<nProt>") != std::string::npos, caso.Enviado);
}

INSTANTIATE_TEST_SUITE_P(Tamanhos, ProtocoloNFComTest,
                         ::testing::Values(TCasoProtocoloNFCom{"fifteen", "123456789012345", false},
                                           TCasoProtocoloNFCom{"sixteen", "1234567890123456", true},
                                           TCasoProtocoloNFCom{"seventeen", "12345678901234567", false}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa::teste
