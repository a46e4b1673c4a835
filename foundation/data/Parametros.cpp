#include "foundation/data/Parametros.h"

#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/FbValue.h"
#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/SqlText.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace zyl {
namespace {

constexpr const char* kEventoAtualizados = "EVT_PARAMETROS_ATUALIZADOS";
// Later rows win: the most specific scope (user, then workstation, then company) is applied last.
constexpr const char* kOrdemDeEscopo =
    "ORDER BY IIF(IdUsuario IS NULL, 0, 4) + IIF(Estacao IS NULL, 0, 2) + IIF(Empresa IS NULL, 0, 1), IdParametro";
constexpr const char* kGravar =
    " INTO TGerParametros (IdParametro, Parametro, atualizado_em, Valor, Empresa, IdUsuario, Estacao) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
// Two programs may take the same MAX + 1 for a new row at once; the loser takes the next one.
constexpr int kTentativasDeId = 5;

// Numbers as the desktop programs keep them: decimal comma, no grouping.
const TFormatSettings& Numeros() {
  static const TFormatSettings settings = [] {
    TFormatSettings s = DisplayFormatSettings();
    s.ThousandSeparator = '\0';
    return s;
  }();
  return settings;
}

Variant VazioDoTipo(TTipoParametro tipo) {
  switch (tipo) {
    case TTipoParametro::Integer:
      return Variant(0);
    case TTipoParametro::Text:
      return Variant(std::string());
    case TTipoParametro::Boolean:
      return Variant(false);
    case TTipoParametro::Decimal:
      return Variant(Currency());
  }
  return Variant();
}

int32_t InteiroDe(const Variant& value) {
  int result = 0;
  return TryStrToInt(Trim(TextoParametro(value)), result) ? result : 0;
}

bool LogicoDe(const Variant& value) {
  if (value.Type() == TVarType::Boolean) return value.AsBoolean();
  const std::string text = Trim(TextoParametro(value));
  bool result = false;
  if (TryStrToBool(text, result)) return result;
  return SNToBool(UpperCase(text));
}

double DecimalDe(const Variant& value) {
  switch (value.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
      return value.AsFloat();
    case TVarType::String: {
      std::string text = value.AsString();
      text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
      double result = 0;
      return TryStrToFloat(text, result, Numeros()) ? result : 0;
    }
    default:
      return 0;
  }
}

std::string CondicaoCarregar(const std::string& nome, int32_t empresa, int32_t idUsuario, const std::string& estacao) {
  return Format(
      "Parametro = '%s' AND (Empresa = %d OR Empresa IS NULL) AND (IdUsuario = %d OR IdUsuario IS NULL) AND "
      "(Estacao = '%s' OR Estacao IS NULL) ",
      EscapeQuotes(nome), empresa, idUsuario, EscapeQuotes(estacao));
}

std::optional<int32_t> IdExistentePorNome(const std::string& nome) {
  IQueryPtr query = OpenQuery(Format("SELECT IdParametro FROM TGerParametros WHERE Parametro=%s", QuotedSql(nome)));
  if (query->Eof()) return std::nullopt;
  const int32_t id = query->FieldByName("IdParametro").AsInteger();
  if (id == 0) return std::nullopt;
  return id;
}

// Runs the insert with ProximoIdParametro, again with a new id when another program took that one first.
// Returns the id written.
int32_t InserirComNovoId(const std::function<void(int32_t)>& inserir) {
  return static_cast<int32_t>(InserirComProximoId([] { return int64_t{ProximoIdParametro()}; },
                                                  [&](int64_t id) { inserir(static_cast<int32_t>(id)); },
                                                  kTentativasDeId));
}

std::mutex& SessaoLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<TParametros>& SessaoConjunto() {
  static std::shared_ptr<TParametros> parametros;
  return parametros;
}

}  // namespace

// ---- definitions ----------------------------------------------------------------------------------------

Variant TPadraoParametro::Valor() const {
  switch (Kind) {
    case TKind::Integer:
      return Variant(static_cast<long long>(Inteiro));
    case TKind::Text:
      return Variant(std::string(Texto ? Texto : ""));
    case TKind::Boolean:
      return Variant(Logico);
    case TKind::Decimal:
      return Variant(Currency::FromDouble(Decimal));
    case TKind::Now:
      return Variant(Now());
  }
  return Variant();
}

