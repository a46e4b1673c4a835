#include "platform/nfe/ComponenteNFCom.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/XmlSignature.h"

#include <filesystem>
#include <fstream>

namespace nfe {

namespace {

std::string Assinado(const TConfiguracaoDFe& configuracao, const std::string& xml, const char* elemento) {
  TCertificadoNFe certificado = AbrirCertificado(configuracao);
  try {
    return SignXmlElement(xml, elemento, certificado.CertificadoPem, certificado.ChavePem);
  } catch (const SignatureError& e) {
    throw ENFeException(e.what());
  }
}

void Guardar(const TConfiguracaoDFe& configuracao, const std::string& cnpj, const std::string& nome,
             const std::string& xml) {
  if (!configuracao.Salvar || configuracao.PastaEventos.empty()) return;
  const std::string pasta = PastaEventoCNPJ(configuracao, cnpj);
  std::filesystem::create_directories(pasta);
  std::ofstream(pasta + nome, std::ios::binary) << xml;
}

// The request is kept before it is sent, the answer once it came.
template <class Enviar>
std::string TrocarGuardando(const TConfiguracaoDFe& configuracao, const std::string& cnpj, const std::string& lote,
                   const std::string& assinado, Enviar enviar) {
  Guardar(configuracao, cnpj, lote + "-ped-eve.xml", assinado);
  std::string resposta = enviar();
  Guardar(configuracao, cnpj, lote + "-eve.xml", resposta);
  return resposta;
}

}  // namespace

std::string PastaEventoCNPJ(const TConfiguracaoDFe& configuracao, const std::string& cnpj) {
  std::string pasta = configuracao.PastaEventos;
  if (!pasta.empty() && pasta.back() != '/') pasta += '/';
  if (configuracao.SepararPorCNPJ && !cnpj.empty()) pasta += cnpj + "/";
  return pasta;
}

TRetornoEvento TComponenteNFe::EnviarEvento(const std::vector<TEventoDFe>& eventos, const std::string& lote) {
  const std::string cnpj = eventos.empty() ? std::string() : eventos.front().CNPJ;
  const std::string assinado = Assinado(Configuracao, XmlEnvEvento(eventos, lote), "infEvento");
  const std::string resposta = TrocarGuardando(Configuracao, cnpj, lote, assinado, [&] {
    return TWebServicesNFe(Configuracao, Espera).EnviarEvento(assinado, Configuracao.Modelo,
                                                              TServicoNFe::NFeRecepcaoEvento4);
  });
  return LerRetornoEvento(resposta, assinado);
}

TRetornoInutilizacao TComponenteNFe::Inutilizar(const TInutilizacaoDFe& inutilizacao) {
  const std::string assinado = Assinado(Configuracao, XmlInutilizacao(inutilizacao), "infInut");
  const TModeloDF modelo = inutilizacao.Modelo == 65 ? TModeloDF::moNFCe : TModeloDF::moNFe;
  const std::string resposta = TWebServicesNFe(Configuracao, Espera).Inutilizar(assinado, modelo);
  return LerRetornoInutilizacao(resposta, assinado);
}

TRetornoEvento TComponenteNFCom::EnviarEvento(const TEventoDFe& evento, const std::string& lote) {
  const std::string assinado = Assinado(Configuracao, XmlEventoNFCom(evento), "infEvento");
  const std::string resposta = TrocarGuardando(Configuracao, evento.CNPJ, lote, assinado, [&] {
    return TWebServicesNFe(Configuracao).EnviarEvento(assinado, TModeloDF::moNFe, TServicoNFe::NFComRecepcaoEvento);
  });
  return LerRetornoEventoNFCom(resposta, assinado);
}

}  // namespace nfe
