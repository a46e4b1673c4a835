/*
 * Stores card acquirers and their fees per card brand in TFinAdquirente and
 * TFinBandeira_Adquirente, reading each acquirer joined with its VCliente customer row for its
 * name and CNPJ. TAdquirente owns a TBandeirasAdquirente list of TBandeiraAdquirente rows, and
 * each of those wraps a TBandeiraCartao filled from the same joined row. Loading reads the
 * acquirer row and then its brands. Saving writes the customer and acquirer rows first and the
 * brands last, so every brand carries the acquirer's final id. Lookups filter by company, which is
 * the session's unless one is passed, and creation falls back on the built-in name table and on
 * the company's own document.
 */
#include "finance/cards/Adquirente.h"

#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

// Indexed by the FormatoArquivo code, so the position of each name is what codes 0 to 7 mean.
constexpr std::array<const char*, 8> kFormatosArquivo{"Indefinido", "Rede",    "PagSeguro", "Stone",
                                                      "Sipag",      "Sicredi", "Cielo",     "Arquivo .csv customizado"};

// Ends in AND so that each caller appends its own condition; the customer's CPFCNPJ is aliased as
// CNPJ, which is the name LoadFromDataSet reads.
constexpr char kSelectAdquirente[] =
    "SELECT A.Empresa, A.IdAdquirente, A.IdContaFinanceira, A.debito_dias_compensacao, A.Ativa, C.Nome, "
    "C.CPFCNPJ AS CNPJ, A.FormatoArquivo, A.EspecificacaoCSV "
    "FROM TFinAdquirente A JOIN VCliente C ON C.IdCliente = A.IdAdquirente WHERE A.Empresa = :Empresa AND ";

// Acquirers without a CNPJ of their own (outside the built-in table, or in it without one) all hold the
// company's document: among those sharing one, the acquirer of that name comes first.
constexpr char kIdPorCNPJ[] =
    "SELECT A.IdAdquirente FROM TFinAdquirente A JOIN VCliente C ON C.IdCliente = A.IdAdquirente "
    "WHERE A.Empresa = :Empresa AND C.CPFCNPJ = :Valor "
    "ORDER BY CASE WHEN UPPER(C.Nome) = UPPER(CAST(:Nome AS VARCHAR(100))) THEN 0 ELSE 1 END, A.IdAdquirente ROWS 1";

// Joins the brand table so that each row carries IdBandeira, Nome and Tipo for
// TBandeiraCartao::LoadFromDataSet; ordering by id keeps the list in insertion order.
constexpr char kSelectBandeiras[] =
    "SELECT BA.Empresa, BA.IdBandeiraAdquirente, BA.IdBandeira, B.Nome, B.Tipo, BA.IdAdquirente, BA.Debito, "
    "BA.Credito, BA.TAXA_DEBITO, BA.TAXA_CREDITO FROM TFinBandeira_Adquirente BA "
    "JOIN TFinBandeira B ON B.IdBandeira = BA.IdBandeira "
    "WHERE BA.IdAdquirente = :IdAdquirente AND BA.Empresa = :Empresa ORDER BY BA.IdBandeiraAdquirente";

// Any payment-form line of the company that carries the acquirer's CNPJ blocks its deletion in
// Validate.
constexpr char kLinhaComAdquirente[] =
    "SELECT FIRST 1 1 FROM TRegRegistroForma WHERE Empresa = ? AND cnpj_adquirente = ?";

// Flag columns are stored as S/N; the loaders read them back by comparing with these letters.
const char* SimNao(bool valor) {
  return valor ? "S" : "N";
}

}  // namespace

// Any code past the last entry, for example 9, falls back to index 0.
const char* NomeFormatoArquivo(uint8_t formato) {
  return formato < kFormatosArquivo.size() ? kFormatosArquivo[formato] : kFormatosArquivo[0];
}

