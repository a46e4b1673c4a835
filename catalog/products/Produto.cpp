/*
 * Loads a product row and everything hung on it, fills new products, and forms their prices. A row
 * read from TEstProduto goes through a name-keyed column table into the product's own fields and
 * into its sub-records: costs, commission, stock limits, NCM and CEST codes. A single load then
 * reads, in order, the company's PIS/COFINS group, the packagings, the variation status, the grid
 * and lots, the categories and the balances. CarregarVarios does the same for many ids, with
 * batched queries and sub-groups and compositions read ahead. Other sub-records are built on first
 * request and cached until the next row is read. Initialize creates the sub-records that the
 * column readers and setters write into, so it must have run before any of them.
 */
#include "catalog/products/Produto.h"

#include "catalog/products/CargaOperacional.h"
#include "catalog/products/ClasseProduto.h"
#include "catalog/products/ComplementoProduto.h"
#include "catalog/products/Fotos.h"
#include "catalog/products/InfoNutricionais.h"
#include "catalog/products/Sabor.h"
#include "catalog/products/SubGrupoProduto.h"
#include "catalog/taxes/CEST.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/GrupoPisCofins.h"
#include "catalog/taxes/NCM.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace vexa {

namespace {

constexpr char kSelectPorId[] = "SELECT * FROM TEstProduto WHERE IdProduto = :IdProduto";
// The row for one company; LerDadosEmpresa runs it for the session company first and for company 1
// when that finds nothing.
constexpr char kSelectEmpresa[] =
    "SELECT * FROM TEstProdutoEmpresa Pdt WHERE Pdt.Empresa = :Empresa AND IdProduto = :IdProduto";
constexpr char kSelectCategorias[] =
    "SELECT IdCategoria FROM TEstProdutoCategoria WHERE Empresa = :Empresa AND IdProduto = :IdProduto "
    "ORDER BY IdCategoria";
// The list marks named Id are the ones PorLoteDeIds binds below, once for each batch of ids.
const std::string kSelectVarios = "SELECT * FROM TEstProduto WHERE IdProduto IN (" + zyl::MarcasDaLista("Id") + ")";
// Both the session company's row and company 1's can come back for the same product; the loop in
// CarregarVarios decides which one wins.
const std::string kSelectEmpresaVarios =
    "SELECT IdProduto, Empresa, IdGrupoPisCofins FROM TEstProdutoEmpresa WHERE Empresa IN (:Empresa, 1) AND "
    "IdProduto IN (" +
    zyl::MarcasDaLista("Id") + ")";
const std::string kSelectCategoriasVarias =
    "SELECT IdProduto, IdCategoria FROM TEstProdutoCategoria WHERE Empresa = :Empresa AND IdProduto IN (" +
    zyl::MarcasDaLista("Id") + ")";
// Counts the grid rows where the id is the principal product; the next query counts those where it
// is a variation. Both bind :id, as Contar expects.
constexpr char kPossuiGrade[] = "SELECT COUNT(*) FROM TEstProdutoGrade WHERE IdProdutoPrincipal = :id";
constexpr char kEhVariacao[] = "SELECT COUNT(*) FROM TEstProdutoGrade WHERE IdProdutoVariacao = :id";

// True only when the count query returns a row whose first field is above 0, so an empty result
// also counts as false.
bool Contar(const char* sql, int32_t id) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  query->ParamByName("id").SetValue(zyl::Variant(id));
  query->Open();
  return !query->Eof() && query->Fields()[0].AsInteger() > 0;
}

// Splits text on '\n' and drops a trailing '\r' from each piece. For example, "a\r\nb\n" gives
// {"a","b"}, "a\n\nb" gives {"a","","b"} and "" gives no lines.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  if (texto.empty()) return linhas;
  size_t inicio = 0;
  while (true) {
    const size_t fim = texto.find('\n', inicio);
    std::string linha = texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    // Lines joined with a break after the last one end there.
    if (fim == std::string::npos && linha.empty()) break;
    linhas.push_back(std::move(linha));
    if (fim == std::string::npos) break;
    inicio = fim + 1;
  }
  return linhas;
}

// Called while a row is only partly read, so the id and description are whatever had been filled
// when the error came.
zyl::ZylException FalhaDeCarga(const TProduto& produto, const std::exception& e) {
  return zyl::ZylException(zyl::Format("Falha no carregamento do produto:\r\nId %d - %s\r\nErro: %s", produto.IdProduto,
                                       produto.Descricao, e.what()));
}

}  // namespace

// One column of a product row and where its value goes.
struct TProduto::TColuna {
  // Matched against the dataset's field names without regard to case; see LerColunas.
  const char* Nome;
  // Writes the field's value into the product; the custo, comissao and estoque entries write into
  // sub-records that Initialize creates.
  void (*Ler)(TProduto& produto, zyl::TField& campo);
};

// #campo turns the member's name into the column's name, so these macros serve only columns named
// exactly like their member.
#define PRODUTO_TEXTO(campo)                                              \
  {                                                                       \
#campo, [](TProduto & p, zyl::TField & f) { p.campo = f.AsString(); } \
  }
#define PRODUTO_INTEIRO(campo)                                             \
  {                                                                        \
#campo, [](TProduto & p, zyl::TField & f) { p.campo = f.AsInteger(); } \
  }
#define PRODUTO_NUMERO(campo)                                            \
  {                                                                      \
#campo, [](TProduto & p, zyl::TField & f) { p.campo = f.AsFloat(); } \
  }
#define PRODUTO_DATA(campo)                                                 \
  {                                                                         \
#campo, [](TProduto & p, zyl::TField & f) { p.campo = f.AsDateTime(); } \
  }
// The column holds S/N text, which SNToBool turns into a bool.
#define PRODUTO_FLAG(campo)                                                              \
  {                                                                                      \
#campo, [](TProduto & p, zyl::TField & f) { p.campo = zyl::SNToBool(f.AsString()); } \
  }
// Column names are given here because the value lands in a nested member, for example
// custos_->Fabrica.Anterior from "Fabrica_Anterior".
#define PRODUTO_CUSTO(custo, valor, coluna)                                           \
  {                                                                                   \
    coluna, [](TProduto& p, zyl::TField& f) { p.custos_->custo.valor = f.AsFloat(); } \
  }

