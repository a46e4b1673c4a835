/*
 * Builds a sale receipt as ESC/POS lines from an NF-e. Each Imprimir* method appends one block to
 * Linhas, reading the document's items, totals, payments and recipient, plus the sale data and
 * options copied from the configuration. Every data string goes through Enc or EncSpread, so
 * control characters are dropped before encoding. TCupomDANFCeESCPOS::Montar first sets the
 * printer's brand, port and speed, because every block reads the printer's command fields and
 * column count. It then calls the blocks in receipt order between its own header, fiscal and
 * footer lines, and Imprimir sends the finished Linhas in one piece.
 */
#include "output/printing/CupomPedidoESCPOS.h"

#include "fiscal/satellites/DFePagamento.h"
#include "foundation/util/Format.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// Amount mask with thousands grouping and two decimals, shared by item totals, receipt totals and
// payments.
const char* const kValor = "#,###,##0.00";

// Counts code points rather than bytes, so an accented letter takes one column, as the layout
// functions count it.
int Largura(std::string_view texto) {
  return static_cast<int>(zyl::Utf8Length(texto));
}

// Filled with blanks on the right; an amount longer than its column is not cut.
std::string Preencher(const std::string& valor, int largura) {
  // Example with a column of 13: a 10-character amount gets three blanks after it, and a
  // 15-character one stays 15 and pushes the rest of the line right.
  return Largura(valor) > largura ? valor : PadR(valor, largura);
}

std::string MascaraOuPadrao(const std::string& mascara, int casas) {
  // An empty mask is built from the decimals: 3 gives ",0.000", and 0 or a negative count gives
  // ",0.".
  return mascara.empty() ? ",0." + std::string(static_cast<std::size_t>(std::max(casas, 0)), '0') : mascara;
}

}  // namespace

std::string FormatarValor(std::string_view mascara, double valor) {
  return zyl::FormatFloat(mascara, valor, zyl::DisplayFormatSettings());
}

std::string DescricaoFormaPagamento(const std::string& tPag) {
  // The first entry whose code matches wins; the table is scanned in order on every call.
  for (const auto& forma : FormasPagamentoDFe) {
    if (forma.Codigo == tPag) return zyl::RemoveAccents(forma.Descricao);
  }
  return tPag;
}

// ViaConsumidor and CasasDecimais are not taken from the configuration; they keep their defaults
// until they are set on the object.
TCupomPedidoESCPOS::TCupomPedidoESCPOS(const TConfiguracaoImpressaoPedido& configuracao, const nfe::TNFe& nfe)
    : ImprimeEmUmaLinha(configuracao.ImprimeEmUmaLinha),
      ImprimeDescAcrescItem(configuracao.ImprimeDescAcrescItem),
      ImprimeEAN(configuracao.ImprimeEAN),
      Configuracao(configuracao),
      NFe(nfe),
      DadosVenda(configuracao.DadosVenda) {}

void TCupomPedidoESCPOS::Imprimir() {
  // Composes and sends nothing; TCupomDANFCeESCPOS::Montar calls this before any line is built.
  Impressora.Marca = Configuracao.Marca;
  Impressora.Porta(Configuracao.Porta);
  Impressora.Baud(Configuracao.Baud);
}

std::string TCupomPedidoESCPOS::Quantidade(double qCom) const {
  // A whole quantity prints without decimals, whatever the mask: 3.0 gives "3", while 2.5 goes
  // through the quantity mask.
  if (qCom == std::trunc(qCom)) return zyl::FormatFloat("0", qCom, zyl::DisplayFormatSettings());
  return FormatarValor(MascaraOuPadrao(CasasDecimais.MaskqCom, CasasDecimais.qCom), qCom);
}

std::string TCupomPedidoESCPOS::ValorUnitario(double vUnCom) const {
  return FormatarValor(MascaraOuPadrao(CasasDecimais.MaskvUnCom, CasasDecimais.vUnCom), vUnCom);
}

