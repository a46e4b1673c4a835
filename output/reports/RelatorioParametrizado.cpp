/*
 * Turns each document's saved settings into a print: through a Crystal report when the document
 * uses the spooler and the Crystal engine, otherwise as text lines handed to the generic report.
 * Subclass constructors set the document's defaults, then CarregarConfiguracao overlays the
 * workstation's XML file, then they force the flags the file may not change. ImprimirCrystal sets
 * report parameters; ImprimirTexto queries the database and fills Linhas for ImprimirGenerico. It
 * also writes amounts in Portuguese words for the receipts and keeps a locked registry of named
 * document factories.
 */
#include "output/reports/RelatorioParametrizado.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Dates.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Strings.h"
#include "foundation/util/XMLDocument.h"
#include "output/printing/CupomESCPOS.h"
#include "output/reports/RelatorioCrystal.h"

#include <array>
#include <cmath>
#include <filesystem>

namespace vexa {

namespace {

void LogErro(const std::string& texto) {
  if (auto* logger = zyl::DefaultLogger()) logger->Error(texto);
}

// Indexed by value: kUnidades covers 0 to 19 with an empty zero, kDezenas the tens from 20,
// kCentenas the hundreds with an empty zero, so an empty entry is simply skipped by Centena.
const std::array<const char*, 20> kUnidades{"",      "um",     "dois",    "três",     "quatro",
                                            "cinco", "seis",   "sete",    "oito",     "nove",
                                            "dez",   "onze",   "doze",    "treze",    "quatorze",
                                            "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const std::array<const char*, 10> kDezenas{"", "", "vinte", "trinta", "quarenta",
                                           "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const std::array<const char*, 10> kCentenas{"", "cento", "duzentos", "trezentos", "quatrocentos",
                                            "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// 1 to 999.
std::string Centena(int n) {
  // Parts are joined with " e " and empty ones skipped: 123 gives "cento e vinte e três", 200
  // gives "duzentos", 15 gives "quinze", and 0 gives an empty string.
  if (n == 100) return "cem";
  std::string texto;
  auto junta = [&texto](const std::string& parte) {
    if (parte.empty()) return;
    texto += texto.empty() ? parte : " e " + parte;
  };
  junta(kCentenas[n / 100]);
  const int resto = n % 100;
  if (resto < 20) {
    junta(kUnidades[resto]);
  } else {
    junta(kDezenas[resto / 10]);
    junta(kUnidades[resto % 10]);
  }
  return texto;
}

// Whole numbers below a quadrillion.
std::string Inteiro(int64_t n) {
  static const std::array<std::pair<const char*, const char*>, 5> kGrupos{
      {{"", ""}, {"mil", "mil"}, {"milhão", "milhões"}, {"bilhão", "bilhões"}, {"trilhão", "trilhões"}}};
  std::vector<int> grupos;
  // Splits into groups of three digits, lowest first: 2001500 gives 500, 1, 2. Zero or a negative
  // gives no groups and an empty text.
  for (int64_t resto = n; resto > 0; resto /= 1000) grupos.push_back(static_cast<int>(resto % 1000));
  std::vector<std::string> partes;
  std::vector<int> valores;
  // Walks from the highest group; empty groups are left out, and valores keeps each kept group's
  // number in step with partes. A thousands group of exactly 1 is plain "mil", never "um mil";
  // other groups past the first get the singular or plural scale name.
  for (int i = static_cast<int>(grupos.size()) - 1; i >= 0; --i) {
    const int g = grupos[static_cast<std::size_t>(i)];
    if (g == 0) continue;
    std::string parte = (i == 1 && g == 1) ? "mil" : Centena(g);
    if (i >= 1 && !(i == 1 && g == 1)) parte += std::string(" ") + (g == 1 ? kGrupos[i].first : kGrupos[i].second);
    partes.push_back(parte);
    valores.push_back(g);
  }
  std::string texto;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) {
      // "e" before a last group below a hundred or a round hundred.
      const bool ultimo = i + 1 == partes.size();
      // Traced: 2001500 gives "dois milhões, mil e quinhentos"; 1234 gives "mil, duzentos e trinta
      // e quatro".
      texto += ultimo && (valores[i] < 100 || valores[i] % 100 == 0) ? " e " : ", ";
    }
    texto += partes[i];
  }
  return texto;
}

std::string Dinheiro(zyl::Currency valor) {
  return zyl::FormatCurr("#,##0.00", valor, zyl::DisplayFormatSettings());
}

std::string Preenchido(const std::string& texto, int largura, char fill) {
  return zyl::PadLeft(texto, largura, fill);
}

// Guards registration and clearing; RelatoriosRegistrados hands out the vector without taking it.
std::mutex& RegistroLock() {
  static std::mutex lock;
  return lock;
}
std::vector<TRelatorioRegistrado>& Registro() {
  static std::vector<TRelatorioRegistrado> registro;
  return registro;
}

// Accepts True/False and S/N (compared with SameText) and exactly "1"/"0"; anything else, an empty
// text included, raises.
bool TextoParaBool(const std::string& valor) {
  if (zyl::SameText(valor, "True") || valor == "1" || zyl::SameText(valor, "S")) return true;
  if (zyl::SameText(valor, "False") || valor == "0" || zyl::SameText(valor, "N")) return false;
  throw zyl::ZylException("valor lógico inválido: \"" + valor + "\"");
}

// The whole text must be consumed: "12a" stops after two characters and raises, as does an empty
// text; leading spaces are skipped by std::stoi, and a value outside int makes it throw, turned
// into the same error.
int TextoParaInteiro(const std::string& valor) {
  std::size_t usado = 0;
  int n = 0;
  try {
    n = std::stoi(valor, &usado);
  } catch (const std::exception&) {
    usado = 0;
  }
  if (usado == 0 || usado != valor.size()) throw zyl::ZylException("número inválido: \"" + valor + "\"");
  return n;
}

// An enumeration by its name or its number.
template <std::size_t N>
int TextoParaEnum(const std::string& valor, const std::array<const char*, N>& nomes) {
  for (std::size_t i = 0; i < N; ++i) {
    if (zyl::SameText(valor, nomes[i])) return static_cast<int>(i);
  }
  // A name is tried first; otherwise the text must be an index into the list, so "1" and the
  // second name give the same value, and "6" against six names raises.
  const int n = TextoParaInteiro(valor);
  if (n < 0 || static_cast<std::size_t>(n) >= N) throw zyl::ZylException("valor fora da enumeração: " + valor);
  return n;
}

}  // namespace

