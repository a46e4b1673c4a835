/*
 * Keeps commissions in step with sales events. Inicializar subscribes this module to four event
 * classes, and Handle sends each event to the method for its class: settlements go to
 * LiberarBaixa, registrations to a fresh commission manager, renegotiations to Renegociar and
 * cancellations to ExcluirComissoes. Every method works on the session company, except
 * ExcluirComissoes, which takes the company from the event. The only state shared between calls is
 * inscrito_, so Inicializar must run before any event arrives. Finalizar clears that flag, so the
 * destructor unsubscribes only a module that was never finalised.
 */
#include "orders/commissions/ModuloComissao.h"

#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Numbers.h"
#include "orders/commissions/ComissaoLiberada.h"
#include "orders/commissions/GerenciadorComissao.h"
#include "orders/kinds/Pedido.h"

#include <map>
#include <string>
#include <utility>

namespace vexa {

namespace {

using zyl::Currency;

// For one settlement: its valid settled instalments whose document belongs to an order and whose
// commission was not released with the sale, with the settlement's date, entry and origin, ordered
// by instalment.
constexpr char kSelectBaixa[] =
    "SELECT Bx.IdBaixa, Bx.Data, Bx.IdRegistro, Bx.Origem, Par.ComissaoLiberadaNaVenda, Doc.IdPedido, Doc.IdTipo, "
    "Doc.DebitoCredito, Bxp.ValorBaixado, Par.IdParcela FROM TRecBaixaParcela Bxp JOIN TRecParcela Par ON "
    "Par.Empresa = Bxp.Empresa AND Par.IdParcela = Bxp.IdParcela JOIN TRecDocumento Doc ON Doc.Empresa = "
    "Par.Empresa AND Doc.IdDocumento = Par.IdDocumento JOIN TRecBaixa Bx ON Bx.Empresa = Bxp.Empresa AND Bx.IdBaixa "
    "= Bxp.IdBaixa WHERE Bxp.Empresa = :Empresa AND Bxp.IdBaixa = :IdBaixa AND Doc.IdPedido <> 0 AND "
    "Par.ComissaoLiberadaNaVenda = 'N' AND Bxp.Valido = 'S' ORDER BY Par.IdParcela";
// The commission rows kept on one instalment, used for documents with no order.
constexpr char kComissaoDaParcela[] =
    "SELECT IdComissionado, TTComissao FROM TRecComissao WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento "
    "AND IdParcela = :IdParcela";
// The per-order commission rows: each salesperson's on-term base and the commission on it.
constexpr char kComissaoDoPedido[] =
    "SELECT IdComissionado, APrazoBase, APrazoComissao FROM TVdaPedidoComissao WHERE Empresa = :Empresa AND "
    "IdPedido = :IdPedido";
constexpr char kInserirComissaoParcela[] =
    "INSERT INTO TRecComissao (Empresa, IdComissionado, IdDocumento, IdParcela, TTComissao, Origem) VALUES "
    "(:Empresa, :IdComissionado, :IdDocumento, :IdParcela, :TTComissao, :Origem)";
constexpr char kExcluirLiberadasDoRegistro[] =
    "DELETE FROM TVdaComissaoLiberada WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";
constexpr char kExcluirLiberadasDoPedido[] =
    "DELETE FROM TVdaComissaoLiberada WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
constexpr char kExcluirComissoesDoPedido[] =
    "DELETE FROM TVdaPedidoComissao WHERE Empresa = :Empresa AND IdPedido = :IdPedido";

constexpr char kDescricaoBaixa[] = "Baixa de documentos";

}  // namespace

TModuloComissao::~TModuloComissao() {
  if (inscrito_) zyl::GetEventBus().Unsubscribe(*this);
}

void TModuloComissao::Inicializar() {
  // The base module initialises first. inscrito_ is set only after Subscribe returns, so a failed
  // subscription is never unsubscribed.
  TModuloSistema::Inicializar();
  zyl::GetEventBus()
      .Subscribe<TEventoPedidoRegistrado, TEventoBaixaRecebimento, TEventoRenegociacaoGravada,
                 TEventoRegistroCancelado>(*this);
  inscrito_ = true;
}

void TModuloComissao::Finalizar() {
  // The flag is cleared so the destructor does not unsubscribe a second time.
  if (inscrito_) zyl::GetEventBus().Unsubscribe(*this);
  inscrito_ = false;
  TModuloSistema::Finalizar();
}

void TModuloComissao::Handle(zyl::TEvent& event) {
  // Each branch matches the event's class or any class derived from it, and the first matching
  // branch is the only one taken.
  const zyl::TEventClass& classe = event.EventClass();
  if (classe.InheritsFrom(zyl::EventClassOf<TEventoBaixaRecebimento>())) {
    LiberarBaixa(static_cast<TEventoBaixaRecebimento&>(event).IdBaixa);
  } else if (classe.InheritsFrom(zyl::EventClassOf<TEventoPedidoRegistrado>())) {
    // Each registration gets its own manager, which is dropped when the call returns.
    zyl::NewRecord<TGerenciadorComissao>()->GerarComissoes(static_cast<TEventoPedidoRegistrado&>(event).Pedido);
  } else if (classe.InheritsFrom(zyl::EventClassOf<TEventoRenegociacaoGravada>())) {
    const auto& renegociacao = static_cast<TEventoRenegociacaoGravada&>(event);
    Renegociar(renegociacao.ParcelasAntigas, renegociacao.Documento);
  } else if (classe.InheritsFrom(zyl::EventClassOf<TEventoRegistroCancelado>())) {
    const auto& cancelamento = static_cast<TEventoRegistroCancelado&>(event);
    ExcluirComissoes(cancelamento.Empresa, cancelamento.IdRegistro, cancelamento.IdPedido);
  }
}

void TModuloComissao::LiberarBaixa(int32_t idBaixa) {
  zyl::RootLogger()->Info("Liberando comissões...");
  const int32_t empresa = zyl::IdEmpresaSessao();
  std::vector<TComissaoLiberada> liberacoes;
  {
    zyl::IQueryPtr query = zyl::NewQuery();
    zyl::AbrirComValores(*query, kSelectBaixa, {{"Empresa", empresa}, {"IdBaixa", idBaixa}});
    for (; !query->Eof(); query->Next()) {
      TComissaoLiberada liberacao(empresa);
      liberacao.Data = query->FieldByName("Data").AsDateTime();
      liberacao.Valor = query->FieldByName("ValorBaixado").AsCurrency();
      liberacao.IdPedido = query->FieldByName("IdPedido").AsInteger();
      liberacao.IdBaixa = query->FieldByName("IdBaixa").AsInteger();
      liberacao.IdRegistro = query->FieldByName("IdRegistro").AsInteger();
      liberacao.IdParcela = query->FieldByName("IdParcela").AsInteger();
      liberacao.Origem = query->FieldByName("Origem").AsString();
      liberacao.Descricao = kDescricaoBaixa;
      // Only a document of type 3 with DebitoCredito "D" is a cash release. Every other row is on
      // term.
      const bool debito =
          query->FieldByName("IdTipo").AsInteger() == 3 && query->FieldByName("DebitoCredito").AsString() == "D";
      liberacao.Tipo = debito ? TComissaoLiberada::kAVista : TComissaoLiberada::kAPrazo;
      liberacoes.push_back(liberacao);
    }
  }
  // Each settled amount releases its share of its order's own totals, as the order's register entry gives
  // them; an order that is not registered has no commission to release.
  std::map<int32_t, std::pair<Currency, Currency>> totais;
  for (TComissaoLiberada& liberacao : liberacoes) {
    // Totals are cached per order: two instalments of the same order in one settlement load that
    // order once. An order that fails to load keeps the default-constructed totals.
    auto [posicao, novo] = totais.try_emplace(liberacao.IdPedido);
    if (novo) {
      std::unique_ptr<TGerenciadorComissao> pedido = zyl::NewRecord<TGerenciadorComissao>();
      if (pedido->CarregarPedidoRegistrado(liberacao.IdPedido))
        posicao->second = {pedido->TotalAVista, pedido->TotalAPrazo};
    }
    liberacao.TotalAVista = posicao->second.first;
    liberacao.TotalAPrazo = posicao->second.second;
    liberacao.Gravar();
  }
}

void TModuloComissao::Renegociar(const std::vector<TParcelaRenegociada>& antigas,
                                 const TDocumentoRenegociado& documento) {
  const int32_t empresa = zyl::IdEmpresaSessao();
  // The pending commission of each salesperson, in the order they first appear.
  std::vector<std::pair<int32_t, double>> pendentes;
  // The search is linear, so each salesperson keeps the place of its first appearance and its
  // amounts are summed there.
  auto adicionar = [&pendentes](int32_t idComissionado, double valor) {
    for (auto& [id, soma] : pendentes)
      if (id == idComissionado) {
        soma += valor;
        return;
      }
    pendentes.emplace_back(idComissionado, valor);
  };

  zyl::IQueryPtr query = zyl::NewQuery();
  for (const TParcelaRenegociada& parcela : antigas) {
    const double pendente = parcela.ValorPendente.ToDouble();
    // An instalment with no order takes its commission from its own rows, scaled by the part still
    // pending. For example, 40 pending on a 100 instalment whose commission is 5 gives 2.
    if (parcela.IdPedido < 1) {
      zyl::AbrirComValores(
          *query, kComissaoDaParcela,
          {{"Empresa", empresa}, {"IdDocumento", parcela.IdDocumento}, {"IdParcela", parcela.IdParcela}});
      for (; !query->Eof(); query->Next())
        adicionar(query->FieldByName("IdComissionado").AsInteger(),
                  zyl::Divide(pendente, parcela.Valor.ToDouble()) * query->FieldByName("TTComissao").AsFloat());
    } else {
      // An instalment with an order scales each row's on-term commission by pending over base. For
      // example, 40 pending on a base of 200 with a commission of 10 gives 2.
      zyl::AbrirComValores(*query, kComissaoDoPedido, {{"Empresa", empresa}, {"IdPedido", parcela.IdPedido}});
      for (; !query->Eof(); query->Next())
        adicionar(query->FieldByName("IdComissionado").AsInteger(),
                  zyl::Divide(pendente, query->FieldByName("APrazoBase").AsFloat()) *
                      query->FieldByName("APrazoComissao").AsFloat());
    }
    // The same query object is reopened on the next instalment and used for the inserts, so it
    // must be closed here.
    query->Close();
  }

  // The origin text is fitted to the Origem column of TRecComissao.
  const std::string origem = zyl::CortadoParaColuna(query->Connection(), "TRecComissao", "Origem", kOrigemRenegociacao);
  // Each salesperson gets one row on every new instalment, sized as the instalment's share of the
  // document. For example, 10 pending over a 300 document with instalments of 100 and 200 gives
  // about 3.33 and 6.67.
  for (const auto& [idComissionado, valor] : pendentes)
    for (const TParcelaNova& nova : documento.Parcelas)
      zyl::ExecutarComValores(
          *query, kInserirComissaoParcela,
          {{"Empresa", empresa},
           {"IdComissionado", idComissionado},
           {"IdDocumento", documento.IdDocumento},
           {"IdParcela", nova.IdParcela},
           {"TTComissao", Currency::FromDouble(zyl::Divide(nova.Valor.ToDouble(), documento.Valor.ToDouble()) * valor)},
           {"Origem", origem}});
}

void TModuloComissao::ExcluirComissoes(int32_t empresa, int32_t idRegistro, int32_t idPedido) {
  zyl::RootLogger()->Info("Eliminando comissões...");
  zyl::IQueryPtr query = zyl::NewQuery();
  // Entry 0 is no entry: releases outside the register carry it.
  if (idRegistro != 0)
    zyl::ExecutarComValores(*query, kExcluirLiberadasDoRegistro, {{"Empresa", empresa}, {"IdRegistro", idRegistro}});
  // The order's releases and its per-order rows are deleted whatever the entry is.
  zyl::ExecutarComValores(*query, kExcluirLiberadasDoPedido, {{"Empresa", empresa}, {"IdPedido", idPedido}});
  zyl::ExecutarComValores(*query, kExcluirComissoesDoPedido, {{"Empresa", empresa}, {"IdPedido", idPedido}});
}

}  // namespace vexa
