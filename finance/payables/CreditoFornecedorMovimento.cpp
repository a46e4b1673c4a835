/*
 * Reads and writes one supplier-credit movement row, together with the register entry and payment
 * or receipt behind it for the two kinds that move money. Save sets the order of work: reverse the
 * entry the stored row names, write a new entry, write the row pointing at it, then write the
 * money against that entry's period. idRegistroGravado_ carries the stored entry from load to
 * save, so a later save or a cancellation can undo it. Cancellation reverses that money and keeps
 * the row, marked invalid.
 */
#include "finance/payables/CreditoFornecedorMovimento.h"

#include "finance/cash/RegistradoraAtiva.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "finance/payables/Fornecedor.h"
#include "finance/payables/Pagamento.h"
#include "finance/receivables/Recebimento.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

// Indexed by movement kind 0 to 5; NomeTipoCreditoFornecedor falls back to entry 0.
constexpr std::array<const char*, 6> kNomesTipo{
    "Indefinido",           "Troco deixado como crédito", "Utilização de crédito", "Adiantamento a Fornecedor",
    "Recebimento Fornecedor", "Crédito devolucao de compra",
};

constexpr char kSelect[] = "SELECT * FROM TPagCreditoMovimento WHERE Empresa = :Empresa AND IdMovimento = :IdMovimento";
constexpr char kExcluirRegistro[] = "DELETE FROM TRegRegistro WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";
constexpr char kAtualizar[] =
    "UPDATE TPagCreditoMovimento SET IdFornecedor = :IdFornecedor, IdRegistro = :IdRegistro, IdBaixa = :IdBaixa, "
    "IdDocumento = :IdDocumento, Valor = :Valor, Descricao = :Descricao, TipoMovimento = :TipoMovimento, "
    "PelaRegistradora = :PelaRegistradora, Valido = :Valido WHERE Empresa = :Empresa AND IdMovimento = :IdMovimento";
constexpr char kInserir[] =
    "INSERT INTO TPagCreditoMovimento (Empresa, IdMovimento, Usuario, IdFornecedor, IdRegistro, IdBaixa, "
    "IdDocumento, Valor, Descricao, TipoMovimento, PelaRegistradora, Valido) VALUES (:Empresa, :IdMovimento, "
    ":Usuario, :IdFornecedor, :IdRegistro, :IdBaixa, :IdDocumento, :Valor, :Descricao, :TipoMovimento, "
    ":PelaRegistradora, :Valido)";

// A null column reads as 0, so an unset reference such as IdBaixa comes back as 0 instead of
// failing.
int32_t Inteiro(zyl::IDataSet& dataSet, const char* nome) {
  zyl::TField& campo = dataSet.FieldByName(nome);
  return campo.IsNull() ? 0 : campo.AsInteger();
}

}  // namespace

std::string NomeTipoCreditoFornecedor(uint8_t tipo) {
  // Any kind from 6 up, e.g. 9, gets "Indefinido" instead of reading past the table.
  return tipo < kNomesTipo.size() ? kNomesTipo[tipo] : kNomesTipo[0];
}

// Both money objects exist from construction, so the caller can fill Pagamento() or Recebimento()
// before the first save.
TCreditoFornecedorMovimento::TCreditoFornecedorMovimento(zyl::TCreateKey key)
    : TActiveRecord(key),
      Empresa(zyl::IdEmpresaSessao()),
      Data(zyl::DataDeTrabalho()),
      pagamento_(std::make_unique<TPagamento>(kOrigemAdiantamentoFornecedor)),
      recebimento_(std::make_unique<TRecebimento>(kOrigemAdiantamentoFornecedor)) {}

TCreditoFornecedorMovimento::~TCreditoFornecedorMovimento() = default;

TFornecedor& TCreditoFornecedorMovimento::GetFornecedor() {
  if (!fornecedor_) fornecedor_ = zyl::NewRecord<TFornecedor>();
  // Reloads only when the id differs from the loaded one, so changing IdFornecedor after a first
  // call makes the next call read the new supplier.
  if (fornecedor_->IdFornecedor != IdFornecedor) fornecedor_->Load(IdFornecedor);
  return *fornecedor_;
}

void TCreditoFornecedorMovimento::Load(int64_t idMovimento) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelect,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdMovimento", zyl::Variant(static_cast<int32_t>(idMovimento))}});
  // The row is looked up under the session company, not under the Empresa field.
  if (query.Eof()) throw zyl::ERecordNotFound("Registro de adiantamento a fornecedor não encontrado!", idMovimento);
  LoadFromDataSet(query);
}

