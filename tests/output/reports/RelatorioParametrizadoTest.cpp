// Parametrised documents: the amount in words, the saved print settings, the registry, and the two text
// receipts printed from a fixture database through a port file and as PDF.

#include "catalog/parties/Cliente.h"
#include "finance/receivables/BaixaDeContaReceber.h"
#include "finance/receivables/ContaReceber.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Messages.h"
#include "output/RegistroServicosSaida.h"
#include "output/reports/RelatorioCrystal.h"
#include "output/reports/RelatorioParametrizado.h"
#include "platform/report/PdfPrinter.h"
#include "tests/output/printing/ImpressoGuardado.h"
#include "tests/output/reports/CrystalFalso.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/CupsdTeste.h"
#include "tests/support/PdfTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexa {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using zyl::Currency;

// ---- amount in words ---------------------------------------------------------------------------------------

struct ExtensoCaso {
  const char* Text;
  double valor;
  std::string esperado;
};

class ExtensoTest : public ::testing::TestWithParam<ExtensoCaso> {};

TEST_P(ExtensoTest, AmountsReadAsPortugueseWords) {
  EXPECT_EQ(ValorPorExtenso(Currency::FromDouble(GetParam().valor)), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ExtensoTest,
    ::testing::Values(ExtensoCaso{"zero", 0, "zero real"}, ExtensoCaso{"one cent", 0.01, "um centavo"},
                      ExtensoCaso{"one real", 1, "um real"},
                      ExtensoCaso{"reais and cents", 2.5, "dois reais e cinquenta centavos"},
                      ExtensoCaso{"teens", 17, "dezessete reais"},
                      ExtensoCaso{"tens and units", 21, "vinte e um reais"},
                      ExtensoCaso{"one hundred", 100, "cem reais"},
                      ExtensoCaso{"one hundred and one", 101, "cento e um reais"},
                      ExtensoCaso{"one thousand", 1000, "mil reais"},
                      ExtensoCaso{"thousand and one", 1001, "mil e um reais"},
                      ExtensoCaso{"thousand one hundred", 1100, "mil e cem reais"},
                      ExtensoCaso{"thousands with hundreds and tens", 2345.67,
                                  "dois mil, trezentos e quarenta e cinco reais e sessenta e sete centavos"},
                      ExtensoCaso{"one million", 1000000, "um milhão de reais"},
                      ExtensoCaso{"millions and thousands", 2500000, "dois milhões e quinhentos mil reais"}),
    mardo::test::CaseNameOfText());

// ---- saved settings ----------------------------------------------------------------------------------------

class ProgramaTemporario {
public:
  ProgramaTemporario() {
    char modelo[] = "/tmp/mardo-documentos-XXXXXX";
    // The template must be a writable char array because mkdtemp replaces the trailing XXXXXX in
    // place, so each fixture gets its own fresh folder under /tmp.
    raiz_ = mkdtemp(modelo);
    fs::create_directories(raiz_ / "bin");
    DefinirPastaProgramaRelatorios((raiz_ / "bin").string() + "/");
  }
  // The folder setting is cleared before the tree is removed, so no receipt built after this
  // fixture looks for settings in a deleted folder.
  ~ProgramaTemporario() {
    DefinirPastaProgramaRelatorios("");
    fs::remove_all(raiz_);
  }
  // Writes a minimal XML document whose root element is the class name. The body is inserted
  // verbatim, so callers pass already-formed child elements, and may pass malformed values on
  // purpose.
  void Salvar(const std::string& classe, const std::string& corpo) const {
    // This creates the settings folder itself because Salvar may run before any receipt has been
    // constructed.
    fs::create_directories(raiz_ / "bin" / "ConfiguraImpressao");
    std::ofstream(Arquivo(classe)) << "<?xml version=\"1.0\"?>\n<" << classe << ">" << corpo << "</" << classe << ">\n";
  }
  fs::path Arquivo(const std::string& classe) const {
    return raiz_ / "bin" / "ConfiguraImpressao" / ("Parametros_Impressao_" + classe + ".xml");
  }
  const fs::path& Raiz() const { return raiz_; }

private:
  fs::path raiz_;
};

class ConfiguracaoTest : public ::testing::Test {
protected:
  // Each test gets its own temporary program folder. It is created before the test body and
  // removed after it.
  ProgramaTemporario programa_;
};

// No settings file is written here. The receipt must come out with its built-in defaults, and
// merely constructing it must create the ConfiguraImpressao folder.
TEST_F(ConfiguracaoTest, AMissingFileLeavesTheReceiptPrinterDefaultsAndTheFolderIsCreated) {
  TReciboAvulso recibo;
  EXPECT_EQ(recibo.MarcaImpressora, TMarcaImpressora::iBematech);
  EXPECT_EQ(recibo.Porta, "LPT1");
  EXPECT_EQ(recibo.Baud, 9600);
  EXPECT_EQ(recibo.Copias, 1);
  EXPECT_EQ(recibo.ArquivoImpressao, "ReciboAvulso.rpt");
  EXPECT_EQ(recibo.ArquivoConfiguracao(), programa_.Arquivo("TReciboAvulso").string());
  EXPECT_TRUE(fs::is_directory(programa_.Raiz() / "bin" / "ConfiguraImpressao"));
}

// The saved Copias of 0 must load as 1. MudaTipoRelatorio was saved False yet must read true, so
// that row's value is imposed after loading rather than taken from the file.
TEST_F(ConfiguracaoTest, SavedValuesLoadZeroCopiesBecomeOneAndTheRowsValuesAreForcedAfter) {
  programa_.Salvar("TReciboLiquidacao",
                   "<MetodoImpressao>tImpPorta</MetodoImpressao><Copias>0</Copias><MarcaImpressora>iDaruma"
                   "</MarcaImpressora><Porta>COM2</Porta><Baud>19200</Baud><LarguraPagina>40</LarguraPagina>"
                   "<MudaTipoRelatorio>False</MudaTipoRelatorio><VisualizaAntes>True</VisualizaAntes>");
  TReciboLiquidacao liquidacao;
  EXPECT_EQ(liquidacao.MetodoImpressao, TMetodoImpressao::tImpPorta);
  EXPECT_EQ(liquidacao.Copias, 1);
  EXPECT_EQ(liquidacao.MarcaImpressora, TMarcaImpressora::iDaruma);
  EXPECT_EQ(liquidacao.Porta, "COM2");
  EXPECT_EQ(liquidacao.Baud, 19200);
  EXPECT_EQ(liquidacao.LarguraPagina, 40);
  EXPECT_TRUE(liquidacao.VisualizaAntes);
  EXPECT_TRUE(liquidacao.MudaTipoRelatorio);

  // For the ticket, the saved True values must end up false. The empty ArquivoImpressao is
  // expected to take the NomeArquivo found under Config, here TicketNovo.rpt.
  programa_.Salvar("TRelatorioTicket", "<MudaTipoImpressao>True</MudaTipoImpressao><MudaTipoRelatorio>1"
                                       "</MudaTipoRelatorio><ArquivoImpressao></ArquivoImpressao>"
                                       "<Config><NomeArquivo>TicketNovo.rpt</NomeArquivo></Config>");
  TRelatorioTicket ticket;
  EXPECT_FALSE(ticket.MudaTipoImpressao);
  EXPECT_FALSE(ticket.MudaTipoRelatorio);
  EXPECT_EQ(ticket.ArquivoImpressao, "TicketNovo.rpt");
}

TEST_F(ConfiguracaoTest, ABadValueKeepsTheFileLogsThePropertyAndTheDefaultsServe) {
  zyl::SetDefaultLogger(zyl::TLogManager::GetLogger("documentos-teste"));
  mardo::test::TCapturaLog log("captura", "documentos-teste");
  // Copias holds a non-numeric value while Porta holds a well-formed one.
  programa_.Salvar("TReciboEntrada", "<Porta>COM9</Porta><Copias>duas</Copias>");
  TReciboEntrada recibo;
  zyl::SetDefaultLogger(nullptr);
  EXPECT_TRUE(fs::exists(programa_.Arquivo("TReciboEntrada")));
  // Porta was saved as COM9 but the default LPT1 is expected. So one bad property makes the whole
  // file's values unused, not only the bad one, while the file itself stays on disk.
  EXPECT_EQ(recibo.Porta, "LPT1");
  EXPECT_EQ(recibo.Copias, 1);
  EXPECT_EQ(recibo.ArquivoImpressao, "ReciboEntrada.rpt");
  const std::vector<std::string> linhas = log.Linhas();
  // Exactly one log line is expected, a warning that names the offending property.
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_THAT(linhas[0], HasSubstr("WARN"));
  EXPECT_THAT(linhas[0], HasSubstr("Copias"));
}

// The registry lists the documents in registration order, and each entry's Criar builds a document
// whose NomeRelatorio equals the entry's name.
TEST_F(ConfiguracaoTest, TheRegistryListsTheDocumentsByNameAndCreatesThem) {
  RegistrarServicosSaida();
  std::vector<std::string> nomes;
  for (const auto& r : RelatoriosRegistrados()) nomes.push_back(r.Nome);
  EXPECT_EQ(nomes, (std::vector<std::string>{"RECIBO DE LIQUIDAÇÃO", "RECIBO DE ENTRADA DE VENDA A PRAZO",
                                             "RECIBO AVULSO", "RECIBO CREDITO CLIENTE",
                                             "AUTORIZAÇÃO PARA CARREGAMENTO", "TICKET DE EXPEDIÇÃO"}));
  for (const auto& r : RelatoriosRegistrados()) EXPECT_EQ(r.Criar()->NomeRelatorio, r.Nome);
  // A second registration must not add duplicates: the count stays at 6.
  RegistrarServicosSaida();
  EXPECT_EQ(RelatoriosRegistrados().size(), 6u);
}

// Describes one receipt case. criar builds the receipt with its key fields set, arquivo is the
// report file placed under Relatorios, and valores are the expected parameter assignments in call
// order.
struct ReciboCrystalCaso {
  const char* Text;
  std::function<std::unique_ptr<TRelatorioParametrizado>()> criar;
  std::string arquivo;
  std::vector<std::string> valores;
};

// Inherits ConfiguracaoTest for the temporary program folder, so each receipt reads no saved
// settings and uses its defaults.
class ReciboCrystalTest : public ConfiguracaoTest, public ::testing::WithParamInterface<ReciboCrystalCaso> {};

// The receipts' defaults print on the razão form, without preview, after the printer dialog.
TEST_P(ReciboCrystalTest, CrystalParametersOfEachReceipt) {
  (void)mardo::test::CupsdIndisponivel();
  const ReciboCrystalCaso& caso = GetParam();
  mardo::test::TCrystalFalso falso;
  // The fake engine declares every parameter any of the receipts may set, each empty. Each receipt
  // then assigns only its own, as the valores lists show.
  falso.Estado.Parametros = {{"{?Empresa}", ""},  {"{?IdBaixa}", ""},    {"{?Filtro}", ""},   {"{?IdEmpresa}", ""},
                             {"{?IdRecibo}", ""}, {"{?IdRegistro}", ""}, {"{?SaldoAtual}", ""}, {"{?SegundaVia}", ""}};
  fs::create_directories(programa_.Raiz() / "Relatorios");
  // Writes the report file the receipt looks for. Only its name and location matter to the test.
  std::ofstream(programa_.Raiz() / "Relatorios" / caso.arquivo) << "rpt";
  DefinirGanchoConfiguracaoImpressao([](TPrintSettings&) { return 0; });
  std::unique_ptr<TRelatorioParametrizado> recibo = caso.criar();
  EXPECT_TRUE(recibo->FormularioRazao && recibo->SelecionaImpressora && !recibo->VisualizaAntes);
  EXPECT_TRUE(recibo->Imprimir());
  DefinirGanchoConfiguracaoImpressao({});
  std::vector<std::string> valores;
  // Keeps only the engine calls that start with "valor " and strips those 6 characters. For
  // example, "valor {?IdBaixa}=5" becomes "{?IdBaixa}=5".
  for (const auto& c : falso.Estado.Chamadas) {
    if (c.rfind("valor ", 0) == 0) valores.push_back(c.substr(6));
  }
  EXPECT_EQ(valores, caso.valores);
  // Every receipt is expected to request this same user paper size.
  EXPECT_THAT(falso.Estado.Chamadas, ::testing::Contains("papel usuario 1397x2159"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ReciboCrystalTest,
    ::testing::Values(
        ReciboCrystalCaso{"settlement",
                          [] {
                            auto r = std::make_unique<TReciboLiquidacao>();
                            r->IdBaixa = 5;
                            // Converts to the base pointer so that all four factories share one
                            // std::function signature.
                            return std::unique_ptr<TRelatorioParametrizado>(std::move(r));
                          },
                          "ReciboLiquidacao.rpt", {"{?Empresa}=0", "{?IdBaixa}=5"}},
        ReciboCrystalCaso{"down payment",
                          [] {
                            auto r = std::make_unique<TReciboEntrada>();
                            r->IdPedido = 9;
                            return std::unique_ptr<TRelatorioParametrizado>(std::move(r));
                          },
                          "ReciboEntrada.rpt", {"{?Filtro}='AND Ped.Empresa = 0 AND Ped.IdPedido = 9 '"}},
        ReciboCrystalCaso{"free receipt",
                          [] {
                            auto r = std::make_unique<TReciboAvulso>();
                            r->IdRecibo = 3;
                            return std::unique_ptr<TRelatorioParametrizado>(std::move(r));
                          },
                          "ReciboAvulso.rpt", {"{?IdEmpresa}=0", "{?IdRecibo}=3"}},
        ReciboCrystalCaso{"credit voucher",
                          [] {
                            auto r = std::make_unique<TRelatorioValeTroco>();
                            r->IdRegistro = 4;
                            // The balance reaches the engine with six decimals, 12.500000, and the
                            // boolean as the word true.
                            r->SaldoAtual = Currency::FromDouble(12.5);
                            r->SegundaVia = true;
                            return std::unique_ptr<TRelatorioParametrizado>(std::move(r));
                          },
                          "ReciboCreditoCliente(Bobina).rpt",
                          {"{?Empresa}=0", "{?IdRegistro}=4", "{?SaldoAtual}=12.500000", "{?SegundaVia}=true"}}),
    mardo::test::CaseNameOfText());

// ---- text receipts on a fixture database -------------------------------------------------------------------

// Customer 50 settles two instalments of document 900 on 2026-03-20 through issue-free cash: instalment 1
// (60.00) whole, instalment 2 (100.00) in part, 40.00 with a discount of 5.00.
class ReciboTextoTest : public mardo::test::SessaoComParametrosTest {
protected:
  // The order matters. The parent session comes first, then the clock is fixed at 2026-03-20 12:00
  // (the date the PDF receipt prints), then the tables are emptied. After that come the location
  // and company rows the current company needs, the person, account, operation and parameters, the
  // two instalments, and finally the saved settlement.
  void SetUp() override {
    (void)mardo::test::CupsdIndisponivel();
    SessaoComParametrosTest::SetUp();
    zyl::ResetServerNow();
    relogio_->Set(zyl::EncodeDateTime(2026, 3, 20, 12, 0, 0));
    // Dependent tables are listed before the ones they reference, so each deletion finds no rows
    // still pointing at it.
    Limpar({"TRecBaixaParcela", "TRecBaixa", "TRecParcela", "TRecDocumento", "TRegRegistroForma", "TRegRegistro",
            "TCtaLancamento", "TCtaConta", "TCtaOperacao", "TVdaComissaoLiberada", "TRecChequeMovimento",
            "TRecCheque", "TEstProdutoMovimento", "TFinIndiceCotacao", "TVdaPedido", "TVdaComissionado",
            "TGerEmpresa", "TGerCidade", "TGerEstados", "TGerPaises"});
    Exec("INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('BR', 'BRASIL', 1058)");
    Exec("INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MT', 'MATO GROSSO', 51, 'BR')");
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (10, 'CUIABA', '78000000', 5103403, "
         "'MT')");
    Exec("INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, CRT, IdCidade, CEP, Juros_APartir, "
         "Juros_Juros, Juros_Multa) VALUES (1, 'CANTINA DA PRACA LTDA', 'CANTINA', '11.222.333/0001-81', '1', 10, "
         "'78005370', 2, 3, 2)");
    // Must follow the company INSERT, since the company is looked up by code 1 from the database.
    SetEmpresaAtual(TEmpresa::ObterPorCodigo(1));
    Exec("UPDATE OR INSERT INTO TGerPessoa (IdPessoa, Nome, Fantasia, CpfCnpj) VALUES (50, 'MARIA SILVA', 'MARIA', "
         "'12345678909') MATCHING (IdPessoa)");
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 51, 'C', 'RECEB')");
    // Cash account 1 and operation 51 were inserted just above. These parameters point the
    // settlement at them, with the register option turned off.
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::RecOperacaoPadrao, 51);
    Parametro(zyl::TParametroEnum::RecPelaRegistradora, false);
    Exec("INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente, Documento, QtdeParcela, IdPedido) VALUES "
         "(1, 900, 50, 'DOC', 2, 12)");
    Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, IdTipoDocumento, Parcela, Valor, Vencimento) "
         "VALUES (1, 1, 900, 4, 1, 60, '2027-12-01')");
    Exec("INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, IdTipoDocumento, Parcela, Valor, Vencimento) "
         "VALUES (1, 2, 900, 4, 2, 100, '2027-12-01')");
    auto baixa = zyl::NewRecord<TBaixaDeContaReceber>();
    auto cliente = zyl::NewRecord<TCliente>();
    cliente->Load(50);
    baixa->SetCliente(*cliente);
    // Instalment 1 is settled whole: 60 settled and 60 received. Instalment 2 has 40 settled, of
    // which 35 is received and 5 discounted. Totals are 100 settled and 95 received, which the
    // receipts print.
    baixa->AdicionarParcela(Baixada(1, 60, 60, 0));
    baixa->AdicionarParcela(Baixada(2, 40, 35, 5));
    baixa->Save();
    // The id the saved settlement received. The settlement tests print by it, and the
    // empty-receipt test adds 100 to it to reach an id that does not exist.
    idBaixa_ = baixa->IdBaixa;
  }
  void TearDown() override {
    SetEmpresaAtual(nullptr);
    platform::report::SetPreviewHook({});
    zyl::ResetServerNow();
    SessaoComParametrosTest::TearDown();
  }

  // Finds the instalment by id, derives a settlement line from it, then overwrites the settled,
  // received and discount amounts with the given values.
  static std::unique_ptr<TBaixaDeParcela> Baixada(int id, double baixado, double recebido, double desconto) {
    std::unique_ptr<TParcelaReceber> parcela = TParcelaReceber::LocalizarPorId(id);
    std::unique_ptr<TBaixaDeParcela> baixada = TBaixaDeParcela::CreateDaParcela(*parcela);
    baixada->ValorBaixado = Currency::FromDouble(baixado);
    baixada->ValorRecebido = Currency::FromDouble(recebido);
    baixada->Desconto = Currency::FromDouble(desconto);
    return baixada;
  }

  // Saved settings printing to a port file (ESC/POS text) though the engine is Crystal.
  std::string ImprimirNaPorta(const std::string& classe, int largura, const std::function<bool()>& imprimir) {
    // The port is a file path behind a FILE: prefix, so the printed text can be read back after
    // Imprimir.
    const fs::path saida = programa_.Raiz() / "porta.bin";
    // Saved with the Crystal report type, yet the expected outcome is port text written to the
    // file. Printer selection is off, so no dialog hook is needed.
    programa_.Salvar(classe, "<MetodoImpressao>tImpPorta</MetodoImpressao><TipoRelatorio>trCrystalReports"
                             "</TipoRelatorio><MarcaImpressora>iEpson</MarcaImpressora><Porta>FILE:" +
                                 saida.string() + "</Porta><LarguraPagina>" + std::to_string(largura) +
                                 "</LarguraPagina><SelecionaImpressora>False</SelecionaImpressora>");
    // The expectation sits inside the helper. The port file is read whether or not printing
    // succeeded, so a failure still shows the file's content.
    EXPECT_TRUE(imprimir());
    return mardo::test::LerArquivo(saida);
  }

  // Starts at the current time and is moved to the fixed date in SetUp.
  std::shared_ptr<zyl::TFixedClock> relogio_ = std::make_shared<zyl::TFixedClock>(zyl::Now());
  // Declared after relogio_, so member initialisation order guarantees the clock exists when the
  // override installs it.
  zyl::TClockOverride relogioInstalado_{relogio_};
  ProgramaTemporario programa_;
  int32_t idBaixa_ = 0;
};

