/*
 * Keeps one PBM transaction for a sale order: a TPBM record holding agreement data, receipt lines
 * and item lines. The record's concrete type comes from a factory registered per partner type.
 * CarregarDoPedido reads the header and lines of the session company's order from TPBMTransacao
 * and TPBMTransacaoItem, and Gravar inserts them with fresh ids. Sale items are tied to lines by a
 * link holding product id and 1-based position. VincularItem, AdicionarItem and RemoverItem keep
 * links and lines in step, and LinhaDoItem accepts a link only while the product at its position
 * matches. The factory registry is process-wide and mutex-guarded.
 */
#include "output/pharmacy/AutorizadorPBM.h"

#include "catalog/Campos.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Strings.h"

#include <cmath>
#include <map>
#include <mutex>

namespace vexa {

namespace {

// Both reads are keyed by the session's company as well as the order, so rows of another company
// with the same order id are never loaded.
constexpr char kSelectTransacao[] = "SELECT * FROM TPBMTransacao WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
constexpr char kSelectItens[] = "SELECT * FROM TPBMTransacaoItem WHERE Empresa = :Empresa AND IdPedido = :IdPedido";

std::mutex& RegistroLock() {
  static std::mutex lock;
  return lock;
}

std::map<int16_t, TFabricaParceiroPBM>& Registro() {
  // Maps partner type to factory; registering a type again replaces its earlier factory.
  static std::map<int16_t, TFabricaParceiroPBM> registro;
  return registro;
}

int32_t Empresa() {
  // Every read and insert here is scoped to the company of the active session.
  return zyl::SessaoAtiva()->IdEmpresa();
}

int32_t Inteira(double quantidade) {
  // Quantities are truncated toward zero, so 2.9 becomes 2 and -0.5 becomes 0.
  return static_cast<int32_t>(std::trunc(quantidade));
}

std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas = zyl::Split(texto, '\n');
  for (std::string& linha : linhas)
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  if (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
  return linhas;
}

}  // namespace

// ---- partners by type ----------------------------------------------------------------------------------

void RegistrarParceiroPBM(int16_t tipo, TFabricaParceiroPBM fabrica) {
  std::lock_guard guard(RegistroLock());
  Registro()[tipo] = std::move(fabrica);
}

void LimparParceirosPBM() {
  std::lock_guard guard(RegistroLock());
  Registro().clear();
}

std::unique_ptr<TPBM> CriarParceiroPBM(int16_t tipo, IVendaPBM* venda) {
  TFabricaParceiroPBM fabrica;
  {
    std::lock_guard guard(RegistroLock());
    auto it = Registro().find(tipo);
    // Only the factory is copied under the lock and it runs after release, so a factory that
    // registers or creates partners does not deadlock on the non-recursive mutex.
    if (it != Registro().end()) fabrica = it->second;
  }
  // An unregistered type still gets a plain TPBM. The type is stamped on whatever record is built,
  // so Parceiro is set even if a factory leaves it.
  std::unique_ptr<TPBM> pbm = fabrica ? fabrica(venda) : zyl::NewRecord<TPBM>();
  pbm->Parceiro = tipo;
  return pbm;
}

// ---- the authoriser ------------------------------------------------------------------------------------

TAutorizadorPBM::TAutorizadorPBM(zyl::TCreateKey key, IVendaPBM* venda)
    : TActiveRecord(key), venda_(venda), pbm_(zyl::NewRecord<TPBM>()) {}

void TAutorizadorPBM::DefinirParceiro(int16_t tipo) {
  // The same type keeps the current record and its lines; a different type replaces the record,
  // dropping everything loaded into it.
  if (tipo == Parceiro) return;
  // The old record is destroyed before the factory builds the new one.
  pbm_.reset();
  pbm_ = CriarParceiroPBM(tipo, venda_);
  Parceiro = tipo;
}

void TAutorizadorPBM::CarregarDoPedido(int32_t idPedido) {
  // A positive order already loaded is not read again, while zero or negative ids are always
  // queried.
  if (idPedido > 0 && idPedido == IdPedido) return;
  IdPedido = idPedido;
  // When the order has no transaction row, the items are not read and the sale is not switched to
  // PBM.
  if (!CarregarTransacao(idPedido)) return;
  CarregarItens(idPedido);
  // The sale binds its items to the lines, so it is switched on once they are read.
  if (venda_) venda_->SetUsaPBM(true);
}

bool TAutorizadorPBM::CarregarTransacao(int32_t idPedido) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectTransacao,
                       {{"Empresa", zyl::Variant(Empresa())}, {"IdPedido", zyl::Variant(idPedido)}});
  if (query.Eof()) return false;
  zyl::Log(zyl::Format("Carregando detalhes do PBM. Pedido %d", idPedido));
  // The partner is set before any field is copied, because a different type replaces pbm_. The
  // reference below must therefore be taken after this call.
  DefinirParceiro(static_cast<int16_t>(InteiroCampo(query, "IdParceiro")));
  TPBM& pbm = *pbm_;
  pbm.IdTransacao = InteiroCampo(query, "IdTransacao");
  pbm.Autorizacao = TextoCampo(query, "Autorizacao");
  pbm.Tipo = InteiroCampo(query, "Tipo");
  TPBMConvenio& convenio = pbm.Convenio();
  convenio.CNPJ = TextoCampo(query, "Conv_CNPJ");
  convenio.Plano = TextoCampo(query, "Conv_PLANO");
  convenio.NumCartao = TextoCampo(query, "Conv_NumCartao");
  convenio.Nome = TextoCampo(query, "Conv_Nome");
  // The agreement's NSU comes from column NSU, apart from the effective Efe_NSU.
  convenio.NSU = TextoCampo(query, "NSU");
  pbm.EfeNSU = TextoCampo(query, "Efe_NSU");
  pbm.EfeNumLote = TextoCampo(query, "Efe_NumLote");
  pbm.EfeStatus = TextoCampo(query, "Efe_Status");
  pbm.EfeAutorizacao = TextoCampo(query, "Efe_Autorizacao");
  pbm.EfeDataHora = DataCampo(query, "Efe_DataHora");
  // The receipt is stored as one text with "\r\n" breaks and split back into lines here.
  pbm.Comprovante = Linhas(TextoCampo(query, "Comprovante"));
  query.Close();
  zyl::Log("");
  return true;
}

