/*
 * Checks an NF-e against business rules and returns each broken rule as one line of text. The key
 * is rebuilt from ide and emit and compared with the document's own. ICMSTot's totals are compared
 * with sums over the items, and vNF with the sum of its parts. An NFC-e gets two further checks.
 * Every check runs, and a failure does not stop the rest.
 */
#include "platform/nfe/RegrasNFe.h"

#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/NFeXml.h"

#include <cmath>

namespace nfe {

namespace {

// Amounts compared in cents, as the authority does.
bool Igual(double a, double b) {
  // 10.004 and 10.001 both round to 1000 cents, so they count as equal.
  return std::llround(a * 100) == std::llround(b * 100);
}

void Adicionar(std::string& texto, const std::string& regra) {
  if (!texto.empty()) texto += '\n';
  texto += regra;
}

std::string Valor(double v) {
  return FormatDecimal(v, 2);
}

}  // namespace

std::string ValidarRegrasNegocio(const TNFe& nfe) {
  std::string erros;
  const TIde& ide = nfe.ide;
  // Any model other than NFC-e is checked as model 55.
  int32_t modelo = ide.mod == TModeloDF::moNFCe ? 65 : 55;

  std::string chave = nfe.Chave();
  // A key of the wrong form is reported on its own; the rebuilt key and cDV are compared only for
  // a valid one.
  if (!ChaveValida(chave)) {
    Adicionar(erros, "Chave de acesso inválida: " + nfe.Id);
  } else {
    std::string esperada =
        GerarChave(ide.cUF, ide.dhEmi, nfe.emit.CNPJCPF, modelo, ide.serie, ide.nNF, ide.tpEmis, ide.cNF);
    if (esperada != chave) Adicionar(erros, "Chave de acesso difere dos dados da nota (esperada " + esperada + ")");
    if (ide.cDV != ExtrairCDV(chave)) Adicionar(erros, "Dígito verificador (cDV) difere do da chave de acesso");
  }

  const TICMSTot& t = nfe.total.ICMSTot;
  double vProd = 0, vDesc = 0, vFrete = 0, vSeg = 0, vOutro = 0;
  for (const TItemNFe& item : nfe.det) {
    // Only items with indTot 1 count towards vProd, while discounts, freight, insurance and other
    // charges add up over every item.
    if (item.Prod.indTot == 1) vProd += item.Prod.vProd;
    vDesc += item.Prod.vDesc;
    vFrete += item.Prod.vFrete;
    vSeg += item.Prod.vSeg;
    vOutro += item.Prod.vOutro;
  }
  struct Soma {
    const char* Campo;
    double Total;
    double Itens;
  };
  // Each total is compared on its own, so several mismatches give several lines.
  for (const Soma& s : {Soma{"vProd", t.vProd, vProd}, Soma{"vDesc", t.vDesc, vDesc}, Soma{"vFrete", t.vFrete, vFrete},
                        Soma{"vSeg", t.vSeg, vSeg}, Soma{"vOutro", t.vOutro, vOutro}})
    if (!Igual(s.Total, s.Itens))
      Adicionar(erros,
                std::string("Total ") + s.Campo + " " + Valor(s.Total) + " difere da soma dos itens " + Valor(s.Itens));

  // With vProd 100, vDesc 10 and vFrete 5, and the rest zero, vNF must be 95.
  double vNF =
      t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI + t.vIPIDevol;
  if (!Igual(t.vNF, vNF))
    Adicionar(erros, "Valor total da nota (vNF) " + Valor(t.vNF) + " difere da soma dos seus valores " + Valor(vNF));

  if (modelo == 65) {
    // Fails when the recipient has an IE or when indIEDest is anything other than non-contributor.
    if (!nfe.dest.IE.empty() || nfe.dest.indIEDest != TIndIEDest::inNaoContribuinte)
      Adicionar(erros, "NFC-e: destinatário deve ser não contribuinte (indIEDest 9) e sem inscrição estadual");
    if (ide.idDest != TDestinoOperacao::doInterna) Adicionar(erros, "NFC-e: somente operação interna (idDest 1)");
  }
  return erros;
}

}  // namespace nfe
