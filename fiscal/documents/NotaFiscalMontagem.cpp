// Building the electronic document of an NF-e or NFC-e: the document's data copied into the component's
// model group by group, in the layout's order.

#include "fiscal/documents/NotaFiscal.h"

#include "fiscal/documents/DFeNumeroSequencial.h"
#include "fiscal/items/CClassTrib.h"
#include "fiscal/participants/NFEndereco.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vexa {

namespace {

constexpr uint8_t kSituacaoPendente = 0;
constexpr uint8_t kSituacaoRejeitada = 3;
constexpr int32_t kModeloNFe = 55;
constexpr int32_t kModeloNFCe = 65;
constexpr uint8_t kDestinoExterior = 2;

// States whose authority asks for the software's technical responsible.
constexpr std::array<std::string_view, 6> kUFsResponsavelTecnico{"AM", "MS", "PE", "PR", "SC", "TO"};

zyl::TLogger& LoggerDFe() {
  return *zyl::TLogManager::GetLogger("DFeLogger");
}

void MontarEndereco(const TNFEndereco& endereco, nfe::TEndereco& e) {
  MontarEnderecoDFe(endereco, e);
  const TTerritorio pais = endereco.Pais();
  e.cPais = pais.Codigo;
  e.xPais = zyl::Trim(zyl::RemoveAccents(pais.Nome));
}

// The key's numeric code and check digit: the digits 36..43 and 44 of a 44-digit key.
void CodigosDaChave(const std::string& chave, int32_t& cNF, int32_t& cDV) {
  if (chave.size() != 44 || zyl::OnlyDigits(chave) != chave) return;
  cNF = std::stoi(chave.substr(35, 8));
  cDV = chave[43] - '0';
}

// A free text as the layout takes it: no line breaks (each becomes ";", as the auxiliary document reads
// them back) and no blanks at the ends.
std::string TextoLivreXML(const std::string& texto) {
  std::string linha;
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r' || texto[i] == '\n') {
      if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      linha += ';';
    } else {
      linha += texto[i];
    }
  }
  return zyl::Trim(linha);
}

// Sums kept in four decimals, exact whatever the number of items.
void Somar(zyl::Currency& soma, double parcela) {
  soma += zyl::Currency::FromDouble(parcela);
}

}  // namespace

nfe::TInfRespTec TNotaFiscal::ResponsavelTecnico() {
  nfe::TInfRespTec r;
  r.CNPJ = zyl::OnlyDigits(zyl::ReadSettingText("Fiscal", "RespTecCNPJ", ""));
  r.xContato = zyl::Trim(zyl::ReadSettingText("Fiscal", "RespTecContato", ""));
  r.email = zyl::Trim(zyl::ReadSettingText("Fiscal", "RespTecEmail", ""));
  r.fone = zyl::OnlyDigits(zyl::ReadSettingText("Fiscal", "RespTecFone", ""));
  return r;
}

void TNotaFiscal::Montar() {
  LoggerDFe().Info("Montando nota...");
  AtualizarEmitente();
  Itens().AtualizarDadosProdutos();
  Itens().CalcularTributos();
  Configuracoes().SetModelo(Modelo);
  Preparar();
}

