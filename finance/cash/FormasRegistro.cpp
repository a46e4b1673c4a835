/*
 * Reads, builds and writes the payment-form lines of register entries, and sums them.
 * TFormaRegistro maps one TRegRegistroForma row, joined to its TPixTransacao row, into fields.
 * Which of its card, due-date or PIX parts it fills depends on TipoForma, and it inserts itself
 * under a generated id. TFormasRegistro runs one of two loading queries and turns each row into a
 * line through CreateDoDataSet. It hands each line to Adicionar, which keeps running totals by
 * kind as lines arrive. The free functions total an entry directly in SQL rather than through
 * loaded lines.
 */
#include "finance/cash/FormasRegistro.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

// Indexed by TipoForma code, so the order of the names is the code order: code 3 gives "Cartão"
// and code 15 gives "Pix".
constexpr std::array<const char*, 16> kNomesTipoForma{"Indefinido",
                                                      "Dinheiro",
                                                      "Cheque",
                                                      "Cartão",
                                                      "Crediário",
                                                      "Crédito",
                                                      "Vale troco concedido",
                                                      "Vale troco recebido",
                                                      "Parcelas Abatidas",
                                                      "Cheque Utilizado",
                                                      "Convênio",
                                                      "Sem Financeiro",
                                                      "Conta Financeira",
                                                      "Ticket",
                                                      "Conta a Pagar",
                                                      "Pix"};

// Lines with their PIX transaction, in the order they were written (the change is the last negative one).
#define SELECT_FORMAS                                                                                         \
  "SELECT Frm.IdRegistro, Frm.IdRegistroForma, Frm.TipoForma, Frm.Descricao, Frm.TipoValor, Frm.Valor, "      \
  "Frm.IdPedido AS IdPedidoForma, Frm.IdCheque, Frm.IdParcela, "                                              \
  "Frm.Vencimento, Frm.QtdeParcela, Frm.tipo_bandeira, Frm.cartao_tipo, "                                     \
  "COALESCE(Frm.forma_captura, 0) AS forma_captura, Frm.NSU, Frm.numero_autorizacao, Frm.cnpj_adquirente, "   \
  "Pix.Id, Pix.IdPSP, Pix.IdPedido, Pix.IdContaFinanceira, Pix.TxId, Pix.ChavePix, Pix.TextoQrCode, "         \
  "Pix.TipoCobranca, Pix.DhCriacao, Pix.Expiracao, Pix.Status, Pix.Revisao, Pix.Location, Pix.Segundo_Plano " \
  "FROM TRegRegistro Reg "                                                                                    \
  "JOIN TRegRegistroForma Frm ON Frm.Empresa = Reg.Empresa AND Frm.IdRegistro = Reg.IdRegistro "              \
  "LEFT JOIN TPixTransacao Pix ON Frm.IdTransacaoPix = Pix.Id "

// Both loading queries share the select list and order by IdRegistroForma, the generated id, so
// lines come back in insertion order; ValorTroco depends on that order.
constexpr char kFormasDoRegistro[] =
    SELECT_FORMAS "WHERE Reg.Empresa = :Empresa AND Reg.IdRegistro = :Chave ORDER BY Frm.IdRegistroForma";
// Keyed on the order rather than the entry, so the lines of every entry of the order land in one
// list.
constexpr char kFormasDoPedido[] =
    SELECT_FORMAS "WHERE Reg.Empresa = :Empresa AND Reg.IdPedido = :Chave ORDER BY Frm.IdRegistroForma";
#undef SELECT_FORMAS

// Sums every line, change lines included, so change lowers the total: 100 paid with a -20 change
// line gives 80.
constexpr char kTotalFormas[] =
    "SELECT SUM(Valor) AS Total FROM TRegRegistroForma WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";

