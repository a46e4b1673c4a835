/*
 * Reads the CFOP, CEST, ICMS group rate and interstate ICMS matrix tables into one immutable
 * snapshot and answers tax lookups from it. Inicializar reads all four, publishes the snapshot in
 * process-wide state under a lock, and subscribes to group, CEST and CFOP change events. Each such
 * event rereads its one table and publishes a new snapshot that shares the other three. Lookups
 * reach the snapshot through a per-thread copy, refreshed only when the published version changes;
 * before Inicializar or after Finalizar they give false, zero or empty results. PesquisarCEST
 * checks for a snapshot but queries TEstCEST directly.
 */
#include "catalog/taxes/ModuloTributario.h"

#include "catalog/taxes/CFOP.h"
#include "catalog/taxes/GrupoICMS.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/TableList.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace vexa {

namespace {

constexpr char kSelectCFOP[] = "SELECT Codigo, Descricao, IdRelacionada, MovimentaEstoque FROM TGerCFOP";
constexpr char kSelectCEST[] =
    "SELECT CEST, NCM, DESCRICAO, AliqMVA, AliqMVA1, LPAD(CEST, 2) AS SEGMENTO FROM TEstCEST";
// The left join yields one row per group and state, and a single row with a null state for a group
// with no state rates.
constexpr char kSelectICMS[] =
    "SELECT Grp.IdTributacao, Grp.Tipo, Grp.LimiteMaximo, Grp.AproveitarCredito, UF.Estado, UF.AliqCompra, "
    "UF.AliqCompraRed, UF.AliqVenda, UF.AliqReducao, UF.Aliq_FCP_DEST, UF.ICMSST_Reducao, UF.ICMSST_Aliquota, "
    "UF.CBenef FROM TEstTributacao Grp LEFT JOIN TEstTributacaoEstados UF ON UF.IdTributacao = Grp.IdTributacao";
// One row per origin state, holding Origem and one DESTINO_<UF> column per destination state.
constexpr char kSelectMatriz[] = "SELECT * FROM TGerIcms";
// The CEST of goods "not listed elsewhere": found by its code alone.
constexpr char kCESTGenerico[] = "0199900";
// Marks the matrix's destination columns; the rest of the column name is the state.
constexpr std::string_view kPrefixoDestino = "DESTINO_";

struct TLinhaCFOP {
  std::string Descricao;
  std::string IdRelacionada;
  bool MovimentaEstoque = false;
};
using TTabelaCFOP = std::unordered_map<std::string, TLinhaCFOP>;

struct TLinhaCEST {
  double AliqMVA = 0;
  double AliqMVA1 = 0;
};
// By CEST, its rows by NCM in the order of the table's index (CEST; NCM; SEGMENTO).
using TTabelaCEST = std::unordered_map<std::string, std::map<std::string, TLinhaCEST, std::less<>>>;

struct TLinhaICMS {
  double AliqCompra = 0;
  double AliqCompraRed = 0;
  double AliqVenda = 0;
  double AliqReducao = 0;
  double ReducaoICMSST = 0;
  double AliqICMSST = 0;
  std::string CBenef;
};
// By group, its rows by state.
using TTabelaICMS = std::unordered_map<int32_t, std::map<std::string, TLinhaICMS, std::less<>>>;
// By origin state, the rate to each destination state; the origin's own column is its internal rate.
using TMatrizICMS = std::unordered_map<std::string, std::map<std::string, double, std::less<>>>;

// One snapshot of the four tables. Never changed once published: a refresh publishes a new one.
struct TTabelas {
  std::shared_ptr<const TTabelaCFOP> CFOP;
  std::shared_ptr<const TTabelaCEST> CEST;
  std::shared_ptr<const TTabelaICMS> ICMS;
  std::shared_ptr<const TMatrizICMS> Matriz;
};

// The process's module and the snapshot it published. The version changes with every publication, so a
// thread can tell whether its own copy is still the current one without taking the lock.
struct TEstado {
  std::mutex lock;
  // The module that published the snapshot; only it may refresh or withdraw it.
  const TModuloTributario* modulo = nullptr;
  std::shared_ptr<const TTabelas> tabelas;
  // Starts at 1 while each thread's copy starts at 0, so a thread's first call always takes the
  // lock and copies, even before anything is published.
  std::atomic<uint64_t> versao{1};
};

TEstado& Estado() {
  // Function-local static: built on first use and shared by every thread.
  static TEstado estado;
  return estado;
}

// Under the state's lock.
void Publicar(TEstado& estado, std::shared_ptr<const TTabelas> tabelas) {
  estado.tabelas = std::move(tabelas);
  // The release pairs with the acquire in TabelasAtuais, so a thread that sees the new version
  // also sees the new pointer.
  estado.versao.fetch_add(1, std::memory_order_release);
}

// The current snapshot as this thread last took it (null without a module). Each thread keeps its own
// reference, so lookups share no counter; the pointer stays valid until this thread's next call.
const TTabelas* TabelasAtuais() {
  struct TCopia {
    uint64_t versao = 0;
    std::shared_ptr<const TTabelas> tabelas;
  };
  thread_local TCopia copia;
  TEstado& estado = Estado();
  // Example: a copy at version 3 with the state at 4 takes the lock once and records 4; later
  // calls skip the lock until the next publication.
  if (copia.versao != estado.versao.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(estado.lock);
    copia.tabelas = estado.tabelas;
    // Read again under the lock, because another publication may come between the check and the
    // lock; the version recorded is then the one of the pointer copied.
    copia.versao = estado.versao.load(std::memory_order_relaxed);
  }
  return copia.tabelas.get();
}

// ---- reading the tables, on the calling thread's connection ---------------------------------------------

std::shared_ptr<const TTabelaCFOP> LerCFOP() {
  // Filled privately and returned as const, so nothing writes to it once it is in a snapshot.
  auto tabela = std::make_shared<TTabelaCFOP>();
  zyl::IQueryPtr query = zyl::OpenQuery(kSelectCFOP);
  for (; !query->Eof(); query->Next()) {
    // operator[] adds the code; a code appearing twice keeps the later row's values.
    TLinhaCFOP& linha = (*tabela)[query->FieldByName("Codigo").AsString()];
    linha.Descricao = query->FieldByName("Descricao").AsString();
    linha.IdRelacionada = query->FieldByName("IdRelacionada").AsString();
    // Only the exact text "S" moves stock; any other value reads as false.
    linha.MovimentaEstoque = query->FieldByName("MovimentaEstoque").AsString() == "S";
  }
  return tabela;
}

std::shared_ptr<const TTabelaCEST> LerCEST() {
  auto tabela = std::make_shared<TTabelaCEST>();
  zyl::IQueryPtr query = zyl::OpenQuery(kSelectCEST);
  for (; !query->Eof(); query->Next()) {
    // Grouped by CEST, then by NCM; a repeated pair of CEST and NCM keeps the later row.
    TLinhaCEST& linha = (*tabela)[query->FieldByName("CEST").AsString()][query->FieldByName("NCM").AsString()];
    linha.AliqMVA = query->FieldByName("AliqMVA").AsFloat();
    linha.AliqMVA1 = query->FieldByName("AliqMVA1").AsFloat();
  }
  return tabela;
}

std::shared_ptr<const TTabelaICMS> LerICMS() {
  auto tabela = std::make_shared<TTabelaICMS>();
  zyl::IQueryPtr query = zyl::OpenQuery(kSelectICMS);
  for (; !query->Eof(); query->Next()) {
    // The group's entry is created before the null check, so a group with no state rates exists
    // with an empty map and lookups fall back to the matrix.
    auto& estados = (*tabela)[query->FieldByName("IdTributacao").AsInteger()];
    if (query->FieldByName("Estado").IsNull()) continue;  // a group without rates in any state
    TLinhaICMS& linha = estados[query->FieldByName("Estado").AsString()];
    linha.AliqCompra = query->FieldByName("AliqCompra").AsFloat();
    linha.AliqCompraRed = query->FieldByName("AliqCompraRed").AsFloat();
    linha.AliqVenda = query->FieldByName("AliqVenda").AsFloat();
    linha.AliqReducao = query->FieldByName("AliqReducao").AsFloat();
    linha.ReducaoICMSST = query->FieldByName("ICMSST_Reducao").AsFloat();
    linha.AliqICMSST = query->FieldByName("ICMSST_Aliquota").AsFloat();
    linha.CBenef = query->FieldByName("CBenef").AsString();
  }
  return tabela;
}

std::shared_ptr<const TMatrizICMS> LerMatriz() {
  auto matriz = std::make_shared<TMatrizICMS>();
  zyl::IQueryPtr query = zyl::OpenQuery(kSelectMatriz);
  for (; !query->Eof(); query->Next()) {
    // Origem is used as read, while destination names are upper-cased; e.g. a column Destino_sp
    // becomes key "SP" under that row's origin.
    auto& destinos = (*matriz)[query->FieldByName("Origem").AsString()];
    for (zyl::TField& campo : query->Fields()) {
      const std::string& nome = campo.FieldName();
      // The name must be longer than the prefix, so a column named just DESTINO_ is skipped, and
      // Origem never matches.
      if (nome.size() > kPrefixoDestino.size() &&
          zyl::AsciiSameText(nome.substr(0, kPrefixoDestino.size()), kPrefixoDestino))
        destinos[zyl::AsciiUpperCase(nome.substr(kPrefixoDestino.size()))] = campo.AsFloat();
    }
  }
  return matriz;
}

// The rate of the matrix from the origin to the destination; false without that row.
bool AliquotaDaMatriz(const TMatrizICMS& matriz, const std::string& origem, const std::string& destino,
                      double& aliquota) {
  auto linha = matriz.find(origem);
  if (linha == matriz.end()) return false;
  auto coluna = linha->second.find(destino);
  // A state the matrix has no column for has no rate.
  aliquota = coluna == linha->second.end() ? 0 : coluna->second;
  // True means the origin row exists, even when the rate set is 0 for lack of a column.
  return true;
}

}  // namespace

