// Emission of the outgoing document: prepare, sign, validate, write, transmit, and store the authority's
// answer with its files and events.

#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/events/EventoFiscal.h"
#include "fiscal/participants/FusoDoEmitente.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "orders/kinds/Pedido.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/FusoHorario.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlSignature.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <typeinfo>

namespace vexa {

namespace {

// Situation values held in Situacao and returned by SituacaoDoStatus; Enviar only runs on a
// pending document and stops its follow-up steps at the authorised value.
constexpr uint8_t kPendente = 0;
constexpr uint8_t kTransmitida = 1;
constexpr uint8_t kAutorizada = 2;
constexpr uint8_t kRejeitada = 3;
constexpr uint8_t kDenegada = 4;
constexpr uint8_t kCancelada = 5;
constexpr uint8_t kInutilizada = 6;

// Duplicate answers: 204 quotes this document's own key, while 539 means the same number was used
// under another key.
constexpr int32_t kDuplicidade = 204;
constexpr int32_t kDuplicidadeChaveDiferente = 539;

// Runs at the start of each emission, so the reason and errors left by an earlier attempt are not
// shown next to a new outcome.
constexpr char kLimparErros[] = "UPDATE TNFeNota SET xMotivo=NULL, Erro=NULL WHERE Empresa=%d AND IdNota=%d";
// MATCHING (Chave) makes a repeated duplicate for the same key update its row instead of adding
// another one.
constexpr char kGravarDuplicidade[] =
    "UPDATE OR INSERT INTO TNFEEmDuplicidade (RecebimentoStatus, Numero, RecebimentoMsg, Chave) "
    "VALUES (:status, :numero, :mensagem, :chave) MATCHING (Chave)";
// Reason stored with status 0 when the web service raised an error and no HTTP answer came back.
constexpr char kFalhaComunicacao[] =
    "Falha de comunicação com a SEFAZ\r\n- Verifique se o seu computador tem acesso a internet\r\n- Verifique se a "
    "SEFAZ está indisponível";
// ComplementarMotivo puts this text before the reason of a 728 answer, so the user sees which
// registration field to fill in.
constexpr char kMotivo728[] =
    "É necessário informar o \"Tipo de Contribuinte\" na aba \"Fiscal\" do Cadastro do Cliente destinatário desta "
    "Nota.\r\n\r\n";

// One group of status codes that share a situation; SituacaoDoStatus takes the first group that
// lists the code.
struct TFaixaSituacao {
  std::initializer_list<int32_t> Status;
  uint8_t Situacao;
};

// Status codes with a situation of their own; 109 depends on the mode and every other code rejects.
const std::array<TFaixaSituacao, 6> kSituacoesPorStatus{{
    {{0, 103, 105, 204, 999}, kTransmitida},
    {{100, 150}, kAutorizada},
    {{101, 151}, kCancelada},
    {{102, 206}, kInutilizada},
    {{110, 301, 302, 303}, kDenegada},
    {{108, 217, 897}, kPendente},
}};

// Answers that end the emission normally; every other status takes the failure path.
bool Aceita(int32_t cStat) {
  // Example: 100 or 150 authorises, and 110 or 302 denies; 204 and 539 are not here, so Transmitir
  // adds their code to the reason and logs them as errors.
  return cStat == 100 || cStat == 150 || cStat == 110 || (cStat >= 301 && cStat <= 303);
}

// The first run of exactly 44 digits: the key an authority's message quotes.
std::string ChaveNaMensagem(const std::string& mensagem) {
  // Scans whole digit runs, so a 45-digit run is skipped entirely instead of yielding its first 44
  // digits; the result is empty when no run is exactly 44 long.
  size_t i = 0;
  while (i < mensagem.size()) {
    if (!std::isdigit(static_cast<unsigned char>(mensagem[i]))) {
      ++i;
      continue;
    }
    size_t fim = i;
    while (fim < mensagem.size() && std::isdigit(static_cast<unsigned char>(mensagem[fim]))) ++fim;
    if (fim - i == 44) return mensagem.substr(i, 44);
    // Jumps past the run just measured, so its tail is never tested as a run of its own.
    i = fim;
  }
  return {};
}

void GravarArquivo(const std::string& pasta, const std::string& nome, const std::string& conteudo) {
  // Creates the folder tree first, so the first file in a new folder can be written; an existing
  // file with the same name is truncated.
  std::filesystem::create_directories(pasta);
  std::ofstream arquivo(zyl::JoinPath(pasta, nome), std::ios::binary | std::ios::trunc);
  if (!arquivo) throw zyl::ZylException("Não foi possível gravar o arquivo " + zyl::JoinPath(pasta, nome));
  arquivo << conteudo;
}

std::string NomeComHorario(const std::string& chave) {
  // The key plus the current local time to the second, so earlier signed or authorised copies are
  // kept; two saves in the same second share one name.
  return chave + "-" + zyl::FormatDateTime("yyyymmddhhnnss", zyl::Now()) + ".xml";
}

// The protocol of an answer: the document's processing data when the batch was processed, else the batch's.
void LerResposta(const nfe::TRetornoWebService& r, TProtocoloSEFAZ& p) {
  // Status 104 means the batch was processed, so the document's own status is used. Example: batch
  // 104 with protNFe 100 gives 100; batch 103 without a protocol gives 103, which maps to
  // transmitted.
  const bool doDocumento = r.TemProtocolo && (r.cStat == 104 || r.protNFe.cStat != 0);
  p.cStat = doDocumento ? r.protNFe.cStat : r.cStat;
  p.xMotivo = doDocumento ? r.protNFe.xMotivo : r.xMotivo;
  p.Protocolo = r.protNFe.nProt;
  // The receipt time comes from the document's protocol when it has one, and from the batch
  // otherwise.
  p.DataHora = r.TemProtocolo && r.protNFe.dhRecbto != 0 ? r.protNFe.dhRecbto : r.dhRecbto;
  p.digVal = r.protNFe.digVal;
}

}  // namespace

uint8_t TNotaFiscal::SituacaoDoStatus(int32_t cStat, int modo, uint8_t atual) {
  // Status 109 depends on the mode: mode 0 (Enviar) leaves the document pending, mode 1 (reading
  // back from XML) keeps the current situation, and any other mode rejects.
  if (cStat == 109) return modo == 0 ? kPendente : modo == 1 ? atual : kRejeitada;
  // Example: 150 is in the second group and gives authorised; 539 is in no group and falls through
  // to rejected.
  for (const TFaixaSituacao& faixa : kSituacoesPorStatus)
    if (std::find(faixa.Status.begin(), faixa.Status.end(), cStat) != faixa.Status.end()) return faixa.Situacao;
  return kRejeitada;
}

void TNotaFiscal::ComplementarMotivo(TProtocoloSEFAZ& protocolo) {
  // Example: cStat 539 with reason "Rejeicao" becomes "Rejeicao (Código 539)".
  protocolo.xMotivo += " (Código " + std::to_string(protocolo.cStat) + ")";
  if (protocolo.cStat == 728) protocolo.xMotivo = kMotivo728 + protocolo.xMotivo;
}

std::string TNotaFiscal::NumeroLote() const {
  // Two-digit model, three-digit series and six-digit number, zero-padded. Example: model 55,
  // series 1, nNF 123 gives "55001000123". Longer values widen the text instead of being cut.
  return zyl::Format("%.2d%.3d%.6d", Modelo, Serie(), nNF);
}

std::string TNotaFiscal::PastaXML() {
  return ComponenteNFe().Configuracao.PastaSalvar;
}

void TNotaFiscal::Enviar(TProtocoloSEFAZ& protocolo) {
  // Only pending documents are sent; in any other situation the call does nothing.
  if (Situacao != kPendente) return;
  logger_->Info("Transmitindo " + ToString() +
                (TipoEmissao == kTipoEmissaoContingenciaOffLine ? " em Contingência" : ""));
  Protocolo.cStat = 0;
  Protocolo.xMotivo.clear();
  // An offline-contingency NFC-e keeps the moment it was issued; a normal one is issued now.
  if (Modelo == 65 && (TipoEmissao == 0 || TipoEmissao == 6)) DataEmissaoNota = AgoraNoFuso(Configuracoes());
  // Saves first when there is no id yet, because every UPDATE below is keyed by Empresa and
  // IdNota.
  if (IdNota == 0) Save();
  zyl::ExecuteSQLFmt(kLimparErros, Empresa, IdNota);

  // An NFC-e recipient without a state takes the issuer's state; ValidarEmissao requires the two
  // states to match for model 65.
  if (Modelo == 65 && Destinatario().Endereco().GetUF().empty()) Destinatario().Endereco().SetUF(GetUFEmitente());
  // Refreshes the issuer, the items' products and taxes and the model's configuration, then prepares.
  Montar();
  // The NFCom sets its own offset when it is built.
  if (Modelo != 62) NFe().fusoHorario = FusoHorario(Configuracoes());

  // Cleared so that a failed signature leaves no earlier text to be taken as this attempt's.
  Xml_NFe.clear();
  Assinar(Xml_NFe);
  Validar();

  logger_->Info("Gravando " + ToString());
  // The document's data is written before sending, so it is kept even when validation or
  // transmission fails.
  GravarCabecalho();
  zyl::TQueryBuilder& b = GetQueryBuilder();
  b.Init(zyl::TQueryBuilderKind::Update, "TNFeNota");
  b.Where("Empresa", Empresa);
  b.Where("IdNota", IdNota);
  b.SetValue("natOP", NaturezaOperacao());
  b.SetValue("Validada", Validada ? "S" : "N");
  b.SetValue("QrCodeTexto", QrCodeTexto);
  b.Execute();
  Destinatario().Save();
  itens_->Empresa = Empresa;
  itens_->Gravar();
  GravarTransporte();
  if (enderecos_) {
    enderecos_->IdNota = IdNota;
    enderecos_->Save();
  }

  // Nothing is sent when the document is already authorised or did not validate; the rows written
  // above still reflect this attempt.
  if (Situacao == kAutorizada || !Validada) return;
  Transmitir(Protocolo);
  // A duplicate, or no answer at all, may hide an authorisation whose answer was lost: ask once for it.
  if (Protocolo.cStat == 0 || Protocolo.cStat == kDuplicidade || Protocolo.cStat == kDuplicidadeChaveDiferente) {
    // Status 0 means there was no answer, so there is no duplicate to record.
    if (Protocolo.cStat != 0) {
      zyl::IQueryPtr q = zyl::NewQuery();
      q->SetSQL(kGravarDuplicidade);
      q->ParamByName("status").SetAsInteger(Protocolo.cStat);
      q->ParamByName("numero").SetAsInteger(nNF);
      q->ParamByName("mensagem")
          .SetAsString(
              zyl::CortadoParaColuna(q->Connection(), "TNFEEmDuplicidade", "RecebimentoMsg", Protocolo.xMotivo));
      // 204 refers to this document's key; 539 quotes the other key in its message, which gives an
      // empty key when no 44-digit run is found.
      q->ParamByName("chave").SetAsString(Protocolo.cStat == kDuplicidade ? Chave : ChaveNaMensagem(Protocolo.xMotivo));
      q->ExecSQL();
    }
    // 539: the number belongs to another key, whose protocol can never be this document's.
    if (Protocolo.cStat != kDuplicidadeChaveDiferente) {
      try {
        if (LocalizarAutorizacao(Protocolo)) logger_->Info("Autorização localizada na SEFAZ para a chave " + Chave);
      } catch (const std::exception& e) {
        logger_->Error("Erro ao consultar DF-e: " + std::string(e.what()));
      }
    }
  }
  // Mode 0, so a 109 answer leaves the document pending for a later attempt.
  Situacao = SituacaoDoStatus(Protocolo.cStat, 0);
  // An authorised document keeps the component's XML, which includes the protocol, instead of the
  // text that was only signed.
  if (Situacao == kAutorizada) Xml_NFe = Protocolo.XML;
  protocolo = Protocolo;
  TEventoFiscal::RegistrarEvento("Autorização", *this, Protocolo);
  GravarAutorizacao();
  if (Situacao == kAutorizada) {
    const std::string nomeChave = Chave;
    // Nothing is written when saving is off or no folder is set; the copy folder below is handled
    // separately.
    if (Configuracoes().Salvar && !PastaXML().empty())
      GravarArquivo(zyl::JoinPath(PastaXML(), "Autorizados"), NomeComHorario(nomeChave), Xml_NFe);
    std::string copia = zyl::Trim(zyl::Parametro(zyl::TParametroEnum::DFePastaCopiaXMls)->AsString());
    if (!copia.empty()) {
      if (zyl::Parametro(zyl::TParametroEnum::DFeSeparaXMlPorCNPJ)->AsBoolean())
        copia = zyl::JoinPath(copia, zyl::OnlyDigits(Configuracoes().Emitente().GetCpfCnpj()));
      GravarArquivo(copia, nomeChave + "-nfe.xml", Xml_NFe);
    }
    NotaAutorizada();
    if (OnAutorizada) OnAutorizada(*this);
    zyl::GetEventBus().Publish(std::make_unique<TEventoNotaAutorizada>(*this));
  }
  // The sale is linked to this document whatever the outcome of the sending.
  if (Venda) Venda->VincularNotaFiscal(IdNota);
  GravarErros();
  AtualizarSituacao(Situacao);
}

bool TNotaFiscal::ProtocoloConfere(const nfe::TProtNFe& protocolo) const {
  // Only authorising statuses can match. The key and the DigestValue of this document's signed XML
  // must both agree, and an empty digest never matches.
  if (protocolo.cStat != 100 && protocolo.cStat != 150) return false;
  const std::string digest = nfe::DigestValue(Xml_NFe);
  if (protocolo.chNFe == Chave && !digest.empty() && protocolo.digVal == digest) return true;
  logger_->Error("A autorização da SEFAZ (chave " + protocolo.chNFe +
                 ") não é deste documento: a chave ou o DigestValue não confere");
  return false;
}

bool TNotaFiscal::LocalizarAutorizacao(TProtocoloSEFAZ& protocolo) {
  // Queries the authority by key; a protocol that does not match this document is neither attached
  // nor read, so protocolo keeps its earlier values.
  nfe::TRetornoWebService r = ComponenteNFe().Consultar(Chave);
  if (!r.TemProtocolo || !ProtocoloConfere(r.protNFe)) return false;
  NFe().protNFe = r.protNFe;
  LerResposta(r, protocolo);
  protocolo.XML = ComponenteNFe().GerarXML();
  return true;
}

void TNotaFiscal::Transmitir(TProtocoloSEFAZ& protocolo) {
  logger_->InfoFmt("Transmitindo %s para SEFAZ (Chave: \"%s\", Id Nota: %d%s%s)", ToString(), Chave, IdNota,
                   Ambiente == 1 ? ", tpAmb: " + std::to_string(Ambiente + 1) : std::string(),
                   TipoEmissao != 0 ? ", tpEmis: " + std::to_string(TipoEmissao + 1) : std::string());
  protocolo.cStat = 0;
  nfe::TComponenteNFe& componente = ComponenteNFe();
  try {
    // TipoEmissao counts from zero, but the component's form counts from one.
    componente.Configuracao.FormaEmissao = TipoEmissao + 1;
    componente.Espera = EsperaWebService;
    nfe::TRetornoWebService r = componente.Enviar(NumeroLote());
    LerResposta(r, protocolo);
    protocolo.XML = componente.GerarXML();
  } catch (const nfe::ENFeWebService& e) {
    // A positive HTTP code means the server did answer, so the answer's status and reason are kept
    // instead of the communication failure text.
    if (componente.UltimoCodigoHttp() > 0) {
      // An answer came but is not an authorisation to trust: its batch status, with the reason.
      protocolo.cStat = e.Retorno.cStat;
      protocolo.xMotivo = e.what();
      protocolo.DataHora = e.Retorno.dhRecbto;
    } else {
      protocolo.cStat = 0;
      protocolo.xMotivo = kFalhaComunicacao;
    }
  } catch (const nfe::ENFeException& e) {
    protocolo.cStat = 0;
    protocolo.xMotivo = e.what();
  } catch (const std::exception& e) {
    // Uses the class name for the program's own exceptions, and the implementation-defined typeid
    // name for any other.
    const zyl::ZylException* propria = dynamic_cast<const zyl::ZylException*>(&e);
    protocolo.cStat = 0;
    protocolo.xMotivo = std::string(propria ? propria->ClassName() : typeid(e).name()) + " - " + e.what();
  }
  // Failures get their code added to the reason and are queued in Validacao, which GravarErros
  // later writes to the row.
  if (!Aceita(protocolo.cStat)) {
    ComplementarMotivo(protocolo);
    Validacao.Add(protocolo.xMotivo);
    logger_->Error("Erro ao enviar DF-e: " + protocolo.xMotivo);
  }
  logger_->InfoFmt("Resposta SEFAZ: nProt=\"%s\" cStat=\"%d\" xMotivo=\"%s\"", protocolo.Protocolo, protocolo.cStat,
                   protocolo.xMotivo);
}

void TNotaFiscal::Assinar(std::string& xml) {
  logger_->Info("Assinando " + ToString());
  try {
    nfe::TComponenteNFe& componente = ComponenteNFe();
    // On failure the exception's text goes to Validacao and xml stays as it was; Enviar cleared it
    // beforehand.
    xml = componente.Assinar();
    if (componente.Configuracao.Salvar && !PastaXML().empty())
      GravarArquivo(zyl::JoinPath(PastaXML(), "Assinados"), NomeComHorario(Chave), xml);
  } catch (const std::exception& e) {
    Validacao.Add(e.what());
    logger_->ErrorFmt("Falha ao assinar DF-e: %s", e.what());
  }
}

void TNotaFiscal::Validar() {
  // The document's own checks run first, then the business rules (only for normal emission,
  // TipoEmissao 0), then the schema. Any failure is recorded and stored at once instead of being
  // raised.
  Validada = false;
  logger_->Info("Validando " + ToString());
  try {
    if (!Validate()) throw zyl::EValidationError(GetErrors().GetText());
    nfe::TComponenteNFe& componente = ComponenteNFe();
    if (TipoEmissao == 0) {
      std::string regras = componente.ValidarRegrasNegocio();
      if (!regras.empty()) throw nfe::ENFeException(regras);
    }
    // The QR code group is part of what is sent, so it is in place before the schemas judge the document.
    const std::string qrCode = Modelo == 65 ? componente.QrCodeTexto() : std::string();
    componente.Validar();
    Validada = true;
    if (Modelo == 65) QrCodeTexto = qrCode;
    if (OnValidada) OnValidada(*this);
  } catch (const std::exception& e) {
    Validada = false;
    Validacao.Add(e.what());
    GravarErros();
    AtualizarSituacao(Situacao);
    logger_->ErrorFmt("Falha ao validar DF-e: %s", e.what());
  }
}

void TNotaFiscal::ValidarEmissao() {
  // Collects every message instead of stopping at the first one, so one call lists all the
  // problems.
  Validacao.Clear();
  if (itens_->GetCount() == 0) Validacao.Add("Falta informar os itens da nota fiscal");
  if (TipoEmissao == kTipoEmissaoContingenciaOffLine) {
    if (zyl::Trim(Contingencia.Justificativa).empty()) Validacao.Add("Falta informar a justificativa da contingência");
    if (Contingencia.DataHora == 0) Validacao.Add("Falta informar a data da entrada em contingência");
  }
  if (Modelo == 65 && natureza_) {
    if (natureza_->TipoOperacao == 4) Validacao.Add("Não é permitido emitir NFC-e para Entrega Futura (faturamento)");
    if (natureza_->TipoOperacao == 15) Validacao.Add("Não é permitido emitir NFC-e para Entrega Futura (Expedição)");
  }
  TDFeEmitente& emitente = Configuracoes().Emitente();
  if (!emitente.Validar()) Validacao.AddStrings(emitente.Erros);
  if (!Destinatario().Validar()) Validacao.AddStrings(Destinatario().Erros);
  if (Modelo == 65) {
    if (GetUFDestinatario() != GetUFEmitente())
      Validacao.Add("O Estado do Destinatário não pode ser diferente do Estado do Emitente da NFC-e");
    if (Destinatario().CnpjCpf() == emitente.CnpjCpf()) Validacao.Add("Destinatário da nota não pode ser o Emissor");
  }
  // The items' tax pass may raise; the caller only reads the list.
  try {
    if (!itens_->Validar()) Validacao.AddStrings(itens_->Erros);
  } catch (const std::exception& e) {
    Validacao.Add(e.what());
  }
}

void TNotaFiscal::VerificarMunicipio(int32_t codigo, const std::string& nome) {
  // Raises instead of queuing the message, so ValidarMunicipio stops at the first bad code.
  if (!nfe::MunicipioValido(codigo))
    throw nfe::ENFeException(zyl::Format("Código do município %s está incorreto", nome));
}

void TNotaFiscal::ValidarMunicipio() {
  // The items' check brings their taxes up to date for the building; its messages stay in the items.
  itens_->Validar();
  Preparar();
  const nfe::TNFe& nota = NFe();
  VerificarMunicipio(nota.emit.enderEmit.cMun, nota.emit.enderEmit.xMun);
  // The recipient's address is part of the document only when the recipient's group is.
  const nfe::TDest& dest = nota.dest;
  // Any of document, foreign id or name means the recipient group is present; the municipality is
  // checked only when it also has a street.
  const bool comDestinatario = !dest.CNPJCPF.empty() || !dest.idEstrangeiro.empty() || !dest.xNome.empty();
  if (comDestinatario && !dest.EnderDest.xLgr.empty()) VerificarMunicipio(dest.EnderDest.cMun, dest.EnderDest.xMun);
  nfe::TComponenteNFe& componente = ComponenteNFe();
  const std::string regras = componente.ValidarRegrasNegocio();
  if (!regras.empty()) throw nfe::ENFeException(regras);
  componente.Assinar();
  componente.Validar();
}

bool TNotaFiscal::Consultar(TProtocoloSEFAZ& protocolo, std::string& erro) {
  // Reset first, so a failed query returns an empty protocol alongside the error text.
  protocolo = TProtocoloSEFAZ{};
  erro.clear();
  try {
    nfe::TComponenteNFe& componente = ComponenteNFe();
    // May build and sign the XML when none is stored; the component is then reloaded from that
    // text before it is queried.
    const std::string xml = GetXML();
    componente.Limpar();
    componente.CarregarXML(xml);
    nfe::TRetornoWebService r = componente.Consultar(componente.Notas[0].Chave());
    protocolo.cStat = r.cStat;
    // 217 means the authority does not have the document, so the reason is replaced with a message
    // that names it.
    protocolo.xMotivo = r.cStat == 217 ? ToString() + " não consta na SEFAZ" : r.xMotivo;
    protocolo.Protocolo = r.protNFe.nProt;
    protocolo.DataHora = r.TemProtocolo && r.protNFe.dhRecbto != 0 ? r.protNFe.dhRecbto : r.dhRecbto;
    protocolo.digVal = r.protNFe.digVal;
    // Only an authorising protocol is attached, so the generated XML includes it only then.
    if (r.TemProtocolo && (r.protNFe.cStat == 100 || r.protNFe.cStat == 150)) componente.Notas[0].protNFe = r.protNFe;
    protocolo.XML = componente.GerarXML();
    return true;
  } catch (const std::exception& e) {
    erro = e.what();
    return false;
  }
}

std::string TNotaFiscal::GetXML() const {
  // The stored text is used when present. A voided document returns it even when empty; any other
  // document without text is built and signed here, which changes its state despite the const.
  std::string xml = zyl::Trim(Xml_NFe);
  if (!xml.empty() || Situacao == kInutilizada) return xml;
  auto& nota = const_cast<TNotaFiscal&>(*this);
  nota.GerarXML(xml);
  nota.Assinar(xml);
  return xml;
}

void TNotaFiscal::GerarXML(std::string& xml) {
  Montar();
  xml = ComponenteNFe().GerarXML();
}

void TNotaFiscal::GravarArquivoXML(const std::string& pasta) {
  const std::string xml = GetXML();
  nfe::TComponenteNFe& componente = ComponenteNFe();
  // Reloads the component from the text, so the file holds the component's regenerated XML for the
  // document.
  componente.Limpar();
  componente.CarregarXML(xml);
  GravarArquivo(pasta, Chave + "-nfe.xml", componente.GerarXML());
}

void TNotaFiscal::GravarAutorizacao() {
  zyl::TQueryBuilder& b = GetQueryBuilder();
  b.Init(zyl::TQueryBuilderKind::Update, "TNFeNota");
  b.Where("Empresa", Empresa);
  b.Where("IdNota", IdNota);
  // Writes the situation, key, XML and the authority's answer in one update; DataSped and
  // RecebimentoData both take the receipt time.
  b.SetValue("Status", LetraSituacaoNota(Situacao));
  b.SetValue("Chave", Chave);
  b.SetValue("XML_NFe", Xml_NFe);
  b.SetValue("DataSped", zyl::DataOuNulo(zyl::TDateTime(Protocolo.DataHora)));
  b.SetValue("xMotivo", Protocolo.xMotivo);
  b.SetValue("RecebimentoStatus", Protocolo.cStat);
  b.SetValue("RecebimentoProtocolo", Protocolo.Protocolo);
  // The column keeps the issuer state's wall-clock time of the receipt (the text's offset has no place in
  // a TIMESTAMP).
  b.SetValue("RecebimentoData", zyl::DataOuNulo(zyl::TDateTime(Protocolo.DataHora)));
  b.SetValue("digVal", Protocolo.digVal);
  b.Execute();
}

void TNotaFiscal::GravarErros() {
  // Nothing is written when there are no messages, so earlier errors in the row are left as they
  // are.
  if (Validacao.Count() == 0) return;
  for (const std::string& mensagem : Validacao.Linhas()) logger_->Error("Erro: " + mensagem);
  const std::string texto = Validacao.Text();
  zyl::TQueryBuilder& b = GetQueryBuilder();
  b.Init(zyl::TQueryBuilderKind::Update, "TNFeNota");
  b.Where("Empresa", Empresa);
  b.Where("IdNota", IdNota);
  // The authority's reason is kept when there is one; otherwise the first 1000 characters of the
  // messages are used.
  b.SetValue("xMotivo", Protocolo.xMotivo.empty() ? texto.substr(0, 1000) : Protocolo.xMotivo);
  b.SetValue("Erro", texto);
  b.Execute();
}

}  // namespace vexa
