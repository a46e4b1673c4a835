/*
 * Builds ESC/POS receipts as a list of lines. Text helpers pad, split and wrap text to a column
 * width that is counted in UTF-8 characters. TCupomESCPOS appends header, non-fiscal banner and
 * footer lines that mix printer command strings with encoded text, and Enviar joins them with CR
 * LF and sends them as one block. TRelatorioESCPOS prints a generic report this way: Montar copies
 * the printer settings, adds each section and the body, and Imprimir then sends the result.
 */
#include "output/printing/CupomESCPOS.h"

#include "fiscal/participants/EmitenteNFe.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"
#include "foundation/util/Validators.h"

#include <algorithm>
#include <cctype>

namespace vexa {

namespace {

const char* const kCrLf = "\r\n";

// Counts code points rather than bytes, so an accented letter takes one column.
int Largura(std::string_view texto) {
  return static_cast<int>(zyl::Utf8Length(texto));
}

// Every separator starts a new part, so "a||b" gives three parts with an empty middle, and a text
// without the separator (even an empty one) gives a single part.
std::vector<std::string> Dividir(std::string_view texto, char separador) {
  std::vector<std::string> partes;
  std::size_t inicio = 0;
  for (;;) {
    std::size_t fim = texto.find(separador, inicio);
    partes.emplace_back(texto.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
    if (fim == std::string_view::npos) return partes;
    inicio = fim + 1;
  }
}

// Words wrapped at the width on blanks; a word longer than the width is cut.
std::vector<std::string> Quebrar(const std::string& texto, int largura) {
  std::vector<std::string> linhas;
  std::string_view resto = texto;
  // Loops while the rest is wider than the line; each pass takes one line off the front.
  while (Largura(resto) > largura) {
    // Takes one character more than the width, so a blank just past the width still counts as a
    // break: at width 10, "abcdefghij klm" breaks after the ten letters.
    std::string_view cabe = zyl::Utf8Left(resto, static_cast<std::size_t>(largura) + 1);
    std::size_t espaco = cabe.rfind(' ');
    // With no blank, or only a leading one, the first word is wider than the line, so exactly
    // width characters are cut off.
    if (espaco == std::string_view::npos || espaco == 0) {
      std::string_view corte = zyl::Utf8Left(resto, static_cast<std::size_t>(largura));
      linhas.emplace_back(corte);
      resto.remove_prefix(corte.size());
    } else {
      linhas.push_back(zyl::TrimRight(resto.substr(0, espaco)));
      resto.remove_prefix(espaco + 1);
    }
    while (!resto.empty() && resto.front() == ' ') resto.remove_prefix(1);
  }
  // An empty text still yields one empty line, so callers can always use back().
  if (!resto.empty() || linhas.empty()) linhas.emplace_back(resto);
  return linhas;
}

}  // namespace

// Each '|' marks a gap; the parts are trimmed and blanks are shared among the gaps so the line
// fills exactly the width. Text without '|' is only cut to the width and never padded.
std::string Spread(std::string_view texto, int largura) {
  if (texto.find('|') == std::string_view::npos) {
    return std::string(zyl::Utf8Left(texto, static_cast<std::size_t>(std::max(largura, 0))));
  }
  std::vector<std::string> partes = Dividir(texto, '|');
  int ocupado = 0;
  for (auto& parte : partes) {
    parte = zyl::Trim(parte);
    ocupado += Largura(parte);
  }
  // At width 20, "TOTAL|12,30" has 10 characters occupied and one gap, which gets all 10 blanks.
  const int lacunas = static_cast<int>(partes.size()) - 1;
  if (ocupado + lacunas > largura) {
    // Cutting would split the amount or number at the end ("12,3"): it goes whole, flush right, on a
    // line of its own under the rest.
    const std::string ultima(zyl::Utf8Left(partes.back(), static_cast<std::size_t>(std::max(largura, 0))));
    partes.pop_back();
    // With three or more parts, the others are spread again on their own line, and that recursion
    // may in turn push its own last part down.
    if (partes.size() > 1) {
      std::string resto;
      for (std::size_t n = 0; n < partes.size(); ++n) resto += (n ? "|" : "") + partes[n];
      return Spread(resto, largura) + kCrLf + PadL(ultima, largura);
    }
    // A text too long for the line wraps at its blanks rather than losing its end ("12.741/2").
    std::vector<std::string> linhas = Quebrar(partes.front(), largura);
    std::string texto;
    for (std::size_t n = 0; n + 1 < linhas.size(); ++n) texto += linhas[n] + kCrLf;
    const std::string& fim = linhas.back();
    // The last part joins the final wrapped line when it fits after one blank; otherwise it goes
    // flush right on a line of its own.
    if (Largura(fim) + 1 + Largura(ultima) <= largura) return texto + Spread(fim + "|" + ultima, largura);
    return texto + fim + kCrLf + PadL(ultima, largura);
  }
  // This branch is reached only when there are at least as many blanks as gaps, so each gap gets
  // at least one blank.
  const int brancos = largura - ocupado;
  std::string linha = partes.front();
  for (int i = 1; i <= lacunas; ++i) {
    // The blanks left over by the division go to the first gaps.
    int aqui = brancos / lacunas + (i <= brancos % lacunas ? 1 : 0);
    linha.append(static_cast<std::size_t>(aqui), ' ');
    linha += partes[static_cast<std::size_t>(i)];
  }
  return linha;
}

// Cuts to the width, then pads with blanks to exactly the width; a width of zero or less gives an
// empty string.
std::string PadR(std::string_view texto, int largura) {
  std::string linha(zyl::Utf8Left(texto, static_cast<std::size_t>(std::max(largura, 0))));
  int falta = largura - Largura(linha);
  if (falta > 0) linha.append(static_cast<std::size_t>(falta), ' ');
  return linha;
}

// Never cuts: a text wider than the width comes back unchanged.
std::string PadL(std::string_view texto, int largura) {
  int falta = largura - Largura(texto);
  std::string linha(static_cast<std::size_t>(std::max(falta, 0)), ' ');
  linha += texto;
  return linha;
}

// The sign stays outside the digit count: Z(-42, 5) gives "-00042".
std::string Z(long long numero, int digitos) {
  std::string texto = std::to_string(numero < 0 ? -numero : numero);
  if (static_cast<int>(texto.size()) < digitos) texto.insert(0, static_cast<std::size_t>(digitos) - texto.size(), '0');
  return numero < 0 ? "-" + texto : texto;
}

// Drops bytes below 0x20 and 0x7F, so text cannot carry printer commands; bytes above 0x7F (UTF-8
// sequences) pass through.
std::string SemControles(std::string_view texto) {
  std::string limpo;
  limpo.reserve(texto.size());
  for (char c : texto) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) limpo += c;
  }
  return limpo;
}

