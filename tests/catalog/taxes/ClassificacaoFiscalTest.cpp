/*
 * Checks `TClassificacaoFiscal`, the ICMS configuration of a nature of operation. `Carregar`
 * builds a grid of every key combination and fills in the configured rows. `Localizar` finds an
 * entry by `TChaveTributacao`, and `Salvar` writes back only configured entries.
 * `FormatarChaveTributacao` renders a key as text. The fixture's `Linha` inserts raw rows, and
 * `CST` reduces a lookup to "CST/CFOP" or "nenhuma" when no grid entry matches.
 */
#include "catalog/taxes/ClassificacaoFiscal.h"

#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;
using nfe::TDestinoOperacao;
using nfe::TModeloDF;
using nfe::TRegTrib;

constexpr auto kNFe = TModeloDF::moNFe;
constexpr auto kNFCe = TModeloDF::moNFCe;
constexpr auto kNormal = TRegTrib::RTRegimeNormal;
constexpr auto kSimples = TRegTrib::RTSimplesNacional;
constexpr auto kInterna = TDestinoOperacao::doInterna;
constexpr auto kInterestadual = TDestinoOperacao::doInterestadual;
constexpr auto kExterior = TDestinoOperacao::doExterior;

constexpr auto kPessoaJuridica = TTipoPessoa::tpJuridica;
constexpr auto kPessoaFisica = TTipoPessoa::tpFisica;
constexpr auto kPessoaEstrangeira = TTipoPessoa::tpEstrangeiro;

// Keys default to an internal NF-e with ICMS kind 0, purpose 1 and no reseller, so each case
// states only what it varies.
TChaveTributacao Chave(TTipoPessoa pessoa, TRegTrib regime, TDestinoOperacao destino = kInterna, uint8_t tipoIcms = 0,
                       int finalidade = 1, bool revendedor = false, TModeloDF modelo = kNFe) {
  return {modelo, pessoa, regime, destino, tipoIcms, static_cast<TFinalidadeGrupo>(finalidade), revendedor};
}

TEST(ClassificacaoChaveTest, FormatarChaveTributacao) {
  EXPECT_EQ(FormatarChaveTributacao(Chave(kPessoaJuridica, kSimples, kInterestadual, 2, 1, true, kNFCe)),
            "Reg: RTSimplesNacional Class: Revenda ICMS: Substituição Pessoa: J DFe: moNFCe Dest: doInterestadual "
            "Revenda: S");
  // Purpose 11 prints as communication service. A foreigner prints as "F", like an individual.
  EXPECT_EQ(FormatarChaveTributacao(Chave(kPessoaEstrangeira, kNormal, kExterior, 0, 11)),
            "Reg: RTRegimeNormal Class: Serviço de Comunicação ICMS: Tributado Pessoa: F DFe: moNFe Dest: doExterior "
            "Revenda: N");
}

class ClassificacaoFiscalTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TEstNaturezaTributacao", "TEstNaturezaTipoOperacao", "TEstNatureza"});
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao) VALUES (1, 'VENDA')");
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao) VALUES (2, 'OUTRA')");
  }

  // A configured row of nature 1 in company 1 unless told.
  static void Linha(const std::string& regime, const std::string& modelo, const std::string& pessoa,
                    const std::string& destino, int finalidade, const std::string& revendedor, int tipoIcms,
                    const std::string& cst, const std::string& cfop, int empresa = 1, int natureza = 1) {
    // The values are joined into the SQL text unquoted or quoted as given, so a test can store an
    // out-of-range regime such as "7".
    Exec(
        "INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, TipoPessoa, "
        "LocalDestinatario, IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, CFOP) VALUES (" +
        std::to_string(empresa) + ", " + std::to_string(natureza) + ", '" + regime + "', '" + modelo + "', '" + pessoa +
        "', '" + destino + "', " + std::to_string(finalidade) + ", '" + revendedor + "', " + std::to_string(tipoIcms) +
        ", '" + cst + "', '" + cfop + "')");
  }
  static int Linhas(const std::string& condicao = "1 = 1") {
    return Scalar("SELECT COUNT(*) FROM TEstNaturezaTributacao WHERE " + condicao).AsInteger();
  }
  // "nenhuma" means the key is outside the grid, while "/" means a grid entry with no CST or CFOP
  // set.
  static std::string CST(const TClassificacaoFiscal& classificacao, const TChaveTributacao& chave) {
    const TNaturezaTributacao* entrada = classificacao.Localizar(chave);
    return entrada ? entrada->Icms.CST + "/" + entrada->CFOP : "nenhuma";
  }
};

