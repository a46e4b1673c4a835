/*
 * Persists cheques and their movements. TCheque loads, saves and deletes a TRecCheque row keyed by
 * company and id; its bank fields come either from a CMC7 line or are set directly. Saving a new
 * typed-in cheque also writes its first movement and takes that movement kind's location.
 * TMovimentoCheque copies a cheque's ids when created, loads its kind through TChqMovimentoTipo,
 * and inserts a new row on each Save. Deleting a cheque removes its movements before the cheque
 * row.
 */
#include "finance/cash/Cheque.h"

#include "catalog/parties/Cliente.h"
#include "finance/cash/CMC7.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// Cheque and movement queries filter by company as well as id, matching the two-column primary
// keys returned below.
constexpr char kSelectCheque[] = "SELECT * FROM TRecCheque WHERE Empresa = :Empresa AND IdCheque = :IdCheque";
constexpr char kExcluirMovimentos[] =
    "DELETE FROM TRecChequeMovimento WHERE Empresa = :Empresa AND IdCheque = :IdCheque";
constexpr char kExcluirCheque[] = "DELETE FROM TRecCheque WHERE Empresa = :Empresa AND IdCheque = :IdCheque";
// Movement kinds are looked up by id alone, with no company filter.
constexpr char kSelectTipo[] = "SELECT * FROM TRecChequeMovimentoTipo Chq WHERE IdMovimentoTipo = :IdMovimentoTipo";
// Reads only the columns Load restores; every other field keeps its value.
constexpr char kSelectMovimento[] =
    "SELECT IdCheque, IdConta, IdLancamento, DataHora, DataMovimento, IdMovimentoTipo FROM TRecChequeMovimento "
    "WHERE Empresa = :Empresa AND IdMovimento = :IdMovimento";

// Generators that hand out new cheque and movement ids.
constexpr char kGeradorCheque[] = "TRecCheque_Gen";
constexpr char kGeradorMovimento[] = "TRecChequeMovimento_Gen";

// Kinds whose history is the same whoever moves the cheque.
const char* HistoricoFixo(uint8_t idMovimentoTipo) {
  switch (idMovimentoTipo) {
    case 14:
      return "Entrada de cheque através de digitação";
    case 15:
      return "Transferência de cheque para caixa de trabalho";
    case 34:
      return "Transferência de cheque para controle de cheque";
    case 35:
      return "Cancelamento de sangria";
    default:
      // Any other kind leaves the movement's history as the caller set it.
      return nullptr;
  }
}

}  // namespace

// Builds a CRLF-separated text of a cheque row with dotted labels: the value with two decimals and
// the due date in display format, and the CPF/CNPJ formatted.
std::string DadosChequeMovimentado(zyl::IDataSet& cheque) {
  const zyl::TFormatSettings& exibicao = zyl::DisplayFormatSettings();
  auto texto = [&](const char* nome) { return cheque.FieldByName(nome).AsString(); };
  return std::string("Houve movimentação com cheque abaixo após esta operação.\r\n") + "Comp......: " + texto("Comp") +
         "\r\nBanco.....: " + texto("Banco") + "\r\nAgencia...: " + texto("Agencia") +
         "\r\nConta.....: " + texto("Conta") + "\r\nNr Cheque.: " + texto("Numero") +
         "\r\nValor.....: " + zyl::Format(exibicao, "%.2f", cheque.FieldByName("Valor").AsCurrency()) +
         "\r\nVencimento: " + zyl::DateToStr(cheque.FieldByName("Vencimento").AsDateTime(), exibicao) +
         "\r\nCpf/Cnpj..: " + zyl::FormatCpfCnpj(texto("CpfCnpj"));
}

// ---- TCheque -----------------------------------------------------------------------------------------------

std::unique_ptr<TCheque> TCheque::CreateDoDataSet(zyl::IDataSet& linha) {
  std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
  // The record is filled from the current row of linha and marked loaded.
  cheque->LoadFromDataSet(linha);
  return cheque;
}

