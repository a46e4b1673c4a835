#pragma once

// A receivable instalment (TRecParcela) and a list of instalments. An instalment is read with its document,
// its debtor and the interest and fine it owes on the server's day (computed by the database); an
// index-linked one owes none and is corrected by the index's latest quotation instead. Number 0 is the down
// payment of its document.

#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Dates.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TContaReceber;

class TParcelaReceber : public zyl::TActiveRecord {
public:
  // Out of line, where the document's class is complete.
  explicit TParcelaReceber(zyl::TCreateKey key);
  ~TParcelaReceber() override;

  int32_t Empresa = 0;
  int32_t IdParcela = 0;  // from TRecParcela_Gen at the first save
  int32_t Parcela = 0;
  zyl::TDateTime Emissao;  // the document's
  zyl::TDateTime Vencimento;
  zyl::TMonthYear Competencia;
  zyl::Currency Valor;
  zyl::Currency ValorBaixado;
  zyl::Currency ValorPendente;  // kept by the table
  zyl::Currency ValorAjuste;
  zyl::Currency ValorOriginal;
  zyl::Currency ValorRenegociado;
  zyl::Currency Juros;
  zyl::Currency Multa;
  zyl::Currency JurosAcumulado;
  zyl::TDateTime UltimoRecebimento;
  bool Cancelada = false;
  bool SPC = false;
  bool Impresso = false;
  int32_t DiasAtraso = 0;
  bool Vencida = false;
  int32_t IdCliente = 0;
  std::string Cliente;
  std::string Fantasia;
  int32_t IdPortador = 1;
  int32_t IdConveniado = 0;
  int32_t IdImovelVenda = 0;
  int32_t IdRegistro = 0;
  int32_t IdPedido = 0;
  std::string Documento;
  int32_t IdDocumento = 0;
  int32_t IdTipoDocumento = 0;
  int32_t QtdeParcela = 0;
  std::string NossoNumero;
  int32_t IdIndice = 0;
  zyl::TDateTime DataReferencia;
  double PrecoReferencia = 0;
  zyl::TDateTime DataCotacao;
  double PrecoCotacao = 0;

  static std::unique_ptr<TParcelaReceber> CreateComValor(zyl::TDateTime vencimento, zyl::Currency valor);
  static std::unique_ptr<TParcelaReceber> CreateCopia(const TParcelaReceber& origem);
  // Complete: every column of the row; otherwise only Valor and Vencimento.
  static std::unique_ptr<TParcelaReceber> CreateDoDataSet(zyl::IDataSet& dataSet, bool completo);
  // An instalment of the document (not owned).
  static std::unique_ptr<TParcelaReceber> CreateDoDocumento(TContaReceber& documento);
  // The instalment of that id in the session's company, or null.
  static std::unique_ptr<TParcelaReceber> LocalizarPorId(int32_t idParcela);
  // Empties the slip number of the session company's instalment and marks it not printed.
  static void LimparNossoNumero(int32_t idParcela);

  void Initialize() override;
  // Nothing for the loaded id; else the company's instalment with its document, debtor, interest and fine, or
  // ERecordNotFound "Parcela não encontrada (IdParcela: <id>)".
  virtual void Carregar(int32_t idParcela);
  void Load(int64_t idParcela) override { Carregar(static_cast<int32_t>(idParcela)); }
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Reads the instalment again by its own id.
  zyl::TActiveRecord& Refresh() override;
  // Update or insert of the row, under a new id when IdParcela is 0.
  bool Save() override;
  // Deletes the row; a settled instalment raises ZylException with the two lines of the refusal.
  void Excluir();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecParcela"; }
  // "0000123-002/005": document, number, count.
  std::string ToString() const override;
  void AssignTo(zyl::TActiveRecord& target) const override;

  // The document: the one set, or the stored one of IdDocumento loaded on first use (null when none).
  TContaReceber* GetContaReceber();
  void SetContaReceber(TContaReceber* documento);

  zyl::Currency JurosMulta() const { return Juros + Multa; }
  zyl::Currency ValorAtualizado() const { return Juros + Multa + ValorPendente + CorrecaoIndice(); }
  bool PossuiIndice() const { return IdIndice > 0 && PrecoReferencia > 0; }
  double QtdIndiceOriginal() const;
  double QtdIndiceBaixado() const;
  double QtdIndicePendente() const { return QtdIndiceOriginal() - QtdIndiceBaixado(); }
  // The pending index units at the latest quotation (to cents) less the pending amount; 0 unless
  // index-linked with a quotation.
  zyl::Currency CorrecaoIndice() const;

private:
  TContaReceber* documento_ = nullptr;
  std::unique_ptr<TContaReceber> documentoProprio_;
};

// Instalments of one document at most: with an owner document, an instalment of another document is
// refused.
class TParcelasReceber : public zyl::TActiveCollectionOf<TParcelaReceber> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  static std::unique_ptr<TParcelasReceber> CreateDoDocumento(TContaReceber* documento);

  TContaReceber* Documento = nullptr;

  // The index of the appended instalment, or -1 when it belongs to another document.
  int Adicionar(std::unique_ptr<TParcelaReceber> parcela);
  TParcelaReceber& GetParcela(int indice) const { return GetItem(indice); }
};

}  // namespace vexa
