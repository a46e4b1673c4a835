#pragma once

// Benefit partner 1, VidaLink: exchanges fixed-position text files with the VidaLink concentrator. A request
// file goes into the request folder; the concentrator answers with a file of the same name in the answer
// folder, which is polled a bounded number of times.

#include "output/pharmacy/PBMArquivo.h"

#include <string>

namespace vexa {

class TPBMVidaLink : public TPBMArquivo {
public:
  // The folders and the receipt copies from the session's parameters.
  TPBMVidaLink(zyl::TCreateKey key, IVendaPBM* venda);

  int32_t ViasCupom = 0;  // read for the receipt's printer; no exchange uses it

  // The activity test: true when the concentrator answers "OK".
  bool TestarConexao() override;
  // The authorisation, agreement and authorised lines of the typed authorisation number.
  void ConsultarPreAutorizacao() override;
  // Sells the lines sold under the fiscal document's series and number; an accepted sale updates the
  // stored transaction. Raises when there is no answer, the sale was refused or the answer is of another
  // transaction.
  void EfetivarVenda() override;

private:
  // Polls for the answer with the exchange's waiting text; true when it is there.
  bool AguardarResposta(const std::string& arquivo, const std::string& texto, const std::string& depois);
  void LerCabecalhoConsulta(const std::string& linha);
  void LerLinhaConsulta(const std::string& linha);
};

}  // namespace vexa