// Takes only the due date, value, third-party flag and holder data; CMC7 and the bank fields stay
// empty until set, and CPF/CNPJ and phone keep digits only.
std::unique_ptr<TCheque> TCheque::CreateDoChequeRecebido(const TChequeRecebido& recebido) {
  std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
  // Through SetVencimento so the type letter follows the due date.
  cheque->SetVencimento(recebido.Vencimento);
  cheque->Valor = recebido.Valor;
  cheque->Terceiro = recebido.Terceiro;
  cheque->Titular.IdCliente = recebido.Titular.IdCliente;
  cheque->Titular.Titular = recebido.Titular.Nome;
  cheque->Titular.CpfCnpj = zyl::OnlyDigits(recebido.Titular.CpfCnpj);
  cheque->Titular.RGIE = recebido.TitularRGIE;
  cheque->Titular.Telefone = zyl::OnlyDigits(recebido.TitularTelefone);
  return cheque;
}

std::unique_ptr<TCheque> TCheque::LocalizarPorId(int32_t idCheque) {
  std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
  // Raises ERecordNotFound when the row is absent, except for id 0, which returns the record
  // without querying.
  cheque->Load(idCheque);
  return cheque;
}

void TCheque::Initialize() {
  // Takes the session's company and stamps both issue and due dates with the current time.
  Empresa = zyl::IdEmpresaSessao();
  Emissao = Vencimento = zyl::Now();
}

void TCheque::DefinirTitularCliente(const TCliente& cliente) {
  Titular.IdCliente = cliente.IdCliente;
  Titular.CpfCnpj = zyl::OnlyDigits(cliente.CpfCnpj);
  // A person's RG number, otherwise the state registration (IE).
  Titular.RGIE = cliente.TipoPessoa == TTipoPessoa::tpFisica ? cliente.RG.Numero : cliente.IE;
  Titular.Titular = cliente.Nome;
  const TEndereco& endereco = cliente.GetEnderecoPrincipal();
  // The main address's phone, falling back to the mobile when the phone is empty; digits only.
  Titular.Telefone = zyl::OnlyDigits(endereco.Telefone.empty() ? endereco.Celular : endereco.Telefone);
}

void TCheque::SetVencimento(zyl::TDateTime vencimento) {
  Vencimento = vencimento;
  // The type letter follows the due date only through this setter; assigning Vencimento directly
  // leaves Tipo unchanged.
  Tipo = std::string(1, TipoChequePorVencimento(vencimento));
}

void TCheque::SetCMC7(const std::string& linha) {
  // The trimmed line is kept even when unreadable; the bank fields change only when LerCMC7 parses
  // it, otherwise they keep their previous values.
  CMC7 = zyl::Trim(linha);
  if (CMC7.empty()) return;
  if (const std::optional<TCamposCMC7> campos = LerCMC7(CMC7)) {
    Comp = campos->Comp;
    Banco = campos->Banco;
    Agencia = campos->Agencia;
    Conta = campos->Conta;
    Numero = campos->Numero;
  }
}

void TCheque::Excluir() {
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(Empresa)}, {"IdCheque", zyl::Variant(IdCheque)}};
  // Movements go before the cheque row, both matched by the same company and id.
  zyl::ExecutarComValores(GetQuery(), kExcluirMovimentos, chave);
  zyl::ExecutarComValores(GetQuery(), kExcluirCheque, chave);
}

void TCheque::Load(int64_t idCheque) {
  // The id is set even for 0, which then loads nothing and leaves every other field as it is.
  IdCheque = static_cast<int32_t>(idCheque);
  if (idCheque == 0) return;
  zyl::IQuery& query = GetQuery();
  // Filters by the Empresa already on the record.
  zyl::AbrirComValores(query, kSelectCheque,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdCheque", zyl::Variant(IdCheque)}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Cheque não encontrado !!! (Id: %d)", idCheque));
  LoadFromDataSet(query);
  TActiveRecord::Load(idCheque);
}

