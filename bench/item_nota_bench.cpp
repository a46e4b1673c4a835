// The item tax pass, the det and the save of a fiscal document of 50 items: the time, the statements per item
// and, for the save, the statements the engine compiled afresh. Beside the rule, the pass reads the item's NCM
// (approximate taxes and IPI) and the recipient's CNAE row; the det reads nothing; the save writes each item's
// row and its taxes.

#include "bench/support/Comandos.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "fiscal/items/ItemNota.h"
#include "orders/items/TributacaoItemPedido.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Items per document. The statement counters are published per item by dividing by this count.
constexpr int kItens = 50;

// Operation nature with fixed answers. Every tax lookup returns the same rule, ICMS "00" with CFOP
// 5102, whatever the key, so no item lacks a rule.
class TNatureza : public vexa::INaturezaOperacao {
public:
  TNatureza() {
    regra_.Icms = {0, "00"};
    regra_.CFOP = "5102";
  }
  std::string GetDescricao() const override { return "VENDA"; }
  std::string GetDescricaoNF() const override { return "VENDA"; }
  std::string GetMensagem() const override { return {}; }
  uint8_t GetTipoOperacao() const override { return 1; }
  int32_t GetSerieNFe() const override { return 1; }
  int32_t GetSerieNFCe() const override { return 1; }
  uint8_t GetDestinatario() const override { return 0; }
  bool GetZerarValorAproximadoTributos() const override { return false; }
  bool GetInformarTributos() const override { return false; }
  uint8_t GetPrecoUtilizado() const override { return 0; }
  const vexa::TNaturezaTributacao* LocalizarTributacao(const vexa::TChaveTributacao&) override { return &regra_; }
  std::string GetCClassTribIBSCBS() const override { return {}; }

private:
  vexa::TNaturezaTributacao regra_;
};

// Document with fixed answers: company 1, note 1, model 55, emitter and recipient both in MT, no
// Simples Nacional and no difal. The recipient CNAE matches the row Preparar inserts.
class TNota : public vexa::IDocumentoItens {
public:
  int32_t GetEmpresa() const override { return 1; }
  int32_t GetIdNota() const override { return 1; }
  int32_t GetModelo() const override { return 55; }
  uint8_t GetFinalidade() const override { return 0; }
  std::string GetUFEmitente() const override { return "MT"; }
  std::string GetUFDestinatario() const override { return "MT"; }
  vexa::INaturezaOperacao* GetNatureza() override { return &natureza_; }
  bool EmitenteSimplesNacional() const override { return false; }
  std::string GetCNAEDestinatario() const override { return "4711302"; }
  bool GetReferenteCupom() const override { return false; }
  bool OperacaoComDifal() const override { return false; }
  void IndicadoresTributacao(vexa::TChaveTributacao&) const override {}
  bool PermiteMovimentarEstoque() const override { return true; }

private:
  TNatureza natureza_;
};

// Inserts the CNAE row once per process through the static. It also replaces the ICMS rate search
// with one that answers 17 for both sale and ST, so no rate table is read.
void Preparar() {
  static const bool pronto =
      bench_pedidos::GravarDados({"INSERT INTO TGerCNAE (CNAE, MVA, Reducao, Aliquota) VALUES ('4711302', 35, 0, 17)"});
  benchmark::DoNotOptimize(pronto);
  vexa::SetBuscaAliquotasICMS([](int32_t, const std::string&, const std::string&, vexa::TIcmsInterestadual& r) {
    // Reset first, so every field not set below keeps its default value.
    r = vexa::TIcmsInterestadual{};
    r.AliqVenda = 17;
    r.AliqICMSST = 17;
  });
}

// Builds 50 items with quantities 1 to 50 at 9.9 each, the same NCM and tax class 600, and PIS
// 1.65 and COFINS 7.6, both CST 01.
std::unique_ptr<vexa::TItensNota> Itens(TNota& nota) {
  auto itens = std::make_unique<vexa::TItensNota>(&nota);
  for (int i = 1; i <= kItens; ++i) {
    auto item = std::make_unique<vexa::TItemNota>(&nota);
    item->Produto.IdProduto = i;
    item->Produto.Descricao = "PRODUTO " + std::to_string(i);
    item->Produto.Embalagem = {"UN", 1};
    item->Produto.NCM = "21069090";
    item->Produto.Finalidade = vexa::TFinalidadeGrupo::Revenda;
    item->ProdutoPrincipal.Unidade = {"UN", 1};
    item->IdTributacao = 600;
    item->Qtde = i;
    item->Unitario = 9.9;
    item->PIS = vexa::CriarTributo("01", zyl::Currency::FromDouble(1.65));
    item->COFINS = vexa::CriarTributo("01", zyl::Currency::FromDouble(7.6));
    itens->Adicionar(std::move(item));
  }
  return itens;
}

void BM_CalcularTributos50Itens(benchmark::State& state) {
  Preparar();
  TNota nota;
  std::unique_ptr<vexa::TItensNota> itens = Itens(nota);
  zyl::StartTransaction();
  // This first pass stays outside the count, so the once-per-item reads it makes are not counted
  // again.
  itens->CalcularTributos();  // the ICMS groups are read once per item
  bench_pedidos::TContadorComandos comandos;
  for (auto _ : state) comandos.Contar([&] { itens->CalcularTributos(); });
  zyl::Commit();
  comandos.Publicar(state, "comandos/item", kItens);
}
BENCHMARK(BM_CalcularTributos50Itens)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_MontarDet50Itens(benchmark::State& state) {
  Preparar();
  TNota nota;
  std::unique_ptr<vexa::TItensNota> itens = Itens(nota);
  zyl::StartTransaction();
  itens->CalcularTributos();
  bench_pedidos::TContadorComandos comandos;
  // Sized once outside the loop, so each pass refills the same det structures. Index i matches
  // item i because the list holds exactly kItens items.
  std::vector<nfe::TItemNFe> dets(kItens);
  for (auto _ : state)
    comandos.Contar([&] {
      for (size_t i = 0; i < itens->GetCount(); ++i) itens->GetItem(i).MontarDet(dets[i]);
    });
  zyl::Commit();
  comandos.Publicar(state, "comandos/item", kItens);
}
BENCHMARK(BM_MontarDet50Itens)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Each run replaces the document's items: the save deletes them first. After the first save every statement
// should come from the connection's cache.
void BM_Gravar50Itens(benchmark::State& state) {
  Preparar();
  TNota nota;
  std::unique_ptr<vexa::TItensNota> itens = Itens(nota);
  zyl::StartTransaction();
  itens->CalcularTributos();
  // The first save stays outside the loop, so its statements are already prepared and there are
  // rows for the next save to delete.
  itens->Gravar();
  zyl::TSQLConnection& conexao = *bench_pedidos::Db().main;
  // The baseline is taken after the first save, so the difference counts only compilations made
  // inside the loop.
  const uint64_t preparosAntes = conexao.PrepareCount();
  bench_pedidos::TContadorComandos comandos;
  for (auto _ : state) comandos.Contar([&] { itens->Gravar(); });
  const uint64_t preparos = conexao.PrepareCount() - preparosAntes;
  // Rollback discards every row written, so the database stays as Preparar left it.
  zyl::Rollback();
  comandos.Publicar(state, "comandos/item", kItens);
  // Prepares per save. For example, 0 compilations over 30 iterations reports 0.
  state.counters["preparos/gravacao"] =
      benchmark::Counter(static_cast<double>(preparos) / static_cast<double>(static_cast<int64_t>(state.iterations())));
}
BENCHMARK(BM_Gravar50Itens)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
