#pragma once

// The 44-digit access key of an NF-e/NFC-e: state, year and month of emission, issuer's CNPJ, model,
// series, number, emission type, numeric code and a mod-11 check digit; and the check of an IBGE
// municipality code.

#include <cstdint>
#include <string>

namespace nfe {

// The check digit of the first 43 digits: weights 2 to 9 from the right, 0 when the remainder is 0 or 1.
int DigitoChave(const std::string& chave43);

// The key of those fields (CNPJ or CPF, digits only, left-padded to 14); dhEmi is a day count.
std::string GerarChave(int32_t cUF, double dhEmi, const std::string& cnpjCpf, int32_t modelo, int32_t serie,
                       int32_t nNF, int32_t tpEmis, int32_t cNF);

// 44 digits whose last is the check digit of the others.
bool ChaveValida(const std::string& chave);

// The numeric code (cNF) and the check digit (cDV) of a key; 0 for a key of another length.
int32_t ExtrairCNF(const std::string& chave);
int32_t ExtrairCDV(const std::string& chave);

// Whether a 7-digit IBGE municipality code is valid: a known state and its check digit (with the
// municipalities the IBGE numbered outside the rule); 9999999 is abroad.
bool MunicipioValido(int32_t cMun);

}  // namespace nfe
