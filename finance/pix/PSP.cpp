/*
 * Loads, checks and stores the PIX provider configurations of table TPixPSP, one row per company
 * and id, each tied to a financial account. A TPSP reads its row by id or by account and validates
 * by provider type. When no certificate text is stored, it unpacks a stored PFX file after
 * unscrambling its password. It saves by update, or by insert with the next id. The provider
 * client asks AntesAutenticar for a reusable token and hands the issued one to DepoisAutenticar,
 * which writes only the token columns. TPSPs holds an account's configurations, saves them in
 * order, then deletes the account's rows it no longer holds.
 */
#include "finance/pix/PSP.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <array>

namespace vexa {

namespace {

// Filters on the record's own IdEmpresa field rather than the session company; CarregarPorId binds
// it from the record.
constexpr const char* kSelectPorId = "SELECT * FROM TPixPSP WHERE IdEmpresa = :IdEmpresa AND IdPSP = :IdPSP";
// The join keeps only rows whose account belongs to the same company, and ORDER BY makes the
// lowest IdPSP the row read first.
constexpr const char* kSelectPorConta =
    "SELECT Psp.* FROM TPixPSP Psp JOIN TCTAConta Cta ON Cta.IdConta = Psp.IdContaFinanceira AND Cta.Empresa = "
    "Psp.IdEmpresa WHERE Cta.IdConta = :IdConta AND Cta.Empresa = :Empresa ORDER BY Psp.IdPSP";
constexpr const char* kSelectDaConta =
    "SELECT * FROM TPixPSP WHERE IdEmpresa = :IdEmpresa AND IdContaFinanceira = :IdContaFinanceira ORDER BY IdPSP";
// Not filtered by company, so new ids are unique across the whole table, not per company.
constexpr const char* kMaxIdPSP = "SELECT MAX(IdPSP) FROM TPixPSP";
constexpr const char* kGravarToken =
    "UPDATE TPixPSP SET Token = :Token, ValidadeToken = :ValidadeToken WHERE IdEmpresa = :IdEmpresa AND IdPSP = :IdPSP";

// The scramble keys of the PFX passwords; also what a type is called in messages.
const std::array<std::string, 7> kTextosTipoPSP{"Não Definido", "Sicredi",        "Sicoob", "Banco do Brasil",
                                                "Santander",    "Sem Integração", "Itaú"};

// A stored token is handed over only while it has more than this left, counted in whole milliseconds of the
// clock (as fractions of a day two moments a minute apart differ by a hair more than a minute).
constexpr int64_t kMargemTokenMs = 60000;

}  // namespace

// Any type past the last entry, such as 9, reads entry 0, so the caller always gets a reference to
// a stored string.
const std::string& TextoTipoPSP(uint8_t tipoPSP) {
  return kTextosTipoPSP[tipoPSP < kTextosTipoPSP.size() ? tipoPSP : 0];
}

// Key positions count characters: with a six-character type text, the seventh password character
// reuses key character 0 (6 % 6 = 0).
std::string EmbaralharSenhaPFX(const std::string& texto, uint8_t tipoPSP) {
  // Characters, not bytes: the column holds characters, and accented key letters must stay whole.
  std::u32string chave;
  const std::string& textoChave = TextoTipoPSP(tipoPSP);
  for (size_t pos = 0; pos < textoChave.size();)
    if (auto cp = zyl::NextCodePoint(textoChave, pos)) chave += *cp;
  std::string resultado;
  size_t i = 0;
  // i advances on every pass, even one whose code point decodes to nothing, since continue still
  // runs ++i.
  for (size_t pos = 0; pos < texto.size(); ++i) {
    const std::optional<char32_t> cp = zyl::NextCodePoint(texto, pos);
    if (!cp) continue;
    const char32_t k = chave[i % chave.size()];
    // A character equal to its key would XOR to code point 0, so it is kept; a second pass keeps
    // it again, so the round trip still returns the original text.
    zyl::AppendUtf8(resultado, *cp == k ? *cp : *cp ^ k);
  }
  return resultado;
}

// ---- TPSP ------------------------------------------------------------------------------------------------

TPSP::TPSP(zyl::TCreateKey key, uint8_t tipoPSP) : TActiveRecord(key), TipoPSP(tipoPSP) {}

// Binds the record to the session's company, which CarregarPorId filters on and Save writes.
void TPSP::Initialize() {
  IdEmpresa = zyl::IdEmpresaSessao();
}

// The copy is a new record filled through AssignTo, so it also takes the source's State and loaded
// flag.
std::unique_ptr<TPSP> TPSP::CreateCopia(const TPSP& origem) {
  std::unique_ptr<TPSP> psp = zyl::NewRecord<TPSP>();
  origem.AssignTo(*psp);
  return psp;
}

// Reads only the current row; moving the dataset on is left to the caller.
std::unique_ptr<TPSP> TPSP::CreateDoDataSet(zyl::IDataSet& dataSet) {
  std::unique_ptr<TPSP> psp = zyl::NewRecord<TPSP>();
  psp->LoadFromDataSet(dataSet);
  psp->State = StatePersisted;
  return psp;
}

// Only ERecordNotFound becomes null; any other failure of the query propagates.
std::unique_ptr<TPSP> TPSP::LocalizarPorId(int32_t idPSP) {
  std::unique_ptr<TPSP> psp = zyl::NewRecord<TPSP>();
  try {
    psp->CarregarPorId(idPSP);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return psp;
}

bool TPSP::GetOcultarQrCode() const {
  return TipoPSP == kPSPSemIntegracao || ocultarQrCode_;
}

void TPSP::SetOcultarQrCode(bool valor) {
  // Example: type 1 with true stores false, type 0 with true stores true, and type 5 with false
  // returns with the flag untouched.
  if (TipoPSP == kPSPSemIntegracao && !valor) return;
  ocultarQrCode_ = (TipoPSP == kPSPNaoDefinido || TipoPSP == kPSPSemIntegracao) && valor;
}

void TPSP::CarregarPorId(int32_t idPSP) {
  // Skips the query when this id is already loaded; the company is not compared, since the query
  // itself filters on IdEmpresa.
  if (Loaded && idPSP == IdPSP) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPorId, {{"IdEmpresa", zyl::Variant(IdEmpresa)}, {"IdPSP", zyl::Variant(idPSP)}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("PSP não encontrado! (Id PSP: %d) ", idPSP));
  LoadFromDataSet(query);
  State = StatePersisted;
}

// Takes the company from the session, not from IdEmpresa, and loads only the first row when the
// account has several.
void TPSP::CarregarPorContaFinanceira(int32_t idConta) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPorConta,
                       {{"IdConta", zyl::Variant(idConta)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("PSP não encontrado! (Id Conta: %d)", idConta));
  LoadFromDataSet(query);
  State = StatePersisted;
}

// TipoPSP is read before the QR-code flag because SetOcultarQrCode decides by type.
void TPSP::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdEmpresa = dataSet.FieldByName("IdEmpresa").AsInteger();
  IdPSP = dataSet.FieldByName("IdPSP").AsInteger();
  IdContaFinanceira = dataSet.FieldByName("IdContaFinanceira").AsInteger();
  IdOperacaoFinanceira = dataSet.FieldByName("IdOperacaoFinanceira").AsInteger();
  TipoPSP = static_cast<uint8_t>(dataSet.FieldByName("TipoPSP").AsInteger());
  ChavePix = dataSet.FieldByName("ChavePix").AsString();
  const std::string ocultar = dataSet.FieldByName("OcultarQrCode").AsString();
  // Cleared first because the setter returns early for type 5 with false, which would otherwise
  // keep a flag from an earlier load into this record.
  ocultarQrCode_ = false;
  // A stored text counts as true when it starts with '1' or 'S'; an empty text or anything else is
  // false.
  SetOcultarQrCode(!ocultar.empty() && (ocultar[0] == '1' || ocultar[0] == 'S'));
  ClientId = dataSet.FieldByName("ClientId").AsString();
  ClientSecret = dataSet.FieldByName("ClientSecret").AsString();
  Token = dataSet.FieldByName("Token").AsString();
  ValidadeToken = dataSet.FieldByName("ValidadeToken").AsDateTime();
  DevAppKey = dataSet.FieldByName("DevAppKey").AsString();
  MarkLoaded();
  // Type 0 stops here, so its Certificado keeps whatever it held before this load.
  if (TipoPSP == kPSPNaoDefinido) return;

  std::string certificado = dataSet.FieldByName("Certificado").AsString();
  std::string chavePrivada = dataSet.FieldByName("ChavePrivada").AsString();
  // The PFX file is used only when both texts are empty. If unpacking fails, both stay empty, and
  // Validate then reports them for types 1, 2 and 4.
  if (certificado.empty() && chavePrivada.empty()) {
    // The password is stored scrambled with the type's text, so it is unscrambled before
    // unpacking.
    const std::string senha = EmbaralharSenhaPFX(dataSet.FieldByName("SenhaPFX").AsString(), TipoPSP);
    TDadosPKCS12 dados;
    if (ExtrairDadosPKCS12(dataSet.FieldByName("ArquivoPFX").AsString(), senha, dados)) {
      certificado = std::move(dados.Certificado);
      chavePrivada = std::move(dados.ChavePrivada);
    }
  }
  Certificado.SetCertificado(certificado);
  Certificado.ChavePrivada = chavePrivada;
}

// Collects every missing item instead of stopping at the first. Types 0, 5 and 6 need nothing
// beyond the common fields, and type 5 alone may leave the Pix key empty.
bool TPSP::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  if (TipoPSP != kPSPSemIntegracao && ChavePix.empty()) erros.Add("Falta informar chave Pix");
  if (IdOperacaoFinanceira < 1) erros.Add("Falta informar operação financeira");
  if (IdContaFinanceira < 1) erros.Add("Falta informar Conta Financeira");
  auto exigir = [&](bool falta, const char* mensagem) {
    if (falta) erros.Add(mensagem);
  };
  switch (TipoPSP) {
    case kPSPSicredi:
    case kPSPSantander:
      exigir(ClientId.empty(), "Falta informar ClientId");
      exigir(ClientSecret.empty(), "Falta informar ClientSecret");
      exigir(Certificado.Certificado().empty(), "Falta adicionar Certificado");
      exigir(Certificado.ChavePrivada.empty(), "Falta adicionar Chave Privada");
      break;
    case kPSPSicoob:
      exigir(ClientId.empty(), "Falta informar ClientId");
      exigir(Certificado.Certificado().empty(), "Falta adicionar Certificado");
      exigir(Certificado.ChavePrivada.empty(), "Falta adicionar Chave Privada");
      break;
    case kPSPBancoDoBrasil:
      exigir(DevAppKey.empty(), "Falta informar Developer Application Key para PSP do Banco do Brasil");
      exigir(ClientId.empty(), "Falta informar ClientId");
      break;
    default:
      break;
  }
  return erros.Count() == 0;
}

