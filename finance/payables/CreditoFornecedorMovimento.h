#pragma once

// One movement of a supplier's credit (TPagCreditoMovimento). The supplier's balance
// (TPagFornecedor.CreditoSaldo) follows the valid movements in the database. An advance (kind 3) or money
// received back (kind 4) also moves the money: a register entry of kind 15 and the payment (or receipt) of
// it, replaced whenever the movement is saved again and reversed when it is cancelled.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TFornecedor;
class TPagamento;
class TRegistroFinanceiro;
template <class Porta>
class TRecebimentoSobre;
class IRecebimento;

// Supplier movement kinds.
inline constexpr uint8_t kCreditoFornecedorIndefinido = 0;
inline constexpr uint8_t kCreditoFornecedorTroco = 1;
inline constexpr uint8_t kCreditoFornecedorUtilizado = 2;
inline constexpr uint8_t kCreditoFornecedorAdiantamento = 3;
inline constexpr uint8_t kCreditoFornecedorRecebimento = 4;
inline constexpr uint8_t kCreditoFornecedorDevolucaoCompra = 5;

// The kind's name: "Indefinido", "Troco deixado como crédito", ...; "Indefinido" outside the table.
std::string NomeTipoCreditoFornecedor(uint8_t tipo);

// The register-entry kind of an advance's money.
inline constexpr uint8_t kRegistroAdiantamentoFornecedor = 15;

class TCreditoFornecedorMovimento : public zyl::TActiveRecord {
public:
  explicit TCreditoFornecedorMovimento(zyl::TCreateKey key);
  ~TCreditoFornecedorMovimento() override;

  int32_t IdMovimento = 0;
  int32_t Empresa = 0;  // the session company
  int32_t IdFornecedor = 0;
  uint8_t TipoMovimento = kCreditoFornecedorIndefinido;
  zyl::Currency Valor;  // the amount; stored negated when Debito is set
  bool Debito = false;
  std::string Descricao;
  int32_t IdRegistro = 0;
  int32_t IdBaixa = 0;
  int32_t IdDocumento = 0;
  int32_t IdRecibo = 0;  // read only
  bool PelaRegistradora = false;
  std::string Valido = "S";
  std::string Usuario;
  zyl::TDateTime Data;  // the working date at construction; the money's working date
  zyl::TDateTime DataHora;

  // The money of an advance: paid out (origin kind 5), or taken in when Debito is set.
  TPagamento& Pagamento() { return *pagamento_; }
  TRecebimentoSobre<IRecebimento>& Recebimento() { return *recebimento_; }
  // The supplier of IdFornecedor, loaded on first use and again when the id changed.
  TFornecedor& GetFornecedor();

  // The row of the session company; none raises ERecordNotFound "Registro de adiantamento a fornecedor não
  // encontrado!".
  void Load(int64_t idMovimento) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Writes the row; an advance or a receipt back first replaces its entry and writes its money after the
  // row; marked for deletion: its money reversed, its entry deleted and the row kept with Valido 'N'. Any
  // failure is raised as ZylException "Não foi possível gravar o lançamento!!!\r\nMotivo..: <cause>".
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPagCreditoMovimento"; }

private:
  bool MovimentaDinheiro() const;
  void EstornarRegistroAnterior();
  void GravarRegistro();
  void GravarLinha();
  void GravarDinheiro();
  void Cancelar();

  int32_t idRegistroGravado_ = 0;  // the entry of the row as stored
  int32_t idPeriodoRegistro_ = 0;
  std::unique_ptr<TPagamento> pagamento_;
  std::unique_ptr<TRecebimentoSobre<IRecebimento>> recebimento_;
  std::unique_ptr<TFornecedor> fornecedor_;
};

}  // namespace vexa
