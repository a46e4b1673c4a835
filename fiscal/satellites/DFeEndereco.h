#pragma once

// The pick-up (retirada) and delivery (entrega) places of a document, kept in TNFeEndereco.

#include "foundation/data/ActiveRecord.h"
#include "platform/nfe/NFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TDFeEndereco : public zyl::TActiveRecord {
public:
  static constexpr int32_t kRetirada = 0;
  static constexpr int32_t kEntrega = 1;

  TDFeEndereco(zyl::TCreateKey key, int32_t tipo) : TActiveRecord(key), Tipo(tipo) {}

  int32_t IdNota = 0;
  int32_t IdAgente = 0;
  int32_t Tipo = kRetirada;
  std::string Nome;
  std::string CNPJCPF;
  bool Informado = false;  // filled, to be saved and sent
  int32_t CEP = 0;
  int32_t cMun = 0;
  int32_t cPais = 0;
  std::string xCpl, xBairro, ie, nro, xLgr, xMun, xPais, UF, fone, email;

  // Nothing unless Informado; else one row of the session's company.
  bool Save() override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  void MontarRetirada(nfe::TLocal& local) const { Montar(local); }
  void MontarEntrega(nfe::TLocal& local) const { Montar(local); }
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TNFeEndereco"; }

private:
  void Montar(nfe::TLocal& local) const;
};

class TDFeEnderecos : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdNota = 0;

  // The document's rows of the session's company: Tipo 0 the pick-up place, any other the delivery.
  void Carregar(int32_t idNota);
  // Created on first use.
  TDFeEndereco& Retirada();
  TDFeEndereco& Entrega();
  // Replaces the document's rows with the informed places.
  bool Save() override;
  std::string TableName() const override { return "TNFeEndereco"; }

private:
  std::unique_ptr<TDFeEndereco> retirada_;
  std::unique_ptr<TDFeEndereco> entrega_;
};

}  // namespace vexa
