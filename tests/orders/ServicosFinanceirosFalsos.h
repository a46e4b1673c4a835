/*
 * In-memory replacements for the finance service factories, for order tests: receipts, payments,
 * settlements, instalment plans, suppliers and PIX postings that count their calls and keep what
 * they were given in public fields. TServicosFinanceirosFalsos copies the global
 * ServicosFinanceiros() table on construction, installs its factories over it, and copies the old
 * table back on destruction. The factories that capture this write into its Registros,
 * Fornecedores and FormasRegistro, so the object the test holds is both where lookups are seeded
 * and where results are read. TFinanceiroFalsoDe supplies the shared amount, id and counter
 * behaviour that the receipt and payment fakes build on.
 */
#pragma once

// Finance in memory, for the orders' tests: receipts, payments, plans and suppliers that record what the
// order asked of them. TServicosFinanceirosFalsos installs them while it lives and then puts back the
// services that were registered before.

#include "catalog/parties/Cliente.h"
#include "catalog/sales/CondicaoPagto.h"
#include "foundation/util/Numbers.h"
#include "orders/ServicosFinanceiros.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa::test {

// What every fake financial record keeps and counts.
template <class Base>
class TFinanceiroFalsoDe : public Base {
public:
  // Tipo is stored as given; the amounts start at the Currency default and the ids at 0.
  explicit TFinanceiroFalsoDe(uint8_t tipo) : Tipo(tipo) {}
  uint8_t Tipo;
  zyl::Currency Valor;
  zyl::Currency ValorSemFinanceiro;
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  // Limpezas, Estornos and Gravacoes count calls to Clear, Estornar and Save, so tests can assert
  // how often each ran.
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
    // Both amounts are reset, but the ids, the kind and the counters stay.
    Valor = ValorSemFinanceiro = zyl::Currency();
  }
  // Only counts; nothing is reversed.
  void Estornar() override { ++Estornos; }
  bool Save() override {
    ++Gravacoes;
    return true;
  }
};

using TFinanceiroFalso = TFinanceiroFalsoDe<IFinanceiro>;

// Postings in memory; a PIX charge marked Recusa stays when its provider is asked to cancel it.
class TTransacoesFinanceirasFalsas : public ITransacoesFinanceiras {
public:
  // One posting. Dinamica marks a charge that came with a location, and Recusa keeps a PIX posting
  // through CancelarCobrancasPix.
  struct TTransacao {
    bool Pix = false;
    bool Dinamica = false;
    zyl::Currency Valor;
    bool Recusa = false;
  };
  std::vector<TTransacao> Itens;
  // Counts the PIX postings removed by CancelarCobrancasPix, summed over all calls.
  int CobrancasCanceladas = 0;

  int GetCount() const override { return static_cast<int>(Itens.size()); }
  // An index outside Itens throws std::out_of_range.
  bool EhPix(int indice) const override { return Itens.at(static_cast<size_t>(indice)).Pix; }
  // Only the first posting is checked, so a dynamic PIX charge further down the list does not
  // count.
  bool PossuiCobrancaPix() const override { return !Itens.empty() && Itens.front().Pix && Itens.front().Dinamica; }
  zyl::Currency GetTotalPix() const override {
    zyl::Currency total;
    for (const TTransacao& transacao : Itens)
      if (transacao.Pix) total += transacao.Valor;
    return total;
  }
  void CancelarCobrancasPix() override {
    // With no PIX value at all nothing is touched, so zero-valued PIX postings stay and are not
    // counted.
    if (GetTotalPix() == zyl::Currency()) return;
    // For example, [PIX 10, PIX 5 with Recusa, card 20] leaves [PIX 5, card 20] and adds 1 to
    // CobrancasCanceladas.
    std::vector<TTransacao> restantes;
    for (const TTransacao& transacao : Itens) {
      if (transacao.Pix && !transacao.Recusa)
        ++CobrancasCanceladas;
      else
        restantes.push_back(transacao);
    }
    Itens = restantes;
  }
  std::unique_ptr<ITransacoesFinanceiras> CreateCopia() const override {
    return std::make_unique<TTransacoesFinanceirasFalsas>(*this);
  }
  void AdicionarCopia(const ITransacoesFinanceiras& outra, int indice) override {
    // The other list must be this fake type, otherwise the dynamic_cast on a reference throws
    // std::bad_cast; a bad index throws std::out_of_range.
    Itens.push_back(dynamic_cast<const TTransacoesFinanceirasFalsas&>(outra).Itens.at(static_cast<size_t>(indice)));
  }
  void AdicionarLancamentoPix(const TLancamentoPix& lancamento) override {
    // A posting counts as dynamic when the charge carries a location; it never starts out refused.
    Itens.push_back({true, !lancamento.Location.empty(), lancamento.Valor, false});
  }
};

