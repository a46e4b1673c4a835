#pragma once

// The time zone of a document's issuer: its date-times carry the offset of the issuer's state and must
// say the current instant in it, whatever the machine's zone.

namespace vexa {

class TDFeConfiguracoes;

// Minutes from UTC of the issuer's state.
int FusoHorario(const TDFeConfiguracoes& configuracoes);
// The current instant as the wall clock of the issuer's state (a day count).
double AgoraNoFuso(const TDFeConfiguracoes& configuracoes);

}  // namespace vexa
