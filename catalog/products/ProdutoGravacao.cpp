// Saving a product: its rows, one per packaging, then the sub-records in a fixed order.

#include "catalog/products/CodigoEAN.h"
#include "catalog/products/ComplementoProduto.h"
#include "catalog/products/Fotos.h"
#include "catalog/products/InfoNutricionais.h"
#include "catalog/products/Produto.h"
#include "catalog/products/Sabor.h"
#include "catalog/taxes/CEST.h"
#include "catalog/taxes/NCM.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "platform/nfe/Item.h"

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// Excludes the row being written, so a row that keeps its own bar code is never reported as its
// own duplicate.
constexpr char kOutroCodigoBarras[] =
    "SELECT IdProduto, Descricao FROM TEstProduto WHERE IdProduto <> :IdProduto AND CodBarras = :CodBarras";
// One history row per save whose price or costs changed, holding the previous retail price and the
// previous value of each of the three costs.
constexpr char kInsertHistorico[] =
    "INSERT INTO TEstHistoricoPreco (IdProduto, PrecoAnterior, DataAlteracao, IdUsuario, Terminal, Fabrica_Anterior, "
    "Nota_Anterior, Reposicao_Anterior) VALUES (:IdProduto, :PrecoAnterior, :DataAlteracao, :IdUsuario, :Terminal, "
    ":Fabrica_Anterior, :Nota_Anterior, :Reposicao_Anterior)";
// Matching on all three columns leaves an identical triple untouched, while a new code for the
// same supplier and product adds a row beside the old one.
constexpr char kCodigoFornecedor[] =
    "UPDATE OR INSERT INTO TEstProdutoFornecedor (IdProduto, IdFornecedor, Codigo) "
    "VALUES (:IdProduto, :IdFornecedor, :Codigo) MATCHING (IdProduto, IdFornecedor, Codigo)";
// One row per company and product, so each company keeps its own PIS/COFINS group.
constexpr char kDadosEmpresa[] =
    "UPDATE OR INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) "
    "VALUES (:Empresa, :IdProduto, :IdGrupoPisCofins) MATCHING (Empresa, IdProduto)";
// Categories are replaced as a whole for the session's company: deleted first, then inserted one
// by one.
constexpr char kExcluirCategorias[] =
    "DELETE FROM TEstProdutoCategoria WHERE Empresa = :Empresa AND IdProduto = :IdProduto";
constexpr char kInserirCategoria[] =
    "INSERT INTO TEstProdutoCategoria (Empresa, IdProduto, IdCategoria) VALUES (:Empresa, :IdProduto, :IdCategoria)";
// Reaches every row that shares the principal id: the packagings and the grid's variations.
constexpr char kGravarVariacoes[] =
    "UPDATE TEstProduto SET IdFornecedor = :IdFornecedor, CodNCM = :CodNCM, CodCEST = :CodCEST "
    "WHERE IdProdutoPrincipal = :IdProdutoPrincipal";

// Passed to InserirComProximoId as the number of ids it may try.
constexpr int kTentativasInsercao = 10;
// Waited before every try but the first, through Esperar.
constexpr std::chrono::milliseconds kEsperaColisao{100};

// Without an active session the terminal is written as an empty name and the history row is still
// inserted.
std::string NomeTerminal() {
  const zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
  return sessao ? sessao->NomeTerminal() : std::string();
}

// Wraps the cause's message so the user sees both the advice to retry and the underlying error.
std::string FalhaNaGravacao(const std::string& mensagem) {
  return "Houve problemas na gravação dos dados !!!\r\nFaça nova tentativa... (" + mensagem + ")";
}

}  // namespace

// Errors are cleared first so repeated calls do not pile up messages. The NCM counts as missing
// when it has no digits, so a code of only dots or spaces fails. NumerosSerie() loads the serials
// on first use, which is why validating a serial-controlled product reads them.
bool TProduto::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  const TTipoProduto tipo = GetTipoProduto();
  if (tipo != TTipoProduto::Servico && tipo != TTipoProduto::Assinatura && zyl::OnlyDigits(CodigoNCM()).empty())
    erros.Add("NCM é obrigatório para este tipo de produto");
  if (ControlaNumSerie && NumerosSerie().Quantidade() != estoque_->EstDisponivel)
    erros.Add("A quantidade de itens no estoque é diferente da quantidade de Números de Série informados.");
  return erros.Count() == 0;
}

