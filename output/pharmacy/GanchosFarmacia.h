#pragma once

// What the pharmacy puts into the fiscal documents: the medicine data of a document item, the ABCFarma price
// of an incoming item whose margin changed, what a saved incoming item gives its medicine, and the handler
// every document of a pharmacy runs after a successful validation. RegistrarServicosSaida installs them.

#include <memory>
#include <string>

namespace vexa {

class IProduto;
class TAutorizadorPBM;
class TItemNFEntradaBase;
class TNotaFiscal;
class TProduto;
struct TMedicamentoItemNota;

// A medicine's health-ministry code and maximum consumer price; false for another kind of product.
bool MedicamentoDoItemNota(IProduto& produto, TMedicamentoItemNota& medicamento);
// The item's ABCFarma price from its cost and margin.
void RecalcularABCFarma(TItemNFEntradaBase& item);
// A saved incoming item's ABCFarma price as the medicine's retail price (0 leaves the price) and its ANVISA
// code (empty leaves the code) into the medicine record, written for the product's whole family; false for
// another kind of product.
bool GravarMedicamentoDaEntrada(TProduto& produto, double precoAbcFarma, const std::string& codigoAnvisa);
// The authoriser of the document's order with the document's series and number stamped on it while the
// sale is not yet authorised by its partner; null for a document without an order or an order without
// a transaction.
std::unique_ptr<TAutorizadorPBM> AutorizadorDaNotaValidada(TNotaFiscal& nota);
// The after-validation handler: the above, kept nowhere.
void NotaValidadaFarmacia(TNotaFiscal& nota);

}  // namespace vexa
