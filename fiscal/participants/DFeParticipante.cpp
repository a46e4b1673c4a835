/*
 * Turns a fiscal document's parties into records that hold their texts in the form the document
 * accepts. TDFeParticipante keeps the identity that the issuer and the recipient share: the
 * normalized documents, IE and name, an activity record created on request, and an owned address.
 * Initialize creates that address, and AssignTo, CarregarDoComponente and the issuer's loaders
 * dereference it, so Initialize must run first. TDFeEmitente is filled from the company's joined
 * row or from another issuer, and then Validar collects in Erros whatever the document still
 * lacks.
 */
#include "fiscal/participants/DFeParticipante.h"

#include "catalog/Campos.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Strings.h"

namespace vexa {

// Without a document the company is the session's, and Modelo keeps its default of 55.
TDFeParticipante::TDFeParticipante(zyl::TCreateKey key, const IDocumentoFiscal* documento)
    : TActiveRecord(key), Documento(documento) {
  Empresa = documento ? documento->GetEmpresa() : zyl::IdEmpresaSessao();
  if (documento) Modelo = documento->GetModelo();
}

TDFeParticipante::~TDFeParticipante() = default;

void TDFeParticipante::Initialize() {
  endereco_ = zyl::NewRecord<TNFEndereco>();
}

void TDFeParticipante::SetCnpjCpf(const std::string& cnpjCpf) {
  cnpjCpf_ = zyl::OnlyLettersAndDigits(cnpjCpf);
}

void TDFeParticipante::SetIE(const std::string& ie) {
  // The text is trimmed first, so a padded " isento " still matches. The match ignores case, so
  // "Isento" is stored as "ISENTO", while "123.456.789-00" becomes "12345678900".
  const std::string texto = zyl::Trim(ie);
  ie_ = zyl::AsciiSameText(texto, "ISENTO") ? "ISENTO" : zyl::OnlyDigits(texto);
}

void TDFeParticipante::SetNome(const std::string& nome) {
  nome_ = TextoDFe(nome);
}

TCNAE& TDFeParticipante::RegistroCNAE() {
  if (!cnae_) cnae_ = zyl::NewRecord<TCNAE>();
  // Each call with a code reloads the record by that code. With an empty code the record is
  // returned as it was created or last loaded.
  if (!CNAE.empty()) cnae_->CarregarPorCodigo(CNAE, false);
  return *cnae_;
}

TTipoPessoa TDFeParticipante::GetTipoPessoa() const {
  // Any value other than 0 counts as a natural person.
  return TipoPessoa == 0 ? TTipoPessoa::tpJuridica : TTipoPessoa::tpFisica;
}

void TDFeParticipante::AssignTo(zyl::TActiveRecord& target) const {
  auto* destino = dynamic_cast<TDFeParticipante*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);  // raises: not a participant
    return;
  }
  // Copying onto itself would only rewrite the same values, so it returns at once.
  if (destino == this) return;
  destino->SetNome(nome_);
  // This runs after SetNome, so a blank RazaoSocial takes the destination's already normalized
  // name.
  destino->RazaoSocial = zyl::Trim(RazaoSocial).empty() ? destino->Nome() : RazaoSocial;
  destino->cnpjCpf_ = cnpjCpf_;
  destino->CRT = CRT;
  destino->TipoPessoa = TipoPessoa;
  destino->IM = IM;
  destino->ie_ = ie_;
  destino->CNAE = CNAE;
  destino->Empresa = Empresa;
  // A source without an activity record leaves the destination's record untouched.
  if (cnae_) {
    if (!destino->cnae_) destino->cnae_ = zyl::NewRecord<TCNAE>();
    cnae_->AssignTo(*destino->cnae_);
  }
  // Both addresses must exist, so Initialize must have run on the source and on the destination.
  endereco_->AssignTo(*destino->endereco_);
}

