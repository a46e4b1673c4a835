#pragma once

// The benefit authoriser of a pharmacy sale: holds the partner of the order's transaction, loads and writes
// the transaction with its authorised lines, and binds the sale's items to those lines.
//
// An item is bound by a key (the product id and the 1-based position of its line), never by a pointer into
// the partner's list: a partner's answer may empty and refill the list, and a key whose position no longer
// holds that product reads as unbound.

#include "output/pharmacy/PBM.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Where an item's authorised line is, kept in the item.
struct TVinculoPBM {
  int32_t IdProduto = 0;
  int Posicao = 0;  // 1-based; 0 unbound
};

// What the authoriser needs of a sale's item.
class IItemPBM {
public:
  virtual ~IItemPBM() = default;
  virtual int32_t GetIdProduto() const = 0;
  virtual double GetQtde() const = 0;
  virtual void SetQtde(double qtde) = 0;
  virtual std::string GetDescricao() const = 0;
  virtual void SetValorUnitario(double preco) = 0;
  // The product's retail price.
  virtual double GetPrecoVarejo() const = 0;
  // The item's value discount per unit and its percentage.
  virtual zyl::Currency GetValorDesconto() const = 0;
  virtual double GetPercentualDesconto() const = 0;
  virtual std::string GetUnidade() const = 0;
  virtual std::string GetCodBarras() const = 0;
  // Recomputes the item's totals after a price or quantity change.
  virtual void Recalcular() = 0;
  // The item's binding, read and written by the authoriser only.
  virtual TVinculoPBM& VinculoPBM() = 0;
};

// What the authoriser needs of its sale.
class IVendaPBM {
public:
  virtual ~IVendaPBM() = default;
  // Switches the benefit on or off; on binds every item.
  virtual void SetUsaPBM(bool valor) = 0;
  // The sale's items, in item order.
  virtual std::vector<IItemPBM*> ItensPBM() = 0;
};

// ---- partners by type ----------------------------------------------------------------------------------

// Creates the partner object of a type for a sale (which may be none).
using TFabricaParceiroPBM = std::function<std::unique_ptr<TPBM>(IVendaPBM* venda)>;

// Registers the partner of a type (start-up); a second registration of a type replaces the first.
void RegistrarParceiroPBM(int16_t tipo, TFabricaParceiroPBM fabrica);
void LimparParceirosPBM();
// The registered partner of the type, or a plain TPBM; either with Parceiro = tipo.
std::unique_ptr<TPBM> CriarParceiroPBM(int16_t tipo, IVendaPBM* venda);

// ---- the authoriser ------------------------------------------------------------------------------------

class TAutorizadorPBM : public zyl::TActiveRecord {
public:
  // With a plain partner of type 0; the sale (may be null) outlives the authoriser.
  TAutorizadorPBM(zyl::TCreateKey key, IVendaPBM* venda);
  explicit TAutorizadorPBM(zyl::TCreateKey key) : TAutorizadorPBM(key, nullptr) {}

  int16_t Parceiro = 0;
  int32_t IdPedido = 0;
  IVendaPBM* Venda() const { return venda_; }
  TPBM& PBM() { return *pbm_; }
  const TPBM& PBM() const { return *pbm_; }

  // Nothing for the current type; else a new partner of the type replaces the current one.
  void DefinirParceiro(int16_t tipo);
  // Nothing when the id is above 0 and already loaded; else the transaction of the order and its lines,
  // after which the sale, when there is one, switches the benefit on.
  void CarregarDoPedido(int32_t idPedido);
  // The order's transaction in the session company: the partner, its numbers, agreement, effectuation
  // results and receipt. False without a row.
  bool CarregarTransacao(int32_t idPedido);
  // The order's stored lines, then the totals.
  void CarregarItens(int32_t idPedido);
  // Inserts the transaction and its lines under new ids (the sale deleted the order's rows first).
  void Gravar();
  // Empties the partner's lines.
  void Limpar();

  // ---- forwarded to the partner ---------------------------------------------------------------------
  void EfetivarVenda() { pbm_->EfetivarVenda(); }
  void ConfirmarVenda() { pbm_->ConfirmarVenda(); }
  bool TestarConexao() { return pbm_->TestarConexao(); }
  bool Efetivada() const { return pbm_->Efetivada(); }
  TPBMConvenio& Convenio() { return pbm_->Convenio(); }
  TItensPBM& Itens() { return pbm_->Itens; }
  std::vector<std::string>& Comprovante() { return pbm_->Comprovante; }
  int32_t Tipo() const { return pbm_->Tipo; }
  const std::string& Autorizacao() const { return pbm_->Autorizacao; }
  int32_t GetIdTransacao() const { return pbm_->IdTransacao; }
  void SetIdTransacao(int32_t id) { pbm_->IdTransacao = id; }
  const std::string& EfeAutorizacao() const { return pbm_->EfeAutorizacao; }
  const std::string& EfeNSU() const { return pbm_->EfeNSU; }
  const std::string& EfeNumLote() const { return pbm_->EfeNumLote; }
  const std::string& EfeStatus() const { return pbm_->EfeStatus; }
  void SetNumeroDocumento(const std::string& numero) { pbm_->NumeroDocumento = numero; }
  void SetSerieDocumento(const std::string& serie) { pbm_->SerieDocumento = serie; }

  // ---- the sale's items -----------------------------------------------------------------------------
  // The line the item is bound to, or null when unbound or its line is gone.
  TItemPBM* LinhaDoItem(IItemPBM& item);
  // Binds the item to the first line of its product: a quantity above the approved one is cut to it with
  // a message; the item takes the line's gross price and the line the item's quantity and description.
  void VincularItem(IItemPBM& item);
  // An unbound item gets a line of its own from its quantity, prices, discount, product and barcode.
  void AdicionarItem(IItemPBM& item);
  // A bound item's line is dropped and the item unbound; the sale's items bound further down follow
  // their lines up.
  void RemoverItem(IItemPBM& item);

  // The type, the order id and the partner's data.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  IVendaPBM* venda_;
  std::unique_ptr<TPBM> pbm_;
};

}  // namespace vexa