// ---- lifecycle ------------------------------------------------------------------------------------------

TModuloTributario::~TModuloTributario() {
  // Finalizar's guards make a repeated call skip the unsubscribe and the withdrawal.
  Finalizar();
}

void TModuloTributario::Inicializar() {
  // All four are read before the lock is taken; if any read throws, nothing is published and no
  // event is subscribed.
  auto tabelas = std::make_shared<TTabelas>();
  tabelas->CFOP = LerCFOP();
  tabelas->CEST = LerCEST();
  tabelas->ICMS = LerICMS();
  tabelas->Matriz = LerMatriz();
  {
    TEstado& estado = Estado();
    std::lock_guard<std::mutex> guard(estado.lock);
    // A later module's Inicializar takes over; the earlier module then fails the owner checks in
    // Atualizar and Finalizar.
    estado.modulo = this;
    Publicar(estado, std::move(tabelas));
  }
  // Subscribed only after publishing, so a refresh always finds a snapshot to copy.
  zyl::GetEventBus().Subscribe<TEventoGrupoIcmsAtualizado, TEventoCESTsAtualizados, TEventoCFOPAtualizado>(*this);
  inscrito_ = true;
}

void TModuloTributario::Finalizar() {
  if (inscrito_) {
    // Returns once no refresh of this module is running.
    zyl::GetEventBus().Unsubscribe(*this);
    inscrito_ = false;
  }
  std::shared_ptr<const TTabelas> antigas;  // freed outside the lock
  {
    TEstado& estado = Estado();
    std::lock_guard<std::mutex> guard(estado.lock);
    // A module that is no longer the publisher leaves the current snapshot alone.
    if (estado.modulo == this) {
      estado.modulo = nullptr;
      antigas = estado.tabelas;
      // Publishing null moves the version, so each thread's next lookup drops its copy and returns
      // an empty result.
      Publicar(estado, nullptr);
    }
  }
  TModuloSistema::Finalizar();
}

