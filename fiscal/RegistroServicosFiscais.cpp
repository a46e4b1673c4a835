#include "fiscal/RegistroServicosFiscais.h"

#include "finance/Boleto.h"
#include "fiscal/NotaFiscal.h"
#include "fiscal/NotaFiscalServicos.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Format.h"

#include <memory>
#include <string>
#include <type_traits>

namespace vexa {

namespace {

// The document orders load by id. Building and reading the electronic document are the document's own
// once it has them; until then this class refuses them rather than build nothing.
constexpr bool kMontaPropria = std::is_same_v<decltype(&TNotaFiscal::Montar), void (TNotaFiscal::*)()>;
constexpr bool kLeXMLProprio =
    std::is_same_v<decltype(&TNotaFiscal::CarregarXML), void (TNotaFiscal::*)(const std::string&)>;

[[noreturn]] void Indisponivel(const char* operacao) {
  throw EErroNotaFiscal(std::string("Operação indisponível para a nota carregada: ") + operacao);
}

template <bool Propria>
class TComMontagem : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
};

template <>
class TComMontagem<false> : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  void Montar() override { Indisponivel("Montar"); }
};

template <bool Proprio>
class TComLeituraXML : public TComMontagem<kMontaPropria> {
public:
  using TComMontagem<kMontaPropria>::TComMontagem;
};

template <>
class TComLeituraXML<false> : public TComMontagem<kMontaPropria> {
public:
  using TComMontagem<kMontaPropria>::TComMontagem;
  void CarregarXML(const std::string&) override { Indisponivel("CarregarXML"); }
};

using TNotaFiscalCarregada = TComLeituraXML<kLeXMLProprio>;

std::unique_ptr<IDocumentoFiscal> CarregarNotaFiscal(int32_t idNota) {
  auto nota = zyl::NewRecord<TNotaFiscalCarregada>();
  try {
    nota->CarregarNota(idNota);
  } catch (const zyl::ERecordNotFound&) {
    throw zyl::ERecordNotFound(zyl::Format("Nota Fiscal não encontrada! (Id: %d)", idNota));
  }
  return nota;
}

}  // namespace

void RegistrarServicosFiscais() {
  NumeroNotaDoPedido() = TNotaFiscalServicos::NumeroNotaDoPedido;
  ServicosFiscais().CarregarNota = CarregarNotaFiscal;
}

}  // namespace vexa
