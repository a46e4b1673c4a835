/*
 * Tests reversal NF-e documents. A sale authorised by the fake is reversed and checked for
 * opposite direction, adjusting finality, a reference to the sale and return CFOPs. Further tests
 * refuse a second or pending reversal, re-ask a short justification, reject an unset or wrong
 * reversal nature and stop on a CFOP with no counterpart. A table checks CFOPEstorno itself.
 * TNFeTeste gives the sale and the reversal the same model-filling step, so both can be sent to
 * the fake.
 */
#include "fiscal/events/NotaFiscalEstorno.h"

#include "fiscal/events/EventoFiscal.h"
#include "foundation/util/Format.h"
#include "platform/nfe/NFeXml.h"
#include "tests/fiscal/events/EventosTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace vexa::teste {
namespace {

using zyl::TParametroEnum;

// Fills its model from a small valid NF-e with the record's own data (number, series, key, type,
// finality, reference and the items' CFOPs), as the model classes build it.
template <class Base>
class TNFeTeste : public Base {
public:
  using Base::Base;
  using Base::Montar;
  // The override would hide Base's other Montar overloads, which is why they are brought back
  // above. The sample gets one item per record item, so det[i] lines up with item i.
  void Montar() override {
    nfe::TComponenteNFe& componente = this->ComponenteNFe();
    componente.Limpar();
    nfe::TNFe& n = componente.Adicionar();
    n = nfe::teste::NFe(static_cast<int>(this->Itens().GetCount()));
    n.ide.nNF = this->nNF;
    n.ide.serie = this->Serie();
    n.ide.tpAmb = this->Ambiente + 1;
    n.ide.tpNF = this->tpNF;
    // Maps the record's finality to the model code: a record Finalidade of 2 is sent as finNFe 3.
    n.ide.finNFe = FinalidadeNFe(this->Finalidade);
    n.ide.NFref.clear();
    // A reference is added only when the record holds a referenced key.
    if (!this->RefNF_ChaveAcesso.empty()) n.ide.NFref.emplace_back().refNFe = this->RefNF_ChaveAcesso;
    for (size_t i = 0; i < this->Itens().GetCount(); ++i) n.det[i].Prod.CFOP = this->Itens().GetItem(i).GetTributacao().CFOP;
    // Model 55 here, unlike the NFC-e helper's 65.
    const std::string chave = nfe::GerarChave(n.ide.cUF, n.ide.dhEmi, n.emit.CNPJCPF, 55, n.ide.serie, n.ide.nNF,
                                              n.ide.tpEmis, CodigoNumericoChave(this->Empresa, this->IdNota));
    n.Id = "NFe" + chave;
    n.ide.cNF = nfe::ExtrairCNF(chave);
    n.ide.cDV = nfe::ExtrairCDV(chave);
    this->Chave = n.Chave();
  }
  void CarregarXML(const std::string& xml) override { this->Xml_NFe = xml; }
};

using TNFeVendaTeste = TNFeTeste<TNotaFiscal55>;
using TEstornoTeste = TNFeTeste<TNotaFiscalEstorno>;

class NotaEstornoTest : public EventosNotaTest {
protected:
  void SetUp() override {
    EventosNotaTest::SetUp();
    // Nature 14 has TipoOperacao 14, and the reversal parameter points at it.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
        "(14, 'ESTORNO', 'ESTORNO DE NF-E', 14, 0, 0)");
    Parametro(TParametroEnum::NFeSerie, 2);
    Parametro(TParametroEnum::NfeVersao, 4.0);
    Parametro(TParametroEnum::NfeNaturezaEstorno, 14);
  }

  // An NF-e sale of two items (CFOP 5102, 5405) authorised by the fake.
  std::unique_ptr<TNFeVendaTeste> Venda() {
    auto nota = zyl::NewRecord<TNFeVendaTeste>();
    nota->Configuracoes().PastaSalvar = pasta_ + "/NFe";
    // Two items, one per CFOP, each 1 × 10. The reversal maps 5102 and 5405 to different return
    // codes.
    for (const char* cfop : {"5102", "5405"}) {
      auto item = std::make_unique<TItemNota>(nota.get());
      item->Produto.IdProduto = 100;
      item->Produto.Descricao = std::string("PRODUTO ") + cfop;
      item->Produto.Embalagem = {"UN", 1};
      item->Produto.NCM = "21069090";
      item->ProdutoPrincipal.Unidade = {"UN", 1};
      item->Qtde = 1;
      item->Unitario = 10;
      item->GetTributacao().TribInfManual = true;
      item->GetTributacao().CFOP = cfop;
      nota->AdicionarItem(std::move(item));
    }
    nota->EsperaWebService = [](std::chrono::milliseconds) {};
    nota->Save();
    TProtocoloSEFAZ protocolo;
    nota->Enviar(protocolo);
    // Validacao is appended so a refusal shows the reason it was not authorised.
    EXPECT_EQ(nota->Situacao, 2) << protocolo.xMotivo << nota->Validacao.Text();
    return nota;
  }
};