void TModuloTributario::Handle(zyl::TEvent& event) {
  const zyl::TEventClass& classe = event.EventClass();
  // InheritsFrom lets subclasses of these events refresh too; the first matching class decides
  // which table.
  if (classe.InheritsFrom(zyl::EventClassOf<TEventoGrupoIcmsAtualizado>()))
    Atualizar(tbICMS);
  else if (classe.InheritsFrom(zyl::EventClassOf<TEventoCESTsAtualizados>()))
    Atualizar(tbCEST);
  else if (classe.InheritsFrom(zyl::EventClassOf<TEventoCFOPAtualizado>()))
    Atualizar(tbCFOP);
}

void TModuloTributario::Atualizar(TTabela tabela) {
  // Numbers this refresh among those started for the table. Example: ICMS refreshes 1 and 2 run at
  // once; if 2 publishes first, publicadas_ becomes 2 and refresh 1 drops its older read.
  const uint64_t ordem = iniciadas_[tabela].fetch_add(1) + 1;
  TTabelas lidas;
  // Events never reread the matrix, which stays as Inicializar read it.
  switch (tabela) {
    case tbCFOP:
      lidas.CFOP = LerCFOP();
      break;
    case tbCEST:
      lidas.CEST = LerCEST();
      break;
    case tbICMS:
      lidas.ICMS = LerICMS();
      break;
  }

  TEstado& estado = Estado();
  std::lock_guard<std::mutex> guard(estado.lock);
  // A refresh that began later has already published what it read.
  if (estado.modulo != this || !estado.tabelas || ordem <= publicadas_[tabela]) return;
  publicadas_[tabela] = ordem;
  // Copies the four pointers; tables not reread stay shared with the previous snapshot, which
  // threads still holding it keep alive.
  auto novas = std::make_shared<TTabelas>(*estado.tabelas);
  if (lidas.CFOP) novas->CFOP = std::move(lidas.CFOP);
  if (lidas.CEST) novas->CEST = std::move(lidas.CEST);
  if (lidas.ICMS) novas->ICMS = std::move(lidas.ICMS);
  Publicar(estado, std::move(novas));
}