// Writes the unpacked Certificado and ChavePrivada texts and never ArquivoPFX or SenhaPFX, so a
// row saved once loads next time without unpacking.
bool TPSP::Save() {
  CheckValid();
  zyl::TValoresSql colunas{
      {"IdEmpresa", zyl::Variant(IdEmpresa)},
      {"IdPSP", zyl::Variant(IdPSP)},
      {"TipoPSP", zyl::Variant(static_cast<int>(TipoPSP))},
      {"IdOperacaoFinanceira", zyl::Variant(IdOperacaoFinanceira)},
      {"IdContaFinanceira", zyl::Variant(IdContaFinanceira)},
      {"ChavePix", zyl::Variant(ChavePix)},
      {"OcultarQrCode", zyl::Variant(zyl::BoolToSN(GetOcultarQrCode()))},
      {"ClientId", zyl::Variant(ClientId)},
      {"ClientSecret", zyl::Variant(ClientSecret)},
      {"Token", zyl::Variant(Token)},
      {"ValidadeToken", zyl::DataOuNulo(ValidadeToken)},
      {"Certificado", zyl::Variant(Certificado.Certificado())},
      {"ChavePrivada", zyl::Variant(Certificado.ChavePrivada)},
      {"DevAppKey", zyl::Variant(DevAppKey)},
  };
  zyl::IQuery& query = GetQuery();
  if (IdPSP != 0) {
    // Relies on IdEmpresa and IdPSP being the first two entries: they form the WHERE key and the
    // rest form the SET list. Parameters go SET first, then key, to match the text.
    const zyl::TValoresSql chave{colunas[0], colunas[1]};
    const zyl::TValoresSql valores(colunas.begin() + 2, colunas.end());
    zyl::TValoresSql todos = valores;
    todos.insert(todos.end(), chave.begin(), chave.end());
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), valores, chave), todos);
  } else {
    // A new row takes MAX(IdPSP)+1 over the whole table, or 1 on an empty table; a maximum of 41
    // gives 42, which is written into the IdPSP entry before the insert runs.
    IdPSP = static_cast<int32_t>(zyl::InserirComProximoId(
        [] {
          const zyl::Variant max = zyl::QueryScalar(kMaxIdPSP);
          return (max.IsEmptyOrNull() ? 0 : max.AsInt64()) + 1;
        },
        [&](int64_t id) {
          colunas[1].second = zyl::Variant(static_cast<int32_t>(id));
          zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), colunas), colunas);
        }));
  }
  // The return is always true, since an invalid record has already raised from CheckValid.
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TPSP::GetPrimaryKey() const {
  // Company and id together, the same pair kSelectPorId filters on.
  return zyl::MakePrimaryKey({"IdEmpresa", IdEmpresa, "IdPSP", IdPSP});
}

