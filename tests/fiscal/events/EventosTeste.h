/*
 * Fixture for the NFC-e event tests. SetUp clears the fiscal tables, makes a per-test folder,
 * starts a fake authority and points the São Paulo environment-2 web-service entries at it, then
 * registers the issuer, nature 1 and the NFC-e parameters. TearDown undoes this in reverse.
 * Helpers build saved or authorised documents, script the question and text hooks, and read back
 * what the authority received and what the database holds.
 */
#pragma once

// A restaurant in São Paulo with NFC-e documents authorised by the fake authority, whose event and voiding
// services it also answers; the user's answers (questions and the text dialog) are scripted and recorded.

#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/DocumentoAuxiliarNota.h"
#include "fiscal/documents/NotaFiscal.h"
#include "foundation/util/Messages.h"
#include "platform/nfe/ChaveAcesso.h"
#include "tests/fiscal/EmissorSefazTeste.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/SessaoTeste.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vexa::teste {

// Its model is filled directly from a small valid NFC-e with the record's number, series, environment and
// numeric code.
class TNotaEventoTeste : public TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;

  void Montar() override {
    nfe::TComponenteNFe& componente = ComponenteNFe();
    componente.Limpar();
    nfe::TNFe& n = componente.Adicionar();
    // Starts from a sample NFC-e of two items, then overwrites only the identifying fields with
    // the record's own values.
    n = nfe::teste::NFCe(2);
    n.ide.nNF = nNF;
    n.ide.serie = Serie();
    // The record keeps Ambiente and TipoEmissao one below the model's codes, so a record Ambiente
    // of 1 becomes tpAmb 2.
    n.ide.tpAmb = Ambiente + 1;
    n.ide.tpEmis = TipoEmissao + 1;
    n.ide.dhEmi = DataEmissaoNota;
    // Model is fixed at 65, and the numeric code comes from company and note id, so the same
    // record always yields the same key; cNF and cDV are then read back from that key so the model
    // and key agree.
    const std::string chave = nfe::GerarChave(n.ide.cUF, n.ide.dhEmi, n.emit.CNPJCPF, 65, n.ide.serie, n.ide.nNF,
                                              n.ide.tpEmis, CodigoNumericoChave(Empresa, IdNota));
    n.Id = "NFe" + chave;
    n.ide.cNF = nfe::ExtrairCNF(chave);
    n.ide.cDV = nfe::ExtrairCDV(chave);
    // Read only after Id is set, since the key comes from the model.
    Chave = n.Chave();
  }
  // Stores the XML as given, without parsing it into the model.
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
};

