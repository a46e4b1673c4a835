#pragma once

// What orders call of the fiscal documents, which are built above them: an order's document loaded by id,
// and its cancellation or the voiding of its number before the order is cancelled. The fiscal library
// registers the implementation at start-up; asking for one nobody registered fails naming it.

#include <cstdint>
#include <functional>
#include <memory>

namespace vexa {

// The fiscal document (NF-e, NFC-e) of an order, as orders see it.
class IDocumentoFiscal {
public:
  virtual ~IDocumentoFiscal() = default;
  virtual int32_t GetIdNota() const = 0;
  // The number (nNF) and the series.
  virtual int32_t GetNumero() const = 0;
  virtual int32_t GetSerie() const = 0;
  // The situation code: 2 authorised, 5 cancelled, 6 voided, ...
  virtual uint8_t GetSituacao() const = 0;
  // 55 NF-e, 62 NFCom, 65 NFC-e.
  virtual int32_t GetModelo() const = 0;
  // The finality ordinal (0 normal ... 6).
  virtual uint8_t GetFinalidade() const = 0;
  virtual int32_t GetEmpresa() const = 0;
  // The document's total value.
  virtual double GetvNF() const = 0;
  // 0 internal, 1 interstate, 2 abroad.
  virtual uint8_t GetDestOperacao() const = 0;
  // The payment indicator: 0 cash, 1 instalments, 2 other.
  virtual uint8_t GetFormaPagto() const { return 0; }
};

struct TServicosFiscais {
  // The document of that id, of the class of its model; ERecordNotFound "Nota Fiscal não encontrada! (Id: <id>)"
  // when there is none.
  std::function<std::unique_ptr<IDocumentoFiscal>(int32_t idNota)> CarregarNota;
  // Before an order with that document is cancelled: true at once for a document already cancelled or
  // voided; otherwise the user is asked to cancel it (authorised) or void its number, through
  // zyl::ConfirmarDestrutivo, so that nothing is cancelled without an explicit yes; true only when it was done.
  std::function<bool(IDocumentoFiscal& documento)> CancelarOuInutilizarNotaPedido;
};

// The process's registry, filled at start-up (tests install fakes and put the previous set back).
TServicosFiscais& ServicosFiscais();

namespace detail {
[[noreturn]] void ServicoFiscalAusente(const char* nome);
}

// The registered function, or ZylException "Serviço fiscal não registrado: <name>".
template <class F>
const F& ServicoFiscal(const F& servico, const char* nome) {
  if (!servico) detail::ServicoFiscalAusente(nome);
  return servico;
}

}  // namespace vexa
