#pragma once

// A fiscal event of a document (a recorded transmission, a cancellation) kept with the authority's answer
// in TNFeEvento. A new event numbers itself within its document (IdEvento) and within its kind
// (EventoID, the sequence the authority is sent); rows are inserted once and then only updated.
// Sending goes through the document's fiscal component (the NFCom's for model 62); a failure of the
// exchange never escapes: it becomes the answer -1 with its message.
// Also here: the rule an order follows before it is cancelled (its document cancelled at the authority
// or its number voided), which asks the user, through the hooks, before anything is sent.

#include "fiscal/documents/DocumentoFiscal.h"
#include "foundation/data/ActiveRecord.h"
#include "platform/nfe/EventosNFe.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexa {

class TNotaFiscal;

class TEventoFiscal : public zyl::TActiveRecord {
public:
  // Kind 0: not mapped (a recorded transmission); 2: cancellation.
  static constexpr uint8_t kTipoNaoMapeado = 0;
  static constexpr uint8_t kTipoCancelamento = 2;

  // An event of the document (not owned), "AGUARDANDO", by the session's user, emitted now.
  TEventoFiscal(zyl::TCreateKey key, TNotaFiscal& nota);

  TNotaFiscal& Nota;
  uint8_t TipoEvento = kTipoNaoMapeado;
  int32_t IdEvento = 0;
  int32_t EventoID = 0;
  std::string Descricao;
  double DataEmissao = 0;
  double DataEnvio = 0;
  std::string Status = "AGUARDANDO";
  bool Aprovado = false;
  TProtocoloSEFAZ Protocolo;
  int32_t IdUsuario = 0;
  std::string XmlRetorno;
  std::string XmlEvento;
  // The component's folder of the event's files, with a trailing slash (set when transmitting).
  std::string PastaEvento;

  // The row of that IdEvento of the document; ERecordNotFound "Evento não localizado !!! (Id: <id>" when
  // there is none. The current one is not read again.
  void Load(int64_t idEvento) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;

  // A new event takes the next IdEvento of its document and EventoID of its kind and is inserted; a saved
  // one is updated. Both write the answer (Retorno only when cStat > 0) and the issuer's CNPJ.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TNFeEvento"; }

  // Records a transmission of the document as a "TRANSMITIDO" row of kind 0 with that description and answer.
  static void RegistrarEvento(const std::string& descricao, TNotaFiscal& nota, const TProtocoloSEFAZ& protocolo);

  // Sends the event of an NF-e or NFC-e (batch number IdEvento); any failure becomes cStat -1 and its
  // message.
  virtual void TransmitirNFe(TProtocoloSEFAZ& protocolo);
  // The same through the NFCom component.
  virtual void TransmitirNFCom(TProtocoloSEFAZ& protocolo);
  // Writes the answer into the event's row.
  virtual void GravarRetorno();
  // The kind's part of the event.
  virtual void PreencherEventoNFe(nfe::TEventoDFe&) {}
  virtual void PreencherEventoNFCom(nfe::TEventoDFe&) {}
  // Sets the events folder, then sends by the document's model.
  virtual void Transmitir(TProtocoloSEFAZ& protocolo);
  // Deletes the event's row.
  virtual void Excluir();
  // Sends, keeps the answer (accepted: 128, 135, 136), records it and removes the event's files.
  virtual void Executar();
  // Prints the event's copy through the document model's copy printer; a failure is shown, not raised.
  void ImprimirEvento();

protected:
  // Columns a kind adds to Save.
  virtual void GravarCamposExtras(zyl::TQueryBuilder&) {}
  // The codes that accept this kind of event.
  virtual bool Aceito(int32_t cStat) const;
  // Takes the answer: Aprovado, the reason of a refusal, Status.
  void ReceberResposta(const TProtocoloSEFAZ& protocolo);
  // Removes the files the component kept for the sending; a file that cannot go is logged.
  void ApagarArquivos();

private:
  // The event the authority is sent, filled with what every kind shares.
  nfe::TEventoDFe EventoBase(const std::string& chave);
};

// The cancellation of an authorised document.
class TCancelamento : public TEventoFiscal {
public:
  TCancelamento(zyl::TCreateKey key, TNotaFiscal& nota);

  std::string Justificativa;

  // "Cancelamento" (the only description the schema accepts), the justification without accents and the
  // document's authorisation protocol.
  void PreencherEventoNFe(nfe::TEventoDFe& evento) override;
  // The same; the protocol only when it has the NFCom's 16 characters.
  void PreencherEventoNFCom(nfe::TEventoDFe& evento) override;
  // Only for an authorised document: the row, the sending, the answer and the "Cancelamento" record;
  // accepted (also 573), the document becomes cancelled; refused, the kind's unapproved rows go.
  void Executar() override;

protected:
  bool Aceito(int32_t cStat) const override;
};

// Justifications of events, voidings and reversals have at least this many characters.
inline constexpr size_t kMinimoJustificativa = 15;
// Asks through the text dialog until it is cancelled (nullopt) or the text is long enough; a shorter one
// shows the notice and asks again.
std::optional<std::string> PedirJustificativa(const std::string& titulo, const std::string& prompt,
                                              const std::string& aviso);

// Before the order of that document is cancelled: true when it may go on. A cancelled or voided document
// (situations 5 to 8) lets it; an authorised one is cancelled, one without authorisation has its number
// voided, each only after the user's explicit yes; anything else refuses.
bool CancelarOuInutilizarNotaPedido(TNotaFiscal& nota);
// Asks for the justification (15 characters at least; a cancelled dialog ends here) and cancels; a 220
// refusal offers a reversal note.
void CancelarNotaPedido(TNotaFiscal& nota);
// Voids the document's own number; the reasons of a failure are shown.
bool InutilizarNotaPedido(TNotaFiscal& nota);

// The component's description of an event kind: "Cancelamento" for 2, "NaoMapeado" otherwise.
std::string DescricaoTipoEvento(uint8_t tipoEvento);

}  // namespace vexa
