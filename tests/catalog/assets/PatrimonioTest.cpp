#include "catalog/assets/Patrimonio.h"
#include "catalog/assets/PrecoLocacao.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using zyl::Currency;

class PatrimonioTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TCCUVeiculo_OPCIONAIS", "TCCUVEICULO_COMPRA", "TCCUVEICULO_VENDA", "TCCUVEICULO_SEGURO", "TCCUVeiculo",
            "TCCUPRECOLOCACAO", "TCCUPatrimonio"});
  }

  static void InserirPatrimonio(int id, int tipo = 0, const std::string& descricao = "BEM") {
    Exec("INSERT INTO TCCUPatrimonio (IdPatrimonio, Descricao, Abreviatura, Tipo, Ativo) VALUES (" +
         std::to_string(id) + ", '" + descricao + "', 'ABR', " + std::to_string(tipo) + ", 'N')");
  }
  static void InserirPreco(int empresa, int id, int forma, int antecipado) {
    Exec("INSERT INTO TCCUPRECOLOCACAO (Empresa, IdPatrimonio, Forma, Antecipado, Devolucao, ProRata) VALUES (" +
         std::to_string(empresa) + ", " + std::to_string(id) + ", " + std::to_string(forma) + ", " +
         std::to_string(antecipado) + ", " + std::to_string(antecipado + 1) + ", " + std::to_string(antecipado + 2) +
         ")");
  }
  static int Linhas(const std::string& tabela, int idPatrimonio) {
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE IdPatrimonio = " + std::to_string(idPatrimonio))
        .AsInteger();
  }
  // Antecipado of each period kind, in order.
  static std::vector<int64_t> Antecipados(const TPrecosLocacao& precos) {
    std::vector<int64_t> valores;
    for (int i = 0; i < precos.Count(); ++i) valores.push_back(precos.GetItem(i).Antecipado.Scaled() / 10000);
    return valores;
  }
};

