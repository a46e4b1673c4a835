/*
 * Exercises the model-62 document (NFCom) end to end: the layout's text-to-code converters, then a
 * fixture that sets up a São Paulo issuer, a client certificate and a fake tax authority, then
 * tests that build, sign, validate, send, query, reload and round-trip the document's XML. Each
 * TEST_F starts from SetUp, which empties the tables, points the NFCom reception and query
 * services at the fake authority and sets the parameters. A test then calls Nova for a billed
 * document and DuasLinhas for two service lines, and calls Save before Montar, Enviar or
 * Consultar. The fake authority keeps every message it received, which tests read through
 * Mensagens; an answer queued with Enfileirar changes how it replies to the next send.
 */
#include "catalog/parties/Cidade.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/RegistroServicosFiscais.h"
#include "fiscal/documents/NotaFiscal62.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"
#include "orders/ServicosFiscais.h"
#include "platform/nfe/NFCom.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/fiscal/EmissorSefazTeste.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using mardo::test::TRespostaSefaz;
using mardo::test::TSefazFalsa;
using zyl::TParametroEnum;

// Table-driven check of the three converters: each case pairs a converter with an input text and
// the layout value expected, and the text is streamed into the failure message so a broken case
// names itself.
TEST(ConversoresNFComTest, TextsBecomeTheLayoutsValues) {
  struct Caso {
    int32_t (*Conversor)(const std::string&);
    const char* Texto;
    int32_t Valor;
  };
  // An empty unit falls back to the value of UN (3), an unlisted ICMS code such as 102 lands on
  // the value of 90 (5), and PIS/COFINS 49 and 99 share 6, so these cases pin the defaults as well
  // as the direct mappings.
  const Caso casos[] = {
      {UnidadeNFCom, "MI", 0},      {UnidadeNFCom, "MB", 1},      {UnidadeNFCom, "GB", 2},
      {UnidadeNFCom, "UN", 3},      {UnidadeNFCom, "", 3},        {CSTICMSNFCom, "00", 0},
      {CSTICMSNFCom, "20", 1},      {CSTICMSNFCom, "40", 2},      {CSTICMSNFCom, "41", 3},
      {CSTICMSNFCom, "51", 4},      {CSTICMSNFCom, "90", 5},      {CSTICMSNFCom, "ICMSST", 6},
      {CSTICMSNFCom, "102", 5},     {CSTPisCofinsNFCom, "01", 0}, {CSTPisCofinsNFCom, "02", 1},
      {CSTPisCofinsNFCom, "06", 2}, {CSTPisCofinsNFCom, "07", 3}, {CSTPisCofinsNFCom, "08", 4},
      {CSTPisCofinsNFCom, "09", 5}, {CSTPisCofinsNFCom, "49", 6}, {CSTPisCofinsNFCom, "99", 6},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.Conversor(c.Texto), c.Valor) << c.Texto;
}