// Only the digits count. 8 or 9 digits get a hyphen, and 10 or 11 get the first two digits in
// brackets, so "1234567890" gives "(12)3456-7890". Any other count returns the input unchanged.
std::string FormatarFone(std::string_view fone) {
  std::string digitos;
  for (char c : fone) {
    if (std::isdigit(static_cast<unsigned char>(c))) digitos += c;
  }
  switch (digitos.size()) {
    case 8:
      return digitos.substr(0, 4) + "-" + digitos.substr(4);
    case 9:
      return digitos.substr(0, 5) + "-" + digitos.substr(5);
    case 10:
      return "(" + digitos.substr(0, 2) + ")" + digitos.substr(2, 4) + "-" + digitos.substr(6);
    case 11:
      return "(" + digitos.substr(0, 2) + ")" + digitos.substr(2, 5) + "-" + digitos.substr(7);
    default:
      return std::string(fone);
  }
}

// The '|' makes Spread put the site at the left and the rest at the right edge.
std::string RodapeFabricante() {
  return SiteFabricante() + "|Vexa Tecnologia " + TelefoneFabricante();
}

// Control characters are removed before encoding, so only the command strings the caller adds
// carry control bytes.
std::string TCupomESCPOS::Enc(std::string_view texto) const {
  return Impressora.Codificar(SemControles(texto));
}