TTipoParametro TipoDoPadrao(const Variant& padrao) {
  switch (padrao.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
      return TTipoParametro::Integer;
    case TVarType::Double:
    case TVarType::Currency:
      return TTipoParametro::Decimal;
    case TVarType::DateTime:
    case TVarType::String:
      return TTipoParametro::Text;
    case TVarType::Boolean:
      return TTipoParametro::Boolean;
    default:
      throw ETipoParametroNaoSuportado("Tipo de parâmetro não suportado!");
  }
}

std::string TextoParametro(const Variant& value) {
  switch (value.Type()) {
    case TVarType::Empty:
    case TVarType::Null:
      return {};
    case TVarType::Boolean:
      return value.AsBoolean() ? "1" : "0";
    case TVarType::Integer:
    case TVarType::Int64:
      return IntToStr(value.AsInt64());
    case TVarType::Double:
      return FloatToStr(value.AsFloat(), Numeros());
    case TVarType::Currency:
      return CurrToStr(value.AsCurrency(), Numeros());
    case TVarType::DateTime:
      return DateTimeToStr(value.AsDateTime(), DisplayFormatSettings());
    case TVarType::String:
      return value.AsString();
  }
  return {};
}

std::string EstacaoDeTrabalho() {
  return ComputerName() + "-" + UserName();
}

std::string SqlCarregarParametro(const std::string& nome, int32_t empresa, int32_t idUsuario,
                                 const std::string& estacao) {
  return "SELECT IdParametro, Valor FROM TGerParametros WHERE " + CondicaoCarregar(nome, empresa, idUsuario, estacao) +
         kOrdemDeEscopo;
}

// ---- one parameter --------------------------------------------------------------------------------------

TParametro::TParametro(const TDefinicaoParametro& definicao, int32_t empresa, int32_t idUsuario,
                       const std::string& estacao)
    : numero_(static_cast<uint16_t>(definicao.Numero)),
      nome_(UpperCase(definicao.Nome)),
      descricao_(definicao.Descricao ? definicao.Descricao : ""),
      escopo_(definicao.Escopo),
      secreto_(definicao.Secreto),
      empresa_(empresa),
      usuarioConjunto_(idUsuario),
      estacaoConjunto_(estacao),
      padraoDado_(definicao.Padrao.Valor()) {
  tipo_ = TipoDoPadrao(padraoDado_);
  padrao_ = tipo_ == TTipoParametro::Boolean && padraoDado_.AsBoolean() ? Variant(1) : padraoDado_;
  valor_ = padraoDado_;
  if (escopo_ & kEstacao) estacao_ = estacao;
  if (escopo_ & kUsuario) idUsuario_ = idUsuario;
}

int32_t TParametro::IdRegistro() const {
  std::lock_guard guard(lock_);
  return idRegistro_;
}

bool TParametro::Carregado() const {
  std::lock_guard guard(lock_);
  return carregado_;
}

bool TParametro::Modificado() const {
  std::lock_guard guard(lock_);
  return modificado_;
}

Variant TParametro::Valor() const {
  std::lock_guard guard(lock_);
  return valor_;
}

Variant TParametro::Padrao() const {
  return padrao_;
}

void TParametro::SetValor(const Variant& value) {
  std::lock_guard guard(lock_);
  SetValorLocked(value);
}

void TParametro::SetValorLocked(const Variant& value) {
  if (value.IsNull()) {
    valor_ = VazioDoTipo(tipo_);
    return;
  }
  const std::string novo = TextoParametro(value);
  if (TextoParametro(valor_) == novo) return;
  valor_ = tipo_ == TTipoParametro::Integer && novo.empty() ? padraoDado_ : value;
  modificado_ = true;
}

bool TParametro::IgualAoPadraoLocked() const {
  switch (tipo_) {
    case TTipoParametro::Integer:
      return InteiroDe(valor_) == InteiroDe(padrao_);
    case TTipoParametro::Boolean:
      return LogicoDe(valor_) == LogicoDe(padrao_);
    case TTipoParametro::Decimal:
      return DecimalDe(valor_) == DecimalDe(padrao_);
    case TTipoParametro::Text:
      break;
  }
  return TextoParametro(valor_) == TextoParametro(padrao_);
}

int32_t TParametro::AsInteger() const {
  std::lock_guard guard(lock_);
  return InteiroDe(valor_);
}

bool TParametro::AsBoolean() const {
  std::lock_guard guard(lock_);
  return tipo_ == TTipoParametro::Boolean ? LogicoDe(valor_) : InteiroDe(valor_) != 0;
}

double TParametro::AsFloat() const {
  std::lock_guard guard(lock_);
  return DecimalDe(valor_);
}

