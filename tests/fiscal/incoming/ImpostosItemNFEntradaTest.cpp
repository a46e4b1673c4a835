/*
 * Tests how an incoming-invoice item picks its ICMS group and CEST and computes ICMS substitution,
 * the own-ICMS rate, DIFAL and FCP-ST. An invoice subclass lets each test set the supplier, the
 * company's profile and both states. The suite inserts groups, state rates and CEST rows once, and
 * SetUp opens a tax module that TearDown finalises. ItemST builds each item as 10 units for 100
 * with the XML's NCM and CEST and places it in the group the NCM gives, with supplier in SP and
 * company in MT. Tests then change fields or parameters and call the step they check, so the
 * figures below trace back to that 100.
 */
#include "catalog/parties/Contribuinte.h"
#include "catalog/taxes/ModuloTributario.h"
#include "finance/payables/Fornecedor.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "foundation/data/ModuloSistema.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using zyl::TParametroEnum;

// An invoice whose supplier, company profile, states and inclusions the test sets.
class TNotaImpostos : public TNotaFalsa {
public:
  // Supplier handed to the item by GetFornecedor; SetUp makes it a distributor.
  std::unique_ptr<TFornecedor> Fornecedor = zyl::NewRecord<TFornecedor>();
  // Company profile returned by Contribuinte: the segments served and the credit settings.
  TContribuinte Empresa;
  // SP against MT makes every item interstate unless a test sets the supplier's state to MT.
  std::string UFDoFornecedor = "SP";
  std::string UFDaEmpresa = "MT";
  bool SeguroIncluso = false;

  TFornecedor& GetFornecedor() override { return *Fornecedor; }
  TContribuinte& Contribuinte() override { return Empresa; }
  std::string UFEmpresa() override { return UFDaEmpresa; }
  std::string UFFornecedor() override { return UFDoFornecedor; }
  // Interstate exactly when the two states differ.
  bool OperacaoInterestadual() override { return UFDoFornecedor != UFDaEmpresa; }
  bool GetSeguroIncluso() const override { return SeguroIncluso; }
};

class ImpostosItemNFEntradaTest : public NotaEntradaTeste {
public:
  // Runs once for the suite, adding the rows that the group, rate and CEST lookups read.
  static void SetUpTestSuite() {
    NotaEntradaTeste::SetUpTestSuite();
    // Group 620: taxed; 630: exempt; 640: another kind. 610 (substitution) has MT's ST rate.
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (620, 'TRIBUTADO', 0)");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (630, 'ISENTO', 1)");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (640, 'OUTRAS', 4)");
    // State row of group 610 for MT: sale and ST rates of 17, no reductions.
    Exec(
        "INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqCompraRed, AliqVenda, "
        "AliqReducao, IcmsST_Reducao, IcmsST_Aliquota) VALUES (610, 'MT', 0, 0, 17, 0, 0, 17)");
    // Rates by origin: SP to MT is 7, the purchase rate of an ItemST item.
    Exec("INSERT INTO TGerIcms (Origem, DESTINO_SP, DESTINO_MT) VALUES ('SP', 18, 7)");
    // MT to MT is 17, the internal rate at the destination.
    Exec("INSERT INTO TGerIcms (Origem, DESTINO_SP, DESTINO_MT) VALUES ('MT', 12, 17)");
    // CEST 0300700 gets MVA 40 and a second MVA of 50, the one a Convênio 52 group takes.
    Exec("UPDATE TEstCEST SET AliqMVA = 40, AliqMVA1 = 50 WHERE CEST = '0300700'");
    // Two CESTs for the same biscuit NCM, so a search for it finds several candidates.
    Exec("INSERT INTO TEstCEST (CEST, NCM, Descricao, AliqMVA) VALUES ('1700100', '19053100', 'BISCOITO', 30)");
    Exec("INSERT INTO TEstCEST (CEST, NCM, Descricao, AliqMVA) VALUES ('1700200', '19053100', 'WAFER', 30)");
  }

