/*
 * Maps invoice model numbers to their codes and back, and stores the entry operation natures
 * together with their tax matrix. A nature is an active record: Load reads its row and Save writes
 * it. Tributacoes() creates the matrix on first use, and Carregar fills it with one blank entry
 * per key combination, with the stored rows laid over those entries. Carregar does nothing to a
 * matrix that already has entries, so reading a different nature's matrix needs Limpar first.
 */
#include "fiscal/incoming/NaturezaOperacaoEnt.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Strings.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

const char* const kSelectOperacao = "SELECT * FROM TNFNOperacao WHERE IdOperacao=%d";
const char* const kSelectTributacoes = "SELECT * FROM TNFNOperacaoTributacao WHERE IdOperacao=%d";

// By model number; 10 has no code.
constexpr std::array<std::string_view, kQtdeModelosEntrada> kCodigosModelo{"01", "1B", "04", "06", "21", "22",
                                                                           "28", "29", "55", "57", "",   "65"};

// Gives the position of a key in the order Carregar builds: ((purpose - 1) * 15 + ICMS kind) * 2,
// plus 1 when interstate. For purpose 2, kind 3, interstate: (15 + 3) * 2 + 1 = 37. The caller
// must keep purpose in 1..11 and kind in 0..14, which Carregar checks before calling.
size_t IndiceTributacao(int32_t idGrupoTipo, int32_t tipoICMS, bool interestadual) {
  return (static_cast<size_t>(idGrupoTipo - 1) * kQtdeTiposICMSEntrada + static_cast<size_t>(tipoICMS)) * 2 +
         (interestadual ? 1 : 0);
}

}  // namespace

std::string ModeloParaCodigo(int modelo) {
  // A negative number, or any number from 12 up, gives the same empty code as model 10.
  if (modelo < 0 || modelo >= kQtdeModelosEntrada) return {};
  return std::string(kCodigosModelo[static_cast<size_t>(modelo)]);
}

int CodigoParaModelo(const std::string& codigo) {
  // An empty code returns here, so it never matches model 10's empty slot. An unknown code also
  // returns 0, which is the number of "01".
  if (codigo.empty()) return 0;
  for (size_t i = 0; i < kCodigosModelo.size(); ++i)
    if (zyl::AsciiSameText(kCodigosModelo[i], codigo)) return static_cast<int>(i);
  return 0;
}

bool ModeloAquisicaoServico(int modelo) {
  // In the code table, 3 to 7 and 9 are "06", "21", "22", "28", "29" and "57".
  return (modelo >= 3 && modelo <= 7) || modelo == 9;
}

// ---- the matrix -------------------------------------------------------------------------------------------

void TTributacoesEntrada::Carregar(int32_t idOperacao) {
  // A filled matrix is kept as it is, including edits not yet saved; Limpar is the way to force a
  // reload.
  if (!entradas_.empty()) return;
  std::vector<TTributacaoEntrada> entradas;
  entradas.reserve(kQtdeTributacoesEntrada);
  // All 330 blank entries are built first, so every key exists whether or not a row was stored.
  // The nesting order is the one IndiceTributacao computes.
  for (int32_t grupo = 1; grupo <= kQtdeFinalidadesEntrada; ++grupo)
    for (int32_t tipo = 0; tipo < kQtdeTiposICMSEntrada; ++tipo)
      for (bool interestadual : {false, true}) entradas.push_back({grupo, tipo, interestadual, {}, {}});

  // A nature with id 0 gets the blank matrix without any query.
  if (idOperacao > 0) {
    zyl::IQueryPtr query = zyl::OpenQueryFmt(kSelectTributacoes, idOperacao);
    for (; !query->Eof(); query->Next()) {
      const int32_t grupo = query->FieldByName("IdGrupoTipo").AsInteger();
      const int32_t tipo = query->FieldByName("TipoICMS").AsInteger();
      // A row outside the matrix's keys has no entry to fill.
      if (grupo < 1 || grupo > kQtdeFinalidadesEntrada || tipo < 0 || tipo >= kQtdeTiposICMSEntrada) continue;
      // Only a trimmed "S" counts as interstate; any other value, blank included, fills the
      // non-interstate entry. When two rows have the same keys, the later row overwrites the
      // earlier one.
      TTributacaoEntrada& entrada =
          entradas[IndiceTributacao(grupo, tipo, zyl::Trim(query->FieldByName("Interestadual").AsString()) == "S")];
      entrada.SituacaoTributaria = zyl::Trim(query->FieldByName("SituacaoTributaria").AsString());
      entrada.CFOP = zyl::Trim(query->FieldByName("CFOP").AsString());
    }
  }
  // The matrix is assigned only after the whole query has been read. An exception while reading
  // leaves it empty, and the next Carregar starts over.
  entradas_ = std::move(entradas);
}

// Uses a linear search rather than IndiceTributacao, so keys outside the ranges give null instead
// of a bad index.
TTributacaoEntrada* TTributacoesEntrada::Localizar(int32_t idGrupoTipo, int32_t tipoICMS, bool interestadual) {
  for (TTributacaoEntrada& entrada : entradas_)
    if (entrada.IdGrupoTipo == idGrupoTipo && entrada.TipoICMS == tipoICMS && entrada.Interestadual == interestadual)
      return &entrada;
  return nullptr;
}