void TCupomPedidoESCPOS::ImprimirItens() {
  auto& i = Impressora;
  const int w = i.Colunas;
  // The heading puts the item columns flush left and the total flush right across the full width.
  Linhas.push_back(i.FontePequena + EncSpread("ITEM CODIGO DESCRICAO|VALOR TOTAL", w));
  Linhas.push_back(i.LinhaSimples());
  for (const auto& item : NFe.det) {
    const auto& p = item.Prod;
    const std::string numero = Z(item.nItem, 3);
    const std::string codigo = zyl::Trim(SemControles(ImprimeEAN ? p.cEAN : p.cProd));
    const std::string descricao = zyl::Trim(SemControles(p.xProd));
    const std::string unidade = zyl::Trim(SemControles(p.uCom));
    const std::string total = FormatarValor(kValor, p.vProd);
    const std::string unitario = ValorUnitario(p.vUnCom);
    const std::string quantidade = Quantidade(p.qCom);
    if (ImprimeEmUmaLinha) {
      // Number and code are separated by two blanks, the same as the first line of the two-line
      // layout.
      const std::string esquerda = numero + " " + " " + codigo + " ";
      // Example with 64 columns: "001  789 " (9 characters) and a 4-character total leave 64 - 9 -
      // 4 - 1 = 50, where the 1 is the blank before the total. The result is clamped at zero when
      // code and total fill the line.
      const int meio = std::max(w - Largura(esquerda) - Largura(total) - 1, 0);
      // A long description gives way, so the quantity and the unit price are never cut ("2 UN X 4").
      const std::string preco = "  " + quantidade + " " + unidade + " X " + unitario;
      // A 13-character price part leaves 50 - 13 = 37 for the description, so a 45-character
      // description is cut to 37. When cabe is not positive, PadR below cuts the joined text to
      // meio instead.
      const int cabe = meio - Largura(preco);
      const std::string texto =
          Largura(descricao) > cabe && cabe > 0 ? PadR(descricao, cabe) + preco : descricao + preco;
      Linhas.push_back(i.AlinhaEsquerda + i.FontePequena + Enc(esquerda + PadR(texto, meio) + " " + total));
    } else {
      // Two-line layout: the description is not cut here. The second line carries quantity, unit
      // and unit price, with the total flush right.
      Linhas.push_back(i.AlinhaEsquerda + i.FontePequena + Enc(numero + " " + " " + codigo + " " + descricao));
      Linhas.push_back(
          i.AlinhaEsquerda + i.FontePequena +
          EncSpread(Preencher(quantidade, 15) + " " + PadR(unidade, 6) + " X " + Preencher(unitario, 13) + "|" + total,
                    w));
    }
    if (ImprimeDescAcrescItem) {
      // The gross value is recomputed from unit price and quantity. For example, 4.00 × 2 = 8.00,
      // and a discount of 1.00 prints 7.00 at the right.
      const double bruto = p.vUnCom * p.qCom;
      if (p.vDesc > 0) {
        Linhas.push_back(i.AlinhaEsquerda + i.FontePequena +
                         EncSpread("desconto " + PadL(FormatarValor("-0.00", p.vDesc), 15) + "|" +
                                       FormatarValor("0.00", bruto - p.vDesc),
                                   w));
      }
      if (p.vOutro > 0) {
        Linhas.push_back(i.AlinhaEsquerda + i.FontePequena +
                         EncSpread("acréscimo " + PadL(FormatarValor("+0.00", p.vOutro), 15) + "|" +
                                       FormatarValor("0.00", bruto + p.vOutro),
                                   w));
      }
    }
  }
}