// The base Save's result matters only in states 0 and 1; in any other state nothing is written and
// the event still goes out. Failures arrive as exceptions, and the method returns true every time.
bool TProduto::Save() {
  const bool valido = TActiveRecord::Save();
  if (State == StateNew || State == StatePersisted) {
    if (!valido) throw zyl::EValidationError(GetErrors().GetText());
    // Runs before the rows because GravarEmbalagens stores the complements' id text on every row.
    if (complementos_) complementos_->SalvarNovos();
    // Goes first: inserting the first packaging gives IdProduto and the principal id that every
    // later step writes.
    GravarEmbalagens();
    GravarInventarioInicial();
    // The commission is keyed by the principal id, shared by all packagings.
    comissao_->Salvar(idProdutoPrincipal_);
    if (grade_ && grade_->Quantidade() > 0) grade_->Salvar(*this);
    // With batch control, the initial quantity reaches stock through this inventory and not
    // through GravarInventarioInicial. State is still 0 on a first save, so the quantity is
    // EstoqueInicial then and 0 on later saves.
    if (ControlaLote && lotes_) {
      lotes_->Salvar(idProdutoPrincipal_);
      if (lotes_->TemQuantidade()) {
        TInventarioDoProduto inventario;
        inventario.Produto = this;
        inventario.Lotes = lotes_.get();
        inventario.Qtde = State == StateNew ? EstoqueInicial : 0;
        ServicoProduto(ServicosProduto().GravarInventario, "inventário")(inventario);
      }
    }
    GravarCustos();
    // The local stock is written only when the parameter is on and the records were asked for
    // through Estoques().
    if (estoques_ && zyl::Parametro(zyl::TParametroEnum::EstLocalProduto)->AsBoolean()) {
      estoques_->IdProdutoPrincipal = idProdutoPrincipal_;
      estoques_->IdProduto = IdProduto;
      estoques_->SalvarTodos();
    }
    // Sub-records that were never asked for are unchanged: they are not read only to be written back.
    if (InfoNutricionais && infoNutricionais_) {
      // Nutritional data and the composition are keyed by the principal id. The flavours, by
      // contrast, are keyed by the row's own IdProduto.
      infoNutricionais_->IdProduto = idProdutoPrincipal_;
      infoNutricionais_->Save();
    }
    if (sabores_) {
      sabores_->IdProduto = IdProduto;
      sabores_->Salvar();
    }
    if (composicao_) {
      composicao_->DefinirIdProdutoPrincipal(idProdutoPrincipal_);
      composicao_->Salvar();
    }
    if (fotos_) fotos_->Save();
    if (numerosSerie_) numerosSerie_->Salvar();
    // Runs after the rows, so a new product already has its IdProduto here.
    GravarCodigoFornecedor();
    AposGravarCodigoFornecedor();
    GravarDadosEmpresa();
    GravarCategorias();
    // State changes only here, so every step above can still tell a first save from later ones.
    State = StatePersisted;
  }
  // Carries the state after the save; in states other than 0 and 1 that is the unchanged state.
  zyl::GetEventBus().Publish(std::make_unique<TProdutoAtualizado>(IdProduto, State));
  return true;
}

// ---- the rows ----------------------------------------------------------------------------------------------

void TProduto::GravarEmbalagens() {
  // Worked out once and reused by each row this save writes.
  idsComplementosGravacao_ = IdsComplementosParaGravar();
  // A loaded variation writes only its principal packaging: the one flagged Principal, else the
  // first. Its other rows are left untouched.
  if (ehVariacao_) {
    TEmbalagem* principal = &embalagens_->Primeira();
    for (const auto& embalagem : *embalagens_)
      if (embalagem->Principal) principal = embalagem.get();
    if (principal->IdProduto > 0)
      EscreverEmbalagem(*principal, zyl::TQueryBuilderKind::Update, true);
    else
      InserirEmbalagem(*principal, true);
    return;
  }
  bool primeira = true;
  embalagens_->Primeira();
  for (const auto& embalagem : *embalagens_) {
    // A deleted packaging that was never stored has no row and is simply passed over.
    if (embalagem->Excluido) {
      if (embalagem->IdProduto > 0) EscreverEmbalagem(*embalagem, zyl::TQueryBuilderKind::Delete, primeira);
    } else if (embalagem->IdProduto > 0 && State == StatePersisted) {
      EscreverEmbalagem(*embalagem, zyl::TQueryBuilderKind::Update, primeira);
    } else {
      InserirEmbalagem(*embalagem, primeira);
    }
    // Only the list's first entry counts as the first packaging, even when that entry was deleted.
    primeira = false;
  }
}

