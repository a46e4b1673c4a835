/*
 * Builds, looks up and stores the fiscal classification of an operation nature. Carregar reads the
 * company's configured rows into a TClassificacoesICMS, then walks every meaningful combination of
 * facts and adds one grid entry per combination, copying the CST and CFOP from the equivalent
 * configured row. TClassificacoesICMS keeps its entries in a vector and finds them by a
 * mixed-radix combination number, falling back to a linear scan for facts outside its ranges. Both
 * the packed key and the combination number ignore the regime for non-company recipients. Salvar
 * writes back only entries that have both a CST and a CFOP.
 */
#include "catalog/taxes/ClassificacaoFiscal.h"

#include "catalog/taxes/GrupoICMS.h"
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
// Per model, purpose and ICMS kind the grid loops add 22 entries, but equivalence collapses the 12
// foreign ones to 6, so 16 stay; the reserve is sized for that total.
constexpr size_t kEntradasPorNatureza = 5280;

// The key with the regime blanked where it does not count, packed: equivalent keys pack alike.
uint64_t Indice(const TChaveTributacao& c) {
  // Each fact takes its own byte, so two keys pack alike only when every fact is equal, with the
  // regime read as 0 for individuals and foreigners.
  const uint64_t regime = c.TipoPessoa == TTipoPessoa::tpJuridica ? static_cast<uint64_t>(c.RegimeTributario) : 0;
  return static_cast<uint64_t>(c.ModeloDF) | static_cast<uint64_t>(c.TipoPessoa) << 8 | regime << 16 |
         static_cast<uint64_t>(c.LocalDestinatario) << 24 | static_cast<uint64_t>(c.TipoICMS) << 32 |
         static_cast<uint64_t>(c.IdGrupoTipo) << 40 | static_cast<uint64_t>(c.Revendedor) << 48;
}

// How many purposes of product groups there are.
constexpr int kQtdeFinalidades = static_cast<int>(TFinalidadeGrupo::ServicoComunicacao) + 1;

// "D" same state, "F" other state, "E" abroad.
nfe::TDestinoOperacao DestinoDaLetra(const std::string& letra) {
  // Any other letter, including an empty one, is read as the same state.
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
  // A value that would wrap in the cast to a byte rejects the row instead of turning into another
  // code.
  if (valor < 0 || valor > std::numeric_limits<uint8_t>::max()) return std::nullopt;
  return static_cast<uint8_t>(valor);
}