std::string TParametro::AsString() const {
  std::lock_guard guard(lock_);
  std::string text = TextoParametro(valor_);
  return text.empty() ? TextoParametro(padrao_) : text;
}

void TParametro::Carregar() {
  struct TLinha {
    int32_t id;
    Variant valor;
  };
  std::vector<TLinha> linhas;
  try {
    IQueryPtr query = OpenQuery(SqlCarregarParametro(nome_, empresa_, usuarioConjunto_, estacaoConjunto_));
    for (; !query->Eof(); query->Next()) {
      TField& valor = query->FieldByName("Valor");
      linhas.push_back({query->FieldByName("IdParametro").AsInteger(),
                        valor.IsNull() ? Variant::Null() : Variant(valor.AsString())});
    }
  } catch (...) {
    std::lock_guard guard(lock_);
    carregado_ = true;  // a failed load is not retried on every read
    throw;
  }
  std::lock_guard guard(lock_);
  for (const TLinha& linha : linhas) {
    SetValorLocked(linha.valor);
    idRegistro_ = linha.id;
    modificado_ = false;
  }
  carregado_ = true;
}

void TParametro::Gravar() {
  std::lock_guard io(io_);
  Variant valor;
  bool noPadrao = false;
  {
    std::lock_guard guard(lock_);
    if (!modificado_) return;
    valor = valor_;
    noPadrao = IgualAoPadraoLocked();
  }
  const bool porEmpresa = escopo_ & kEmpresa, porEstacao = escopo_ & kEstacao, porUsuario = escopo_ & kUsuario;

  // The row of exactly this scope; a row of a wider scope read by the load is never the one written.
  std::string sql = "SELECT IdParametro FROM TGerParametros WHERE " + Format("Parametro = %s", QuotedSql(nome_));
  sql += porEmpresa ? Format(" AND Empresa = %d", empresa_) : std::string(" AND Empresa IS NULL");
  sql += porUsuario ? Format(" AND IdUsuario = %d", idUsuario_) : std::string(" AND IdUsuario IS NULL");
  sql += porEstacao ? Format(" AND Estacao = %s", QuotedSql(estacao_)) : std::string(" AND Estacao IS NULL");
  const Variant encontrado = QueryScalar(sql);
  const int32_t exato = encontrado.IsEmptyOrNull() ? 0 : encontrado.AsInteger();

  const auto concluir = [&](int32_t id) {
    std::lock_guard guard(lock_);
    idRegistro_ = id;
    if (TextoParametro(valor_) == TextoParametro(valor)) modificado_ = false;
  };

  if (noPadrao && exato > 0) {
    // Deleting is right only when no other row would then apply in its place.
    const Variant outras = QueryScalar("SELECT COUNT(*) FROM TGerParametros WHERE " +
                                       CondicaoCarregar(nome_, empresa_, usuarioConjunto_, estacaoConjunto_) +
                                       Format("AND IdParametro <> %d", exato));
    if (outras.AsInteger() == 0) {
      DeleteFromTable("TGerParametros", "IdParametro=%d", exato);
      concluir(0);
      return;
    }
  }

  const std::string texto =
      tipo_ == TTipoParametro::Boolean ? std::string(LogicoDe(valor) ? "1" : "0") : TextoParametro(valor);
  std::vector<fb::Value> valores{int64_t{0},
                                 nome_,
                                 DateTimeToFb(Now()),
                                 texto,
                                 porEmpresa ? fb::Value(int64_t{empresa_}) : fb::Value(),
                                 porUsuario ? fb::Value(int64_t{idUsuario_}) : fb::Value(),
                                 porEstacao ? fb::Value(estacao_) : fb::Value()};
  // Values are bound, so none of them (secrets included) ever appears in a statement text or its errors.
  TPooledConnection connection;
  const auto executar = [&](const std::string& statement, int32_t id) {
    valores[0] = int64_t{id};
    try {
      connection->ExecuteDirect(statement, valores);
    } catch (const fb::Error& e) {
      if (EhChaveDuplicada(e)) throw;
      RaiseDatabaseError(e, statement, false);
    }
  };
  if (exato > 0) {
    executar("UPDATE OR INSERT" + std::string(kGravar) + " MATCHING (IdParametro)", exato);
    concluir(exato);
  } else {
    concluir(InserirComNovoId([&](int32_t id) { executar("INSERT" + std::string(kGravar), id); }));
  }
}

// ---- the set --------------------------------------------------------------------------------------------

TParametros::TParametros(int32_t empresa, int32_t idUsuario) : TParametros(empresa, idUsuario, EstacaoDeTrabalho()) {}

