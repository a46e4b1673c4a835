#pragma once

// An ICMS group (TEstTributacao) classifies products by how ICMS applies to them: one of 15 kinds, each
// with its CST, plus the rates of every state (TEstTributacaoEstados): purchase and sale rates with their
// base reductions, the destination's poverty-fund rate, the substitution MVA, reduction and rate, and the
// tax-benefit code. Products and NCMs point to a group; the tax tables reload their rates on every save.

#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// Group kinds (Tipo): 0 "Tributado" ... 14; kinds 2 and 3 are substitution.
constexpr uint8_t kQtdeTiposGrupoICMS = 15;
// The kind's display name; empty outside 0 to 14.
std::string NomeTipoGrupoICMS(uint8_t tipo);
// The kind's CST ("00", "40", "60"...); empty outside 0 to 14.
std::string CSTDoTipoGrupoICMS(uint8_t tipo);

// One state's rates of a group.
class TAliquotasICMS : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Usuario;  // written on save
  int32_t IdTributacao = 0;
  std::string UF;
  std::string NomeEstado;
  double AliqCompra = 0;
  double AliqCompraRed = 0;
  double AliqVenda = 0;
  double AliqReducao = 0;
  // The sale rate and reduction as read, kept apart from later edits.
  double AliqVendaOriginal = 0;
  double AliqReducaoOriginal = 0;
  double AliqFCPDest = 0;
  double IcmsSTMVA = 0;
  double IcmsSTReducao = 0;
  double IcmsSTAliquota = 0;
  std::string CBenef;

  // The state and rate columns; the sale rate and reduction also into their originals.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Update-or-insert of the row of its group and state.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstTributacaoEstados"; }
  const zyl::TRecordFields& FieldTable() const override;
};

// The rates of a group in every state of TGerEstados.
class TAliquotasPorEstado : public zyl::TActiveCollectionOf<TAliquotasICMS> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  int32_t IdTributacao = 0;
  std::string Usuario;

  // One entry per state, in state order, with zero rates where the group has none.
  void Carregar(int32_t idTributacao);
  // Gives every entry the group id and user name, then saves them one by one.
  void Gravar();
  void Assign(const zyl::TActiveCollection* other) override;
};

class TGrupoICMS : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdTributacao = 0;
  uint8_t Tipo = 0;
  std::string Descricao;
  std::string Obs;
  bool AproveitarCredito = false;
  bool GrupoConv52 = false;
  double LimiteMaximo = 0;
  std::unique_ptr<TAliquotasPorEstado> Aliquotas;

  // Kind 0 and an empty state list.
  void Initialize() override;
  // Nothing for the id held. Otherwise empties the group (id 0 leaves a new, empty group) and loads the
  // group of a non-zero id with CarregarPorId: a group read is persisted, so Save updates it.
  void Load(int64_t id) override;
  // The group of that id (0: the id held) with its state rates; ERecordNotFound
  // "Tributação id <id> não encontrada !!!" when there is none.
  void CarregarPorId(int32_t id);
  // Empty description and notes, kind 0, empty state list.
  void Limpar();
  // New: inserted under the next id; loaded: updated; both then write every state's rates. Marked for
  // deletion: deleted, its state rates with it; a group still referenced raises ZylException "Não é
  // possível excluir, existem produtos relacionado à esta tributação !!!", other errors pass as they are.
  // TEventoGrupoIcmsAtualizado is published in every case.
  bool Save() override;
  // The CST of the group's kind.
  std::string GetCST() const;
  // Every field and the state list.
  void Assign(const TActiveRecord& source) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstTributacao"; }
  const zyl::TRecordFields& FieldTable() const override;

private:
  void Gravar();
  void Excluir();
};

// Published after every save of a group; carries it.
class TEventoGrupoIcmsAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoGrupoIcmsAtualizado, zyl::TEvent)
public:
  explicit TEventoGrupoIcmsAtualizado(const TGrupoICMS& grupo) : Grupo(&grupo) {}
  const TGrupoICMS* Grupo;
};

}  // namespace vexa