std::string ValorPorExtenso(zyl::Currency valor) {
  // Works on the absolute value rounded to whole cents, so -12.30 reads as "doze reais e trinta
  // centavos".
  const int64_t centavosTotal = std::llround(std::fabs(valor.ToDouble()) * 100.0);
  const int64_t reais = centavosTotal / 100;
  const int centavos = static_cast<int>(centavosTotal % 100);
  std::string texto;
  if (reais > 0) {
    texto = Inteiro(reais);
    // "um milhão de reais", "dois mil reais".
    const bool de = reais >= 1000000 && reais % 1000000 == 0;
    // Only exact millions take "de": 3000000 gives "três milhões de reais", while 1000 gives "mil
    // reais" and 1 gives "um real".
    texto += de ? " de reais" : (reais == 1 ? " real" : " reais");
  }
  if (centavos > 0) {
    if (!texto.empty()) texto += " e ";
    texto += Centena(centavos) + (centavos == 1 ? " centavo" : " centavos");
  }
  // Zero, or an amount below half a cent, reads "zero real".
  if (texto.empty()) texto = "zero real";
  return texto;
}

// Names are not checked for duplicates; registering a name again adds a second entry after the
// first.
void RegistrarRelatorio(const std::string& nome, TFabricaRelatorio fabrica) {
  std::lock_guard guard(RegistroLock());
  Registro().push_back({nome, std::move(fabrica)});
}

const std::vector<TRelatorioRegistrado>& RelatoriosRegistrados() {
  return Registro();
}

void LimparRelatoriosRegistrados() {
  std::lock_guard guard(RegistroLock());
  Registro().clear();
}

TRelatorioParametrizado::TRelatorioParametrizado() = default;
TRelatorioParametrizado::~TRelatorioParametrizado() = default;