protected:
  void SetUp() override {
    NotaEntradaTeste::SetUp();
    // Opened per test and finalised in TearDown before the base fixture tears down.
    modulo_ = zyl::CriarModulo<TModuloTributario>();
    notaImpostos_.Fornecedor->Atividade = 2;  // distributor
  }
  void TearDown() override {
    modulo_->Finalizar();
    modulo_.reset();
    NotaEntradaTeste::TearDown();
  }

  // An unlinked item of the XML's NCM and CEST in the substitution group, net 100.
  std::unique_ptr<TItemNFEntrada> ItemST(const std::string& ncm = "22021000", const std::string& cestXML = "0300700") {
    auto item = zyl::NewRecord<TItemNFEntrada>();
    item->SetNota(&notaImpostos_);
    item->SetQuantidade(10);
    item->SetTotalBruto(100);
    item->ProdutoXML.NCM = ncm;
    item->ProdutoXML.CEST = cestXML;
    // Takes the NCM from the XML, so NCMOrigem becomes XML.
    item->AtualizarNCM();
    // Group 0 lets the item choose its own group; for NCM 22021000 that is 610.
    item->DefinirGrupoICMS(0);
    return item;
  }

  // Invoice that every ItemST item points to; tests change it before building items.
  TNotaImpostos notaImpostos_;
  std::unique_ptr<TModuloTributario> modulo_;
};

TEST_F(ImpostosItemNFEntradaTest, TheGroupComesFromTheNCMAndTheSegment28GroupWinsWhenTheCompanyServesIt) {
  auto item = ItemST();
  EXPECT_EQ(item->NCMCodigo, "22021000");
  EXPECT_EQ(item->NCMOrigem, TOrigemNCMItem::XML);
  // Group from the NCM, marked with origin 2; it is of type 2 and counts as substitution.
  EXPECT_EQ(item->IdGrupoIcms, 610);
  EXPECT_EQ(item->GrupoICMS.Tipo, 2);
  EXPECT_EQ(item->GrupoIcmsOrigem, 2);
  EXPECT_TRUE(item->EhSubstituicao());

  // A group on the supplier link wins over the NCM's, marked with origin 4.
  item->VinculoFornecedor.IdGrupoIcms = 620;
  item->DefinirGrupoICMS(0);
  EXPECT_EQ(item->IdGrupoIcms, 620);
  EXPECT_EQ(item->GrupoIcmsOrigem, 4);

  // Group 640 for the porta-porta rule, which a CEST of segment 28 can take.
  Parametro(TParametroEnum::EstGrupoICMSPortaPorta, 640);
  item->CEST.Codigo = "2800100";
  notaImpostos_.Empresa.SegmentosMercadoria = {"03"};
  item->DefinirGrupoICMS(0);
  EXPECT_EQ(item->IdGrupoIcms, 620);  // segment 28 not served
  notaImpostos_.Empresa.SegmentosMercadoria = {"03", "28"};
  item->DefinirGrupoICMS(0);
  // Once the company serves 28, the porta-porta group wins, marked with origin 3.
  EXPECT_EQ(item->IdGrupoIcms, 640);
  EXPECT_EQ(item->GrupoIcmsOrigem, 3);
}

TEST_F(ImpostosItemNFEntradaTest, ImportedGoodsBuyAtTheImportRate) {
  auto item = ItemST();
  // National goods from SP to MT buy at 7; the internal rate at the destination is 17.
  EXPECT_DOUBLE_EQ(item->AliquotasICMS().AliqCompra, 7);
  EXPECT_DOUBLE_EQ(item->AliquotasICMS().AliqInternaDestino, 17);
  // These origins switch the purchase rate to 4; origin 5 below keeps the table's 7.
  for (int origem : {1, 2, 3, 6, 7}) {
    item->OrigMercadoria = origem;
    EXPECT_DOUBLE_EQ(item->AliquotasICMS().AliqCompra, 4) << origem;
  }
  item->OrigMercadoria = 5;
  EXPECT_DOUBLE_EQ(item->AliquotasICMS().AliqCompra, 7);
}

// A named case: the defaults, changed by `ajustar`.
template <typename T, typename F>
T Caso(const std::string& nome, F ajustar) {
  T caso;
  caso.nome = nome;
  ajustar(caso);
  return caso;
}

// ---- CEST synchronisation ----------------------------------------------------------------------------

struct TCasoCEST {
  std::string nome;
  // Tried first; the second mode runs only when this one fails.
  std::string modo1;
  std::string modo2;
  // Search the CEST table by NCM when no mode gives a CEST.
  bool localizar = false;
  // Take the single candidate a search finds.
  bool primeiroUnico = false;
  // Take the first of several candidates.
  bool primeiroLista = false;
  std::string ncm = "22021000";
  std::string cestXML = "0300700";
  // CEST on the supplier link, read by the HISTORICO mode.
  std::string cestHistorico;
  // CEST typed by the user; when set it is validated whatever the modes.
  std::string cestUsuario;
  std::vector<std::string> segmentos;
  std::string ufFornecedor = "SP";
  int atividade = 2;
  int32_t grupo = 0;  // 0: the NCM's
  // Expected CEST, status, origin and message; empty or 0 means nothing was set.
  std::string cest;
  uint8_t status = 0;
  uint8_t origem = 0;
  std::string mensagem;
};

