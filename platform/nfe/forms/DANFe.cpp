#include "platform/nfe/forms/DANFe.h"

#include "platform/nfe/Codes.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlArchive.h"
#include "platform/nfe/XmlLeitura.h"
#include "platform/report/Barcode.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace nfe {

namespace rel = platform::report;

namespace {

constexpr double kLargura = 196;  // A4 less 7 mm each side
const rel::Font kTitulo{5, true, false};
const rel::Font kValor{7.5, false, false};
const rel::Font kValorNegrito{7.5, true, false};
const rel::Font kSecao{6, true, false};
const rel::Font kItem{6, false, false};

std::string Data(double data) {
  if (data <= 0) return {};
  const std::string iso = xml::FormatDate(data);  // yyyy-mm-dd
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

std::string Hora(double dataHora, int fuso) {
  if (dataHora <= 0) return {};
  const std::string iso = FormatDateTime(dataHora, fuso);
  return iso.size() >= 19 ? iso.substr(11, 8) : std::string();
}

std::string Zeros(int64_t valor, int largura) {
  std::string texto = std::to_string(valor);
  return texto.size() >= static_cast<std::size_t>(largura) ? texto
                                                           : std::string(static_cast<std::size_t>(largura) - texto.size(), '0') + texto;
}

// "000.000.123" as the layout prints the number.
std::string NumeroNota(int32_t numero) {
  const std::string z = Zeros(numero, 9);
  return z.substr(0, 3) + "." + z.substr(3, 3) + "." + z.substr(6, 3);
}

std::string CnpjCpf(const std::string& documento) {
  if (documento.size() == 14)
    return documento.substr(0, 2) + "." + documento.substr(2, 3) + "." + documento.substr(5, 3) + "/" +
           documento.substr(8, 4) + "-" + documento.substr(12, 2);
  if (documento.size() == 11)
    return documento.substr(0, 3) + "." + documento.substr(3, 3) + "." + documento.substr(6, 3) + "-" +
           documento.substr(9, 2);
  return documento;
}

std::string Cep(int32_t cep) {
  if (cep <= 0) return {};
  const std::string z = Zeros(cep, 8);
  return z.substr(0, 2) + "." + z.substr(2, 3) + "-" + z.substr(5, 3);
}

std::string Juntar(std::initializer_list<std::string> partes, const std::string& separador) {
  std::string texto;
  for (const auto& parte : partes) {
    if (parte.empty()) continue;
    if (!texto.empty()) texto += separador;
    texto += parte;
  }
  return texto;
}

// A boxed field: its caption in small capitals on top, its value below.
void Campo(rel::Band& banda, double x, double y, double largura, double altura, const std::string& titulo,
           const std::string& valor, rel::Align alinhamento = rel::Align::Left, rel::Font fonte = kValor) {
  banda.Box(x, y, largura, altura);
  banda.Label("", x + 0.8, y + 0.4, largura - 1.6, 2.4, titulo, kTitulo);
  banda.Label("", x + 0.8, y + 3, largura - 1.6, altura - 3.2, valor, fonte, alinhamento);
}

rel::Band Secao(const std::string& nome, const std::string& titulo) {
  rel::Band banda;
  banda.name = nome;
  banda.grows = false;
  banda.Label("", 0, 0.6, kLargura, 3, titulo, kSecao);
  return banda;
}

std::string Dinheiro(double valor) {
  return FormatarNumeroBR(valor, 2);
}

std::string TextoCancelado(bool cancelada, int32_t tpAmb) {
  if (cancelada) return "NF-e CANCELADA";
  if (tpAmb == 2) return "SEM VALOR FISCAL - AMBIENTE DE HOMOLOGAÇÃO";
  return {};
}

rel::Band BandaCanhoto(const TNFe& nfe) {
  rel::Band banda;
  banda.name = "Canhoto";
  banda.grows = false;
  banda.height = 19;
  const double direita = 36;
  banda.Box(0, 0, kLargura - direita, 8);
  banda.Memo("", 0.8, 0.5, kLargura - direita - 1.6, 7,
             "RECEBEMOS DE " + nfe.emit.xNome + " OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA "
                 "INDICADA AO LADO. EMISSÃO: " + Data(nfe.ide.dhEmi) + " VALOR TOTAL: R$ " +
                 Dinheiro(nfe.total.ICMSTot.vNF) + " DESTINATÁRIO: " + nfe.dest.xNome,
             rel::Font{6, false, false});
  Campo(banda, 0, 8, 40, 8, "DATA DE RECEBIMENTO", "");
  Campo(banda, 40, 8, kLargura - direita - 40, 8, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "");
  banda.Box(kLargura - direita, 0, direita, 16);
  banda.Label("", kLargura - direita, 1, direita, 5, "NF-e", rel::Font{11, true, false}, rel::Align::Center);
  banda.Label("", kLargura - direita, 6.5, direita, 4, "Nº " + NumeroNota(nfe.ide.nNF), kValorNegrito,
              rel::Align::Center);
  banda.Label("", kLargura - direita, 10.5, direita, 4, "SÉRIE " + Zeros(nfe.ide.serie, 3), kValorNegrito,
              rel::Align::Center);
  banda.Line(0, 17.5, kLargura);
  return banda;
}

rel::Band BandaIdentificacao(const TNFe& nfe, const TConfiguracaoDANFe& c, const rel::Bitmap& logo) {
  rel::Band banda;
  banda.name = "Identificacao";
  banda.grows = false;
  const double alto = 32;
  // Issuer
  banda.Box(0, 0, 80, alto);
  double texto = 1;
  if (logo.width > 0) {
    const double lado = 18;
    const double largura = std::min(30.0, lado * logo.width / std::max(1, logo.height));
    banda.Image("imgLogo", 1, 1, largura, lado, logo);
    texto = 20;
  }
  banda.Memo("", 1, texto, 78, 6, nfe.emit.xNome, rel::Font{9, true, false}, rel::Align::Center);
  const auto& e = nfe.emit.enderEmit;
  banda.Memo("", 1, texto + 6, 78, alto - texto - 6,
             Juntar({Juntar({e.xLgr, e.nro, e.xCpl}, ", "), e.xBairro}, " - ") + "\n" +
                 Juntar({Juntar({e.xMun, e.UF}, " - "), Cep(e.CEP)}, " - ") +
                 (e.fone.empty() ? std::string() : "\nFone: " + e.fone),
             rel::Font{6.5, false, false}, rel::Align::Center)
      .grows = false;
  // DANFE box
  banda.Box(80, 0, 34, alto);
  banda.Label("", 80, 1, 34, 5, "DANFE", rel::Font{12, true, false}, rel::Align::Center);
  banda.Memo("", 81, 6, 32, 6, "DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA", rel::Font{5.5, false, false},
             rel::Align::Center)
      .grows = false;
  banda.Label("", 82, 13, 20, 3, "0 - ENTRADA", rel::Font{6, false, false});
  banda.Label("", 82, 16, 20, 3, "1 - SAÍDA", rel::Font{6, false, false});
  banda.Box(104, 13.5, 6, 5);
  banda.Label("", 104, 13.8, 6, 4.5, std::to_string(nfe.ide.tpNF), kValorNegrito, rel::Align::Center);
  banda.Label("", 80, 20, 34, 4, "Nº " + NumeroNota(nfe.ide.nNF), kValorNegrito, rel::Align::Center);
  banda.Label("", 80, 24, 34, 4, "SÉRIE " + Zeros(nfe.ide.serie, 3), kValorNegrito, rel::Align::Center);
  banda.Label("", 80, 28, 34, 4, "FOLHA {pagina}/{paginas}", rel::Font{6.5, false, false}, rel::Align::Center);
  // Key
  banda.Box(114, 0, kLargura - 114, 13);
  const std::string chave = nfe.Chave();
  if (chave.size() == 44) banda.Image("imgCodigoBarras", 117, 1, kLargura - 120, 11, rel::Code128CBitmap(chave));
  Campo(banda, 114, 13, kLargura - 114, 8, "CHAVE DE ACESSO", ChaveAgrupada(chave), rel::Align::Center,
        kValorNegrito);
  banda.Box(114, 21, kLargura - 114, alto - 21);
  banda.Memo("", 115, 22, kLargura - 116, alto - 22,
             "Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no site da Sefaz "
             "Autorizadora",
             rel::Font{6.5, false, false}, rel::Align::Center)
      .grows = false;
  // Nature and protocol
  Campo(banda, 0, alto, 114, 8, "NATUREZA DA OPERAÇÃO", nfe.ide.natOp);
  const auto& p = nfe.protNFe;
  const std::string protocolo =
      p.nProt.empty() || p.dhRecbto <= 0 ? p.nProt
                                         : p.nProt + " - " + Data(p.dhRecbto) + " " + Hora(p.dhRecbto, nfe.fusoHorario);
  Campo(banda, 114, alto, kLargura - 114, 8, "PROTOCOLO DE AUTORIZAÇÃO DE USO", protocolo, rel::Align::Center);
  Campo(banda, 0, alto + 8, 66, 8, "INSCRIÇÃO ESTADUAL", nfe.emit.IE);
  Campo(banda, 66, alto + 8, 64, 8, "INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT.", nfe.emit.IEST);
  Campo(banda, 130, alto + 8, kLargura - 130, 8, "CNPJ / CPF", CnpjCpf(nfe.emit.CNPJCPF));
  double altura = alto + 17;
  const std::string marca = TextoCancelado(c.Cancelada, nfe.ide.tpAmb);
  if (!marca.empty()) {
    banda.Label("lMarca", 0, altura, kLargura, 8, marca, rel::Font{16, true, false}, rel::Align::Center);
    altura += 9;
  }
  banda.height = altura;
  return banda;
}

rel::Band BandaDestinatario(const TNFe& nfe) {
  rel::Band banda = Secao("Destinatario", "DESTINATÁRIO / REMETENTE");
  const auto& d = nfe.dest;
  const auto& e = d.EnderDest;
  const double y = 4;
  Campo(banda, 0, y, 120, 8, "NOME / RAZÃO SOCIAL", d.xNome);
  Campo(banda, 120, y, 46, 8, "CNPJ / CPF", CnpjCpf(d.CNPJCPF.empty() ? d.idEstrangeiro : d.CNPJCPF));
  Campo(banda, 166, y, 30, 8, "DATA DA EMISSÃO", Data(nfe.ide.dhEmi), rel::Align::Center);
  Campo(banda, 0, y + 8, 100, 8, "ENDEREÇO", Juntar({e.xLgr, e.nro, e.xCpl}, ", "));
  Campo(banda, 100, y + 8, 46, 8, "BAIRRO / DISTRITO", e.xBairro);
  Campo(banda, 146, y + 8, 20, 8, "CEP", Cep(e.CEP));
  Campo(banda, 166, y + 8, 30, 8, "DATA DA SAÍDA/ENTRADA", Data(nfe.ide.dhSaiEnt), rel::Align::Center);
  Campo(banda, 0, y + 16, 80, 8, "MUNICÍPIO", e.xMun);
  Campo(banda, 80, y + 16, 36, 8, "FONE / FAX", e.fone);
  Campo(banda, 116, y + 16, 10, 8, "UF", e.UF);
  Campo(banda, 126, y + 16, 40, 8, "INSCRIÇÃO ESTADUAL", d.IE);
  Campo(banda, 166, y + 16, 30, 8, "HORA DA SAÍDA/ENTRADA", Hora(nfe.ide.dhSaiEnt, nfe.fusoHorario),
        rel::Align::Center);
  banda.height = y + 25;
  return banda;
}

rel::Band BandaFatura(const TNFe& nfe) {
  rel::Band banda = Secao("Fatura", "FATURA / DUPLICATAS");
  const auto& cobr = nfe.cobr;
  banda.visible = !cobr.nFat.empty() || !cobr.dup.empty();
  std::string texto;
  if (!cobr.nFat.empty())
    texto = "Fatura: " + cobr.nFat + "  Valor original: R$ " + Dinheiro(cobr.vOrig) + "  Desconto: R$ " +
            Dinheiro(cobr.vDesc) + "  Valor líquido: R$ " + Dinheiro(cobr.vLiq) + "\n";
  for (const auto& dup : cobr.dup)
    texto += "Num. " + dup.nDup + "  Venc. " + Data(dup.dVenc) + "  Valor R$ " + Dinheiro(dup.vDup) + "\n";
  if (!texto.empty()) texto.pop_back();
  banda.grows = true;
  banda.Memo("lDuplicatas", 0.8, 4.5, kLargura - 1.6, 4, texto, kValor);
  banda.height = 9;
  return banda;
}

rel::Band BandaImposto(const TNFe& nfe) {
  rel::Band banda = Secao("Imposto", "CÁLCULO DO IMPOSTO");
  const auto& t = nfe.total.ICMSTot;
  const double y = 4, w = kLargura / 9;
  const auto direita = rel::Align::Right;
  const std::pair<const char*, double> linha1[] = {
      {"BASE DE CÁLC. DO ICMS", t.vBC},  {"VALOR DO ICMS", t.vICMS},     {"BASE DE CÁLC. ICMS S.T.", t.vBCST},
      {"VALOR DO ICMS SUBST.", t.vST},   {"V. IMP. IMPORTAÇÃO", t.vII},  {"V. ICMS UF REMET.", t.vICMSUFRemet},
      {"VALOR DO FCP", t.vFCP},          {"VALOR DO PIS", t.vPIS},       {"V. TOTAL PRODUTOS", t.vProd}};
  const std::pair<const char*, double> linha2[] = {
      {"VALOR DO FRETE", t.vFrete},      {"VALOR DO SEGURO", t.vSeg},    {"DESCONTO", t.vDesc},
      {"OUTRAS DESPESAS", t.vOutro},     {"VALOR TOTAL IPI", t.vIPI},    {"V. ICMS UF DEST.", t.vICMSUFDest},
      {"V. TOT. TRIB.", t.vTotTrib},     {"VALOR DA COFINS", t.vCOFINS}, {"V. TOTAL DA NOTA", t.vNF}};
  for (int i = 0; i < 9; ++i) {
    Campo(banda, i * w, y, w, 8, linha1[i].first, Dinheiro(linha1[i].second), direita);
    Campo(banda, i * w, y + 8, w, 8, linha2[i].first, Dinheiro(linha2[i].second), direita,
          i == 8 ? kValorNegrito : kValor);
  }
  banda.height = y + 17;
  return banda;
}

std::string ModalidadeFrete(int32_t modFrete) {
  switch (modFrete) {
    case 0: return "0-Emitente";
    case 1: return "1-Destinatário";
    case 2: return "2-Terceiros";
    case 3: return "3-Próprio Remetente";
    case 4: return "4-Próprio Destinatário";
    default: return "9-Sem Transporte";
  }
}

rel::Band BandaTransportador(const TNFe& nfe) {
  rel::Band banda = Secao("Transportador", "TRANSPORTADOR / VOLUMES TRANSPORTADOS");
  const auto& t = nfe.transp;
  const double y = 4;
  Campo(banda, 0, y, 70, 8, "NOME / RAZÃO SOCIAL", t.transporta_xNome);
  Campo(banda, 70, y, 30, 8, "FRETE POR CONTA", ModalidadeFrete(t.modFrete));
  Campo(banda, 100, y, 22, 8, "CÓDIGO ANTT", t.veicTransp_RNTC);
  Campo(banda, 122, y, 24, 8, "PLACA DO VEÍCULO", t.veicTransp_placa);
  Campo(banda, 146, y, 10, 8, "UF", t.veicTransp_UF);
  Campo(banda, 156, y, 40, 8, "CNPJ / CPF", CnpjCpf(t.transporta_CNPJCPF));
  Campo(banda, 0, y + 8, 100, 8, "ENDEREÇO", t.transporta_xEnder);
  Campo(banda, 100, y + 8, 46, 8, "MUNICÍPIO", t.transporta_xMun);
  Campo(banda, 146, y + 8, 10, 8, "UF", t.transporta_UF);
  Campo(banda, 156, y + 8, 40, 8, "INSCRIÇÃO ESTADUAL", t.transporta_IE);
  TVol volumes;
  for (const auto& v : t.vol) {
    volumes.qVol += v.qVol;
    volumes.pesoB += v.pesoB;
    volumes.pesoL += v.pesoL;
    if (volumes.esp.empty()) volumes.esp = v.esp;
    if (volumes.marca.empty()) volumes.marca = v.marca;
    if (volumes.nVol.empty()) volumes.nVol = v.nVol;
  }
  const double w = kLargura / 6;
  Campo(banda, 0, y + 16, w, 8, "QUANTIDADE", t.vol.empty() ? std::string() : std::to_string(volumes.qVol),
        rel::Align::Right);
  Campo(banda, w, y + 16, w, 8, "ESPÉCIE", volumes.esp);
  Campo(banda, 2 * w, y + 16, w, 8, "MARCA", volumes.marca);
  Campo(banda, 3 * w, y + 16, w, 8, "NUMERAÇÃO", volumes.nVol);
  Campo(banda, 4 * w, y + 16, w, 8, "PESO BRUTO", t.vol.empty() ? std::string() : FormatarNumeroBR(volumes.pesoB, 3),
        rel::Align::Right);
  Campo(banda, 5 * w, y + 16, w, 8, "PESO LÍQUIDO",
        t.vol.empty() ? std::string() : FormatarNumeroBR(volumes.pesoL, 3), rel::Align::Right);
  banda.height = y + 25;
  return banda;
}

struct TColuna {
  const char* Titulo;
  double Largura;
  rel::Align Alinhamento;
};

constexpr TColuna kColunas[] = {
    {"CÓDIGO", 16, rel::Align::Left},      {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 44, rel::Align::Left},
    {"NCM/SH", 13, rel::Align::Center},    {"O/CST", 9, rel::Align::Center},
    {"CFOP", 9, rel::Align::Center},       {"UN", 8, rel::Align::Center},
    {"QUANT.", 13, rel::Align::Right},     {"VALOR UNIT.", 14, rel::Align::Right},
    {"VALOR TOTAL", 14, rel::Align::Right}, {"VALOR DESC.", 10, rel::Align::Right},
    {"B.CÁLC. ICMS", 12, rel::Align::Right}, {"VALOR ICMS", 10, rel::Align::Right},
    {"VALOR IPI", 9, rel::Align::Right},   {"ALÍQ. ICMS", 8, rel::Align::Right},
    {"ALÍQ. IPI", 7, rel::Align::Right}};

rel::Band BandaCabecalhoItens() {
  rel::Band banda = Secao("CabecalhoItens", "DADOS DOS PRODUTOS / SERVIÇOS");
  double x = 0;
  for (const auto& coluna : kColunas) {
    banda.Box(x, 4, coluna.Largura, 5);
    banda.Memo("", x + 0.3, 4.3, coluna.Largura - 0.6, 4.5, coluna.Titulo, kTitulo, rel::Align::Center).grows = false;
    x += coluna.Largura;
  }
  banda.height = 9;
  return banda;
}

std::vector<std::string> ColunasItem(const TItemNFe& item, const TConfiguracaoDANFe& c) {
  const auto& p = item.Prod;
  const auto& icms = item.Imposto.ICMS;
  const std::string cst = std::to_string(static_cast<int>(icms.orig)) +
                          (icms.CST != TCSTIcms::cstVazio ? ToText(icms.CST) : ToText(icms.CSOSN));
  std::string descricao = p.xProd;
  if (!item.infAdProd.empty()) descricao += "\n" + item.infAdProd;
  return {p.cProd,
          descricao,
          p.NCM,
          cst,
          p.CFOP,
          p.uCom,
          FormatarNumeroBR(p.qCom, c.CasasQuantidade),
          FormatarNumeroBR(p.vUnCom, c.CasasValorUnitario),
          Dinheiro(p.vProd),
          Dinheiro(p.vDesc),
          Dinheiro(icms.vBC),
          Dinheiro(icms.vICMS),
          Dinheiro(item.Imposto.IPI.vIPI),
          Dinheiro(icms.pICMS),
          Dinheiro(item.Imposto.IPI.pIPI)};
}

// The items' texts are taken when the form is built: the report keeps them, so it prints after the
// document and the settings are gone.
using Linhas = std::shared_ptr<const std::vector<std::vector<std::string>>>;

// Each record's row fills the band's memos in order.
std::function<void(rel::Band&)> PreencherLinha(Linhas linhas, std::shared_ptr<int> indice) {
  return [linhas = std::move(linhas), indice = std::move(indice)](rel::Band& b) {
    const auto& textos = linhas->at(static_cast<std::size_t>(*indice));
    std::size_t n = 0;
    for (auto& e : b.elements) {
      if (e.kind == rel::Element::Kind::Memo && n < textos.size()) e.text = textos[n++];
    }
  };
}

rel::Band BandaItem(const TNFe& nfe, const TConfiguracaoDANFe& c, std::shared_ptr<int> indice) {
  auto linhas = std::make_shared<std::vector<std::vector<std::string>>>();
  for (const auto& item : nfe.det) linhas->push_back(ColunasItem(item, c));
  rel::Band banda;
  banda.name = "Item";
  banda.height = 3.5;
  double x = 0;
  for (const auto& coluna : kColunas) {
    banda.Memo("", x + 0.4, 0.4, coluna.Largura - 0.8, 3, "", kItem, coluna.Alinhamento);
    x += coluna.Largura;
  }
  banda.Line(0, 0, kLargura);
  banda.beforePrint = PreencherLinha(std::move(linhas), std::move(indice));
  return banda;
}

rel::Band BandaDadosAdicionais(const TNFe& nfe) {
  rel::Band banda = Secao("DadosAdicionais", "DADOS ADICIONAIS");
  banda.grows = true;
  std::string texto = nfe.infAdic.infCpl;
  for (const auto& obs : nfe.infAdic.obsCont) texto += (texto.empty() ? "" : "\n") + obs.xCampo + ": " + obs.xTexto;
  banda.Box(0, 4, 130, 30);
  banda.Label("", 0.8, 4.4, 120, 2.4, "INFORMAÇÕES COMPLEMENTARES", kTitulo);
  banda.Memo("lInfCpl", 0.8, 7, 128, 26, texto, rel::Font{6.5, false, false});
  banda.Box(130, 4, kLargura - 130, 30);
  banda.Label("", 130.8, 4.4, 60, 2.4, "RESERVADO AO FISCO", kTitulo);
  banda.Memo("lFisco", 130.8, 7, kLargura - 131.6, 26, nfe.infAdic.infAdFisco, rel::Font{6.5, false, false});
  banda.height = 35;
  return banda;
}

rel::Band BandaRodape(const TConfiguracaoDANFe& c) {
  rel::Band banda;
  banda.name = "Rodape";
  banda.grows = false;
  banda.height = 5;
  banda.Label("", 0, 1, kLargura / 2, 3, c.Usuario.empty() ? std::string() : "Usuário: " + c.Usuario,
              rel::Font{6, false, true});
  banda.Label("", kLargura / 2, 1, kLargura / 2, 3, c.Sistema, rel::Font{6, false, true}, rel::Align::Right);
  return banda;
}

rel::Bitmap CarregarLogo(const std::string& arquivo) {
  if (arquivo.empty()) return {};
  try {
    return rel::PngBitmap(arquivo);
  } catch (const rel::ReportError&) {
    // A logo that cannot be read must not stop the document's copy.
    return {};
  }
}

void PaginaA4(rel::Report& relatorio) {
  relatorio.pageWidth = 210;
  relatorio.pageHeight = 297;
  relatorio.marginLeft = 7;
  relatorio.marginRight = 7;
  relatorio.marginTop = 7;
  relatorio.marginBottom = 7;
}

}  // namespace

std::string FormatarNumeroBR(double valor, int casas) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", casas, std::fabs(valor));
  std::string numero(buffer);
  const std::size_t ponto = numero.find('.');
  std::string inteiro = numero.substr(0, ponto);
  const std::string decimais = ponto == std::string::npos ? std::string() : numero.substr(ponto + 1);
  for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3) inteiro.insert(static_cast<std::size_t>(i), ".");
  std::string texto = (valor < 0 && std::stod(numero) != 0 ? "-" : "") + inteiro;
  if (!decimais.empty()) texto += "," + decimais;
  return texto;
}

