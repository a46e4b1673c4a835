/*
 * Keeps the recipient of one fiscal document as a single TNFEDestinatario row keyed by company and
 * IdNota. Initialize sets up a default consumer. The recipient is then filled from a registered
 * recipient (AtribuirDestinatario), from the stored row (Carregar) or from the component's dest
 * group (CarregarDoComponente). Save replaces the row by deleting and then inserting, and takes
 * the note id from the owning document when there is one. Validar gathers its messages in Erros.
 * For NFC-e, the IE indicator is reported as non-contributor and the IE as empty, whatever the
 * stored values are.
 */
#include "fiscal/participants/DFeDestinatario.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Validators.h"

#include <algorithm>

namespace vexa {

namespace {

// The two statements share the key, so each note has at most one recipient row per company.
constexpr char kSelect[] = "SELECT * FROM TNFEDestinatario WHERE Empresa = :Empresa AND IdNota = :IdNota";
constexpr char kDelete[] = "DELETE FROM TNFEDestinatario WHERE Empresa = :Empresa AND IdNota = :IdNota";

constexpr int32_t kCodigoBrasil = 1058;

// The trimmed text is parsed by TryFromText, starting from non-contributor as the default.
nfe::TIndIEDest IndicadorDoTexto(const std::string& texto) {
  nfe::TIndIEDest indicador = nfe::TIndIEDest::inNaoContribuinte;
  nfe::TryFromText(zyl::Trim(texto), indicador);
  return indicador;
}

}  // namespace

TDFeDestinatario::TDFeDestinatario(zyl::TCreateKey key, const IDocumentoFiscal* documento,
                                   const IEndereco* enderecoEmitente)
    : TDFeParticipante(key, documento), enderecoEmitente_(enderecoEmitente) {}

// With an issuer address supplied, the consumer starts with that address.
void TDFeDestinatario::Initialize() {
  TDFeParticipante::Initialize();
  TipoPessoa = 1;
  RazaoSocial = "CONSUMIDOR";
  SetNome("CONSUMIDOR");
  CRT = TRegimeTributario::crtSimplesNacional;
  indIEDest = nfe::TIndIEDest::inNaoContribuinte;
  Atividade = 1;
  if (enderecoEmitente_) enderecoEmitente_->AssignTo(Endereco());
}

nfe::TIndIEDest TDFeDestinatario::IndIEDest() const {
  // NFC-e is always reported as non-contributor, but indIEDest itself is kept unchanged.
  return NFCe() ? nfe::TIndIEDest::inNaoContribuinte : indIEDest;
}

std::string TDFeDestinatario::GetInscricaoEstadual() const {
  // The IE is emitted only for NFe recipients whose indicator is not non-contributor. IE() still
  // holds the value in the other cases.
  if (NFCe() || indIEDest == nfe::TIndIEDest::inNaoContribuinte) return {};
  return IE();
}

void TDFeDestinatario::AtribuirDestinatario(const IDestinatario& destinatario) {
  // TipoPessoa 0 means a legal entity and 1 any other kind of person.
  TipoPessoa = destinatario.GetTipoPessoa() == TTipoPessoa::tpJuridica ? 0 : 1;
  SetCnpjCpf(destinatario.GetCpfCnpj());
  SetIE(destinatario.GetInscricaoEstadual());
  RazaoSocial = destinatario.GetRazaoSocial();
  SetNome(destinatario.GetNome());
  CNAE = destinatario.GetCNAE();
  // The CNAE is also copied into RegistroCNAE so that both places agree.
  RegistroCNAE().CNAE = CNAE;
  indIEDest = destinatario.GetIndicadorIE();
  Atividade = destinatario.GetAtividade();
  // Every regime other than Simples Nacional maps to the normal regime.
  CRT = destinatario.GetRegimeTributario() == nfe::TRegTrib::RTSimplesNacional ? TRegimeTributario::crtSimplesNacional
                                                                               : TRegimeTributario::crtRegimeNormal;
  destinatario.GetEnderecoPrincipal().AssignTo(Endereco());
}

int32_t TDFeDestinatario::IdNotaDoDocumento() const {
  // The owning document's id takes precedence over the id last loaded or saved.
  return Documento ? Documento->GetIdNota() : IdNota;
}

bool TDFeDestinatario::Carregar(int32_t idNota) {
  // IdNota is set even when no row is found.
  IdNota = idNota;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelect, {{"Empresa", zyl::Variant(Empresa)}, {"IdNota", zyl::Variant(idNota)}});
  if (query.Eof()) return false;
  RazaoSocial = zyl::Trim(TextoCampo(query, "RazaoSocial"));
  SetNome(zyl::Trim(TextoCampo(query, "Nome")));
  SetCnpjCpf(TextoCampo(query, "CGCCPF"));
  // The person type is inferred from length: more than 11 characters, such as a 14-digit CNPJ,
  // gives 0, and an 11-digit CPF gives 1.
  TipoPessoa = CnpjCpf().size() > 11 ? 0 : 1;
  // Out-of-range stored values are clamped into the regime range, so 7 becomes 3 and -1 becomes 0.
  CRT = static_cast<TRegimeTributario>(std::clamp(InteiroCampo(query, "CRT"), 0, 3));
  CNAE = zyl::Trim(TextoCampo(query, "CNAE"));
  SetIE(TextoCampo(query, "IEstadual"));
  indIEDest = IndicadorDoTexto(TextoCampo(query, "indIEDest"));
  Atividade = InteiroCampo(query, "Atividade");
  if (TipoPessoa == 0 && indIEDest == nfe::TIndIEDest::inContribuinte && IE().empty())
    SetIE(TextoCampo(query, "RGIE"));  // rows written by older programs kept it there
  IdEstrangeiro = zyl::Trim(TextoCampo(query, "IdEstrangeiro"));

