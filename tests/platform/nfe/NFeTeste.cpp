#include "tests/platform/nfe/NFeTeste.h"

#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/support/CertificadosTeste.h"

#include <cmath>

namespace nfe::teste {

namespace {

constexpr double Emissao = 46369.5 + 1.0 / 24;  // 13.12.2026 13:00

TEmit Emitente() {
  TEmit e;
  e.CNPJCPF = "11222333000181";
  e.xNome = "RESTAURANTE BOM SABOR LTDA";
  e.xFant = "Bom Sabor";
  e.enderEmit = {"RUA DAS FLORES", "100", "",       "CENTRO",    3550308, "SAO PAULO", "SP",
                 1001000,          1058,  "BRASIL", "1133334444"};
  e.IE = "111222333444";
  e.CRT = TRegimeTributario::crtSimplesNacional;
  return e;
}

TItemNFe Item(int n, const std::string& cfop) {
  TItemNFe item;
  item.nItem = n;
  TProd& p = item.Prod;
  p.cProd = std::to_string(100 + n);
  p.cEAN = "SEM GTIN";
  p.xProd = "PRATO " + std::to_string(n);
  p.NCM = "21069090";
  p.CFOP = cfop;
  p.uCom = "UN";
  p.qCom = 2;
  p.vUnCom = 1.5;
  p.vProd = 3;
  p.cEANTrib = "SEM GTIN";
  p.uTrib = "UN";
  p.qTrib = 2;
  p.vUnTrib = 1.5;
  item.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
  item.Imposto.PIS.CST = TCSTPisCofins::pc49;
  item.Imposto.COFINS.CST = TCSTPisCofins::pc49;
  return item;
}

void Totalizar(TNFe& n) {
  double total = 0;
  for (const TItemNFe& item : n.det) total += item.Prod.vProd;
  n.total.ICMSTot.vProd = total;
  n.total.ICMSTot.vNF = total;
}

}  // namespace

void AtualizarChave(TNFe& n) {
  int32_t cNF = 10000000 + n.ide.nNF;
  std::string chave = GerarChave(n.ide.cUF, n.ide.dhEmi, n.emit.CNPJCPF, n.ide.mod == TModeloDF::moNFCe ? 65 : 55,
                                 n.ide.serie, n.ide.nNF, n.ide.tpEmis, cNF);
  n.Id = "NFe" + chave;
  n.ide.cNF = ExtrairCNF(chave);
  n.ide.cDV = ExtrairCDV(chave);
}

TNFe NFCe(int itens) {
  TNFe n;
  n.ide.cUF = 35;
  n.ide.natOp = "VENDA";
  n.ide.mod = TModeloDF::moNFCe;
  n.ide.serie = 1;
  n.ide.nNF = 123;
  n.ide.dhEmi = Emissao;
  n.ide.cMunFG = 3550308;
  n.ide.tpImp = 4;
  n.ide.indFinal = 1;
  n.ide.verProc = "MardoAPI-1.0";
  n.emit = Emitente();
  for (int i = 1; i <= itens; ++i) n.det.push_back(Item(i, "5102"));
  Totalizar(n);
  n.pag.detPag.push_back(TDetPag{});
  n.pag.detPag[0].tPag = "01";
  n.pag.detPag[0].vPag = n.total.ICMSTot.vNF + 1;
  n.pag.vTroco = 1;
  n.infAdic.infCpl = "Volte sempre";
  AtualizarChave(n);
  return n;
}

TNFe NFe(int itens) {
  TNFe n;
  n.ide.cUF = 35;
  n.ide.natOp = "VENDA DE MERCADORIA";
  n.ide.mod = TModeloDF::moNFe;
  n.ide.serie = 2;
  n.ide.nNF = 4567;
  n.ide.dhEmi = Emissao;
  n.ide.dhSaiEnt = Emissao;
  n.ide.idDest = TDestinoOperacao::doInterestadual;
  n.ide.cMunFG = 3550308;
  n.ide.indPres = TPresencaComprador::pcTeleatendimento;
  n.ide.indIntermed = 0;
  n.ide.verProc = "MardoAPI-1.0";
  n.emit = Emitente();
  n.dest.CNPJCPF = "99888777000114";
  n.dest.xNome = "EMPRESA CLIENTE S.A.";
  n.dest.EnderDest = {"AV ATLANTICA", "2000",   "SALA 5", "COPACABANA", 3304557,     "RIO DE JANEIRO",
                      "RJ",           22021001, 1058,     "BRASIL",     "2122223333"};
  n.dest.indIEDest = TIndIEDest::inContribuinte;
  n.dest.IE = "12345678";
  n.dest.email = "compras@cliente.com.br";
  for (int i = 1; i <= itens; ++i) n.det.push_back(Item(i, "6102"));
  Totalizar(n);
  n.transp.modFrete = 0;
  n.transp.transporta_CNPJCPF = "55666777000108";
  n.transp.transporta_xNome = "TRANSPORTES RAPIDOS";
  n.transp.vol.push_back({static_cast<int32_t>(itens), "CAIXA", "", "", 1.5, 1.75, {}});
  n.cobr.nFat = "4567";
  n.cobr.vOrig = n.total.ICMSTot.vNF;
  n.cobr.vLiq = n.total.ICMSTot.vNF;
  n.cobr.dup.push_back({"001", std::floor(Emissao) + 30, n.total.ICMSTot.vNF});
  n.pag.detPag.push_back(TDetPag{});
  n.pag.detPag[0].indPag = 1;
  n.pag.detPag[0].tPag = "15";
  n.pag.detPag[0].vPag = n.total.ICMSTot.vNF;
  n.infAdic.infCpl = "Pedido 77";
  n.compra.xPed = "77";
  AtualizarChave(n);
  return n;
}

std::string Assinado(const std::string& xml) {
  static const mardo::test::TAutoridadeTeste ca("nfe-teste");
  static const mardo::test::TCertificadoTeste c = ca.Cliente("EMPRESA:11222333000181");
  return SignXml(xml, c.CertPem, c.KeyPem);
}

}  // namespace nfe::teste
