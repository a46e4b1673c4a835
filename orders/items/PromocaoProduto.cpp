/*
 * Maps product promotions from TEstProdutoPromocao to records and finds the promotion of a
 * product. A record is keyed by company, product and origin. It is saved with one update-or-insert
 * that stamps the session user and then publishes TEventoPromocaoAtualizada. Lookups go through a
 * search function that SetBuscaPromocao can install under a mutex. When none is installed, a query
 * per product, or a batched IN query, reads the database. Rule kinds are stored by name and
 * converted through a fixed table.
 */
#include "orders/items/PromocaoProduto.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace vexa {

namespace {

// In the order of TRegraPromocao.
constexpr std::array<std::string_view, 9> kNomesRegra{
    "NENHUMA",    "MINIMA",     "MAXIMA", "DESCONTO_FIXO", "DESCONTO_VARIAVEL", "DESCONTO_ADICIONAL",
    "PRECO_FIXO", "LEVE_PAGUE", "GANHA",
};

// Takes every promotion of the product; Carregar keeps only the first row.
const char* const kSelectPromocao = "SELECT * FROM TEstProdutoPromocao WHERE Empresa=%d AND IdProduto=%d";
// The IN list's placeholders are filled batch by batch by PorLoteDeIds.
const std::string kSelectPromocoes =
    "SELECT * FROM TEstProdutoPromocao WHERE Empresa = :Empresa AND IdProduto IN (" + zyl::MarcasDaLista("Id") + ")";

struct TBuscaInstalada {
  std::mutex lock;
  TBuscaPromocao busca;
};

TBuscaInstalada& BuscaInstalada() {
  // A function-local static, created on first use. Its mutex guards both installing and reading
  // the search.
  static TBuscaInstalada instalada;
  return instalada;
}

TBuscaPromocao BuscaAtual() {
  std::lock_guard<std::mutex> guard(BuscaInstalada().lock);
  // Returns a copy, so the search runs outside the lock. A search installed meanwhile affects only
  // later calls.
  return BuscaInstalada().busca;
}

}  // namespace

std::string NomeRegraPromocao(TRegraPromocao regra) {
  const auto indice = static_cast<size_t>(regra);
  // An index outside the table gives "NENHUMA".
  return std::string(indice < kNomesRegra.size() ? kNomesRegra[indice] : kNomesRegra[0]);
}

TRegraPromocao RegraPromocaoDoNome(std::string_view nome) {
  // The comparison is case-insensitive ASCII. An unknown stored name loads as Nenhuma.
  for (size_t i = 0; i < kNomesRegra.size(); ++i)
    if (zyl::AsciiSameText(nome, kNomesRegra[i])) return static_cast<TRegraPromocao>(i);
  return TRegraPromocao::Nenhuma;
}

// ---- the promotion --------------------------------------------------------------------------------------

const zyl::TRecordFields& TPromocaoProduto::FieldTable() const {
  using T = TPromocaoProduto;
  static const zyl::TRecordFields fields{
      zyl::Column("Origem", &T::Origem),
      zyl::Column("Empresa", &T::Empresa),
      zyl::Column("IdProduto", &T::IdProduto),
      zyl::Column("PrecoVista", &T::PrecoVista),
      zyl::Column("PrecoPrazo", &T::PrecoPrazo),
      zyl::Column("Qtde", &T::Qtde),
      zyl::Column("TipoRegra", &T::GetNomeRegra, &T::SetNomeRegra),
      zyl::Column("Inicio", &T::Inicio),
      zyl::Column("Termino", &T::Termino),
      zyl::Column("DataAlteracao", &T::DataAlteracao),
      zyl::Column("Limite", &T::Limite),
      zyl::Column("Paga", &T::Paga),
      zyl::Column("Desconto", &T::Desconto),
      zyl::Column("IdItemBeneficio", &T::IdItemBeneficio),
      zyl::Column("QtdeItemBeneficio", &T::QtdeItemBeneficio),
      zyl::Column("ClubeDesconto", &T::ClubeDesconto),
  };
  return fields;
}

zyl::TPrimaryKey TPromocaoProduto::GetPrimaryKey() const {
  // Because Origem is part of the key, a product may have several promotions in one company, one
  // per origin.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdProduto", IdProduto, "Origem", Origem});
}

void TPromocaoProduto::Initialize() {
  TipoRegra = TRegraPromocao::Nenhuma;
  DataAlteracao = zyl::Now();
  Empresa = zyl::IdEmpresaSessao();
}

void TPromocaoProduto::Carregar(int32_t idProduto) {
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectPromocao, zyl::IdEmpresaSessao(), idProduto);
  // BuscarPromocao turns this exception into a null result.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Promoção para o produto %d não encontrada!", idProduto));
  LoadFromDataSet(query);
  State = StatePersisted;
}

