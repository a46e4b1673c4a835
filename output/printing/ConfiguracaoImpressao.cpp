/*
 * Reads the printing parameters into settings objects. The base class stores the method and the
 * workstation's name. The order-receipt settings read their method from a parameter, and then
 * Carregar fills in the rest. Descricao turns the settings into one line of text for messages.
 */
#include "output/printing/ConfiguracaoImpressao.h"

#include "foundation/data/Parametros.h"
#include "foundation/util/Format.h"
#include "foundation/util/SystemInfo.h"

namespace vexa {

namespace {

// Shorthand for the parameter lookup that every read below uses.
zyl::Variant Valor(zyl::TParametroEnum numero) {
  return zyl::ValorParametro(numero);
}

}  // namespace

TConfiguracaoImpressao::TConfiguracaoImpressao(TMetodoImpressao metodo)
    : Metodo(metodo), Terminal(zyl::ComputerName()) {}

// Printer and port are always written into the text; any method other than tImpSpool is labelled
// "Porta".
std::string TConfiguracaoImpressao::Descricao() const {
  return zyl::Format("Impressora \"%s\" via \"%s\" Marca \"%s\" Porta \"%s\"", Impressora,
                     Metodo == TMetodoImpressao::tImpSpool ? "Spool" : "Porta", NomeMarcaImpressora(Marca), Porta);
}

// The method has to be read in the initialiser, because the base constructor takes it; Carregar
// then relies on Metodo being set.
TConfiguracaoImpressaoPedido::TConfiguracaoImpressaoPedido()
    : TConfiguracaoImpressao(
          static_cast<TMetodoImpressao>(Valor(zyl::TParametroEnum::VdaPedidoTipoImpressao).AsInteger())) {
  Carregar();
}

void TConfiguracaoImpressaoPedido::Carregar() {
  using zyl::TParametroEnum;
  // Without the specific-printer flag the name stays empty, which means the default printer.
  Impressora = Valor(TParametroEnum::VdaPedidoImpressoraEspecifica).AsBoolean()
                   ? Valor(TParametroEnum::VdaPedidoImpressora).AsString()
                   : std::string();
  Visualizar = Valor(TParametroEnum::VdaPedidoVisualiza).AsBoolean();
  ImprimeEmUmaLinha = Valor(TParametroEnum::NFCeImprimeItemEmUmaLinha).AsBoolean();
  ImprimeDescAcrescItem = Valor(TParametroEnum::NFCeImprimeDescAcrescItem).AsBoolean();
  ImprimeEAN = Valor(TParametroEnum::NFCeImprimeEAN).AsBoolean();
  // Only a port printer reads brand, port and speed; in spool mode these fields keep whatever
  // values they already hold.
  if (Metodo == TMetodoImpressao::tImpPorta) {
    Marca = static_cast<TMarcaImpressora>(Valor(TParametroEnum::VdaPedidoImpressoraMarca).AsInteger());
    Porta = Valor(TParametroEnum::VdaPedidoImpressoraPorta).AsString();
    Baud = Valor(TParametroEnum::VdaPedidoImpressoraBaud).AsInteger();
  }
}

}  // namespace vexa