class SincronizarCESTTest : public ImpostosItemNFEntradaTest, public ::testing::WithParamInterface<TCasoCEST> {};

TEST_P(SincronizarCESTTest, ModesKindsAndMessages) {
  const TCasoCEST& caso = GetParam();
  Parametro(TParametroEnum::CEST_ModoDeSincronismo1, caso.modo1);
  Parametro(TParametroEnum::CEST_ModoDeSincronismo2, caso.modo2);
  Parametro(TParametroEnum::EstLocalizarCEST, caso.localizar);
  Parametro(TParametroEnum::EstSelecionarPrimeiroCEST, caso.primeiroUnico);
  Parametro(TParametroEnum::EstSelecionarPrimeiroCESTnaLista, caso.primeiroLista);
  notaImpostos_.UFDoFornecedor = caso.ufFornecedor;
  notaImpostos_.Fornecedor->Atividade = caso.atividade;
  notaImpostos_.Empresa.SegmentosMercadoria = caso.segmentos;
  // Built after the invoice's state, activity and segments are set, because ItemST already picks
  // the group.
  auto item = ItemST(caso.ncm, caso.cestXML);
  item->VinculoFornecedor.CodCEST = caso.cestHistorico;
  if (!caso.cestUsuario.empty()) {
    item->CEST.Codigo = caso.cestUsuario;
    // Marks the CEST as typed, so the sync validates it instead of choosing one.
    item->CEST.Origem = kOrigemCESTUsuario;
  }
  // Only a nonzero group replaces the one ItemST chose from the NCM.
  if (caso.grupo != 0) item->DefinirGrupoICMS(caso.grupo);

  item->SincronizarCEST();
  EXPECT_EQ(item->CEST.Codigo, caso.cest);
  EXPECT_EQ(item->CEST.Status, caso.status);
  EXPECT_EQ(item->CEST.Origem, caso.origem);
  EXPECT_EQ(item->CEST.Mensagem, caso.mensagem);
}

const char* const kBiscoito = "19053100";