bool TRelatorioParametrizado::Imprimir() {
  try {
    // Crystal needs both conditions: a port printer, or any other engine, goes to ImprimirTexto,
    // whose base version answers false.
    if (MetodoImpressao != TMetodoImpressao::tImpSpool || TipoRelatorio != TTipoRelatorio::trCrystalReports) {
      return ImprimirTexto();
    }
    return ImprimirCrystal();
  } catch (const std::exception& e) {
    LogErro("Falha ao imprimir " + NomeRelatorio + ": " + zyl::UserMessage(e));
    zyl::ExibirMensagem("Falha ao imprimir: " + zyl::UserMessage(e), zyl::TMessageKind::Erro);
    return false;
  }
}

std::string TRelatorioParametrizado::ArquivoConfiguracao() {
  // Computed once and cached. The folder is created when absent and a failure to create it is
  // ignored; loading then finds no file and the defaults stand. ClassName() resolves to the class
  // whose constructor is running, so the subclasses call CarregarConfiguracao from their own
  // constructor bodies to get their own file.
  if (arquivoConfiguracao_.empty()) {
    const std::filesystem::path pasta = std::filesystem::path(PastaProgramaRelatorios()) / "ConfiguraImpressao";
    std::error_code erro;
    std::filesystem::create_directories(pasta, erro);
    arquivoConfiguracao_ = (pasta / ("Parametros_Impressao_" + ClassName() + ".xml")).string();
  }
  return arquivoConfiguracao_;
}

void TRelatorioParametrizado::CarregarConfiguracao() {
  // These four are reset on every load, replacing whatever was set before; the other fields keep
  // the caller's values unless the file names them.
  MarcaImpressora = TMarcaImpressora::iBematech;
  Porta = "LPT1";
  Baud = 9600;
  Copias = 1;
  const std::string arquivo = ArquivoConfiguracao();
  std::error_code erro;
  if (std::filesystem::is_regular_file(arquivo, erro)) {
    // Snapshot of the settings part only, taken after the defaults; restoring it undoes every
    // value the failed file had already applied, while Titulo, Linhas and the other members are
    // untouched.
    const TPropriedadesRelatorio padrao = *this;
    try {
      zyl::TSerializador(1).Deserializar(*this, arquivo);
    } catch (const std::exception& e) {
      // Kept: one bad value must not lose every saved setting.
      static_cast<TPropriedadesRelatorio&>(*this) = padrao;
      if (auto* logger = zyl::DefaultLogger()) {
        logger->Warn("Configuração de impressão não lida (" + arquivo + "): " + zyl::UserMessage(e));
      }
    }
    // When neither the caller nor the file set ArquivoImpressao, the file's NomeArquivo element
    // supplies it.
    if (ArquivoImpressao.empty()) ArquivoImpressao = zyl::XMLTextAtPath(arquivo, "//NomeArquivo");
  }
  // Applies with or without a file: 0 or -2 copies become 1.
  Copias = std::max(1, Copias);
}