void TNotaFiscal::Preparar() {
  zyl::TLogger& log = LoggerDFe();
  log.Info("Preparando " + ToString());
  if (nNF == 0) nNF = TDFeNumeroSequencial::Proximo(IdEmitente, Ambiente, Serie(), Modelo);
  if (IdNota == 0) IdNota = static_cast<int32_t>(zyl::GenIdPositive("TNFeNota_Gen"));
  // The key carries the emission month and type, which may have changed since it was saved (a normal NFC-e
  // is issued when sent): until the authority has it, it follows the document's data.
  const bool semResposta = Situacao == kSituacaoPendente || Situacao == kSituacaoRejeitada;
  if (Chave.empty() || semResposta) Chave = GerarChave();

  nfe::TComponenteNFe& componente = ComponenteNFe();
  componente.Limpar();
  // A document the authority answered keeps the XML it answered; rebuilding could change a signed byte.
  if (!semResposta && !zyl::Trim(Xml_NFe).empty()) {
    componente.CarregarXML(Xml_NFe);
  } else {
    componente.Adicionar();
    MontarIdentificacao();
    MontarEmitente();
    MontarDestinatario();
    MontarEnderecos();
    MontarItens();
    MontarTotalizadores();
    nfe::TNFe& nota = NFe();
    GetPagamentos().MontarPagamentos(nota.pag);
    Fatura().MontarCobranca(nota.cobr);
    GetAutorizadosXML().MontarAutXML(nota.autXML);
    MontarReferencias();
    MontarTransporte();
    std::string texto;
    MontarInfComplementares(texto);
    MontarCompra();
    MontarResponsavelTecnico();
    nota.agropecuario = GetAgropecuario();
    componente.GerarXML();
  }
  Configuracoes().Impressao.CasasDecimaisQuantidade = std::max(2, Itens().MaiorDecimais());
  log.Info("");
}

void TNotaFiscal::MontarIdentificacao() {
  nfe::TNFe& nota = NFe();
  nfe::TIde& ide = nota.ide;
  TDFeConfiguracoes& configuracoes = Configuracoes();
  MontarIdentificacaoComum(ide);
  ide.tpNF = TipoNF();
  ide.mod = Modelo == kModeloNFCe ? nfe::TModeloDF::moNFCe : nfe::TModeloDF::moNFe;
  ide.serie = Serie();
  ide.natOp = NaturezaOperacao();
  ide.finNFe = FinalidadeNFe(Finalidade);
  CodigosDaChave(Chave, ide.cNF, ide.cDV);
  ide.procEmi = 0;
  ide.tpImp = configuracoes.Impressao.TipoImpressao;
  ide.indFinal = Destinatario().Atividade == 0 || Destinatario().Atividade == 1 ? 1 : 0;
  ide.indPres = static_cast<nfe::TPresencaComprador>(IndPres);
  ide.idDest = static_cast<nfe::TDestinoOperacao>(DestOperacao);
  // Delivery expected in ten days unless the recipient fetches the goods or nothing travels (modFrete
  // codes 1, 4 and 9).
  ide.dPrevEntrega = 0;
  if (Modelo == kModeloNFe && zyl::Parametro(zyl::TParametroEnum::DFeGeraTagsIBSCBS)->AsBoolean()) {
    const int32_t modalidade = GetTransporte().modFrete;
    if (modalidade != 1 && modalidade != 4 && modalidade != 9) ide.dPrevEntrega = zyl::Today().Value() + 10;
  }
  // Sales away from the counter say whether an intermediary took part: here never.
  ide.indIntermed = IndPres == 2 || IndPres == 3 || IndPres == 4 || IndPres == 6 ? 0 : -1;
  ide.dhSaiEnt = Modelo == kModeloNFe ? DataSaida : 0;

  nota.versao = configuracoes.VersaoLayout;
  nota.Id = "NFe" + Chave;
  nota.protNFe = ProtocoloAutorizacao(ide.tpAmb);
}

nfe::TProtNFe TNotaFiscal::ProtocoloAutorizacao(int32_t tpAmb) const {
  nfe::TProtNFe protocolo;
  if (Protocolo.Protocolo.empty()) return protocolo;
  protocolo.tpAmb = tpAmb;
  protocolo.chNFe = Chave;
  protocolo.cStat = Protocolo.cStat;
  protocolo.xMotivo = Protocolo.xMotivo;
  protocolo.dhRecbto = Protocolo.DataHora;
  protocolo.nProt = Protocolo.Protocolo;
  protocolo.digVal = Protocolo.digVal;
  return protocolo;
}