// An order's receipt that keeps every form it is given and records its loads and writes.
class TRecebimentoPedidoFalso : public TFinanceiroFalsoDe<IRecebimentoPedido> {
public:
  // Kind 1 for order receipts; the simple-receipt factory reuses this class and sets kind 0.
  TRecebimentoPedidoFalso() : TFinanceiroFalsoDe(1) {}
  int32_t Finalizadoras = -1;  // the default set
  bool UsaRegistradora = false;
  TClienteRec Cliente;
  zyl::Currency CreditoDisponivel;
  zyl::Currency ValorDinheiro;
  zyl::Currency ValorConvenio;
  // Set only by the cash and agreement setters and never cleared, not even by Clear.
  bool Modificado = false;
  std::vector<TChequeRecebido> Cheques;
  std::vector<TTransacaoCartao> Cartoes;
  std::vector<TParcelaCrediario> Crediario;
  TTransacoesFinanceirasFalsas Transacoes;
  int32_t IdPedido = 0;
  int32_t RegistroCarregado = 0;  // the entry of the last CarregarFormasDoRegistro
  int32_t PedidoCarregado = 0;    // the order of the last CarregarFormasPedido
  int GravacoesFormas = 0;

  int32_t GetFinalizadoras() const override { return Finalizadoras; }
  void SetFinalizadoras(int32_t finalizadoras) override { Finalizadoras = finalizadoras; }
  void SetUsaRegistradora(bool usa) override { UsaRegistradora = usa; }
  void SetCliente(const TClienteRec& cliente) override { Cliente = cliente; }
  const TClienteRec& GetCliente() const override { return Cliente; }
  zyl::Currency GetCreditoDisponivel() const override { return CreditoDisponivel; }
  void SetCreditoDisponivel(zyl::Currency credito) override { CreditoDisponivel = credito; }
  zyl::Currency GetValorDinheiro() const override { return ValorDinheiro; }
  void SetValorDinheiro(zyl::Currency valor) override {
    ValorDinheiro = valor;
    Modificado = true;
  }
  zyl::Currency GetValorConvenio() const override { return ValorConvenio; }
  void SetValorConvenio(zyl::Currency valor) override {
    ValorConvenio = valor;
    Modificado = true;
  }
  void AdicionarCheque(const TChequeRecebido& cheque) override { Cheques.push_back(cheque); }
  const std::vector<TChequeRecebido>& GetCheques() const override { return Cheques; }
  zyl::Currency GetTotalCheques() const override {
    zyl::Currency total;
    for (const TChequeRecebido& cheque : Cheques) total += cheque.Valor;
    return total;
  }
  void AdicionarTransacaoCartao(const TTransacaoCartao& transacao) override { Cartoes.push_back(transacao); }
  const std::vector<TTransacaoCartao>& GetTransacoesCartao() const override { return Cartoes; }
  zyl::Currency GetTotalCartao() const override {
    zyl::Currency total;
    for (const TTransacaoCartao& cartao : Cartoes) total += cartao.Valor;
    return total;
  }
  void AdicionarParcelaCrediario(zyl::Currency valor, zyl::TDateTime vencimento) override {
    // Instalment numbers follow the list size, so the first one added is 1 and the second 2; after
    // Clear they start at 1 again.
    Crediario.push_back({static_cast<int>(Crediario.size()) + 1, valor, vencimento});
  }
  const std::vector<TParcelaCrediario>& GetParcelasCrediario() const override { return Crediario; }
  zyl::Currency GetTotalCrediario() const override {
    zyl::Currency total;
    for (const TParcelaCrediario& parcela : Crediario) total += parcela.Valor;
    return total;
  }
  ITransacoesFinanceiras& GetTransacoes() override { return Transacoes; }
  // The load calls only record the id asked for; no forms are filled in.
  void CarregarFormasDoRegistro(int32_t idRegistro) override { RegistroCarregado = idRegistro; }
  int32_t GetIdPedido() const override { return IdPedido; }
  void SetIdPedido(int32_t idPedido) override { IdPedido = idPedido; }
  void CarregarFormasPedido(int32_t idPedido) override { PedidoCarregado = idPedido; }
  // Counts writes of the order's forms without recording their content.
  void GravarFormasPedido() override { ++GravacoesFormas; }
  // Clears the amounts and every form list, but keeps the customer, the order id, Finalizadoras,
  // Modificado and the load markers.
  void Clear() override {
    TFinanceiroFalsoDe::Clear();
    ValorDinheiro = ValorConvenio = zyl::Currency();
    Cheques.clear();
    Cartoes.clear();
    Crediario.clear();
    Transacoes.Itens.clear();
  }
};