void TProduto::InserirEmbalagem(TEmbalagem& embalagem, bool primeira) {
  // A chosen id applies only to the first packaging, when it already carries an id and the
  // parameter allows it.
  const bool idEscolhido =
      primeira && embalagem.IdProduto > 0 && zyl::Parametro(zyl::TParametroEnum::EstProdutoComIdAEscolha)->AsBoolean();
  bool primeiraTentativa = true;
  try {
    // Another program may take the same MAX + 1 at the same moment: its key is met, and the next try waits
    // and takes the next id.
    zyl::InserirComProximoId(
        [&]() -> int64_t {
          // Example: with a chosen id of 500 already taken, the first try fails on the key; the
          // second waits 100 ms and takes NextId.
          if (primeiraTentativa) {
            primeiraTentativa = false;
            if (idEscolhido) return embalagem.IdProduto;
          } else {
            Esperar(kEsperaColisao);
          }
          return NextId(TableName(), "IdProduto");
        },
        [&](int64_t id) {
          // Set before writing, because EscreverEmbalagem uses this id as the key and may build
          // the bar code from it.
          embalagem.IdProduto = static_cast<int32_t>(id);
          EscreverEmbalagem(embalagem, zyl::TQueryBuilderKind::Insert, primeira);
        },
        kTentativasInsercao);
  } catch (const EDuplicidadeCodigoBarras&) {
    throw;
  } catch (const std::exception& e) {
    embalagem.IdProduto = 0;
    throw zyl::EFalhaNaGravacao(FalhaNaGravacao(e.what()));
  }
}

// An empty code is never checked. The other product's id is padded to six digits in the message,
// so 42 shows as 000042.
void TProduto::VerificarCodigoBarras(const TEmbalagem& embalagem) {
  if (embalagem.CodBarras.empty()) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kOutroCodigoBarras);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(embalagem.IdProduto));
  query.ParamByName("CodBarras").SetValue(zyl::Variant(embalagem.CodBarras));
  query.Open();
  if (query.Eof()) return;
  throw EDuplicidadeCodigoBarras("Existe outro produto cadastrado com mesmo código de barras !!!\r\nProduto..: " +
                                 zyl::ZeroPad(zyl::Variant(query.FieldByName("IdProduto").AsInteger()), 6) +
                                 "\r\nDescrição: " + query.FieldByName("Descricao").AsString() + "\r\n");
}

