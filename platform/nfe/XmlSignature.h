#pragma once

// The enveloped XML signature of an NF-e or NFCom (xmlsec1 over OpenSSL): infNFe (infNFCom) referenced by its Id,
// inclusive C14N, RSA-SHA1 and SHA-1 digest, the signer's certificate in KeyInfo. Errors never carry
// the key.

#include <stdexcept>
#include <string>

namespace nfe {

class SignatureError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The document (NFe or nfeProc text) signed with that PEM certificate and private key; a signature
// already there is replaced. Raises SignatureError when the XML has no infNFe with an Id or the key
// does not load or sign.
std::string SignXml(const std::string& xml, const std::string& certificatePem, const std::string& privateKeyPem);

// Whether the document's signature is sound with the certificate it carries (the digest of infNFe and
// the signature value; the certificate's chain is not judged here). `error` says why not.
bool VerifyXml(const std::string& xml, std::string& error);

// The DigestValue of the document's signature (base64), empty without one.
std::string DigestValue(const std::string& xml);

}  // namespace nfe
