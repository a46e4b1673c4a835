#pragma once

// A card acquirer (TFinAdquirente) of a company. Each acquirer is also a customer row that holds its name and
// CNPJ (IdAdquirente = IdCliente); the acquirer adds its settlement account, debit-card clearing days, the
// format of its statement file, a custom CSV layout and its fees per card brand.

#include "finance/cards/BandeiraCartao.h"
#include "finance/cards/LayoutCSV.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Currency.h"
#include "orders/TransacaoCartao.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TAdquirente;

// Statement file formats: 0 "Indefinido" ... 7 "Arquivo .csv customizado"; any code above 7 reads as 0.
const char* NomeFormatoArquivo(uint8_t formato);

// The built-in acquirers, in their order: names with the CNPJs publicly confirmed (empty for the others, which
// take the company's document as a name outside the table does).
const std::vector<RAdquirente>& AdquirentesConhecidos();

// An acquirer's fees for one card brand (TFinBandeira_Adquirente).
class TBandeiraAdquirente : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdBandeiraAdquirente = 0;
  int32_t IdAdquirente = 0;
  bool Debito = true;
  bool Credito = true;
  zyl::Currency TaxaDebito;
  zyl::Currency TaxaCredito;

  TBandeiraCartao& Bandeira() const { return *bandeira_; }
  int32_t GetIdBandeira() const { return bandeira_->IdBandeira; }
  const std::string& GetNome() const { return bandeira_->GetNome(); }

  // The session company; an empty brand.
  void Initialize() override;
  // The brand's id, name and kind come with the row.
  void LoadFromDataSet(zyl::IDataSet& linha) override;
  // "Adquirente não definida para bandeira <brand>!", "Bandeira <name> não possui cadastro!".
  bool Validate() override;
  // ZylException when invalid; a new row takes MAX + 1 over the table and is inserted, any other updated.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TFinBandeira_Adquirente"; }
  std::string ToString() const override { return bandeira_->ToString(); }
  void AssignTo(zyl::TActiveRecord& destino) const override;

private:
  std::unique_ptr<TBandeiraCartao> bandeira_;
};

// The brand fees of one acquirer (which it refers to, not owns).
class TBandeirasAdquirente {
public:
  explicit TBandeirasAdquirente(TAdquirente& adquirente) : adquirente_(&adquirente) {}
  TBandeirasAdquirente(const TBandeirasAdquirente&) = delete;
  TBandeirasAdquirente& operator=(const TBandeirasAdquirente&) = delete;

  // -1 for no item. A row of another acquirer raises ZylException and stays with the caller. A row whose
  // brand is listed already is dropped and the listed one's index answered. Otherwise the row takes the
  // acquirer's id and is appended.
  int Adicionar(std::unique_ptr<TBandeiraAdquirente>&& item);
  // The acquirer's rows of the session company; with no rows the list stays as it was.
  void Carregar();
  // Gives every row the acquirer's id and saves each in list order.
  void Salvar();
  int Count() const { return static_cast<int>(itens_.size()); }
  TBandeiraAdquirente& GetItem(int indice) const { return *itens_.at(static_cast<size_t>(indice)); }
  void Clear() { itens_.clear(); }

private:
  TAdquirente* adquirente_;
  std::vector<std::unique_ptr<TBandeiraAdquirente>> itens_;
};

class TAdquirente : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdAdquirente = 0;
  bool Ativa = true;
  int32_t IdContaFinanceira = 0;
  uint8_t FormatoArquivo = 0;
  TEspecificacaoCSV EspecificacaoCSV;
  int32_t DiasCompensacaoDebito = 0;

  // A new acquirer of the session company with the trimmed name and the CNPJ's digits.
  static std::unique_ptr<TAdquirente> Create(const std::string& nome, const std::string& cnpj);
  // The first acquirer of the session company (or of the company given) whose CNPJ has those digits; null
  // for none.
  static std::unique_ptr<TAdquirente> LocalizarPorCNPJ(const std::string& cnpj);
  static std::unique_ptr<TAdquirente> LocalizarPorCNPJNaEmpresa(const std::string& cnpj, int32_t empresa);
  // The id of the acquirer LocalizarPorCNPJ finds, 0 for none: one read, without its brands. Among acquirers
  // sharing the document (those without a CNPJ of their own hold the company's), the one named `nome`.
  static int32_t IdPorCNPJ(const std::string& cnpj, const std::string& nome = {});
  // The first acquirer of the session company whose name contains the text, ignoring case; null for none.
  static std::unique_ptr<TAdquirente> LocalizarPorNome(const std::string& texto);
  // The acquirer whose name contains the text, else a new one saved under that name with the CNPJ of the
  // built-in table (a name not there, or there without a CNPJ, takes the company's document).
  static std::unique_ptr<TAdquirente> LocalizarOuCriar(const std::string& nome);

  const std::string& GetNome() const { return nome_; }
  void SetNome(const std::string& nome);
  const std::string& GetCNPJ() const { return cnpj_; }
  // Digits only.
  void SetCNPJ(const std::string& cnpj);
  TBandeirasAdquirente& Bandeiras() { return *bandeiras_; }
  RAdquirente ParaRegistro() const { return RAdquirente{nome_, cnpj_, {}}; }

  // The session company, active, the default layout, no brands.
  void Initialize() override;
  // None raises ERecordNotFound "Adquirente <id> não encontrada!".
  void Load(int64_t idAdquirente) override;
  // The joined row, then the brands.
  void LoadFromDataSet(zyl::IDataSet& linha) override;
  // Name, CNPJ, company; one marked deleted: no payment-form line with its CNPJ.
  bool Validate() override;
  // ZylException when invalid; writes the customer row, the acquirer row and the brands.
  bool Save() override;
  // Marks it deleted, validates (ZylException) and deletes its brand rows and its row.
  void Delete() override;
  bool Equals(const zyl::TActiveRecord& outro) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TFinAdquirente"; }
  std::string ToString() const override { return nome_; }
  void AssignTo(zyl::TActiveRecord& destino) const override;

private:
  static std::unique_ptr<TAdquirente> Localizar(const std::string& condicao, const std::vector<zyl::Variant>& valores);
  // A new acquirer: its row, then its customer row under the same id (the row is taken back when the
  // customer is refused).
  void Incluir(const zyl::TValoresSql& colunas);
  // A stored one: its customer row (when there is one), then its row.
  void Alterar(zyl::TValoresSql colunas);
  void ExcluirLinha();

  std::string nome_;
  std::string cnpj_;
  std::unique_ptr<TBandeirasAdquirente> bandeiras_ = std::make_unique<TBandeirasAdquirente>(*this);
};

}  // namespace vexa
