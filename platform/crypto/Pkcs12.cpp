#include "platform/crypto/Pkcs12.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <memory>

namespace platform {

namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

void FreeCertificateStack(STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); }
using X509StackPtr = std::unique_ptr<STACK_OF(X509), Deleter<FreeCertificateStack>>;

// Loading a provider into the default context turns off its automatic default provider, so both are
// loaded, once, for the process's life. They are unloaded at exit, before the library's own clean-up
// (which frees the context but not a provider still referenced).
struct TLegacyProviders {
  OSSL_PROVIDER* Legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER* Default = OSSL_PROVIDER_load(nullptr, "default");
  ~TLegacyProviders() {
    if (Default) OSSL_PROVIDER_unload(Default);
    if (Legacy) OSSL_PROVIDER_unload(Legacy);
  }
};

bool LoadLegacyProvider() {
  static const TLegacyProviders providers;
  return providers.Legacy && providers.Default;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string CertificateToPem(X509* certificate) {
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) throw ECryptoError("Falha ao gravar certificado PEM");
  return BioText(out.get());
}

std::string KeyToPem(EVP_PKEY* key) {
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw ECryptoError("Falha ao gravar chave privada PEM");
  return BioText(out.get());
}

std::string NameText(const X509_NAME* name) {
  BioPtr out(BIO_new(BIO_s_mem()));
  X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
  return BioText(out.get());
}

std::chrono::system_clock::time_point TimePoint(const ASN1_TIME* time) {
  struct tm parts {};
  if (ASN1_TIME_to_tm(time, &parts) != 1) throw ECryptoError("Data de validade do certificado inválida");
  return std::chrono::system_clock::from_time_t(timegm(&parts));
}

bool IsBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

}  // namespace

TPkcs12Contents LoadPkcs12(std::string_view bytes, const std::string& password) {
  ERR_clear_error();
  BioPtr in(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  Pkcs12Ptr p12(in ? d2i_PKCS12_bio(in.get(), nullptr) : nullptr);
  if (!p12) {
    ERR_clear_error();
    throw ECryptoError("Arquivo PKCS#12 inválido");
  }
  if (PKCS12_mac_present(p12.get()) && PKCS12_verify_mac(p12.get(), password.c_str(), -1) != 1) {
    ERR_clear_error();
    throw ECryptoError("Senha do arquivo PKCS#12 inválida");
  }
  EVP_PKEY* rawKey = nullptr;
  X509* rawCertificate = nullptr;
  STACK_OF(X509)* rawChain = nullptr;
  bool parsed = PKCS12_parse(p12.get(), password.c_str(), &rawKey, &rawCertificate, &rawChain) == 1;
  if (!parsed && LoadLegacyProvider()) {
    // The MAC matched, so the password is right: the bags use an algorithm only the legacy provider has.
    ERR_clear_error();
    parsed = PKCS12_parse(p12.get(), password.c_str(), &rawKey, &rawCertificate, &rawChain) == 1;
  }
  KeyPtr key(rawKey);
  X509Ptr certificate(rawCertificate);
  X509StackPtr chain(rawChain);
  ERR_clear_error();
  if (!parsed) throw ECryptoError("Não foi possível abrir o arquivo PKCS#12");
  if (!key || !certificate) throw ECryptoError("Arquivo PKCS#12 sem certificado e chave privada");

  TPkcs12Contents contents;
  contents.CertificatePem = CertificateToPem(certificate.get());
  contents.PrivateKeyPem = KeyToPem(key.get());
  for (int i = 0; chain && i < sk_X509_num(chain.get()); ++i)
    contents.ChainPem.push_back(CertificateToPem(sk_X509_value(chain.get(), i)));
  return contents;
}

std::string StripPemMarkers(std::string_view pem) {
  std::string body;
  size_t pos = 0;
  while (pos < pem.size()) {
    size_t end = pem.find('\n', pos);
    if (end == std::string_view::npos) end = pem.size();
    std::string_view line = pem.substr(pos, end - pos);
    pos = end + 1;
    if (line.find("-----") != std::string_view::npos) continue;
    for (char c : line)
      if (IsBase64(c)) body += c;
  }
  return body;
}

TCertificateInfo ReadCertificate(std::string_view pem) {
  // The body alone, wrapped again, reads the same whether the markers came with it or not.
  std::string body = StripPemMarkers(pem);
  std::string wrapped = "-----BEGIN CERTIFICATE-----\n";
  for (size_t i = 0; i < body.size(); i += 64) wrapped += body.substr(i, 64) + "\n";
  wrapped += "-----END CERTIFICATE-----\n";

  ERR_clear_error();
  BioPtr in(BIO_new_mem_buf(wrapped.data(), static_cast<int>(wrapped.size())));
  X509Ptr certificate(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
  ERR_clear_error();
  if (!certificate) throw ECryptoError("Certificado inválido");

  TCertificateInfo info;
  BignumPtr serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate.get()), nullptr));
  if (serial) {
    char* hex = BN_bn2hex(serial.get());
    info.SerialNumber = hex ? hex : "";
    OPENSSL_free(hex);
  }
  info.Subject = NameText(X509_get_subject_name(certificate.get()));
  info.Issuer = NameText(X509_get_issuer_name(certificate.get()));
  info.NotBefore = TimePoint(X509_get0_notBefore(certificate.get()));
  info.NotAfter = TimePoint(X509_get0_notAfter(certificate.get()));
  return info;
}

}  // namespace platform
