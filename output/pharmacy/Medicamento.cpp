/*
 * Reads and writes a medicine's row in TEstProdutoMedicamento and the links to its active
 * principles in TEstProdutoPAtivo. Load fills the fields and the principle list, Save writes them
 * back, and PropagarParaVariacoes copies price, list and code to the rest of the family. The list
 * index and its stored letter are converted by LetraLista and ListaDaLetra. The row, the
 * principles and the propagation are all keyed on the main product found by IdProdutoPrincipal.
 * TABCFarma keeps cost, margin and price consistent through the same margin formula used by
 * SetPreco.
 */
#include "output/pharmacy/Medicamento.h"

#include "catalog/Campos.h"
#include "catalog/products/GrupoProduto.h"
#include "catalog/products/InterfacesProduto.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "platform/nfe/Item.h"

#include <array>
#include <set>

namespace vexa {

namespace {

// The index into this array is the value kept in Lista, and the letter at that index is the value
// stored in the Lista column.
constexpr std::array<const char*, 4> kLetrasLista = {"O", "+", "-", "N"};

constexpr char kSelectMedicamento[] = "SELECT * FROM TEstProdutoMedicamento WHERE IdProduto = :IdProduto";
constexpr char kSelectPrincipios[] =
    "SELECT Pr2.* FROM TEstProdutoPAtivo Pr1 JOIN TEstPrincipioAtivo Pr2 ON (Pr2.IdPrincipioAtivo = "
    "Pr1.IdPrincipioAtivo) WHERE Pr1.IdProduto = :IdProduto";
constexpr char kSelectFamilia[] = "SELECT IdProduto FROM TEstProduto WHERE IdProdutoPrincipal = :IdProdutoPrincipal";
constexpr char kGravarMedicamento[] =
    "UPDATE OR INSERT INTO TEstProdutoMedicamento (IdProduto, Lista, ClasseTerapeutica, AbcFarmaCusto, "
    "AbcFarmaMargem, Monitorado, Continuo, CodMSaude, CodAbcFarma, CodPortaria, FPopular_EAN13, FPopular_ValorUF, "
    "Apresentacao, ApresentacaoMedida) VALUES (:IdProduto, :Lista, :ClasseTerapeutica, :AbcFarmaCusto, "
    ":AbcFarmaMargem, :Monitorado, :Continuo, :CodMSaude, :CodAbcFarma, :CodPortaria, :FPopular_EAN13, "
    ":FPopular_ValorUF, :Apresentacao, :ApresentacaoMedida) MATCHING (IdProduto)";
constexpr char kExcluirPrincipios[] = "DELETE FROM TEstProdutoPAtivo WHERE IdProduto = :IdProduto";
constexpr char kInserirPrincipio[] =
    "INSERT INTO TEstProdutoPAtivo (IdProduto, IdPrincipioAtivo, Usuario) VALUES (:IdProduto, :IdPrincipioAtivo, "
    ":Usuario)";
constexpr char kGravarCusto[] =
    "UPDATE OR INSERT INTO TEstProdutoMedicamento (IdProduto, AbcFarmaCusto, AbcFarmaMargem) VALUES (:IdProduto, "
    ":AbcFarmaCusto, :AbcFarmaMargem) MATCHING (IdProduto)";
constexpr char kPropagarPreco[] =
    "UPDATE TEstProduto SET PrecoVenda = :Preco, VarejoPreco = :Preco WHERE IdProdutoPrincipal = :IdProdutoPrincipal";
constexpr char kPropagarLista[] =
    "UPDATE TEstProdutoMedicamento SET Lista = :Lista WHERE IdProduto IN (SELECT IdProduto FROM TEstProduto WHERE "
    "IdProdutoPrincipal = :IdProdutoPrincipal)";
constexpr char kPropagarListaCodigo[] =
    "UPDATE TEstProdutoMedicamento SET Lista = :Lista, CodMSaude = :CodMSaude WHERE IdProduto IN (SELECT IdProduto "
    "FROM TEstProduto WHERE IdProdutoPrincipal = :IdProdutoPrincipal)";

// (price / cost - 1) x 100, the quotient 0 without a cost.
double MargemSobreCusto(double preco, double custo) {
  // Example: price 12 over cost 10 gives 1.2, so the margin is 20. With a cost of 0 or less the
  // quotient is 0, so the margin is -100.
  const double quociente = custo > 0 ? preco / custo : 0;
  return (quociente - 1) * 100;
}

}  // namespace

std::string LetraLista(int16_t lista) {
  // Any index outside 0 to 3, negative ones included, is written as "O", the letter of index 0.
  return lista >= 0 && lista < static_cast<int16_t>(kLetrasLista.size()) ? kLetrasLista[lista] : kLetrasLista[0];
}

int16_t ListaDaLetra(const std::string& letra) {
  // SameText makes the match case-insensitive, and the first letter that matches decides the
  // index.
  for (size_t i = 0; i < kLetrasLista.size(); ++i)
    if (zyl::SameText(letra, kLetrasLista[i])) return static_cast<int16_t>(i);
  return 0;
}

// ---- medicine ------------------------------------------------------------------------------------------

TMedicamento::TMedicamento(IProduto& produto)
    : TParticularidadesProduto(produto), precos_(dynamic_cast<IProdutoPrecos*>(&produto)) {}

TMedicamento::~TMedicamento() = default;

int32_t TMedicamento::IdProduto() const {
  return Dono().GetIdProduto();
}

// A product whose IdProdutoPrincipal is 0 or negative is its own main product. Save and the
// propagation then address a family keyed on its own id.
int32_t TMedicamento::IdProdutoPrincipal() const {
  const int32_t principal = Dono().GetIdProdutoPrincipal();
  return principal > 0 ? principal : IdProduto();
}

TPrincipiosAtivos& TMedicamento::PrincipiosAtivos() {
  // The list is created only when first asked for. Save and AssignTo check principios_ directly,
  // so they can tell that no list was ever loaded or built.
  if (!principios_) principios_ = std::make_unique<TPrincipiosAtivos>();
  return *principios_;
}

// These are the same defaults as the field initialisers. A Lista of 3 is written by LetraLista as
// "N".
void TMedicamento::Limpar() {
  Lista = 3;
  ClasseTerapeutica = 0;
  AbcFarmaCusto = 0;
  AbcFarmaMargem = 0;
  Monitorado = false;
  Continuo = false;
  CodMSaude.clear();
  CodAbcFarma.clear();
  CodPortaria.clear();
  Apresentacao = 0;
  ApresentacaoMedida.clear();
  FPopular_EAN13.clear();
  FPopular_ValorUF = 0;
  ValorFarmaciaPopular = 0;
  AbcFarmaPMC = 0;
}

void TMedicamento::Load() {
  Limpar();
  // A product with no id yet keeps only the defaults and reads no principles.
  if (IdProduto() <= 0) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectMedicamento, {{"IdProduto", zyl::Variant(IdProduto())}});
  // When the product has no medicine row, the principles are still read, because they belong to
  // the main product and not to this row. Otherwise LoadFromDataSet reads them after the fields.
  if (query->Eof())
    CarregarPrincipiosAtivos();
  else
    LoadFromDataSet(*query);
}

