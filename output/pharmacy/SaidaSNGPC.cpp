/*
 * Keeps the controlled-medicine record of one sale order: the buyer, the patient and the
 * prescription, which holds its prescriber as a loaded professional record. CarregarDoPedido fills
 * the record once from the order's row in the session company. Save finds that row again by
 * company and order and updates it, or inserts one numbered within the company. It then may
 * advance the stored number and buyer name of the last white prescription. The defaults for
 * document kind, issuing body, kind of use and kind of prescription are read from the settings
 * store whenever the record or the prescription is cleared.
 */
#include "output/pharmacy/SaidaSNGPC.h"

#include "catalog/Campos.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/SettingsStore.h"
#include "foundation/util/Strings.h"
#include "orders/kinds/Pedido.h"

namespace vexa {

namespace {

constexpr char kSecao[] = "SNGPC";
constexpr char kSelectMovimento[] = "SELECT * FROM TSngpcMovimento WHERE Empresa = :Empresa AND IdPedido = :IdPedido";
constexpr char kSelectIdMovimento[] =
    "SELECT IdMovimento FROM TSngpcMovimento WHERE Empresa = :Empresa AND IdPedido = :IdPedido";

// Reads an integer from the SNGPC section, with padrao as the fallback value.
int32_t Configuracao(const char* nome, int32_t padrao) {
  return zyl::ReadSettingInteger(kSecao, nome, padrao);
}

}  // namespace

// ---- prescription --------------------------------------------------------------------------------------

TSngpcReceituario::TSngpcReceituario() : profissional_(zyl::NewRecord<TProfissionalSaude>()) {
  // Limpar sets the date, number, prescriber and setting defaults, so a new prescription starts
  // out the same as a cleared one.
  Limpar();
}

TSngpcReceituario::~TSngpcReceituario() = default;

void TSngpcReceituario::SetIdProfissional(int32_t id) {
  idProfissional_ = id;
  // The id is stored before the load, so it holds the new id even when the load raises
  // ERecordNotFound.
  profissional_->Load(id);
}

void TSngpcReceituario::Limpar() {
  DataReceita = zyl::TDateTime();
  NumeroReceita.clear();
  SetIdProfissional(0);
  TipoUso = Configuracao("TipoUso", 1);
  IdTipoReceita = Configuracao("TipoReceita", 0);
}

void TSngpcReceituario::AssignTo(TSngpcReceituario& destino) const {
  // Self-assignment is skipped, since the professional would otherwise be told to copy onto
  // itself.
  if (&destino == this) return;
  destino.IdTipoReceita = IdTipoReceita;
  destino.DataReceita = DataReceita;
  destino.NumeroReceita = NumeroReceita;
  destino.TipoUso = TipoUso;
  destino.idProfissional_ = idProfissional_;
  // The prescriber's fields are copied, not its pointer, so each prescription keeps owning its own
  // professional record.
  profissional_->AssignTo(*destino.profissional_);
}

// ---- the record ----------------------------------------------------------------------------------------

TSaidaSNGPC::TSaidaSNGPC(zyl::TCreateKey key, TPedido* venda) : TActiveRecord(key), venda_(venda) {}

void TSaidaSNGPC::Initialize() {
  TActiveRecord::Initialize();
  // Reset to the struct defaults, which puts the patient's age unit back to "ANOS" before the
  // settings fill the buyer's document defaults.
  Comprador = TSngpcComprador{};
  Comprador.IdTipoDocumento = Configuracao("TipoDocumento", 0);
  Comprador.IdOrgaoExpedidor = Configuracao("OrgaoExpedidor", 0);
  Paciente = TSngpcPaciente{};
}

void TSaidaSNGPC::Limpar() {
  Initialize();
  IdMovimento = 0;
  idPedido_ = 0;
  // Clears the prescriber and re-reads the kind of use and kind of prescription from the settings.
  receituario_.Limpar();
  State = StateNew;
}

int32_t TSaidaSNGPC::PedidoDaVenda() const {
  // Without a sale, the order is the one last passed to CarregarDoPedido.
  return venda_ ? venda_->IdPedido : idPedido_;
}

int32_t TSaidaSNGPC::EmpresaDaVenda() const {
  // A missing sale or a company of 0 or below falls back to the session's company.
  return venda_ && venda_->Empresa > 0 ? venda_->Empresa : zyl::SessaoAtiva()->IdEmpresa();
}

void TSaidaSNGPC::CarregarDoPedido(int32_t idPedido) {
  // A record already bound to a row is not read again, so edits made after the first load survive
  // later calls.
  if (IdMovimento >= 1) return;
  idPedido_ = idPedido;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, kSelectMovimento,
      {{"Empresa", zyl::Variant(zyl::SessaoAtiva()->IdEmpresa())}, {"IdPedido", zyl::Variant(idPedido)}});
  // With no row the record stays new and keeps its current buyer, patient and prescription; the
  // order id is still remembered for Save.
  if (query.Eof()) return;
  IdMovimento = InteiroCampo(query, "IdMovimento");
  Comprador.Nome = TextoCampo(query, "Comp_Nome");
  Comprador.IdTipoDocumento = InteiroCampo(query, "Comp_IdTipoDocumento");
  Comprador.IdOrgaoExpedidor = InteiroCampo(query, "Comp_IdOrgaoExpedidor");
  Comprador.NumeroDocumento = TextoCampo(query, "Comp_NumeroDocumento");
  Comprador.UFDocumento = TextoCampo(query, "Comp_UFDocumento");
  Comprador.Endereco = TextoCampo(query, "Comp_Endereco");
  Comprador.Telefone = TextoCampo(query, "Comp_Telefone");
  Paciente.Nome = TextoCampo(query, "Paci_Nome");
  Paciente.Idade = InteiroCampo(query, "Paci_Idade");
  Paciente.IdadeTipo = TextoCampo(query, "Paci_IdadeTipo");
  Paciente.Sexo = TextoCampo(query, "Paci_Sexo");
  Paciente.CID = TextoCampo(query, "Paci_CID");
  receituario_.IdTipoReceita = InteiroCampo(query, "Rece_IdTipoReceita");
  receituario_.TipoUso = InteiroCampo(query, "Rece_TipoUso");
  receituario_.DataReceita = DataCampo(query, "Rece_DataReceita");
  receituario_.NumeroReceita = TextoCampo(query, "Rece_NumeroReceita");
  // The prescriber's id is read into a local because the row can no longer be read once the query
  // is closed.
  const int32_t profissional = InteiroCampo(query, "Rece_IdProfissional");
  query.Close();
  receituario_.SetIdProfissional(profissional);
  State = StatePersisted;
}

