#pragma once

// The service order: a sales order of kind 5 plus one row of TOrdemServico, for the repair of an object a
// customer leaves. Next to the order's status it keeps a situation of its own, stored as its text. Every
// save and every change of its lines posts "REFRESH_ORDENS" and "REFRESH_PRODUTOS" so that the desktop
// screens refresh their lists; the lines save the order as they come and go.

#include "foundation/util/DateTime.h"
#include "orders/kinds/ObjetoOS.h"
#include "orders/kinds/PedidoVenda.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TOrdemServico : public TPedidoVenda {
public:
  explicit TOrdemServico(zyl::TCreateKey key);
  ~TOrdemServico() override;

  static constexpr const char* kEventoOrdens = "REFRESH_ORDENS";
  static constexpr const char* kEventoProdutos = "REFRESH_PRODUTOS";

  // Indexes of the situation.
  enum TSituacao : uint8_t { osAberta, osExecutando, osEncerrada, osFinalizada, osRegistrada, osCancelada };
  // "ABERTA", "EXECUTANDO", ...; "ABERTA" outside the list.
  static std::string NomeSituacao(uint8_t situacao);
  // The index of a stored text; 0 for a text outside the list.
  static uint8_t SituacaoDoTexto(const std::string& texto);

  // ---- columns of TOrdemServico ----
  int32_t IdOrdem = 0;  // the service order's number within the company; 0 until saved
  int32_t Prisma = 0;   // the tag number
  uint8_t Situacao = osAberta;
  zyl::TDateTime Previsao;  // stored as PrevisaoData and PrevisaoHora; 0: none
  zyl::TDateTime Encerramento;
  zyl::TDateTime Fechamento;  // written, not read
  std::string Pertences;      // belongings left with the object
  std::string Defeito;        // the defect reported
  int32_t IdResponsavel = 0;  // technician in charge
  int32_t IdMecanico = 0;
  std::string Lacre;
  std::string Selo;
  std::string DescricaoObjeto;
  std::string LocalizacaoObj;
  // The down payment recorded on the service order; the order's own is TPedido::Entrada.
  double Entrada = 0;
  int32_t IdUsuario = 0;  // who created it
  int32_t Imagem = 0;     // read only: the image number of the situation read
  // ---- column of TVdaPedido ----
  std::string KM;

  // ---- overrides ----
  // The sales order's defaults, then the object, condition and nature of the service-order parameters,
  // situation "ABERTA" and status 1.
  void Initialize() override;
  // The nature's check, then the sales order and the service-order row in one transaction, then the two
  // events. An order marked for deletion is deleted instead.
  bool Save() override;
  // The service order of the order with that id (of the current company), with its order.
  void Load(int64_t idPedido) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  // Reads the service order again by IdOrdem.
  zyl::TActiveRecord& Refresh() override;
  // "Ordem de Serviço Nº <IdOrdem>".
  std::string ToString() const override;
  // The sales order's copy, then the service order's fields; the object through AtribuirObjeto.
  void AssignTo(zyl::TActiveRecord& target) const override;
  // KM only: the sales order's own columns are left as they are.
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
  void CarregarCamposExtras(zyl::IDataSet& dataSet) override;
  // The base's step, then the order saved, then the line.
  void ItemAdicionado(TItemPedido& item) override;
  // Sets the salesperson and reads its record again; the lines keep their commissions.
  void SetIdComissionado(int32_t idComissionado) override;
  // The base's step, then the situation the status brings: 2 "FINALIZADA", 3 "REGISTRADA", 4 "CANCELADA".
  void SetStatus(uint8_t status) override;
  // The service-order row, then the order's rows.
  void ExcluirPedido() override;
  // Reopens an "ENCERRADA" or "FINALIZADA" order: status 1, "EXECUTANDO", and the two events.
  void VerificarPodeAbrir() override;
  // Refused for a registered service order; else the order's cancellation and "CANCELADA".
  void Cancelar(const std::string& motivo) override;
  // Only for a cancelled service order: the base's step, then "EXECUTANDO" with item rows, else "ABERTA",
  // and the order saved.
  void AnularCancelamento() override;
  // The base's step (the line saves the order), then "EXECUTANDO" and the two events.
  void AdicionarItem(std::unique_ptr<TItemPedido> item) override;
  // The line's rows deleted, the line taken out, the order saved.
  void RemoverItem(TItemPedido& item) override;
  // The base's step, then "CANCELADA" when orders are cancelled with their registration (parameter 114),
  // else "ENCERRADA"; the service order's down payment becomes 0.
  void CancelarRegistro() override;
  // A service order is never cleared for reuse.
  void Limpar() override {}

  // ---- the service order's own ----
  // The service order and its order; ERecordNotFound "Ordem de Serviço <id> não foi encontrada!".
  void CarregarOrdem(int32_t idOrdem);
  // Writes the situation's text (keyed by IdOrdem) and takes the index.
  void GravarSituacao(uint8_t situacao);
  // The order has movement rows, valid or not.
  bool TemItens();
  // ZylException unless the order's nature is of operation type 5.
  void ValidarNatureza();
  // The object and its description; an object other than the default one brings its customer; the plate
  // and asset number become the additional information.
  void AtribuirObjeto(const TObjetoOS& objeto);
  TObjetoOS& Objeto() { return *objeto_; }
  const TObjetoOS& Objeto() const { return *objeto_; }

private:
  void GravarOrdem(int32_t idOrdem);
  // Writes the situation and, when given, the down payment, on the row of the order's IdPedido.
  void GravarSituacaoDoPedido(bool zerarEntrada);
  static void PublicarEventos();

  std::unique_ptr<TObjetoOS> objeto_;
};

}  // namespace vexa
