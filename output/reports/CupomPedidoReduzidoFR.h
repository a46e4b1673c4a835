#pragma once

// The reduced sale receipt and the DANFCe as banded forms drawn from the sale's NF-e document, and the
// objects that print them through the spooler.

#include "output/printing/ConfiguracaoImpressao.h"
#include "output/printing/CupomPedidoESCPOS.h"
#include "output/reports/PaiCupomFortes.h"
#include "platform/nfe/NFe.h"

#include <memory>
#include <string>

namespace vexa {

class TPaiCupomPedidoReduzido;

class TPaiCupomPedidoReduzidoFR : public TPaiCupomFortes {
public:
  explicit TPaiCupomPedidoReduzidoFR(TPaiCupomPedidoReduzido& dono);

  // Not owned.
  const nfe::TNFe* NFe = nullptr;
  TDadosVenda DadosVenda;
  int IndiceItem = 0;
  int IndicePagamento = 0;
  // Sum of the payments printed so far.
  double Pago = 0;
  // The remaining-credit band; the configurations of this system leave it off.
  bool ImprimeLimiteDisponivel = false;
  TPaiCupomPedidoReduzido& Dono;

  // Lays the bands out again from the document, the sale data and the owner's options.
  void Montar();

protected:
  virtual void AdicionarBandas();

  rel::Band BandaCOO();
  rel::Band BandaLegenda();
  rel::SubDetail SubItens();
  rel::SubDetail SubPagamentos();
  rel::Band BandaLei12741();
  rel::Band BandaPosto();
  rel::Band BandaObservacao();
  // `linhasExtras` empty lines after the text.
  rel::Band BandaConfissao(int linhasExtras);
  rel::Band BandaAssinatura();
  rel::Band BandaLimiteDisponivel();
  rel::Band BandaCancelado();

  const nfe::TNFe& Documento() const;
  std::string LinhaItem(const nfe::TItemNFe& item) const;
};

// The DANFCe: the reduced receipt with the fiscal notices, access key, consumer, protocol and QR code,
// the QR code in the footer or, in the side layout, beside the consumer and protocol.
class TCupomDANFCeFR : public TPaiCupomPedidoReduzidoFR {
public:
  using TPaiCupomPedidoReduzidoFR::TPaiCupomPedidoReduzidoFR;

protected:
  void AdicionarBandas() override;

  rel::Band BandaCabecalhoDANFE();
  rel::Band BandaMensagemContribuinte();
  rel::Band BandaMensagemFiscal();
  rel::Band BandaConsumidor();
  rel::Band BandaRodape();
  rel::Band BandaProtocolo();
  rel::Band BandaQRLateral();

  bool Lateral() const;
  // "Número <nNF> Série <serie> Emissão <dhEmi>".
  std::string NumeroSerie() const;
};

// The fiscal notice by environment and emission type.
std::string MensagemFiscal(const nfe::TNFe& nfe);
// The 44 digits of the key in groups of four.
std::string ChaveEmGrupos(const std::string& chave);
// The recipient's address line: street, number, complement, district and city, each trimmed.
std::string EnderecoConsumidor(const nfe::TDest& destinatario);

// Prints a reduced receipt form of the document with the configuration (neither is owned).
class TPaiCupomPedidoReduzido {
public:
  TPaiCupomPedidoReduzido(const nfe::TNFe& nfe, const TConfiguracaoImpressaoPedido& configuracao);
  // The form reads both when it prints: a temporary would be gone by then.
  TPaiCupomPedidoReduzido(nfe::TNFe&&, const TConfiguracaoImpressaoPedido&) = delete;
  TPaiCupomPedidoReduzido(const nfe::TNFe&, TConfiguracaoImpressaoPedido&&) = delete;
  virtual ~TPaiCupomPedidoReduzido() = default;
  TPaiCupomPedidoReduzido(const TPaiCupomPedidoReduzido&) = delete;
  TPaiCupomPedidoReduzido& operator=(const TPaiCupomPedidoReduzido&) = delete;

  const nfe::TNFe& NFe;
  const TConfiguracaoImpressaoPedido& Configuracao;
  int NumCopias = 1;
  TCasasDecimais CasasDecimais;
  bool ImprimeQRCodeLateral = false;
  // The DANFCe's logo above the company header, in millimetres; none when empty.
  rel::Bitmap Logo;
  double LogoAltura = 0;
  double LogoLargura = 0;
  std::unique_ptr<TPaiCupomPedidoReduzidoFR> Formulario;

  // To the configuration's printer (else the default) with NumCopias copies, or to the preview with
  // Visualizar. With SelecionarImpressora the printer-setup hook asks first; cancelled (or no hook), nothing
  // prints. Raises what the rendering or the spooler raised.
  void Imprimir();

protected:
  // For forms that derive: the owner's form is made by the derived constructor.
  struct TSemFormulario {};
  TPaiCupomPedidoReduzido(const nfe::TNFe& nfe, const TConfiguracaoImpressaoPedido& configuracao, TSemFormulario);
  void Vincular(std::unique_ptr<TPaiCupomPedidoReduzidoFR> formulario);
};

class TCupomDANFCeFortes : public TPaiCupomPedidoReduzido {
public:
  // The QR code goes beside the consumer when parameter 419 is 4.
  TCupomDANFCeFortes(const nfe::TNFe& nfe, const TConfiguracaoImpressaoPedido& configuracao);
  TCupomDANFCeFortes(nfe::TNFe&&, const TConfiguracaoImpressaoPedido&) = delete;
  TCupomDANFCeFortes(const nfe::TNFe&, TConfiguracaoImpressaoPedido&&) = delete;
};

}  // namespace vexa
