/*
 * Tests the VidaLink partner, which exchanges text files with a concentrator: it writes a request
 * into the send folder and polls the answer folder. Each test builds a TPBMVidaLink over a fake
 * sale after pointing the folder and copy-count parameters at temporary folders. It then swaps the
 * record's wait function for the fake concentrator's, which records every wait and serves scripted
 * answer files. The tests check the raw request bytes, the parsed status, message, header and item
 * lines, the transaction rows written, and whether answer files are deleted or kept. The last test
 * reaches the same class through the authoriser's partner registry.
 */
#include "output/pharmacy/PBMVidaLink.h"

#include "foundation/util/Strings.h"
#include "output/RegistroServicosSaida.h"
#include "output/pharmacy/PBMTrnCentre.h"
#include "tests/output/pharmacy/PBMArquivoTeste.h"
#include "tests/support/CaseName.h"
#include "tests/support/ConcentradorFalso.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vexa {
namespace {

using mardo::test::TConcentradorFalso;
using std::chrono::milliseconds;
using test::TItemPBMFalso;

// Text left-aligned in a field of fixed width.
std::string C(const std::string& texto, std::size_t largura) {
  // Example: C("OURO", 8) gives "OURO" followed by four spaces. Every call here passes text no
  // longer than its width.
  return texto + std::string(largura - texto.size(), ' ');
}

// Turns plain integers into the list of waits that the fake concentrator reports, so expectations
// can be written as Ms({1000, 500}).
std::vector<milliseconds> Ms(std::initializer_list<int> valores) {
  std::vector<milliseconds> esperas;
  for (int v : valores) esperas.emplace_back(v);
  return esperas;
}

// Reduces a binding to (product, line position) so that EXPECT_EQ can compare it and print it.
std::pair<int32_t, int> Par(const TVinculoPBM& vinculo) {
  return {vinculo.IdProduto, vinculo.Posicao};
}

bool Existe(const std::string& arquivo) {
  return std::filesystem::exists(arquivo);
}

void Gravar(const std::string& arquivo, const std::string& conteudo) {
  // Binary mode keeps the "\r\n" endings byte for byte, as the concentrator would write them.
  std::ofstream(arquivo, std::ios::binary) << conteudo;
}

class PBMVidaLinkTest : public mardo::test::SessaoComParametrosTest {
protected:
  // The parameters are set before the record is created, because creation reads the folders and
  // the copy count from them (see the first test). Esperar is replaced afterwards so polling
  // records its waits instead of sleeping.
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TPBMTransacaoItem", "TPBMTransacao", "TEstProduto"});
    Parametro(zyl::TParametroEnum::VLinkEnvio, zyl::Variant(pastas_.Envio));
    Parametro(zyl::TParametroEnum::VLinkResposta, zyl::Variant(pastas_.Resposta));
    Parametro(zyl::TParametroEnum::VLinkViasCupom, zyl::Variant(2));
    pbm_ = zyl::NewRecord<TPBMVidaLink>(&venda_);
    pbm_->Esperar = concentrador_.Esperador();
  }
  void TearDown() override {
    // The record is destroyed while the base fixture's session is still up.
    pbm_.reset();
    SessaoComParametrosTest::TearDown();
  }

  // The product is its own main product. Query answers find products by this barcode.
  static void Produto(int id, const std::string& codBarras, const std::string& descricao) {
    Exec("INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, CodBarras) VALUES (" + std::to_string(id) +
         ", " + std::to_string(id) + ", '" + descricao + "', '" + codBarras + "')");
  }
  std::string Envio(const std::string& nome) const { return pastas_.Envio + "/" + nome; }
  std::string Resposta(const std::string& nome) const { return pastas_.Resposta + "/" + nome; }

  test::TPastasTroca pastas_;
  // Declared after pastas_ so that the folder paths already exist when the concentrator is built
  // from them.
  TConcentradorFalso concentrador_{pastas_.Envio, pastas_.Resposta};
  test::TVendaPBMFalsa venda_;
  std::unique_ptr<TPBMVidaLink> pbm_;
};

TEST_F(PBMVidaLinkTest, CreationReadsTheFoldersAndCopiesFromTheParameters) {
  EXPECT_EQ(pastas_.Envio, pbm_->PastaRequisicao);
  EXPECT_EQ(pastas_.Resposta, pbm_->PastaResposta);
  EXPECT_EQ(2, pbm_->ViasCupom);
  // No parameter sets Tentativas, so 3 is the record's own value.
  EXPECT_EQ(3, pbm_->Tentativas);
}