void TAutorizadorPBM::CarregarItens(int32_t idPedido) {
  TPBM& pbm = *pbm_;
  // Lines are cleared first, so reloading the same order does not append duplicates.
  pbm.LimparItens();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectItens,
                       {{"Empresa", zyl::Variant(Empresa())}, {"IdPedido", zyl::Variant(idPedido)}});
  for (; !query.Eof(); query.Next()) {
    TItemPBM& linha = pbm.Itens.Adicionar();
    linha.IdTransacaoItem = InteiroCampo(query, "IdTransacaoItem");
    linha.IdProduto = InteiroCampo(query, "IdProduto");
    linha.IdMovimentoItem = InteiroCampo(query, "IdMovimentoItem");
    linha.EAN = TextoCampo(query, "EAN");
    linha.Embalagem = TextoCampo(query, "Embalagem");
    linha.QtdeVendida = InteiroCampo(query, "QtdeVendida");
    linha.QtdeAprovada = InteiroCampo(query, "QtdeAprovada");
    linha.PMC = RealCampo(query, "PMC");
    linha.PrecoBruto = RealCampo(query, "PrecoBruto");
    linha.PrecoLiquido = RealCampo(query, "PrecoLiquido");
    linha.PrecoClienteVista = RealCampo(query, "PrecoClienteVista");
    linha.PrecoClientePrazo = RealCampo(query, "PrecoClientePrazo");
    linha.Subsidio = RealCampo(query, "Subsidio");
    linha.TipoSubsidio = TextoCampo(query, "TipoSubsidio");
    linha.Reembolso = RealCampo(query, "Reembolso");
    linha.PercReposicao = RealCampo(query, "PercReposicao");
    linha.PercComissao = RealCampo(query, "PercComissao");
    linha.PercDesconto = RealCampo(query, "PercDesconto");
    linha.DataReceita = DataCampo(query, "DataReceita");
    linha.IndTipoConselho = TextoCampo(query, "IndTipoConselho");
    linha.CodConselho = TextoCampo(query, "CodConselho");
    linha.UFConselho = TextoCampo(query, "UFConselho");
    linha.TipoProduto = TextoCampo(query, "TipoProduto");
  }
  query.Close();
  // Totals are recomputed once, from all the loaded lines.
  pbm.RecalcularTotais();
}

