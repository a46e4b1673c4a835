#pragma once

// Small services the fiscal documents share: the issuer group (emit) of an NF-e seen as a neutral
// issuer with an address, so that a supplier can be registered from it; the reverse filling of that
// group from the company; and the removal of a document's satellite rows before they are written again.

#include "finance/payables/Fornecedor.h"
#include "fiscal/participants/Empresa.h"
#include "platform/nfe/NFe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// An issuer's address, whatever document it came from.
class TEnderecoEmitente {
public:
  virtual ~TEnderecoEmitente() = default;
  virtual std::string xLgr() const = 0;
  virtual std::string nro() const = 0;
  virtual std::string xCpl() const = 0;
  virtual std::string xBairro() const = 0;
  virtual int32_t cMun() const = 0;
  virtual std::string xMun() const = 0;
  virtual std::string UF() const = 0;
  virtual int32_t CEP() const = 0;
  virtual int32_t cPais() const = 0;
  virtual std::string xPais() const = 0;
  virtual std::string fone() const = 0;
};

// An issuer, whatever document it came from; it owns its address adapter.
class TEmitenteAdapter {
public:
  virtual ~TEmitenteAdapter() = default;
  virtual std::string CNPJCPF() const = 0;
  virtual std::string xNome() const = 0;
  virtual std::string IE() const = 0;
  virtual std::string IEST() const = 0;
  virtual std::string xFant() const = 0;
  virtual int32_t CRT() const = 0;  // the CRT code 1..4
  virtual std::string IM() const = 0;
  virtual std::string CNAE() const = 0;
  const TEnderecoEmitente& Endereco() const { return *endereco_; }

protected:
  std::unique_ptr<TEnderecoEmitente> endereco_;
};

class TEnderecoEmitenteNFe : public TEnderecoEmitente {
public:
  explicit TEnderecoEmitenteNFe(const nfe::TEndereco& endereco) : e_(endereco) {}
  std::string xLgr() const override { return e_.xLgr; }
  std::string nro() const override { return e_.nro; }
  std::string xCpl() const override { return e_.xCpl; }
  std::string xBairro() const override { return e_.xBairro; }
  int32_t cMun() const override { return e_.cMun; }
  std::string xMun() const override { return e_.xMun; }
  std::string UF() const override { return e_.UF; }
  int32_t CEP() const override { return e_.CEP; }
  int32_t cPais() const override { return e_.cPais; }
  std::string xPais() const override { return e_.xPais; }
  std::string fone() const override { return e_.fone; }

private:
  const nfe::TEndereco& e_;
};

// The issuer group of an NF-e read by the component (not owned: it must outlive the adapter).
class TEmitenteNFe : public TEmitenteAdapter {
public:
  explicit TEmitenteNFe(const nfe::TEmit& emit) : emit_(emit) {
    endereco_ = std::make_unique<TEnderecoEmitenteNFe>(emit.enderEmit);
  }
  std::string CNPJCPF() const override { return emit_.CNPJCPF; }
  std::string xNome() const override { return emit_.xNome; }
  std::string IE() const override { return emit_.IE; }
  std::string IEST() const override { return emit_.IEST; }
  std::string xFant() const override { return emit_.xFant; }
  int32_t CRT() const override { return static_cast<int32_t>(emit_.CRT) + 1; }
  std::string IM() const override { return emit_.IM; }
  std::string CNAE() const override { return emit_.CNAE; }

private:
  const nfe::TEmit& emit_;
};

// The issuer's values a supplier is registered from (TFornecedor::CreateDoEmitente).
TDadosEmitente DadosEmitente(const TEmitenteAdapter& emitente);

// Fills the issuer group from an issuer: documents, names and address; IEST, CRT and cMun are left as
// they are.
void PreencherEmitenteNFe(const IEmitente& emitente, nfe::TEmit& emit);

// Deletes the rows of a satellite table of the document (Empresa, IdNota; TEstProdutoMovimento by its
// IdNotaEletronica) on the thread's pooled connection. Only the document's known child tables are
// accepted: any other name raises EErroNotaFiscal and nothing runs.
void ExcluirMovimentosNota(const std::string& tabela, int32_t idNota, int32_t empresa);

}  // namespace vexa
