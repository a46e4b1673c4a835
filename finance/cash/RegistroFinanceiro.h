#pragma once

// A register entry (TRegRegistro): the header of one financial event through the cash, with its payment-form
// lines. Every save inserts the entry under a new id; a re-saved entry first drops what was written under its
// old id and marks the old row invalid, so the event never counts twice.

#include "finance/cash/FormasRegistro.h"
#include "foundation/data/ActiveRecord.h"
#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa {

// Entry kinds whose Identificador is the order.
inline constexpr uint8_t kRegistroVenda = 1;
inline constexpr uint8_t kRegistroSangria = 4;
inline constexpr uint8_t kRegistroSuprimento = 5;
inline constexpr uint8_t kRegistroDevolucaoVenda = 6;
inline constexpr uint8_t kRegistroCompra = 14;
inline constexpr uint8_t kRegistroDocumento = 16;

class TRegistroFinanceiro : public zyl::TActiveRecord, public IRegistroFinanceiro {
public:
  static constexpr const char* kEventoAtualizado = "EVT_REGISTRO_ATUALIZADO";

  TRegistroFinanceiro(zyl::TCreateKey key, uint8_t tipo = 0);

  int32_t Empresa = 0;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;  // 0: the default cash box
  uint8_t TipoRegistro = 0;
  zyl::TDateTime DataHora;  // the row's Data and Hora, filled by the database on insert
  zyl::Currency Valor;
  std::string Descricao;
  bool Valido = true;
  int32_t IdPedido = 0;
  int32_t Identificador = 0;
  int32_t IdBaixa = 0;
  bool UsaRegistradora = true;
  // Replaces the 300 ms sleep between insert attempts (tests count instead).
  std::function<void()> PausaEntreTentativas;

  // The entry of that id of the session company, or null when there is none.
  static std::unique_ptr<TRegistroFinanceiro> LocalizarPorId(int32_t idRegistro);

  // The lines, read on first use while the list is empty.
  TFormasRegistro& GetFormas();

  // None raises ERecordNotFound "Registro Financeiro não existe!" with the id.
  void Load(int64_t idRegistro) override;
  void LoadFromDataSet(zyl::IDataSet& linha) override;
  // Deletes the old id's cheque movements, cheques, lines and postings and marks that row invalid, inserts
  // under a new id (four attempts, each with a fresh id), inserts the lines and posts kEventoAtualizado.
  bool Save() override;
  // Writes Valor alone.
  void AtualizarValor();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRegRegistro"; }
  // "Sangria", "Suprimento" or "Registro Financeiro".
  std::string ToString() const override;

  // IRegistroFinanceiro
  uint8_t GetTipo() const override { return TipoRegistro; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  zyl::TDateTime GetData() const override { return DataHora; }
  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  // The fields; the lines are not copied.
  std::unique_ptr<IRegistroFinanceiro> Copiar() const override;

private:
  void ApagarDependentes();
  void Inserir();

  std::unique_ptr<TFormasRegistro> formas_ = std::make_unique<TFormasRegistro>();
};

}  // namespace vexa
