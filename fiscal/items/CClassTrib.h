#pragma once

// The tax-reform classification of IBS/CBS (cClassTrib): a row of Tibs_cbs_cClasstrib, the vocabulary of
// its CSTs and presumed credits, and the choice of the item's IBS/CBS group by CST and model.

#include "foundation/util/Currency.h"
#include "platform/nfe/Imposto.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// IBS/CBS CST descriptions, index 0 ("Nenhum") .. 18.
extern const std::array<std::string_view, 19> DescricoesCSTIBSCBS;
// Presumed-credit descriptions, index 0 ("Nenhum") .. 13; each text opens with its code and " - ".
extern const std::array<std::string_view, 14> DescricoesCreditoPresumido;

struct TCClassTrib {
  std::string CCLASSTRIB;
  std::string CCLASSTRIB_DESCRICAO;
  std::string CST;
  std::string CST_DESCRICAO;
  std::string NUMERO_ANEXO;
  std::string URL_LEGISLACAO;
  std::string TIPO_ALIQUOTA;
  bool TRIBUTACAO_REGULAR = false;
  bool REDUCAO_BC_CST = false;
  bool MONOFASICA = false;
  bool CREDITO_PRESUMIDO_IBS_ZFM = false;
  bool REDUCAO_ALIQUOTA = false;
  bool DIFERIMENTO = false;
  bool REDUCAO_BC = false;
  bool CREDITO_PRESUMIDO = false;
  bool AJUSTE_COMPETENCIA = false;
  bool ESTORNO_CREDITO = false;
  bool TRANSFERENCIA_CREDITO = false;
  zyl::Currency PERCENTUAL_REDUCAO_IBS;
  zyl::Currency PERCENTUAL_REDUCAO_CBS;
  bool NFE = false, NFCE = false, CTE = false, CTE_OS = false, BPE = false, NF3E = false, NFCOM = false, NFSE = false,
       BPE_TM = false, BPE_TA = false, NFAG = false, NFSVIA = false, NFABI = false, NFGAS = false, DERE = false;

  // The row of that code, or none.
  static std::optional<TCClassTrib> Localizar(const std::string& codigo);
};

// The IBS/CBS group of a CST on a document model: 0 none, 1 regular, 2 monophasic, 3 credit transfer,
// 4 adjustments.
int32_t GrupoIBSCBSDoCST(std::string_view cst, int32_t modelo);
// Every field of the item's IBS/CBS group back to 0 or empty.
void LimparIBSCBS(nfe::TIBSCBS& ibscbs);

}  // namespace vexa
