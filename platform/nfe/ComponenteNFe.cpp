#include "platform/nfe/ComponenteNFe.h"

#include "platform/crypto/Pkcs12.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/RegrasNFe.h"
#include "platform/nfe/SchemaValidator.h"
#include "platform/nfe/XmlSignature.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace nfe {

namespace {

std::string LerArquivo(const std::filesystem::path& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) throw ENFeException("Arquivo do certificado não encontrado: " + caminho.string());
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

std::string SerieNormalizada(std::string serie) {
  serie.erase(std::remove_if(serie.begin(), serie.end(), [](char c) { return c == ':' || c == ' '; }), serie.end());
  std::transform(serie.begin(), serie.end(), serie.begin(), [](unsigned char c) { return std::toupper(c); });
  size_t primeiro = serie.find_first_not_of('0');
  return primeiro == std::string::npos ? "0" : serie.substr(primeiro);
}

}  // namespace

std::string TConfiguracaoDFe::Descricao() const {
  std::string texto = "tpAmb=" + std::to_string(tpAmb) + " tpEmis=" + std::to_string(FormaEmissao) + " UF=" + UF;
  if (!CertificadoSerie.empty()) texto += " certificado(serie)=" + CertificadoSerie;
  if (!ArquivoPFX.empty()) texto += " certificado(arquivo)=" + ArquivoPFX;
  return texto;
}

std::string TConfiguracaoNFe::ToString() const {
  std::string texto = "versao=" + Versao + " modelo=" + ToText(Modelo) + " " + Descricao();
  if (!Csc.Id.empty()) texto += " idCSC=" + Csc.Id;
  return texto;
}

TNFe& TComponenteNFe::Adicionar() {
  return Notas.emplace_back();
}

TNFe& TComponenteNFe::CarregarXML(const std::string& xml) {
  return Notas.emplace_back(ReadXml(xml));
}

TNFe& TComponenteNFe::Nota(size_t indice) {
  if (indice >= Notas.size()) throw ENFeException("Nenhuma NF-e carregada");
  return Notas[indice];
}

const TNFe& TComponenteNFe::Nota(size_t indice) const {
  if (indice >= Notas.size()) throw ENFeException("Nenhuma NF-e carregada");
  return Notas[indice];
}

std::string TComponenteNFe::GerarXML(size_t indice) const {
  return WriteXml(Nota(indice));
}

TCertificadoNFe TComponenteNFe::Certificado() const {
  return AbrirCertificado(Configuracao);
}

namespace {

TCertificadoNFe AbrirSemCache(const TConfiguracaoDFe& c);

// The settings that chose an opened certificate and the time of its file.
struct TCertificadoAberto {
  std::string Serie, Pasta, Arquivo, Senha;
  std::filesystem::file_time_type Momento;
  TCertificadoNFe Certificado;
};

std::filesystem::file_time_type MomentoArquivo(const TConfiguracaoDFe& c) {
  std::error_code erro;
  auto momento =
      std::filesystem::last_write_time(c.CertificadoSerie.empty() ? c.ArquivoPFX : c.PastaCertificados, erro);
  return erro ? std::filesystem::file_time_type{} : momento;
}

}  // namespace

TCertificadoNFe AbrirCertificado(const TConfiguracaoDFe& c) {
  // Unpacking a PFX costs milliseconds of key derivation and each document opens it to sign and to send:
  // the thread keeps the last one, as it keeps its signing key, while the settings and the file stay.
  thread_local std::optional<TCertificadoAberto> aberto;
  const auto momento = MomentoArquivo(c);
  if (aberto && aberto->Serie == c.CertificadoSerie && aberto->Pasta == c.PastaCertificados &&
      aberto->Arquivo == c.ArquivoPFX && aberto->Senha == c.SenhaPFX && aberto->Momento == momento)
    return aberto->Certificado;
  aberto.reset();
  TCertificadoNFe certificado = AbrirSemCache(c);
  aberto = TCertificadoAberto{c.CertificadoSerie, c.PastaCertificados, c.ArquivoPFX, c.SenhaPFX, momento, certificado};
  return certificado;
}

platform::THttpsSettings ConfiguracaoHttps(const TConfiguracaoDFe& c) {
  TCertificadoNFe certificado = AbrirCertificado(c);
  platform::THttpsSettings https;
  https.CaFile = c.ArquivoCA;
  https.ClientCertificatePem = certificado.CertificadoPem;
  https.ClientKeyPem = certificado.ChavePem;
  https.ConnectTimeout = std::chrono::milliseconds(c.TimeOutMs);
  https.Timeout = std::chrono::milliseconds(c.TimeOutMs);
  return https;
}

