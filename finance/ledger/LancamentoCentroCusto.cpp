/*
 * Reads, copies and writes cost-centre and fixed-asset shares in TCCUMovimento. An owning record
 * calls RemoverRateio for its old rows and then GravarRateios, which fills the header of each
 * non-empty list from the owner's values and saves it. The list stamps every share with its date,
 * Tipo R and its kind. Each share then inserts itself under the next IdMovimento, taking the base
 * value, party, observation, period and origin column from its list. Carregar reads the rows back
 * in IdMovimento order: the list takes its header from the first row and builds one share per row,
 * attaching the centre or asset found by id.
 */
#include "finance/ledger/LancamentoCentroCusto.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <array>

namespace vexa {

namespace {

// In the order the shares were written: the engine's own order changes with its pages.
constexpr const char* kSelectRateio =
    "SELECT * FROM TCCUMovimento WHERE Empresa = %d AND Tipo = 'R' AND TipoLancamento = %d AND %s = %d "
    "ORDER BY IdMovimento";

// The owner's id column per kind, from kind 1 on.
constexpr std::array<const char*, 6> kColunasOrigem{"IdPagDocumento",  "IdRecDocumento", "IdRegistro",
                                                    "IdCtaLancamento", "IdCustoCredito", "IdColLancamento"};

// Indexed by Tipo: 0 gives R, 1 gives P and 2 gives L, the reverse of TipoDaLetra.
constexpr std::array<char, 3> kLetrasTipo{'R', 'P', 'L'};

// Observacao is cut to this length with Utf8Left before it is written.
constexpr size_t kTamanhoObservacao = 255;

// Any letter other than L or P, an empty string included, reads as R.
uint8_t TipoDaLetra(const std::string& letra) {
  if (letra == "L") return kTipoRateioL;
  if (letra == "P") return kTipoRateioP;
  return kTipoRateioR;
}

}  // namespace

// Kinds count from 1, so kind 1 maps to index 0. Kind 3 gives IdRegistro and kind 6 gives
// IdColLancamento, while 0 or 7 give an empty name, which callers treat as an unknown kind.
std::string NomeColunaOrigem(uint8_t tipo) {
  if (tipo < 1 || tipo > kColunasOrigem.size()) return {};
  return kColunasOrigem[tipo - 1];
}

void RemoverRateio(uint8_t tipoLancamento, const TOrigemRateio& origem) {
  const std::string coluna = NomeColunaOrigem(origem.Tipo);
  // An unsaved owner or an unknown kind deletes nothing, so no statement is ever built with an
  // empty column name.
  if (origem.Id <= 0 || coluna.empty()) return;
  // The column is one of NomeColunaOrigem's own names; the values are bound.
  zyl::ExecutarComValores(
      *zyl::NewQuery(),
      "DELETE FROM TCCUMovimento WHERE Empresa = :Empresa AND TipoLancamento = :Tipo AND " + coluna + " = :Id",
      {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
       {"Tipo", zyl::Variant(static_cast<int>(tipoLancamento))},
       {"Id", zyl::Variant(origem.Id)}});
}

void GravarRateios(TLancamentosCentroCusto* patrimonio, TLancamentosCentroCusto* centros,
                   const std::function<TDadosRateio()>& dados) {
  // An empty list counts as absent. The dados callback therefore runs only when at least one list
  // holds shares, and it runs once for both lists.
  if (patrimonio && patrimonio->Quantidade() == 0) patrimonio = nullptr;
  if (centros && centros->Quantidade() == 0) centros = nullptr;
  if (!patrimonio && !centros) return;
  const TDadosRateio valores = dados();
  // Fixed assets are saved first, then cost centres. Each list gets the same origin, party,
  // observation, date and base value before its shares are inserted.
  for (TLancamentosCentroCusto* lista : {patrimonio, centros}) {
    if (!lista) continue;
    lista->Origem = valores.Origem;
    lista->ClienteFornecedor = valores.ClienteFornecedor;
    lista->Observacao = valores.Observacao;
    lista->Data = valores.Data;
    lista->ValorBase = valores.ValorBase;
    lista->Save();
  }
}

// ---- TLancamentoCentroCusto ------------------------------------------------------------------------------

std::unique_ptr<TLancamentoCentroCusto> TLancamentoCentroCusto::CreateCentroCusto(std::unique_ptr<TCentroCusto> centro,
                                                                                  zyl::Currency valor) {
  // The share takes ownership of the centre and copies its id, so IdCentroCusto and CentroCusto()
  // agree from the start.
  if (!centro) throw zyl::ZylException("Centro de Custo não definido!");
  std::unique_ptr<TLancamentoCentroCusto> lancamento = zyl::NewRecord<TLancamentoCentroCusto>();
  lancamento->TipoLancamento = kLancamentoCentroCusto;
  lancamento->IdCentroCusto = centro->IdCentroCusto;
  lancamento->Valor = valor;
  lancamento->centro_ = std::move(centro);
  return lancamento;
}

std::unique_ptr<TLancamentoCentroCusto> TLancamentoCentroCusto::CreatePatrimonio(
    std::unique_ptr<TPatrimonio> patrimonio, zyl::Currency valor) {
  if (!patrimonio) throw zyl::ZylException("Patrimônio não definido!");
  std::unique_ptr<TLancamentoCentroCusto> lancamento = zyl::NewRecord<TLancamentoCentroCusto>();
  lancamento->TipoLancamento = kLancamentoPatrimonio;
  lancamento->IdPatrimonio = patrimonio->IdPatrimonio;
  lancamento->Valor = valor;
  lancamento->patrimonio_ = std::move(patrimonio);
  return lancamento;
}

std::unique_ptr<TLancamentoCentroCusto> TLancamentoCentroCusto::CreateCopia(const TLancamentoCentroCusto& outro) {
  std::unique_ptr<TLancamentoCentroCusto> lancamento = zyl::NewRecord<TLancamentoCentroCusto>();
  outro.AssignTo(*lancamento);
  return lancamento;
}

void TLancamentoCentroCusto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdMovimento = dataSet.FieldByName("IDMOVIMENTO").AsInteger();
  IdCentroCusto = dataSet.FieldByName("IDCENTROCUSTO").AsInteger();
  IdPatrimonio = dataSet.FieldByName("IDPATRIMONIO").AsInteger();
  Tipo = TipoDaLetra(dataSet.FieldByName("TIPO").AsString());
  TipoLancamento = static_cast<uint8_t>(dataSet.FieldByName("TIPOLANCAMENTO").AsInteger());
  Data = dataSet.FieldByName("DATA").AsDateTime();
  Valor = dataSet.FieldByName("VALOR").AsCurrency();
  Indice = dataSet.FieldByName("INDICE").AsInteger();
  MarkLoaded();
}

