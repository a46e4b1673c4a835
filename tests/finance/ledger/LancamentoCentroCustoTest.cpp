/*
 * Tests cost-centre and asset shares, the TCCUMovimento rows, as loaded, saved and removed per
 * origin. A list is made for one kind, cost centre or asset. Carregar reads that kind's 'R' rows
 * of company 1 for one origin, Save writes the list's shares as new rows, and the free function
 * RemoverRateio deletes one kind of one origin. The fixture seeds two cost centres and asset 5,
 * and Linha inserts a share whose values are derived from its id, so each loaded row can be told
 * apart.
 */
#include "finance/ledger/LancamentoCentroCusto.h"
#include "foundation/util/DateTime.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class LancamentoCentroCustoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TCCUMovimento", "TCCUPredefinido", "TCCUCentroCusto", "TCCUPRECOLOCACAO", "TCCUPatrimonio"});
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (1, 1, 'COZINHA')");
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (1, 2, 'SALAO')");
    Exec("INSERT INTO TCCUPatrimonio (IdPatrimonio, Descricao) VALUES (5, 'FORNO')");
  }

  // A share row of company 1, 'R', of the kind, with the origin column and id, over the centre and asset.
  static void Linha(int id, int tipoLancamento, const std::string& colunaOrigem, int idOrigem, int centro,
                    int patrimonio, const std::string& extra = "", const std::string& valoresExtra = "") {
    // Valor is the id plus 0.5 and Indice is the id times ten, so row 7 reads Valor 7.5 and Indice
    // 70. Date, base value, register and period are shared by all rows.
    Exec("INSERT INTO TCCUMovimento (Empresa, IdMovimento, Tipo, TipoLancamento, " + colunaOrigem +
         ", IdCentroCusto, IdPatrimonio, Valor, ValorBase, Origem, ClienteFornecedor, Observacao, IdRegistro, "
         "IdPeriodo, Data, Indice" +
         extra + ") VALUES (1, " + std::to_string(id) + ", 'R', " + std::to_string(tipoLancamento) + ", " +
         std::to_string(idOrigem) + ", " + std::to_string(centro) + ", " + std::to_string(patrimonio) + ", " +
         std::to_string(id) + ".5, 100, 1, 'FORNECEDOR', 'OBS', 33, 44, '2026-03-04', " + std::to_string(id * 10) +
         valoresExtra + ")");
  }
  static int Contar(const std::string& condicao) {
    return Scalar("SELECT COUNT(*) FROM TCCUMovimento WHERE " + condicao).AsInteger();
  }
};

TEST_F(LancamentoCentroCustoTest, AListLoadsOnlyItsOriginsRowsOfItsKind) {
  Linha(1, 1, "IdPagDocumento", 9, 0, 5);
  Linha(2, 1, "IdPagDocumento", 9, 0, 5);
  Linha(3, 0, "IdPagDocumento", 9, 1, 0);   // cost-centre kind
  Linha(4, 1, "IdPagDocumento", 10, 0, 5);  // another payable
  Linha(5, 1, "IdRecDocumento", 9, 0, 5);   // a receivable of the same id
  Exec("UPDATE TCCUMovimento SET Tipo = 'P' WHERE IdMovimento = 2");
  Linha(6, 1, "IdPagDocumento", 9, 0, 5);
  Exec("UPDATE TCCUMovimento SET Empresa = 2 WHERE IdMovimento = 6");  // another company's
  Linha(7, 1, "IdPagDocumento", 9, 0, 5);

  // Only rows 1 and 7 qualify: row 2 is type 'P', row 3 is the other kind, row 4 another payable,
  // row 5 a receivable, and row 6 another company's.
  auto lista = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoPatrimonio);
  lista->Carregar({kOrigemCCUContaPagar, 9});
  ASSERT_EQ(lista->Quantidade(), 2u);
  EXPECT_EQ(lista->GetLancamento(0).IdMovimento, 1);
  EXPECT_EQ(lista->GetLancamento(1).IdMovimento, 7);
  // The list-level fields are filled from the loaded rows.
  EXPECT_EQ(lista->Origem, (TOrigemRateio{kOrigemCCUContaPagar, 9}));
  EXPECT_EQ(lista->ClienteFornecedor, "FORNECEDOR");
  EXPECT_EQ(lista->Observacao, "OBS");
  EXPECT_EQ(lista->IdRegistro, 33);
  EXPECT_EQ(lista->IdPeriodo, 44);
  const TLancamentoCentroCusto& share = lista->GetLancamento(1);
  ASSERT_TRUE(share.Patrimonio());
  EXPECT_EQ(share.Patrimonio()->Descricao, "FORNO");
  EXPECT_EQ(share.IdPatrimonio, 5);
  EXPECT_EQ(share.Tipo, kTipoRateioR);
  EXPECT_EQ(share.TipoLancamento, kLancamentoPatrimonio);
  EXPECT_EQ(share.Valor, zyl::Currency::FromDouble(7.5));
  EXPECT_EQ(share.Data, zyl::EncodeDate(2026, 3, 4));
  EXPECT_EQ(share.Indice, 70);

  // Loading again replaces the list.
  lista->Carregar({kOrigemCCUContaPagar, 10});
  EXPECT_EQ(lista->Quantidade(), 1u);
}