// Built once on first call. The order of entries does not matter: LerColunas walks the dataset's
// fields and looks each one up here. Fields that have no entry are ignored, and entries whose
// column is absent are never run.
const std::vector<TProduto::TColuna>& TProduto::Colunas() {
  static const std::vector<TColuna> colunas{
      PRODUTO_INTEIRO(IdProduto),
      {"IdProdutoPrincipal", [](TProduto& p, zyl::TField& f) { p.idProdutoPrincipal_ = f.AsInteger(); }},
      PRODUTO_TEXTO(DescComum),
      PRODUTO_TEXTO(Descricao),
      PRODUTO_TEXTO(Complemento),
      {"CodBarras", [](TProduto& p, zyl::TField& f) { p.codBarras_ = f.AsString(); }},
      PRODUTO_TEXTO(CodFabricante),
      PRODUTO_TEXTO(CodReferencia),
      PRODUTO_TEXTO(Matricula),
      {"IdSubGrupo", [](TProduto& p, zyl::TField& f) { p.idSubGrupo_ = f.AsInteger(); }},
      PRODUTO_INTEIRO(IdClasse),
      PRODUTO_INTEIRO(IdMarca),
      PRODUTO_INTEIRO(IdFornecedor),
      PRODUTO_INTEIRO(IdInventario),
      PRODUTO_INTEIRO(IdCarga),
      PRODUTO_INTEIRO(IdTributacao),
      PRODUTO_TEXTO(InfoAdicionais),
      {"Aplicacao", [](TProduto& p, zyl::TField& f) { p.Aplicacao = Linhas(f.AsString()); }},
      PRODUTO_DATA(DataCadastro),
      PRODUTO_INTEIRO(DiasValidade),
      PRODUTO_INTEIRO(Decimais),
      PRODUTO_NUMERO(Multiplicador),
      PRODUTO_FLAG(Ativo),
      PRODUTO_FLAG(Visivel),
      PRODUTO_FLAG(Fracionado),
      PRODUTO_FLAG(PrecoLivre),
      PRODUTO_FLAG(Generico),
      PRODUTO_FLAG(DescricaoEditavel),
      PRODUTO_FLAG(ControlaNumSerie),
      PRODUTO_FLAG(InfoNutricionais),
      PRODUTO_FLAG(ControlaLote),
      PRODUTO_FLAG(ControlaFabricacao),
      PRODUTO_FLAG(Fabricacao),
      PRODUTO_FLAG(Nacional),
      PRODUTO_FLAG(Importacao),
      // With their decimals: a whole number here would be written back by the next save.
      PRODUTO_NUMERO(PesoBruto),
      PRODUTO_NUMERO(PesoLiquido),
      PRODUTO_INTEIRO(Comprimento),
      PRODUTO_INTEIRO(Altura),
      PRODUTO_INTEIRO(Largura),
      {"Embalagem", [](TProduto& p, zyl::TField& f) { p.UnidadeMedida.Unidade = f.AsString(); }},
      {"QtdeEmbalagem", [](TProduto& p, zyl::TField& f) { p.UnidadeMedida.Quantidade = f.AsInteger(); }},
      {"UnidadeTributada", [](TProduto& p, zyl::TField& f) { p.UnidadeTributada.Unidade = zyl::Trim(f.AsString()); }},
      {"UndTributadaQtde", [](TProduto& p, zyl::TField& f) { p.UnidadeTributada.Quantidade = f.AsFloat(); }},
      {"VarejoPreco", [](TProduto& p, zyl::TField& f) { p.varejoPreco_ = f.AsFloat(); }},
      PRODUTO_NUMERO(VarejoAjuste),
      PRODUTO_NUMERO(PrecoVenda),
      PRODUTO_NUMERO(PrecoVendaAnterior),
      PRODUTO_DATA(DataPrecoAtual),
      PRODUTO_NUMERO(AtacadoPreco),
      PRODUTO_NUMERO(AtacadoAjuste),
      PRODUTO_NUMERO(AtacadoQtde),
      {"MargemLucro", [](TProduto& p, zyl::TField& f) { p.margemLucro_ = f.AsFloat(); }},
      PRODUTO_FLAG(DescontoMaximo),
      PRODUTO_NUMERO(Desconto),
      PRODUTO_NUMERO(DescontoVendaVista),
      PRODUTO_NUMERO(PontosFidelidade),
      {"PagaComissao", [](TProduto& p, zyl::TField& f) { p.comissao_->PagaComissao = zyl::SNToBool(f.AsString()); }},
      {"ComissaoEspecial",
       [](TProduto& p, zyl::TField& f) { p.comissao_->ComissaoEspecial = zyl::SNToBool(f.AsString()); }},
      {"ComissaoVista", [](TProduto& p, zyl::TField& f) { p.comissao_->ComissaoVista = f.AsFloat(); }},
      {"ComissaoPrazo", [](TProduto& p, zyl::TField& f) { p.comissao_->ComissaoPrazo = f.AsFloat(); }},
      PRODUTO_FLAG(EstoqueAutomatico),
      {"EstoqueMaximo", [](TProduto& p, zyl::TField& f) { p.estoque_->EstoqueMaximo = f.AsInteger(); }},
      {"EstoqueMinimo", [](TProduto& p, zyl::TField& f) { p.estoque_->EstoqueMinimo = f.AsInteger(); }},
      {"EstoqueCritico", [](TProduto& p, zyl::TField& f) { p.estoque_->EstoqueCritico = f.AsInteger(); }},
      PRODUTO_FLAG(VendeMeiaPorcao),
      PRODUTO_NUMERO(ValorMeiaPorcao),
      {"CodNCM", [](TProduto& p, zyl::TField& f) { p.SetCodigoNCM(f.AsString()); }},
      {"CodCEST", [](TProduto& p, zyl::TField& f) { p.SetCodigoCEST(f.AsString()); }},
      {"cclasstrib_ibs_cbs", [](TProduto& p, zyl::TField& f) { p.ClasseTributariaIbsCbs = f.AsString(); }},
      PRODUTO_NUMERO(Media_vBCSTRet),
      PRODUTO_NUMERO(Media_vICMSSTRet),
      PRODUTO_INTEIRO(CA_Numero),
      PRODUTO_DATA(CA_Vencimento),
      PRODUTO_INTEIRO(IdGradeModelo),
      PRODUTO_TEXTO(IdsComplementos),
      {"IdsImpressoras", [](TProduto& p, zyl::TField& f) { p.IdsImpressoras = zyl::SplitInts(f.AsString(), ','); }},
      PRODUTO_CUSTO(Fabrica, Anterior, "Fabrica_Anterior"),
      PRODUTO_CUSTO(Fabrica, Atual, "Fabrica_Atual"),
      PRODUTO_CUSTO(Fabrica, MedioAnterior, "Fabrica_MedioAnterior"),
      PRODUTO_CUSTO(Fabrica, MedioAtual, "Fabrica_MedioAtual"),
      PRODUTO_CUSTO(Nota, Anterior, "Nota_Anterior"),
      PRODUTO_CUSTO(Nota, Atual, "Nota_Atual"),
      PRODUTO_CUSTO(Nota, MedioAnterior, "Nota_MedioAnterior"),
      PRODUTO_CUSTO(Nota, MedioAtual, "Nota_MedioAtual"),
      PRODUTO_CUSTO(Reposicao, Anterior, "Reposicao_Anterior"),
      PRODUTO_CUSTO(Reposicao, Atual, "Reposicao_Atual"),
      PRODUTO_CUSTO(Reposicao, MedioAnterior, "Reposicao_MedioAnterior"),
      PRODUTO_CUSTO(Reposicao, MedioAtual, "Reposicao_MedioAtual"),
  };
  return colunas;
}