void TNotaFiscal::MontarEmitente() {
  nfe::TEmit& emit = NFe().emit;
  const TDFeEmitente& emitente = Configuracoes().Emitente();
  // The participants keep only letters and digits: an alphanumeric CNPJ keeps its letters.
  emit.CNPJCPF = emitente.CnpjCpf();
  emit.IE = emitente.IE();
  emit.xNome = TextoDFe(emitente.RazaoSocial);
  emit.xFant = TextoDFe(emitente.Nome());
  emit.CRT = emitente.CRT;
  emit.IM = emitente.IM;
  MontarEndereco(emitente.Endereco(), emit.enderEmit);
  if (!emit.IM.empty()) {
    emit.IEST.clear();
    emit.CNAE = emitente.CNAE;
  }
}

void TNotaFiscal::MontarDestinatario() {
  nfe::TDest& dest = NFe().dest;
  const TDFeDestinatario& destinatario = Destinatario();
  IdentificarDestinatario(destinatario, dest);
  if (!destinatario.CnpjCpf().empty()) {
    dest.idEstrangeiro = destinatario.IdEstrangeiro;
    dest.xNome = TextoDFe(destinatario.Nome());
  }
  MontarEndereco(destinatario.Endereco(), dest.EnderDest);
  if (dest.EnderDest.fone.size() < 4) dest.EnderDest.fone.clear();
  if (DestOperacao == kDestinoExterior) {
    dest.CNPJCPF.clear();
    dest.IE.clear();
    dest.indIEDest = nfe::TIndIEDest::inNaoContribuinte;
    dest.idEstrangeiro = destinatario.IdEstrangeiro;
    dest.ISUF.clear();
  }
}

void TNotaFiscal::MontarItens() {
  LoggerDFe().Info("Montando Itens");
  std::vector<nfe::TItemNFe>& det = NFe().det;
  det.clear();
  for (size_t i = 0; i < Itens().GetCount(); ++i) Itens().GetItem(i).MontarDet(det.emplace_back());
}