void TDFeParticipante::CarregarDoComponente(const nfe::TEmit& emit) {
  SetCnpjCpf(emit.CNPJCPF);
  SetIE(emit.IE);
  // The legal name goes to RazaoSocial, and the trade name goes through SetNome into Nome.
  RazaoSocial = emit.xNome;
  SetNome(emit.xFant);
  TNFEndereco& e = *endereco_;
  const nfe::TEndereco& origem = emit.enderEmit;
  e.SetTelefone(origem.fone);
  e.CEP = CepDeNumero(origem.CEP);
  e.Endereco = origem.xLgr;
  e.Numero = origem.nro;
  e.Complemento = origem.xCpl;
  e.Bairro = origem.xBairro;
  e.DefinirTerritorios(CriarTerritorio(origem.cMun, origem.xMun), origem.UF,
                       CriarTerritorio(origem.cPais, origem.xPais));
  IM = emit.IM;
  CNAE = emit.CNAE;
  CRT = emit.CRT;
}

// ---- the issuer ------------------------------------------------------------------------------------------

void TDFeEmitente::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Only "J" is a legal person; an empty value or any other value gives 1.
  TipoPessoa = TextoCampo(dataSet, "Pessoa") == "J" ? 0 : 1;
  SetCnpjCpf(TextoCampo(dataSet, "CPFCNPJ"));
  SetIE(TextoCampo(dataSet, "RGIE"));
  IM = zyl::Trim(TextoCampo(dataSet, "IMunicipal"));
  CNAE = zyl::Trim(TextoCampo(dataSet, "CNAE"));
  CRT = nfe::CRTDoCodigo(TextoCampo(dataSet, "CRT"));
  RazaoSocial = TextoCampo(dataSet, "RazaoSocial");
  SetNome(TextoCampo(dataSet, "NomeFantasia"));
  IdPais = InteiroCampo(dataSet, "IdPais");
  IdCidade = InteiroCampo(dataSet, "IdCidade");

  TNFEndereco& e = *endereco_;
  if (std::unique_ptr<TCidade> cidade = TCidade::LocalizarPorId(IdCidade)) {
    e.AssumirCidade(std::move(cidade));
  } else {
    // No city row: what the joined row gave, so that validation names the missing IBGE code.
    e.DefinirTerritorios(CriarTerritorio(InteiroCampo(dataSet, "CodigoIBGE"), ""), TextoCampo(dataSet, "UF"), {});
  }
  // This is applied after either branch, so the address keeps the joined row's IBGE code.
  e.SetCodigoMunicipio(InteiroCampo(dataSet, "CodigoIBGE"));
  e.Endereco = TextoCampo(dataSet, "Endereco");
  const std::string numero = zyl::Trim(TextoCampo(dataSet, "Numero"));
  // A blank number is stored as "S/N".
  e.Numero = numero.empty() ? "S/N" : numero;
  e.Complemento.clear();
  e.Bairro = TextoCampo(dataSet, "Bairro");
  e.SetTelefone(TextoCampo(dataSet, "Telefone"));
  e.CEP = TextoCampo(dataSet, "CEP");
  MarkLoaded();
}

void TDFeEmitente::AtribuirEmitente(const IEmitente& emitente) {
  SetIE(emitente.GetRGIE());
  RazaoSocial = emitente.GetRazaoSocial();
  SetNome(emitente.GetNomeFantasia());
  const IEndereco& origem = emitente.GetEndereco();
  origem.AssignTo(*endereco_);
  // The copied postcode is reduced to digits, e.g. "01310-100" becomes "01310100".
  endereco_->CEP = zyl::OnlyDigits(origem.GetCEP());
  IdCidade = origem.GetIdCidade();
}

bool TDFeEmitente::Validar() {
  Erros = TErrosValidacao("EMITENTE:");
  if (zyl::Trim(IM).empty()) {
    // A blank IM is an error only on model 55 outside the normal regime. An NFC-e (65) or a
    // normal-regime issuer passes without it.
    if (Modelo == 55 && CRT != TRegimeTributario::crtRegimeNormal)
      Erros.Add("Falta informar a Inscrição Municipal do Emitente");
  } else if (zyl::Trim(CNAE).empty()) {
    // The CNAE is required only when an IM is given.
    Erros.Add("Falta informar o CNAE do Emitente");
  }
  if (endereco_->GetCodigoMunicipio() == 0) Erros.Add("Falta informar o Código IBGE no cadastro do município.");
  return Erros.Count() == 0;
}

}  // namespace vexa