#undef PRODUTO_TEXTO
#undef PRODUTO_INTEIRO
#undef PRODUTO_NUMERO
#undef PRODUTO_DATA
#undef PRODUTO_FLAG
#undef PRODUTO_CUSTO

TProduto::TProduto(zyl::TCreateKey key) : TActiveRecord(key) {}
TProduto::~TProduto() = default;

// Fills sub-records first, because PRODUTO_CUSTO, the commission, the stock-limit readers and
// SetCodigoNCM all dereference them.
void TProduto::Initialize() {
  embalagens_ = std::make_unique<TEmbalagens>();
  embalagens_->Primeira();
  custos_ = zyl::NewRecord<TCustos>();
  comissao_ = std::make_unique<TComissaoProduto>();
  ncm_ = zyl::NewRecord<TNCM>();
  cest_ = zyl::NewRecord<TCEST>();
  // The default PIS/COFINS group; LerDadosEmpresa and CarregarVarios replace it only when a
  // company row exists.
  IdGrupoPisCofins = zyl::Parametro(zyl::TParametroEnum::EstContribuinteGrupoPisCofins)->AsInteger();
  // Created while the sale unit's quantity is still 1: the product's balances are read in base units.
  estoque_ = zyl::NewRecord<TEstoque>(static_cast<IProduto*>(this));
  // The default wait just sleeps; it is a member, so it can be swapped for another callable.
  Esperar = [](std::chrono::milliseconds espera) { zyl::Sleep(static_cast<unsigned>(espera.count())); };
}

std::unique_ptr<TProduto> TProduto::Create(const std::string& descricao, double preco) {
  std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
  produto->Preencher(descricao, preco);
  return produto;
}

std::unique_ptr<TProduto> TProduto::Create(const std::string& descricao, double preco, const std::string& codBarras,
                                           const std::string& codNCM) {
  std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
  produto->Preencher(descricao, preco, codBarras, codNCM);
  return produto;
}

// SetPrecoVarejo runs before anything else sets costs, so the new product's margin comes from its
// costs as they stand. It also moves the old retail price, 0 for a fresh record, into
// PrecoVendaAnterior.
void TProduto::Preencher(const std::string& descricao, double preco) {
  DescComum = descricao;
  Descricao = descricao;
  SetPrecoVarejo(preco);
  AtacadoPreco = preco;
  // The packaging's wholesale price is the one written.
  embalagens_->Primeira().AtacadoPreco = preco;
  SetIdSubGrupo(1);
  IdTributacao = 600;
}

void TProduto::Preencher(const std::string& descricao, double preco, const std::string& codBarras,
                         const std::string& codNCM) {
  Preencher(descricao, preco);
  SetCodBarras(codBarras);
  SetCodigoNCM(codNCM);
}

// A second query on the record's connection, created on first use. Load passes GetQuery() itself
// as the dataset, so the sub-reads made during LoadFromDataSet must not reuse it, or they would
// replace the result still being read.
zyl::IQuery& TProduto::Leitura() {
  if (!leitura_) leitura_ = std::make_unique<zyl::TZylQuery>(&Connection());
  return *leitura_;
}

// The id is cast to 32 bits for the parameter. A missing row throws ERecordNotFound before any
// field changes. Sub-records are not cleared here; Recarregar does that first.
void TProduto::Load(int64_t id) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorId);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(static_cast<int32_t>(id)));
  query.Open();
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Produto Nº %d não encontrado !!!", id));
  LoadFromDataSet(query);
  State = StatePersisted;
  Loaded = true;
}

// Clears packagings, costs and the id first, so on a miss the product is left with IdProduto 0 and
// empty sub-records. Only the first row of the result is read.
bool TProduto::LoadBySQL(const std::string& sql) {
  LimparSubRegistros();
  IdProduto = 0;
  zyl::IQuery& query = GetQuery();
  query.Open(sql);
  if (query.Eof()) return false;
  LoadFromDataSet(query);
  State = StatePersisted;
  return true;
}

std::unique_ptr<TProduto> TProduto::BuscarPorId(int64_t id) {
  return zyl::FindRecord<TProduto>(id);
}

// With IdProduto 0 the product stays cleared and nothing is read.
void TProduto::Recarregar() {
  LimparSubRegistros();
  if (IdProduto > 0) Load(IdProduto);
}

// Clears only the sub-records filled from the row or by load. The cached lookups are dropped by
// LerLinha when a new row comes.
void TProduto::LimparSubRegistros() {
  embalagens_->Clear();
  embalagens_->IdPrincipal = 0;
  comissao_->Limpar();
  custos_->Limpar();
  if (carga_) carga_->Limpar();
  particularidades_.reset();
  classeParticularidades_ = nullptr;
  ehVariacao_ = false;
}