const std::vector<RAdquirente>& AdquirentesConhecidos() {
  // CNPJs left empty were not confirmed from a public source: such an acquirer takes the company's document.
  static const std::vector<RAdquirente> conhecidos = [] {
    const std::array<std::pair<const char*, const char*>, 75> tabela{{
        {"ACCENTIV", ""},
        {"ACCORD", ""},
        {"ALELO", "04740876000125"},
        {"ALGORIX", ""},
        {"AME", ""},
        {"ASPEB", ""},
        {"BANCOPAN", ""},
        {"BANCRED", ""},
        {"BANESECARD", ""},
        {"BANRISUL", ""},
        {"BCARD", ""},
        {"BEBLUE", ""},
        {"BIN", "04962772000165"},
        {"C6BANK", ""},
        {"C6PIX", ""},
        {"CIELO", "01027058000191"},
        {"CONDUCT", ""},
        {"CONDUCTOR", ""},
        {"COOPERCR", ""},
        {"CREDSYST", ""},
        {"CREDSYSTEM", ""},
        {"CSHOP", ""},
        {"CTF", ""},
        {"DAYCARD", ""},
        {"DMCARD", ""},
        {"ELAVON", ""},
        {"FANCARD", ""},
        {"FDCORBAN", "04962772000165"},
        {"FLEETCOF", ""},
        {"FLEETCOR", ""},
        {"FSTDATA", "04962772000165"},
        {"GAX", ""},
        {"GETNET", "10440482000154"},
        {"GLOBAL", ""},
        {"GOLDICAR", ""},
        {"GOODCARD", ""},
        {"GREENCAR", ""},
        {"HUBPREPA", ""},
        {"ICARDS", ""},
        {"INFOCARDS", ""},
        {"ITAU", ""},
        {"ITI", ""},
        {"IZPAY", ""},
        {"LIBCARD", ""},
        {"LIBERCARD", ""},
        {"MERCPAG", ""},
        {"MUXX", ""},
        {"NDDCARGO", ""},
        {"NEUS", ""},
        {"PAGBANK", "08561701000101"},
        {"PAGSEG", "08561701000101"},
        {"RAPPI", ""},
        {"REDE", "01425787000104"},
        {"REDECARD", "01425787000104"},
        {"REDETREL", ""},
        {"REDEUSE", ""},
        {"REPOM", ""},
        {"RV", ""},
        {"RVCARDS", ""},
        {"SAFRA", ""},
        {"SENFF", ""},
        {"STONE", "16501555000157"},
        {"TICKET", ""},
        {"TICKETLOG", ""},
        {"TKTCAR", ""},
        {"TKTLOG", ""},
        {"VALLEEXP", ""},
        {"VALOREM", ""},
        {"VEE", ""},
        {"VELOE", "04740876000125"},
        {"VERDECAR", ""},
        {"VERO", ""},
        {"VISANET", "01027058000191"},
        {"VLCARD", ""},
        {"WIZEO", ""},
    }};
    // Names stay uppercase here, so LocalizarOuCriar's exact comparison only matches once its
    // input has been uppercased and trimmed.
    std::vector<RAdquirente> lista;
    for (const auto& [nome, cnpj] : tabela) lista.push_back(RAdquirente{nome, cnpj, {}});
    return lista;
  }();
  return conhecidos;
}

// ---- TBandeiraAdquirente -----------------------------------------------------------------------------------

void TBandeiraAdquirente::Initialize() {
  // A new fee row starts with an empty brand object so that the getters dereferencing bandeira_
  // always have one.
  Empresa = zyl::IdEmpresaSessao();
  bandeira_ = zyl::NewRecord<TBandeiraCartao>();
}

void TBandeiraAdquirente::LoadFromDataSet(zyl::IDataSet& linha) {
  Empresa = linha.FieldByName("Empresa").AsInteger();
  IdBandeiraAdquirente = linha.FieldByName("IdBandeiraAdquirente").AsInteger();
  IdAdquirente = linha.FieldByName("IdAdquirente").AsInteger();
  // Only the exact string S enables a flag; N, empty and null all read as disabled.
  Debito = linha.FieldByName("Debito").AsString() == "S";
  Credito = linha.FieldByName("Credito").AsString() == "S";
  TaxaDebito = linha.FieldByName("TAXA_DEBITO").AsCurrency();
  TaxaCredito = linha.FieldByName("TAXA_CREDITO").AsCurrency();
  // The brand's fields come from this same row, so any query feeding this loader must select
  // IdBandeira, Tipo and Nome the way kSelectBandeiras does.
  bandeira_->LoadFromDataSet(linha);
  bandeira_->State = StatePersisted;
  MarkLoaded();
}