void TProduto::EscreverEmbalagem(TEmbalagem& embalagem, zyl::TQueryBuilderKind tipo, bool primeira) {
  using zyl::Variant;
  zyl::TQueryBuilder& b = GetQueryBuilder();
  const bool inserir = tipo == zyl::TQueryBuilderKind::Insert;
  b.Init(tipo, TableName());
  // Updates and deletes are keyed by the packaging's own row.
  if (!inserir) b.Where("IdProduto", embalagem.IdProduto);
  if (tipo == zyl::TQueryBuilderKind::Delete) {
    b.Execute();
    return;
  }
  // The new id rebuilds the code, so an internal code carried over from an earlier id is replaced
  // by one made from this id.
  if (inserir) {
    b.SetValue("IdProduto", embalagem.IdProduto);
    // Only an empty code or one this system made from an id: a real GTIN that happens to begin with the same
    // digits is kept.
    if (zyl::IsBlank(embalagem.CodBarras) || EhCodigoEANInterno(embalagem.CodBarras))
      embalagem.CodBarras = CodigoEANInterno(std::to_string(embalagem.IdProduto));
    // Inserting the first packaging sets the product's IdProduto, its principal id and its bar
    // code.
    if (primeira) {
      IdProduto = embalagem.IdProduto;
      SetIdProdutoPrincipal(embalagem.IdProduto);
      codBarras_ = embalagem.CodBarras;
    }
  }
  // Checked before anything is written: a price of 10,000,000 throws, and the message shows the
  // price with two decimals.
  if (embalagem.VarejoPreco > kPrecoVendaMaximo)
    throw zyl::ZylException("Preço de venda do produto é inválido !!!\r\nPreco de Venda: " +
                            zyl::FormatFloat("0.00", embalagem.VarejoPreco, zyl::DisplayFormatSettings()));
  // Runs after an internal code was built, so a generated code is checked as well.
  VerificarCodigoBarras(embalagem);

  // Example: DescComum "ARROZ" with complement "5KG" gives the stored description "ARROZ 5KG".
  const std::string descricao = embalagem.Complemento.empty() ? DescComum : DescComum + " " + embalagem.Complemento;
  // Compares the price being set with the one stored by the last save.
  const bool precoMudou = embalagem.VarejoPreco != embalagem.PrecoVenda;
  const zyl::TDateTime hoje = zyl::Today();
  b.SetValue("IdProdutoPrincipal", idProdutoPrincipal_);
  b.SetValue("IdCarga", IdCarga);
  b.SetValue("IdMarca", IdMarca);
  b.SetValue("IdFornecedor", IdFornecedor);
  b.SetValue("IdSubGrupo", idSubGrupo_);
  b.SetValue("IdClasse", IdClasse);
  b.SetValue("IdInventario", IdInventario);
  b.SetValue("Descricao", descricao);
  b.SetValue("DescComum", DescComum);
  b.SetValue("Complemento", embalagem.Complemento);
  b.SetValue("InfoAdicionais", InfoAdicionais);
  b.SetValue("CodFabricante", CodFabricante);
  b.SetValue("CodReferencia", CodReferencia);
  b.SetValue("CodCEST", CodigoCEST());
  // Only digits are kept, at most 8: "1006.30.21" is stored as "10063021".
  b.SetValue("CodNCM", zyl::OnlyDigits(CodigoNCM()).substr(0, 8));
  b.SetValue("cclasstrib_ibs_cbs", ClasseTributariaIbsCbs);
  b.SetValue("Matricula", Matricula);
  b.SetValue("Aplicacao", zyl::Join(Aplicacao, "\r\n"));
  b.SetValue("ControlaNumSerie", ControlaNumSerie);
  b.SetValue("InfoNutricionais", InfoNutricionais);
  b.SetValue("ControlaLote", ControlaLote);
  b.SetValue("ControlaFabricacao", ControlaFabricacao);
  b.SetValue("PrecoLivre", PrecoLivre);
  b.SetValue("Fracionado", Fracionado);
  b.SetValue("Decimais", Decimais);
  b.SetValue("Multiplicador", Multiplicador);
  b.SetValue("DescontoMaximo", DescontoMaximo);
  b.SetValue("Desconto", Desconto);
  b.SetValue("DescontoVendaVista", DescontoVendaVista);
  b.SetValue("IdTributacao", IdTributacao);
  b.SetValue("PontosFidelidade", PontosFidelidade);
  comissao_->AdicionarColunas(b);
  b.SetValue("EstoqueAutomatico", EstoqueAutomatico);
  // With automatic stock, the stored maximum, minimum and critical levels are left as they are.
  if (!EstoqueAutomatico) {
    b.SetValue("EstoqueMaximo", estoque_->EstoqueMaximo);
    b.SetValue("EstoqueMinimo", estoque_->EstoqueMinimo);
    b.SetValue("EstoqueCritico", estoque_->EstoqueCritico);
  }
  b.SetValue("VendeMeiaPorcao", VendeMeiaPorcao);
  b.SetValue("ValorMeiaPorcao", ValorMeiaPorcao);
  b.SetValue("Fabricacao", Fabricacao);
  b.SetValue("Nacional", Nacional);
  b.SetValue("Importacao", Importacao);
  // The product notes the login, not the name other records write.
  b.SetValue("Usuario", zyl::LoginUsuarioSessao());
  b.SetValue("MargemLucro", MargemLucro());
  b.SetValue("PrecoVenda", embalagem.VarejoPreco);
  // The term price always equals the retail price.
  b.SetValue("PrecoPrazo", embalagem.VarejoPreco);
  b.SetValue("Ativo", embalagem.Ativo);
  b.SetValue("Visivel", Visivel);
  // The grid model is written only when the first row is inserted; updates never change it.
  if (inserir && primeira) b.SetValue("IdGradeModelo", IdGradeModelo);
  b.SetValue("CodBarras", embalagem.CodBarras);
  b.SetValue("Embalagem", embalagem.Embalagem);
  b.SetValue("QtdeEmbalagem", embalagem.QtdeEmbalagem);
  b.SetValue("DiasValidade", DiasValidade);
  b.SetValue("Comprimento", Comprimento);
  b.SetValue("Altura", Altura);
  b.SetValue("Largura", Largura);
  b.SetValue("VarejoAjuste", embalagem.VarejoAjuste);
  b.SetValue("VarejoPreco", embalagem.VarejoPreco);
  b.SetValue("AtacadoAjuste", embalagem.AtacadoAjuste);
  b.SetValue("AtacadoPreco", embalagem.AtacadoPreco);
  b.SetValue("AtacadoQtde", embalagem.AtacadoQtde);
  b.SetValue("Generico", Generico);
  b.SetValue("DescricaoEditavel", DescricaoEditavel);
  b.SetValue("PesoBruto", PesoBruto);
  b.SetValue("PesoLiquido", PesoLiquido);
  b.SetValue("UnidadeTributada", zyl::Trim(UnidadeTributada.Unidade));
  b.SetValue("UndTributadaQtde", UnidadeTributada.Quantidade);
  b.SetValue("UnidadeMedida", UnidadeMedida.Unidade);
  b.SetValue("UnidadeMedidaQtde", UnidadeMedida.Quantidade);
  b.SetValue("IdsComplementos", idsComplementosGravacao_);
  b.SetValue("IdsImpressoras", zyl::JoinInts(IdsImpressoras, ","));
  b.SetValue("Media_vBCSTRet", Media_vBCSTRet);
  b.SetValue("Media_vICMSSTRet", Media_vICMSSTRet);
  b.SetValue("CA_Numero", CA_Numero);
  b.SetValue("CA_Vencimento", Variant(CA_Vencimento));
  if (precoMudou) {
    b.SetValue("PrecoVendaAnterior", embalagem.PrecoVenda);
    b.SetValue("DataPrecoAtual", Variant(hoje));
  }
  if (inserir) b.SetValue("DataCadastro", Variant(hoje));
  AdicionarColunas(b, embalagem);
  // The particularities add their columns to this same statement and save their own records after
  // it runs.
  if (particularidades_) particularidades_->AdicionarColunas(b);
  b.Execute();
  if (particularidades_) particularidades_->Salvar();

  // Runs before GravarCustos clears Modificado, so a change in costs alone still writes history.
  // The price passed is the stored one from before this save.
  if (State == StatePersisted && (precoMudou || custos_->Modificado)) GravarHistoricoPreco(embalagem.PrecoVenda);

  // What is stored now is what the next save compares against.
  if (precoMudou) {
    embalagem.PrecoVendaAnterior = embalagem.PrecoVenda;
    embalagem.PrecoVenda = embalagem.VarejoPreco;
  }
  // Only the row the product holds updates the product's own fields.
  if (embalagem.IdProduto == IdProduto) {
    Descricao = descricao;
    if (inserir) DataCadastro = hoje;
    if (precoMudou) {
      PrecoVendaAnterior = embalagem.PrecoVendaAnterior;
      PrecoVenda = embalagem.PrecoVenda;
      DataPrecoAtual = hoje;
    }
  }
}