// A telecom company in São Paulo issuing NFCom in homologation against the fake authority.
class NotaFiscal62Test : public teste::EmissorSefazTest {
protected:
  // Calls the session fixture's SetUp directly, then empties every table the document reads or
  // writes, so each test starts with no notes, natures, companies or cities.
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TNFeNota", "TNFEProdutos", "TEstProdutoMovimento", "TEstProdutoMovimentoTributos", "TNFEPagamentos",
            "TNFEDestinatario", "TNFETransp", "TNFeEvento", "TNFEEmDuplicidade", "TNFComFaturamento", "TEstNatureza",
            "TGerEmpresa", "TGerCidade"});
    // Each test gets its own save folder, numbered by the shared counter, and any leftover from an
    // earlier run is removed so only this test's files are found there.
    pasta_ = mardo::test::TempDir() + "/nfcom-" + std::to_string(++contador_);
    std::filesystem::remove_all(pasta_);

    // Static, so PfxCliente runs only on the first SetUp and every later test in the process
    // reuses the same certificate path.
    static const std::string pfx = PfxCliente("nfcom-cliente.pfx", "TELECOM:11222333000181");
    sefaz_ = std::make_unique<TSefazFalsa>();
    configuracoes_ = std::make_shared<mardo::test::TConfiguracoesTeste>();
    // Only reception and query are pointed at the fake authority; these are the only two services
    // that appear in its message log in the tests below.
    for (const char* servico : {nfe::kServicoNFComRecepcao, nfe::kServicoNFComConsulta})
      configuracoes_->Definir("NFeWebServices", std::string("SP_2_62_") + servico, sefaz_->UrlNFCom(servico));
    ConfiancaNaSefaz(*configuracoes_, *sefaz_, false);
    // The guard installs these settings for the test's lifetime; TearDown releases it before the
    // fake authority.
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(configuracoes_);

    // The issuer's street given here reappears as the billing address in the round-trip test when
    // the billing address is not marked different.
    EmissorEmSaoPaulo("TELECOM BOA LIGACAO LTDA", "Boa Ligação", "3", "RUA DAS ANTENAS");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, SerieNFe, SerieNFCe, Mensagem) "
        "VALUES (1, 'SERVICO', 'PRESTACAO DE SERVICO DE COMUNICACAO', 1, 0, 0, 'SERVICO TRIBUTADO')");
    // Nature 1, inserted just above, becomes the default; its message is the "SERVICO TRIBUTADO"
    // that the first test expects to find only once in infCpl.
    Parametro(TParametroEnum::VdaNaturezaPadrao, 1);
    // The sent subscriber code, 000042, carries this customer number padded to six digits.
    Parametro(TParametroEnum::VdaClienteConsumidor, 42);
    Parametro(TParametroEnum::NFComSerie, 1);
    Parametro(TParametroEnum::DFeMensagemProcon, "TEXTO FIXO");
    // Environment 2 is homologation, matching the "2" in the service keys set above.
    Parametro(TParametroEnum::NfeAmbiente, 2);
    Parametro(TParametroEnum::DFeArquivoPFX, pfx);
    Parametro(TParametroEnum::DFeCertificadoSenha, kSenhaPfx);
  }

  void TearDown() override {
    // Clears the process-wide current company data so the next test cannot inherit it.
    SetDadosEmpresaAtual(std::nullopt);
    guarda_.reset();
    sefaz_.reset();
    SessaoComParametrosTest::TearDown();
  }

  // Taxes of one service line, as typed.
  struct TTaxas {
    // Rates are percentages; a zero ICMS or PIS rate makes Servico pick the exempt codes (ICMS 40,
    // PIS 49), and a zero FUST rate leaves the line without a FUST group in the XML.
    double pICMS = 0;
    double pPIS = 0;
    double pFUST = 0;
    // Withheld amounts in currency, not rates: they lower vNF but leave vProd untouched.
    double RetPIS = 0, RetCOFINS = 0, RetCSLL = 0, RetIRRF = 0;
  };

  // An NFCom as the factory makes it, for a company customer, with the billing of kind 0.
  std::unique_ptr<TNotaFiscal62> Nova() {
    // The factory returns the base class, so ownership is released into the cast; EXPECT_TRUE
    // records a failure if the factory made any class other than TNotaFiscal62.
    std::unique_ptr<TNotaFiscal> criada = TNotaFiscalFactory::CriarNota(62, 0);
    std::unique_ptr<TNotaFiscal62> nota(dynamic_cast<TNotaFiscal62*>(criada.release()));
    EXPECT_TRUE(nota);
    // Files the document writes go under this test's own folder.
    nota->Configuracoes().PastaSalvar = pasta_ + "/NFe";
    TDFeDestinatario& d = nota->Destinatario();
    d.SetCnpjCpf("33444555000172");
    d.SetNome("Provedor São João Ltda");
    d.indIEDest = nfe::TIndIEDest::inNaoContribuinte;
    d.Endereco().Email = "contas@provedor.com.br";
    // These billing fields are what kind 0 sends in the subscriber and gFat groups; the
    // billing-kind test shows kind 1 drops both.
    TNFComFaturamento& f = nota->Faturamento;
    f.tpAssinante = 1;
    f.tpServUtil = 4;
    f.nContrato = "CT-2025-7";
    f.dtContratoINI = zyl::EncodeDate(2025, 1, 1).Value();
    f.dtContratoFIM = zyl::EncodeDate(2026, 12, 31).Value();
    f.NroTermPrinc = "1133334444";
    f.cUFPrinc = "35";
    f.CompetFat = zyl::EncodeDate(2025, 5, 1).Value();
    f.dtVencimento = zyl::EncodeDate(2025, 6, 10).Value();
    f.dtPerUsoINI = zyl::EncodeDate(2025, 5, 1).Value();
    f.dtPerUsoFIM = zyl::EncodeDate(2025, 5, 31).Value();
    // The bar code is only compared back as stored, never parsed.
    f.codBarras = "23790000000000000000000000000000000000000000";
    f.urlQRCodePIX = "https://pix.example.com.br/qr/abc";
    return nota;
  }

  // Builds one service line of qtde units at unitario and derives every tax from base = qtde ×
  // unitario and the given rates. It then adds the line to the note and returns a reference to it.
  TItemNota& Servico(TNotaFiscal62& nota, int id, const char* unidade, double qtde, double unitario,
                     const TTaxas& taxas) {
    auto item = std::make_unique<TItemNota>(&nota);
    item->Produto.IdProduto = id;
    item->Produto.Descricao = "PLANO DE DADOS " + std::to_string(id);
    item->Produto.Embalagem = {"UN", 1};
    item->ProdutoPrincipal.Unidade = {"UN", 1};
    item->Qtde = qtde;
    item->Unitario = unitario;
    // The NFCom unit as text; the converter turns it into uMed, so UN gives 3 and MB gives 1 in
    // the built item.
    item->NFCom_uMed = unidade;
    item->AtualizarDadosProduto();
    TTributacaoItem& t = item->GetTributacao();
    t.TribInfManual = true;  // no tax rules in this database: the item's taxes stand as typed
    t.RegTrib = nfe::TRegTrib::RTRegimeNormal;
    // The CFOP typed here is what the built item shows as cClass (5307).
    t.CFOP = "5307";
    // For the taxed line of DuasLinhas, base = 1 × 100, so vICMS = 100 × 25 / 100 = 25, vPIS =
    // 0.65 and FUST = 1. For the MB line, base = 1000 × 0.02 = 20 and every computed tax is zero.
    const double base = qtde * unitario;
    t.Imposto.ICMS.CST = taxas.pICMS > 0 ? nfe::TCSTIcms::cst00 : nfe::TCSTIcms::cst40;
    t.Imposto.ICMS.vBC = base;
    t.Imposto.ICMS.pICMS = taxas.pICMS;
    t.Imposto.ICMS.vICMS = base * taxas.pICMS / 100;
    t.Imposto.PIS.CST = taxas.pPIS > 0 ? nfe::TCSTPisCofins::pc01 : nfe::TCSTPisCofins::pc49;
    t.Imposto.PIS.vBC = base;
    t.Imposto.PIS.pPIS = taxas.pPIS;
    t.Imposto.PIS.vPIS = base * taxas.pPIS / 100;
    // COFINS is always sent as 49, whatever the rates.
    t.Imposto.COFINS.CST = nfe::TCSTPisCofins::pc49;
    // FUST takes base, rate and value in that order, like IRRF below, whose rate is fixed at 1.5
    // while its value comes from the typed withholding; the totals test reads vBCIRRF 100 and
    // vIRRF 1.5 back.
    t.TributosRetidos.FUST = {base, taxas.pFUST, base * taxas.pFUST / 100};
    t.TributosRetidos.PIS.Valor = taxas.RetPIS;
    t.TributosRetidos.COFINS.Valor = taxas.RetCOFINS;
    t.TributosRetidos.CSLL.Valor = taxas.RetCSLL;
    t.TributosRetidos.IRRF = {base, 1.5, taxas.RetIRRF};
    // Taken before the move because item is empty afterwards; the note owns the line from here on.
    TItemNota& referencia = *item;
    nota.AdicionarItem(std::move(item));
    return referencia;
  }

  // Two lines: 100.00 with ICMS, PIS, FUST and withholdings; 20.00 in MB without rates.
  void DuasLinhas(TNotaFiscal62& nota) {
    // Withholdings add up to 0.65 + 3 + 1 + 1.5 = 6.15, which the totals test subtracts from vProd
    // 120 to get vNF 113.85.
    TTaxas tributado;
    tributado.pICMS = 25;
    tributado.pPIS = 0.65;
    tributado.pFUST = 1;
    tributado.RetPIS = 0.65;
    tributado.RetCOFINS = 3;
    tributado.RetCSLL = 1;
    tributado.RetIRRF = 1.5;
    Servico(nota, 1, "UN", 1, 100, tributado);
    // 1000 × 0.02 = 20 with every rate zero: ICMS 40, PIS 49 and no FUST group.
    Servico(nota, 2, "MB", 1000, 0.02, TTaxas{});
  }

  // Reads one column of this note's header row by company and id; the value comes back as text, so
  // numeric columns compare in their string form, such as 113.85 or 1.5.
  std::string Coluna(const TNotaFiscal& nota, const char* coluna) {
    return Scalar(
               zyl::Format("SELECT %s FROM TNFeNota WHERE Empresa=%d AND IdNota=%d", coluna, nota.Empresa, nota.IdNota))
        .AsString();
  }

  // Shared by every fixture instance in the process and incremented in SetUp, so folder names
  // never repeat within a run.
  static inline int contador_ = 0;
  std::string pasta_;
  std::unique_ptr<TSefazFalsa> sefaz_;
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
};