bool TBandeiraAdquirente::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // ToString is the brand's own text, so both messages name the brand.
  if (IdAdquirente == 0) erros.Add(zyl::Format("Adquirente não definida para bandeira %s!", ToString()));
  if (GetIdBandeira() == 0) erros.Add(zyl::Format("Bandeira %s não possui cadastro!", GetNome()));
  return erros.Count() == 0;
}

bool TBandeiraAdquirente::Save() {
  // All messages are joined into one exception text, and nothing is written when any check fails.
  if (!Validate()) throw zyl::ZylException(GetErrors().GetText());
  // Shared by insert and update; the flags go out as S/N.
  zyl::TValoresSql colunas{{"IdAdquirente", zyl::Variant(IdAdquirente)},
                           {"IdBandeira", zyl::Variant(GetIdBandeira())},
                           {"Credito", zyl::Variant(std::string(SimNao(Credito)))},
                           {"Debito", zyl::Variant(std::string(SimNao(Debito)))},
                           {"TAXA_DEBITO", zyl::Variant(TaxaDebito)},
                           {"TAXA_CREDITO", zyl::Variant(TaxaCredito)},
                           {"Empresa", zyl::Variant(Empresa)}};
  if (State == StateNew) {
    // The next id is MAX + 1 over the whole table, not per company: with ids up to 7 stored the
    // new row gets 8, and an empty table gives 1.
    IdBandeiraAdquirente = static_cast<int32_t>(zyl::InserirComProximoId(
        [] {
          const zyl::Variant maior = zyl::QueryScalar("SELECT MAX(IdBandeiraAdquirente) FROM TFinBandeira_Adquirente");
          return (maior.IsEmptyOrNull() ? 0 : maior.AsInt64()) + 1;
        },
        [&](int64_t id) {
          zyl::TValoresSql linha = colunas;
          // Each attempt works on a copy, so the id added for one try does not remain in colunas.
          linha.emplace_back("IdBandeiraAdquirente", zyl::Variant(static_cast<int32_t>(id)));
          zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), linha), linha);
        }));
    State = StatePersisted;
  } else {
    // Keyed by id and company; colunas already holds Empresa, so the lambda appends only the id.
    zyl::ExecutarComValores(GetQuery(),
                            zyl::TextoUpdateComValores(TableName(), colunas,
                                                       {{"IdBandeiraAdquirente", zyl::Variant(IdBandeiraAdquirente)},
                                                        {"Empresa", zyl::Variant(Empresa)}}),
                            [&] {
                              zyl::TValoresSql todos = colunas;
                              todos.emplace_back("IdBandeiraAdquirente", zyl::Variant(IdBandeiraAdquirente));
                              return todos;
                            }());
  }
  return true;
}

zyl::TPrimaryKey TBandeiraAdquirente::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdBandeiraAdquirente", IdBandeiraAdquirente});
}

void TBandeiraAdquirente::AssignTo(zyl::TActiveRecord& destino) const {
  // Raises std::bad_cast when the target is another record type.
  auto& outra = dynamic_cast<TBandeiraAdquirente&>(destino);
  outra.Empresa = Empresa;
  outra.IdBandeiraAdquirente = IdBandeiraAdquirente;
  outra.IdAdquirente = IdAdquirente;
  outra.Debito = Debito;
  outra.Credito = Credito;
  outra.TaxaDebito = TaxaDebito;
  outra.TaxaCredito = TaxaCredito;
  // The brand is copied into the target's own TBandeiraCartao, not shared between the two.
  outra.bandeira_->Assign(*bandeira_);
  outra.State = State;
}

// ---- TBandeirasAdquirente ----------------------------------------------------------------------------------

