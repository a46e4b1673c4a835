#include "fiscal/documents/DocumentoAuxiliarNota.h"

#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/util/Messages.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vexa {
namespace {

using zyl::TParametroEnum;

// A document that only counts how often it was built.
class TNotaCopiaTeste : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  int Montagens = 0;
  void Montar() override { ++Montagens; }
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
};

// What the printers and the preview setup were handed.
struct TRegistroCopias {
  std::vector<std::string> Impressoes;  // "<model> <operation>"
  TConfiguracaoDANFCom Configuracao;
  bool RecebeuSetup = false;
  TExportarArquivo ExportarPDF;
  TPrepararEmail PrepararEmail;
  std::string PastaPDF;
};

class TPreviewSetupTeste : public IPreviewSetup {
public:
  explicit TPreviewSetupTeste(TRegistroCopias& registro) : registro_(registro) {}
  void SetOnExportPDF(TExportarArquivo handler) override { registro_.ExportarPDF = std::move(handler); }
  void SetOnExportXML(TExportarArquivo) override {}
  void SetOnPrepareEmail(TPrepararEmail handler) override { registro_.PrepararEmail = std::move(handler); }

private:
  TRegistroCopias& registro_;
};

class DocumentoAuxiliarNotaTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    impressorasAntes_ = ImpressorasCopia();
    setupAntes_ = PreviewSetupDANFCom();
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind tipo) {
      Mensagens.push_back({texto, tipo});
      return Resposta;
    });
    Exec(
        "UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF, IdPais) VALUES (3998, 'SAO PAULO', "
        "3550308, 'SP', 1058) MATCHING (IdCidade)");
    auto empresa = zyl::NewRecord<TEmpresa>();
    empresa->Codigo = 1;
    empresa->NomeFantasia = "Bom Sabor";
    SetEmpresaAtual(std::move(empresa));
  }
  void TearDown() override {
    SetEmpresaAtual(nullptr);
    zyl::SetMessageHook(nullptr);
    ImpressorasCopia() = impressorasAntes_;
    PreviewSetupDANFCom() = setupAntes_;
    SessaoComParametrosTest::TearDown();
  }

  // Printers of the three models that record what they print.
  void RegistrarImpressoras() {
    for (int32_t modelo : {55, 62, 65}) {
      TImpressoraCopia& impressora = ImpressorasCopia()[modelo];
      impressora.Imprimir = [this, modelo](TNotaFiscal&) {
        Registro.Impressoes.push_back(std::to_string(modelo) + " Imprimir");
      };
      impressora.ImprimirSemSituacao = [this, modelo](TNotaFiscal&) {
        Registro.Impressoes.push_back(std::to_string(modelo) + " SemSituacao");
      };
    }
    TImpressoraCopia& nfcom = ImpressorasCopia()[62];
    nfcom.ImprimirRelatorio = [this](TNotaFiscal& nota, const TConfiguracaoDANFCom& configuracao,
                                     IPreviewSetup* setup) {
      Registro.Impressoes.push_back("62 Relatorio " + std::to_string(nota.nNF));
      Registro.Configuracao = configuracao;
      Registro.RecebeuSetup = setup != nullptr;
    };
    nfcom.ExportarPDF = [this](TNotaFiscal& nota, const TConfiguracaoDANFCom& configuracao) {
      Registro.PastaPDF = configuracao.PathPDF;
      return configuracao.PathPDF + "/nfcom-" + std::to_string(nota.nNF) + ".pdf";
    };
  }

  std::unique_ptr<TNotaCopiaTeste> Nota(int32_t modelo, uint8_t situacao) {
    auto nota = zyl::NewRecord<TNotaCopiaTeste>();
    nota->Empresa = 1;
    nota->Modelo = modelo;
    nota->Situacao = situacao;
    nota->nNF = 123;
    return nota;
  }

  struct TMensagem {
    std::string Texto;
    zyl::TMessageKind Tipo;
  };
  std::vector<TMensagem> Mensagens;
  bool Resposta = true;
  TRegistroCopias Registro;

private:
  std::map<int32_t, TImpressoraCopia> impressorasAntes_;
  TFabricaPreviewSetup setupAntes_;
};

struct TCasoConfirmacao {
  const char* Text;
  int32_t Modelo;
  TParametroEnum Parametro;
  const char* Pergunta;
  const char* Impressao;
};

class ConfirmacaoCopiaTest : public DocumentoAuxiliarNotaTest,
                             public ::testing::WithParamInterface<TCasoConfirmacao> {};

TEST_P(ConfirmacaoCopiaTest, TheModelsParameterAsksFirstAndANoPrintsNothing) {
  const TCasoConfirmacao& caso = GetParam();
  RegistrarImpressoras();
  auto nota = Nota(caso.Modelo, 2);

  // Parameter off: printed without a question.
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_TRUE(Mensagens.empty());
  EXPECT_EQ(Registro.Impressoes, std::vector<std::string>{caso.Impressao});

  Parametro(caso.Parametro, true);
  Resposta = false;
  TDocumentoAuxiliarNota::Imprimir(*nota);
  ASSERT_EQ(Mensagens.size(), 1u);
  EXPECT_EQ(Mensagens[0].Texto, caso.Pergunta);
  EXPECT_EQ(Mensagens[0].Tipo, zyl::TMessageKind::Pergunta);
  EXPECT_EQ(Registro.Impressoes.size(), 1u);

  Resposta = true;
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_EQ(Mensagens.size(), 2u);
  EXPECT_EQ(Registro.Impressoes, (std::vector<std::string>{caso.Impressao, caso.Impressao}));
}