void TMedicamento::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Lista = ListaDaLetra(TextoCampo(dataSet, "Lista"));
  int32_t classe = 0;
  // The column is read as text and trimmed. Text that does not parse as an integer, an empty text
  // included, gives 0.
  ClasseTerapeutica = zyl::TryStrToInt(zyl::Trim(TextoCampo(dataSet, "ClasseTerapeutica")), classe) ? classe : 0;
  AbcFarmaCusto = RealCampo(dataSet, "AbcFarmaCusto");
  AbcFarmaMargem = RealCampo(dataSet, "AbcFarmaMargem");
  AbcFarmaPMC = RealCampo(dataSet, "AbcFarmaPMC");
  Monitorado = FlagCampo(dataSet, "Monitorado", false);
  Continuo = FlagCampo(dataSet, "Continuo", false);
  CodMSaude = TextoCampo(dataSet, "CodMSaude");
  CodAbcFarma = TextoCampo(dataSet, "CodAbcFarma");
  CodPortaria = TextoCampo(dataSet, "CodPortaria");
  Apresentacao = InteiroCampo(dataSet, "Apresentacao");
  ApresentacaoMedida = TextoCampo(dataSet, "ApresentacaoMedida");
  FPopular_EAN13 = TextoCampo(dataSet, "FPopular_EAN13");
  FPopular_ValorUF = RealCampo(dataSet, "FPopular_ValorUF");
  // Example: an Apresentacao of 30 with an FPopular_ValorUF of 0.5 gives 15. The result is held in
  // memory only and is never saved.
  ValorFarmaciaPopular = Apresentacao * FPopular_ValorUF;
  CarregarPrincipiosAtivos();
}

void TMedicamento::CarregarPrincipiosAtivos() {
  TPrincipiosAtivos& principios = PrincipiosAtivos();
  // The list is emptied first, so a second load replaces the principles and does not add to them.
  principios.Clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  // The principles are read for the main product, so each variation of a family shows the same
  // principles.
  zyl::AbrirComValores(*query, kSelectPrincipios, {{"IdProduto", zyl::Variant(IdProdutoPrincipal())}});
  for (; !query->Eof(); query->Next()) {
    auto principio = zyl::NewRecord<TPrincipioAtivo>();
    principio->LoadFromDataSet(*query);
    principios.Add(std::move(principio));
  }
}

