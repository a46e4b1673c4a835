// A 50-item NFC-e through the fiscal component's steps: XML from the model, signature, schema
// validation, and the three together; plus the one-off load of the schemas (first validation).

#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlSignature.h"
#include "tests/platform/nfe/NFeTeste.h"
#include "tests/support/CertificadosTeste.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// Folder of the NFe schemas under the build directory.
const std::string PastaSchemas = MARDO_BINARY_DIR "/Schemas/NFe";

// Both statics are built on the first call, so every benchmark signs with the same certificate.
const mardo::test::TCertificadoTeste& Certificado() {
  static const mardo::test::TAutoridadeTeste ca("bench-nfe");
  static const mardo::test::TCertificadoTeste certificado = ca.Cliente("BENCH:11222333000181");
  return certificado;
}

// The test NFC-e of 50 items is built once and shared, so no benchmark times building the model.
const nfe::TNFe& Nota() {
  static const nfe::TNFe nota = nfe::teste::NFCe(50);
  return nota;
}

// Throws with the validator's error text, which stops the benchmark on invalid XML.
void Validar(const std::string& xml) {
  std::string erros;
  if (!nfe::ValidateSchema(xml, PastaSchemas, erros)) throw std::runtime_error(erros);
}

// Must run first: the schemas are parsed once per process.
void BM_CargaSchemasEValidacao(benchmark::State& state) {
  std::string assinado = nfe::SignXml(nfe::WriteXml(Nota()), Certificado().CertPem, Certificado().KeyPem);
  for (auto _ : state) Validar(assinado);
}
// A single iteration, so the one measurement includes parsing the schemas.
BENCHMARK(BM_CargaSchemasEValidacao)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GerarXml(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nfe::WriteXml(Nota()));
}
BENCHMARK(BM_GerarXml)->Unit(benchmark::kMillisecond);

void BM_Assinar(benchmark::State& state) {
  std::string xml = nfe::WriteXml(Nota());
  for (auto _ : state) benchmark::DoNotOptimize(nfe::SignXml(xml, Certificado().CertPem, Certificado().KeyPem));
}
BENCHMARK(BM_Assinar)->Unit(benchmark::kMillisecond);

void BM_ValidarSchema(benchmark::State& state) {
  // Signed before the loop, so only validation is timed, with the schemas already loaded.
  std::string assinado = nfe::SignXml(nfe::WriteXml(Nota()), Certificado().CertPem, Certificado().KeyPem);
  for (auto _ : state) Validar(assinado);
}
BENCHMARK(BM_ValidarSchema)->Unit(benchmark::kMillisecond);

void BM_NFCeCompleta(benchmark::State& state) {
  for (auto _ : state) {
    // All three steps run on every iteration, which makes this the sum the step benchmarks split.
    std::string assinado = nfe::SignXml(nfe::WriteXml(Nota()), Certificado().CertPem, Certificado().KeyPem);
    Validar(assinado);
  }
}
BENCHMARK(BM_NFCeCompleta)->Unit(benchmark::kMillisecond);

}  // namespace
