#include "platform/nfe/NFeXml.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/RegrasNFe.h"
#include "tests/platform/nfe/NFeTeste.h"

#include <gtest/gtest.h>

namespace {

using namespace nfe;

const std::string Url = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
const std::string Chave = "35261211222333000181650010000001231100000090";
const TCsc Csc{"000001", "0123456789ABCDEF"};

TEST(QrCodeNFCeTest, OnlineAndOfflineTextsForAFixedDocument) {
  EXPECT_EQ(QrCodeOnline(Url, Chave, 2, Csc), Url + "?p=" + Chave + "|2|2|1|E27DC75EFD6D011B0A32392AF34E1EA41066D968");
  // Offline: day of emission, total and the digest's base64 text in hexadecimal enter the hash.
  EXPECT_EQ(QrCodeOffline(Url, Chave, 2, 46369.5, 10.5, "4bMuDypkP4oUHYFgNsfxGCADJmQ=", Csc),
            Url + "?p=" + Chave + "|2|2|13|10.50|34624D754479706B50346F55485946674E736678474341444A6D513D|1|" +
                "18749AEE53EF006F256D1F25DA0F159B5D960516");
}

TEST(QrCodeNFCeTest, TheSecretNeverAppearsAndMustBeSet) {
  std::string texto = QrCodeOnline(Url, Chave, 1, Csc);
  EXPECT_EQ(texto.find(Csc.Token), std::string::npos);
  EXPECT_THROW(QrCodeOnline(Url, Chave, 1, TCsc{"1", ""}), std::invalid_argument);
  // An address that already carries its query gets the parameter appended.
  EXPECT_EQ(QrCodeOnline("http://x/qr?p=", Chave, 1, Csc).rfind("http://x/qr?p=" + Chave + "|2|1|1|", 0), 0u);
}

TEST(QrCodeNFCeTest, OfflineDocumentNeedsItsSignature) {
  TNFe nfe = teste::NFCe(1);
  nfe.ide.tpEmis = 9;
  EXPECT_THROW(QrCodeNFCe(nfe, Url, Csc), std::invalid_argument);
  nfe.ide.tpEmis = 1;
  EXPECT_EQ(QrCodeNFCe(nfe, Url, Csc), QrCodeOnline(Url, nfe.Chave(), 2, Csc));
}

TEST(RegrasNFeTest, ACorrectDocumentPasses) {
  EXPECT_EQ(ValidarRegrasNegocio(teste::NFCe(3)), "");
  EXPECT_EQ(ValidarRegrasNegocio(teste::NFe(2)), "");
}

TEST(RegrasNFeTest, EachBrokenRuleIsOneLine) {
  TNFe nfe = teste::NFCe(2);
  nfe.ide.nNF = 124;  // the key still says 123
  nfe.det[0].Prod.vProd = 3.01;
  nfe.dest.CNPJCPF = "99888777000114";
  nfe.dest.IE = "12345678";
  EXPECT_EQ(ValidarRegrasNegocio(nfe),
            "Chave de acesso difere dos dados da nota (esperada 35261211222333000181650010000001241100001230)\n"
            "Total vProd 6.00 difere da soma dos itens 6.01\n"
            "NFC-e: destinatário deve ser não contribuinte (indIEDest 9) e sem inscrição estadual");

  TNFe total = teste::NFe(1);
  total.total.ICMSTot.vFrete = 1;  // the items carry no freight, and vNF leaves it out
  EXPECT_EQ(ValidarRegrasNegocio(total),
            "Total vFrete 1.00 difere da soma dos itens 0.00\n"
            "Valor total da nota (vNF) 3.00 difere da soma dos seus valores 4.00");

  TNFe chave = teste::NFCe(1);
  chave.Id.back() = chave.Id.back() == '9' ? '0' : chave.Id.back() + 1;
  EXPECT_EQ(ValidarRegrasNegocio(chave).rfind("Chave de acesso inválida: NFe", 0), 0u);
}

}  // namespace