void TRelatorioParametrizado::AtribuirPropriedade(const std::string& nome, const std::string& valor) {
  static const std::array<const char*, 2> kMetodos{"tImpSpool", "tImpPorta"};
  static const std::array<const char*, 6> kTipos{"trCrystalReports", "trFortesReport", "trQuickReports",
                                                 "trRaveReports",    "trFastReports",  "trJasperRepors"};
  static const std::array<const char*, 4> kMarcas{"iEpson", "iBematech", "iDaruma", "iDiebold"};
  // Sets one saved element by its name and text. Names match exactly; each enumeration takes a
  // name from its list or an index into it, cast to the enumeration type.
  try {
    if (nome == "EmiteDocumento") EmiteDocumento = TextoParaBool(valor);
    else if (nome == "MetodoImpressao") MetodoImpressao = static_cast<TMetodoImpressao>(TextoParaEnum(valor, kMetodos));
    else if (nome == "MudaTipoImpressao") MudaTipoImpressao = TextoParaBool(valor);
    else if (nome == "ImpressoraEspecifica") ImpressoraEspecifica = TextoParaBool(valor);
    else if (nome == "NomeImpressora") NomeImpressora = valor;
    else if (nome == "SelecionaImpressora") SelecionaImpressora = TextoParaBool(valor);
    else if (nome == "PedeConfirmacao") PedeConfirmacao = TextoParaBool(valor);
    else if (nome == "VisualizaAntes") VisualizaAntes = TextoParaBool(valor);
    else if (nome == "SelecionaTipoImpressao") SelecionaTipoImpressao = TextoParaBool(valor);
    else if (nome == "LarguraPagina") LarguraPagina = TextoParaInteiro(valor);
    else if (nome == "TipoRelatorio") TipoRelatorio = static_cast<TTipoRelatorio>(TextoParaEnum(valor, kTipos));
    else if (nome == "MudaTipoRelatorio") MudaTipoRelatorio = TextoParaBool(valor);
    else if (nome == "ArquivoImpressao") ArquivoImpressao = valor;
    else if (nome == "FormularioRazao") FormularioRazao = TextoParaBool(valor);
    else if (nome == "MarcaImpressora") MarcaImpressora = static_cast<TMarcaImpressora>(TextoParaEnum(valor, kMarcas));
    else if (nome == "Porta") Porta = valor;
    else if (nome == "Baud") Baud = TextoParaInteiro(valor);
    else if (nome == "Copias") Copias = TextoParaInteiro(valor);
    else if (nome == "Analitico") Analitico = TextoParaBool(valor);
    // Other elements (NomeArquivo, properties of older versions) are not settings of this object.
  } catch (const std::exception& e) {
    // Any conversion error is raised again with the property name in front, which
    // CarregarConfiguracao then logs.
    throw zyl::ZylException("propriedade " + nome + ": " + e.what());
  }
}

void TRelatorioParametrizado::PrepararTexto() {
  // Starts a fresh generic report each time: earlier lines and the previous Generico are
  // discarded, and without a current company it is built without company data.
  Linhas.clear();
  const std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  Generico = empresa ? std::make_unique<TRelatorioGenerico>(MetodoImpressao, *empresa)
                     : std::make_unique<TRelatorioGenerico>(MetodoImpressao);
  auto& c = Generico->Configuracao;
  c.LarguraPagina = LarguraPagina;
  c.SelecionarImpressora = SelecionaImpressora;
  // An empty printer name unless a specific printer is configured.
  c.Impressora = ImpressoraEspecifica ? NomeImpressora : std::string();
  if (auto sessao = zyl::SessaoAtiva()) c.Terminal = sessao->NomeTerminal();
  c.Visualizar = VisualizaAntes;
  c.Copias = Copias;
  Generico->Titulo = Titulo;
  Generico->Subtitulo1 = Subtitulo;
  Generico->Subtitulo2 = Complemento;
  // Brand, port and baud reach the configuration only for port printing.
  if (MetodoImpressao == TMetodoImpressao::tImpPorta) {
    c.Marca = MarcaImpressora;
    c.Porta = Porta;
    c.Baud = Baud;
  }
}

bool TRelatorioParametrizado::ImprimirGenerico() {
  if (!Generico) PrepararTexto();
  // Data lines: text from the database never reaches the printer as commands.
  for (const std::string& linha : Linhas) Generico->AdicionarLinha(linha);
  // Lines are handed over and Linhas emptied, so a later call does not print them twice.
  Linhas.clear();
  return Generico->Imprimir();
}

std::shared_ptr<TRelatorioCrystal> TRelatorioParametrizado::NovoRelatorioCrystal(const std::string& titulo) {
  // Opening the report file happens here and raises on failure, which ImprimirRelatorioCrystal
  // catches. The document's options replace TRelatorioCrystal's own defaults of preview and
  // printer selection on; the printer is set only when a specific one is configured.
  auto relatorio = std::make_shared<TRelatorioCrystal>(ArquivoImpressao);
  relatorio->FormularioRazao = FormularioRazao;
  relatorio->DefinirTitulo(titulo);
  if (ImpressoraEspecifica) relatorio->DefinirImpressora(NomeImpressora);
  relatorio->Visualizar = VisualizaAntes;
  relatorio->SelecionarImpressora = SelecionaImpressora;
  return relatorio;
}