INSTANTIATE_TEST_SUITE_P(
    Casos, SincronizarCESTTest,
    ::testing::Values(
        Caso<TCasoCEST>("XmlFound",
                        [](TCasoCEST& c) {
                          // XML mode takes the XML's CEST when it fits the NCM, with origin 2; the
                          // message writes both codes with dots.
                          c.modo1 = "XML";
                          c.cest = "0300700";
                          c.status = 1;
                          c.origem = 2;
                          c.mensagem = "CEST '03.007.00' do xml foi sincronizado com sucesso para o NCM '2202.10.00' ";
                        }),
        Caso<TCasoCEST>("NenhumSucceedsSoTheSecondModeIsNotTried",
                        [](TCasoCEST& c) {
                          // NENHUM counts as a success that sets nothing, so XML is never tried
                          // and every field stays empty.
                          c.modo1 = "NENHUM";
                          c.modo2 = "XML";
                        }),
        Caso<TCasoCEST>("AnotherTextFailsAndTheSecondModeRuns",
                        [](TCasoCEST& c) {
                          // An unknown mode fails, so the second mode supplies the CEST.
                          c.modo1 = "OUTRO";
                          c.modo2 = "XML";
                          c.cest = "0300700";
                          c.status = 1;
                          c.origem = 2;
                          c.mensagem = "CEST '03.007.00' do xml foi sincronizado com sucesso para o NCM '2202.10.00' ";
                        }),
        Caso<TCasoCEST>("XmlWithoutCestFailsSilently",
                        [](TCasoCEST& c) {
                          // With no CEST in the XML the mode fails and leaves no message.
                          c.modo1 = "XML";
                          c.cestXML = "";
                        }),
        Caso<TCasoCEST>("HistoryIncompatibleWithTheNCM",
                        [](TCasoCEST& c) {
                          c.modo1 = "HISTORICO";
                          // 17.001.00 belongs to the biscuit NCM, not to 22021000, so it is
                          // refused and nothing is set.
                          c.cestHistorico = "1700100";
                          c.status = 9;
                          c.mensagem =
                              "CEST '17.001.00' do histórico de entrada anterior não é compatível com o NCM "
                              "'2202.10.00' ";
                        }),
        Caso<TCasoCEST>("HistoryFound",
                        [](TCasoCEST& c) {
                          // The history's CEST fits and is taken with origin 3.
                          c.modo1 = "HISTORICO";
                          c.cestXML = "";
                          c.cestHistorico = "0300700";
                          c.cest = "0300700";
                          c.status = 3;
                          c.origem = 3;
                          c.mensagem =
                              "CEST '03.007.00' do histórico de entrada anterior foi sincronizado com sucesso para "
                              "o NCM '2202.10.00' ";
                        }),
        Caso<TCasoCEST>("UserTypedIsValidatedWhateverTheModes",
                        [](TCasoCEST& c) {
                          c.modo1 = "XML";
                          c.cestXML = "";
                          // The user's CEST is checked against the NCM and kept with origin 4.
                          c.cestUsuario = "0300700";
                          c.cest = "0300700";
                          c.status = 4;
                          c.origem = 4;
                          c.mensagem =
                              "CEST '03.007.00' digitado pelo usuário foi sincronizado com sucesso para o NCM "
                              "'2202.10.00' ";
                        }),
        // The search keeps to the company's segments: a CEST of another is not found for the NCM.
        Caso<TCasoCEST>("CestOfASegmentNotServed",
                        [](TCasoCEST& c) {
                          c.modo1 = "XML";
                          c.segmentos = {"17"};
                          c.status = 9;
                          c.mensagem = "CEST '03.007.00' do xml não é compatível com o NCM '2202.10.00' ";
                        }),
        Caso<TCasoCEST>("LocateOneCandidateTaken",
                        [](TCasoCEST& c) {
                          // NADA is another unknown mode, so the search runs; NCM 22021000 has one
                          // CEST, taken with origin 5.
                          c.modo1 = "NADA";
                          c.localizar = true;
                          c.primeiroUnico = true;
                          c.cestXML = "";
                          c.cest = "0300700";
                          c.status = 2;
                          c.origem = 5;
                          c.mensagem =
                              "CEST '03.007.00' definido automaticamente pelo sistema para o NCM '2202.10.00' ";
                        }),
        Caso<TCasoCEST>("LocateOneCandidateNotTaken",
                        [](TCasoCEST& c) {
                          // Without primeiroUnico the single candidate is not taken; this message
                          // gives the NCM without dots.
                          c.localizar = true;
                          c.cestXML = "";
                          c.status = 15;
                          c.mensagem = "Foi encontrado CEST no sistema compativel com o NCM '22021000'";
                        }),
        Caso<TCasoCEST>("LocateSeveralFirstTaken",
                        [](TCasoCEST& c) {
                          c.localizar = true;
                          c.primeiroLista = true;
                          // The biscuit NCM has two CESTs; the first in the search's order is
                          // 1700200.
                          c.ncm = kBiscoito;
                          c.cestXML = "";
                          // Sets the substitution group directly instead of the NCM's.
                          c.grupo = 610;
                          c.cest = "1700200";
                          c.status = 5;
                          c.origem = 5;
                          c.mensagem =
                              "CEST '17.002.00' selecionado automaticamente entre outros que tiveram relação com "
                              "o NCM '19053100' do xml ou suas partes";
                        }),
        Caso<TCasoCEST>("LocateSeveralNotTaken",
                        [](TCasoCEST& c) {
                          // Two candidates without primeiroLista: none is taken.
                          c.localizar = true;
                          c.ncm = kBiscoito;
                          c.cestXML = "";
                          c.grupo = 610;
                          c.status = 6;
                          c.mensagem = "Foi encontrado mais de opção de CEST para o NCM '19053100'";
                        }),
        Caso<TCasoCEST>("LocateNone",
                        [](TCasoCEST& c) {
                          c.localizar = true;
                          // An NCM with no CEST row.
                          c.ncm = "21069090";
                          c.cestXML = "";
                          c.grupo = 610;
                          c.status = 10;
                          c.mensagem =
                              "Não foi encontrado nenhuma opção de CEST habilitado que tenha relação com o NCM "
                              "'2106.90.90'.";
                        }),
        Caso<TCasoCEST>("InternalPurchaseFromARetailer",
                        [](TCasoCEST& c) {
                          // Purchase inside MT from a retailer, activity 1: the supplier does not
                          // qualify and no CEST is set.
                          c.modo1 = "XML";
                          c.ufFornecedor = "MT";
                          c.atividade = 1;
                          c.status = 8;
                          c.mensagem =
                              "Fornecedor não qualificado !!!\r\nCompra DENTRO DO ESTADO e fornecedor não é "
                              "indústria e/ou distribuidor";
                        }),
        Caso<TCasoCEST>("TaxedGroup",
                        [](TCasoCEST& c) {
                          // Groups 620, 630 and 640 are not substitution, so no CEST is set and
                          // the message names the group's kind.
                          c.modo1 = "XML";
                          c.grupo = 620;
                          c.status = 12;
                          c.mensagem = "Produto Tributado";
                        }),
        Caso<TCasoCEST>("ExemptGroup",
                        [](TCasoCEST& c) {
                          c.modo1 = "XML";
                          c.grupo = 630;
                          c.status = 13;
                          c.mensagem = "Produto ISENTO";
                        }),
        Caso<TCasoCEST>("OtherGroup",
                        [](TCasoCEST& c) {
                          c.modo1 = "XML";
                          c.grupo = 640;
                          c.status = 14;
                          c.mensagem = "Produto pertence a outras tributações";
                        })),
    [](const ::testing::TestParamInfo<TCasoCEST>& info) { return info.param.nome; });

