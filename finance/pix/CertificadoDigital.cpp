/*
 * Unpacks PKCS#12 files into PEM certificate and key texts through the platform crypto layer. It
 * also keeps a certificate's serial number and expiry in step with its PEM text. The expiry is
 * converted from a system-clock instant into the domain's local date-time.
 */
#include "finance/pix/CertificadoDigital.h"

#include "foundation/util/Strings.h"
#include "platform/crypto/Pkcs12.h"

#include <chrono>
#include <ctime>

namespace vexa {

namespace {

// localtime_r converts in the local time zone. tm_year counts from 1900 and tm_mon from 0, hence
// the offsets: a tm_mon of 0 becomes month 1.
zyl::TDateTime HoraLocal(std::chrono::system_clock::time_point instante) {
  const std::time_t segundos = std::chrono::system_clock::to_time_t(instante);
  std::tm partes{};
  localtime_r(&segundos, &partes);
  return zyl::EncodeDateTime(partes.tm_year + 1900, partes.tm_mon + 1, partes.tm_mday, partes.tm_hour, partes.tm_min,
                             partes.tm_sec);
}

}  // namespace

bool ExtrairDadosPKCS12(const std::string& arquivoPfx, const std::string& senha, TDadosPKCS12& dados) {
  // The record is emptied first, so every false return leaves it empty.
  dados = {};
  if (arquivoPfx.empty() || senha.empty()) return false;
  try {
    platform::TPkcs12Contents conteudo = platform::LoadPkcs12(arquivoPfx, senha);
    dados.Certificado = std::move(conteudo.CertificatePem);
    dados.ChavePrivada = std::move(conteudo.PrivateKeyPem);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TCertificadoDigital::SetCertificado(const std::string& texto) {
  certificado_ = texto;
  // A blank text is stored, but the serial and expiry from an earlier certificate stay as they
  // were.
  if (zyl::IsBlank(texto)) return;
  try {
    const platform::TCertificateInfo info = platform::ReadCertificate(texto);
    NumeroSerie = info.SerialNumber;
    validade_ = HoraLocal(info.NotAfter);
  } catch (const platform::ECryptoError&) {
    NumeroSerie.clear();
    validade_ = zyl::TDateTime();
  }
}

void TCertificadoDigital::CopiarDe(const TCertificadoDigital& origem) {
  NumeroSerie = origem.NumeroSerie;
  Senha = origem.Senha;
  certificado_ = origem.certificado_;
  ChavePrivada = origem.ChavePrivada;
  validade_ = origem.validade_;
}

}  // namespace vexa
