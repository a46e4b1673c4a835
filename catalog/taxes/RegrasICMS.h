#pragma once

// Small ICMS rules shared by sales and incoming invoices: which situation codes a sale CFOP admits, the
// approximate tax burden by group kind, the recipient's registration indicator, the relief reasons' names
// and the conversion of a configured situation into the NF-e code lists.

#include "platform/nfe/Codes.h"
#include "platform/nfe/Imposto.h"

#include <cstdint>
#include <string>

namespace vexa {

// The ICMS situation configured for an operation: the group kind (0 to 14) and the CST or CSOSN text
// ("00", "102"; empty when not configured).
struct TIcmsRec {
  uint8_t Tipo = 0;
  std::string CST;
};

// Under the simplified regime, CSOSN 102, 103, 300, 400 and 900 admit only CFOP 5101, 5102, 5103, 5104 and
// 5115, CSOSN 500 only 5401, 5405, 5656, 5667 and 6404; under the normal regime CST 00, 20, 40, 41 and 90
// admit only 5101, 5102, 5103, 5104 and 5115, CST 60 only 5405, 5656, 5667 and 6404. Any other code passes.
// The CFOP must equal a listed code exactly. False with "CSOSN <code> é inválido para CFOP <cfop>" (or
// "CST ...") in mensagem; true with mensagem empty.
bool ValidarCSTPorCFOP(nfe::TRegTrib regime, const std::string& cfop, const nfe::TICMS& icms, std::string& mensagem);

// The approximate tax-burden rate of a group kind: kind 1 (exempt) parameter 590, kinds 2 and 3
// (substitution) parameter 591, any other parameter 589.
float PercentualCargaTributariaPorTipo(uint8_t tipo);

// Not a contributor when the recipient is not a company or has no state registration, else a contributor.
nfe::TIndIEDest CalcularIndIEDest(bool naoEhEmpresa, const std::string& inscricaoEstadual);

// "1 - Táxi" ... "90 - Solicitado pelo Fisco".
std::string NomeMotivoDesoneracao(nfe::TMotivoDesoneracaoICMS motivo);

// The record's code as a CST (cstVazio when it is none) or as a CSOSN (csosnVazio when it is none).
nfe::TCSTIcms IcmsRecToCSTIcms(const TIcmsRec& icms);
nfe::TCSOSNIcms IcmsRecToCSOSN(const TIcmsRec& icms);

}  // namespace vexa