void TNotaFiscal::MontarTotalizadores() {
  LoggerDFe().Info("Montando Totalizadores");
  nfe::TNFe& nota = NFe();
  nota.total = {};
  nfe::TICMSTot& t = nota.total.ICMSTot;
  nfe::TIBSCBSTot& r = nota.total.IBSCBSTot;

  zyl::Currency vBCIBSCBS, vIBSUF, vIBSMun, vIBS, vCBS, vIBSMono, vCBSMono, vIBSMonoReten, vCBSMonoReten, vIBSMonoRet,
      vCBSMonoRet;
  zyl::Currency vProd, vFrete, vSeg, vDesc, vOutro, vTotTrib, vBC, vICMS, vBCST, vST, vFCP, vFCPST, qBCMono, vICMSMono,
      qBCMonoReten, vICMSMonoReten, qBCMonoRet, vICMSMonoRet, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vFCPUFDest,
      vICMSUFDest, vICMSUFRemet;
  for (size_t i = 0; i < nota.det.size(); ++i) {
    const nfe::TItemNFe& item = nota.det[i];
    const nfe::TImposto& imposto = item.Imposto;
    const nfe::TIBSCBS& ibscbs = imposto.IBSCBS;
    const int32_t grupo = GrupoIBSCBSDoCST(ibscbs.CST, Modelo);
    if (grupo == 1) {
      const nfe::TGrupoIBSCBS& g = ibscbs.gIBSCBS;
      Somar(vBCIBSCBS, g.vBC);
      Somar(vIBSUF, g.gIBSUF.vIBSUF);
      Somar(vIBSMun, g.gIBSMun.vIBSMun);
      Somar(vIBS, g.gIBSUF.vIBSUF);
      Somar(vIBS, g.gIBSMun.vIBSMun);
      Somar(vCBS, g.gCBS.vCBS);
    } else if (grupo == 2) {
      const nfe::TIBSCBSMono& m = ibscbs.gIBSCBSMono;
      Somar(vIBSMono, m.gMonoPadrao.vIBSMono);
      Somar(vCBSMono, m.gMonoPadrao.vCBSMono);
      Somar(vIBSMonoReten, m.gMonoReten.vIBSMonoReten);
      Somar(vCBSMonoReten, m.gMonoReten.vCBSMonoReten);
      Somar(vIBSMonoRet, m.gMonoRet.vIBSMonoRet);
      Somar(vCBSMonoRet, m.gMonoRet.vCBSMonoRet);
    }

    const nfe::TProd& prod = item.Prod;
    Somar(vProd, prod.vProd);
    Somar(vFrete, prod.vFrete);
    Somar(vSeg, prod.vSeg);
    Somar(vDesc, prod.vDesc);
    Somar(vOutro, prod.vOutro);
    Somar(vTotTrib, imposto.vTotTrib);
    const nfe::TICMS& icms = imposto.ICMS;
    Somar(vBC, icms.vBC);
    Somar(vICMS, icms.vICMS);
    Somar(vBCST, icms.vBCST);
    Somar(vST, icms.vICMSST);
    Somar(vFCP, icms.vFCP);
    Somar(vFCPST, icms.vFCPST);
    Somar(qBCMono, icms.qBCMono);
    Somar(vICMSMono, icms.vICMSMono);
    Somar(qBCMonoReten, icms.qBCMonoReten);
    Somar(vICMSMonoReten, icms.vICMSMonoReten);
    Somar(qBCMonoRet, icms.qBCMonoRet);
    Somar(vICMSMonoRet, icms.vICMSMonoRet);
    // The model has no import-duty group: the item keeps the amount.
    if (i < Itens().GetCount()) Somar(vII, Itens().GetItem(i).vII);
    Somar(vIPI, imposto.IPI.vIPI);
    Somar(vIPIDevol, item.vIPIDevol);
    Somar(vPIS, imposto.PIS.vPIS);
    Somar(vCOFINS, imposto.COFINS.vCOFINS);
    Somar(vFCPUFDest, imposto.ICMSUFDest.vFCPUFDest);
    Somar(vICMSUFDest, imposto.ICMSUFDest.vICMSUFDest);
    Somar(vICMSUFRemet, imposto.ICMSUFDest.vICMSUFRemet);
  }
  r.vBCIBSCBS = vBCIBSCBS.ToDouble();
  r.vIBSUF = vIBSUF.ToDouble();
  r.vIBSMun = vIBSMun.ToDouble();
  r.vIBS = vIBS.ToDouble();
  r.vCBS = vCBS.ToDouble();
  r.vIBSMono = vIBSMono.ToDouble();
  r.vCBSMono = vCBSMono.ToDouble();
  r.vIBSMonoReten = vIBSMonoReten.ToDouble();
  r.vCBSMonoReten = vCBSMonoReten.ToDouble();
  r.vIBSMonoRet = vIBSMonoRet.ToDouble();
  r.vCBSMonoRet = vCBSMonoRet.ToDouble();

  t.vFrete = vFrete.ToDouble();
  t.vSeg = vSeg.ToDouble();
  t.vDesc = vDesc.ToDouble();
  t.vOutro = vOutro.ToDouble();
  t.vTotTrib = vTotTrib.ToDouble();
  t.vBC = vBC.ToDouble();
  t.vICMS = vICMS.ToDouble();
  t.vBCST = vBCST.ToDouble();
  t.vST = vST.ToDouble();
  t.vFCP = vFCP.ToDouble();
  t.vFCPST = vFCPST.ToDouble();
  t.qBCMono = qBCMono.ToDouble();
  t.vICMSMono = vICMSMono.ToDouble();
  t.qBCMonoReten = qBCMonoReten.ToDouble();
  t.vICMSMonoReten = vICMSMonoReten.ToDouble();
  t.qBCMonoRet = qBCMonoRet.ToDouble();
  t.vICMSMonoRet = vICMSMonoRet.ToDouble();
  t.vII = vII.ToDouble();
  t.vIPI = vIPI.ToDouble();
  t.vIPIDevol = vIPIDevol.ToDouble();
  t.vPIS = vPIS.ToDouble();
  t.vCOFINS = vCOFINS.ToDouble();
  t.vFCPUFDest = vFCPUFDest.ToDouble();
  t.vICMSUFDest = vICMSUFDest.ToDouble();
  t.vICMSUFRemet = vICMSUFRemet.ToDouble();
  t.vProd = zyl::RoundABNT(vProd.ToDouble(), 2);
  // The layout's total: the withheld taxes are not part of it.
  const zyl::Currency total =
      zyl::Currency::FromDouble(t.vProd) + vST + vFCPST + vFrete + vSeg + vOutro + vII + vIPI + vIPIDevol - vDesc;
  t.vNF = zyl::RoundABNT(total.ToDouble(), 2);
}