int TBandeirasAdquirente::Adicionar(std::unique_ptr<TBandeiraAdquirente>&& item) {
  if (!item) return -1;
  // A row with no stored id (0) is accepted from anywhere and reassigned below; a stored row must
  // already belong to this acquirer.
  if (item->IdBandeiraAdquirente >= 1 && item->IdAdquirente != adquirente_->IdAdquirente)
    throw zyl::ZylException(
        zyl::Format("Adição da bandeira %s interrompida.\n\rA bandeira %s pertence a outra Adquirente.",
                    item->GetNome(), item->GetNome()));
  // Duplicates are matched by brand id: adding a second row for brand 4 returns the first row's
  // index and destroys the new item.
  for (size_t i = 0; i < itens_.size(); ++i) {
    if (itens_[i]->GetIdBandeira() == item->GetIdBandeira()) {
      item.reset();
      return static_cast<int>(i);
    }
  }
  item->IdAdquirente = adquirente_->IdAdquirente;
  itens_.push_back(std::move(item));
  return static_cast<int>(itens_.size()) - 1;
}

void TBandeirasAdquirente::Carregar() {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(
      *query, kSelectBandeiras,
      {{"IdAdquirente", zyl::Variant(adquirente_->IdAdquirente)}, {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}});
  if (query->Eof()) return;
  itens_.clear();
  // Each row passes through Adicionar, so a later row for a brand already listed is discarded.
  for (; !query->Eof(); query->Next()) {
    std::unique_ptr<TBandeiraAdquirente> item = zyl::NewRecord<TBandeiraAdquirente>();
    item->LoadFromDataSet(*query);
    item->State = zyl::TActiveRecord::StatePersisted;
    Adicionar(std::move(item));
  }
}

void TBandeirasAdquirente::Salvar() {
  for (const std::unique_ptr<TBandeiraAdquirente>& item : itens_) {
    // The id is set again on every row, so brands added before the acquirer had an id are saved
    // under its final one.
    item->IdAdquirente = adquirente_->IdAdquirente;
    item->Save();
  }
}

// ---- TAdquirente -------------------------------------------------------------------------------------------

std::unique_ptr<TAdquirente> TAdquirente::Create(const std::string& nome, const std::string& cnpj) {
  std::unique_ptr<TAdquirente> adquirente = zyl::NewRecord<TAdquirente>();
  // The setters trim the name and reduce the CNPJ to digits before any lookup or save.
  adquirente->SetNome(nome);
  adquirente->SetCNPJ(cnpj);
  return adquirente;
}

std::unique_ptr<TAdquirente> TAdquirente::Localizar(const std::string& condicao,
                                                    const std::vector<zyl::Variant>& valores) {
  std::unique_ptr<TAdquirente> adquirente = zyl::NewRecord<TAdquirente>();
  // valores must hold the company at index 0 and the search value at index 1; at() raises
  // std::out_of_range when there are fewer.
  zyl::TValoresSql parametros{{"Empresa", valores.at(0)}, {"Valor", valores.at(1)}};
  zyl::IQuery& query = adquirente->GetQuery();
  // Ordering by id with ROWS 1 returns the lowest-id match when several rows qualify.
  zyl::AbrirComValores(query, std::string(kSelectAdquirente) + condicao + " ORDER BY A.IdAdquirente ROWS 1",
                       parametros);
  if (query.Eof()) return nullptr;
  adquirente->LoadFromDataSet(query);
  adquirente->State = StatePersisted;
  return adquirente;
}

std::unique_ptr<TAdquirente> TAdquirente::LocalizarPorCNPJ(const std::string& cnpj) {
  return LocalizarPorCNPJNaEmpresa(cnpj, zyl::IdEmpresaSessao());
}

std::unique_ptr<TAdquirente> TAdquirente::LocalizarPorCNPJNaEmpresa(const std::string& cnpj, int32_t empresa) {
  // Only digits are compared, so a formatted CNPJ and a plain one find the same row.
  return Localizar("C.CPFCNPJ = :Valor", {zyl::Variant(empresa), zyl::Variant(zyl::OnlyDigits(cnpj))});
}

