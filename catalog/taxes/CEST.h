#pragma once

// The CEST register (TEstCEST): a code of goods under ICMS tax substitution paired with the NCM, or NCM
// prefix, it applies to (empty: any NCM), with the MVA rates the substitution uses. One CEST may have a row
// per NCM.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <string>

namespace vexa {

// Tells the tax tables that the CEST register changed: they reload their CESTs.
class TEventoCESTsAtualizados : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoCESTsAtualizados, zyl::TEvent)
};

// The result of a CEST search by NCM: the most specific row and how many rows matched.
struct TPesquisaCEST {
  std::string CEST;
  std::string NCM;
  std::string Descricao;
  std::string Segmento;  // the first two characters of the CEST
  double AliqMVA = 0;
  double AliqMVA1 = 0;
  int32_t Quantidade = 0;
};

class TCEST : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string CEST;  // 7 digits
  std::string NCM;
  std::string Descricao;
  std::string Tabela;
  double AliqMVA = 0;
  double AliqMVA1 = 0;
  // Filled and read by fiscal-document items.
  uint8_t Status = 0;
  uint8_t Origem = 0;
  std::string Mensagem;

  // Nothing for an empty code, or for the code held once its description is loaded; otherwise the first
  // row of that code. No row leaves the record as it was.
  void CarregarPorCEST(const std::string& codigo);
  // A new record after CarregarPorCEST.
  static std::unique_ptr<TCEST> CriarPorCEST(const std::string& codigo);
  // Update-or-insert of the row of its CEST and NCM.
  bool Save() override;
  // Reloads its own code (CarregarPorCEST), then clears Modified.
  TActiveRecord& Refresh() override;
  // Clears the code, NCM, description and first MVA (the second stays), sets the code, marks it modified.
  void SetCEST(const std::string& codigo);
  void AtribuirPesquisa(const TPesquisaCEST& pesquisa);
  // Code, description, NCM, both MVA rates and the three item fields.
  void Copiar(const TCEST& outro);
  std::string GetSegmento() const;
  std::string ToString() const override;
  std::string TableName() const override { return "TEstCEST"; }
  zyl::TPrimaryKey GetPrimaryKey() const override;
  const zyl::TRecordFields& FieldTable() const override;

  // True when either is empty, or a row of the CEST has an empty NCM or the NCM's first 2, 4, 5, 6, 7 or 8
  // characters.
  static bool CompativelComNCM(const std::string& cest, const std::string& ncm);
};

// "0100100" -> "01.001.00", after trimming; empty stays empty.
std::string FormatarCEST(const std::string& codigo);

}  // namespace vexa
