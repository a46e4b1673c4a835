#pragma once

// The controlled-medicine record of a pharmacy sale (TSngpcMovimento): who bought, for which patient and on
// which prescription, for the report to the national controlled-medicines system. Defaults come from the
// settings store's section "SNGPC".

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"
#include "output/pharmacy/ProfissionalSaude.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TPedido;

struct TSngpcComprador {
  std::string Nome;
  std::string NumeroDocumento;
  std::string UFDocumento;
  int32_t IdTipoDocumento = 0;   // kind of identity document
  int32_t IdOrgaoExpedidor = 0;  // issuing body
  std::string Telefone;
  std::string Endereco;
};

struct TSngpcPaciente {
  std::string CID;  // disease code
  std::string Nome;
  std::string Sexo;
  int32_t Idade = 0;
  std::string IdadeTipo = "ANOS";  // unit of the age
};

// The prescription and its prescriber.
class TSngpcReceituario {
public:
  // Cleared, with the settings' defaults.
  TSngpcReceituario();
  ~TSngpcReceituario();
  TSngpcReceituario(const TSngpcReceituario&) = delete;
  TSngpcReceituario& operator=(const TSngpcReceituario&) = delete;

  int32_t IdTipoReceita = 0;  // kind of prescription
  zyl::TDateTime DataReceita;
  std::string NumeroReceita;
  int32_t TipoUso = 1;  // kind of use

  int32_t GetIdProfissional() const { return idProfissional_; }
  // Loads the prescriber (ERecordNotFound for an unknown id; none for 0).
  void SetIdProfissional(int32_t id);
  TProfissionalSaude& Profissional() { return *profissional_; }

  // No date, number or prescriber; kind of use and of prescription from the settings.
  void Limpar();
  // Every field and the prescriber.
  void AssignTo(TSngpcReceituario& destino) const;

private:
  int32_t idProfissional_ = 0;
  std::unique_ptr<TProfissionalSaude> profissional_;
};

class TSaidaSNGPC : public zyl::TActiveRecord {
public:
  // For the sale (may be null: then the order is the one loaded and the company the session's).
  TSaidaSNGPC(zyl::TCreateKey key, TPedido* venda);
  explicit TSaidaSNGPC(zyl::TCreateKey key) : TSaidaSNGPC(key, nullptr) {}

  int32_t IdMovimento = 0;
  TSngpcComprador Comprador;
  TSngpcPaciente Paciente;
  TSngpcReceituario& Receituario() { return receituario_; }

  // Buyer and patient cleared, with the settings' document kind and issuing body.
  void Initialize() override;
  // Initialize, no row, and the prescription cleared.
  void Limpar();
  // The order's row in the session company, unless a row is held.
  void CarregarDoPedido(int32_t idPedido);
  // Updates the sale's row when its order has one, else inserts one; then AtualizarUltimaReceita.
  bool Save() override;
  // The id of the order's row in the company, 0 without one.
  int32_t IdMovimentoDoPedido(int32_t idPedido, int32_t empresa);
  // A white prescription (kind 1) numbered at least parameter 341 becomes the last one: 341 takes its
  // number and 342 the buyer's name.
  void AtualizarUltimaReceita();
  // The row id, buyer, patient and prescription.
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TSngpcMovimento"; }

private:
  int32_t PedidoDaVenda() const;
  int32_t EmpresaDaVenda() const;

  TPedido* venda_;
  int32_t idPedido_ = 0;
  TSngpcReceituario receituario_;
};

// The reasons a controlled medicine leaves stock without a sale, by index.
const std::array<const char*, 10>& MotivosPerdaSNGPC();

}  // namespace vexa
