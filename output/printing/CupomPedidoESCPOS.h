#pragma once

// The blocks of a sale receipt drawn from the sale's NF-e document, and the NFC-e auxiliary document
// (DANFCe) built from them, printed on an ESC/POS printer.

#include "output/printing/ConfiguracaoImpressao.h"
#include "output/printing/CupomESCPOS.h"
#include "platform/nfe/NFe.h"

#include <string>

namespace vexa {

// Decimals and masks of quantities and unit prices. An empty mask falls back to ",0." and the decimals.
struct TCasasDecimais {
  int qCom = 2;
  int vUnCom = 2;
  std::string MaskqCom = ",0.00";
  std::string MaskvUnCom = ",0.00";
};

// The payment code's description without accents ("01" "Dinheiro"); an unknown code comes back as it is.
std::string DescricaoFormaPagamento(const std::string& tPag);

class TCupomPedidoESCPOS : public TCupomESCPOS {
public:
  // Keeps both (neither is owned) and copies the item options and the sale data from the configuration.
  TCupomPedidoESCPOS(const TConfiguracaoImpressaoPedido& configuracao, const nfe::TNFe& nfe);

  bool ImprimeEmUmaLinha = false;
  bool ImprimeDescAcrescItem = false;
  bool ImprimeEAN = false;
  bool ViaConsumidor = true;
  TCasasDecimais CasasDecimais;
  const TConfiguracaoImpressaoPedido& Configuracao;
  const nfe::TNFe& NFe;
  TDadosVenda DadosVenda;

  void ImprimirItens();
  void ImprimirTotais(bool semSubtotais = false);
  void ImprimirPagamentos();
  void ImprimirConsumidor();
  void ImprimirVeiculo();
  void ImprimirInfComplementares();
  void ImprimirConfissaoDivida();

  // Sets the printer up from the configuration: brand, port and speed.
  virtual void Imprimir();

protected:
  std::string Quantidade(double qCom) const;
  std::string ValorUnitario(double vUnCom) const;
};

class TCupomDANFCeESCPOS : public TCupomPedidoESCPOS {
public:
  using TCupomPedidoESCPOS::TCupomPedidoESCPOS;

  // The whole DANFCe in Linhas, sent with one print.
  void Imprimir() override;
  // Composes without printing (also used by Imprimir).
  void Montar();
};

// Amounts as the receipts print them, with the display settings: "#,###,##0.00" and the like.
std::string FormatarValor(std::string_view mascara, double valor);

}  // namespace vexa