// ---- ICMS substitution -------------------------------------------------------------------------------

TEST_F(ImpostosItemNFEntradaTest, SubstitutionFromTheCESTsMVAReducedByTheSuppliersReduction) {
  auto item = ItemST();
  item->CEST.Codigo = "0300700";
  // MVA 40, halved below by the supplier's 50% reduction to 20.
  item->CEST.MVA = 40;
  item->CEST.MVA_NOCO = 50;
  notaImpostos_.Fornecedor->ReducaoMVA = 50;
  item->Recalcular();
  const TTributacaoICMS& icms = item->TributacaoICMS;
  EXPECT_DOUBLE_EQ(icms.PropriopICMS, 7);  // SP -> MT
  EXPECT_DOUBLE_EQ(icms.SubExtrapMVA, 20);
  EXPECT_DOUBLE_EQ(icms.SubExtraBCBruta, 100);
  // 100 plus 20% MVA.
  EXPECT_DOUBLE_EQ(icms.SubExtraBase, 120);
  EXPECT_DOUBLE_EQ(icms.SubExtraAliq, 17);
  // 120 x 17% = 20.40.
  EXPECT_DOUBLE_EQ(icms.SubExtraValor, 20.40);
  // Less the own 7% of 100: 20.40 - 7 = 13.40, all of it to collect since the XML collected no ST.
  EXPECT_DOUBLE_EQ(icms.SubExtraDevido, 13.40);
  EXPECT_DOUBLE_EQ(item->IcmsSubExtraRecolher, 13.40);

  // Suspended, every extra value is 0 whatever the CEST.
  item->SetImpostoSuspenso(true);
  EXPECT_DOUBLE_EQ(icms.SubExtraBCBruta, 0);
  EXPECT_DOUBLE_EQ(icms.SubExtraBase, 0);
  EXPECT_DOUBLE_EQ(icms.SubExtraValor, 0);
  EXPECT_DOUBLE_EQ(icms.SubExtraDevido, 0);
  EXPECT_DOUBLE_EQ(item->IcmsSubExtraRecolher, 0);
}

TEST_F(ImpostosItemNFEntradaTest, AGroupOfTheConvenio52TakesTheSecondMVAAndTheABCFarmaPriceMakesTheBase) {
  auto item = ItemST();
  item->CEST.Codigo = "0300700";
  item->CEST.MVA = 40;
  item->CEST.MVA_NOCO = 50;
  // A Convênio 52 group uses the second MVA, 50.
  item->GrupoICMS.GrupoConv52 = true;
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.SubExtrapMVA, 50);

  item->SetQuantidade(3);
  // With an ABCFarma price the base is price x quantity, 10 x 3 = 30, and no MVA is added.
  item->AbcFarmaPreco = 10;
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.SubExtraBCBruta, 30);
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.SubExtrapMVA, 0);
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.SubExtraBase, 30);
}