// The whole road: made by the factory, built, signed, valid against our schema, authorised by the
// fake authority, and kept with its protocol and its XML.
TEST_F(NotaFiscal62Test, AnNFComIsBuiltSignedValidatedAndAuthorised) {
  auto nota = Nova();
  DuasLinhas(*nota);
  // The CR/LF becomes ';' in infCpl, and the second line repeats the nature's message, which the
  // sent XML carries only once.
  nota->InfAdicionaisComp = "CONTRATO 7\r\nSERVICO TRIBUTADO";
  nota->Save();
  TProtocoloSEFAZ protocolo;

  // Builds, signs, validates and sends; an authorisation leaves Situacao 2 on the note and Status
  // P on its row.
  nota->Enviar(protocolo);

  // ASSERT stops the test here if the note was not authorised, and the validation text explains
  // why.
  ASSERT_EQ(nota->Situacao, 2) << nota->Validacao.Text();
  EXPECT_EQ(protocolo.cStat, 100);
  EXPECT_EQ(protocolo.Protocolo, "362000000000001");
  EXPECT_EQ(Coluna(*nota, "Status"), "P");
  EXPECT_EQ(Coluna(*nota, "RecebimentoProtocolo"), "362000000000001");
  EXPECT_EQ(Coluna(*nota, "xMotivo"), "Autorizado o uso da NFCom");
  // XML_NFe holds the processed document (nfcomProc); its digest must equal the stored digVal, and
  // the signature and schema are checked on that stored text.
  const std::string xml = Coluna(*nota, "XML_NFe");
  EXPECT_NE(xml.find("<nfcomProc"), std::string::npos);
  EXPECT_EQ(Coluna(*nota, "digVal"), nfe::DigestValue(xml));
  std::string erro;
  EXPECT_TRUE(nfe::VerifyXml(xml, erro)) << erro;
  EXPECT_TRUE(nfe::ValidateSchemaFile(xml, zyl::JoinPath(PastaSchemas(), "NFCom/nfcom_v1.00.xsd"), erro)) << erro;

  // What was sent: one reception, of this key, with the subscriber and invoice groups.
  const auto mensagens = sefaz_->Mensagens();
  // Exactly one message: when the reception answers, no consultation follows.
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].Servico, "NFComRecepcao");
  const nfe::TNFCom enviado = nfe::ReadXmlNFCom(mensagens[0].Mensagem);
  EXPECT_EQ(enviado.Chave(), nota->Chave);
  EXPECT_EQ(enviado.ide.mod, 62);
  // cNF keeps the last seven digits of the note id, e.g. id 12345678 gives 2345678.
  EXPECT_EQ(enviado.ide.cNF, nota->IdNota % 10000000);
  EXPECT_TRUE(enviado.assinante.Informado);
  EXPECT_EQ(enviado.assinante.iCodAssinante, "000042");
  EXPECT_TRUE(enviado.gFat.Informado);
  EXPECT_EQ(enviado.gFat.urlQRCodePIX, "https://pix.example.com.br/qr/abc");
  // The recipient's name is sent without its accents.
  EXPECT_EQ(enviado.dest.xNome, "Provedor Sao Joao Ltda");
  // No substituted document, so no gSub group is written.
  EXPECT_FALSE(mensagens[0].Mensagem.find("<gSub") != std::string::npos);
  EXPECT_EQ(enviado.infAdic.infCpl, "CONTRATO 7;SERVICO TRIBUTADO;TEXTO FIXO");  // the message once

  // Built again, the authorised document is read from what was stored, to the byte.
  nota->Montar();
  EXPECT_EQ(nota->ComponenteNFCom().GerarXML(), xml);

  // The authority's answer reads back as the same document.
  TProtocoloSEFAZ consulta;
  // Consultar returns false with the reason in erro; the query must leave the note authorised.
  ASSERT_TRUE(nota->Consultar(consulta, erro)) << erro;
  EXPECT_EQ(consulta.cStat, 100);
  // A protocol is 15 characters, like the one the reception returned.
  EXPECT_EQ(consulta.Protocolo.size(), 15u);
  EXPECT_EQ(nota->Situacao, 2);
}

