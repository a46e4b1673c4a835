/*
 * Drives the TRN-Centre concentrator through request and answer files named after the terminal.
 * Each exchange builds Requisicao from the common fields plus its own, writes it after deleting
 * both files, and polls for the answer. The answer is read into Resposta, and each "fff-iii =
 * value" line is applied by field number to the status, NSU, authorisation, receipt or a numbered
 * item line. After a pre-authorisation or effectuation every line is priced again against the
 * store's own price and cash discount, and the items are rebound. EfetivarVenda keeps copies of
 * the lines and effectuation fields, restores them on any failure and stores the effectuation only
 * on success.
 */
#include "output/pharmacy/PBMTrnCentre.h"

#include "catalog/Campos.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <cctype>

namespace vexa {

namespace {

// Only the first returned row is read, so when products share a barcode the first one returned
// wins.
constexpr char kSelectProdutoLoja[] =
    "SELECT IdProduto, Descricao, PrecoVenda, DescontoVendaVista FROM TEstProduto WHERE CodBarras = :CodBarras";

constexpr char kFalhaConsulta[] = "Falha na consulta !!!";

// Where the fields of a line of the agreement list are (1-based position, characters).
struct TPosicao {
  int Inicio;
  int Tamanho;
};

// Fields are blank-padded to their width, hence the trim.
std::string TextoConvenio(const std::string& linha, TPosicao p) {
  return zyl::Trim(Trecho(linha, p.Inicio, p.Tamanho));
}

// A blank or non-numeric field gives 0.
int32_t NumeroConvenio(const std::string& linha, TPosicao p) {
  return zyl::StrToIntDef(zyl::Trim(Trecho(linha, p.Inicio, p.Tamanho)), 0);
}

// A line shorter than a field's position leaves that field empty or 0, because Trecho gives empty
// past the end.
TPBMConvenio LerConvenio(const std::string& linha) {
  TPBMConvenio c;
  c.Nome = TextoConvenio(linha, {1, 20});
  c.Texto21 = TextoConvenio(linha, {21, 8});
  c.Texto29 = TextoConvenio(linha, {29, 1});
  c.Numero30 = NumeroConvenio(linha, {30, 2});
  c.Numero32 = NumeroConvenio(linha, {32, 2});
  c.Texto34 = TextoConvenio(linha, {34, 20});
  c.Texto54 = TextoConvenio(linha, {54, 1});
  c.Numero55 = NumeroConvenio(linha, {55, 2});
  c.Numero57 = NumeroConvenio(linha, {57, 2});
  c.Texto59 = TextoConvenio(linha, {59, 20});
  c.Texto79 = TextoConvenio(linha, {79, 2});
  c.Numero80 = NumeroConvenio(linha, {80, 2});  // shares its first character with Texto79
  c.Numero82 = NumeroConvenio(linha, {82, 2});
  c.Texto84 = TextoConvenio(linha, {84, 20});
  // Left untrimmed, unlike every other text field.
  c.Texto104 = Trecho(linha, 104, 2);
  return c;
}

// The terminal's first three characters as they go into a file name: letters and digits only, so a name
// from a request cannot point the file elsewhere.
std::string TerminalNoArquivo(const std::string& terminal) {
  // At most three code points; a shorter terminal name gives a shorter part, and no session gives
  // an empty one.
  const std::string_view inicio = zyl::Utf8Left(terminal, 3);
  std::string nome;
  std::size_t pos = 0;
  while (pos < inicio.size()) {
    const std::size_t antes = pos;
    std::optional<char32_t> cp = zyl::NextCodePoint(inicio, pos);
    // An invalid byte becomes one '_' and the walk moves on by one byte.
    if (!cp) pos = antes + 1;
    // Only ASCII letters and digits pass, so a terminal "C.1x" gives "C_1".
    nome += cp && *cp < 0x80 && std::isalnum(static_cast<int>(*cp)) ? static_cast<char>(*cp) : '_';
  }
  return nome;
}

// 12.34 as 0001234.
std::string PrecoCampo(double valor) {
  // Two decimals, the point dropped, then padded to seven digits: 12.34 → "12.34" → "1234" →
  // "0001234".
  return zyl::ZeroPad(zyl::Variant(zyl::OnlyDigits(zyl::Format("%.2f", valor))), 7);
}

std::string Terminal() {
  zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
  // Empty when there is no active session.
  return sessao ? sessao->NomeTerminal() : std::string();
}

}  // namespace

// ---- discount comparison -------------------------------------------------------------------------------

void TPBMTrnCentreDesconto::Limpar() {
  EAN.clear();
  IdProduto = 0;
  Descricao.clear();
  PrecoBrutoLoja = ValorDescontoLoja = PrecoLiquidoLoja = zyl::Currency();
  ValorDescontoCentral = PrecoLiquidoCentral = zyl::Currency();
  PercDescontoLoja = PercDescontoCentral = 0;
}

// ---- the partner ---------------------------------------------------------------------------------------

TPBMTrnCentre::TPBMTrnCentre(zyl::TCreateKey key, IVendaPBM* venda) : TPBMArquivo(key, venda) {
  // Request and answer share NomeArquivo with the ".001" extension and differ only in folder, so
  // the two folders must differ for the files to be distinct.
  Parceiro = kParceiroTrnCentre;
  PastaRequisicao = zyl::Parametro(zyl::TParametroEnum::TrnCEnvio)->AsString();
  PastaResposta = zyl::Parametro(zyl::TParametroEnum::TrnCResposta)->AsString();
  ViasCupom = zyl::Parametro(zyl::TParametroEnum::TrnCViasCupom)->AsInteger();
  ArquivoConvenios = zyl::Parametro(zyl::TParametroEnum::TrnCCaminhoOperadoras)->AsString();
  NomeArquivo = "00000001" + TerminalNoArquivo(Terminal());
  ArquivoRequisicao = zyl::JoinPath(PastaRequisicao, NomeArquivo + ".001");
  ArquivoResposta = zyl::JoinPath(PastaResposta, NomeArquivo + ".001");
  std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  // Empty when there is no current company.
  CNPJLoja = empresa ? zyl::OnlyLettersAndDigits(empresa->GetCpfCnpj()) : std::string();
  // Comes last, after ArquivoConvenios is set; a read failure makes the constructor raise.
  CarregarConvenios();
}

void TPBMTrnCentre::CarregarConvenios() {
  std::vector<TPBMConvenio>& convenios = Convenios();
  convenios.clear();
  // No path means an empty agreement list, not an error.
  if (ArquivoConvenios.empty()) return;
  std::vector<std::string> linhas;
  try {
    linhas = LerArquivoConcentrador(ArquivoConvenios);
  } catch (const zyl::EInOutError&) {
    // The I/O error is replaced by one that names the agreement file.
    throw zyl::ZylException(zyl::Format("Falha no carregamento do arquivo \"%s\"", ArquivoConvenios));
  }
  // Every line becomes an agreement, blank lines included.
  for (const std::string& linha : linhas) convenios.push_back(LerConvenio(linha));
}

// ---- requests ------------------------------------------------------------------------------------------

void TPBMTrnCentre::AdicionarCampo(const std::string& campo, int indice, const std::string& valor) {
  // Empty values are skipped to keep optional fields out of the file; because of this the "914"
  // field with an empty value never appears.
  if (valor.empty()) return;
  // The index is zero-padded to three digits, e.g. "902-003 = 7891234567890".
  Requisicao.push_back(zyl::Format("%s-%.3d = %s", campo, indice, valor));
}

void TPBMTrnCentre::CamposComuns(const std::string& mensagem, const std::string& processo, const std::string& nsu) {
  // One clock reading, so the time and date fields agree even across midnight.
  const zyl::TDateTime agora = zyl::Now();
  // Every exchange calls this first, so no field from an earlier request is carried over.
  Requisicao.clear();
  AdicionarCampo("000", 0, mensagem);
  AdicionarCampo("011", 0, processo);
  AdicionarCampo("001", 0, "000001");
  AdicionarCampo("040", 0, Convenio().Nome);
  AdicionarCampo("012", 0, nsu);
  AdicionarCampo("940", 0, "003");
  AdicionarCampo("942", 0, CNPJLoja);
  // Here the terminal's first three characters go as they are, unlike the filtered form used in
  // the file name.
  AdicionarCampo("941", 0, std::string(zyl::Utf8Left(Terminal(), 3)));
  AdicionarCampo("023", 0, zyl::FormatDateTime("hhnnss", agora));
  AdicionarCampo("022", 0, zyl::FormatDateTime("mmdd", agora));
}

void TPBMTrnCentre::EnviarRequisicao() {
  // Deleting both files first keeps an old answer from being taken for the reply to this request.
  ApagarArquivo(ArquivoRequisicao);
  ApagarArquivo(ArquivoResposta);
  GravarArquivoConcentrador(ArquivoRequisicao, Requisicao);
  Aguardar(1000);
}

bool TPBMTrnCentre::AguardarResposta(const std::string& texto, const std::string& depois) {
  Aguardar(2000);
  // Waits 2 s first, then n starts at 1 and is incremented before each log and wait. With
  // Tentativas 3 the waits that follow are 2, 3 and 4 s, logged as tries 2 to 4.
  for (int n = 1; !ArquivoExiste(ArquivoResposta) && n <= Tentativas;) {
    ++n;
    zyl::Log(texto + std::to_string(n) + depois);
    Aguardar(n * 1000);
  }
  // Checked once more, so an answer that arrives during the last wait still counts.
  return ArquivoExiste(ArquivoResposta);
}

// ---- answers -------------------------------------------------------------------------------------------

void TPBMTrnCentre::LerResposta(TResposta tipo) {
  Resposta = LerArquivoConcentrador(ArquivoResposta);
  InterpretarResposta(tipo);
}

void TPBMTrnCentre::InterpretarResposta(TResposta tipo) {
  // Lines are applied in file order, so a later line for the same field overwrites an earlier one;
  // receipt lines accumulate instead.
  for (const std::string& linha : Resposta) {
    if (!linha.empty()) LerLinhaResposta(linha, tipo);
  }
}

void TPBMTrnCentre::LerLinhaResposta(const std::string& linha, TResposta tipo) {
  // The field number is parsed without a default, unlike the index, which falls back to 0. Values
  // start at column 11, after "fff-iii = ".
  const int campo = zyl::StrToInt(Trecho(linha, 1, 3));
  const int indice = zyl::StrToIntDef(Trecho(linha, 5, 3), 0);
  // Example: "009-000 = 00" gives field 9, index 0 and valor(2) = "00".
  auto valor = [&](int tamanho) { return Trecho(linha, 11, tamanho); };
  const bool efetivacao = tipo == TResposta::Efetivacao;
  // Fields 9, 12 and 30 are read in every kind of answer. In an effectuation they go to the Efe
  // fields; otherwise field 12 becomes the authorisation.
  switch (campo) {
    case 9:
      (efetivacao ? EfeStatus : Status) = valor(2);
      return;
    case 12:
      (efetivacao ? EfeNSU : Autorizacao) = valor(12);
      return;
    case 30:
      // The message starts two columns after the usual value column.
      Mensagem = Trecho(linha, 13, 40);
      return;
    default:
      break;
  }
  // An annulment answer is read only for status, NSU and message.
  if (tipo == TResposta::Anulacao) return;
  if (efetivacao) {
    switch (campo) {
      case 13:
        EfeAutorizacao = valor(6);
        return;
      case 14:
        EfeNumLote = valor(10);
        return;
      case 29: {
        // Every receipt line is kept. The one with index 1 also carries the effectuation time in
        // columns 33 to 47, parsed in the display format; if the parse fails, EfeDataHora is left
        // as it was.
        Comprovante.push_back(valor(40));
        zyl::TDateTime dataHora;
        if (indice == 1 &&
            zyl::TryStrToDateTime(zyl::Trim(Trecho(linha, 33, 15)), dataHora, zyl::DisplayFormatSettings()))
          EfeDataHora = dataHora;
        return;
      }
      default:
        break;
    }
  }
  // Only fields 901 to 919 remain as item fields; every other field is ignored.
  if (campo < 901 || campo > 919) return;
  // Indices in the answer are 0-based, while the position passed here is 1-based: index 0 goes to
  // position 1.
  TItemPBM& item = LinhaNaPosicao(indice + 1);
  switch (campo) {
    case 902:
      item.EAN = valor(13);
      break;
    case 905:
      // Sold and approved quantities both take the answer's value; a blank value gives 0.
      item.QtdeVendida = item.QtdeAprovada = zyl::StrToIntDef(zyl::Trim(valor(3)), 0);
      break;
    case 906:
      item.Embalagem = valor(1);
      break;
    case 909:
      // Seven digits read as cents: "0001500" gives 15.00.
      item.PercDesconto = Centavos(valor(7));
      break;
    case 910:
      item.PrecoBruto = Centavos(valor(7));
      break;
    case 911:
      item.PrecoLiquido = Centavos(valor(7));
      break;
    case 912:
      item.PrecoClienteVista = Centavos(valor(7));
      break;
    case 919:
      item.TipoSubsidio = valor(2);
      break;
    default:
      break;
  }
}

// ---- the exchanges -------------------------------------------------------------------------------------

void TPBMTrnCentre::ConsultarPreAutorizacao() {
  const std::string recuperando = "Recuperando Pré-Autorização... \r\nAguarde...";
  zyl::Log(recuperando);
  // Status stays ER while the request is built and sent, and becomes 00 only after the request is
  // written; a failed write leaves it ER.
  Status = "ER";
  ApagarArquivo(ArquivoRequisicao);
  ApagarArquivo(ArquivoResposta);

  zyl::Log(recuperando);
  // The agreement's NSU and card number identify the pre-authorisation to recover.
  CamposComuns("0100", "800500", Convenio().NSU);
  AdicionarCampo("953", 0, Convenio().NumCartao);
  AdicionarCampo("004", 0, "REA");
  AdicionarCampo("900", 0, "0");
  EnviarRequisicao();

  Status = "00";
  Mensagem.clear();
  zyl::Log("Consultando retorno Pré-Autorização... Tentativa: 1\r\nAguarde... " + ArquivoResposta);
  // Lines are cleared before the wait, so without an answer only the failure message remains.
  LimparItens();
  // The result is not used here; the file is checked again below, after a further 2 s.
  AguardarResposta("Consultando retorno Pré-Autorização... Tentativa: ", "\r\nAguarde..." + ArquivoResposta);

  zyl::Log("Verificando se arquivo existe " + ArquivoResposta);
  Aguardar(2000);
  if (!ArquivoExiste(ArquivoResposta)) {
    zyl::Log("Arquivo não existe...");
    Aguardar(2000);
    zyl::Log(kFalhaConsulta);
    Mensagem = kFalhaConsulta;
  } else {
    zyl::Log("Arquivo existe... processando");
    Aguardar(2000);
    Resposta = LerArquivoConcentrador(ArquivoResposta);
    zyl::Log("Arquivo existe... processando");
    Aguardar(2000);
    InterpretarResposta(TResposta::Consulta);
  }
  // Runs even without an answer, on the cleared lines, so the totals are recalculated either way.
  AplicarDescontos();
  RevincularItens();
  zyl::Log("");
}

void TPBMTrnCentre::EfetivarVenda() {
  zyl::Log("Confirmando a venda no concentrador SevenPDV... \r\nAguarde...");
  StatusEfetivacao = "ER";
  zyl::Log("Enviando Efetivação da Transação... \r\nAguarde...");
  Status = "ER";
  Aguardar(1000);
  // The authorisation from the pre-authorisation goes in the NSU field.
  CamposComuns("0200", "800300", Autorizacao);
  AdicionarCampo("953", 0, Convenio().NumCartao);
  AdicionarCampo("002", 0, NumeroDocumento);
  // Without a document number the lines are sent one by one under index i; with one, only the
  // document number goes.
  AdicionarCampo("900", 0, NumeroDocumento.empty() ? "1" : "0");
  // The line count in two digits: 3 lines give "03".
  AdicionarCampo("901", 0, zyl::ZeroPad(zyl::Variant(Itens.Count()), 2));
  if (NumeroDocumento.empty()) {
    for (int i = 0; i < Itens.Count(); ++i) {
      const TItemPBM& linha = Itens.Items(i);
      AdicionarCampo("902", i, linha.EAN);
      AdicionarCampo("906", i, linha.Embalagem);
      AdicionarCampo("905", i, zyl::ZeroPad(zyl::Variant(linha.QtdeVendida), 3));
      AdicionarCampo("910", i, PrecoCampo(linha.PrecoBruto));
      AdicionarCampo("911", i, PrecoCampo(linha.PrecoLiquido));
      AdicionarCampo("914", i, "");  // an agreement value the agreement list does not carry
    }
  }
  EnviarRequisicao();

  StatusEfetivacao = "ER";
  Status.clear();
  Mensagem.clear();
  zyl::Log("Consultando retorno Efetivação... Tentativa: 1\r\nAguarde...");
  // What was sent: compared with the answer, and put back when the sale does not go through.
  TItensPBM enviadas;
  enviadas.Assign(Itens);
  const std::vector<std::string> comprovante = Comprovante;
  // Taken before the fields are cleared below, so that desfazer can put them back.
  const std::string nsu = EfeNSU, lote = EfeNumLote, autorizacao = EfeAutorizacao, status = EfeStatus;
  const zyl::TDateTime dataHora = EfeDataHora;
  // Captures by reference the copies above, which live until the function returns.
  auto desfazer = [&] {
    Itens.Assign(enviadas);
    Comprovante = comprovante;
    EfeNSU = nsu;
    EfeNumLote = lote;
    EfeAutorizacao = autorizacao;
    EfeStatus = status;
    EfeDataHora = dataHora;
    RevincularItens();
  };
  // Cleared so that the answer builds the lines and the receipt from scratch.
  LimparItens();
  Comprovante.clear();
  EfeNSU.clear();
  EfeNumLote.clear();
  EfeAutorizacao.clear();
  EfeStatus.clear();
  EfeDataHora = zyl::TDateTime();
  try {
    if (!AguardarResposta("Consultando retorno Efetivação... Tentativa: ", "\r\nAguarde...")) {
      zyl::Log(kFalhaConsulta);
      Mensagem = kFalhaConsulta;
      throw zyl::ZylException(kFalhaConsulta);
    }
    LerResposta(TResposta::Efetivacao);
    // A status above 9 counts as a refusal; "00" to "09" pass.
    if (zyl::StrToInt(zyl::Trim(EfeStatus)) > 9) {
      const std::string falha = std::string(kFalhaConsulta) + "\r\n" + Mensagem;
      zyl::Log(falha);
      throw zyl::ZylException(falha);
    }
  } catch (...) {
    // On any failure, read errors included, the previous lines and effectuation fields are
    // restored before the exception goes on.
    desfazer();
    throw;
  }
  // Runs before prices are replaced, matching approved quantities against sent quantities by EAN.
  CompararQuantidades(Itens, enviadas);
  StatusEfetivacao = "OK";
  AplicarDescontos();
  RevincularItens();
  // Only on success; after a failure both files stay where they are.
  ApagarArquivo(ArquivoRequisicao);
  ApagarArquivo(ArquivoResposta);
  Save();
  zyl::Log("");
}

void TPBMTrnCentre::ConfirmarVenda() {
  // Nothing is sent unless EfetivarVenda marked the sale OK.
  if (StatusEfetivacao != "OK") return;
  zyl::Log("Enviando Confirmação da Transação... \r\nAguarde...");
  Aguardar(1000);
  CamposComuns("0202", "800300", Autorizacao);
  // No answer is awaited; this exchange's answer file is deleted by the next EnviarRequisicao.
  EnviarRequisicao();
  zyl::Log("");
}

void TPBMTrnCentre::AnularVenda() {
  zyl::Log("Enviando Anulação da Venda para Central... \r\nAguarde...");
  Aguardar(1000);
  CamposComuns("0420", "800300", Autorizacao);
  EnviarRequisicao();
  zyl::Log("");

  Status = "00";
  Mensagem.clear();
  zyl::Log("Consultando retorno da Anulação... Tentativa: 1\r\nAguarde...");
  // Lines are cleared and items unbound before any answer, whatever it then says.
  LimparItens();
  RevincularItens();
  if (AguardarResposta("Consultando retorno da Anulação... Tentativa: ", "\r\nAguarde...")) {
    LerResposta(TResposta::Anulacao);
    // A status of 9 or below replaces the partner's message with a fixed success text.
    if (zyl::StrToInt(zyl::Trim(Status)) <= 9) Mensagem = "001 - Operação anterior cancelada com sucesso";
  } else {
    zyl::Log(kFalhaConsulta);
    Mensagem = kFalhaConsulta;
  }
  zyl::Log("");
  // The files are removed in both outcomes.
  ApagarArquivo(ArquivoRequisicao);
  ApagarArquivo(ArquivoResposta);
}

bool TPBMTrnCentre::Save() {
  // Always stored with the effectuation time, and always reports true.
  GravarEfetivacao(true);
  return true;
}

// ---- lines ---------------------------------------------------------------------------------------------

void TPBMTrnCentre::CompararQuantidades(const TItensPBM& novas, const TItensPBM& enviadas) {
  std::string divergencias;
  // Each pair of a new line and a sent line with the same EAN but different quantities adds one
  // text line; a new line with no sent match adds nothing. Example: sent 2, approved 1 adds "Item
  // X quantidade enviada (2), quantidade autorizada (1)".
  for (int i = 0; i < novas.Count(); ++i) {
    const TItemPBM& nova = novas.Items(i);
    for (int j = 0; j < enviadas.Count(); ++j) {
      const TItemPBM& enviada = enviadas.Items(j);
      if (enviada.EAN != nova.EAN || nova.QtdeAprovada == enviada.QtdeVendida) continue;
      divergencias += zyl::Format("Item %s quantidade enviada (%d), quantidade autorizada (%d)\r\n", enviada.Descricao,
                                  enviada.QtdeVendida, nova.QtdeAprovada);
    }
  }
  // Mensagem is overwritten either way and left empty when all quantities agree.
  Mensagem = divergencias.empty() ? std::string() : "Houve divergência de quantidade!\r\n" + divergencias;
}

void TPBMTrnCentre::AplicarDescontos() {
  // One record is reused for every line and cleared at each.
  auto desconto = zyl::NewRecord<TPBMTrnCentreDesconto>();
  zyl::IQuery& query = GetQuery();
  for (int i = 0; i < Itens.Count(); ++i) {
    TItemPBM& linha = Itens.Items(i);
    TPBMTrnCentreDesconto& d = *desconto;
    d.Limpar();
    d.EAN = linha.EAN;
    bool encontrado = false;
    // A blank barcode would match every product stored without one.
    if (!zyl::IsBlank(linha.EAN)) {
      zyl::AbrirComValores(query, kSelectProdutoLoja, {{"CodBarras", zyl::Variant(linha.EAN)}});
      encontrado = !query.Eof();
      if (encontrado) {
        d.IdProduto = InteiroCampo(query, "IdProduto");
        d.Descricao = TextoCampo(query, "Descricao");
        d.PrecoBrutoLoja = MoedaCampo(query, "PrecoVenda");
        d.PercDescontoLoja = RealCampo(query, "DescontoVendaVista");
      }
      // Closed after each lookup so the next line can open the query again.
      query.Close();
    }
    if (!encontrado) {
      // The partner's prices stand: there is no store price to set against them.
      linha.IdProduto = 0;
      linha.Descricao = kProdutoNaoCadastrado;
      continue;
    }
    d.PercDescontoCentral = linha.PercDesconto;
    const double bruto = d.PrecoBrutoLoja.ToDouble();
    // Both discounts are taken on the store's gross price and rounded to cents. Example: gross
    // 10.00 with store 5% and partner 15% gives 0.50 and 1.50, so nets of 9.50 and 8.50.
    d.ValorDescontoLoja = zyl::Currency::FromDouble(zyl::RoundToDecimals(2, bruto * d.PercDescontoLoja / 100));
    d.PrecoLiquidoLoja = d.PrecoBrutoLoja - d.ValorDescontoLoja;
    d.ValorDescontoCentral = zyl::Currency::FromDouble(zyl::RoundToDecimals(2, bruto * d.PercDescontoCentral / 100));
    d.PrecoLiquidoCentral = d.PrecoBrutoLoja - d.ValorDescontoCentral;

    linha.IdProduto = d.IdProduto;
    linha.Descricao = d.Descricao;
    linha.PrecoBruto = bruto;
    // If the store's net is not below the partner's net price, the partner's percentage is applied
    // to the store's gross; otherwise the store's own discount is kept. Example: a partner net of
    // 8.50 against a store net of 9.50 keeps the partner's discount.
    if (d.PrecoLiquidoLoja.ToDouble() >= linha.PrecoLiquido) {
      linha.PercDesconto = d.PercDescontoCentral;
      linha.PrecoLiquido = d.PrecoLiquidoCentral.ToDouble();
      linha.ValorDesconto = d.ValorDescontoCentral;
    } else {
      linha.PercDesconto = d.PercDescontoLoja;
      linha.PrecoLiquido = d.PrecoLiquidoLoja.ToDouble();
      linha.ValorDesconto = d.ValorDescontoLoja;
    }
  }
  // Runs after every line is priced, lines with no store product included.
  RecalcularTotais();
}

}  // namespace vexa