// The history is keyed by the product's IdProduto even when a different packaging's price changed.
void TProduto::GravarHistoricoPreco(double precoAnterior) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kInsertHistorico);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.ParamByName("PrecoAnterior").SetValue(zyl::Variant(precoAnterior));
  query.ParamByName("DataAlteracao").SetValue(zyl::Variant(zyl::Now()));
  query.ParamByName("IdUsuario").SetValue(zyl::Variant(zyl::IdUsuarioSessao()));
  query.ParamByName("Terminal").SetValue(zyl::Variant(NomeTerminal()));
  query.ParamByName("Fabrica_Anterior").SetValue(zyl::Variant(custos_->Fabrica.Anterior));
  query.ParamByName("Nota_Anterior").SetValue(zyl::Variant(custos_->Nota.Anterior));
  query.ParamByName("Reposicao_Anterior").SetValue(zyl::Variant(custos_->Reposicao.Anterior));
  query.ExecSQL();
}

// ---- the sub-records ---------------------------------------------------------------------------------------

void TProduto::GravarInventarioInicial() {
  // Runs only on a first save with a positive quantity and without batch control.
  if (EstoqueInicial <= 0 || State != StateNew || ControlaLote) return;
  TInventarioDoProduto inventario;
  inventario.TipoMovimento = TipoMovimentoInventario;
  inventario.Produto = this;
  inventario.Lotes = lotes_.get();
  inventario.Qtde = EstoqueInicial;
  ServicoProduto(ServicosProduto().GravarInventario, "inventário")(inventario);
}