// The items and totals: the taxes a line carries only with their rates, the funds, the withholdings,
// and a vNF without the withheld taxes, kept in the header columns too.
TEST_F(NotaFiscal62Test, ItemsCarryTheirTaxesAndTheTotalLeavesOutTheWithholdings) {
  auto nota = Nova();
  DuasLinhas(*nota);
  nota->Save();
  // Save comes before Montar, as in every test here; NFCom() then exposes the built model.
  nota->Montar();
  const nfe::TNFCom& n = nota->NFCom();
  ASSERT_EQ(n.det.size(), 2u);

  const nfe::TNFComDet& tributado = n.det[0];
  EXPECT_EQ(tributado.nItem, 1);
  EXPECT_EQ(tributado.prod.cClass, 5307);
  // UN maps to 3, as in the converter table.
  EXPECT_EQ(tributado.prod.uMed, 3);
  EXPECT_EQ(tributado.imposto.ICMS.CST, 0);
  EXPECT_DOUBLE_EQ(tributado.imposto.ICMS.vICMS, 25);
  // ICMS 00 and PIS 01 both convert to 0.
  EXPECT_EQ(tributado.imposto.PIS.CST, 0);
  EXPECT_DOUBLE_EQ(tributado.imposto.PIS.Valor, 0.65);
  EXPECT_DOUBLE_EQ(tributado.imposto.FUST.Valor, 1);
  EXPECT_DOUBLE_EQ(tributado.imposto.retTrib.vIRRF, 1.5);
  EXPECT_DOUBLE_EQ(tributado.imposto.retTrib.vBCIRRF, 100);

  const nfe::TNFComDet& isento = n.det[1];
  EXPECT_EQ(isento.prod.uMed, 1);
  // ICMS 40 converts to 2, and the exempt line sends a zero base even though Servico typed 20 as
  // vBC.
  EXPECT_EQ(isento.imposto.ICMS.CST, 2);
  EXPECT_DOUBLE_EQ(isento.imposto.ICMS.vBC, 0);
  // PIS 49 converts to 6.
  EXPECT_EQ(isento.imposto.PIS.CST, 6);
  EXPECT_DOUBLE_EQ(isento.imposto.FUST.Aliquota, 0);
  const std::string xml = nota->ComponenteNFCom().GerarXML();
  // Exempt ICMS is written as its CST only; the taxed one carries base, rate and value at two
  // decimals.
  EXPECT_NE(xml.find("<ICMS40><CST>40</CST></ICMS40>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<ICMS00><CST>00</CST><vBC>100.00</vBC><pICMS>25.00</pICMS><vICMS>25.00</vICMS></ICMS00>"),
            std::string::npos);
  // find and rfind agree only when <FUST> occurs at most once; the taxed line's rate of 1 supplies
  // the single group.
  EXPECT_EQ(xml.find("<FUST>"), xml.rfind("<FUST>"));  // only the line with a rate

  // No substituted document: the group stays out.
  EXPECT_TRUE(n.gSub.chNFCom.empty());
  // The group's model still holds defaults (mod 21 and a fixed competence), so it is the empty
  // key, not empty fields, that keeps gSub out of the XML.
  EXPECT_EQ(n.gSub.gNF.mod, 21);
  EXPECT_DOUBLE_EQ(n.gSub.gNF.CompetEmis, zyl::EncodeDate(2024, 1, 1).Value());
  EXPECT_EQ(xml.find("<gSub>"), std::string::npos);

  EXPECT_DOUBLE_EQ(n.total.vProd, 120);
  EXPECT_DOUBLE_EQ(n.total.vICMS, 25);
  EXPECT_DOUBLE_EQ(n.total.vFUST, 1);
  // 120 − 6.15 = 113.85: the withheld PIS, COFINS, CSLL and IRRF leave vNF, while ICMS and FUST do
  // not.
  EXPECT_DOUBLE_EQ(n.total.vNF, 120 - 0.65 - 3 - 1 - 1.5);
  // The document's own totals follow the same rule, and the save writes them.
  EXPECT_DOUBLE_EQ(nota->Totais.vNF, 113.85);
  nota->Save();
  // Columns come back as text, so the stored values read as 113.85, 1.5 and 1.
  EXPECT_EQ(Coluna(*nota, "TT_vNF"), "113.85");
  EXPECT_EQ(Coluna(*nota, "TT_vRetIRRF"), "1.5");
  EXPECT_EQ(Coluna(*nota, "TT_vFUST"), "1");
}

