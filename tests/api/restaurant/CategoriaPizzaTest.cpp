// Pizza categories: their rules, what a save writes (sub-group, sizes with their products, crusts, edges,
// one product per flavour and size, what the category offers) and how sizes reach the flavours.

#include "api/restaurant/CategoriaPizza.h"

#include "foundation/data/DatabaseErrors.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using mardo::TBordaPizza;
using mardo::TCategoriaPizza;
using mardo::TMassaPizza;
using mardo::TSaborPizza;
using mardo::TTamanhoPizza;

class CategoriaPizzaTest : public mardo::test::SessaoComParametrosTest {
public:
  static void SetUpTestSuite() {
    SessaoComParametrosTest::SetUpTestSuite();
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (600, 'TRIBUTADO', 0)");
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (1, 1, 'GERAL')");
  }

protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TMRDTamanhoModelo", "TMRDMassaModelo", "TMRDBordaModelo", "TMRDPizzaSabor", "TMRDPizzaTamanho",
            "TMRDPizzaMassa", "TMRDPizzaBorda", "TEstHistoricoPreco", "TEstProdutoEmpresa", "TEstProduto"});
    Exec("DELETE FROM TEstSubGrupo WHERE IdSubGrupo > 1");
    Exec("DELETE FROM TEstGrupo WHERE IdGrupo > 1");
  }

  static std::unique_ptr<TTamanhoPizza> Tamanho(const std::string& descricao, int pedacos = 8, int sabores = 2,
                                                const std::string& ncm = "19059090") {
    auto tamanho = zyl::NewRecord<TTamanhoPizza>();
    tamanho->Descricao = descricao;
    tamanho->QtdePedacos = pedacos;
    tamanho->QtdeSabores = sabores;
    tamanho->CodigoNcm = ncm;
    return tamanho;
  }
  template <class T>
  static std::unique_ptr<T> Adicional(const std::string& descricao, double preco) {
    auto item = zyl::NewRecord<T>();
    item->Descricao = descricao;
    item->Preco = zyl::Currency::FromDouble(preco);
    return item;
  }
  static std::unique_ptr<TSaborPizza> Sabor(const std::string& descricao) {
    auto sabor = zyl::NewRecord<TSaborPizza>();
    sabor->Descricao = descricao;
    sabor->CodNCM = "19059090";
    return sabor;
  }
  // A new category "TRADICIONAIS" with GRANDE and BROTO, one crust, one edge and the flavours given; the
  // flavours' prices per size in the order of the sizes.
  static std::unique_ptr<TCategoriaPizza> NovaCategoria(
      const std::vector<std::pair<std::string, std::vector<double>>>& sabores = {{"Calabresa", {45, 30}},
                                                                                 {"Mussarela", {40, 0}}}) {
    auto categoria = zyl::NewRecord<TCategoriaPizza>();
    categoria->SubGrupo().Descricao = "TRADICIONAIS";
    categoria->Tamanhos().Add(Tamanho("GRANDE"));
    categoria->Tamanhos().Add(Tamanho("BROTO", 4, 1));
    categoria->Massas().Add(Adicional<TMassaPizza>("Fina", 0));
    categoria->Bordas().Add(Adicional<TBordaPizza>("Catupiry", 8.5));
    for (const auto& [descricao, precos] : sabores) {
      categoria->Sabores().Add(Sabor(descricao));
      TSaborPizza& sabor = categoria->Sabores().GetItem(categoria->Sabores().Count() - 1);
      for (size_t i = 0; i < precos.size(); ++i) sabor.Precos.at(i)->SetPreco(precos[i]);
    }
    return categoria;
  }
  static int64_t Contar(const std::string& sql) { return Scalar(sql).AsInt64(); }
  static std::vector<std::string> Linhas(const std::string& sql) {
    std::vector<std::string> linhas;
    zyl::IQueryPtr query = zyl::OpenQuery(sql);
    for (; !query->Eof(); query->Next()) {
      std::string linha;
      for (zyl::TField& campo : query->Fields()) linha += (linha.empty() ? "" : "|") + campo.AsString();
      linhas.push_back(linha);
    }
    return linhas;
  }
};