void TPSP::AssignTo(zyl::TActiveRecord& destino) const {
  // Another record type falls back to the base copy; copying onto itself returns before any field
  // is touched.
  auto* psp = dynamic_cast<TPSP*>(&destino);
  if (!psp) {
    TActiveRecord::AssignTo(destino);
    return;
  }
  if (psp == this) return;
  psp->IdEmpresa = IdEmpresa;
  psp->IdPSP = IdPSP;
  psp->IdContaFinanceira = IdContaFinanceira;
  psp->IdOperacaoFinanceira = IdOperacaoFinanceira;
  psp->TipoPSP = TipoPSP;
  psp->ChavePix = ChavePix;
  psp->ocultarQrCode_ = ocultarQrCode_;
  psp->ClientId = ClientId;
  psp->ClientSecret = ClientSecret;
  psp->Token = Token;
  psp->ValidadeToken = ValidadeToken;
  // The certificate goes through CopiarDe rather than assignment. State and the loaded flag are
  // copied too, so CarregarPorId on the copy skips the query for the same id.
  psp->Certificado.CopiarDe(Certificado);
  psp->DevAppKey = DevAppKey;
  psp->State = State;
  psp->MarkLoaded(Loaded);
}

void TPSP::AntesAutenticar(std::string& token, zyl::TDateTime& validade) const {
  // Compares in milliseconds: a validity 90 s away gives 90000 > 60000 and the stored token is
  // reused; one exactly 60 s away fails the test and yields an empty token and a default date.
  if (!Token.empty() &&
      zyl::DateTimeToMilliseconds(ValidadeToken) - zyl::DateTimeToMilliseconds(zyl::Now()) > kMargemTokenMs) {
    token = Token;
    validade = ValidadeToken;
  } else {
    token.clear();
    validade = zyl::TDateTime();
  }
}

