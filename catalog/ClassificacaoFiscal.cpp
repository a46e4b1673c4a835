#include "catalog/ClassificacaoFiscal.h"

#include "catalog/FinalidadeGrupo.h"
#include "catalog/GrupoICMS.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <limits>
#include <optional>

namespace vexa {

namespace {

constexpr char kSelect[] = "SELECT * FROM TEstNaturezaTributacao WHERE Empresa = :Empresa AND IdNatureza = :IdNatureza";
constexpr char kDelete[] = "DELETE FROM TEstNaturezaTributacao WHERE Empresa = :Empresa AND IdNatureza = :IdNatureza";
constexpr char kInsert[] =
    "INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, TipoPessoa, "
    "LocalDestinatario, IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, CFOP) VALUES (:Empresa, "
    ":IdNatureza, :RegimeTributario, :ModeloDF, :TipoPessoa, :LocalDestinatario, :IdGrupoTipo, :Revendedor, "
    ":TipoICMS, :SituacaoTributaria, :CFOP)";

constexpr size_t kTamanhoCFOP = 4;

// The key with the regime blanked where it does not count, packed: equivalent keys pack alike.
uint64_t Indice(const TChaveTributacao& c) {
  const uint64_t regime = c.TipoPessoa == kPessoaJuridica ? static_cast<uint64_t>(c.RegimeTributario) : 0;
  return static_cast<uint64_t>(c.ModeloDF) | static_cast<uint64_t>(c.TipoPessoa) << 8 | regime << 16 |
         static_cast<uint64_t>(c.LocalDestinatario) << 24 | static_cast<uint64_t>(c.TipoICMS) << 32 |
         static_cast<uint64_t>(c.IdGrupoTipo) << 40 | static_cast<uint64_t>(c.Revendedor) << 48;
}

// The kind of recipient's letter: "J" company, "E" foreigner, any other an individual.
uint8_t TipoPessoaDaLetra(const std::string& letra) {
  if (letra == "J") return kPessoaJuridica;
  if (letra == "E") return kPessoaEstrangeira;
  return kPessoaFisica;
}

std::string LetraDoTipoPessoa(uint8_t tipo) {
  return tipo == kPessoaJuridica ? "J" : tipo == kPessoaEstrangeira ? "E" : "F";
}

// "D" same state, "F" other state, "E" abroad.
nfe::TDestinoOperacao DestinoDaLetra(const std::string& letra) {
  if (letra == "E") return nfe::TDestinoOperacao::doExterior;
  if (letra == "F") return nfe::TDestinoOperacao::doInterestadual;
  return nfe::TDestinoOperacao::doInterna;
}

std::string LetraDoDestino(nfe::TDestinoOperacao destino) {
  switch (destino) {
    case nfe::TDestinoOperacao::doInterestadual:
      return "F";
    case nfe::TDestinoOperacao::doExterior:
      return "E";
    default:
      return "D";
  }
}

// A small code column; nothing when it cannot be one of the grid's codes.
std::optional<uint8_t> Codigo(zyl::IDataSet& dataSet, const char* coluna) {
  const int64_t valor = dataSet.FieldByName(coluna).AsLargeInt();
  if (valor < 0 || valor > std::numeric_limits<uint8_t>::max()) return std::nullopt;
  return static_cast<uint8_t>(valor);
}

std::unique_ptr<TNaturezaTributacao> EntradaDaLinha(zyl::IDataSet& linha) {
  auto entrada = std::make_unique<TNaturezaTributacao>();
  entrada->RegimeTributario = nfe::FromText<nfe::TRegTrib>(zyl::Trim(linha.FieldByName("RegimeTributario").AsString()));
  entrada->ModeloDF = nfe::FromText<nfe::TModeloDF>(zyl::Trim(linha.FieldByName("ModeloDF").AsString()));
  entrada->TipoPessoa = TipoPessoaDaLetra(zyl::Trim(linha.FieldByName("TipoPessoa").AsString()));
  entrada->LocalDestinatario = DestinoDaLetra(zyl::Trim(linha.FieldByName("LocalDestinatario").AsString()));
  const std::optional<uint8_t> grupoTipo = Codigo(linha, "IdGrupoTipo");
  const std::optional<uint8_t> tipoIcms = Codigo(linha, "TipoICMS");
  if (!grupoTipo || !tipoIcms) return nullptr;
  entrada->IdGrupoTipo = *grupoTipo;
  entrada->Revendedor = zyl::Trim(linha.FieldByName("Revendedor").AsString()) == "S";
  entrada->Icms.Tipo = *tipoIcms;
  entrada->Icms.CST = zyl::Trim(linha.FieldByName("SituacaoTributaria").AsString());
  entrada->CFOP = std::string(zyl::Utf8Left(zyl::Trim(linha.FieldByName("CFOP").AsString()), kTamanhoCFOP));
  return entrada;
}

}  // namespace

// ---- entries ---------------------------------------------------------------------------------------------

TChaveTributacao TNaturezaTributacao::Chave() const {
  return {ModeloDF, TipoPessoa, RegimeTributario, LocalDestinatario, Icms.Tipo, IdGrupoTipo, Revendedor};
}

bool Equivalentes(const TChaveTributacao& a, const TChaveTributacao& b) {
  return Indice(a) == Indice(b);
}

// ---- the list --------------------------------------------------------------------------------------------

int TClassificacoesICMS::Add(std::unique_ptr<TNaturezaTributacao> entrada) {
  const int posicao = static_cast<int>(entradas_.size());
  if (!indice_.try_emplace(Indice(entrada->Chave()), posicao).second) return -1;
  entradas_.push_back(std::move(entrada));
  return posicao;
}

const TNaturezaTributacao* TClassificacoesICMS::Localizar(const TChaveTributacao& chave) const {
  const auto it = indice_.find(Indice(chave));
  return it == indice_.end() ? nullptr : entradas_[static_cast<size_t>(it->second)].get();
}

TNaturezaTributacao* TClassificacoesICMS::Localizar(const TChaveTributacao& chave) {
  return const_cast<TNaturezaTributacao*>(std::as_const(*this).Localizar(chave));
}

void TClassificacoesICMS::Clear() {
  entradas_.clear();
  indice_.clear();
}

void TClassificacoesICMS::Assign(const TClassificacoesICMS& other) {
  if (&other == this) return;
  Clear();
  entradas_.reserve(other.entradas_.size());
  for (const auto& entrada : other.entradas_) Add(std::make_unique<TNaturezaTributacao>(*entrada));
}

// ---- the classification of a nature ----------------------------------------------------------------------

void TClassificacaoFiscal::Carregar(int32_t idNatureza) {
  if (idNatureza == 0 || idNatureza == IdNatureza) return;

  TClassificacoesICMS configuradas;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelect);
  query->ParamByName("Empresa").SetAsInteger(zyl::IdEmpresaSessao());
  query->ParamByName("IdNatureza").SetAsInteger(idNatureza);
  query->Open();
  for (; !query->Eof(); query->Next())
    if (std::unique_ptr<TNaturezaTributacao> entrada = EntradaDaLinha(*query)) configuradas.Add(std::move(entrada));
  IdNatureza = idNatureza;

