/*
 * Tests TPBMTrnCentre, a benefit-partner link that writes each request as a text file of
 * "field-index = value" lines into one folder and reads the answer from another. The fixture fixes
 * the clock, names the terminal, sets the folders and receipt copies as parameters, sets a current
 * company with a CNPJ and builds the object last. Its waits are replaced by the fake concentrator,
 * which records every request and every wait and drops a prepared answer into the answer folder.
 * Tests check the file names, the lines of each message, how answers are read, what an
 * effectuation stores in TPBMTransacao, annulment, the choice between partner and store discounts,
 * and the fixed-width agreement list.
 */
#include "output/pharmacy/PBMTrnCentre.h"

#include "fiscal/participants/Empresa.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Strings.h"
#include "foundation/util/ValueErrors.h"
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

// The file name the default terminal "C.X9" yields. The prefix is 00000001, then the first three
// characters with anything other than a letter or digit turned into '_', then ".001".
constexpr char kArquivo[] = "00000001C_X.001";

// Builds the expected list of waits the concentrator records.
std::vector<milliseconds> Ms(std::initializer_list<int> valores) {
  std::vector<milliseconds> esperas;
  for (int v : valores) esperas.emplace_back(v);
  return esperas;
}

// Pads text with spaces to a fixed width. The text must not be longer than the width.
std::string C(const std::string& texto, std::size_t largura) {
  return texto + std::string(largura - texto.size(), ' ');
}

// The product id and position of a binding, as one comparable pair.
std::pair<int32_t, int> Par(const TVinculoPBM& vinculo) {
  return {vinculo.IdProduto, vinculo.Posicao};
}

// The lines every request starts with, at the test's clock and terminal.
std::vector<std::string> Comuns(const std::string& mensagem, const std::string& processo, const std::string& nsu) {
  std::vector<std::string> linhas{"000-000 = " + mensagem, "011-000 = " + processo, "001-000 = 000001",
                                  "040-000 = CONVENIO SAUDE"};
  if (!nsu.empty()) linhas.push_back("012-000 = " + nsu);
  for (const char* linha :
       {"940-000 = 003", "942-000 = 12345678000190", "941-000 = C.X", "023-000 = 083005", "022-000 = 1214"})
    linhas.push_back(linha);
  return linhas;
}

// Appends a message's own lines to the shared header lines.
std::vector<std::string> Mais(std::vector<std::string> linhas, std::initializer_list<const char*> outras) {
  linhas.insert(linhas.end(), outras.begin(), outras.end());
  return linhas;
}

// A session whose terminal name a test can change before calling Criar again.
class TSessaoTerminal : public mardo::test::TSessaoTeste {
public:
  std::string Terminal = "C.X9";
  std::string NomeTerminal() const override { return Terminal; }
};

class PBMTrnCentreTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TPBMTransacaoItem", "TPBMTransacao", "TEstProduto"});
    terminal_ = std::make_shared<TSessaoTerminal>();
    sessao_ = terminal_;
    // The session is made active before the parameters are set and before Criar, since creation
    // reads the terminal name, the folders and the copy count.
    zyl::SetSessaoAtiva(terminal_);
    Parametro(zyl::TParametroEnum::TrnCEnvio, zyl::Variant(pastas_.Envio));
    Parametro(zyl::TParametroEnum::TrnCResposta, zyl::Variant(pastas_.Resposta));
    Parametro(zyl::TParametroEnum::TrnCViasCupom, zyl::Variant(2));
    // A new company starts in the default city.
    Exec("UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, UF) VALUES (3998, 'SAO PAULO', 'SP') MATCHING (IdCidade)");
    std::shared_ptr<TEmpresa> empresa = zyl::NewRecord<TEmpresa>();
    empresa->CpfCnpj = "12.345.678/0001-90";
    SetEmpresaAtual(empresa);
    // Built last, once the folders, the copies and the company exist.
    Criar();
  }
  void TearDown() override {
    // Drops the object before the current company is cleared.
    pbm_.reset();
    SetEmpresaAtual(nullptr);
    SessaoComParametrosTest::TearDown();
  }

  void Criar() {
    // Each call replaces the object. The waits go to the concentrator, which answers during them
    // instead of letting time pass.
    pbm_ = zyl::NewRecord<TPBMTrnCentre>(&venda_);
    pbm_->Esperar = concentrador_.Esperador();
  }
  // Inserts a product that is its own main product, with a sale price and a cash-sale discount
  // percentage as SQL literals.
  static void Produto(int id, const std::string& codBarras, const std::string& preco, const std::string& desconto) {
    Exec(
        "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, CodBarras, PrecoVenda, DescontoVendaVista) "
        "VALUES (" +
        std::to_string(id) + ", " + std::to_string(id) + ", 'PRODUTO " + std::to_string(id) + "', '" + codBarras +
        "', " + preco + ", " + desconto + ")");
  }
  std::string Resposta() const { return pastas_.Resposta + "/" + kArquivo; }
  std::string Envio() const { return pastas_.Envio + "/" + kArquivo; }

  // The fixed clock, 2026-12-14 08:30:05, which the request's time and date lines come from.
  zyl::TClockOverride relogio_{std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2026, 12, 14, 8, 30, 5, 0))};
  std::shared_ptr<TSessaoTerminal> terminal_;
  test::TPastasTroca pastas_;
  // Declared after pastas_ so the folder paths already exist when it is built. Members are built
  // in declaration order.
  TConcentradorFalso concentrador_{pastas_.Envio, pastas_.Resposta};
  test::TVendaPBMFalsa venda_;
  std::unique_ptr<TPBMTrnCentre> pbm_;
};

TEST_F(PBMTrnCentreTest, CreationTakesTheFoldersTheStoreAndTheFileNamesOfTheTerminal) {
  EXPECT_EQ(pastas_.Envio, pbm_->PastaRequisicao);
  EXPECT_EQ(pastas_.Resposta, pbm_->PastaResposta);
  EXPECT_EQ(Envio(), pbm_->ArquivoRequisicao);
  EXPECT_EQ(Resposta(), pbm_->ArquivoResposta);
  EXPECT_EQ("12345678000190", pbm_->CNPJLoja);
  EXPECT_EQ(2, pbm_->ViasCupom);
  // No agreement file is configured, so the list is empty.
  EXPECT_TRUE(pbm_->Convenios().empty());
  EXPECT_TRUE(pbm_->TestarConexao());
}

// ---- file names -----------------------------------------------------------------------------------------

struct TCasoTerminal {
  const char* Text;
  const char* Terminal;
  const char* NomeArquivo;
};

class NomeArquivoTest : public PBMTrnCentreTest, public testing::WithParamInterface<TCasoTerminal> {};

TEST_P(NomeArquivoTest, OnlyLettersAndDigitsOfTheTerminalReachTheFileName) {
  // The terminal is changed and the object built again, because the file name is fixed at
  // creation.
  terminal_->Terminal = GetParam().Terminal;
  Criar();
  EXPECT_EQ(GetParam().NomeArquivo, pbm_->NomeArquivo);
  EXPECT_EQ(pastas_.Envio + "/" + GetParam().NomeArquivo + ".001", pbm_->ArquivoRequisicao);
  EXPECT_EQ(pastas_.Resposta + "/" + GetParam().NomeArquivo + ".001", pbm_->ArquivoResposta);
}

// A dot or slash becomes '_'. An accented letter becomes a single '_'. A one-letter terminal stays
// short, and an empty one leaves only the prefix.
INSTANTIATE_TEST_SUITE_P(Terminais, NomeArquivoTest,
                         testing::Values(TCasoTerminal{"plain", "CAIXA01", "00000001CAI"},
                                         TCasoTerminal{"parent folder", "../etc", "00000001___"},
                                         TCasoTerminal{"slash", "a/b", "00000001a_b"},
                                         TCasoTerminal{"dot", "1.2", "000000011_2"},
                                         TCasoTerminal{"accented letter", "ÉX1", "00000001_X1"},
                                         TCasoTerminal{"short", "P", "00000001P"},
                                         TCasoTerminal{"none", "", "00000001"}),
                         mardo::test::CaseNameOfText{});