void TTributacoesEntrada::Gravar(int32_t idOperacao) {
  // Builds the matrix when none has been loaded, so the delete below is always followed by 330
  // inserts.
  Carregar(idOperacao);
  // Rows are deleted and rewritten rather than updated, which also removes stored rows whose keys
  // fall outside the matrix.
  zyl::ExecuteSQLFmt("DELETE FROM TNFNOperacaoTributacao WHERE IdOperacao=%d", idOperacao);
  zyl::IQueryPtr insert = zyl::NewQuery();
  insert->SetSQL(
      "INSERT INTO TNFNOperacaoTributacao (IdOperacao, IdGrupoTipo, TipoICMS, Interestadual, SituacaoTributaria, "
      "CFOP) VALUES (:IdOperacao, :IdGrupoTipo, :TipoICMS, :Interestadual, :SituacaoTributaria, :CFOP)");
  for (const TTributacaoEntrada& entrada : entradas_) {
    insert->ParamByName("IdOperacao").SetAsInteger(idOperacao);
    insert->ParamByName("IdGrupoTipo").SetAsInteger(entrada.IdGrupoTipo);
    insert->ParamByName("TipoICMS").SetAsInteger(entrada.TipoICMS);
    insert->ParamByName("Interestadual").SetAsString(entrada.Interestadual ? "S" : "N");
    insert->ParamByName("SituacaoTributaria").SetAsString(entrada.SituacaoTributaria);
    insert->ParamByName("CFOP").SetAsString(entrada.CFOP);
    insert->ExecSQL();
  }
}

// ---- the nature -------------------------------------------------------------------------------------------

const zyl::TRecordFields& TNaturezaOperacaoEnt::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdOperacao", &TNaturezaOperacaoEnt::IdOperacao),
      zyl::Column("Descricao", &TNaturezaOperacaoEnt::Descricao),
      zyl::Column("MovimentaEstoque", &TNaturezaOperacaoEnt::MovimentaEstoque),
      zyl::Column("MovimentaEstoqueContabil", &TNaturezaOperacaoEnt::MovimentaEstoqueContabil),
      zyl::Column("AtualizaCusto", &TNaturezaOperacaoEnt::AtualizaCusto),
      zyl::Column("AtualizaEstatistica", &TNaturezaOperacaoEnt::AtualizaEstatistica),
      zyl::Column("AjustarPisCofinsPeloGrupo", &TNaturezaOperacaoEnt::AjustarPisCofinsPeloGrupo),
  };
  return fields;
}

zyl::TPrimaryKey TNaturezaOperacaoEnt::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdOperacao", IdOperacao});
}

void TNaturezaOperacaoEnt::Limpar() {
  IdOperacao = 0;
  Descricao.clear();
  MovimentaEstoqueContabil = false;
  AtualizaCusto = false;
  AtualizaEstatistica = false;
  if (tributacoes_) tributacoes_->Limpar();
}

void TNaturezaOperacaoEnt::Load(int64_t id) {
  if (id == IdOperacao) return;
  Limpar();
  if (id <= 0) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectOperacao, id);
  if (query.Eof()) throw zyl::ERecordNotFound("Operação de entrada não encontrada !!!");
  LoadFromDataSet(query);
  IdOperacao = static_cast<int32_t>(id);
  TActiveRecord::Load(id);
}

TTributacoesEntrada& TNaturezaOperacaoEnt::Tributacoes() {
  if (!tributacoes_) tributacoes_ = std::make_unique<TTributacoesEntrada>();
  tributacoes_->Carregar(IdOperacao);
  return *tributacoes_;
}

void TNaturezaOperacaoEnt::Gravar(zyl::TQueryBuilderKind tipo) {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(tipo, TableName());
  // An update finds the row by id and leaves the stored Usuario alone; an insert writes the id and
  // the session's user name.
  if (tipo == zyl::TQueryBuilderKind::Update) {
    builder.Where("IdOperacao", IdOperacao);
  } else {
    builder.SetValue("IdOperacao", IdOperacao);
    builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
  }
  builder.SetValue("Descricao", Descricao);
  builder.SetValue("MovimentaEstoque", MovimentaEstoque);
  builder.SetValue("MovimentaEstoqueContabil", MovimentaEstoqueContabil);
  builder.SetValue("AtualizaCusto", AtualizaCusto);
  builder.SetValue("AtualizaEstatistica", AtualizaEstatistica);
  builder.SetValue("AjustarPisCofinsPeloGrupo", AjustarPisCofinsPeloGrupo);
  builder.Execute();
}

bool TNaturezaOperacaoEnt::Save() {
  if (State == StateDeleted) {
    // The matrix goes with its nature: rows of a deleted id would reappear under a nature that takes it.
    zyl::ExecuteSQLFmt("DELETE FROM TNFNOperacaoTributacao WHERE IdOperacao=%d", IdOperacao);
    zyl::ExecuteSQLFmt("DELETE FROM TNFNOperacao WHERE IdOperacao=%d", IdOperacao);
    return true;
  }
  CheckValid();
  // Read the stored matrix under the old id before anything changes.
  TTributacoesEntrada& tributacoes = Tributacoes();
  if (State == StateNew) {
    // The first callback supplies a candidate id. The second sets IdOperacao to the id it receives
    // before inserting the row.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdOperacao"); },
                             [this](int64_t id) {
                               IdOperacao = static_cast<int32_t>(id);
                               Gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
  } else {
    Gravar(zyl::TQueryBuilderKind::Update);
  }
  // For a new nature, the matrix read above under id 0 was blank unless it was edited since, and
  // it is stored under the id just assigned.
  tributacoes.Gravar(IdOperacao);
  return true;
}

void TNaturezaOperacaoEnt::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  auto& outra = static_cast<TNaturezaOperacaoEnt&>(target);
  if (tributacoes_) {
    // The target receives a copy, so edits to its matrix don't reach this record.
    outra.tributacoes_ = std::make_unique<TTributacoesEntrada>(*tributacoes_);
  } else {
    // When this record has no matrix, the target's matrix is dropped, and it loads for the
    // target's own id on first use.
    outra.tributacoes_.reset();
  }
}

}  // namespace vexa