void TAutorizadorPBM::Gravar() {
  TPBM& pbm = *pbm_;
  const int32_t empresa = Empresa();
  TPBMConvenio& convenio = pbm.Convenio();
  zyl::TQueryBuilder& b = GetQueryBuilder();
  // Each row's id comes from NextId for the company, and the insert callback writes that id back
  // into the record before building the row.
  zyl::InserirComProximoId([&] { return NextId("TPBMTransacao", "IdTransacao", empresa); },
                           [&](int64_t id) {
                             // The header goes first, because the item rows below reference
                             // pbm.IdTransacao, which is known only once this insert has run.
                             pbm.IdTransacao = static_cast<int32_t>(id);
                             b.Init(zyl::TQueryBuilderKind::Insert, "TPBMTransacao");
                             b.SetValue("Empresa", empresa);
                             b.SetValue("IdTransacao", pbm.IdTransacao);
                             b.SetValue("IdPedido", IdPedido);
                             b.SetValue("IdParceiro", Parceiro);
                             b.SetValue("Autorizacao", pbm.Autorizacao);
                             b.SetValue("Tipo", pbm.Tipo);
                             // The CNPJ is stored with letters and digits only, so
                             // "12.345.678/0001-90" becomes "12345678000190".
                             b.SetValue("Conv_CNPJ", zyl::OnlyLettersAndDigits(convenio.CNPJ));
                             b.SetValue("Conv_Plano", convenio.Plano);
                             b.SetValue("Conv_NumCartao", convenio.NumCartao);
                             b.SetValue("Conv_Nome", convenio.Nome);
                             b.SetValue("Efe_NSU", pbm.EfeNSU);
                             b.SetValue("Efe_NumLote", pbm.EfeNumLote);
                             b.SetValue("Efe_Status", pbm.EfeStatus);
                             b.SetValue("Efe_Autorizacao", pbm.EfeAutorizacao);
                             // Receipt lines are joined with "\r\n", the form Linhas splits when
                             // reading.
                             b.SetValue("Comprovante", zyl::Join(pbm.Comprovante, "\r\n"));
                             b.SetValue("NSU", convenio.NSU);
                             b.Execute();
                           });
  for (int i = 0; i < pbm.Itens.Count(); ++i) {
    TItemPBM& linha = pbm.Itens.Items(i);
    zyl::InserirComProximoId([&] { return NextId("TPBMTransacaoItem", "IdTransacaoItem", empresa); },
                             [&](int64_t id) {
                               // The new id is also kept in the line itself.
                               linha.IdTransacaoItem = static_cast<int32_t>(id);
                               b.Init(zyl::TQueryBuilderKind::Insert, "TPBMTransacaoItem");
                               b.SetValue("Empresa", empresa);
                               b.SetValue("IdTransacaoItem", linha.IdTransacaoItem);
                               b.SetValue("IdTransacao", pbm.IdTransacao);
                               b.SetValue("IdPedido", IdPedido);
                               b.SetValue("IdProduto", linha.IdProduto);
                               b.SetValue("EAN", linha.EAN);
                               b.SetValue("Embalagem", linha.Embalagem);
                               b.SetValue("QtdeVendida", linha.QtdeVendida);
                               b.SetValue("QtdeAprovada", linha.QtdeAprovada);
                               b.SetValue("PMC", linha.PMC);
                               b.SetValue("PrecoBruto", linha.PrecoBruto);
                               b.SetValue("PrecoLiquido", linha.PrecoLiquido);
                               b.SetValue("PrecoClienteVista", linha.PrecoClienteVista);
                               b.SetValue("PrecoClientePrazo", linha.PrecoClientePrazo);
                               // The saved subsidy is what ValorSubsidio() gives, not the Subsidio
                               // field as read from the table.
                               b.SetValue("Subsidio", linha.ValorSubsidio());
                               b.SetValue("TipoSubsidio", linha.TipoSubsidio);
                               b.SetValue("Reembolso", linha.Reembolso);
                               b.SetValue("PercReposicao", linha.PercReposicao);
                               b.SetValue("PercComissao", linha.PercComissao);
                               b.SetValue("PercDesconto", linha.PercDesconto);
                               b.SetValue("DataReceita", zyl::DataOuNulo(linha.DataReceita));
                               b.SetValue("IndTipoConselho", linha.IndTipoConselho);
                               b.SetValue("CodConselho", linha.CodConselho);
                               b.SetValue("UFConselho", linha.UFConselho);
                               b.SetValue("TipoProduto", linha.TipoProduto);
                               b.Execute();
                             });
  }
}

void TAutorizadorPBM::Limpar() {
  // Only the lines are cleared; the partner, order id and header fields stay.
  pbm_->LimparItens();
}

