/*
 * Purchase-side finance and fiscal fakes for order tests. Each payable, register entry and return
 * receipt appends a step string to one shared TRegistroCompras, so a test can assert the exact
 * sequence of calls an order made. TServicosComprasFalsos snapshots the global
 * ServicosFinanceiros() and ServicosFiscais() tables, replaces their factories with lambdas bound
 * to its own public fields, and restores both snapshots in its destructor. Tests control the
 * outcomes through those fields: Fornecedores feeds supplier lookups, SituacaoNotas sets the state
 * of every loaded document, and Recebimentos exposes each return receipt handed out.
 */
#pragma once

// The finance and fiscal services of the purchase kinds, in memory: payables, register entries and return
// receipts that record what the order asked of them, suppliers with a trade name and credit, and fiscal
// documents whose cancellation asks the user as the real one does. TServicosComprasFalsos installs them on
// top of the finance fakes while it lives and then puts back what was registered before.

#include "foundation/util/Messages.h"
#include "orders/ServicosFinanceiros.h"
#include "orders/ServicosFiscais.h"
#include "tests/orders/ServicosFinanceirosFalsos.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

// What the purchase fakes were asked to do, in order.
struct TRegistroCompras {
  // Shared by every fake made through one TServicosComprasFalsos; entries are literal strings,
  // some with an id appended, so assertions compare exact text.
  std::vector<std::string> Passos;
  // TRegistroFinanceiroFalso::Save hands this value out and then increments it, so the first saved
  // entry gets 500 and the next 501.
  int32_t ProximoIdRegistro = 500;
};

// Payable that counts its saves and its cancellation writes and logs each one as a step; every
// Save succeeds.
class TContaPagarFalsa : public IContaPagar {
public:
  TContaPagarFalsa(uint8_t tipo, TRegistroCompras& registro) : Tipo(tipo), registro_(&registro) {}
  uint8_t Tipo;
  zyl::Currency Valor;
  int32_t IdPeriodo = 0;
  int32_t IdRegistro = 0;
  int Gravacoes = 0;
  int CancelamentosGravados = 0;

  uint8_t GetTipo() const override { return Tipo; }
  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  void SetIdPeriodo(int32_t idPeriodo) override { IdPeriodo = idPeriodo; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  bool Save() override {
    ++Gravacoes;
    registro_->Passos.push_back("ContaPagar.Save");
    return true;
  }
  void GravarParcelasCanceladas() override {
    ++CancelamentosGravados;
    registro_->Passos.push_back("ContaPagar.GravarParcelasCanceladas");
  }
  // The copy keeps the same registry pointer and the current counters, so its steps land in the
  // same log as the original's.
  std::unique_ptr<IContaPagar> Copiar() const override { return std::make_unique<TContaPagarFalsa>(*this); }

private:
  // Not owned: the TRegistroCompras must outlive the payable and all its copies.
  TRegistroCompras* registro_;
};

// An entry saved under the next id of the fake, in period 7 on 10.03.2025.
class TRegistroFinanceiroFalso : public IRegistroFinanceiro {
public:
  TRegistroFinanceiroFalso(uint8_t tipo, TRegistroCompras& registro) : Tipo(tipo), registro_(&registro) {}
  uint8_t Tipo;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  zyl::TDateTime Data;
  zyl::Currency Valor;

  uint8_t GetTipo() const override { return Tipo; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  zyl::TDateTime GetData() const override { return Data; }
  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  bool Save() override {
    // Only an entry still at id 0 takes a new id; saving it again keeps the id and logs another
    // step.
    if (IdRegistro == 0) IdRegistro = registro_->ProximoIdRegistro++;
    // Period and date are overwritten on every save, whatever they held before.
    IdPeriodo = 7;
    Data = zyl::TDateTime(45726);  // 10.03.2025
    registro_->Passos.push_back("Registro.Save");
    return true;
  }
  std::unique_ptr<IRegistroFinanceiro> Copiar() const override {
    return std::make_unique<TRegistroFinanceiroFalso>(*this);
  }

private:
  TRegistroCompras* registro_;
};

// Return receipt built on the shared fake record with kind 18; the order and supplier setters only
// store what they are given.
class TRecebimentoDevolucaoFalso : public TFinanceiroFalsoDe<IRecebimentoDevolucao> {
public:
  explicit TRecebimentoDevolucaoFalso(TRegistroCompras& registro) : TFinanceiroFalsoDe(18), registro_(&registro) {}
  int32_t IdPedido = 0;
  int32_t Nota = 0;
  zyl::TDateTime Data;
  int32_t IdFornecedor = 0;
  std::string NomeFornecedor;

