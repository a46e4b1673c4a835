#include "catalog/DadosEmpresaAtual.h"
#include "fiscal/NotaFiscal.h"
#include "foundation/data/DatabaseErrors.h"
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
    for (int empresa : {1, 3})
      Exec(zyl::Format("INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj) VALUES (%d, "
                       "'EMPRESA %d', 'EMPRESA %d', '12345678000195')",
                       empresa, empresa, empresa));
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
         "(1, 'VENDA', 'VENDA DE MERCADORIA', 1, 0, 0)");
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
         "(5, 'DEVOLUCAO', 6, 7, 8)");
    Parametro(TParametroEnum::NFeSerie, 2);
    Parametro(TParametroEnum::NFCeSerie, 3);
    Parametro(TParametroEnum::NFComSerie, 4);
  }

  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    SessaoComParametrosTest::TearDown();
  }

  // A document of the model with one item (a document without items does not save).
  static std::unique_ptr<TNotaFiscalTeste> Nova(int32_t modelo, int itens = 1) {
    auto nota = zyl::NewRecord<TNotaFiscalTeste>();
    nota->Iniciar(modelo);
    for (int i = 1; i <= itens; ++i) nota->AdicionarItem(Item(*nota, 100 + i, 1, 10));
    return nota;
  }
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
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFeNota WHERE Modelo=65").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(Scalar(zyl::Format("SELECT TT_vNF FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsFloat(),
                   20);

  try {
    lida->CarregarNota(777777);
    FAIL();
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Nota 777777 não encontrada !!!");
  }
}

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
  nota->Situacao = 2;
  nota->Totais.vNF = 99;
  nota->Save();
  EXPECT_EQ(Scalar(zyl::Format("SELECT Status FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsString(), "G");
}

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
    const std::vector<std::string> esperado = std::string(origem) == "GER"
                                                  ? std::vector<std::string>{"1/1", "0/0"}
                                                  : std::vector<std::string>{"1/0", "1/1"};
    EXPECT_EQ(Coluna("SELECT MovimentaEstoque || '/' || MovimentaEstoqueContabil FROM TEstProdutoMovimento "
                     "ORDER BY IdAlmox"),
              esperado)
        << origem;
  }
}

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

TEST_F(NotaFiscalTest, TheNaturesOperationMakesAnEntryOrAnExitUnlessItIsAnAdjustment) {
  auto nota = Nova(55);
  for (uint8_t tipo = 0; tipo <= 20; ++tipo) {
    nota->Natureza()->TipoOperacao = tipo;
    const bool entrada = tipo == 6 || tipo == 10 || tipo == 11 || tipo == 13;
    EXPECT_EQ(nota->TipoNF(), entrada ? 0 : 1) << int(tipo);
  }
  nota->Finalidade = 2;
  nota->tpNF = 0;
  nota->Natureza()->TipoOperacao = 1;
  EXPECT_EQ(nota->TipoNF(), 0);
  nota->Save();
  EXPECT_EQ(Scalar(zyl::Format("SELECT tpNF FROM TNFeNota WHERE IdNota=%d", nota->IdNota)).AsInteger(), 0);
}

TEST(CodigoNumericoChaveTest, CompanyAndIdFitTheKeysEightDigits) {
  struct Caso {
    int32_t empresa, idNota, codigo;
  };
  for (const Caso& c : {Caso{1, 42, 10000042}, Caso{9, 1234567, 91234567}, Caso{10, 42, 42},
                        Caso{123, 9999999, 39999999}, Caso{1, 12345678, 12345678}})
    EXPECT_EQ(CodigoNumericoChave(c.empresa, c.idNota), c.codigo) << c.empresa << "/" << c.idNota;
}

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

}  // namespace
}  // namespace vexa