bool TRelatorioParametrizado::ImprimirRelatorioCrystal(const std::function<void(IRelatorioCrystal&)>& parametros,
                                                       const std::string& titulo) {
  try {
    // Held through the interface, so the parameter callback can only set parameters; this
    // reference is released when the call returns.
    const IRelatorioCrystalPtr relatorio = NovoRelatorioCrystal(titulo);
    parametros(*relatorio);
    // TRelatorioCrystal::Imprimir catches its own errors; this catch covers opening the file and
    // the callback, such as a parameter the report lacks.
    return relatorio->Imprimir();
  } catch (const std::exception& e) {
    LogErro("Falha ao imprimir " + NomeRelatorio + ": " + zyl::UserMessage(e));
    zyl::ExibirMensagem("Falha ao imprimir: " + zyl::UserMessage(e), zyl::TMessageKind::Erro);
    return false;
  }
}

// ---- receipts ----------------------------------------------------------------------------------------------

namespace {

// Receipt defaults: ledger form (half-page paper), printer dialog, confirmation, no preview,
// printed by Crystal through the spooler; the saved settings loaded afterwards can change any of
// them.
void DefinirRecibo(TRelatorioParametrizado& r, const std::string& nome, const std::string& arquivo) {
  r.NomeRelatorio = nome;
  r.EmiteDocumento = true;
  r.SelecionaImpressora = true;
  r.PedeConfirmacao = true;
  r.FormularioRazao = true;
  r.MetodoImpressao = TMetodoImpressao::tImpSpool;
  r.TipoRelatorio = TTipoRelatorio::trCrystalReports;
  r.VisualizaAntes = false;
  r.ArquivoImpressao = arquivo;
}

// Full-page documents with preview on; otherwise the same options as the receipts.
void DefinirDocumentoCrystal(TRelatorioParametrizado& r, const std::string& nome, const std::string& titulo,
                             const std::string& arquivo) {
  r.NomeRelatorio = nome;
  r.Titulo = titulo;
  r.EmiteDocumento = true;
  r.MetodoImpressao = TMetodoImpressao::tImpSpool;
  r.SelecionaImpressora = true;
  r.VisualizaAntes = true;
  r.TipoRelatorio = TTipoRelatorio::trCrystalReports;
  r.ArquivoImpressao = arquivo;
  r.FormularioRazao = false;
  r.PedeConfirmacao = true;
}

int64_t IdEmpresa() {
  return zyl::IdEmpresaSessao();
}

}  // namespace

TReciboLiquidacao::TReciboLiquidacao() {
  // Order matters: defaults, then the saved file, then the flag the file may not change.
  DefinirRecibo(*this, "RECIBO DE LIQUIDAÇÃO", "ReciboLiquidacao.rpt");
  CarregarConfiguracao();
  MudaTipoRelatorio = true;
}

bool TReciboLiquidacao::ImprimirCrystal() {
  return ImprimirRelatorioCrystal(
      [this](IRelatorioCrystal& r) {
        r.DefinirParametro("Empresa", IdEmpresa());
        r.DefinirParametro("IdBaixa", static_cast<int64_t>(IdBaixa));
      },
      Titulo);
}