  // Each entry takes its CST and CFOP from the configured row equivalent to it.
  Classificacoes.Clear();
  const auto adicionar = [&](nfe::TModeloDF modelo, uint8_t finalidade, uint8_t tipoIcms, nfe::TRegTrib regime,
                             uint8_t tipoPessoa, bool revendedor, nfe::TDestinoOperacao destino) {
    auto entrada = std::make_unique<TNaturezaTributacao>();
    entrada->RegimeTributario = regime;
    entrada->ModeloDF = modelo;
    entrada->TipoPessoa = tipoPessoa;
    entrada->LocalDestinatario = destino;
    entrada->IdGrupoTipo = finalidade;
    entrada->Revendedor = revendedor;
    entrada->Icms.Tipo = tipoIcms;
    if (const TNaturezaTributacao* configurada = configuradas.Localizar(entrada->Chave())) {
      entrada->Icms = configurada->Icms;
      entrada->CFOP = configurada->CFOP;
    }
    Classificacoes.Add(std::move(entrada));  // foreigners of the simplified regime are dropped as equivalent
  };
  using nfe::TDestinoOperacao;
  using nfe::TRegTrib;
  constexpr TRegTrib kRegimes[] = {TRegTrib::RTRegimeNormal, TRegTrib::RTSimplesNacional};
  constexpr TDestinoOperacao kNoPais[] = {TDestinoOperacao::doInterna, TDestinoOperacao::doInterestadual};
  constexpr TDestinoOperacao kTodos[] = {TDestinoOperacao::doInterna, TDestinoOperacao::doInterestadual,
                                         TDestinoOperacao::doExterior};
  for (nfe::TModeloDF modelo : {nfe::TModeloDF::moNFe, nfe::TModeloDF::moNFCe}) {
    for (uint8_t finalidade = 1; finalidade < kQtdeFinalidadesGrupo; ++finalidade) {
      for (uint8_t tipo = 0; tipo < kQtdeTiposGrupoICMS; ++tipo)
        for (TDestinoOperacao destino : kNoPais)
          adicionar(modelo, finalidade, tipo, TRegTrib::RTRegimeNormal, kPessoaFisica, false, destino);
      for (uint8_t tipo = 0; tipo < kQtdeTiposGrupoICMS; ++tipo)
        for (TRegTrib regime : kRegimes)
          for (bool revendedor : {false, true})
            for (TDestinoOperacao destino : kNoPais)
              adicionar(modelo, finalidade, tipo, regime, kPessoaJuridica, revendedor, destino);
      for (uint8_t tipo = 0; tipo < kQtdeTiposGrupoICMS; ++tipo)
        for (TRegTrib regime : kRegimes)
          for (bool revendedor : {false, true})
            for (TDestinoOperacao destino : kTodos)
              adicionar(modelo, finalidade, tipo, regime, kPessoaEstrangeira, revendedor, destino);
    }
  }
}

