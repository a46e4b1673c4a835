/*
 * Persists purchase requests in TEstSolicitacao, scoped to the session's company. Load reads a row
 * through LoadFromDataSet, and Save picks insert, delete or update from the record's State.
 * Depending on a parameter, a delete either cancels the request with status "C" or removes the
 * row. Atender marks a request as fulfilled with status "B" and the order's id.
 */
#include "orders/kinds/SolicitacaoCompra.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

constexpr char kSelectSolicitacao[] =
    "SELECT * FROM TEstSolicitacao WHERE IdSolicitacao=:IdSolicitacao AND Empresa=:Empresa";

constexpr std::array<std::pair<uint8_t, const char*>, 4> kLetrasStatus{
    {{ssAberta, "A"}, {ssPendente, "P"}, {ssCancelada, "C"}, {ssAtendida, "B"}}};

}  // namespace

// An unknown code leaves texto unchanged.
void StatusSolicitacaoTexto(uint8_t status, std::string& texto) {
  for (const auto& [codigo, letra] : kLetrasStatus)
    if (codigo == status) texto = letra;
}

zyl::TPrimaryKey TSolicitacaoCompra::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdSolicitacao", IdSolicitacao});
}

void TSolicitacaoCompra::Load(int64_t id) {
  // An id of 0, or the id already held, returns without querying, so the current record is never
  // reloaded here. A missing row throws ERecordNotFound.
  if (id == 0 || id == IdSolicitacao) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectSolicitacao);
  query.ParamByName("IdSolicitacao").SetValue(zyl::Variant(static_cast<int32_t>(id)));
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.Open();
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Solicitação %d não encontrado !!!", id));
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TSolicitacaoCompra::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdSolicitacao = dataSet.FieldByName("IdSolicitacao").AsInteger();
  IdVendedor = dataSet.FieldByName("IdVendedor").AsInteger();
  IdProduto = dataSet.FieldByName("IdProduto").AsInteger();
  IdPedido = dataSet.FieldByName("IdPedido").AsInteger();
  Quantidade = dataSet.FieldByName("Quantidade").AsFloat();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Observacao = dataSet.FieldByName("Observacao").AsString();
  Status = dataSet.FieldByName("Status").AsString();
  MarkLoaded();
}

void TSolicitacaoCompra::GravarCampos(zyl::IQueryBuilder& builder) const {
  builder.SetValue("Empresa", zyl::IdEmpresaSessao());
  builder.SetValue("IdVendedor", IdVendedor);
  builder.SetValue("IdProduto", IdProduto);
  builder.SetValue("Quantidade", Quantidade);
  // A zero date is written as NULL; any other date is written as its date part only.
  builder.SetValue("DataAtendimento",
                   DataAtendimento.Value() == 0 ? zyl::Variant::Null() : zyl::Variant(zyl::DateOf(DataAtendimento)));
  builder.SetValue("IdPedido", IdPedido);
  builder.SetValue("Descricao", Descricao);
  builder.SetValue("Observacao", Observacao);
  builder.SetValue("Status", Status);
}

bool TSolicitacaoCompra::Save() {
  // The base Save runs first. Then State selects the insert, the delete or the update path.
  TActiveRecord::Save();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  if (State == StateNew) {
    // InserirComProximoId receives both the next-id generator and the insert step and returns the
    // id it used.
    const int64_t id = zyl::InserirComProximoId([this] { return NextId(TableName(), "IdSolicitacao"); },
                                                [&](int64_t novo) {
                                                  builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
                                                  builder.SetValue("IdSolicitacao", static_cast<int32_t>(novo));
                                                  GravarCampos(builder);
                                                  builder.Execute();
                                                });
    // Taken once the row is in: a failed insert leaves the request new.
    IdSolicitacao = static_cast<int32_t>(id);
    State = StatePersisted;
    return true;
  }
  if (State == StateDeleted) {
    // With automatic requests on, a delete only cancels, and the row remains with status "C".
    // Otherwise the row is removed. State is not changed on either path.
    if (zyl::Parametro(zyl::TParametroEnum::EstSolicitacaoCompraAutomatica)->AsBoolean()) {
      builder.Init(zyl::TQueryBuilderKind::Update, TableName());
      builder.SetValue("Status", "C");
      builder.Where("IdSolicitacao", IdSolicitacao);
      builder.Execute();
      Status = "C";
    } else {
      DeleteWhere("IdSolicitacao=?", {zyl::Variant(IdSolicitacao)});
    }
    return true;
  }
  builder.Init(zyl::TQueryBuilderKind::Update, TableName());
  GravarCampos(builder);
  // The update is matched by id alone, while the insert also writes the company.
  builder.Where("IdSolicitacao", IdSolicitacao);
  builder.Execute();
  return true;
}

void TSolicitacaoCompra::AssignTo(zyl::TActiveRecord& target) const {
  auto* outra = dynamic_cast<TSolicitacaoCompra*>(&target);
  if (!outra) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outra->IdSolicitacao = IdSolicitacao;
  outra->Descricao = Descricao;
  outra->Status = Status;
  outra->IdVendedor = IdVendedor;
  outra->IdProduto = IdProduto;
  outra->Quantidade = Quantidade;
  outra->DataAtendimento = DataAtendimento;
  outra->IdPedido = IdPedido;
  outra->Observacao = Observacao;
  // State is copied too, so the copy saves down the same path as the source.
  outra->State = State;
}

void TSolicitacaoCompra::Atender(int32_t idPedido) {
  // The fields in memory change before the update runs. The update is matched by company, request
  // id and product, and writes only the status and the order id.
  IdPedido = idPedido;
  Status = "B";
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, TableName());
  builder.SetValue("Status", "B");
  builder.SetValue("IdPedido", idPedido);
  builder.Where("Empresa", zyl::IdEmpresaSessao());
  builder.Where("IdSolicitacao", IdSolicitacao);
  builder.Where("IdProduto", IdProduto);
  builder.Execute();
}

}  // namespace vexa