TEST_F(ImpostosItemNFEntradaTest, ManualValuesAreKeptAndANegativeDueIsZero) {
  auto item = ItemST();
  TTributacaoICMS& icms = item->TributacaoICMS;
  // Manual: the typed base, MVA, reduction and rates are used as they stand.
  icms.SubExtraManual = true;
  icms.PropriopICMS = 12;
  icms.SubExtraBCBruta = 100;
  icms.SubExtrapMVA = 40;
  icms.SubExtrapRedBC = 10;
  icms.SubExtraAliq = 17;
  icms.SubValor = 5;
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(icms.PropriopICMS, 12);
  EXPECT_DOUBLE_EQ(icms.SubExtraBase, 126);            // 140 less 10%
  EXPECT_DOUBLE_EQ(icms.SubExtraValor, 21.42);         // 126 x 17%
  EXPECT_DOUBLE_EQ(icms.SubExtraDevido, 9.42);         // less the own 12
  EXPECT_DOUBLE_EQ(item->IcmsSubExtraRecolher, 4.42);  // less the 5 collected

  icms.PropriopICMS = 30;  // own ICMS above the substitution
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(icms.SubExtraDevido, 0);
  // Due is floored at 0, yet the 5 already collected is still subtracted, giving -5.
  EXPECT_DOUBLE_EQ(item->IcmsSubExtraRecolher, -5);
  // This parameter turns a negative amount to collect into 0.
  Parametro(TParametroEnum::ICMSST_IgnoraNEGATIVO, true);
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(item->IcmsSubExtraRecolher, 0);
}

struct TCasoCredito {
  std::string nome;
  // Credit settings written in the cases as three values: a limit of 3 caps a rate of 12 to 3, and
  // a third value of true gives the limit even above the rate.
  TCreditoIcms fornecedor;
  TCreditoIcms empresa;
  double aliquotaXML = 0;
  // Group's maximum own rate; 0 sets no limit.
  double limiteGrupo = 0;
  // Raise the own rate up to the group's limit.
  bool aproveitar = false;
  double propria = 0;
};

class CreditoICMSTest : public ImpostosItemNFEntradaTest, public ::testing::WithParamInterface<TCasoCredito> {};

TEST_P(CreditoICMSTest, TheOwnRateOfAnInterstatePurchase) {
  const TCasoCredito& caso = GetParam();
  notaImpostos_.Fornecedor->CreditoIcms = caso.fornecedor;
  notaImpostos_.Empresa.CreditoIcms = caso.empresa;
  auto item = ItemST();
  // The XML's own rate; 0 makes the item use the table's 7.
  item->TributacaoICMS.Aliquota = caso.aliquotaXML;
  item->GrupoICMS.LimiteMaximo = caso.limiteGrupo;
  item->GrupoICMS.AproveitarCredito = caso.aproveitar;
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.PropriopICMS, caso.propria);
}

INSTANTIATE_TEST_SUITE_P(Casos, CreditoICMSTest,
                         ::testing::Values(Caso<TCasoCredito>("TableRateWithoutXMLRate",
                                                              [](TCasoCredito& c) { c.propria = 7; }),
                                           Caso<TCasoCredito>("XMLRate",
                                                              [](TCasoCredito& c) {
                                                                c.aliquotaXML = 12;
                                                                c.propria = 12;
                                                              }),
                                           Caso<TCasoCredito>("GroupLimit",
                                                              [](TCasoCredito& c) {
                                                                c.aliquotaXML = 12;
                                                                c.limiteGrupo = 10;
                                                                c.propria = 10;
                                                              }),
                                           Caso<TCasoCredito>("GroupTakesItsLimit",
                                                              [](TCasoCredito& c) {
                                                                // AproveitarCredito raises the XML's 4 to the
                                                                // group's limit of 10.
                                                                c.aliquotaXML = 4;
                                                                c.limiteGrupo = 10;
                                                                c.aproveitar = true;
                                                                c.propria = 10;
                                                              }),
                                           Caso<TCasoCredito>("SupplierLimit",
                                                              [](TCasoCredito& c) {
                                                                // A supplier limit of 3 caps the XML's 12.
                                                                c.fornecedor = {true, 3, false};
                                                                c.aliquotaXML = 12;
                                                                c.propria = 3;
                                                              }),
                                           Caso<TCasoCredito>("SupplierLimitAboveTheRate",
                                                              [](TCasoCredito& c) {
                                                                // A limit above the rate leaves the rate as it is.
                                                                c.fornecedor = {true, 15, false};
                                                                c.aliquotaXML = 12;
                                                                c.propria = 12;
                                                              }),
                                           Caso<TCasoCredito>("SupplierForced",
                                                              [](TCasoCredito& c) {
                                                                // Forced, the supplier's 15 is taken even above the
                                                                // XML's 12.
                                                                c.fornecedor = {true, 15, true};
                                                                c.aliquotaXML = 12;
                                                                c.propria = 15;
                                                              }),
                                           Caso<TCasoCredito>("CompanyLimit",
                                                              [](TCasoCredito& c) {
                                                                c.empresa = {true, 2, false};
                                                                c.aliquotaXML = 12;
                                                                c.propria = 2;
                                                              }),
                                           Caso<TCasoCredito>("SupplierBeforeCompany",
                                                              [](TCasoCredito& c) {
                                                                // Both forced: the supplier's 5 is taken, not the
                                                                // company's 2.
                                                                c.fornecedor = {true, 5, true};
                                                                c.empresa = {true, 2, true};
                                                                c.aliquotaXML = 12;
                                                                c.propria = 5;
                                                              })),
                         [](const ::testing::TestParamInfo<TCasoCredito>& info) { return info.param.nome; });

