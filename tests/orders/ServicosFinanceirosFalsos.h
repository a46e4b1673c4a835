#pragma once

// Finance in memory, for the orders' tests: receipts, payments, plans and suppliers that record what the
// order asked of them. TServicosFinanceirosFalsos installs them while it lives and then puts back the
// services that were registered before.

#include "catalog/CondicaoPagto.h"
#include "orders/ServicosFinanceiros.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

class TFinanceiroFalso : public IFinanceiro {
public:
  explicit TFinanceiroFalso(uint8_t tipo) : Tipo(tipo) {}
  uint8_t Tipo;
  zyl::Currency Valor;
  zyl::Currency ValorSemFinanceiro;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  int Limpezas = 0;
  int Estornos = 0;
  int Gravacoes = 0;

  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  zyl::Currency GetValorSemFinanceiro() const override { return ValorSemFinanceiro; }
  void SetValorSemFinanceiro(zyl::Currency valor) override { ValorSemFinanceiro = valor; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  void SetIdPeriodo(int32_t idPeriodo) override { IdPeriodo = idPeriodo; }
  void Clear() override {
    ++Limpezas;
    Valor = ValorSemFinanceiro = zyl::Currency();
  }
  void Estornar() override { ++Estornos; }
  bool Save() override {
    ++Gravacoes;
    return true;
  }
};

// One instalment per call of GerarParcelas, of the whole amount.
class TParcelamentoFalso : public IParcelamento {
public:
  explicit TParcelamentoFalso(const TCondicaoPagto& condicao) : IdCondicao(condicao.IdCondicao) {}
  int32_t IdCondicao;
  std::vector<TParcela> Parcelas;

  void Clear() override { Parcelas.clear(); }
  void GerarParcelas(zyl::Currency valor) override {
    Parcelas.clear();
    Parcelas.push_back({"001", 1, valor, {}});
  }
  void DistribuirValor(int, zyl::Currency valor) override {
    if (!Parcelas.empty()) Parcelas.front().Valor = valor;
  }
  int GetQtdeParcelas() const override { return static_cast<int>(Parcelas.size()); }
  const TParcela& GetParcela(int indice) const override { return Parcelas.at(static_cast<size_t>(indice)); }
  zyl::Currency GetTotal() const override {
    zyl::Currency total;
    for (const TParcela& parcela : Parcelas) total += parcela.Valor;
    return total;
  }
  void CopiarParcelas(const IParcelamento& outro) override {
    for (int i = 0; i < outro.GetQtdeParcelas(); ++i) Parcelas.push_back(outro.GetParcela(i));
  }
};

// Suppliers by id, from a table the test fills.
class TFornecedorFalso : public IFornecedor {
public:
  explicit TFornecedorFalso(const std::map<int32_t, std::string>& nomes) : nomes_(nomes) {}

  bool Carregar(int32_t idFornecedor) override {
    auto nome = nomes_.find(idFornecedor);
    if (nome == nomes_.end()) return false;
    id_ = idFornecedor;
    nome_ = nome->second;
    return true;
  }
  std::string FantasiaOuNome() const override { return nome_; }
  std::string NomeComFantasia() const override { return nome_; }
  zyl::Currency SaldoCredito() const override { return {}; }

  int32_t GetTipoDestinatario() const override { return 2; }
  int32_t GetId() const override { return id_; }
  TTipoPessoa GetTipoPessoa() const override { return TTipoPessoa::tpJuridica; }
  std::string GetNome() const override { return nome_; }
  std::string GetRazaoSocial() const override { return nome_; }
  std::string GetCpfCnpj() const override { return {}; }
  std::string GetRG() const override { return {}; }
  std::string GetInscricaoMunicipal() const override { return {}; }
  std::string GetInscricaoEstadual() const override { return {}; }
  const TEndereco& GetEnderecoPrincipal() const override { return *endereco_; }
  std::string GetCNAE() const override { return {}; }
  int32_t GetAtividade() const override { return 0; }
  nfe::TIndIEDest GetIndicadorIE() const override { return nfe::TIndIEDest::inNaoContribuinte; }
  nfe::TRegTrib GetRegimeTributario() const override { return nfe::TRegTrib::RTSimplesNacional; }
  bool GetCreditoOutorgado() const override { return false; }
  bool GetSubstitutoTributario() const override { return false; }
  void GetCreditoIcms(TCreditoIcms& credito) const override { credito = TCreditoIcms{}; }
  int32_t GetDestinoOperacao() const override { return 0; }

private:
  const std::map<int32_t, std::string>& nomes_;
  int32_t id_ = 0;
  std::string nome_;
  std::unique_ptr<TEndereco> endereco_ = zyl::NewRecord<TEndereco>();
};

class TServicosFinanceirosFalsos {
public:
  TServicosFinanceirosFalsos() : anteriores_(ServicosFinanceiros()) {
    ServicosFinanceiros().CriarRecebimento = [](uint8_t origem) -> std::unique_ptr<IFinanceiro> {
      return std::make_unique<TFinanceiroFalso>(origem);
    };
    ServicosFinanceiros().CriarPagamento = [](uint8_t tipo) -> std::unique_ptr<IFinanceiro> {
      return std::make_unique<TFinanceiroFalso>(tipo);
    };
    ServicosFinanceiros().CriarParcelamento = [](const TCondicaoPagto& condicao) -> std::unique_ptr<IParcelamento> {
      return std::make_unique<TParcelamentoFalso>(condicao);
    };
    ServicosFinanceiros().CriarFornecedor = [this]() -> std::unique_ptr<IFornecedor> {
      return std::make_unique<TFornecedorFalso>(Fornecedores);
    };
  }
  ~TServicosFinanceirosFalsos() { ServicosFinanceiros() = anteriores_; }
  TServicosFinanceirosFalsos(const TServicosFinanceirosFalsos&) = delete;
  TServicosFinanceirosFalsos& operator=(const TServicosFinanceirosFalsos&) = delete;

  // The suppliers the fake knows, by id.
  std::map<int32_t, std::string> Fornecedores;

private:
  TServicosFinanceiros anteriores_;
};

}  // namespace vexa::test
