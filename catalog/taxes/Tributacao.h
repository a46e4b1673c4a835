#pragma once

// Small tax values shared by the tax rules: a situation with its rate (TTributo), an item's tax
// situation with base and value (TTributacao), the poverty fund of an item and of its substitution
// (TFCP, TFCPST), and the display names of the regime codes.

#include "foundation/util/Currency.h"
#include "platform/nfe/Codes.h"

#include <string>
#include <utility>

namespace vexa {

// A situation code and its rate.
struct TTributo {
  std::string CST;
  zyl::Currency Aliquota;
};

TTributo CriarTributo(const std::string& cst, zyl::Currency aliquota);

// A tax of an item: situation code, rate, base and value. Base of the ICMS and IPI situations.
class TTributacao {
public:
  // Starts with the caller's default situation ("90", "99", "49"...).
  explicit TTributacao(std::string cstPadrao = "") : CST(std::move(cstPadrao)) {}
  virtual ~TTributacao() = default;

  std::string CST;
  double Aliquota = 0;
  double BaseCalculo = 0;
  double Valor = 0;

  // Copies the code and the three amounts.
  virtual void Assign(const TTributacao& outra);
};

// The poverty fund (FCP) of an item.
struct TFCP {
  double Aliquota = 0;
  double BaseCalculo = 0;
  double Valor = 0;

  void Assign(const TFCP& outro) { *this = outro; }
};

// The poverty fund on substitution: the part already collected and the part due.
struct TFCPST {
  TFCP Recolhido;
  TFCP Devido;

  void Assign(const TFCPST& outro) { *this = outro; }
};

// "Regime Normal", "Simples Nacional".
std::string NomeRegTrib(nfe::TRegTrib regime);
// "Simples Nacional", "Excesso de Receita", "Regime Normal", "MEI".
std::string NomeCRT(nfe::TRegimeTributario crt);

}  // namespace vexa