// Billing kind 1 sets tpFat 1 and drops both the subscriber and the invoice groups that kind 0
// sends.
TEST_F(NotaFiscal62Test, ABillingKindOtherThanNormalCarriesNoSubscriberNorInvoice) {
  auto nota = Nova();
  DuasLinhas(*nota);
  nota->Faturamento.TipoFaturamento = 1;
  nota->Save();
  nota->Montar();
  const nfe::TNFCom& n = nota->NFCom();
  EXPECT_EQ(n.ide.tpFat, 1);
  EXPECT_FALSE(n.assinante.Informado);
  EXPECT_FALSE(n.gFat.Informado);
  const std::string xml = nota->ComponenteNFCom().GerarXML();
  EXPECT_EQ(xml.find("<assinante>"), std::string::npos);
  EXPECT_EQ(xml.find("<gFat>"), std::string::npos);
}

// Only purposes 0, 2 and 6 have an NFCom counterpart.
TEST_F(NotaFiscal62Test, APurposeWithoutNFComCounterpartCannotBeBuilt) {
  struct Caso {
    uint8_t Finalidade;
    int32_t finNFCom;  // -1: refused
  };
  // Purpose 6 maps to finNFCom 1, purposes 0 and 2 keep their value, and purposes 1 and 3 must
  // throw from Montar.
  for (const Caso& c : {Caso{0, 0}, Caso{2, 2}, Caso{6, 1}, Caso{1, -1}, Caso{3, -1}}) {
    auto nota = Nova();
    DuasLinhas(*nota);
    nota->Finalidade = c.Finalidade;
    // For a refused purpose, reaching ADD_FAILURE means Montar accepted it; the expected throw
    // skips that line.
    if (c.finNFCom < 0) {
      try {
        nota->Montar();
        ADD_FAILURE() << "finalidade " << int(c.Finalidade);
      } catch (const EErroNotaFiscal& e) {
        EXPECT_STREQ(e.what(), "Finalidade nao se aplica a NFCom (modelo 62)");
      }
    } else {
      nota->Montar();
      EXPECT_EQ(nota->NFCom().ide.finNFCom, c.finNFCom) << int(c.Finalidade);
    }
  }
}

