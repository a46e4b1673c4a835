#pragma once

// The NF-e and NFC-e issued from orders, and the factory that loads a stored document in the class of its
// model.

#include "fiscal/NotaFiscal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa {

class TPedido;

// What both models of an order's document share.
class TNotaFiscalPedido : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;

  // Fills the document from the order: sale link, nature, presence, freight and texts.
  virtual void CarregarPedidos(TPedido& pedido);
  // The order's goods: cancelled, fully returned and service lines are left out; a sales return keeps
  // the whole quantity. The freight is spread over them.
  void CarregarItensDoPedido(TPedido& pedido);
  // A sales return pays nothing (kind 15); a sale registered at the cash takes its entry's lines.
  void CarregarPagamentosDoPedido(TPedido& pedido);
  // Loads only a stored id; a new document (0) stays as it is.
  void CarregarNota(int32_t idNota, int32_t idEmpresa = 0) override;
  // The stored XML is what the component reads on the next building.
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }

protected:
  // Documents that also carry service lines answer true.
  virtual bool AceitaServicos() const { return false; }
  void LimparComplementos() override;
  // An order's document (origin "GER") rewrites its warehouse-99 movements, one per item.
  void GravarItensExtras() override;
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

protected:
  void GravarCamposExtras(zyl::TQueryBuilder& b) override;
  // The order's movements are unlinked from the document, not deleted.
  void ExcluirMovimentosPedido() override;
};

// Model 65.
class TNotaFiscal65 : public TNotaFiscalPedido {
public:
  using TNotaFiscalPedido::TNotaFiscalPedido;
  // EErroValidacaoNota when parameter 70 names no consumer customer.
  void Initialize() override;

  void SetIdNatureza(int32_t id) override;
  void CarregarPedidos(TPedido& pedido) override;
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