// Spread runs before encoding, so widths are measured in characters, not in encoded bytes.
std::string TCupomESCPOS::EncSpread(std::string_view texto, int largura) const {
  return Impressora.Codificar(Spread(SemControles(texto), largura));
}

// SelecionarComandos runs before any command string or Colunas is read.
void TCupomESCPOS::ImprimirCabecalho(const nfe::TEmit& emitente) {
  auto& i = Impressora;
  i.SelecionarComandos();
  const int w = i.Colunas;
  Linhas.push_back(i.Inicializa + i.EspacoEntreLinhas + i.PaginaCodigo + i.FonteNormal + i.AlinhaCentro + i.Logo);

  std::string fantasia = zyl::Trim(emitente.xFant);
  // A trade name over 24 characters is printed bold at normal size; a shorter one is also
  // expanded.
  if (Largura(fantasia) > 24) {
    Linhas.push_back(i.AlinhaCentro + i.NegritoLiga + i.FonteNormal + Enc(fantasia) + i.NegritoDesliga);
  } else {
    Linhas.push_back(i.AlinhaCentro + i.ExpandidoLiga + i.NegritoLiga + Enc(fantasia) + i.ExpandidoDesliga +
                     i.NegritoDesliga);
  }

  std::string nome = zyl::Trim(emitente.xNome);
  // A name wider than the line switches to the small font.
  Linhas.push_back(i.AlinhaCentro + i.NegritoLiga + (Largura(nome) > w ? i.FontePequena : i.FonteNormal) + Enc(nome) +
                   i.NegritoDesliga);

  const auto& e = emitente.enderEmit;
  // The CEP is zero-padded to 8 digits before formatting. The address is wrapped at the column
  // width and each piece is encoded separately, then the pieces are joined with CR LF into one
  // entry.
  std::string endereco = SemControles(zyl::Trim(e.xLgr) + ", " + zyl::Trim(e.nro) + "  " + zyl::Trim(e.xCpl) + "  " +
                                      zyl::Trim(e.xBairro) + " " + zyl::Trim(e.xMun) + "/" + zyl::Trim(e.UF) + "  " +
                                      "Cep:" + zyl::FormatCep(Z(e.CEP, 8)) + "  " + "Tel:" + FormatarFone(e.fone));
  std::vector<std::string> partes = Quebrar(endereco, w);
  std::string bloco = i.FontePequena;
  for (std::size_t n = 0; n < partes.size(); ++n) bloco += (n ? kCrLf : "") + i.Codificar(partes[n]);
  Linhas.push_back(bloco);

  // IE and IM appear only when they are present; IE is formatted according to the emitter's state.
  std::string documentos = "CNPJ: " + zyl::FormatCpfCnpj(emitente.CNPJCPF);
  if (!emitente.IE.empty()) documentos += "  IE: " + zyl::FormatarIE(emitente.IE, emitente.enderEmit.UF);
  if (!emitente.IM.empty()) documentos += "  IM: " + emitente.IM;
  Linhas.push_back(i.AlinhaCentro + i.NegritoLiga + i.FontePequena + Enc(documentos) + i.NegritoDesliga);
  Linhas.push_back(i.LinhaSimples());
}

void TCupomESCPOS::ImprimirNaoFiscal() {
  auto& i = Impressora;
  Linhas.push_back(i.FonteNormal + i.AlinhaCentro + i.NegritoLiga + Enc(">> NAO E DOCUMENTO FISCAL <<") +
                   i.NegritoDesliga);
  Linhas.push_back(i.LinhaSimples());
}

void TCupomESCPOS::ImprimirRodape(bool cortar) {
  auto& i = Impressora;
  Linhas.push_back(i.FontePequena + EncSpread(RodapeFabricante(), i.Colunas));
  if (cortar) {
    // Even a count of 0 adds one blank line before the cut.
    AvancarLinhas(0);
    Linhas.push_back(i.Corte);
  }
}

void TCupomESCPOS::AvancarLinhas(int quantidade) {
  // The loop is inclusive, so it adds quantidade+1 empty lines, and one line when the count is
  // negative.
  for (int n = 0; n <= std::max(quantidade, 0); ++n) Linhas.emplace_back();
}

