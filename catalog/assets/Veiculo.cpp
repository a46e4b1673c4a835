#include "catalog/assets/Veiculo.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

const char* const kSelectVeiculo = "SELECT * FROM TCCUVeiculo WHERE IdPatrimonio = %d";
const char* const kSelectSatelite = "SELECT * FROM %s WHERE IdPatrimonio = %d";
const char* const kCondicaoPatrimonio = "IdPatrimonio = %d";
const char* const kTabelaOpcionais = "TCCUVeiculo_OPCIONAIS";

// Every declared column to its empty value.
void LimparCampos(zyl::TActiveRecord& registro) {
  for (const zyl::TRecordField& field : registro.FieldTable()) field.Set(registro, zyl::Variant());
}

}  // namespace

// ---- satellites ----------------------------------------------------------------------------------------

zyl::TPrimaryKey TVeiculoSatelite::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdPatrimonio", IdPatrimonio});
}

void TVeiculoSatelite::Load(int64_t idPatrimonio) {
  if (idPatrimonio == IdPatrimonio) return;
  // Values of the vehicle held before must not pass to this one.
  Limpar();
  IdPatrimonio = static_cast<int32_t>(idPatrimonio);
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectSatelite, TableName(), idPatrimonio);
  if (query.Eof()) return;
  LoadFromDataSet(query);
  TActiveRecord::Load(idPatrimonio);
}

void TVeiculoSatelite::Limpar() {
  LimparCampos(*this);
  State = StateNew;
}

bool TVeiculoSatelite::Save() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  if (State == StateNew)
    builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
  else
    builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "IdPatrimonio");
  ApplyFieldValues(builder);
  builder.Execute();
  State = StatePersisted;
  return true;
}

const zyl::TRecordFields& TVeiculoNegociacao::CamposNegociacao() {
  static const zyl::TRecordFields fields{
      zyl::Column("IdPatrimonio", &TVeiculoNegociacao::IdPatrimonio),
      zyl::Column("Data", &TVeiculoNegociacao::Data),
      zyl::Column("Valor", &TVeiculoNegociacao::Valor),
      zyl::Column("Odometro", &TVeiculoNegociacao::Odometro),
      zyl::Column("Zero_km", &TVeiculoNegociacao::Zero_km),
      zyl::Column("Garantia", &TVeiculoNegociacao::Garantia),
      zyl::Column("Tipo_pgto", &TVeiculoNegociacao::Tipo_pgto),
      zyl::Column("Observacao", &TVeiculoNegociacao::Observacao),
  };
  return fields;
}

const zyl::TRecordFields& TVeiculoCompra::FieldTable() const {
  static const zyl::TRecordFields fields{CamposNegociacao(),
                                         {zyl::Column("IdFornecedor", &TVeiculoCompra::IdFornecedor)}};
  return fields;
}

const zyl::TRecordFields& TVeiculoVenda::FieldTable() const {
  static const zyl::TRecordFields fields{CamposNegociacao(), {zyl::Column("IdCliente", &TVeiculoVenda::IdCliente)}};
  return fields;
}

const zyl::TRecordFields& TVeiculoSeguro::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdPatrimonio", &TVeiculoSeguro::IdPatrimonio),
      zyl::Column("IdSeguradora", &TVeiculoSeguro::IdSeguradora),
      zyl::Column("Valor_Seguro", &TVeiculoSeguro::Valor_Seguro),
      zyl::Column("Valor_Cobertura", &TVeiculoSeguro::Valor_Cobertura),
      zyl::Column("Vcto", &TVeiculoSeguro::Vcto),
      zyl::Column("Avisa_Vcto", &TVeiculoSeguro::Avisa_Vcto),
      zyl::Column("Dias_Ant", &TVeiculoSeguro::Dias_Ant),
      zyl::Column("Observacao", &TVeiculoSeguro::Observacao),
  };
  return fields;
}

// ---- vehicle -------------------------------------------------------------------------------------------

const zyl::TRecordFields& TVeiculo::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdPatrimonio", &TVeiculo::IdPatrimonio),
      zyl::Column("IdModelo", &TVeiculo::IdModelo),
      zyl::Column("AnoModelo", &TVeiculo::AnoModelo),
      zyl::Column("AnoFabricacao", &TVeiculo::AnoFabricacao),
      zyl::Column("Cor", &TVeiculo::Cor),
      zyl::Column("Observacao", &TVeiculo::Observacao),
      zyl::Column("Placa", &TVeiculo::Placa),
      zyl::Column("Renavam", &TVeiculo::Renavam),
      zyl::Column("Motor", &TVeiculo::Motor),
      zyl::Column("Chassi", &TVeiculo::Chassi),
      zyl::Column("Cambio", &TVeiculo::Cambio),
      zyl::Column("Portas", &TVeiculo::Portas),
      zyl::Column("Blindado", &TVeiculo::Blindado),
      zyl::Column("Ultimo_Km", &TVeiculo::Ultimo_Km),
      zyl::Column("Ipva_Valor", &TVeiculo::Ipva_Valor),
      zyl::Column("Ipva_Vcto", &TVeiculo::Ipva_Vcto),
      zyl::Column("Ipva_Avisa_Vcto", &TVeiculo::Ipva_Avisa_Vcto),
      zyl::Column("Ipva_Dias_Ant", &TVeiculo::Ipva_Dias_Ant),
      zyl::Column("Licenc_Valor", &TVeiculo::Licenc_Valor),
      zyl::Column("Licenc_Vcto", &TVeiculo::Licenc_Vcto),
      zyl::Column("Licenc_Avisa_Vcto", &TVeiculo::Licenc_Avisa_Vcto),
      zyl::Column("Licenc_Dias_Ant", &TVeiculo::Licenc_Dias_Ant),
      zyl::Column("IdUsuario", &TVeiculo::IdUsuario),
  };
  return fields;
}