TEST_F(CategoriaPizzaTest, SavingANewCategoryWritesEveryRowItNeeds) {
  auto categoria = NovaCategoria();
  categoria->Save();
  const int32_t id = categoria->IdSubGrupo();
  ASSERT_GT(id, 1);

  // The sub-group went under a new group of pizzas.
  EXPECT_EQ(Linhas("SELECT g.Descricao, g.tipo_produto, g.IdTipo FROM TEstSubGrupo s JOIN TEstGrupo g ON "
                   "g.IdGrupo = s.IdGrupo WHERE s.IdSubGrupo = " +
                   std::to_string(id)),
            std::vector<std::string>({"PIZZAS|3|8"}));
  // Each size is a product at 0.01 in the category.
  EXPECT_EQ(Linhas("SELECT t.Descricao, t.QTDEPedacos, t.QTDESabores, p.Descricao, p.PrecoVenda, p.IdSubGrupo, "
                   "p.CodNCM FROM TMRDPizzaTamanho t JOIN TEstProduto p ON p.IdProduto = t.IdProduto "
                   "ORDER BY t.IdTamanho"),
            std::vector<std::string>({"GRANDE|8|2|PIZZA GRANDE|0.01|" + std::to_string(id) + "|19059090",
                                      "BROTO|4|1|PIZZA BROTO|0.01|" + std::to_string(id) + "|19059090"}));
  // One product per flavour and size; a price of 0 is stored inactive.
  EXPECT_EQ(Linhas("SELECT s.IdSabor, t.Descricao, s.Descricao, s.Ativo, p.Descricao, p.PrecoVenda, p.Fracionado "
                   "FROM TMRDPizzaSabor s JOIN TMRDPizzaTamanho t ON t.IdTamanho = s.IdTamanho "
                   "JOIN TEstProduto p ON p.IdProduto = s.IdProduto ORDER BY s.IdSabor, s.IdTamanho"),
            std::vector<std::string>(
                {"1|GRANDE|Calabresa|S|PIZZA GRANDE CALABRESA|45|S", "1|BROTO|Calabresa|S|PIZZA BROTO CALABRESA|30|S",
                 "2|GRANDE|Mussarela|S|PIZZA GRANDE MUSSARELA|40|S", "2|BROTO|Mussarela|N|PIZZA BROTO MUSSARELA|0|S"}));
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TMRDTamanhoModelo WHERE IdSubGrupo = " + std::to_string(id)), 2);
  EXPECT_EQ(Linhas("SELECT m.IdSubGrupo, a.IdMassa, a.Descricao FROM TMRDMassaModelo m JOIN TMRDPizzaMassa a ON "
                   "a.IdMassa = m.IdMassa"),
            std::vector<std::string>({std::to_string(id) + "|1|Fina"}));
  EXPECT_EQ(Linhas("SELECT m.IdSubGrupo, a.IdBorda, a.Descricao, a.Preco FROM TMRDBordaModelo m "
                   "JOIN TMRDPizzaBorda a ON a.IdBorda = m.IdBorda"),
            std::vector<std::string>({std::to_string(id) + "|1|Catupiry|8.5"}));
}

TEST_F(CategoriaPizzaTest, AFailedSaveWritesNothing) {
  auto categoria = NovaCategoria();
  // A pizza's product needs an NCM code: the first flavour's product is refused after the sizes were written.
  categoria->Sabores().GetItem(0).CodNCM.clear();
  EXPECT_THROW(categoria->Save(), zyl::ZylException);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstProduto"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TMRDPizzaTamanho"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstSubGrupo"), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstGrupo"), 1);
}

TEST_F(CategoriaPizzaTest, ASecondCategoryJoinsTheGroupOfPizzas) {
  NovaCategoria()->Save();
  auto segunda = NovaCategoria({});
  segunda->SubGrupo().Descricao = "ESPECIAIS";
  segunda->Save();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstGrupo WHERE tipo_produto = 3"), 1);
}

TEST_F(CategoriaPizzaTest, ReSavingAnUnchangedCategoryCreatesNoProduct) {
  auto categoria = NovaCategoria();
  categoria->Save();
  const int64_t produtos = Contar("SELECT COUNT(*) FROM TEstProduto");
  EXPECT_EQ(produtos, 6);  // two sizes, two flavours at two sizes

  auto carregada = TCategoriaPizza::BuscarPorId(categoria->IdSubGrupo());
  ASSERT_TRUE(carregada);
  carregada->Save();
  categoria->Save();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TEstProduto"), produtos);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TMRDPizzaSabor"), 4);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TMRDPizzaTamanho"), 2);
}