  void SetIdPedido(int32_t idPedido) override { IdPedido = idPedido; }
  void SetNota(int32_t nota) override { Nota = nota; }
  void SetData(zyl::TDateTime data) override { Data = data; }
  void SetIdFornecedor(int32_t idFornecedor) override { IdFornecedor = idFornecedor; }
  void SetNomeFornecedor(const std::string& nome) override { NomeFornecedor = nome; }
  // What the supplier gives back is the amount of the receipt.
  zyl::Currency ValorTotal() const override { return Valor; }
  bool Save() override {
    // The step is logged before the base counts the write, so the log and Gravacoes move together.
    registro_->Passos.push_back("Recebimento.Save");
    return TFinanceiroFalsoDe::Save();
  }
  void Estornar() override {
    // The current IdRegistro goes into the step, so a receipt at id 500 logs "Recebimento.Estornar
    // 500".
    registro_->Passos.push_back("Recebimento.Estornar " + std::to_string(IdRegistro));
    TFinanceiroFalsoDe::Estornar();
  }
  std::unique_ptr<IRecebimentoDevolucao> Copiar() const override {
    return std::make_unique<TRecebimentoDevolucaoFalso>(*this);
  }

private:
  TRegistroCompras* registro_;
};

// A supplier with a trade name and a credit balance.
struct TDadosFornecedor {
  std::string Nome;
  std::string Fantasia;
  zyl::Currency Credito;
};

// Extends the name-only supplier with a trade name and a credit balance, read from the services'
// Fornecedores map.
class TFornecedorCompraFalso : public TFornecedorFalso {
public:
  // The base binds to nomes_ by reference before nomes_ is filled, and the loop below fills it, so
  // the base knows only the ids present in dados when this supplier is created.
  explicit TFornecedorCompraFalso(const std::map<int32_t, TDadosFornecedor>& dados)
      : TFornecedorFalso(nomes_), dados_(dados) {
    for (const auto& [id, fornecedor] : dados_) nomes_[id] = fornecedor.Nome;
  }
  bool Carregar(int32_t idFornecedor) override {
    // An id missing from nomes_ fails here, so the at() below only runs for ids that dados_ held
    // at construction.
    if (!TFornecedorFalso::Carregar(idFornecedor)) return false;
    atual_ = dados_.at(idFornecedor);
    return true;
  }
  // An empty trade name falls back to the legal name.
  std::string FantasiaOuNome() const override { return atual_.Fantasia.empty() ? atual_.Nome : atual_.Fantasia; }
  std::string NomeComFantasia() const override {
    // Nome "A" with Fantasia "B" gives "A (B)"; an empty Fantasia, or one equal to Nome, gives
    // just "A".
    return atual_.Fantasia.empty() || atual_.Fantasia == atual_.Nome ? atual_.Nome
                                                                     : atual_.Nome + " (" + atual_.Fantasia + ")";
  }
  zyl::Currency SaldoCredito() const override { return atual_.Credito; }

private:
  std::map<int32_t, std::string> nomes_;
  // Refers to TServicosComprasFalsos::Fornecedores, so the supplier must not outlive the services
  // object that made it.
  const std::map<int32_t, TDadosFornecedor>& dados_;
  // Copy of the loaded supplier. It stays default until a Carregar succeeds, and a failed Carregar
  // keeps the previous one.
  TDadosFornecedor atual_;
};

// A document of an order; cancelling it asks as the fiscal library does and, on yes, it ends cancelled.
class TDocumentoFiscalFalso : public IDocumentoFiscal {
public:
  int32_t IdNota = 0;
  int32_t Numero = 0;
  int32_t Serie = 1;
  uint8_t Situacao = 2;
  int32_t Modelo = 55;
  uint8_t Finalidade = 0;
  int32_t Empresa = 1;
  double vNF = 0;
  uint8_t DestOperacao = 0;
  uint8_t FormaPagto = 0;
  int32_t GetIdNota() const override { return IdNota; }
  int32_t GetNumero() const override { return Numero; }
  int32_t GetSerie() const override { return Serie; }
  uint8_t GetSituacao() const override { return Situacao; }
  int32_t GetModelo() const override { return Modelo; }
  uint8_t GetFinalidade() const override { return Finalidade; }
  int32_t GetEmpresa() const override { return Empresa; }
  double GetvNF() const override { return vNF; }
  uint8_t GetDestOperacao() const override { return DestOperacao; }
  uint8_t GetFormaPagto() const override { return FormaPagto; }
};

// Installs the purchase fakes for its lifetime. Declare it after the TServicosFinanceirosFalsos it
// builds on, so it is destroyed first and each object restores the table it saw.
class TServicosComprasFalsos {
public:
  // The snapshots are taken in the initializer list, before the body replaces any factory, so the
  // destructor puts back exactly the earlier tables.
  TServicosComprasFalsos() : financeiros_(ServicosFinanceiros()), fiscais_(ServicosFiscais()) {
    // Payables, entries and suppliers go to the caller, who owns them; only return receipts are
    // also tracked here.
    ServicosFinanceiros().CriarContaPagar = [this](uint8_t tipo) -> std::unique_ptr<IContaPagar> {
      return std::make_unique<TContaPagarFalsa>(tipo, Registro);
    };
    ServicosFinanceiros().CriarRegistroFinanceiro = [this](uint8_t tipo) -> std::unique_ptr<IRegistroFinanceiro> {
      return std::make_unique<TRegistroFinanceiroFalso>(tipo, Registro);
    };
    ServicosFinanceiros().CriarRecebimentoDevolucao = [this]() -> std::unique_ptr<IRecebimentoDevolucao> {
      auto recebimento = std::make_unique<TRecebimentoDevolucaoFalso>(Registro);
      // The raw pointer is kept before ownership moves to the caller, so it dangles once the
      // caller drops the receipt.
      Recebimentos.push_back(recebimento.get());
      return recebimento;
    };
    ServicosFinanceiros().CriarFornecedor = [this]() -> std::unique_ptr<IFornecedor> {
      // Replaces the finance fakes' name-only supplier while this object lives.
      return std::make_unique<TFornecedorCompraFalso>(Fornecedores);
    };
    ServicosFiscais().CarregarNota = [this](int32_t idNota) -> std::unique_ptr<IDocumentoFiscal> {
      Registro.Passos.push_back("CarregarNota " + std::to_string(idNota));
      auto documento = std::make_unique<TDocumentoFiscalFalso>();
      documento->IdNota = idNota;
      documento->Numero = 1234;
      // Every loaded document takes the situation the test set at that moment; its number is
      // always 1234.
      documento->Situacao = SituacaoNotas;
      return documento;
    };
    ServicosFiscais().CancelarOuInutilizarNotaPedido = [this](IDocumentoFiscal& documento) {
      const uint8_t situacao = documento.GetSituacao();
      // Documents in situations 5 to 8 report success at once, with no prompt and no step logged.
      if (situacao >= 5 && situacao <= 8) return true;
      // Goes through the shared confirmation helper, so a test must supply the answer; that answer
      // decides both the logged step and the result.
      const bool sim = zyl::ConfirmarDestrutivo("Existe uma nota fiscal emitida para este pedido deseja cancelar ?");
      Registro.Passos.push_back(sim ? "Nota cancelada" : "Nota mantida");
      return sim;
    };
  }
  ~TServicosComprasFalsos() {
    // The whole tables are restored, which also drops any factory a test replaced by hand after
    // construction.
    ServicosFinanceiros() = financeiros_;
    ServicosFiscais() = fiscais_;
  }
  // Deleted because the installed lambdas capture this; a copy would leave them pointing at the
  // original.
  TServicosComprasFalsos(const TServicosComprasFalsos&) = delete;
  TServicosComprasFalsos& operator=(const TServicosComprasFalsos&) = delete;

  TRegistroCompras Registro;
  std::map<int32_t, TDadosFornecedor> Fornecedores;
  uint8_t SituacaoNotas = 2;  // of every document loaded
  // Every return receipt made, in order (owned by whoever asked for it).
  std::vector<TRecebimentoDevolucaoFalso*> Recebimentos;

private:
  TServicosFinanceiros financeiros_;
  TServicosFiscais fiscais_;
};

}  // namespace vexa::test