bool TLancamentoCentroCusto::Save() {
  // The base value, origin, party and period all come from the list, so a share can only be saved
  // from inside one.
  if (!Dono) throw zyl::EActiveRecordError("TLancamentoCentroCusto.Save: lançamento fora de uma lista");
  const TLancamentosCentroCusto& dono = *Dono;
  const int32_t empresa = zyl::IdEmpresaSessao();
  const std::string colunaOrigem = NomeColunaOrigem(dono.Origem.Tipo);
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // The next IdMovimento is counted within the session's company. The id is set on the object
  // before the insert runs, so the row and the object match.
  zyl::InserirComProximoId([&] { return NextId(TableName(), "IdMovimento", empresa); },
                           [&](int64_t id) {
                             IdMovimento = static_cast<int32_t>(id);
                             builder.Init(zyl::TQueryBuilderKind::Insert, "TCCUMOVIMENTO");
                             builder.SetValue("EMPRESA", empresa);
                             builder.SetValue("IDUSUARIO", zyl::IdUsuarioSessao());
                             builder.SetValue("IDMOVIMENTO", IdMovimento);
                             // A Tipo above 2 makes at() throw std::out_of_range before anything
                             // is written.
                             builder.SetValue("TIPO", std::string(1, kLetrasTipo.at(Tipo)));
                             builder.SetValue("TIPOLANCAMENTO", static_cast<int>(TipoLancamento));
                             builder.SetValue("IDCENTROCUSTO", IdCentroCusto);
                             builder.SetValue("IDPATRIMONIO", IdPatrimonio);
                             builder.SetValue("DATA", Data);
                             builder.SetValue("VALOR", Valor);
                             builder.SetValue("VALORBASE", dono.ValorBase);
                             builder.SetValue("CLIENTEFORNECEDOR", dono.ClienteFornecedor);
                             builder.SetValue("OBSERVACAO",
                                              std::string(zyl::Utf8Left(dono.Observacao, kTamanhoObservacao)));
                             // A register entry's shares name it in IDREGISTRO itself: written once, as
                             // the origin.
                             if (!zyl::SameText(colunaOrigem, "IdRegistro"))
                               builder.SetValue("IDREGISTRO", dono.IdRegistro);
                             builder.SetValue("IDPERIODO", dono.IdPeriodo);
                             builder.SetValue("ORIGEM", static_cast<int>(dono.Origem.Tipo));
                             // An unknown origin kind writes no owner id column, although ORIGEM
                             // is still written with that kind.
                             if (!colunaOrigem.empty()) builder.SetValue(colunaOrigem, dono.Origem.Id);
                             builder.Execute();
                           });
  // Every save is an insert, so saving the same share twice writes two rows under two ids.
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TLancamentoCentroCusto::GetPrimaryKey() const {
  // The key uses the session's company, because the share does not store a company of its own.
  return zyl::MakePrimaryKey({"EMPRESA", zyl::IdEmpresaSessao(), "IDMOVIMENTO", IdMovimento});
}

void TLancamentoCentroCusto::AssignTo(zyl::TActiveRecord& target) const {
  auto* lancamento = dynamic_cast<TLancamentoCentroCusto*>(&target);
  if (!lancamento) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (lancamento == this) return;
  lancamento->IdMovimento = IdMovimento;
  lancamento->IdCentroCusto = IdCentroCusto;
  lancamento->IdPatrimonio = IdPatrimonio;
  lancamento->Tipo = Tipo;
  lancamento->TipoLancamento = TipoLancamento;
  lancamento->Data = Data;
  lancamento->Valor = Valor;
  lancamento->Indice = Indice;
  // The target's centre and asset are dropped first. A target that held a centre therefore ends
  // with none when the source holds only an asset.
  lancamento->centro_.reset();
  lancamento->patrimonio_.reset();
  if (centro_) {
    lancamento->centro_ = zyl::NewRecord<TCentroCusto>();
    centro_->AssignTo(*lancamento->centro_);
  }
  if (patrimonio_) {
    lancamento->patrimonio_ = zyl::NewRecord<TPatrimonio>();
    patrimonio_->AssignTo(*lancamento->patrimonio_);
  }
}

// ---- TLancamentosCentroCusto -----------------------------------------------------------------------------

TLancamentosCentroCusto::TLancamentosCentroCusto(zyl::TCreateKey key, uint8_t tipoLancamento)
    : TActiveRecord(key), TipoLancamento(tipoLancamento) {}

TLancamentoCentroCusto& TLancamentosCentroCusto::Adicionar(std::unique_ptr<TLancamentoCentroCusto> lancamento) {
  lancamento->Dono = this;
  lancamentos_.push_back(std::move(lancamento));
  return *lancamentos_.back();
}

void TLancamentosCentroCusto::Carregar(const TOrigemRateio& origem) {
  // The list is emptied even for an unknown kind, which then returns with the list left empty.
  lancamentos_.clear();
  const std::string coluna = NomeColunaOrigem(origem.Tipo);
  if (coluna.empty()) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectRateio, zyl::IdEmpresaSessao(), static_cast<int>(TipoLancamento), coluna, origem.Id);
  // With no rows the header keeps its previous values and only the share list is empty.
  if (!query.Eof()) LoadFromDataSet(query);
  FreeQuery();
}