void TClassificacaoFiscal::Salvar() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kDelete);
  query->ParamByName("Empresa").SetAsInteger(empresa);
  query->ParamByName("IdNatureza").SetAsInteger(IdNatureza);
  query->ExecSQL();
  query->SetSQL(kInsert);
  for (const auto& entrada : Classificacoes) {
    if (!entrada->Configurada()) continue;
    query->ParamByName("Empresa").SetAsInteger(empresa);
    query->ParamByName("IdNatureza").SetAsInteger(IdNatureza);
    query->ParamByName("RegimeTributario").SetAsString(nfe::ToText(entrada->RegimeTributario));
    query->ParamByName("ModeloDF").SetAsString(nfe::ToText(entrada->ModeloDF));
    query->ParamByName("TipoPessoa").SetAsString(LetraDoTipoPessoa(entrada->TipoPessoa));
    query->ParamByName("LocalDestinatario").SetAsString(LetraDoDestino(entrada->LocalDestinatario));
    query->ParamByName("IdGrupoTipo").SetAsInteger(entrada->IdGrupoTipo);
    query->ParamByName("Revendedor").SetAsString(zyl::BoolToSN(entrada->Revendedor));
    query->ParamByName("TipoICMS").SetAsInteger(entrada->Icms.Tipo);
    query->ParamByName("SituacaoTributaria").SetAsString(entrada->Icms.CST);
    query->ParamByName("CFOP").SetAsString(entrada->CFOP);
    query->ExecSQL();
  }
}

const TNaturezaTributacao* TClassificacaoFiscal::Localizar(const TChaveTributacao& chave) const {
  if (chave.IdGrupoTipo == kRevendaDeTerceiros || chave.IdGrupoTipo == kServicoDeTerceiros) return nullptr;
  return Classificacoes.Localizar(chave);
}

void TClassificacaoFiscal::Assign(const TClassificacaoFiscal& other) {
  if (&other == this) return;
  IdNatureza = other.IdNatureza;
  Classificacoes.Assign(other.Classificacoes);
}

// ---- texts -----------------------------------------------------------------------------------------------

namespace {

// The enumeration name, or the number for a value outside the enumeration.
template <typename E>
std::string NomeOuNumero(E valor) {
  const auto indice = static_cast<size_t>(valor);
  return indice < nfe::TCodeTable<E>::Codes.size() ? nfe::EnumName(valor) : std::to_string(indice);
}

}  // namespace

std::string FormatarChaveTributacao(const TChaveTributacao& chave) {
  return zyl::Format("Reg: %s Class: %s ICMS: %s Pessoa: %s DFe: %s Dest: %s Revenda: %s",
                     NomeOuNumero(chave.RegimeTributario), NomeFinalidadeGrupo(chave.IdGrupoTipo),
                     NomeTipoGrupoICMS(chave.TipoICMS), chave.TipoPessoa == kPessoaJuridica ? "J" : "F",
                     NomeOuNumero(chave.ModeloDF), NomeOuNumero(chave.LocalDestinatario),
                     zyl::BoolToSN(chave.Revendedor));
}

}  // namespace vexa