INSTANTIATE_TEST_SUITE_P(
    PorModelo, ConfirmacaoCopiaTest,
    ::testing::Values(
        TCasoConfirmacao{"NFe", 55, TParametroEnum::NfeConfirmacao, "Confirma a impressão da NF-e ?", "55 Imprimir"},
        TCasoConfirmacao{"NFCe", 65, TParametroEnum::NFCeConfirmacao, "Confirma a impressão da NFC-e ?",
                         "65 Imprimir"},
        TCasoConfirmacao{"NFCom", 62, TParametroEnum::NFComConfirmacao, "Confirma a impressão da NFCom ?",
                         "62 Relatorio 123"}),
    mardo::test::CaseNameOfText());

TEST_F(DocumentoAuxiliarNotaTest, ADocumentWithoutSituationTakesTheModelsOtherRoadAndTheNFCeIsBuiltFirst) {
  RegistrarImpressoras();
  auto nfe = Nota(55, 0);
  auto nfce = Nota(65, 0);
  auto nfceEnviada = Nota(65, 3);

  TDocumentoAuxiliarNota::Imprimir(*nfe);
  TDocumentoAuxiliarNota::Imprimir(*nfce);
  TDocumentoAuxiliarNota::Imprimir(*nfceEnviada);

  EXPECT_EQ(Registro.Impressoes, (std::vector<std::string>{"55 SemSituacao", "65 SemSituacao", "65 Imprimir"}));
  EXPECT_EQ(nfe->Montagens, 0);  // the NF-e's own printer builds it when it previews
  EXPECT_EQ(nfce->Montagens, 1);
  EXPECT_EQ(nfceEnviada->Montagens, 1);
  EXPECT_TRUE(Mensagens.empty());
}

TEST_F(DocumentoAuxiliarNotaTest, APrintingFailureIsShownAsAnErrorAndNeverRaised) {
  auto nota = Nota(55, 2);
  ASSERT_NO_THROW(TDocumentoAuxiliarNota::Imprimir(*nota));  // no printer registered
  ASSERT_EQ(Mensagens.size(), 1u);
  EXPECT_EQ(Mensagens[0].Texto,
            "Falha na impressão do documento fiscal.\r\nVerifique se há impressora configurada.\r\n"
            "Impressão do modelo 55 não disponível (Imprimir)");
  EXPECT_EQ(Mensagens[0].Tipo, zyl::TMessageKind::Erro);

  ImpressorasCopia()[65].Imprimir = [](TNotaFiscal&) { throw std::runtime_error("Impressora desligada"); };
  auto nfce = Nota(65, 2);
  TDocumentoAuxiliarNota::Imprimir(*nfce);
  ASSERT_EQ(Mensagens.size(), 2u);
  EXPECT_EQ(Mensagens[1].Texto,
            "Falha na impressão do documento fiscal.\r\nVerifique se há impressora configurada.\r\n"
            "Impressora desligada");
}

TEST_F(DocumentoAuxiliarNotaTest, TheNFComReportGetsTheParametersAndThePreviewBothHandlers) {
  RegistrarImpressoras();
  PreviewSetupDANFCom() = [this] { return std::make_unique<TPreviewSetupTeste>(Registro); };
  Parametro(TParametroEnum::NFComVisualizaAntes, true);
  Parametro(TParametroEnum::NFComQtdeVias, 3);
  Parametro(TParametroEnum::NFeLogomarca, "/srv/logo.png");
  auto nota = Nota(62, 0);

  TDocumentoAuxiliarNota::Imprimir(*nota);

  EXPECT_EQ(nota->Montagens, 1);
  EXPECT_EQ(Registro.Impressoes, std::vector<std::string>{"62 Relatorio 123"});
  const TConfiguracaoDANFCom& c = Registro.Configuracao;
  EXPECT_TRUE(c.MostraPreview);
  EXPECT_TRUE(c.MostraStatus);
  EXPECT_EQ(c.NumCopias, 3);
  EXPECT_TRUE(c.PrintDialog);
  EXPECT_EQ(c.Sistema, SiteFabricante());
  EXPECT_EQ(c.Logo, "/srv/logo.png");
  EXPECT_TRUE(c.PathPDF.empty());
  EXPECT_EQ(c.TipoDANFCom, TTipoDANFCom::tiSemGeracao);
  ASSERT_TRUE(Registro.RecebeuSetup);

  // The preview calls the handlers while its report is open, so the copy that set them is alive.
  ASSERT_TRUE(Registro.ExportarPDF && Registro.PrepararEmail);
  TDANFCom danfcom(*nota);
  danfcom.Imprimir();
  EXPECT_EQ(Registro.ExportarPDF(), PastaTemporaria() + "/nfcom-123.pdf");
  EXPECT_EQ(Registro.PastaPDF, std::filesystem::temp_directory_path().string());
  std::string assunto;
  std::vector<std::string> corpo;
  Registro.PrepararEmail(assunto, corpo);
  EXPECT_EQ(assunto, "Nota Fiscal de Serviço 123 (Bom Sabor)");
  EXPECT_EQ(corpo, (std::vector<std::string>{"Prezado(a),", "", "Segue anexo Nota Fiscal de Serviço Nr 123.", "",
                                             "Att,", "Bom Sabor"}));
}

TEST_F(DocumentoAuxiliarNotaTest, WithoutAPreviewHookTheNFComPrintsWithoutSendActions) {
  RegistrarImpressoras();
  auto nota = Nota(62, 2);
  TDocumentoAuxiliarNota::Imprimir(*nota);
  EXPECT_EQ(Registro.Impressoes, std::vector<std::string>{"62 Relatorio 123"});
  EXPECT_FALSE(Registro.RecebeuSetup);
  EXPECT_TRUE(Mensagens.empty());
}

}  // namespace
}  // namespace vexa