// The held row takes the sale unit's factor. Each other stored packaging gets the costs scaled by
// its quantity: a replacement cost of 2.50 in a box of 12 becomes 30.00. A variation writes only
// its own costs.
void TProduto::GravarCustos() {
  custos_->IdProduto = IdProduto;
  custos_->Fator = UnidadeMedida.Quantidade;
  custos_->Save();
  if (!ehVariacao_) {
    std::unique_ptr<TCustos> custos;
    for (const auto& embalagem : *embalagens_) {
      // The product's own row was just written with its own costs.
      if (embalagem->Excluido || embalagem->IdProduto <= 0 || embalagem->IdProduto == IdProduto) continue;
      // One record is created and reused for every other packaging.
      if (!custos) custos = zyl::NewRecord<TCustos>();
      const double fator = embalagem->QtdeEmbalagem;
      custos->IdProduto = embalagem->IdProduto;
      custos->Fator = fator;
      for (auto [destino, origem] :
           {std::pair{&custos->Fabrica, &custos_->Fabrica}, std::pair{&custos->Nota, &custos_->Nota},
            std::pair{&custos->Reposicao, &custos_->Reposicao}}) {
        destino->Atual = origem->Atual * fator;
        destino->Anterior = origem->Anterior * fator;
        destino->MedioAtual = origem->MedioAtual * fator;
        destino->MedioAnterior = origem->MedioAnterior * fator;
      }
      custos->Save();
    }
  }
  // Cleared so the next save writes history only if the costs change again.
  custos_->Modificado = false;
}

void TProduto::GravarCodigoFornecedor() {
  // The supplier code is written only when the product, the supplier and the code are all set.
  if (IdProduto <= 0 || IdFornecedor <= 0 || CodFabricante.empty()) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kCodigoFornecedor);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.ParamByName("IdFornecedor").SetValue(zyl::Variant(IdFornecedor));
  query.ParamByName("Codigo").SetValue(zyl::Variant(CodFabricante));
  query.ExecSQL();
}

void TProduto::GravarDadosEmpresa() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kDadosEmpresa);
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.ParamByName("IdGrupoPisCofins").SetAsReference(IdGrupoPisCofins);
  query.ExecSQL();
}

// Example: "3,0,3,5" gives two rows, 3 and 5.
void TProduto::GravarCategorias() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kExcluirCategorias);
  query.ParamByName("Empresa").SetValue(zyl::Variant(empresa));
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.ExecSQL();
  // The list is typed by people: anything that is not an id is skipped, and an id listed twice is one row.
  std::vector<int> ids = zyl::SplitInts(Categorias, ',');
  ids.erase(std::remove_if(ids.begin(), ids.end(), [](int id) { return id < 1; }), ids.end());
  for (int id : zyl::DistinctInts(ids)) {
    // The statement is set again on each pass because the delete above left another statement in
    // the query.
    query.SetSQL(kInserirCategoria);
    query.ParamByName("Empresa").SetValue(zyl::Variant(empresa));
    query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
    query.ParamByName("IdCategoria").SetValue(zyl::Variant(id));
    query.ExecSQL();
  }
}

