/*
 * Exchanges fixed-width text files with the VidaLink concentrator, using one fixed file name for
 * each kind of exchange: activity test, pre-authorisation query and sale. Each exchange deletes
 * its request and answer files, writes the request, waits a second and polls once a second for the
 * answer. The status is always read from columns 7 and 8 of the answer's first line. The query
 * fills the agreement and the authorised lines. The sale stores the effectuation only when the
 * answer is OK and its columns 1 to 4 hold this same transaction number.
 */
#include "output/pharmacy/PBMVidaLink.h"

#include "foundation/data/Parametros.h"
#include "foundation/log/Log.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr char kArquivoTeste[] = "TesteDeAtividade.txt";
constexpr char kArquivoConsulta[] = "Consulta.txt";
constexpr char kArquivoVenda[] = "Venda.txt";

constexpr char kAceita[] = "OK";

// Zero-pads to the width: transaction 7 at width 4 gives "0007".
std::string Digitos(const std::string& valor, int largura) {
  return zyl::ZeroPad(zyl::Variant(valor), largura);
}

std::string Digitos(int64_t valor, int largura) {
  return zyl::ZeroPad(zyl::Variant(valor), largura);
}

// The receipt comes as one line whose pieces end at "@".
std::vector<std::string> PartesComprovante(const std::string& linha) {
  // Each "@" ends a piece, and text after the last one becomes a final piece: "A@@B" gives A, an
  // empty piece, B.
  std::vector<std::string> partes;
  std::size_t inicio = 0;
  for (std::size_t arroba = linha.find('@'); arroba != std::string::npos; arroba = linha.find('@', inicio)) {
    partes.push_back(linha.substr(inicio, arroba - inicio));
    inicio = arroba + 1;
  }
  if (inicio < linha.size()) partes.push_back(linha.substr(inicio));
  return partes;
}

// The blank line that closes an exchange in the log, also when it leaves by an exception.
struct TFimDaTroca {
  // Declared first in an exchange, so the line is logged on every exit.
  ~TFimDaTroca() { zyl::Log(""); }
};

}  // namespace

TPBMVidaLink::TPBMVidaLink(zyl::TCreateKey key, IVendaPBM* venda) : TPBMArquivo(key, venda) {
  Parceiro = kParceiroVidaLink;
  PastaRequisicao = zyl::Parametro(zyl::TParametroEnum::VLinkEnvio)->AsString();
  PastaResposta = zyl::Parametro(zyl::TParametroEnum::VLinkResposta)->AsString();
  ViasCupom = zyl::Parametro(zyl::TParametroEnum::VLinkViasCupom)->AsInteger();
}

bool TPBMVidaLink::AguardarResposta(const std::string& arquivo, const std::string& texto, const std::string& depois) {
  // Because n starts at 0, there are up to Tentativas + 1 one-second waits, logged as tries 0
  // onward.
  for (int n = 0; !ArquivoExiste(arquivo) && n <= Tentativas; ++n) {
    zyl::Log(texto + std::to_string(n) + depois);
    Aguardar(1000);
  }
  return ArquivoExiste(arquivo);
}

bool TPBMVidaLink::TestarConexao() {
  zyl::Log("Testando conexão... \r\nAguarde...");
  Status = "ER";
  const std::string requisicao = zyl::JoinPath(PastaRequisicao, kArquivoTeste);
  const std::string resposta = zyl::JoinPath(PastaResposta, kArquivoTeste);
  ApagarArquivo(requisicao);
  ApagarArquivo(resposta);
  // The request is the transaction number in four digits followed by "11".
  GravarArquivoConcentrador(requisicao, {Digitos(IdTransacao, 4) + "11"});
  Aguardar(1000);

  Status = "ER";
  if (AguardarResposta(resposta, "Testando conexão... \r\nTentativa: ", "\r\nAguarde...")) {
    const std::vector<std::string> linhas = LerArquivoConcentrador(resposta);
    Aguardar(500);
    // Deleted after reading, so the next test cannot take this answer.
    ApagarArquivo(resposta);
    const std::string primeira = linhas.empty() ? std::string() : linhas.front();
    Status = Trecho(primeira, 7, 2);
    Mensagem = zyl::Trim(Trecho(primeira, 9, 40));
  } else {
    zyl::Log("Falha na consulta do teste de atividade !!!");
  }
  zyl::Log("");
  // Only status OK counts as connected; with no answer the status stays ER.
  return Status == kAceita;
}

void TPBMVidaLink::ConsultarPreAutorizacao() {
  zyl::Log("Consultando Pré-Autorização... \r\nAguarde...");
  Status = "ER";
  const std::string requisicao = zyl::JoinPath(PastaRequisicao, kArquivoConsulta);
  const std::string resposta = zyl::JoinPath(PastaResposta, kArquivoConsulta);
  ApagarArquivo(requisicao);
  ApagarArquivo(resposta);
  // The authorisation follows the code "12".
  GravarArquivoConcentrador(requisicao, {Digitos(IdTransacao, 4) + "12" + Autorizacao});
  Aguardar(1000);

  Status = "ER";
  Mensagem = "Falha na consulta !!!";
  // Lines are cleared before the wait; without an answer Status and Mensagem keep these failure
  // values.
  LimparItens();
  if (AguardarResposta(resposta, "Consultando... Tentativa: ", "\r\nAguarde...")) {
    const std::vector<std::string> linhas = LerArquivoConcentrador(resposta);
    Aguardar(500);
    ApagarArquivo(resposta);
    // The first line is the header; every later non-blank line is one authorised item.
    if (!linhas.empty()) LerCabecalhoConsulta(linhas.front());
    for (std::size_t i = 1; i < linhas.size(); ++i) {
      // A blank line is no authorised line (a concentrator may end its file with one).
      if (zyl::IsBlank(linhas[i])) continue;
      LerLinhaConsulta(linhas[i]);
    }
  } else {
    zyl::Log("Falha na consulta !!!");
  }
  RevincularItens();
  RecalcularTotais();
  zyl::Log("");
}

