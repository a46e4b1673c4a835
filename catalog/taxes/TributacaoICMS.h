#pragma once

// The ICMS and IPI situations of an incoming-invoice item: besides the code, rate, base and value, the
// ICMS keeps the simplified-regime credit, the substitution, the sender's own ICMS that the substitution
// deducts, and the extra substitution still to collect.

#include "catalog/taxes/Tributacao.h"
#include "platform/nfe/Codes.h"

#include <string>

namespace vexa {

class TTributacaoICMS : public TTributacao {
public:
  using TTributacao::TTributacao;

  // simplified-regime credit
  double pCredSN = 0;
  double vCredICMSSN = 0;
  // the situation as registered in TGerCST (see SetCST)
  std::string CSTCSOSN;
  std::string DescricaoCST;
  // substitution
  nfe::TModBCST ModBCST = nfe::TModBCST::dbisPrecoTabelado;
  double Margem = 0;
  double SubBaseCalculo = 0;
  double SubAliquota = 0;
  double SubValor = 0;
  double SubRecolhido = 0;
  double Reducao = 0;  // base reduction
  // the own ICMS that the substitution deducts: its reduction and rate, and the four parts of its base
  double PropriopRedBC = 0;
  double PropriopICMS = 0;
  double PropriovProd = 0;
  double PropriovFrete = 0;
  double PropriovSeg = 0;
  double PropriovOutro = 0;
  bool BaseDoRemetente = false;  // the own base is the item value alone, as the sender had it
  // extra substitution to collect
  bool SubExtraManual = false;
  double SubExtraBCBruta = 0;
  double SubExtrapMVA = 0;
  double SubExtrapRedBC = 0;
  double SubExtraBase = 0;
  double SubExtraAliq = 0;
  double SubExtraValor = 0;
  double SubExtraDevido = 0;

  // The base's fields and, from another ICMS situation, every field above.
  void Assign(const TTributacao& outra) override;
  // Nothing for the code registered already. Otherwise clears the registered code and description and, for
  // a non-empty code, looks up the number of its last two digits (of the code's digits padded to three:
  // "060" and "60" are CST 60) in TGerCST; none raises ZylException "CST <code> não cadastrada !!!".
  void SetCST(const std::string& codigo);

  // The item value alone under BaseDoRemetente, else the item value plus the three charges.
  double BaseProprio() const;
  // 0 under BaseDoRemetente, else BaseProprio × PropriopRedBC / 100.
  double ReducaoProprio() const;
  double BaseProprioReduzida() const;
  // BaseProprioReduzida × PropriopICMS / 100, not rounded.
  double ValorICMSProprio() const;
  // SubExtraDevido − SubRecolhido to two decimals; a negative result is 0 when parameter 147
  // (ICMSST_IgnoraNEGATIVO) is on.
  double ValorSubExtraRecolher() const;
};

class TTributacaoIPI : public TTributacao {
public:
  using TTributacao::TTributacao;

  bool IPIPorValor = false;  // the IPI came as an amount rather than a rate

  void Assign(const TTributacao& outra) override;
};

}  // namespace vexa