void TNotaFiscal::MontarEnderecos() {
  nfe::TNFe& nota = NFe();
  nota.retirada = {};
  nota.entrega = {};
  TDFeEnderecos& enderecos = GetEnderecos();
  if (enderecos.Retirada().Informado) enderecos.Retirada().MontarRetirada(nota.retirada);
  if (enderecos.Entrega().Informado) enderecos.Entrega().MontarEntrega(nota.entrega);
}

void TNotaFiscal::MontarReferencias() {
  std::vector<nfe::TNFRef>& referencias = NFe().ide.NFref;
  referencias.clear();
  if (!RefNF_ChaveAcesso.empty() && (Finalidade == 2 || Finalidade == 3))
    referencias.emplace_back().refNFe = RefNF_ChaveAcesso;
  std::vector<nfe::TNFRef> documentos;
  DocumentosReferenciados().MontarReferencias(documentos);
  referencias.insert(referencias.end(), documentos.begin(), documentos.end());
  if (!ReferenteCupom) return;
  const TDFeListaPedido& pedidos = GetPedidos();
  for (size_t i = 0; i < pedidos.GetCount(); ++i) {
    nfe::TNFRef& cupom = referencias.emplace_back();
    cupom.refECF_mod = "2D";
    cupom.refECF_nECF = "001";
    cupom.refECF_nCOO = std::to_string(pedidos.GetItem(i).COO);
  }
}

void TNotaFiscal::MontarTransporte() {
  nfe::TTransp& transp = NFe().transp;
  const TDFeTransporte& transporte = GetTransporte();
  transporte.MontarTransporte(transp);
  const int32_t modalidade = transp.modFrete;
  // The carrier only where someone's account pays the freight, or the goods go to the buyer's door.
  if (!(modalidade == 0 || modalidade == 1 || modalidade == 2 || IndPres == 4)) {
    transp.transporta_CNPJCPF.clear();
    transp.transporta_xNome.clear();
    transp.transporta_IE.clear();
    transp.transporta_xEnder.clear();
    transp.transporta_xMun.clear();
    transp.transporta_UF.clear();
  }
  transporte.MontarVolumes(transp);
}

void TNotaFiscal::MontarCompra() {
  nfe::TCompra& compra = NFe().compra;
  compra = {};
  const TDFeInfoCompra& info = InfoCompra();
  if (info.NotaEmpenho == 0 && info.PedidoCompra == 0 && info.Contrato == 0) return;
  compra.xNEmp = std::to_string(info.NotaEmpenho);
  compra.xPed = std::to_string(info.PedidoCompra);
  compra.xCont = std::to_string(info.Contrato);
}