// ---- lookups --------------------------------------------------------------------------------------------

bool TModuloTributario::CarregarCFOP(TCFOP& cfop, std::string codigo) {
  // An empty code fails without touching cfop.
  if (codigo.empty()) return false;
  const TTabelas* tabelas = TabelasAtuais();
  if (!tabelas) return false;
  // Cleared before the search, so an unknown code leaves Codigo empty while the other fields keep
  // their old values.
  cfop.Codigo.clear();
  auto linha = tabelas->CFOP->find(codigo);
  if (linha == tabelas->CFOP->end()) return false;
  cfop.Codigo = std::move(codigo);
  cfop.Descricao = linha->second.Descricao;
  cfop.MovimentaEstoque = linha->second.MovimentaEstoque;
  cfop.IdRelacionada = linha->second.IdRelacionada;
  return true;
}

double TModuloTributario::AliquotaMVAPorCEST(const std::string& cest, const std::string& ncm, bool primeiraMVA) {
  if (cest.empty()) return 0;
  const TTabelas* tabelas = TabelasAtuais();
  if (!tabelas) return 0;
  auto linhas = tabelas->CEST->find(cest);
  if (linhas == tabelas->CEST->end()) return 0;
  auto mva = [primeiraMVA](const TLinhaCEST& linha) { return primeiraMVA ? linha.AliqMVA : linha.AliqMVA1; };

  // Tries the NCM's prefixes from its full length down to 2 characters; e.g. "22021000" tries
  // "22021000", "2202100" and so on down to "22", and the first stored NCM under the CEST equal to
  // a prefix wins.
  for (size_t tamanho = zyl::Utf8Length(ncm); tamanho > 1; --tamanho) {
    // The generic CEST takes its first row in NCM order, whatever the NCM, but only when the NCM
    // has at least 2 characters, so that the loop runs.
    if (cest == kCESTGenerico) return linhas->second.empty() ? 0 : mva(linhas->second.begin()->second);
    auto linha = linhas->second.find(zyl::Utf8Left(ncm, tamanho));
    if (linha != linhas->second.end()) return mva(linha->second);
  }
  return 0;
}

