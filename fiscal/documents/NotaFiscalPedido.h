#pragma once

// The NF-e and NFC-e issued from orders, and the factory that loads a stored document in the class of its
// model.

#include "fiscal/documents/NotaFiscal.h"
#include "orders/kinds/VeiculoPedido.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa {

class TFornecedor;
class TPedido;
class TPedidoVenda;

// What both models of an order's document share.
class TNotaFiscalPedido : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;

  // The vehicle of the order, for the printed copy; kept in memory only.
  TVeiculoPedido Veiculo;

  // Fills the document from the order: sale link, nature, presence, freight with the delivery address and
  // the company as carrier, coupon flag, supplier recipient, texts, vehicle and prescriptions.
  virtual void CarregarPedidos(TPedido& pedido);
  // The order's goods: cancelled, fully returned and service lines are left out; a sales return keeps
  // the whole quantity. Each takes the line's taxes (other charges as other expenses) and the product's
  // average withheld ST; the freight is spread over them.
  void CarregarItensDoPedido(TPedido& pedido);
  // A sales return pays nothing (kind 15); a purchase pays cash; a sale registered at the cash takes its
  // entry's lines, one not registered its receipt's cash, cheques, store credit and the rest as "other".
  void CarregarPagamentosDoPedido(TPedido& pedido);
  // The supplier standing for the session company (registered from the company when missing) becomes the
  // carrier, with that freight modality.
  void DefinirTransportadorEmpresa(int32_t modalidade);
  // Loads only a stored id; a new document (0) stays as it is.
  void CarregarNota(int32_t idNota, int32_t idEmpresa = 0) override;

protected:
  // Documents that also carry service lines answer true.
  virtual bool AceitaServicos() const { return false; }
  void LimparComplementos() override;
  // An order's document (origin "GER") rewrites its warehouse-99 movements, one per item.
  void GravarItensExtras() override;
  // The order whose document this is hears of the authorisation.
  void NotaAutorizada() override;
  // The supplier as carrier: id, city, modality and its identification and address.
  void AtribuirTransportador(const TFornecedor& fornecedor, int32_t modalidade);

private:
  // The order's own, not owned; set by CarregarPedidos.
  TPedido* pedido_ = nullptr;
};

// Model 55.
class TNotaFiscal55 : public TNotaFiscalPedido {
public:
  using TNotaFiscalPedido::TNotaFiscalPedido;
  void Initialize() override;

  // A customer standing for the farm of a rural producer; when set it is the recipient.
  int32_t IdFazenda = 0;

  // The rural property's NF-e series when there is one.
  int32_t Serie() const override;
  void SetIdNatureza(int32_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  void CarregarPedidos(TPedido& pedido) override;
  void SetFazenda(int32_t idCliente);
  // 0 same state, 1 same country, 2 abroad: from the first digit of a CFOP (others 0).
  static uint8_t DestOperacaoDoCFOP(const std::string& cfop);
  // Whether a credit sale's invoice gets a first duplicate of what the instalments leave of the order's
  // total: the command-line switch "AdicionaDuplicataNFe", read once (tests set it).
  static bool& AdicionaDuplicataNFe();

protected:
  void GravarCamposExtras(zyl::TQueryBuilder& b) override;
  // The order's movements are unlinked from the document, not deleted.
  void ExcluirMovimentosPedido() override;

private:
  // 0 when the recipient is in the issuer's state, 1 in its country, 2 abroad.
  uint8_t DestOperacaoPorEstados();
  // The store-credit sale as the invoice and its duplicates (only for goods).
  void CarregarFatura(TPedidoVenda& venda);
};

// Model 65.
class TNotaFiscal65 : public TNotaFiscalPedido {
public:
  using TNotaFiscalPedido::TNotaFiscalPedido;
  // EErroValidacaoNota when parameter 70 names no consumer customer.
  void Initialize() override;

  void SetIdNatureza(int32_t id) override;
  // A company of kind 3 reads the vehicle back from the order.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  void CarregarPedidos(TPedido& pedido) override;
  // The supplier of that id carries the goods at the issuer's account; EErroValidacaoNota "Transportador não
  // definido para operação com Entrega a Domicílio" when there is none.
  void DefinirTransportador(int32_t idFornecedor);
};

// Stored documents by their model.
class TNotaFiscalFactory {
public:
  // ERecordNotFound "Nota Fiscal não encontrada! (Id: <id>)" when the session company has no such id.
  static std::unique_ptr<TNotaFiscal> CarregarNota(int32_t idNota);
  // 65 an NFC-e, 62 an NFCom, anything else an NF-e; loaded when idNota > 0.
  static std::unique_ptr<TNotaFiscal> CriarNota(int32_t modelo, int32_t idNota);
  // Given to every document the factory makes when the session company is a pharmacy (kind 8); the
  // pharmacy module fills it.
  static std::function<void(TNotaFiscal&)>& ValidadaFarmacia();
};

}  // namespace vexa