// ---- requests -------------------------------------------------------------------------------------------

struct TCasoRequisicao {
  const char* Text;
  // Sets state on the object before the exchange.
  void (*Preparar)(TPBMTrnCentre&);
  // Runs the exchange whose request is checked.
  void (*Trocar)(TPBMTrnCentre&);
  std::vector<std::string> Linhas;
};

class RequisicaoTest : public PBMTrnCentreTest, public testing::WithParamInterface<TCasoRequisicao> {};

TEST_P(RequisicaoTest, EachMessageWritesItsFieldsLeavingEmptyValuesOut) {
  pbm_->Convenio().Nome = "CONVENIO SAUDE";
  pbm_->Convenio().NumCartao = "1234";
  pbm_->Autorizacao = "AUT9";
  TItemPBM& primeira = pbm_->Itens.Adicionar();
  primeira.EAN = "7891000000017";
  primeira.Embalagem = "C";
  primeira.QtdeVendida = 2;
  primeira.PrecoBruto = 12.34;
  primeira.PrecoLiquido = 10.5;
  TItemPBM& segunda = pbm_->Itens.Adicionar();
  segunda.EAN = "7891000000024";
  segunda.QtdeVendida = 1;
  segunda.PrecoBruto = 5;
  segunda.PrecoLiquido = 4.99;
  GetParam().Preparar(*pbm_);
  // No answer is prepared, so an exchange may throw. Only the request written before that matters
  // here.
  try {
    GetParam().Trocar(*pbm_);
  } catch (const zyl::ZylException&) {
    // nothing answers here
  }
  const auto requisicoes = concentrador_.Requisicoes();
  ASSERT_EQ(1u, requisicoes.size());
  EXPECT_EQ(kArquivo, requisicoes[0].Arquivo);
  EXPECT_EQ(GetParam().Linhas, requisicoes[0].Linhas);
  // The first "\r\n" sits right before the first '\n', so lines end with CR LF.
  EXPECT_EQ(requisicoes[0].Bruto.find("\r\n"), requisicoes[0].Bruto.find('\n') - 1);
  // The object keeps the lines it sent.
  EXPECT_EQ(GetParam().Linhas, pbm_->Requisicao);
}

void Nada(TPBMTrnCentre&) {}

// In 0200 each item is indexed -000, -001, with the quantity in three digits and prices in
// seven-digit cents: 12.34 gives 0001234. The second item has no packaging, so no 906-001 is
// written. With a document number, 900-000 is 0 and no item fields follow.
INSTANTIATE_TEST_SUITE_P(
    Mensagens, RequisicaoTest,
    testing::Values(
        TCasoRequisicao{"0100 without an NSU", Nada, [](TPBMTrnCentre& p) { p.ConsultarPreAutorizacao(); },
                        Mais(Comuns("0100", "800500", ""), {"953-000 = 1234", "004-000 = REA", "900-000 = 0"})},
        TCasoRequisicao{"0100 with an NSU", [](TPBMTrnCentre& p) { p.Convenio().NSU = "NSU1"; },
                        [](TPBMTrnCentre& p) { p.ConsultarPreAutorizacao(); },
                        Mais(Comuns("0100", "800500", "NSU1"), {"953-000 = 1234", "004-000 = REA", "900-000 = 0"})},
        TCasoRequisicao{"0200 without a document", Nada, [](TPBMTrnCentre& p) { p.EfetivarVenda(); },
                        Mais(Comuns("0200", "800300", "AUT9"),
                             {"953-000 = 1234", "900-000 = 1", "901-000 = 02", "902-000 = 7891000000017", "906-000 = C",
                              "905-000 = 002", "910-000 = 0001234", "911-000 = 0001050", "902-001 = 7891000000024",
                              "905-001 = 001", "910-001 = 0000500", "911-001 = 0000499"})},
        TCasoRequisicao{
            "0200 with a document", [](TPBMTrnCentre& p) { p.NumeroDocumento = "345"; },
            [](TPBMTrnCentre& p) { p.EfetivarVenda(); },
            Mais(Comuns("0200", "800300", "AUT9"), {"953-000 = 1234", "002-000 = 345", "900-000 = 0", "901-000 = 02"})},
        TCasoRequisicao{"0202 after a good effectuation", [](TPBMTrnCentre& p) { p.StatusEfetivacao = "OK"; },
                        [](TPBMTrnCentre& p) { p.ConfirmarVenda(); }, Comuns("0202", "800300", "AUT9")},
        TCasoRequisicao{"0420", Nada, [](TPBMTrnCentre& p) { p.AnularVenda(); }, Comuns("0420", "800300", "AUT9")}),
    mardo::test::CaseNameOfText{});

