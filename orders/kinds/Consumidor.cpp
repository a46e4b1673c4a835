/*
 * Reads, resets and stores the walk-in consumer. Initialize resets the fields and builds a fresh
 * address from the current company's. Load looks for a stored consumer row, falls back to a person
 * row and fills the record through LoadFromDataSet. Save writes only an identified consumer, by
 * hand through the query builder. The address is shared by load, save and copy, so it must exist,
 * which means Initialize must have run first.
 */
#include "orders/kinds/Consumidor.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

const char* const kSelectConsumidor = "SELECT * FROM TVdaConsumidor WHERE IdConsumidor=%d";
// Columns are aliased to the consumer's names so the same LoadFromDataSet reads both tables; the
// id comes back as 0 and the city as a single space.
const char* const kSelectPessoa =
    "SELECT 0 AS IdConsumidor, Nome, CpfCnpj AS CnpjCpf, RgIe, Endereco, ' ' AS Cidade FROM TGerPessoa WHERE "
    "IdPessoa=%d";

}  // namespace

// The address's street and city are not fields here, so LoadFromDataSet reads them and Save writes
// them by hand.
const zyl::TRecordFields& TConsumidor::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdConsumidor", &TConsumidor::IdConsumidor),
      zyl::Column("Nome", &TConsumidor::Nome),
      zyl::Column("CnpjCpf", &TConsumidor::CnpjCpf),
      zyl::Column("RgIe", &TConsumidor::RgIe),
  };
  return fields;
}

zyl::TPrimaryKey TConsumidor::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdConsumidor", IdConsumidor});
}

void TConsumidor::Initialize() {
  Limpar();
  const TEnderecoEmpresaAtual empresa = DadosEmpresaAtual().Endereco;
  // A new address replaces any held one on every Initialize.
  endereco_ = zyl::NewRecord<TEndereco>();
  endereco_->Complemento = empresa.Complemento;
  endereco_->CEP = empresa.CEP;
  endereco_->Fax = empresa.Fax;
  endereco_->DefinirIdCidade(empresa.IdCidade);
  // The company's city and postcode stand for the consumer's; the street is not the company's.
  endereco_->Endereco = "NÃO INFORMADO";
  endereco_->Numero = "S/N";
  endereco_->Bairro = "NÃO INFORMADO";
  endereco_->Telefone.clear();
}

void TConsumidor::Limpar() {
  IdConsumidor = 0;
  Nome = kNomePadrao;
  CnpjCpf.clear();
  RgIe.clear();
}

void TConsumidor::Load(int64_t id) {
  if (id == 0 || id == IdConsumidor) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectConsumidor, id);
  const bool armazenado = !query.Eof();
  if (!armazenado) {
    // Reuses the same query, replacing the empty consumer result.
    query.OpenFmt(kSelectPessoa, id);
    if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Consumidor %d não encontrado !!!", id));
  }
  // Dispatches to this class's override, which also fills the address.
  LoadFromDataSet(query);
  // A person read as a consumer has id 0: saving it stores a new consumer.
  State = armazenado ? StatePersisted : StateNew;
}

void TConsumidor::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  endereco_->Endereco = dataSet.FieldByName("Endereco").AsString();
  endereco_->GetCidade().Nome = dataSet.FieldByName("Cidade").AsString();
}

bool TConsumidor::Save() {
  CheckValid();
  // The default, undocumented consumer is not written: true is returned and IdConsumidor stays 0.
  if (Nome == kNomePadrao && CnpjCpf.empty()) return true;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Taken only once the row is in: a failed insert must not leave an id that later saves would update.
  int32_t id = IdConsumidor;
  if (id != 0) {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    builder.Where("IdConsumidor", id);
  } else {
    id = static_cast<int32_t>(zyl::GenId(kGerador));
    builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
    builder.SetValue("IdConsumidor", id);
  }
  builder.SetValue("Nome", Nome);
  // Only the stored copy is reduced, for example "12.345" to "12345"; CnpjCpf itself keeps its
  // formatting.
  builder.SetValue("CnpjCpf", zyl::OnlyLettersAndDigits(CnpjCpf));
  builder.SetValue("RgIe", RgIe);
  builder.SetValue("Endereco", endereco_->Endereco);
  builder.SetValue("Cidade", endereco_->GetCidade().Nome);
  builder.Execute();
  IdConsumidor = id;
  State = StatePersisted;
  return true;
}

void TConsumidor::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  // The target must be a TConsumidor whose address exists; the cast is not checked.
  endereco_->AssignTo(*static_cast<TConsumidor&>(target).endereco_);
}

int32_t TConsumidor::GetId() const {
  // The recipient id is always the default customer's, never IdConsumidor.
  return zyl::Parametro(zyl::TParametroEnum::VdaClienteConsumidor)->AsInteger();
}

std::string TConsumidor::GetCpfCnpj() const {
  // Reduced the same way Save stores it.
  return zyl::OnlyLettersAndDigits(CnpjCpf);
}

TIdentBeneficiario NovoIdentBeneficiario(const std::string& documento, const std::string& telefone) {
  // Unlike the consumer's document, letters are dropped too.
  return TIdentBeneficiario{zyl::OnlyDigits(documento), zyl::OnlyDigits(telefone)};
}

}  // namespace vexa
