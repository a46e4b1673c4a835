/*
 * Keeps one company's SPED settings in two stores: the TSpdParametros row keyed by Empresa, and a
 * group of system parameters reached through the shared parameter set. The constructor reads both
 * at once. Save writes the row and then each of those parameters. Contador holds the accountant
 * record that matches IdContador.
 */
#include "fiscal/participants/ParametrosSPED.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

using zyl::TParametroEnum;

constexpr char kSelect[] = "SELECT * FROM TSpdParametros WHERE Empresa = :Empresa";

// The outgoing coupon totalisers by their column prefix.
constexpr std::array<const char*, 4> kTotalizadores{"Cupom_TT", "Cupom_FF", "Cupom_II", "Cupom_NN"};

// The parameter-backed booleans, 463..471, in order.
constexpr std::array<TParametroEnum, 9> kGera{
    TParametroEnum::SpedGeraEntradas,   TParametroEnum::SpedGeraFaturaNotas, TParametroEnum::SpedGeraSaidas,
    TParametroEnum::SpedGeraItensMod55, TParametroEnum::SpedGeraItensMod65,  TParametroEnum::SpedGeraInventario,
    TParametroEnum::SpedGeraProdutos,   TParametroEnum::SpedGeraCartoes,     TParametroEnum::SpedGeraCopiaXML};

}  // namespace

TParametrosSPED::TParametrosSPED(zyl::TCreateKey key, int32_t empresa, std::shared_ptr<zyl::TParametros> parametros)
    : TActiveRecord(key),
      empresa_(empresa),
      parametros_(std::move(parametros)),
      contador_(zyl::NewRecord<TContador>()) {
  // Because the row is read here, a record made for a company without a row is still new, and the
  // first Save inserts it.
  Carregar();
}

TParametrosSPED::~TParametrosSPED() = default;

void TParametrosSPED::Carregar() {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelect, {{"Empresa", zyl::Variant(empresa_)}});
  // With no row the state stays as created and every row field keeps its default; the parameter
  // values below are still read.
  if (!query.Eof()) {
    State = StatePersisted;
    Perfil = zyl::Trim(TextoCampo(query, "Perfil"));
    Inicio = DataCampo(query, "Inicio");
    SistemaContabil = TextoCampo(query, "SistemaContabil");
    TipoArquivo = zyl::Trim(TextoCampo(query, "TipoArquivo"));
    ContaInventario = zyl::Trim(TextoCampo(query, "ContaInventario"));
    MovimentoCartaoAuto = FlagCampo(query, "MovimentoCartaoAuto", false);
    IdContador = InteiroCampo(query, "IdContador");
    Entrada.GerarBaseIcmsNormal = FlagCampo(query, "GerarBaseIcmsNormal", false);
    Entrada.GerarBaseIcmsSubst = FlagCampo(query, "GerarBaseIcmsSubst", false);
    Entrada.ReprocessarPisCofins = FlagCampo(query, "ReprocessarPisCofins", false);
    Entrada.Codigos[0].CST = zyl::Trim(TextoCampo(query, "CST_IcmsNormal"));
    Entrada.Codigos[1].CST = zyl::Trim(TextoCampo(query, "CST_IcmsSubst"));
    Entrada.Codigos[4].CST = zyl::Trim(TextoCampo(query, "CST_IPI"));
    for (size_t i = 0; i < kTotalizadores.size(); ++i) {
      Saida.Codigos[i].CST = zyl::Trim(TextoCampo(query, std::string(kTotalizadores[i]) + "_CST"));
      Saida.Codigos[i].CFOP = zyl::Trim(TextoCampo(query, std::string(kTotalizadores[i]) + "_CFOP"));
    }
    Saida.CSTUtilizar = static_cast<int16_t>(InteiroCampo(query, "Saida_CSTUtilizar"));
    Saida.CFOPUtilizar = static_cast<int16_t>(InteiroCampo(query, "Saida_CFOPUtilizar"));
    Entrada.CSTUtilizar = static_cast<int16_t>(InteiroCampo(query, "Entrada_CSTUtilizar"));
    Entrada.CFOPUtilizar = static_cast<int16_t>(InteiroCampo(query, "Entrada_CFOPUtilizar"));
  }
  // The query is released before the parameter reads, which go through the parameter set and not
  // through this record's query.
  FreeQuery();
  bool* gera[] = {&GeraEntradas,   &GeraFaturaNotas, &GeraSaidas,  &GeraItensMod55, &GeraItensMod65,
                  &GeraInventario, &GeraProdutos,    &GeraCartoes, &GeraCopiaXML};
  for (size_t i = 0; i < kGera.size(); ++i) *gera[i] = parametros_->GetParametro(kGera[i])->AsBoolean();
  CaminhoDoArquivo = parametros_->GetParametro(TParametroEnum::SpedCaminhoDoArquivo)->AsString();
  FormaDeGeracao = parametros_->GetParametro(TParametroEnum::SpedFormaDeGeracao)->AsInteger();
}

