#pragma once

// The messages about documents already authorised: events (envEvento 1.00 of the NF-e/NFC-e, the NFCom's
// eventoNFCom) and the voiding of unused numbers (inutNFe 4.00), written unsigned for the component to
// sign, and their answers read back.

#include "platform/nfe/NFCom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nfe {

// The event kind of a cancellation.
inline constexpr int32_t kTpEventoCancelamento = 110111;

// One event of a request: who, about which key, and the cancellation's details.
struct TEventoDFe {
  std::string chave;  // chNFe / chNFCom
  std::string CNPJ;   // digits
  int32_t cOrgao = 0;
  int32_t tpAmb = 2;
  double dhEvento = 0;
  int32_t OffsetMinutos = -180;  // of dhEvento
  int32_t tpEvento = kTpEventoCancelamento;
  int32_t nSeqEvento = 1;
  std::string descEvento;
  std::string nProt;  // left out when empty
  std::string xJust;
};

// The answer of one event.
struct TRetEvento {
  int32_t cStat = 0;
  std::string xMotivo;
  std::string nProt;
  double dhRegEvento = 0;
  std::string Xml;  // the processed event (request and answer together)
};

// The answer of an event request.
struct TRetornoEvento {
  int32_t cStat = 0;  // the batch's
  std::string xMotivo;
  std::string XmlRetorno;  // the message as the authority answered
  std::vector<TRetEvento> Eventos;
};

// A voiding request.
struct TInutilizacaoDFe {
  int32_t tpAmb = 2;
  int32_t cUF = 0;
  int32_t Ano = 0;  // two digits
  std::string CNPJ;
  int32_t Modelo = 55;
  int32_t Serie = 1;
  int32_t NumeroInicial = 0, NumeroFinal = 0;
  std::string xJust;
};

// The answer of a voiding request.
struct TRetornoInutilizacao {
  int32_t cStat = 0;
  std::string xMotivo;
  std::string nProt;
  double dhRecbto = 0;
  std::string XmlRetorno;    // the message as the authority answered
  std::string XmlProcessado;  // ProcInutNFe: request and answer; empty unless voided (102)
};

// "ID" + tpEvento + key + nSeqEvento of two digits.
std::string IdEvento(const TEventoDFe& evento);
// envEvento of the NF-e / NFC-e with the events, unsigned.
std::string XmlEnvEvento(const std::vector<TEventoDFe>& eventos, const std::string& lote);
// eventoNFCom, unsigned (the NFCom sends one event per request).
std::string XmlEventoNFCom(const TEventoDFe& evento);
// The answer of an NF-e event request; `enviado` is the signed request, whose events join their answers.
TRetornoEvento LerRetornoEvento(const std::string& xml, const std::string& enviado);
// The answer of an NFCom event request.
TRetornoEvento LerRetornoEventoNFCom(const std::string& xml, const std::string& enviado);

// "ID" + cUF + year + CNPJ + model + series(3) + first(9) + last(9).
std::string IdInutilizacao(const TInutilizacaoDFe& inutilizacao);
// inutNFe 4.00, unsigned.
std::string XmlInutilizacao(const TInutilizacaoDFe& inutilizacao);
// The answer of a voiding; `enviado` is the signed request.
TRetornoInutilizacao LerRetornoInutilizacao(const std::string& xml, const std::string& enviado);

}  // namespace nfe