// Field names are upper-cased on both sides, so "idproduto" and "IdProduto" reach the same entry.
void TProduto::LerColunas(zyl::IDataSet& dataSet) {
  static const std::unordered_map<std::string, const TColuna*> porNome = [] {
    std::unordered_map<std::string, const TColuna*> mapa;
    for (const TColuna& coluna : Colunas()) mapa.emplace(zyl::AsciiUpperCase(coluna.Nome), &coluna);
    return mapa;
  }();
  // Reset first, so a tax unit read for a previous row cannot reach UndMedidaOuPadrao along with
  // this row's UnidadeMedida.
  UnidadeTributada = {};
  for (zyl::TField& campo : dataSet.Fields()) {
    const auto encontrada = porNome.find(zyl::AsciiUpperCase(campo.FieldName()));
    if (encontrada != porNome.end()) encontrada->second->Ler(*this, campo);
  }
  UnidadeTributada = UndMedidaOuPadrao(UnidadeTributada, UnidadeMedida);
}

// If neither the session company nor company 1 has a row, IdGrupoPisCofins keeps the value it had
// before the call. When the session company is 1, the fallback query is not run a second time.
void TProduto::LerDadosEmpresa() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQuery& query = Leitura();
  auto ler = [&](int32_t daEmpresa) {
    query.SetSQL(kSelectEmpresa);
    query.ParamByName("Empresa").SetValue(zyl::Variant(daEmpresa));
    query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
    query.Open();
    if (query.Eof()) return false;
    IdGrupoPisCofins = query.FieldByName("IdGrupoPisCofins").AsInteger();
    return true;
  };
  if (!ler(empresa) && empresa != 1) ler(1);
}

// Builds a comma-joined list in id order. For example, categories 7 and 3 give "3,7". A product
// not yet saved gets "".
void TProduto::LerCategorias() {
  Categorias.clear();
  if (IdProduto == 0) return;
  zyl::IQuery& query = Leitura();
  query.SetSQL(kSelectCategorias);
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.Open();
  for (; !query.Eof(); query.Next()) {
    if (!Categorias.empty()) Categorias += ",";
    Categorias += std::to_string(query.Fields()[0].AsInteger());
  }
}

// Lots are also needed when the NCM code marks a medicine, even with ControlaLote off.
bool TProduto::PrecisaDeLotes() const {
  return ControlaLote || NCMEhMedicamento(CodigoNCM());
}

// Each packaging's retail adjustment is its price against the unit price times its quantity.
// Example: retail 12 for a unit of 6 gives a unit price of 2; a packaging of 12 units priced 22
// has a proportional value of 24, so its adjustment is (22 - 24) / 24 * 100 = -8.33. A unit
// quantity of 0, or a packaging of quantity 0, gives an adjustment of 0.
void TProduto::RecalcularAjustesEmbalagens() {
  const double unitario = UnidadeMedida.Quantidade > 0 ? varejoPreco_ / UnidadeMedida.Quantidade : 0;
  for (const auto& embalagem : *embalagens_) {
    const double proporcional = zyl::RoundToDecimals(4, unitario * embalagem->QtdeEmbalagem);
    embalagem->VarejoAjuste = proporcional == 0 ? 0 : (embalagem->PrecoVenda - proporcional) / proporcional * 100;
  }
}

// Particularities are dropped before the columns are read, so the previous row's object never gets
// price notices for this row. Caches that compare their id on use (class, sub-group, load, ICMS
// and PIS/COFINS groups) are kept.
void TProduto::LerLinha(zyl::IDataSet& dataSet) {
  particularidades_.reset();
  classeParticularidades_ = nullptr;
  // Sub-records read for the row held so far would be saved under the row read now.
  estoques_.reset();
  numerosSerie_.reset();
  infoNutricionais_.reset();
  fotos_.reset();
  composicao_.reset();
  composicaoLida_.reset();
  subGrupoLido_.reset();
  sabores_.reset();
  complementos_.reset();
  grade_.reset();
  LerColunas(dataSet);
  AposLerColunas(dataSet);
}

// For a variation, the packaging set's principal key becomes the variation's own id, and only the
// packagings with that id stay marked principal. For a principal product the packagings stay as
// loaded.
void TProduto::AplicarEmbalagens(bool variacao) {
  ehVariacao_ = variacao;
  if (ehVariacao_) {
    embalagens_->IdPrincipal = IdProduto;
    for (const auto& embalagem : *embalagens_) embalagem->Principal = embalagem->IdProduto == IdProduto;
  }
}

// Lots are read for the principal product with their balance in the session company. Without the
// need for lots, lotes_ is dropped, so a reloaded product does not keep a stale list.
void TProduto::LerGradeELotes() {
  if (IdGradeModelo > 0) Grade().Carregar(IdProduto);
  if (PrecisaDeLotes())
    GetLotes().CarregarComSaldo(idProdutoPrincipal_, zyl::IdEmpresaSessao());
  else
    lotes_.reset();
}

// The balance record is keyed here, so this must come before CarregarSaldos or CarregarSaldosDe.
void TProduto::PrepararEstoque() {
  estoque_->IdProduto = IdProduto;
  estoque_->IdProdutoPrincipal = idProdutoPrincipal_;
}

// The order matters. The row comes first, since every later read keys on IdProduto. Packagings are
// read before AplicarEmbalagens marks them. PrepararEstoque comes before the balances. Adjustments
// come last, because they need both the packagings and the retail price. Any failure is rethrown
// with the product's id and description.
void TProduto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  try {
    LerLinha(dataSet);
    LerDadosEmpresa();
    embalagens_->Carregar(Leitura(), IdProduto);
    AplicarEmbalagens(EhVariacao(IdProduto));
    LerGradeELotes();
    LerCategorias();
    PrepararEstoque();
    estoque_->CarregarSaldos();
    RecalcularAjustesEmbalagens();
    Loaded = true;
  } catch (const std::exception& e) {
    throw FalhaDeCarga(*this, e);
  }
}