TEST_F(CategoriaPizzaTest, ACategoryLoadsOnlyWhatItOffers) {
  auto primeira = NovaCategoria();
  primeira->Save();
  auto segunda = zyl::NewRecord<TCategoriaPizza>();
  segunda->SubGrupo().Descricao = "DOCES";
  segunda->Tamanhos().Add(Tamanho("MEDIA", 6, 2));
  segunda->Massas().Add(Adicional<TMassaPizza>("Grossa", 2));
  segunda->Bordas().Add(Adicional<TBordaPizza>("Chocolate", 6));
  segunda->Sabores().Add(Sabor("Brigadeiro"));
  segunda->Sabores().GetItem(0).Precos.at(0)->SetPreco(50);
  segunda->Save();

  auto carregada = TCategoriaPizza::BuscarPorId(segunda->IdSubGrupo());
  ASSERT_TRUE(carregada);
  ASSERT_EQ(carregada->Tamanhos().Count(), 1);
  EXPECT_EQ(carregada->Tamanhos().GetItem(0).Descricao, "MEDIA");
  ASSERT_EQ(carregada->Massas().Count(), 1);
  EXPECT_EQ(carregada->Massas().GetItem(0).Descricao, "Grossa");
  ASSERT_EQ(carregada->Bordas().Count(), 1);
  EXPECT_EQ(carregada->Bordas().GetItem(0).Preco, zyl::Currency::FromDouble(6));
  ASSERT_EQ(carregada->Sabores().Count(), 1);
  const TSaborPizza& sabor = carregada->Sabores().GetItem(0);
  EXPECT_EQ(sabor.Descricao, "Brigadeiro");
  ASSERT_EQ(sabor.Precos.size(), 1u);
  EXPECT_EQ(sabor.Precos[0]->Preco(), 50);
  EXPECT_EQ(sabor.Precos[0]->Tamanho().Descricao, "MEDIA");

  auto outra = TCategoriaPizza::BuscarPorId(primeira->IdSubGrupo());
  EXPECT_EQ(outra->Tamanhos().Count(), 2);
  EXPECT_EQ(outra->Sabores().Count(), 2);
  EXPECT_FALSE(TCategoriaPizza::BuscarPorId(999));
}

struct TCasoMinimo {
  std::string Text;
  bool SemTamanho, SemBorda, SemMassa;
  std::string Mensagem;
};

class CategoriaPizzaMinimoTest : public CategoriaPizzaTest, public ::testing::WithParamInterface<TCasoMinimo> {};