bool TParametrosSPED::Save() {
  CheckValid();
  // Texts are trimmed and booleans stored as S/N, the form Carregar reads back.
  zyl::TValoresSql colunas{{"Perfil", zyl::Variant(zyl::Trim(Perfil))},
                           {"IdContador", zyl::Variant(IdContador)},
                           {"Inicio", zyl::DataOuNulo(Inicio)},
                           {"SistemaContabil", zyl::Variant(SistemaContabil)},
                           {"TipoArquivo", zyl::Variant(zyl::Trim(TipoArquivo))},
                           {"ContaInventario", zyl::Variant(zyl::Trim(ContaInventario))},
                           {"MovimentoCartaoAuto", zyl::Variant(zyl::BoolToSN(MovimentoCartaoAuto))},
                           {"GerarBaseIcmsNormal", zyl::Variant(zyl::BoolToSN(Entrada.GerarBaseIcmsNormal))},
                           {"GerarBaseIcmsSubst", zyl::Variant(zyl::BoolToSN(Entrada.GerarBaseIcmsSubst))},
                           {"ReprocessarPisCofins", zyl::Variant(zyl::BoolToSN(Entrada.ReprocessarPisCofins))},
                           {"CST_IcmsNormal", zyl::Variant(zyl::Trim(Entrada.Codigos[0].CST))},
                           {"CST_IcmsSubst", zyl::Variant(zyl::Trim(Entrada.Codigos[1].CST))},
                           {"CST_IPI", zyl::Variant(zyl::Trim(Entrada.Codigos[4].CST))}};
  for (size_t i = 0; i < kTotalizadores.size(); ++i) {
    colunas.emplace_back(std::string(kTotalizadores[i]) + "_CST", zyl::Variant(zyl::Trim(Saida.Codigos[i].CST)));
    colunas.emplace_back(std::string(kTotalizadores[i]) + "_CFOP", zyl::Variant(zyl::Trim(Saida.Codigos[i].CFOP)));
  }
  colunas.emplace_back("Saida_CSTUtilizar", zyl::Variant(static_cast<int>(Saida.CSTUtilizar)));
  colunas.emplace_back("Saida_CFOPUtilizar", zyl::Variant(static_cast<int>(Saida.CFOPUtilizar)));
  colunas.emplace_back("Entrada_CSTUtilizar", zyl::Variant(static_cast<int>(Entrada.CSTUtilizar)));
  colunas.emplace_back("Entrada_CFOPUtilizar", zyl::Variant(static_cast<int>(Entrada.CFOPUtilizar)));

  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(empresa_)}};
  zyl::TValoresSql todos = colunas;
  todos.insert(todos.end(), chave.begin(), chave.end());
  zyl::IQuery& query = GetQuery();
  // The state picks the statement: it is persisted after a found row or an earlier Save; otherwise
  // the row is inserted with Empresa among its columns.
  if (State == StatePersisted)
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), colunas, chave), todos);
  else
    zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), todos), todos);
  // This is set before the parameters are written, so if one of those fails the next Save still
  // updates the row and does not insert it again.
  State = StatePersisted;

  const bool gera[] = {GeraEntradas,   GeraFaturaNotas, GeraSaidas,  GeraItensMod55, GeraItensMod65,
                       GeraInventario, GeraProdutos,    GeraCartoes, GeraCopiaXML};
  // Each parameter is set and stored on its own; only these eleven are touched.
  const auto gravar = [&](TParametroEnum numero, const zyl::Variant& valor) {
    zyl::TParametroPtr parametro = parametros_->GetParametro(numero);
    parametro->SetValor(valor);
    parametro->Gravar();
  };
  for (size_t i = 0; i < kGera.size(); ++i) gravar(kGera[i], zyl::Variant(gera[i]));
  gravar(TParametroEnum::SpedCaminhoDoArquivo, zyl::Variant(CaminhoDoArquivo));
  gravar(TParametroEnum::SpedFormaDeGeracao, zyl::Variant(FormaDeGeracao));
  return true;
}

zyl::TPrimaryKey TParametrosSPED::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", empresa_});
}

TContador& TParametrosSPED::Contador() {
  // A persisted record of another accountant is swapped for a fresh one and not reloaded in place.
  if (contador_->IdContador != IdContador && contador_->State == StatePersisted)
    contador_ = zyl::NewRecord<TContador>();  // the one held is no longer the company's
  // Load runs on every call, so the result follows the current IdContador.
  contador_->Load(IdContador);
  return *contador_;
}

}  // namespace vexa