std::optional<TNaturezaTributacao> EntradaDaLinha(zyl::IDataSet& linha) {
  TNaturezaTributacao entrada;
  entrada.RegimeTributario = nfe::FromText<nfe::TRegTrib>(zyl::Trim(linha.FieldByName("RegimeTributario").AsString()));
  entrada.ModeloDF = nfe::FromText<nfe::TModeloDF>(zyl::Trim(linha.FieldByName("ModeloDF").AsString()));
  entrada.TipoPessoa = CharToTipoPessoa(zyl::Trim(linha.FieldByName("TipoPessoa").AsString()));
  entrada.LocalDestinatario = DestinoDaLetra(zyl::Trim(linha.FieldByName("LocalDestinatario").AsString()));
  const std::optional<uint8_t> grupoTipo = Codigo(linha, "IdGrupoTipo");
  const std::optional<uint8_t> tipoIcms = Codigo(linha, "TipoICMS");
  // Only the two integer columns are range-checked here; a row with either one out of range is
  // skipped by Carregar.
  if (!grupoTipo || !tipoIcms) return std::nullopt;
  entrada.IdGrupoTipo = static_cast<TFinalidadeGrupo>(*grupoTipo);
  // Only "S" marks a reseller; any other text, blank included, reads as false.
  entrada.Revendedor = zyl::Trim(linha.FieldByName("Revendedor").AsString()) == "S";
  entrada.Icms.Tipo = *tipoIcms;
  entrada.Icms.CST = zyl::Trim(linha.FieldByName("SituacaoTributaria").AsString());
  // The CFOP is cut to four characters rather than four bytes, so a multi-byte character is never
  // split.
  entrada.CFOP = std::string(zyl::Utf8Left(zyl::Trim(linha.FieldByName("CFOP").AsString()), kTamanhoCFOP));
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

namespace {

// How many values of each fact the grid knows: model, kind of recipient, regime, destination, ICMS kind,
// purpose and reseller.
constexpr int kCombinacoes = 2 * 3 * 2 * 3 * kQtdeTiposGrupoICMS * kQtdeFinalidades * 2;

// The combination's number with the regime blanked where it does not count; -1 for facts outside the ranges.
int Combinacao(const TChaveTributacao& c) {
  const int modelo = static_cast<int>(c.ModeloDF), pessoa = static_cast<int>(c.TipoPessoa),
            regime = static_cast<int>(c.RegimeTributario), destino = static_cast<int>(c.LocalDestinatario),
            finalidade = static_cast<int>(c.IdGrupoTipo);
  // The bounds match the radices of kCombinacoes (2 models, 3 kinds of recipient, 2 regimes, 3
  // destinations); anything beyond them gives -1, so the caller falls back to the linear list.
  if (modelo > 1 || pessoa > 2 || regime > 1 || destino > 2 || c.TipoICMS >= kQtdeTiposGrupoICMS ||
      finalidade >= kQtdeFinalidades)
    return -1;
  const int regimeQueConta = c.TipoPessoa == TTipoPessoa::tpJuridica ? regime : 0;
  // Mixed radix, with the most significant fact first. Take model 1, recipient 0, counted regime
  // 0, destination 2, ICMS kind 3, purpose 4 and a reseller: ((1·3+0)·2+0)·3+2 = 20, then
  // (20·kQtdeTiposGrupoICMS+3)·kQtdeFinalidades+4, doubled plus 1. Every result lies in 0 to
  // kCombinacoes−1.
  const int fatos = ((((modelo * 3 + pessoa) * 2 + regimeQueConta) * 3 + destino) * kQtdeTiposGrupoICMS + c.TipoICMS) *
                        kQtdeFinalidades +
                    finalidade;
  return fatos * 2 + (c.Revendedor ? 1 : 0);
}

}  // namespace

int TClassificacoesICMS::Posicao(const TChaveTributacao& chave) const {
  const int combinacao = Combinacao(chave);
  // The table exists only after the first in-range Add, so until then every in-range key is
  // absent.
  if (combinacao >= 0) return porCombinacao_.empty() ? -1 : porCombinacao_[static_cast<size_t>(combinacao)];
  // Keys outside the ranges are found by scanning their positions and comparing packed keys.
  for (int32_t posicao : foraDasFaixas_)
    if (Equivalentes(entradas_[static_cast<size_t>(posicao)].Chave(), chave)) return posicao;
  return -1;
}

int TClassificacoesICMS::Add(TNaturezaTributacao entrada) {
  const TChaveTributacao chave = entrada.Chave();
  // The duplicate check runs before the append, so a later equivalent entry never replaces the
  // first one.
  if (Posicao(chave) >= 0) return -1;
  const auto posicao = static_cast<int32_t>(entradas_.size());
  const int combinacao = Combinacao(chave);
  if (combinacao >= 0) {
    // The table of kCombinacoes slots is built on first use, with every slot -1 until it is
    // filled.
    if (porCombinacao_.empty()) porCombinacao_.assign(kCombinacoes, -1);
    porCombinacao_[static_cast<size_t>(combinacao)] = posicao;
  } else {
    foraDasFaixas_.push_back(posicao);
  }
  entradas_.push_back(std::move(entrada));
  return posicao;
}

const TNaturezaTributacao* TClassificacoesICMS::Localizar(const TChaveTributacao& chave) const {
  const int posicao = Posicao(chave);
  return posicao < 0 ? nullptr : &entradas_[static_cast<size_t>(posicao)];
}

TNaturezaTributacao* TClassificacoesICMS::Localizar(const TChaveTributacao& chave) {
  // The non-const overload reuses the const lookup and casts away const, which is valid because
  // this list is not const.
  return const_cast<TNaturezaTributacao*>(std::as_const(*this).Localizar(chave));
}

void TClassificacoesICMS::Clear() {
  entradas_.clear();
  porCombinacao_.clear();
  foraDasFaixas_.clear();
}

// ---- the classification of a nature ----------------------------------------------------------------------

void TClassificacaoFiscal::Carregar(int32_t idNatureza) {
  // Asking again for the id already held keeps the current grid, including any edits not yet
  // saved.
  if (idNatureza == 0 || idNatureza == IdNatureza) return;

  TClassificacoesICMS configuradas;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kSelect);
  query->ParamByName("Empresa").SetAsInteger(zyl::IdEmpresaSessao());
  query->ParamByName("IdNatureza").SetAsInteger(idNatureza);
  query->Open();
  for (; !query->Eof(); query->Next())
    if (std::optional<TNaturezaTributacao> entrada = EntradaDaLinha(*query)) configuradas.Add(std::move(*entrada));
  // The id changes only after every row has been read, so an error while reading leaves the
  // previous id and grid in place.
  IdNatureza = idNatureza;

  // Each entry takes its CST and CFOP from the configured row equivalent to it.
  Classificacoes.Clear();
  Classificacoes.Reserve(kEntradasPorNatureza);
  const auto adicionar = [&](nfe::TModeloDF modelo, TFinalidadeGrupo finalidade, uint8_t tipoIcms, nfe::TRegTrib regime,
                             TTipoPessoa tipoPessoa, bool revendedor, nfe::TDestinoOperacao destino) {
    TNaturezaTributacao entrada;
    entrada.RegimeTributario = regime;
    entrada.ModeloDF = modelo;
    entrada.TipoPessoa = tipoPessoa;
    entrada.LocalDestinatario = destino;
    entrada.IdGrupoTipo = finalidade;
    entrada.Revendedor = revendedor;
    entrada.Icms.Tipo = tipoIcms;
    // An entry with no configured counterpart keeps an empty CST and CFOP: it is in the grid for
    // lookup, but Salvar skips it.
    if (const TNaturezaTributacao* configurada = configuradas.Localizar(entrada.Chave())) {
      entrada.Icms = configurada->Icms;
      entrada.CFOP = configurada->CFOP;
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
    // The loop starts at 1, so purpose 0 is not in the grid and a key with it is never found.
    for (int indice = 1; indice < kQtdeFinalidades; ++indice) {
      const auto finalidade = static_cast<TFinalidadeGrupo>(indice);
      // Individuals: normal regime only, never resellers, domestic destinations only.
      for (uint8_t tipo = 0; tipo < kQtdeTiposGrupoICMS; ++tipo)
        for (TDestinoOperacao destino : kNoPais)
          adicionar(modelo, finalidade, tipo, TRegTrib::RTRegimeNormal, TTipoPessoa::tpFisica, false, destino);
      // Companies: both regimes, reseller or not, domestic destinations only.
      for (uint8_t tipo = 0; tipo < kQtdeTiposGrupoICMS; ++tipo)
        for (TRegTrib regime : kRegimes)
          for (bool revendedor : {false, true})
            for (TDestinoOperacao destino : kNoPais)
              adicionar(modelo, finalidade, tipo, regime, TTipoPessoa::tpJuridica, revendedor, destino);
      // Foreigners: both regimes and every destination, including abroad.
      for (uint8_t tipo = 0; tipo < kQtdeTiposGrupoICMS; ++tipo)
        for (TRegTrib regime : kRegimes)
          for (bool revendedor : {false, true})
            for (TDestinoOperacao destino : kTodos)
              adicionar(modelo, finalidade, tipo, regime, TTipoPessoa::tpEstrangeiro, revendedor, destino);
    }
  }
}

void TClassificacaoFiscal::Salvar() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQueryPtr query = zyl::NewQuery();
  // Every stored row of the nature in the company goes first, so an entry cleared since loading
  // disappears from the table.
  query->SetSQL(kDelete);
  query->ParamByName("Empresa").SetAsInteger(empresa);
  query->ParamByName("IdNatureza").SetAsInteger(IdNatureza);
  query->ExecSQL();
  // The insert statement is set once, and its parameters are rebound for each entry.
  query->SetSQL(kInsert);
  for (const TNaturezaTributacao& entrada : Classificacoes) {
    // An entry lacking either the CST or the CFOP is not stored; the next Carregar brings it back
    // empty.
    if (!entrada.Configurada()) continue;
    query->ParamByName("Empresa").SetAsInteger(empresa);
    query->ParamByName("IdNatureza").SetAsInteger(IdNatureza);
    query->ParamByName("RegimeTributario").SetAsString(nfe::ToText(entrada.RegimeTributario));
    query->ParamByName("ModeloDF").SetAsString(nfe::ToText(entrada.ModeloDF));
    query->ParamByName("TipoPessoa").SetAsString(TipoPessoaToChar(entrada.TipoPessoa));
    query->ParamByName("LocalDestinatario").SetAsString(LetraDoDestino(entrada.LocalDestinatario));
    query->ParamByName("IdGrupoTipo").SetAsInteger(static_cast<int>(entrada.IdGrupoTipo));
    query->ParamByName("Revendedor").SetAsString(zyl::BoolToSN(entrada.Revendedor));
    query->ParamByName("TipoICMS").SetAsInteger(entrada.Icms.Tipo);
    query->ParamByName("SituacaoTributaria").SetAsString(entrada.Icms.CST);
    query->ParamByName("CFOP").SetAsString(entrada.CFOP);
    query->ExecSQL();
  }
}