TEST(PeriodoLocacaoTest, DaysOfEachPeriodKindAndBack) {
  struct Case {
    int periodo, dias;
  };
  const Case cases[] = {{0, 1}, {1, 3}, {2, 7}, {3, 10}, {4, 15}, {5, 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(DiasDoPeriodoLocacao(c.periodo), c.dias);
    EXPECT_EQ(PeriodoDosDias(c.dias), c.periodo);
  }
  for (int periodo : {-1, 6, 30}) EXPECT_EQ(DiasDoPeriodoLocacao(periodo), 0) << periodo;
  for (int dias : {0, 2, 5, 31, -3}) EXPECT_EQ(PeriodoDosDias(dias), 0) << dias;
}

TEST_F(PatrimonioTest, BuscarPorIdGivesNoneForAMissingId) {
  InserirPatrimonio(4, 2, "SALA COMERCIAL");
  EXPECT_EQ(TPatrimonio::BuscarPorId(5), nullptr);
  EXPECT_EQ(TPatrimonio::BuscarPorId(0), nullptr);
  std::unique_ptr<TPatrimonio> patrimonio = TPatrimonio::BuscarPorId(4);
  ASSERT_NE(patrimonio, nullptr);
  EXPECT_EQ(patrimonio->Descricao, "SALA COMERCIAL");
  EXPECT_EQ(patrimonio->Abreviatura, "ABR");
  EXPECT_EQ(patrimonio->Tipo, TPatrimonio::kTipoImovel);
  EXPECT_FALSE(patrimonio->Ativo);
  EXPECT_EQ(patrimonio->State, zyl::TActiveRecord::StatePersisted);

  try {
    patrimonio->Load(9);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Patrimônio não encontrado ID 9!!!");
  }

  auto copia = zyl::NewRecord<TPatrimonio>();
  copia->Assign(*TPatrimonio::BuscarPorId(4));
  EXPECT_EQ(copia->IdPatrimonio, 4);
  EXPECT_EQ(copia->Descricao, "SALA COMERCIAL");
  EXPECT_EQ(copia->Tipo, TPatrimonio::kTipoImovel);
}

TEST_F(PatrimonioTest, NewVehicleAssetSavesItsVehicleUnderTheNewIdAndActive) {
  InserirPatrimonio(4);
  auto patrimonio = zyl::NewRecord<TPatrimonio>();
  patrimonio->Descricao = "CAMINHONETE";
  patrimonio->Tipo = TPatrimonio::kTipoVeiculo;
  patrimonio->Ativo = false;  // a new asset is saved active all the same
  TVeiculo& veiculo = patrimonio->GetVeiculo();
  veiculo.Placa = "XYZ9A87";
  veiculo.GetCompra().Valor = Currency::FromInt(150000);
  patrimonio->GetPrecosLocacao().Localizar(0)->Antecipado = Currency::FromInt(300);
  patrimonio->Save();

  EXPECT_EQ(patrimonio->IdPatrimonio, 5);
  EXPECT_TRUE(patrimonio->Ativo);
  EXPECT_EQ(Scalar("SELECT Ativo FROM TCCUPatrimonio WHERE IdPatrimonio = 5").AsString(), "S");
  EXPECT_EQ(Scalar("SELECT IdUsuario FROM TCCUPatrimonio WHERE IdPatrimonio = 5").AsInteger(), 7);
  EXPECT_EQ(Scalar("SELECT Placa FROM TCCUVeiculo WHERE IdPatrimonio = 5").AsString(), "XYZ9A87");
  EXPECT_EQ(Scalar("SELECT Valor FROM TCCUVEICULO_COMPRA WHERE IdPatrimonio = 5").AsCurrency(),
            Currency::FromInt(150000));
  EXPECT_EQ(Linhas("TCCUVEICULO_VENDA", 5), 0);
  EXPECT_EQ(Linhas("TCCUPRECOLOCACAO", 5), 6);
  EXPECT_EQ(Scalar("SELECT Antecipado FROM TCCUPRECOLOCACAO WHERE IdPatrimonio = 5 AND Forma = 1").AsCurrency(),
            Currency::FromInt(300));

  // Saved again: updates, and a cleared flag of a stored asset is kept.
  patrimonio->Ativo = false;
  patrimonio->GetVeiculo().Cor = "PRATA";
  patrimonio->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCCUPatrimonio").AsInteger(), 2);
  EXPECT_EQ(Scalar("SELECT Ativo FROM TCCUPatrimonio WHERE IdPatrimonio = 5").AsString(), "N");
  EXPECT_EQ(Scalar("SELECT Cor FROM TCCUVeiculo WHERE IdPatrimonio = 5").AsString(), "PRATA");
}

TEST_F(PatrimonioTest, AssetThatBecomesAVehicleGetsItsVehicleRow) {
  InserirPatrimonio(6, TPatrimonio::kTipoOutros);
  auto patrimonio = TPatrimonio::BuscarPorId(6);
  patrimonio->Tipo = TPatrimonio::kTipoVeiculo;
  patrimonio->GetVeiculo().Placa = "KLM2B34";
  patrimonio->Save();
  EXPECT_EQ(Scalar("SELECT Placa FROM TCCUVeiculo WHERE IdPatrimonio = 6").AsString(), "KLM2B34");

  // Any other type leaves the vehicle unsaved.
  auto outro = zyl::NewRecord<TPatrimonio>();
  outro->Tipo = TPatrimonio::kTipoEquipamento;
  outro->GetVeiculo().Placa = "NAO1234";
  outro->Save();
  EXPECT_EQ(Linhas("TCCUVeiculo", outro->IdPatrimonio), 0);
}

TEST_F(PatrimonioTest, DeletingAnAssetRemovesEverythingKeptUnderItsId) {
  InserirPatrimonio(2);
  auto patrimonio = zyl::NewRecord<TPatrimonio>();
  patrimonio->Tipo = TPatrimonio::kTipoVeiculo;
  TVeiculo& veiculo = patrimonio->GetVeiculo();
  veiculo.Placa = "QWE1R23";
  veiculo.GetCompra().IdFornecedor = 1;
  veiculo.GetVenda().IdCliente = 2;
  veiculo.GetSeguro().IdSeguradora = 3;
  veiculo.GetOpcionais() = {1, 2};
  patrimonio->GetPrecosLocacao();
  patrimonio->Save();
  ASSERT_EQ(patrimonio->IdPatrimonio, 3);
  sessao_->Empresa = 2;
  patrimonio->GetPrecosLocacao().Gravar();  // prices in a second company
  EXPECT_EQ(Linhas("TCCUPRECOLOCACAO", 3), 12);

  patrimonio->State = zyl::TActiveRecord::StateDeleted;
  patrimonio->Save();
  for (const char* tabela : {"TCCUPatrimonio", "TCCUPRECOLOCACAO", "TCCUVeiculo", "TCCUVEICULO_COMPRA",
                             "TCCUVEICULO_VENDA", "TCCUVEICULO_SEGURO", "TCCUVeiculo_OPCIONAIS"})
    EXPECT_EQ(Linhas(tabela, 3), 0) << tabela;
  EXPECT_EQ(Linhas("TCCUPatrimonio", 2), 1);

  // The next asset takes the freed id and starts clean.
  auto proximo = zyl::NewRecord<TPatrimonio>();
  proximo->Tipo = TPatrimonio::kTipoVeiculo;
  proximo->GetVeiculo().Placa = "ZZZ0Z00";
  proximo->Save();
  EXPECT_EQ(proximo->IdPatrimonio, 3);
  EXPECT_EQ(Linhas("TCCUVEICULO_VENDA", 3), 0);
  EXPECT_EQ(Linhas("TCCUVeiculo_OPCIONAIS", 3), 0);
}

TEST_F(PatrimonioTest, EveryPeriodKindIsWrittenWithItsDaysAndReadBack) {
  InserirPatrimonio(1);
  TPrecosLocacao precos;
  precos.IdPatrimonio = 1;
  for (int periodo = 0; periodo < kPeriodosLocacao; ++periodo) {
    TPrecoLocacao& preco = precos.GetItem(periodo);
    EXPECT_EQ(preco.PeriodoLocacao, periodo);
    preco.Antecipado = Currency::FromInt(100 + periodo);
    preco.Devolucao = Currency::FromInt(200 + periodo);
    preco.ProRata = Currency::FromDouble(300.25 + periodo);
  }
  precos.Gravar();
  for (int periodo = 0; periodo < kPeriodosLocacao; ++periodo) {
    const std::string where = " FROM TCCUPRECOLOCACAO WHERE Empresa = 1 AND IdPatrimonio = 1 AND Forma = " +
                              std::to_string(DiasDoPeriodoLocacao(periodo));
    EXPECT_EQ(Scalar("SELECT Antecipado" + where).AsCurrency(), Currency::FromInt(100 + periodo)) << periodo;
    EXPECT_EQ(Scalar("SELECT ProRata" + where).AsCurrency(), Currency::FromDouble(300.25 + periodo)) << periodo;
  }

  TPrecosLocacao lidos;
  lidos.Carregar(1);
  EXPECT_EQ(lidos.IdPatrimonio, 1);
  ASSERT_EQ(lidos.Count(), kPeriodosLocacao);
  for (int periodo = 0; periodo < kPeriodosLocacao; ++periodo) {
    const TPrecoLocacao* preco = lidos.Localizar(periodo);
    ASSERT_NE(preco, nullptr) << periodo;
    EXPECT_EQ(preco->PeriodoLocacao, periodo);
    EXPECT_EQ(preco->IdPatrimonio, 1);
    EXPECT_EQ(preco->Antecipado, Currency::FromInt(100 + periodo));
    EXPECT_EQ(preco->Devolucao, Currency::FromInt(200 + periodo));
    EXPECT_EQ(preco->ProRata, Currency::FromDouble(300.25 + periodo));
  }
  EXPECT_EQ(lidos.Localizar(6), nullptr);
  EXPECT_EQ(lidos.Localizar(-1), nullptr);
  EXPECT_THROW(lidos.GetItem(6), zyl::EListError);

  // Saved again: the same six rows.
  lidos.GetItem(2).Devolucao = Currency::FromInt(999);
  lidos.Gravar();
  EXPECT_EQ(Linhas("TCCUPRECOLOCACAO", 1), 6);
  EXPECT_EQ(Scalar("SELECT Devolucao FROM TCCUPRECOLOCACAO WHERE IdPatrimonio = 1 AND Forma = 7").AsCurrency(),
            Currency::FromInt(999));
}

TEST_F(PatrimonioTest, LoadingPricesStartsFromZeroForEveryAsset) {
  InserirPatrimonio(1);
  InserirPatrimonio(2);
  for (int forma : {1, 3, 7, 10, 15, 30}) InserirPreco(1, 1, forma, forma * 10);
  InserirPreco(1, 2, 7, 555);

  TPrecosLocacao precos;
  precos.Carregar(1);
  EXPECT_EQ(Antecipados(precos), (std::vector<int64_t>{10, 30, 70, 100, 150, 300}));
  precos.Carregar(2);
  EXPECT_EQ(Antecipados(precos), (std::vector<int64_t>{0, 0, 555, 0, 0, 0}));
  precos.Carregar(3);  // no rows at all
  EXPECT_EQ(Antecipados(precos), (std::vector<int64_t>{0, 0, 0, 0, 0, 0}));
}

TEST_F(PatrimonioTest, ARowThatIsNoPeriodLeavesTheDailyPriceAndIsLogged) {
  InserirPatrimonio(1);
  InserirPreco(1, 1, 1, 40);
  InserirPreco(1, 1, 5, 99);
  mardo::test::TCapturaLog log;
  TPrecosLocacao precos;
  precos.Carregar(1);
  EXPECT_EQ(Antecipados(precos), (std::vector<int64_t>{40, 0, 0, 0, 0, 0}));
  const std::vector<std::string> linhas = log.Linhas();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0], "WARN Preço de locação ignorado: Forma 5 não é um período (Empresa 1, IdPatrimonio 1)");
}

