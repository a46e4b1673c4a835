#pragma once

// The restaurant order: the consumption of one table, card or ticket (TMrdMovimentacao), with its items
// (TMrdProdutosConsumidos) and the back-office sale that mirrors it in TVdaPedido. Type and status are
// stored as letters. Items save themselves; every change of the item list recomputes the totals and saves
// the order. Orders are found only in the session's company.

#include "api/restaurant/FichaMardo.h"
#include "api/restaurant/ItensPedidoMardo.h"
#include "api/restaurant/VendaRetaguarda.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa {
class TRegistradoraAtiva;
}

namespace mardo {

// A quantity paid of one item of the order.
struct TQuantidadePaga {
  int32_t IdItem = 0;
  zyl::Currency Quantidade;
};

// An operation the restaurant order refuses (an invalid item).
ZYL_DECLARE_EXCEPTION(EOperacaoInvalida, zyl::ZylException);

// Order types: 1 table "M", 2 card "C", 3 ticket "B" (also read from "F"), 4 "P", 5 "G". Any other letter
// reads as a table; a type outside 1..5 is written "-".
std::string LetraTipo(uint8_t tipo);
uint8_t TipoDaLetra(const std::string& letra);
// Statuses: 1 "D" new, 2 "C" consuming, 3 "F" closing, 4 "E" invoiced, 5 "R" reserved, 6 "B" blocked,
// 7 "A" paid awaiting checking. A blank letter reads as 2; any other unknown letter raises ZylException
// "Status indefinido: <letter>".
std::string LetraSituacao(uint8_t situacao);
uint8_t SituacaoDaLetra(const std::string& letra);

class TPedidoMardo : public zyl::TActiveRecord, public vexa::IPedidoVenda {
public:
  explicit TPedidoMardo(zyl::TCreateKey key);
  // Desbloquear, then the ticket, the sale and the items.
  ~TPedidoMardo() override;

  static constexpr const char* kGerador = "GEN_TMRDMOVIMENTACAO_ID";

  int32_t Empresa = 0;
  int32_t IdMovimentacao = 0;  // 0 while new
  uint8_t Tipo = 1;
  uint8_t Situacao = 1;
  zyl::TDateTime Abertura;
  zyl::TDateTime Periodo;  // the cash period that invoiced it
  int32_t PessoasQtde = 1;
  zyl::Currency Servicos;
  zyl::Currency TaxaEntrega;
  zyl::Currency Desconto;
  zyl::Currency DescontoParceiro;
  zyl::Currency ValorRecebido;  // the payment-form lines of IdRegistro
  zyl::Currency CouvertValor;   // per person
  int32_t CouvertQtde = 1;
  int32_t IdRegistro = 0;
  TAtendente Atendente;
  std::string Localizacao;  // of the card or table row, as read
  bool Alterado = false;    // an item was added
  // After every change of the totals or the status.
  std::function<void(TPedidoMardo&)> OnAlterado;

  // A new order of that number and attendant ("ATENDENTE").
  static std::unique_ptr<TPedidoMardo> Criar(int32_t numero, int32_t idAtendente);
  // Always an order; IdMovimentacao 0 when the id is not an order of the company.
  static std::unique_ptr<TPedidoMardo> BuscarPorId(int64_t id);

  // ---- virtual slots, in their order ----
  // "Pedido <number>".
  virtual std::string Descricao() const;
  virtual bool Expirado() const { return false; }
  virtual int32_t Numero() const { return numero_; }
  virtual void SetNumero(int32_t numero) { numero_ = numero; }
  // Forwards to the back-office sale.
  virtual void SetCliente(const vexa::TCliente& cliente);
  // EValidationError "<kind> <number> não disponível" for a number NumeroValido refuses; else the order of
  // the company bound to that table or card number of the order's type, when there is one.
  virtual void CarregarPorNumero(int32_t numero);
  // Deletes the back-office sale, then the order's row.
  virtual void Excluir();
  virtual void AdicionarItem(std::unique_ptr<TItemPedidoMardo> item);
  virtual bool NumeroValido(int32_t numero) const {
    (void)numero;
    return true;
  }
  // Through the session's record locker, key "<type letter><number>".
  virtual void Bloquear();
  virtual void Desbloquear();

  // ---- the record ----
  // The defaults, the sale (status 1, kind 16, condition -1), the item list, parameter 549's service.
  void Initialize() override;
  // The order of that id in the company, read through its table or card row first.
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // ZylException "Número da Mesa/Cartão não pode ser zero" for number 0 (nothing written); else the sale's
  // header, then the order's row, in one transaction. Items are saved by themselves.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string ToString() const override { return "Pedido"; }
  std::string TableName() const override { return "TMrdMovimentacao"; }
  // Every field, the items and the sale.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // Validates the item (EOperacaoInvalida with its messages; the item is freed), gives it the attendant and
  // the table number, status 2, appends it to the list (which saves order and item); returns its index.
  int IncluirItem(std::unique_ptr<TItemPedidoMardo> item);
  // As IncluirItem, but the list only takes the item: neither item nor order is saved and the totals are not
  // recomputed, for a caller that saves each item and then the order once.
  int IncluirItemSemGravar(std::unique_ptr<TItemPedidoMardo> item);
  // The status in memory, then OnAlterado.
  void SetSituacao(uint8_t situacao);
  // Writes only the status letter; the status in memory is unchanged.
  void GravarSituacao(uint8_t situacao);
  // Writes Atendente, TotalBruto and TotalLiquido.
  void GravarTotais();
  // The service value; 0 also zeroes and saves every item's service percentage.
  void SetServicos(zyl::Currency valor);
  // Service (parameter 549, else the items'), the stored couvert, discounts, guests and service (as loaded,
  // until the order writes its row), and the amount received.
  void RecalcularTotais();
  // Items + service + couvert + delivery - (received + discounts), rounded to cents, never below 0.
  zyl::Currency Saldo() const;
  // CouvertQtde x CouvertValor.
  zyl::Currency TotalCouvert() const;
  // The items' gross total.
  zyl::Currency ValorProdutos() const;
  // The item list's change callback: totals, save, OnAlterado.
  void ItensAlterados();
  std::string GetNomeCliente();
  int32_t IdRetaguarda() const;