TEST_F(ClassificacaoFiscalTest, TheGridHoldsEveryCombinationInItsOrder) {
  TClassificacaoFiscal classificacao;
  classificacao.Carregar(1);
  // 5280 = 2 models × 11 purposes × 240. Each block of 240 holds 30 individuals (15 ICMS kinds × 2
  // destinations), 120 companies (15 × 2 regimes × 2 reseller flags × 2 destinations) and 90
  // foreigners (15 × 2 reseller flags × 3 destinations).
  ASSERT_EQ(classificacao.Classificacoes.Count(), 5280);

  struct Case {
    int indice;
    TModeloDF modelo;
    int finalidade;
    TTipoPessoa pessoa;
    uint8_t tipoIcms;
    TRegTrib regime;
    bool revendedor;
    TDestinoOperacao destino;
  };
  const TTipoPessoa F = kPessoaFisica, J = kPessoaJuridica, E = kPessoaEstrangeira;
  // Within a person type the ICMS kind changes slowest, then regime, then reseller, then
  // destination. So index 37 is a company, simplified regime, reseller, interstate, and index 38
  // moves to ICMS kind 1.
  const Case cases[] = {
      {0, kNFe, 1, F, 0, kNormal, false, kInterna},
      {1, kNFe, 1, F, 0, kNormal, false, kInterestadual},
      {2, kNFe, 1, F, 1, kNormal, false, kInterna},
      {29, kNFe, 1, F, 14, kNormal, false, kInterestadual},
      {30, kNFe, 1, J, 0, kNormal, false, kInterna},
      {32, kNFe, 1, J, 0, kNormal, true, kInterna},
      {34, kNFe, 1, J, 0, kSimples, false, kInterna},
      {37, kNFe, 1, J, 0, kSimples, true, kInterestadual},
      {38, kNFe, 1, J, 1, kNormal, false, kInterna},
      {149, kNFe, 1, J, 14, kSimples, true, kInterestadual},
      {150, kNFe, 1, E, 0, kNormal, false, kInterna},
      {152, kNFe, 1, E, 0, kNormal, false, kExterior},
      {153, kNFe, 1, E, 0, kNormal, true, kInterna},
      {156, kNFe, 1, E, 1, kNormal, false, kInterna},  // the simplified regime's foreigners are dropped
      {239, kNFe, 1, E, 14, kNormal, true, kExterior},
      {240, kNFe, 2, F, 0, kNormal, false, kInterna},
      {2640, kNFCe, 1, F, 0, kNormal, false, kInterna},
      {5279, kNFCe, 11, E, 14, kNormal, true, kExterior},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indice);
    const TNaturezaTributacao& e = classificacao.Classificacoes.GetItem(c.indice);
    EXPECT_EQ(e.ModeloDF, c.modelo);
    EXPECT_EQ(e.IdGrupoTipo, static_cast<TFinalidadeGrupo>(c.finalidade));
    EXPECT_EQ(e.TipoPessoa, c.pessoa);
    EXPECT_EQ(e.Icms.Tipo, c.tipoIcms);
    EXPECT_EQ(e.RegimeTributario, c.regime);
    EXPECT_EQ(e.Revendedor, c.revendedor);
    EXPECT_EQ(e.LocalDestinatario, c.destino);
    EXPECT_EQ(e.Icms.CST, "");
    EXPECT_EQ(e.CFOP, "");
  }
}