// Non-positive and repeated ids are dropped; for example {5, 0, 5, 9} asks for {5, 9}. Ids with no
// row are simply absent. The products come back in the order the queries return them, not in the
// order of ids.
std::vector<std::unique_ptr<TProduto>> TProduto::CarregarVarios(std::span<const int32_t> ids) {
  std::vector<int32_t> distintos;
  for (int32_t id : ids)
    if (id > 0 && std::find(distintos.begin(), distintos.end(), id) == distintos.end()) distintos.push_back(id);
  std::vector<std::unique_ptr<TProduto>> produtos;
  if (distintos.empty()) return produtos;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectVarios);
  zyl::PorLoteDeIds(*query, "Id", distintos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
      try {
        // Only the row itself is read per product; company data, packagings, categories and
        // balances are read below in bulk.
        produto->LerLinha(*query);
      } catch (const std::exception& e) {
        throw FalhaDeCarga(*produto, e);
      }
      produtos.push_back(std::move(produto));
    }
  });
  if (produtos.empty()) return produtos;
  // A linear search over the products read; it returns null for an id that was not read.
  const auto porId = [&produtos](int32_t id) -> TProduto* {
    for (const std::unique_ptr<TProduto>& produto : produtos)
      if (produto->IdProduto == id) return produto.get();
    return nullptr;
  };
  // Both lists run parallel to produtos, so index i refers to the same product in each.
  std::vector<int32_t> lidos, principais;
  for (const std::unique_ptr<TProduto>& produto : produtos) {
    lidos.push_back(produto->IdProduto);
    principais.push_back(produto->idProdutoPrincipal_);
  }
  const int32_t empresa = zyl::IdEmpresaSessao();

  // The company's row of each product, else company 1's.
  query->SetSQL(kSelectEmpresaVarios);
  query->ParamByName("Empresa").SetValue(zyl::Variant(empresa));
  std::vector<int32_t> daEmpresa;
  zyl::PorLoteDeIds(*query, "Id", lidos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const int32_t id = query->FieldByName("IdProduto").AsInteger();
      const bool propria = query->FieldByName("Empresa").AsInteger() == empresa;
      // Rows may arrive in either order. Company 1's row is skipped once the company's own row was
      // seen; if it comes first it is written and later overwritten. Example: (4, company 1, group
      // 2) then (4, own company, group 7) ends at 7. daEmpresa spans all batches, and when the
      // session company is 1 every row counts as its own.
      if (!propria && std::find(daEmpresa.begin(), daEmpresa.end(), id) != daEmpresa.end()) continue;
      if (propria) daEmpresa.push_back(id);
      if (TProduto* produto = porId(id)) produto->IdGrupoPisCofins = query->FieldByName("IdGrupoPisCofins").AsInteger();
    }
  });

  // All principal products' packagings are read at once; a product missing from them falls back to
  // its own packaging query.
  const std::vector<TEmbalagemLida> embalagens = LerEmbalagensDosPrincipais(principais);
  for (const std::unique_ptr<TProduto>& produto : produtos) {
    try {
      if (!produto->embalagens_->CarregarDe(embalagens, produto->IdProduto))
        produto->embalagens_->Carregar(produto->Leitura(), produto->IdProduto);
      const auto linha = std::find_if(embalagens.begin(), embalagens.end(), [&](const TEmbalagemLida& l) {
        return l.Embalagem.IdProduto == produto->IdProduto;
      });
      // The variation flag comes from the bulk packaging row when one exists; otherwise it comes
      // from a count query.
      produto->AplicarEmbalagens(linha != embalagens.end() ? linha->Variacao : EhVariacao(produto->IdProduto));
      produto->LerGradeELotes();
      produto->Categorias.clear();
    } catch (const std::exception& e) {
      throw FalhaDeCarga(*produto, e);
    }
  }

  // Each product's categories in id order.
  query->SetSQL(kSelectCategoriasVarias);
  query->ParamByName("Empresa").SetValue(zyl::Variant(empresa));
  std::vector<std::pair<int32_t, int32_t>> categorias;
  zyl::PorLoteDeIds(*query, "Id", lidos, [&] {
    query->Open();
    for (; !query->Eof(); query->Next())
      categorias.emplace_back(query->Fields()[0].AsInteger(), query->Fields()[1].AsInteger());
  });
  // Sorting pairs by (product, category) gives each product its categories in id order, as
  // LerCategorias does; unique drops repeated pairs.
  std::sort(categorias.begin(), categorias.end());
  categorias.erase(std::unique(categorias.begin(), categorias.end()), categorias.end());
  for (const auto& [id, categoria] : categorias) {
    TProduto* produto = porId(id);
    if (!produto) continue;
    if (!produto->Categorias.empty()) produto->Categorias += ",";
    produto->Categorias += std::to_string(categoria);
  }

  // The balances; a record of another company or warehouse than the first reads its own.
  for (const std::unique_ptr<TProduto>& produto : produtos) {
    produto->PrepararEstoque();
    // Cleared here, so that products loaded together do not start from values left by an earlier
    // read.
    produto->estoque_->Limpar();
  }
  // The first product's company and warehouse decide the group read in a single pass by
  // CarregarSaldosDe.
  const TEstoque& primeiro = *produtos.front()->estoque_;
  std::vector<TEstoque*> juntos;
  for (const std::unique_ptr<TProduto>& produto : produtos) {
    TEstoque& estoque = *produto->estoque_;
    if (estoque.Empresa == primeiro.Empresa && estoque.IdAlmox == primeiro.IdAlmox)
      juntos.push_back(&estoque);
    else
      estoque.CarregarSaldos();
  }
  TEstoque::CarregarSaldosDe(juntos);

  // What building a sale's lines asks of each product; a sub-group not found is left to fail on first use.
  std::vector<int32_t> subGrupos;
  for (const std::unique_ptr<TProduto>& produto : produtos) subGrupos.push_back(produto->idSubGrupo_);
  std::vector<std::unique_ptr<TSubGrupoProduto>> subGruposLidos = TSubGrupoProduto::CarregarVarios(subGrupos);
  std::vector<std::unique_ptr<IComposicaoProduto>> composicoes;
  // Without a registered composition loader, no compositions are read ahead, and Composicao() asks
  // the service on first use.
  if (const auto& carregarComposicoes = ServicosProduto().CarregarComposicoes)
    composicoes = carregarComposicoes(principais);
  for (size_t i = 0; i < produtos.size(); ++i) {
    // subGruposLidos[i] is taken as product i's sub-group, one entry per requested id in that
    // order. SubGrupo() uses it only when its IdSubGrupo still matches.
    produtos[i]->subGrupoLido_ = std::move(subGruposLidos[i]);
    if (i < composicoes.size()) {
      produtos[i]->composicaoLida_ = std::move(composicoes[i]);
      // Records which principal the composition was read for, so Composicao() ignores it after the
      // principal changes.
      produtos[i]->composicaoLidaDe_ = principais[i];
    }
  }

  // Set only after every part has been read, so a failure midway leaves no product marked as
  // loaded.
  for (const std::unique_ptr<TProduto>& produto : produtos) {
    produto->RecalcularAjustesEmbalagens();
    produto->Loaded = true;
    produto->State = StatePersisted;
  }
  return produtos;
}

