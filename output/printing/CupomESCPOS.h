#pragma once

// Receipts composed line by line as ESC/POS text and sent to the printer in one piece. Every line is built
// from the command fields of the receipt's own driver, so one layout prints on any brand's command set.

#include "fiscal/documents/DocumentoAuxiliarNota.h"
#include "output/printing/ConfiguracaoImpressao.h"
#include "output/printing/ImpressoraESCPOS.h"
#include "platform/nfe/NFe.h"

#include "foundation/util/DateTime.h"

#include <string>
#include <string_view>
#include <vector>

namespace vexa {

class IEmitente;

// Layout notation shared by the receipts. Widths count characters (UTF-8 code points), not bytes.
// Text cut to `largura`; when it holds "|", widened to exactly `largura` with the blanks spread over the
// separators (which go), the parts trimmed, the first flush left and the last flush right. Parts that do
// not fit with a blank between them are not cut: the text wraps at its blanks (lines joined by CR LF) and
// the last part ends the last line, or goes flush right on a line of its own when it does not fit there.
std::string Spread(std::string_view texto, int largura);
// Cut or filled with blanks on the right to `largura`.
std::string PadR(std::string_view texto, int largura);
// Filled with blanks on the left to `largura`; never cut.
std::string PadL(std::string_view texto, int largura);
// The number with `digitos` digits, zero-filled.
std::string Z(long long numero, int digitos);
// Text from data without control characters (below 0x20 and 0x7F), so no field can send printer commands.
std::string SemControles(std::string_view texto);
// "(DD)NNNN-NNNN" and the like by the number of digits; other lengths come back as they are.
std::string FormatarFone(std::string_view fone);

// The footer text before it is spread: web address, "|", the maker's name and telephone.
std::string RodapeFabricante();

class TCupomESCPOS {
public:
  TCupomESCPOS() = default;
  virtual ~TCupomESCPOS() = default;
  TCupomESCPOS(const TCupomESCPOS&) = delete;
  TCupomESCPOS& operator=(const TCupomESCPOS&) = delete;

  TImpressoraESCPOS Impressora;
  std::vector<std::string> Linhas;
  // The footer ends with a blank line and a cut.
  bool Cortar = true;

  void ImprimirCabecalho(const nfe::TEmit& emitente);
  void ImprimirNaoFiscal();
  void ImprimirRodape(bool cortar);
  void AvancarLinhas(int quantidade);

protected:
  // Encoded text of data: control characters removed first.
  std::string Enc(std::string_view texto) const;
  // Enc of the spread text; the line break a spread may add survives the control-character filter.
  std::string EncSpread(std::string_view texto, int largura) const;
  // The lines joined by CR LF, sent with one print of the driver.
  void Enviar();
};

// The generic report the parametrised reports fill: titles, body and the emission line's numbers.
class TRelatorioGenerico {
public:
  // Data is the clock's time now; the issuer comes from the company.
  TRelatorioGenerico(TMetodoImpressao metodo, const IEmitente& empresa);
  // Without a company: the caller fills Emitente.
  explicit TRelatorioGenerico(TMetodoImpressao metodo);
  virtual ~TRelatorioGenerico() = default;

  struct TLinha {
    std::string Texto;
    // Markup lines have their tags translated into printer commands; data lines print literally.
    bool Marcacao = false;
  };

  std::string Titulo, Subtitulo1, Subtitulo2;
  zyl::TDateTime Data;
  TConfiguracaoImpressao Configuracao;
  std::vector<TLinha> Linhas;
  int32_t Caixa = 0, Pedido = 0, COO = 0;
  std::string Operador;
  nfe::TEmit Emitente;

  void AdicionarLinha(std::string texto) { Linhas.push_back({std::move(texto), false}); }
  void AdicionarMarcacao(std::string texto) { Linhas.push_back({std::move(texto), true}); }

  // Prints by the configuration's method (spooler: the banded form; port: ESC/POS text; others: nothing).
  // Never raises: a failure is logged and shown as an error message, and the answer is false.
  bool Imprimir();
  virtual void ImprimirFortes();
  virtual void ImprimirESCPOS();
};

class TRelatorioESCPOS : public TCupomESCPOS {
public:
  explicit TRelatorioESCPOS(const TRelatorioGenerico& relatorio) : Relatorio(relatorio) {}

  const TRelatorioGenerico& Relatorio;

  // Composes the report in Linhas and prints it.
  void Imprimir();
  // Composes without printing (also used by Imprimir).
  void Montar();
};

// "EMISSAO..: <date>   Nr COO: <n>|CAIXA: <n>" (or "Nr PEDIDO: " when there is no COO), before spreading.
std::string LinhaEmissao(zyl::TDateTime data, int32_t coo, int32_t pedido, int32_t caixa);

}  // namespace vexa
