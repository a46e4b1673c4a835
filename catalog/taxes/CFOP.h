#pragma once

// A CFOP of the register (TGerCFOP) and the rules that turn a supplier's exit code into the company's
// entry code. Every save tells the tax tables to reload their CFOPs, whatever the record's state.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/EventBus.h"

#include <memory>
#include <string>

namespace vexa {

// Published after every save of a CFOP.
class TEventoCFOPAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoCFOPAtualizado, zyl::TEvent)
};

class TCFOP : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Codigo;
  std::string Descricao;
  std::string IdRelacionada;  // the counterpart code (entry for an exit, exit for an entry)
  bool MovimentaEstoque = false;
  bool ImpostoSuspenso = false;
  std::string NatBaseCredito;
  std::string DescricaoNatBaseCredito;

  // Nothing when the code is the one held; otherwise the row of that code (bound as text, so any text is
  // only "not found"), marked loaded. No row raises ERecordNotFound "CFOP \"<code>\" não encontrado !!!".
  void CarregarPorCodigo(const std::string& codigo);
  // New: insert; loaded: update by code; marked for deletion: delete by code; any other state writes
  // nothing. TEventoCFOPAtualizado is published in every case.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TGerCFOP"; }
  const zyl::TRecordFields& FieldTable() const override;
  std::string ToString() const override { return Codigo; }

  // The code begins with 5, 6 or 7.
  bool EhSaida() const;
};

// The code does not begin with 1, 2 or 3.
bool CFOPNaoEhDeEntrada(const std::string& codigo);
// Entry codes (1, 2, 3...) plus 4000 to exit, exit codes (5, 6, 7...) minus 4000 to entry; any other code
// as its number; a text that is not a number counts as 0; the empty code stays empty.
std::string InverterCFOP(const std::string& codigo, bool paraSaida);
// The entry CFOP for a supplier's code, through the tax tables: the code's related CFOP, else the
// inverted code, else a record holding just the code.
std::unique_ptr<TCFOP> CFOPEntradaCorrespondente(const std::string& codigo);

}  // namespace vexa
