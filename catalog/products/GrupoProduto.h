#pragma once

// A product group (TEstGrupo). The group gives its products two classifications the rest of the system
// branches on: the product kind (which particularities a product has, whether it needs an NCM code) and the
// purpose, which the fiscal rules read. Products reach their group through their sub-group.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vexa {

// Stored in tipo_produto as the index.
enum class TTipoProduto : uint8_t {
  ProdutoGenerico = 0,
  Servico = 1,
  Alimento = 2,
  Pizza = 3,
  Combustivel = 4,
  Medicamento = 5,
  Vacina = 6,
  Veiculo = 7,
  Assinatura = 8,
  DefensivoAgricola = 9,
};

// "Produto Genérico", "Serviço"...; empty for a kind outside the table.
std::string NomeTipoProduto(TTipoProduto tipo);

// Stored as the index (IdTipo), the code (Tipo) and the name without accents in upper case (Finalidade).
enum class TFinalidadeGrupo : uint8_t {
  Indefinida = 0,
  Revenda = 1,
  UsoConsumo = 2,
  PrestacaoServico = 3,
  MateriaPrima = 4,
  AtivoImobilizado = 5,
  RevendaCombustivel = 6,
  Locacao = 7,
  RevendaProducaoPropria = 8,
  RevendaTerceiros = 9,
  ServicoTerceiros = 10,
  ServicoComunicacao = 11,
};

// "REV" for Revenda...; "???" for Indefinida and for a value outside the table.
std::string CodigoFinalidadeGrupo(TFinalidadeGrupo finalidade);
// "Revenda", "Prestação de Serviço"...; empty for a value outside the table.
std::string NomeFinalidadeGrupo(TFinalidadeGrupo finalidade);
// The index of the purpose code, without regard to case; -1 when the table has no such code.
int StrToFinalidadeGrupo(std::string_view codigo);

class TGrupoProduto : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdGrupo = 0;
  std::string Descricao;
  TTipoProduto TipoProduto = TTipoProduto::ProdutoGenerico;
  TFinalidadeGrupo Finalidade = TFinalidadeGrupo::Revenda;
  bool GrupoBalanca = false;  // products of the group are sold by weighing scale

  // A new group with that description and purpose.
  static std::unique_ptr<TGrupoProduto> CreateComDescricao(const std::string& descricao, TFinalidadeGrupo finalidade);
  // The group of that id, or null when there is none.
  static std::unique_ptr<TGrupoProduto> BuscarPorId(int64_t id);
  // The first group of that product kind, or null when there is none.
  static std::unique_ptr<TGrupoProduto> LocalizarPorTipoProduto(TTipoProduto tipo);

  // Id 0, empty description, generic kind, purpose Revenda, not a scale group.
  virtual void Limpar();
  // Nothing when the id is the one held; otherwise the row, or ERecordNotFound "Grupo <id> não encontrado !!!".
  void Load(int64_t id) override;
  // Reads the columns under the aliases Grupo_ID, Grupo_Tipo_Produto, Grupo_Tipo (the purpose code),
  // Grupo_Descricao and Grupo_Balanca, which the sub-group's query gives too. A purpose code the table lacks
  // reads as Indefinida, so the group must be given a purpose before it is saved again.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Purpose Indefinida: "É obrigatório informar a finalidade do grupo".
  bool Validate() override;
  // New: insert under MAX + 1 (retried when another program took it); loaded: update; marked for deletion:
  // delete, a group that still has sub-groups refused with "Não é possível excluir este Grupo pois existem
  // sub-grupos vinculados a ele !!!". Then publishes TGrupoProdutoAtualizado with the state.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstGrupo"; }
  // "007-BEBIDAS"
  std::string ToString() const override;
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  void Gravar(zyl::TQueryBuilderKind kind);
  void Excluir();
};

// Published by every save of a group: the group and its state at the end of the save (1 after an insert or
// an update, 3 after a delete).
class TGrupoProdutoAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TGrupoProdutoAtualizado, zyl::TEvent)
public:
  TGrupoProdutoAtualizado(TGrupoProduto& grupo, uint8_t estado) : Grupo(&grupo), Estado(estado) {}
  TGrupoProduto* Grupo;
  uint8_t Estado;
};

}  // namespace vexa
