#include "finance/receivables/RecebimentoPedido.h"

#include "catalog/sales/CondicaoPagto.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr uint8_t kCreditoPedido = 2;

constexpr char kApagarFormas[] = "DELETE FROM TVdaPedidoForma WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
constexpr char kInserirForma[] =
    "INSERT INTO TVdaPedidoForma (Empresa, IdPedidoForma, IdPedido, TipoForma, Descricao, Valor, Vencimento, "
    "cartao_tipo, cartao_bandeira, Lote, QtdeParcela, IdTransacaoPix) VALUES (:Empresa, :IdPedidoForma, :IdPedido, "
    ":TipoForma, :Descricao, :Valor, :Vencimento, :cartao_tipo, :cartao_bandeira, :Lote, :QtdeParcela, "
    ":IdTransacaoPix)";
constexpr char kLerFormas[] =
    "SELECT * FROM TVdaPedidoForma WHERE Empresa = :Empresa AND IdPedido = :IdPedido ORDER BY IdPedidoForma";

// Payment-condition kinds of the rows' text codes.
constexpr uint8_t kTipoCrediario = 1;
constexpr uint8_t kTipoCartao = 2;
constexpr uint8_t kTipoCheque = 3;
constexpr uint8_t kTipoConvenio = 4;
constexpr uint8_t kTipoPix = 5;

constexpr char kChequeAVista[] = "CHEQUE A VISTA";

// One row of TVdaPedidoForma; the card and PIX columns stay null for other means.
struct TLinhaForma {
  const char* TipoForma;
  std::string Descricao;
  zyl::Currency Valor;
  zyl::TDateTime Vencimento;
  zyl::Variant CartaoTipo;
  zyl::Variant CartaoBandeira;
  zyl::Variant Lote;
  zyl::Variant QtdeParcela;
  zyl::Variant IdTransacaoPix;
};

void Inserir(zyl::IQuery& query, int32_t empresa, int32_t idPedido, const TLinhaForma& linha) {
  zyl::ExecutarComValores(
      query, kInserirForma,
      {{"Empresa", zyl::Variant(empresa)},
       {"IdPedidoForma", zyl::Variant(static_cast<int32_t>(zyl::GenIdPositive("TVdaPedidoForma_Gen")))},
       {"IdPedido", zyl::Variant(idPedido)},
       {"TipoForma", zyl::Variant(linha.TipoForma)},
       {"Descricao", zyl::Variant(linha.Descricao)},
       {"Valor", zyl::Variant(linha.Valor)},
       {"Vencimento", zyl::Variant(linha.Vencimento)},
       {"cartao_tipo", linha.CartaoTipo},
       {"cartao_bandeira", linha.CartaoBandeira},
       {"Lote", linha.Lote},
       {"QtdeParcela", linha.QtdeParcela},
       {"IdTransacaoPix", linha.IdTransacaoPix}});
}

// The transaction of a PIX row while it still pays the order: a charge still active or concluded, or a static
// PIX (already received, it has no charge status). Gone or removed since: none.
std::unique_ptr<TTransacaoPix> PixAindaValido(const std::string& id) {
  std::unique_ptr<TTransacaoPix> pix = TTransacaoPix::LocalizarPorId(id);
  if (!pix || !pix->EhCobrancaDinamica()) return pix;
  const TStatusCobrancaPix status = pix->Cobranca().Status;
  if (status == TStatusCobrancaPix::stcATIVA || status == TStatusCobrancaPix::stcCONCLUIDA) return pix;
  return nullptr;
}

}  // namespace

TRecebimentoPedido::TRecebimentoPedido() : TRecebimentoSobre<IRecebimentoPedido>(kOrigemRegistroPedido) {
  TipoCredito = kCreditoPedido;
}

std::string TRecebimentoPedido::Historico() const {
  return zyl::Format("%s: %.7d [%s]", DescricaoOrigem(), IdPedido, GetCliente().Nome);
}

std::string TRecebimentoPedido::DocumentoOrigem() const {
  return zyl::Format("%.7d", IdPedido);
}