void TCreditoFornecedorMovimento::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdMovimento = Inteiro(dataSet, "IdMovimento");
  Empresa = Inteiro(dataSet, "Empresa");
  IdFornecedor = Inteiro(dataSet, "IdFornecedor");
  TipoMovimento = static_cast<uint8_t>(Inteiro(dataSet, "TipoMovimento"));
  const zyl::Currency valor = dataSet.FieldByName("Valor").AsCurrency();
  // The sign of the stored amount carries the direction: a stored -50 loads as Debito true and
  // Valor 50, and GravarLinha negates it back.
  Debito = valor < zyl::Currency();
  Valor = Debito ? -valor : valor;
  Descricao = dataSet.FieldByName("Descricao").AsString();
  IdRegistro = Inteiro(dataSet, "IdRegistro");
  IdBaixa = Inteiro(dataSet, "IdBaixa");
  IdDocumento = Inteiro(dataSet, "IdDocumento");
  IdRecibo = Inteiro(dataSet, "IdRecibo");
  PelaRegistradora = zyl::SNToBool(dataSet.FieldByName("PelaRegistradora").AsString());
  Valido = dataSet.FieldByName("Valido").AsString();
  Usuario = dataSet.FieldByName("Usuario").AsString();
  if (!dataSet.FieldByName("Data").IsNull()) Data = dataSet.FieldByName("Data").AsDateTime();
  if (!dataSet.FieldByName("Hora").IsNull()) DataHora = dataSet.FieldByName("Hora").AsDateTime();
  // Remembers which entry the stored row names, so the next save or cancellation reverses that one
  // even if IdRegistro is changed in the meantime.
  idRegistroGravado_ = IdRegistro;
  State = StatePersisted;
  MarkLoaded();
}

bool TCreditoFornecedorMovimento::MovimentaDinheiro() const {
  // Only advances (3) and receipts back (4) have an entry and money; every other kind writes just
  // the row.
  return TipoMovimento == kCreditoFornecedorAdiantamento || TipoMovimento == kCreditoFornecedorRecebimento;
}

bool TCreditoFornecedorMovimento::Save() {
  try {
    // When the base check returns false the save stops with nothing written.
    if (!TActiveRecord::Save()) return false;
    if (State == StateDeleted) {
      Cancelar();
      return true;
    }
    // After the deleted case, any state other than new or persisted writes nothing and returns
    // false.
    if (State != StateNew && State != StatePersisted) return false;
    if (MovimentaDinheiro()) {
      // A new movement has no stored entry to reverse; a persisted one drops its old entry before
      // the new one is written, so the row never names two entries.
      if (State == StatePersisted) EstornarRegistroAnterior();
      // The entry is written before the row so the row carries the new IdRegistro, and the money
      // after the row so it can use the entry's period.
      GravarRegistro();
      GravarLinha();
      GravarDinheiro();
    } else {
      GravarLinha();
    }
    State = StatePersisted;
    return true;
  } catch (const std::exception& erro) {
    // Every failure, cancellation's included, comes out as ZylException with the cause's text
    // appended; the original exception type is not kept.
    throw zyl::ZylException(std::string("Não foi possível gravar o lançamento!!!\r\nMotivo..: ") + erro.what());
  }
}

void TCreditoFornecedorMovimento::EstornarRegistroAnterior() {
  // A row stored without an entry has nothing to reverse.
  if (idRegistroGravado_ == 0) return;
  // The payment is pointed at the stored entry only to reverse it; GravarDinheiro sets IdRegistro
  // again before any later save of the payment.
  pagamento_->IdRegistro = idRegistroGravado_;
  pagamento_->Estornar();
  zyl::ExecutarComValores(GetQuery(), kExcluirRegistro,
                          {{"Empresa", zyl::Variant(Empresa)}, {"IdRegistro", zyl::Variant(idRegistroGravado_)}});
}

void TCreditoFornecedorMovimento::GravarRegistro() {
  // The register flag comes from the payment for an advance and from the receipt for the only
  // other kind that reaches here, a receipt back.
  const bool usaRegistradora = TipoMovimento == kCreditoFornecedorAdiantamento ? pagamento_->UsaRegistradora
                                                                               : recebimento_->UsaRegistradora;
  std::unique_ptr<TRegistroFinanceiro> registro = zyl::NewRecord<TRegistroFinanceiro>(kRegistroAdiantamentoFornecedor);
  registro->UsaRegistradora = usaRegistradora;
  const TRegistradoraAtiva* registradora = RegistradoraAtivaSessao();
  // The entry gets the open register's period only when it uses the register and the session has
  // one; otherwise the period is 0.
  registro->IdPeriodo = usaRegistradora && registradora ? registradora->GetIdPeriodo() : 0;
  registro->Valor = Valor;
  registro->Save();
  IdRegistro = registro->IdRegistro;
  // Kept for GravarDinheiro within the same save.
  idPeriodoRegistro_ = registro->IdPeriodo;
}