std::string ChaveAgrupada(const std::string& chave) {
  std::string texto;
  for (std::size_t i = 0; i < chave.size(); i += 4) {
    if (!texto.empty()) texto += ' ';
    texto += chave.substr(i, 4);
  }
  return texto;
}

rel::Report FormularioDANFe(const TNFe& nfe, const TConfiguracaoDANFe& configuracao) {
  rel::Report relatorio;
  PaginaA4(relatorio);
  const rel::Bitmap logo = CarregarLogo(configuracao.Logo);
  auto indice = std::make_shared<int>(0);
  relatorio.AddBand(BandaCanhoto(nfe));
  relatorio.AddBand(BandaIdentificacao(nfe, configuracao, logo));
  relatorio.AddBand(BandaDestinatario(nfe));
  relatorio.AddBand(BandaFatura(nfe));
  relatorio.AddBand(BandaImposto(nfe));
  relatorio.AddBand(BandaTransportador(nfe));
  rel::SubDetail itens;
  itens.name = "Itens";
  itens.headers.push_back(BandaCabecalhoItens());
  itens.records = static_cast<int>(nfe.det.size());
  itens.onRecord = [indice](int registro) { *indice = registro; };
  itens.details.push_back(BandaItem(nfe, configuracao, indice));
  relatorio.AddSubDetail(std::move(itens));
  relatorio.AddBand(BandaDadosAdicionais(nfe));
  relatorio.AddBand(BandaRodape(configuracao));
  // The continuation pages repeat the identification and the items' columns.
  relatorio.pageHeaders.push_back(BandaIdentificacao(nfe, configuracao, logo));
  relatorio.pageHeaders.push_back(BandaCabecalhoItens());
  // The index lives as long as the report's callbacks.
  relatorio.beforePrint = [indice] { *indice = 0; };
  return relatorio;
}