TEST_F(NotaEstornoTest, AReversalRunsTheOtherWayWithReturnCFOPsRefersToTheSaleAndIsAuthorised) {
  auto venda = Venda();
  auto estorno = zyl::NewRecord<TEstornoTeste>();
  estorno->Configuracoes().PastaSalvar = pasta_ + "/NFe";
  estorno->EsperaWebService = [](std::chrono::milliseconds) {};

  // This one call builds, saves and sends the reversal, which is why Situacao is already 2
  // afterwards.
  estorno->Montar(*venda, "Mercadoria devolvida pelo cliente");

  EXPECT_EQ(estorno->Situacao, 2) << estorno->Validacao.Text();
  EXPECT_NE(estorno->IdNota, venda->IdNota);
  EXPECT_NE(estorno->nNF, venda->nNF);
  EXPECT_EQ(estorno->tpNF, 0);
  EXPECT_EQ(estorno->Finalidade, 2);
  EXPECT_EQ(estorno->IdNatureza, 14);
  // The justification opens the additional information, followed by CRLF.
  EXPECT_EQ(estorno->InfAdicionais.rfind("Mercadoria devolvida pelo cliente\r\n", 0), 0u) << estorno->InfAdicionais;
  // The stored reversal points at the sale by id and key, as an entry with status P.
  EXPECT_EQ(Coluna(zyl::Format("SELECT RefNF_Id || ' ' || RefNF_ChaveAcesso || ' ' || tpNF || ' ' || Status FROM "
                               "TNFeNota WHERE IdNota=%d",
                               estorno->IdNota)),
            std::vector<std::string>{zyl::Format("%d %s 0 P", venda->IdNota, venda->Chave)});
  // What the authority got: an entry adjusting the sale, with the return CFOPs.
  const nfe::TNFe enviado = nfe::ReadXml(estorno->Xml_NFe);
  EXPECT_EQ(enviado.ide.tpNF, 0);
  EXPECT_EQ(enviado.ide.finNFe, 3);
  ASSERT_EQ(enviado.ide.NFref.size(), 1u);
  EXPECT_EQ(enviado.ide.NFref[0].refNFe, venda->Chave);
  ASSERT_EQ(enviado.det.size(), 2u);
  // 5102 reverses to 1202, and 5405 to 1411.
  EXPECT_EQ(enviado.det[0].Prod.CFOP, "1202");
  EXPECT_EQ(enviado.det[1].Prod.CFOP, "1411");

  // A second reversal of the same sale is refused while this one stands.
  Responder(true, {"Mercadoria devolvida pelo cliente"});
  try {
    TNotaFiscalEstorno::GerarNotaEstorno(*venda);
    FAIL() << "a second reversal";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), zyl::Format("Existe nota de estorno vinculada a esta NF-e !!!\r\nNota Nº %d\r\nID   "
                                                 "Nº %d",
                                                 estorno->nNF, estorno->IdNota));
  }
  EXPECT_TRUE(Dialogos.empty());
}

TEST_F(NotaEstornoTest, APendingReversalIsRefusedToo) {
  // A status-R row pointing at id 700 is enough. The sale record is never saved; only its IdNota
  // is set.
  Exec("INSERT INTO TNFeNota (Empresa, IdNota, nNF, Status, Modelo, Serie, RefNF_Id) VALUES (1, 800, 9, 'R', 55, 2, 700)");
  auto venda = zyl::NewRecord<TNFeVendaTeste>();
  venda->IdNota = 700;
  try {
    TNotaFiscalEstorno::GerarNotaEstorno(*venda);
    FAIL() << "a pending reversal";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Existe nota de estorno pendente vinculada a esta NF-e !!!\r\nNota Nº 9\r\nID   Nº 800");
  }
}