void TMedicamento::Save() {
  const int32_t principal = IdProdutoPrincipal();
  zyl::IQueryPtr familia = zyl::NewQuery();
  zyl::AbrirComValores(*familia, kSelectFamilia, {{"IdProdutoPrincipal", zyl::Variant(principal)}});
  std::vector<int32_t> ids;
  // The ids are read into a vector and the cursor is closed before any write. The writes then run
  // on a second query and never while the family cursor is open.
  for (; !familia->Eof(); familia->Next()) ids.push_back(InteiroCampo(*familia, "IdProduto"));
  familia->Close();

  zyl::IQueryPtr query = zyl::NewQuery();
  for (int32_t id : ids) {
    // Each product of the family gets the same data. UPDATE OR INSERT with MATCHING (IdProduto)
    // updates the product's row or creates it.
    zyl::ExecutarComValores(*query, kGravarMedicamento,
                            {{"IdProduto", zyl::Variant(id)},
                             {"Lista", zyl::Variant(LetraLista(Lista))},
                             {"ClasseTerapeutica", zyl::Variant(std::to_string(ClasseTerapeutica))},
                             {"AbcFarmaCusto", zyl::Variant(AbcFarmaCusto)},
                             {"AbcFarmaMargem", zyl::Variant(AbcFarmaMargem)},
                             {"Monitorado", zyl::Variant(zyl::BoolToSN(Monitorado))},
                             {"Continuo", zyl::Variant(zyl::BoolToSN(Continuo))},
                             {"CodMSaude", zyl::Variant(CodMSaude)},
                             {"CodAbcFarma", zyl::Variant(CodAbcFarma)},
                             {"CodPortaria", zyl::Variant(CodPortaria)},
                             {"FPopular_EAN13", zyl::Variant(FPopular_EAN13)},
                             {"FPopular_ValorUF", zyl::Variant(FPopular_ValorUF)},
                             {"Apresentacao", zyl::Variant(Apresentacao)},
                             {"ApresentacaoMedida", zyl::Variant(ApresentacaoMedida)}});
  }

  // The links are deleted before the list is checked. When no list was loaded or built, the main
  // product is left with no principles.
  zyl::ExecutarComValores(*query, kExcluirPrincipios, {{"IdProduto", zyl::Variant(principal)}});
  if (!principios_) return;
  std::set<int32_t> gravados;
  for (int i = 0; i < principios_->Count(); ++i) {
    TPrincipioAtivo& principio = principios_->Items(i);
    // A principle typed in for this medicine is registered first; one listed twice is linked once.
    if (principio.IdPrincipioAtivo == 0) principio.Save();
    // The principle is linked only when its id was not linked earlier in this loop. It is linked
    // to the main product, together with the session user's name.
    if (!gravados.insert(principio.IdPrincipioAtivo).second) continue;
    zyl::ExecutarComValores(*query, kInserirPrincipio,
                            {{"IdProduto", zyl::Variant(principal)},
                             {"IdPrincipioAtivo", zyl::Variant(principio.IdPrincipioAtivo)},
                             {"Usuario", zyl::Variant(zyl::NomeUsuarioSessao())}});
  }
}

void TMedicamento::SetPreco(double preco) {
  // Only the margin moves, and the cost is kept. Example: cost 8 and price 10 give a margin of 25.
  AbcFarmaMargem = MargemSobreCusto(preco, AbcFarmaCusto);
}

bool TMedicamento::ObterMargemLucro(double& margem) {
  margem = AbcFarmaMargem;
  // The call always succeeds and reports the ABCFarma margin, whatever its value.
  return true;
}

void TMedicamento::SalvarCusto() {
  zyl::IQueryPtr query = zyl::NewQuery();
  // Only cost and margin are written, and only on the main product's row, which the UPDATE OR
  // INSERT creates when it is missing.
  zyl::ExecutarComValores(*query, kGravarCusto,
                          {{"IdProduto", zyl::Variant(IdProdutoPrincipal())},
                           {"AbcFarmaCusto", zyl::Variant(AbcFarmaCusto)},
                           {"AbcFarmaMargem", zyl::Variant(AbcFarmaMargem)}});
}

void TMedicamento::ImportarProdutoNFe(const nfe::TProd& produto) {
  // An NF-e item without an ANVISA code changes neither the code nor the price.
  if (produto.med.cProdANVISA.empty()) return;
  CodMSaude = produto.med.cProdANVISA;
  // An entry without a price would put the product on sale for nothing.
  if (precos_ && produto.med.vPMC > 0) precos_->SetPreco(produto.med.vPMC);
}