bool TProduto::PossuiGrade(int32_t idProduto) {
  return Contar(kPossuiGrade, idProduto);
}

bool TProduto::EhVariacao(int32_t idProduto) {
  return Contar(kEhVariacao, idProduto);
}

// ---- keys and sub-records ------------------------------------------------------------------------------

void TProduto::SetIdProdutoPrincipal(int32_t id) {
  // Keeps the packaging set's key and the ids of its principal packagings in step with the
  // product's principal id.
  idProdutoPrincipal_ = id;
  embalagens_->IdPrincipal = id;
  for (const auto& embalagem : *embalagens_)
    if (embalagem->Principal) embalagem->IdProduto = id;
}

// The barcode is kept on the first packaging too, as Preencher does with the wholesale price.
void TProduto::SetCodBarras(const std::string& codBarras) {
  codBarras_ = codBarras;
  embalagens_->Primeira().CodBarras = codBarras;
}

// A sub-group not yet created is left for SubGrupo() to load with the new id.
void TProduto::SetIdSubGrupo(int32_t id) {
  idSubGrupo_ = id;
  if (subGrupo_) subGrupo_->Load(id);
}

// The stock limits live on the balance record, where the column readers also put them; these
// accessors just forward to it.
int32_t TProduto::GetEstoqueMaximo() const {
  return estoque_->EstoqueMaximo;
}
int32_t TProduto::GetEstoqueMinimo() const {
  return estoque_->EstoqueMinimo;
}
int32_t TProduto::GetEstoqueCritico() const {
  return estoque_->EstoqueCritico;
}
void TProduto::SetEstoqueMaximo(int32_t valor) {
  estoque_->EstoqueMaximo = valor;
}
void TProduto::SetEstoqueMinimo(int32_t valor) {
  estoque_->EstoqueMinimo = valor;
}
void TProduto::SetEstoqueCritico(int32_t valor) {
  estoque_->EstoqueCritico = valor;
}

// Created on first use through the registered lots service.
ILotesProduto& TProduto::GetLotes() {
  if (!lotes_) lotes_ = ServicoProduto(ServicosProduto().CriarLotes, "lotes")();
  return *lotes_;
}

std::string TProduto::CodigoNCM() const {
  return ncm_->Codigo;
}

// Setting the same code keeps the record, even if it was already loaded. A new code gets a fresh
// record holding only the code, which GetNCM loads on first use. A blank code is never looked up.
void TProduto::SetCodigoNCM(const std::string& codigo) {
  if (codigo == ncm_->Codigo) return;
  ncm_ = zyl::NewRecord<TNCM>();
  ncm_->Codigo = codigo;
  ncmPendente_ = !zyl::IsBlank(codigo);
}

std::string TProduto::CodigoCEST() const {
  return cest_->CEST;
}

void TProduto::SetCodigoCEST(const std::string& codigo) {
  if (codigo == cest_->CEST) return;
  cest_ = zyl::NewRecord<TCEST>();
  cest_->CEST = codigo;
  cestPendente_ = !zyl::IsBlank(codigo);
}

// The flag drops before the lookup, so a lookup that throws is not retried by the next call; that
// call returns the record with only its code.
TNCM& TProduto::GetNCM() {
  if (ncmPendente_) {
    ncmPendente_ = false;
    ncm_->CarregaPorCodigo(ncm_->Codigo, 0);
  }
  return *ncm_;
}

TCEST& TProduto::GetCEST() {
  if (cestPendente_) {
    cestPendente_ = false;
    cest_->CarregarPorCEST(cest_->CEST);
  }
  return *cest_;
}

// Takes a record already filled, so no lookup follows.
void TProduto::AtribuirNCM(const TNCM& ncm) {
  ncm_->Assign(ncm);
  ncmPendente_ = false;
}

void TProduto::AtribuirCEST(const TCEST& cest) {
  cest_->Copiar(cest);
  cestPendente_ = false;
}

// Reloaded on every call. The product's own IdTributacao wins; at 0, the NCM's ICMS group is used,
// which may trigger the NCM lookup.
TGrupoICMS& TProduto::GetGrupoICMS() {
  if (!grupoICMS_) grupoICMS_ = zyl::NewRecord<TGrupoICMS>();
  grupoICMS_->Load(IdTributacao != 0 ? IdTributacao : GetNCM().IdGrupoICMS);
  return *grupoICMS_;
}

// Read once per row, since LerLinha drops it, with the sale unit's quantity.
TEstoques& TProduto::Estoques() {
  if (!estoques_) {
    estoques_ = zyl::NewCollection<TEstoques>();
    estoques_->Carregar(idProdutoPrincipal_, IdProduto, UnidadeMedida.Quantidade);
  }
  return *estoques_;
}

// Reloaded by IdClasse on every call.
TClasseProduto& TProduto::Classe() {
  if (!classe_) classe_ = zyl::NewRecord<TClasseProduto>();
  classe_->Load(IdClasse);
  return *classe_;
}

// A sub-group read ahead by CarregarVarios is taken only when its id matches; either way that copy
// is dropped. After that, the cached record is reloaded whenever its id differs from idSubGrupo_.
TSubGrupoProduto& TProduto::SubGrupo() {
  if (!subGrupo_ && subGrupoLido_ && subGrupoLido_->IdSubGrupo == idSubGrupo_) subGrupo_ = std::move(subGrupoLido_);
  subGrupoLido_.reset();
  if (!subGrupo_) {
    subGrupo_ = zyl::NewRecord<TSubGrupoProduto>();
    subGrupo_->Load(idSubGrupo_);
  } else if (subGrupo_->IdSubGrupo != idSubGrupo_) {
    subGrupo_->Load(idSubGrupo_);
  }
  return *subGrupo_;
}

