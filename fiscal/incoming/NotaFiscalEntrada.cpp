/*
 * Handles an incoming invoice as an active record. Load reads the header row, then the items, the
 * linked purchase orders and a per-item stock snapshot, in that order. Save checks the invoice and
 * then either rewrites the header, items and order links, or reverses the invoice when it was
 * concluded long enough ago. Ratear spreads header amounts such as discounts and freight over the
 * items, and CalcularDiferencas compares item quantities with the linked orders. Recalcular does
 * nothing while Atualizando is set, so bulk changes run between BeginUpdate and EndUpdate, which
 * recalculates once at the end.
 */
#include "fiscal/incoming/NotaFiscalEntrada.h"

#include "catalog/Campos.h"
#include "catalog/parties/Cliente.h"
#include "catalog/parties/Contribuinte.h"
#include "catalog/stock/Estoque.h"
#include "catalog/taxes/GrupoPisCofins.h"
#include "finance/payables/Fornecedor.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/kinds/Pedido.h"
#include "orders/kinds/PedidoCompra.h"
#include "orders/kinds/PedidoFactory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>

namespace vexa {

namespace {

// The order kind handed to the factory for every order linked to the invoice, whatever kind the
// order actually has.
constexpr uint8_t kTipoPedidoCompra = 11;

const char* const kSelectNota = "SELECT * FROM TNFNNota WHERE Empresa=%d AND IDNota=%d";
const char* const kSituacaoGravada = "SELECT SITUACAO FROM TNFNNota WHERE Empresa=%d AND IdNota=%d";
// The key comes from a supplier's file: bound, never written into the text.
const char* const kChaveDuplicada =
    "SELECT 1 FROM TNFNNota WHERE ChaveAcesso=:Chave AND IdNota<>:IdNota AND (Situacao IN ('CONCLUIDA', 'ABERTA'))";
const char* const kPedidosDaNota = "SELECT IdPedido FROM TNFNPedidodeCompra WHERE IdNota=%d AND Empresa=%d";
// Matches on month and recipient, so saving the same invoice again updates the existing row
// instead of adding another.
const char* const kCompetencia =
    "UPDATE OR INSERT INTO TNFNCompetencia (Competencia, IdPessoa) VALUES (:Competencia, :IdPessoa) "
    "MATCHING (Competencia, IdPessoa)";
const char* const kVinculoPedido =
    "UPDATE OR INSERT INTO TNFNPedidoDeCompra (Empresa, IdNota, IdPedido) VALUES (:Empresa, :IdNota, :IdPedido) "
    "MATCHING (Empresa, IdNota, IdPedido)";
// A financial document counts only when IdDocumento is above 0 and the invoice is concluded or
// open; Reabrir refuses to run when one exists.
const char* const kDocumentoFinanceiro =
    "SELECT IdDocumento FROM TNFNNota WHERE Empresa=%d AND IdNota=%d AND IdDocumento > 0 AND "
    "Situacao IN ('CONCLUIDA', 'ABERTA')";
// Copies each "Anterior" cost back over its "Atual" cost, only for products whose last entry is
// this invoice. A product entered later by another invoice keeps its current costs.
const char* const kRestaurarCustos =
    "UPDATE TEstProduto SET Fabrica_Atual = Fabrica_Anterior, Fabrica_MedioAtual = Fabrica_MedioAnterior, "
    "Nota_Atual = Nota_Anterior, Nota_MedioAtual = Nota_MedioAnterior, Reposicao_Atual = Reposicao_Anterior, "
    "Reposicao_MedioAtual = Reposicao_MedioAnterior WHERE UltEntrada_IdNota = %d";

// The texts follow the enum's numeric order. TextoFinanceiro indexes with at(), which throws for a
// value outside 0..2.
constexpr std::array<std::string_view, 3> kFinanceiro{"SEM FINANCEIRO", "PENDENTE", "INFORMADO"};

std::string TextoFinanceiro(TFinanceiroNotaEntrada financeiro) {
  return std::string(kFinanceiro.at(static_cast<size_t>(financeiro)));
}

// The text is trimmed and compared without regard to case; blank or unknown text reads as
// Pendente.
TFinanceiroNotaEntrada FinanceiroDoTexto(const std::string& texto) {
  const std::string limpo = zyl::AsciiTrim(texto);
  for (size_t i = 0; i < kFinanceiro.size(); ++i)
    if (zyl::AsciiSameText(kFinanceiro[i], limpo)) return static_cast<TFinanceiroNotaEntrada>(i);
  return TFinanceiroNotaEntrada::Pendente;
}

// Treats a CFOP starting with 5, 6 or 7 as outgoing; ValidarCFOPs requires this to agree with
// Saida.
bool CFOPDeSaida(const std::string& codigo) {
  return !codigo.empty() && (codigo[0] == '5' || codigo[0] == '6' || codigo[0] == '7');
}

}  // namespace

// The company comes from the session and the warehouse from the default parameter. SetModelo also
// sets the freight type. Emission, arrival and competence all start from the current date.
TNotaFiscalEntrada::TNotaFiscalEntrada(zyl::TCreateKey key, int modelo) : TActiveRecord(key) {
  Empresa = zyl::IdEmpresaSessao();
  IdAlmoxarifado = zyl::Parametro(zyl::TParametroEnum::EstAlmoxPadrao)->AsInteger();
  SetModelo(ModeloParaCodigo(modelo));
  DataEmissao = zyl::Now();
  DataChegada = DataEmissao;
  const zyl::TDateTime hoje = zyl::Today();
  CompetenciaAno = zyl::YearOf(hoje);
  CompetenciaMes = zyl::MonthOf(hoje);
  itens_ = std::make_unique<TItensNFEntrada>(this);
  itensRetalho_ = std::make_unique<TItensNFEntrada>(this);
  pedidos_ = std::make_unique<TPedidos>();
}

TNotaFiscalEntrada::~TNotaFiscalEntrada() = default;

// ---- reading -------------------------------------------------------------------------------------------------

void TNotaFiscalEntrada::Limpar() {
  // Header fields not reset here, such as Situacao, the model, the dates and the taxes, keep their
  // values until Load overwrites them. EndUpdate then recalculates, and the difference list comes
  // out empty because the orders were just replaced.
  BeginUpdate();
  fornecedor_ = zyl::NewRecord<TFornecedor>();
  itens_->Clear();
  itensRetalho_->Clear();
  estoques_.clear();
  pedidos_ = std::make_unique<TPedidos>();
  produtosComDiferenca_.Clear();
  idDestinatario_ = 0;
  destinatario_.reset();
  IdTransportadora = 0;
  IdOperacao = 0;
  IdNota = 0;
  IdNotaOrigem = 0;
  Nota = 0;
  Quantidade = 0;
  IdDocumento = 0;
  PesoBruto = 0;
  PesoLiquido = 0;
  EndUpdate();
}

void TNotaFiscalEntrada::EndUpdate() {
  // Atualizando must be cleared first, or Recalcular would return without doing anything.
  Atualizando = false;
  Recalcular();
  CalcularDiferencas();
}

void TNotaFiscalEntrada::Load(int64_t id) {
  // Loading the id already held does nothing, which keeps any unsaved edits. Limpar sets IdNota to
  // 0, so a failed Load leaves an empty invoice.
  if (id == IdNota) return;
  Limpar();
  if (id <= 0) return;
  BeginUpdate();
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectNota, Empresa, id);
  if (query.Eof()) {
    // EndUpdate is never reached on this path, so the flag is cleared here; otherwise every later
    // Recalcular would keep returning early.
    Atualizando = false;
    throw zyl::ERecordNotFound("Nota de entrada não encontrada !!!", id);
  }
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
  // The header is read first because AdicionarItem uses its Finalidade and CFOP. The stock
  // snapshot comes last because it reads the items' products.
  CarregarItens();
  CarregarPedidos();
  CarregarEstoques();
  EndUpdate();
  zyl::LogBlankLine();
}