std::string DANFePdf(const TNFe& nfe, const TConfiguracaoDANFe& configuracao) {
  rel::Report relatorio = FormularioDANFe(nfe, configuracao);
  return relatorio.RenderPdf();
}

namespace {

std::string EnderecoNFCom(const TNFComEndereco& e) {
  return Juntar({Juntar({e.xLgr, e.nro, e.xCpl}, ", "), e.xBairro, Juntar({e.xMun, e.UF}, " - "), Cep(e.CEP)}, " - ");
}

}  // namespace

rel::Report FormularioDANFCom(const TNFCom& nfcom, const TConfiguracaoDANFe& configuracao) {
  rel::Report relatorio;
  PaginaA4(relatorio);
  const rel::Bitmap logo = CarregarLogo(configuracao.Logo);

  rel::Band cabecalho;
  cabecalho.name = "Cabecalho";
  cabecalho.grows = false;
  double texto = 1;
  if (logo.width > 0) {
    cabecalho.Image("imgLogo", 1, 1, std::min(30.0, 18.0 * logo.width / std::max(1, logo.height)), 18, logo);
    texto = 20;
  }
  cabecalho.Box(0, 0, 100, 34);
  cabecalho.Memo("", 1, texto, 98, 6, nfcom.emit.xNome, rel::Font{9, true, false}, rel::Align::Center);
  cabecalho.Memo("", 1, texto + 6, 98, 34 - texto - 6,
                 EnderecoNFCom(nfcom.emit.enderEmit) + "\nCNPJ: " + CnpjCpf(nfcom.emit.CNPJ) + "  IE: " + nfcom.emit.IE,
                 rel::Font{6.5, false, false}, rel::Align::Center)
      .grows = false;
  cabecalho.Box(100, 0, kLargura - 100, 34);
  cabecalho.Memo("", 101, 1, kLargura - 102, 8, "DOCUMENTO AUXILIAR DA NOTA FISCAL FATURA DE SERVIÇOS DE COMUNICAÇÃO ELETRÔNICA",
                 rel::Font{7, true, false}, rel::Align::Center)
      .grows = false;
  cabecalho.Label("", 101, 9.5, kLargura - 102, 4,
                  "DANFE-COM  Nº " + NumeroNota(nfcom.ide.nNF) + "  SÉRIE " + Zeros(nfcom.ide.serie, 3) +
                      "  EMISSÃO " + Data(nfcom.ide.dhEmi),
                  kValorNegrito, rel::Align::Center);
  const std::string chave = nfcom.Chave();
  if (chave.size() == 44) cabecalho.Image("imgCodigoBarras", 104, 14, kLargura - 108, 10, rel::Code128CBitmap(chave));
  cabecalho.Label("", 101, 25, kLargura - 102, 3, "CHAVE DE ACESSO", kTitulo, rel::Align::Center);
  cabecalho.Label("", 101, 28, kLargura - 102, 4, ChaveAgrupada(chave), kValorNegrito, rel::Align::Center);
  double altura = 35;
  const auto& p = nfcom.protNFCom;
  cabecalho.Label("", 0, altura, kLargura, 4,
                  "PROTOCOLO DE AUTORIZAÇÃO: " +
                      (p.nProt.empty() || p.dhRecbto <= 0
                           ? p.nProt
                           : p.nProt + " - " + Data(p.dhRecbto) + " " + Hora(p.dhRecbto, nfcom.fusoHorario)),
                  kValor);
  altura += 5;
  const std::string marca = TextoCancelado(configuracao.Cancelada, nfcom.ide.tpAmb);
  if (!marca.empty()) {
    cabecalho.Label("lMarca", 0, altura, kLargura, 8, configuracao.Cancelada ? "NFCom CANCELADA" : marca,
                    rel::Font{16, true, false}, rel::Align::Center);
    altura += 9;
  }
  cabecalho.height = altura;
  relatorio.AddBand(cabecalho);

  rel::Band destinatario = Secao("Destinatario", "DESTINATÁRIO");
  Campo(destinatario, 0, 4, 120, 8, "NOME / RAZÃO SOCIAL", nfcom.dest.xNome);
  Campo(destinatario, 120, 4, 46, 8, "CNPJ / CPF", CnpjCpf(nfcom.dest.CNPJCPF));
  Campo(destinatario, 166, 4, 30, 8, "INSCRIÇÃO ESTADUAL", nfcom.dest.IE);
  Campo(destinatario, 0, 12, kLargura, 8, "ENDEREÇO", EnderecoNFCom(nfcom.dest.enderDest));
  destinatario.height = 21;
  relatorio.AddBand(destinatario);

  if (nfcom.assinante.Informado || nfcom.gFat.Informado) {
    rel::Band fatura = Secao("Fatura", "ASSINANTE / FATURA");
    Campo(fatura, 0, 4, 50, 8, "CÓDIGO DO ASSINANTE", nfcom.assinante.iCodAssinante);
    Campo(fatura, 50, 4, 50, 8, "CONTRATO", nfcom.assinante.nContrato);
    Campo(fatura, 100, 4, 48, 8, "VENCIMENTO", Data(nfcom.gFat.dVencFat), rel::Align::Center);
    Campo(fatura, 148, 4, 48, 8, "PERÍODO DE USO",
          nfcom.gFat.dPerUsoIni > 0 ? Data(nfcom.gFat.dPerUsoIni) + " a " + Data(nfcom.gFat.dPerUsoFim) : std::string(),
          rel::Align::Center);
    if (!nfcom.gFat.codBarras.empty()) Campo(fatura, 0, 12, kLargura, 8, "CÓDIGO DE BARRAS", nfcom.gFat.codBarras);
    fatura.height = nfcom.gFat.codBarras.empty() ? 13 : 21;
    relatorio.AddBand(fatura);
  }

  constexpr TColuna colunas[] = {{"ITEM", 10, rel::Align::Center},       {"CÓDIGO", 20, rel::Align::Left},
                                 {"DESCRIÇÃO", 76, rel::Align::Left},     {"QUANT.", 18, rel::Align::Right},
                                 {"VALOR UNIT.", 18, rel::Align::Right},  {"DESCONTO", 18, rel::Align::Right},
                                 {"VALOR TOTAL", 18, rel::Align::Right},  {"ALÍQ. ICMS", 18, rel::Align::Right}};
  rel::Band titulos = Secao("CabecalhoItens", "ITENS DA FATURA");
  double x = 0;
  for (const auto& coluna : colunas) {
    titulos.Box(x, 4, coluna.Largura, 4);
    titulos.Label("", x + 0.3, 4.6, coluna.Largura - 0.6, 3, coluna.Titulo, kTitulo, rel::Align::Center);
    x += coluna.Largura;
  }
  titulos.height = 8;
  auto indice = std::make_shared<int>(0);
  rel::Band item;
  item.name = "Item";
  item.height = 3.5;
  x = 0;
  for (const auto& coluna : colunas) {
    item.Memo("", x + 0.4, 0.4, coluna.Largura - 0.8, 3, "", kItem, coluna.Alinhamento);
    x += coluna.Largura;
  }
  auto linhas = std::make_shared<std::vector<std::vector<std::string>>>();
  for (const auto& d : nfcom.det)
    linhas->push_back({std::to_string(d.nItem), d.prod.cProd, d.prod.xProd, FormatarNumeroBR(d.prod.qFaturada, 2),
                       FormatarNumeroBR(d.prod.vItem, 2), Dinheiro(d.prod.vDesc), Dinheiro(d.prod.vProd),
                       Dinheiro(d.imposto.ICMS.pICMS)});
  item.beforePrint = PreencherLinha(std::move(linhas), indice);
  rel::SubDetail itens;
  itens.name = "Itens";
  itens.headers.push_back(titulos);
  itens.records = static_cast<int>(nfcom.det.size());
  itens.onRecord = [indice](int registro) { *indice = registro; };
  itens.details.push_back(item);
  relatorio.AddSubDetail(std::move(itens));
  relatorio.pageHeaders.push_back(titulos);

  rel::Band totais = Secao("Totais", "TOTAIS");
  const auto& t = nfcom.total;
  const std::pair<const char*, double> campos[] = {{"BASE DE CÁLC. DO ICMS", t.vBC}, {"VALOR DO ICMS", t.vICMS},
                                                   {"VALOR DO PIS", t.vPIS},         {"VALOR DA COFINS", t.vCOFINS},
                                                   {"VALOR DO FUST", t.vFUST},       {"VALOR DO FUNTTEL", t.vFUNTTEL},
                                                   {"DESCONTO", t.vDesc},            {"VALOR TOTAL DA NOTA", t.vNF}};
  const double w = kLargura / 8;
  for (int i = 0; i < 8; ++i)
    Campo(totais, i * w, 4, w, 8, campos[i].first, Dinheiro(campos[i].second), rel::Align::Right,
          i == 7 ? kValorNegrito : kValor);
  totais.height = 13;
  relatorio.AddBand(totais);

  rel::Band adicionais = Secao("DadosAdicionais", "INFORMAÇÕES COMPLEMENTARES");
  adicionais.grows = true;
  adicionais.Memo("lInfCpl", 0.8, 4.5, kLargura - 1.6, 4,
                  Juntar({nfcom.infAdic.infCpl, nfcom.infAdic.infAdFisco}, "\n"), rel::Font{6.5, false, false});
  adicionais.height = 9;
  relatorio.AddBand(adicionais);
  relatorio.AddBand(BandaRodape(configuracao));
  relatorio.beforePrint = [indice] { *indice = 0; };
  return relatorio;
}