void TCupomPedidoESCPOS::ImprimirTotais(bool semSubtotais) {
  auto& i = Impressora;
  const int w = i.Colunas;
  const auto& t = NFe.total.ICMSTot;
  Linhas.push_back(i.LinhaSimples());
  Linhas.push_back(i.FontePequena +
                   EncSpread("QTD. TOTAL DE ITENS|" + Z(static_cast<long long>(NFe.det.size()), 3), w));
  if (!semSubtotais) {
    // The subtotal appears only when there is a discount or an addition to set it off from the
    // final value.
    if (t.vDesc > 0 || t.vOutro > 0) {
      Linhas.push_back(i.FontePequena + EncSpread("Subtotal|" + FormatarValor(kValor, t.vProd), w));
    }
    if (t.vDesc > 0) {
      Linhas.push_back(i.FontePequena + EncSpread("Descontos|" + FormatarValor("-#,###,##0.00", t.vDesc), w));
    }
    if (t.vOutro > 0) {
      Linhas.push_back(i.FontePequena + EncSpread("Acréscimos|" + FormatarValor("+#,###,##0.00", t.vOutro), w));
    }
  }
  // Expanded characters are twice as wide: half the columns.
  Linhas.push_back(i.AlinhaEsquerda + i.ExpandidoLiga +
                   EncSpread("VALOR TOTAL R$|" + FormatarValor(kValor, t.vNF), w / 2) + i.ExpandidoDesliga);
  Linhas.push_back(i.LinhaSimples());
}

void TCupomPedidoESCPOS::ImprimirPagamentos() {
  auto& i = Impressora;
  const int w = i.Colunas;
  Linhas.push_back(i.FontePequena + EncSpread("FORMA DE PAGAMENTO | Valor Pago", w));
  double pago = 0;
  for (const auto& pagamento : NFe.pag.detPag) {
    // Every amount is summed, including zero or negative ones, which get no line of their own.
    pago += pagamento.vPag;
    if (pagamento.vPag <= 0) continue;
    Linhas.push_back(
        i.FontePequena +
        EncSpread(DescricaoFormaPagamento(pagamento.tPag) + "|" + FormatarValor(kValor, pagamento.vPag), w));
  }
  // Rounded to cents so a sum of binary fractions does not print a change of -0,00.
  const double diferenca = std::round((NFe.total.ICMSTot.vNF - pago) * 100) / 100;
  if (diferenca < 0) {
    Linhas.push_back(i.FontePequena + i.NegritoLiga + EncSpread("Troco R$|" + FormatarValor(kValor, diferenca), w) +
                     i.NegritoDesliga);
  }
  Linhas.push_back(i.LinhaSimples());
}

void TCupomPedidoESCPOS::ImprimirConsumidor() {
  auto& i = Impressora;
  const auto& d = NFe.dest;
  // A document of blanks only counts as absent.
  const std::string documento = zyl::Trim(d.CNPJCPF);
  if (!d.idEstrangeiro.empty() || !documento.empty()) {
    Linhas.push_back(i.FonteNormal + i.AlinhaCentro + i.NegritoLiga + Enc("CONSUMIDOR") + i.NegritoDesliga);
    // A foreign id takes precedence over any CPF or CNPJ.
    if (!d.idEstrangeiro.empty()) {
      Linhas.push_back(Enc("ID Estrangeiro: " + d.idEstrangeiro));
    } else if (Largura(documento) < 12) {
      Linhas.push_back(Enc("CPF: " + zyl::FormatCpfCnpj(documento)));
    } else {
      Linhas.push_back(Enc("CNPJ: " + zyl::FormatCpfCnpj(documento)));
    }
    const std::string nome = zyl::Trim(d.xNome);
    if (!nome.empty()) Linhas.push_back(Enc(nome));
    const auto& e = d.EnderDest;
    // The number appears only with a street. Only the ends are trimmed, so blanks left by empty
    // parts in between remain.
    const std::string endereco = zyl::Trim(e.xLgr + " " + (e.xLgr.empty() ? "" : e.nro) + " " + e.xCpl + " " +
                                           e.xBairro + " " + e.xMun + " " + e.UF);
    if (!endereco.empty()) Linhas.push_back(i.FontePequena + Enc(endereco));
  } else {
    Linhas.push_back(i.FonteNormal + i.AlinhaCentro + i.NegritoLiga + Enc("CONSUMIDOR NÃO IDENTIFICADO") +
                     i.NegritoDesliga);
  }
  Linhas.push_back(i.LinhaSimples());
}

