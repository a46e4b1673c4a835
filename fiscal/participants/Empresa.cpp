/*
 * Keeps the company record (TGerEmpresa) and the process-wide current company. TEmpresa loads its
 * plain columns through the field table, then reads the document, the regime, the segment list and
 * its owned address itself, and Save writes all of them back. The current company sits in a shared
 * slot behind one mutex. SetEmpresaAtual and Save push a copy of its data to the catalogue while
 * holding that mutex, so the slot and the catalogue copy change together.
 */
#include "fiscal/participants/Empresa.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/ProximoId.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <mutex>
#include <optional>

namespace vexa {

namespace {

// Function-local statics are built on first use, thread-safely, and avoid the
// order-of-initialization problems of globals across translation units.
std::mutex& EmpresaAtualLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<TEmpresa>& EmpresaAtualSlot() {
  static std::shared_ptr<TEmpresa> slot;
  return slot;
}

// The catalogue's copy of what it reads of the company.
std::optional<TDadosEmpresaAtual> DadosParaCatalogo(const TEmpresa* empresa) {
  // A missing company yields no data, so clearing the current company also clears the catalogue's
  // copy.
  if (!empresa) return std::nullopt;
  const TNFEndereco& endereco = empresa->Endereco;
  TDadosEmpresaAtual dados;
  dados.CRT = empresa->CRT;
  dados.Endereco =
      TEnderecoEmpresaAtual{endereco.Endereco, endereco.Numero,   endereco.Complemento, endereco.Bairro,
                            endereco.CEP,      endereco.Telefone, endereco.Fax,         endereco.GetIdCidade()};
  dados.UF = endereco.GetUF();
  dados.NomeCidade = endereco.GetCidade().Nome;
  dados.RazaoSocial = empresa->RazaoSocial;
  dados.NomeFantasia = empresa->NomeFantasia;
  dados.CpfCnpj = empresa->CpfCnpj;
  dados.Atividade = empresa->Atividade;
  dados.Tipo = empresa->Tipo;
  return dados;
}

}  // namespace

TEmpresa::TEmpresa(zyl::TCreateKey key)
    : TActiveRecord(key), endereco_(zyl::NewRecord<TNFEndereco>()), Endereco(*endereco_) {}

TEmpresa::~TEmpresa() = default;

const zyl::TRecordFields& TEmpresa::FieldTable() const {
  // The table is built once. CpfCnpj, CRT, SegmentosMercadoria and the address are not in it;
  // LoadFromDataSet reads them.
  static const zyl::TRecordFields fields{
      zyl::Column("Codigo", &TEmpresa::Codigo),
      zyl::Column("Tipo", &TEmpresa::Tipo),
      zyl::Column("RazaoSocial", &TEmpresa::RazaoSocial),
      zyl::Column("NomeFantasia", &TEmpresa::NomeFantasia),
      zyl::Column("Pessoa", &TEmpresa::Pessoa),
      zyl::Column("RGIE", &TEmpresa::RGIE),
      zyl::Column("IMunicipal", &TEmpresa::IMunicipal),
      zyl::Column("CNAE", &TEmpresa::CNAE),
      zyl::Column("Ativa", &TEmpresa::Ativa),
      zyl::Column("CreditoOutorgado", &TEmpresa::CreditoOutorgado),
      zyl::Column("NumeroUltimoPDV", &TEmpresa::NumeroUltimoPDV),
      zyl::Column("CreditoIcmsLimitado", &TEmpresa::CreditoIcmsLimitado),
      zyl::Column("CreditoIcmsLimiteMaximo", &TEmpresa::CreditoIcmsLimiteMaximo),
      zyl::Column("CreditoIcmsForcarCalculo", &TEmpresa::CreditoIcmsForcarCalculo),
      zyl::Column("Atividade", &TEmpresa::Atividade),
      zyl::Column("Juros_Tipo", &TEmpresa::JurosTipo),
      zyl::Column("Juros_APartir", &TEmpresa::JurosAPartir),
      zyl::Column("Juros_Juros", &TEmpresa::JurosJuros),
      zyl::Column("Juros_Multa", &TEmpresa::JurosMulta),
  };
  return fields;
}

std::unique_ptr<TEmpresa> TEmpresa::ObterPorCodigo(int32_t codigo) {
  // With code 0, Load returns at once, so the caller gets a new, unloaded company.
  std::unique_ptr<TEmpresa> empresa = zyl::NewRecord<TEmpresa>();
  empresa->Load(codigo);  // on failure the half-built company goes with the unique_ptr
  return empresa;
}

void TEmpresa::Load(int64_t codigo) {
  // Code 0 means no company: nothing is read and no error is raised.
  if (codigo == 0) return;
  // A query of the calling thread: the session's company is read by every request thread.
  zyl::IQueryPtr query = zyl::OpenQueryFmt("SELECT * FROM TGerEmpresa WHERE Codigo = %d", codigo);
  // A missing row raises ERecordNotFound before any field is touched.
  if (query->Eof()) throw zyl::ERecordNotFound(zyl::Format("Empresa %d não localizada !!!", codigo));
  LoadFromDataSet(*query);
  // The fields are filled first, and then the base Load runs for that code.
  TActiveRecord::Load(codigo);
}

void TEmpresa::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  CpfCnpj = zyl::OnlyLettersAndDigits(dataSet.FieldByName("CpfCnpj").AsString());
  CRT = nfe::CRTDoCodigo(dataSet.FieldByName("CRT").AsString());
  // The list is cleared first so a reload does not append to it. "A,,B" gives {"A","B"}, and Save
  // writes back "A,B".
  SegmentosMercadoria.clear();
  for (const std::string& segmento : zyl::Split(dataSet.FieldByName("SegmentosMercadoria").AsString(), ','))
    if (!segmento.empty()) SegmentosMercadoria.push_back(segmento);
  Endereco.LoadFromDataSet(dataSet);
}