// A document without items cannot be saved; built and signed as it is, it fails validation with one
// message.
TEST_F(NotaFiscal62Test, WithoutItemsValidationSaysOnlyNotaSemProdutos) {
  auto nota = Nova();
  // Montar and Assinar run without items and still produce signed XML; only Validar reports the
  // lack.
  nota->Montar();
  std::string xml;
  nota->Assinar(xml);
  // ASSERT so that Validar runs only on signed text.
  ASSERT_FALSE(xml.empty()) << nota->Validacao.Text();
  nota->Validar();
  EXPECT_FALSE(nota->Validada);
  // Exactly one line; the leading " - " is part of the message format.
  EXPECT_EQ(nota->Validacao.Linhas(), std::vector<std::string>{" - Nota sem produtos"});
}

// A wrong code of the issuer or of the recipient is named; valid ones go on to the signature and the schema.
// Nothing is sent.
TEST_F(NotaFiscal62Test, ValidarMunicipioNamesAWrongCodeAndOtherwiseSignsAndValidates) {
  auto valida = Nova();
  DuasLinhas(*valida);
  // A valid issuer and recipient pass the check without throwing.
  EXPECT_NO_THROW(valida->ValidarMunicipio());

  auto destinatarioErrado = Nova();
  DuasLinhas(*destinatarioErrado);
  // The recipient gets a city whose code the check refuses by name.
  destinatarioErrado->Destinatario().Endereco().DefinirTerritorios(CriarTerritorio(3509503, "CAMPINAS"), "SP",
                                                                   CriarTerritorio(1058, "BRASIL"));
  // emitenteErrado is made after this update; destinatarioErrado, made before it, is still
  // expected to report only the recipient's city.
  Exec("UPDATE TGerCidade SET CodigoIBGE=3550307 WHERE IdCidade=1");
  auto emitenteErrado = Nova();
  DuasLinhas(*emitenteErrado);
  // Each wrong note must throw ENFeException naming its city; returning normally means the code
  // was accepted.
  for (const auto& [nota, mensagem] :
       {std::pair{destinatarioErrado.get(), "Código do município CAMPINAS está incorreto"},
        std::pair{emitenteErrado.get(), "Código do município SAO PAULO está incorreto"}}) {
    try {
      nota->ValidarMunicipio();
      ADD_FAILURE() << "aceita: " << mensagem;
    } catch (const nfe::ENFeException& e) {
      EXPECT_STREQ(e.what(), mensagem);
    }
  }
  // ValidarMunicipio works locally: the fake authority received nothing.
  EXPECT_TRUE(sefaz_->Mensagens().empty());
}