void TLancamentosCentroCusto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  ClienteFornecedor = dataSet.FieldByName("ClienteFornecedor").AsString();
  Observacao = dataSet.FieldByName("Observacao").AsString();
  IdRegistro = dataSet.FieldByName("IdRegistro").AsInteger();
  IdPeriodo = dataSet.FieldByName("IdPeriodo").AsInteger();
  IdCustoCredito = dataSet.FieldByName("IdCustoCredito").AsInteger();
  const int32_t tipoOrigem = dataSet.FieldByName("Origem").AsInteger();
  // The origin kind comes from ORIGEM and its id from the column that kind names. For example,
  // ORIGEM 2 reads IdRecDocumento, while a kind of 0 or an unknown kind gives an empty origin.
  const std::string coluna = tipoOrigem > 0 ? NomeColunaOrigem(static_cast<uint8_t>(tipoOrigem)) : std::string();
  Origem = coluna.empty() ? TOrigemRateio{}
                          : TOrigemRateio{static_cast<uint8_t>(tipoOrigem), dataSet.FieldByName(coluna).AsInteger()};

  // The header was read from the current row. The loop starts at that same row, so the row also
  // becomes the first share.
  for (; !dataSet.Eof(); dataSet.Next()) {
    std::unique_ptr<TLancamentoCentroCusto> lancamento = zyl::NewRecord<TLancamentoCentroCusto>();
    // The query matched only rows of the list's TipoLancamento, so the list's kind decides which
    // lookup runs for every row.
    if (TipoLancamento == kLancamentoCentroCusto) {
      std::unique_ptr<TCentroCusto> centro =
          TCentroCusto::LocalizarPorId(dataSet.FieldByName("IdCentroCusto").AsInteger());
      if (!centro) continue;
      lancamento->SetCentroCusto(std::move(centro));
    } else {
      std::unique_ptr<TPatrimonio> patrimonio =
          TPatrimonio::BuscarPorId(dataSet.FieldByName("IdPatrimonio").AsInteger());
      if (!patrimonio) continue;
      lancamento->SetPatrimonio(std::move(patrimonio));
    }
    // The centre or asset is attached first; the share's LoadFromDataSet then reads only its
    // scalar columns and leaves the attachment alone.
    lancamento->LoadFromDataSet(dataSet);
    Adicionar(std::move(lancamento));
  }
  MarkLoaded();
}