// ---- activity test ---------------------------------------------------------------------------------------

struct TCasoTeste {
  // Names the case for CaseNameOfText. Resposta is the first answer line, AposEsperas is how many
  // waits pass before it appears, and Esperas is the exact wait list expected.
  const char* Text;
  const char* Resposta;  // null: never answered
  int AposEsperas;
  bool Conectado;
  const char* Status;
  const char* Mensagem;
  std::vector<milliseconds> Esperas;
};

class TesteAtividadeTest : public PBMVidaLinkTest, public testing::WithParamInterface<TCasoTeste> {};

TEST_P(TesteAtividadeTest, AnswersWhetherTheConcentratorSaidOK) {
  const TCasoTeste& caso = GetParam();
  pbm_->IdTransacao = 7;
  // The second line of the answer is extra, and the activity test must not depend on it.
  if (caso.Resposta) concentrador_.Responder("TesteDeAtividade.txt", {caso.Resposta, "ignored"}, caso.AposEsperas);
  EXPECT_EQ(caso.Conectado, pbm_->TestarConexao());
  EXPECT_EQ(caso.Status, pbm_->Status);
  EXPECT_EQ(caso.Mensagem, pbm_->Mensagem);
  EXPECT_EQ(caso.Esperas, concentrador_.Esperas());
  const auto requisicoes = concentrador_.Requisicoes();
  ASSERT_EQ(1u, requisicoes.size());
  // The four-digit transaction id 0007 is followed by 11 and a CRLF ending.
  EXPECT_EQ("000711\r\n", requisicoes[0].Bruto);  // as the Windows concentrator reads it
  // An answer that was read is deleted so the next exchange cannot pick it up again.
  EXPECT_FALSE(Existe(Resposta("TesteDeAtividade.txt")));
}

// Traced waits: polling uses up to five 1000 ms waits, and a found answer adds one 500 ms wait. An
// answer after 1 wait gives {1000, 500} and one after 5 adds the 500. One after 6 comes too late,
// so the status is ER. Status is the two characters after "0007  ", and the message is the trimmed
// rest.
INSTANTIATE_TEST_SUITE_P(
    Respostas, TesteAtividadeTest,
    testing::Values(TCasoTeste{"answered OK", "0007  OKCONCENTRADOR ATIVO     ", 1, true, "OK", "CONCENTRADOR ATIVO",
                               Ms({1000, 500})},
                    TCasoTeste{"another status", "0007  NOSEM LINK", 1, false, "NO", "SEM LINK", Ms({1000, 500})},
                    TCasoTeste{"answered in the fourth poll wait", "0007  OK", 5, true, "OK", "",
                               Ms({1000, 1000, 1000, 1000, 1000, 500})},
                    TCasoTeste{"answered after the last poll", "0007  OK", 6, false, "ER", "",
                               Ms({1000, 1000, 1000, 1000, 1000})},
                    TCasoTeste{"never answered", nullptr, 0, false, "ER", "", Ms({1000, 1000, 1000, 1000, 1000})}),
    mardo::test::CaseNameOfText{});

// ---- pre-authorisation query ----------------------------------------------------------------------------

std::string Cabecalho(const std::string& status, const std::string& mensagem) {
  // Fixed-width header: "0007  ", 2-character status, then message 40, authorisation 12, CNPJ 14,
  // plan 8, card 30 and partner name 40, then one type digit.
  return "0007  " + status + C(mensagem, 40) + C("AUT123456789", 12) + C("12345678000190", 14) + C("OURO", 8) +
         C("60620000111", 30) + C("CONVENIO SAUDE", 40) + "2";
}

// EAN, quantity, PMC, price, cash, credit, subsidy, one unread character, reimbursement and two percentages.
std::string LinhaItem(const std::string& ean, const std::string& qtde) {
  // Amounts are seven digits in cents and percentages five digits in hundredths. For example,
  // 0002500 gives PMC 25.00, 0001234 gives 12.34, 0000999 gives 9.99, 0000050 gives 0.50
  // reimbursement, and 01000 and 00250 give 10% and 2.5%.
  return C(ean, 13) + qtde + "0002500" + "0001234" + "0000999" + "0001100" + "0000235" + "X" + "0000050" + "01000" +
         "00250";
}