void TPSP::DepoisAutenticar(const std::string& token, zyl::TDateTime validade) {
  // An unchanged token returns without writing, even when the validity differs.
  if (token == Token) return;
  Token = token;
  ValidadeToken = validade;
  // Writes only the two token columns by key, so nothing is validated and the rest of the row is
  // untouched.
  zyl::ExecutarComValores(GetQuery(), kGravarToken,
                          {{"Token", zyl::Variant(Token)},
                           {"ValidadeToken", zyl::DataOuNulo(ValidadeToken)},
                           {"IdEmpresa", zyl::Variant(IdEmpresa)},
                           {"IdPSP", zyl::Variant(IdPSP)}});
}

// ---- TPSPs -----------------------------------------------------------------------------------------------

TPSPs::TPSPs() {
  // A new list is never empty, so GetItem(0) works before any load.
  itens_.push_back(zyl::NewRecord<TPSP>());
}

TPSP& TPSPs::GetItem(size_t indice) {
  // Only an empty list gets the new item; at() throws std::out_of_range for an index past the end.
  if (itens_.empty()) itens_.push_back(zyl::NewRecord<TPSP>());
  return *itens_.at(indice);
}

TPSP& TPSPs::Adicionar(std::unique_ptr<TPSP> psp) {
  // The returned reference stays valid as the vector grows, since only the owning pointer moves.
  itens_.push_back(std::move(psp));
  return *itens_.back();
}