TEST_F(ClassificacaoFiscalTest, LookupsTellRegimesApartForCompaniesOnly) {
  // Only company rows are found by regime. The individual's row, stored under regime "1", answers
  // both regimes. The rows of company 2 and of purpose 9 are not reached by these keys.
  Linha("0", "55", "J", "D", 1, "N", 0, "00", "5102");
  Linha("1", "55", "J", "D", 1, "N", 0, "102", "5102");
  Linha("1", "55", "F", "D", 1, "N", 0, "102", "5101");  // an individual stored under the simplified regime
  Linha("0", "65", "E", "E", 1, "S", 3, "10", "7102");
  Linha("0", "55", "J", "F", 1, "N", 0, "90", "6102", 2);  // another company's
  Linha("0", "55", "J", "F", 9, "N", 0, "00", "5102");     // goods of third parties
  TClassificacaoFiscal classificacao;
  classificacao.Carregar(1);

  struct Case {
    const char* nome;
    TChaveTributacao chave;
    const char* esperado;
  };
  // Purposes 9, 10 and 0, reseller individuals, companies abroad and ICMS kind 15 are not in the
  // grid, so they find nothing.
  const Case cases[] = {
      {"company, normal regime", Chave(kPessoaJuridica, kNormal), "00/5102"},
      {"company, simplified regime", Chave(kPessoaJuridica, kSimples), "102/5102"},
      {"individual, either regime", Chave(kPessoaFisica, kNormal), "102/5101"},
      {"individual, the other regime", Chave(kPessoaFisica, kSimples), "102/5101"},
      {"foreigner", Chave(kPessoaEstrangeira, kSimples, kExterior, 3, 1, true, kNFCe), "10/7102"},
      {"unconfigured entry", Chave(kPessoaJuridica, kNormal, kInterestadual), "/"},
      {"purpose 9", Chave(kPessoaJuridica, kNormal, kInterestadual, 0, 9), "nenhuma"},
      {"purpose 10", Chave(kPessoaJuridica, kNormal, kInterna, 0, 10), "nenhuma"},
      {"purpose 0", Chave(kPessoaJuridica, kNormal, kInterna, 0, 0), "nenhuma"},
      {"individual reseller", Chave(kPessoaFisica, kNormal, kInterna, 0, 1, true), "nenhuma"},
      {"company abroad", Chave(kPessoaJuridica, kNormal, kExterior), "nenhuma"},
      {"ICMS kind outside the table", Chave(kPessoaJuridica, kNormal, kInterna, 15), "nenhuma"},
  };
  for (const Case& c : cases) EXPECT_EQ(CST(classificacao, c.chave), c.esperado) << c.nome;
}

TEST_F(ClassificacaoFiscalTest, SavingWritesConfiguredEntriesOnlyInTheGridsTerms) {
  // The six rows set up what saving must keep, rewrite or drop, as each note says. The last two
  // belong to nature 2 and company 2, so this save does not touch them.
  Linha("1", "55", "F", "D", 1, "N", 0, "102", "5101");  // written back under regime 0
  Linha("0", "55", "J", "D", 0, "N", 0, "00", "5102");   // purpose 0: outside the grid, lost
  Linha("0", "55", "F", "D", 1, "S", 0, "00", "5102");   // an individual reseller: outside, lost
  Linha("0", "55", "J", "E", 1, "N", 0, "00", "7102");   // a company abroad: outside, lost
  Linha("0", "55", "J", "D", 2, "N", 0, "00", "5102", 1, 2);
  Linha("0", "55", "J", "D", 2, "N", 0, "00", "5102", 2, 1);

  TClassificacaoFiscal classificacao;
  classificacao.Carregar(1);
  TNaturezaTributacao* soCFOP = classificacao.Classificacoes.Localizar(Chave(kPessoaJuridica, kSimples));
  // A CFOP without a CST counts as unconfigured, so this entry is not written.
  soCFOP->CFOP = "5102";  // no CST: not saved
  TNaturezaTributacao* completa = classificacao.Classificacoes.Localizar(Chave(kPessoaJuridica, kNormal));
  completa->Icms.CST = "00";
  completa->CFOP = "5405";
  classificacao.Salvar();

  // Nature 1 of company 1 ends with only two rows, the rewritten individual and the completed
  // company entry; the rows outside the grid are gone.
  EXPECT_EQ(Linhas("Empresa = 1 AND IdNatureza = 1"), 2);
  EXPECT_EQ(Linhas("Empresa = 1 AND IdNatureza = 1 AND TipoPessoa = 'F' AND RegimeTributario = '0' AND "
                   "SituacaoTributaria = '102' AND CFOP = '5101' AND ModeloDF = '55' AND LocalDestinatario = 'D' AND "
                   "Revendedor = 'N' AND IdGrupoTipo = 1 AND TipoICMS = 0"),
            1);
  EXPECT_EQ(Linhas("TipoPessoa = 'J' AND RegimeTributario = '0' AND CFOP = '5405' AND IdNatureza = 1"), 1);
  // Other natures and companies keep theirs.
  EXPECT_EQ(Linhas("IdNatureza = 2"), 1);
  EXPECT_EQ(Linhas("Empresa = 2"), 1);

  TClassificacaoFiscal lida;
  lida.Carregar(1);
  EXPECT_EQ(CST(lida, Chave(kPessoaJuridica, kNormal)), "00/5405");
  EXPECT_EQ(CST(lida, Chave(kPessoaJuridica, kSimples)), "/");
}

