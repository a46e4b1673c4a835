#pragma once

// The commissions of one registered order. Every salesperson of every line earns a commission split into an
// at-sight part and an on-term part, in the proportion the register entry's payments give; the manager writes
// them per line and salesperson (TVdaProdutoComissionado) and per order and salesperson (TVdaPedidoComissao),
// releases at once what was received at sight (and the cheque and card kinds the parameters name), recomputes
// the order's registered returns and releases what settlements already received. A sales return gets negative
// commissions against the order it returns.
//
// A manager lives for one GerarComissoes. It reads the salespeople, classes, grids and groups the order
// needs once and keeps them for every line.

#include "catalog/products/ClasseProduto.h"
#include "catalog/sales/Comissionado.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "orders/commissions/GrupoComissao.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

class TItemPedido;
class TPedido;
class TPedidoVenda;

// A rate pair, in percent.
struct TTaxasComissao {
  zyl::Currency AVista;
  zyl::Currency APrazo;
  bool operator==(const TTaxasComissao&) const = default;
};

class TGerenciadorComissao : public zyl::TActiveRecord {
public:
  // Out of line: the manager owns a sale, declared only here.
  explicit TGerenciadorComissao(zyl::TCreateKey key);
  ~TGerenciadorComissao() override;

  static constexpr char kOrigemVenda[] = "VENDA";
  static constexpr char kOrigemDevolucao[] = "DEVOLUCAO";

  // ---- the order ----
  int32_t Empresa = 0;  // the current company, taken at creation
  int32_t IdPedido = 0;
  int32_t IdPedidoOrigem = 0;  // the returned order, or the order itself
  zyl::Currency TotalLiquido;
  int32_t IdRegistro = 0;
  zyl::TDateTime RegistroData;
  uint8_t TipoVenda = 0;
  int32_t IdComissionado = 0;  // the order's salesperson

  // ---- the register entry's payments ----
  zyl::Currency ChequeVista;
  zyl::Currency ChequePrazo;
  zyl::Currency Crediario;
  zyl::Currency CartaoDebito;
  zyl::Currency CartaoCredito;
  zyl::Currency ValorAVista;  // the cash part: what the other kinds leave of the net total, not below 0
  zyl::Currency TotalAVista;
  zyl::Currency TotalAPrazo;

  void Initialize() override;

  // The whole computation for the order of the current company. Only a registered order (status 3) gets
  // commissions; any other is left as it is.
  void GerarComissoes(int32_t idPedido);
  // The same for an order held in memory and registered in this transaction: a sale is not read again, only
  // its lines' stored figures, so the commission is the one its reload would give. An order whose lines differ
  // from the stored ones, or any other kind, is read as GerarComissoes(id) reads it.
  void GerarComissoes(TPedido& pedido);
  // The order's registered row: its id, origin, net total, register entry, registration date and kind, then
  // CalcularFormas. False (nothing read) when the order is not registered.
  bool CarregarPedidoRegistrado(int32_t idPedido);
  // The payment totals of the register entry against the net total. With parameter 88 a credit-card payment
  // counts as cash.
  void CalcularFormas();
  // Every active line of the loaded order (none for kinds 8, 9 and 10): the order's salesperson joins each
  // line (not for kind 5), then each salesperson's rates and amounts are written for the line and added to
  // the order's rows.
  void CalcularItens();
  // The rates of the salesperson on the line: the commission group's band with parameter 133; else the
  // product grid, the product's special rates, the class grid, the class's special rates, the salesperson's
  // own, unless the product pays none or the salesperson earns none on the line's kind.
  TTaxasComissao CalcularPercentuais(TItemPedido& item, const TComissionado& comissionado);

