/*
 * Persists the new-vehicle group of one document item as a TActiveRecord, keyed by the session's
 * company, IdNota and IdSequencia. The kCampos table pairs each column with a TVeicProd string
 * member. Both LoadFromDataSet and Save walk that table, so a column added there is read and
 * written in one place. Loading and saving both set State to StatePersisted.
 */
#include "fiscal/satellites/DFeVeiculoNovo.h"

#include "catalog/Campos.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

constexpr char kSelectVeiculo[] =
    "SELECT * FROM TESTPRODUTOMOVIMENTOVEICULOS WHERE EMPRESA = :Empresa AND IDNOTA = :IdNota AND IDSEQUENCIA = "
    ":IdSequencia";

// The columns and the group's fields they hold, in the row's order.
using TCampoVeiculo = std::pair<const char*, std::string nfe::TVeicProd::*>;
// The 24 must equal the number of entries; more entries fail to compile.
constexpr std::array<TCampoVeiculo, 24> kCampos{
    {{"TipoOperacao", &nfe::TVeicProd::tpOp},    {"Chassi", &nfe::TVeicProd::chassi},
     {"CorMontadora", &nfe::TVeicProd::cCor},    {"DescricaoCor", &nfe::TVeicProd::xCor},
     {"Potencia", &nfe::TVeicProd::pot},         {"CilinDrada", &nfe::TVeicProd::cilin},
     {"PesoLiquido", &nfe::TVeicProd::pesoL},    {"PesoBruto", &nfe::TVeicProd::pesoB},
     {"NumeroSerie", &nfe::TVeicProd::nSerie},   {"TipCombustivel", &nfe::TVeicProd::tpComb},
     {"NumeroMotor", &nfe::TVeicProd::nMotor},   {"CapMaxTracao", &nfe::TVeicProd::CMT},
     {"DistEixos", &nfe::TVeicProd::dist},       {"AnoModelo", &nfe::TVeicProd::anoMod},
     {"AnoFabricacao", &nfe::TVeicProd::anoFab}, {"TipoPintura", &nfe::TVeicProd::tpPint},
     {"TipoVeiculo", &nfe::TVeicProd::tpVeic},   {"EspecieVeiculo", &nfe::TVeicProd::espVeic},
     {"RemarcadoVIN", &nfe::TVeicProd::VIN},     {"CondicaoVeiculo", &nfe::TVeicProd::condVeic},
     {"CodMarcaModelo", &nfe::TVeicProd::cMod},  {"CodCorDENATRAN", &nfe::TVeicProd::cCorDENATRAN},
     {"Lotacao", &nfe::TVeicProd::lota},         {"TipRestricao", &nfe::TVeicProd::tpRest}}};

}  // namespace

void TDFeVeiculoNovo::Initialize() {
  veicProd.tpOp = "3";
  veicProd.tpComb = "10";
  veicProd.espVeic = "4";
  veicProd.tpVeic = "0";
  veicProd.tpRest = "0";
  veicProd.condVeic = "1";
}

// Uses the record's own query. When no row is found, State is left unchanged as well.
void TDFeVeiculoNovo::Carregar(int32_t idNota, int32_t sequencia) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectVeiculo,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdNota", zyl::Variant(idNota)},
                        {"IdSequencia", zyl::Variant(sequencia)}});
  if (!query.Eof()) LoadFromDataSet(query);
}

void TDFeVeiculoNovo::LoadFromDataSet(zyl::IDataSet& q) {
  IdNota = InteiroCampo(q, "IDNOTA");
  IdPedido = InteiroCampo(q, "IDPEDIDO");
  IdMovimento = InteiroCampo(q, "IDMOVIMENTO");
  IdSequencia = InteiroCampo(q, "IDSEQUENCIA");
  // Every listed column is read as text into its member, in table order.
  for (auto [coluna, campo] : kCampos) veicProd.*campo = TextoCampo(q, coluna);
  State = StatePersisted;
}

// Always builds an INSERT from TableName and the value list, so that list supplies both column
// names and parameters. EMPRESA is the session's company, not a loaded value, and the method never
// returns false.
bool TDFeVeiculoNovo::Save() {
  zyl::TValoresSql valores{{"EMPRESA", zyl::Variant(zyl::IdEmpresaSessao())},
                           {"IDNOTA", zyl::Variant(IdNota)},
                           {"IDPEDIDO", zyl::Variant(IdPedido)},
                           {"IDSEQUENCIA", zyl::Variant(IdSequencia)},
                           {"IDMOVIMENTO", zyl::Variant(IdMovimento)}};
  for (auto [coluna, campo] : kCampos) valores.emplace_back(coluna, zyl::Variant(veicProd.*campo));
  zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), valores), valores);
  State = StatePersisted;
  return true;
}

void TDFeVeiculoNovo::AssignTo(zyl::TActiveRecord& target) const {
  // Only an object of this class receives the fields; any other target goes to the base AssignTo.
  auto* d = dynamic_cast<TDFeVeiculoNovo*>(&target);
  if (!d) {
    TActiveRecord::AssignTo(target);  // raises: another class
    return;
  }
  d->IdNota = IdNota;
  d->IdPedido = IdPedido;
  d->IdMovimento = IdMovimento;
  d->IdSequencia = IdSequencia;
  d->veicProd = veicProd;
}

namespace dfe {

// Aggregate initialisation in member order: placa goes to Placa and km to Km.
TVeiculo CriarVeiculo(const std::string& placa, const std::string& km) {
  return {placa, km};
}

}  // namespace dfe

}  // namespace vexa
