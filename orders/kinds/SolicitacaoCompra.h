#pragma once

// A purchase request: the buyer is asked to purchase a quantity of one product. Ids run over the whole table,
// but a request is read only by the company that wrote it. A purchase order attends requests (status "B") and
// gives them back when it is cancelled; a deleted request is kept as cancelled when the company asks for it.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>

namespace vexa {

// Status codes of a request and their letters.
enum TStatusSolicitacao : uint8_t {
  ssAberta = 0,     // "A"
  ssPendente = 1,   // "P"
  ssCancelada = 4,  // "C"
  ssAtendida = 5,   // "B"
};

// The letter of the status code; texto is left as it is for a code without one.
void StatusSolicitacaoTexto(uint8_t status, std::string& texto);

class TSolicitacaoCompra : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdSolicitacao = 0;
  std::string Descricao;
  std::string Status = "A";
  int32_t IdVendedor = 0;
  int32_t IdProduto = 0;
  double Quantidade = 1;
  zyl::TDateTime DataAtendimento;  // written, never read back
  int32_t IdPedido = 0;            // the purchase order attending it; 0 for none
  std::string Observacao;

  // Nothing for 0 or the id held; the current company's row, else ERecordNotFound
  // "Solicitação <id> não encontrado !!!".
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: inserted under the next id of the whole table (retried past an id another program took); loaded:
  // updated; marked for deletion: kept with status "C" when parameter 139 is on, else deleted.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstSolicitacao"; }
  // Every field.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // Attended by the order: in memory, then the row of the current company, this id and this product.
  void Atender(int32_t idPedido);

private:
  void GravarCampos(zyl::IQueryBuilder& builder) const;
};

}  // namespace vexa