// Loaded again only when IdCarga has changed since the last load.
TCargaOperacional& TProduto::GetCargaOperacional() {
  if (!carga_) carga_ = zyl::NewRecord<TCargaOperacional>();
  if (carga_->IdCarga != IdCarga) carga_->Load(IdCarga);
  return *carga_;
}

INumerosSerieProduto& TProduto::NumerosSerie() {
  if (!numerosSerie_) numerosSerie_ = ServicoProduto(ServicosProduto().CriarNumerosSerie, "números de série")(*this);
  return *numerosSerie_;
}

// Keyed by the principal product. A product with no principal yet gets an empty table without
// reading anything.
TInfoNutricionais& TProduto::GetInfoNutricionais() {
  if (!infoNutricionais_) {
    infoNutricionais_ = zyl::NewRecord<TInfoNutricionais>();
    if (idProdutoPrincipal_ > 0) infoNutricionais_->Load(idProdutoPrincipal_);
  }
  return *infoNutricionais_;
}

TFotos& TProduto::Fotos() {
  if (!fotos_) {
    // The key is read through the callback each time it is needed, so it follows IdProduto even
    // after the photos were created.
    fotos_ = zyl::NewRecord<TFotos>(std::string("IdProduto"), [this] { return static_cast<int64_t>(IdProduto); });
    if (IdProduto > 0) fotos_->Carregar();
  }
  return *fotos_;
}

// A group id of 0 gets a fresh empty record instead of a load; any other change of id reloads it.
TGrupoPisCofins& TProduto::GrupoPisCofins() {
  if (!grupoPisCofins_) grupoPisCofins_ = zyl::NewRecord<TGrupoPisCofins>();
  if (grupoPisCofins_->IdGrupoPisCofins != IdGrupoPisCofins) {
    if (IdGrupoPisCofins == 0)
      grupoPisCofins_ = zyl::NewRecord<TGrupoPisCofins>();
    else
      grupoPisCofins_->Load(IdGrupoPisCofins);
  }
  return *grupoPisCofins_;
}

// Re-reads the company row first; the group record is then rebuilt by the next GrupoPisCofins
// call.
void TProduto::RecarregarGrupoPisCofins() {
  if (IdProduto > 0) LerDadosEmpresa();
  grupoPisCofins_.reset();
}

// Works as SubGrupo() does: the composition read ahead is used only for the same principal.
// Otherwise one is created through the service.
IComposicaoProduto& TProduto::Composicao() {
  if (!composicao_ && composicaoLida_ && composicaoLidaDe_ == idProdutoPrincipal_)
    composicao_ = std::move(composicaoLida_);
  composicaoLida_.reset();
  if (!composicao_) composicao_ = ServicoProduto(ServicosProduto().CriarComposicao, "composição")(idProdutoPrincipal_);
  return *composicao_;
}

TSaboresDoProduto& TProduto::Sabores() {
  if (!sabores_) {
    sabores_ = zyl::NewCollection<TSaboresDoProduto>();
    if (IdProduto > 0) sabores_->Carregar(IdProduto);
  }
  return *sabores_;
}

// Built from IdsComplementos as it stands at first use. A later change to that text is not picked
// up until the next row read drops the cache.
TComplementosProduto& TProduto::Complementos() {
  if (!complementos_) complementos_ = TComplementosProduto::Create(IdsComplementos);
  return *complementos_;
}

IGradeProduto& TProduto::Grade() {
  if (!grade_) grade_ = ServicoProduto(ServicosProduto().CriarGrade, "grade")();
  return *grade_;
}

// The check compares the exact dynamic class, so an object of a subclass of the requested class
// counts as another class and is replaced. Carregar runs once, right after creation.
TParticularidadesProduto& TProduto::ObterParticularidades(const TClasseParticularidades& classe) {
  if (particularidades_ && std::type_index(typeid(*particularidades_)) != classe.Tipo) {
    particularidades_.reset();
    classeParticularidades_ = nullptr;
  }
  if (!particularidades_) {
    particularidades_ = classe.Criar(*this);
    classeParticularidades_ = &classe;
    particularidades_->Carregar();
  }
  return *particularidades_;
}

// 0 when no particularities were created, without creating any.
double TProduto::PrecoMaximoConsumidor() const {
  return particularidades_ ? particularidades_->GetPrecoMaximoConsumidor() : 0;
}

// Both this and GetTipoProduto go through SubGrupo(), so they may load the sub-group and its
// group.
TFinalidadeGrupo TProduto::GetTipoGrupo() {
  return SubGrupo().Grupo().Finalidade;
}

TTipoProduto TProduto::GetTipoProduto() {
  return SubGrupo().Grupo().TipoProduto;
}

// ---- price formation -----------------------------------------------------------------------------------

double TProduto::PercentualCargaTributaria() {
  using zyl::TParametroEnum;
  switch (GetGrupoICMS().Tipo) {
    case 1:
      return zyl::Parametro(TParametroEnum::TriImpostosPrecoVendaIsento)->AsFloat();
    case 2:
    case 3:
      return zyl::Parametro(TParametroEnum::TriImpostosPrecoVendaSubstituicao)->AsFloat();
    default:
      return zyl::Parametro(TParametroEnum::TriImpostosPrecoVendaTributado)->AsFloat();
  }
}

// The operational load on the retail price, truncated to 5 decimals. Example: retail 10 with a 12%
// load gives 1.2. With IdCarga at 0 the load record is never read.
double TProduto::CargaOperacionalValor() {
  if (IdCarga == 0) return 0;
  return TruncarDecimais(varejoPreco_ * GetCargaOperacional().Percentual / 100, 5);
}

// The replacement cost with the tax load applied, for the current retail price, truncated to 5
// decimals.
double TProduto::CustoComCargaTributaria() {
  return TruncarDecimais(
      CalcularCustoComCargaTributaria(PercentualCargaTributaria(), varejoPreco_, custos_->Reposicao.Atual), 5);
}

double TProduto::CustoComCargas() {
  const double carga = IdCarga == 0 ? 0 : GetCargaOperacional().Percentual;
  return TruncarDecimais(
      CalcularCustoComCargas(PercentualCargaTributaria(), carga, varejoPreco_, custos_->Reposicao.Atual), 5);
}

// Reads varejoPreco_, so callers must set the new price before asking for the margin.
double TProduto::MargemSobreCusto() {
  return zyl::TPorcentagem::Margem(varejoPreco_, CustoComCargaTributaria() + CargaOperacionalValor());
}