void TNotaFiscalEntrada::LoadFromDataSet(zyl::IDataSet& d) {
  Empresa = InteiroCampo(d, "Empresa");
  IdNota = InteiroCampo(d, "IdNota");
  IdNotaOrigem = InteiroCampo(d, "IdNotaOrigem");
  Situacao = SituacaoNotaEntradaDoTexto(TextoCampo(d, "Situacao"));
  Finalidade = FinalidadeNotaEntradaDoTexto(TextoCampo(d, "Finalidade"));
  Origem = InteiroCampo(d, "Origem");
  // SetModelo resets the freight type, but the stored FreteNotaTipo read further down replaces it,
  // so the stored value wins.
  SetModelo(TextoCampo(d, "Modelo"));
  Serie = TextoCampo(d, "Serie");
  Nota = InteiroCampo(d, "Nota");
  ChaveAcesso = TextoCampo(d, "ChaveAcesso");
  CFOP = TextoCampo(d, "CFOP");
  DataEmissao = DataCampo(d, "DataEmissao");
  DataChegada = DataCampo(d, "DataChegada");
  DataConclusao = DataCampo(d, "DataConclusao");
  ConcluidaPor = TextoCampo(d, "CONCLUIDA_POR");
  DataSPED = DataCampo(d, "DataSPED");
  IdSPED = InteiroCampo(d, "IdSPED");
  IdDocumento = InteiroCampo(d, "IdDocumento");
  IdOperacao = InteiroCampo(d, "IdOperacao");
  IdAlmoxarifado = InteiroCampo(d, "IdAlmoxarifado");
  SetIdDestinatario(InteiroCampo(d, "IdDestinatario"));
  // This loads the supplier record each time, even for the same id.
  SetIdFornecedor(InteiroCampo(d, "IdFornecedor"));
  IdTransportadora = InteiroCampo(d, "IdTransportadora");
  TranspConhecimento = TextoCampo(d, "TranspConhecimento");
  TranspObservacao = TextoCampo(d, "TranspObservacao");
  PesoBruto = RealCampo(d, "PESO_BRUTO");
  PesoLiquido = RealCampo(d, "PESO_LIQUIDO");
  tipoPagamento_ = TextoCampo(d, "TipoPagamento");
  Financeiro = FinanceiroDoTexto(TextoCampo(d, "Financeiro"));
  FinanceiroLancado = FlagCampo(d, "FinanceiroLancado", false);
  ProdutosEmMaos = FlagCampo(d, "ProdutosEmMaos", false);
  // Only the text "SAIDA", in any case, makes the invoice outgoing; anything else, empty included,
  // is an entry.
  Saida = zyl::AsciiSameText(TextoCampo(d, "EntradaSaida"), "SAIDA");
  EntradaComXML = FlagCampo(d, "EntradaComXML", false);
  XML = d.FieldByName("XML").AsString();
  CompetenciaAno = InteiroCampo(d, "Competencia_Ano");
  CompetenciaMes = InteiroCampo(d, "Competencia_Mes");
  Quantidade = RealCampo(d, "Quantidade");
  totalProdutos_ = RealCampo(d, "TotalProdutos");
  totalNota_ = RealCampo(d, "TotalNota");
  Acrescimos = RealCampo(d, "Acrescimos");
  Descontos = RealCampo(d, "Descontos");
  Despesas = RealCampo(d, "Despesas");
  Outros = RealCampo(d, "Outros");
  Seguro = RealCampo(d, "Seguro");
  Bonificacao = RealCampo(d, "Bonificacao");
  DescontosDistribui = FlagCampo(d, "DescontosDistribui", false);
  OutrosDistribui = FlagCampo(d, "OutrosDistribui", false);
  SeguroIncluso = FlagCampo(d, "SeguroIncluso", false);
  DeduzirDescBaseIcms = FlagCampo(d, "DeduzirDescBaseIcms", false);
  IcmsCST = TextoCampo(d, "IcmsCST");
  IcmsBaseCalculo = RealCampo(d, "IcmsBaseCalculo");
  IcmsAliquota = RealCampo(d, "IcmsAliquota");
  IcmsValor = RealCampo(d, "IcmsValor");
  IcmsSTBaseCalculo = RealCampo(d, "IcmsSTBaseCalculo");
  IcmsSTValor = RealCampo(d, "IcmsSTValor");
  IcmsSTIncluso = FlagCampo(d, "IcmsSTIncluso", false);
  IcmsSTExtraNota = RealCampo(d, "IcmsSTExtraNota");
  IcmsDesonValor = RealCampo(d, "IcmsDesonValor");
  IcmsDesonIncluso = FlagCampo(d, "IcmsDesonIncluso", false);
  FCPSTRecolhidoValor = RealCampo(d, "FCPSTRecolhidoValor");
  IPIValor = RealCampo(d, "IPIValor");
  IPIIncluso = FlagCampo(d, "IPIIncluso", false);
  ValorPis = RealCampo(d, "ValorPis");
  ValorCofins = RealCampo(d, "ValorCofins");
  InfAdicionaisComp = TextoCampo(d, "INF_ADICIONAIS_COMP");
  InfAdicionaisFisco = TextoCampo(d, "INF_ADICIONAIS_FISCO");
  Frete.FreteExtra = RealCampo(d, "FreteExtra");
  Frete.FreteExtraDistribui = FlagCampo(d, "FreteExtraDistribui", false);
  Frete.FreteNotaTipo = TextoCampo(d, "FreteNotaTipo");
  Frete.FreteNotaValor = RealCampo(d, "FreteNotaValor");
  Frete.FreteNotaAliquota = RealCampo(d, "FreteNotaAliquota");
  Frete.FreteNotaICMS = RealCampo(d, "FreteNotaICMS");
  Frete.FreteNotaInclusoICMS = FlagCampo(d, "FreteNotaInclusoICMS", false);
  Frete.FreteNotaInclusoIPI = FlagCampo(d, "FreteNotaInclusoIPI", false);
  Frete.FreteNotaDistribui = FlagCampo(d, "FreteNotaDistribui", false);
  Servico.ValorOperacao = RealCampo(d, "ValorOperacao");
  Servico.ValorReducaoBaseCalculo = RealCampo(d, "ValorReducaoBaseCalculo");
  Servico.ValorCobradoParaTerceiros = RealCampo(d, "ValorCobradoParaTerceiros");
  Servico.ServicosNaoTributadosICMS = RealCampo(d, "ServicosNaoTributadosICMS");
  Servico.ClasseConsumo = TextoCampo(d, "ClasseConsumo");
  Servico.TipoAssinante = InteiroCampo(d, "TipoAssinante");
  Servico.Transporte = {InteiroCampo(d, "CTeIdCidadeOrigem"), InteiroCampo(d, "CTeIdCidadeDestino"),
                        InteiroCampo(d, "CTeIdCidadeEnvio"), InteiroCampo(d, "CTeTipo")};
  Servico.EnergiaEletrica = {InteiroCampo(d, "TipoLigacao"), InteiroCampo(d, "GrupoTensao")};
  Loaded = true;
}

