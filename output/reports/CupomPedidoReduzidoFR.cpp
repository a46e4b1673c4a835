/*
 * Builds two receipt layouts as band reports from an NF-e document: the reduced order receipt and
 * the DANFCe, whose form overrides the band list. TPaiCupomPedidoReduzido holds the document and
 * printing configuration, links a form through Vincular, and on each Imprimir asks the form to
 * rebuild its report before sending it out. Some visibility and text decisions are fixed while
 * bands are built. Others run at print time: the sub-detail onRecord callbacks set IndiceItem and
 * IndicePagamento and add to Pago, and the bands' beforePrint and printIf read them. The report's
 * beforePrint resets that state so each rendering starts from zero.
 */
#include "output/reports/CupomPedidoReduzidoFR.h"

#include "catalog/taxes/CodigosOperacao.h"
#include "fiscal/satellites/DFePagamento.h"
#include "foundation/data/Parametros.h"
#include "foundation/log/Log.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/Strings.h"
#include "platform/report/PdfPrinter.h"
#include "platform/report/QrCode.h"

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// Masks for FormatarValor: plain amounts, and amounts with the currency sign.
const char* const kValor = "#,###,##0.00";
const char* const kReais = "R$ #,##0.00";
const rel::Font kNormal{7, false, false};
const rel::Font kNegrito{7, true, false};
const rel::Font kGrande = FontePixels(16, true);
constexpr double kW = kLarguraCupom;

// The value is a TDateTime serial, shown as day/month/year with seconds in the display format
// settings.
std::string DataHora(double valor) {
  return zyl::FormatDateTime("dd/mm/yyyy hh:nn:ss", zyl::TDateTime(valor), zyl::DisplayFormatSettings());
}

// An empty configured mask is built from the decimal places. For example, 3 places gives ",0.000",
// and a negative count gives ",0.".
std::string Mascara(const std::string& mascara, int casas) {
  return mascara.empty() ? ",0." + std::string(static_cast<std::size_t>(std::max(casas, 0)), '0') : mascara;
}

// Looks up the payment code in the DF-e payment list; a code that is not listed prints as itself.
std::string DescricaoPagamento(const std::string& tPag) {
  for (const auto& forma : FormasPagamentoDFe) {
    if (forma.Codigo == tPag) return std::string(forma.Descricao);
  }
  return tPag;
}

// A band of one line: the label on the left and the value flush right.
rel::Band Par(const char* nome, const std::string& rotulo, const std::string& valor, rel::Font fonte = kNormal) {
  rel::Band banda;
  banda.name = nome;
  banda.height = AlturaLinha(fonte);
  banda.Label("lRotulo", 0, 0, kW * 0.6, banda.height, rotulo, fonte);
  banda.Label("lValor", kW * 0.4, 0, kW * 0.6, banda.height, valor, fonte, rel::Align::Right);
  return banda;
}

// A band of one memo across the page.
rel::Band Texto(const char* nome, const char* memo, const std::string& texto, rel::Font fonte,
                rel::Align alinhamento = rel::Align::Center) {
  rel::Band banda;
  banda.name = nome;
  banda.Memo(memo, 0, 0, kW, AlturaLinha(fonte), texto, fonte, alinhamento);
  return banda;
}

// A foreign ID or a CPF/CNPJ counts only when non-blank after trimming.
bool Identificado(const nfe::TDest& d) {
  return !zyl::Trim(d.idEstrangeiro).empty() || !zyl::Trim(d.CNPJCPF).empty();
}

bool TemProtocolo(const nfe::TNFe& nfe) {
  return !zyl::Trim(nfe.protNFe.nProt).empty();
}

}  // namespace

// Environment code 2 selects the homologation texts, and any emission type other than 1 selects
// the contingency texts. Both together give the combined message.
std::string MensagemFiscal(const nfe::TNFe& nfe) {
  const bool homologacao = nfe.ide.tpAmb == 2;
  const bool contingencia = nfe.ide.tpEmis != 1;
  if (homologacao && contingencia) return "EMITIDA EM CONTINGÊNCIA - AMB. HOMOLOG. SEM VALOR FISCAL";
  if (homologacao) return "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
  if (contingencia) return "EMITIDA EM CONTINGÊNCIA";
  return "ÁREA DE MENSAGEM FISCAL";
}