void TMedicamento::PropagarParaVariacoes() {
  const int32_t principal = IdProdutoPrincipal();
  zyl::IQueryPtr query = zyl::NewQuery();
  // Without a price interface on the product, no price is propagated. Otherwise PrecoVenda and
  // VarejoPreco of every product with this main id both get the product's current price.
  if (precos_)
    zyl::ExecutarComValores(
        *query, kPropagarPreco,
        {{"Preco", zyl::Variant(precos_->GetPreco())}, {"IdProdutoPrincipal", zyl::Variant(principal)}});
  // An empty code takes the statement that sets only the list, so a blank code never overwrites
  // the variations' registrations.
  if (CodMSaude.empty())
    zyl::ExecutarComValores(
        *query, kPropagarLista,
        {{"Lista", zyl::Variant(LetraLista(Lista))}, {"IdProdutoPrincipal", zyl::Variant(principal)}});
  else
    zyl::ExecutarComValores(*query, kPropagarListaCodigo,
                            {{"Lista", zyl::Variant(LetraLista(Lista))},
                             {"CodMSaude", zyl::Variant(CodMSaude)},
                             {"IdProdutoPrincipal", zyl::Variant(principal)}});
}

void TMedicamento::AssignTo(TParticularidadesProduto& destino) const {
  auto* outro = dynamic_cast<TMedicamento*>(&destino);
  // A destination that is not a medicine is left unchanged.
  if (!outro) return;
  outro->Lista = Lista;
  outro->ClasseTerapeutica = ClasseTerapeutica;
  outro->AbcFarmaCusto = AbcFarmaCusto;
  outro->AbcFarmaMargem = AbcFarmaMargem;
  outro->Monitorado = Monitorado;
  outro->Continuo = Continuo;
  outro->CodMSaude = CodMSaude;
  outro->CodAbcFarma = CodAbcFarma;
  outro->CodPortaria = CodPortaria;
  outro->Apresentacao = Apresentacao;
  outro->ApresentacaoMedida = ApresentacaoMedida;
  outro->FPopular_EAN13 = FPopular_EAN13;
  outro->FPopular_ValorUF = FPopular_ValorUF;
  outro->ValorFarmaciaPopular = ValorFarmaciaPopular;
  outro->AbcFarmaPMC = AbcFarmaPMC;
  // The destination's principles are always emptied and then rebuilt as new records, so the two
  // objects never share a principle. A source without a list leaves the destination with an empty
  // one.
  TPrincipiosAtivos& principios = outro->PrincipiosAtivos();
  principios.Clear();
  if (!principios_) return;
  for (int i = 0; i < principios_->Count(); ++i) {
    auto copia = zyl::NewRecord<TPrincipioAtivo>();
    const TPrincipioAtivo& origem = principios_->Items(i);
    copia->IdPrincipioAtivo = origem.IdPrincipioAtivo;
    copia->Descricao = origem.Descricao;
    copia->CodigoDCB = origem.CodigoDCB;
    copia->Portaria = origem.Portaria;
    copia->CAS = origem.CAS;
    // The record state is copied as well, so a later Save on the copy treats each principle the
    // way the source would.
    copia->State = origem.State;
    principios.Add(std::move(copia));
  }
}

// ---- products ------------------------------------------------------------------------------------------

bool ProdutoEhMedicamento(IProduto* produto) {
  return produto && produto->GetTipoProduto() == TTipoProduto::Medicamento;
}

TMedicamento* MedicamentoDoProduto(IProduto* produto) {
  if (!ProdutoEhMedicamento(produto)) return nullptr;
  // The kind check above is what lets this static_cast rely on the particularities object being a
  // TMedicamento.
  return &static_cast<TMedicamento&>(produto->ObterParticularidades(ClasseParticularidades<TMedicamento>()));
}

// ---- ABCFarma ------------------------------------------------------------------------------------------

void TABCFarma::SetCusto(double valor) {
  // The held margin is applied again to the new cost. Example: a margin of 30 with cost 10 gives
  // price 13.
  Custo = valor;
  SetMargem(Margem);
}

void TABCFarma::SetMargem(double valor) {
  Margem = valor;
  // Example: cost 20 and margin 15 give 20 + 15 x 20 / 100 = 23.
  Preco = Custo + valor * Custo / 100;
}

void TABCFarma::SetPreco(double valor) {
  Preco = valor;
  // The cost is kept. Example: price 15 over cost 10 gives a margin of 50, and a cost of 0 gives
  // -100.
  Margem = MargemSobreCusto(valor, Custo);
}

void TABCFarma::Assign(const TABCFarma& outro) {
  Custo = outro.Custo;
  Margem = outro.Margem;
  Preco = outro.Preco;
  Msg = outro.Msg;
}

}  // namespace vexa