TEST_F(PBMVidaLinkTest, AQueryAnswerFillsTheHeaderAndOneLinePerItemAndRebindsTheSale) {
  Produto(31, "7891000000017", "DIPIRONA 500MG");
  Produto(42, "7891000000024", "LOSARTANA 50MG");
  // The sale's item of product 42 was bound to the second line of an earlier answer; product 77 has none now.
  TItemPBMFalso losartana(42, {42, 2}), outro(77, {77, 1});
  venda_.Itens = {&losartana, &outro};
  pbm_->IdTransacao = 7;
  pbm_->Autorizacao = "AUT-99";
  // The message comes in the concentrator's code page: one byte per character.
  concentrador_.Responder("Consulta.txt", {Cabecalho("OK", "APROVA\xC7\xC3O CONCEDIDA"),
                                           LinhaItem("7891000000024", "03"), LinhaItem("7891000000017", "1x"), ""});
  pbm_->ConsultarPreAutorizacao();

  // The query request is the transaction 0007, then 12, then the current authorisation. The
  // answer's authorisation then replaces it (AUT123456789).
  EXPECT_EQ("000712AUT-99", concentrador_.Requisicoes().at(0).Linhas.at(0));
  EXPECT_EQ("OK", pbm_->Status);
  EXPECT_EQ("APROVAÇÃO CONCEDIDA", pbm_->Mensagem);
  EXPECT_EQ("AUT123456789", pbm_->Autorizacao);
  EXPECT_EQ("12345678000190", pbm_->Convenio().CNPJ);
  EXPECT_EQ("OURO", pbm_->Convenio().Plano);
  EXPECT_EQ("60620000111", pbm_->Convenio().NumCartao);
  EXPECT_EQ("CONVENIO SAUDE", pbm_->Convenio().Nome);
  EXPECT_EQ(2, pbm_->Tipo);

  // Lines keep the answer's order, and each one is matched to its product by EAN in TEstProduto.
  ASSERT_EQ(2, pbm_->Itens.Count());
  const TItemPBM& linha = pbm_->Itens.Items(0);
  EXPECT_EQ("7891000000024", linha.EAN);
  EXPECT_EQ(42, linha.IdProduto);
  EXPECT_EQ("LOSARTANA 50MG", linha.Descricao);
  // The quantity "03" fills both the sold and the approved quantity.
  EXPECT_EQ(3, linha.QtdeVendida);
  EXPECT_EQ(3, linha.QtdeAprovada);
  EXPECT_DOUBLE_EQ(25, linha.PMC);
  EXPECT_DOUBLE_EQ(12.34, linha.PrecoBruto);
  EXPECT_DOUBLE_EQ(12.34, linha.PrecoLiquido);
  EXPECT_DOUBLE_EQ(9.99, linha.PrecoClienteVista);
  EXPECT_DOUBLE_EQ(11, linha.PrecoClientePrazo);
  EXPECT_DOUBLE_EQ(2.35, linha.Subsidio);
  EXPECT_DOUBLE_EQ(0.5, linha.Reembolso);
  EXPECT_DOUBLE_EQ(10, linha.PercReposicao);
  EXPECT_DOUBLE_EQ(2.5, linha.PercComissao);
  EXPECT_EQ(0, pbm_->Itens.Items(1).QtdeAprovada);  // "1x" is no number
  EXPECT_EQ(31, pbm_->Itens.Items(1).IdProduto);
  // Only the first line counts, since the second has quantity 0. That gives 3 × 12.34 = 37.02
  // gross and 3 × 2.35 = 7.05 subsidy.
  EXPECT_DOUBLE_EQ(3 * 12.34, pbm_->TotalBruto);
  EXPECT_DOUBLE_EQ(3 * (12.34 - 9.99), pbm_->TotalSubsidio);

  // Losartana is now the first answer line, so its binding moves from position 2 to 1. Product 77
  // is absent from the answer and ends up unbound.
  EXPECT_EQ(std::make_pair(42, 1), Par(losartana.Vinculo));
  EXPECT_EQ(std::make_pair(0, 0), Par(outro.Vinculo));
  EXPECT_EQ(Ms({1000, 500}), concentrador_.Esperas());
  EXPECT_FALSE(Existe(Resposta("Consulta.txt")));
}

