#pragma once

// The company's settings for the digital tax bookkeeping file (SPED EFD): one TSpdParametros row per
// company plus a few system parameters. The export itself belongs to the desktop programs; here the
// settings are only kept, and the accountant is read for the XML download authorisations.

#include "fiscal/participants/Contador.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/DateTime.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

struct TCodigosTrib {
  std::string CFOP;
  std::string CST;
};

// An operation's codes. Outgoing: the first four are the coupon totalisers TT, FF, II and NN. Incoming:
// the first holds the normal ICMS CST, the second the substitution ICMS CST, the fifth the IPI CST.
struct TOperacao {
  std::array<TCodigosTrib, 5> Codigos;
  bool GerarBaseIcmsNormal = false;
  bool GerarBaseIcmsSubst = false;
  bool ReprocessarPisCofins = false;
  int16_t CSTUtilizar = 0;
  int16_t CFOPUtilizar = 0;
};

class TParametrosSPED : public zyl::TActiveRecord {
public:
  // The settings of that company, read at once (Carregar); the parameter set holds 463..471, 475, 476.
  TParametrosSPED(zyl::TCreateKey key, int32_t empresa, std::shared_ptr<zyl::TParametros> parametros);
  ~TParametrosSPED() override;

  std::string Perfil;
  zyl::TDateTime Inicio;
  std::string SistemaContabil;
  std::string TipoArquivo;
  std::string ContaInventario;
  bool MovimentoCartaoAuto = false;
  int32_t IdContador = 0;
  TOperacao Entrada;
  TOperacao Saida;
  // Kept in the parameters, not in the row.
  bool GeraEntradas = false;     // 463
  bool GeraFaturaNotas = false;  // 464
  bool GeraSaidas = false;       // 465
  bool GeraItensMod55 = false;   // 466
  bool GeraItensMod65 = false;   // 467
  bool GeraInventario = false;   // 468
  bool GeraProdutos = false;     // 469
  bool GeraCartoes = false;      // 470
  bool GeraCopiaXML = false;     // 471
  std::string CaminhoDoArquivo;  // 475
  int32_t FormaDeGeracao = 0;    // 476: detailed or simplified

  int32_t Empresa() const { return empresa_; }

  // The company's row (codes trimmed, 'S' true); with one the record exists, else it stays new. The
  // parameter-backed values are read in both cases.
  void Carregar();
  // Inserts (new) or updates the row, then writes parameters 463..471, 475 and 476 one by one: the other
  // parameters of the set are left as the desktop programs keep them.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TSpdParametros"; }

  // The accountant of IdContador, loaded first (nothing is read for 0).
  TContador& Contador();

private:
  int32_t empresa_;
  std::shared_ptr<zyl::TParametros> parametros_;
  std::unique_ptr<TContador> contador_;
};

}  // namespace vexa