std::string DANFComPdf(const TNFCom& nfcom, const TConfiguracaoDANFe& configuracao) {
  rel::Report relatorio = FormularioDANFCom(nfcom, configuracao);
  return relatorio.RenderPdf();
}

// ---- the copy of an event -------------------------------------------------------------------------------

TDocumentoDoEvento DocumentoDoEvento(const TNFe& nfe) {
  TDocumentoDoEvento d;
  d.Modelo = nfe.ide.mod == TModeloDF::moNFCe ? 65 : 55;
  d.Serie = nfe.ide.serie;
  d.Numero = nfe.ide.nNF;
  d.dhEmi = nfe.ide.dhEmi;
  d.fusoHorario = nfe.fusoHorario;
  d.Chave = nfe.Chave();
  d.EmitenteNome = nfe.emit.xNome;
  d.EmitenteDocumento = nfe.emit.CNPJCPF;
  d.EmitenteIE = nfe.emit.IE;
  d.DestinatarioNome = nfe.dest.xNome;
  d.DestinatarioDocumento = nfe.dest.CNPJCPF.empty() ? nfe.dest.idEstrangeiro : nfe.dest.CNPJCPF;
  return d;
}

TDocumentoDoEvento DocumentoDoEvento(const TNFCom& nfcom) {
  TDocumentoDoEvento d;
  d.Modelo = 62;
  d.Serie = nfcom.ide.serie;
  d.Numero = nfcom.ide.nNF;
  d.dhEmi = nfcom.ide.dhEmi;
  d.fusoHorario = nfcom.fusoHorario;
  d.Chave = nfcom.Chave();
  d.EmitenteNome = nfcom.emit.xNome;
  d.EmitenteDocumento = nfcom.emit.CNPJ;
  d.EmitenteIE = nfcom.emit.IE;
  d.DestinatarioNome = nfcom.dest.xNome;
  d.DestinatarioDocumento = nfcom.dest.CNPJCPF;
  return d;
}