TEST_F(NotaEstornoTest, AShortJustificationIsAskedAgainAndACancelledDialogMakesNothing) {
  auto venda = Venda();
  const size_t enviados = sefaz_->Mensagens().size();
  // The second dialog finds the queue empty and is cancelled, so nothing is built or sent.
  Responder(true, {"Devolvida hoje"});  // 14 characters, then the dialog is cancelled

  TNotaFiscalEstorno::GerarNotaEstorno(*venda);

  EXPECT_EQ(Dialogos, (std::vector<std::string>{"Estorno de NFE|Justificativa do Estorno:",
                                                "Estorno de NFE|Justificativa do Estorno:"}));
  ASSERT_EQ(Mensagens.size(), 1u);
  EXPECT_EQ(Mensagens[0].Texto, "A justificativa de estorno deve conter no mínimo 15 caracteres");
  // Only the sale's row exists.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TNFeNota").AsInteger(), 1);
  EXPECT_EQ(sefaz_->Mensagens().size(), enviados);
}

TEST_F(NotaEstornoTest, TheReversalNatureMustBeConfiguredAndOfItsKind) {
  auto venda = Venda();
  const size_t enviados = sefaz_->Mensagens().size();
  struct TCaso {
    int32_t Parametro;
    const char* Mensagem;
  };
  for (const TCaso& caso :
       {TCaso{0,
              "Natureza de Estorno não configurada na parametrização do sistema !!!\r\nConfigure e tente novamente "},
        TCaso{1,
              "A natureza configurada na parametrização do sistema não é de Estorno !!!\r\nReconfigure e tente "
              "novamente "}}) {
    // 0 leaves the nature unset; 1 is the sale nature, whose TipoOperacao is 1 rather than 14.
    Parametro(TParametroEnum::NfeNaturezaEstorno, caso.Parametro);
    auto estorno = zyl::NewRecord<TEstornoTeste>();
    try {
      estorno->Montar(*venda, "Mercadoria devolvida pelo cliente");
      FAIL() << caso.Parametro;
    } catch (const EErroNotaFiscal& e) {
      EXPECT_STREQ(e.what(), caso.Mensagem);
    }
  }
  // Both refusals happen before anything is sent.
  EXPECT_EQ(sefaz_->Mensagens().size(), enviados);
}

TEST_F(NotaEstornoTest, ACFOPWithoutCounterpartStopsNamingTheItem) {
  auto venda = Venda();
  // Changed only in memory. The message names the item by its 1-based position.
  venda->Itens().GetItem(1).GetTributacao().CFOP = "5933";
  auto estorno = zyl::NewRecord<TEstornoTeste>();
  try {
    estorno->Montar(*venda, "Mercadoria devolvida pelo cliente");
    FAIL() << "no counterpart";
  } catch (const EErroNotaFiscal& e) {
    EXPECT_STREQ(e.what(), "O CFOP 5933 do item 2 (PRODUTO 5405) não tem CFOP de estorno correspondente");
  }
}

struct TCasoCFOP {
  const char* Text;
  const char* CFOP;
  bool Saida;
  // Saida says whether the CFOP is read as an exit.
  const char* Estorno;  // empty: none
};

class CFOPEstornoTest : public ::testing::TestWithParam<TCasoCFOP> {};

TEST_P(CFOPEstornoTest, EachCFOPHasItsReturn) {
  const TCasoCFOP& caso = GetParam();
  // An absent return code compares as an empty string.
  EXPECT_EQ(CFOPEstorno(caso.CFOP, caso.Saida).value_or(""), caso.Estorno);
}

// Exits map 5xxx to 1xxx and 6xxx to 2xxx, and purchases map 1 to 5 and 2 to 6, with 101 and 102
// becoming 201 and 202. 5405 and 5949 are listed individually. An exit read as an entry, and 5933,
// get nothing.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CFOPEstornoTest,
    ::testing::Values(TCasoCFOP{"sale in the state", "5102", true, "1202"},
                      TCasoCFOP{"own production", "5101", true, "1201"},
                      TCasoCFOP{"interstate sale", "6102", true, "2202"},
                      TCasoCFOP{"purchase", "1102", false, "5202"},
                      TCasoCFOP{"interstate purchase", "2102", false, "6202"},
                      // The plain rule would give 1505, a code of another operation.
                      TCasoCFOP{"sale under tax substitution", "5405", true, "1411"},
                      TCasoCFOP{"other exit", "5949", true, "1949"},
                      TCasoCFOP{"an exit read as entry has none", "5102", false, ""},
                      TCasoCFOP{"a shipment without return", "5933", true, ""}),
    mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa::teste
