#pragma once

// The tax tables every item lookup needs, kept in memory by the one module of the process: the CFOPs, the
// CESTs with their MVA rates, the ICMS rates of every group by state and the interstate ICMS matrix.
//
// The lookups are class operations that any thread may call. Each table is an immutable snapshot: a refresh
// builds a new one and swaps it in whole, so lookups never wait for each other nor see a table half built.
// Until a module is initialised, and after it is finalised, every lookup answers "not found" (false, 0 or
// an empty result) and callers fall back on their own defaults. The API server never initialises one.

#include "catalog/taxes/CEST.h"
#include "foundation/data/ModuloSistema.h"
#include "foundation/util/EventBus.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

class TCFOP;

// The ICMS rates of a group for an origin and a destination state.
struct TIcmsInterestadual {
  std::string UFOrigem;
  std::string UFDestino;
  double AliqInternaOrigem = 0;
  double AliqInternaDestino = 0;
  double AliqCompra = 0;     // purchase (interstate) rate
  double AliqCompraRed = 0;  // reduction of the purchase base
  double AliqVenda = 0;
  double AliqReducao = 0;     // reduction of the sale base
  double AliqFCPDestino = 0;  // not filled by the lookup
  double AliqICMSST = 0;
  double AliqMVAST = 0;  // not filled by the lookup: the order item takes it from elsewhere
  double ReducaoICMSST = 0;
  std::string CBenef;  // the group's tax-benefit code in the destination state
};

class TModuloTributario : public zyl::TModuloSistema, public zyl::IEventHandler {
public:
  explicit TModuloTributario(zyl::TModuloKey key) : TModuloSistema(key) {}
  // Finalizar, when the module was not finalised.
  ~TModuloTributario() override;

  // Reads the four tables (CFOP, CEST, ICMS by group and state, interstate matrix) on the calling thread's
  // connection, becomes the process's module and subscribes to the events of their sources.
  void Inicializar() override;
  // Unsubscribes and, when it is the process's module, leaves the process without one.
  void Finalizar() override;
  // A saved ICMS group reloads the ICMS table, a CEST change the CEST table, a saved CFOP the CFOP table;
  // on the publishing thread's connection, so inside its transaction. The event is not handled.
  void Handle(zyl::TEvent& event) override;

  // Fills the record's code, description, stock flag and related code from the CFOP of that code; false
  // (the record's code cleared when a module exists) when there is none.
  static bool CarregarCFOP(TCFOP& cfop, std::string codigo);
  // The MVA of the CEST for the NCM, trying the NCM and then ever shorter prefixes down to two characters;
  // the first MVA when the flag is set, else the second. CEST "0199900" is found by its code alone. 0 when
  // not found.
  static double AliquotaMVAPorCEST(const std::string& cest, const std::string& ncm, bool primeiraMVA);
  // The CEST's first MVA when the flag is set, else its second; the larger of the two for goods of an
  // annex (kind 1 or 2) with the benefit when parameter NaoAproveitaReducaoMVA is on. Needs no module.
  static double AliquotaMVA(bool primeiraMVA, bool beneficio, uint8_t tipoAnexo, const TCEST& cest);
  // The same for an entry item: the NCM's benefit is its annex kind, and a group of the Convênio 52 takes
  // the second MVA, with the benefit.
  static double AliquotaMVA(const TCEST& cest, uint8_t beneficioNCM, bool grupoConv52);
  // The group's rates for the two states (see TIcmsInterestadual); a state without a group row falls back
  // on the interstate matrix. Every rate 0 (CBenef kept) when the module or a state is missing.
  static void BuscarAliquotasICMS(int32_t idTributacao, const std::string& ufOrigem, const std::string& ufDestino,
                                  TIcmsInterestadual& resultado);
  // The most specific CEST row for the NCM (and the CEST, when given) within the allowed segments (none:
  // every segment but 28), with the number of rows that matched; queries the register, not the tables.
  // Empty without a module or an NCM.
  static void PesquisarCEST(const std::string& ncm, const std::string& cest, const std::vector<std::string>& segmentos,
                            TPesquisaCEST& resultado);

private:
  // The tables an event refreshes (the interstate matrix is read once).
  enum TTabela : uint8_t { tbCFOP, tbCEST, tbICMS };
  static constexpr size_t kQtdeTabelas = 3;

  // Reads the table on the calling thread's connection and swaps it in, unless a refresh that began later
  // already did or the module is no longer the process's.
  void Atualizar(TTabela tabela);

  bool inscrito_ = false;
  // Refreshes in the order they began; a table is replaced only by a later one.
  std::array<std::atomic<uint64_t>, kQtdeTabelas> iniciadas_{};
  std::array<uint64_t, kQtdeTabelas> publicadas_{};
};

}  // namespace vexa