class EventosNotaTest : public EmissorSefazTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Every test starts with no documents, events, voidings, natures, companies or cities left by
    // an earlier one.
    Limpar({"TNFeNota", "TNFEProdutos", "TEstProdutoMovimento", "TEstProdutoMovimentoTributos", "TNFEPagamentos",
            "TNFEDestinatario", "TNFETransp", "TNFeEvento", "TNFEEmDuplicidade", "TNFEInutilizacao", "TEstNatureza",
            "TGerEmpresa", "TGerCidade"});
    // Unique per process and per SetUp: the third SetUp in process 1234 uses ".../eventos-1234-3".
    // Any leftover with that name is removed first.
    pasta_ = mardo::test::TempDir() + "/eventos-" + std::to_string(::getpid()) + "-" + std::to_string(++contador_);
    std::filesystem::remove_all(pasta_);

    // Static, so the client certificate file is made once per process and reused by later tests.
    static const std::string pfx =
        PfxCliente("eventos-cliente-" + std::to_string(::getpid()) + ".pfx", "RESTAURANTE:11222333000181");
    sefaz_ = std::make_unique<mardo::test::TSefazFalsa>();
    configuracoes_ = std::make_shared<mardo::test::TConfiguracoesTeste>();
    // Five services times two models give ten entries named "SP_2_<model>_<service>", all pointing
    // at the fake's URL for that service.
    for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeRetAutorizacao4,
                         nfe::TServicoNFe::NFeConsultaProtocolo4, nfe::TServicoNFe::NFeRecepcaoEvento4,
                         nfe::TServicoNFe::NFeInutilizacao4})
      for (const char* modelo : {"55", "65"})
        configuracoes_->Definir("NFeWebServices", std::string("SP_2_") + modelo + "_" + nfe::NomeServico(servico),
                                sefaz_->Url(servico));
    configuracoes_->Definir("NFeWebServices", "SP_2_62_NFComRecepcaoEvento",
                            sefaz_->Url(nfe::TServicoNFe::NFComRecepcaoEvento));
    ConfiancaNaSefaz(*configuracoes_, *sefaz_, true);
    // Built after the configuration is filled; TearDown releases it before the fake authority.
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(configuracoes_);

    EmissorEmSaoPaulo("RESTAURANTE BOM SABOR LTDA", "Bom Sabor", "1", "RUA DAS FLORES");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
        "(1, 'VENDA', 'VENDA DE MERCADORIA', 1, 0, 0)");
    ParametrosNFCe(pfx);

    // Printer copies are saved and emptied so no test prints; TearDown restores them.
    impressorasAntes_ = ImpressorasCopia();
    ImpressorasCopia().clear();
  }

  void TearDown() override {
    // The hooks capture `this`, so they are cleared before the fixture dies, or a later message
    // would reach a destroyed object.
    zyl::SetMessageHook(nullptr);
    zyl::SetTextInputHook(nullptr);
    ImpressorasCopia() = impressorasAntes_;
    SetDadosEmpresaAtual(std::nullopt);
    guarda_.reset();
    sefaz_.reset();
    std::filesystem::remove_all(pasta_);
    SessaoComParametrosTest::TearDown();
  }

  // An NFC-e of two items, saved (not sent).
  std::unique_ptr<TNotaEventoTeste> Nova() {
    auto nota = zyl::NewRecord<TNotaEventoTeste>();
    nota->Iniciar(65);
    nota->Configuracoes().PastaSalvar = pasta_ + "/NFe";
    DoisPratos(*nota);
    // A no-op wait, so polling the authority costs no time.
    nota->EsperaWebService = [](std::chrono::milliseconds) {};
    nota->Save();
    return nota;
  }

  // The same, authorised by the fake authority (situation 2, a 15-digit protocol, the "Autorização" row).
  std::unique_ptr<TNotaEventoTeste> Autorizada() {
    auto nota = Nova();
    TProtocoloSEFAZ protocolo;
    nota->Enviar(protocolo);
    // Uses EXPECT rather than ASSERT, so the note is still returned when it was not authorised.
    EXPECT_EQ(nota->Situacao, 2) << protocolo.xMotivo;
    return nota;
  }

  // Questions answered `Resposta` (no hook at all when SemHook); texts typed from the queue, the dialog
  // cancelled when it is empty.
  void Responder(bool resposta, std::deque<std::string> textos = {}) {
    Resposta = resposta;
    Textos = std::move(textos);
    // Every question is recorded with its kind and answered with the current Resposta.
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind tipo) {
      Mensagens.push_back({texto, tipo});
      return Resposta;
    });
    // Each dialog is recorded as "title|prompt", even when cancelled. Returning false once the
    // queue is empty means cancel.
    zyl::SetTextInputHook([this](const std::string& titulo, const std::string& prompt, std::string& valor) {
      Dialogos.push_back(titulo + "|" + prompt);
      if (Textos.empty()) return false;
      valor = Textos.front();
      Textos.pop_front();
      return true;
    });
  }

  // "Servico" of each request the authority got, in order.
  std::vector<std::string> Servicos() const {
    std::vector<std::string> servicos;
    for (const auto& m : sefaz_->Mensagens()) servicos.push_back(m.Servico);
    return servicos;
  }
  // Keeps the last matching request; returns an empty string when that service got none.
  std::string UltimaMensagem(const std::string& servico) const {
    std::string ultima;
    for (const auto& m : sefaz_->Mensagens())
      if (m.Servico == servico) ultima = m.Mensagem;
    return ultima;
  }
  // "IdEvento TipoEvento EventoID Descricao Status Retorno" of the document's events.
  std::vector<std::string> Eventos(const TNotaFiscal& nota) {
    // A null Retorno shows as "-"; rows are ordered by IdEvento.
    return Coluna(zyl::Format(
        "SELECT IdEvento || ' ' || TipoEvento || ' ' || EventoID || ' ' || Descricao || ' ' || Status || ' ' || "
        "COALESCE(Retorno, '-') FROM TNFeEvento WHERE Empresa=%d AND IdNota=%d ORDER BY IdEvento",
        nota.Empresa, nota.IdNota));
  }
  std::string StatusNota(const TNotaFiscal& nota) {
    // Filters by IdNota only, not by company.
    return Scalar(zyl::Format("SELECT Status FROM TNFeNota WHERE IdNota=%d", nota.IdNota)).AsString();
  }

  struct TMensagem {
    std::string Texto;
    zyl::TMessageKind Tipo;
  };
  // Filled by the message hook, in the order the messages were shown.
  std::vector<TMensagem> Mensagens;
  std::vector<std::string> Dialogos;
  // Consumed from the front, one entry per dialog.
  std::deque<std::string> Textos;
  bool Resposta = true;

  // Shared by all fixture instances and incremented in each SetUp, which keeps folder names
  // distinct.
  static inline int contador_ = 0;
  std::string pasta_;
  std::unique_ptr<mardo::test::TSefazFalsa> sefaz_;
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
  std::map<int32_t, TImpressoraCopia> impressorasAntes_;
};

}  // namespace vexa::teste