bool TReciboLiquidacao::ImprimirTexto() {
  // One row per installment settled by the payment; the LEFT JOINs still give one row, with null
  // installment fields, for a payment with no installments. No row means no such payment for this
  // company, and nothing prints.
  zyl::IQueryPtr q = zyl::OpenQueryFmt(
      "SELECT Bxa.IdBaixa, Dct.IdDocumento, Bxa.ValorRecebido AS TTRecebido, Bxa.SaldoCliente, "
      "(Bxp.OrigemPendente + Bxp.OrigemJuros + Bxp.OrigemMulta - Bxp.OrigemDesconto) AS ValorAtual, "
      "(Bxp.Juros + Bxp.Multa - Bxp.JurosAcumulado) AS JurosMultaPago, Bxp.Desconto, Bxp.OrigemPendente, "
      "Bxp.ValorBaixado, Bxp.ValorRecebido, Par.Parcela, Dct.QtdeParcela, Cli.IdPessoa AS IdCliente, Cli.Nome, "
      "Bxa.Usuario "
      "FROM TRecBaixa Bxa "
      "LEFT JOIN TRecBaixaParcela Bxp ON Bxp.Empresa = Bxa.Empresa AND Bxp.IdBaixa = Bxa.IdBaixa "
      "LEFT JOIN TRecParcela Par ON Par.Empresa = Bxp.Empresa AND Par.IdParcela = Bxp.IdParcela "
      "LEFT JOIN TRecDocumento Dct ON Dct.Empresa = Par.Empresa AND Dct.IdDocumento = Par.IdDocumento "
      "LEFT JOIN TGerPessoa Cli ON Cli.IdPessoa = Dct.IdCliente "
      "WHERE Bxa.Empresa = %d AND Bxa.IdBaixa = %d",
      IdEmpresa(), static_cast<int64_t>(IdBaixa));
  if (q->Eof()) return false;
  const int w = LarguraPagina;
  // Width 40 picks the short header and columns without thousands grouping: 8 + 7 + 9 + 8 + 8 = 40
  // characters, against 8 + 7 + 11 + 11 + 11 = 48 at the default width.
  const bool estreito = w == 40;
  PrepararTexto();
  AdicionarLinha("");
  AdicionarLinha("Cliente..: " + q->FieldByName("Nome").AsString());
  AdicionarLinha("Operador.: " + q->FieldByName("Usuario").AsString());
  // A negative width gives an empty rule instead of a huge string.
  AdicionarLinha(std::string(static_cast<std::size_t>(std::max(0, w)), '-'));
  AdicionarLinha(estreito ? "Nº Dcto Parcela Vr Atual Baixado Restant"
                          : "Nº Dcto  Parcela  Vlr Atual  V.Baixado V.Restante");
  AdicionarLinha(std::string(static_cast<std::size_t>(std::max(0, w)), '-'));
  // Read once from the first row; it belongs to the payment, so every row carries the same value.
  const zyl::Currency saldo = q->FieldByName("SaldoCliente").AsCurrency();
  zyl::Currency baixado, juros, acrescimo, desconto, recebido;
  for (; !q->Eof(); q->Next()) {
    const zyl::Currency atual = q->FieldByName("ValorAtual").AsCurrency();
    const zyl::Currency vBaixado = q->FieldByName("ValorBaixado").AsCurrency();
    // OrigemPendente is read as a float and rounded to four decimals, e.g. 12.300000001 becomes
    // 12.3, before the settled amount is subtracted.
    const double pendente = std::round(q->FieldByName("OrigemPendente").AsFloat() * 10000.0) / 10000.0;
    const zyl::Currency restante = zyl::Currency::FromDouble(pendente) - vBaixado;
    const zyl::Currency d = q->FieldByName("Desconto").AsCurrency();
    baixado += vBaixado;
    juros += q->FieldByName("JurosMultaPago").AsCurrency();
    // Desconto is signed: a positive value counts as surcharge, a negative one as discount with
    // its sign flipped, e.g. -5.00 adds 5.00 to desconto; zero adds nothing.
    if (d > zyl::Currency()) acrescimo += d;
    else desconto += zyl::Currency() - d;
    recebido += q->FieldByName("ValorRecebido").AsCurrency();
    std::string linha = PadR(Z(q->FieldByName("IdDocumento").AsInteger(), 7), 8) +
                        PadR(Z(q->FieldByName("Parcela").AsInteger(), 3) + "/" +
                                 Z(q->FieldByName("QtdeParcela").AsInteger(), 3),
                             7);
    if (estreito) {
      const auto& f = zyl::DisplayFormatSettings();
      linha += PadL(zyl::FormatCurr("##0.00", atual, f), 9) + PadL(zyl::FormatCurr("##0.00", vBaixado, f), 8) +
               PadL(zyl::FormatCurr("##0.00", restante, f), 8);
    } else {
      linha += PadL(Dinheiro(atual), 11) + PadL(Dinheiro(vBaixado), 11) + PadL(Dinheiro(restante), 11);
    }
    AdicionarLinha(linha);
  }
  AdicionarLinha(std::string(static_cast<std::size_t>(std::max(0, w)), '-'));
  const std::array<std::pair<const char*, zyl::Currency>, 5> totais{{{" Valor Baixado: ", baixado},
                                                                     {"   Juros/Multa: ", juros},
                                                                     {"     Acrescimo: ", acrescimo},
                                                                     {"      Desconto: ", desconto},
                                                                     {"Valor Recebido: ", recebido}}};
  // Each total is its label plus the amount padded to 10, the whole right-aligned to the page
  // width.
  for (const auto& [rotulo, valor] : totais) AdicionarLinha(PadL(rotulo + PadL(Dinheiro(valor), 10), w));
  AdicionarLinha("");
  AdicionarLinha(PadL("Saldo devedor restante: " + PadL(Dinheiro(saldo), 10), w));
  return ImprimirGenerico();
}

