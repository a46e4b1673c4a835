/*
 * Gathers the fiscal settings of one company and model from the parameter set, the TGerEmpresa row
 * and workstation settings, and pushes them into the NF-e/NFC-e or NFCom component each time one
 * is requested. The constructor picks the parameter set, loads the issuer and reads the parameters
 * once. SetModelo then fixes the layout version and print type for the model. ComponenteNFe and
 * ComponenteNFCom create their component on first use, rewrite its configuration through
 * AplicarComum and add the model's own parts, creating the save folders on disk. The free
 * PastaSchemas functions find the schema folder both components point to.
 */
#include "fiscal/participants/DFeConfiguracoes.h"

#include "fiscal/documents/DocumentoFiscal.h"
#include "fiscal/participants/DFeParticipante.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Files.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"

#include <cmath>
#include <filesystem>

#ifndef MARDO_SCHEMAS_DIR
// Default for the configured schema folder. PastaSchemas uses it only when it exists as a
// directory.
#define MARDO_SCHEMAS_DIR "/usr/share/mardo/Schemas"
#endif

namespace vexa {

namespace {

// The LEFT JOIN keeps the company row when its city is missing, leaving UF, CodigoIBGE and IdPais
// null.
constexpr char kSelectEmpresa[] =
    "SELECT e.Pessoa, e.CRT, e.CNAE, e.RazaoSocial, e.NomeFantasia, e.CPFCNPJ, e.RGIE, e.IMunicipal, e.IdCidade, "
    "e.Endereco, e.Numero, e.CEP, e.Telefone, e.Bairro, c.UF, c.CodigoIBGE, c.IdPais "
    "FROM TGerEmpresa e LEFT JOIN TGerCidade c ON c.IdCidade = e.IdCidade WHERE e.Codigo = :codigo";

using zyl::TParametroEnum;

}  // namespace

TDFeConfiguracoes::TDFeConfiguracoes(int32_t empresa, int32_t modelo) : Empresa(empresa), Modelo(modelo) {
  zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
  std::shared_ptr<zyl::TParametros> doProcesso = zyl::ParametrosSessao();
  // The session's parameter set is reused only when the session belongs to this same company.
  // Otherwise a set is built for this company, with user 0 when there is no session.
  if (doProcesso && sessao && sessao->IdEmpresa() == empresa)
    parametros_ = doProcesso;
  else
    parametros_ = std::make_shared<zyl::TParametros>(empresa, sessao ? sessao->IdUsuario() : 0);

  // CarregarEmpresa has to run before NomeEmpresa and SetModelo, which read emitente_.
  CarregarEmpresa();
  NomeEmpresa = Emitente().RazaoSocial;
  Salvar = true;
  PastaSalvar = zyl::JoinPath(zyl::ProgramParentFolder(), "NFe");
  CertificadoSerie = zyl::Trim(LerTexto(TParametroEnum::DFeCertificadoSerie));
  ArquivoPFX = zyl::Trim(LerTexto(TParametroEnum::DFeArquivoPFX));
  senhaPFX_ = LerTexto(TParametroEnum::DFeCertificadoSenha);
  VencimentoCertificado = LerTexto(TParametroEnum::DFeCertificadoVcto);
  IdCSC = LerTexto(TParametroEnum::NfeIdToken);
  csc_ = LerTexto(TParametroEnum::NfeToken);
  // Only a parameter value of 1 selects production. Any other value, 0 included, gives 2.
  Ambiente = Parametros().GetParametro(TParametroEnum::NfeAmbiente)->AsInteger() == 1 ? 1 : 2;
  MostrarJanela = false;
  Impressao.TipoImpressao = 1;
  Impressao.Configuracao2 = 1;
  Impressao.TextoProcon = LerTexto(TParametroEnum::DFeMensagemProcon);
  Impressao.ImprimirTributosItem =
      Parametros().GetParametro(TParametroEnum::NFeImprimirVlrAproxDosTributos)->AsBoolean();
  // SetModelo runs last so that its NFC-e print type 4 overrides the 1 set above. It can throw for
  // layout 3.10, which aborts construction.
  SetModelo(modelo);
}

TDFeConfiguracoes::~TDFeConfiguracoes() = default;

zyl::TParametros& TDFeConfiguracoes::Parametros() {
  return *parametros_;
}

std::string TDFeConfiguracoes::LerTexto(TParametroEnum numero) {
  return Parametros().GetParametro(numero)->AsString();
}

void TDFeConfiguracoes::CarregarEmpresa() {
  // Each call replaces the issuer with a fresh record carrying the current Empresa and Modelo.
  emitente_ = zyl::NewRecord<TDFeEmitente>();
  emitente_->Empresa = Empresa;
  emitente_->Modelo = Modelo;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectEmpresa);
  query->ParamByName("codigo").SetAsInteger(Empresa);
  query->Open();
  // No company: an empty issuer, refused later by the document's validation.
  if (!query->Eof()) emitente_->LoadFromDataSet(*query);
}