TEST_F(ImpostosItemNFEntradaTest, TheSendersBaseIsUsedWithParameter146ButNeverForConvenio52) {
  auto item = ItemST();
  TTributacaoICMS& icms = item->TributacaoICMS;
  // The sender's base 80 differs from the item's own base of 100 plus the 20 of others.
  icms.BaseCalculo = 80;
  icms.Aliquota = 10;
  item->Outros = 20;
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(icms.ValorICMSProprio(), 12);  // (100 + 20) x 10%
  // With this parameter the own ICMS uses the sender's base.
  Parametro(TParametroEnum::PROPRIO_BaseDoRemetente, true);
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(icms.ValorICMSProprio(), 8);  // 80 x 10%
  // A Convênio 52 group ignores the parameter and goes back to the 120 base.
  item->GrupoICMS.GrupoConv52 = true;
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(icms.ValorICMSProprio(), 12);
}

TEST_F(ImpostosItemNFEntradaTest, AnInternalPurchaseFromARetailerIsNoSubstitution) {
  notaImpostos_.UFDoFornecedor = "MT";
  // Same state as the company, and a retailer.
  notaImpostos_.Fornecedor->Atividade = 1;
  auto item = ItemST();
  item->CEST.Codigo = "0300700";
  item->CEST.MVA = 40;
  EXPECT_FALSE(item->EhSubstituicao());
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.SubExtraDevido, 0);
  EXPECT_DOUBLE_EQ(item->IcmsSubExtraRecolher, 0);
  // Not substitution, so the own rate is MT's internal 17 instead of the interstate 7.
  EXPECT_DOUBLE_EQ(item->TributacaoICMS.PropriopICMS, 17);  // the internal rate
}

// ---- DIFAL and FCP-ST --------------------------------------------------------------------------------

TEST_F(ImpostosItemNFEntradaTest, DIFALWithTheSendersICMSWithoutItAndWithAnNCMBenefit) {
  auto item = ItemST();
  // Taxed group 620, so DIFAL is worked without substitution.
  item->DefinirGrupoICMS(620);
  item->SetDIFALAplica(true);
  TTributacaoICMS& icms = item->TributacaoICMS;
  const TDIFAL& difal = item->Impostos().DIFAL;

  // The sender's 12% on 100 gives an origin ICMS of 12.
  icms.BaseCalculo = 100;
  icms.Aliquota = 12;
  icms.Valor = 12;
  item->CalcularDIFAL();
  EXPECT_DOUBLE_EQ(difal.Devido.vICMSOrigem, 12);
  EXPECT_DOUBLE_EQ(difal.Devido.vBCSemICMS, 88);
  // Grossed up by the 17% destination rate: 88 / (1 - 0.17).
  EXPECT_NEAR(difal.Devido.vBCDestino, 88 / 0.83, 1e-9);
  // 106.02 x 17%, rounded to two places.
  EXPECT_DOUBLE_EQ(difal.Devido.vICMSDestino, 18.02);
  // 18.02 - 12.
  EXPECT_NEAR(difal.ValorDevido, 6.02, 1e-9);

  // With no sender's ICMS the origin side is worked from the 7% interstate rate.
  icms.Valor = 0;
  item->CalcularDIFAL();
  EXPECT_DOUBLE_EQ(difal.Devido.vICMSOrigem, 7.53);  // 100 / 0.93 x 7%
  // 100 / 0.93 = 107.53, less its 7.53 is 100; 100 / 0.83 x 17% = 20.48, less the 7.53 at origin.
  EXPECT_NEAR(difal.ValorDevido, 20.48 - 7.53, 1e-9);

  // An NCM benefit keeps the origin's base grossed up and its ICMS at 7.53.
  item->NCMBeneficioFiscal = 1;
  item->CalcularDIFAL();
  EXPECT_NEAR(difal.Devido.vBCOrigemAjust, 100 / 0.93, 1e-9);
  EXPECT_DOUBLE_EQ(difal.Devido.vICMSOrigem, 7.53);

  // The collected part comes from the XML; the exempt group and the suspended tax clear it all.
  item->ImpostoXML.ICMSUFDest.vICMSUFDest = 3;
  // The collected part is read from the XML's vICMSUFDest.
  item->CalcularDIFAL();
  EXPECT_DOUBLE_EQ(difal.ValorRecolhido, 3);
  // Suspending recalculates at once: collected and due drop to 0.
  item->SetImpostoSuspenso(true);
  EXPECT_DOUBLE_EQ(difal.ValorRecolhido, 0);
  EXPECT_DOUBLE_EQ(difal.ValorDevido, 0);
}