bool TPromocaoProduto::NaoPassouDoTermino(zyl::TDateTime momento) const {
  // A date typed without a time means the whole day, not its first instant.
  if (zyl::TimeOf(Termino).Value() == 0) return momento < zyl::IncDay(Termino);
  return momento <= Termino;
}

bool TPromocaoProduto::EstaVigente() const {
  // When neither date is set there is no period, so the promotion is never running. The current
  // time comes from the server.
  if (Inicio.Value() == 0 && Termino.Value() == 0) return false;
  const zyl::TDateTime agora = zyl::ServerNow();
  return Inicio <= agora && NaoPassouDoTermino(agora);
}

bool TPromocaoProduto::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // A start after the end is refused with code 1. A start on an end day typed without a time
  // passes.
  if (!NaoPassouDoTermino(Inicio)) erros.AddWithCode(1, "A período invalido!");
  if (PrecoVista == 0 || PrecoPrazo == 0) erros.Add("Valor da promoção inválido!");
  return erros.Count() == 0;
}

bool TPromocaoProduto::Save() {
  CheckValid();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Matches on the three key columns, so a record saves the same way whatever its State.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "Empresa, IdProduto, Origem");
  builder.SetValue("Empresa", Empresa);
  builder.SetValue("IdProduto", IdProduto);
  builder.SetValue("Origem", Origem);
  builder.SetValue("DataAlteracao", DataAlteracao);
  builder.SetValue("Inicio", Inicio);
  builder.SetValue("Termino", Termino);
  builder.SetValue("Qtde", Qtde);
  builder.SetValue("PrecoVista", PrecoVista);
  builder.SetValue("PrecoPrazo", PrecoPrazo);
  builder.SetValue("TipoRegra", GetNomeRegra());
  builder.SetValue("Desconto", Desconto);
  builder.SetValue("Paga", Paga);
  builder.SetValue("Limite", Limite);
  builder.SetValue("IdItemBeneficio", IdItemBeneficio);
  builder.SetValue("QtdeItemBeneficio", QtdeItemBeneficio);
  builder.SetValue("ClubeDesconto", ClubeDesconto);
  builder.SetValue("IdUsuario", zyl::IdUsuarioSessao());
  builder.Execute();
  State = StatePersisted;
  // The event is published only after the statement has executed.
  zyl::GetEventBus().Publish(std::make_unique<TEventoPromocaoAtualizada>(*this));
  return true;
}

// ---- finding one ----------------------------------------------------------------------------------------

std::unique_ptr<TPromocaoProduto> BuscarPromocao(int32_t idProduto) {
  std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
  try {
    promocao->Carregar(idProduto);
  } catch (const zyl::ERecordNotFound&) {
    return nullptr;
  }
  return promocao;
}

void SetBuscaPromocao(TBuscaPromocao busca) {
  std::lock_guard<std::mutex> guard(BuscaInstalada().lock);
  BuscaInstalada().busca = std::move(busca);
}

std::unique_ptr<TPromocaoProduto> LocalizarPromocao(int32_t idProduto) {
  const TBuscaPromocao busca = BuscaAtual();
  // An installed search replaces the database read entirely.
  return busca ? busca(idProduto) : BuscarPromocao(idProduto);
}

std::unordered_map<int32_t, std::unique_ptr<TPromocaoProduto>> LocalizarPromocoes(std::span<const int32_t> ids) {
  std::unordered_map<int32_t, std::unique_ptr<TPromocaoProduto>> promocoes;
  const TBuscaPromocao busca = BuscaAtual();
  if (busca) {
    // Each repeated id is asked for only once. Products without a promotion do not appear in the
    // map.
    std::unordered_set<int32_t> perguntados;
    for (int32_t id : ids)
      if (perguntados.insert(id).second)
        if (std::unique_ptr<TPromocaoProduto> promocao = busca(id)) promocoes.emplace(id, std::move(promocao));
    return promocoes;
  }
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelectPromocoes);
  query->ParamByName("Empresa").SetAsInteger(zyl::IdEmpresaSessao());
  zyl::PorLoteDeIds(*query, "Id", ids, [&] {
    query->Open();
    // A product's first row, as the read of one product takes it.
    for (; !query->Eof(); query->Next()) {
      const int32_t id = query->FieldByName("IdProduto").AsInteger();
      // Keeps the first row of each product, as Carregar does for a single product.
      if (promocoes.contains(id)) continue;
      std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
      promocao->LoadFromDataSet(*query);
      promocao->State = zyl::TActiveRecord::StatePersisted;
      promocoes.emplace(id, std::move(promocao));
    }
  });
  return promocoes;
}

}  // namespace vexa
