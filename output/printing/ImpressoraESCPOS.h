#pragma once

// The receipt-printer driver: the command bytes of each printer brand, the tag markup the receipts are
// written in (<n>bold</n>, <ce>, <ean13>…), the text encoding each brand reads, and sending a finished
// receipt to the printer's port in one piece.

#include "finance/cash/ConfiguracaoImpressora.h"
#include "platform/print/PrinterPort.h"

#include <string>
#include <string_view>

namespace vexa {

// Barcode settings; all zero unless an owner changes them, and the brands' defaults apply to zeros.
struct TConfigBarras {
  bool MostrarCodigo = false;
  int Altura = 0;
  int LarguraLinha = 0;
  int Margem = 0;
};

class TImpressoraESCPOS {
public:
  TMarcaImpressora Marca = TMarcaImpressora::iEpson;
  // Characters per line in the small font.
  int Colunas = 48;
  TConfigBarras Barras;
  // Where Imprimir sends the receipt: the port text and a terminal's speed.
  platform::print::PrinterDevice Dispositivo;

  std::string Inicializa, EspacoEntreLinhas, PaginaCodigo;
  std::string NegritoLiga, NegritoDesliga, ExpandidoLiga, ExpandidoDesliga;
  std::string FonteNormal, FontePequena;
  std::string SublinhadoLiga, SublinhadoDesliga, ItalicoLiga, ItalicoDesliga;
  std::string CondensadoLiga, CondensadoDesliga;
  std::string AlinhaEsquerda, AlinhaCentro, AlinhaDireita;
  std::string Corte, Logo;
  std::string BarrasEAN8, BarrasEAN13, BarrasStd, BarrasInter, BarrasCode11, BarrasCode39, BarrasCode93, BarrasCode128,
      BarrasUPCA, BarrasCodabar, BarrasMSI;
  std::string FimBarras;

  // Loads the command set and the columns of Marca. Diebold only writes the commands it has.
  void SelecionarComandos();

  void Porta(const std::string& porta) { Dispositivo.Port = porta; }
  const std::string& Porta() const { return Dispositivo.Port; }
  void Baud(int baud) { Dispositivo.Baud = baud; }
  int Baud() const { return Dispositivo.Baud; }

  // The text (UTF-8) as the printer reads it: UTF-8 for Bematech, Windows-1252 for the others, '?' for a
  // character the code page lacks.
  std::string Codificar(std::string_view texto) const;
  // The bytes of one tag, in any letter case; a tag it does not know comes back lower-cased.
  std::string TraduzirTag(std::string_view tag) const;
  // Every tag of the text replaced by its bytes. An unterminated "<" ends the scan.
  std::string TraduzirTags(std::string_view texto) const;
  std::string LinhaSimples() const;
  std::string LinhaDupla() const;
  // The command that prints the data as a QR code on this brand.
  std::string QRCode(std::string_view dados) const;

  // Sends the text to the device in one piece, the device closed in every case. Any failure (an empty or
  // unknown port text, a device that does not open, a short write, a refused job) raises "Falha na
  // impressão…" with the device's error; nothing is retried.
  void Imprimir(const std::string& texto) const;
};

}  // namespace vexa