int32_t TAdquirente::IdPorCNPJ(const std::string& cnpj, const std::string& nome) {
  zyl::IQueryPtr query = zyl::NewQuery();
  // Example: acquirers 5 and 9 hold the same document; if the trimmed nome equals 9's name
  // ignoring case, 9 is returned, and with an empty or unmatched nome, 5 is returned.
  zyl::AbrirComValores(*query, kIdPorCNPJ,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"Valor", zyl::Variant(zyl::OnlyDigits(cnpj))},
                        {"Nome", zyl::Variant(zyl::Trim(nome))}});
  // Reads only the id column and loads none of the acquirer's brands.
  return query->Eof() ? 0 : query->Fields()[0].AsInteger();
}

std::unique_ptr<TAdquirente> TAdquirente::LocalizarPorNome(const std::string& texto) {
  // CONTAINING matches a substring, so a short search text can find a longer stored name.
  return Localizar("C.Nome CONTAINING :Valor", {zyl::Variant(zyl::IdEmpresaSessao()), zyl::Variant(texto)});
}

std::unique_ptr<TAdquirente> TAdquirente::LocalizarOuCriar(const std::string& nome) {
  // A stored acquirer whose name contains the text is returned before the built-in table is
  // consulted.
  if (std::unique_ptr<TAdquirente> encontrada = LocalizarPorNome(nome)) return encontrada;
  const std::string procurado = zyl::UpperCase(zyl::Trim(nome));
  std::string cnpj;
  if (!procurado.empty()) {
    for (const RAdquirente& adquirente : AdquirentesConhecidos()) {
      // Exact comparison after trimming and uppercasing: a partial name gets no CNPJ from the
      // table.
      if (procurado == adquirente.Nome) {
        cnpj = adquirente.CNPJ;
        break;
      }
    }
  }
  // A name the table does not know, or knows without a CNPJ, takes the company's document: the card was
  // charged, so its acquirer must be recorded.
  if (cnpj.empty()) cnpj = DadosEmpresaAtual().CpfCnpj;
  // The name keeps the caller's casing and is only trimmed; Save raises ZylException when
  // validation fails.
  std::unique_ptr<TAdquirente> nova = Create(nome, cnpj);
  nova->Save();
  return nova;
}

void TAdquirente::SetNome(const std::string& nome) {
  nome_ = zyl::Trim(nome);
}

void TAdquirente::SetCNPJ(const std::string& cnpj) {
  // Digits only, so a CNPJ with no digits fails Validate's empty check.
  cnpj_ = zyl::OnlyDigits(cnpj);
}

void TAdquirente::Initialize() {
  // Load filters by Empresa, so it holds the session company before any Load call.
  Empresa = zyl::IdEmpresaSessao();
}

void TAdquirente::Load(int64_t idAdquirente) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, std::string(kSelectAdquirente) + "A.IdAdquirente = :IdAdquirente",
      {{"Empresa", zyl::Variant(Empresa)}, {"IdAdquirente", zyl::Variant(static_cast<int32_t>(idAdquirente))}});
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Adquirente %d não encontrada!", static_cast<int>(idAdquirente)));
  LoadFromDataSet(query);
  State = StatePersisted;
}

void TAdquirente::LoadFromDataSet(zyl::IDataSet& linha) {
  Empresa = linha.FieldByName("Empresa").AsInteger();
  IdAdquirente = linha.FieldByName("IdAdquirente").AsInteger();
  IdContaFinanceira = linha.FieldByName("IdContaFinanceira").AsInteger();
  SetCNPJ(linha.FieldByName("CNPJ").AsString());
  // Any value other than N, including empty or null, reads as active.
  Ativa = linha.FieldByName("Ativa").AsString() != "N";
  DiasCompensacaoDebito = linha.FieldByName("debito_dias_compensacao").AsInteger();
  // Falls back to NomeAdquirente when the row has no Nome column, so other joined queries can feed
  // this loader.
  SetNome(linha.FieldByName(linha.FieldExists("Nome") ? "Nome" : "NomeAdquirente").AsString());
  // Narrowed to 8 bits; NomeFormatoArquivo maps any code above 7 to its first name.
  FormatoArquivo = static_cast<uint8_t>(linha.FieldByName("FormatoArquivo").AsInteger());
  EspecificacaoCSV.DoJson(linha.FieldByName("EspecificacaoCSV").AsString());
  MarkLoaded();
  // Brands are read last because Carregar filters by the IdAdquirente set just above; this costs
  // one more query per acquirer.
  bandeiras_->Carregar();
}