// Unknown barcodes still get lines with IdProduto 0. The status turns ER even though the answer
// said OK, and the message names only the last unknown barcode.
TEST_F(PBMVidaLinkTest, AnAuthorisedBarcodeOutsideTheCatalogueFailsTheQueryNamingTheLastOne) {
  Produto(31, "7891000000017", "DIPIRONA 500MG");
  concentrador_.Responder("Consulta.txt", {Cabecalho("OK", "APROVADO"), LinhaItem("7890000000001", "01"),
                                           LinhaItem("7891000000017", "01"), LinhaItem("7890000000002", "01")});
  pbm_->ConsultarPreAutorizacao();
  EXPECT_EQ("ER", pbm_->Status);
  EXPECT_EQ("Produto autorizado não encontrado no banco de dados VEXA\r\nCod Barras: 7890000000002", pbm_->Mensagem);
  ASSERT_EQ(3, pbm_->Itens.Count());
  EXPECT_EQ("<< Nao consta no cadastro >>>", pbm_->Itens.Items(0).Descricao);
  EXPECT_EQ(0, pbm_->Itens.Items(0).IdProduto);
  EXPECT_EQ(31, pbm_->Itens.Items(1).IdProduto);
}

// The line added beforehand is cleared too: a failed query leaves no lines and a zero total.
// Without an answer there is no closing 500 ms wait.
TEST_F(PBMVidaLinkTest, AQueryNeverAnsweredLeavesTheFailureAndNoLines) {
  pbm_->Itens.Adicionar().IdProduto = 31;
  pbm_->ConsultarPreAutorizacao();
  EXPECT_EQ("ER", pbm_->Status);
  EXPECT_EQ("Falha na consulta !!!", pbm_->Mensagem);
  EXPECT_EQ(0, pbm_->Itens.Count());
  EXPECT_EQ(0, pbm_->TotalBruto);
  EXPECT_EQ(Ms({1000, 1000, 1000, 1000, 1000}), concentrador_.Esperas());
}

// ---- stale files ----------------------------------------------------------------------------------------

struct TCasoArquivoAntigo {
  // Arquivo is the exchange's file name in both folders. Trocar runs that one exchange.
  const char* Text;
  const char* Arquivo;
  void (*Trocar)(TPBMVidaLink&);
};

class ArquivoAntigoTest : public PBMVidaLinkTest, public testing::WithParamInterface<TCasoArquivoAntigo> {};

// Stale files with the same name sit in both folders. By the time the callback is given 1, the old
// answer must be gone and the request must hold new text.
TEST_P(ArquivoAntigoTest, StaleFilesOfBothFoldersAreRemovedBeforeTheRequest) {
  const std::string nome = GetParam().Arquivo;
  Gravar(Envio(nome), "ANTIGA\r\n");
  Gravar(Resposta(nome), "0000  OKANTIGA\r\n");
  bool vistos = false;
  concentrador_.AoEsperar([&](int espera) {
    if (espera != 1) return;
    vistos = true;
    EXPECT_FALSE(Existe(Resposta(nome)));
    std::ifstream requisicao(Envio(nome));
    std::string linha;
    std::getline(requisicao, linha);
    EXPECT_NE("ANTIGA\r", linha);
  });
  // No answer is scripted, so every exchange fails. Only the sale raises.
  try {
    GetParam().Trocar(*pbm_);
  } catch (const zyl::ZylException&) {
    // the sale raises when nothing answers
  }
  EXPECT_TRUE(vistos);
  // The stale "OK" answer must never be taken as the result.
  EXPECT_NE("OK", pbm_->Status);
}

INSTANTIATE_TEST_SUITE_P(Trocas, ArquivoAntigoTest,
                         testing::Values(TCasoArquivoAntigo{"activity test", "TesteDeAtividade.txt",
                                                            [](TPBMVidaLink& pbm) { pbm.TestarConexao(); }},
                                         TCasoArquivoAntigo{"query", "Consulta.txt",
                                                            [](TPBMVidaLink& pbm) { pbm.ConsultarPreAutorizacao(); }},
                                         TCasoArquivoAntigo{"sale", "Venda.txt",
                                                            [](TPBMVidaLink& pbm) { pbm.EfetivarVenda(); }}),
                         mardo::test::CaseNameOfText{});

// ---- sale -----------------------------------------------------------------------------------------------