TEST_F(NotaFiscal62Test, AnAuthorityRefusalIsKeptWithItsCode) {
  // The queued rejection answers the next send; the stored xMotivo gets its code appended as
  // "(Código 539)".
  sefaz_->Enfileirar(TRespostaSefaz::Rejeicao(539, "Rejeição: CNPJ do destinatário inválido"));
  auto nota = Nova();
  DuasLinhas(*nota);
  nota->Save();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);
  // Situacao 3 and Status R mark a refusal.
  EXPECT_EQ(nota->Situacao, 3);
  EXPECT_EQ(Coluna(*nota, "Status"), "R");
  EXPECT_EQ(Coluna(*nota, "xMotivo"), "Rejeição: CNPJ do destinatário inválido (Código 539)");
  // No consultation of duplicates through the NF-e services.
  EXPECT_EQ(sefaz_->Mensagens().size(), 1u);
}

// An authorisation whose answer was lost is found by one query of the key.
TEST_F(NotaFiscal62Test, ALostAnswerIsSettledByOneConsultation) {
  // The fake authority closes the connection instead of answering the reception; the note still
  // ends authorised, with the protocol taken from the query.
  sefaz_->Enfileirar(mardo::test::TTipoRespostaSefaz::Fechada);
  auto nota = Nova();
  DuasLinhas(*nota);
  nota->Save();
  TProtocoloSEFAZ protocolo;
  nota->Enviar(protocolo);
  EXPECT_EQ(nota->Situacao, 2) << nota->Validacao.Text();
  EXPECT_EQ(Coluna(*nota, "RecebimentoProtocolo"), "362000000000001");
  EXPECT_NE(Coluna(*nota, "XML_NFe").find("<protNFCom"), std::string::npos);
  const auto mensagens = sefaz_->Mensagens();
  // Two messages: the reception whose answer was lost, then a single NFComConsulta.
  ASSERT_EQ(mensagens.size(), 2u);
  EXPECT_EQ(mensagens[1].Servico, "NFComConsulta");
}

// The billing row: saved and read back whole; its address follows the recipient's unless marked.
TEST_F(NotaFiscal62Test, TheBillingRowRoundTripsAndItsAddressFollowsTheRecipientUnlessMarked) {
  // Registers the fiscal services behind the ServicosFiscais port used at the end of each pass.
  RegistrarServicosFiscais();
  // One pass with the billing address following the recipient, one with its own address.
  for (const bool diferente : {false, true}) {
    auto nota = Nova();
    DuasLinhas(*nota);
    nota->Faturamento.codDebAuto = "DEB-77";
    nota->Faturamento.codBanco = "237";
    nota->Faturamento.codAgencia = "1234";
    nota->Faturamento.EnderecoDiferente = diferente;
    // Positional; the fields checked below are street, city code 3550308 and CEP 1002000.
    nota->Faturamento.Endereco = {"RUA DA COBRANCA", "9", "", "VILA", 3550308, "SAO PAULO", 1002000, "SP", "", ""};
    nota->Save();

    // Loads by id alone through the factory, which must return the model-62 class with the billing
    // row filled in.
    std::unique_ptr<TNotaFiscal> lida = TNotaFiscalFactory::CarregarNota(nota->IdNota);
    auto* nfcom = dynamic_cast<TNotaFiscal62*>(lida.get());
    ASSERT_NE(nfcom, nullptr);
    const TNFComFaturamento& f = nfcom->Faturamento;
    // Kind 0 is never set by Nova, so it is the default that reads back.
    EXPECT_EQ(f.TipoFaturamento, 0);
    EXPECT_EQ(f.tpAssinante, 1);
    EXPECT_EQ(f.tpServUtil, 4);
    EXPECT_EQ(f.nContrato, "CT-2025-7");
    EXPECT_EQ(f.NroTermPrinc, "1133334444");
    EXPECT_EQ(f.cUFPrinc, "35");
    EXPECT_DOUBLE_EQ(f.dtContratoFIM, zyl::EncodeDate(2026, 12, 31).Value());
    EXPECT_DOUBLE_EQ(f.CompetFat, zyl::EncodeDate(2025, 5, 1).Value());
    EXPECT_DOUBLE_EQ(f.dtVencimento, zyl::EncodeDate(2025, 6, 10).Value());
    EXPECT_DOUBLE_EQ(f.dtPerUsoFIM, zyl::EncodeDate(2025, 5, 31).Value());
    EXPECT_EQ(f.codBarras, nota->Faturamento.codBarras);
    EXPECT_EQ(f.codDebAuto, "DEB-77");
    EXPECT_EQ(f.codBanco, "237");
    EXPECT_EQ(f.codAgencia, "1234");
    EXPECT_EQ(f.urlQRCodePIX, "https://pix.example.com.br/qr/abc");
    // When the address is not marked different, the address typed above is not kept and the loaded
    // one is the recipient's.
    EXPECT_EQ(f.EnderecoDiferente, diferente);
    if (diferente) {
      EXPECT_EQ(f.Endereco.xLgr, "RUA DA COBRANCA");
      EXPECT_EQ(f.Endereco.CEP, 1002000);
    } else {
      // The recipient's address is the issuer's copy here.
      EXPECT_EQ(f.Endereco.xLgr, "RUA DAS ANTENAS");
      EXPECT_EQ(f.Endereco.nro, "100");
      EXPECT_EQ(f.Endereco.cMun, 3550308);
      EXPECT_EQ(f.Endereco.CEP, 1001000);
      EXPECT_EQ(f.Endereco.UF, "SP");
      EXPECT_EQ(f.Endereco.email, "contas@provedor.com.br");
    }
    // Through the registered port too, in its class.
    std::unique_ptr<IDocumentoFiscal> documento = ServicosFiscais().CarregarNota(nota->IdNota);
    EXPECT_NE(dynamic_cast<TNotaFiscal62*>(documento.get()), nullptr);
    EXPECT_EQ(documento->GetModelo(), 62);
  }
}

