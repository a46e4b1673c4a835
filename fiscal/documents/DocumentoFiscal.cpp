/*
 * Defines the fiscal vocabulary tables and the conversions between situations, finalities and
 * origins and their stored forms. It also holds the validation message list and the document
 * base's lazily created configuration. A situation is stored as one status letter from kLetras, a
 * finality as its ordinal plus one, and an origin as its text in OrigensNota. The conversions map
 * any unknown stored value to 0 instead of raising.
 */
#include "fiscal/documents/DocumentoFiscal.h"

#include "foundation/util/ArgumentParser.h"
#include "foundation/util/Strings.h"

namespace vexa {

// Array positions are the model ordinals, and Codigo holds the two-character code the documents
// use.
const std::array<TModeloDFeRec, 12> ModelosDFe{{
    {"01", "Nota Fiscal (Modelo: 1 e 1A)"},
    {"1B", "Nota Fiscal Avulsa"},
    {"04", "Nota Fiscal de Produtor"},
    {"06", "Nota Fiscal/Conta de Energia Elétrica"},
    {"21", "Nota Fiscal de Serviço de Comunicação"},
    {"22", "Nota Fiscal de Serviço de Telecomunicação"},
    {"28", "Nota Fiscal/Conta de Fornecimento de Gás Canalizado"},
    {"29", "Nota Fiscal/Conta de Fornecimento de Água Canalizada"},
    {"55", "Nota Fiscal Eletrônica"},
    {"57", "Conhecimento de Transporte Eletrônico CT-e"},
    {"62", "Nota Fiscal de Comunicação"},
    {"65", "Nota Fiscal de Consumidor Eletrônica"},
}};

const std::array<std::string_view, 10> NomesSituacaoNota{"Pendente", "Transmitida", "Autorizada",  "Rejeitada",
                                                         "Denegada", "Cancelada",   "Inutilizada", "Estornada",
                                                         "Ignorada", "Aguardando"};

const std::array<std::string_view, 9> NomesTipoEmissao{
    "Normal", "Contingência", "SCAN", "DPEC", "FSDA", "SVCAN", "SVCRS", "SVCSP", "Contingência OffLine"};

const std::array<std::string_view, 7> NomesIndicadorPresenca{
    "Não se aplica (ex: Nota Fiscal Complementar ou de Ajuste)",
    "Operação presencial",
    "Operação não presencial, pela Internet",
    "Operação não presencial, Teleatendimento",
    "Entrega a domicílio",
    "Operação presencial, fora do estabelecimento",
    "Operação não presencial, outros"};

const std::array<std::string_view, 3> NomesDestinoOperacao{"Interna", "Interestadual", "Exterior"};

const std::array<std::string_view, 7> OrigensNota{"???", "VDA", "GER", "YRV", "PDV", "MAN", "MRD"};

namespace {

// Status letter of situations 0..9 (0 has none of its own: "G").
constexpr std::array<char, 10> kLetras{'G', 'T', 'P', 'R', 'D', 'C', 'Z', 'E', 'N', 'A'};

}  // namespace

std::string LetraSituacaoNota(uint8_t situacao) {
  // A situation of 10 or more gets 'G', the same letter as 0, so SituacaoDaLetra reads it back as
  // 0.
  return std::string(1, situacao < kLetras.size() ? kLetras[situacao] : 'G');
}

uint8_t SituacaoDaLetra(std::string_view letra) {
  // An empty string, a string longer than one character and "G" all give 0. The loop starts at 1
  // because 0 is already handled.
  if (letra.size() != 1 || letra[0] == 'G') return 0;
  for (uint8_t situacao = 1; situacao < kLetras.size(); ++situacao)
    if (kLetras[situacao] == letra[0]) return situacao;
  return 0;
}

std::string SituacoesNotaSQL(const std::set<uint8_t>& situacoes) {
  if (situacoes.empty()) throw zyl::EInvalidArgument("Nenhuma situação informada!");
  std::string lista;
  // Iterating 0..9 instead of the set fixes the output order and drops any value above 9. For
  // example, {5, 2} gives "('P','C')". A set holding only values above 9 gives "()".
  for (uint8_t situacao = 0; situacao <= 9; ++situacao)
    if (situacoes.count(situacao)) lista += "'" + LetraSituacaoNota(situacao) + "',";
  if (!lista.empty()) lista.pop_back();
  return "(" + lista + ")";
}

std::string FinalidadeParaTexto(uint8_t finalidade) {
  // For example, the returns finality 3 is stored as "4".
  return std::to_string(finalidade + 1);
}

uint8_t TextoParaFinalidade(std::string_view texto) {
  // "4" reads back as 3. Anything outside "1".."7", including an empty text, reads as 0.
  if (texto.size() == 1 && texto[0] >= '1' && texto[0] <= '7') return static_cast<uint8_t>(texto[0] - '1');
  return 0;
}

int32_t FinalidadeNFe(uint8_t finalidade) {
  // Ordinals 0..5 become codes 1..6. For example, returns 3 gives finNFe 4.
  if (finalidade > 5) throw EErroNotaFiscal("Finalidade nao se aplica a NF-e (modelo 55)");
  return finalidade + 1;
}

int32_t FinalidadeNFCom(uint8_t finalidade) {
  // The NFCom takes only three finalities: 0 stays 0, 2 stays 2, and 6 becomes 1. Every other
  // ordinal raises.
  switch (finalidade) {
    case 0:
      return 0;
    case 2:
      return 2;
    case 6:
      return 1;
    default:
      throw EErroNotaFiscal("Finalidade nao se aplica a NFCom (modelo 62)");
  }
}

uint8_t OrigemDoTexto(std::string_view texto) {
  // Comparison ignores case, and the first match wins, so "ger" gives 2.
  for (uint8_t i = 0; i < OrigensNota.size(); ++i)
    if (zyl::SameText(OrigensNota[i], texto)) return i;
  return 0;
}

void TErrosValidacao::Add(const std::string& mensagem) {
  // The title is inserted only by Add and only before the first line. AddStrings into an empty
  // list therefore adds no title of its own.
  if (linhas_.empty() && !titulo_.empty()) linhas_.push_back(titulo_);
  linhas_.push_back(" - " + mensagem);
}

void TErrosValidacao::AddStrings(const TErrosValidacao& outra) {
  // The other list's title line, if it has one, comes across as an ordinary line.
  linhas_.insert(linhas_.end(), outra.linhas_.begin(), outra.linhas_.end());
}

std::string TErrosValidacao::Text() const {
  std::string texto;
  for (const std::string& linha : linhas_) {
    // The separator goes between lines only, with none at the end. An empty list gives "".
    if (!texto.empty()) texto += "\r\n";
    texto += linha;
  }
  return texto;
}

TDocumentoFiscal::TDocumentoFiscal(zyl::TCreateKey key) : TActiveRecord(key) {}

TDocumentoFiscal::~TDocumentoFiscal() = default;

TDFeConfiguracoes& TDocumentoFiscal::Configuracoes() {
  // The configuration is built from the Empresa and Modelo current at the first call. Later
  // changes to those fields do not rebuild it; only SetConfiguracoes replaces it.
  if (!configuracoes_) configuracoes_ = std::make_unique<TDFeConfiguracoes>(Empresa, Modelo);
  return *configuracoes_;
}

void TDocumentoFiscal::SetConfiguracoes(std::unique_ptr<TDFeConfiguracoes> configuracoes) {
  configuracoes_ = std::move(configuracoes);
}

nfe::TComponenteNFe& TDocumentoFiscal::ComponenteNFe() {
  return Configuracoes().ComponenteNFe();
}

nfe::TComponenteNFCom& TDocumentoFiscal::ComponenteNFCom() {
  return Configuracoes().ComponenteNFCom();
}

nfe::TNFe& TDocumentoFiscal::NFe() {
  nfe::TComponenteNFe& componente = ComponenteNFe();
  // Asking for the NFe when the component holds none adds one, so this call can change the
  // component's list.
  if (componente.Notas.empty()) return componente.Adicionar();
  return componente.Notas.front();
}

}  // namespace vexa