void TCheque::LoadFromDataSet(zyl::IDataSet& linha) {
  auto texto = [&](const char* nome) { return linha.FieldByName(nome).AsString(); };
  auto inteiro = [&](const char* nome) { return linha.FieldByName(nome).AsInteger(); };
  Empresa = inteiro("Empresa");
  IdCheque = inteiro("IdCheque");
  CMC7 = texto("CMC7");
  Comp = texto("Comp");
  Banco = texto("Banco");
  Agencia = texto("Agencia");
  Conta = texto("Conta");
  Numero = texto("Numero");
  Tipo = texto("Tipo");
  Emissao = linha.FieldByName("Emissao").AsDateTime();
  Vencimento = linha.FieldByName("Vencimento").AsDateTime();
  Valor = linha.FieldByName("Valor").AsCurrency();
  // Terceiro is true only for the stored text "S"; anything else reads as false.
  Terceiro = texto("Terceiro") == "S";
  Origem = texto("Origem");
  IdConta = inteiro("IdConta");
  IdPeriodo = inteiro("IdPeriodo");
  IdRegistro = inteiro("IdRegistro");
  IdRegistroForma = inteiro("IdRegistroForma");
  IdUltimoMovimento = inteiro("IdUltimoMovimento");
  IdQuitacao = inteiro("IdQuitacao");
  Localizacao = static_cast<uint8_t>(inteiro("Localizacao"));
  Situacao = static_cast<uint8_t>(inteiro("Situacao"));
  Titular.IdCliente = inteiro("IdCliente");
  Titular.Titular = texto("Titular");
  Titular.CpfCnpj = texto("CpfCnpj");
  Titular.RGIE = texto("RGIE");
  Titular.Telefone = texto("Telefone");
  MarkLoaded();
}

bool TCheque::Save() {
  // Only new or persisted records are written; any other state returns true without touching the
  // database.
  if (State != StateNew && State != StatePersisted) return true;
  const bool novo = State == StateNew;
  // A new cheque takes its id from the generator before the insert; an existing one is updated
  // where company and id match.
  if (novo) IdCheque = static_cast<int32_t>(zyl::GenIdPositive(kGeradorCheque));
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(novo ? zyl::TQueryBuilderKind::Insert : zyl::TQueryBuilderKind::Update, TableName());
  if (novo) {
    builder.SetValue("Empresa", Empresa);
    builder.SetValue("IdCheque", IdCheque);
  } else {
    builder.Where("Empresa", Empresa);
    builder.Where("IdCheque", IdCheque);
  }
  builder.SetValue("CMC7", CMC7);
  builder.SetValue("Comp", Comp);
  builder.SetValue("Banco", Banco);
  builder.SetValue("Agencia", Agencia);
  builder.SetValue("Conta", Conta);
  builder.SetValue("Numero", Numero);
  builder.SetValue("Tipo", Tipo);
  builder.SetValue("Emissao", Emissao);
  builder.SetValue("Vencimento", Vencimento);
  builder.SetValue("Valor", Valor);
  builder.SetValue("IdPeriodo", IdPeriodo);
  builder.SetValue("IdRegistro", IdRegistro);
  builder.SetValue("IdRegistroForma", IdRegistroForma);
  builder.SetValue("IdConta", IdConta);
  builder.SetValue("Origem", Origem);
  builder.SetValue("Situacao", static_cast<int>(Situacao));
  builder.SetValue("Localizacao", static_cast<int>(Localizacao));
  builder.SetValue("IdUltimoMovimento", IdUltimoMovimento);
  builder.SetValue("IdQuitacao", IdQuitacao);
  builder.SetValue("Terceiro", Terceiro);
  builder.SetValue("IdCliente", Titular.IdCliente);
  builder.SetValue("Titular", Titular.Titular);
  // CPF/CNPJ and phone are written as digits only, whatever the fields hold.
  builder.SetValue("CpfCnpj", zyl::OnlyDigits(Titular.CpfCnpj));
  builder.SetValue("RGIE", Titular.RGIE);
  builder.SetValue("Telefone", zyl::OnlyDigits(Titular.Telefone));
  builder.Execute();
  State = StatePersisted;
  // Only a new cheque typed in by hand gets an automatic first movement, of the typed-entry kind,
  // dated at the issue date.
  if (novo && Origem == kOrigemChequeDigitado) {
    // Created after the insert, so the movement can take the cheque's new IdCheque.
    std::unique_ptr<TMovimentoCheque> movimento = zyl::NewRecord<TMovimentoCheque>(kMovChequeDigitado, this);
    movimento->DataMovimento = Emissao;
    movimento->Save();
    // What the database made of the cheque, so a later update does not undo it.
    IdUltimoMovimento = movimento->IdMovimento;
    Localizacao = movimento->Tipo().Localizacao;
  }
  return true;
}

