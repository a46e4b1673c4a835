#pragma once

// A fiscal event of a document (a recorded transmission, a cancellation) kept with the authority's answer
// in TNFeEvento. A new event numbers itself within its document (IdEvento) and within its kind
// (EventoID, the sequence the authority is sent); rows are inserted once and then only updated.

#include "fiscal/DocumentoFiscal.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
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

  // A new event takes the next IdEvento of its document and EventoID of its kind and is inserted; a saved
  // one is updated. Both write the answer (Retorno only when cStat > 0) and the issuer's CNPJ.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TNFeEvento"; }

  // Records a transmission of the document as a "TRANSMITIDO" row of kind 0 with that description and answer.
  static void RegistrarEvento(const std::string& descricao, TNotaFiscal& nota, const TProtocoloSEFAZ& protocolo);

protected:
  // Columns a kind adds to Save.
  virtual void GravarCamposExtras(zyl::TQueryBuilder&) {}
};

// The component's description of an event kind: "Cancelamento" for 2, "NaoMapeado" otherwise.
std::string DescricaoTipoEvento(uint8_t tipoEvento);

}  // namespace vexa
