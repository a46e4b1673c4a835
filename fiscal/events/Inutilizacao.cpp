/*
 * Voids a range of NF-e or NFC-e numbers and keeps the declaration with the authority's answer.
 * Inutilizar drives the steps in order: Validate checks the range against stored documents and
 * declarations, Transmitir sends the request through the configuration's component and maps the
 * answer into a protocol, and Save writes the row in one transaction with the marking of a voided
 * single number. The configuration is built lazily and shared by Save and Transmitir. The error
 * list is filled by both Validate and Transmitir, so Inutilizar copies it before saving.
 */
#include "fiscal/events/Inutilizacao.h"
#include "fiscal/participants/FusoDoEmitente.h"

#include "fiscal/documents/NotaFiscalServicos.h"
#include "fiscal/participants/DFeParticipante.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"
#include "platform/nfe/ComponenteNFe.h"

#include <algorithm>

namespace vexa {

namespace {

constexpr char kSelect[] = "SELECT * FROM TNFEInutilizacao WHERE Empresa=%d AND IdInutilizacao=%d";
constexpr char kSelectProtocolo[] = "SELECT * FROM TNFEInutilizacao WHERE Empresa=:Empresa AND Protocolo=:Protocolo";
constexpr char kExcluir[] = "DELETE FROM TNFEInutilizacao WHERE Empresa=%d AND IdInutilizacao=%d";
// The stored declarations of the company, series and model that share a number with the range.
constexpr char kSobrepostas[] =
    "SELECT nNFini, nNFfim FROM TNFEInutilizacao WHERE Empresa=:Empresa AND Serie=:Serie AND Mod=:Mod AND "
    "nNFini <= :Final AND nNFfim >= :Inicial";
// The same overlap test as kSobrepostas, reading at most one row: only whether any row exists
// matters.
constexpr char kExisteSobreposta[] =
    "SELECT FIRST 1 1 FROM TNFEInutilizacao WHERE Empresa=:Empresa AND Serie=:Serie AND Mod=:Mod AND "
    "nNFini <= :Final AND nNFfim >= :Inicial";

constexpr uint8_t kSituacaoInutilizada = 6;

// 0 when there is no active session, so records and queries then use company 0.
int32_t EmpresaSessao() {
  zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
  return sessao ? sessao->IdEmpresa() : 0;
}

// The range is bound in ascending order, so an inverted 9..3 matches the same rows as 3..9; the
// caller walks or tests the open query.
zyl::IQueryPtr Sobrepostas(const char* sql, int32_t serie, int32_t modelo, int32_t inicial, int32_t final) {
  zyl::IQueryPtr q = zyl::NewQuery();
  q->SetSQL(sql);
  q->ParamByName("Empresa").SetAsInteger(EmpresaSessao());
  q->ParamByName("Serie").SetAsInteger(serie);
  q->ParamByName("Mod").SetAsInteger(modelo);
  q->ParamByName("Inicial").SetAsInteger(std::min(inicial, final));
  q->ParamByName("Final").SetAsInteger(std::max(inicial, final));
  q->Open();
  return q;
}

// The protocol the authority quotes in a 563 refusal: from the second character after the first "[" up to
// the first "]".
std::string ProtocoloCitado(const std::string& motivo) {
  size_t abre = motivo.find('[');
  size_t fecha = motivo.find(']');
  // For "... [ 12345]" the text from two past '[' is "12345"; a missing bracket, or a ']' before
  // or right after the '[', gives an empty protocol.
  if (abre == std::string::npos || fecha == std::string::npos || fecha < abre + 2) return {};
  return motivo.substr(abre + 2, fecha - abre - 2);
}

}  // namespace

// Modelo 55 and Serie 1 come from the field defaults.
TInutilizacao::TInutilizacao(zyl::TCreateKey key) : TActiveRecord(key) {
  Empresa = EmpresaSessao();
  Ano = zyl::YearOf(zyl::Today());
}

TInutilizacao::~TInutilizacao() = default;

TDFeConfiguracoes& TInutilizacao::Configuracao() {
  // Built for model 65 and switched to Modelo by Transmitir; the issuer's CNPJ, digits only, is
  // taken only when none is set, so a loaded one stays.
  if (!configuracao_) {
    configuracao_ = std::make_unique<TDFeConfiguracoes>(Empresa, 65);
    if (CNPJ.empty()) CNPJ = zyl::OnlyDigits(configuracao_->Emitente().GetCpfCnpj());
  }
  return *configuracao_;
}

zyl::TPrimaryKey TInutilizacao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdInutilizacao", IdInutilizacao});
}

