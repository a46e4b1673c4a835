#pragma once

// Satellites of a fiscal document kept in tables of their own: who may download its XML (autXML) and its
// public buyer's purchase references (compra).

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// The CPFs and CNPJs (digits) authorised to download the document's XML, each once.
class TDFeAutorizaBaixarXML {
public:
  // The session company's defaults (CarregarPadroes).
  TDFeAutorizaBaixarXML();

  int32_t Empresa = 0;  // the session's company
  int32_t IdNota = 0;   // the document loaded last

  // The accountant's CPF and then CNPJ when their download flags are on, then each line of parameter 400.
  void CarregarPadroes();
  // Keeps the digits; adds them when they form a valid CPF or CNPJ not yet in the list. Whether added.
  bool Adicionar(const std::string& texto);
  bool Contem(const std::string& texto) const;
  // The document's rows; none gives the defaults.
  void Carregar(int32_t idNota);
  // Replaces the document's rows with the list.
  void Gravar(int32_t idNota);
  // The list into the component's autXML group.
  void MontarAutXML(std::vector<std::string>& autXML) const;

  const std::vector<std::string>& Itens() const { return itens_; }

private:
  std::vector<std::string> itens_;
};

// A public buyer's references: purchase order, commitment note and contract numbers.
class TDFeInfoCompra : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t PedidoCompra = 0;
  int32_t NotaEmpenho = 0;
  int32_t Contrato = 0;
  int32_t Empresa = 0;  // the session's company when 0

  // The document's row, when there is one.
  void Carregar(int32_t idNota);
  // UPDATE OR INSERT of the row; with all three numbers 0 the stored row is deleted, so that a cleared
  // reference is not read back.
  void Gravar(int32_t idNota);
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TNFEInfoCompra"; }

private:
  int32_t EmpresaEfetiva() const;
};

}  // namespace vexa
