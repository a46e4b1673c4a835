#pragma once

// The cost-centre apportionment of financial records (TCCUMovimento): a payable, a receivable, a register
// entry, a ledger posting, a cost credit or an employee posting spreads its value over cost centres or over
// fixed assets. A TLancamentosCentroCusto holds the shares of one record for one kind; the owning record
// removes its old rows (RemoverRateio) before saving the lists again, since saving only ever inserts. Whoever
// fills a list gives the values of its shares: nothing here splits or rounds them.

#include "catalog/assets/Patrimonio.h"
#include "finance/ledger/CentroCusto.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Kinds of the owning record (column ORIGEM).
inline constexpr uint8_t kOrigemCCUContaPagar = 1;
inline constexpr uint8_t kOrigemCCUContaReceber = 2;
inline constexpr uint8_t kOrigemCCURegistro = 3;
inline constexpr uint8_t kOrigemCCULancamentoConta = 4;
inline constexpr uint8_t kOrigemCCUCustoCredito = 5;
inline constexpr uint8_t kOrigemCCULancamentoColaborador = 6;

// TipoLancamento
inline constexpr uint8_t kLancamentoCentroCusto = 0;
inline constexpr uint8_t kLancamentoPatrimonio = 1;

// Tipo, stored as a letter: 0 "R", 1 "P", 2 "L". Every share this program writes is "R".
inline constexpr uint8_t kTipoRateioR = 0;
inline constexpr uint8_t kTipoRateioP = 1;
inline constexpr uint8_t kTipoRateioL = 2;

// The owning record of shares: its kind and id.
struct TOrigemRateio {
  uint8_t Tipo = 0;
  int32_t Id = 0;
  bool operator==(const TOrigemRateio&) const = default;
};

// The column holding the owner's id for the kind; empty for any other kind.
std::string NomeColunaOrigem(uint8_t tipo);
// Deletes the session company's shares of the kind (TipoLancamento) of the owner. Nothing for an owner id of
// 0 or below (an unsaved owner has no shares) or an unknown kind.
void RemoverRateio(uint8_t tipoLancamento, const TOrigemRateio& origem);

class TLancamentosCentroCusto;

// What an owning record gives each of its share lists when it saves them.
struct TDadosRateio {
  TOrigemRateio Origem;
  std::string ClienteFornecedor;
  std::string Observacao;
  zyl::TDateTime Data;
  zyl::Currency ValorBase;
};

// Saves the fixed-asset list, then the cost-centre list, each one that holds shares (a null list holds none),
// with the owner's values; they are asked for only when there is something to save.
void GravarRateios(TLancamentosCentroCusto* patrimonio, TLancamentosCentroCusto* centros,
                   const std::function<TDadosRateio()>& dados);

class TLancamentoCentroCusto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdMovimento = 0;  // MAX + 1 within the session's company at insert
  int32_t IdCentroCusto = 0;
  int32_t IdPatrimonio = 0;
  uint8_t Tipo = kTipoRateioR;
  uint8_t TipoLancamento = kLancamentoCentroCusto;
  zyl::TDateTime Data;
  zyl::Currency Valor;
  int32_t Indice = 0;  // read only
  // The list that holds the share: it gives the base value, party, observation, register entry, period and
  // origin written with it.
  TLancamentosCentroCusto* Dono = nullptr;

  // A share of the value over the centre; no centre raises ZylException "Centro de Custo não definido!".
  static std::unique_ptr<TLancamentoCentroCusto> CreateCentroCusto(std::unique_ptr<TCentroCusto> centro,
                                                                   zyl::Currency valor);
  // A share of the value over the asset; no asset raises ZylException "Patrimônio não definido!".
  static std::unique_ptr<TLancamentoCentroCusto> CreatePatrimonio(std::unique_ptr<TPatrimonio> patrimonio,
                                                                  zyl::Currency valor);
  // A copy of the share's fields and of its centre or asset.
  static std::unique_ptr<TLancamentoCentroCusto> CreateCopia(const TLancamentoCentroCusto& outro);

  // The centre of a cost-centre share, the asset of a fixed-asset share; null otherwise.
  const TCentroCusto* CentroCusto() const { return centro_.get(); }
  const TPatrimonio* Patrimonio() const { return patrimonio_.get(); }
  void SetCentroCusto(std::unique_ptr<TCentroCusto> centro) { centro_ = std::move(centro); }
  void SetPatrimonio(std::unique_ptr<TPatrimonio> patrimonio) { patrimonio_ = std::move(patrimonio); }

  // IDMOVIMENTO, IDCENTROCUSTO, IDPATRIMONIO, Tipo ("L" 2, "P" 1, else 0), TipoLancamento, Data, VALOR and
  // Indice.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Always an insert under the next id, with the owner list's values; a share outside a list raises
  // EActiveRecordError.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCCUMovimento"; }
  // The fields and a copy of the centre or asset.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TCentroCusto> centro_;
  std::unique_ptr<TPatrimonio> patrimonio_;
};

class TLancamentosCentroCusto : public zyl::TActiveRecord {
public:
  TLancamentosCentroCusto(zyl::TCreateKey key, uint8_t tipoLancamento);

  uint8_t TipoLancamento;  // 0 cost centres, 1 fixed assets
  TOrigemRateio Origem;
  zyl::TDateTime Data;      // given to every share at save
  zyl::Currency ValorBase;  // the owning record's value
  int32_t IdCustoCredito = 0;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  std::string ClienteFornecedor;
  std::string Observacao;  // its first 255 characters are written

  size_t Quantidade() const { return lancamentos_.size(); }
  TLancamentoCentroCusto& GetLancamento(size_t indice) { return *lancamentos_.at(indice); }
  const TLancamentoCentroCusto& GetLancamento(size_t indice) const { return *lancamentos_.at(indice); }
  // Appends the share and makes this list its owner.
  TLancamentoCentroCusto& Adicionar(std::unique_ptr<TLancamentoCentroCusto> lancamento);
  void Limpar() { lancamentos_.clear(); }

  // Empties the list, then reads the session company's "R" shares of this kind of the origin.
  void Carregar(const TOrigemRateio& origem);
  // The header from the current row, then one share per row from there on; a row whose centre (or asset)
  // no longer exists is left out.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Each share in order gets the list's date, Tipo "R" and the list's kind, and is inserted.
  bool Save() override;
  std::string TableName() const override { return "TCCUMovimento"; }
  // The header and a copy of every share.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::vector<std::unique_ptr<TLancamentoCentroCusto>> lancamentos_;
};

}  // namespace vexa
