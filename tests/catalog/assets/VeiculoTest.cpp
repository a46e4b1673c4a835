/*
 * Checks the vehicle record, its model and maker, and two formatting functions against a database
 * the fixture empties before each test. Vehicle tests seed asset and vehicle rows with raw SQL and
 * drive a TVeiculo through Load, the satellite getters (purchase, sale, insurance, optional items)
 * and Save. They then count or read rows back to see which satellite tables were written. A
 * satellite is written only when its getter was called on the record, so each test compares
 * per-table row counts after every Save. The formatting tests are table driven and need no
 * database.
 */
#include "catalog/assets/Veiculo.h"
#include "catalog/assets/VeiculoModelo.h"
#include "foundation/util/DateTime.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using zyl::Currency;

// Helpers are static because they touch only the database through Exec and Scalar, never fixture
// state.
class VeiculoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Every table these tests write is emptied, so fixed ids such as 3, 5 and 6 and the next-id
    // arithmetic (MAX + 1) start from known contents.
    Limpar({"TCCUVeiculo_OPCIONAIS", "TCCUVEICULO_COMPRA", "TCCUVEICULO_VENDA", "TCCUVEICULO_SEGURO", "TCCUVeiculo",
            "TCCUPRECOLOCACAO", "TCCUPatrimonio", "TGerVeiculoModelo", "TGerVeiculoMontadora"});
  }

  static void InserirPatrimonio(int id) {
    // Writes only the asset row. A test that calls this alone has an asset with no TCCUVeiculo
    // row, which Load treats as a new vehicle rather than an error.
    Exec("INSERT INTO TCCUPatrimonio (IdPatrimonio, Descricao, Tipo) VALUES (" + std::to_string(id) + ", 'CARRO', 1)");
  }
  // An asset with its vehicle row.
  static void InserirVeiculo(int id, const std::string& placa) {
    InserirPatrimonio(id);
    // placa is pasted into the SQL literal as given, so callers pass plain letters and digits.
    Exec("INSERT INTO TCCUVeiculo (IdPatrimonio, Placa) VALUES (" + std::to_string(id) + ", '" + placa + "')");
  }
  static int Linhas(const std::string& tabela, int idPatrimonio) {
    // Every table counted here keys its rows on IdPatrimonio, so one helper checks the vehicle row
    // and any satellite.
    return Scalar("SELECT COUNT(*) FROM " + tabela + " WHERE IdPatrimonio = " + std::to_string(idPatrimonio))
        .AsInteger();
  }
  // The optional items in the order they were stored.
  static std::vector<int> Opcionais(int idPatrimonio) {
    zyl::IQueryPtr query = zyl::OpenQuery("SELECT IdOpcional FROM TCCUVeiculo_OPCIONAIS WHERE IdPatrimonio = " +
                                          std::to_string(idPatrimonio) + " ORDER BY RDB$DB_KEY");
    std::vector<int> ids;
    // An asset with no items gives an empty vector.
    for (; !query->Eof(); query->Next()) ids.push_back(query->FieldByName("IdOpcional").AsInteger());
    return ids;
  }
};

// Each case traces the mask: surrounding spaces are trimmed, up to three characters are kept, a
// hyphen follows, then at most four more. For example 'ABC1D234' gives 'ABC' + '-' + '1D23' and
// drops the last '4'. A blank or all-space plate gives an empty string with no hyphen.
TEST(FormatarVeiculoTest, Placa) {
  struct Case {
    const char* placa;
    const char* esperado;
  };
  const Case cases[] = {
      {"ABC1D23", "ABC-1D23"},
      {"  ABC1D23 ", "ABC-1D23"},
      {"ABC", "ABC-"},  // the hyphen with nothing after it
      {"AB", "AB-"},
      {"ABC12", "ABC-12"},
      {"ABC1D234", "ABC-1D23"},  // characters 4 to 7 only
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatarPlaca(c.placa), c.esperado) << "[" << c.placa << "]";
}