// The document's XML model: read back as it was written.
TEST(NFComXmlTest, ADocumentReadAndWrittenAgainIsTheSame) {
  // Builds a model by hand, writes it, reads it back and writes it again; the two texts must
  // match, and so must the parts compared by value.
  nfe::TNFCom n;
  n.Id = "NFCom35250511222333000181620010000000011000012345";
  n.ide.cUF = 35;
  n.ide.serie = 1;
  n.ide.nNF = 1;
  n.ide.cNF = 1234;
  n.ide.cDV = 5;
  n.ide.dhEmi = zyl::EncodeDateTime(2025, 5, 20, 10, 0, 0).Value();
  n.ide.cMunFG = 3550308;
  n.ide.verProc = "MardoAPI-1.0";
  n.emit = {"11222333000181",
            "111222333444",
            "TELECOM",
            "",
            {"RUA A", "1", "", "CENTRO", 3550308, "SAO PAULO", 1001000, "SP", "", ""}};
  n.dest.xNome = "CLIENTE";
  n.dest.CNPJCPF = "12345678909";
  n.dest.enderDest = n.emit.enderEmit;
  n.assinante = {true, "000042", 1, 4, "CT", 0, 0, "", 35};
  nfe::TNFComDet& d = n.det.emplace_back();
  d.nItem = 1;
  d.prod = {600101, "000001", "PLANO", 1, 2, 3.5, 0, 0, 7};
  d.imposto.ICMS = {0, 7, 18, 1.26};
  d.imposto.FUST = {7, 1, 0.07};
  d.imposto.retTrib.vIRRF = 0.1;
  n.total.vProd = 7;
  n.total.vNF = 6.9;
  n.gFat.Informado = true;
  n.gFat.CompetFat = zyl::EncodeDate(2025, 5, 1).Value();
  n.gFat.dVencFat = zyl::EncodeDate(2025, 6, 10).Value();
  n.gFat.codBarras = "123";
  n.infAdic.infCpl = "TEXTO";
  // The protocol's key is the Id without its five-character prefix, the same value Chave must
  // return after reading.
  n.protNFCom = {"1.00", 2, "SEFAZ", n.Id.substr(5), 0, "2025-05-20T14:30:00-03:00", "362000000000001", "", 100, "OK"};

  const std::string xml = nfe::WriteXmlNFCom(n);
  nfe::TNFCom lida = nfe::ReadXmlNFCom(xml);
  EXPECT_EQ(nfe::WriteXmlNFCom(lida), xml);
  EXPECT_EQ(lida.Chave(), n.Id.substr(5));
  EXPECT_EQ(lida.det, n.det);
  EXPECT_EQ(lida.assinante, n.assinante);
  EXPECT_DOUBLE_EQ(lida.gFat.CompetFat, n.gFat.CompetFat);
  // The competence is written as year and month only, without the day.
  EXPECT_NE(xml.find("<CompetFat>202505</CompetFat>"), std::string::npos);
  // uMed is written as its number.
  EXPECT_NE(xml.find("<uMed>2</uMed>"), std::string::npos);
  // A document with a different root element (an NFe) is refused with XmlError rather than read as
  // an empty NFCom.
  EXPECT_THROW(nfe::ReadXmlNFCom("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"), nfe::XmlError);
}

}  // namespace
}  // namespace vexa