std::string TProduto::IdsComplementosParaGravar() {
  // Held complements give their text directly; otherwise the stored ids are passed through
  // TComplementosProduto to be checked.
  if (complementos_) return complementos_->IdsTexto();
  if (zyl::IsBlank(IdsComplementos)) return {};
  // Ids whose complement is gone are dropped.
  return TComplementosProduto::Create(IdsComplementos)->IdsTexto();
}

// ---- prices, variations and the NF-e ------------------------------------------------------------------------

void TProduto::GravarPrecos() {
  // The margin is worked out before the row changes. Only the loaded row is updated, not the other
  // packagings, and PrecoVendaAnterior is written as it is held.
  const double margem = MargemLucro();
  const zyl::TDateTime hoje = zyl::Today();
  zyl::TQueryBuilder& b = GetQueryBuilder();
  b.Init(zyl::TQueryBuilderKind::Update, TableName());
  b.Where("IdProduto", IdProduto);
  b.SetValue("MargemLucro", margem);
  b.SetValue("VarejoAjuste", VarejoAjuste);
  b.SetValue("PrecoVendaAnterior", PrecoVendaAnterior);
  b.SetValue("PrecoVenda", varejoPreco_);
  b.SetValue("PrecoPrazo", varejoPreco_);
  b.SetValue("VarejoPreco", varejoPreco_);
  b.SetValue("DataPrecoAtual", zyl::Variant(hoje));
  b.Execute();
  // The history takes the held PrecoVendaAnterior, unlike EscreverEmbalagem, which takes the
  // stored price.
  if (State == StatePersisted) GravarHistoricoPreco(PrecoVendaAnterior);
  if (particularidades_) particularidades_->SalvarCusto();
  PrecoVenda = varejoPreco_;
  DataPrecoAtual = hoje;
}

// The NCM is cut to 8 digits as on a row write, so every row of the product ends with the same
// supplier, NCM and CEST.
void TProduto::GravarVariacoes() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kGravarVariacoes);
  query.ParamByName("IdFornecedor").SetAsReference(IdFornecedor);
  query.ParamByName("CodNCM").SetValue(zyl::TextoOuNulo(zyl::OnlyDigits(CodigoNCM()).substr(0, 8)));
  query.ParamByName("CodCEST").SetValue(zyl::TextoOuNulo(CodigoCEST()));
  query.ParamByName("IdProdutoPrincipal").SetValue(zyl::Variant(idProdutoPrincipal_));
  query.ExecSQL();
  GravarDadosEmpresa();
  if (particularidades_) particularidades_->PropagarParaVariacoes();
}

void TProduto::PreencherDe(const nfe::TProd& produto) {
  // Fills the fields of a product for the item; it writes nothing.
  DescComum = produto.xProd;
  // "SEM GTIN" says the item has no bar code; taken as one, every such product would share it.
  SetCodBarras(zyl::SameText(zyl::Trim(produto.cEAN), "SEM GTIN") ? std::string() : produto.cEAN);
  CodFabricante = produto.cProd;
  SetCodigoNCM(produto.NCM);
  SetCodigoCEST(produto.CEST);
  // A taxable quantity of 0 or less gives no factor to divide by.
  double fator = produto.qTrib > 0 ? std::trunc(produto.qCom / produto.qTrib) : 0;
  if (fator == 0) fator = 1;
  UnidadeMedida = CriarUndMedidaRec(produto.uCom, fator);
  embalagens_->Primeira().Embalagem = produto.uCom;
  UnidadeTributada = CriarUndMedidaRec(produto.uTrib, fator);
  // All three costs start at the item's unit value, and Modificado marks them to be written.
  custos_->Fabrica.Atual = produto.vUnCom;
  custos_->Nota.Atual = produto.vUnCom;
  custos_->Reposicao.Atual = produto.vUnCom;
  custos_->Modificado = true;
  // SetPrecoVarejo also derives the margin and gives the first packaging this price.
  SetPrecoVarejo(0.01);
  if (particularidades_) particularidades_->ImportarProdutoNFe(produto);
  // State 0 makes the next save insert the rows.
  State = StateNew;
}

}  // namespace vexa
