/*
 * Looks up the issuer's state in the document configuration, turns it into a UTC offset in
 * minutes, and reads the clock at that offset.
 */
#include "fiscal/participants/FusoDoEmitente.h"

#include "fiscal/participants/DFeConfiguracoes.h"
#include "fiscal/participants/DFeParticipante.h"
#include "foundation/util/OffsetTime.h"
#include "platform/nfe/FusoHorario.h"

namespace vexa {

int FusoHorario(const TDFeConfiguracoes& configuracoes) {
  return nfe::FusoHorarioUF(configuracoes.Emitente().GetEndereco().GetUF());
}

double AgoraNoFuso(const TDFeConfiguracoes& configuracoes) {
  return zyl::NowAtOffset(FusoHorario(configuracoes)).Value();
}

}  // namespace vexa