zyl::TPrimaryKey TVeiculo::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdPatrimonio", IdPatrimonio});
}

template <class T>
void TVeiculo::LiberarSatelite(TSatelite<T>& satelite) {
  // Emptied, the record reloads on its next Get; what a caller set on it is not saved.
  if (satelite.registro) satelite.registro->Limpar();
  satelite.emUso = false;
}

void TVeiculo::Limpar() {
  LimparCampos(*this);
  Cambio = 1;
  opcionais_.clear();
  LiberarSatelite(compra_);
  LiberarSatelite(venda_);
  LiberarSatelite(seguro_);
  State = StateNew;
}

void TVeiculo::Load(int64_t idPatrimonio) {
  if (idPatrimonio == IdPatrimonio) return;
  // Nothing read, chosen or set for the vehicle held before may be written under this one.
  Limpar();
  IdPatrimonio = static_cast<int32_t>(idPatrimonio);
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectVeiculo, idPatrimonio);
  if (query.Eof()) return;
  LoadFromDataSet(query);
  TActiveRecord::Load(idPatrimonio);
}

template <class T>
T& TVeiculo::Obter(TSatelite<T>& satelite) {
  if (!satelite.registro) satelite.registro = zyl::NewRecord<T>();
  // Read once; later calls keep what the caller set, even when IdPatrimonio is set after them.
  if (!satelite.emUso) satelite.registro->Load(IdPatrimonio);
  satelite.emUso = true;
  return *satelite.registro;
}

TVeiculoCompra& TVeiculo::GetCompra() {
  return Obter(compra_);
}

TVeiculoVenda& TVeiculo::GetVenda() {
  return Obter(venda_);
}

TVeiculoSeguro& TVeiculo::GetSeguro() {
  return Obter(seguro_);
}

TVeiculoModelo& TVeiculo::GetModelo() {
  if (!modelo_) modelo_ = zyl::NewRecord<TVeiculoModelo>();
  if (IdModelo != 0)
    modelo_->Load(IdModelo);
  else if (modelo_->IdModelo != 0)
    modelo_->Limpar();
  return *modelo_;
}

template <class T>
void TVeiculo::Gravar(TSatelite<T>& satelite, uint8_t estado) {
  if (!satelite.emUso) return;
  satelite.registro->IdPatrimonio = IdPatrimonio;
  satelite.registro->State = estado;
  satelite.registro->Save();
}

bool TVeiculo::Save() {
  if (State == StateDeleted) {
    ExcluirVeiculo(IdPatrimonio);
    return true;
  }
  CheckValid();
  const uint8_t estado = State;
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // A stored asset whose vehicle row is missing (its type changed to vehicle) gets the row instead of an
  // update that would drop the data silently.
  if (estado == StateNew)
    builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
  else
    builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "IdPatrimonio");
  ApplyFieldValues(builder);
  builder.Execute();

  Gravar(compra_, estado);
  Gravar(venda_, estado);
  Gravar(seguro_, estado);
  GravarOpcionais();
  State = StatePersisted;
  return true;
}

void TVeiculo::GravarOpcionais() {
  if (opcionais_.empty()) return;
  zyl::DeleteFromTable(kTabelaOpcionais, kCondicaoPatrimonio, IdPatrimonio);
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  std::vector<int32_t> gravados;
  for (int32_t idOpcional : opcionais_) {
    // An item listed twice is one optional item of the vehicle.
    if (std::find(gravados.begin(), gravados.end(), idOpcional) != gravados.end()) continue;
    builder.Init(zyl::TQueryBuilderKind::Insert, kTabelaOpcionais);
    builder.SetValue("IdPatrimonio", IdPatrimonio);
    builder.SetValue("IdOpcional", idOpcional);
    builder.Execute();
    gravados.push_back(idOpcional);
  }
}

void ExcluirVeiculo(int32_t idPatrimonio) {
  for (const char* tabela :
       {kTabelaOpcionais, "TCCUVEICULO_COMPRA", "TCCUVEICULO_VENDA", "TCCUVEICULO_SEGURO", "TCCUVeiculo"})
    zyl::DeleteFromTable(tabela, kCondicaoPatrimonio, idPatrimonio);
}

// ---- text ----------------------------------------------------------------------------------------------

std::string FormatarPlaca(const std::string& placa) {
  // Plates are ASCII letters and digits: positions are bytes.
  const std::string texto = zyl::Trim(placa);
  if (texto.empty()) return texto;
  return texto.substr(0, 3) + "-" + (texto.size() > 3 ? texto.substr(3, 4) : std::string());
}

std::string FormatarAnoModeloFabricacao(int32_t anoModelo, int32_t anoFabricacao) {
  if (anoModelo > 0 && anoFabricacao > 0) return zyl::Format("%d/%d", anoModelo, anoFabricacao);
  if (anoModelo > 0) return zyl::Format("Modelo %d", anoModelo);
  if (anoFabricacao > 0) return zyl::Format("Fabricacao %d", anoFabricacao);
  return {};
}

}  // namespace vexa
