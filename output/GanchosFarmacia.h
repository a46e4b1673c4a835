#pragma once

// What the pharmacy puts into the fiscal documents: the medicine data of a document item, the ABCFarma price
// of an incoming item whose margin changed, and the handler every document of a pharmacy runs after a
// successful validation. RegistrarServicosSaida installs them.

#include <memory>

namespace vexa {

class IProduto;
class TAutorizadorPBM;
class TItemNFEntradaBase;
class TNotaFiscal;
struct TMedicamentoItemNota;

// A medicine's health-ministry code and maximum consumer price; false for another kind of product.
bool MedicamentoDoItemNota(IProduto& produto, TMedicamentoItemNota& medicamento);
// The item's ABCFarma price from its cost and margin.
void RecalcularABCFarma(TItemNFEntradaBase& item);
// The authoriser of the document's order with the document's series and number stamped on it while the
// sale is not yet authorised by its partner; null for a document without an order or an order without
// a transaction.
std::unique_ptr<TAutorizadorPBM> AutorizadorDaNotaValidada(TNotaFiscal& nota);
// The after-validation handler: the above, kept nowhere.
void NotaValidadaFarmacia(TNotaFiscal& nota);

}  // namespace vexa
