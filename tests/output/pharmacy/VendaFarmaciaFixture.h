#pragma once

// A pharmacy's sales over the real finance: the current company is a pharmacy (kind 8), three medicines (a
// plain one, a monitored one kept by batch, one the Farmácia Popular pays a share of), a condition with a
// down payment, this library's benefit partners and a concentrator on two temporary folders for the file
// partners. A partner of type kParceiroContador counts what the sale asks of it, and the Farmácia Popular
// service answers the reversal as the test says.

#include "catalog/stock/MovimentoLote.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/util/SystemInfo.h"
#include "output/RegistroServicosSaida.h"
#include "output/pharmacy/AutorizadorPBM.h"
#include "output/pharmacy/FarmaciaPopular.h"
#include "output/pharmacy/ItemPedidoFarmacia.h"
#include "output/pharmacy/PBMArquivo.h"
#include "output/pharmacy/VendaFarmacia.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/output/pharmacy/PBMArquivoTeste.h"
#include "tests/support/ConcentradorFalso.h"

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

// What the sale asked of the counting partner, and how that partner answers.
struct TChamadasParceiro {
  bool Conexao = true;                  // the connection test's answer
  std::string StatusEfetivacao = "OK";  // EfeStatus after an effectuation ("OK" is effectuated)
  int Testes = 0;
  int Efetivacoes = 0;
  int Confirmacoes = 0;
  int Anulacoes = 0;
  std::vector<std::string> Documentos;  // "series/number" seen at each effectuation
};

class TParceiroContador : public TPBM {
public:
  TParceiroContador(zyl::TCreateKey key, TChamadasParceiro* chamadas) : TPBM(key), chamadas_(chamadas) {}

  bool TestarConexao() override {
    ++chamadas_->Testes;
    return chamadas_->Conexao;
  }
  void EfetivarVenda() override {
    ++chamadas_->Efetivacoes;
    chamadas_->Documentos.push_back(SerieDocumento + "/" + NumeroDocumento);
    EfeStatus = chamadas_->StatusEfetivacao;
  }
  void ConfirmarVenda() override { ++chamadas_->Confirmacoes; }
  void AnularVenda() override { ++chamadas_->Anulacoes; }

private:
  TChamadasParceiro* chamadas_;
};

// The Farmácia Popular service: the reversal answers Situacao, naming each barcode of Medicamentos.
class TServicoFPopularFalso : public ServicoSolicitacaoWS {
public:
  struct TEstado {
    std::string Situacao = kFPopularEstornada;
    std::vector<std::string> Medicamentos;
    int Estornos = 0;
    std::vector<std::string> Devolvidos;  // the barcodes the last reversal sent back
  };
  explicit TServicoFPopularFalso(TEstado* estado) : estado_(estado) {}

  ConfirmacaoEstornoDTO executarEstorno(const EstornoDTO& pedido, const UsuarioFarmaciaDTO&) override {
    ++estado_->Estornos;
    estado_->Devolvidos.clear();
    for (const MedicamentoDTO& medicamento : pedido.arrMedicamentoDTO)
      estado_->Devolvidos.push_back(medicamento.coCodigoBarra);
    ConfirmacaoEstornoDTO resposta;
    resposta.inSituacaoEstorno = estado_->Situacao;
    resposta.nuEstorno = "E-1";
    for (const std::string& barras : estado_->Medicamentos) {
      MedicamentoDTO medicamento;
      medicamento.coCodigoBarra = barras;
      medicamento.inAutorizacaoEstorno = std::string(kFPopularItemEstornado) + " - Estorno efetuado";
      resposta.arrMedicamentoDTO.push_back(medicamento);
    }
    return resposta;
  }
  AutorizacaoDTO executarSolicitacao(const SolicitacaoDTO&, const UsuarioFarmaciaDTO&) override { Nao(); }
  ConfirmacaoAutorizacaoDTO confirmarAutorizacao(const ConfirmacaoDTO&, const UsuarioFarmaciaDTO&) override { Nao(); }
  ConfirmacaoRecebimentoDTO confirmarRecebimento(const RecebimentoDTO&, const UsuarioFarmaciaDTO&) override { Nao(); }
  RetornoPesquisaDTO pesquisarAutorizacoes(const PesquisaDTO&, const UsuarioFarmaciaDTO&) override { Nao(); }

private:
  [[noreturn]] static void Nao() { throw zyl::ZylException("operação não esperada no teste"); }
  TEstado* estado_;
};

class VendaFarmaciaTest : public PedidoVendaTest {
protected:
  static constexpr int kDipirona = 20;    // medicine, nothing special
  static constexpr int kClonazepam = 21;  // monitored, kept by batch "L1"
  static constexpr int kLosartana = 22;   // Farmácia Popular: 30 units x 0.40 = 12.00 per box
  static constexpr const char* kEanLosartana = "7896004716068";
  static constexpr int kCondicaoEntrada = 3;  // down payment and 2 instalments
  static constexpr int16_t kParceiroContador = 9;