TEST_F(PatrimonioTest, PricesArePerCompany) {
  InserirPatrimonio(1);
  InserirPreco(1, 1, 1, 10);
  InserirPreco(2, 1, 1, 20);
  auto patrimonio = TPatrimonio::BuscarPorId(1);
  EXPECT_EQ(patrimonio->GetPrecosLocacao().Localizar(0)->Antecipado, Currency::FromInt(10));

  sessao_->Empresa = 2;
  TPrecosLocacao precos;
  precos.Carregar(1);
  EXPECT_EQ(precos.Localizar(0)->Antecipado, Currency::FromInt(20));
  precos.Localizar(1)->Antecipado = Currency::FromInt(33);
  precos.Gravar();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCCUPRECOLOCACAO WHERE Empresa = 1").AsInteger(), 1);
  EXPECT_EQ(Scalar("SELECT Antecipado FROM TCCUPRECOLOCACAO WHERE Empresa = 2 AND Forma = 3").AsCurrency(),
            Currency::FromInt(33));
}

TEST_F(PatrimonioTest, LoadingAnotherAssetReloadsThePricesAndVehicleItHolds) {
  InserirPatrimonio(1, TPatrimonio::kTipoVeiculo);
  InserirPatrimonio(2, TPatrimonio::kTipoVeiculo);
  for (int forma : {1, 3}) InserirPreco(1, 1, forma, 50);
  Exec("INSERT INTO TCCUVeiculo (IdPatrimonio, Placa) VALUES (1, 'AAA1A11')");

  auto patrimonio = TPatrimonio::BuscarPorId(1);
  EXPECT_EQ(patrimonio->GetPrecosLocacao().Localizar(1)->Antecipado, Currency::FromInt(50));
  EXPECT_EQ(patrimonio->GetVeiculo().Placa, "AAA1A11");
  patrimonio->Load(2);
  patrimonio->Save();
  EXPECT_EQ(Scalar("SELECT SUM(Antecipado) FROM TCCUPRECOLOCACAO WHERE IdPatrimonio = 2").AsCurrency(), Currency());
  EXPECT_EQ(Scalar("SELECT COALESCE(Placa, '-') FROM TCCUVeiculo WHERE IdPatrimonio = 2").AsString(), "-");
  EXPECT_EQ(Scalar("SELECT Placa FROM TCCUVeiculo WHERE IdPatrimonio = 1").AsString(), "AAA1A11");
}

}  // namespace
}  // namespace vexa