void TDFeConfiguracoes::SetModelo(int32_t modelo) {
  Modelo = modelo;
  // The issuer's model follows the configuration whenever the model changes after construction.
  if (emitente_) emitente_->Modelo = modelo;
  if (modelo == 55 || modelo == 65) {
    TParametroEnum numero = modelo == 65 ? TParametroEnum::NfceVersao : TParametroEnum::NfeVersao;
    double versao = Parametros().GetParametro(numero)->AsFloat();
    // The version is a floating-point parameter, so it is compared with a tolerance. 3.10 is
    // refused, and any other value, 4.00 or 0 alike, sets "4.00".
    if (std::abs(versao - 3.1) < 1e-9)
      throw EErroNotaFiscal(std::string("O leiaute 3.10 da ") + (modelo == 65 ? "NFC-e" : "NF-e") +
                            " não é mais aceito pela SEFAZ. Configure a versão 4.00 (parâmetro " +
                            (modelo == 65 ? "413" : "412") + ").");
    VersaoLayout = "4.00";
  }
  // Model 62 gets layout 1.00. Any model other than 55, 65 or 62 keeps the VersaoLayout it already
  // had.
  if (modelo == 62) VersaoLayout = "1.00";
  if (modelo == 65) Impressao.TipoImpressao = 4;
}

