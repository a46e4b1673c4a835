// Documents stored on the fixture database and loaded through the fiscal port reach the copy printers the
// start-up registrations install: an authorised NF-e and NFC-e with their stored XML.

#include "fiscal/RegistroServicosFiscais.h"
#include "fiscal/documents/DocumentoAuxiliarNota.h"
#include "fiscal/documents/NotaFiscalPedido.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/util/Messages.h"
#include "orders/ServicosFiscais.h"
#include "output/RegistroServicosSaida.h"
#include "platform/nfe/NFeXml.h"
#include "platform/report/PdfPrinter.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/PdfTeste.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

class DANFeGravadaTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    // Clears the note, item, payment and stock tables so documents left by earlier tests do not
    // count.
    Limpar({"TNFeNota", "TNFEProdutos", "TNFEPagamentos", "TNFECupomPedido", "TNFEDestinatario", "TNFEFatura",
            "TNFEDuplicata", "TEstProdutoMovimento"});
    // Company 1 must exist in the database before a note is saved for it.
    Exec(
        "UPDATE OR INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, IdCidade) VALUES (1, "
        "'EMPRESA 1', 'EMPRESA 1', '12345678000195', 10) MATCHING (Codigo)");
    TDadosEmpresaAtual empresa;
    empresa.Endereco.IdCidade = kCuiaba;
    empresa.UF = "MT";
    empresa.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    SetDadosEmpresaAtual(empresa);
    // The registries are global, so they are copied before the registrations replace them, and
    // TearDown puts them back.
    fiscaisAntes_ = ServicosFiscais();
    impressorasAntes_ = ImpressorasCopia();
    RegistrarServicosFiscais();
    RegistrarServicosSaida();
    // The hook records every shown message and returns true, so no dialog waits for an answer.
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind) {
      Mensagens.push_back(texto);
      return true;
    });
    // The preview file is read into memory and then deleted, so Previas holds the PDF bytes rather
    // than a path.
    platform::report::SetPreviewHook([this](const std::string& caminho) {
      std::ifstream entrada(caminho, std::ios::binary);
      Previas.emplace_back(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
      std::remove(caminho.c_str());
    });
    // Crystal is turned off so the copies take the banded report route, and previewing is turned
    // on so each copy reaches the preview hook.
    zyl::Parametro(zyl::TParametroEnum::NfeCrystal)->SetValor(false);
    zyl::Parametro(zyl::TParametroEnum::NfeVisualizaAntes)->SetValor(true);
    zyl::Parametro(zyl::TParametroEnum::NFCeVisualizaAntes)->SetValor(true);
    zyl::Parametro(zyl::TParametroEnum::NFCeModeloImpressao)->SetValor(2);
  }
  void TearDown() override {
    platform::report::SetPreviewHook({});
    zyl::SetMessageHook(nullptr);
    ServicosFiscais() = fiscaisAntes_;
    ImpressorasCopia() = impressorasAntes_;
    PedidoVendaTest::TearDown();
  }

  // An order's document saved with that model, status letter and authorised XML, loaded back through the port.
  std::unique_ptr<IDocumentoFiscal> Gravada(int32_t modelo, const std::string& status) {
    // Two items, with protocol status 100, make the XML an authorised document; an NFC-e also gets
    // a QR code built from its key.
    nfe::TNFe autorizada = modelo == 65 ? nfe::teste::NFCe(2) : nfe::teste::NFe(2);
    autorizada.protNFe.nProt = "135260000012345";
    autorizada.protNFe.cStat = 100;
    if (modelo == 65) autorizada.infNFeSupl.qrCode = "https://nfce.mt.gov.br/qrcode?p=" + autorizada.Chave();
    // An item is added only while the sale is empty, so calling this twice in one test does not
    // add a second one.
    if (venda_->Itens().Count() == 0) {
      Produto(10, "ARROZ TIPO 1", 50);
      Adicionar(*venda_, {{10, 2}});
      venda_->Save();
    }
    auto nota = zyl::NewRecord<TNotaFiscal55>();
    nota->AdicionarItem(TItemNota::CreateDeItem(nota.get(), venda_->Itens().GetItem(0)));
    nota->Save();
    // Model, number, status and key are written straight to the row after Save, so the stored note
    // matches the XML built above.
    Exec("UPDATE TNFeNota SET Modelo=" + std::to_string(modelo) + ", nNF=321, Status='" + status +
         "', Chave='" + autorizada.Chave() + "' WHERE IdNota=" + std::to_string(nota->IdNota));
    zyl::IQueryPtr q = zyl::NewQuery();
    // The XML goes through a bound parameter, so its text needs no quoting inside the SQL.
    q->SetSQL("UPDATE TNFeNota SET XML_NFe=:xml WHERE IdNota=:id");
    q->ParamByName("xml").SetAsString(nfe::WriteXml(autorizada));
    q->ParamByName("id").SetAsInteger(nota->IdNota);
    q->ExecSQL();
    // Loading through the port is what the test checks: the printer sees only what was stored.
    return ServicosFiscais().CarregarNota(nota->IdNota);
  }

  std::vector<std::string> Mensagens;
  std::vector<std::string> Previas;

private:
  TServicosFiscais fiscaisAntes_;
  std::map<int32_t, TImpressoraCopia> impressorasAntes_;
};

struct TCasoGravada {
  const char* Nome;
  int32_t Modelo;
  const char* Status;
  const char* Texto;   // on the copy
};

class DANFeGravadaCasoTest : public DANFeGravadaTest, public ::testing::WithParamInterface<TCasoGravada> {};

TEST_P(DANFeGravadaCasoTest, TheStoredDocumentPrintsThroughItsModelsPrinter) {
  const TCasoGravada caso = GetParam();
  std::unique_ptr<IDocumentoFiscal> documento = Gravada(caso.Modelo, caso.Status);
  // The port returns an interface; the copy printer needs the concrete note.
  auto* nota = dynamic_cast<TNotaFiscal*>(documento.get());
  ASSERT_NE(nota, nullptr);
  TDocumentoAuxiliarNota::Imprimir(*nota);
  // The message is streamed only when the assertion fails, that is, when a message exists.
  ASSERT_TRUE(Mensagens.empty()) << Mensagens.front();
  ASSERT_EQ(Previas.size(), 1u);
  if (caso.Modelo == 55) {
    // For model 55 the printed mark is checked in the stored row, not only on the object.
    EXPECT_EQ(Scalar("SELECT Impressa FROM TNFeNota WHERE IdNota=" + std::to_string(nota->IdNota)).AsString(), "S");
  }
  MARDO_REQUIRE_PDF_TOOLS();
  const std::string texto = mardo::test::EspacosSimples(mardo::test::TextoPdf(Previas[0]));
  EXPECT_NE(texto.find(caso.Texto), std::string::npos) << texto;
  // "PRATO 2" comes from the stored XML, not from the ARROZ sale item the note record was built
  // from.
  EXPECT_NE(texto.find("PRATO 2"), std::string::npos) << texto;
}

// Each case pairs a model with the heading its copy must show.
INSTANTIATE_TEST_SUITE_P(Modelos, DANFeGravadaCasoTest,
                         ::testing::Values(TCasoGravada{"NFeAutorizada", 55, "A", "DANFE"},
                                           TCasoGravada{"NFCeAutorizada", 65, "A", "NFC-e"}),
                         [](const auto& info) { return std::string(info.param.Nome); });

}  // namespace
}  // namespace vexa::test
