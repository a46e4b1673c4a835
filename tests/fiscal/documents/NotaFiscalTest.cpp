/*
 * Tests TNotaFiscal on its own: defaults taken from session parameters and natures, save and
 * reload of the header and every part, status handling on save, key generation, validation rules,
 * totals and the sharing of values over items, and copying. The fixture clears every table the
 * document writes and inserts companies 1 and 3. It adds nature 1 (sale, no series of its own) and
 * nature 5 (operation type 6, series 7 and 8), and sets series 2, 3 and 4 for models 55, 65 and
 * 62. Nova builds a document whose items are worth 10 each, so vNF is 10 times the item count.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/NotaFiscal.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Dates.h"
#include "platform/nfe/ChaveAcesso.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using zyl::TParametroEnum;

// The record without the electronic document's building, which the model classes add.
class TNotaFiscalTeste : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  void Montar() override {}
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
};

class NotaFiscalTest : public SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TNFeNota", "TEstProdutoMovimento", "TEstNatureza", "TGerEmpresa", "TNFEProdutos",
            "TEstProdutoMovimentoTributos", "TNFEPagamentos", "TNFECupomPedido", "TNFEDestinatario", "TNFETransp",
            "TNFETransp_Vol", "TNFEFatura", "TNFEDuplicata", "TNFEDocumentoReferenciado", "TNFEInfoCompra",
            "TNFEAutorizaBaixarXML", "TNFeEndereco", "TNFComFaturamento", "TNFeGuiaTransito", "TNFeDefensivo"});
    Parametro(TParametroEnum::NFCeAgruparItens, false);
    TDadosEmpresaAtual empresa;
    empresa.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    empresa.UF = "MT";
    SetDadosEmpresaAtual(empresa);
    // Company 3 must exist because DFeIdEmitente 3 makes it the issuer, and tests expect its name
    // EMPRESA 3.
    for (int empresa : {1, 3})
      Exec(zyl::Format("INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj) VALUES (%d, "
                       "'EMPRESA %d', 'EMPRESA %d', '12345678000195')",
                       empresa, empresa, empresa));
    // Series 0 on nature 1 lets the model parameters decide. Nature 5's own series 7 (NF-e) and 8
    // (NFC-e) override them.
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
         "(1, 'VENDA', 'VENDA DE MERCADORIA', 1, 0, 0)");
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
         "(5, 'DEVOLUCAO', 6, 7, 8)");
    Parametro(TParametroEnum::NFeSerie, 2);
    Parametro(TParametroEnum::NFCeSerie, 3);
    Parametro(TParametroEnum::NFComSerie, 4);
  }

  void TearDown() override {
    // The company data set in SetUp is dropped so it does not leak into later fixtures.
    SetDadosEmpresaAtual(std::nullopt);
    SessaoComParametrosTest::TearDown();
  }

  // A document of the model with one item (a document without items does not save).
  static std::unique_ptr<TNotaFiscalTeste> Nova(int32_t modelo, int itens = 1) {
    auto nota = zyl::NewRecord<TNotaFiscalTeste>();
    nota->Iniciar(modelo);
    // Products start at 101, each with quantity 1 and unit price 10.
    for (int i = 1; i <= itens; ++i) nota->AdicionarItem(Item(*nota, 100 + i, 1, 10));
    return nota;
  }
  // NCM and packaging are filled so the item passes validation. The optional order id marks an
  // item as coming from an order.
  static std::unique_ptr<TItemNota> Item(TNotaFiscal& nota, int32_t produto, double qtde, double unitario,
                                         int32_t pedido = 0) {
    auto item = std::make_unique<TItemNota>(&nota);
    item->Produto.IdProduto = produto;
    item->Produto.Descricao = "PRODUTO " + std::to_string(produto);
    item->Produto.Embalagem = {"UN", 1};
    item->Produto.NCM = "21069090";
    item->ProdutoPrincipal.Unidade = {"UN", 1};
    item->Qtde = qtde;
    item->Unitario = unitario;
    item->IdPedido = pedido;
    return item;
  }
};

// Nature 1 has no series, so each model takes its parameter: 65 gives 3, 55 gives 2 and 62 gives
// 4. The nature's DescricaoNF becomes the operation text, and Usuario comes from the session.
TEST_F(NotaFiscalTest, CreateTakesTheSessionsParametersAndTheModelsSeries) {
  Parametro(TParametroEnum::VdaNaturezaPadrao, std::string("1"));
  Parametro(TParametroEnum::VdaClienteConsumidor, std::string("CONSUMIDOR"));
  auto nfce = Nova(65);
  EXPECT_EQ(nfce->Empresa, 1);
  EXPECT_EQ(nfce->IdEmitente, 1);
  EXPECT_EQ(nfce->IdNatureza, 1);
  EXPECT_EQ(nfce->IdCliente, 1);  // not a number
  EXPECT_EQ(nfce->Serie(), 3);
  EXPECT_EQ(nfce->Finalidade, 0);
  EXPECT_EQ(nfce->Usuario, "Caixa Sete");
  EXPECT_EQ(nfce->NaturezaOperacao(), "VENDA DE MERCADORIA");
  EXPECT_EQ(Nova(55)->Serie(), 2);
  EXPECT_EQ(Nova(62)->Serie(), 4);

  // The nature's own series, and a return nature makes a return document; parameter 402 names the issuer.
  Parametro(TParametroEnum::VdaNaturezaPadrao, std::string("5"));
  Parametro(TParametroEnum::VdaClienteConsumidor, std::string("12"));
  Parametro(TParametroEnum::DFeIdEmitente, 3);
  auto devolucao = Nova(55);
  EXPECT_EQ(devolucao->Serie(), 7);
  EXPECT_EQ(Nova(65)->Serie(), 8);
  EXPECT_EQ(devolucao->Finalidade, 3);
  EXPECT_EQ(devolucao->IdCliente, 12);
  EXPECT_EQ(devolucao->IdEmitente, 3);
  EXPECT_EQ(devolucao->Empresa, 1);
}

// The number is padded to six digits and the series to three. A zero number is left out, and with
// model 57 and series 0 only NF-e remains.
TEST_F(NotaFiscalTest, ToStringNamesModelNumberAndSeries) {
  auto nota = Nova(65);
  nota->nNF = 123;
  nota->SerieNota = 1;
  EXPECT_EQ(nota->ToString(), "NFC-e Modelo 65 Nº 000123 Série 001");
  nota->Modelo = 55;
  nota->nNF = 0;
  EXPECT_EQ(nota->ToString(), "NF-e Modelo 55 Série 001");
  nota->Modelo = 62;
  EXPECT_EQ(nota->ToString(), "NFCom Modelo 62 Série 001");
  nota->Modelo = 57;
  nota->SerieNota = 0;
  EXPECT_EQ(nota->ToString(), "NF-e");
}

// The existing model 65, series 3 row holds number 41 in another environment, and the drawn number
// is still 42. IdPedido 0 is written as NULL.
TEST_F(NotaFiscalTest, SaveDrawsNumberAndIdAndLoadReadsTheHeaderBack) {
  Exec("INSERT INTO TNFeNota (Empresa, IdNota, Ambiente, Modelo, Serie, nNF) VALUES (1, 900000, '2', 65, 3, 41)");
  auto nota = Nova(65);
  nota->Ambiente = 1;
  nota->IdPedido = 0;
  nota->IdFornecedor = 0;
  nota->Chave = "35241212345678000195650030000000421000000421";
  nota->Save();
  EXPECT_GT(nota->IdNota, 0);
  EXPECT_EQ(nota->nNF, 42);
  EXPECT_TRUE(Scalar(zyl::Format("SELECT IdPedido FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).IsNull());

  auto lida = zyl::NewRecord<TNotaFiscalTeste>();
  lida->CarregarNota(nota->IdNota);
  EXPECT_EQ(lida->nNF, 42);
  EXPECT_EQ(lida->Modelo, 65);
  EXPECT_EQ(lida->Serie(), 3);
  EXPECT_EQ(lida->Ambiente, 1);
  EXPECT_EQ(lida->Situacao, 0);
  EXPECT_EQ(lida->Origem, 2);
  EXPECT_EQ(lida->Chave, nota->Chave);
  EXPECT_DOUBLE_EQ(lida->GetvNF(), 10);
  ASSERT_EQ(lida->Itens().GetCount(), 1u);
  EXPECT_EQ(lida->NaturezaOperacao(), "VENDA DE MERCADORIA");

  // Saved again: an update of the same row, keeping number and id.
  lida->Itens().GetItem(0).Qtde = 2;
  lida->ItemAlterado(lida->Itens().GetItem(0));
  lida->Save();
  // Still two model 65 rows, so the second Save updated the row. TT_vNF became 20 because
  // ItemAlterado recalculated the totals after Qtde went to 2.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFeNota WHERE Modelo=65").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(Scalar(zyl::Format("SELECT TT_vNF FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsFloat(),
                   20);

  // A missing id raises ERecordNotFound with the id in its message.
  try {
    lida->CarregarNota(777777);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Nota 777777 não encontrada !!!");
  }
}

// Situations 3 and 9 are reset to 0 on save. The row stays status G with number and key kept.
TEST_F(NotaFiscalTest, RejectedAndWaitingGoBackToPendingKeepingNumberAndKeyWhileAnAuthorisedOneIsNotWritten) {
  auto nota = Nova(55);
  nota->Chave = "CHAVE";
  nota->Save();
  const int32_t numero = nota->nNF;
  for (uint8_t situacao : {uint8_t{3}, uint8_t{9}}) {
    nota->Situacao = situacao;
    nota->Save();
    EXPECT_EQ(nota->Situacao, 0);
    EXPECT_EQ(nota->nNF, numero);
    EXPECT_EQ(Scalar(zyl::Format("SELECT Status || Chave FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsString(),
              "GCHAVE");
  }
  // Situation 2 with a changed total leaves the row as it was, still status G.
  nota->Situacao = 2;
  nota->Totais.vNF = 99;
  nota->Save();
  EXPECT_EQ(Scalar(zyl::Format("SELECT Status FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsString(), "G");
}

// DataSped is written only for emission types 1 and 8. Types 0 and 6 leave it empty even with a
// contingency time set.
TEST_F(NotaFiscalTest, TheBookkeepingDateIsWrittenOnlyForContingencyEmissions) {
  for (uint8_t tipo : {uint8_t{0}, uint8_t{1}, uint8_t{6}, uint8_t{8}}) {
    auto nota = Nova(65);
    nota->TipoEmissao = tipo;
    nota->Contingencia.DataHora = 45000.5;
    nota->Save();
    const bool comData =
        !Scalar(zyl::Format("SELECT DataSped FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).IsEmptyOrNull();
    EXPECT_EQ(comData, tipo == 1 || tipo == 8) << "emission type " << int(tipo);
  }
}

// AtualizarSituacao(5) writes status C. Movement ids equal the warehouse numbers, and rows are
// read in warehouse order 3, 99.
TEST_F(NotaFiscalTest, ACancellationStopsTheStockMovementsByOrigin) {
  for (const char* origem : {"GER", "PDV"}) {
    Limpar({"TEstProdutoMovimento"});
    auto nota = Nova(65);
    nota->Origem = OrigemDoTexto(origem);
    nota->Save();
    for (int almox : {99, 3})
      Exec(zyl::Format("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdAlmox, IdNotaEletronica, "
                       "MovimentaEstoque, MovimentaEstoqueContabil) VALUES (1, %d, %d, %d, 1, 1)",
                       almox, almox, nota->IdNota));
    nota->AtualizarSituacao(5);
    EXPECT_EQ(Scalar(zyl::Format("SELECT Status FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsString(), "C");
    // GER stops warehouse 99 entirely (0/0) and leaves 3 alone. PDV clears only the bookkeeping
    // flag of warehouse 3 (1/0) and leaves 99 alone.
    const std::vector<std::string> esperado = std::string(origem) == "GER"
                                                  ? std::vector<std::string>{"1/1", "0/0"}
                                                  : std::vector<std::string>{"1/0", "1/1"};
    EXPECT_EQ(Coluna("SELECT MovimentaEstoque || '/' || MovimentaEstoqueContabil FROM TEstProdutoMovimento "
                     "ORDER BY IdAlmox"),
              esperado)
        << origem;
  }
}

// The transit guide and prescription rows come back equal. The exception is the punctuated CPF,
// which is stored as digits only, as the adjusted expectation shows.
TEST_F(NotaFiscalTest, TheAgriculturalGroupIsRewrittenWithTheDocumentAndReadBack) {
  Limpar({"TNFeGuiaTransito", "TNFeDefensivo"});
  auto nota = Nova(55);
  nfe::TAgropecuario& agro = nota->GetAgropecuario();
  agro.guiaTransito_tpGuia = 5;
  agro.guiaTransito_UFGuia = "MT";
  agro.guiaTransito_serieGuia = "A";
  agro.guiaTransito_nGuia = "123";
  agro.defensivo = {{"R-1", "123.456.789-09"}, {"R-2", "98765432100"}};
  nota->Save();

  auto lida = zyl::NewRecord<TNotaFiscalTeste>();
  lida->CarregarNota(nota->IdNota);
  nfe::TAgropecuario esperado = agro;
  esperado.defensivo[0].CPFRespTec = "12345678909";
  EXPECT_EQ(lida->GetAgropecuario(), esperado);

  // Emptied: no row is left behind.
  lida->GetAgropecuario() = nfe::TAgropecuario{};
  lida->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFeGuiaTransito").AsInteger(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFeDefensivo").AsInteger(), 0);
}

// DIFAL applies only to model 55 with destination 1, a non-contributor recipient, activity other
// than 5 and nature type other than 9 or 10. Activity 0 still counts as a consumer.
TEST_F(NotaFiscalTest, DifalOnlyForAnInterstateNFeToAConsumerWhoPaysNoICMS) {
  struct Caso {
    const char* nome;
    int32_t modelo;
    uint8_t destino;
    nfe::TIndIEDest indIEDest;
    int32_t atividade;
    uint8_t tipoNatureza;
    bool difal;
  };
  const nfe::TIndIEDest nao = nfe::TIndIEDest::inNaoContribuinte;
  for (const Caso& c : {Caso{"interstate NF-e to a consumer", 55, 1, nao, 1, 1, true},
                        Caso{"undefined activity", 55, 1, nao, 0, 1, true},
                        Caso{"NFC-e", 65, 1, nao, 1, 1, false},
                        Caso{"internal", 55, 0, nao, 1, 1, false},
                        Caso{"contributor", 55, 1, nfe::TIndIEDest::inContribuinte, 1, 1, false},
                        Caso{"retail recipient", 55, 1, nao, 5, 1, false},
                        Caso{"consignment shipment", 55, 1, nao, 1, 9, false},
                        Caso{"consignment return", 55, 1, nao, 1, 10, false}}) {
    auto nota = Nova(c.modelo);
    nota->DestOperacao = c.destino;
    nota->Destinatario().indIEDest = c.indIEDest;
    nota->Destinatario().Atividade = c.atividade;
    nota->Natureza()->TipoOperacao = c.tipoNatureza;
    EXPECT_EQ(nota->OperacaoComDifal(), c.difal) << c.nome;
  }
}

// Stock moves for situations 0 to 4 only. Nature type 4 blocks it even at situation 0. The
// interface reports the same model and item.
TEST_F(NotaFiscalTest, StockMovesUpToDeniedAndNeverForAFutureDelivery) {
  auto nota = Nova(55);
  IDocumentoItens& documento = *nota;
  for (uint8_t situacao = 0; situacao <= 9; ++situacao) {
    nota->Situacao = situacao;
    EXPECT_EQ(documento.PermiteMovimentarEstoque(), situacao <= 4) << int(situacao);
  }
  nota->Situacao = 0;
  nota->Natureza()->TipoOperacao = 4;
  EXPECT_FALSE(documento.PermiteMovimentarEstoque());
  EXPECT_EQ(documento.GetModelo(), 55);
  EXPECT_EQ(nota->Itens().GetCount(), 1u);
}

// Nature types 6, 10, 11 and 13 make an entry (0) and every other type from 0 to 20 an exit (1).
TEST_F(NotaFiscalTest, TheNaturesOperationMakesAnEntryOrAnExitUnlessItIsAnAdjustment) {
  auto nota = Nova(55);
  for (uint8_t tipo = 0; tipo <= 20; ++tipo) {
    nota->Natureza()->TipoOperacao = tipo;
    const bool entrada = tipo == 6 || tipo == 10 || tipo == 11 || tipo == 13;
    EXPECT_EQ(nota->TipoNF(), entrada ? 0 : 1) << int(tipo);
  }
  // With finality 2, the preset tpNF 0 stands despite exit nature 1, and Save writes that 0.
  nota->Finalidade = 2;
  nota->tpNF = 0;
  nota->Natureza()->TipoOperacao = 1;
  EXPECT_EQ(nota->TipoNF(), 0);
  nota->Save();
  EXPECT_EQ(Scalar(zyl::Format("SELECT tpNF FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsInteger(), 0);
}

// Worked cases: company 1 with id 42 gives 10000042. Company 10 gives plain 42, and 123 with
// 9999999 gives 39999999, so the company's last digit leads a seven-digit id. An eight-digit id
// such as 12345678 comes back unchanged.
TEST(CodigoNumericoChaveTest, CompanyAndIdFitTheKeysEightDigits) {
  struct Caso {
    int32_t empresa, idNota, codigo;
  };
  for (const Caso& c : {Caso{1, 42, 10000042}, Caso{9, 1234567, 91234567}, Caso{10, 42, 42},
                        Caso{123, 9999999, 39999999}, Caso{1, 12345678, 12345678}})
    EXPECT_EQ(CodigoNumericoChave(c.empresa, c.idNota), c.codigo) << c.empresa << "/" << c.idNota;
}

// The generated 44-character key passes the check digit. It holds the company CNPJ at offset 6,
// the drawn number at offset 25, and a numeric code equal to CodigoNumericoChave(1, IdNota).
TEST_F(NotaFiscalTest, AnEmptyKeyIsComputedOnSaveWithTheDrawnNumberAndTheNumericCode) {
  auto nota = Nova(65);
  nota->Save();
  ASSERT_EQ(nota->Chave.size(), 44u);
  EXPECT_TRUE(nfe::ChaveValida(nota->Chave));
  EXPECT_EQ(nota->Chave.substr(6, 14), "12345678000195");
  EXPECT_EQ(std::stoi(nota->Chave.substr(25, 9)), nota->nNF);
  EXPECT_EQ(nfe::ExtrairCNF(nota->Chave), CodigoNumericoChave(1, nota->IdNota));
  EXPECT_EQ(Scalar(zyl::Format("SELECT Chave FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsString(),
            nota->Chave);
}

// By default the issuer is company 1. A rural property replaces the issuer's name and IE only
// while issuing for the session company. With DFeIdEmitente 3, AtualizarEmitente keeps EMPRESA 3.
TEST_F(NotaFiscalTest, ARuralPropertyIssuesForTheSessionsCompanyButNotForAnotherIssuer) {
  Limpar({"TEmpPropriedadeEndereco", "TEmpPropriedade"});
  Exec("UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF) VALUES (3998, 'PADRÃO', 1, 'MT') "
       "MATCHING (IdCidade)");
  auto propriedade = zyl::NewRecord<TPropriedadeRural>();
  propriedade->Nome = "SITIO BOA ESPERANCA";
  propriedade->IEstadual = "131234567";
  propriedade->Save();
  auto nota = Nova(55);
  EXPECT_EQ(nota->Configuracoes().Emitente().RazaoSocial, "EMPRESA 1");
  nota->IdPropriedade = propriedade->IdPropriedade;
  nota->AtualizarEmitente();
  EXPECT_EQ(nota->Configuracoes().Emitente().RazaoSocial, "SITIO BOA ESPERANCA");
  EXPECT_EQ(nota->Configuracoes().Emitente().IE(), "131234567");

  Parametro(TParametroEnum::DFeIdEmitente, 3);
  auto outra = Nova(55);
  outra->IdPropriedade = propriedade->IdPropriedade;
  outra->AtualizarEmitente();
  EXPECT_EQ(outra->Configuracoes().Emitente().RazaoSocial, "EMPRESA 3");
}

// ---- validation ----------------------------------------------------------------------------------------------

constexpr char kChaveReferenciada[] = "35241212345678000195550010000000011000000017";
// A CPF with valid check digits, used wherever a prescription must pass validation.
constexpr char kCpfValido[] = "529.982.247-25";

// One validation scenario. itens 0 builds an empty document, and finalidade and cfop are set on
// the document and its first item.
struct ValidacaoCaso {
  const char* nome;
  int itens;
  uint8_t finalidade;
  bool referencia;
  bool parametro;  // the agrochemical rules on
  bool defensivo;  // the item is an agrochemical
  const char* cfop;
  const char* cpf;  // the prescription's technical responsible; null: no prescription
  int32_t atividade;
  const char* mensagem;  // null: valid
};

class NotaFiscalValidacaoTest : public NotaFiscalTest, public ::testing::WithParamInterface<ValidacaoCaso> {};

// Each case switches the agrochemical parameter and builds the document. It marks the first item
// agrochemical with ProdutoEspecifico 5 and adds a prescription when cpf is given. It then expects
// Validate to pass or the error text to contain the message.
TEST_P(NotaFiscalValidacaoTest, Validate) {
  const ValidacaoCaso& c = GetParam();
  Parametro(TParametroEnum::NFEValidaDefensivoAgricola, c.parametro);
  auto nota = Nova(55, c.itens);
  nota->Finalidade = c.finalidade;
  if (c.referencia) nota->DocumentosReferenciados().AdicionarNFe(kChaveReferenciada);
  if (c.itens > 0) {
    nota->Itens().GetItem(0).ProdutoEspecifico = c.defensivo ? 5 : 0;
    nota->Itens().GetItem(0).SetCFOP(c.cfop);
  }
  if (c.cpf) nota->GetAgropecuario().defensivo.push_back({"R-1", c.cpf});
  nota->Destinatario().Atividade = c.atividade;
  const bool valida = nota->Validate();
  const std::string texto = nota->GetErrors().GetText();
  if (!c.mensagem) {
    EXPECT_TRUE(valida) << texto;
    return;
  }
  EXPECT_FALSE(valida);
  EXPECT_NE(texto.find(c.mensagem), std::string::npos) << texto;
}

// Taken together: a return needs a referenced NF-e. An invalid CPF fails even with the rule off.
// With the rule on, an agrochemical needs a prescription except under CFOP 5151, for activity 5 or
// in a referenced return, while activity 0 is still asked. A prescription without any agrochemical
// item fails.
INSTANTIATE_TEST_SUITE_P(
    Casos, NotaFiscalValidacaoTest,
    ::testing::Values(
        ValidacaoCaso{"Valida", 1, 0, false, true, false, "5102", nullptr, 1, nullptr},
        ValidacaoCaso{"SemItens", 0, 0, false, false, false, "", nullptr, 1, "Nenhum item informado na Nota Fiscal"},
        ValidacaoCaso{"DevolucaoSemReferencia", 1, 3, false, false, false, "5202", nullptr, 1,
                      "Obrigatório informar a Nota Referenciada em Nota de Devolução"},
        ValidacaoCaso{"DevolucaoReferenciada", 1, 3, true, false, false, "5202", nullptr, 1, nullptr},
        ValidacaoCaso{"CpfDoResponsavelInvalido", 1, 0, false, false, true, "5102", "123.456.789-00", 1,
                      "CPF inválido para o Responsável Técnico do defensivo agrícola (NT 2024.003, Grupo ZF03a)"},
        ValidacaoCaso{"DefensivoSemReceita", 1, 0, false, true, true, "5102", nullptr, 1,
                      "Informe o número da receita/receituário do defensivo agrícola (NT 2024.003, Grupo ZF02)"},
        ValidacaoCaso{"DefensivoSemReceitaAConsumidorIndefinido", 1, 0, false, true, true, "6102", nullptr, 0,
                      "Informe o número da receita/receituário do defensivo agrícola (NT 2024.003, Grupo ZF02)"},
        ValidacaoCaso{"DefensivoComReceita", 1, 0, false, true, true, "5102", kCpfValido, 1, nullptr},
        ValidacaoCaso{"DefensivoEmRemessaSemReceita", 1, 0, false, true, true, "5151", nullptr, 1, nullptr},
        ValidacaoCaso{"DefensivoSemReceitaARevendedor", 1, 0, false, true, true, "5102", nullptr, 5, nullptr},
        ValidacaoCaso{"DefensivoSemReceitaEmDevolucao", 1, 3, true, true, true, "5202", nullptr, 1, nullptr},
        ValidacaoCaso{"DefensivoSemReceitaRegraDesligada", 1, 0, false, false, true, "5102", nullptr, 1, nullptr},
        ValidacaoCaso{"ReceitaSemDefensivo", 1, 0, false, true, false, "5102", kCpfValido, 1,
                      "Receituário de defensivo agrícola informado, mas nenhum item da nota é defensivo agrícola "
                      "(NT 2024.003, Grupo ZF02)"}),
    [](const ::testing::TestParamInfo<ValidacaoCaso>& info) { return std::string(info.param.nome); });

// ---- the whole document ----------------------------------------------------------------------------------------

TEST_F(NotaFiscalTest, AnInvalidDocumentRaisesAndWritesNothing) {
  // Save validates before drawing anything, so a failure leaves id and number at 0 and no header
  // row.
  auto nota = Nova(55, 0);
  try {
    nota->Save();
    FAIL();
  } catch (const zyl::EValidationError& e) {
    EXPECT_NE(std::string(e.what()).find("Nenhum item informado na Nota Fiscal"), std::string::npos);
  }
  EXPECT_EQ(nota->IdNota, 0);
  EXPECT_EQ(nota->nNF, 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFeNota").AsInteger(), 0);
}

// Two items at 10 give vNF 20, matching payments of 15 and 5. The coupon link has no order id, so
// loading copies no payments again. The CPF is read back without punctuation.
TEST_F(NotaFiscalTest, AFullDocumentLoadsBackWithEachPartOnceAndRemovedPartsLeaveNoRow) {
  auto nota = Nova(55, 2);
  nota->Destinatario().RazaoSocial = "CLIENTE UM";
  nota->GetPagamentos().AdicionarForma(kPagDinheiro, "", 15);
  nota->GetPagamentos().AdicionarForma(kPagCheque, "", 5);
  TDFeTransporte& transporte = nota->GetTransporte();
  transporte.modFrete = 0;
  nfe::TVol volume;
  volume.qVol = 2;
  volume.esp = "CAIXA";
  transporte.vol.push_back(volume);
  nota->Fatura().nFat = "FAT1";
  nota->Fatura().AdicionarDuplicata({"001", zyl::EncodeDate(2027, 1, 10), 20});
  nota->DocumentosReferenciados().AdicionarNFe(kChaveReferenciada);
  auto cupom = std::make_unique<TDFePedido>();
  cupom->ECF = 1;
  cupom->COO = 55;
  nota->AdicionarPedido(std::move(cupom));
  nota->GetAgropecuario().defensivo.push_back({"R-1", kCpfValido});
  nota->Save();
  ASSERT_GT(nota->IdNota, 0);

  auto lida = zyl::NewRecord<TNotaFiscalTeste>();
  lida->CarregarNota(nota->IdNota);
  EXPECT_EQ(lida->Itens().GetCount(), 2u);
  EXPECT_DOUBLE_EQ(lida->GetvNF(), 20);
  ASSERT_EQ(lida->GetPagamentos().GetCount(), 2u);  // the order link read back copies none again
  EXPECT_EQ(lida->GetPagamentos().GetValorTotal(), zyl::Currency::FromInt(20));
  EXPECT_EQ(lida->Destinatario().RazaoSocial, "CLIENTE UM");
  EXPECT_EQ(lida->GetTransporte().modFrete, 0);
  ASSERT_EQ(lida->GetTransporte().vol.size(), 1u);
  EXPECT_EQ(lida->GetTransporte().vol[0].esp, "CAIXA");
  EXPECT_EQ(lida->Fatura().nFat, "FAT1");
  EXPECT_EQ(lida->Fatura().Duplicatas.size(), 1u);
  ASSERT_EQ(lida->GetPedidos().GetCount(), 1u);
  EXPECT_EQ(lida->GetPedidos().GetItem(0).COO, 55);
  EXPECT_EQ(lida->DocumentosReferenciados().Itens.size(), 1u);
  ASSERT_EQ(lida->GetAgropecuario().defensivo.size(), 1u);
  EXPECT_EQ(lida->GetAgropecuario().defensivo[0].CPFRespTec, "52998224725");

  // Removed parts are not read back.
  lida->Itens().Remover(lida->Itens().GetItem(1));
  lida->GetPagamentos().Remover(1);
  lida->DocumentosReferenciados().Itens.clear();
  lida->Save();
  const std::string doc = zyl::Format(" WHERE Empresa=1 AND IdNota=%d", nota->IdNota);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFEProdutos" + doc).AsInteger(), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFEPagamentos" + doc).AsInteger(), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFEDocumentoReferenciado" + doc).AsInteger(), 0);
  EXPECT_DOUBLE_EQ(Scalar("SELECT TT_vNF FROM TNFeNota" + doc).AsFloat(), 10);
}

// Rejection status 778 with an [nItem:2] tag writes NCM inexistente on item 2 only. Without the
// tag, no item is marked.
TEST_F(NotaFiscalTest, TheUnknownNCMRejectionMarksTheItemItNames) {
  auto nota = Nova(55, 3);
  nota->Save();
  struct Caso {
    const char* motivo;
    int marcado;  // 0: none
  };
  for (const Caso& c : {Caso{"Rejeicao: NCM inexistente [nItem:2]", 2}, Caso{"Rejeicao: NCM inexistente", 0}}) {
    Exec(zyl::Format("UPDATE TNFeNota SET RecebimentoStatus=778, xMotivo='%s' WHERE IdNota=%d", c.motivo,
                     nota->IdNota));
    auto lida = zyl::NewRecord<TNotaFiscalTeste>();
    lida->CarregarNota(nota->IdNota);
    for (size_t i = 0; i < lida->Itens().GetCount(); ++i)
      EXPECT_EQ(lida->Itens().GetItem(i).MotivoRejeicao, static_cast<int>(i) + 1 == c.marcado ? "NCM inexistente" : "")
          << c.motivo << " item " << i + 1;
  }
}

// The flag can be set while every linked order has a COO. A link without one makes
// SetReferenteCupom(true) throw and leaves the flag false.
TEST_F(NotaFiscalTest, CouponFlagNeedsACouponOnEveryOrder) {
  auto nota = Nova(65);
  auto comCupom = std::make_unique<TDFePedido>();
  comCupom->COO = 12;
  nota->AdicionarPedido(std::move(comCupom));
  nota->SetReferenteCupom(true);
  EXPECT_TRUE(nota->ReferenteCupom);
  nota->SetReferenteCupom(false);
  nota->AdicionarPedido(std::make_unique<TDFePedido>());
  try {
    nota->SetReferenteCupom(true);
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(),
                 "Não foi possível definir a nota como \"Com Cupom Fiscal\" (ECF)!\r\nExiste pedido na nota que não "
                 "possui cupom.");
  }
  EXPECT_FALSE(nota->ReferenteCupom);
}

// ---- totals ----------------------------------------------------------------------------------------------------

TEST_F(NotaFiscalTest, TotalsKeepFCPOutsideTheTotalAndSubstitutionWithItsFundInside) {
  // Items at 1, 2 and 3. Item 1 carries ST 1, FCP-ST 0.5 and FCP 0.7, item 2 a 0.5 discount and
  // item 3 a 0.3 PIS withholding.
  auto nota = Nova(55, 0);
  for (double unitario : {1.0, 2.0, 3.0}) nota->AdicionarItem(Item(*nota, 10 + static_cast<int>(unitario), 1, unitario));
  nfe::TICMS& icms = nota->Itens().GetItem(0).GetTributacao().Imposto.ICMS;
  icms.vICMSST = 1;
  icms.vFCPST = 0.5;
  icms.vFCP = 0.7;
  nota->Itens().GetItem(1).Desconto = 0.5;
  nota->Itens().GetItem(2).GetTributacao().TributosRetidos.PIS.Valor = 0.3;
  nota->CalcularTotais();
  const TDFeTotais& t = nota->Totais;
  EXPECT_DOUBLE_EQ(t.vProd, 6);
  EXPECT_DOUBLE_EQ(t.vFCP, 0.7);
  EXPECT_DOUBLE_EQ(t.vRetPIS, 0.3);
  EXPECT_DOUBLE_EQ(t.vNF, 7);  // 6 + 1 ST + 0.5 FCP-ST - 0.5 discount; withholdings stay in

  // Freight over 1, 2 and 3: shares by value, the last item takes what is left.
  nota->RatearValor(TTipoRateio::Frete, 10);
  EXPECT_DOUBLE_EQ(nota->Itens().GetItem(0).vFrete, 1.67);
  EXPECT_DOUBLE_EQ(nota->Itens().GetItem(1).vFrete, 3.33);
  EXPECT_DOUBLE_EQ(nota->Itens().GetItem(2).vFrete, 5);
  EXPECT_DOUBLE_EQ(t.vFrete, 10);
  EXPECT_DOUBLE_EQ(t.vNF, 17);

  // The communication document subtracts what is withheld.
  nota->Modelo = 62;
  nota->CalcularTotais();
  // Model 62 takes the 0.3 PIS withholding off, so 17 becomes 16.7.
  EXPECT_DOUBLE_EQ(t.vNF, 16.7);

  // A complementary document shares by item count.
  nota->Modelo = 55;
  nota->Finalidade = 1;
  // Finality 1 splits 0.9 evenly as 0.3 per item instead of by value.
  nota->RatearValor(TTipoRateio::Seguro, 0.9);
  for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(nota->Itens().GetItem(i).vSeg, 0.3) << i;
}

// The first add reports +1. With grouping on, the same product merges and reports ~1 with vProd 10
// + 20 = 30. Inside BeginUpdate no notice is sent, but EndUpdate recalculates to 35. Removing item
// 1 reports -1 and leaves 5.
TEST_F(NotaFiscalTest, ItemChangesKeepTheTotalsAndAreReportedUnlessUpdating) {
  auto nota = Nova(55, 0);
  std::vector<std::string> avisos;
  nota->OnItensAlterados = [&](TItemNota& item, TAlteracaoItens alteracao) {
    avisos.push_back((alteracao == TAlteracaoItens::Adicionado ? "+" : "-") + std::to_string(item.Produto.IdProduto));
  };
  nota->OnItemAlterado = [&](TItemNota& item) { avisos.push_back("~" + std::to_string(item.Produto.IdProduto)); };
  nota->AdicionarItem(Item(*nota, 1, 1, 10));
  Parametro(TParametroEnum::NFCeAgruparItens, true);
  nota->AdicionarItem(Item(*nota, 1, 2, 10));  // merged into the first
  EXPECT_DOUBLE_EQ(nota->Totais.vProd, 30);
  nota->BeginUpdate();
  nota->AdicionarItem(Item(*nota, 2, 1, 5));
  nota->EndUpdate();
  EXPECT_DOUBLE_EQ(nota->Totais.vProd, 35);
  nota->Itens().Remover(nota->Itens().GetItem(0));
  EXPECT_DOUBLE_EQ(nota->Totais.vProd, 5);
  EXPECT_EQ(avisos, (std::vector<std::string>{"+1", "~1", "-1"}));
}

TEST_F(NotaFiscalTest, SharesOnHalfACentTieToTheEvenCent) {
  struct {
    const char* what;
    TTipoRateio tipo;
    double valor;
    std::vector<double> itens;
    std::vector<double> partes;
  } const cases[] = {
      // The doubles of these products lie just above or just below the half cent.
      {"0.05 freight over two equal items", TTipoRateio::Frete, 0.05, {1, 1}, {0.02, 0.03}},
      {"0.15 insurance over two equal items", TTipoRateio::Seguro, 0.15, {1, 1}, {0.08, 0.07}},
      {"0.35 discount over two equal items", TTipoRateio::Desconto, 0.35, {1, 1}, {0.18, 0.17}},
      {"0.01 over two equal items", TTipoRateio::OutrasDespesas, 0.01, {1, 1}, {0, 0.01}},
      {"0.25 over two equal items", TTipoRateio::Frete, 0.25, {1, 1}, {0.12, 0.13}},
      {"10.00 over 1, 2 and 3", TTipoRateio::Frete, 10, {1, 2, 3}, {1.67, 3.33, 5}},
      {"0.10 over 1 and 3", TTipoRateio::Frete, 0.10, {1, 3}, {0.02, 0.08}},
  };
  // Worked ties: 0.05/2 = 0.025 goes to 0.02 and 0.15/2 = 0.075 to 0.08, the even cent in each
  // case. The last item takes the remainder, so 0.05 splits 0.02 and 0.03, and 0.01 splits 0 and
  // 0.01.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto nota = Nova(55, 0);
    for (size_t i = 0; i < c.itens.size(); ++i)
      nota->AdicionarItem(Item(*nota, static_cast<int>(i) + 1, 1, c.itens[i]));
    nota->RatearValor(c.tipo, c.valor);
    std::vector<double> partes;
    for (size_t i = 0; i < nota->Itens().GetCount(); ++i) {
      const TItemNota& item = nota->Itens().GetItem(i);
      partes.push_back(c.tipo == TTipoRateio::Frete      ? item.vFrete
                       : c.tipo == TTipoRateio::Seguro   ? item.vSeg
                       : c.tipo == TTipoRateio::Desconto ? item.Desconto
                                                         : item.vOutro);
    }
    EXPECT_EQ(partes, c.partes);
  }
}

// With a value base of 0 no share can be proportioned, so the first items get 0 and the last takes
// all 5.
TEST_F(NotaFiscalTest, SharingOverItemsWorthNothingLeavesAllToTheLast) {
  auto nota = Nova(55, 0);
  for (int produto : {1, 2, 3}) nota->AdicionarItem(Item(*nota, produto, 1, 0));
  nota->RatearValor(TTipoRateio::OutrasDespesas, 5);
  EXPECT_EQ(nota->Itens().GetItem(0).vOutro, 0);
  EXPECT_EQ(nota->Itens().GetItem(1).vOutro, 0);
  EXPECT_EQ(nota->Itens().GetItem(2).vOutro, 5);
  EXPECT_DOUBLE_EQ(nota->Totais.vOutro, 5);
}

// Weights are in grams per unit, so 2 units give 3 kg gross and 2 kg net in one volume of quantity
// 1. An NFC-e gets no volume.
TEST_F(NotaFiscalTest, ItemWeightsFillTheSingleVolumeExceptOnAnNFCe) {
  for (int32_t modelo : {55, 65}) {
    auto nota = Nova(modelo, 0);
    std::unique_ptr<TItemNota> item = Item(*nota, 1, 2, 5);
    item->Produto.PesoBruto = 1500;  // grams
    item->Produto.PesoLiquido = 1000;
    nota->AdicionarItem(std::move(item));
    const std::vector<nfe::TVol>& volumes = nota->GetTransporte().vol;
    if (modelo == 65) {
      EXPECT_TRUE(volumes.empty());
      continue;
    }
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].qVol, 1);
    EXPECT_DOUBLE_EQ(volumes[0].pesoB, 3);
    EXPECT_DOUBLE_EQ(volumes[0].pesoL, 2);
  }
}

// CopiarDe and Assign both bring the two items and the single order link without duplicating them,
// so vNF is 20. CopiarDe also brings the one payment, and Assign also carries the emission date.
TEST_F(NotaFiscalTest, ACopyTakesItemsOrdersAndPaymentsOnce) {
  auto origem = Nova(55, 2);
  origem->GetPagamentos().AdicionarForma(kPagDinheiro, "", 20);
  auto cupom = std::make_unique<TDFePedido>();
  cupom->COO = 9;
  origem->AdicionarPedido(std::move(cupom));
  origem->DataEmissaoNota = 46000;
  auto copia = Nova(55, 0);
  copia->CopiarDe(*origem);
  EXPECT_EQ(copia->Itens().GetCount(), 2u);
  EXPECT_EQ(copia->GetPedidos().GetCount(), 1u);
  EXPECT_EQ(copia->GetPagamentos().GetCount(), 1u);
  EXPECT_DOUBLE_EQ(copia->Totais.vNF, 20);

  auto destino = Nova(55, 0);
  destino->Assign(*origem);
  EXPECT_EQ(destino->Itens().GetCount(), 2u);
  EXPECT_EQ(destino->GetPedidos().GetCount(), 1u);
  EXPECT_EQ(destino->DataEmissaoNota, 46000);
  EXPECT_DOUBLE_EQ(destino->Totais.vNF, 20);
}

}  // namespace
}  // namespace vexa