void TNotaFiscal::MontarInfComplementares(std::string& texto) {
  LoggerDFe().Info("Montando Informações complementares");
  std::vector<std::string> linhas;
  if (!InfAdicionaisComp.empty()) linhas.push_back(InfAdicionaisComp);
  const std::string mensagem = natureza_ ? natureza_->Mensagem : std::string();
  if (!mensagem.empty() && (linhas.empty() || linhas[0].find(mensagem) == std::string::npos))
    linhas.push_back(mensagem);
  if (ReferenteCupom) {
    linhas.push_back("REFERENTE CUPOM FISCAL: ");
    const TDFeListaPedido& pedidos = GetPedidos();
    for (size_t i = 0; i < pedidos.GetCount(); ++i)
      linhas.push_back(std::to_string(pedidos.GetItem(i).COO) + (i + 1 < pedidos.GetCount() ? ", " : ""));
  }
  const std::string& textoFixo = Configuracoes().Impressao.TextoProcon;
  if (!textoFixo.empty()) linhas.push_back(textoFixo);
  const TDFeTotais& t = Totais;
  if (t.vICMSUFDest != 0 || t.vFCPUFDest != 0 || t.vICMSUFRemet != 0)
    linhas.push_back("Valores total do ICMS Interestadual: DIFAL da UF destino R$" +
                     zyl::FormatNumberGrouped(2, t.vICMSUFDest) + " + FCP R$" +
                     zyl::FormatNumberGrouped(2, t.vFCPUFDest) + "; DIFAL da UF origem R$" +
                     zyl::FormatNumberGrouped(2, t.vICMSUFRemet));
  if (!(natureza_ && natureza_->ZerarValorAproximadoTributos))
    linhas.push_back(" Valor aproximado dos tributos Federal: " + zyl::FormatNumberGrouped(2, t.vTribFederal) +
                     " Estadual: " + zyl::FormatNumberGrouped(2, t.vTribEstadual) +
                     " Municipal: " + zyl::FormatNumberGrouped(2, t.vTribMunicipal));
  texto.clear();
  for (size_t i = 0; i < linhas.size(); ++i) texto += (i ? "\r\n" : "") + linhas[i];

  nfe::TInfAdic& infAdic = NFe().infAdic;
  infAdic = {};
  infAdic.infAdFisco = TextoLivreXML(InfAdFisco);
  infAdic.infCpl = TextoLivreXML(texto);
  InfAdicionais = texto;
  TDFeInfoAdicionais& info = InfoAdicionais();
  info.InfComplementar = texto;
  info.MontarObsCont(infAdic);
  info.MontarObsFisco(infAdic);
  info.MontarProcRef(infAdic);
}

void TNotaFiscal::MontarResponsavelTecnico() {
  nfe::TNFe& nota = NFe();
  nota.infRespTec = {};
  const std::string uf = Configuracoes().Emitente().Endereco().GetUF();
  if (std::find(kUFsResponsavelTecnico.begin(), kUFsResponsavelTecnico.end(), uf) == kUFsResponsavelTecnico.end())
    return;
  nota.infRespTec = ResponsavelTecnico();
}

void TNotaFiscal::MontarCabecalho(zyl::TQueryBuilder& b) {
  const nfe::TNFe& nota = NFe();
  const nfe::TICMSTot& t = nota.total.ICMSTot;
  // A save before any preparation has no identification yet: the stored one stands.
  if (!nota.ide.verProc.empty()) {
    b.SetValue("VerProc", nota.ide.verProc);
    b.SetValue("cMunFG", nota.ide.cMunFG);
  }
  b.SetValue("TT_vBC", t.vBC);
  b.SetValue("TT_vICMS", t.vICMS);
  b.SetValue("TT_vBcSt", t.vBCST);
  b.SetValue("TT_vSt", t.vST);
  b.SetValue("TT_vProd", t.vProd);
  b.SetValue("TT_vFrete", t.vFrete);
  b.SetValue("TT_vSeg", t.vSeg);
  b.SetValue("TT_vDesc", t.vDesc);
  b.SetValue("TT_vII", t.vII);
  b.SetValue("TT_vIPI", t.vIPI);
  b.SetValue("TT_vIPIDevol", t.vIPIDevol);
  b.SetValue("TT_vPIS", t.vPIS);
  b.SetValue("TT_vCOFINS", t.vCOFINS);
  b.SetValue("TT_vOUTRO", t.vOutro);
  b.SetValue("TT_vNF", t.vNF);
  b.SetValue("TT_vTotTrib", t.vTotTrib);
  b.SetValue("TT_vFCPST", t.vFCPST);
  b.SetValue("TT_vFCP", t.vFCP);
}

}  // namespace vexa