int32_t TSaidaSNGPC::IdMovimentoDoPedido(int32_t idPedido, int32_t empresa) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectIdMovimento,
                       {{"Empresa", zyl::Variant(empresa)}, {"IdPedido", zyl::Variant(idPedido)}});
  return query->Eof() ? 0 : InteiroCampo(*query, "IdMovimento");
}

bool TSaidaSNGPC::Save() {
  CheckValid();
  const int32_t empresa = EmpresaDaVenda();
  const int32_t idPedido = PedidoDaVenda();
  // The row is looked up again on every save, so the order's row, not the held IdMovimento,
  // decides between update and insert.
  IdMovimento = IdMovimentoDoPedido(idPedido, empresa);
  zyl::TQueryBuilder& b = GetQueryBuilder();
  auto colunas = [&] {
    b.SetValue("IdPedido", idPedido);
    b.SetValue("Comp_Nome", Comprador.Nome);
    b.SetValue("Comp_IdTipoDocumento", Comprador.IdTipoDocumento);
    b.SetValue("Comp_IdOrgaoExpedidor", Comprador.IdOrgaoExpedidor);
    b.SetValue("Comp_NumeroDocumento", Comprador.NumeroDocumento);
    b.SetValue("Comp_UFDocumento", Comprador.UFDocumento);
    b.SetValue("Comp_Endereco", Comprador.Endereco);
    b.SetValue("Comp_Telefone", Comprador.Telefone);
    b.SetValue("Paci_Nome", Paciente.Nome);
    b.SetValue("Paci_Idade", Paciente.Idade);
    b.SetValue("Paci_IdadeTipo", Paciente.IdadeTipo);
    b.SetValue("Paci_Sexo", Paciente.Sexo);
    b.SetValue("Paci_CID", Paciente.CID);
    b.SetValue("Rece_IdTipoReceita", receituario_.IdTipoReceita);
    b.SetValue("Rece_TipoUso", receituario_.TipoUso);
    b.SetValue("Rece_DataReceita", zyl::DataOuNulo(receituario_.DataReceita));
    b.SetValue("Rece_NumeroReceita", receituario_.NumeroReceita);
    b.SetValue("Rece_IdProfissional", receituario_.GetIdProfissional());
  };
  if (IdMovimento > 0) {
    b.Init(zyl::TQueryBuilderKind::Update, TableName());
    colunas();
    // Company and id together pick the row, because ids are numbered within each company.
    b.Where("Empresa", empresa);
    b.Where("IdMovimento", IdMovimento);
    b.Execute();
  } else {
    // NextId is given the company, so movement ids count separately per company.
    zyl::InserirComProximoId([&] { return NextId(TableName(), "IdMovimento", empresa); },
                             [&](int64_t id) {
                               IdMovimento = static_cast<int32_t>(id);
                               b.Init(zyl::TQueryBuilderKind::Insert, TableName());
                               b.SetValue("Empresa", empresa);
                               b.SetValue("IdMovimento", IdMovimento);
                               colunas();
                               b.Execute();
                             });
  }
  State = StatePersisted;
  // Runs after every save, whether it inserted or updated.
  AtualizarUltimaReceita();
  return true;
}