void TPBMVidaLink::LerCabecalhoConsulta(const std::string& linha) {
  Status = Trecho(linha, 7, 2);
  Mensagem = zyl::Trim(Trecho(linha, 9, 40));
  Autorizacao = zyl::Trim(Trecho(linha, 49, 12));
  TPBMConvenio& convenio = Convenio();
  convenio.CNPJ = zyl::Trim(Trecho(linha, 61, 14));
  convenio.Plano = zyl::Trim(Trecho(linha, 75, 8));
  convenio.NumCartao = zyl::Trim(Trecho(linha, 83, 30));
  convenio.Nome = zyl::Trim(Trecho(linha, 113, 40));
  // A blank or absent column 153 gives 0.
  Tipo = zyl::StrToIntDef(zyl::Trim(Trecho(linha, 153, 1)), 0);
}

void TPBMVidaLink::LerLinhaConsulta(const std::string& texto) {
  TItemPBM& linha = Itens.Adicionar();
  linha.EAN = Trecho(texto, 1, 13);
  linha.QtdeAprovada = linha.QtdeVendida = zyl::StrToIntDef(zyl::Trim(Trecho(texto, 14, 2)), 0);
  linha.PMC = Centavos(Trecho(texto, 16, 7));
  // Gross and net start equal, both read from the same field.
  linha.PrecoBruto = linha.PrecoLiquido = Centavos(Trecho(texto, 23, 7));
  linha.PrecoClienteVista = Centavos(Trecho(texto, 30, 7));
  linha.PrecoClientePrazo = Centavos(Trecho(texto, 37, 7));
  linha.Subsidio = Centavos(Trecho(texto, 44, 7));
  // Column 51 is skipped, between Subsidio (44 to 50) and Reembolso (52 to 58).
  linha.Reembolso = Centavos(Trecho(texto, 52, 7));
  linha.PercReposicao = Centavos(Trecho(texto, 59, 5));
  linha.PercComissao = Centavos(Trecho(texto, 64, 5));
  // A line whose product is not found stays among the items, but it sets the whole query to ER and
  // names its barcode.
  if (!BuscarProduto(linha)) {
    Status = "ER";
    Mensagem = "Produto autorizado não encontrado no banco de dados VEXA\r\nCod Barras: " + linha.EAN;
  }
}

void TPBMVidaLink::EfetivarVenda() {
  TFimDaTroca fim;
  zyl::Log("Confirmando a venda no concentrador VidaLink... \r\nAguarde...");
  StatusEfetivacao = "ER";
  const std::string requisicao = zyl::JoinPath(PastaRequisicao, kArquivoVenda);
  const std::string resposta = zyl::JoinPath(PastaResposta, kArquivoVenda);
  ApagarArquivo(requisicao);
  ApagarArquivo(resposta);
  std::vector<std::string> pedido{Digitos(IdTransacao, 4) + "13" + Digitos(SerieDocumento, 4) +
                                  Digitos(NumeroDocumento, 6) + Autorizacao};
  for (int i = 0; i < Itens.Count(); ++i) {
    const TItemPBM& linha = Itens.Items(i);
    // Only lines with a sold quantity go out, each as a 13-digit EAN followed by a 2-digit
    // quantity.
    if (linha.QtdeVendida > 0) pedido.push_back(Digitos(linha.EAN, 13) + Digitos(linha.QtdeVendida, 2));
  }
  GravarArquivoConcentrador(requisicao, pedido);
  Aguardar(1000);

  StatusEfetivacao = "ER";
  Mensagem = "Falha na confirmação da venda !!!";
  // Lines are cleared and items unbound before the answer is read, even if reading it then fails.
  LimparItens();
  RevincularItens();
  if (!AguardarResposta(resposta, "Consultando confirmação da venda... Tentativa: ", "\r\nAguarde..."))
    throw zyl::ZylException("Falha na consulta da confirmação do Vidalink !!!");

  const std::vector<std::string> linhas = LerArquivoConcentrador(resposta);
  const std::string primeira = linhas.empty() ? std::string() : linhas.front();
  StatusEfetivacao = Trecho(primeira, 7, 2);
  EfeNSU = zyl::Trim(Trecho(primeira, 1, 4));
  EfeNumLote.clear();
  EfeStatus = StatusEfetivacao;
  EfeAutorizacao = zyl::Trim(Trecho(primeira, 56, 12));
  // Refused or of another transaction: the answer stays in its folder for whoever looks into it.
  if (StatusEfetivacao != kAceita) throw zyl::ZylException("Venda não confirmada no VidaLink");
  if (zyl::StrToIntDef(EfeNSU, 0) != IdTransacao) {
    // Another transaction's "OK" must not make this sale read as effectuated.
    StatusEfetivacao = EfeStatus = "ER";
    throw zyl::ZylException("Erro na confirmação do VidaLink");
  }
  // The second line, when present, is the receipt split at "@"; otherwise the receipt is emptied.
  Comprovante = linhas.size() > 1 ? PartesComprovante(linhas[1]) : std::vector<std::string>{};
  Aguardar(500);
  ApagarArquivo(resposta);
  // Stored without a time, so any Efe_DataHora already stored is kept.
  if (EfeStatus == kAceita) GravarEfetivacao(false);
}

}  // namespace vexa
