#pragma once

// A release turns part of an order's computed commissions into commission due to its salespeople. It is
// made for an amount received in one payment kind, at sight ("V") or on term ("P"): the amount's share of
// the order's at-sight (or on-term) total releases the same share of every salesperson's at-sight (or
// on-term) base and commission, one TVdaComissaoLiberada row per salesperson.

#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// An order's commission totals of one salesperson.
struct TComissaoDoPedido {
  int32_t IdComissionado = 0;
  int32_t IdPedidoOrigem = 0;
  zyl::Currency AVistaBase;
  zyl::Currency APrazoBase;
  zyl::Currency AVistaComissao;
  zyl::Currency APrazoComissao;
};

// The per-salesperson totals of an order's rows of TVdaPedidoComissao, grouped by origin order and
// salesperson, in the order the query gives them.
class TComissoes {
public:
  static TComissoes CarregarDoPedido(int32_t empresa, int32_t idPedido);

  // Raises EListError "List index out of bounds (<index>)" outside the list.
  const TComissaoDoPedido& GetItem(size_t indice) const;
  size_t Count() const { return itens_.size(); }

private:
  std::vector<TComissaoDoPedido> itens_;
};

class TComissaoLiberada {
public:
  static constexpr char kAVista[] = "V";
  static constexpr char kAPrazo[] = "P";

  explicit TComissaoLiberada(int32_t empresa) : Empresa(empresa) {}

  zyl::TDateTime Data;  // 0: none (written as NULL)
  zyl::Currency Valor;  // the amount received
  std::string Origem;   // "VENDA", "DEVOLUCAO" or the settlement's origin
  std::string Descricao;
  std::string Tipo;  // kAVista or kAPrazo; any other kind releases nothing
  int32_t Empresa;
  int32_t IdRegistro = 0;
  int32_t IdParcela = 0;
  int32_t IdBaixa = 0;
  int32_t IdPedido = 0;
  zyl::Currency TotalAVista;  // the order's at-sight total
  zyl::Currency TotalAPrazo;  // the order's on-term total

  // Amount 0; kind, description and origin empty; settlement, instalment and register entry 0. The date,
  // the order and its totals stay.
  void Limpar();
  // One row per salesperson of the order whose released base is not 0, each under a new id of the
  // company's generator and with the whole amount as ValorLiberado. A division by a total or base that is
  // not above 0 gives 0.
  void Gravar();

  // "TVDACOMISSAOLIBERADA_" + the company in three digits + "_GEN".
  static std::string NomeGerador(int32_t empresa);
  // The next id of the company's generator, which is created when missing (and kept when the caller rolls
  // back); never 0.
  static int32_t ProximoId(int32_t empresa);
};

}  // namespace vexa
