#include "platform/crypto/Pkcs12.h"
#include "tests/support/CaseName.h"
#include "tests/support/CertificadosTeste.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using mardo::test::TAutoridadeTeste;
using mardo::test::TCertificadoTeste;

const TAutoridadeTeste& Autoridade() {
  static const TAutoridadeTeste ca("pkcs12");
  return ca;
}

const TCertificadoTeste& Cliente() {
  static const TCertificadoTeste client = Autoridade().Cliente("Loja Teste");
  return client;
}

struct PfxCase {
  const char* Text;
  bool Legacy;
  const char* Password;
};

class Pkcs12Test : public testing::TestWithParam<PfxCase> {};

TEST_P(Pkcs12Test, UnpacksCertificateAndKeyAsPem) {
  const std::string pfx = Autoridade().Pfx(Cliente(), GetParam().Password, GetParam().Legacy);
  const platform::TPkcs12Contents contents = platform::LoadPkcs12(pfx, GetParam().Password);
  EXPECT_EQ(contents.CertificatePem, Cliente().CertPem);
  EXPECT_EQ(contents.PrivateKeyPem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  EXPECT_EQ(platform::ReadCertificate(contents.CertificatePem).SerialNumber, Cliente().Serial);

  EXPECT_THROW(platform::LoadPkcs12(pfx, std::string(GetParam().Password) + "x"), platform::ECryptoError);
}

INSTANTIATE_TEST_SUITE_P(Files, Pkcs12Test,
                         testing::Values(PfxCase{"modern", false, "s3nha"},
                                         // RC2-40 bags: only the legacy provider decrypts them
                                         PfxCase{"legacy", true, "s3nha"},
                                         PfxCase{"legacy with accents", true, "çãoÉ"}),
                         mardo::test::CaseNameOfText{});

TEST(Pkcs12ErrorsTest, BytesThatAreNoPkcs12AreRefused) {
  for (const std::string& bytes : {std::string(), std::string("not a pfx"), Cliente().CertPem}) {
    SCOPED_TRACE(bytes.substr(0, 20));
    EXPECT_THROW(platform::LoadPkcs12(bytes, "s3nha"), platform::ECryptoError);
  }
}

TEST(CertificateTest, ReadsSerialNamesAndValidityWithOrWithoutMarkers) {
  const auto withMarkers = platform::ReadCertificate(Cliente().CertPem);
  const auto bare = platform::ReadCertificate(platform::StripPemMarkers(Cliente().CertPem));
  EXPECT_EQ(withMarkers.SerialNumber, Cliente().Serial);
  EXPECT_EQ(bare.SerialNumber, withMarkers.SerialNumber);
  EXPECT_EQ(bare.NotAfter, withMarkers.NotAfter);
  EXPECT_NE(withMarkers.Subject.find("CN = Loja Teste"), std::string::npos) << withMarkers.Subject;
  EXPECT_NE(withMarkers.Issuer.find("CN = Teste pkcs12"), std::string::npos) << withMarkers.Issuer;

  const auto now = std::chrono::system_clock::now();
  EXPECT_LT(withMarkers.NotBefore, now);
  EXPECT_GT(withMarkers.NotAfter, now + std::chrono::hours(24 * 364));
  const auto expired = platform::ReadCertificate(Autoridade().Cliente("Vencido", -1).CertPem);
  EXPECT_LT(expired.NotAfter, now);
}

TEST(CertificateTest, TextThatIsNoCertificateIsRefused) {
  for (const char* text : {"", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", "%%%"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(platform::ReadCertificate(text), platform::ECryptoError);
  }
}

TEST(CertificateTest, StripPemMarkersKeepsTheBodyOnly) {
  EXPECT_EQ(platform::StripPemMarkers("-----BEGIN CERTIFICATE-----\r\nQUJD\r\nREVG\r\n-----END CERTIFICATE-----\r\n"),
            "QUJDREVG");
}

}  // namespace
