// Sending a 50-item NFC-e against the fake authority on 127.0.0.1: the whole Enviar per iteration, with
// the time of each step as counters (prepare, sign, validate, exchange; writes are the rest). The
// document is created and saved outside the timed part, as the emitter does before sending.

#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/NotaFiscal.h"
#include "foundation/data/Connection.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace {

using Relogio = std::chrono::steady_clock;

// Items per document. Montar builds the model from the test NFC-e of this many items, and Nova
// adds as many saved item rows, so the model and the stored note describe the same 50 items.
constexpr int kItens = 50;

// Milliseconds summed over every iteration of a run. BM_EnviarNFCe50Itens divides each sum by the
// iteration count at the end. Total covers the whole Enviar, so the time of the writes is whatever
// Total holds beyond the four steps.
struct TTempos {
  double Preparar = 0, Assinar = 0, Validar = 0, Troca = 0, Total = 0;
};

// Elapsed time on the steady clock as fractional milliseconds: 1500 microseconds gives 1.5.
double Ms(Relogio::time_point desde) {
  return std::chrono::duration<double, std::milli>(Relogio::now() - desde).count();
}

// Its model is filled directly, as in the tests; each step adds its time.
class TNotaBench : public vexa::TNotaFiscal {
public:
  using TNotaFiscal::TNotaFiscal;
  // Must point at a live TTempos before any overridden step runs, since each step adds to it. Nova
  // sets it from the benchmark's own counters.
  TTempos* Tempos = nullptr;

  // Clears the component so it holds a single NFe, copies in the test NFC-e, then overwrites
  // number, series, environment, date and numeric code with the saved note's values.
  void Montar() override {
    auto inicio = Relogio::now();
    nfe::TComponenteNFe& componente = ComponenteNFe();
    componente.Limpar();
    nfe::TNFe& n = componente.Adicionar();
    n = nfe::teste::NFCe(kItens);
    n.ide.nNF = nNF;
    n.ide.serie = Serie();
    n.ide.tpAmb = Ambiente + 1;
    n.ide.dhEmi = DataEmissaoNota;
    n.ide.cNF = vexa::CodigoNumericoChave(Empresa, IdNota);
    // The access key depends on the identification fields just set, so it is recomputed only after
    // all of them and then copied into Chave.
    nfe::teste::AtualizarChave(n);
    Chave = n.Chave();
    Tempos->Preparar += Ms(inicio);
  }
  // Stores the XML in Xml_NFe without calling the base version.
  void CarregarXML(const std::string& xml) override { Xml_NFe = xml; }
  // Each wrapper times the base step and adds the result to its own counter. Transmitir counts as
  // the exchange with the authority.
  void Assinar(std::string& xml) override {
    auto inicio = Relogio::now();
    TNotaFiscal::Assinar(xml);
    Tempos->Assinar += Ms(inicio);
  }
  void Validar() override {
    auto inicio = Relogio::now();
    TNotaFiscal::Validar();
    Tempos->Validar += Ms(inicio);
  }
  void Transmitir(vexa::TProtocoloSEFAZ& protocolo) override {
    auto inicio = Relogio::now();
    TNotaFiscal::Transmitir(protocolo);
    Tempos->Troca += Ms(inicio);
  }
};

