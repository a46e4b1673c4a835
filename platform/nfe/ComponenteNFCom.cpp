#include "platform/nfe/ComponenteNFCom.h"

namespace nfe {

std::string TConfiguracaoNFCom::ToString() const {
  return "versao=" + Versao + " modelo=62 " + Descricao();
}

}  // namespace nfe