double TModuloTributario::AliquotaMVA(bool primeiraMVA, bool beneficio, uint8_t tipoAnexo, const TCEST& cest) {
  // For annex kinds 1 and 2 with a benefit, the larger MVA is taken when the parameter says the
  // reduction is not used; otherwise primeiraMVA picks one.
  if ((tipoAnexo == 1 || tipoAnexo == 2) && beneficio &&
      zyl::Parametro(zyl::TParametroEnum::NaoAproveitaReducaoMVA)->AsBoolean())
    return std::max(cest.AliqMVA, cest.AliqMVA1);
  return primeiraMVA ? cest.AliqMVA : cest.AliqMVA1;
}

double TModuloTributario::AliquotaMVA(const TCEST& cest, uint8_t beneficioNCM, bool grupoConv52) {
  // A Conv52 group asks for the second MVA with the benefit; any other group asks for the first
  // MVA without it.
  return AliquotaMVA(!grupoConv52, grupoConv52, beneficioNCM, cest);
}

void TModuloTributario::BuscarAliquotasICMS(int32_t idTributacao, const std::string& ufOrigem,
                                            const std::string& ufDestino, TIcmsInterestadual& resultado) {
  // The caller's CBenef survives the reset and is replaced only when the group has a row for the
  // destination.
  const std::string cBenef = std::move(resultado.CBenef);
  resultado = TIcmsInterestadual{};
  resultado.CBenef = cBenef;
  const TTabelas* tabelas = TabelasAtuais();
  // With no snapshot, or neither state given, every rate stays zero.
  if (!tabelas || (ufOrigem.empty() && ufDestino.empty())) return;
  resultado.UFOrigem = ufOrigem;
  resultado.UFDestino = ufDestino;
  // With one state missing, the states are filled in and every rate stays zero.
  if (ufOrigem.empty() || ufDestino.empty()) return;

  const auto grupo = tabelas->ICMS->find(idTributacao);
  auto linhaDoEstado = [&](const std::string& uf) -> const TLinhaICMS* {
    if (grupo == tabelas->ICMS->end()) return nullptr;
    auto linha = grupo->second.find(uf);
    return linha == grupo->second.end() ? nullptr : &linha->second;
  };
  const TMatrizICMS& matriz = *tabelas->Matriz;

  if (const TLinhaICMS* origem = linhaDoEstado(ufOrigem)) {
    resultado.AliqCompra = origem->AliqCompra;
    resultado.AliqCompraRed = origem->AliqCompraRed;
  } else {
    // With no group rate for the origin, the matrix's origin-to-destination rate is used, or 0
    // without that origin row; AliqCompraRed stays 0.
    AliquotaDaMatriz(matriz, ufOrigem, ufDestino, resultado.AliqCompra);
  }
  if (const TLinhaICMS* destino = linhaDoEstado(ufDestino)) {
    resultado.AliqVenda = destino->AliqVenda;
    resultado.AliqReducao = destino->AliqReducao;
    resultado.ReducaoICMSST = destino->ReducaoICMSST;
    resultado.AliqICMSST = destino->AliqICMSST;
    resultado.CBenef = destino->CBenef;
  } else {
    // With no group rate for the destination, its internal rate from the matrix is used; the
    // substitution fields stay 0.
    AliquotaDaMatriz(matriz, ufDestino, ufDestino, resultado.AliqVenda);
  }
  // Both internal rates come from the matrix diagonal, whatever the group. Example: SP to RJ with
  // no group rows gives AliqCompra = Matriz[SP][RJ] and AliqVenda = AliqInternaDestino =
  // Matriz[RJ][RJ].
  AliquotaDaMatriz(matriz, ufDestino, ufDestino, resultado.AliqInternaDestino);
  AliquotaDaMatriz(matriz, ufOrigem, ufOrigem, resultado.AliqInternaOrigem);
}

