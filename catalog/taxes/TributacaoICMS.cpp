/*
 * Implements the ICMS and IPI situations: copying between them, looking up a situation code in
 * TGerCST, and deriving the sender's own ICMS from the parts of its base. The own-ICMS getters
 * chain: BaseProprio feeds ReducaoProprio, both feed BaseProprioReduzida, and that feeds
 * ValorICMSProprio. None of them stores a result, so each call recomputes from the current fields.
 */
#include "catalog/taxes/TributacaoICMS.h"

#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// Looks the situation up by its numeric id; both the registered code and its description come from
// the returned row.
constexpr char kSelectCST[] = "SELECT Descricao, CST_CSOSN FROM TGerCST WHERE IdCST = :id";

}  // namespace

void TTributacaoICMS::Assign(const TTributacao& outra) {
  TTributacao::Assign(outra);
  const auto* icms = dynamic_cast<const TTributacaoICMS*>(&outra);
  // Copying from a plain TTributacao, or from itself, stops after the base fields.
  if (!icms || icms == this) return;
  pCredSN = icms->pCredSN;
  vCredICMSSN = icms->vCredICMSSN;
  CSTCSOSN = icms->CSTCSOSN;
  DescricaoCST = icms->DescricaoCST;
  ModBCST = icms->ModBCST;
  Margem = icms->Margem;
  SubBaseCalculo = icms->SubBaseCalculo;
  SubAliquota = icms->SubAliquota;
  SubValor = icms->SubValor;
  SubRecolhido = icms->SubRecolhido;
  Reducao = icms->Reducao;
  PropriopRedBC = icms->PropriopRedBC;
  PropriopICMS = icms->PropriopICMS;
  PropriovProd = icms->PropriovProd;
  PropriovFrete = icms->PropriovFrete;
  PropriovSeg = icms->PropriovSeg;
  PropriovOutro = icms->PropriovOutro;
  BaseDoRemetente = icms->BaseDoRemetente;
  SubExtraManual = icms->SubExtraManual;
  SubExtraBCBruta = icms->SubExtraBCBruta;
  SubExtrapMVA = icms->SubExtrapMVA;
  SubExtrapRedBC = icms->SubExtrapRedBC;
  SubExtraBase = icms->SubExtraBase;
  SubExtraAliq = icms->SubExtraAliq;
  SubExtraValor = icms->SubExtraValor;
  SubExtraDevido = icms->SubExtraDevido;
}

void TTributacaoICMS::SetCST(const std::string& codigo) {
  // The early return keeps the description already held; any other code, the empty one included,
  // first clears both.
  if (codigo == CSTCSOSN) return;
  CSTCSOSN.clear();
  DescricaoCST.clear();
  if (codigo.empty()) return;
  const std::string digitos = zyl::OnlyDigits(codigo);
  // A code without digits names no situation (padding it would make it "00").
  if (!digitos.empty()) {
    // Examples: "060" and "60" both give "60", id 60; "6" pads to "006" and gives "06", id 6.
    const std::string numero = zyl::PadLeft(digitos, 3, '0').substr(1, 2);
    zyl::IQueryPtr query = zyl::NewQuery();
    query->SetSQL(kSelectCST);
    query->ParamByName("id").SetAsInteger(zyl::StrToIntDef(numero, 0));
    query->Open();
    if (!query->Eof()) {
      CSTCSOSN = query->FieldByName("CST_CSOSN").AsString();
      DescricaoCST = query->FieldByName("Descricao").AsString();
      return;
    }
  }
  // Reached for a code with no digits and for an id with no row; the registered code and
  // description stay empty.
  throw zyl::ZylException(zyl::Format("CST %s não cadastrada !!!", codigo));
}

// Example: product 1000, freight 50, the rest 0, pRedBC 10, pICMS 12 gives base 1050, reduction
// 105, reduced 945, ICMS 113.4; under BaseDoRemetente the base is 1000, the reduction 0, the ICMS
// 120.
double TTributacaoICMS::BaseProprio() const {
  if (BaseDoRemetente) return PropriovProd;
  return PropriovProd + PropriovFrete + PropriovSeg + PropriovOutro;
}

double TTributacaoICMS::ReducaoProprio() const {
  if (BaseDoRemetente) return 0;
  return BaseProprio() * PropriopRedBC / 100;
}

double TTributacaoICMS::BaseProprioReduzida() const {
  return BaseProprio() - ReducaoProprio();
}

double TTributacaoICMS::ValorICMSProprio() const {
  return BaseProprioReduzida() * PropriopICMS / 100;
}

double TTributacaoICMS::ValorSubExtraRecolher() const {
  // Rounding comes before the sign test, so a tiny negative difference such as −0.004 is not
  // treated as negative.
  const double valor = zyl::RoundToDecimals(2, SubExtraDevido - SubRecolhido);
  if (valor < 0 && zyl::Parametro(zyl::TParametroEnum::ICMSST_IgnoraNEGATIVO)->AsBoolean()) return 0;
  return valor;
}

void TTributacaoIPI::Assign(const TTributacao& outra) {
  TTributacao::Assign(outra);
  // IPIPorValor is copied only from another IPI situation.
  if (const auto* ipi = dynamic_cast<const TTributacaoIPI*>(&outra)) IPIPorValor = ipi->IPIPorValor;
}

}  // namespace vexa
