#pragma once

// The recipient of a fiscal document (TNFEDestinatario, one row per document): filled from a customer,
// supplier or walk-in consumer, or read back from a document's dest group; the anonymous consumer by
// default. On an NFC-e the recipient is never a taxpayer and carries no IE.

#include "catalog/parties/Destinatario.h"
#include "fiscal/participants/DFeParticipante.h"

#include <cstdint>
#include <string>

namespace vexa {

class TDFeDestinatario : public TDFeParticipante {
public:
  // For the document, at the issuer's address (copied; none leaves the address empty).
  TDFeDestinatario(zyl::TCreateKey key, const IDocumentoFiscal* documento = nullptr,
                   const IEndereco* enderecoEmitente = nullptr);

  nfe::TIndIEDest indIEDest = nfe::TIndIEDest::inNaoContribuinte;
  int32_t Atividade = 1;  // 0 undefined, 1 consumer, further kinds per the customer register
  int32_t IdNota = 0;     // the document the row belongs to (the document's id wins when there is one)

  // A natural person "CONSUMIDOR", no documents, CRT "1", non-contributor, consumer, at the issuer's address.
  void Initialize() override;

  // Non-contributor on an NFC-e whatever is stored.
  nfe::TIndIEDest IndIEDest() const;
  // Empty on an NFC-e or for a non-contributor, else the stored IE.
  std::string GetInscricaoEstadual() const override;

  // The party's person type, documents, names, activity, IE indicator, regime ("3" unless it is under
  // Simples Nacional) and main address.
  void AtribuirDestinatario(const IDestinatario& destinatario);
  // The document's row (the participant's company): a missing row leaves the defaults. Whether one was read.
  bool Carregar(int32_t idNota);
  // Replaces the document's row, under the document's company.
  bool Save() override;
  // Deletes the document's row.
  void Excluir();
  // The dest group of a document read by the component.
  void CarregarDoComponente(const nfe::TDest& dest);
  // Clears Erros and fills it under "DESTINATÁRIO:"; true when nothing is missing.
  bool Validar();

private:
  int32_t IdNotaDoDocumento() const;
  bool NFCe() const { return Modelo == 65; }

  const IEndereco* enderecoEmitente_;
};

// The recipient's identity as every layout takes it (NF-e, NFCom): without a document, no taxpayer.
template <class D>
void IdentificarDestinatario(const TDFeDestinatario& destinatario, D& dest) {
  dest = {};
  dest.indIEDest = nfe::TIndIEDest::inNaoContribuinte;
  if (destinatario.CnpjCpf().empty()) return;
  dest.CNPJCPF = destinatario.CnpjCpf();
  dest.indIEDest = destinatario.IndIEDest();
  dest.IE = destinatario.GetInscricaoEstadual();
}

}  // namespace vexa