  TNFEndereco& e = Endereco();
  if (std::unique_ptr<TCidade> cidade = TCidade::LocalizarPorId(InteiroCampo(query, "End_IdCidade"));
      cidade && cidade->IdCidade > 0) {
    e.AssumirCidade(std::move(cidade));
  } else {
    // The city is gone (or was never stored): the territories the row was written with.
    e.DefinirTerritorios(
        CriarTerritorio(InteiroCampo(query, "End_MunicipioCodigo"), TextoCampo(query, "End_MunicipioNome")),
        zyl::Trim(TextoCampo(query, "End_UF")),
        CriarTerritorio(InteiroCampo(query, "End_PaisCodigo"), TextoCampo(query, "End_PaisNome")));
  }
  e.Endereco = zyl::Trim(TextoCampo(query, "End_Endereco"));
  e.Numero = zyl::Trim(TextoCampo(query, "End_Numero"));
  e.Bairro = zyl::Trim(TextoCampo(query, "End_Bairro"));
  const std::string cep = zyl::OnlyDigits(TextoCampo(query, "End_CEP"));
  // When the row has no CEP, the digits of the city's CEP are used instead.
  e.CEP = cep.empty() ? zyl::OnlyDigits(e.GetCidade().Cep) : cep;
  e.Complemento = zyl::Trim(TextoCampo(query, "End_Complemento"));
  e.SetTelefone(TextoCampo(query, "End_Fone"));
  e.Email = zyl::Trim(TextoCampo(query, "End_Email"));
  // The query is freed before the base-class Load runs.
  FreeQuery();
  TActiveRecord::Load(idNota);
  return true;
}

bool TDFeDestinatario::Save() {
  const int32_t idNota = IdNotaDoDocumento();
  const TNFEndereco& e = Endereco();
  // Each territory is read once, so every column is written from the same address state.
  const TTerritorio estado = e.Estado();
  const TTerritorio municipio = e.Municipio();
  const TTerritorio pais = e.Pais();
  zyl::IQuery& query = GetQuery();
  // Insert order of the columns as the desktop programs write them.
  const zyl::TValoresSql colunas{{"Empresa", zyl::Variant(Empresa)},
                                 {"IdNota", zyl::Variant(idNota)},
                                 {"TipoPessoa", zyl::Variant(static_cast<int>(TipoPessoa))},
                                 {"CGCCPF", zyl::Variant(CnpjCpf())},
                                 {"IdEstrangeiro", zyl::Variant(IdEstrangeiro)},
                                 {"RazaoSocial", zyl::Variant(zyl::CortadoParaColuna(Connection(), "TNFEDestinatario",
                                                                                     "RazaoSocial", RazaoSocial))},
                                 {"Nome", zyl::Variant(Nome())},
                                 {"indIEDest", zyl::Variant(nfe::ToText(IndIEDest()))},
                                 {"IEstadual", zyl::Variant(GetInscricaoEstadual())},
                                 {"CRT", zyl::Variant(static_cast<int>(CRT))},
                                 {"CNAE", zyl::Variant(CNAE)},
                                 {"Atividade", zyl::Variant(Atividade)},
                                 {"End_IdCidade", zyl::ReferenciaOuNulo(e.GetIdCidade())},
                                 {"End_Endereco", zyl::Variant(e.GetEndereco())},
                                 {"End_Numero", zyl::Variant(e.GetNumero())},
                                 {"End_Bairro", zyl::Variant(e.GetBairro())},
                                 {"End_Complemento", zyl::Variant(e.GetComplemento())},
                                 {"End_CEP", zyl::Variant(zyl::OnlyDigits(e.GetCEP()))},
                                 {"End_UF", zyl::Variant(e.GetUF())},
                                 {"End_cUF", zyl::Variant(estado.Codigo)},
                                 {"End_MunicipioCodigo", zyl::Variant(municipio.Codigo)},
                                 {"End_MunicipioNome", zyl::Variant(municipio.Nome)},
                                 {"End_PaisCodigo", zyl::Variant(pais.Codigo)},
                                 {"End_PaisNome", zyl::Variant(pais.Nome)},
                                 {"End_Fone", zyl::Variant(e.GetTelefone())},
                                 {"End_Email", zyl::Variant(e.Email)}};
  // Deleting first lets a second Save of the same note replace the row instead of adding a
  // duplicate.
  zyl::ExecutarComValores(query, kDelete, {{"Empresa", zyl::Variant(Empresa)}, {"IdNota", zyl::Variant(idNota)}});
  zyl::ExecutarComValores(query, zyl::TextoInsertComValores("TNFEDestinatario", colunas), colunas);
  // After saving, IdNota follows the document's id.
  IdNota = idNota;
  State = StatePersisted;
  return true;
}