namespace {

// The fields of a processed event the copy prints.
struct TEventoLido {
  std::string cOrgao, tpAmb, dhEvento, tpEvento, nSeqEvento, descEvento, texto, tituloTexto;
  std::string cStat, xMotivo, nProt, dhRegEvento;
};

TEventoLido LerEventoProcessado(const std::string& xmlEvento) {
  xml::TDoc doc = xml::Ler(xmlEvento);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz ||
      (!xmlStrEqual(raiz->name, BAD_CAST "procEventoNFe") && !xmlStrEqual(raiz->name, BAD_CAST "procEventoNFCom")))
    throw XmlError("XML inválido: não é um evento processado");
  // The signed event first, then the authority's registration.
  xmlNodePtr evento = xml::PrimeiroElemento(raiz);
  xmlNodePtr registro = evento ? evento->next : nullptr;
  while (registro && registro->type != XML_ELEMENT_NODE) registro = registro->next;
  xmlNodePtr inf = xml::Filho(evento, "infEvento");
  if (!inf) throw XmlError("XML inválido: infEvento ausente");
  TEventoLido e;
  e.cOrgao = xml::Texto(inf, "cOrgao");
  e.tpAmb = xml::Texto(inf, "tpAmb");
  e.dhEvento = xml::Texto(inf, "dhEvento");
  e.tpEvento = xml::Texto(inf, "tpEvento");
  e.nSeqEvento = xml::Texto(inf, "nSeqEvento");
  xmlNodePtr det = xml::Filho(inf, "detEvento");
  // The NFCom's cancellation carries its fields in a group of its own.
  if (xmlNodePtr grupo = xml::Filho(det, "evCancNFCom")) det = grupo;
  e.descEvento = xml::Texto(det, "descEvento");
  const std::string correcao = xml::Texto(det, "xCorrecao");
  e.tituloTexto = correcao.empty() ? "JUSTIFICATIVA" : "CORREÇÃO";
  e.texto = correcao.empty() ? xml::Texto(det, "xJust") : correcao;
  xmlNodePtr ret = xml::Filho(registro, "infEvento");
  e.cStat = xml::Texto(ret, "cStat");
  e.xMotivo = xml::Texto(ret, "xMotivo");
  e.nProt = xml::Texto(ret, "nProt");
  e.dhRegEvento = xml::Texto(ret, "dhRegEvento");
  return e;
}