// A sum over no line is NULL, read as 0.
constexpr char kTotaisPorTipo[] =
    "SELECT "
    "SUM(CASE WHEN TipoValor = 1 THEN Valor ELSE 0 END) AS Dinheiro, "
    "SUM(CASE WHEN TipoValor = 2 THEN Valor ELSE 0 END) AS Crediario, "
    "SUM(CASE WHEN TipoValor = 3 THEN Valor ELSE 0 END) AS ChequeVista, "
    "SUM(CASE WHEN TipoValor = 4 THEN Valor ELSE 0 END) AS ChequePrazo, "
    "SUM(CASE WHEN TipoForma = 3 AND COALESCE(Cartao_Tipo, 0) <> 1 THEN Valor ELSE 0 END) AS CartaoDebito, "
    "SUM(CASE WHEN TipoForma = 3 AND Cartao_Tipo = 1 THEN Valor ELSE 0 END) AS CartaoCredito, "
    "SUM(CASE WHEN TipoValor = 16 THEN Valor ELSE 0 END) AS Convenio, "
    "SUM(CASE WHEN TipoValor = 21 THEN Valor ELSE 0 END) AS Pix "
    "FROM TRegRegistroForma WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";

}  // namespace

// The bound comes from the array size, so adding a name widens the accepted range without touching
// this function; a code such as 200 falls back to index 0.
const char* NomeTipoForma(uint8_t tipoForma) {
  return tipoForma < kNomesTipoForma.size() ? kNomesTipoForma[tipoForma] : kNomesTipoForma[0];
}

// ---- TFormaRegistro ----------------------------------------------------------------------------------------

std::unique_ptr<TFormaRegistro> TFormaRegistro::CreateDoDataSet(zyl::IDataSet& linha) {
  // The keys are read here because LoadFromDataSet fills only the value fields; Empresa is not
  // read from the row at all.
  std::unique_ptr<TFormaRegistro> forma = zyl::NewRecord<TFormaRegistro>();
  forma->IdRegistro = linha.FieldByName("IdRegistro").AsInteger();
  forma->IdRegistroForma = linha.FieldByName("IdRegistroForma").AsInteger();
  forma->LoadFromDataSet(linha);
  forma->State = StatePersisted;
  return forma;
}

void TFormaRegistro::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  pix_ = zyl::NewRecord<TTransacaoPix>();
}

void TFormaRegistro::LoadFromDataSet(zyl::IDataSet& linha) {
  // The uint8_t casts keep only the low byte of each integer column.
  TipoForma = static_cast<uint8_t>(linha.FieldByName("TipoForma").AsInteger());
  TipoValor = static_cast<uint8_t>(linha.FieldByName("TipoValor").AsInteger());
  Valor = linha.FieldByName("Valor").AsCurrency();
  Descricao = linha.FieldByName("Descricao").AsString();
  // The lines a receipt reads back name their cheque and instalment.
  if (linha.FieldExists("IdCheque")) {
    // Read through the IdPedidoForma alias because the PIX join also returns a Pix.IdPedido
    // column.
    IdPedido = linha.FieldByName("IdPedidoForma").AsInteger();
    IdCheque = linha.FieldByName("IdCheque").AsInteger();
    IdParcela = linha.FieldByName("IdParcela").AsInteger();
  }
  // Only one branch runs, so the fields that belong to the other kinds keep their defaults.
  if (TipoForma == kFormaCartao) {
    Cartao.Bandeira = static_cast<uint8_t>(linha.FieldByName("tipo_bandeira").AsInteger());
    Cartao.Tipo = static_cast<uint8_t>(linha.FieldByName("cartao_tipo").AsInteger());
    Cartao.FormaCaptura = static_cast<uint8_t>(linha.FieldByName("forma_captura").AsInteger());
    Cartao.NSU = linha.FieldByName("NSU").AsString();
    Cartao.NumeroAutorizacao = linha.FieldByName("numero_autorizacao").AsString();
    Cartao.Adquirente.CNPJ = linha.FieldByName("cnpj_adquirente").AsString();
    Cartao.QtdeParcela = linha.FieldByName("QtdeParcela").AsInteger();
    // The card record gets a double copy of the line's amount, the same pairing SetTransacaoCartao
    // keeps in the other direction.
    Cartao.Valor = Valor.ToDouble();
  } else if (TipoForma == kFormaCrediario) {
    Vencimento = linha.FieldByName("Vencimento").AsDateTime();
  } else if (TipoForma == kFormaPix && !linha.FieldByName("Id").IsNull()) {
    pix_->LoadFromDataSet(linha);
    pix_->State = StatePersisted;
  }
  MarkLoaded();
}