bool TAdquirente::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // A deletion checks only for linked payment-form lines and skips the name, CNPJ and company
  // checks.
  if (State == StateDeleted) {
    if (!zyl::QueryScalarParams(kLinhaComAdquirente, {zyl::Variant(Empresa), zyl::Variant(cnpj_)}).IsEmptyOrNull())
      erros.Add(zyl::Format("Existe registro financeiro vinculado a Adquirente %s.", nome_));
    return erros.Count() == 0;
  }
  if (zyl::Trim(nome_).empty()) erros.Add("É obrigatório informar um nome para a Adquirente!");
  if (zyl::Trim(cnpj_).empty()) erros.Add("É obrigatório informar um CNPJ para a Adquirente!");
  // A record of another company can be loaded, but it cannot be saved while the session is on a
  // different company.
  if (Empresa != zyl::IdEmpresaSessao()) erros.Add("Empresa definida para a Adquirente difere da empresa atual.");
  return erros.Count() == 0;
}

void TAdquirente::Incluir(const zyl::TValoresSql& colunas) {
  // The customer record is built from the trimmed name and the digits-only CNPJ before any row is
  // written.
  std::unique_ptr<TCliente> cliente = TCliente::CreateComDocumento(nome_, cnpj_);
  // The acquirer's row goes in first, under the id its customer row is to take: that link is what tells the
  // customer's duplicate-document check the row is an acquirer's.
  const auto inserir = [&](int64_t id) {
    zyl::TValoresSql linha{{"Empresa", zyl::Variant(Empresa)},
                           {"IdAdquirente", zyl::Variant(static_cast<int32_t>(id))}};
    linha.insert(linha.end(), colunas.begin(), colunas.end());
    zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), linha), linha);
  };
  // The id comes from the customer side so that both tables agree: if IdParaInclusao gives 120,
  // the acquirer row is written as 120 and the customer is saved with IdCliente 120.
  IdAdquirente = static_cast<int32_t>(zyl::InserirComProximoId([&] { return cliente->IdParaInclusao(); }, inserir));
  cliente->IdCliente = IdAdquirente;
  try {
    cliente->Save();
  } catch (...) {
    // Left behind, the row would make the next person given that id an acquirer.
    try {
      // Errors from this cleanup are swallowed so that the customer's exception is the one
      // rethrown.
      ExcluirLinha();
    } catch (const std::exception&) {
    }
    // Cleared so that a later Save goes through Incluir again instead of updating the removed row.
    IdAdquirente = 0;
    throw;
  }
  // Another program took the id meanwhile and the customer row the next one: the acquirer's row follows it.
  if (cliente->IdCliente != IdAdquirente) {
    zyl::ExecutarComValores(
        GetQuery(),
        "UPDATE TFinAdquirente SET IdAdquirente = :Nova WHERE Empresa = :Empresa AND IdAdquirente = :Antiga",
        {{"Nova", zyl::Variant(cliente->IdCliente)},
         {"Empresa", zyl::Variant(Empresa)},
         {"Antiga", zyl::Variant(IdAdquirente)}});
    IdAdquirente = cliente->IdCliente;
  }
}

