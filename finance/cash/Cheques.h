#pragma once

// Lists of cheques: a plain list with its totals by kind, the cheques a receipt takes in (each written with
// its payment-form line and its entering movement) and the cheques a payment or change hands out (negative
// lines and a movement each, grouped by the place they came from).

#include "finance/cash/Cheque.h"
#include "foundation/data/ActiveCollection.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TCheques : public zyl::TActiveCollectionOf<TCheque> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // Each cheque's amount: every cheque, those at sight ("V") and all others.
  zyl::Currency Total;
  zyl::Currency TotalAVista;
  zyl::Currency TotalAPrazo;

  // One cheque per row from the current one to the end.
  static std::unique_ptr<TCheques> CreateDoDataSet(zyl::IDataSet& linhas);
  // The cheques that moved under the register entry of the session company.
  static std::unique_ptr<TCheques> DoRegistro(int32_t idRegistro);

  // Appends the cheque (the list takes it) and recomputes the totals.
  void Adicionar(std::unique_ptr<TCheque> cheque);
  int Add(std::unique_ptr<zyl::TActiveRecord> record) override;
  void Clear() override;
  // Copies of the other list's cheques, and its totals.
  void Assign(const zyl::TActiveCollection* other) override;

private:
  void Totalizar();
};

class TChequesRecebidos : public zyl::TActiveCollectionOf<TCheque> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  zyl::Currency Total;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  int32_t IdCliente = 0;
  uint8_t IdMovimentoTipo = 0;
  std::string Historico;       // of the movements
  std::string DescricaoForma;  // starts each payment-form line's description
  zyl::TDateTime DataMovimento;
  std::string Origem;

  // DataMovimento now.
  void Initialize() override;
  // Appends the cheque (the list takes it) and recomputes the total.
  void AdicionarCheque(std::unique_ptr<TCheque> cheque);
  int Add(std::unique_ptr<zyl::TActiveRecord> record) override;
  void Clear() override;
  // Copies of the items and every field.
  void Assign(const zyl::TActiveCollection* other) override;
  // The cheques that entered with IdRegistro (their first movement is of that entry).
  void CarregarPorRegistro();
  // Per cheque: a form line (2, 3 at sight or 4 post-dated) of its amount, the cheque as a new one under the
  // list's entry, period, origin and customer with that line, and a movement of the list's kind.
  void Gravar();

private:
  void Totalizar();
};

class TChequesUtilizados {
public:
  TChequesUtilizados();
  TChequesUtilizados(const TChequesUtilizados&) = delete;
  TChequesUtilizados& operator=(const TChequesUtilizados&) = delete;

  uint8_t IdMovimentoTipo = 0;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  zyl::TDateTime DataMovimento;  // now at creation
  std::string Historico;
  std::string DescricaoForma;

  // The cheques that came from that place (0, 1 or 2).
  TCheques& Lista(int localizacaoAnterior) const { return *listas_.at(static_cast<size_t>(localizacaoAnterior)); }

  // Stores the id and adds each cheque moved under that entry to the list of the place it came from; a
  // movement from any other place adds nothing.
  void CarregarPorRegistro(int32_t idRegistro);
  void Limpar();
  // The three lists' totals, rounded to cents.
  zyl::Currency Total() const;
  // Per cheque, places 1, 0 and 2 in that order (forms 12, 2 and 9): a negative form line naming the cheque
  // and a movement of IdMovimentoTipo with that line.
  void Gravar();

private:
  std::array<std::unique_ptr<TCheques>, 3> listas_;
};

}  // namespace vexa