// A failed effectuation status sends no confirmation and does not wait.
TEST_F(PBMTrnCentreTest, NoConfirmationIsSentWithoutAGoodEffectuation) {
  pbm_->StatusEfetivacao = "ER";
  pbm_->ConfirmarVenda();
  EXPECT_TRUE(concentrador_.Requisicoes().empty());
  EXPECT_TRUE(concentrador_.Esperas().empty());
}

// ---- pre-authorisation answer ---------------------------------------------------------------------------

TEST_F(PBMTrnCentreTest, APreAuthorisationAnswerIsReadByFieldWithLinesAppendedByIndex) {
  const std::vector<std::string> resposta{"009-000 = 00",
                                          "012-000 = AUT123456789XYZ",
                                          "030-000 = 00TRANSACAO APROVADA",
                                          "001-000 = 000001",
                                          "902-000 = 7891000000017",
                                          "905-000 = 002",
                                          "906-000 = C",
                                          "909-000 = 0002000",
                                          "910-000 = 0001234",
                                          "911-000 = 0001050",
                                          "912-000 = 0000999",
                                          "919-000 = 41",
                                          "902-001 = 7891000000024",
                                          "905-001 = x1",
                                          "902-002 = 789"};
  concentrador_.Responder(kArquivo, resposta);
  pbm_->ConsultarPreAutorizacao();

  EXPECT_EQ("00", pbm_->Status);
  // The authorisation keeps only its first 12 characters. The message drops the two leading
  // characters of field 030.
  EXPECT_EQ("AUT123456789", pbm_->Autorizacao);
  EXPECT_EQ("TRANSACAO APROVADA", pbm_->Mensagem);
  EXPECT_EQ(resposta, pbm_->Resposta);
  ASSERT_EQ(3, pbm_->Itens.Count());
  const TItemPBM& linha = pbm_->Itens.Items(0);
  EXPECT_EQ("7891000000017", linha.EAN);
  EXPECT_EQ(2, linha.QtdeVendida);
  EXPECT_EQ(2, linha.QtdeAprovada);
  EXPECT_EQ("C", linha.Embalagem);
  // Percentages and prices are read as hundredths: 0002000 gives 20 and 0000999 gives 9.99.
  EXPECT_DOUBLE_EQ(20, linha.PercDesconto);
  EXPECT_DOUBLE_EQ(12.34, linha.PrecoBruto);
  EXPECT_DOUBLE_EQ(10.5, linha.PrecoLiquido);
  EXPECT_DOUBLE_EQ(9.99, linha.PrecoClienteVista);
  EXPECT_EQ("41", linha.TipoSubsidio);
  // Not in the catalogue: the partner's prices stand.
  EXPECT_EQ("<< Nao consta no cadastro >>>", linha.Descricao);
  // A quantity that is not a number reads as 0.
  EXPECT_EQ(0, pbm_->Itens.Items(1).QtdeAprovada);
  EXPECT_EQ("789", pbm_->Itens.Items(2).EAN);
  // Only the first line has a net price, so the total is 2 times 10.5.
  EXPECT_DOUBLE_EQ(2 * 10.5, pbm_->TotalLiquido);
  EXPECT_EQ(Ms({1000, 2000, 2000, 2000, 2000}), concentrador_.Esperas());
  EXPECT_TRUE(std::filesystem::exists(Resposta()));  // the next exchange removes it
}