TReciboEntrada::TReciboEntrada() {
  DefinirRecibo(*this, "RECIBO DE ENTRADA DE VENDA A PRAZO", "ReciboEntrada.rpt");
  CarregarConfiguracao();
  MudaTipoRelatorio = true;
}

bool TReciboEntrada::ImprimirCrystal() {
  return ImprimirRelatorioCrystal(
      [this](IRelatorioCrystal& r) {
        // The report takes a SQL fragment starting with AND; both values are integers formatted
        // into it.
        r.DefinirParametro("Filtro", zyl::Format("AND Ped.Empresa = %d AND Ped.IdPedido = %d ", IdEmpresa(),
                                                 static_cast<int64_t>(IdPedido)));
      },
      "");
}

bool TReciboEntrada::ImprimirTexto() {
  zyl::IQueryPtr q = zyl::OpenQueryFmt(
      "SELECT Ped.Terminal, Ped.IdPedido, Ped.IdCliente, Ped.ClienteNome, Ped.Comprador, Cli.Pessoa, "
      "Cli.Endereco, Cli.Bairro, Cli.CPFCNPJ, Cli.RGIE, Cli.OrgaoExpedidor, Ped.IdRegistro, "
      "Com.Nome AS ComissionadoNome, Ped.Entrada, Ped.TotalBruto AS VdaTotalBruto, Ped.Desconto AS VdaDesconto, "
      "Ped.TotalLiquido AS VdaTotalLiquido, (Ped.TotalLiquido - Ped.Entrada) AS TotalAPrazo "
      "FROM TVdaPedido Ped "
      "LEFT JOIN TVdaComissionado Com ON Com.Empresa = Ped.Empresa AND Com.IdComissionado = Ped.IdComissionado "
      "LEFT JOIN TGerPessoa Cli ON Cli.IdPessoa = Ped.IdCliente "
      "WHERE Ped.Empresa = %d AND Ped.IdPedido = %d",
      IdEmpresa(), static_cast<int64_t>(IdPedido));
  // No such order for this company prints nothing and answers false.
  if (q->Eof()) return false;
  const int w = LarguraPagina;
  const std::string traco(static_cast<std::size_t>(std::max(0, w)), '-');
  const std::string cliente = q->FieldByName("ClienteNome").AsString();
  const zyl::Currency entrada = q->FieldByName("Entrada").AsCurrency();
  PrepararTexto();
  AdicionarLinha("");
  AdicionarLinha("Cliente..: " + cliente);
  AdicionarLinha("Vendedor.: " + q->FieldByName("ComissionadoNome").AsString());
  AdicionarLinha(traco);
  for (const std::string& linha :
       zyl::WrapLines("Recebemos de " + cliente + " a importancia de (" + ValorPorExtenso(entrada) + ")", w, 0)) {
    AdicionarLinha(linha);
  }
  AdicionarLinha(traco);
  AdicionarLinha("");
  AdicionarLinha("Referente: Entrada de venda a prazo");
  AdicionarLinha("");
  AdicionarLinha("Pedido de Venda Nr: " + Z(q->FieldByName("IdPedido").AsInteger(), 7));
  // Amounts are padded on the left with asterisks to 14 characters: an 8-character amount gets
  // six.
  AdicionarLinha("    Valor da Venda: " + Preenchido(Dinheiro(q->FieldByName("VdaTotalLiquido").AsCurrency()), 14, '*'));
  AdicionarLinha("           Entrada: " + Preenchido(Dinheiro(entrada), 14, '*'));
  AdicionarLinha("           A Prazo: " + Preenchido(Dinheiro(q->FieldByName("TotalAPrazo").AsCurrency()), 14, '*'));
  AdicionarLinha("");
  AdicionarLinha("");
  const TDadosEmpresaAtual empresa = DadosEmpresaAtual();
  int ano = 0, mes = 0, dia = 0;
  // The date is today's, not the order's; the city comes from the current company's data.
  zyl::DecodeDate(zyl::Now(), ano, mes, dia);
  AdicionarLinha(PadL(
      empresa.NomeCidade + ", " + std::to_string(dia) + " " + zyl::MonthName(mes) + " " + std::to_string(ano) + ".",
      w));
  AdicionarLinha("");
  AdicionarLinha("");
  AdicionarLinha("");
  AdicionarLinha("---------------------------------");
  AdicionarLinha(empresa.RazaoSocial);
  AdicionarLinha("");
  AdicionarLinha("");
  return ImprimirGenerico();
}

