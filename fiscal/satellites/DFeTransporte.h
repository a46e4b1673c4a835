#pragma once

// The transport of a document (transp): carrier, withheld ICMS, vehicle, trailers, volumes and their seals,
// kept in TNFETransp and its three child tables.

#include "orders/ServicosFiscais.h"
#include "platform/nfe/NFe.h"

#include <cstdint>

namespace vexa {

class TDFeTransporte : public nfe::TTransp {
public:
  // For that document (not owned).
  explicit TDFeTransporte(const IDocumentoFiscal& documento) : documento_(&documento) {}

  int32_t TipoTransporte = -1;
  int32_t IdTransportadora = 0;
  int32_t IdCidadeIcmsRet = 0;
  int32_t IdMunicipio = 0;

  // The document's rows; no row leaves the defaults.
  void Carregar();
  // Inserts the rows: the header with the volumes' weights summed, trailers, volumes and seals 1..n.
  void Gravar();
  // The document's rows of the four tables, children first.
  void Excluir();
  double PesoBrutoTotal() const;
  double PesoLiquidoTotal() const;
  // The transp group: no withheld ICMS on an NFC-e, no vehicle nor trailers on an interstate document.
  void MontarTransporte(nfe::TTransp& transp) const;
  // The volume list of the group, rebuilt.
  void MontarVolumes(nfe::TTransp& transp) const;
  void AssignTo(TDFeTransporte& destino) const;

private:
  const IDocumentoFiscal* documento_;
};

}  // namespace vexa