// "dd/mm/yyyy hh:mm:ss" of a layout date-time text, as it was written (its own offset).
std::string DataHoraTexto(const std::string& texto) {
  if (texto.size() < 19) return texto;
  return texto.substr(8, 2) + "/" + texto.substr(5, 2) + "/" + texto.substr(0, 4) + " " + texto.substr(11, 8);
}

// The event's name in capitals: the known kinds by their code, any other as the event names itself.
std::string TituloEvento(const TEventoLido& e) {
  if (e.tpEvento == "110111") return "CANCELAMENTO";
  if (e.tpEvento == "110110") return "CARTA DE CORREÇÃO";
  if (e.tpEvento == "110112") return "CANCELAMENTO POR SUBSTITUIÇÃO";
  return e.descEvento;
}

std::string NomeModelo(int32_t modelo) {
  switch (modelo) {
    case 65:
      return "NFC-e";
    case 62:
      return "NFCom";
    default:
      return "NF-e";
  }
}

}  // namespace

rel::Report FormularioEvento(const TDocumentoDoEvento& documento, const std::string& xmlEvento,
                             const TConfiguracaoDANFe& configuracao) {
  const TEventoLido e = LerEventoProcessado(xmlEvento);
  rel::Report relatorio;
  PaginaA4(relatorio);

  rel::Band titulo;
  titulo.name = "Titulo";
  titulo.grows = false;
  titulo.height = 20;
  titulo.Box(0, 0, kLargura, 18);
  titulo.Label("", 0, 1.5, kLargura, 6, TituloEvento(e), rel::Font{12, true, false}, rel::Align::Center);
  titulo.Label("", 0, 8, kLargura, 4, "Não possui valor fiscal. Simples representação do evento indicado abaixo.",
               kValor, rel::Align::Center);
  titulo.Label("", 0, 12.5, kLargura, 4, "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA", kValorNegrito,
               rel::Align::Center);
  relatorio.AddBand(std::move(titulo));

  const std::string nomeModelo = NomeModelo(documento.Modelo);
  rel::Band nota = Secao("Documento", nomeModelo == "NFCom" ? "NOTA FISCAL FATURA DE SERVIÇOS DE COMUNICAÇÃO "
                                                              "ELETRÔNICA"
                                                            : "NOTA FISCAL ELETRÔNICA");
  Campo(nota, 0, 4, 20, 8, "MODELO", std::to_string(documento.Modelo) + " (" + nomeModelo + ")");
  Campo(nota, 20, 4, 16, 8, "SÉRIE", Zeros(documento.Serie, 3));
  Campo(nota, 36, 4, 28, 8, "NÚMERO", NumeroNota(documento.Numero));
  Campo(nota, 64, 4, 32, 8, "DATA DE EMISSÃO",
        Juntar({Data(documento.dhEmi), Hora(documento.dhEmi, documento.fusoHorario)}, " "));
  Campo(nota, 96, 4, kLargura - 96, 8, "CHAVE DE ACESSO", ChaveAgrupada(documento.Chave), rel::Align::Left,
        kValorNegrito);
  nota.height = 13;
  relatorio.AddBand(std::move(nota));

  rel::Band evento = Secao("Evento", "EVENTO");
  const std::string ambiente = e.tpAmb == "1" ? "1 - PRODUÇÃO" : e.tpAmb == "2" ? "2 - HOMOLOGAÇÃO" : e.tpAmb;
  Campo(evento, 0, 4, 20, 8, "ÓRGÃO", e.cOrgao);
  Campo(evento, 20, 4, 36, 8, "AMBIENTE", ambiente);
  Campo(evento, 56, 4, 40, 8, "DATA E HORA DO EVENTO", DataHoraTexto(e.dhEvento));
  Campo(evento, 96, 4, 24, 8, "TIPO DO EVENTO", e.tpEvento);
  Campo(evento, 120, 4, 56, 8, "DESCRIÇÃO DO EVENTO", e.descEvento);
  Campo(evento, 176, 4, kLargura - 176, 8, "SEQUÊNCIA", e.nSeqEvento);
  Campo(evento, 0, 12, 96, 8, "STATUS", Juntar({e.cStat, e.xMotivo}, " - "));
  Campo(evento, 96, 12, 50, 8, "PROTOCOLO", e.nProt, rel::Align::Left, kValorNegrito);
  Campo(evento, 146, 12, kLargura - 146, 8, "DATA E HORA DO REGISTRO", DataHoraTexto(e.dhRegEvento));
  evento.height = 21;
  relatorio.AddBand(std::move(evento));

  rel::Band emitente = Secao("Emitente", "EMITENTE");
  Campo(emitente, 0, 4, 110, 8, "NOME / RAZÃO SOCIAL", documento.EmitenteNome);
  Campo(emitente, 110, 4, 46, 8, "CNPJ / CPF", CnpjCpf(documento.EmitenteDocumento));
  Campo(emitente, 156, 4, kLargura - 156, 8, "INSCRIÇÃO ESTADUAL", documento.EmitenteIE);
  emitente.height = 13;
  relatorio.AddBand(std::move(emitente));

  rel::Band destinatario = Secao("Destinatario", "DESTINATÁRIO");
  Campo(destinatario, 0, 4, 150, 8, "NOME / RAZÃO SOCIAL", documento.DestinatarioNome);
  Campo(destinatario, 150, 4, kLargura - 150, 8, "CNPJ / CPF", CnpjCpf(documento.DestinatarioDocumento));
  destinatario.height = 13;
  relatorio.AddBand(std::move(destinatario));

  if (!e.texto.empty()) {
    rel::Band texto = Secao("Texto", e.tituloTexto);
    texto.grows = true;
    texto.Memo("lTexto", 0.8, 4.5, kLargura - 1.6, 4, e.texto, kValor);
    texto.height = 9;
    relatorio.AddBand(std::move(texto));
  }
  relatorio.AddBand(BandaRodape(configuracao));
  return relatorio;
}

std::string EventoPdf(const TDocumentoDoEvento& documento, const std::string& xmlEvento,
                      const TConfiguracaoDANFe& configuracao) {
  rel::Report relatorio = FormularioEvento(documento, xmlEvento, configuracao);
  return relatorio.RenderPdf();
}

}  // namespace nfe