void TNotaFiscalEntrada::CarregarItens() {
  int numero = 0;
  // Loaded items go through AdicionarItem under the same rules as new ones. A zero-quantity item
  // of a non-complementary invoice is dropped, and a blank CFOP takes the header's.
  itens_->Carregar(IdNota, false, [this, &numero](std::unique_ptr<TItemNFEntrada> item) {
    zyl::Log("Buscando dados da nota, Aguarde !!!\r\nBuscando Item: " + std::to_string(++numero));
    AdicionarItem(std::move(item));
  });
  itens_->Totalizar();
  // Apportionment needs the items' gross totals, so it runs after Totalizar. Ratear reads the
  // nature, which loads it for IdOperacao.
  RecalcularRateios();
}

void TNotaFiscalEntrada::CarregarPedidos() {
  zyl::IQueryPtr query = zyl::OpenQueryFmt(kPedidosDaNota, IdNota, Empresa);
  for (; !query->Eof(); query->Next())
    pedidos_->Add(TPedidoFactory::CarregarPedidoDoTipo(static_cast<int32_t>(query->Fields().at(0).AsInteger()),
                                                       kTipoPedidoCompra));
}

// Only Load calls this. The snapshot therefore holds the items as loaded, and items without a
// product are left out.
void TNotaFiscalEntrada::CarregarEstoques() {
  estoques_.clear();
  int numero = 0;
  for (const auto& item : *itens_) {
    zyl::Log("Buscando dados da nota, Aguarde !!!\r\nBuscando Estoque do Item: " + std::to_string(++numero));
    const TProduto* produto = item->Produto();
    if (!produto) continue;
    estoques_.push_back(
        {item->IdProduto, produto->GetIdProdutoPrincipal(), produto->UnidadeMedida.Quantidade, produto->Descricao});
  }
}

// ---- items and checks ------------------------------------------------------------------------------------------

bool TNotaFiscalEntrada::AdicionarItem(std::unique_ptr<TItemNFEntrada> item) {
  const bool complementar = Finalidade == TFinalidadeNotaEntrada::fnComplementar;
  // A zero-quantity item is kept only on a complementary invoice, where it is marked Vinculado.
  if (item->Quantidade() == 0 && !complementar) return false;
  if (complementar && item->Quantidade() == 0) item->Vinculado = true;
  if (item->GetCFOP().empty()) item->SetCFOP(CFOP);
  TItemNFEntrada& adicionado = itens_->Add(std::move(item));
  // The callback receives the item as stored in the collection, after the CFOP default has been
  // applied.
  if (OnItemAdicionado) OnItemAdicionado(adicionado);
  return true;
}

void TNotaFiscalEntrada::Validar() {
  if (GetIdFornecedor() <= 0) throw EErroValidacao("É necessário informar o Emissor da nota");
  if (modelo_ == "55" && zyl::Trim(ChaveAcesso).empty())
    throw EErroValidacao("É necessário informar a chave de acesso para Notas modelo 55!");
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  int numero = 0;
  for (const auto& item : *itens_) {
    ++numero;
    // An item without a product, or already on the generic product, is reloaded as the generic
    // product from the parameter. The supplier's XML description is kept when present, and the lot
    // check is skipped for it.
    if (!item->Produto() || item->IdProduto == generico) {
      // The supplier's own description stays on the item.
      const std::string descricao = !item->ProdutoXML.xProd.empty() ? item->ProdutoXML.xProd : item->Descricao;
      item->Load(generico);
      item->Descricao = descricao;
      continue;
    }
    // Lot quantities must add up to the item quantity within 1e-9. For example, lots of 4 and 5 on
    // an item of 10 throw.
    if (item->RequerLote() && std::fabs(item->Lotes().QuantidadeTotal() - item->Quantidade()) > 1e-9)
      throw EErroValidacao(
          zyl::Format("Informe o lote de validade do Item: (%.03d) - %s. Pressionando <F8>", numero, item->Descricao));
  }
}

