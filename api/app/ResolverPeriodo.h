#pragma once

// The cash register and open period that a payment of the API is recorded in. The app may name a period,
// a register or neither, and the configured register (parameter 330) may be missing or inactive: the
// resolver picks by fixed rules, opens a period when needed and makes that register, with that period,
// the process-wide active register.
//
// The active register and its period change only under the payment lock, which these operations take
// again (it is re-entrant); a payment holds it around the resolution and what follows. A period opened
// here is committed at once, outside any transaction of the caller, so a payment that fails later never
// leaves the active register on a period that was rolled back. Every statement runs for the configured
// company, with its values bound.

#include <cstdint>

namespace vexa {
class TPeriodoFinanceiro;
class TRegistradoraAtiva;
}  // namespace vexa

namespace mardo {

// The period of the payment: the named one (idPeriodo > 0), else an open period of the named register,
// of the configured one or of the active register that replaces it. The active register then holds that
// register and period; the period's id is returned. Failures raise ZylException with the reason.
int32_t ResolverPeriodo(int32_t idPeriodo, int32_t idRegistradora);

// System parameter 330, the system's default register.
int32_t RegistradoraConfigurada();

// Whether the company's register exists with Situacao 1; false for an id <= 0.
bool RegistradoraAtiva(int32_t idRegistradora);

struct TRegistradorasAtivas {
  int32_t Quantidade = 0;
  int32_t MenorId = 0;  // 0 when there is none
};
// The company's active registers: how many, and the smallest id.
TRegistradorasAtivas RegistradorasAtivas();

// The wanted register when it is active; else the smallest active one, when there is one; else 0.
int32_t EscolherRegistradora(int32_t desejada, bool desejadaAtiva, int32_t quantidadeAtivas, int32_t menorAtiva);

// Makes that register the process-wide active register: created when missing, loaded when its id differs
// (the period it held goes with the register it leaves). An id <= 0 raises "Nenhuma registradora ativa
// localizada para registrar o pagamento Mardo.".
vexa::TRegistradoraAtiva& AtivarRegistradora(int32_t idRegistradora);

// The register's latest period with status 1 or 4, loaded into `periodo`; false when there is none or
// it is no longer open once loaded.
bool PeriodoAberto(vexa::TPeriodoFinanceiro& periodo, int32_t idRegistradora);

struct TPeriodoDeHoje {
  bool Aberto = false;
  int32_t IdRegistradora = 0;  // 0 unless exactly one was found
};
// When the active registers hold exactly one open period opened today: that period loaded into `periodo`,
// its register, and whether it is still open.
TPeriodoDeHoje PeriodoUnicoDeHoje(vexa::TPeriodoFinanceiro& periodo);

// Opens a period now on the register, for the active register's operator (the session user when it has
// none), committed at once; `periodo` becomes that period. A refusal raises "Nao foi possivel abrir
// periodo na registradora <id> para registrar pagamento Mardo. " with the period's reasons, which also
// stay in `periodo`'s error list.
void AbrirPeriodo(vexa::TPeriodoFinanceiro& periodo, int32_t idRegistradora);

}  // namespace mardo