zyl::TPrimaryKey TCheque::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdCheque", IdCheque});
}

std::string TCheque::ToString() const {
  return zyl::Format(zyl::DisplayFormatSettings(), "Cheque Nº \"%s\" Banco \"%s\" Ag \"%s\" Conta \"%s\" Valor %f",
                     Numero, Banco, Agencia, Conta, Valor);
}

void TCheque::AssignTo(zyl::TActiveRecord& target) const {
  // A target of another type falls back to the base copy; copying onto itself does nothing.
  auto* cheque = dynamic_cast<TCheque*>(&target);
  if (!cheque) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (cheque == this) return;
  // Empresa, IdConta, Situacao, IdQuitacao and the holder's RGIE are not copied, so the target
  // keeps its own.
  cheque->IdCheque = IdCheque;
  cheque->IdPeriodo = IdPeriodo;
  cheque->IdRegistro = IdRegistro;
  cheque->IdRegistroForma = IdRegistroForma;
  cheque->IdUltimoMovimento = IdUltimoMovimento;
  // SetCMC7 re-parses the line, then the field copies below overwrite what it parsed, so the
  // source's fields win.
  cheque->SetCMC7(CMC7);
  cheque->Comp = Comp;
  cheque->Banco = Banco;
  cheque->Agencia = Agencia;
  cheque->Conta = Conta;
  cheque->Numero = Numero;
  cheque->Emissao = Emissao;
  // SetVencimento recomputes Tipo, then the next line restores the source's Tipo.
  cheque->SetVencimento(Vencimento);
  cheque->Tipo = Tipo;
  cheque->Valor = Valor;
  cheque->Terceiro = Terceiro;
  cheque->Localizacao = Localizacao;
  cheque->Origem = Origem;
  cheque->Titular.IdCliente = Titular.IdCliente;
  cheque->Titular.Titular = Titular.Titular;
  cheque->Titular.CpfCnpj = Titular.CpfCnpj;
  cheque->Titular.Telefone = Titular.Telefone;
}

// ---- TChqMovimentoTipo -------------------------------------------------------------------------------------

void TChqMovimentoTipo::Load(int64_t idMovimentoTipo) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectTipo, {{"IdMovimentoTipo", zyl::Variant(static_cast<int>(idMovimentoTipo))}});
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Tipo de movimento %d não encontrado.", idMovimentoTipo));
  // The kind's Localizacao is the location a cheque takes after a movement of this kind, as
  // TCheque::Save applies it.
  IdMovimentoTipo = static_cast<uint8_t>(query.FieldByName("IdMovimentoTipo").AsInteger());
  Descricao = query.FieldByName("Descricao").AsString();
  Localizacao = static_cast<uint8_t>(query.FieldByName("Localizacao").AsInteger());
  MarkLoaded();
  TActiveRecord::Load(idMovimentoTipo);
}

zyl::TPrimaryKey TChqMovimentoTipo::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdMovimentoTipo", IdMovimentoTipo});
}

// ---- TMovimentoCheque --------------------------------------------------------------------------------------

TMovimentoCheque::TMovimentoCheque(zyl::TCreateKey key, uint8_t idMovimentoTipo, const TCheque* cheque)
    : TActiveRecord(key), IdMovimentoTipo(idMovimentoTipo), cheque_(cheque) {}