TEST_F(LancamentoCentroCustoTest, ARowWhoseCentreOrAssetIsGoneIsLeftOut) {
  Linha(1, 0, "IdRecDocumento", 15, 1, 0);
  // Centre 99 and asset 98 do not exist, so rows 2 and 4 are left out without failing the load.
  Linha(2, 0, "IdRecDocumento", 15, 99, 0);
  Linha(3, 0, "IdRecDocumento", 15, 2, 0);
  Linha(4, 1, "IdRecDocumento", 15, 0, 98);
  Linha(5, 1, "IdRecDocumento", 15, 0, 5);

  auto centros = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoCentroCusto);
  centros->Carregar({kOrigemCCUContaReceber, 15});
  ASSERT_EQ(centros->Quantidade(), 2u);
  EXPECT_EQ(centros->GetLancamento(0).CentroCusto()->Descricao, "COZINHA");
  EXPECT_EQ(centros->GetLancamento(1).CentroCusto()->Descricao, "SALAO");

  auto patrimonios = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoPatrimonio);
  patrimonios->Carregar({kOrigemCCUContaReceber, 15});
  ASSERT_EQ(patrimonios->Quantidade(), 1u);
  EXPECT_EQ(patrimonios->GetLancamento(0).IdMovimento, 5);
}

TEST_F(LancamentoCentroCustoTest, SavingWritesNewRowsWithTheListsValues) {
  Exec("INSERT INTO TCCUMovimento (Empresa, IdMovimento) VALUES (2, 40)");  // another company's numbering
  auto lista = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoCentroCusto);
  lista->Origem = {kOrigemCCULancamentoConta, 15};
  lista->Data = zyl::EncodeDate(2026, 5, 6);
  lista->ValorBase = zyl::Currency::FromDouble(100);
  lista->ClienteFornecedor = "MERCADO";
  lista->IdRegistro = 21;
  lista->IdPeriodo = 3;
  // 254 letters, then a two-byte character as the 255th and more after it.
  lista->Observacao = std::string(254, 'a') + "ção e mais";
  lista->Adicionar(
      TLancamentoCentroCusto::CreateCentroCusto(TCentroCusto::LocalizarPorId(1), zyl::Currency::FromDouble(60.1234)));
  lista->Adicionar(
      TLancamentoCentroCusto::CreateCentroCusto(TCentroCusto::LocalizarPorId(2), zyl::Currency::FromDouble(39.8766)));
  lista->GetLancamento(1).Tipo = kTipoRateioL;  // a list writes every share as 'R'
  lista->Save();

  // Company 1's ids start at 1 despite company 2's row 40. Both shares are written as 'R' with
  // kind 0, user 7, and the list's date, base value, party, register and period. The origin id is
  // written in IdCtaLancamento, with Origem 4.
  EXPECT_EQ(Scalar("SELECT LIST(IdMovimento || ':' || IdCentroCusto || ':' || Valor || ':' || Tipo || ':' || "
                   "TipoLancamento || ':' || IdUsuario || ':' || Data || ':' || ValorBase || ':' || ClienteFornecedor "
                   "|| ':' || IdRegistro || ':' || IdPeriodo || ':' || Origem || ':' || IdCtaLancamento, ' ') FROM "
                   "(SELECT * FROM TCCUMovimento WHERE Empresa = 1 ORDER BY IdMovimento)")
                .AsString(),
            "1:1:60.1234:R:0:7:2026-05-06:100.0000:MERCADO:21:3:4:15 "
            "2:2:39.8766:R:0:7:2026-05-06:100.0000:MERCADO:21:3:4:15");
  // Observacao is cut to 255 characters, not bytes, so the 254 letters and the whole two-byte
  // character survive.
  EXPECT_EQ(Scalar("SELECT FIRST 1 Observacao FROM TCCUMovimento WHERE Empresa = 1").AsString(),
            std::string(254, 'a') + "ç");

  // Saving again writes the shares again: the owner removes the old ones first.
  auto copia = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoPatrimonio);
  // The copy was made for the asset kind, yet after Assign it saves kind-0 rows, so Assign takes
  // the list's kind as well.
  copia->Assign(*lista);
  // Without this removal, the save would add two more rows beside the first ones.
  RemoverRateio(kLancamentoCentroCusto, lista->Origem);
  copia->Save();
  EXPECT_EQ(Contar("Empresa = 1 AND IdCtaLancamento = 15 AND TipoLancamento = 0"), 2);
  // What was written reads back as the list's shares.
  auto lida = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoCentroCusto);
  lida->Carregar({kOrigemCCULancamentoConta, 15});
  ASSERT_EQ(lida->Quantidade(), 2u);
  EXPECT_EQ(lida->GetLancamento(1).Valor, zyl::Currency::FromDouble(39.8766));
  // Copied shares keep their resolved centres.
  EXPECT_EQ(copia->GetLancamento(0).CentroCusto()->Descricao, "COZINHA");
}