void TDFeDestinatario::Excluir() {
  zyl::ExecutarComValores(GetQuery(), kDelete,
                          {{"Empresa", zyl::Variant(Empresa)}, {"IdNota", zyl::Variant(IdNotaDoDocumento())}});
}

void TDFeDestinatario::CarregarDoComponente(const nfe::TDest& dest) {
  SetCnpjCpf(dest.CNPJCPF);
  // The same length rule as Carregar decides the person type.
  TipoPessoa = CnpjCpf().size() > 11 ? 0 : 1;
  SetIE(dest.IE);
  IdEstrangeiro = dest.idEstrangeiro;
  RazaoSocial = dest.xNome;
  SetNome(dest.xNome);
  indIEDest = dest.indIEDest;
  IM = dest.IM;
  TNFEndereco& e = Endereco();
  const nfe::TEnderDest& origem = dest.EnderDest;
  e.Endereco = origem.xLgr;
  e.Numero = origem.nro;
  e.Complemento = origem.xCpl;
  e.Bairro = origem.xBairro;
  // CepDeNumero turns the component's numeric CEP into text.
  e.CEP = CepDeNumero(origem.CEP);
  e.SetTelefone(origem.fone);
  e.Email = dest.email;
  e.DefinirTerritorios(CriarTerritorio(origem.cMun, origem.xMun), origem.UF,
                       CriarTerritorio(origem.cPais, origem.xPais));
}

bool TDFeDestinatario::Validar() {
  Erros = TErrosValidacao("DESTINATÁRIO:");
  const std::string falta = "Falta informar o ";
  const TNFEndereco& e = Endereco();
  // For NFC-e, a name is required only when a CPF or CNPJ is given.
  if (!NFCe()) {
    // Abroad only when the address names another country: an address without one is checked as Brazilian.
    const int32_t pais = e.Pais().Codigo;
    // For example, pais 0 with UF "SP" is domestic, 1058 is domestic, any other nonzero code is
    // abroad, and UF "EX" is abroad.
    const bool exterior = (pais != 0 && pais != kCodigoBrasil) || e.GetUF() == "EX";
    if (!exterior) {
      if (CnpjCpf().empty()) Erros.Add(falta + (TipoPessoa == 1 ? "CPF" : "CNPJ"));
      if (e.GetCodigoMunicipio() == 0) Erros.Add(falta + "Código IBGE no cadastro do município.");
    }
    if (Nome().empty()) Erros.Add(falta + "NOME");
    if (e.GetEndereco().empty()) Erros.Add(falta + "ENDERECO");
    // Only legal entities with an IE are checked. A non-empty result from ValidarIE means the IE
    // is invalid for the UF.
    if (TipoPessoa == 0 && !IE().empty() && !zyl::ValidarIE(IE(), e.GetUF()).empty())
      Erros.Add("Inscrição estadual inválida");
  } else if (!CnpjCpf().empty() && Nome().empty()) {
    Erros.Add(falta + "NOME");
  }
  // The recipient is valid exactly when no message was added.
  return Erros.Count() == 0;
}

}  // namespace vexa