void TInutilizacao::Load(int64_t id) {
  // Id 0 leaves the record new rather than failing.
  if (id == 0) return;
  // Looked up under this record's Empresa, which comes from the session at construction.
  zyl::IQueryPtr q = zyl::OpenQueryFmt(kSelect, Empresa, static_cast<int32_t>(id));
  if (q->Eof()) throw zyl::ERecordNotFound(zyl::Format("Inutilização %d não localizada!", id));
  LoadFromDataSet(*q);
  State = StatePersisted;
}

void TInutilizacao::LoadByProtocolo(const std::string& protocolo) {
  zyl::IQueryPtr q = zyl::NewQuery();
  q->SetSQL(kSelectProtocolo);
  q->ParamByName("Empresa").SetAsInteger(Empresa);
  q->ParamByName("Protocolo").SetAsString(protocolo);
  q->Open();
  if (q->Eof()) throw zyl::ERecordNotFound(zyl::Format("Inutilização de protcolo (%s) não encotrada!", protocolo));
  LoadFromDataSet(*q);
  State = StatePersisted;
}

// Only ERecordNotFound becomes null; any other failure propagates.
std::unique_ptr<TInutilizacao> TInutilizacao::BuscarPorProtocolo(const std::string& protocolo) {
  auto inutilizacao = zyl::NewRecord<TInutilizacao>();
  try {
    inutilizacao->LoadByProtocolo(protocolo);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return inutilizacao;
}

// State is not set here; Load and LoadByProtocolo mark the record persisted afterwards.
void TInutilizacao::LoadFromDataSet(zyl::IDataSet& d) {
  Empresa = d.FieldByName("Empresa").AsInteger();
  IdInutilizacao = d.FieldByName("IdInutilizacao").AsInteger();
  Ano = d.FieldByName("Ano").AsInteger();
  CNPJ = d.FieldByName("CNPJ").AsString();
  Modelo = d.FieldByName("Mod").AsInteger();
  Serie = d.FieldByName("Serie").AsInteger();
  NumeroInicial = d.FieldByName("nNFini").AsInteger();
  NumeroFinal = d.FieldByName("nNFfim").AsInteger();
  Justificativa = d.FieldByName("xJust").AsString();
  Protocolo.cStat = d.FieldByName("cStat").AsInteger();
  Protocolo.xMotivo = d.FieldByName("xMotivo").AsString();
  Protocolo.DataHora = d.FieldByName("dhRecbto").AsDateTime().Value();
  Protocolo.Protocolo = d.FieldByName("Protocolo").AsString();
  Protocolo.XML = d.FieldByName("XML").AsString();
  MarkLoaded();
}

bool TInutilizacao::Save() {
  // Runs Validate, so a new declaration that overlaps a stored one cannot be inserted.
  CheckValid();
  zyl::TQueryBuilder& b = GetQueryBuilder();
  if (State == StatePersisted) {
    b.Init(zyl::TQueryBuilderKind::Update, TableName());
    b.Where("Empresa", Empresa);
    b.Where("IdInutilizacao", IdInutilizacao);
  } else {
    // A new row takes the next IdInutilizacao of its company; the user's name is written only on
    // insert.
    IdInutilizacao = static_cast<int32_t>(NextId(TableName(), "IdInutilizacao", Empresa));
    b.Init(zyl::TQueryBuilderKind::Insert, TableName());
    b.SetValue("Empresa", Empresa);
    b.SetValue("IdInutilizacao", IdInutilizacao);
    b.SetValue("Usuario", zyl::NomeUsuarioSessao());
  }
  b.SetValue("Ano", Ano);
  b.SetValue("CNPJ", CNPJ);
  b.SetValue("Mod", Modelo);
  b.SetValue("Serie", Serie);
  b.SetValue("nNFini", NumeroInicial);
  b.SetValue("nNFfim", NumeroFinal);
  b.SetValue("xJust", Justificativa);
  b.SetValue("cStat", Protocolo.cStat);
  b.SetValue("xMotivo", Protocolo.xMotivo);
  b.SetValue("dhRecbto", zyl::DataOuNulo(zyl::TDateTime(Protocolo.DataHora)));
  b.SetValue("Protocolo", Protocolo.Protocolo);
  b.SetValue("XML", Protocolo.XML);
  // The environment is stored as text.
  b.SetValue("tpAmb", std::to_string(Configuracao().Ambiente));
  b.Execute();
  State = StatePersisted;
  return true;
}

// Only the row goes; State is left as it was.
void TInutilizacao::Excluir() {
  zyl::ExecuteSQLFmt(kExcluir, Empresa, IdInutilizacao);
}

bool TInutilizacao::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Every check runs and adds its own coded error; none stops the others.
  if (NumeroFinal < NumeroInicial) erros.AddWithCode(ErroFaixaInvertida, "Número inicial é maior que o número final");
  // 1..10000 gives 10000 and passes; 1..10001 gives 10001 and fails. An inverted range gives zero
  // or less and is reported only as inverted.
  const int32_t quantidade = NumeroFinal - NumeroInicial + 1;
  if (quantidade > kMaximoNumeros)
    erros.AddWithCode(ErroFaixaLonga,
                      zyl::Format("Não é permitido inutilizar intervalos com mais de %d números. (Informados %d "
                                  "números)",
                                  kMaximoNumeros, quantidade));
  // Counted in UTF-8 characters, so an accented letter counts once.
  if (zyl::Utf8Length(Justificativa) < 15)
    erros.AddWithCode(ErroJustificativa, "A justificativa deve conter no mínimo 15 caracteres");
  // Skipped for a single number, since that number may be the document whose number is being
  // voided.
  if (NumeroInicial != NumeroFinal &&
      TNotaFiscalServicos::ExisteNotaNaFaixa(Empresa, Serie, Modelo, NumeroInicial, NumeroFinal,
                                             {kSituacaoInutilizada}))
    erros.AddWithCode(
        ErroNotasNaFaixa,
        "Existe NF-e nesta faixa no gerenciador de notas (" +
            zyl::JoinInts(TNotaFiscalServicos::NumerosNaFaixa(Empresa, Modelo, Serie, NumeroInicial, NumeroFinal),
                          ",") +
            ")");
  // Only a new declaration is checked; a stored one would overlap its own row.
  if (IdInutilizacao == 0 && ExisteInutilizacaoNaFaixa(Serie, Modelo, NumeroInicial, NumeroFinal))
    erros.AddWithCode(ErroJaInutilizada,
                      zyl::Format("Já existe numeração inutilizada no intervalo informado (%d, %d, %d, %d) (%s)",
                                  Modelo, Serie, NumeroInicial, NumeroFinal,
                                  zyl::JoinInts(NumerosInutilizados(Serie, Modelo, NumeroInicial, NumeroFinal), ",")));
  return erros.Count() == 0;
}