void TNotaFiscalEntrada::ValidarCFOPs() {
  int numero = 0;
  for (const auto& item : *itens_) {
    ++numero;
    const std::string cfop = item->GetCFOP();
    // Every item needs a CFOP whose direction matches the invoice. On an entry (Saida false), a
    // CFOP starting with 5 throws, and so does a blank one.
    if (cfop.empty() || CFOPDeSaida(cfop) != Saida)
      throw EErroSincronia(
          zyl::Format("Não foi possível concluir a nota !!!\r\nCFOP inválido para a operação no Item: (%.03d) - %s",
                      numero, item->Descricao));
  }
}

void TNotaFiscalEntrada::VerificarEstoqueNegativo() {
  // Only a persisted, concluded invoice is checked, against the snapshot taken at Load.
  if (State != StatePersisted || Situacao != TSituacaoNotaEntrada::Concluida) return;
  for (const TEstoqueItemNota& estoque : estoques_) {
    double saldo = 0;
    // The call is qualified because, inside this member, the unqualified name would find the
    // member itself. The free function fills saldo with the balance it found.
    if (vexa::VerificarEstoqueNegativo(estoque.IdProdutoPrincipal, estoque.IdProduto, IdAlmoxarifado, saldo,
                                       estoque.Fator))
      throw ErroEstoqueNegativo(estoque.IdProduto, estoque.Descricao, saldo);
  }
}

// ---- saving ----------------------------------------------------------------------------------------------------

TSituacaoNotaEntrada TNotaFiscalEntrada::SituacaoGravada() {
  const zyl::Variant gravada = zyl::QueryScalar(zyl::Format(kSituacaoGravada, Empresa, IdNota));
  // A missing row or a null situation reads as Aberta.
  return gravada.IsEmptyOrNull() ? TSituacaoNotaEntrada::Aberta : SituacaoNotaEntradaDoTexto(gravada.AsString());
}

bool TNotaFiscalEntrada::Save() {
  zyl::Log("Gravando, Aguarde...");
  // The key is compared with other invoices through bound parameters; only concluded or open
  // invoices with a different IdNota count as duplicates.
  if (!ChaveAcesso.empty()) {
    const zyl::Variant achada =
        zyl::QueryScalarParams(kChaveDuplicada, {zyl::Variant(ChaveAcesso), zyl::Variant(IdNota)});
    if (!achada.IsEmptyOrNull()) throw zyl::ZylException(zyl::Format("Já existe uma nota com a chave %s", ChaveAcesso));
  }
  Validar();
  // The stored situation, not the one in memory, decides the path. Service-acquisition models and
  // new invoices skip this block and are always written.
  if (!ModeloAquisicaoServico(CodigoParaModelo(modelo_)) && State == StatePersisted && IdNota > 0) {
    const TSituacaoNotaEntrada gravada = SituacaoGravada();
    const int dias = zyl::Parametro(zyl::TParametroEnum::EstDiasEstornoNFEntrada)->AsInteger();
    // The difference is floored before being compared with the parameter's day count. For example,
    // 2.7 floors to 2, which passes a parameter of 2 but not 3. A more recent concluded invoice
    // falls through and is rewritten in place.
    if (gravada == TSituacaoNotaEntrada::Concluida && std::floor(zyl::Now() - DataConclusao) >= dias) {
      Reabrir();
      // GerarEstorno saves this same record again, as a new invoice, before control returns here.
      GerarEstorno();
      VerificarEstoqueNegativo();
      return true;
    }
    if (gravada == TSituacaoNotaEntrada::Cancelada || gravada == TSituacaoNotaEntrada::Estornada ||
        gravada == TSituacaoNotaEntrada::Aguardando) {
      VerificarEstoqueNegativo();
      return true;
    }
  }
  // A failed save leaves the record as it was: a new invoice stays new.
  const int32_t idAnterior = IdNota;
  const uint8_t estadoAnterior = State;
  try {
    Gravar();
  } catch (...) {
    IdNota = idAnterior;
    State = estadoAnterior;
    throw;
  }
  VerificarEstoqueNegativo();
  return true;
}

void TNotaFiscalEntrada::Gravar() {
  // The old items and their movements are removed only for an invoice already stored. The header
  // comes next, and for a new invoice it is the step that assigns IdNota.
  if (State == StatePersisted && IdNota > 0) ExcluirItens();
  GravarCabecalho();
  itens_->Gravar();
  itensRetalho_->Gravar();
  GravarPedidos();
}

void TNotaFiscalEntrada::ExcluirItens() {
  // Movement lots and taxes are removed before the movements themselves. The taxes delete selects
  // its rows through TEstProdutoMovimento, so it has to run while those movements still exist.
  zyl::ExecuteSQLFmt("DELETE FROM TNFNProduto WHERE Empresa=%d AND IdNota=%d", Empresa, IdNota);
  // The lots and taxes of the old movements go with them: rewritten lots would count twice in the lots'
  // balances, and tax rows would be left without their movement.
  zyl::ExecuteSQLFmt("DELETE FROM TEstProdutoMovimentoLote WHERE Empresa=%d AND IdNotaEntrada=%d", Empresa, IdNota);
  zyl::ExecuteSQLFmt(
      "DELETE FROM TEstProdutoMovimentoTributos WHERE Empresa=%d AND IdMovimento IN (SELECT IdMovimento FROM "
      "TEstProdutoMovimento WHERE Empresa=%d AND IdNotaEntrada=%d)",
      Empresa, Empresa, IdNota);
  // The origin links inside this invoice's movements are cleared first, so the delete below
  // removes no movement that another one still points to.
  zyl::ExecuteSQLFmt("UPDATE TEstProdutoMovimento SET IdMovimentoOrigem = NULL WHERE Empresa=%d AND IdNotaEntrada=%d",
                     Empresa, IdNota);
  zyl::ExecuteSQLFmt("DELETE FROM TEstProdutoMovimento WHERE Empresa=%d AND IdNotaEntrada=%d", Empresa, IdNota);
}

