/*
 * Pharmacy hooks for fiscal documents. Most look up a product's medicine record through
 * MedicamentoDoProduto and return false when there is none. One loads the order's PBM authoriser,
 * returning null when there is no order or no transaction.
 */
#include "output/pharmacy/GanchosFarmacia.h"

#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "fiscal/items/ItemNota.h"
#include "foundation/util/Strings.h"
#include "output/pharmacy/AutorizadorPBM.h"
#include "output/pharmacy/Medicamento.h"

namespace vexa {

bool MedicamentoDoItemNota(IProduto& produto, TMedicamentoItemNota& medicamento) {
  TMedicamento* dados = MedicamentoDoProduto(&produto);
  // A product with no medicine record leaves medicamento untouched.
  if (!dados) return false;
  medicamento.CodMSaude = dados->CodMSaude;
  medicamento.PMC = dados->GetPrecoMaximoConsumidor();
  return true;
}

void RecalcularABCFarma(TItemNFEntradaBase& item) {
  TABCFarma abc;
  abc.Custo = item.AbcFarmaCusto;
  // The price comes from the cost and margin set in this order.
  abc.SetMargem(item.AbcFarmaMargem);
  item.AbcFarmaPreco = abc.Preco;
}

bool GravarMedicamentoDaEntrada(TProduto& produto, double precoAbcFarma, const std::string& codigoAnvisa) {
  TMedicamento* dados = MedicamentoDoProduto(&produto);
  if (!dados) return false;
  // Without an ABCFarma price the medicine keeps its price rather than go on sale for nothing.
  if (precoAbcFarma > 0) produto.SetPrecoVarejo(precoAbcFarma);
  if (!codigoAnvisa.empty()) dados->CodMSaude = codigoAnvisa;
  // Saved even when neither the price nor the code changed.
  dados->Save();
  return true;
}

std::unique_ptr<TAutorizadorPBM> AutorizadorDaNotaValidada(TNotaFiscal& nota) {
  if (nota.IdPedido <= 0) return nullptr;
  auto autorizador = zyl::NewRecord<TAutorizadorPBM>();
  // An order with no stored transaction gives null, before any item is loaded.
  if (!autorizador->CarregarTransacao(nota.IdPedido)) return nullptr;
  autorizador->CarregarItens(nota.IdPedido);
  autorizador->IdPedido = nota.IdPedido;
  // The series is padded to 4 digits and the number to 6, e.g. 12 becomes "000012".
  if (autorizador->EfeAutorizacao().empty()) {
    autorizador->SetSerieDocumento(zyl::ZeroPad(zyl::Variant(nota.Serie()), 4));
    autorizador->SetNumeroDocumento(zyl::ZeroPad(zyl::Variant(nota.nNF), 6));
  }
  return autorizador;
}

void NotaValidadaFarmacia(TNotaFiscal& nota) {
  // The authoriser is built, stamped and then dropped.
  AutorizadorDaNotaValidada(nota);
}

}  // namespace vexa