void TCupomPedidoESCPOS::ImprimirVeiculo() {
  auto& i = Impressora;
  const auto& v = DadosVenda.Veiculo;
  // The block is skipped only when both are empty; either one alone still prints the line with the
  // other left blank.
  if (v.Placa.empty() && v.Km.empty()) return;
  Linhas.push_back(i.FonteNormal + i.AlinhaCentro + i.NegritoLiga + Enc("PLACA: " + v.Placa + "     KM: " + v.Km) +
                   i.NegritoDesliga);
  Linhas.push_back(i.LinhaSimples());
}

void TCupomPedidoESCPOS::ImprimirInfComplementares() {
  auto& i = Impressora;
  const std::string& texto = NFe.infAdic.infCpl;
  if (zyl::Trim(texto).empty()) return;
  // Control characters go before the layout writes its own line breaks.
  std::string linhas;
  // Each ";" becomes a line break, so "Troca em 7 dias;Obrigado" prints on two lines.
  for (char c : SemControles(texto)) linhas += c == ';' ? std::string("\r\n") : std::string(1, c);
  // Codificar rather than Enc, so the CR LF just inserted is not removed again by the
  // control-character filter.
  Linhas.push_back(i.FontePequena + i.Codificar(linhas));
  Linhas.push_back(i.LinhaSimples());
}

void TCupomPedidoESCPOS::ImprimirConfissaoDivida() {
  if (!Configuracao.ConfissaoDivida) return;
  auto& i = Impressora;
  // The empty strings print blank lines; the last four leave room for a signature above the dashed
  // line.
  for (const char* texto :
       {"", "EU  CONFESSO  A   DIVIDA  E  PROMETO RESGATA-LA", "NO(s) VENCIMENTOS ACIMA INFORMADOS.",
        "O  precos  estao   sujeitos   a  reajuste   sem", "previo aviso.", "", "", "", ""}) {
    Linhas.push_back(i.FonteNormal + Enc(texto));
  }
  Linhas.push_back(i.AlinhaCentro + i.FonteNormal + Enc(std::string(37, '-')));
  Linhas.push_back(i.AlinhaCentro + i.FonteNormal + Enc(DadosVenda.Cliente));
  Linhas.push_back(i.LinhaSimples());
}

void TCupomDANFCeESCPOS::Imprimir() {
  Montar();
  Enviar();
}

