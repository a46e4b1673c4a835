#include "catalog/assets/PrecoLocacao.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"

#include <array>

namespace vexa {

namespace {

constexpr std::array<int, kPeriodosLocacao> kDiasDoPeriodo{1, 3, 7, 10, 15, 30};

const char* const kSelectPrecos = "SELECT * FROM TCCUPrecoLocacao WHERE Empresa = %d AND IdPatrimonio = %d ";

}  // namespace

int DiasDoPeriodoLocacao(int periodo) {
  if (periodo < 0 || periodo >= kPeriodosLocacao) return 0;
  return kDiasDoPeriodo[static_cast<size_t>(periodo)];
}

int PeriodoDosDias(int dias) {
  for (int periodo = 1; periodo < kPeriodosLocacao; ++periodo)
    if (kDiasDoPeriodo[static_cast<size_t>(periodo)] == dias) return periodo;
  return 0;
}

// ---- one price -----------------------------------------------------------------------------------------

const zyl::TRecordFields& TPrecoLocacao::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdPatrimonio", &TPrecoLocacao::IdPatrimonio),
      zyl::Column("PeriodoLocacao", &TPrecoLocacao::PeriodoLocacao),
      zyl::Column("Antecipado", &TPrecoLocacao::Antecipado),
      zyl::Column("Devolucao", &TPrecoLocacao::Devolucao),
      zyl::Column("ProRata", &TPrecoLocacao::ProRata),
  };
  return fields;
}

zyl::TPrimaryKey TPrecoLocacao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey(
      {"Empresa", zyl::IdEmpresaSessao(), "IdPatrimonio", IdPatrimonio, "Forma", DiasDoPeriodoLocacao(PeriodoLocacao)});
}

void TPrecoLocacao::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  PeriodoLocacao = PeriodoDosDias(dataSet.FieldByName("Forma").AsInteger());
}

bool TPrecoLocacao::Save() {
  CheckValid();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "Empresa, IdPatrimonio, FORMA");
  builder.SetValue("EMPRESA", zyl::IdEmpresaSessao());
  builder.SetValue("IdPatrimonio", IdPatrimonio);
  builder.SetValue("FORMA", DiasDoPeriodoLocacao(PeriodoLocacao));
  builder.SetValue("ANTECIPADO", Antecipado);
  builder.SetValue("DEVOLUCAO", Devolucao);
  builder.SetValue("PRORATA", ProRata);
  builder.Execute();
  State = StatePersisted;
  return true;
}

// ---- the list ------------------------------------------------------------------------------------------

TPrecosLocacao::TPrecosLocacao() {
  Inicializar();
}

void TPrecosLocacao::Inicializar() {
  precos_.clear();
  for (int periodo = 0; periodo < kPeriodosLocacao; ++periodo) {
    std::unique_ptr<TPrecoLocacao> preco = zyl::NewRecord<TPrecoLocacao>();
    preco->IdPatrimonio = IdPatrimonio;
    preco->PeriodoLocacao = periodo;
    precos_.push_back(std::move(preco));
  }
}

void TPrecosLocacao::Carregar(int32_t idPatrimonio) {
  IdPatrimonio = idPatrimonio;
  // A period without a row is priced 0, never at the price of the asset loaded before.
  Inicializar();
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQueryPtr query = zyl::OpenQueryFmt(kSelectPrecos, empresa, idPatrimonio);
  for (; !query->Eof(); query->Next()) {
    const int dias = query->FieldByName("Forma").AsInteger();
    const int periodo = PeriodoDosDias(dias);
    // Read as the daily price, such a row would overwrite it.
    if (DiasDoPeriodoLocacao(periodo) != dias) {
      zyl::RootLogger()->WarnFmt("Preço de locação ignorado: Forma %d não é um período (Empresa %d, IdPatrimonio %d)",
                                 dias, empresa, idPatrimonio);
      continue;
    }
    if (TPrecoLocacao* preco = Localizar(periodo)) preco->LoadFromDataSet(*query);
  }
}

void TPrecosLocacao::Gravar() {
  for (const std::unique_ptr<TPrecoLocacao>& preco : precos_) {
    preco->IdPatrimonio = IdPatrimonio;
    preco->Save();
  }
}

TPrecoLocacao& TPrecosLocacao::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw zyl::EListError(zyl::Format("List index out of bounds (%d)", index));
  return *precos_[static_cast<size_t>(index)];
}

TPrecoLocacao* TPrecosLocacao::Localizar(int periodo) const {
  for (const std::unique_ptr<TPrecoLocacao>& preco : precos_)
    if (preco->PeriodoLocacao == periodo) return preco.get();
  return nullptr;
}

}  // namespace vexa