  // The order worked on; null before GerarComissoes takes it.
  TPedidoVenda* Pedido() const { return pedido_; }

private:
  // What one salesperson earns on one line.
  struct TValores {
    zyl::Currency AVistaBase;
    zyl::Currency APrazoBase;
    zyl::Currency AVistaComissao;
    zyl::Currency APrazoComissao;
  };
  using TChave = std::pair<int32_t, int32_t>;
  // A stored line with a salesperson of its own (none: IdComissionado 0), as one read gives both.
  struct TLinhaGravada {
    int32_t IdMovimento = 0;
    double Qtde = 0;
    double Valor = 0;
    zyl::Currency Acrescimo;
    zyl::Currency Desconto;
    int32_t IdComissionado = 0;
    zyl::Currency BaseComissao;
    uint8_t Tipo = 0;
  };
  using TComissionados = std::vector<std::unique_ptr<TComissionado>>;

  void GerarComissoesVenda();
  void GerarComissoesDevolucao();
  // The order's releases and rows under the condition on the order (:IdPedido).
  void ExcluirResultados(const char* condicaoPedido);
  void RecarregarComissionados();
  void LerLinhasGravadas();
  // The stored lines match the order's in memory, one for one; the net total is then theirs.
  bool LinhasConferem();
  double BaseDoItem(const TItemPedido& item) const;
  TValores CalcularValores(TItemPedido& item, const TComissionado& comissionado, const TTaxasComissao& taxas);
  void GravarItem(int32_t identificador, int32_t idPedidoOrigemItem, uint8_t tipo, const TComissionado& comissionado,
                  const TTaxasComissao& taxas, const TValores& valores);
  void AcumularPedido(int32_t idComissionado, const TValores& valores);
  void GravarAcumulados();
  void LiberarNaVenda();
  void Liberar(const char* tipo, const std::string& descricao, zyl::Currency valor);
  void MarcarCheques(const char* tipo, bool liberada);
  void MarcarCartoes(const char* debitoCredito, bool liberada);
  void RecalcularDevolucoes();
  void LiberarBaixas();
  void EstornarLiberado();

  // Read once per manager.
  const TComissionado* Comissionado(int32_t id);
  TClasseProduto* Classe(int32_t idClasse);
  TGrupoComissao* Grupo(int32_t idGrupo);
  // The rates of the owner's grid for the salesperson; an owner not read yet is read alone.
  std::optional<TTaxasComissao> TaxasDaGrade(std::map<TChave, TTaxasComissao>& grade, std::set<int32_t>& lidos,
                                             const char* sql, int32_t proprietario, int32_t idComissionado);
  // Every product and class grid of the order's lines, in two reads.
  void LerGradesDoPedido();
  void LerGrade(std::map<TChave, TTaxasComissao>& grade, const char* sql, const zyl::TValoresSql& valores);

  std::unique_ptr<TPedidoVenda> carregado_;
  TPedidoVenda* pedido_ = nullptr;
  bool emMemoria_ = false;  // pedido_ is the caller's: its lines' figures are taken from the stored rows
  zyl::Currency frete_;     // the registered row's
  std::optional<std::vector<TLinhaGravada>> linhasGravadas_;
  std::map<int32_t, const TLinhaGravada*> figurasGravadas_;  // by movement id
  // Each line's salespeople; the caller's lines keep their own lists.
  std::map<const TItemPedido*, TComissionados> listas_;
  std::map<int32_t, std::unique_ptr<TComissionado>> comissionados_;
  std::map<int32_t, std::unique_ptr<TClasseProduto>> classes_;
  bool classesDoPedidoLidas_ = false;
  // The card documents of entry registroDosCartoes_ with their debit/credit mark, read by the first MarcarCartoes.
  std::optional<std::vector<std::pair<int32_t, std::string>>> cartoesDoRegistro_;
  int32_t registroDosCartoes_ = 0;
  std::map<int32_t, std::unique_ptr<TGrupoComissao>> grupos_;
  std::map<TChave, TTaxasComissao> gradeProduto_;
  std::map<TChave, TTaxasComissao> gradeClasse_;
  std::set<int32_t> produtosLidos_;  // the principal products and classes whose grids are read
  std::set<int32_t> classesLidas_;
  // The order's rows being built, by salesperson, in the order each first appeared.
  std::map<int32_t, std::pair<int, TValores>> acumulados_;
};

}  // namespace vexa