std::string TInutilizacao::ToString() const {
  return zyl::Format("Inutilização de %d a %d, Série %d, Modelo %d, Ano %d", NumeroInicial, NumeroFinal, Serie, Modelo,
                     Ano);
}

void TInutilizacao::AssignTo(zyl::TActiveRecord& target) const {
  auto* destino = dynamic_cast<TInutilizacao*>(&target);
  // Only another TInutilizacao is copied to; the configuration stays with each record.
  if (!destino || destino == this) return;
  destino->Empresa = Empresa;
  destino->CNPJ = CNPJ;
  destino->IdInutilizacao = IdInutilizacao;
  destino->Modelo = Modelo;
  destino->Serie = Serie;
  destino->Ano = Ano;
  destino->NumeroInicial = NumeroInicial;
  destino->NumeroFinal = NumeroFinal;
  destino->Justificativa = Justificativa;
  destino->Protocolo = Protocolo;
}

bool TInutilizacao::Homologada() const {
  // 256 counts as void although Transmitir also puts it in the error list.
  return Protocolo.cStat == 102 || Protocolo.cStat == 256 || Protocolo.cStat == 563;
}

std::vector<int32_t> TInutilizacao::NumerosInutilizados(int32_t serie, int32_t modelo, int32_t inicial,
                                                        int32_t final) {
  std::vector<int32_t> numeros;
  // Each stored range is clipped to the asked one: asking 10..20 against 5..12 and 18..30 gives
  // 10, 11, 12, 18, 19, 20. The sort and unique drop the numbers that stored declarations share.
  const int32_t menor = std::min(inicial, final), maior = std::max(inicial, final);
  for (zyl::IQueryPtr q = Sobrepostas(kSobrepostas, serie, modelo, inicial, final); !q->Eof(); q->Next()) {
    const int32_t de = std::max(menor, q->FieldByName("nNFini").AsInteger());
    const int32_t ate = std::min(maior, q->FieldByName("nNFfim").AsInteger());
    for (int32_t n = de; n <= ate; ++n) numeros.push_back(n);
  }
  std::sort(numeros.begin(), numeros.end());
  numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
  return numeros;
}

bool TInutilizacao::ExisteInutilizacaoNaFaixa(int32_t serie, int32_t modelo, int32_t inicial, int32_t final) {
  return !Sobrepostas(kExisteSobreposta, serie, modelo, inicial, final)->Eof();
}

