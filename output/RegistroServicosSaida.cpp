#include "output/RegistroServicosSaida.h"

#include "output/DANFe.h"
#include "output/RelatorioParametrizado.h"
#include "output/WhatsApp.h"

namespace vexa {

namespace {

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
  // Printed copies of the fiscal documents (DANFE, DANFCe, DANFCom).
  RegistrarImpressorasCopia();
}

}  // namespace vexa