TEST_F(ReciboTextoTest, SettlementReceiptAtFortyColumns) {
  const std::string texto = ImprimirNaPorta("TReciboLiquidacao", 40, [this] {
    TReciboLiquidacao recibo;
    recibo.IdBaixa = idBaixa_;
    return recibo.Imprimir();
  });
  // Instalment 2 shows 100 current, 40 settled and 60 remaining, the remainder being 100 - 40. The
  // received total is 60 + 35 = 95. The summary labels are right-aligned behind 14 spaces.
  for (const std::string& linha : std::vector<std::string>{"Cliente..: MARIA SILVA", "N\xBA Dcto Parcela Vr Atual Baixado Restant",
        // document in 8, instalment in 7, then 9, 8 and 8
        "0000900 001/002    60,00   60,00    0,00", "0000900 002/002   100,00   40,00   60,00",
        std::string(40, '-'), std::string(14, ' ') + " Valor Baixado:     100,00",
        std::string(14, ' ') + "   Juros/Multa:       0,00", std::string(14, ' ') + "      Desconto:       0,00",
        std::string(14, ' ') + "Valor Recebido:      95,00"}) {
    EXPECT_THAT(texto, HasSubstr(linha));
  }
}

TEST_F(ReciboTextoTest, SettlementReceiptAtFortyEightColumnsSortsDiscountsAndSurcharges) {
  const std::string texto = ImprimirNaPorta("TReciboLiquidacao", 48, [this] {
    TReciboLiquidacao recibo;
    recibo.IdBaixa = idBaixa_;
    return recibo.Imprimir();
  });
  // At 48 columns the headers widen. The discount of 5,00 appears under Acrescimo, indented 22
  // spaces, and a line for the remaining balance owed is added.
  for (const std::string& linha : std::vector<std::string>{"N\xBA Dcto  Parcela  Vlr Atual  V.Baixado V.Restante",
                                  "0000900 002/002     100,00      40,00      60,00",
                                  std::string(22, ' ') + "     Acrescimo:       5,00",
                                  std::string(14, ' ') + "Saldo devedor restante:       0,00"}) {
    EXPECT_THAT(texto, HasSubstr(linha));
  }
}

