#include "platform/print/PrinterList.h"

#include <cups/cups.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace platform::print {

namespace {

thread_local int tAtual = -1;

struct Destinos {
  int count = 0;
  cups_dest_t* dests = nullptr;
  Destinos() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
  ~Destinos() { cupsFreeDests(count, dests); }
  Destinos(const Destinos&) = delete;
  Destinos& operator=(const Destinos&) = delete;
};

bool IguaisSemCaixa(const std::string& a, const char* b) {
  const size_t size = std::strlen(b);
  if (a.size() != size) return false;
  for (size_t i = 0; i < size; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The printers of the list, one per queue (instances are option sets of a queue, not printers).
std::vector<const cups_dest_t*> Impressoras(const Destinos& destinos) {
  std::vector<const cups_dest_t*> lista;
  for (int i = 0; i < destinos.count; ++i)
    if (!destinos.dests[i].instance) lista.push_back(&destinos.dests[i]);
  return lista;
}

// "<prefix><digits>" at the start of a device path, as the number; -1 otherwise.
int NumeroDispositivo(const std::string& path, std::string_view prefixo) {
  if (path.rfind(prefixo, 0) != 0 || path.size() == prefixo.size()) return -1;
  int n = 0;
  for (size_t i = prefixo.size(); i < path.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(path[i])) || n > 9999) return -1;
    n = n * 10 + (path[i] - '0');
  }
  return n;
}

std::string Texto(ipp_t* resposta, const char* nome) {
  ipp_attribute_t* attr = ippFindAttribute(resposta, nome, IPP_TAG_ZERO);
  const char* valor = attr ? ippGetString(attr, 0, nullptr) : nullptr;
  return valor ? valor : "";
}

uint32_t Numero(ipp_t* resposta, const char* nome) {
  ipp_attribute_t* attr = ippFindAttribute(resposta, nome, IPP_TAG_ZERO);
  if (!attr) return 0;
  const ipp_tag_t tag = ippGetValueTag(attr);
  if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM) return 0;
  const int valor = ippGetInteger(attr, 0);
  return valor > 0 ? static_cast<uint32_t>(valor) : 0;
}

}  // namespace

std::vector<std::string> NomesImpressoras() {
  const Destinos destinos;
  std::vector<std::string> nomes;
  for (const cups_dest_t* dest : Impressoras(destinos)) nomes.emplace_back(dest->name);
  return nomes;
}

int IndiceImpressora(const std::string& nome) {
  const Destinos destinos;
  const std::vector<const cups_dest_t*> lista = Impressoras(destinos);
  for (size_t i = 0; i < lista.size(); ++i)
    if (IguaisSemCaixa(nome, lista[i]->name)) return static_cast<int>(i);
  return -1;
}

int IndiceImpressoraAtual() {
  return tAtual;
}

void SelecionarImpressora(int indice) {
  if (indice != -1) {
    const Destinos destinos;
    if (indice < -1 || indice >= static_cast<int>(Impressoras(destinos).size()))
      throw PrinterListError("Impressora selecionada não é válida: " + std::to_string(indice));
  }
  tAtual = indice;
}

std::string NomeImpressoraAtual() {
  const Destinos destinos;
  const std::vector<const cups_dest_t*> lista = Impressoras(destinos);
  if (lista.empty()) return {};
  if (tAtual >= 0) return tAtual < static_cast<int>(lista.size()) ? lista[static_cast<size_t>(tAtual)]->name : "";
  for (const cups_dest_t* dest : lista)
    if (dest->is_default) return dest->name;
  // Without a default destination the first printer stands in for it.
  return lista.front()->name;
}

void InformacoesImpressora(TPrinterInfo& info) {
  const std::string nome = NomeImpressoraAtual();
  if (nome.empty()) throw PrinterListError("Nenhuma impressora instalada");
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   nome.c_str());
  ipp_t* pedido = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kAtributos[] = {
      "printer-name",  "device-uri",        "printer-info",     "printer-location",    "printer-make-and-model",
      "printer-state", "printer-is-shared", "queued-job-count", "job-priority-default"};
  ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAtributos)), nullptr, kAtributos);
  std::unique_ptr<ipp_t, decltype(&ippDelete)> resposta(cupsDoRequest(CUPS_HTTP_DEFAULT, pedido, "/"), &ippDelete);
  if (!resposta || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
    throw PrinterListError("Impressora " + nome + ": " + cupsLastErrorString());

  TPrinterInfo lida;
  lida.ServerName = cupsServer();
  lida.PrinterName = Texto(resposta.get(), "printer-name");
  ipp_attribute_t* compartilhada = ippFindAttribute(resposta.get(), "printer-is-shared", IPP_TAG_BOOLEAN);
  if (compartilhada && ippGetBoolean(compartilhada, 0)) lida.ShareName = lida.PrinterName;
  lida.PortName = NomePortaDispositivo(Texto(resposta.get(), "device-uri"));
  lida.DriverName = Texto(resposta.get(), "printer-make-and-model");
  lida.Comment = Texto(resposta.get(), "printer-info");
  lida.Location = Texto(resposta.get(), "printer-location");
  lida.Priority = Numero(resposta.get(), "job-priority-default");
  lida.DefaultPriority = lida.Priority;
  lida.Status = Numero(resposta.get(), "printer-state");
  lida.Jobs = Numero(resposta.get(), "queued-job-count");
  info = std::move(lida);
}

std::string NomePortaDispositivo(const std::string& uri) {
  // The device's path, without the URI's options ("?baud=9600").
  const auto caminho = [&uri](size_t inicio) { return uri.substr(inicio, uri.find('?', inicio) - inicio); };
  if (uri.rfind("serial:", 0) == 0) {
    const int n = NumeroDispositivo(caminho(7), "/dev/ttyS");
    if (n >= 0) return "COM" + std::to_string(n + 1) + ":";
  } else if (uri.rfind("parallel:", 0) == 0) {
    const int n = NumeroDispositivo(caminho(9), "/dev/lp");
    if (n >= 0) return "LPT" + std::to_string(n + 1) + ":";
  }
  return uri;
}

}  // namespace platform::print