// Lines are joined with CR LF, with none after the last, and sent in one call; Linhas is left as
// it is.
void TCupomESCPOS::Enviar() {
  std::string texto;
  for (std::size_t n = 0; n < Linhas.size(); ++n) {
    if (n) texto += kCrLf;
    texto += Linhas[n];
  }
  Impressora.Imprimir(texto);
}

// The COO is preferred when it is nonzero. The '|' lets Spread push the cashier to the right edge.
std::string LinhaEmissao(zyl::TDateTime data, int32_t coo, int32_t pedido, int32_t caixa) {
  std::string numero = coo != 0 ? "Nr COO: " + Z(coo, 6) : "Nr PEDIDO: " + Z(pedido, 6);
  return "EMISSAO..: " + zyl::FormatDateTime("dd/mm/yyyy hh:nn:ss", data, zyl::DisplayFormatSettings()) + "   " +
         numero + " " + "|CAIXA: " + Z(caixa, 3);
}

// Data is taken as the moment of construction.
TRelatorioGenerico::TRelatorioGenerico(TMetodoImpressao metodo) : Data(zyl::Now()), Configuracao(metodo) {}

// Delegates so that Data and the settings are set the same way, then copies the company into
// Emitente.
TRelatorioGenerico::TRelatorioGenerico(TMetodoImpressao metodo, const IEmitente& empresa) : TRelatorioGenerico(metodo) {
  PreencherEmitenteNFe(empresa, Emitente);
}

void TRelatorioGenerico::ImprimirESCPOS() {
  TRelatorioESCPOS relatorio(*this);
  relatorio.Imprimir();
}

// Brand, port and speed are copied before ImprimirCabecalho calls SelecionarComandos.
void TRelatorioESCPOS::Montar() {
  auto& i = Impressora;
  const auto& r = Relatorio;
  i.Marca = r.Configuracao.Marca;
  i.Porta(r.Configuracao.Porta);
  i.Baud(r.Configuracao.Baud);
  ImprimirCabecalho(r.Emitente);
  ImprimirNaoFiscal();
  const int w = i.Colunas;

  // The emission line is printed only when there is a COO or an order number.
  if (r.COO != 0 || r.Pedido != 0) {
    Linhas.push_back(i.FontePequena + i.NegritoLiga + EncSpread(LinhaEmissao(r.Data, r.COO, r.Pedido, r.Caixa), w));
  }
  if (!r.Operador.empty()) {
    Linhas.push_back(Enc("Operador.: " + r.Operador) + i.NegritoDesliga);
    Linhas.push_back(i.LinhaSimples());
  }
  if (!r.Titulo.empty()) {
    Linhas.push_back(i.ExpandidoLiga + i.AlinhaCentro + Enc(r.Titulo) + i.ExpandidoDesliga);
    Linhas.emplace_back();
  }
  // Each subtitle is optional and is followed by a blank line.
  for (const std::string* subtitulo : {&r.Subtitulo1, &r.Subtitulo2}) {
    if (subtitulo->empty()) continue;
    Linhas.push_back(i.FontePequena + i.NegritoLiga + Enc(*subtitulo) + i.NegritoDesliga);
    Linhas.emplace_back();
  }

  // Text is encoded before tags become commands: command bytes above 0x7F must not pass the encoder.
  std::string corpo = i.AlinhaEsquerda + i.FonteNormal;
  for (std::size_t n = 0; n < r.Linhas.size(); ++n) {
    if (n) corpo += kCrLf;
    const auto& linha = r.Linhas[n];
    // Lines without markup are only encoded, so tag-like text in them prints literally.
    corpo += linha.Marcacao ? i.TraduzirTags(Enc(linha.Texto)) : Enc(linha.Texto);
  }
  // The whole body goes in as a single entry, with its lines joined by CR LF.
  Linhas.push_back(corpo);
  Linhas.emplace_back();
  Linhas.push_back(i.LinhaSimples());
  ImprimirRodape(true);
}

// Montar appends to Linhas and Enviar sends what has accumulated.
void TRelatorioESCPOS::Imprimir() {
  Montar();
  Enviar();
}

}  // namespace vexa