void TRecebimentoPedido::GravarFormasPedido() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  const zyl::TDateTime hoje = zyl::Today();
  zyl::IQueryPtr query = zyl::NewQuery();
  // The order's rows of this company only: another company's order may carry the same id.
  zyl::ExecutarComValores(*query, kApagarFormas,
                          {{"Empresa", zyl::Variant(empresa)}, {"IdPedido", zyl::Variant(IdPedido)}});
  if (ValorConvenio > zyl::Currency())
    Inserir(*query, empresa, IdPedido, {"CONVENIO", "Convenio", ValorConvenio, hoje, {}, {}, {}, {}, {}});
  if (GetValorDinheiro() > zyl::Currency())
    Inserir(*query, empresa, IdPedido, {"DINHEIRO", "Dinheiro", GetValorDinheiro(), hoje, {}, {}, {}, {}, {}});
  for (const TTransacaoCartao& cartao : Cartoes.Itens())
    Inserir(*query, empresa, IdPedido,
            {"CARTAO",
             cartao.Descricao(),
             cartao.Valor,
             hoje,
             zyl::Variant(LetraTipoCartao(cartao.Tipo)),
             zyl::Variant(static_cast<int>(cartao.Bandeira)),
             zyl::Variant(cartao.NumeroAutorizacao),
             zyl::Variant(cartao.QtdeParcela),
             {}});
  // Every PIX posting, static ones included: a terminal's PIX is a payment of the order as well.
  for (int i = 0; i < Lancamentos.GetCount(); ++i) {
    TTransacaoFinanceira& lancamento = Lancamentos.GetTransacao(i);
    const TTransacaoPix* pix = lancamento.EhPix() ? lancamento.TransacaoPix() : nullptr;
    if (!pix) continue;
    lancamento.GravarTransacaoPixNova();
    Inserir(*query, empresa, IdPedido,
            {"PIX", "Pix", pix->Valor, hoje, {}, {}, zyl::Variant(pix->TxId), {}, zyl::Variant(pix->Id)});
  }
  for (const TChequeRecebido& cheque : GetCheques())
    Inserir(*query, empresa, IdPedido,
            {"CHEQUE",
             cheque.Situacao == 'V' ? kChequeAVista : "CHEQUE A PRAZO",
             cheque.Valor,
             cheque.Vencimento,
             {},
             {},
             {},
             {},
             {}});
  const int quantidade = static_cast<int>(GetParcelasCrediario().size());
  for (const TParcelaCrediario& parcela : GetParcelasCrediario())
    Inserir(*query, empresa, IdPedido,
            {"CREDIARIO",
             zyl::Format("%.3d/%.3d", parcela.Numero, quantidade),
             parcela.Valor,
             parcela.Vencimento,
             {},
             {},
             {},
             {},
             {}});
}

void TRecebimentoPedido::CarregarFormasPedido(int32_t idPedido) {
  Clear();
  IdPedido = idPedido;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kLerFormas,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"IdPedido", zyl::Variant(idPedido)}});
  for (; !query->Eof(); query->Next()) {
    const zyl::Currency valor = query->FieldByName("Valor").AsCurrency();
    switch (StrToTipoCondicaoPagto(query->FieldByName("TipoForma").AsString())) {
      case kTipoCrediario:
        AdicionarParcelaCrediario(valor, query->FieldByName("Vencimento").AsDateTime());
        break;
      case kTipoCartao: {
        TTransacaoCartao cartao = TTransacaoCartao::CreateDoPedidoForma(*query);
        // The row keeps the authorisation in Lote.
        if (cartao.NumeroAutorizacao.empty()) cartao.NumeroAutorizacao = query->FieldByName("Lote").AsString();
        Cartoes.Adicionar(cartao);
        break;
      }
      case kTipoConvenio:
        ValorConvenio += valor;
        break;
      case kTipoPix:
        if (std::unique_ptr<TTransacaoPix> pix = PixAindaValido(query->FieldByName("IdTransacaoPix").AsString())) {
          std::unique_ptr<TTransacaoFinanceira> lancamento = zyl::NewRecord<TTransacaoFinanceira>();
          lancamento->SetTransacaoPix(std::move(pix));
          Lancamentos.AdicionarTransacao(std::move(lancamento));
        }
        break;
      case kTipoCheque: {
        TChequeRecebido cheque;
        cheque.Vencimento = query->FieldByName("Vencimento").AsDateTime();
        cheque.Situacao = query->FieldByName("Descricao").AsString() == kChequeAVista ? 'V' : 'P';
        cheque.Valor = valor;
        AdicionarCheque(cheque);
        break;
      }
      default:
        if (valor > zyl::Currency()) SetValorDinheiro(GetValorDinheiro() + valor);
        break;
    }
  }
  query->Close();
  Modificado = false;
}

}  // namespace vexa