struct TCasoVenda {
  const char* Text;
  // A scripted answer with no lines means none is served. An empty Erro means the sale must not
  // raise, and Comprovante is the expected receipt split at '@'.
  std::vector<std::string> Resposta;  // empty: never answered
  const char* Erro;                   // empty: accepted
  std::vector<std::string> Comprovante;
};

class VendaVidaLinkTest : public PBMVidaLinkTest, public testing::WithParamInterface<TCasoVenda> {
protected:
  // Two rows share transaction 7 under different companies. Only company 1's row may be updated.
  void SetUp() override {
    PBMVidaLinkTest::SetUp();
    Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro, Efe_Status) VALUES (1, 7, 50, 1, '')");
    Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro, Efe_Status) VALUES (2, 7, 50, 1, '')");
  }
};

// NSU, status, 47 characters the system does not read, the authorisation.
std::string LinhaVenda(const std::string& nsu, const std::string& status) {
  // Sale answer: 4-character NSU, two spaces, 2-character status, 47 filler characters, then the
  // 12-character authorisation.
  return nsu + "  " + status + std::string(47, '.') + "EA0000000777";
}

TEST_P(VendaVidaLinkTest, TheSaleSendsTheLinesSoldAndStoresOnlyAnAcceptedAnswer) {
  const TCasoVenda& caso = GetParam();
  pbm_->IdTransacao = 7;
  pbm_->SerieDocumento = "1";
  pbm_->NumeroDocumento = "345";
  pbm_->Autorizacao = "AUT-99";
  TItemPBM& vendida = pbm_->Itens.Adicionar();
  vendida.EAN = "7891000000017";
  vendida.QtdeVendida = 2;
  vendida.IdProduto = 31;
  TItemPBM& naoVendida = pbm_->Itens.Adicionar();
  naoVendida.EAN = "7891000000024";
  TItemPBM& curta = pbm_->Itens.Adicionar();
  curta.EAN = "78910";
  curta.QtdeVendida = 1;
  TItemPBMFalso item(31, {31, 1});
  venda_.Itens = {&item};
  if (!caso.Resposta.empty()) concentrador_.Responder("Venda.txt", caso.Resposta);

  if (*caso.Erro) {
    try {
      pbm_->EfetivarVenda();
      ADD_FAILURE() << "no exception";
    } catch (const zyl::ZylException& erro) {
      EXPECT_EQ(caso.Erro, std::string(erro.what()));
    }
  } else {
    pbm_->EfetivarVenda();
  }

  // "0007", 13, series "1" padded to "0001", number "345" padded to "000345", then the
  // authorisation. After that comes one line per item with a quantity sold: EAN padded to 13
  // digits plus a 2-digit quantity. The item with quantity 0 is left out, and "78910" becomes
  // "0000000078910" + "01".
  EXPECT_EQ("0007130001000345AUT-99\r\n789100000001702\r\n000000007891001\r\n",
            concentrador_.Requisicoes().at(0).Bruto);
  // The answer empties the lines: the sale's items are unbound.
  EXPECT_EQ(0, pbm_->Itens.Count());
  EXPECT_EQ(std::make_pair(0, 0), Par(item.Vinculo));
  const bool aceita = !*caso.Erro;
  // Efetivada is true only for an accepted answer.
  EXPECT_EQ(aceita, pbm_->Efetivada());
  EXPECT_EQ(aceita ? std::vector<std::string>{"OK"} : std::vector<std::string>{""},
            Coluna("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7"));
  EXPECT_EQ(std::vector<std::string>{""},
            Coluna("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 2 AND IdTransacao = 7"));
  // A refused answer stays where the concentrator left it.
  EXPECT_EQ(!aceita && !caso.Resposta.empty(), Existe(Resposta("Venda.txt")));
  if (!aceita) return;
  // The NSU comes from the answer's first four characters and the authorisation from its last
  // field. This answer carries no batch number.
  EXPECT_EQ("0007", pbm_->EfeNSU);
  EXPECT_EQ("EA0000000777", pbm_->EfeAutorizacao);
  EXPECT_EQ("", pbm_->EfeNumLote);
  EXPECT_EQ(caso.Comprovante, pbm_->Comprovante);
  // The receipt lines are stored joined with CRLF.
  EXPECT_EQ((std::vector<std::string>{"0007", "", "EA0000000777", zyl::Join(caso.Comprovante, "\r\n")}),
            (std::vector<std::string>{
                Scalar("SELECT Efe_NSU FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString(),
                Scalar("SELECT Efe_NumLote FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString(),
                Scalar("SELECT Efe_Autorizacao FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString(),
                Scalar("SELECT Comprovante FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString()}));
}

// A trailing '@' adds no empty receipt line. An answer starting with 0008 instead of the
// transaction's 0007 raises a different error than a NO status.
INSTANTIATE_TEST_SUITE_P(
    Respostas, VendaVidaLinkTest,
    testing::Values(TCasoVenda{"OK receipt with a final separator",
                               {LinhaVenda("0007", "OK"), "VIA FARMACIA@CONVENIO SAUDE@"},
                               "",
                               {"VIA FARMACIA", "CONVENIO SAUDE"}},
                    TCasoVenda{"OK receipt without a final separator",
                               {LinhaVenda("0007", "OK"), "VIA FARMACIA@CONVENIO SAUDE"},
                               "",
                               {"VIA FARMACIA", "CONVENIO SAUDE"}},
                    TCasoVenda{"OK without a receipt", {LinhaVenda("0007", "OK")}, "", {}},
                    TCasoVenda{"refused", {LinhaVenda("0007", "NO"), "X@"}, "Venda não confirmada no VidaLink", {}},
                    TCasoVenda{
                        "another transaction", {LinhaVenda("0008", "OK"), "X@"}, "Erro na confirmação do VidaLink", {}},
                    TCasoVenda{"never answered", {}, "Falha na consulta da confirmação do Vidalink !!!", {}}),
    mardo::test::CaseNameOfText{});

// ---- through the authoriser -----------------------------------------------------------------------------

TEST_F(PBMVidaLinkTest, TheRegisteredPartnersServeTheAuthoriserOfASavedOrder) {
  // This row stores partner 1 and the authorisation that the sale request must carry.
  Exec(
      "INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro, Autorizacao, Efe_Status) "
      "VALUES (1, 7, 50, 1, 'AUT-99', '')");
  Exec(
      "INSERT INTO TPBMTransacaoItem (Empresa, IdTransacaoItem, IdTransacao, IdPedido, IdProduto, EAN, QtdeVendida, "
      "QtdeAprovada) VALUES (1, 3, 7, 50, 31, '7891000000017', 1, 1)");
  // Registers the partner classes, so DefinirParceiro can build a TrnCentre record first and then
  // a VidaLink one.
  RegistrarServicosSaida();
  test::TVendaPBMFalsa venda;
  auto autorizador = zyl::NewRecord<TAutorizadorPBM>(&venda);
  autorizador->DefinirParceiro(kParceiroTrnCentre);
  EXPECT_NE(nullptr, dynamic_cast<TPBMTrnCentre*>(&autorizador->PBM()));
  autorizador->DefinirParceiro(kParceiroVidaLink);
  auto* vidaLink = dynamic_cast<TPBMVidaLink*>(&autorizador->PBM());
  ASSERT_NE(nullptr, vidaLink);
  // The record built by the registry reads the same folder parameters as the fixture's record.
  EXPECT_EQ(pastas_.Envio, vidaLink->PastaRequisicao);

  // Loading order 50 brings in transaction 7 and its one item line from the tables.
  autorizador->CarregarDoPedido(50);
  ASSERT_EQ(vidaLink, &autorizador->PBM());  // the stored partner is the chosen one
  EXPECT_EQ(7, autorizador->GetIdTransacao());
  // The record loaded from the order gets the fake wait only now, since it was not built by the
  // fixture.
  vidaLink->Esperar = concentrador_.Esperador();
  concentrador_.Responder("Venda.txt", {LinhaVenda("0007", "OK"), "CUPOM@"});
  // These values are already padded, so the request matches the earlier sale test apart from the
  // single item line.
  autorizador->SetSerieDocumento("0001");
  autorizador->SetNumeroDocumento("000345");
  autorizador->EfetivarVenda();

  EXPECT_TRUE(autorizador->Efetivada());
  // The item row gives EAN 7891000000017 with the approved quantity 1 written as 01.
  EXPECT_EQ("0007130001000345AUT-99\r\n789100000001701\r\n", concentrador_.Requisicoes().at(0).Bruto);
  EXPECT_EQ("OK", Scalar("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString());
  EXPECT_EQ("CUPOM", Scalar("SELECT Comprovante FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString());
  // The authoriser is released before the partner registry is cleared.
  autorizador.reset();
  LimparParceirosPBM();
}

}  // namespace
}  // namespace vexa
