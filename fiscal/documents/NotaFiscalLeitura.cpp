// Reading an outgoing NF-e or NFC-e back from its XML: the component reads the text and the document takes
// it group by group, in the layout's order.

#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/participants/DFeParticipante.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

constexpr int32_t kSemTransporte = 9;

// The payment indicator of a 4.00 document lives in its payments: the first one that states it
// (0 cash, 1 term); none states cash.
uint8_t IndicadorPagamento(const nfe::TPag& pag) {
  for (const nfe::TDetPag& pagamento : pag.detPag)
    if (pagamento.indPag >= 0) return static_cast<uint8_t>(pagamento.indPag);
  return 0;
}

}  // namespace

void TNotaFiscal::CarregarXML(const std::string& xml) {
  if (zyl::Trim(xml).empty()) return;
  nfe::TComponenteNFe& componente = ComponenteNFe();
  componente.Limpar();
  const nfe::TNFe& nota = componente.CarregarXML(xml);
  CarregarIdentificacaoDoXML(nota);
  Xml_NFe = xml;
  Configuracoes().Impressao.TipoImpressao = nota.ide.tpImp;
  CarregarProtocoloDoXML(nota.protNFe);
  Configuracoes().Emitente().CarregarDoComponente(nota.emit);
  Destinatario().CarregarDoComponente(nota.dest);
  Itens().CarregarDoComponente(nota.det);
  CarregarTotaisDoXML(nota.total);
  Fatura().CarregarDoComponente(nota.cobr);
}

void TNotaFiscal::CarregarIdentificacaoDoXML(const nfe::TNFe& nota) {
  const nfe::TIde& ide = nota.ide;
  Versao = VersaoLayoutDoTexto(nota.versao);
  TipoEmissao = static_cast<uint8_t>(std::max(ide.tpEmis, 1) - 1);
  Ambiente = ide.tpAmb == 1 ? 0 : 1;
  const int32_t modelo = ide.mod == nfe::TModeloDF::moNFCe ? 65 : 55;
  if (modelo != Modelo) {
    Modelo = modelo;
    Configuracoes().SetModelo(modelo);
  }
  SerieNota = ide.serie;
  nNF = ide.nNF;
  Chave = nota.Chave();
  // The text stands for the nature the document was issued under, whichever nature this one holds.
  if (!natureza_) natureza_ = zyl::NewRecord<TNaturezaOperacao>();
  natureza_->DescricaoNF = ide.natOp;
  FormaPagto = IndicadorPagamento(nota.pag);
  tpNF = static_cast<uint8_t>(ide.tpNF);
  GetTransporte().modFrete = Modelo == 65 ? kSemTransporte : nota.transp.modFrete;
}

void TNotaFiscal::CarregarProtocoloDoXML(const nfe::TProtNFe& protocolo) {
  Protocolo.cStat = protocolo.cStat;
  Protocolo.xMotivo = protocolo.xMotivo;
  Protocolo.Protocolo = protocolo.nProt;
  Protocolo.DataHora = protocolo.dhRecbto;
  Protocolo.digVal = protocolo.digVal;
  Situacao = SituacaoDoStatus(protocolo.cStat, 1, Situacao);
}

void TNotaFiscal::CarregarTotaisDoXML(const nfe::TTotal& total) {
  const nfe::TICMSTot& t = total.ICMSTot;
  // Only what the XML says: nothing of the document's earlier totals is left over.
  Totais.Zerar();
  Totais.vBC = t.vBC;
  Totais.vICMS = t.vICMS;
  Totais.vBCST = t.vBCST;
  Totais.vST = t.vST;
  Totais.vProd = t.vProd;
  Totais.vFrete = t.vFrete;
  Totais.vSeg = t.vSeg;
  Totais.vDesc = t.vDesc;
  Totais.vII = t.vII;
  Totais.vIPI = t.vIPI;
  Totais.vIPIDevol = t.vIPIDevol;
  Totais.vPIS = t.vPIS;
  Totais.vCOFINS = t.vCOFINS;
  Totais.vOutro = t.vOutro;
  Totais.vNF = t.vNF;
  Totais.vFCPST = t.vFCPST;
  Totais.vFCP = t.vFCP;
  Totais.vTribFederal = t.vTotTrib;
}

}  // namespace vexa
