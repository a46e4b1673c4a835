#pragma once

// Benefit partner 2, TRN-Centre: exchanges files of numbered fields (one "fff-iii = value" per line) with the
// TRN-Centre concentrator. Four messages: "0100" pre-authorisation, "0200" effectuation, "0202" confirmation
// and "0420" annulment. After an answer the store's own cash discount is set against the partner's and the
// line keeps the better price for the customer.

#include "foundation/util/Currency.h"
#include "output/pharmacy/PBMArquivo.h"

#include <string>

namespace vexa {

// The comparison of one line's store price with the partner's.
class TPBMTrnCentreDesconto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string EAN;
  int32_t IdProduto = 0;
  std::string Descricao;
  zyl::Currency PrecoBrutoLoja;
  double PercDescontoLoja = 0;
  zyl::Currency ValorDescontoLoja;
  zyl::Currency PrecoLiquidoLoja;
  double PercDescontoCentral = 0;
  zyl::Currency ValorDescontoCentral;
  zyl::Currency PrecoLiquidoCentral;

  // Every field back to empty and zero.
  void Limpar();
};

class TPBMTrnCentre : public TPBMArquivo {
public:
  // The folders, the file names (from the session's terminal), the store's CNPJ and the agreement list.
  // Raises when the agreement list cannot be read.
  TPBMTrnCentre(zyl::TCreateKey key, IVendaPBM* venda);

  std::string ArquivoConvenios;
  std::string NomeArquivo;  // "00000001" and the terminal's first three characters
  std::string ArquivoRequisicao;
  std::string CNPJLoja;
  int32_t ViasCupom = 0;  // read for the receipt's printer; no exchange uses it

  // "0100": the authorisation and lines of the agreement's NSU.
  void ConsultarPreAutorizacao() override;
  // "0200": the sale with the partner, then the transaction's effectuation stored. Raises "Falha na consulta
  // !!!" without an answer and with the partner's message when it refused; nothing is stored then.
  void EfetivarVenda() override;
  // "0202", only after a good effectuation; no answer is read.
  void ConfirmarVenda() override;
  // "0420".
  void AnularVenda() override;
  // Stores the effectuation of the transaction (in place of a record save).
  bool Save() override;

  // One field line into the request; nothing for an empty value.
  void AdicionarCampo(const std::string& campo, int indice, const std::string& valor);
  // Mensagem tells each line whose authorised quantity differs from the quantity sent, else is emptied.
  void CompararQuantidades(const TItensPBM& novas, const TItensPBM& enviadas);
  // Every line against the store's price and cash discount; then the totals.
  void AplicarDescontos();

private:
  enum class TResposta { Consulta, Efetivacao, Anulacao };

  void CarregarConvenios();
  void CamposComuns(const std::string& mensagem, const std::string& processo, const std::string& nsu);
  void EnviarRequisicao();
  bool AguardarResposta(const std::string& texto, const std::string& depois);
  // Resposta from the answer file, then interpreted.
  void LerResposta(TResposta tipo);
  // Every line of Resposta into the fields the answer of the kind carries.
  void InterpretarResposta(TResposta tipo);
  void LerLinhaResposta(const std::string& linha, TResposta tipo);
};

}  // namespace vexa