  // ---- the back-office sale ----
  // Rebuilds the sale from the order and saves it: condition -1, one line per item (a pizza's flavours in its
  // place), the discount Desconto + DescontoParceiro, the service, couvert and delivery lines, the net total
  // rounded, the receipt's amount to receive = Saldo, status 2. What of the discount the lines cannot take
  // comes off their increases, then off the service, couvert and delivery (a fee brought to 0 has no line). Writes
  // inside the caller's transaction and never commits: without an active transaction it raises EOperacaoInvalida and
  // writes nothing.
  void AtualizarVenda();
  // A sale line for the item: its product priced at the item's unit price, its quantity and DescricaoCompleta;
  // a half portion (fraction exactly 0.5 of a product that sells them) folds the half price and complements
  // into the unit price, any other item carries its complements as the line's increase.
  static std::unique_ptr<vexa::TItemPedido> ItemDaVenda(const TItemPedidoMardo& item,
                                                        std::unique_ptr<vexa::TProduto> produto);
  // A fee line: the product priced at the value, quantity 1, the description.
  static std::unique_ptr<vexa::TItemPedido> ItemDeTaxa(std::unique_ptr<vexa::TProduto> produto,
                                                       const std::string& descricao, zyl::Currency valor);

  // Registers the sale at the register (status 2, the attendant as salesperson) and takes its entry. Once
  // nothing is left to pay: Periodo = the opening of the register's period, status 4 unless it is 7,
  // TEventoVendaMardoFaturada, the ticket closed; at status 4 the table or card is unbound unless
  // parameter 513 keeps it for the desktop's checking. Then the order is saved, its totals with it, and
  // OnAlterado fires. Runs in the caller's transaction.
  void Faturar(vexa::TRegistradoraAtiva& registradora, const std::vector<TQuantidadePaga>* pagas = nullptr);
  // Adds each quantity to the QtdePaga of the item of that id and saves the item.
  void AplicarQuantidadesPagas(const std::vector<TQuantidadePaga>& pagas);

  // ---- the customer ticket ----
  // The order's ticket, created on first use with the order's id, type letter and number.
  TFichaMardo& GetFicha();
  // A ticket was created for the order.
  bool TemFicha() const { return ficha_ != nullptr; }

  TItensPedidoMardo& Itens() const { return *itens_; }
  TVendaRetaguarda& Retaguarda() const { return *retaguarda_; }

  // ---- the order interface: the sale's, with the order's balance as net total ----
  int32_t GetIdPedido() const override;
  int32_t GetEmpresa() const override { return Empresa; }
  uint8_t GetStatus() const override;
  int32_t GetIdComissionado() const override;
  double GetTotalLiquido() const override { return Saldo().ToDouble(); }
  double GetEntrada() const override;
  const vexa::IDestinatario& GetDestinatario() override;
  vexa::TCondicaoPagto& GetCondicaoPagto() override;
  vexa::TNaturezaOperacao& GetNaturezaOperacao() override;
  vexa::TEntrega& GetEntrega() override;
  bool EhInterestadual() override;
  vexa::TPedido& GetPedido() override { return *retaguarda_; }
  double GetTaxaIssRetido() const override;
  bool RetemISS() override;
  int32_t GetIdCliente() const override;
  void SetIdCliente(int32_t idCliente) override;
  void VincularNotaFiscal(int32_t idNota) override;
  vexa::TCliente& GetCliente() override;
  const std::string& GetClienteNome() const override;
  vexa::IRecebimentoPedido& PrepararRecebimento() override;
  bool MovimentaFinanceiro() override;
  void GetNomeDocumentoCliente(std::string& nome, std::string& documento) override;
  zyl::TDateTime GetData() const override;
  void SetClienteNome(const std::string& nome) override;
  void GetIdentBeneficiario(vexa::TIdentBeneficiario& beneficiario) const override;
  void SetIdentBeneficiario(const vexa::TIdentBeneficiario& beneficiario) override;

protected:
  // The order of the company bound to that table or card number of the order's type, when there is one; no
  // check of the number.
  void LerPorNumero(int32_t numero);

private:
  // What RecalcularTotais takes of the order's stored row.
  struct TTotaisGravados {
    zyl::Currency Servicos, Desconto, DescontoParceiro, CouvertValor;
    int32_t CouvertQtde = 0;
    bool PessoasNulo = true;
    int32_t PessoasQtde = 0;
  };
  static TTotaisGravados LerTotaisGravados(zyl::IDataSet& linha);
  void LerPorConsulta(const char* sql, int64_t chave);
  // EOperacaoInvalida with the item's messages when it is invalid; else the order's attendant and number,
  // and status 2.
  void PrepararItem(TItemPedidoMardo& item);
  // The sale's header and the order's row, in one transaction.
  void Gravar();

  int32_t numero_ = 0;
  std::unique_ptr<TItensPedidoMardo> itens_;
  std::unique_ptr<TVendaRetaguarda> retaguarda_;
  std::unique_ptr<TFichaMardo> ficha_;
  // The stored totals as the load read them, until this order writes its row: not read again meanwhile.
  std::optional<TTotaisGravados> gravados_;
};

}  // namespace mardo