// A year counts only when positive. Both positive join as modelo/fabricacao, and one alone gets
// its label, so (2020, -1) reads 'Modelo 2020'. Zero or negative on both sides gives an empty
// string.
TEST(FormatarVeiculoTest, AnoModeloFabricacao) {
  struct Case {
    int modelo, fabricacao;
    const char* esperado;
  };
  const Case cases[] = {
      {2020, 2019, "2020/2019"},
      {2020, 0, "Modelo 2020"},
      {0, 2019, "Fabricacao 2019"},
      {0, 0, ""},
      {2020, -1, "Modelo 2020"},
      {-1, 2019, "Fabricacao 2019"},
      {-5, -5, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatarAnoModeloFabricacao(c.modelo, c.fabricacao), c.esperado) << c.modelo << " " << c.fabricacao;
}

// A new record whose purchase alone was touched writes the vehicle and purchase rows and no sale
// or insurance row. Reading it back checks that each set field survives and that fields never set
// return at their defaults (Ipva_Avisa_Vcto false, Licenc_Vcto 0).
TEST_F(VeiculoTest, NewVehicleWithOnlyAPurchaseWritesNoSaleOrInsurance) {
  InserirPatrimonio(3);
  auto veiculo = zyl::NewRecord<TVeiculo>();
  // A fresh record starts with Cambio 1, and the reload below shows that value is stored.
  EXPECT_EQ(veiculo->Cambio, 1);
  veiculo->GetCompra().IdFornecedor = 12;
  veiculo->IdPatrimonio = 3;  // set after the purchase: what was set on it stays
  veiculo->Placa = "ABC1D23";
  veiculo->AnoModelo = 2020;
  veiculo->AnoFabricacao = 2019;
  veiculo->Blindado = true;
  veiculo->Ultimo_Km = 45000;
  veiculo->Ipva_Valor = Currency::FromDouble(1234.56);
  veiculo->Ipva_Vcto = zyl::EncodeDate(2025, 3, 10);
  veiculo->Licenc_Avisa_Vcto = true;
  veiculo->Licenc_Dias_Ant = 15;
  // GetCompra hands back the same purchase object on each call, so the IdFornecedor set before
  // IdPatrimonio is still there.
  TVeiculoCompra& compra = veiculo->GetCompra();
  EXPECT_EQ(compra.IdFornecedor, 12);
  compra.Valor = Currency::FromInt(80000);
  compra.Zero_km = true;
  compra.Data = zyl::EncodeDate(2024, 5, 2);
  veiculo->Save();

  EXPECT_EQ(Linhas("TCCUVeiculo", 3), 1);
  EXPECT_EQ(Linhas("TCCUVEICULO_COMPRA", 3), 1);
  EXPECT_EQ(Linhas("TCCUVEICULO_VENDA", 3), 0);
  EXPECT_EQ(Linhas("TCCUVEICULO_SEGURO", 3), 0);
  // Save fills IdUsuario from the session user, 7 here, not from anything the test set.
  EXPECT_EQ(Scalar("SELECT IdUsuario FROM TCCUVeiculo WHERE IdPatrimonio = 3").AsInteger(), 7);

  auto lido = zyl::NewRecord<TVeiculo>();
  lido->Load(3);
  EXPECT_EQ(lido->State, zyl::TActiveRecord::StatePersisted);
  EXPECT_EQ(lido->Placa, "ABC1D23");
  EXPECT_EQ(lido->AnoModelo, 2020);
  EXPECT_EQ(lido->AnoFabricacao, 2019);
  EXPECT_EQ(lido->Cambio, 1);
  EXPECT_TRUE(lido->Blindado);
  EXPECT_EQ(lido->Ultimo_Km, 45000);
  EXPECT_EQ(lido->Ipva_Valor, Currency::FromDouble(1234.56));
  EXPECT_EQ(lido->Ipva_Vcto.Value(), zyl::EncodeDate(2025, 3, 10).Value());
  EXPECT_FALSE(lido->Ipva_Avisa_Vcto);
  EXPECT_EQ(lido->Licenc_Vcto.Value(), 0);
  EXPECT_TRUE(lido->Licenc_Avisa_Vcto);
  EXPECT_EQ(lido->Licenc_Dias_Ant, 15);
  EXPECT_EQ(lido->IdUsuario, 7);
  const TVeiculoCompra& compraLida = lido->GetCompra();
  EXPECT_EQ(compraLida.IdFornecedor, 12);
  EXPECT_EQ(compraLida.Valor, Currency::FromInt(80000));
  EXPECT_TRUE(compraLida.Zero_km);
  EXPECT_EQ(compraLida.Data.Value(), zyl::EncodeDate(2024, 5, 2).Value());
}

TEST_F(VeiculoTest, ALoadedVehicleWritesTheSatellitesItsCallerReadOrSet) {
  InserirVeiculo(5, "AAA1111");
  InserirVeiculo(6, "BBB2222");

  // Read only, with no row yet: UPDATE OR INSERT creates it.
  auto veiculo = zyl::NewRecord<TVeiculo>();
  // The vehicle row exists but no purchase row does, so GetCompra yields an empty purchase. Merely
  // calling it is enough for Save to write that purchase.
  veiculo->Load(5);
  EXPECT_EQ(veiculo->GetCompra().IdFornecedor, 0);
  veiculo->Save();
  EXPECT_EQ(Linhas("TCCUVEICULO_COMPRA", 5), 1);
  EXPECT_EQ(Linhas("TCCUVEICULO_VENDA", 5), 0);
  EXPECT_EQ(Linhas("TCCUVEICULO_SEGURO", 5), 0);

  // Untouched: nothing.
  auto outro = zyl::NewRecord<TVeiculo>();
  outro->Load(6);
  outro->Cor = "AZUL";
  outro->Save();
  EXPECT_EQ(Scalar("SELECT Cor FROM TCCUVeiculo WHERE IdPatrimonio = 6").AsString(), "AZUL");
  // Neither GetCompra, GetVenda nor GetSeguro was called on this object, so only the vehicle row
  // changed.
  EXPECT_EQ(Linhas("TCCUVEICULO_COMPRA", 6) + Linhas("TCCUVEICULO_VENDA", 6) + Linhas("TCCUVEICULO_SEGURO", 6), 0);

  // Set: the stored purchase is updated and the insurance created.
  auto deNovo = zyl::NewRecord<TVeiculo>();
  deNovo->Load(5);
  deNovo->GetCompra().Valor = Currency::FromInt(100);
  TVeiculoSeguro& seguro = deNovo->GetSeguro();
  seguro.IdSeguradora = 3;
  seguro.Valor_Cobertura = Currency::FromInt(90000);
  seguro.Avisa_Vcto = true;
  deNovo->Save();
  // Still one purchase row: this save updated the row created above instead of adding another.
  EXPECT_EQ(Linhas("TCCUVEICULO_COMPRA", 5), 1);
  EXPECT_EQ(Scalar("SELECT Valor FROM TCCUVEICULO_COMPRA WHERE IdPatrimonio = 5").AsCurrency(), Currency::FromInt(100));
  EXPECT_EQ(Scalar("SELECT IdSeguradora FROM TCCUVEICULO_SEGURO WHERE IdPatrimonio = 5").AsInteger(), 3);
  // A true Avisa_Vcto is stored as the letter 'S'.
  EXPECT_EQ(Scalar("SELECT Avisa_Vcto FROM TCCUVEICULO_SEGURO WHERE IdPatrimonio = 5").AsString(), "S");
  EXPECT_EQ(Linhas("TCCUVEICULO_VENDA", 5), 0);
}

// A record object reused across Load calls must drop everything it held, satellites and optional
// items included. An asset without a vehicle row must give a new-state record keyed on the
// requested id, not an error.
TEST_F(VeiculoTest, LoadingAnotherVehicleCarriesNothingOfTheFirst) {
  InserirVeiculo(5, "AAA1111");
  InserirPatrimonio(6);  // a vehicle asset whose vehicle row is still missing
  Exec("INSERT INTO TCCUVEICULO_VENDA (IdPatrimonio, IdCliente) VALUES (5, 44)");

  auto veiculo = zyl::NewRecord<TVeiculo>();
  veiculo->Load(5);
  veiculo->Portas = 4;
  // Calling GetVenda here reads the sale row of 5 into the object, which the later Load must
  // discard.
  EXPECT_EQ(veiculo->GetVenda().IdCliente, 44);
  veiculo->GetOpcionais() = {1, 2};

  veiculo->Load(6);  // raises nothing
  // StateNew with IdPatrimonio 6 makes the following Save insert the vehicle row instead of
  // updating one.
  EXPECT_EQ(veiculo->State, zyl::TActiveRecord::StateNew);
  EXPECT_EQ(veiculo->IdPatrimonio, 6);
  EXPECT_EQ(veiculo->Placa, "");
  EXPECT_EQ(veiculo->Portas, 0);
  EXPECT_EQ(veiculo->Cambio, 1);
  EXPECT_TRUE(veiculo->GetOpcionais().empty());
  veiculo->Placa = "CCC3333";
  veiculo->Save();
  EXPECT_EQ(Scalar("SELECT Placa FROM TCCUVeiculo WHERE IdPatrimonio = 6").AsString(), "CCC3333");
  // The sale read for vehicle 5 is neither copied to 6 nor written again.
  EXPECT_EQ(Linhas("TCCUVEICULO_VENDA", 6), 0);
  EXPECT_EQ(Linhas("TCCUVeiculo_OPCIONAIS", 6), 0);
  // The sale object now belongs to asset 6, which has no sale row, so it is empty.
  EXPECT_EQ(veiculo->GetVenda().IdCliente, 0);

  // Loaded again, the sale of 5 comes back from its row, not as a caller left it before.
  veiculo->Load(5);
  // Changed in memory only; the two Loads that follow must throw this away.
  veiculo->GetVenda().IdCliente = 99;
  veiculo->Load(6);
  veiculo->Load(5);
  EXPECT_EQ(veiculo->GetVenda().IdCliente, 44);
  EXPECT_EQ(veiculo->Placa, "AAA1111");
}

// A list that was set replaces the stored items in its own order. A freshly loaded record whose
// list nobody set leaves the rows as they are.
TEST_F(VeiculoTest, OptionalItemsAreReplacedInListOrderOnlyByANonEmptyList) {
  InserirVeiculo(8, "DDD4444");
  auto veiculo = zyl::NewRecord<TVeiculo>();
  veiculo->Load(8);
  veiculo->GetOpcionais() = {30, 10, 20};
  veiculo->Save();
  EXPECT_EQ(Opcionais(8), (std::vector<int>{30, 10, 20}));

  auto semLista = zyl::NewRecord<TVeiculo>();
  semLista->Load(8);
  // GetOpcionais was never called on this object, so the stored 30, 10, 20 remain.
  semLista->Save();
  EXPECT_EQ(Opcionais(8), (std::vector<int>{30, 10, 20}));

  semLista->GetOpcionais() = {5, 30, 5};  // an item listed twice is stored once
  semLista->Save();
  std::vector<int> guardados = Opcionais(8);
  // Sorted before comparing: with the duplicate dropped, the test fixes only which items are
  // stored, not their order.
  std::sort(guardados.begin(), guardados.end());
  EXPECT_EQ(guardados, (std::vector<int>{5, 30}));
}

// A model or maker saved with no id takes MAX + 1 of its table: maker 4 is seeded, so 5; model 9
// is seeded, so 10. A later save of the same object updates that row.
TEST_F(VeiculoTest, ModelAndMakerTakeTheNextIdAndUpdateWhenSavedAgain) {
  Exec("INSERT INTO TGerVeiculoMontadora (IdMontadora, Descricao, IdUsuario) VALUES (4, 'FIAT', 1)");
  Exec("INSERT INTO TGerVeiculoModelo (IdModelo, IdMontadora, Descricao) VALUES (9, 4, 'UNO')");

  auto montadora = zyl::NewRecord<TVeiculoMontadora>();
  montadora->Descricao = "VOLKSWAGEN";
  montadora->Save();
  EXPECT_EQ(montadora->IdMontadora, 5);
  // 7 is the session user here, before the test switches it to 8.
  EXPECT_EQ(Scalar("SELECT IdUsuario FROM TGerVeiculoMontadora WHERE IdMontadora = 5").AsInteger(), 7);
  sessao_->Usuario = 8;
  montadora->Descricao = "VW";
  montadora->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TGerVeiculoMontadora").AsInteger(), 2);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TGerVeiculoMontadora WHERE IdMontadora = 5").AsString(), "VW");
  // The maker's user is the one who created it.
  EXPECT_EQ(Scalar("SELECT IdUsuario FROM TGerVeiculoMontadora WHERE IdMontadora = 5").AsInteger(), 7);

  auto modelo = zyl::NewRecord<TVeiculoModelo>();
  modelo->IdMontadora = 5;
  modelo->Descricao = "GOL";
  modelo->Cilidradas = "1.6";
  modelo->Potencia = "104 CV";
  modelo->Save();
  EXPECT_EQ(modelo->IdModelo, 10);
  modelo->Descricao = "GOL G5";
  modelo->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TGerVeiculoModelo").AsInteger(), 2);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TGerVeiculoModelo WHERE IdModelo = 10").AsString(), "GOL G5");
  // The model row carries 8, the session user when it was saved.
  EXPECT_EQ(Scalar("SELECT IdUsuario FROM TGerVeiculoModelo WHERE IdModelo = 10").AsInteger(), 8);

  auto lido = zyl::NewRecord<TVeiculoModelo>();
  lido->Load(10);
  EXPECT_EQ(lido->Cilidradas, "1.6");
  EXPECT_EQ(lido->Potencia, "104 CV");
  // GetMontadora follows the current IdMontadora. Switching to 4 gives the seeded maker, and 0
  // gives an empty maker without raising.
  EXPECT_EQ(lido->GetMontadora().Descricao, "VW");
  lido->IdMontadora = 4;
  EXPECT_EQ(lido->GetMontadora().Descricao, "FIAT");
  lido->IdMontadora = 0;
  EXPECT_EQ(lido->GetMontadora().Descricao, "");

  // A vehicle's model follows its IdModelo the same way.
  auto veiculo = zyl::NewRecord<TVeiculo>();
  veiculo->IdModelo = 9;
  EXPECT_EQ(veiculo->GetModelo().Descricao, "UNO");
  veiculo->IdModelo = 10;
  EXPECT_EQ(veiculo->GetModelo().Descricao, "GOL G5");
}

// Each case must throw ERecordNotFound whose text names the kind and the missing id; a lambda that
// returns normally is recorded as a failure. The vehicle case reaches the error through GetModelo
// on an unsaved record.
TEST_F(VeiculoTest, MissingModelOrMakerIsNamedInTheError) {
  struct Case {
    std::function<void()> carregar;
    const char* mensagem;
  };
  const Case cases[] = {
      {[] { zyl::NewRecord<TVeiculoModelo>()->Load(77); }, "Modelo 77 não foi encontrada !!!"},
      {[] { zyl::NewRecord<TVeiculoMontadora>()->Load(78); }, "Montadora 78 não foi encontrada !!!"},
      {[] {
         auto veiculo = zyl::NewRecord<TVeiculo>();
         veiculo->IdModelo = 79;
         veiculo->GetModelo();
       },
       "Modelo 79 não foi encontrada !!!"},
  };
  for (const Case& c : cases) {
    try {
      c.carregar();
      ADD_FAILURE() << "no failure for " << c.mensagem;
    } catch (const zyl::ERecordNotFound& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
}

}  // namespace
}  // namespace vexa