// One instalment per call of GerarParcelas, of the whole amount.
class TParcelamentoFalso : public IParcelamento {
public:
  // Only the condition's id is kept; its terms play no part in the instalments.
  explicit TParcelamentoFalso(const TCondicaoPagto& condicao) : IdCondicao(condicao.IdCondicao) {}
  int32_t IdCondicao;
  std::vector<TParcela> Parcelas;

  void Clear() override { Parcelas.clear(); }
  // Earlier instalments are dropped and a single instalment "001", number 1, carries the whole
  // amount, so 250 gives one instalment of 250.
  void GerarParcelas(zyl::Currency valor) override {
    Parcelas.clear();
    Parcelas.push_back({"001", 1, valor, {}});
  }
  // The index is ignored: the value always goes to the first instalment, and an empty plan stays
  // empty.
  void DistribuirValor(int, zyl::Currency valor) override {
    if (!Parcelas.empty()) Parcelas.front().Valor = valor;
  }
  int GetQtdeParcelas() const override { return static_cast<int>(Parcelas.size()); }
  // An index outside the plan throws std::out_of_range.
  const TParcela& GetParcela(int indice) const override { return Parcelas.at(static_cast<size_t>(indice)); }
  zyl::Currency GetTotal() const override {
    zyl::Currency total;
    for (const TParcela& parcela : Parcelas) total += parcela.Valor;
    return total;
  }
  void CopiarParcelas(const IParcelamento& outro) override {
    // Appends without clearing, so a plan that already has instalments keeps them and gets the
    // others after them.
    for (int i = 0; i < outro.GetQtdeParcelas(); ++i) Parcelas.push_back(outro.GetParcela(i));
  }
};

// Suppliers by id, from a table the test fills.
class TFornecedorFalso : public IFornecedor {
public:
  // Holds the map by reference, so ids added later are seen, and the map must outlive the
  // supplier.
  explicit TFornecedorFalso(const std::map<int32_t, std::string>& nomes) : nomes_(nomes) {}

  bool Carregar(int32_t idFornecedor) override {
    auto nome = nomes_.find(idFornecedor);
    // A miss leaves the previously loaded id and name in place.
    if (nome == nomes_.end()) return false;
    id_ = idFornecedor;
    nome_ = nome->second;
    return true;
  }
  // Trade name, display name and legal name all return the one stored name, and the credit is
  // always zero.
  std::string FantasiaOuNome() const override { return nome_; }
  std::string NomeComFantasia() const override { return nome_; }
  zyl::Currency SaldoCredito() const override { return {}; }