const TNaturezaTributacao* TClassificacaoFiscal::Localizar(const TChaveTributacao& chave) const {
  // The check comes before the lookup, so an entry the grid holds for these purposes is never
  // returned.
  if (chave.IdGrupoTipo == TFinalidadeGrupo::RevendaTerceiros ||
      chave.IdGrupoTipo == TFinalidadeGrupo::ServicoTerceiros)
    return nullptr;
  return Classificacoes.Localizar(chave);
}

void TClassificacaoFiscal::Assign(const TClassificacaoFiscal& other) {
  if (&other == this) return;
  IdNatureza = other.IdNatureza;
  // The whole list is copied, index tables included, so positions stay valid in the copy.
  Classificacoes = other.Classificacoes;
}

// ---- texts -----------------------------------------------------------------------------------------------

namespace {

// The enumeration name, or the number for a value outside the enumeration.
template <typename E>
std::string NomeOuNumero(E valor) {
  const auto indice = static_cast<size_t>(valor);
  // A value past the code table has no name, so its number is printed instead.
  return indice < nfe::TCodeTable<E>::Codes.size() ? nfe::EnumName(valor) : std::to_string(indice);
}

}  // namespace

std::string FormatarChaveTributacao(const TChaveTributacao& chave) {
  // Any recipient other than a company prints "F", so foreigners are shown like individuals.
  return zyl::Format("Reg: %s Class: %s ICMS: %s Pessoa: %s DFe: %s Dest: %s Revenda: %s",
                     NomeOuNumero(chave.RegimeTributario), NomeFinalidadeGrupo(chave.IdGrupoTipo),
                     NomeTipoGrupoICMS(chave.TipoICMS), chave.TipoPessoa == TTipoPessoa::tpJuridica ? "J" : "F",
                     NomeOuNumero(chave.ModeloDF), NomeOuNumero(chave.LocalDestinatario),
                     zyl::BoolToSN(chave.Revendedor));
}

}  // namespace vexa