// ---- the sale's items ----------------------------------------------------------------------------------

TItemPBM* TAutorizadorPBM::LinhaDoItem(IItemPBM& item) {
  const TVinculoPBM& vinculo = item.VinculoPBM();
  TItensPBM& itens = pbm_->Itens;
  // Positions are 1-based: with two lines, a Posicao of 0 or 3 gives null.
  if (vinculo.Posicao < 1 || vinculo.Posicao > itens.Count()) return nullptr;
  TItemPBM& linha = itens.Items(vinculo.Posicao - 1);
  // The link holds only while the product at that position matches. A link left pointing at a
  // position that now holds another product gives null.
  return linha.IdProduto == vinculo.IdProduto ? &linha : nullptr;
}

void TAutorizadorPBM::VincularItem(IItemPBM& item) {
  // The old link is cleared first, so an item whose product has no line ends unlinked.
  item.VinculoPBM() = {};
  TItensPBM& itens = pbm_->Itens;
  const int32_t idProduto = item.GetIdProduto();
  for (int i = 0; i < itens.Count(); ++i) {
    TItemPBM& linha = itens.Items(i);
    if (linha.IdProduto != idProduto) continue;
    // Only the first line with the product is used. A quantity above the approved one is cut to it
    // after the user is told, so 5 sold with 3 approved becomes 3.
    if (linha.QtdeAprovada < item.GetQtde()) {
      zyl::ExibirMensagem(
          "A quantidade informada do produto abaixo será ajustada para a quantidade aprovada.\r\nProduto: " +
              zyl::ZeroPad(zyl::Variant(idProduto), 6) + " - " + item.GetDescricao() + "\r\n" + "Qtde Aprovada [" +
              std::to_string(linha.QtdeAprovada) + "]",
          zyl::TMessageKind::Informacao);
      item.SetQtde(linha.QtdeAprovada);
    }
    item.VinculoPBM() = {idProduto, i + 1};
    // The item's unit price becomes the line's gross price. The line records the truncated sold
    // quantity and the description, and then the item recalculates.
    item.SetValorUnitario(linha.PrecoBruto);
    linha.QtdeVendida = Inteira(item.GetQtde());
    linha.Descricao = item.GetDescricao();
    item.Recalcular();
    return;
  }
}

void TAutorizadorPBM::AdicionarItem(IItemPBM& item) {
  // An item already tied to a valid line is not added twice.
  if (LinhaDoItem(item)) return;
  TItemPBM& linha = pbm_->Itens.Adicionar();
  const double varejo = item.GetPrecoVarejo();
  const zyl::Currency desconto = item.GetValorDesconto();
  linha.QtdeVendida = Inteira(item.GetQtde());
  linha.PrecoBruto = varejo;
  // The net price is retail minus the discount amount: 10.00 with 1.50 off gives 8.50. The item's
  // link is not set here.
  linha.PrecoLiquido = varejo - desconto.ToDouble();
  linha.PercDesconto = item.GetPercentualDesconto();
  linha.ValorDesconto = desconto;
  linha.IdProduto = item.GetIdProduto();
  linha.Descricao = item.GetDescricao();
  linha.Embalagem = item.GetUnidade();
  linha.EAN = item.GetCodBarras();
}

void TAutorizadorPBM::RemoverItem(IItemPBM& item) {
  // An item without a valid link changes nothing.
  if (!LinhaDoItem(item)) return;
  const int posicao = item.VinculoPBM().Posicao;
  pbm_->Itens.Remover(posicao - 1);
  item.VinculoPBM() = {};
  if (!venda_) return;
  for (IItemPBM* outro : venda_->ItensPBM()) {
    TVinculoPBM& vinculo = outro->VinculoPBM();
    // Links past the removed position move down by one so they keep pointing at the same lines;
    // removing position 2 turns a link at 3 into 2. Without this shift, LinhaDoItem would reject
    // those links because the products at their positions no longer match.
    if (outro != &item && vinculo.Posicao > posicao) --vinculo.Posicao;
  }
}

void TAutorizadorPBM::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TAutorizadorPBM*>(&target);
  // A target of another type falls back to the base class copy.
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  // The partner is set first, so the data is assigned into a record of the source's type. Setting
  // it afterwards would discard the copied data when DefinirParceiro replaces the record.
  outro->DefinirParceiro(Parceiro);
  outro->IdPedido = IdPedido;
  outro->pbm_->Assign(*pbm_);
}

}  // namespace vexa
