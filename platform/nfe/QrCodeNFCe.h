#pragma once

// The text of an NFC-e's QR code, version 2: the consultation address followed by "?p=" and the
// key, the version, the environment, (offline only: the day of emission, the total and the signature's
// digest in hexadecimal,) the CSC id and a SHA-1 hash of those values with the CSC appended.

#include "platform/nfe/NFe.h"

#include <string>

namespace nfe {

struct TCsc {
  std::string Id;     // as configured ("000001"); written without leading zeros
  std::string Token;  // the secret; never written into the text
};

// Online emission (tpEmis 1).
std::string QrCodeOnline(const std::string& urlQrCode, const std::string& chave, int32_t tpAmb, const TCsc& csc);
// Offline contingency (tpEmis 9): digVal is the signature's DigestValue (base64), dhEmi a day count.
std::string QrCodeOffline(const std::string& urlQrCode, const std::string& chave, int32_t tpAmb, double dhEmi,
                          double vNF, const std::string& digVal, const TCsc& csc);
// The form that fits the document's emission type; the digest is taken from its signature.
std::string QrCodeNFCe(const TNFe& nfe, const std::string& urlQrCode, const TCsc& csc);

// Upper-case hexadecimal SHA-1 of the text.
std::string Sha1Hex(const std::string& text);

}  // namespace nfe