zyl::TPrimaryKey TEmpresa::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Codigo", Codigo});
}

int32_t TEmpresa::GetCodigo() {
  // A new company gets the next code the first time it is asked for, before it is saved.
  if (Codigo == 0) Codigo = static_cast<int32_t>(NextId("TGerEmpresa", "Codigo"));
  return Codigo;
}

bool TEmpresa::Save() {
  // CheckValid runs before anything is written.
  CheckValid();
  const auto gravar = [this](zyl::TQueryBuilderKind tipo, int64_t codigo) {
    zyl::TQueryBuilder builder;
    // Only UpdateOrInsert is keyed on Codigo; a plain insert needs no key.
    builder.Init(tipo, TableName(), tipo == zyl::TQueryBuilderKind::UpdateOrInsert ? "Codigo" : "");
    builder.SetValue("Codigo", static_cast<int32_t>(codigo));
    builder.SetValue("RazaoSocial", RazaoSocial);
    builder.SetValue("NomeFantasia", NomeFantasia);
    builder.SetValue("CPFCNPJ", CpfCnpj);
    builder.SetValue("IMunicipal", IMunicipal);
    builder.SetValue("RGIE", RGIE);
    builder.SetValue("CNAE", CNAE);
    builder.SetValue("CRT", nfe::CodigoCRT(CRT));
    builder.SetValue("Pessoa", Pessoa);
    builder.SetValue("Endereco", Endereco.Endereco);
    builder.SetValue("Numero", Endereco.Numero);
    builder.SetValue("Bairro", Endereco.Bairro);
    builder.SetValue("IdCidade", Endereco.GetIdCidade());
    builder.SetValue("CEP", Endereco.CEP);
    builder.SetValue("Telefone", Endereco.Telefone);
    builder.SetValue("Fax", Endereco.Fax);
    builder.SetValue("Tipo", Tipo);
    builder.SetValue("Ativa", Ativa);
    builder.SetValue("NumeroUltimoPDV", NumeroUltimoPDV);
    builder.SetValue("CreditoOutorgado", CreditoOutorgado);
    builder.SetValue("CreditoIcmsLimitado", CreditoIcmsLimitado);
    builder.SetValue("CreditoIcmsLimiteMaximo", CreditoIcmsLimiteMaximo);
    builder.SetValue("CreditoIcmsForcarCalculo", CreditoIcmsForcarCalculo);
    builder.SetValue("Atividade", Atividade);
    builder.SetValue("SegmentosMercadoria", zyl::Join(SegmentosMercadoria, ","));
    builder.SetValue("Juros_Tipo", JurosTipo);
    builder.SetValue("Juros_APartir", JurosAPartir);
    builder.SetValue("Juros_Juros", JurosJuros);
    builder.SetValue("Juros_Multa", JurosMulta);
    GravarCamposExtras(builder);
    builder.Execute();
  };
  if (Codigo != 0) {
    gravar(zyl::TQueryBuilderKind::UpdateOrInsert, Codigo);
  } else {
    // Another program may take the next code between reading it and inserting: an UPDATE OR INSERT would
    // then overwrite that company.
    Codigo = static_cast<int32_t>(
        zyl::InserirComProximoId([this] { return NextId(TableName(), "Codigo"); },
                                 [&](int64_t codigo) { gravar(zyl::TQueryBuilderKind::Insert, codigo); }));
  }
  // This is set after either write path has run.
  State = StatePersisted;
  {
    std::lock_guard<std::mutex> guard(EmpresaAtualLock());
    // The catalogue copy is refreshed only when this very object is the current company, under the
    // same lock that SetEmpresaAtual uses.
    if (EmpresaAtualSlot().get() == this) SetDadosEmpresaAtual(DadosParaCatalogo(this));
  }
  // OnSalvo runs last, after the lock is released, so a handler can call EmpresaAtual without
  // blocking on that mutex.
  if (OnSalvo) OnSalvo(*this);
  return true;
}

std::shared_ptr<TEmpresa> EmpresaAtual() {
  std::lock_guard<std::mutex> guard(EmpresaAtualLock());
  // Returns a shared reference, so the company stays alive for the caller even if another thread
  // replaces the slot.
  return EmpresaAtualSlot();
}

void SetEmpresaAtual(std::shared_ptr<TEmpresa> empresa) {
  // The previous company is moved here so that, if this was its last reference, it is destroyed
  // after the mutex is released.
  std::shared_ptr<TEmpresa> old;
  {
    std::lock_guard<std::mutex> guard(EmpresaAtualLock());
    // The catalogue copy is set before the slot changes, and both happen under the lock.
    SetDadosEmpresaAtual(DadosParaCatalogo(empresa.get()));
    old = std::exchange(EmpresaAtualSlot(), std::move(empresa));
  }
}

}  // namespace vexa