void TDFeConfiguracoes::AplicarComum(nfe::TConfiguracaoDFe& c) {
  // Every answer's digest is checked, whoever the user: a mismatch means another XML's protocol.
  c.ValidarDigest = true;
  // The serial (a certificate of the configured folder) wins over a PFX file.
  c.CertificadoSerie = CertificadoSerie;
  c.PastaCertificados =
      zyl::ReadSettingText("Fiscal", "PastaCertificados", zyl::JoinPath(zyl::ProgramParentFolder(), "Certificados"));
  // With both a serial and a PFX file configured, the PFX path is blanked so the component loads
  // only the serial's certificate.
  c.ArquivoPFX = CertificadoSerie.empty() ? ArquivoPFX : std::string();
  c.SenhaPFX = senhaPFX_;
  // A FormaEmissao of 0 becomes 1, and any other value passes through unchanged.
  c.FormaEmissao = FormaEmissao == 0 ? 1 : FormaEmissao;
  c.Salvar = Salvar;
  c.PastaSalvar = PastaSalvar;
  c.UF = Emitente().Endereco().GetUF();
  c.tpAmb = Ambiente;
  c.TimeOutMs = 5000;
  c.AguardarConsultaMs = 5000;
  c.Tentativas = 5;
  c.IntervaloTentativasMs = 3000;
  c.AjustarAguardarConsulta = true;
  c.ProxyHost = ProxyHost;
  c.ProxyPorta = ProxyPorta;
  c.ProxyUsuario = ProxyUsuario;
  c.ProxySenha = proxySenha_;
  // The authority's addresses and the CAs its certificates chain to are workstation settings: the
  // section's keys read "<UF>_<tpAmb>_<model>_<service>" (SP_2_65_NFeAutorizacao4=https://...).
  c.ArquivoCA = zyl::ReadSettingText("NFeWebServices", "ArquivoCA", "");
  // The addresses are cleared on every call so that URLs set for a previous model or environment
  // do not linger. Only keys with a non-empty setting are defined.
  c.Enderecos = {};
  auto definir = [&](nfe::TModeloDF modelo, nfe::TServicoNFe servico) {
    // The key carries the numeric Modelo, while the component is given the TModeloDF that maps to
    // it.
    std::string chave =
        c.UF + "_" + std::to_string(Ambiente) + "_" + std::to_string(Modelo) + "_" + nfe::NomeServico(servico);
    std::string url = zyl::ReadSettingText("NFeWebServices", chave, "");
    if (!url.empty()) c.Enderecos.Definir(c.UF, Ambiente, modelo, servico, url);
  };
  if (Modelo == 55 || Modelo == 65) {
    const nfe::TModeloDF modelo = Modelo == 65 ? nfe::TModeloDF::moNFCe : nfe::TModeloDF::moNFe;
    for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeRetAutorizacao4,
                         nfe::TServicoNFe::NFeConsultaProtocolo4, nfe::TServicoNFe::NFeRecepcaoEvento4,
                         nfe::TServicoNFe::NFeInutilizacao4})
      definir(modelo, servico);
  }
  // For NFCom only event reception is set here. Its reception and query URLs are set in
  // ComponenteNFCom.
  if (Modelo == 62) definir(nfe::TModeloDF::moNFe, nfe::TServicoNFe::NFComRecepcaoEvento);
  // The folders are set and created only when saving is on and a save folder is named.
  if (Salvar && !PastaSalvar.empty()) {
    c.SepararPorModelo = Parametros().GetParametro(TParametroEnum::DFeSeparaXMlPorModelo)->AsBoolean();
    c.SepararPorMes = Parametros().GetParametro(TParametroEnum::DFeSeparaXMlPorAnoMes)->AsBoolean();
    c.SepararPorCNPJ = Parametros().GetParametro(TParametroEnum::DFeSeparaXMlPorCNPJ)->AsBoolean();
    c.PastaEventos = zyl::JoinPath(PastaSalvar, "Eventos");
    c.PastaNotas = zyl::JoinPath(PastaSalvar, "NotasEletronicas");
    for (const std::string& pasta :
         {c.PastaEventos, c.PastaNotas, zyl::JoinPath(PastaSalvar, "Arquivos/Gerados"),
          zyl::JoinPath(PastaSalvar, "Arquivos/Assinados"), zyl::JoinPath(PastaSalvar, "Arquivos/Validados"),
          zyl::JoinPath(PastaSalvar, "Arquivos/Enviados")})
      std::filesystem::create_directories(pasta);
  }
}

nfe::TComponenteNFe& TDFeConfiguracoes::ComponenteNFe() {
  if (Modelo == 62) throw EErroNotaFiscal("A NFCom (modelo 62) não usa o componente da NF-e");
  // The component is created once and kept, but its configuration is rewritten on every call, so
  // parameter changes reach it.
  if (!componenteNFe_) componenteNFe_ = std::make_unique<nfe::TComponenteNFe>();
  nfe::TConfiguracaoNFe& c = componenteNFe_->Configuracao;
  c.Versao = VersaoLayout;
  c.Modelo = Modelo == 65 ? nfe::TModeloDF::moNFCe : nfe::TModeloDF::moNFe;
  AplicarComum(c);
  if (Modelo == 65) {
    // The CSC and QR-code settings apply only to NFC-e. The else branch clears the CSC when the
    // same component is later used for model 55.
    c.Csc = {IdCSC, csc_};
    c.VersaoQrCode = 2;
    // The settings key is "<UF>_<Ambiente>", for example "SP_2" for São Paulo in homologation.
    std::string chave = Emitente().Endereco().GetUF() + "_" + std::to_string(Ambiente);
    c.UrlQrCode = zyl::ReadSettingText("NFCe", "UrlQrCode_" + chave, "");
    c.UrlConsulta = zyl::ReadSettingText("NFCe", "UrlConsulta_" + chave, "");
  } else {
    c.Csc = {};
  }
  c.PastaSchemas = zyl::JoinPath(PastaSchemas(), "NFe");
  if (Salvar && !PastaSalvar.empty()) {
    c.PastaInutilizadas = zyl::JoinPath(PastaSalvar, "Inutilizadas");
    std::filesystem::create_directories(c.PastaInutilizadas);
  }
  return *componenteNFe_;
}