TEST_F(ImpostosItemNFEntradaTest, DIFALChargesAndTheSubstitutionCollectedFollowTheirParameters) {
  auto item = ItemST();
  item->SetDIFALAplica(true);
  item->TributacaoIPI.Valor = 10;
  item->FreteNota = 5;
  item->TributacaoICMS.SubValor = 4;
  item->CalcularDIFAL();
  const TDIFAL& difal = item->Impostos().DIFAL;
  // By default IPI and freight stay out of the other charges, and the ST in the XML does not count
  // as DIFAL collected.
  EXPECT_DOUBLE_EQ(difal.Devido.OutrosEncargos, 0);
  EXPECT_DOUBLE_EQ(difal.ValorRecolhido, 0);
  Parametro(TParametroEnum::DIFAL_IPIIncluso, true);
  Parametro(TParametroEnum::DIFAL_FreteIncluso, true);
  Parametro(TParametroEnum::DIFAL_UtilizarICMS_ST_Recolhido, true);
  item->CalcularDIFAL();
  EXPECT_DOUBLE_EQ(difal.Devido.OutrosEncargos, 15);
  // 100 plus the 15 of IPI and freight.
  EXPECT_DOUBLE_EQ(difal.Devido.TotalOperacao, 115);
  // The ST of 4 in the XML now counts as collected.
  EXPECT_DOUBLE_EQ(difal.ValorRecolhido, 4);
}

TEST_F(ImpostosItemNFEntradaTest, FCPOnSubstitutionWithAndWithoutDIFALAndTheManualDIFAL) {
  // FCP-ST rate of 2%.
  Parametro(TParametroEnum::PercentualFCPST, 2.0);
  auto item = ItemST();
  item->CEST.Codigo = "0300700";
  item->CEST.MVA = 40;
  item->Recalcular();
  EXPECT_DOUBLE_EQ(item->FCPST.Devido.Valor, 0);  // the NCM does not compute it
  // Once the NCM computes FCP-ST, its base is the ST base 100 x 1.4 = 140 and its value 2% of
  // that.
  item->NCMCalculaFCPST = true;
  item->Recalcular();
  EXPECT_DOUBLE_EQ(item->FCPST.Devido.BaseCalculo, 140);
  EXPECT_DOUBLE_EQ(item->FCPST.Devido.Valor, 2.80);

  // With DIFAL the FCP rate moves into the DIFAL and the FCP-ST base becomes the DIFAL destination
  // base.
  item->SetDIFALAplica(true);
  const TDIFAL& difal = item->Impostos().DIFAL;
  EXPECT_DOUBLE_EQ(difal.Devido.pFCP, 2);
  EXPECT_NEAR(item->FCPST.Devido.BaseCalculo, difal.Devido.vBCDestino, 1e-9);

  // Manual: the typed rates stand.
  TDIFAL& manual = item->Impostos().DIFAL;
  // Manual DIFAL keeps the typed operation value and rates and computes only the amounts.
  manual.Manual = true;
  manual.Devido.ValorOperacao = 200;
  manual.Devido.OutrosEncargos = 0;
  manual.Devido.pICMSOrigem = 12;
  manual.Devido.pRedBCOrigem = 0;
  manual.Devido.pICMSDestino = 18;
  manual.Devido.pFCP = 0;
  manual.Devido.pRedBCDestino = 0;
  item->CalcularDIFAL();
  // 200 x 12%.
  EXPECT_DOUBLE_EQ(manual.Devido.vICMSOrigem, 24);
  // 200 - 24.
  EXPECT_DOUBLE_EQ(manual.Devido.vBCSemICMS, 176);
  EXPECT_DOUBLE_EQ(manual.Devido.vICMSDestino, 38.63);  // 176 / 0.82 x 18%
  // 38.63 - 24.
  EXPECT_NEAR(manual.ValorDevido, 14.63, 1e-9);
}

}  // namespace
}  // namespace vexa::test