TParametros::TParametros(int32_t empresa, int32_t idUsuario, std::string estacao)
    : empresa_(empresa), idUsuario_(idUsuario), estacao_(std::move(estacao)) {
  conjunto_ = Definir();
  if (TFirebirdEventBus* bus = FirebirdEventBus()) {
    bus->Subscribe(kEventoAtualizados, this, &TParametros::EventoRecebido);
    barramento_ = bus;
  }
}

TParametros::~TParametros() {
  // Only the bus subscribed to, and only while it is still the process's.
  if (barramento_ && FirebirdEventBus() == barramento_)
    barramento_->Unsubscribe(kEventoAtualizados, this, &TParametros::EventoRecebido);
}

std::shared_ptr<const TParametros::TConjunto> TParametros::Definir() const {
  auto conjunto = std::make_shared<TConjunto>();
  conjunto->reserve(kQuantidadeParametros);
  for (const TDefinicaoParametro& definicao : DefinicoesParametros())
    conjunto->push_back(std::make_shared<TParametro>(definicao, empresa_, idUsuario_, estacao_));
  return conjunto;
}

std::shared_ptr<const TParametros::TConjunto> TParametros::Conjunto() const {
  std::lock_guard guard(lock_);
  return conjunto_;
}

TParametroPtr TParametros::GetParametro(TParametroEnum numero) {
  return GetParametro(static_cast<size_t>(numero));
}

TParametroPtr TParametros::GetParametro(size_t numero) {
  if (numero >= kQuantidadeParametros)
    throw EParametroInvalido(Format("Parâmetro %d inexistente!", static_cast<int64_t>(numero)));
  TParametroPtr parametro = Conjunto()->at(numero);
  if (!parametro->Carregado()) {
    std::lock_guard io(parametro->io_);
    if (!parametro->Carregado()) parametro->Carregar();
  }
  return parametro;
}

void TParametros::Gravar() {
  for (const TParametroPtr& parametro : *Conjunto()) parametro->Gravar();
}

void TParametros::Recarregar() {
  std::shared_ptr<const TConjunto> novo = Definir();
  std::lock_guard guard(lock_);
  conjunto_ = std::move(novo);
}

void TParametros::EventoRecebido(const std::string& nome) {
  if (nome == kEventoAtualizados) Recarregar();
}

// ---- the session's set ----------------------------------------------------------------------------------

void SetParametrosSessao(std::shared_ptr<TParametros> parametros) {
  std::lock_guard guard(SessaoLock());
  SessaoConjunto() = std::move(parametros);
}

std::shared_ptr<TParametros> ParametrosSessao() {
  std::lock_guard guard(SessaoLock());
  return SessaoConjunto();
}

TParametroPtr Parametro(TParametroEnum numero) {
  std::shared_ptr<TParametros> parametros = ParametrosSessao();
  if (!parametros) throw EParametroInvalido("Parâmetros do sistema não carregados!");
  return parametros->GetParametro(numero);
}

Variant ValorParametro(TParametroEnum numero) {
  return Parametro(numero)->Valor();
}

void GravarParametro(TParametroEnum numero, const Variant& valor) {
  TParametroPtr parametro = Parametro(numero);
  parametro->SetValor(valor);
  parametro->Gravar();
}

// ---- named values ---------------------------------------------------------------------------------------

int32_t ProximoIdParametro() {
  const Variant maximo = QueryScalar("SELECT COALESCE(MAX(IdParametro), 0) FROM TGerParametros");
  return (maximo.IsEmptyOrNull() ? 0 : maximo.AsInteger()) + 1;
}

int32_t IdParametroPorNome(const std::string& nome) {
  const std::optional<int32_t> id = IdExistentePorNome(nome);
  return id ? *id : ProximoIdParametro();
}

void GravarParametroPorNome(const std::string& nome, const std::string& valor) {
  if (const std::optional<int32_t> id = IdExistentePorNome(nome)) {
    ExecuteSQLFmt("UPDATE OR INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (%d, %s, %s)", *id,
                  QuotedSql(nome), QuotedSql(valor));
    return;
  }
  // A new row is inserted, never matched: a taken id must fail, not overwrite another name's row.
  InserirComNovoId([&](int32_t id) {
    ExecuteSQLFmt("INSERT INTO TGerParametros (IdParametro, Parametro, Valor) VALUES (%d, %s, %s)", id, QuotedSql(nome),
                  QuotedSql(valor));
  });
}

}  // namespace zyl