// Splits the key into groups of four separated by spaces. "123456789" becomes "1234 5678 9"; the
// last group is shorter when the length is not a multiple of four.
std::string ChaveEmGrupos(const std::string& chave) {
  std::string texto;
  for (std::size_t n = 0; n < chave.size(); n += 4) {
    if (n) texto += ' ';
    texto += chave.substr(n, 4);
  }
  return texto;
}

// Street, number, complement, district and city are trimmed, blanks are skipped, and the rest are
// joined by single spaces.
std::string EnderecoConsumidor(const nfe::TDest& destinatario) {
  const auto& e = destinatario.EnderDest;
  std::string texto;
  for (const std::string* parte : {&e.xLgr, &e.nro, &e.xCpl, &e.xBairro, &e.xMun}) {
    const std::string limpo = zyl::Trim(*parte);
    if (limpo.empty()) continue;
    if (!texto.empty()) texto += ' ';
    texto += limpo;
  }
  return texto;
}

// ---- the reduced receipt ----------------------------------------------------------------------------

TPaiCupomPedidoReduzidoFR::TPaiCupomPedidoReduzidoFR(TPaiCupomPedidoReduzido& dono) : Dono(dono) {}

// Every band builder and print-time callback goes through this, so a form used before Vincular
// raises ReportError.
const nfe::TNFe& TPaiCupomPedidoReduzidoFR::Documento() const {
  if (!NFe) throw rel::ReportError("Cupom sem documento fiscal");
  return *NFe;
}

// A fresh Report on each call keeps bands from piling up across prints.
void TPaiCupomPedidoReduzidoFR::Montar() {
  Relatorio = rel::Report();
  ConfigurarPagina(Relatorio);
  // Without this reset, a second rendering would add its payments to the previous Pago and start
  // its indices from the last record.
  Relatorio.beforePrint = [this] {
    Pago = 0;
    IndiceItem = 0;
    IndicePagamento = 0;
  };
  AdicionarBandas();
}

// Bands print in the order they are added. The confession here gets no extra lines, while the
// DANFCe passes 2.
void TPaiCupomPedidoReduzidoFR::AdicionarBandas() {
  Relatorio.AddBand(BandaCabecalho(Documento().emit));
  Relatorio.AddBand(BandaCOO());
  Relatorio.AddBand(BandaLegenda());
  Relatorio.AddSubDetail(SubItens());
  Relatorio.AddSubDetail(SubPagamentos());
  Relatorio.AddBand(BandaLei12741());
  Relatorio.AddBand(BandaPosto());
  Relatorio.AddBand(BandaObservacao());
  Relatorio.AddBand(BandaConfissao(0));
  Relatorio.AddBand(BandaAssinatura());
  Relatorio.AddBand(BandaLimiteDisponivel());
  Relatorio.AddBand(BandaCancelado());
  Relatorio.AddBand(BandaFabricante());
}