  void SetUp() override {
    PedidoVendaTest::SetUp();
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    RegistrarServicosSaida();
    RegistrarParceiroPBM(kParceiroContador, [this](IVendaPBM*) -> std::unique_ptr<TPBM> {
      return zyl::NewRecord<TParceiroContador>(&Chamadas);
    });
    Limpar({"TPBMTransacaoItem", "TPBMTransacao", "TVdaFarmaciaPopularItem", "TVdaFarmaciaPopular", "TSngpcMovimento",
            "TEstProdutoMedicamento", "TRegRegistroForma", "TRecDocumento", "TCtaLancamento"});

    auto empresa = std::shared_ptr<TEmpresa>(zyl::NewRecord<TEmpresa>());
    empresa->Codigo = 1;
    empresa->Tipo = 8;
    empresa->RazaoSocial = "DROGARIA BOA SAUDE LTDA";
    empresa->NomeFantasia = "BOA SAUDE";
    empresa->CpfCnpj = "12345678000190";
    empresa->Endereco.SetIdCidade(kCuiaba);
    SetEmpresaAtual(empresa);

    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (5, 'MEDICAMENTOS', 5, 'REV')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (5, 5, 'MEDICAMENTOS')");
    Produto(kDipirona, "DIPIRONA 500MG", 10, ", CodBarras", ", '7891000000017'", 5);
    Produto(kClonazepam, "CLONAZEPAM 2MG", 30, ", CodBarras, ControlaLote", ", '7891000000024', 'S'", 5);
    Produto(kLosartana, "LOSARTANA 50MG", 25, ", CodBarras", std::string(", '") + kEanLosartana + "'", 5);
    Exec("INSERT INTO TEstProdutoMedicamento (IdProduto) VALUES (20)");
    Exec("INSERT INTO TEstProdutoMedicamento (IdProduto, Monitorado, CodMSaude) VALUES (21, 'S', '1057300010017')");
    Exec(std::string("INSERT INTO TEstProdutoMedicamento (IdProduto, Apresentacao, FPopular_EAN13, FPopular_ValorUF) "
                     "VALUES (22, 30, '") +
         kEanLosartana + "', 0.4)");
    Exec("INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote, Saldo) VALUES (1, 21, 'L1', 10)");
    Exec(
        "INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, FormaPrincipal, QtdeParcela, Com_Entrada, "
        "EntradaMinima) VALUES (3, 'ENTRADA + 2', 1, 'CREDIARIO', 2, 'S', 0)");

    Parametro(zyl::TParametroEnum::VLinkEnvio, zyl::Variant(pastas_.Envio));
    Parametro(zyl::TParametroEnum::VLinkResposta, zyl::Variant(pastas_.Resposta));
    Parametro(zyl::TParametroEnum::FPopularAmbiente, 2);
    zyl::SetInternetConnectedProbe([] { return true; });
  }
  void TearDown() override {
    zyl::SetInternetConnectedProbe({});
    LimparParceirosPBM();
    SetEmpresaAtual(nullptr);
    ServicosFinanceiros() = anteriores_;
    PedidoVendaTest::TearDown();
  }

  static std::unique_ptr<TVendaFarmacia> NovaVenda() { return zyl::NewRecord<TVendaFarmacia>(); }

  // A line of the product (each its own line) added to the sale; answers the sale's line.
  TItemPedidoFarmacia& Adicionar(TVendaFarmacia& venda, int produto, double qtde) {
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, true);
    std::unique_ptr<TItemPedidoFarmacia> item = TItemPedido::Criar<TItemPedidoFarmacia>(CarregarProduto(produto), qtde);
    item->SetItens(&venda.Itens());
    venda.AdicionarItem(std::move(item));
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, false);
    return dynamic_cast<TItemPedidoFarmacia&>(venda.Itens().GetItem(venda.Itens().Count() - 1));
  }
  // One outgoing movement of batch "L1" with that quantity, for a line of kClonazepam.
  static void UsarLote(TItemPedido& item, double qtde) {
    TLote lote;
    lote.Numero = "L1";
    std::unique_ptr<TMovimentoLote> movimento = TMovimentoLote::CreateComLote(lote);
    movimento->Qtde = qtde;
    item.LotesUtilizados().Add(std::move(movimento));
  }

  // A stored Farmácia Popular request in phase 2 (authorised), of no order yet.
  static void SolicitacaoAutorizada(int id) {
    Exec(
        "INSERT INTO TVdaFarmaciaPopular (Empresa, IdSolicitacao, Fase, ReqRetorno, ReqRetornoCodigoDataSus, "
        "AutRetorno) VALUES (1, " +
        std::to_string(id) + ", 2, '00S', 'DS-1', '00R')");
  }
  // The request's reversals go to the fake service.
  void UsarServicoFalso(TFarmaciaPopular& fp) {
    fp.CriarServico = [this](int) -> std::unique_ptr<ServicoSolicitacaoWS> {
      return std::make_unique<TServicoFPopularFalso>(&Servico);
    };
  }
  // A file partner of the sale waits through the concentrator.
  void UsarConcentrador(TAutorizadorPBM& autorizador) {
    if (auto* arquivo = dynamic_cast<TPBMArquivo*>(&autorizador.PBM())) arquivo->Esperar = concentrador_.Esperador();
  }

  static int Linhas(const std::string& tabela, int idPedido) {
    return Contar(tabela, "Empresa = 1 AND IdPedido = " + std::to_string(idPedido));
  }

  TChamadasParceiro Chamadas;
  TServicoFPopularFalso::TEstado Servico;
  TPastasTroca pastas_;
  mardo::test::TConcentradorFalso concentrador_{pastas_.Envio, pastas_.Resposta};

private:
  TServicosFinanceiros anteriores_;
};

}  // namespace vexa::test