void TCreditoFornecedorMovimento::GravarLinha() {
  zyl::TValoresSql valores{{"Empresa", zyl::Variant(Empresa)},
                           {"IdFornecedor", zyl::Variant(IdFornecedor)},
                           {"IdRegistro", zyl::Variant(IdRegistro)},
                           {"IdBaixa", zyl::Variant(IdBaixa)},
                           {"IdDocumento", zyl::Variant(IdDocumento)},
                           {"Valor", zyl::Variant(Debito ? -Valor : Valor)},
                           {"Descricao", zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Descricao",
                                                                             Descricao))},
                           {"TipoMovimento", zyl::Variant(static_cast<int>(TipoMovimento))},
                           {"PelaRegistradora", zyl::Variant(zyl::BoolToSN(PelaRegistradora))},
                           {"Valido", zyl::Variant(Valido)}};
  zyl::IQuery& query = GetQuery();
  // Only a stored row with an id is updated; a new movement goes straight to the insert.
  if (State == StatePersisted && IdMovimento > 0) {
    valores.emplace_back("IdMovimento", zyl::Variant(IdMovimento));
    // Reversing an advance's old entry removed the movements of that entry, this row among them.
    if (zyl::ExecutarComValores(query, kAtualizar, valores) > 0) return;
    // Drops the id again so the insert below appends it just once.
    valores.pop_back();
  }
  // The user is written only when a row is inserted, cut to the column's width.
  Usuario = zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", zyl::NomeUsuarioSessao());
  valores.emplace_back("Usuario", zyl::Variant(Usuario));
  const auto inserir = [&](int64_t id) {
    zyl::TValoresSql comId = valores;
    comId.emplace_back("IdMovimento", zyl::Variant(static_cast<int32_t>(id)));
    zyl::ExecutarComValores(query, kInserir, comId);
  };
  // A persisted row the update did not find is inserted again under its own id; a new row gets the
  // company's next IdMovimento.
  if (State == StatePersisted && IdMovimento > 0)
    inserir(IdMovimento);
  else
    IdMovimento = static_cast<int32_t>(
        zyl::InserirComProximoId([this] { return NextId(TableName(), "IdMovimento", Empresa); }, inserir));
  // From here on, the stored row names the entry just written.
  idRegistroGravado_ = IdRegistro;
}

void TCreditoFornecedorMovimento::GravarDinheiro() {
  const int32_t periodo = idPeriodoRegistro_;
  // With Debito the money comes in through the receipt, with the supplier as customer; otherwise
  // the payment pays Valor to the supplier.
  if (Debito) {
    recebimento_->IdPeriodo = periodo;
    recebimento_->IdRegistro = IdRegistro;
    recebimento_->SetCliente(CriarClienteRec(IdFornecedor, GetFornecedor().Nome, GetFornecedor().CPFCNPJ));
    recebimento_->DataMovimento = Data;
    recebimento_->DataLancamento = Data;
    recebimento_->Save();
  } else {
    pagamento_->Valor = Valor;
    pagamento_->IdPeriodo = periodo;
    pagamento_->IdRegistro = IdRegistro;
    pagamento_->IdFornecedor = IdFornecedor;
    pagamento_->NomeFornecedor = GetFornecedor().Nome;
    pagamento_->DataMovimento = Data;
    pagamento_->Save();
  }
}

void TCreditoFornecedorMovimento::Cancelar() {
  // Money and entry are reversed only for kinds that moved money; other kinds only lose their
  // validity.
  if (MovimentaDinheiro()) EstornarRegistroAnterior();
  Valido.assign(1, 'N');  // not = "N": gcc 12 sees a false overlap in that assignment
  // Forced to persisted so GravarLinha updates the existing row instead of inserting a new one.
  State = StatePersisted;
  GravarLinha();
}

zyl::TPrimaryKey TCreditoFornecedorMovimento::GetPrimaryKey() const {
  // Company plus movement id, the same pair the update's WHERE clause uses.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdMovimento", IdMovimento});
}

}  // namespace vexa