// Both memos flow, so a hidden one takes no space. The band's printIf uses the visibility captured
// now and skips the band when both memos are hidden.
rel::Band TPaiCupomPedidoReduzidoFR::BandaCOO() {
  rel::Band banda;
  banda.name = "rlbCabecalhoCOO";
  const auto& v = DadosVenda;
  rel::Element& tipo = banda.Memo("lTipoVenda", 0, 0, kW, AlturaLinha(kNegrito),
                                  zyl::RemoveAccentsUpper(NomeTipoOperacao(v.TipoVenda)), kNegrito, rel::Align::Center);
  tipo.flow = true;
  // A sale type of 0 hides the type line.
  tipo.visible = v.TipoVenda != 0;

  rel::Element& linha = banda.Memo("lCOO", 0, 0, kW, AlturaLinha(kNegrito),
                                   LinhaCOO(Documento().ide.dhEmi, v.COO, v.Pedido, v.Caixa), kNegrito,
                                   rel::Align::Center);
  linha.flow = true;
  linha.visible = v.COO > 0 || v.Pedido != 0;
  banda.printIf = [tipo = tipo.visible, coo = linha.visible] { return tipo || coo; };
  return banda;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaLegenda() {
  rel::Band banda = Par("rlbLegenda", "Item Código Descrição", "Valor Total", kNegrito);
  // The rule sits 0.3 below the text, and the height grows by 0.6 so the rule falls inside the
  // band.
  banda.Line(0, banda.height + 0.3, kW);
  banda.height += 0.6;
  return banda;
}

// Builds "<code> <description> <quantity> <unit> X <unit price> ", with a trailing space. The code
// is the EAN or the internal code, depending on ImprimeEAN.
std::string TPaiCupomPedidoReduzidoFR::LinhaItem(const nfe::TItemNFe& item) const {
  const auto& p = item.Prod;
  const auto& casas = Dono.CasasDecimais;
  return zyl::Trim(Dono.Configuracao.ImprimeEAN ? p.cEAN : p.cProd) + " " + p.xProd + " " +
         FormatarValor(Mascara(casas.MaskqCom, casas.qCom), p.qCom) + " " + zyl::Trim(p.uCom) + " X " +
         FormatarValor(Mascara(casas.MaskvUnCom, casas.vUnCom), p.vUnCom) + " ";
}

rel::SubDetail TPaiCupomPedidoReduzidoFR::SubItens() {
  rel::SubDetail sub;
  sub.name = "rlsbDetItem";
  // One record per document item. onRecord runs before the detail bands and sets the index that
  // their beforePrint reads.
  sub.records = static_cast<int>(Documento().det.size());
  sub.onRecord = [this](int registro) { IndiceItem = registro; };
  // Unless one-line printing is configured, the band and its memo grow to wrap a long item line.
  const bool cresce = !Dono.Configuracao.ImprimeEmUmaLinha;
  const bool descAcresc = Dono.Configuracao.ImprimeDescAcrescItem;

  rel::Band item;
  item.name = "rlbDetItem";
  item.height = AlturaLinha(kNegrito);
  item.grows = cresce;
  item.Label("lSequencia", 0, 0, 6, item.height, {}, kNegrito);
  item.Memo("mLinhaItem", 6, 0, 50, item.height, {}, kNegrito).grows = cresce;
  item.Label("lTotalItem", 56, 0, kW - 56, item.height, {}, kNormal, rel::Align::Right);
  item.beforePrint = [this](rel::Band& banda) {
    const auto& det = Documento().det[static_cast<std::size_t>(IndiceItem)];
    banda["lSequencia"].text = Z(det.nItem, 3);
    banda["mLinhaItem"].text = SemControlesMemo(LinhaItem(det));
    banda["lTotalItem"].text = FormatarValor(kValor, det.Prod.vProd);
  };
  sub.details.push_back(std::move(item));

  // "Desconto" or "Acréscimo" with its amount, then the item's net value.
  const auto ajuste = [this, descAcresc](const char* nome, const char* titulo, const char* mascara, double sinal,
                                         double nfe::TProd::*campo) {
    rel::Band banda;
    banda.name = nome;
    banda.height = AlturaLinha(kNormal);
    banda.Label("lTitulo", 6, 0, 18, banda.height, titulo, kNormal);
    banda.Label("lAjuste", 24, 0, 16, banda.height, {}, kNormal, rel::Align::Right);
    banda.Label("lLiquido", 42, 0, 20, banda.height, "Valor Líquido", kNormal);
    banda.Label("lValor", 56, 0, kW - 56, banda.height, {}, kNormal, rel::Align::Right);
    banda.beforePrint = [this, mascara, sinal, campo](rel::Band& b) {
      const auto& p = Documento().det[static_cast<std::size_t>(IndiceItem)].Prod;
      b["lAjuste"].text = FormatarValor(mascara, p.*campo);
      b["lValor"].text = FormatarValor(kValor, p.vProd + sinal * p.*campo);
    };
    // Prints only when the option is on and the item's amount is above zero.
    banda.printIf = [this, descAcresc, campo] {
      return descAcresc && Documento().det[static_cast<std::size_t>(IndiceItem)].Prod.*campo > 0;
    };
    return banda;
  };
  sub.details.push_back(ajuste("rlbDescItem", "Desconto", "-#,###,##0.00", -1, &nfe::TProd::vDesc));
  sub.details.push_back(ajuste("rlbOutroItem", "Acréscimo", "+#,###,##0.00", 1, &nfe::TProd::vOutro));

  // The summary adds a 0.5 gap after the last item.
  rel::Band gap;
  gap.name = "rlbGap";
  gap.height = 0.5;
  sub.summaries.push_back(std::move(gap));
  return sub;
}

rel::SubDetail TPaiCupomPedidoReduzidoFR::SubPagamentos() {
  const auto& nfe = Documento();
  const auto& t = nfe.total.ICMSTot;
  rel::SubDetail sub;
  sub.name = "rlsbPagamentos";
  sub.records = static_cast<int>(nfe.pag.detPag.size());
  // Adds each payment to Pago as it is rendered; the change summary reads the total after the last
  // payment.
  sub.onRecord = [this](int registro) {
    IndicePagamento = registro;
    Pago += Documento().pag.detPag[static_cast<std::size_t>(registro)].vPag;
  };

  rel::Band total;
  total.name = "rlbTotal";
  const auto reais = [](double valor) { return FormatarValor(kReais, valor); };
  const struct {
    std::string rotulo, valor;
    rel::Font fonte;
  } linhas[] = {
      {"Qtd. total de itens", Z(static_cast<long long>(nfe.det.size()), 3), kNormal},
      {"Total dos Produtos", reais(t.vNF - t.vOutro - t.vFrete + t.vDesc), kNormal},
      {"Descontos", reais(t.vDesc), kNormal},
      {"Frete", reais(t.vFrete), kNormal},
      {"Outros", reais(t.vOutro), kNormal},
      {"VALOR TOTAL", reais(t.vNF), kGrande},
  };
  // Rows stack from 0.5, each advancing by its own font's height, so the large total row takes
  // more space.
  double y = 0.5;
  for (const auto& linha : linhas) {
    const double h = AlturaLinha(linha.fonte);
    // The caption is part of each element name, which keeps the names distinct within the band.
    total.Label("l" + linha.rotulo, 0, y, kW * 0.5, h, linha.rotulo, linha.fonte);
    total.Label("v" + linha.rotulo, kW * 0.3, y, kW * 0.7, h, linha.valor, linha.fonte, rel::Align::Right);
    y += h;
  }
  // The rule and the payment headings follow the rows, and the band's height ends just below the
  // headings.
  total.Line(0, y + 0.3, kW);
  y += 0.6;
  total.Label("lFormaPagamento", 0, y, kW * 0.6, AlturaLinha(kNegrito), "FORMA DE PAGAMENTO", kNegrito);
  total.Label("lValorPago", kW * 0.5, y, kW * 0.5, AlturaLinha(kNegrito), "VALOR PAGO", kNegrito, rel::Align::Right);
  total.height = y + AlturaLinha(kNegrito);
  sub.headers.push_back(std::move(total));

  // Built with empty texts; beforePrint fills in the payment for the current record.
  rel::Band pagamento = Par("rlbPagamento", {}, {});
  pagamento.beforePrint = [this](rel::Band& banda) {
    const auto& detPag = Documento().pag.detPag[static_cast<std::size_t>(IndicePagamento)];
    banda["lRotulo"].text = DescricaoPagamento(detPag.tPag);
    banda["lValor"].text = FormatarValor(kReais, detPag.vPag);
  };
  sub.details.push_back(std::move(pagamento));

  // The difference keeps its sign: the change prints as a negative amount.
  rel::Band troco = Par("rlbTroco", "Troco R$", {});
  troco.beforePrint = [this](rel::Band& banda) {
    // Rounding to cents keeps float residue out of the amount. A total of 95.00 paid with 100.00
    // prints -5,00.
    banda["lValor"].text = FormatarValor(kReais, std::round((Documento().total.ICMSTot.vNF - Pago) * 100) / 100);
  };
  // Prints only when the payments exceed the total after rounding; an exact payment gives 0 and no
  // change line.
  troco.printIf = [this] { return std::round((Documento().total.ICMSTot.vNF - Pago) * 100) / 100 < 0; };
  sub.summaries.push_back(std::move(troco));
  return sub;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaLei12741() {
  const double tributos = Documento().total.ICMSTot.vTotTrib;
  rel::Band banda = Texto("rlbLei12741", "lLei12741",
                          "Tributos Totais Incidentes (Lei Federal 12.741 /2012): " + FormatarValor(kReais, tributos),
                          kNormal, rel::Align::Left);
  // Decided while building: the line prints only when the tax total is above zero and the
  // parameter is on.
  const bool imprime = tributos > 0 && zyl::Parametro(zyl::TParametroEnum::VdaImprimeValorAproxTrib)->AsBoolean();
  banda.printIf = [imprime] { return imprime; };
  return banda;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaPosto() {
  const auto& v = DadosVenda.Veiculo;
  std::string texto = "PLACA: " + v.Placa;
  // The kilometre reading is appended only when present, and the result is trimmed at its ends.
  if (!v.Km.empty()) texto = zyl::Trim(texto + "       KM: " + v.Km);
  rel::Band banda = Texto("rlbPosto", "lPlaca", SemControlesMemo(texto), kNegrito);
  // Hidden when both the plate and the kilometre reading are empty.
  banda.visible = !v.Placa.empty() || !v.Km.empty();
  return banda;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaObservacao() {
  rel::Band banda = Texto("rlObservacao", "mObservacao", SemControlesMemo(DadosVenda.Observacao), kNegrito);
  banda.visible = !DadosVenda.Observacao.empty();
  return banda;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaConfissao(int linhasExtras) {
  std::string texto =
      "EU  CONFESSO  A   DIVIDA  E  PROMETO RESGATA-LA\nNO(s) VENCIMENTOS ACIMA INFORMADOS.\n"
      "O  precos estao sujeitos a reajuste sem previo aviso.";
  // Each extra line adds a line holding one space, which lengthens the memo.
  for (int n = 0; n < linhasExtras; ++n) texto += "\n ";
  rel::Band banda = Texto("rlbConfissao", "mConfissao", texto, kNormal, rel::Align::Left);
  // Shown only with the debt-confession option; the signature band uses the same switch.
  banda.visible = Dono.Configuracao.ConfissaoDivida;
  return banda;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaAssinatura() {
  rel::Band banda;
  banda.name = "rlbAssinatura";
  // A signature rule at height 8, inset 8 from each side, with the customer's name centred below
  // it.
  banda.Line(8, 8, kW - 16);
  banda.Memo("rlComprador", 0, 8.5, kW, AlturaLinha(kNormal), SemControlesMemo(DadosVenda.Cliente), kNormal,
             rel::Align::Center);
  banda.visible = Dono.Configuracao.ConfissaoDivida;
  return banda;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaLimiteDisponivel() {
  rel::Band banda = Texto("rlbLimiteDisponivel", "lLimite",
                          "Limite disponivel para próxima compra " +
                              FormatarValor(kReais, DadosVenda.LimiteDisponivel.ToDouble()),
                          kNormal, rel::Align::Left);
  // Shown only for credit sales, and only when ImprimeLimiteDisponivel is set.
  banda.visible = ImprimeLimiteDisponivel && DadosVenda.Crediario;
  return banda;
}

rel::Band TPaiCupomPedidoReduzidoFR::BandaCancelado() {
  rel::Band banda = Texto("rlbCancelado", "lCancelado", "DOCUMENTO CANCELADO !!!", kGrande);
  // Shown only when the protocol status is 101.
  banda.visible = Documento().protNFe.cStat == 101;
  return banda;
}

// ---- the DANFCe ----------------------------------------------------------------------------------------

bool TCupomDANFCeFR::Lateral() const {
  // The layout switch read by the DANFCe bands: true hides the centred consumer, QR code and
  // protocol bands and shows the side-by-side band instead.
  return Dono.ImprimeQRCodeLateral;
}

void TCupomDANFCeFR::AdicionarBandas() {
  // The logo band is added only when there is a logo bitmap. It is centred, with 0.5 above it and
  // 1 of total band margin.
  if (Dono.Logo.width > 0) {
    rel::Band logo;
    logo.name = "rlbLogo";
    logo.height = Dono.LogoAltura + 1;
    logo.Image("imgLogo", (kLarguraCupom - Dono.LogoLargura) / 2, 0.5, Dono.LogoLargura, Dono.LogoAltura, Dono.Logo);
    Relatorio.AddBand(std::move(logo));
  }
  Relatorio.AddBand(BandaCabecalho(Documento().emit));
  Relatorio.AddBand(BandaCOO());
  Relatorio.AddBand(BandaCabecalhoDANFE());
  Relatorio.AddBand(BandaLegenda());
  Relatorio.AddSubDetail(SubItens());
  Relatorio.AddSubDetail(SubPagamentos());
  Relatorio.AddBand(BandaLei12741());
  Relatorio.AddBand(BandaObservacao());
  Relatorio.AddBand(BandaMensagemContribuinte());
  Relatorio.AddBand(BandaConfissao(2));
  Relatorio.AddBand(BandaAssinatura());
  Relatorio.AddBand(BandaLimiteDisponivel());
  Relatorio.AddBand(BandaCancelado());
  Relatorio.AddBand(BandaMensagemFiscal());
  Relatorio.AddBand(BandaConsumidor());
  Relatorio.AddBand(BandaPosto());
  Relatorio.AddBand(BandaRodape());
  Relatorio.AddBand(BandaProtocolo());
  Relatorio.AddBand(BandaQRLateral());
  Relatorio.AddBand(BandaFabricante());
}

// Three flowing lines, so each prints under the one before it.
rel::Band TCupomDANFCeFR::BandaCabecalhoDANFE() {
  rel::Band banda;
  banda.name = "rlbCabecalhoDANFE";
  const rel::Font italico{7, true, true};
  banda.Memo("lDANFE1", 0, 0.5, kW, AlturaLinha(kNormal), "DANFE NFC-e - Documento Auxiliar", kNormal,
             rel::Align::Center)
      .flow = true;
  banda.Memo("lDANFE2", 0, 0, kW, AlturaLinha(kNegrito), "da Nota Fiscal Eletrônica para Consumidor Final", kNegrito,
             rel::Align::Center)
      .flow = true;
  banda.Memo("lDANFE3", 0, 0, kW, AlturaLinha(italico), "Não permite aproveitamento de crédito de ICMS", italico,
             rel::Align::Center)
      .flow = true;
  return banda;
}

rel::Band TCupomDANFCeFR::BandaMensagemContribuinte() {
  rel::Band banda;
  banda.name = "rlbMensagemContribuinte";
  rel::Element& titulo = banda.Memo("lMensagemContribuinte", 0, 0.5, kW, AlturaLinha(kNegrito),
                                    "ÁREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", kNegrito, rel::Align::Center);
  titulo.flow = true;
  // The title is hidden in the side-by-side layout, but the text itself still prints.
  titulo.visible = !Lateral();
  // ';' separates the lines of the additional information.
  std::string texto = SemControlesMemo(Documento().infAdic.infCpl);
  std::replace(texto.begin(), texto.end(), ';', '\n');
  banda.Memo("lObservacoes", 0, 0, kW, AlturaLinha(kNormal), texto, kNormal).flow = true;
  // Whether the band shows depends on the raw infCpl, checked before control characters are
  // removed.
  banda.visible = !Documento().infAdic.infCpl.empty();
  return banda;
}

rel::Band TCupomDANFCeFR::BandaMensagemFiscal() {
  const auto& nfe = Documento();
  rel::Band banda;
  banda.name = "rlbMensagemFiscal";
  banda.Line(0, 0.3, kW);
  const auto memo = [&banda](const char* nome, const std::string& texto, rel::Font fonte, bool visivel = true) {
    rel::Element& e = banda.Memo(nome, 0, 0.5, kW, AlturaLinha(fonte), texto, fonte, rel::Align::Center);
    e.flow = true;
    e.visible = visivel;
  };
  // The fiscal message and number line are hidden in the side-by-side layout, where BandaQRLateral
  // prints the number itself. The consultation URL and the access key always print.
  memo("lMensagemFiscal", MensagemFiscal(nfe), kNegrito, !Lateral());
  memo("lNumSerieEmissao", NumeroSerie(), kNormal, !Lateral());
  memo("lTitConsulteChave", "Consulte pela Chave de Acesso em\n" + Dono.Configuracao.DadosNFCe.UrlConsulta, kNormal);
  memo("lChaveDeAcesso", ChaveEmGrupos(nfe.Chave()), kNegrito);
  return banda;
}

std::string TCupomDANFCeFR::NumeroSerie() const {
  const auto& ide = Documento().ide;
  return "Número " + Z(ide.nNF, 9) + " Série " + Z(ide.serie, 3) + " Emissão " + DataHora(ide.dhEmi);
}

rel::Band TCupomDANFCeFR::BandaConsumidor() {
  const auto& d = Documento().dest;
  std::string texto;
  // A foreign ID takes precedence over CPF/CNPJ. The address is added only for a CPF/CNPJ, and the
  // name line only when the name is non-blank.
  if (!Identificado(d)) {
    texto = "CONSUMIDOR NÃO IDENTIFICADO";
  } else {
    texto = zyl::Trim(d.xNome);
    if (!texto.empty()) texto += "\n";
    if (!zyl::Trim(d.idEstrangeiro).empty()) {
      texto += "ID Estrangeiro: " + zyl::Trim(d.idEstrangeiro);
    } else {
      texto += "CPF/CNPJ: " + zyl::FormatCpfCnpj(zyl::Trim(d.CNPJCPF));
      const std::string endereco = EnderecoConsumidor(d);
      if (!endereco.empty()) texto += "\n" + endereco;
    }
  }
  rel::Band banda;
  banda.name = "rlbConsumidor";
  banda.Line(0, 0.3, kW);
  banda.Memo("lCPF_CNPJ_ID", 0, 0.6, kW, AlturaLinha(kNegrito), SemControlesMemo(texto), kNegrito,
             rel::Align::Center);
  banda.visible = !Lateral();
  return banda;
}

rel::Band TCupomDANFCeFR::BandaRodape() {
  rel::Band banda;
  banda.name = "rlbRodape";
  banda.Line(0, 0.3, kW);
  banda.Label("lConsultaQRCode", 0, 0.6, kW, AlturaLinha(kNormal), "Consulta via leitor de QR Code", kNormal,
              rel::Align::Center);
  // The QR code is 30 wide and centred under its caption. An empty QR string gives an empty
  // bitmap, so only the caption prints.
  constexpr double kLado = 30;
  const double topo = 1 + AlturaLinha(kNormal);
  const std::string& qr = Dono.Configuracao.DadosNFCe.QRCode;
  banda.Image("imgQRCode", (kW - kLado) / 2, topo, kLado, kLado, qr.empty() ? rel::Bitmap{} : rel::QrCodeBitmap(qr));
  banda.height = topo + kLado + 1;
  banda.visible = !Lateral();
  return banda;
}

rel::Band TCupomDANFCeFR::BandaProtocolo() {
  const auto& p = Documento().protNFe;
  std::string texto = "Protocolo de Autorização: " + zyl::Trim(p.nProt) + " ";
  // The reception time is appended only when set.
  if (p.dhRecbto != 0) texto += DataHora(p.dhRecbto);
  rel::Band banda = Texto("rlbProtocolo", "lProtocolo", SemControlesMemo(texto), kNormal);
  // Shown in the centred layout, and only when there is an authorization number.
  banda.visible = !Lateral() && TemProtocolo(Documento());
  return banda;
}

rel::Band TCupomDANFCeFR::BandaQRLateral() {
  const auto& nfe = Documento();
  const auto& d = nfe.dest;
  const auto& p = nfe.protNFe;
  constexpr double kLado = 28;
  rel::Band banda;
  banda.name = "rlbQRLateral";
  banda.height = kLado + 2;
  const std::string& qr = Dono.Configuracao.DadosNFCe.QRCode;
  // The QR code is 28 wide on the left, and every text goes in a column starting one unit to its
  // right.
  banda.Image("imgQRCodeLateral", 0, 1, kLado, kLado, qr.empty() ? rel::Bitmap{} : rel::QrCodeBitmap(qr));

  const bool identificado = Identificado(d);
  std::string consumidor = "CONSUMIDOR NÃO IDENTIFICADO";
  const std::string documento = zyl::Trim(d.CNPJCPF);
  if (!zyl::Trim(d.idEstrangeiro).empty()) {
    consumidor = "CONSUMIDOR Id. Estrangeiro: " + zyl::Trim(d.idEstrangeiro);
  } else if (!documento.empty()) {
    // Fewer than 12 characters reads as a CPF and more as a CNPJ. An 11-digit document prints
    // "CONSUMIDOR CPF: ", a 14-digit one "CONSUMIDOR CNPJ: ".
    consumidor = std::string(documento.size() < 12 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") +
                 zyl::FormatCpfCnpj(documento);
  }
  const double esquerda = kLado + 1;
  double topo = 1;
  const auto memo = [&](const char* nome, const std::string& texto, rel::Font fonte, bool visivel) {
    rel::Element& e = banda.Memo(nome, esquerda, topo, kW - esquerda, AlturaLinha(fonte), SemControlesMemo(texto),
                                 fonte, rel::Align::Left);
    e.flow = true;
    e.visible = visivel;
    // Only the first memo is offset from the top; the later ones flow directly under the previous
    // visible one.
    topo = 0;
  };
  memo("lConsumidor1", consumidor, kNegrito, true);
  const std::string nome = zyl::Trim(d.xNome);
  memo("lNomeConsumidor1", nome, kNormal, identificado && !nome.empty());
  const std::string endereco = EnderecoConsumidor(d);
  memo("lEnderecoConsumidor1", endereco, kNormal, !endereco.empty());
  memo("lNumeroSerie1", NumeroSerie(), kNormal, true);
  memo("lProtocolo1", "Protocolo de Autorização: " + zyl::Trim(p.nProt), kNormal, TemProtocolo(nfe));
  // The authorization date prints only with a protocol and a non-zero reception time.
  memo("lDataAutorizacao1", "Data de Autorização " + DataHora(p.dhRecbto), kNormal,
       TemProtocolo(nfe) && p.dhRecbto != 0);
  banda.visible = Lateral();
  return banda;
}

// ---- printing ------------------------------------------------------------------------------------------

TPaiCupomPedidoReduzido::TPaiCupomPedidoReduzido(const nfe::TNFe& nfe, const TConfiguracaoImpressaoPedido& configuracao,
                                                 TSemFormulario)
    : NFe(nfe), Configuracao(configuracao), NumCopias(configuracao.Copias) {}

// Delegates to the constructor that links no form, then links the reduced-receipt form.
TPaiCupomPedidoReduzido::TPaiCupomPedidoReduzido(const nfe::TNFe& nfe, const TConfiguracaoImpressaoPedido& configuracao)
    : TPaiCupomPedidoReduzido(nfe, configuracao, TSemFormulario{}) {
  Vincular(std::make_unique<TPaiCupomPedidoReduzidoFR>(*this));
}

void TPaiCupomPedidoReduzido::Vincular(std::unique_ptr<TPaiCupomPedidoReduzidoFR> formulario) {
  Formulario = std::move(formulario);
  // Until this runs, the form has no document and any band builder raises ReportError.
  Formulario->NFe = &NFe;
  Formulario->DadosVenda = Configuracao.DadosVenda;
}

void TPaiCupomPedidoReduzido::Imprimir() {
  zyl::LogBlankLine();
  TDestinoImpressao destino;
  destino.Impressora = Configuracao.Impressora;
  destino.Copias = NumCopias;
  destino.Visualizar = Configuracao.Visualizar;
  destino.Titulo = "NFC-e " + Z(NFe.ide.nNF, 9);
  // With printer selection on, cancelling the setup dialog returns without printing. The dialog
  // may change the printer and copies in destino.
  if (Configuracao.SelecionarImpressora && !rel::RunPrinterSetup(destino.Impressora, destino.Copias)) return;
  // The report is rebuilt for each print, so configuration and document changes made since the
  // last print are used.
  Formulario->Montar();
  EnviarRelatorio(Formulario->Relatorio, destino);
}

TCupomDANFCeFortes::TCupomDANFCeFortes(const nfe::TNFe& nfe, const TConfiguracaoImpressaoPedido& configuracao)
    : TPaiCupomPedidoReduzido(nfe, configuracao, TSemFormulario{}) {
  Vincular(std::make_unique<TCupomDANFCeFR>(*this));
  // The flag is read when the DANFCe is created, from the NFC-e print-model parameter compared
  // with 4. Lateral reads it when the bands are built.
  ImprimeQRCodeLateral = zyl::Parametro(zyl::TParametroEnum::NFCeModeloImpressao)->AsInteger() == 4;
}

}  // namespace vexa
