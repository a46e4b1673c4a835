/*
 * Keeps one movement of a person's credit as a TRecCreditoMovimento row of the session company.
 * CreateDoMovimento builds an unsaved record from a movement description, with the movement type
 * fixed as IdTipo at construction. Save inserts when the record is new or has no id, reading the
 * id back from the insert, and otherwise updates the row by company and id. For the cashback type,
 * each save also stamps the person's last-cashback time. LoadFromDataSet rebuilds the one DataHora
 * value from the separate Data and Hora columns and marks the record persisted. Delete removes the
 * row by the same key.
 */
#include "finance/receivables/CreditoPessoa.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Utf8.h"
#include "orders/ServicosFinanceiros.h"

#include <cmath>

namespace vexa {

namespace {

constexpr char kInserir[] =
    "INSERT INTO TRecCreditoMovimento (Empresa, Usuario, IdCliente, IdRegistro, IdBaixa, IdPedido, IdCtaLancamento, "
    "IdRecibo, IdRetorno, Data, Hora, Valor, IdTipo, Descricao) VALUES (:Empresa, :Usuario, :IdCliente, :IdRegistro, "
    ":IdBaixa, :IdPedido, :IdCtaLancamento, :IdRecibo, :IdRetorno, :Data, :Hora, :Valor, :IdTipo, :Descricao) "
    "RETURNING IdMovimento";
constexpr char kAtualizar[] =
    "UPDATE TRecCreditoMovimento SET IdCliente = :IdCliente, IdRegistro = :IdRegistro, IdBaixa = :IdBaixa, "
    "IdPedido = :IdPedido, IdCtaLancamento = :IdCtaLancamento, IdRecibo = :IdRecibo, IdRetorno = :IdRetorno, "
    "Data = :Data, Hora = :Hora, Valor = :Valor, IdTipo = :IdTipo, Descricao = :Descricao WHERE Empresa = :Empresa "
    "AND IdMovimento = :IdMovimento";
constexpr char kExcluir[] = "DELETE FROM TRecCreditoMovimento WHERE Empresa = :Empresa AND IdMovimento = :IdMovimento";
constexpr char kCarimbarCashback[] = "UPDATE TGerPessoa SET dhUltCashback = :DataHora WHERE IdPessoa = :IdPessoa";

// A null integer column reads as 0, so absent links come back as 0 rather than null.
zyl::Variant Inteiro(zyl::IDataSet& dataSet, const char* nome) {
  return zyl::Variant(dataSet.FieldByName(nome).IsNull() ? 0 : dataSet.FieldByName(nome).AsInteger());
}

}  // namespace

// Company and timestamp come from the session and the clock at creation, so a record built in one
// session keeps that company.
TCreditoPessoa::TCreditoPessoa(zyl::TCreateKey key, uint8_t tipo)
    : TActiveRecord(key), Empresa(zyl::IdEmpresaSessao()), DataHora(zyl::Now()), IdTipo(tipo) {}

std::unique_ptr<TCreditoPessoa> TCreditoPessoa::CreateDoMovimento(const TMovimentoCreditoPessoa& movimento) {
  // Only the person, value, register, order and description are taken; the receipt, settlement and
  // other links stay 0.
  std::unique_ptr<TCreditoPessoa> credito = zyl::NewRecord<TCreditoPessoa>(movimento.TipoMovimento);
  credito->IdCliente = movimento.IdPessoa;
  credito->Valor = movimento.Valor;
  credito->IdRegistro = movimento.IdRegistro;
  credito->IdPedido = movimento.IdPedido;
  credito->Descricao = movimento.Descricao;
  return credito;
}

bool TCreditoPessoa::Save() {
  // The base save runs first, and a false from it stops before anything is written.
  if (!TActiveRecord::Save()) return false;
  // Any state other than new or persisted is refused here.
  if (State != StateNew && State != StatePersisted) return false;
  // Cut on characters: a byte cut could split an accented letter.
  const std::string descricao(zyl::Utf8Left(Descricao, kTamanhoDescricao));
  zyl::TValoresSql valores{{"Empresa", zyl::Variant(Empresa)},
                           {"IdCliente", zyl::Variant(IdCliente)},
                           {"IdRegistro", zyl::Variant(IdRegistro)},
                           {"IdBaixa", zyl::Variant(IdBaixa)},
                           {"IdPedido", zyl::Variant(IdPedido)},
                           {"IdCtaLancamento", zyl::Variant(IdCtaLancamento)},
                           {"IdRecibo", zyl::Variant(IdRecibo)},
                           {"IdRetorno", zyl::Variant(IdRetorno)},
                           {"Data", zyl::Variant(zyl::TDateTime(std::floor(DataHora.Value())))},
                           {"Hora", zyl::Variant(DataHora)},
                           {"Valor", zyl::Variant(Valor)},
                           {"IdTipo", zyl::Variant(static_cast<int>(IdTipo))},
                           {"Descricao", zyl::Variant(descricao)}};
  zyl::IQuery& query = GetQuery();
  // A persisted record whose IdMovimento is still 0 is inserted as well, not updated.
  if (State == StateNew || IdMovimento == 0) {
    // Usuario is set only on insert, cut to the column's width; updates leave the stored user
    // unchanged.
    Usuario = zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", zyl::NomeUsuarioSessao());
    valores.emplace_back("Usuario", zyl::Variant(Usuario));
    zyl::AbrirComValores(query, kInserir, valores);
    // The id comes from the insert's RETURNING clause, which makes later saves take the update
    // path.
    IdMovimento = query.FieldByName("IdMovimento").AsInteger();
  } else {
    valores.emplace_back("IdMovimento", zyl::Variant(IdMovimento));
    zyl::ExecutarComValores(query, kAtualizar, valores);
  }
  // Runs after both insert and update, so re-saving a cashback movement restamps the person with
  // this record's DataHora.
  if (IdTipo == kCreditoCashback)
    zyl::ExecutarComValores(query, kCarimbarCashback,
                            {{"DataHora", zyl::Variant(DataHora)}, {"IdPessoa", zyl::Variant(IdCliente)}});
  State = StatePersisted;
  return true;
}

void TCreditoPessoa::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdMovimento = Inteiro(dataSet, "IdMovimento").AsInteger();
  Empresa = Inteiro(dataSet, "Empresa").AsInteger();
  IdCliente = Inteiro(dataSet, "IdCliente").AsInteger();
  const double data = dataSet.FieldByName("Data").IsNull() ? 0 : dataSet.FieldByName("Data").AsDateTime().Value();
  const double hora = dataSet.FieldByName("Hora").IsNull() ? 0 : dataSet.FieldByName("Hora").AsDateTime().Value();
  // The day comes from Data and the time of day from Hora's fraction: Data 45000.0 with Hora
  // 45000.75 gives 45000.75, and a null column counts as 0.
  DataHora = zyl::TDateTime(std::floor(data) + (hora - std::floor(hora)));
  IdTipo = static_cast<uint8_t>(Inteiro(dataSet, "IdTipo").AsInteger());
  Valor = dataSet.FieldByName("Valor").AsCurrency();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  IdRegistro = Inteiro(dataSet, "IdRegistro").AsInteger();
  IdBaixa = Inteiro(dataSet, "IdBaixa").AsInteger();
  IdPedido = Inteiro(dataSet, "IdPedido").AsInteger();
  IdCtaLancamento = Inteiro(dataSet, "IdCtaLancamento").AsInteger();
  IdRecibo = Inteiro(dataSet, "IdRecibo").AsInteger();
  IdRetorno = Inteiro(dataSet, "IdRetorno").AsInteger();
  Usuario = dataSet.FieldByName("Usuario").AsString();
  State = StatePersisted;
  MarkLoaded();
}

// Only the row is deleted; State and IdMovimento on the object are left as they were.
void TCreditoPessoa::Delete() {
  zyl::ExecutarComValores(GetQuery(), kExcluir,
                          {{"Empresa", zyl::Variant(Empresa)}, {"IdMovimento", zyl::Variant(IdMovimento)}});
}

zyl::TPrimaryKey TCreditoPessoa::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdMovimento", IdMovimento});
}

}  // namespace vexa
