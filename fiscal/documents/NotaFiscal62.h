#pragma once

// The communication-services invoice (NFCom, model 62): an order's document that builds, signs,
// validates, transmits and consults through the NFCom component, with the billing data of the
// telecommunication services (TNFComFaturamento).

#include "fiscal/documents/NotaFiscalPedido.h"
#include "platform/nfe/ComponenteNFCom.h"

#include <cstdint>
#include <string>

namespace vexa {

// The document's texts as NFCom values: unit "MI" 0, "MB" 1, "GB" 2, else 3 (unit).
int32_t UnidadeNFCom(const std::string& unidade);
// ICMS CST "00" 0, "20" 1, "40" 2, "41" 3, "51" 4, "90" 5, "ICMSST" 6, else 5.
int32_t CSTICMSNFCom(const std::string& cst);
// PIS or COFINS CST "01" 0, "02" 1, "06" 2, "07" 3, "08" 4, "09" 5, "49" 6, else 6.
int32_t CSTPisCofinsNFCom(const std::string& cst);

// The billing data of a communication-services document (one row of TNFComFaturamento per document).
struct TNFComFaturamento {
  int32_t TipoFaturamento = 0;  // tpFat: 0 normal
  std::string codAssinante;
  int32_t tpAssinante = 0;
  int32_t tpServUtil = 0;
  std::string nContrato;
  double dtContratoINI = 0, dtContratoFIM = 0;
  std::string NroTermPrinc;
  std::string cUFPrinc;  // the state's code, as text
  double CompetFat = 0, dtVencimento = 0, dtPerUsoINI = 0, dtPerUsoFIM = 0;
  std::string codBarras, codDebAuto, codBanco, codAgencia;
  std::string urlQRCodePIX;
  // "S" in ender_Dif: the billing address is its own; otherwise it follows the recipient's at each save.
  bool EnderecoDiferente = false;
  nfe::TNFComEndereco Endereco;

  // Deletes the document's row and inserts this one.
  void Gravar(int32_t empresa, int32_t idNota) const;
  // The document's row; false (and nothing changed) when there is none.
  bool Carregar(int32_t empresa, int32_t idNota);
};

class TNotaFiscal62 : public TNotaFiscalPedido {
public:
  using TNotaFiscalPedido::TNotaFiscalPedido;
  // Created as model 62 with billing kind 0.
  void Initialize() override;

  TNFComFaturamento Faturamento;

  // The component's first document, created when the list is empty.
  nfe::TNFCom& NFCom();

  void CopiarDe(TNotaFiscal& outra) override;
  void AssignTo(zyl::TActiveRecord& target) const override;

  // Building: number, id and key when missing, then the groups in the layout's order (a document the
  // authority answered is read back from its stored XML).
  void Preparar() override;
  // EErroNotaFiscal "Finalidade nao se aplica a NFCom (modelo 62)" for purposes other than 0, 2 and 6.
  void MontarIdentificacao() override;
  void MontarEmitente() override;
  void MontarDestinatario() override;
  // Billing kind 0 carries the subscriber and invoice groups; other kinds neither.
  void MontarFaturamento();
  // No substituted document.
  void LimparSubstituicao();
  void MontarItens() override;
  // vNF is the products' value less the withheld PIS, COFINS, CSLL and IRRF.
  void MontarTotalizadores() override;
  // The nature's text, its message when not already there, and the configuration's fixed text.
  void MontarInfComplementares(std::string& texto) override;
  void MontarCabecalho(zyl::TQueryBuilder& b) override;
  // The recipient's address into the billing data unless it is marked different.
  void PreencherEnderecoCobranca();

  void GerarXML(std::string& xml) override;
  std::string PastaXML() override;
  void Assinar(std::string& xml) override;
  // The schema only; a failed document without items gets the single message "Nota sem produtos".
  void Validar() override;
  // As the NF-e's on the NFCom component, which has no business-rule check: the items, the municipality
  // codes of issuer and recipient, then signature and schema; raises at the first failure.
  void ValidarMunicipio() override;
  void Transmitir(TProtocoloSEFAZ& protocolo) override;
  bool Consultar(TProtocoloSEFAZ& protocolo, std::string& erro) override;

protected:
  bool LocalizarAutorizacao(TProtocoloSEFAZ& protocolo) override;
  void LimparComplementos() override;
  void GravarFaturamento() override;
  void CarregarFaturamento() override;
};

}  // namespace vexa
