#pragma once

// Commission by profitability: the company's thermometer divides a sale's profit percentage into bands,
// and a commission group (TEstGrupoComissao) gives four rates for each band. The thermometer decides how
// many bands a group has and their limits; a group's stored text only carries its rates, by position.
//
// Both texts write amounts with '.' as the decimal separator and no grouping, since ',' separates fields
// and ';' entries: "0,10.5,1;10.5,30,2;" is a thermometer, "0,1.5,2,0,0;1,3,4,0,0;" a group's rates.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// One band of profitability, in percent of the sale's net total.
class TFaixaTermometro {
public:
  virtual ~TFaixaTermometro() = default;

  zyl::Currency Minimo;
  zyl::Currency Maximo;
  int32_t Indicador = 0;  // carried with the band for whoever draws it
  int32_t Posicao = 0;    // the band's index in its list

  // Minimo <= valor <= Maximo.
  bool Contem(zyl::Currency valor) const { return Minimo <= valor && valor <= Maximo; }
};

// An owning list of bands, each knowing its position.
template <class TFaixa>
class TListaFaixas {
public:
  // Appends a new band whose position is its index.
  TFaixa& AdicionarFaixa() {
    faixas_.push_back(std::make_unique<TFaixa>());
    faixas_.back()->Posicao = static_cast<int32_t>(faixas_.size() - 1);
    return *faixas_.back();
  }
  // Raises EListError "List index out of bounds (<index>)" outside the list.
  TFaixa& GetFaixa(size_t indice) const {
    if (indice >= faixas_.size())
      throw zyl::EListError(zyl::Format("List index out of bounds (%d)", static_cast<int64_t>(indice)));
    return *faixas_[indice];
  }
  // The first band, in list order, that holds the value; null when none does.
  TFaixa* FaixaDoValor(zyl::Currency valor) const {
    for (const auto& faixa : faixas_)
      if (faixa->Contem(valor)) return faixa.get();
    return nullptr;
  }
  size_t Count() const { return faixas_.size(); }
  void Clear() { faixas_.clear(); }

private:
  std::vector<std::unique_ptr<TFaixa>> faixas_;
};

// The company's bands, read from a text of entries "minimum,maximum,indicator;".
class TTermometro : public TListaFaixas<TFaixaTermometro> {
public:
  TTermometro() = default;
  // The bands of the text, in order: an entry becomes a band only with exactly three fields whose amounts
  // read as numbers; an indicator that is not a number reads 0. The empty text gives no band.
  explicit TTermometro(std::string_view texto);
};

// A group's band: the thermometer band's limits with the group's rates, in percent.
class TFaixaGrupoComissao : public TFaixaTermometro {
public:
  zyl::Currency ProdutoAVista;
  zyl::Currency ProdutoAPrazo;
  zyl::Currency ServicoAVista;
  zyl::Currency ServicoAPrazo;
};

class TFaixasGrupoComissao : public TListaFaixas<TFaixaGrupoComissao> {};

// A commission group of the current company.
class TGrupoComissao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdGrupoComissao = 0;
  std::string Descricao;

  // The group of the current company, or ERecordNotFound "Grupo de comissão <id> não foi encontrado !!!";
  // its bands are the thermometer's, with the stored rates.
  void Load(int64_t id) override;
  // By state: new inserts under the company's next id (retried when another program took it meanwhile),
  // persisted updates, marked for deletion deletes. Writes the current user's id. Does not validate.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstGrupoComissao"; }

  // The group's bands (empty until SetFaixas or Load).
  TFaixasGrupoComissao& GetFaixas();
  // The company's thermometer, read once from its parameter; with no band there, one band 0 to 100
  // (indicator 17).
  TTermometro& GetTermometro();
  // The bands become the thermometer's, rates 0; then the text's entries of exactly five readable fields
  // give their rates to the bands by position (the entry's own index is not used); extra entries are
  // dropped.
  void SetFaixas(std::string_view texto);
  // "<i>,<produto a vista>,<produto a prazo>,<servico a vista>,<servico a prazo>;" for each band.
  std::string GetTextoFaixas();
  // The first band that holds the value; null when none does.
  TFaixaGrupoComissao* FaixaDoValor(zyl::Currency valor);

private:
  void CopiarTermometro();

  std::unique_ptr<TFaixasGrupoComissao> faixas_;
  std::unique_ptr<TTermometro> termometro_;
};

}  // namespace vexa