  // The fiscal attributes below are fixed, so every supplier looks like the same legal entity
  // apart from its id and name.
  int32_t GetTipoDestinatario() const override { return 2; }
  int32_t GetId() const override { return id_; }
  TTipoPessoa GetTipoPessoa() const override { return TTipoPessoa::tpJuridica; }
  std::string GetNome() const override { return nome_; }
  std::string GetRazaoSocial() const override { return nome_; }
  std::string GetCpfCnpj() const override { return {}; }
  std::string GetRG() const override { return {}; }
  std::string GetInscricaoMunicipal() const override { return {}; }
  std::string GetInscricaoEstadual() const override { return {}; }
  // Every call returns the same address record, made when the supplier is created.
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

// What the fake finance wrote: payment-form lines, settlements and slips.
struct TFormaRegistroFalsa {
  int32_t IdRegistro = 0;
  uint8_t TipoForma = 0;
  uint8_t TipoValor = 0;
  std::string Descricao;
  zyl::Currency Valor;
};

// One written settlement, copied at the moment GravarBaixa ran.
struct TBaixaGravada {
  std::string Origem;
  int32_t IdCliente = 0;
  int32_t IdRegistro = 0;
  std::vector<TParcelaBaixada> Parcelas;
};

// Shared by all fakes from one TServicosFinanceirosFalsos; tests seed Parcelas and Boletos and
// read the rest.
struct TRegistrosFinanceirosFalsos {
  std::vector<TFormaRegistroFalsa> Formas;
  std::vector<TMovimentoCreditoPessoa> Creditos;
  std::vector<TBaixaGravada> Baixas;
  std::map<int32_t, TDadosParcelaReceber> Parcelas;  // the receivable instalments, by id
  std::vector<TDadosBoleto> Boletos;                 // every slip, the cancelled and the issued too
  std::vector<int32_t> BoletosCancelados;            // ids, in order
  std::vector<int32_t> BoletosGerados;               // ids, in order
};

// A payment whose means total the test sets; it follows finance's contract with the extension.
class TPagamentoFalso : public TFinanceiroFalsoDe<IPagamento> {
public:
  // Payment that writes its form lines into the shared records and lets an extension run hooks
  // around Save.
  TPagamentoFalso(uint8_t tipo, TRegistrosFinanceirosFalsos& registros)
      : TFinanceiroFalsoDe(tipo), registros_(registros) {}
  int32_t IdPessoa = 0;
  std::string NomePessoa;
  int32_t IdPedido = 0;
  std::string Historico;
  zyl::Currency ValorMeios;    // the base's means of paying
  int CreditosFornecedor = 0;  // the base's own credit steps run
  // Not owned; set through SetExtensao, and it must outlive the payment's use.
  IExtensaoPagamento* Extensao = nullptr;

  int32_t GetIdPessoa() const override { return IdPessoa; }
  void SetIdPessoa(int32_t idPessoa) override { IdPessoa = idPessoa; }
  std::string GetNomePessoa() const override { return NomePessoa; }
  void SetNomePessoa(const std::string& nome) override { NomePessoa = nome; }
  int32_t GetIdPedido() const override { return IdPedido; }
  void SetIdPedido(int32_t idPedido) override { IdPedido = idPedido; }
  std::string GetHistorico() const override { return Historico; }
  void SetHistorico(const std::string& historico) override { Historico = historico; }
  zyl::Currency ValorTotal() const override {
    // ValorMeios 60 with an extension that adds 15.50 gives 75.50; with no extension only the
    // means count.
    return ValorMeios + (Extensao ? Extensao->ValorAdicional() : zyl::Currency());
  }
  zyl::Currency Saldo() const override {
    // The difference is rounded to two places with RoundABNT. Valor 100 against a ValorTotal of
    // 75.50 gives 24.50, and the balance goes negative when more is paid than the value.
    return zyl::Currency::FromDouble(zyl::RoundABNT((Valor - ValorTotal()).ToDouble(), 2));
  }
  void GravarFormaRegistro(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                           zyl::Currency valor) override {
    // Lines are tagged with the current IdRegistro, so a test that expects the entry's id must set
    // it before the lines are written.
    registros_.Formas.push_back({IdRegistro, tipoForma, tipoValor, descricao, valor});
  }
  void RegistrarCreditoFornecedor() override {
    // The base's own step is counted only when there is no extension, or when the extension
    // returns false.
    if (!Extensao || !Extensao->RegistrarCreditoFornecedor(*this)) ++CreditosFornecedor;
  }
  void SetExtensao(IExtensaoPagamento* extensao) override { Extensao = extensao; }
  zyl::Currency SaldoCredito;
  zyl::TDateTime DataMovimento;
  zyl::Currency GetSaldoCredito() const override { return SaldoCredito; }
  void SetSaldoCredito(zyl::Currency saldo) override { SaldoCredito = saldo; }
  zyl::TDateTime GetDataMovimento() const override { return DataMovimento; }
  void SetDataMovimento(zyl::TDateTime data) override { DataMovimento = data; }
  // The order matters: the write is counted, then the supplier credit step runs, then the
  // extension's AposGravar sees the saved payment; Save always returns true.
  bool Save() override {
    ++Gravacoes;
    RegistrarCreditoFornecedor();
    if (Extensao) Extensao->AposGravar(*this);
    return true;
  }

private:
  TRegistrosFinanceirosFalsos& registros_;
};

// A settlement whose instalments the test lists; writing it records a copy.
class TBaixaFalsa : public IBaixaDeContaReceber {
public:
  explicit TBaixaFalsa(TRegistrosFinanceirosFalsos& registros) : registros_(registros) {}
  // The default origin until SetOrigem replaces it.
  std::string Origem = "BAIXA";
  int32_t IdCliente = 0;
  int32_t IdRegistro = 0;
  std::vector<TParcelaBaixada> Parcelas;