TPSP* TPSPs::PrimeiroComTipo() const {
  // Returns a mutable pointer into the list, valid until the list is cleared or reloaded.
  for (const auto& psp : itens_)
    if (psp->TipoPSP != kPSPNaoDefinido) return psp.get();
  return nullptr;
}

TPSP* TPSPs::PrimeiroSemTipo() const {
  for (const auto& psp : itens_)
    if (psp->TipoPSP == kPSPNaoDefinido) return psp.get();
  return nullptr;
}

void TPSPs::Assign(const TPSPs& origem) {
  // Appends without clearing, so a list straight from the constructor keeps its own type-0 item
  // ahead of the copies; calling Limpar first gives an exact copy.
  for (const auto& psp : origem.itens_) itens_.push_back(TPSP::CreateCopia(*psp));
}

void TPSPs::CarregarPorContaFinanceira(int32_t idConta) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectDaConta,
                       {{"IdEmpresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdContaFinanceira", zyl::Variant(idConta)}});
  // Checked before clearing, so a missing configuration leaves the held items in place.
  if (query->Eof())
    throw zyl::ERecordNotFound(zyl::Format("Configuração de PSP não encontrada para conta financeira %d", idConta));
  itens_.clear();
  // Each row becomes its own record, marked persisted.
  for (; !query->Eof(); query->Next()) itens_.push_back(TPSP::CreateDoDataSet(*query));
}

void TPSPs::Salvar(int32_t idConta) {
  std::string ids;
  // Save gives each new item its id before that id is appended; existing ids 3 and 7 plus a new
  // item taking 12 give "3,7,12".
  for (const auto& psp : itens_) {
    psp->IdContaFinanceira = idConta;
    psp->Save();
    ids += (ids.empty() ? "" : ",") + std::to_string(psp->IdPSP);
  }
  // Without an account id the delete below would take the rows of every account without one.
  if (idConta <= 0) return;
  const int32_t empresa = zyl::IdEmpresaSessao();
  // The ids are the integers just saved, so the list is program text.
  if (ids.empty())
    zyl::DeleteFromTable("TPixPSP", "IdEmpresa = %d AND IdContaFinanceira = %d", empresa, idConta);
  else
    zyl::DeleteFromTable("TPixPSP", "IdEmpresa = %d AND IdContaFinanceira = %d AND IdPSP NOT IN (" + ids + ")",
                         empresa, idConta);
}

void TPSPs::ExcluirTodos() {
  // Deletes the rows only; the items stay in the list.
  for (const auto& psp : itens_) psp->Delete();
}

}  // namespace vexa
