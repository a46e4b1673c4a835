#pragma once

// A payment condition (TVdaCondicao), shared by every company: its kind, main payment form, down payment,
// discount limit and, for the kinds paid in instalments or by period, its instalment table
// (TVdaCondicaoParcela). An instalment table that does not add up is refused before anything is written.
//
// Copies follow saves: every save publishes TCondicaoPagtoAtualizada, and every other live condition of the
// same id copies the saved one. Records belong to the thread that created them, so only conditions created
// on the saving thread follow; those of other threads keep their copy.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// An instalment table that does not add up.
ZYL_DECLARE_EXCEPTION(ECondicaoPagtoInvalida, zyl::ZylException);

// Condition kinds (Tipo), stored by number and by name in TipoForma.
constexpr uint8_t kCondicaoAVista = 0;     // "AVISTA"
constexpr uint8_t kCondicaoMensal = 1;     // "MENSAL"
constexpr uint8_t kCondicaoParcelado = 2;  // "PARCELADO": instalments by days after the sale and share
constexpr uint8_t kCondicaoPeriodico = 3;  // "PERIODICO": instalments by period of the month and due day
constexpr uint8_t kCondicaoSemanal = 4;    // "SEMANAL"

// The kind's name for TipoForma; empty outside the kinds.
std::string NomeTipoCondicao(uint8_t tipo);

// Main payment forms (FormaPrincipal): 0 "DINHEIRO", 1 "CREDIARIO", 2 "CARTAO", 3 "CHEQUE", 4 "CONVENIO",
// 5 "PIX". Reading compares the whole text in its case; any other text reads as 0. A value outside the
// table writes "DINHEIRO".
uint8_t StrToTipoCondicaoPagto(const std::string& texto);
std::string TipoCondicaoPagtoToStr(uint8_t forma);

// One instalment of the table.
struct TCondicaoParcela {
  int32_t Parcela = 0;  // instalment number
  double Rateio = 0;    // share of the total in percent (kind 2)
  int32_t Dia = 0;      // days after the sale (kind 2)
  int32_t VctoDia = 0;  // due day (kind 3)
  int32_t DoDia = 0;    // first day of the period (kind 3)
  int32_t AoDia = 0;    // last day of the period (kind 3)
};

class TCondicaoPagto : public zyl::TActiveRecord, public zyl::IEventHandler {
public:
  using TActiveRecord::TActiveRecord;
  ~TCondicaoPagto() override;

  int32_t IdCondicao = 0;
  uint8_t Tipo = kCondicaoAVista;
  std::string Descricao;
  int32_t Finalizadoras = 0;  // kept and stored as is
  uint8_t FormaPrincipal = 0;
  bool Ativa = true;
  bool Boleto = false;
  bool ComEntrada = false;  // a down payment is required
  double EntradaMinima = 0;
  double Ajuste = 0;  // an adjustment rate kept and stored as is
  double DescontoMaximo = 0;
  int32_t QtdeParcela = 0;
  uint8_t DataEspecifica = 0;
  zyl::TDateTime DataPartida;
  int32_t DiaSemana = 0;
  std::vector<TCondicaoParcela> Parcelas;
  bool SistemaPrice = false;  // instalments follow the Price system
  // Date and time of the last change and who made it, as read; never written.
  std::string UltimaAlteracao;

  // The condition of that id (id 0 gives a cleared condition), or nothing when there is none. Other
  // failures pass.
  static std::unique_ptr<TCondicaoPagto> BuscarPorId(int64_t id);

  // Subscribes to TCondicaoPagtoAtualizada.
  void Initialize() override;
  // 0 clears the record; the id held does nothing. Otherwise the id is taken and its row read with its
  // instalments; ERecordNotFound "Condição de pagamento para o código (<id>) não foi encontrada" when there
  // is none (the record keeps the requested id).
  void Load(int64_t id) override;
  // The row's columns; kinds other than 0 read their instalments, kind 0 has none and QtdeParcela 0.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New or loaded: the instalment table is checked (kind 2: as many instalments as QtdeParcela, then
  // shares adding up to 100.00; ECondicaoPagtoInvalida before anything is written), the header is written
  // (a new condition under the next id) and the stored instalments are replaced by those of kinds 2 and 3.
  // Marked for deletion: the instalments and the header are deleted. Then TCondicaoPagtoAtualizada.
  bool Save() override;
  // A blank new condition: id 0, no description, active, kind 0, one instalment expected, DiaSemana 2 and
  // no instalments.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TVdaCondicao"; }
  const zyl::TRecordFields& FieldTable() const override;
  // Every field but UltimaAlteracao, the record's state and a copy of the instalments (Assign from itself
  // does nothing).
  void AssignTo(zyl::TActiveRecord& target) const override;
  // A saved condition of the same id, other than this one and created on this thread, is copied in.
  void Handle(zyl::TEvent& event) override;

private:
  void VerificarParcelas() const;
  void GravarCabecalho(const char* comando);
  void GravarParcelas();
  void CarregarParcelas();
};

// Published after a condition was saved; carries it.
class TCondicaoPagtoAtualizada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TCondicaoPagtoAtualizada, zyl::TEvent)
public:
  explicit TCondicaoPagtoAtualizada(const TCondicaoPagto& condicao) : Condicao(&condicao) {}
  const TCondicaoPagto* Condicao;
};

}  // namespace vexa
