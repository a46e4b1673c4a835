/*
 * Reads and writes the cost columns of a product row and provides the price formulas built on
 * them. kColunas maps each column name to a member pointer, so Load, LoadFromDataSet and Save all
 * walk one table. The names also serve as the parameter names of kUpdateCustos. Every formula
 * passes its result through TruncarDecimais.
 */
#include "catalog/products/Custos.h"

#include "foundation/util/Format.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

constexpr char kSelectCustos[] =
    "SELECT Fabrica_Anterior, Fabrica_Atual, Fabrica_MedioAnterior, Fabrica_MedioAtual, Nota_Anterior, Nota_Atual, "
    "Nota_MedioAnterior, Nota_MedioAtual, Reposicao_Anterior, Reposicao_Atual, Reposicao_MedioAnterior, "
    "Reposicao_MedioAtual FROM TEstProduto WHERE IdProduto = :IdProduto";

// Each placeholder carries its column's name, which is how Save binds it directly from kColunas.
constexpr char kUpdateCustos[] =
    "UPDATE TEstProduto SET Fabrica_Anterior = :Fabrica_Anterior, Fabrica_Atual = :Fabrica_Atual, "
    "Fabrica_MedioAnterior = :Fabrica_MedioAnterior, Fabrica_MedioAtual = :Fabrica_MedioAtual, "
    "Nota_Anterior = :Nota_Anterior, Nota_Atual = :Nota_Atual, Nota_MedioAnterior = :Nota_MedioAnterior, "
    "Nota_MedioAtual = :Nota_MedioAtual, Reposicao_Anterior = :Reposicao_Anterior, "
    "Reposicao_Atual = :Reposicao_Atual, Reposicao_MedioAnterior = :Reposicao_MedioAnterior, "
    "Reposicao_MedioAtual = :Reposicao_MedioAtual WHERE IdProduto = :IdProduto";

// One cost column: its name and the two member pointers that reach its double, e.g.
// Nota_MedioAtual is Nota.MedioAtual.
struct TColunaCusto {
  const char* Nome;
  TCusto TCustos::*Custo;
  double TCusto::*Valor;
};

// In the table's order.
constexpr std::array<TColunaCusto, 12> kColunas{{
    {"Fabrica_Anterior", &TCustos::Fabrica, &TCusto::Anterior},
    {"Fabrica_Atual", &TCustos::Fabrica, &TCusto::Atual},
    {"Fabrica_MedioAnterior", &TCustos::Fabrica, &TCusto::MedioAnterior},
    {"Fabrica_MedioAtual", &TCustos::Fabrica, &TCusto::MedioAtual},
    {"Nota_Anterior", &TCustos::Nota, &TCusto::Anterior},
    {"Nota_Atual", &TCustos::Nota, &TCusto::Atual},
    {"Nota_MedioAnterior", &TCustos::Nota, &TCusto::MedioAnterior},
    {"Nota_MedioAtual", &TCustos::Nota, &TCusto::MedioAtual},
    {"Reposicao_Anterior", &TCustos::Reposicao, &TCusto::Anterior},
    {"Reposicao_Atual", &TCustos::Reposicao, &TCusto::Atual},
    {"Reposicao_MedioAnterior", &TCustos::Reposicao, &TCusto::MedioAnterior},
    {"Reposicao_MedioAtual", &TCustos::Reposicao, &TCusto::MedioAtual},
}};

}  // namespace

// Example with 5 decimals: 12.3456789 gives the text "12.3456789" with the point at 2, cut to
// "12.34567". With 0 decimals, "12." loses its point and gives 12. A text without a point (5) or
// with an exponent returns x untouched.
double TruncarDecimais(double x, int decimais) {
  const std::string texto = zyl::FloatToStr(x).substr(0, 10);
  const size_t ponto = texto.find('.');
  if (ponto == std::string::npos || texto.find('E') != std::string::npos) return x;
  std::string cortado = texto.substr(0, ponto + 1 + static_cast<size_t>(decimais > 0 ? decimais : 0));
  if (cortado.back() == '.') cortado.pop_back();
  return zyl::StrToFloat(cortado);
}

// Example: a 10% load on a price of 20 over a cost of 5 gives 5 + 2 = 7.
double CalcularCustoComCargaTributaria(double cargaTributaria, double preco, double custo) {
  return TruncarDecimais(custo + preco * cargaTributaria / 100, 5);
}

double CalcularCustoComCargas(double cargaTributaria, double cargaOperacional, double preco, double custo) {
  return TruncarDecimais(
      CalcularCustoComCargaTributaria(cargaTributaria, preco, custo) + preco * cargaOperacional / 100, 5);
}

// Example: loads of 10 and 5 with a margin of 25 leave a divisor of 0.6, so a cost of 6 gives 10.
// A sum of 100 or more leaves a divisor of 0 or less and returns 0.
double CalcularPrecoPorMarkupDivisor(double cargaTributaria, double cargaOperacional, double margem, double custo) {
  const double divisor = 1 - (cargaTributaria + cargaOperacional + margem) / 100;
  if (divisor <= 0) return 0;
  return TruncarDecimais(custo / divisor, 5);
}

void TCustos::Load(int64_t idProduto) {
  TActiveRecord::Load(idProduto);
  IdProduto = static_cast<int32_t>(idProduto);
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectCustos);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.Open();
  if (!query.Eof()) LoadFromDataSet(query);
}

// Only the columns the dataset carries are read, so a wider product query can feed this record.
// Loaded is set even when none was found.
void TCustos::LoadFromDataSet(zyl::IDataSet& dataSet) {
  for (const TColunaCusto& coluna : kColunas)
    if (dataSet.FieldExists(coluna.Nome))
      (this->*coluna.Custo).*coluna.Valor = dataSet.FieldByName(coluna.Nome).AsFloat();
  Loaded = true;
}

// Returns true unconditionally; only an UPDATE runs, so the row must already exist.
bool TCustos::Save() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kUpdateCustos);
  for (const TColunaCusto& coluna : kColunas)
    query.ParamByName(coluna.Nome).SetValue(zyl::Variant((this->*coluna.Custo).*coluna.Valor));
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.ExecSQL();
  return true;
}

// Zeroes the three costs only; IdProduto, Fator and Modificado keep their values.
void TCustos::Limpar() {
  Fabrica.Limpar();
  Nota.Limpar();
  Reposicao.Limpar();
}

zyl::TPrimaryKey TCustos::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdProduto", IdProduto});
}

// Modificado is not copied. A target that is not a TCustos gets the base class's assignment.
void TCustos::AssignTo(zyl::TActiveRecord& target) const {
  auto* custos = dynamic_cast<TCustos*>(&target);
  if (!custos) {
    TActiveRecord::AssignTo(target);
    return;
  }
  custos->IdProduto = IdProduto;
  custos->Fator = Fator;
  custos->Fabrica = Fabrica;
  custos->Nota = Nota;
  custos->Reposicao = Reposicao;
}

}  // namespace vexa