void TFormaRegistro::SetTransacaoCartao(const RTransacaoCartao& cartao) {
  // Both codes are overwritten so that Save writes the card columns and Adicionar counts the line
  // in a card total. The amount is converted from the card's double.
  TipoForma = kFormaCartao;
  TipoValor = kValorCartao;
  Cartao = cartao;
  Valor = zyl::Currency::FromDouble(cartao.Valor);
}

void TFormaRegistro::SetTransacaoPix(const TTransacaoPix& transacao) {
  // pix_ is filled in place; Save later writes only pix_->Id, as IdTransacaoPix.
  pix_->Assign(transacao);
  TipoForma = kFormaPix;
  TipoValor = kValorPix;
  Valor = transacao.Valor;
}

// Save only ever inserts, so saving a loaded line again creates a second row with a new
// IdRegistroForma.
bool TFormaRegistro::Save() {
  zyl::TValoresSql colunas{{"Empresa", zyl::Variant(Empresa)},
                           {"IdRegistro", zyl::Variant(IdRegistro)},
                           {"Valor", zyl::Variant(Valor)},
                           {"Descricao", zyl::TextoOuNulo(Descricao)},
                           {"TipoForma", zyl::Variant(static_cast<int>(TipoForma))},
                           {"TipoValor", zyl::Variant(static_cast<int>(TipoValor))},
                           {"IdPedido", zyl::ReferenciaOuNulo(IdPedido)},
                           {"IdCheque", zyl::ReferenciaOuNulo(IdCheque)},
                           {"IdParcela", zyl::ReferenciaOuNulo(IdParcela)},
                           {"Vencimento", zyl::DataOuNulo(Vencimento)}};
  // The extra columns depend on TipoForma: card lines take their instalment count from Cartao,
  // store-credit lines from the line's own QtdeParcela. The acquirer CNPJ is stored as digits
  // only.
  if (TipoForma == kFormaCartao) {
    colunas.insert(colunas.end(), {{"tipo_bandeira", zyl::Variant(static_cast<int>(Cartao.Bandeira))},
                                   {"cartao_tipo", zyl::Variant(static_cast<int>(Cartao.Tipo))},
                                   {"forma_captura", zyl::Variant(static_cast<int>(Cartao.FormaCaptura))},
                                   {"NSU", zyl::TextoOuNulo(Cartao.NSU)},
                                   {"numero_autorizacao", zyl::TextoOuNulo(Cartao.NumeroAutorizacao)},
                                   {"cnpj_adquirente", zyl::TextoOuNulo(zyl::OnlyDigits(Cartao.Adquirente.CNPJ))},
                                   {"QtdeParcela", zyl::Variant(Cartao.QtdeParcela)}});
  } else if (TipoForma == kFormaCrediario) {
    colunas.emplace_back("QtdeParcela", zyl::Variant(QtdeParcela));
  } else if (TipoForma == kFormaPix) {
    colunas.emplace_back("IdTransacaoPix", zyl::TextoOuNulo(pix_->Id));
  }
  zyl::IQuery& query = GetQuery();
  // The insert text draws IdRegistroForma from the TRegRegistroForma_Gen generator and returns it.
  // The next line reads it as the first field of the result.
  zyl::AbrirComValores(
      query, zyl::TextoInsertComGerador(TableName(), "IdRegistroForma", "TRegRegistroForma_Gen", colunas, "IdRegistroForma"),
      colunas);
  IdRegistroForma = query.Fields()[0].AsInteger();
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TFormaRegistro::GetPrimaryKey() const {
  // The key is the company plus the line id; IdRegistro is not part of it.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdRegistroForma", IdRegistroForma});
}

// ---- TFormasRegistro ---------------------------------------------------------------------------------------

std::unique_ptr<TFormasRegistro> TFormasRegistro::CriarPorPedido(int32_t idPedido) {
  auto formas = std::make_unique<TFormasRegistro>();
  // The lines of all of the order's entries feed the same running totals.
  formas->Carregar(kFormasDoPedido, "Chave", idPedido);
  return formas;
}

void TFormasRegistro::CarregarPorRegistro(int32_t idRegistro) {
  IdRegistro = idRegistro;
  // Carregar appends to the existing lines and totals, so calling this on a list that already has
  // lines adds the entry's lines again.
  Carregar(kFormasDoRegistro, "Chave", idRegistro);
}

void TFormasRegistro::Carregar(const char* sql, const char* chave, int32_t valor) {
  zyl::IQueryPtr query = zyl::NewQuery();
  // The company is always the session company.
  zyl::AbrirComValores(*query, sql, {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {chave, zyl::Variant(valor)}});
  // Every row passes through Adicionar, so the totals are built while loading.
  for (; !query->Eof(); query->Next()) Adicionar(TFormaRegistro::CreateDoDataSet(*query));
}

void TFormasRegistro::Adicionar(std::unique_ptr<TFormaRegistro> forma) {
  const zyl::Currency valor = forma->Valor;
  // Several codes share one total: 3, 4 and 15 count as cheque, and 2 and 10 as store credit. A
  // code without a case, such as 0, stays in the list but is counted in no total.
  switch (forma->TipoValor) {
    case 1:
      TotalDinheiro += valor;
      break;
    case 3:
    case 4:
    case 15:
      TotalCheque += valor;
      break;
    case 16:
      TotalConvenio += valor;
      break;
    case 2:
    case 10:
      TotalCrediario += valor;
      break;
    // The same rule as the totals in SQL: credit, and every other card kind as debit.
    case kValorCartao:
      (forma->Cartao.Tipo == kCartaoCredito ? TotalCartaoCredito : TotalCartaoDebito) += valor;
      break;
    case kValorPix:
      TotalPix += valor;
      break;
    case kValorContaFinanceira:
      // Value kind 18 counts only on a PIX form; on any other form it reaches no total.
      if (forma->TipoForma == kFormaPix) TotalPix += valor;
      break;
    case 19:
      TotalTicket += valor;
      break;
    case 13:
      TotalValeTroco += valor;
      break;
    default:
      break;
  }
  // The line is appended even when no total changed, so Count covers every row.
  formas_.push_back(std::move(forma));
}

void TFormasRegistro::Gravar() {
  for (const std::unique_ptr<TFormaRegistro>& forma : formas_) {
    // Each line's IdRegistro is overwritten with the list's. Because Save only inserts, calling
    // Gravar twice writes every line twice.
    forma->IdRegistro = IdRegistro;
    forma->Save();
  }
}

zyl::Currency TFormasRegistro::ValorTroco() const {
  // Walks backwards so the last negative line wins: for 100, -5, 50, -20 it returns 20.
  for (auto it = formas_.rbegin(); it != formas_.rend(); ++it)
    if ((*it)->Valor < zyl::Currency()) return -(*it)->Valor;
  return zyl::Currency();
}

// ---- totals ------------------------------------------------------------------------------------------------

zyl::Currency TotalFormasRegistro(int32_t empresa, int32_t idRegistro) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kTotalFormas,
                       {{"Empresa", zyl::Variant(empresa)}, {"IdRegistro", zyl::Variant(idRegistro)}});
  // The aggregate nets change lines too, so 100 paid with -20 change totals 80.
  return query->FieldByName("Total").AsCurrency();
}

bool TotaisFormasRegistroPorTipo(int32_t empresa, int32_t idRegistro, TTotaisFormasRegistro& totais) {
  // The totals are reset before the query, so a false return leaves them at their defaults.
  totais = TTotaisFormasRegistro();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kTotaisPorTipo,
                       {{"Empresa", zyl::Variant(empresa)}, {"IdRegistro", zyl::Variant(idRegistro)}});
  // An aggregate always answers one row: an entry without lines reads as zeros.
  if (query->Eof()) return false;
  auto total = [&](const char* nome) { return query->FieldByName(nome).AsCurrency(); };
  totais.Dinheiro = total("Dinheiro");
  totais.Crediario = total("Crediario");
  totais.ChequeVista = total("ChequeVista");
  totais.ChequePrazo = total("ChequePrazo");
  // Card lines are split by Cartao_Tipo, with null counted as not credit, and selected by
  // TipoForma 3 rather than by value kind. Unlike Adicionar, the PIX total takes only value kind
  // 21.
  totais.CartaoDebito = total("CartaoDebito");
  totais.CartaoCredito = total("CartaoCredito");
  totais.Convenio = total("Convenio");
  totais.Pix = total("Pix");
  return true;
}

}  // namespace vexa
