#pragma once

// The fiscal configuration of a company and model: certificate, security code (CSC), environment and
// layout from the system parameters, the issuer from the company row, print settings, and the fixed
// communication settings, applied to the fiscal component each time it is handed out, so that a
// parameter changed between two uses takes effect. The certificate password and the CSC never reach
// a log, an exception text or ToString.

#include "foundation/data/Parametros.h"
#include "platform/nfe/ComponenteNFCom.h"
#include "platform/nfe/ComponenteNFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// Print settings of the auxiliary document (DANFE / DANFCE).
struct TConfigImpressaoDANFe {
  int32_t TipoImpressao = 1;  // 1 portrait DANFE; 4 NFC-e
  int32_t Configuracao2 = 1;
  bool ImprimirTributosItem = false;  // parameter 426
  std::string TextoProcon;            // parameter 313
  int32_t CasasDecimaisQuantidade = 2;
};

class TDFeEmitente;

class TDFeConfiguracoes {
public:
  // Loads the company (TGerEmpresa joined with TGerCidade) and the parameters; EErroNotaFiscal when the
  // model's layout parameter asks for 3.10, which is no longer written.
  TDFeConfiguracoes(int32_t empresa, int32_t modelo);
  ~TDFeConfiguracoes();
  TDFeConfiguracoes(const TDFeConfiguracoes&) = delete;
  TDFeConfiguracoes& operator=(const TDFeConfiguracoes&) = delete;

  int32_t Empresa = 0;
  int32_t Modelo = 55;
  std::string VersaoLayout = "4.00";
  int32_t FormaEmissao = 0;
  bool Salvar = true;
  std::string NomeEmpresa;
  std::string PastaSalvar;
  std::string CertificadoSerie;       // 379
  std::string ArquivoPFX;             // 380
  std::string VencimentoCertificado;  // 382
  std::string IdCSC;                  // 403
  int32_t Ambiente = 2;               // 411: 1 production, 2 homologation
  bool MostrarJanela = false;
  std::string ProxyHost, ProxyPorta, ProxyUsuario;
  TConfigImpressaoDANFe Impressao;

  // Model-specific settings: layout of 412 (55) or 413 (65), the component's model, the NFC-e print type;
  // the NFCom layout for 62.
  void SetModelo(int32_t modelo);
  // Applies the settings to the NF-e/NFC-e component and returns it; EErroNotaFiscal for model 62.
  nfe::TComponenteNFe& ComponenteNFe();
  // Applies the settings to the NFCom component and returns it; EErroNotaFiscal for another model.
  nfe::TComponenteNFCom& ComponenteNFCom();
  // The issuer as the company row gives it.
  TDFeEmitente& Emitente() const { return *emitente_; }
  // The parameter set in use (the session's, or one of this company owned here).
  zyl::TParametros& Parametros();

  // The settings without the secrets.
  std::string ToString() const;

private:
  std::string LerTexto(zyl::TParametroEnum numero);
  void CarregarEmpresa();
  // The settings both components take: digest check, certificate, emission form, saving, web services,
  // and the events, documents and working folders (created when saving).
  void AplicarComum(nfe::TConfiguracaoDFe& c);

  std::shared_ptr<zyl::TParametros> parametros_;
  std::unique_ptr<TDFeEmitente> emitente_;
  std::string senhaPFX_;  // 381
  std::string csc_;       // 404
  std::string proxySenha_;
  std::unique_ptr<nfe::TComponenteNFe> componenteNFe_;
  std::unique_ptr<nfe::TComponenteNFCom> componenteNFCom_;
};

// The program's schema folder: "<program folder>/../Schemas" when it exists; else the setting
// [Fiscal] PastaSchemas (default: the build's Schemas folder) when that exists; else the first path.
std::string PastaSchemas();
std::string PastaSchemas(const std::string& pastaPrograma);

}  // namespace vexa