void TCupomDANFCeESCPOS::Montar() {
  // Brand, port and speed are set before any line is composed from the printer's fields.
  TCupomPedidoESCPOS::Imprimir();
  auto& i = Impressora;
  ImprimirCabecalho(NFe.emit);
  const int w = i.Colunas;
  // This bold stays on through the next two lines and is turned off at the end of the third.
  Linhas.push_back(i.FonteNormal + i.AlinhaCentro + i.NegritoLiga + Enc("DANFE NFC-e - Documento Auxiliar"));
  Linhas.push_back(Enc("da Nota Fiscal Eletrônica para Consumidor Final"));
  Linhas.push_back(Enc("Não permite aproveitamento de crédito de ICMS") + i.NegritoDesliga);
  Linhas.push_back(i.LinhaSimples());

  ImprimirItens();
  ImprimirTotais(false);
  ImprimirPagamentos();

  const auto& t = NFe.total.ICMSTot;
  // The tax line and its separator appear only for a positive amount.
  if (t.vTotTrib > 0) {
    Linhas.push_back(
        i.FontePequena +
        EncSpread("Tributos Totais Incidentes (Lei Federal 12.741/2012)|" + FormatarValor(kValor, t.vTotTrib), w));
    Linhas.push_back(i.LinhaSimples());
  }

  const zyl::TDateTime emissao(NFe.ide.dhEmi);
  // Bold stays on through the seller's line below and is turned off at its end.
  Linhas.push_back(i.FontePequena + i.NegritoLiga +
                   EncSpread(LinhaEmissao(emissao, DadosVenda.COO, DadosVenda.Pedido, DadosVenda.Caixa), w));
  Linhas.push_back(Enc("Vendedor.: " + DadosVenda.Vendedor) + i.NegritoDesliga);
  Linhas.push_back(i.LinhaSimples());

  ImprimirVeiculo();
  ImprimirInfComplementares();

  const auto& ide = NFe.ide;
  const auto dataHora = [](double valor) {
    return zyl::FormatDateTime("dd/mm/yyyy hh:nn:ss", zyl::TDateTime(valor), zyl::DisplayFormatSettings());
  };
  // The homologation notice prints only for tpAmb 2; any tpEmis other than 1 prints the
  // contingency notice.
  if (ide.tpAmb == 2) {
    Linhas.push_back(i.FontePequena + i.AlinhaCentro + i.NegritoLiga +
                     Enc("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
  }
  if (ide.tpEmis != 1) {
    Linhas.push_back(i.FonteNormal + i.AlinhaCentro + i.NegritoLiga + Enc("EMITIDA EM CONTINGÊNCIA"));
  }
  // The leading NegritoDesliga ends the bold the notices may have left on. Z fills the number to 9
  // digits, so 123 gives "000000123".
  Linhas.push_back(i.NegritoDesliga + i.FontePequena + i.AlinhaCentro +
                   Enc("Número " + Z(ide.nNF, 9) + " Série " + Z(ide.serie, 3) + " Emissão " + dataHora(ide.dhEmi)));
  Linhas.push_back(i.FonteNormal + i.AlinhaCentro + Enc(ViaConsumidor ? "Via Consumidor" : "Via Estabelecimento"));
  Linhas.push_back(i.AlinhaCentro + i.FontePequena + Enc("Consulte pela Chave de Acesso em:"));
  Linhas.push_back(i.AlinhaCentro + i.FonteNormal + Enc("CHAVE DE ACESSO"));
  std::string chave;
  const std::string digitos = NFe.Chave();
  // Groups the digits by four for reading: a 44-digit key gives 11 groups, and a shorter last
  // group keeps whatever remains.
  for (std::size_t n = 0; n < digitos.size(); n += 4) {
    if (n) chave += ' ';
    chave += digitos.substr(n, 4);
  }
  Linhas.push_back(i.AlinhaCentro + i.FontePequena + chave + i.FonteNormal);
  Linhas.push_back(i.LinhaSimples());

  ImprimirConsumidor();
  ImprimirConfissaoDivida();

  Linhas.push_back(i.AlinhaCentro + Enc("Consulta via leitor de QR Code"));
  // The QR code content is taken from the configuration as it stands; nothing is computed here.
  Linhas.push_back(i.QRCode(Configuracao.DadosNFCe.QRCode));
  // Offline contingency: the document has not been authorised yet.
  if (ide.tpEmis != 9) {
    Linhas.push_back(i.FontePequena + Enc("Protocolo de Autorização"));
    const auto& protocolo = NFe.protNFe;
    // A zero receipt time leaves only the protocol number on the line.
    Linhas.push_back(i.FontePequena +
                     Enc(zyl::Trim(protocolo.nProt) + " " +
                         (protocolo.dhRecbto == 0 ? std::string() : dataHora(protocolo.dhRecbto))) +
                     i.FonteNormal);
  }
  Linhas.push_back(i.LinhaSimples());
  Linhas.push_back(i.FontePequena + EncSpread(RodapeFabricante(), w));
  AvancarLinhas(0);
  // The cut is appended only when Cortar is set, after the line advance.
  if (Cortar) Linhas.push_back(i.Corte);
}

}  // namespace vexa