// The old price is saved before it is overwritten, and the margin is computed only after, because
// MargemSobreCusto reads varejoPreco_. The first packaging and the particularities then get the
// new price.
void TProduto::SetPrecoVarejo(double preco) {
  PrecoVendaAnterior = varejoPreco_;
  varejoPreco_ = preco;
  margemLucro_ = MargemSobreCusto();
  embalagens_->Primeira().VarejoPreco = preco;
  if (particularidades_) particularidades_->SetPreco(preco);
}

// The price comes from the margin by markup divisor, truncated to Decimais. SetPrecoVarejo then
// recomputes margemLucro_ from that truncated price, so the stored margin can differ slightly from
// the one passed in.
void TProduto::AplicarMargemLucro(double margem) {
  margemLucro_ = margem;
  const double carga = IdCarga == 0 ? 0 : GetCargaOperacional().Percentual;
  const double preco = TruncarDecimais(
      CalcularPrecoPorMarkupDivisor(PercentualCargaTributaria(), carga, margem, custos_->Reposicao.Atual), Decimais);
  SetPrecoVarejo(preco);
}

// The particularities answer first when they can. Otherwise the margin is recomputed only when an
// operational load applies, and the stored value is used as is in the other cases.
double TProduto::MargemLucro() {
  double margem = 0;
  if (particularidades_ && particularidades_->ObterMargemLucro(margem)) return margem;
  if (CargaOperacionalValor() > 0) margemLucro_ = MargemSobreCusto();
  return margemLucro_;
}

zyl::TPrimaryKey TProduto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"idproduto", IdProduto});
}

// Targets that are not products fall back to the base copy. For a product, the plain fields go
// first, so the target's lazy getters used further down load under the copied keys.
void TProduto::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TProduto*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->State = State;
  outro->IdProduto = IdProduto;
  outro->idProdutoPrincipal_ = idProdutoPrincipal_;
  outro->DescComum = DescComum;
  outro->Descricao = Descricao;
  outro->codBarras_ = codBarras_;
  outro->CodFabricante = CodFabricante;
  outro->CodReferencia = CodReferencia;
  outro->Matricula = Matricula;
  outro->idSubGrupo_ = idSubGrupo_;
  outro->IdClasse = IdClasse;
  outro->IdMarca = IdMarca;
  outro->IdFornecedor = IdFornecedor;
  outro->IdInventario = IdInventario;
  outro->IdCarga = IdCarga;
  outro->IdTributacao = IdTributacao;
  outro->IdGrupoPisCofins = IdGrupoPisCofins;
  outro->Complemento = Complemento;
  outro->InfoAdicionais = InfoAdicionais;
  outro->Aplicacao = Aplicacao;
  outro->DataCadastro = DataCadastro;
  outro->DiasValidade = DiasValidade;
  outro->Decimais = Decimais;
  outro->Multiplicador = Multiplicador;
  outro->Ativo = Ativo;
  outro->Visivel = Visivel;
  outro->Fracionado = Fracionado;
  outro->PrecoLivre = PrecoLivre;
  outro->Generico = Generico;
  outro->DescricaoEditavel = DescricaoEditavel;
  outro->ControlaNumSerie = ControlaNumSerie;
  outro->InfoNutricionais = InfoNutricionais;
  outro->ControlaLote = ControlaLote;
  outro->ControlaFabricacao = ControlaFabricacao;
  outro->Fabricacao = Fabricacao;
  outro->Nacional = Nacional;
  outro->Importacao = Importacao;
  outro->PesoBruto = PesoBruto;
  outro->PesoLiquido = PesoLiquido;
  outro->Comprimento = Comprimento;
  outro->Altura = Altura;
  outro->Largura = Largura;
  outro->varejoPreco_ = varejoPreco_;
  outro->PrecoVenda = PrecoVenda;
  outro->PrecoVendaAnterior = PrecoVendaAnterior;
  outro->DataPrecoAtual = DataPrecoAtual;
  outro->VarejoAjuste = VarejoAjuste;
  outro->AtacadoPreco = AtacadoPreco;
  outro->AtacadoAjuste = AtacadoAjuste;
  outro->AtacadoQtde = AtacadoQtde;
  outro->margemLucro_ = margemLucro_;
  outro->DescontoMaximo = DescontoMaximo;
  outro->Desconto = Desconto;
  outro->DescontoVendaVista = DescontoVendaVista;
  outro->EstoqueAutomatico = EstoqueAutomatico;
  outro->VendeMeiaPorcao = VendeMeiaPorcao;
  outro->ValorMeiaPorcao = ValorMeiaPorcao;
  outro->UnidadeMedida = UnidadeMedida;
  outro->UnidadeTributada = UnidadeTributada;
  outro->ClasseTributariaIbsCbs = ClasseTributariaIbsCbs;
  outro->IdGradeModelo = IdGradeModelo;
  outro->EstoqueInicial = EstoqueInicial;
  outro->ehVariacao_ = ehVariacao_;

  estoque_->AssignTo(*outro->estoque_);
  outro->ncm_->Assign(*ncm_);
  outro->ncmPendente_ = ncmPendente_;
  outro->cest_->Copiar(*cest_);
  outro->cestPendente_ = cestPendente_;
  outro->embalagens_->Assign(*embalagens_);
  custos_->AssignTo(*outro->custos_);
  // Composition, complements, photos and sub-group are copied only when this product has created
  // them. On the target, the getters first create their own with the target's keys.
  if (composicao_) outro->Composicao().Assign(*composicao_);
  if (complementos_) outro->Complementos().Assign(complementos_.get());
  if (fotos_) fotos_->AssignTo(outro->Fotos());
  if (subGrupo_) {
    if (!outro->subGrupo_) outro->subGrupo_ = zyl::NewRecord<TSubGrupoProduto>();
    outro->subGrupo_->Assign(*subGrupo_);
  }
  // The target's own particularities are always dropped. If this product has some, the target gets
  // a new object of the same class, whose Carregar runs before AssignTo fills it.
  outro->particularidades_.reset();
  outro->classeParticularidades_ = nullptr;
  if (particularidades_ && classeParticularidades_) {
    particularidades_->AssignTo(outro->ObterParticularidades(*classeParticularidades_));
  }
}

}  // namespace vexa