TEST_F(LancamentoCentroCustoTest, ARegisterEntrysSharesNameItOnce) {
  auto lista = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoPatrimonio);
  lista->Origem = {kOrigemCCURegistro, 8};
  lista->IdRegistro = 8;
  lista->Adicionar(
      TLancamentoCentroCusto::CreatePatrimonio(TPatrimonio::BuscarPorId(5), zyl::Currency::FromDouble(10)));
  lista->Save();
  // A register origin puts its id in IdRegistro, with Origem 3.
  EXPECT_EQ(Contar("IdRegistro = 8 AND Origem = 3 AND IdPatrimonio = 5 AND TipoLancamento = 1"), 1);
}

TEST_F(LancamentoCentroCustoTest, RemoverRateioDeletesTheKindOfOneSavedOrigin) {
  Linha(1, 0, "IdRecDocumento", 15, 1, 0);
  Linha(2, 1, "IdRecDocumento", 15, 0, 5);
  Linha(3, 1, "IdRecDocumento", 16, 0, 5);
  Linha(4, 1, "IdPagDocumento", 15, 0, 5);
  Linha(5, 1, "IdRecDocumento", 0, 0, 5);  // shows that id 0 deletes nothing
  Linha(6, 1, "IdRecDocumento", 15, 0, 5);
  Exec("UPDATE TCCUMovimento SET Empresa = 2 WHERE IdMovimento = 6");

  // Only row 2 goes: it is asset kind, receivable 15, company 1. Row 1 is the other kind, row 3
  // another receivable, row 4 a payable, row 5 has id 0, and row 6 is company 2's.
  RemoverRateio(kLancamentoPatrimonio, {kOrigemCCUContaReceber, 15});
  RemoverRateio(kLancamentoPatrimonio, {kOrigemCCUContaReceber, 0});
  RemoverRateio(kLancamentoPatrimonio, {7, 15});  // no such kind
  EXPECT_EQ(Scalar("SELECT LIST(Empresa || '-' || IdMovimento) FROM (SELECT * FROM TCCUMovimento ORDER BY "
                   "Empresa, IdMovimento)")
                .AsString(),
            "1-1,1-3,1-4,1-5,2-6");
}

TEST_F(LancamentoCentroCustoTest, AShareNeedsItsCentreOrAsset) {
  try {
    // Each factory throws ZylException on a null centre or asset instead of building a share.
    TLancamentoCentroCusto::CreateCentroCusto(nullptr, zyl::Currency());
    FAIL() << "no error";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Centro de Custo não definido!");
  }
  try {
    TLancamentoCentroCusto::CreatePatrimonio(nullptr, zyl::Currency());
    FAIL() << "no error";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Patrimônio não definido!");
  }
}

}  // namespace
}  // namespace vexa