nfe::TComponenteNFCom& TDFeConfiguracoes::ComponenteNFCom() {
  if (Modelo != 62)
    throw EErroNotaFiscal("O componente NFCom é do modelo 62; esta configuração é do modelo " + std::to_string(Modelo));
  if (!componenteNFCom_) componenteNFCom_ = std::make_unique<nfe::TComponenteNFCom>();
  nfe::TConfiguracaoNFCom& c = componenteNFCom_->Configuracao;
  c.Versao = VersaoLayout;
  AplicarComum(c);
  // The schema folder beside the program, else the configured one (our own schema travels with the build),
  // else the save folder's.
  std::error_code erro;
  std::string propria = zyl::JoinPath(PastaSchemas(), "NFCom");
  // The error_code overload makes a missing or unreadable folder count as absent instead of
  // throwing, so the method falls back to "<PastaSalvar>/Schemas".
  c.PastaSchemas = std::filesystem::is_directory(propria, erro) ? propria : zyl::JoinPath(PastaSalvar, "Schemas");
  // The reception and query addresses: "<UF>_<tpAmb>_62_NFComRecepcao" and "..._NFComConsulta".
  const std::string prefixo = c.UF + "_" + std::to_string(Ambiente) + "_62_";
  c.UrlRecepcao = zyl::ReadSettingText("NFeWebServices", prefixo + nfe::kServicoNFComRecepcao, "");
  c.UrlConsulta = zyl::ReadSettingText("NFeWebServices", prefixo + nfe::kServicoNFComConsulta, "");
  return *componenteNFCom_;
}

std::string TDFeConfiguracoes::ToString() const {
  // The certificate is shown by its serial when one is set, otherwise by the PFX path. IdCSC
  // appears only when it is non-empty.
  return "Empresa=" + std::to_string(Empresa) + " Modelo=" + std::to_string(Modelo) + " Versao=" + VersaoLayout +
         " Ambiente=" + std::to_string(Ambiente) +
         " Certificado=" + (CertificadoSerie.empty() ? ArquivoPFX : CertificadoSerie) +
         (IdCSC.empty() ? "" : " IdCSC=" + IdCSC);
}

std::string PastaSchemas(const std::string& pastaPrograma) {
  // weakly_canonical resolves the ".." even when the folder does not exist. For example,
  // "/opt/app/bin" gives "/opt/app/Schemas".
  std::filesystem::path propria = std::filesystem::weakly_canonical(
      std::filesystem::absolute(std::filesystem::path(zyl::JoinPath(pastaPrograma, "..")) / "Schemas"));
  std::error_code erro;
  if (std::filesystem::is_directory(propria, erro)) return propria.string();
  std::string configurada = zyl::ReadSettingText("Fiscal", "PastaSchemas", MARDO_SCHEMAS_DIR);
  if (std::filesystem::is_directory(configurada, erro)) return configurada;
  // When neither folder exists, the path beside the program is still returned.
  return propria.string();
}

std::string PastaSchemas() {
  return PastaSchemas(zyl::ProgramFolder());
}

}  // namespace vexa
