/*
 * Builds the text of an NFC-e QR code. QrCodeNFCe picks the online or offline form from
 * ide.tpEmis. Both forms assemble their parameters and pass them to Montar, which appends the CSC
 * id, hashes the result and joins everything to the consultation address. The offline form needs a
 * signed document, since its digest is read back from the XML that WriteXml produces.
 */
#include "platform/nfe/QrCodeNFCe.h"

#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlSignature.h"

#include <openssl/sha.h>

#include <cmath>
#include <stdexcept>

namespace nfe {

namespace {

const char* const Hex = "0123456789ABCDEF";

// "000001" becomes "1"; a text of only zeros gives "0".
std::string IdSemZeros(const std::string& id) {
  size_t primeiro = id.find_first_not_of('0');
  return primeiro == std::string::npos ? "0" : id.substr(primeiro);
}

// Throws before anything is built when the id or the token is empty. The token enters only the
// hashed text, never the returned one.
std::string Montar(const std::string& urlQrCode, const std::string& parametros, const TCsc& csc) {
  if (csc.Id.empty() || csc.Token.empty()) throw std::invalid_argument("CSC da NFC-e não configurado");
  std::string semHash = parametros + "|" + IdSemZeros(csc.Id);
  // An address already ending in "p=" takes the parameters as they are; one without "?" gets
  // "?p=", and one that already has a query gets "&p=".
  std::string separador = urlQrCode.ends_with("p=") ? "" : urlQrCode.find('?') == std::string::npos ? "?p=" : "&p=";
  return urlQrCode + separador + semHash + "|" + Sha1Hex(semHash + csc.Token);
}

}  // namespace

// The 20 digest bytes give 40 upper-case hex digits, high nibble first.
std::string Sha1Hex(const std::string& text) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  std::string hex;
  for (unsigned char b : digest) {
    hex += Hex[b >> 4];
    hex += Hex[b & 15];
  }
  return hex;
}

std::string QrCodeOnline(const std::string& urlQrCode, const std::string& chave, int32_t tpAmb, const TCsc& csc) {
  return Montar(urlQrCode, chave + "|2|" + std::to_string(tpAmb), csc);
}

std::string QrCodeOffline(const std::string& urlQrCode, const std::string& chave, int32_t tpAmb, double dhEmi,
                          double vNF, const std::string& digVal, const TCsc& csc) {
  // Only the day of month is used: characters 8 and 9 of the date text, taken at offset zero.
  std::string data = FormatDateTime(dhEmi, 0);
  std::string digValHex;
  // Each character of the base64 digest text becomes two hex digits, so a 28-character digest
  // gives 56.
  for (unsigned char c : digVal) {
    digValHex += Hex[c >> 4];
    digValHex += Hex[c & 15];
  }
  return Montar(
      urlQrCode,
      chave + "|2|" + std::to_string(tpAmb) + "|" + data.substr(8, 2) + "|" + FormatDecimal(vNF, 2) + "|" + digValHex,
      csc);
}

std::string QrCodeNFCe(const TNFe& nfe, const std::string& urlQrCode, const TCsc& csc) {
  // Any emission type other than 9 takes the online form.
  if (nfe.ide.tpEmis != 9) return QrCodeOnline(urlQrCode, nfe.Chave(), nfe.ide.tpAmb, csc);
  std::string digVal = nfe.Signature.empty() ? std::string() : DigestValue(WriteXml(nfe));
  if (digVal.empty()) throw std::invalid_argument("NFC-e em contingência sem assinatura para o QR Code");
  return QrCodeOffline(urlQrCode, nfe.Chave(), nfe.ide.tpAmb, nfe.ide.dhEmi, nfe.total.ICMSTot.vNF, digVal, csc);
}

}  // namespace nfe