  std::string GetOrigem() const override { return Origem; }
  void SetOrigem(const std::string& origem) override { Origem = origem; }
  // Only the customer's id is kept.
  void SetCliente(const TCliente& cliente) override { IdCliente = cliente.IdCliente; }
  int32_t GetIdCliente() const override { return IdCliente; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  // Stores a copy, so instalments changed after the write do not alter the recorded settlement;
  // each call adds another record.
  void GravarBaixa() override { registros_.Baixas.push_back({Origem, IdCliente, IdRegistro, Parcelas}); }
  const std::vector<TParcelaBaixada>& GetParcelasBaixadas() const override { return Parcelas; }

private:
  TRegistrosFinanceirosFalsos& registros_;
};

// Installs the finance fakes for its lifetime. Copying is deleted because several factories
// capture this.
class TServicosFinanceirosFalsos {
public:
  // The snapshot is taken before any factory is replaced, so the destructor restores exactly what
  // was registered.
  TServicosFinanceirosFalsos() : anteriores_(ServicosFinanceiros()) {
    ServicosFinanceiros().CriarRecebimento = [](uint8_t origem) -> std::unique_ptr<IFinanceiro> {
      return std::make_unique<TFinanceiroFalso>(origem);
    };
    ServicosFinanceiros().CriarRecebimentoPedido = []() -> std::unique_ptr<IRecebimentoPedido> {
      return std::make_unique<TRecebimentoPedidoFalso>();
    };
    ServicosFinanceiros().CriarPagamento = [this](uint8_t tipo) -> std::unique_ptr<IPagamento> {
      return std::make_unique<TPagamentoFalso>(tipo, Registros);
    };
    ServicosFinanceiros().CriarRecebimentoSimples = []() -> std::unique_ptr<IRecebimento> {
      auto recebimento = std::make_unique<TRecebimentoPedidoFalso>();
      // The same fake as order receipts, with kind 0 instead of 1.
      recebimento->Tipo = 0;
      return recebimento;
    };
    ServicosFinanceiros().CriarFinanceiroSimples = []() -> std::unique_ptr<IFinanceiro> {
      return std::make_unique<TFinanceiroFalso>(0);
    };
    ServicosFinanceiros().CriarBaixaDeContaReceber = [this]() -> std::unique_ptr<IBaixaDeContaReceber> {
      return std::make_unique<TBaixaFalsa>(Registros);
    };
    ServicosFinanceiros().GravarCreditoPessoa = [this](const TMovimentoCreditoPessoa& movimento) {
      Registros.Creditos.push_back(movimento);
    };
    // An unknown id gives no value rather than a default instalment.
    ServicosFinanceiros().LocalizarParcelaReceber = [this](int32_t idParcela) -> std::optional<TDadosParcelaReceber> {
      auto parcela = Registros.Parcelas.find(idParcela);
      if (parcela == Registros.Parcelas.end()) return std::nullopt;
      return parcela->second;
    };
    ServicosFinanceiros().LocalizarBoletoAtivoDaParcela =
        [this](int32_t, int32_t idParcela, int32_t idTipoDocumento) -> std::optional<TDadosBoleto> {
      for (auto boleto = Registros.Boletos.rbegin(); boleto != Registros.Boletos.rend(); ++boleto)
        if (boleto->IdParcela == idParcela && boleto->IdTipoDocumento == idTipoDocumento && boleto->Situacao != 1)
          return *boleto;
      return std::nullopt;
    };
    ServicosFinanceiros().CancelarBoleto = [this](const TDadosBoleto& cancelado) {
      // Marks every slip with that id and records the id even when no slip matched.
      for (TDadosBoleto& boleto : Registros.Boletos)
        if (boleto.IdBoleto == cancelado.IdBoleto) boleto.Situacao = 1;
      Registros.BoletosCancelados.push_back(cancelado.IdBoleto);
    };
    ServicosFinanceiros().GerarBoletoParaParcela = [this](int32_t idParcela, int32_t idTipoDocumento) {
      TDadosBoleto boleto;
      // Ids follow the list size, counting any slips the test seeded: with no slips the first gets
      // 1000 and the next 1001.
      boleto.IdBoleto = static_cast<int32_t>(Registros.Boletos.size()) + 1000;
      boleto.IdParcela = idParcela;
      boleto.IdTipoDocumento = idTipoDocumento;
      auto parcela = Registros.Parcelas.find(idParcela);
      // The amount is the instalment's pending value; for an unknown instalment the slip keeps its
      // default amount.
      if (parcela != Registros.Parcelas.end()) boleto.Valor = parcela->second.ValorPendente;
      Registros.Boletos.push_back(boleto);
      Registros.BoletosGerados.push_back(boleto.IdBoleto);
      return boleto;
    };
    ServicosFinanceiros().CriarParcelamento = [](const TCondicaoPagto& condicao) -> std::unique_ptr<IParcelamento> {
      return std::make_unique<TParcelamentoFalso>(condicao);
    };
    ServicosFinanceiros().CriarFornecedor = [this]() -> std::unique_ptr<IFornecedor> {
      return std::make_unique<TFornecedorFalso>(Fornecedores);
    };
    ServicosFinanceiros().TotaisFormasRegistroPorTipo = [this](int32_t empresa, int32_t idRegistro,
                                                               TTotaisFormasRegistro& totais) {
      ++LeiturasFormas;
      // Looked up by the (company, entry) pair, so the same entry id under another company is a
      // separate key.
      const auto formas = FormasRegistro.find({empresa, idRegistro});
      // An entry without lines reads as zeros.
      totais = formas == FormasRegistro.end() ? TTotaisFormasRegistro() : formas->second;
      // Every read succeeds and is counted in LeiturasFormas, whether or not the entry was found.
      return true;
    };
  }
  ~TServicosFinanceirosFalsos() { ServicosFinanceiros() = anteriores_; }
  TServicosFinanceirosFalsos(const TServicosFinanceirosFalsos&) = delete;
  TServicosFinanceirosFalsos& operator=(const TServicosFinanceirosFalsos&) = delete;

  // The suppliers the fake knows, by id.
  std::map<int32_t, std::string> Fornecedores;
  // The payment-form totals of register entries, by company and entry; an entry not here has no lines.
  std::map<std::pair<int32_t, int32_t>, TTotaisFormasRegistro> FormasRegistro;
  // Counts the calls to TotaisFormasRegistroPorTipo.
  int LeiturasFormas = 0;
  // What the fake finance holds and wrote.
  TRegistrosFinanceirosFalsos Registros;

private:
  TServicosFinanceiros anteriores_;
};

}  // namespace vexa::test
