#pragma once

// A receivable document (TRecDocumento) with its instalments, down payment and cost-centre and fixed-asset
// apportionment. Saving rewrites what has not been settled: once any instalment shows a settled amount or a
// bank slip, only the header changes. Cancelling keeps the rows with Valido 'N' and announces it.

#include "finance/ledger/LancamentoCentroCusto.h"
#include "finance/receivables/OrigemDocumento.h"
#include "finance/receivables/ParcelaReceber.h"
#include "finance/receivables/TipoDocumento.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Dates.h"
#include "foundation/util/EventBus.h"
#include "orders/TransacaoCartao.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

class TCliente;

inline constexpr int32_t kTipoDocumentoCartao = 3;

class TContaReceber : public zyl::TActiveRecord {
public:
  // Out of line, where the debtor's class is complete.
  explicit TContaReceber(zyl::TCreateKey key);
  ~TContaReceber() override;

  int32_t Empresa = 0;
  int32_t IdDocumento = 0;  // from TRecDocumento_Gen at the first save
  int32_t IdTipo = 1;
  int32_t IdOrigem = 1;
  int32_t IdFilial = 0;
  zyl::TDateTime Emissao;
  zyl::Currency Valor;
  zyl::Currency ValorEntrada;
  int32_t IdCliente = 0;
  std::string Documento;
  std::string Complemento;
  std::string Detalhe;  // read only
  std::string Origem = "REC";
  bool Cancelado = false;
  int32_t IdPedido = 0;
  int32_t IdRegistro = 0;
  int32_t IdRegistroForma = 0;  // written on insert, when above 0
  int32_t IdConveniado = 0;
  int32_t IdImovelVenda = 0;
  int32_t QtdeParcela = 0;
  int32_t IdIndice = 0;  // the index fields are read only
  zyl::TDateTime DataReferencia;
  double PrecoReferencia = 0;
  zyl::TMonthYear CompetenciaInicial;
  bool PossuiBaixas = false;
  // Called with the document at the end of every save that is not a cancellation.
  std::function<void(TContaReceber&)> OnGravado;

  // The session company's document of that id, or null.
  static std::unique_ptr<TContaReceber> BuscarPorId(int32_t idDocumento);

  // Session company and branch, the local clock's now, the lists and the origin.
  void Initialize() override;
  // Clears the document, then reads the row of its company; false when there is none.
  bool Carregar(int32_t idDocumento);
  void Load(int64_t idDocumento) override { Carregar(static_cast<int32_t>(idDocumento)); }
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Reads the document again by its own id.
  zyl::TActiveRecord& Refresh() override;
  // Marked for deletion: Cancelar. Otherwise see the class comment.
  bool Save() override;
  // Refused (EValidationError) when an instalment was renegotiated or settled; else Valido 'N', the
  // apportionment and chart-of-accounts rows deleted and TEventoCancelamentoContaReceber published.
  void Cancelar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecDocumento"; }
  // Header, type, origin, debtor, both instalment lists and both apportionments; not the down payment, the
  // index or the card.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // The instalments as the caller wants them, among them those renegotiated into this document; read on
  // first use.
  TParcelasReceber& GetParcelas();
  // The document's own instalments as stored.
  TParcelasReceber& GetParcelasOriginais();
  // Drops an instalment of 0; else numbers it, gives it the document's issue, type, debtor and the next
  // competence, and counts it in QtdeParcela.
  void AdicionarParcela(std::unique_ptr<TParcelaReceber> parcela);
  void AdicionarParcelas(const std::vector<std::pair<zyl::TDateTime, zyl::Currency>>& parcelas);

  void SetIdTipo(int32_t idTipo);
  void SetIdOrigem(int32_t idOrigem);
  TTipoDocumento& GetTipoDocumento();
  TOrigemDocumento& GetOrigemDocumento();
  TCliente& GetCliente();
  TLancamentosCentroCusto& GetRateioCentroCusto();
  TLancamentosCentroCusto& GetRateioPatrimonio();
  // Its capture mode, card kind and authorisation are written with the header.
  void SetTransacaoCartao(const RTransacaoCartao& transacao);

private:
  void Limpar();
  void CarregarParcelas();
  void RecarregarOriginais();
  void VerificarBaixas();
  void RemoverRateiosEPlanoContas();
  void GravarCabecalho();
  // novo: the document was inserted by this save, so it has no rows to read back or delete.
  void GravarEntrada(bool novo);
  void GravarParcelas(bool novo);

  std::unique_ptr<TParcelasReceber> parcelas_;
  std::unique_ptr<TParcelasReceber> originais_;
  bool parcelasCarregadas_ = false;
  RTransacaoCartao cartao_;
  bool possuiCartao_ = false;
  std::unique_ptr<TCliente> cliente_;
  std::unique_ptr<TTipoDocumento> tipo_;
  std::unique_ptr<TOrigemDocumento> origem_;
  std::unique_ptr<TLancamentosCentroCusto> rateioCentroCusto_;
  std::unique_ptr<TLancamentosCentroCusto> rateioPatrimonio_;
};

// A receivable document was cancelled; the document is not owned.
class TEventoCancelamentoContaReceber : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoCancelamentoContaReceber, zyl::TEvent)
public:
  explicit TEventoCancelamentoContaReceber(TContaReceber& documento) : Documento(documento) {}
  TContaReceber& Documento;
};

}  // namespace vexa