void TSaidaSNGPC::AtualizarUltimaReceita() {
  // Only prescriptions of kind 1 move the stored last number.
  if (receituario_.IdTipoReceita != 1) return;
  int numero = 0;
  // A number that is not an integer after trimming counts as 0.
  if (!zyl::TryStrToInt(zyl::Trim(receituario_.NumeroReceita), numero)) numero = 0;
  // Equal numbers pass, so saving the same prescription again rewrites the buyer name. For
  // example, with 120 stored, "120" rewrites both parameters and "119" leaves them.
  if (numero < zyl::Parametro(zyl::TParametroEnum::FarReceitaBrancaNumero)->AsInteger()) return;
  zyl::GravarParametro(zyl::TParametroEnum::FarReceitaBrancaNumero, zyl::Variant(numero));
  zyl::GravarParametro(zyl::TParametroEnum::FarReceitaBrancaNome, zyl::Variant(Comprador.Nome));
}

void TSaidaSNGPC::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TSaidaSNGPC*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->IdMovimento = IdMovimento;
  outro->Comprador = Comprador;
  outro->Paciente = Paciente;
  // The prescription cannot be copy-assigned, so it copies itself into the target's prescription.
  receituario_.AssignTo(outro->receituario_);
}

const std::array<const char*, 10>& MotivosPerdaSNGPC() {
  // Ten fixed entries; a reason is its position, so reordering would change what stored indexes
  // mean.
  static const std::array<const char*, 10> motivos = {"Não informado",
                                                      "Furto / Roubo",
                                                      "Avaria",
                                                      "Vencimento",
                                                      "Apreensão / Recolhimento",
                                                      "Perda no Processo",
                                                      "Coleta para Controle de Qualidade",
                                                      "Perda de Exclusão da Portaria 344",
                                                      "Por Desvio de Qualidade",
                                                      "Recolhimento do Fabricante"};
  return motivos;
}

}  // namespace vexa