namespace {

TCertificadoNFe AbrirSemCache(const TConfiguracaoDFe& c) {
  std::vector<std::filesystem::path> candidatos;
  // With a serial, the PFX of that serial wins over a configured file.
  if (!c.CertificadoSerie.empty()) {
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator(c.PastaCertificados, erro)) {
      std::string extensao = entrada.path().extension().string();
      std::transform(extensao.begin(), extensao.end(), extensao.begin(),
                     [](unsigned char x) { return std::tolower(x); });
      if (extensao == ".pfx" || extensao == ".p12") candidatos.push_back(entrada.path());
    }
    std::sort(candidatos.begin(), candidatos.end());
  } else if (!c.ArquivoPFX.empty()) {
    candidatos.push_back(c.ArquivoPFX);
  } else {
    throw ENFeException("Certificado digital não configurado");
  }
  for (const auto& caminho : candidatos) {
    platform::TPkcs12Contents conteudo;
    try {
      conteudo = platform::LoadPkcs12(LerArquivo(caminho), c.SenhaPFX);
    } catch (const platform::ECryptoError&) {
      if (c.CertificadoSerie.empty())
        throw ENFeException("Certificado digital inválido ou senha incorreta: " + caminho.string());
      continue;  // another certificate of the folder, or of another password
    }
    std::string serie = platform::ReadCertificate(conteudo.CertificatePem).SerialNumber;
    if (!c.CertificadoSerie.empty() && SerieNormalizada(serie) != SerieNormalizada(c.CertificadoSerie)) continue;
    return TCertificadoNFe{conteudo.CertificatePem, conteudo.PrivateKeyPem, serie};
  }
  throw ENFeException("Certificado digital de série " + c.CertificadoSerie + " não encontrado em " +
                      c.PastaCertificados);
}

}  // namespace

std::string TComponenteNFe::Assinar(size_t indice) {
  TNFe& nota = Nota(indice);
  TCertificadoNFe certificado = Certificado();
  std::string assinado;
  try {
    assinado = SignXml(WriteXml(nota), certificado.CertificadoPem, certificado.ChavePem);
  } catch (const SignatureError& e) {
    throw ENFeException(e.what());
  }
  nota = ReadXml(assinado);
  return assinado;
}

std::string TComponenteNFe::ValidarRegrasNegocio(size_t indice) const {
  return nfe::ValidarRegrasNegocio(Nota(indice));
}

void TComponenteNFe::Validar(size_t indice) const {
  std::string erros;
  if (!ValidateSchema(WriteXml(Nota(indice)), Configuracao.PastaSchemas, erros))
    throw ENFeException("Falha na validação dos dados da nota: " + erros);
}

std::string TComponenteNFe::QrCodeTexto(size_t indice) {
  TNFe& nota = Nota(indice);
  if (nota.ide.mod != TModeloDF::moNFCe) return {};
  if (Configuracao.UrlQrCode.empty())
    throw ENFeException("Endereço de consulta do QR Code não configurado para " + Configuracao.UF + " (ambiente " +
                        std::to_string(nota.ide.tpAmb) + ")");
  std::string texto = QrCodeNFCe(nota, Configuracao.UrlQrCode, Configuracao.Csc);
  nota.infNFeSupl.qrCode = texto;
  nota.infNFeSupl.urlChave = Configuracao.UrlConsulta;
  return texto;
}

bool TComponenteNFe::DigestConfere(size_t indice) const {
  const TNFe& nota = Nota(indice);
  if (nota.protNFe.digVal.empty()) return true;  // nothing authorised yet
  return !nota.Signature.empty() && DigestValue(WriteXml(nota)) == nota.protNFe.digVal;
}

TRetornoWebService TComponenteNFe::Enviar(const std::string& lote, size_t indice) {
  TNFe& nota = Nota(indice);
  nota.protNFe = {};
  retornoEnvio_ = {};
  TWebServicesNFe servicos(Configuracao, Espera);
  try {
    retornoEnvio_ = servicos.Enviar(nota, WriteXml(nota), lote);
  } catch (const ENFeWebService& e) {
    retornoEnvio_ = e.Retorno;
    ultimoCodigoHttp_ = servicos.UltimoCodigoHttp();
    throw;
  }
  ultimoCodigoHttp_ = servicos.UltimoCodigoHttp();
  return retornoEnvio_;
}

TRetornoWebService TComponenteNFe::Consultar(const std::string& chave) {
  TWebServicesNFe servicos(Configuracao, Espera);
  try {
    TRetornoWebService retorno = servicos.Consultar(chave, Configuracao.Modelo);
    ultimoCodigoHttp_ = servicos.UltimoCodigoHttp();
    return retorno;
  } catch (const ENFeWebService&) {
    ultimoCodigoHttp_ = servicos.UltimoCodigoHttp();
    throw;
  }
}

}  // namespace nfe
