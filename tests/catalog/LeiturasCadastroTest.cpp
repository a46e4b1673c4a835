#include "catalog/LeiturasCadastro.h"
#include "catalog/products/ClasseProduto.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/NCM.h"
#include "foundation/data/Connection.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class LeiturasCadastroTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TIPI", "TEstNcm", "TEstTributacaoEstados", "TEstTributacao", "TGerEstados"});
    Exec("DELETE FROM TEstClasse WHERE IdClasse = 41");
    Exec("INSERT INTO TGerEstados (UF, Nome) VALUES ('SP', 'Sao Paulo')");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (5, 'SUBSTITUICAO', 2)");
    Exec("INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqVenda) VALUES (5, 'SP', 18)");
    Exec(
        "INSERT INTO TEstNcm (Codigo, Excecao, Descricao, IdGrupoICMS, Vigencia_Inicio) "
        "VALUES ('22021000', 0, 'AGUAS', 5, '01.01.2025')");
    Exec("INSERT INTO TIPI (NCM, CST, Aliquota) VALUES ('22021000', '50', 4)");
    Exec(
        "INSERT INTO TEstClasse (IdClasse, Descricao, IdsComplementos, ComissaoVista) VALUES (41, 'BEBIDAS', '2,9', "
        "3)");
  }
};

// What a load gives, as text, so a read from the cache can be compared with a read from the table.
struct CasoLeitura {
  const char* nome;
  std::function<std::string()> ler;
  const char* alterarNaTabela;               // a change written behind the records' back
  std::function<void()> gravarPeloRegistro;  // a change saved through a record
};

std::string LerGrupo() {
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->CarregarPorId(5);
  std::string texto = grupo->Descricao + "|" + std::to_string(grupo->Tipo) + "|" + std::to_string(grupo->State);
  for (const TAliquotasICMS& uf : *grupo->Aliquotas) texto += "|" + uf.UF + "=" + std::to_string(uf.AliqVenda);
  return texto;
}

std::string LerNCM() {
  auto ncm = zyl::NewRecord<TNCM>();
  if (!ncm->CarregaPorCodigo("22021000", 0)) return "nenhum";
  return ncm->Descricao + "|" + std::to_string(ncm->IdGrupoICMS) + "|" + std::to_string(ncm->VigenciaInicio.Value()) +
         "|" + ncm->IPI->NCM + "|" + std::to_string(ncm->IPI->Aliquota) + "|" +
         std::to_string(static_cast<int>(ncm->IPI->CST));
}

std::string LerClasse() {
  auto classe = zyl::NewRecord<TClasseProduto>();
  classe->Load(41);
  return classe->Descricao + "|" + classe->IdsComplementos + "|" + std::to_string(classe->ComissaoVista) + "|" +
         std::to_string(classe->State);
}

const CasoLeitura kCasos[] = {
    {"GrupoICMS", LerGrupo, "UPDATE TEstTributacao SET Descricao = 'OUTRA' WHERE IdTributacao = 5",
     [] {
       auto grupo = zyl::NewRecord<TGrupoICMS>();
       grupo->CarregarPorId(5);
       grupo->Descricao = "GRAVADA";
       grupo->Save();
     }},
    {"NCM", LerNCM, "UPDATE TEstNcm SET Descricao = 'OUTRA' WHERE Codigo = '22021000'",
     [] {
       auto ncm = zyl::NewRecord<TNCM>();
       ncm->CarregaPorCodigo("22021000", 0);
       ncm->Descricao = "GRAVADA";
       ncm->Save();
     }},
    {"Classe", LerClasse, "UPDATE TEstClasse SET Descricao = 'OUTRA' WHERE IdClasse = 41",
     [] {
       auto classe = zyl::NewRecord<TClasseProduto>();
       classe->Load(41);
       classe->Descricao = "GRAVADA";
       classe->Save();
     }},
};

class LeiturasCadastroCasoTest : public LeiturasCadastroTest, public testing::WithParamInterface<CasoLeitura> {};

TEST_P(LeiturasCadastroCasoTest, WithinAScopeARowIsReadOnceAndGivesWhatTheTableGives) {
  const std::string daTabela = GetParam().ler();
  TLeiturasCadastro::TEscopo escopo;
  EXPECT_EQ(GetParam().ler(), daTabela);
  const uint64_t antes = Main().StatementCount();
  EXPECT_EQ(GetParam().ler(), daTabela);
  EXPECT_EQ(Main().StatementCount(), antes);
  TLeiturasCadastro::TEscopo dentro;  // a nested scope shares the outer one
  EXPECT_EQ(GetParam().ler(), daTabela);
  EXPECT_EQ(Main().StatementCount(), antes);
}

TEST_P(LeiturasCadastroCasoTest, OutsideAScopeEveryLoadReads) {
  {
    TLeiturasCadastro::TEscopo escopo;
    GetParam().ler();
  }
  Exec(GetParam().alterarNaTabela);
  EXPECT_NE(GetParam().ler().find("OUTRA"), std::string::npos);
}

TEST_P(LeiturasCadastroCasoTest, ASaveWithinTheScopeIsSeenByTheNextLoad) {
  TLeiturasCadastro::TEscopo escopo;
  GetParam().ler();
  GetParam().gravarPeloRegistro();
  EXPECT_NE(GetParam().ler().find("GRAVADA"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Registros, LeiturasCadastroCasoTest, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<CasoLeitura>& info) { return std::string(info.param.nome); });

TEST_F(LeiturasCadastroTest, AnNCMNotFoundStaysNotFoundWithinTheScope) {
  Exec("DELETE FROM TIPI");
  Exec("DELETE FROM TEstNcm");
  TLeiturasCadastro::TEscopo escopo;
  EXPECT_EQ(LerNCM(), "nenhum");
  const uint64_t antes = Main().StatementCount();
  EXPECT_EQ(LerNCM(), "nenhum");
  EXPECT_EQ(Main().StatementCount(), antes);
}

TEST_F(LeiturasCadastroTest, NCMsAndClassesReadAheadTogetherAreLoadedAsTheirOwnReadsWouldBe) {
  const std::string ncm = LerNCM(), classe = LerClasse();
  const uint64_t foraDoEscopo = Main().StatementCount();
  TNCM::Antecipar({"22021000"});
  TClasseProduto::Antecipar({41});
  EXPECT_EQ(Main().StatementCount(), foraDoEscopo) << "outside a scope there is nothing to keep them in";

  TLeiturasCadastro::TEscopo escopo;
  TNCM::Antecipar({"22021000", "", "99999999", "22021000"});
  TClasseProduto::Antecipar({41, 0, 999, 41});
  const uint64_t antes = Main().StatementCount();
  EXPECT_EQ(LerNCM(), ncm);
  EXPECT_EQ(LerClasse(), classe);
  EXPECT_FALSE(zyl::NewRecord<TNCM>()->CarregaPorCodigo("99999999", 0));
  EXPECT_EQ(Main().StatementCount(), antes);
  // A class without a row is left to its own load, which says so.
  EXPECT_THROW(zyl::NewRecord<TClasseProduto>()->Load(999), zyl::ERecordNotFound);
}

}  // namespace
}  // namespace vexa