TEST_F(ClassificacaoFiscalTest, RowsAsRead) {
  // "51020" is read as "5102". The second row has an equal key, so the first one loaded keeps its
  // CST.
  Linha("0", "55", "J", "D", 1, "N", 0, "00", "51020");  // cut to four characters
  Linha("0", "55", "J", "D", 1, "N", 0, "20", "5405");   // equivalent to the first: the first wins
  TClassificacaoFiscal classificacao;
  classificacao.Carregar(1);
  EXPECT_EQ(CST(classificacao, Chave(kPessoaJuridica, kNormal)), "00/5102");

  Linha("7", "55", "J", "D", 1, "N", 0, "00", "5102", 1, 2);
  TClassificacaoFiscal regimeInvalido;
  try {
    // The regime text is converted on load, so an unknown value stops the load with
    // `nfe::ConversionError`.
    regimeInvalido.Carregar(2);
    FAIL() << "an unknown regime was read";
  } catch (const nfe::ConversionError& e) {
    EXPECT_STREQ(e.what(), "Valor string inválido para TRegTrib: 7");
  }
}

TEST_F(ClassificacaoFiscalTest, LoadingTheSameIdOrZeroKeepsTheGrid) {
  Linha("0", "55", "J", "D", 1, "N", 0, "00", "5102");
  TClassificacaoFiscal classificacao;
  classificacao.Carregar(1);
  classificacao.Classificacoes.Localizar(Chave(kPessoaJuridica, kNormal))->CFOP = "5405";
  // Loading the same id again, or id 0, keeps the edited grid and the current id. The in-memory
  // CFOP 5405 survives both loads.
  classificacao.Carregar(1);
  EXPECT_EQ(CST(classificacao, Chave(kPessoaJuridica, kNormal)), "00/5405");
  classificacao.Carregar(0);
  EXPECT_EQ(classificacao.IdNatureza, 1);
  EXPECT_EQ(CST(classificacao, Chave(kPessoaJuridica, kNormal)), "00/5405");

  TClassificacaoFiscal copia;
  // `Assign` copies the id and the whole grid, edits included.
  copia.Assign(classificacao);
  EXPECT_EQ(copia.IdNatureza, 1);
  EXPECT_EQ(copia.Classificacoes.Count(), 5280);
  EXPECT_EQ(CST(copia, Chave(kPessoaJuridica, kNormal)), "00/5405");

  // A list takes no entry equivalent to one it holds.
  TNaturezaTributacao repetida;
  repetida.TipoPessoa = kPessoaFisica;
  repetida.IdGrupoTipo = TFinalidadeGrupo::Revenda;
  repetida.RegimeTributario = kSimples;
  // `Add` returns -1 and leaves the count unchanged when an equivalent entry is already held.
  EXPECT_EQ(copia.Classificacoes.Add(repetida), -1);
  EXPECT_EQ(copia.Classificacoes.Count(), 5280);
  // Facts outside the grid's ranges are told apart too.
  TClassificacoesICMS lista;
  TNaturezaTributacao foraDaGrade;
  foraDaGrade.Icms.Tipo = 20;
  // An ICMS kind of 20, outside the grid's range, is still a distinct key: it is added at index 0,
  // refused the second time and found by its key.
  EXPECT_EQ(lista.Add(foraDaGrade), 0);
  EXPECT_EQ(lista.Add(repetida), 1);
  EXPECT_EQ(lista.Add(foraDaGrade), -1);
  EXPECT_EQ(lista.Localizar(foraDaGrade.Chave()), &lista.GetItem(0));
}

}  // namespace
}  // namespace vexa