bool TLancamentosCentroCusto::Save() {
  for (const auto& lancamento : lancamentos_) {
    // The list's values override the share's own. A share loaded as P or L is saved as R, and a
    // share moved from another list takes this list's kind and date.
    lancamento->Data = Data;
    lancamento->Tipo = kTipoRateioR;
    lancamento->TipoLancamento = TipoLancamento;
    lancamento->Dono = this;
    lancamento->Save();
  }
  return true;
}

void TLancamentosCentroCusto::AssignTo(zyl::TActiveRecord& target) const {
  auto* lista = dynamic_cast<TLancamentosCentroCusto*>(&target);
  if (!lista) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (lista == this) return;
  lista->TipoLancamento = TipoLancamento;
  lista->Origem = Origem;
  lista->Data = Data;
  lista->ValorBase = ValorBase;
  lista->IdCustoCredito = IdCustoCredito;
  lista->IdRegistro = IdRegistro;
  lista->IdPeriodo = IdPeriodo;
  lista->ClienteFornecedor = ClienteFornecedor;
  lista->Observacao = Observacao;
  lista->lancamentos_.clear();
  // Each copy is adopted by the target, so its Dono is the target list.
  for (const auto& lancamento : lancamentos_) lista->Adicionar(TLancamentoCentroCusto::CreateCopia(*lancamento));
}

}  // namespace vexa