void TNotaFiscalEntrada::GravarCabecalho() {
  // The items are totalled before the header copies their quantity, FCP-ST and extra-ST values.
  itens_->Totalizar();
  const TItensNFEntrada& t = *itens_;
  // What the header keeps of its items.
  Quantidade = t.Quantidade;
  FCPSTRecolhidoValor = t.FCPSTRecolhidoSubstituicao;
  IcmsSTExtraNota = t.IcmsSubExtraRecolher;
  zyl::TQueryBuilder& b = GetQueryBuilder();
  // One lambda serves both update and insert, so the two statements always carry the same columns.
  // Only the key is handled differently: a where clause for an update, plain values for an insert.
  const auto escrever = [&](zyl::TQueryBuilderKind tipo) {
    b.Init(tipo, TableName());
    if (tipo == zyl::TQueryBuilderKind::Update) {
      b.Where("Empresa", Empresa);
      b.Where("IdNota", IdNota);
    } else {
      b.SetValue("Empresa", Empresa);
      b.SetValue("IdNota", IdNota);
    }
    b.SetValue("IdNotaOrigem", IdNotaOrigem);
    b.SetValue("Situacao", TextoSituacaoNotaEntrada(Situacao));
    b.SetValue("Finalidade", TextoFinalidadeNotaEntrada(Finalidade));
    b.SetValue("Origem", Origem);
    b.SetValue("IdDestinatario", idDestinatario_);
    b.SetValue("IdFornecedor", GetIdFornecedor());
    b.SetValue("IdTransportadora", IdTransportadora);
    b.SetValue("TranspConhecimento", TranspConhecimento);
    b.SetValue("TranspObservacao", TranspObservacao);
    b.SetValue("PESO_BRUTO", PesoBruto);
    b.SetValue("PESO_LIQUIDO", PesoLiquido);
    b.SetValue("IdOperacao", IdOperacao);
    b.SetValue("IdAlmoxarifado", IdAlmoxarifado);
    b.SetValue("Nota", Nota);
    b.SetValue("DataEmissao", zyl::DataOuNulo(DataEmissao));
    b.SetValue("DataChegada", zyl::DataOuNulo(DataChegada));
    b.SetValue("DataConclusao", zyl::DataOuNulo(DataConclusao));
    b.SetValue("ChaveAcesso", ChaveAcesso);
    b.SetValue("Modelo", modelo_);
    b.SetValue("Serie", Serie);
    b.SetValue("CFOP", CFOP);
    b.SetValue("IcmsCST", IcmsCST);
    b.SetValue("IcmsBaseCalculo", IcmsBaseCalculo);
    b.SetValue("IcmsAliquota", IcmsAliquota);
    b.SetValue("IcmsValor", IcmsValor);
    b.SetValue("IcmsDesonValor", IcmsDesonValor);
    b.SetValue("IcmsDesonIncluso", IcmsDesonIncluso);
    b.SetValue("FCPSTRecolhidoValor", FCPSTRecolhidoValor);
    b.SetValue("IcmsSTBaseCalculo", IcmsSTBaseCalculo);
    b.SetValue("IcmsSTValor", IcmsSTValor);
    b.SetValue("IcmsSTRecolhido", t.IcmsSubRecolhido);
    b.SetValue("IcmsSTIncluso", IcmsSTIncluso);
    b.SetValue("IcmsSTExtraNota", IcmsSTExtraNota);
    b.SetValue("IcmsSTDevido", t.IcmsSubExtraDevido);
    b.SetValue("DIFAL_Recolhido", t.DIFALRecolhido);
    b.SetValue("DIFAL_Devido", t.DIFALDevido);
    b.SetValue("DIFAL_Recolher", t.DIFALRecolher);
    b.SetValue("FCP_Recolhido", t.FCPSTRecolhido);
    b.SetValue("FCP_Devido", t.FCPSTDevido);
    b.SetValue("FCP_Recolher", t.FCPRecolher());
    b.SetValue("IPIValor", IPIValor);
    b.SetValue("IPIIncluso", IPIIncluso);
    b.SetValue("ValorPis", ValorPis);
    b.SetValue("ValorCofins", ValorCofins);
    b.SetValue("Seguro", Seguro);
    b.SetValue("SeguroIncluso", SeguroIncluso);
    b.SetValue("Descontos", Descontos);
    b.SetValue("DescontosDistribui", DescontosDistribui);
    b.SetValue("DeduzirDescBaseIcms", DeduzirDescBaseIcms);
    b.SetValue("Acrescimos", Acrescimos);
    b.SetValue("Despesas", Despesas);
    b.SetValue("Outros", Outros);
    b.SetValue("OutrosDistribui", OutrosDistribui);
    b.SetValue("Quantidade", Quantidade);
    b.SetValue("FreteExtra", Frete.FreteExtra);
    b.SetValue("FreteExtraDistribui", Frete.FreteExtraDistribui);
    b.SetValue("FreteNotaTipo", Frete.FreteNotaTipo);
    b.SetValue("FreteNotaValor", Frete.FreteNotaValor);
    b.SetValue("FreteNotaAliquota", Frete.FreteNotaAliquota);
    b.SetValue("FreteNotaICMS", Frete.FreteNotaICMS);
    b.SetValue("FreteNotaInclusoICMS", Frete.FreteNotaInclusoICMS);
    b.SetValue("FreteNotaInclusoIPI", Frete.FreteNotaInclusoIPI);
    b.SetValue("FreteNotaDistribui", Frete.FreteNotaDistribui);
    b.SetValue("TotalProdutos", totalProdutos_);
    b.SetValue("TotalNota", totalNota_);
    b.SetValue("TipoPagamento", tipoPagamento_);
    b.SetValue("Financeiro", TextoFinanceiro(Financeiro));
    // The SPED date follows the arrival date until IdSPED is set; after that the stored date is
    // kept.
    if (IdSPED == 0) DataSPED = DataChegada;
    b.SetValue("DataSPED", zyl::DataOuNulo(DataSPED));
    b.SetValue("ProdutosEmMaos", ProdutosEmMaos);
    b.SetValue("FinanceiroLancado", FinanceiroLancado);
    b.SetValue("Competencia_Ano", CompetenciaAno);
    b.SetValue("Competencia_Mes", CompetenciaMes);
    b.SetValue("EntradaSaida", std::string(Saida ? "SAIDA" : "ENTRADA"));
    b.SetValue("EntradaComXML", EntradaComXML);
    b.SetValue("XML", XML);
    b.SetValue("Usuario", zyl::NomeUsuarioSessao());
    b.SetValue("CONCLUIDA_POR", ConcluidaPor);
    b.SetValue("INF_ADICIONAIS_COMP", InfAdicionaisComp);
    b.SetValue("INF_ADICIONAIS_FISCO", InfAdicionaisFisco);
    b.SetValue("Bonificacao", Bonificacao);
    b.SetValue("ValorOperacao", Servico.ValorOperacao);
    b.SetValue("ValorReducaoBaseCalculo", Servico.ValorReducaoBaseCalculo);
    b.SetValue("ValorCobradoParaTerceiros", Servico.ValorCobradoParaTerceiros);
    b.SetValue("ServicosNaoTributadosICMS", Servico.ServicosNaoTributadosICMS);
    b.SetValue("ClasseConsumo", Servico.ClasseConsumo);
    b.SetValue("TipoAssinante", Servico.TipoAssinante);
    b.SetValue("CTeIdCidadeOrigem", Servico.Transporte.CTeIdCidadeOrigem);
    b.SetValue("CTeIdCidadeDestino", Servico.Transporte.CTeIdCidadeDestino);
    b.SetValue("CTeIdCidadeEnvio", Servico.Transporte.CTeIdCidadeEnvio);
    b.SetValue("CTeTipo", Servico.Transporte.CTeTipo);
    b.SetValue("TipoLigacao", Servico.EnergiaEletrica.TipoLigacao);
    b.SetValue("GrupoTensao", Servico.EnergiaEletrica.GrupoTensao);
    GravarCamposExtras(b);
    b.Execute();
  };

  if (State == StatePersisted && IdNota > 0) {
    escrever(zyl::TQueryBuilderKind::Update);
  } else {
    // Numbering is scoped to the company. The insert callback sets IdNota to each id it is given
    // before writing.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdNota", Empresa); },
                             [&](int64_t id) {
                               IdNota = static_cast<int32_t>(id);
                               escrever(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
  }
  // Runs after the header on both paths, keyed on the recipient id currently held.
  GravarCompetencia();
}

void TNotaFiscalEntrada::GravarCompetencia() {
  zyl::TDateTime competencia;
  // The competence is the first day of the month. An invalid year or month, such as month 0,
  // writes nothing.
  if (!zyl::TryEncodeDate(CompetenciaAno, CompetenciaMes, 1, competencia)) return;
  zyl::ExecutarComValores(GetQuery(), kCompetencia,
                          {{"Competencia", zyl::Variant(competencia)}, {"IdPessoa", zyl::Variant(idDestinatario_)}});
}

void TNotaFiscalEntrada::GravarPedidos() {
  // Links are deleted and rewritten. Each purchase order is then marked received when the invoice
  // is concluded, and its receipt is reversed in any other situation.
  zyl::ExecuteSQLFmt("DELETE FROM TNFNPedidoDeCompra WHERE IdNota=%d AND Empresa=%d", IdNota, Empresa);
  for (int i = 0; i < pedidos_->GetCount(); ++i) {
    TPedido& pedido = pedidos_->GetItem(i);
    zyl::ExecutarComValores(GetQuery(), kVinculoPedido,
                            {{"Empresa", zyl::Variant(Empresa)},
                             {"IdNota", zyl::Variant(IdNota)},
                             {"IdPedido", zyl::Variant(pedido.IdPedido)}});
    auto* compra = dynamic_cast<TPedidoCompra*>(&pedido);
    if (!compra) continue;
    if (Situacao == TSituacaoNotaEntrada::Concluida)
      compra->ConcluirRecebimento();
    else
      compra->EstornarRecebimento();
  }
}

// Used by Reabrir to reverse the receipts of orders still held in memory; orders of other kinds
// are skipped.
void TNotaFiscalEntrada::DesfazerRecebimentos() {
  for (int i = 0; i < pedidos_->GetCount(); ++i)
    if (auto* compra = dynamic_cast<TPedidoCompra*>(&pedidos_->GetItem(i))) compra->EstornarRecebimento();
}

// ---- reopening and reversal --------------------------------------------------------------------------------------

void TNotaFiscalEntrada::Reabrir() {
  // Changes only the stored row; Situacao in memory is left as it was. Costs, order links and
  // quantity differences are undone after that.
  if (!zyl::QueryScalar(zyl::Format(kDocumentoFinanceiro, Empresa, IdNota)).IsEmptyOrNull())
    throw EErroValidacao("Elimine primeiro o processo financeiro referente a esta nota !!!");
  zyl::ExecuteSQLFmt("UPDATE TNFNNota SET Situacao='ESTORNADA' WHERE Empresa=%d AND IdNota=%d", Empresa, IdNota);
  zyl::ExecuteSQLFmt(kRestaurarCustos, IdNota);
  zyl::ExecuteSQLFmt("DELETE FROM TNFNPedidoDeCompra WHERE IdNota=%d AND Empresa=%d ", IdNota, Empresa);
  zyl::ExecuteSQLFmt("DELETE FROM TNFNDIFERENCAQTDEPRODUTOS WHERE IdNota=%d AND Empresa=%d ", IdNota, Empresa);
  DesfazerRecebimentos();
}

void TNotaFiscalEntrada::GerarEstorno() {
  // The reversal is a fresh record loaded from the stored row, so unsaved edits here don't reach
  // it. It is saved as a new invoice with the opposite direction and situation Estorno.
  auto estorno = zyl::NewRecord<TNotaFiscalEntrada>();
  estorno->Load(IdNota);
  // The second argument is true here, while CarregarItens passes false for the main items.
  estorno->ItensRetalho().Carregar(IdNota, true);
  estorno->IdNotaOrigem = IdNota;
  estorno->IdNota = 0;
  estorno->State = StateNew;
  estorno->Situacao = TSituacaoNotaEntrada::Estorno;
  estorno->DataConclusao = zyl::Now();
  estorno->Saida = !estorno->Saida;
  // The reversal gives back the orders' receipts already undone by Reabrir: it receives none itself.
  estorno->pedidos_ = std::make_unique<TPedidos>();
  estorno->Save();

  // This record then becomes a new invoice that points back to the reversal. Its conclusion date
  // is cleared, and Save inserts it under a fresh id because State is now StateNew.
  IdNotaOrigem = estorno->IdNota;
  IdNota = 0;
  State = StateNew;
  DataConclusao = zyl::TDateTime();
  Save();
}

// ---- apportionment -----------------------------------------------------------------------------------------------

void TNotaFiscalEntrada::Ratear(TRateioNota tipo, double valor) {
  // Discounts, other amounts and both freight values are spread only when their distribute flags
  // are set. Insurance, expenses, additions and freight ICMS are always spread.
  switch (tipo) {
    case TRateioNota::Descontos:
      if (!DescontosDistribui) return;
      break;
    case TRateioNota::Outros:
      if (!OutrosDistribui) return;
      break;
    case TRateioNota::FreteExtra:
      if (!Frete.FreteExtraDistribui) return;
      break;
    case TRateioNota::FreteNotaValor:
      if (!Frete.FreteNotaDistribui) return;
      break;
    default:
      break;
  }
  double somaBruto = 0;
  for (const auto& item : *itens_) somaBruto += item->TotalBruto();
  // The base is the larger of the items' gross sum and the header's product total. With a larger
  // header total, part of the value is never allocated: 10 over grosses 20, 30 and 50 with a
  // header total of 200 gives 1, 1.5 and 2.5, which leaves 5.
  double base = std::max(somaBruto, totalProdutos_);
  double restante = valor;
  for (const auto& item : *itens_) {
    const double bruto = item->TotalBruto();
    // Each share is taken from what remains, against the remaining base. When the base equals the
    // gross sum, the last item's ratio is 1, so it absorbs the rounding left by the others.
    double parte = base > 0 ? zyl::RoundToDecimals(2, bruto / base * restante) : 0;
    // The clamp keeps the rounded shares of a positive value from adding up to more than the
    // value.
    parte = std::min(parte, restante);
    switch (tipo) {
      case TRateioNota::Seguro:
        item->Seguro = parte;
        break;
      case TRateioNota::Descontos:
        item->Desconto.Valor = parte;
        item->Desconto.EmValor = true;
        break;
      case TRateioNota::Despesas:
        item->Despesas = parte;
        break;
      case TRateioNota::Acrescimos:
        item->Acrescimo = parte;
        break;
      case TRateioNota::Outros:
        item->Outros = parte;
        break;
      case TRateioNota::FreteExtra:
        item->FreteExtra = parte;
        break;
      case TRateioNota::FreteNotaValor:
        item->FreteNota = parte;
        break;
      case TRateioNota::FreteNotaICMS:
        item->FreteNotaIcms = parte;
        item->FreteNotaAliquota = Frete.FreteNotaAliquota;
        break;
    }
    restante -= parte;
    base -= bruto;
  }
  // This runs after every apportionment. With items present and a nature that moves accounting
  // stock, each item's exempt base becomes its net total; otherwise it is 0.
  const bool contabil = itens_->Count() > 0 && GetNatureza().MovimentaEstoqueContabil;
  for (const auto& item : *itens_) item->BaseIsentas = contabil ? item->TotalLiquido() : 0;
}

// All eight amounts are spread again, then the items are recalculated once, which Recalcular does
// only for a new invoice outside an update.
void TNotaFiscalEntrada::RecalcularRateios() {
  Ratear(TRateioNota::Seguro, Seguro);
  Ratear(TRateioNota::Descontos, Descontos);
  Ratear(TRateioNota::Despesas, Despesas);
  Ratear(TRateioNota::Acrescimos, Acrescimos);
  Ratear(TRateioNota::Outros, Outros);
  Ratear(TRateioNota::FreteExtra, Frete.FreteExtra);
  Ratear(TRateioNota::FreteNotaValor, Frete.FreteNotaValor);
  Ratear(TRateioNota::FreteNotaICMS, Frete.FreteNotaICMS);
  Recalcular();
}

void TNotaFiscalEntrada::Recalcular() {
  if (Atualizando || State != StateNew) return;
  itens_->Recalcular();
}

// ---- purchase orders ---------------------------------------------------------------------------------------------

TPedidos& TNotaFiscalEntrada::Pedidos() {
  return *pedidos_;
}

void TNotaFiscalEntrada::CalcularDiferencas() {
  // Each invoice item is compared on its own against the total ordered for its product. For
  // example, orders of 4 and 6 against one item of 8 give 8 versus 10.
  produtosComDiferenca_.Clear();
  if (pedidos_->GetCount() == 0) return;
  std::map<int32_t, double> pedidos;
  std::map<int32_t, std::string> descricoes;
  std::vector<int32_t> ordem;
  for (int i = 0; i < pedidos_->GetCount(); ++i) {
    TItensPedido& linhas = pedidos_->GetItem(i).Itens();
    for (int j = 0; j < linhas.Count(); ++j) {
      const TItemPedido& linha = linhas.GetItem(j);
      if (!pedidos.contains(linha.IdProduto)) ordem.push_back(linha.IdProduto);
      pedidos[linha.IdProduto] += linha.GetQtde();
      // emplace keeps the first description found for a product.
      descricoes.emplace(linha.IdProduto, linha.Descricao);
    }
  }
  std::map<int32_t, bool> naNota;
  for (const auto& item : *itens_) {
    naNota[item->IdProduto] = true;
    const auto pedido = pedidos.find(item->IdProduto);
    const double pedida = pedido != pedidos.end() ? pedido->second : 0;
    if (item->Quantidade() < pedida)
      produtosComDiferenca_.Add(item->IdProduto, item->Descricao, item->Quantidade(), pedida);
  }
  // Ordered products absent from the invoice are listed with quantity 0, in the order they were
  // first seen.
  for (int32_t idProduto : ordem)
    if (!naNota.contains(idProduto)) produtosComDiferenca_.Add(idProduto, descricoes[idProduto], 0, pedidos[idProduto]);
}

// ---- the parties and the header's settings -----------------------------------------------------------------------

void TNotaFiscalEntrada::SetIdDestinatario(int32_t id) {
  idDestinatario_ = id;
  // Changing the id drops a cached recipient that no longer matches it; GetDestinatario then loads
  // the new one on demand.
  if (destinatario_ && destinatario_->IdCliente != id) destinatario_.reset();
}

void TNotaFiscalEntrada::SetDestinatario(const TCliente& cliente) {
  destinatario_ = zyl::NewRecord<TCliente>();
  // The recipient is copied, so later changes to the caller's client don't reach the invoice.
  cliente.AssignTo(*destinatario_);
  idDestinatario_ = cliente.IdCliente;
}

TCliente& TNotaFiscalEntrada::GetDestinatario() {
  if (!destinatario_) {
    destinatario_ = zyl::NewRecord<TCliente>();
    // With no recipient id, an empty client is returned and stays cached.
    if (idDestinatario_ > 0) destinatario_->Load(idDestinatario_);
  }
  return *destinatario_;
}

void TNotaFiscalEntrada::SetIdFornecedor(int32_t id) {
  if (!fornecedor_) fornecedor_ = zyl::NewRecord<TFornecedor>();
  fornecedor_->Load(id);
}

int32_t TNotaFiscalEntrada::GetIdFornecedor() const {
  return fornecedor_ ? fornecedor_->IdFornecedor : 0;
}

void TNotaFiscalEntrada::SetTotalProdutos(double valor) {
  // An unchanged total avoids a reapportionment. Any other value spreads every amount again,
  // because Ratear's base depends on it.
  if (valor == totalProdutos_) return;
  totalProdutos_ = valor;
  RecalcularRateios();
}

void TNotaFiscalEntrada::SetModelo(const std::string& codigo) {
  modelo_ = codigo;
  // Models "01" and "1B" (numbers 0 and 1) get freight type "9"; every other model clears it.
  if (codigo == "01" || codigo == "1B")
    Frete.FreteNotaTipo = std::string(1, '9');
  else
    Frete.FreteNotaTipo.clear();
}

void TNotaFiscalEntrada::SetTipoPagamento(const std::string& texto) {
  tipoPagamento_ = texto;
  // Once the financial status is Informado, it stays that way. Otherwise payment type "9" means no
  // financial entry, and any other type means pending.
  if (Financeiro == TFinanceiroNotaEntrada::Informado) return;
  Financeiro = texto == "9" ? TFinanceiroNotaEntrada::SemFinanceiro : TFinanceiroNotaEntrada::Pendente;
}

TNaturezaOperacaoEnt& TNotaFiscalEntrada::GetNatureza() {
  if (!natureza_) natureza_ = zyl::NewRecord<TNaturezaOperacaoEnt>();
  // The nature is reloaded whenever IdOperacao has changed, and Load throws when the id isn't
  // stored.
  if (natureza_->IdOperacao != IdOperacao) natureza_->Load(IdOperacao);
  return *natureza_;
}

TGrupoPisCofinsColecao& TNotaFiscalEntrada::GetGrupoPisCofins() {
  // Created once for the company held at first use.
  if (!grupoPisCofins_) grupoPisCofins_ = zyl::NewCollection<TGrupoPisCofinsColecao>(Empresa);
  return *grupoPisCofins_;
}

bool TNotaFiscalEntrada::MovimentaEstoque() {
  const bool situacao = Situacao == TSituacaoNotaEntrada::Concluida || Situacao == TSituacaoNotaEntrada::Estornada ||
                        Situacao == TSituacaoNotaEntrada::Estorno;
  // Stock moves only for a concluded, reversed or reversal invoice, with the products in hand and
  // a nature that moves stock.
  return situacao && ProdutosEmMaos && GetNatureza().MovimentaEstoque;
}

bool TNotaFiscalEntrada::MovimentaEstoqueContabil() {
  const bool situacao = Situacao == TSituacaoNotaEntrada::Concluida || Situacao == TSituacaoNotaEntrada::Estornada ||
                        Situacao == TSituacaoNotaEntrada::Estorno;
  return situacao && ProdutosEmMaos && GetNatureza().MovimentaEstoqueContabil;
}

std::string TNotaFiscalEntrada::UFEmpresa() {
  const std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  return empresa ? empresa->Endereco.GetUF() : std::string();
}

std::string TNotaFiscalEntrada::UFFornecedor() {
  return fornecedor_ ? fornecedor_->UF : std::string();
}

bool TNotaFiscalEntrada::CreditoOutorgado() {
  const std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  return empresa && empresa->CreditoOutorgado;
}

TContribuinte& TNotaFiscalEntrada::Contribuinte() {
  // Built once from the current company. Without a company it keeps TContribuinte's defaults.
  if (!contribuinte_) {
    contribuinte_ = std::make_unique<TContribuinte>();
    if (const std::shared_ptr<TEmpresa> empresa = EmpresaAtual()) {
      contribuinte_->CreditoOutorgado = empresa->CreditoOutorgado;
      contribuinte_->CreditoIcms = {empresa->CreditoIcmsLimitado, empresa->CreditoIcmsLimiteMaximo,
                                    empresa->CreditoIcmsForcarCalculo};
      contribuinte_->Atividade = empresa->Atividade;
      contribuinte_->SegmentosMercadoria = empresa->SegmentosMercadoria;
    }
  }
  return *contribuinte_;
}

bool TNotaFiscalEntrada::OperacaoInterestadual() {
  // An empty UF, when there is no company or no supplier, compares unequal to any filled UF.
  return UFEmpresa() != UFFornecedor();
}

zyl::TPrimaryKey TNotaFiscalEntrada::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdNota", IdNota});
}

std::string TNotaFiscalEntrada::ToString() const {
  return zyl::Format("Nota Fiscal Número: %d Série: %s Modelo: %s", Nota, Serie, modelo_);
}

std::string TNotaFiscalEntrada::ChaveDaNota(int32_t idNota) {
  // Model 8, whose code in the table is "55", only sets the starting model, which Load then
  // replaces. Load throws when the invoice isn't found.
  auto nota = zyl::NewRecord<TNotaFiscalEntrada>(8);
  nota->Load(idNota);
  return nota->ChaveAcesso;
}

}  // namespace vexa
