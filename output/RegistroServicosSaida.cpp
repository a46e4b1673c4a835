/*
 * Fills the output library's registries with the report factories by name, the messaging gateway
 * factory, the pharmacy hooks that the fiscal documents call, the benefit-partner constructors and
 * the printed-copy handlers. The report list is cleared before the named reports are added. The
 * other slots are assigned by each call.
 */
#include "output/RegistroServicosSaida.h"

#include "fiscal/documents/NotaFiscalPedido.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "fiscal/items/ItemNota.h"
#include "output/danfe/DANFe.h"
#include "output/messaging/WhatsApp.h"
#include "output/pharmacy/FuncionalCard.h"
#include "output/pharmacy/GanchosFarmacia.h"
#include "output/pharmacy/PBMTrnCentre.h"
#include "output/pharmacy/PBMVidaLink.h"
#include "output/reports/RelatorioParametrizado.h"

namespace vexa {

namespace {

// Each registered factory builds a fresh T on every call and returns it as the base report type,
// so T must derive from TRelatorioParametrizado and be default-constructible.
template <class T>
void Registrar(const char* nome) {
  RegistrarRelatorio(nome, [] { return std::unique_ptr<TRelatorioParametrizado>(std::make_unique<T>()); });
}

}  // namespace

void RegistrarServicosSaida() {
  LimparRelatoriosRegistrados();
  Registrar<TReciboLiquidacao>("RECIBO DE LIQUIDAÇÃO");
  Registrar<TReciboEntrada>("RECIBO DE ENTRADA DE VENDA A PRAZO");
  Registrar<TReciboAvulso>("RECIBO AVULSO");
  Registrar<TRelatorioValeTroco>("RECIBO CREDITO CLIENTE");
  Registrar<TRelatorioAutorizacao>("AUTORIZAÇÃO PARA CARREGAMENTO");
  Registrar<TRelatorioTicket>("TICKET DE EXPEDIÇÃO");
  RegistrarFabricaWhatsApp(CriarApiWhatsApp);
  // These accessors return assignable slots, so each assignment replaces whatever hook was there
  // before rather than adding a second one.
  MedicamentoItemNota() = MedicamentoDoItemNota;
  RecalculoABCFarma() = RecalcularABCFarma;
  MedicamentoDaEntrada() = GravarMedicamentoDaEntrada;
  TNotaFiscalFactory::ValidadaFarmacia() = NotaValidadaFarmacia;
  // ---- benefit partners exchanging files ----
  RegistrarParceiroPBM(kParceiroVidaLink,
                       [](IVendaPBM* venda) { return std::unique_ptr<TPBM>(zyl::NewRecord<TPBMVidaLink>(venda)); });
  // The partner constant is the key, and the lambda builds a new record bound to the given sale
  // each time a partner object is needed.
  RegistrarParceiroPBM(kParceiroTrnCentre,
                       [](IVendaPBM* venda) { return std::unique_ptr<TPBM>(zyl::NewRecord<TPBMTrnCentre>(venda)); });
  // ---- end of benefit partners exchanging files ----
  // ---- Funcional Card partner ----
  RegistrarParceiroPBM(kParceiroFuncionalCard, [](IVendaPBM* venda) -> std::unique_ptr<TPBM> {
    return zyl::NewRecord<TPBMFuncionalCard>(venda);
  });
  // ---- end Funcional Card partner ----
  // Printed copies of the fiscal documents (DANFE, DANFCe, DANFCom).
  RegistrarImpressorasCopia();
}

}  // namespace vexa