void TMovimentoCheque::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  DataHora = DataMovimento = zyl::Now();
  // tipo_ must exist before SetTipo, which loads into it.
  tipo_ = zyl::NewRecord<TChqMovimentoTipo>();
  // Kind 0 loads nothing; any other id that is not found raises ERecordNotFound from SetTipo.
  if (IdMovimentoTipo != 0) SetTipo(IdMovimentoTipo);
  // The cheque pointer is used once: its ids are copied and the pointer cleared, so the movement
  // keeps no reference to the cheque.
  if (cheque_) {
    IdCheque = cheque_->IdCheque;
    IdPeriodo = cheque_->IdPeriodo;
    IdRegistro = cheque_->IdRegistro;
    IdRegistroForma = cheque_->IdRegistroForma;
    IdConta = cheque_->IdConta;
    cheque_ = nullptr;
  }
}

void TMovimentoCheque::SetTipo(uint8_t idMovimentoTipo) {
  IdMovimentoTipo = idMovimentoTipo;
  tipo_->Load(idMovimentoTipo);
  // Kinds without a fixed text keep the existing Historico.
  if (const char* historico = HistoricoFixo(idMovimentoTipo)) Historico = historico;
}

void TMovimentoCheque::Load(int64_t idMovimento) {
  // Marked persisted before the query, so even a missing row leaves the record persisted with its
  // earlier fields.
  State = StatePersisted;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, kSelectMovimento,
      {{"Empresa", zyl::Variant(Empresa)}, {"IdMovimento", zyl::Variant(static_cast<int32_t>(idMovimento))}});
  // A missing movement is not an error: nothing is read and IdMovimento keeps its value.
  if (query.Eof()) return;
  IdMovimento = static_cast<int32_t>(idMovimento);
  IdCheque = query.FieldByName("IdCheque").AsInteger();
  IdConta = query.FieldByName("IdConta").AsInteger();
  IdLancamento = query.FieldByName("IdLancamento").AsInteger();
  DataHora = query.FieldByName("DataHora").AsDateTime();
  DataMovimento = query.FieldByName("DataMovimento").AsDateTime();
  // Only the kind's id is stored here; tipo_ is not reloaded.
  IdMovimentoTipo = static_cast<uint8_t>(query.FieldByName("IdMovimentoTipo").AsInteger());
  MarkLoaded();
}

bool TMovimentoCheque::Save() {
  // Every Save draws a new id and inserts, so saving the same movement twice writes two rows;
  // movements are never updated.
  IdMovimento = static_cast<int32_t>(zyl::GenIdPositive(kGeradorMovimento));
  const zyl::TValoresSql colunas{
      {"Empresa", zyl::Variant(Empresa)},
      {"IdMovimento", zyl::Variant(IdMovimento)},
      {"DataHora", zyl::Variant(DataHora)},
      {"DataMovimento", zyl::DataOuNulo(DataMovimento)},
      {"IdMovimentoTipo", zyl::Variant(static_cast<int>(IdMovimentoTipo))},
      {"IdCheque", zyl::Variant(IdCheque)},
      {"IdPeriodo", zyl::Variant(IdPeriodo)},
      {"IdRegistro", zyl::Variant(IdRegistro)},
      {"IdRegistroForma", zyl::Variant(IdRegistroForma)},
      {"IdConta", zyl::Variant(IdConta)},
      {"IdLancamento", zyl::Variant(IdLancamento)},
      {"IdDeposito", zyl::Variant(IdDeposito)},
      {"IdQuitacao", zyl::Variant(IdQuitacao)},
      {"IdRetorno", zyl::Variant(IdRetorno)},
      {"Historico", zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Historico", Historico))},
      {"Usuario",
       zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", zyl::NomeUsuarioSessao()))}};
  // The insert text is built from the same column list that supplies the values, so column names
  // and parameters stay aligned.
  zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), colunas), colunas);
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TMovimentoCheque::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdMovimento", IdMovimento});
}

}  // namespace vexa