// With no answer at all, the status is still "00", the message reports the failure and the items
// are cleared.
TEST_F(PBMTrnCentreTest, APreAuthorisationNeverAnsweredKeepsStatus00WithTheFailure) {
  pbm_->Itens.Adicionar().EAN = "789";
  pbm_->ConsultarPreAutorizacao();
  EXPECT_EQ("00", pbm_->Status);
  EXPECT_EQ("Falha na consulta !!!", pbm_->Mensagem);
  EXPECT_EQ(0, pbm_->Itens.Count());
  EXPECT_EQ(Ms({1000, 2000, 2000, 3000, 4000, 2000, 2000}), concentrador_.Esperas());
}

// ---- effectuation ---------------------------------------------------------------------------------------

struct TCasoEfetivacao {
  const char* Text;
  std::vector<std::string> Resposta;  // empty: never answered
  const char* Erro;                   // null: accepted; "" a conversion error
  const char* Mensagem;
  const char* StatusGravado;
};

class EfetivacaoTest : public PBMTrnCentreTest, public testing::WithParamInterface<TCasoEfetivacao> {};

// Statuses 05 and 09 count as a good effectuation. Status 10 is refused with the partner's
// message. A missing status or a field number that is not a number throws EConvertError.
TEST_P(EfetivacaoTest, OnlyAStatusUpTo9IsAGoodEffectuationAndIsStored) {
  const TCasoEfetivacao& caso = GetParam();
  Produto(31, "7891000000017", "10", "0");
  // The transaction row starts with an empty status, so a stored status shows acceptance.
  Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro, Efe_Status) VALUES (1, 7, 50, 2, '')");
  pbm_->IdTransacao = 7;
  TItemPBM& enviada = pbm_->Itens.Adicionar();
  enviada.EAN = "7891000000017";
  enviada.IdProduto = 31;
  enviada.Descricao = "DIPIRONA 500MG";
  enviada.QtdeVendida = 2;
  enviada.QtdeAprovada = 2;
  enviada.PrecoLiquido = 9;
  // The sale item already bound to product 31 at position 1.
  TItemPBMFalso item(31, {31, 1});
  venda_.Itens = {&item};
  if (!caso.Resposta.empty()) concentrador_.Responder(kArquivo, caso.Resposta);

  if (!caso.Erro) {
    pbm_->EfetivarVenda();
  } else if (!*caso.Erro) {
    EXPECT_THROW(pbm_->EfetivarVenda(), zyl::EConvertError);
  } else {
    try {
      pbm_->EfetivarVenda();
      ADD_FAILURE() << "no exception";
    } catch (const zyl::ZylException& erro) {
      EXPECT_EQ(caso.Erro, std::string(erro.what()));
    }
  }

  EXPECT_EQ(caso.Mensagem, pbm_->Mensagem);
  EXPECT_EQ(caso.StatusGravado,
            Scalar("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString());
  // Only an accepted effectuation marks the object effectuated and sets its status to "OK".
  EXPECT_EQ(caso.Erro == nullptr, pbm_->Efetivada());
  EXPECT_EQ(caso.Erro == nullptr, pbm_->StatusEfetivacao == "OK");
  // A sale that did not go through keeps the lines it sent, and the sale its binding.
  ASSERT_EQ(1, pbm_->Itens.Count());
  EXPECT_EQ(31, pbm_->Itens.Items(0).IdProduto);
  EXPECT_EQ(std::make_pair(31, 1), Par(item.Vinculo));
  // Without an answer the waits differ from the pre-authorisation's.
  if (caso.Resposta.empty()) {
    EXPECT_EQ(Ms({1000, 1000, 2000, 2000, 3000, 4000}), concentrador_.Esperas());
  }
  // Only an accepted effectuation removes both exchange files.
  if (caso.Erro) return;
  EXPECT_FALSE(std::filesystem::exists(Resposta()));
  EXPECT_FALSE(std::filesystem::exists(Envio()));
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, EfetivacaoTest,
    testing::Values(
        TCasoEfetivacao{
            "status 05 with a smaller quantity",
            {"009-000 = 05", "030-000 = 00APROVADA", "902-000 = 7891000000017", "905-000 = 001", "911-000 = 0000900"},
            nullptr,
            "Houve divergência de quantidade!\r\nItem DIPIRONA 500MG quantidade enviada (2), quantidade "
            "autorizada (1)\r\n",
            "05"},
        TCasoEfetivacao{
            "status 09",
            {"009-000 = 09", "030-000 = 00APROVADA", "902-000 = 7891000000017", "905-000 = 002", "911-000 = 0000900"},
            nullptr,
            "",
            "09"},
        TCasoEfetivacao{"status 10 refused",
                        {"009-000 = 10", "030-000 = 51SALDO INSUFICIENTE"},
                        "Falha na consulta !!!\r\nSALDO INSUFICIENTE",
                        "SALDO INSUFICIENTE",
                        ""},
        TCasoEfetivacao{"never answered", {}, "Falha na consulta !!!", "Falha na consulta !!!", ""},
        TCasoEfetivacao{"without a status", {"030-000 = 00APROVADA"}, "", "APROVADA", ""},
        TCasoEfetivacao{"a field number that is no number", {"0A9-000 = 05"}, "", "", ""}),
    mardo::test::CaseNameOfText{});

// A good effectuation stores its numbers, receipt and time in the transaction row.
TEST_F(PBMTrnCentreTest, AGoodEffectuationStoresItsNumbersReceiptAndTimeAndRebindsTheSale) {
  Produto(31, "7891000000017", "10", "0");
  Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro) VALUES (1, 7, 50, 2)");
  Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro) VALUES (2, 7, 50, 2)");
  pbm_->IdTransacao = 7;
  // The sent line is bound to product 99, but the answer lists the EAN of product 31.
  pbm_->Itens.Adicionar().IdProduto = 99;
  TItemPBMFalso dipirona(31, {99, 1}), outro(99, {99, 1});
  venda_.Itens = {&dipirona, &outro};
  concentrador_.Responder(
      kArquivo, {"009-000 = 00", "012-000 = NSU000000001", "013-000 = EA7777", "014-000 = LOTE000001",
                 "029-000 = VIA DO CLIENTE", "029-001 = " + C("AUTORIZADO EM", 22) + C("14/12/26 08:31", 15) + "FIM",
                 "902-000 = 7891000000017", "905-000 = 001"});
  pbm_->EfetivarVenda();

  EXPECT_EQ("NSU000000001", pbm_->EfeNSU);
  EXPECT_EQ("EA7777", pbm_->EfeAutorizacao);
  EXPECT_EQ("LOTE000001", pbm_->EfeNumLote);
  EXPECT_EQ(zyl::EncodeDateTime(2026, 12, 14, 8, 31, 0, 0), pbm_->EfeDataHora);
  const std::vector<std::string> comprovante{"VIA DO CLIENTE", "AUTORIZADO EM         14/12/26 08:31 FIM"};
  EXPECT_EQ(comprovante, pbm_->Comprovante);
  // The sale is rebound from the answer. The item for product 31 gets position 1, and the other
  // item loses its binding to 0, 0.
  EXPECT_EQ(std::make_pair(31, 1), Par(dipirona.Vinculo));
  EXPECT_EQ(std::make_pair(0, 0), Par(outro.Vinculo));

  // The receipt is stored as its lines joined with CR LF.
  EXPECT_EQ((std::vector<std::string>{"NSU000000001", "LOTE000001", "00", "EA7777", zyl::Join(comprovante, "\r\n")}),
            (std::vector<std::string>{
                Scalar("SELECT Efe_NSU FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString(),
                Scalar("SELECT Efe_NumLote FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString(),
                Scalar("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString(),
                Scalar("SELECT Efe_Autorizacao FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString(),
                Scalar("SELECT Comprovante FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsString()}));
  EXPECT_EQ(zyl::EncodeDateTime(2026, 12, 14, 8, 31, 0, 0),
            Scalar("SELECT Efe_DataHora FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 7").AsDateTime());
  // The same transaction id under Empresa 2 is not written.
  EXPECT_TRUE(Scalar("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 2 AND IdTransacao = 7").IsNull());
}

// ---- annulment ------------------------------------------------------------------------------------------

struct TCasoAnulacao {
  const char* Text;
  std::vector<std::string> Resposta;
  const char* Status;
  const char* Mensagem;
};

class AnulacaoTest : public PBMTrnCentreTest, public testing::WithParamInterface<TCasoAnulacao> {};

// Whatever the answer, the items are cleared and both files removed.
TEST_P(AnulacaoTest, TheAnnulmentTellsWhetherThePartnerCancelled) {
  pbm_->Itens.Adicionar().IdProduto = 31;
  if (!GetParam().Resposta.empty()) concentrador_.Responder(kArquivo, GetParam().Resposta);
  pbm_->AnularVenda();
  EXPECT_EQ(GetParam().Status, pbm_->Status);
  EXPECT_EQ(GetParam().Mensagem, pbm_->Mensagem);
  EXPECT_EQ(0, pbm_->Itens.Count());
  EXPECT_FALSE(std::filesystem::exists(Resposta()));
  EXPECT_FALSE(std::filesystem::exists(Envio()));
}

// Status 00 or 09 gives the fixed success message. Another status keeps the partner's text. No
// answer leaves "00" with the failure message.
INSTANTIATE_TEST_SUITE_P(
    Respostas, AnulacaoTest,
    testing::Values(TCasoAnulacao{"cancelled",
                                  {"009-000 = 00", "030-000 = 00CANCELADA", "902-000 = 789"},
                                  "00",
                                  "001 - Operação anterior cancelada com sucesso"},
                    TCasoAnulacao{"status 9", {"009-000 = 09"}, "09", "001 - Operação anterior cancelada com sucesso"},
                    TCasoAnulacao{"refused", {"009-000 = 12", "030-000 = 00NAO CANCELADA"}, "12", "NAO CANCELADA"},
                    TCasoAnulacao{"never answered", {}, "00", "Falha na consulta !!!"}),
    mardo::test::CaseNameOfText{});

// ---- store discounts ------------------------------------------------------------------------------------

TEST_F(PBMTrnCentreTest, EachLineKeepsTheBetterPriceForTheCustomer) {
  Produto(31, "7891000000017", "10", "10");
  Produto(42, "7891000000024", "10", "30");
  auto linha = [&](const char* ean, double bruto, double liquido, double percentual) -> TItemPBM& {
    TItemPBM& l = pbm_->Itens.Adicionar();
    l.EAN = ean;
    l.QtdeVendida = 1;
    l.PrecoBruto = bruto;
    l.PrecoLiquido = liquido;
    l.PercDesconto = percentual;
    return l;
  };
  linha("7891000000017", 10, 8.5, 20);  // store net 9.00 >= 8.50: the partner's 20% on the store's price
  // A product not in the catalogue keeps the partner's prices, no product id and no discount.
  linha("7890000000000", 7, 6, 5);      // not in the catalogue, after a line that was
  linha("7891000000024", 10, 8.5, 20);  // store net 7.00 < 8.50: the store's 30%
  pbm_->AplicarDescontos();

  struct TEsperado {
    int32_t IdProduto;
    double Bruto, Liquido, Percentual, Desconto;
  };
  const TEsperado esperados[] = {{31, 10, 8, 20, 2}, {0, 7, 6, 5, 0}, {42, 10, 7, 30, 3}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TItemPBM& l = pbm_->Itens.Items(i);
    EXPECT_EQ(esperados[i].IdProduto, l.IdProduto);
    EXPECT_DOUBLE_EQ(esperados[i].Bruto, l.PrecoBruto);
    EXPECT_DOUBLE_EQ(esperados[i].Liquido, l.PrecoLiquido);
    EXPECT_DOUBLE_EQ(esperados[i].Percentual, l.PercDesconto);
    EXPECT_EQ(zyl::Currency::FromDouble(esperados[i].Desconto), l.ValorDesconto);
  }
  EXPECT_EQ("PRODUTO 31", pbm_->Itens.Items(0).Descricao);
  EXPECT_EQ("<< Nao consta no cadastro >>>", pbm_->Itens.Items(1).Descricao);
  // The total is the sum of the chosen net prices.
  EXPECT_DOUBLE_EQ(8 + 6 + 7, pbm_->TotalLiquido);
}

// ---- agreement list -------------------------------------------------------------------------------------

TEST_F(PBMTrnCentreTest, TheAgreementListIsReadByPositionWithItsOverlappingField) {
  // The agreement file is read by fixed 1-based positions. Texto79 takes two characters and
  // Numero80 starts on the second of them, so "A34" gives "A3" and 34.
  const std::string arquivo = pastas_.Raiz + "/operadoras.txt";
  // The fields follow one another: name 1-20, Texto21 21-28, Texto29 at 29, Numero30 30-31,
  // Numero32 32-33, Texto34 34-53, and so on. The "xx" at 32 is not a number and reads as 0.
  const std::string linha = C("CONVENIO A", 20) + C("T21", 8) + "X" + "12" + "xx" + C("T34", 20) + "Y" + "05" + "07" +
                            C("T59", 20) + "A34" + "09" + C("T84", 20) + " Z";
  // The second line is short and holds one non-ASCII byte. Its name is read converted as expected
  // below, and the numbers past its end read 0.
  std::ofstream(arquivo, std::ios::binary) << linha << "\r\n"
                                           << "CONVEN\xCA"
                                              "NCIO B\r\n";
  Parametro(zyl::TParametroEnum::TrnCCaminhoOperadoras, zyl::Variant(arquivo));
  Criar();

  ASSERT_EQ(2u, pbm_->Convenios().size());
  const TPBMConvenio& c = pbm_->Convenios()[0];
  EXPECT_EQ("CONVENIO A", c.Nome);
  EXPECT_EQ("T21", c.Texto21);
  EXPECT_EQ("X", c.Texto29);
  EXPECT_EQ(12, c.Numero30);
  EXPECT_EQ(0, c.Numero32);
  EXPECT_EQ("T34", c.Texto34);
  EXPECT_EQ("Y", c.Texto54);
  EXPECT_EQ(5, c.Numero55);
  EXPECT_EQ(7, c.Numero57);
  EXPECT_EQ("T59", c.Texto59);
  EXPECT_EQ("A3", c.Texto79);
  EXPECT_EQ(34, c.Numero80);
  EXPECT_EQ(9, c.Numero82);
  EXPECT_EQ("T84", c.Texto84);
  EXPECT_EQ(" Z", c.Texto104);
  EXPECT_EQ("CONVENÊNCIO B", pbm_->Convenios()[1].Nome);
  EXPECT_EQ(0, pbm_->Convenios()[1].Numero30);

  const std::string ausente = pastas_.Raiz + "/nenhum.txt";
  Parametro(zyl::TParametroEnum::TrnCCaminhoOperadoras, zyl::Variant(ausente));
  // Both a missing file and a folder fail creation, with a message quoting the path.
  for (const std::string& caminho : {ausente, pastas_.Raiz}) {
    Parametro(zyl::TParametroEnum::TrnCCaminhoOperadoras, zyl::Variant(caminho));
    try {
      Criar();
      ADD_FAILURE() << caminho;
    } catch (const zyl::ZylException& erro) {
      EXPECT_EQ("Falha no carregamento do arquivo \"" + caminho + "\"", std::string(erro.what()));
    }
  }
}

}  // namespace
}  // namespace vexa
