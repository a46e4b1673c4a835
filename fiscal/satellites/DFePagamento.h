#pragma once

// The payments of a fiscal document (pag: detPag and vTroco), kept in TNFEPagamentos: filled from the
// register's payment-form lines, card and PIX transactions, or one at a time, and merged into the document.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "orders/ServicosFiscais.h"
#include "platform/nfe/NFe.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zyl {
class TLogger;
}

namespace vexa {

class TFormaRegistro;
class TFormasRegistro;
struct RTransacaoCartao;

// Payment kinds 0..23 with their NF-e tPag code and description ("01" "Dinheiro" ... "24").
struct TFormaPagamentoDFe {
  std::string_view Codigo;
  std::string_view Descricao;
};
extern const std::array<TFormaPagamentoDFe, 24> FormasPagamentoDFe;

inline constexpr uint8_t kPagDinheiro = 0;
inline constexpr uint8_t kPagCheque = 1;
inline constexpr uint8_t kPagCartaoCredito = 2;
inline constexpr uint8_t kPagCartaoDebito = 3;
inline constexpr uint8_t kPagCreditoLoja = 4;
inline constexpr uint8_t kPagPixDinamico = 12;
inline constexpr uint8_t kPagSemPagamento = 15;
inline constexpr uint8_t kPagOutro = 17;
inline constexpr uint8_t kPagPixEstatico = 18;
inline constexpr uint8_t kPagFalhaHardware = 20;

// The kind of a tPag code; an unknown code gives kind 17 ("99").
uint8_t FormaPagamentoDoCodigo(std::string_view codigo);

class TDFePagamento : public zyl::TActiveRecord {
public:
  // Kind, amount (four decimals) and description, or the kind's description when the text is empty.
  TDFePagamento(zyl::TCreateKey key, uint8_t forma = kPagDinheiro, const std::string& descricao = {}, double valor = 0);

  int32_t Sequencia = 0;
  int32_t IdPedido = 0;
  uint8_t Forma = kPagDinheiro;
  zyl::Currency Valor;
  uint8_t Bandeira = 0;  // card brand 0..27 (27 other)
  std::string Autorizacao;
  std::string CNPJ;
  uint8_t Integracao = 0;  // 1 integrated, 2 not, 0 not informed
  std::string Descricao;
  const IDocumentoFiscal* Documento = nullptr;  // not owned

  // A detPag of a read document.
  static std::unique_ptr<TDFePagamento> CreateDoDocumento(const nfe::TDetPag& detPag);
  static std::unique_ptr<TDFePagamento> CreateCopia(const TDFePagamento& origem);

  bool Validate() override;
  // One insert bound to the document.
  bool Save() override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Cards: the kind and the brand; kind 17: the description; else the kind's description.
  std::string ToString() const override;
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TNFEPagamentos"; }
};

// Told of payments added to and removed from a list.
class IDFePagamentosListener {
public:
  virtual ~IDFePagamentosListener() = default;
  virtual void PagamentoAdicionado(TDFePagamento& pagamento) = 0;
  virtual void PagamentoRemovido(TDFePagamento& pagamento) = 0;
};

class TDFePagamentos {
public:
  // For that document (not owned), or none for an order link's payments.
  explicit TDFePagamentos(const IDocumentoFiscal* documento = nullptr);
  ~TDFePagamentos();
  TDFePagamentos(const TDFePagamentos&) = delete;
  TDFePagamentos& operator=(const TDFePagamentos&) = delete;

  IDFePagamentosListener* Listener = nullptr;  // not owned

  // Cards and dynamic PIX are refused (they need their transaction data); a zero amount is not added,
  // except kind 15. The new index, or -1.
  int AdicionarForma(uint8_t forma, const std::string& descricao, double valor);
  // Validates (refusing with the messages), appends, numbers it by its position and tells the listener.
  int Add(std::unique_ptr<TDFePagamento> pagamento);
  // The totals by kind of a register entry's lines, then its card and PIX lines.
  void AdicionarFormasRegistro(const TFormasRegistro& formas);
  void AdicionarCartao(const RTransacaoCartao& transacao);
  // A PIX line: dynamic with its end-to-end id, or static; the CNPJ of its account's bank.
  void AdicionarPix(const TFormaRegistro& forma);
  // Removes it (by index), tells the listener and renumbers 1..n.
  void Remover(size_t indice);
  TDFePagamento& GetItem(size_t indice) const { return *itens_.at(indice); }
  size_t GetCount() const { return itens_.size(); }
  zyl::Currency GetValorTotal() const;
  bool ContemSequencia(int32_t sequencia) const;
  // Every payment takes that order; values below -1 are ignored.
  void AtribuirPedido(int32_t idPedido);
  void CopiarDe(const TDFePagamentos& outra);
  // The document's rows, added without validation and without telling the listener.
  void Carregar();
  // Inserts every payment (the caller deleted the rows); with none, one cash payment of the total.
  void Gravar();
  // The merged payments into detPag with the change; one "no payment" for adjustment, return or zero total.
  void MontarPagamentos(nfe::TPag& pag);
  void CarregarDoDocumento(const nfe::TPag& pag);

private:
  const IDocumentoFiscal* documento_;
  std::vector<std::unique_ptr<TDFePagamento>> itens_;
  zyl::TLogger* logger_;
};

}  // namespace vexa
