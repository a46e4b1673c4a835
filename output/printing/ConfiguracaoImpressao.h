#pragma once

// Print settings: how a receipt or report is printed (through the spooler as a form, or straight to the
// printer's port as ESC/POS text), on which printer, and, for sale receipts, what they show and the sale
// data the receipt prints.

#include "finance/cash/ConfiguracaoImpressora.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <string>

namespace vexa {

enum class TMetodoImpressao : uint8_t { tImpSpool = 0, tImpPorta = 1 };

class TConfiguracaoImpressao {
public:
  explicit TConfiguracaoImpressao(TMetodoImpressao metodo);
  virtual ~TConfiguracaoImpressao() = default;

  TMetodoImpressao Metodo;
  bool Visualizar = false;
  bool SelecionarImpressora = false;
  // Characters per line.
  int LarguraPagina = 48;
  int Copias = 1;
  // Brand, speed and port of a port printer.
  TMarcaImpressora Marca = TMarcaImpressora::iEpson;
  // Printer name; empty is the default printer.
  std::string Impressora;
  int Baud = 0;
  std::string Porta;
  // The workstation's computer name.
  std::string Terminal;

  // 'Impressora "<name>" via "Spool|Porta" Marca "<brand>" Porta "<port>"', for failure messages.
  std::string Descricao() const;
};

// The sale a receipt prints.
struct TDadosVenda {
  // Plate and odometer as printed; nested, as the catalogue's vehicle class has the same name.
  struct TVeiculo {
    std::string Placa;
    std::string Km;
  };

  int32_t Caixa = 0;
  // Counter of the fiscal printer's document.
  int32_t COO = 0;
  int32_t Pedido = 0;
  // The customer's remaining credit.
  zyl::Currency LimiteDisponivel;
  std::string Cliente;
  std::string Vendedor;
  // Paid (in part) on store credit.
  bool Crediario = false;
  std::string Observacao;
  TVeiculo Veiculo;
  uint8_t TipoVenda = 0;
};

struct TDadosNFCe {
  // The QR code's contents.
  std::string QRCode;
  // Where the document is looked up by its access key.
  std::string UrlConsulta;
};

// Settings of sale (order) receipts, from the order printing parameters.
class TConfiguracaoImpressaoPedido : public TConfiguracaoImpressao {
public:
  // Method from parameter 172, then Carregar.
  TConfiguracaoImpressaoPedido();

  bool ConfissaoDivida = false;
  bool ImprimeDescAcrescItem = false;
  bool ImprimeEmUmaLinha = false;
  bool ImprimeEAN = false;
  TDadosVenda DadosVenda;
  TDadosNFCe DadosNFCe;

  // Printer (parameter 177 when 176 is set), preview (180), item lines (416, 415, 417) and, printing to a
  // port, brand, port and speed (185, 186, 187).
  virtual void Carregar();
};

}  // namespace vexa