// Set up once per process through UnicoAmbiente. It creates a database holding one city, one
// company and one operation nature. It then installs this thread's connection, pool, session and
// parameters. It also writes a client certificate from the local authority to a PFX file and
// routes the services to that authority.
struct Ambiente {
  Ambiente() {
    const std::string path = mardo::test::FreshDatabase(
        "INSERT INTO TGerCidade (IdCidade, Nome, CodigoIBGE, UF, IdPais) VALUES (1, 'SAO PAULO', 3550308, 'SP', "
        "1058);\n"
        "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, RGIE, CRT, Endereco, Numero, Bairro, "
        "IdCidade, CEP) VALUES (1, 'RESTAURANTE BOM SABOR LTDA', 'Bom Sabor', '11.222.333/0001-81', '111222333444', "
        "'1', 'RUA DAS FLORES', '100', 'CENTRO', 1, '01001000');\n"
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, DescricaoNF, TipoOperacao, SerieNFe, SerieNFCe) VALUES "
        "(1, 'VENDA', 'VENDA DE MERCADORIA', 1, 0, 0);\n");
    main = zyl::NewFirebirdConnection(*zyl::NewDatabaseConfig("", 0, path, "SYSDBA", ""));
    // The pool wraps the main connection, so both have to be installed for this thread before any
    // record is created or saved.
    pool = std::make_unique<zyl::TThreadConnectionPool>(main.get());
    zyl::SetThreadConnectionPool(pool.get());
    zyl::SetThreadConnection(main.get());
    zyl::SetSessaoAtiva(std::make_shared<mardo::test::TSessaoTeste>());
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "BENCH"));

    const std::string pfx = mardo::test::TempDir() + "/bench-emissao.pfx";
    const auto& ca = sefaz.Autoridade();
    // The PFX is protected with "senha", the same password later given to DFeCertificadoSenha.
    std::ofstream(pfx, std::ios::binary) << ca.Pfx(ca.Cliente("RESTAURANTE:11222333000181"), "senha");
    auto configuracoes = std::make_shared<mardo::test::TConfiguracoesTeste>();
    // Only authorization, its return and the protocol query are routed, each under a key made of
    // "SP_2_65_" and the service name.
    for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeRetAutorizacao4,
                         nfe::TServicoNFe::NFeConsultaProtocolo4})
      configuracoes->Definir("NFeWebServices", "SP_2_65_" + nfe::NomeServico(servico), sefaz.Url(servico));
    // Gives the client the authority's CA file, so the local server's certificate is accepted
    // during the exchange.
    configuracoes->Definir("NFeWebServices", "ArquivoCA", ca.CA().CertFile);
    configuracoes->Definir("NFCe", "UrlQrCode_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    configuracoes->Definir("NFCe", "UrlConsulta_SP_2", "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    zyl::SetSettingsStore(configuracoes);

    vexa::TDadosEmpresaAtual empresa;
    empresa.UF = "SP";
    vexa::SetDadosEmpresaAtual(empresa);
    using zyl::TParametroEnum;
    auto parametro = [](TParametroEnum numero, const zyl::Variant& valor) { zyl::Parametro(numero)->SetValor(valor); };
    parametro(TParametroEnum::NFCeAgruparItens, false);
    parametro(TParametroEnum::NFCeSerie, 1);
    parametro(TParametroEnum::NfeAmbiente, 2);
    parametro(TParametroEnum::NfceVersao, 4.0);
    parametro(TParametroEnum::DFeArquivoPFX, pfx);
    parametro(TParametroEnum::DFeCertificadoSenha, "senha");
    parametro(TParametroEnum::NfeIdToken, "000001");
    parametro(TParametroEnum::NfeToken, "CSC-DE-TESTE-0123456789");
  }

  // Creates a model-65 note of 50 items, each with quantity 2 at 1.5, and ties its timings to
  // tempos. It saves the note in a transaction of its own, so Enviar starts from a stored
  // document.
  std::unique_ptr<TNotaBench> Nova(TTempos& tempos) const {
    auto nota = zyl::NewRecord<TNotaBench>();
    nota->Tempos = &tempos;
    nota->Iniciar(65);
    nota->Configuracoes().PastaSalvar = mardo::test::TempDir() + "/bench-emissao-NFe";
    for (int i = 1; i <= kItens; ++i) {
      auto item = std::make_unique<vexa::TItemNota>(nota.get());
      item->Produto.IdProduto = 100 + i;
      item->Produto.Descricao = "PRATO " + std::to_string(i);
      item->Produto.Embalagem = {"UN", 1};
      item->Produto.NCM = "21069090";
      item->ProdutoPrincipal.Unidade = {"UN", 1};
      item->Qtde = 2;
      item->Unitario = 1.5;
      nota->AdicionarItem(std::move(item));
    }
    zyl::RunInTransaction([&] { nota->Save(); });
    return nota;
  }

  mardo::test::TSefazFalsa sefaz;
  std::unique_ptr<zyl::TSQLConnection> main;
  std::unique_ptr<zyl::TThreadConnectionPool> pool;
};

// A function-local static, built on the first call and shared by both benchmarks, so the database
// and settings are prepared once.
Ambiente& UnicoAmbiente() {
  static Ambiente ambiente;
  return ambiente;
}

void BM_EnviarNFCe50Itens(benchmark::State& state) {
  Ambiente& ambiente = UnicoAmbiente();
  TTempos tempos;
  for (auto _ : state) {
    // Creating and saving the note is excluded from the measured time, as the benchmark comment
    // above requires.
    state.PauseTiming();
    auto nota = ambiente.Nova(tempos);
    state.ResumeTiming();
    // Started after ResumeTiming, so Total holds only the transaction around Enviar.
    auto inicio = Relogio::now();
    vexa::TProtocoloSEFAZ protocolo;
    // The emitter sends in a transaction of its own.
    zyl::RunInTransaction([&] { nota->Enviar(protocolo); });
    tempos.Total += Ms(inicio);
    // Any status other than 100 marks the run as failed, with xMotivo as the reason.
    if (protocolo.cStat != 100) state.SkipWithError(("não autorizada: " + protocolo.xMotivo).c_str());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["preparar_ms"] = tempos.Preparar / n;
  state.counters["assinar_ms"] = tempos.Assinar / n;
  state.counters["validar_ms"] = tempos.Validar / n;
  state.counters["troca_ms"] = tempos.Troca / n;
  // Writes are the remainder. For example, a Total of 120 ms against steps of 20, 30, 10 and 50 ms
  // leaves 10 ms, before the division by the iteration count.
  state.counters["gravacoes_ms"] =
      (tempos.Total - tempos.Preparar - tempos.Assinar - tempos.Validar - tempos.Troca) / n;
}
// MinTime(3) keeps the run going for at least 3 seconds of measured time.
BENCHMARK(BM_EnviarNFCe50Itens)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

namespace {

// The component's signature alone (write, sign, read back), for comparison with the step above.
void BM_AssinarNoComponente(benchmark::State& state) {
  Ambiente& ambiente = UnicoAmbiente();
  TTempos tempos;
  // The counters are never read here, but Montar writes to them, so Tempos must still point
  // somewhere.
  auto nota = ambiente.Nova(tempos);
  nota->Montar();
  nfe::TComponenteNFe& componente = nota->ComponenteNFe();
  // One signature outside the loop, so the loop times only repeated signing of the same model.
  componente.Assinar();
  for (auto _ : state) benchmark::DoNotOptimize(componente.Assinar());
}
BENCHMARK(BM_AssinarNoComponente)->Unit(benchmark::kMillisecond);

}  // namespace
