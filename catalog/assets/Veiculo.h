#pragma once

// The vehicle data of a fixed asset of type 1 (TCCUVeiculo), keyed by the asset id and shared by every
// company, with its purchase, sale and insurance in satellite tables of the same key and its optional
// items. A vehicle writes only the satellites its caller read or set: an untouched sale is never written,
// since a sale row, even an empty one, makes the vehicle look sold.

#include "catalog/assets/VeiculoModelo.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// A satellite row of a vehicle under its IdPatrimonio; the class names the table and declares the columns.
class TVeiculoSatelite : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdPatrimonio = 0;

  // Nothing when it is the held id; else every column back to empty and the row of that id read when
  // there is one (persisted with a row, new without).
  void Load(int64_t idPatrimonio) override;
  // New: INSERT; any other state: UPDATE OR INSERT matching IdPatrimonio. Every column is written.
  bool Save() override;
  // Id 0, every column empty, new.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
};

// What a purchase and a sale of a vehicle have in common.
class TVeiculoNegociacao : public TVeiculoSatelite {
public:
  using TVeiculoSatelite::TVeiculoSatelite;

  zyl::TDateTime Data;
  zyl::Currency Valor;
  int32_t Odometro = 0;
  bool Zero_km = false;
  zyl::TDateTime Garantia;  // end of the warranty
  int32_t Tipo_pgto = 0;    // payment kind
  std::string Observacao;

protected:
  static const zyl::TRecordFields& CamposNegociacao();
};

class TVeiculoCompra : public TVeiculoNegociacao {
public:
  using TVeiculoNegociacao::TVeiculoNegociacao;

  int32_t IdFornecedor = 0;

  std::string TableName() const override { return "TCCUVEICULO_COMPRA"; }
  const zyl::TRecordFields& FieldTable() const override;
};

class TVeiculoVenda : public TVeiculoNegociacao {
public:
  using TVeiculoNegociacao::TVeiculoNegociacao;

  int32_t IdCliente = 0;

  std::string TableName() const override { return "TCCUVEICULO_VENDA"; }
  const zyl::TRecordFields& FieldTable() const override;
};

class TVeiculoSeguro : public TVeiculoSatelite {
public:
  using TVeiculoSatelite::TVeiculoSatelite;

  int32_t IdSeguradora = 0;
  zyl::Currency Valor_Seguro;
  zyl::Currency Valor_Cobertura;
  zyl::TDateTime Vcto;
  bool Avisa_Vcto = false;
  int32_t Dias_Ant = 0;
  std::string Observacao;

  std::string TableName() const override { return "TCCUVEICULO_SEGURO"; }
  const zyl::TRecordFields& FieldTable() const override;
};

class TVeiculo : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdPatrimonio = 0;
  int32_t IdModelo = 0;
  int32_t AnoModelo = 0;
  int32_t AnoFabricacao = 0;
  std::string Cor;
  std::string Observacao;
  std::string Placa;
  std::string Renavam;
  std::string Motor;
  std::string Chassi;
  int32_t Cambio = 1;  // gearbox kind
  int32_t Portas = 0;
  bool Blindado = false;
  int32_t Ultimo_Km = 0;
  zyl::Currency Ipva_Valor;
  zyl::TDateTime Ipva_Vcto;
  bool Ipva_Avisa_Vcto = false;
  int32_t Ipva_Dias_Ant = 0;
  zyl::Currency Licenc_Valor;
  zyl::TDateTime Licenc_Vcto;
  bool Licenc_Avisa_Vcto = false;
  int32_t Licenc_Dias_Ant = 0;
  int32_t IdUsuario = 0;

  // Nothing when it is the held id. Else the vehicle of that id: every field back to a new vehicle's, the
  // optional-item list emptied and the satellites released (they reload on their next Get), then the row
  // read when there is one (persisted with a row, new without; a missing row raises nothing).
  void Load(int64_t idPatrimonio) override;
  // Marked for deletion: ExcluirVeiculo. Else the vehicle row (new: INSERT; otherwise UPDATE OR INSERT
  // matching IdPatrimonio) with the current user, then each satellite read or set since the last Load,
  // given this id and state, then the optional items when the list is not empty (the stored ones are
  // replaced, in list order; an empty list keeps them).
  bool Save() override;
  // A new vehicle's values: texts empty, gearbox 1, no tax or licensing amount, date or warning; the
  // optional-item list and the satellites emptied and released.
  void Limpar();
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCCUVeiculo"; }
  const zyl::TRecordFields& FieldTable() const override;

  // The model of IdModelo, created on first use and loaded again when IdModelo changes (a blank model for 0).
  TVeiculoModelo& GetModelo();
  // The satellites, created and read for IdPatrimonio on the first call after creation or Load; a call
  // marks the satellite to be saved with the vehicle.
  TVeiculoCompra& GetCompra();
  TVeiculoVenda& GetVenda();
  TVeiculoSeguro& GetSeguro();
  // Ids of the optional items (IdOpcional); starts empty and is filled by the caller.
  std::vector<int32_t>& GetOpcionais() { return opcionais_; }

private:
  template <class T>
  struct TSatelite {
    std::unique_ptr<T> registro;
    bool emUso = false;  // read or set since the last Load: saved with the vehicle
  };
  template <class T>
  T& Obter(TSatelite<T>& satelite);
  template <class T>
  void Gravar(TSatelite<T>& satelite, uint8_t estado);
  template <class T>
  void LiberarSatelite(TSatelite<T>& satelite);
  void GravarOpcionais();

  std::unique_ptr<TVeiculoModelo> modelo_;
  TSatelite<TVeiculoCompra> compra_;
  TSatelite<TVeiculoVenda> venda_;
  TSatelite<TVeiculoSeguro> seguro_;
  std::vector<int32_t> opcionais_;
};

// Deletes the vehicle row of the asset with its optional items, purchase, sale and insurance.
void ExcluirVeiculo(int32_t idPatrimonio);

// The plate trimmed, with a hyphen after its third character ("ABC1D23" gives "ABC-1D23"); empty stays empty.
std::string FormatarPlaca(const std::string& placa);
// "2020/2019" when both years are above 0; "Modelo 2020" or "Fabricacao 2019" when only one is; else empty.
std::string FormatarAnoModeloFabricacao(int32_t anoModelo, int32_t anoFabricacao);

}  // namespace vexa