void TInutilizacao::Transmitir(TProtocoloSEFAZ& protocolo) {
  TDFeConfiguracoes& configuracao = Configuracao();
  // The configuration, made for model 65, is switched to the declaration's model before sending.
  configuracao.SetModelo(Modelo);
  nfe::TInutilizacaoDFe pedido;
  pedido.tpAmb = configuracao.Ambiente;
  // The first two digits of the seven-digit IBGE municipality code are the state: 3550308 / 100000
  // = 35.
  pedido.cUF = configuracao.Emitente().GetEndereco().GetCodigoMunicipio() / 100000;
  // Two-digit year: 2025 becomes 25.
  pedido.Ano = Ano % 100;
  pedido.CNPJ = CNPJ;
  pedido.Modelo = Modelo;
  pedido.Serie = Serie;
  pedido.NumeroInicial = NumeroInicial;
  pedido.NumeroFinal = NumeroFinal;
  pedido.xJust = Justificativa;

  // A refusal adds a coded error and replaces the whole protocol: its code, the message, the time
  // in the issuer's zone, and no protocol number or XML.
  auto recusa = [&](int32_t cStat, const std::string& mensagem, int32_t codigo) {
    GetErrors().AddWithCode(codigo, mensagem);
    protocolo.cStat = cStat;
    protocolo.Protocolo.clear();
    protocolo.xMotivo = mensagem;
    protocolo.DataHora = AgoraNoFuso(configuracao);
    protocolo.XML.clear();
  };
  nfe::TRetornoInutilizacao retorno;
  try {
    retorno = configuracao.ComponenteNFe().Inutilizar(pedido);
  } catch (const nfe::ENFeWebService& e) {
    recusa(e.Retorno.cStat, e.what(), ErroTransmissao);
    return;
  } catch (const std::exception& e) {
    recusa(0, e.what(), ErroTransmissao);
    return;
  }
  switch (retorno.cStat) {
    // Accepted: the number and the processed XML are kept.
    case 102:
      protocolo.cStat = retorno.cStat;
      protocolo.Protocolo = retorno.nProt;
      protocolo.xMotivo = retorno.xMotivo;
      protocolo.DataHora = retorno.dhRecbto;
      protocolo.XML = retorno.XmlProcessado;
      break;
    case 563:
      // The range was already voided under the protocol the message quotes: the answer stays as it came.
      protocolo.cStat = retorno.cStat;
      protocolo.Protocolo = ProtocoloCitado(retorno.xMotivo);
      protocolo.xMotivo = retorno.xMotivo;
      protocolo.DataHora = retorno.dhRecbto;
      // The plain answer XML is kept here, not a processed one.
      protocolo.XML = retorno.XmlRetorno;
      break;
    // The message is extended with the document numbers stored in the range.
    case 241:
      recusa(retorno.cStat,
             retorno.xMotivo + " (" +
                 zyl::JoinInts(TNotaFiscalServicos::NumerosNaFaixa(Empresa, Modelo, Serie, NumeroInicial, NumeroFinal),
                               ",") +
                 ")",
             ErroNotasNaFaixa);
      break;
    // The message is extended with the numbers already declared; with none stored, a single number
    // quotes itself.
    case 256: {
      std::vector<int32_t> numeros = NumerosInutilizados(Serie, Modelo, NumeroInicial, NumeroFinal);
      if (numeros.empty() && NumeroInicial == NumeroFinal) numeros.push_back(NumeroInicial);
      recusa(retorno.cStat, retorno.xMotivo + " (" + zyl::JoinInts(numeros, ",") + ")", ErroJaInutilizada);
      break;
    }
    default:
      recusa(retorno.cStat, retorno.xMotivo, ErroTransmissao);
  }
}

bool TInutilizacao::Inutilizar() {
  // An answer already counted as void, even a loaded one, is not sent again.
  if (Homologada()) return true;
  if (!Validate()) return false;
  // The justification is sent and saved without accents, after its length has been validated.
  Justificativa = zyl::RemoveAccents(Justificativa);
  if (NumeroInicial == NumeroFinal)
    zyl::LogFmt("Inutilizando número %d série %d", NumeroInicial, Serie);
  else
    zyl::LogFmt("Inutilizando números de %d a %d série %d", NumeroInicial, NumeroFinal, Serie);
  TProtocoloSEFAZ protocolo;
  Transmitir(protocolo);
  Protocolo = protocolo;
  // Taken before saving, so the result reflects the answer alone.
  const bool ok = Homologada();
  // Saving validates again and clears the list: the answer's reasons are put back after it.
  const zyl::TErrorList erros = zyl::TErrorList::CreateFrom(GetErrors());
  // The row and the marking of the voided document commit together; the marking happens only for
  // an accepted single number.
  zyl::RunInTransaction([&] {
    Save();
    if (ok && NumeroInicial == NumeroFinal)
      TNotaFiscalServicos::MarcarNumeroInutilizado(Empresa, Modelo, Serie, NumeroInicial);
  });
  // The answer's reasons come back after Save has cleared the list.
  GetErrors().AddAll(erros);
  return ok;
}

}  // namespace vexa