void TAdquirente::Alterar(zyl::TValoresSql colunas) {
  // When no customer row has this id, only the acquirer row is updated.
  if (std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(IdAdquirente)) {
    cliente->Nome = nome_;
    // Both the customer's name and its trade name follow the acquirer's name.
    cliente->Fantasia = nome_;
    cliente->CpfCnpj = cnpj_;
    cliente->Save();
  }
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(Empresa)}, {"IdAdquirente", zyl::Variant(IdAdquirente)}};
  // The SQL is built before the key is appended, so the key values are used only as parameters and
  // never as SET columns.
  const std::string sql = zyl::TextoUpdateComValores(TableName(), colunas, chave);
  colunas.insert(colunas.end(), chave.begin(), chave.end());
  zyl::ExecutarComValores(GetQuery(), sql, colunas);
}

void TAdquirente::ExcluirLinha() {
  // Removes only the acquirer row; Delete removes the brand rows before calling this.
  DeleteWhere("Empresa = ? AND IdAdquirente = ?", {zyl::Variant(Empresa), zyl::Variant(IdAdquirente)});
}

bool TAdquirente::Save() {
  if (!Validate()) throw zyl::ZylException(GetErrors().GetText());
  // EspecificacaoCSV is stored as the JSON that LoadFromDataSet parses back with DoJson.
  const zyl::TValoresSql colunas{{"IdContaFinanceira", zyl::ReferenciaOuNulo(IdContaFinanceira)},
                                 {"debito_dias_compensacao", zyl::Variant(DiasCompensacaoDebito)},
                                 {"FormatoArquivo", zyl::Variant(static_cast<int>(FormatoArquivo))},
                                 {"EspecificacaoCSV", zyl::Variant(EspecificacaoCSV.ParaJson())},
                                 {"Ativa", zyl::Variant(std::string(SimNao(Ativa)))}};
  // A zero id means the acquirer was never stored; State is not consulted here.
  if (IdAdquirente == 0)
    Incluir(colunas);
  else
    Alterar(colunas);
  State = StatePersisted;
  // Brands are saved after the acquirer so that they carry its final id.
  bandeiras_->Salvar();
  return true;
}

void TAdquirente::Delete() {
  // State is set first so that Validate runs its deletion branch.
  State = StateDeleted;
  if (!Validate()) throw zyl::ZylException(GetErrors().GetText());
  // Brand rows are deleted before the acquirer row they refer to.
  zyl::ExecutarComValores(
      GetQuery(), "DELETE FROM TFinBandeira_Adquirente WHERE Empresa = :Empresa AND IdAdquirente = :IdAdquirente",
      {{"Empresa", zyl::Variant(Empresa)}, {"IdAdquirente", zyl::Variant(IdAdquirente)}});
  ExcluirLinha();
}

bool TAdquirente::Equals(const zyl::TActiveRecord& outro) const {
  const auto* adquirente = dynamic_cast<const TAdquirente*>(&outro);
  // Compared by CNPJ only, so acquirers that share the company document count as equal; any other
  // record type is unequal.
  return adquirente && adquirente->cnpj_ == cnpj_;
}

zyl::TPrimaryKey TAdquirente::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdAdquirente", IdAdquirente});
}

void TAdquirente::AssignTo(zyl::TActiveRecord& destino) const {
  auto& outra = dynamic_cast<TAdquirente&>(destino);
  outra.Empresa = Empresa;
  outra.IdAdquirente = IdAdquirente;
  outra.Ativa = Ativa;
  outra.IdContaFinanceira = IdContaFinanceira;
  outra.FormatoArquivo = FormatoArquivo;
  outra.EspecificacaoCSV = EspecificacaoCSV;
  outra.DiasCompensacaoDebito = DiasCompensacaoDebito;
  outra.nome_ = nome_;
  outra.cnpj_ = cnpj_;
  // The target's brands are replaced, and each copy gets the target's id so that Adicionar accepts
  // it.
  outra.bandeiras_->Clear();
  for (int i = 0; i < bandeiras_->Count(); ++i) {
    std::unique_ptr<TBandeiraAdquirente> copia = zyl::NewRecord<TBandeiraAdquirente>();
    copia->Assign(bandeiras_->GetItem(i));
    copia->IdAdquirente = outra.IdAdquirente;
    outra.bandeiras_->Adicionar(std::move(copia));
  }
}

}  // namespace vexa