TEST_P(CategoriaPizzaMinimoTest, EachListNeedsOneItemNotMarkedForDeletion) {
  const TCasoMinimo& caso = GetParam();
  auto categoria = NovaCategoria({});
  categoria->Save();
  // Marked, not removed: a saved item stays in its list until the category is saved.
  if (caso.SemTamanho) {
    categoria->Tamanhos().Remover(categoria->Tamanhos().GetItem(0));
    categoria->Tamanhos().Remover(categoria->Tamanhos().GetItem(1));
    EXPECT_EQ(categoria->Tamanhos().QtdeMarcadosExclusao(), 2);
  }
  if (caso.SemBorda) categoria->Bordas().GetItem(0).State = zyl::TActiveRecord::StateDeleted;
  if (caso.SemMassa) categoria->Massas().GetItem(0).State = zyl::TActiveRecord::StateDeleted;
  try {
    categoria->Save();
    FAIL() << "saved";
  } catch (const zyl::EValidationError& e) {
    EXPECT_EQ(std::string(e.what()), caso.Mensagem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CategoriaPizzaMinimoTest,
    ::testing::Values(
        TCasoMinimo{"sizes", true, false, false, "Deve existir no minímo 1 tamanho de pizza. Cadastre um tamanho."},
        TCasoMinimo{"edges", false, true, false, "Deve existir no minímo 1 borda de pizza. Cadastre uma borda."},
        TCasoMinimo{"crusts", false, false, true, "Deve existir no minímo 1 massa de pizza. Cadastre uma massa."},
        TCasoMinimo{"all three", true, true, true,
                    "Deve existir no minímo 1 tamanho de pizza. Cadastre um tamanho.\r\n"
                    "Deve existir no minímo 1 borda de pizza. Cadastre uma borda.\r\n"
                    "Deve existir no minímo 1 massa de pizza. Cadastre uma massa."}),
    mardo::test::CaseNameOfText());

TEST_F(CategoriaPizzaTest, OneOfTwoSizesMarkedPassesAndItsRowGoes) {
  auto categoria = NovaCategoria({});
  categoria->Save();
  categoria->Tamanhos().Remover(categoria->Tamanhos().GetItem(1));
  EXPECT_EQ(categoria->Tamanhos().Count(), 2);
  categoria->Save();
  EXPECT_EQ(categoria->Tamanhos().Count(), 1);
  EXPECT_EQ(Linhas("SELECT t.Descricao FROM TMRDPizzaTamanho t JOIN TMRDTamanhoModelo m ON m.IdTamanho = t.IdTamanho"),
            std::vector<std::string>({"GRANDE"}));
}

TEST_F(CategoriaPizzaTest, ASizeThatFlavoursUseCannotBeRemovedAndStays) {
  auto categoria = NovaCategoria();
  categoria->Save();
  TTamanhoPizza& grande = categoria->Tamanhos().GetItem(0);
  try {
    categoria->Tamanhos().Remover(grande);
    FAIL() << "removed";
  } catch (const zyl::ZylException& e) {
    EXPECT_EQ(std::string(e.what()), "Tamanho não poder ser removido pois possui relação com sabores!");
  }
  EXPECT_EQ(categoria->Tamanhos().Count(), 2);
  EXPECT_EQ(grande.State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(categoria->Sabores().GetItem(0).Precos.size(), 2u);
  EXPECT_THROW(grande.Excluir(), zyl::EValidationError);
}

TEST_F(CategoriaPizzaTest, SizesAddedAndRemovedReachEveryFlavour) {
  auto categoria = NovaCategoria();
  categoria->Tamanhos().Add(Tamanho("GIGANTE", 12, 4));
  for (const TSaborPizza& sabor : categoria->Sabores()) {
    ASSERT_EQ(sabor.Precos.size(), 3u);
    EXPECT_EQ(sabor.Precos[2]->Tamanho().Descricao, "GIGANTE");
    EXPECT_EQ(sabor.Precos[2]->Preco(), 0);
    EXPECT_FALSE(sabor.Precos[2]->Ativo);
  }
  // Never saved: removed at once, and its entries with it.
  categoria->Tamanhos().Remover(categoria->Tamanhos().GetItem(2));
  EXPECT_EQ(categoria->Tamanhos().Count(), 2);
  for (const TSaborPizza& sabor : categoria->Sabores()) EXPECT_EQ(sabor.Precos.size(), 2u);

  // A changed size keeps its entries, under its new description.
  TTamanhoPizza& broto = categoria->Tamanhos().GetItem(1);
  broto.Descricao = "PEQUENA";
  broto.DoChange();
  EXPECT_TRUE(categoria->Sabores().GetItem(0).PrecoPorTamanho("pequena"));
  EXPECT_FALSE(categoria->Sabores().GetItem(0).PrecoPorTamanho("BROTO"));

  categoria->Save();
  EXPECT_EQ(Linhas("SELECT DISTINCT p.Descricao FROM TMRDPizzaSabor s JOIN TEstProduto p ON p.IdProduto = s.IdProduto "
                   "WHERE p.Descricao LIKE '%PEQUENA%'"),
            std::vector<std::string>({"PIZZA PEQUENA CALABRESA", "PIZZA PEQUENA MUSSARELA"}));
}

TEST_F(CategoriaPizzaTest, ASizeAddedToASavedCategoryGivesEveryFlavourAnInactiveProduct) {
  auto categoria = NovaCategoria();
  categoria->Save();
  auto carregada = TCategoriaPizza::BuscarPorId(categoria->IdSubGrupo());
  carregada->Tamanhos().Add(Tamanho("GIGANTE", 12, 4));
  carregada->Save();
  EXPECT_EQ(Linhas("SELECT s.IdSabor, s.Ativo, p.Descricao FROM TMRDPizzaSabor s JOIN TMRDPizzaTamanho t ON "
                   "t.IdTamanho = s.IdTamanho JOIN TEstProduto p ON p.IdProduto = s.IdProduto "
                   "WHERE t.Descricao = 'GIGANTE' ORDER BY s.IdSabor"),
            std::vector<std::string>({"1|N|PIZZA GIGANTE CALABRESA", "2|N|PIZZA GIGANTE MUSSARELA"}));
}

TEST_F(CategoriaPizzaTest, RecordsRefuseWhatTheyCannotStore) {
  auto tamanho = Tamanho("", 0, 0, "");
  EXPECT_FALSE(tamanho->Validate());
  EXPECT_EQ(tamanho->GetErrors().GetText(),
            "Tamanho de pizza precisa de uma descrição. Informe uma descrição para ele.\r\n"
            "Tamanho de pizza () não possui quantidade de pedaços definida!\r\n"
            "Tamanho de pizza () não possui quantidade de sabores definida!\r\n"
            "É necessário definir o código NCM para o tamanho de pizza.");
  EXPECT_THROW(Adicional<TMassaPizza>(" ", 1)->Save(), zyl::EValidationError);
  auto borda = Adicional<TBordaPizza>("", 1);
  EXPECT_FALSE(borda->Validate());
  EXPECT_EQ(borda->GetErrors().GetText(), "Borda de pizza precisa de uma descrição. Informe uma descrição para ela.");
  auto sabor = Sabor("");
  EXPECT_FALSE(sabor->Validate());
  EXPECT_EQ(sabor->GetErrors().GetText(),
            "Não foi definido uma descrição para o sabor.\r\n"
            "Um sabor precisa de uma referência para um Subgrupo válida.");

  auto categoria = NovaCategoria();
  categoria->Sabores().GetItem(0).State = zyl::TActiveRecord::StateDeleted;
  try {
    categoria->Save();
    FAIL() << "saved";
  } catch (const zyl::ZylException& e) {
    EXPECT_EQ(std::string(e.what()), "Uma vez cadastrado, o sabor não pode ser excluído.");
  }
}

TEST_F(CategoriaPizzaTest, LookupsByIdAndProduct) {
  auto categoria = NovaCategoria();
  categoria->Save();
  const TTamanhoPizza& grande = categoria->Tamanhos().GetItem(0);
  auto porProduto = TTamanhoPizza::BuscarPorProduto(grande.IdProduto);
  ASSERT_TRUE(porProduto);
  EXPECT_EQ(porProduto->IdTamanho, grande.IdTamanho);
  EXPECT_FALSE(TTamanhoPizza::BuscarPorProduto(0));
  try {
    zyl::NewRecord<TTamanhoPizza>()->Load(99);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_EQ(std::string(e.what()), "Tamanho de pizza não encontrado!");
  }
  try {
    zyl::NewRecord<TMassaPizza>()->Load(99);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_EQ(std::string(e.what()), "Massa de pizza não encontrada para código 99");
  }
  try {
    zyl::NewRecord<TBordaPizza>()->Load(99);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_EQ(std::string(e.what()), "Borda de pizza para o código 99 não encontrada.");
  }

  auto sabor = TSaborPizza::BuscarPorId(1);
  ASSERT_TRUE(sabor);
  EXPECT_EQ(sabor->Descricao, "Calabresa");
  EXPECT_EQ(sabor->IdSubGrupo, categoria->IdSubGrupo());
  ASSERT_EQ(sabor->Precos.size(), 2u);
  EXPECT_EQ(sabor->PrecoPorTamanho("broto")->Preco(), 30);
  EXPECT_FALSE(TSaborPizza::BuscarPorId(99));

  // Active flavours of one size only: Mussarela has no price at BROTO.
  auto broto = mardo::TSaboresPizza::PorTamanhoProduto(categoria->Tamanhos().GetItem(1).IdProduto);
  ASSERT_EQ(broto->Count(), 1);
  EXPECT_EQ(broto->GetItem(0).Descricao, "Calabresa");
  ASSERT_EQ(broto->GetItem(0).Precos.size(), 1u);
  EXPECT_EQ(broto->GetItem(0).Precos[0]->Tamanho().Descricao, "BROTO");

  // Equality of the records.
  EXPECT_TRUE(Tamanho("X", 8, 2)->Equals(*Tamanho("X", 8, 2)));
  EXPECT_FALSE(Tamanho("X", 8, 2)->Equals(*Tamanho("X", 8, 3)));
  EXPECT_TRUE(Adicional<TMassaPizza>("Fina", 1)->Equals(*Adicional<TMassaPizza>("FINA", 2)));
  EXPECT_FALSE(Adicional<TMassaPizza>("Fina", 1)->Equals(*Adicional<TBordaPizza>("Fina", 1)));
}

}  // namespace