TEST_F(ReciboTextoTest, NoSettlementPrintsNothing) {
  TReciboLiquidacao recibo;
  // No settlement carries this id. Settings are set on the object directly, so no saved file is
  // involved.
  recibo.IdBaixa = idBaixa_ + 100;
  recibo.MetodoImpressao = TMetodoImpressao::tImpPorta;
  recibo.Porta = "FILE:" + (programa_.Raiz() / "nada.bin").string();
  EXPECT_FALSE(recibo.Imprimir());
  // Nothing is printed, so the port file must not even be created.
  EXPECT_FALSE(fs::exists(programa_.Raiz() / "nada.bin"));
}

// The order totals 1500.00 with a down payment of 1234.56, so the instalment part is 1500 -
// 1234.56 = 265.44. Amounts are padded with asterisks to 14 characters: 8 stars plus "265,44"
// makes 14.
TEST_F(ReciboTextoTest, DownPaymentReceiptAsPdfWithWordsStarredAmountsCityAndDate) {
  // Skips when the PDF tools are absent, reporting which ones are missing.
  if (!mardo::test::FerramentasPdfAusentes().empty()) GTEST_SKIP() << mardo::test::FerramentasPdfAusentes();
  Exec("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome) VALUES (1, 3, 'JOAO VENDEDOR')");
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, IdCliente, ClienteNome, IdComissionado, TotalBruto, Desconto, "
       "TotalLiquido, Entrada) VALUES (1, 77, 50, 'MARIA SILVA', 3, 1500, 0, 1500, 1234.56)");
  // Fortes report type with preview on, so the receipt produces a PDF and hands its path to the
  // preview hook instead of a printer.
  programa_.Salvar("TReciboEntrada", "<TipoRelatorio>trFortesReport</TipoRelatorio><VisualizaAntes>True"
                                     "</VisualizaAntes><SelecionaImpressora>False</SelecionaImpressora>");
  std::string caminho;
  // Captures the file path rather than displaying anything. TearDown clears the hook.
  platform::report::SetPreviewHook([&caminho](const std::string& path) { caminho = path; });
  TReciboEntrada recibo;
  recibo.IdPedido = 77;
  EXPECT_TRUE(recibo.Imprimir());
  const std::string pdf = mardo::test::LerArquivo(caminho);
  fs::remove(caminho);
  // Runs of whitespace in the extracted text are collapsed, so the phrases below match however the
  // PDF spaces its words.
  const std::string texto = mardo::test::EspacosSimples(mardo::test::TextoPdf(pdf));
  for (const char* trecho :
       {"Vendedor.: JOAO VENDEDOR",
        "Recebemos de MARIA SILVA a importancia de (mil, duzentos e trinta e quatro reais e cinquenta e seis "
        "centavos)",
        "Pedido de Venda Nr: 0000077", "Valor da Venda: ******1.500,00", "Entrada: ******1.234,56",
        "A Prazo: ********265,44", "CUIABA, 20 Março 2026.", "CANTINA DA PRACA LTDA"}) {
    EXPECT_THAT(texto, HasSubstr(trecho));
  }
}

}  // namespace
}  // namespace vexa