void TModuloTributario::PesquisarCEST(const std::string& ncm, const std::string& cest,
                                      const std::vector<std::string>& segmentos, TPesquisaCEST& resultado) {
  // Starts empty, so a search that stops early leaves Quantidade at 0 and no CEST.
  resultado = TPesquisaCEST{};
  if (!TabelasAtuais() || ncm.empty()) return;

  std::string filtro;
  // A segment is the first two characters of the CEST; with no segments given, segment 28 is left
  // out.
  if (!segmentos.empty()) {
    std::vector<std::string> citados;
    for (const std::string& segmento : segmentos) citados.push_back(zyl::QuotedSql(segmento));
    filtro = " AND (LEFT(CEST, 2)) IN (" + zyl::Join(citados, ",") + ") ";
  } else {
    filtro = " AND (LEFT(CEST, 2)<>" + zyl::QuotedSql("28") + ")";
  }

  std::string condicao;
  std::vector<zyl::Variant> valores;
  if (cest != kCESTGenerico) {
    // One placeholder per prefix length; e.g. NCM "22021000" binds "22", "2202", "22021",
    // "220210", "2202100" and "22021000".
    condicao = "WHERE (NCM=? OR NCM=? OR NCM=? OR NCM=? OR NCM=? OR NCM=?)";
    // Characters, not bytes: a cut sequence would be malformed text for the engine.
    for (size_t tamanho : {2, 4, 5, 6, 7, 8}) valores.emplace_back(zyl::Utf8Left(ncm, tamanho));
    if (!cest.empty()) {
      // A pooled connection is taken only to check the column's width.
      zyl::TPooledConnection conexao;
      // A code longer than the column matches no row (and the engine would refuse to compare it).
      if (!zyl::FitsColumn(*conexao, "TEstCEST", "CEST", cest)) return;
      condicao += " AND CEST=? ";
      valores.emplace_back(cest);
    }
  } else {
    // The generic CEST matches by code alone, with no NCM and no bound values.
    condicao = std::string("WHERE CEST=") + zyl::QuotedSql(kCESTGenerico) + " ";
  }

  zyl::IQueryPtr query = zyl::NewQuery();
  // Longest NCM first, so the row read below is the most specific match.
  query->SetSQL("SELECT * FROM TEstCEST " + condicao + filtro + " ORDER BY CHAR_LENGTH(NCM) DESC");
  // Bound by position, in the order the ? marks appear.
  for (size_t i = 0; i < valores.size(); ++i) query->Params()[i].SetValue(valores[i]);
  query->Open();
  if (query->Eof()) return;
  resultado.CEST = query->FieldByName("CEST").AsString();
  resultado.NCM = query->FieldByName("NCM").AsString();
  resultado.Descricao = query->FieldByName("DESCRICAO").AsString();
  resultado.Segmento = resultado.CEST.substr(0, 2);
  resultado.AliqMVA = query->FieldByName("AliqMVA").AsFloat();
  resultado.AliqMVA1 = query->FieldByName("AliqMVA1").AsFloat();
  // Counts every matching row from the cursor's current position, so the row already read is
  // included.
  for (; !query->Eof(); query->Next()) ++resultado.Quantidade;
}

}  // namespace vexa
