#pragma once

// The receipt-printer driver: the command bytes of each printer brand, the tag markup the receipts are
// written in (<n>bold</n>, <ce>, <ean13>…), the text encoding each brand reads, and sending a finished
// receipt to the printer's port in one piece.

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// Stored as this number in the parameters and print settings; an unknown number prints as Epson.
enum class TMarcaImpressora : uint8_t { iEpson = 0, iBematech = 1, iDaruma = 2, iDiebold = 3 };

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

  void Porta(const std::string& porta) { porta_ = porta; }
  const std::string& Porta() const { return porta_; }
  void Baud(int baud) { baud_ = baud; }
  int Baud() const { return baud_; }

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

  // Sends the text to the port in one piece, the port closed in every case. Any failure, a short write
  // included, raises "Falha na impressão…" with the port's error; nothing is retried.
  void Imprimir(const std::string& texto) const;

private:
  std::string porta_ = "COM1";
  int baud_ = 9600;
};

}  // namespace vexa