TReciboAvulso::TReciboAvulso() {
  DefinirRecibo(*this, "RECIBO AVULSO", "ReciboAvulso.rpt");
  CarregarConfiguracao();
  // Both change flags are forced off after loading, whatever the file says; with no ImprimirTexto,
  // only spooled Crystal printing produces output.
  MudaTipoImpressao = false;
  MudaTipoRelatorio = false;
}

bool TReciboAvulso::ImprimirCrystal() {
  return ImprimirRelatorioCrystal(
      [this](IRelatorioCrystal& r) {
        r.DefinirParametro("IdEmpresa", IdEmpresa());
        r.DefinirParametro("IdRecibo", static_cast<int64_t>(IdRecibo));
      },
      "Recibo Nr: " + Z(IdRecibo, 6));
}

TRelatorioValeTroco::TRelatorioValeTroco() {
  DefinirRecibo(*this, "RECIBO CREDITO CLIENTE", "ReciboCreditoCliente(Bobina).rpt");
  CarregarConfiguracao();
  MudaTipoImpressao = false;
  MudaTipoRelatorio = false;
}

bool TRelatorioValeTroco::ImprimirCrystal() {
  return ImprimirRelatorioCrystal(
      [this](IRelatorioCrystal& r) {
        r.DefinirParametro("Empresa", IdEmpresa());
        r.DefinirParametro("IdRegistro", static_cast<int64_t>(IdRegistro));
        // The balance goes to the report as a double.
        r.DefinirParametro("SaldoAtual", SaldoAtual.ToDouble());
        r.DefinirParametro("SegundaVia", SegundaVia);
      },
      "");
}

// Preview is on by default and both change flags are forced off after loading; only spooled
// Crystal printing produces output.
TRelatorioAutorizacao::TRelatorioAutorizacao() {
  DefinirDocumentoCrystal(*this, "AUTORIZAÇÃO PARA CARREGAMENTO", "AUTORIZAÇÃO", "AutorizacaoParaCarregamento.rpt");
  CarregarConfiguracao();
  MudaTipoImpressao = false;
  MudaTipoRelatorio = false;
}

bool TRelatorioAutorizacao::ImprimirCrystal() {
  return ImprimirRelatorioCrystal(
      [this](IRelatorioCrystal& r) {
        // Here Filtro is a whole WHERE clause, unlike the order receipt's fragment that starts
        // with AND.
        r.DefinirParametro("Filtro", zyl::Format("WHERE Aut.IdAutorizacao = %d ", static_cast<int64_t>(IdAutorizacao)));
      },
      "Autorização para Carregamento Nº " + std::to_string(IdAutorizacao));
}

TRelatorioTicket::TRelatorioTicket() {
  DefinirDocumentoCrystal(*this, "TICKET DE EXPEDIÇÃO", "TICKET DE EXPEDIÇÃO", "TicketExpedicao.rpt");
  CarregarConfiguracao();
  MudaTipoImpressao = false;
  MudaTipoRelatorio = false;
}

bool TRelatorioTicket::ImprimirCrystal() {
  return ImprimirRelatorioCrystal(
      [this](IRelatorioCrystal& r) {
        r.DefinirParametro("Filtro", zyl::Format("WHERE Tik.IdTicket = %d ", static_cast<int64_t>(IdTicket)));
      },
      "Ticket de Expedição Nº " + std::to_string(IdTicket));
}

}  // namespace vexa
