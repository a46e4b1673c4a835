/*
 * Loads, validates and saves operation natures in TEstNatureza, together with an optional fiscal
 * classification and operation-type list, and keeps live copies of one nature in step. Load runs
 * kSelect and hands the row to LoadFromDataSet, which converts the three text-coded columns and
 * forces the derived flags. Save checks validity, writes the row through Gravar with kUpdate or
 * kInsert, then writes the children, then publishes TNaturezaAtualizada. Handle, on other
 * instances of the same thread, turns that event into Assign. The children are held in
 * classificacao_ and operacoes_, created on demand and dropped whenever a different id is loaded.
 */
#include "catalog/taxes/NaturezaOperacao.h"

#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// Operation-type codes that LoadFromDataSet ties to a forced flag, whatever the row stores for
// that flag.
constexpr uint8_t kEntregaFutura = 4;
constexpr uint8_t kExpedicao = 15;

// Selects every column so that LoadFromDataSet can read the FieldTable columns and also the
// hand-converted EntradaSaida, PrecoUtilizado and indicador_presenca.
constexpr char kSelect[] = "SELECT * FROM TEstNatureza WHERE IdNatureza = :IdNatureza";

// The columns both writes set, in this order.
#define NATUREZA_COLUNAS                                                                                          \
  "Descricao, DescricaoNF, EntradaSaida, TipoOperacao, Destinatario, Ativa, PrecoUtilizado, MovimentaEstoque, "   \
  "MovimentaFinanceiro, MovimentaEstatistica, NotaEntradaRef, InformarTributos, ZerarValorAproximadoTributos, "   \
  "EmiteNotaEletronica, EmiteCupomFiscal, EmiteNFSe, PermiteVdaConsumidor, indicador_presenca, IdTransportador, " \
  "Informa_Transportador, cclasstrib_ibs_cbs, SerieNFe, SerieNFCe, Mensagem, UtilizaArquivo, "                    \
  "NomeArquivoImpressao, NomeArquivoFechamento, IdListaProduto"

// The insert puts IdNatureza and Usuario ahead of the shared columns, and the update never sets
// Usuario. Every other parameter Gravar binds unconditionally must appear in both statements.
constexpr char kInsert[] =
    "INSERT INTO TEstNatureza (IdNatureza, Usuario, " NATUREZA_COLUNAS
    ") VALUES (:IdNatureza, :Usuario, :Descricao, :DescricaoNF, :EntradaSaida, :TipoOperacao, :Destinatario, "
    ":Ativa, :PrecoUtilizado, :MovimentaEstoque, :MovimentaFinanceiro, :MovimentaEstatistica, :NotaEntradaRef, "
    ":InformarTributos, :ZerarValorAproximadoTributos, :EmiteNotaEletronica, :EmiteCupomFiscal, :EmiteNFSe, "
    ":PermiteVdaConsumidor, :indicador_presenca, :IdTransportador, :Informa_Transportador, :cclasstrib_ibs_cbs, "
    ":SerieNFe, :SerieNFCe, :Mensagem, :UtilizaArquivo, :NomeArquivoImpressao, :NomeArquivoFechamento, "
    ":IdListaProduto)";

constexpr char kUpdate[] =
    "UPDATE TEstNatureza SET Descricao = :Descricao, DescricaoNF = :DescricaoNF, EntradaSaida = :EntradaSaida, "
    "TipoOperacao = :TipoOperacao, Destinatario = :Destinatario, Ativa = :Ativa, PrecoUtilizado = :PrecoUtilizado, "
    "MovimentaEstoque = :MovimentaEstoque, MovimentaFinanceiro = :MovimentaFinanceiro, "
    "MovimentaEstatistica = :MovimentaEstatistica, NotaEntradaRef = :NotaEntradaRef, "
    "InformarTributos = :InformarTributos, ZerarValorAproximadoTributos = :ZerarValorAproximadoTributos, "
    "EmiteNotaEletronica = :EmiteNotaEletronica, EmiteCupomFiscal = :EmiteCupomFiscal, EmiteNFSe = :EmiteNFSe, "
    "PermiteVdaConsumidor = :PermiteVdaConsumidor, indicador_presenca = :indicador_presenca, "
    "IdTransportador = :IdTransportador, Informa_Transportador = :Informa_Transportador, "
    "cclasstrib_ibs_cbs = :cclasstrib_ibs_cbs, SerieNFe = :SerieNFe, SerieNFCe = :SerieNFCe, Mensagem = :Mensagem, "
    "UtilizaArquivo = :UtilizaArquivo, NomeArquivoImpressao = :NomeArquivoImpressao, "
    "NomeArquivoFechamento = :NomeArquivoFechamento, IdListaProduto = :IdListaProduto "
    "WHERE IdNatureza = :IdNatureza";

#undef NATUREZA_COLUNAS

// Clears a nature's stored operation-type rows. GravarOperacoes runs it before reinserting,
// because TTributacaoOperacao::Save only inserts.
constexpr char kDeleteOperacoes[] = "DELETE FROM TEstNaturezaTipoOperacao WHERE IdNatureza = :IdNatureza";

// Positional parameters in the order company, catalogue, product. PrecoSugeridoCatalogo passes
// them in that order even though its own arguments take the product first.
constexpr char kSelectPrecoCatalogo[] =
    "SELECT PrecoSugerido FROM TEstProdutoCatalogoItem WHERE Empresa = ? AND IdCatalogo = ? AND IdProduto = ?";

}  // namespace

TNaturezaOperacao::~TNaturezaOperacao() {
  // Paired with the Subscribe in Initialize, so the bus keeps no handler for a destroyed nature.
  zyl::GetEventBus().Unsubscribe(*this);
}

void TNaturezaOperacao::Initialize() {
  zyl::GetEventBus().Subscribe<TNaturezaAtualizada>(*this);
}

const zyl::TRecordFields& TNaturezaOperacao::FieldTable() const {
  using T = TNaturezaOperacao;
  // Built once and shared by every instance. EntradaSaida, PrecoUtilizado and indicador_presenca
  // are left out: they are stored as text codes, read by hand in LoadFromDataSet and copied by
  // hand in AssignTo.
  static const zyl::TRecordFields fields{
      zyl::Column("IdNatureza", &T::IdNatureza),
      zyl::Column("TipoOperacao", &T::TipoOperacao),
      zyl::Column("Destinatario", &T::Destinatario),
      zyl::Column("Descricao", &T::Descricao),
      zyl::Column("DescricaoNF", &T::DescricaoNF),
      zyl::Column("Mensagem", &T::Mensagem),
      zyl::Column("Ativa", &T::Ativa),
      zyl::Column("MovimentaFinanceiro", &T::MovimentaFinanceiro),
      zyl::Column("MovimentaEstatistica", &T::MovimentaEstatistica),
      zyl::Column("MovimentaEstoque", &T::MovimentaEstoque),
      zyl::Column("NotaEntradaRef", &T::NotaEntradaRef),
      zyl::Column("InformarTributos", &T::InformarTributos),
      zyl::Column("ZerarValorAproximadoTributos", &T::ZerarValorAproximadoTributos),
      zyl::Column("EmiteNotaEletronica", &T::EmiteNotaEletronica),
      zyl::Column("EmiteCupomFiscal", &T::EmiteCupomFiscal),
      zyl::Column("EmiteNFSe", &T::EmiteNFSe),
      zyl::Column("SerieNFe", &T::SerieNFe),
      zyl::Column("SerieNFCe", &T::SerieNFCe),
      zyl::Column("PermiteVdaConsumidor", &T::PermiteVdaConsumidor),
      zyl::Column("IdTransportador", &T::IdTransportador),
      zyl::Column("Informa_Transportador", &T::InformaTransportador),
      zyl::Column("cclasstrib_ibs_cbs", &T::CClassTribIBSCBS),
      zyl::Column("UtilizaArquivo", &T::UtilizaArquivo),
      zyl::Column("NomeArquivoImpressao", &T::NomeArquivoImpressao),
      zyl::Column("NomeArquivoFechamento", &T::NomeArquivoFechamento),
      zyl::Column("IdListaProduto", &T::IdListaProduto),
  };
  return fields;
}

zyl::TPrimaryKey TNaturezaOperacao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdNatureza", IdNatureza});
}

std::string TNaturezaOperacao::ToString() const {
  return zyl::ProperCase(Descricao);
}

std::unique_ptr<TNaturezaOperacao> TNaturezaOperacao::BuscarPorId(int64_t id) {
  return zyl::FindRecord<TNaturezaOperacao>(id);
}

void TNaturezaOperacao::Limpar() {
  IdNatureza = 0;
  Descricao.clear();
  DescricaoNF.clear();
  // EntradaSaida becomes exit here, not the kIndefinida that a freshly constructed nature has. The
  // held classification and list are not touched.
  Ativa = true;
  EntradaSaida = kSaida;
  TipoOperacao = 1;
  PrecoUtilizado = 0;
  MovimentaEstoque = false;
  MovimentaFinanceiro = false;
  MovimentaEstatistica = false;
  NotaEntradaRef = false;
  InformarTributos = false;
  ZerarValorAproximadoTributos = false;
  EmiteNotaEletronica = false;
  EmiteCupomFiscal = false;
  EmiteNFSe = false;
  PermiteVdaConsumidor = false;
  SerieNFe = 0;
  SerieNFCe = 0;
  // A blank nature is a new one: saving it inserts.
  State = StateNew;
}

void TNaturezaOperacao::Load(int64_t id) {
  if (id == 0) {
    Limpar();
    return;
  }
  // With the same id, the record and its held children stay as they are and the row is not
  // re-read. Loading 0 first forces a fresh read.
  if (id == IdNatureza) return;
  // No row has a negative id: such a link is broken, not a reference to the first nature.
  const auto naoEncontrada = [id] {
    return zyl::ERecordNotFound(zyl::Format("Natureza de operação %d não encontrada!", id));
  };
  if (id < 0) throw naoEncontrada();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelect);
  query.ParamByName("IdNatureza").SetAsInteger(id);
  query.Open();
  // Eof right after Open means that no row matched the id.
  if (query.Eof()) throw naoEncontrada();
  LoadFromDataSet(query);
  // Dropped only after the row has been read successfully, so a failed load keeps the previous
  // nature's children along with its fields.
  classificacao_.reset();
  operacoes_.reset();
  TActiveRecord::Load(id);
}

void TNaturezaOperacao::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  EntradaSaida = StrToEntradaSaida(zyl::VarToStr(zyl::FieldValueDef(dataSet, "EntradaSaida", {})));
  PrecoUtilizado = StrToPrecoUtilizado(zyl::Trim(zyl::VarToStr(zyl::FieldValueDef(dataSet, "PrecoUtilizado", {}))));
  // Reset before parsing, so text that TryFromText cannot read leaves pcNao instead of the
  // previous nature's value.
  IndicadorPresenca = nfe::TPresencaComprador::pcNao;
  nfe::TryFromText(zyl::Trim(zyl::VarToStr(zyl::FieldValueDef(dataSet, "indicador_presenca", {}))), IndicadorPresenca);
  // Example: Descricao "Venda à vista" with an empty DescricaoNF gives DescricaoNF "Venda a
  // vista".
  if (DescricaoNF.empty()) DescricaoNF = Descricao;
  DescricaoNF = zyl::RemoveAccents(DescricaoNF);
  // Applied after the base load, so these values override the stored S/N. The next Gravar writes
  // the forced value back.
  if (TipoOperacao == kExpedicao) MovimentaEstoque = true;
  if (TipoOperacao == kEntregaFutura) MovimentaFinanceiro = true;
}

bool TNaturezaOperacao::Validate() {
  zyl::TErrorList& erros = GetErrors();
  // Cleared first so that errors from an earlier call do not make a corrected nature fail.
  erros.Clear();
  if (PrecoUtilizado == kPrecoDoCatalogo && IdListaProduto == 0)
    erros.Add("Preço Utilizado é o Preço do Catálogo, porém o Catálogo de Produto não foi informada!");
  // Example: home delivery, InformaTransportador false and IdTransportador 0 adds this error.
  // Either a carrier id or InformaTransportador true avoids it.
  if (IndicadorPresenca == nfe::TPresencaComprador::pcEntregaDomicilio && !InformaTransportador && IdTransportador == 0)
    erros.Add("Obrigatório informar o Transportador para operações com Entrega a Domicílio");
  return erros.Count() == 0;
}

void TNaturezaOperacao::Gravar(const char* comando) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(comando);
  // The same binding serves as the new key for the insert and as the WHERE of the update.
  query.ParamByName("IdNatureza").SetAsInteger(IdNatureza);
  // Only kInsert has :Usuario, so the creating user is written once and later updates never
  // overwrite it.
  if (query.Params().FindParam("Usuario")) query.ParamByName("Usuario").SetAsString(zyl::NomeUsuarioSessao());
  query.ParamByName("Descricao").SetAsString(Descricao);
  query.ParamByName("DescricaoNF").SetAsString(DescricaoNF);
  query.ParamByName("EntradaSaida").SetAsString(EntradaSaidaToStr(EntradaSaida));
  query.ParamByName("TipoOperacao").SetAsInteger(TipoOperacao);
  query.ParamByName("Destinatario").SetAsInteger(Destinatario);
  // Ativa is stored as the integer 1 or 0, while the other flags go through BoolToSN as text.
  query.ParamByName("Ativa").SetAsInteger(Ativa ? 1 : 0);
  query.ParamByName("PrecoUtilizado").SetAsString(PrecoUtilizadoToStr(PrecoUtilizado));
  query.ParamByName("MovimentaEstoque").SetAsString(zyl::BoolToSN(MovimentaEstoque));
  query.ParamByName("MovimentaFinanceiro").SetAsString(zyl::BoolToSN(MovimentaFinanceiro));
  query.ParamByName("MovimentaEstatistica").SetAsString(zyl::BoolToSN(MovimentaEstatistica));
  query.ParamByName("NotaEntradaRef").SetAsString(zyl::BoolToSN(NotaEntradaRef));
  query.ParamByName("InformarTributos").SetAsString(zyl::BoolToSN(InformarTributos));
  query.ParamByName("ZerarValorAproximadoTributos").SetAsString(zyl::BoolToSN(ZerarValorAproximadoTributos));
  query.ParamByName("EmiteNotaEletronica").SetAsString(zyl::BoolToSN(EmiteNotaEletronica));
  query.ParamByName("EmiteCupomFiscal").SetAsString(zyl::BoolToSN(EmiteCupomFiscal));
  query.ParamByName("EmiteNFSe").SetAsString(zyl::BoolToSN(EmiteNFSe));
  query.ParamByName("PermiteVdaConsumidor").SetAsString(zyl::BoolToSN(PermiteVdaConsumidor));
  query.ParamByName("indicador_presenca").SetAsString(nfe::ToText(IndicadorPresenca));
  query.ParamByName("IdTransportador").SetAsReference(IdTransportador);
  query.ParamByName("Informa_Transportador").SetAsString(zyl::BoolToSN(InformaTransportador));
  query.ParamByName("cclasstrib_ibs_cbs").SetAsString(CClassTribIBSCBS);
  query.ParamByName("SerieNFe").SetAsInteger(SerieNFe);
  query.ParamByName("SerieNFCe").SetAsInteger(SerieNFCe);
  query.ParamByName("Mensagem").SetAsString(Mensagem);
  query.ParamByName("UtilizaArquivo").SetAsString(zyl::BoolToSN(UtilizaArquivo));
  query.ParamByName("NomeArquivoImpressao").SetAsString(NomeArquivoImpressao);
  query.ParamByName("NomeArquivoFechamento").SetAsString(NomeArquivoFechamento);
  query.ParamByName("IdListaProduto").SetAsReference(IdListaProduto);
  query.ExecSQL();
}

void TNaturezaOperacao::GravarOperacoes() {
  zyl::IQuery& query = GetQuery();
  // Precondition: operacoes_ is set, and Save calls this only when it is. The delete runs even for
  // an empty list, which leaves the nature with no stored rows.
  query.SetSQL(kDeleteOperacoes);
  query.ParamByName("IdNatureza").SetAsInteger(IdNatureza);
  query.ExecSQL();
  for (TTributacaoOperacao& operacao : *operacoes_) {
    // Stamped here so that the items of a nature inserted in this same save get its new id.
    operacao.IdNatureza = IdNatureza;
    operacao.Save();
  }
}

bool TNaturezaOperacao::Save() {
  CheckValid();
  if (State == StatePersisted) {
    Gravar(kUpdate);
  } else {
    // InserirComProximoId takes the id from the first callback and passes it to the second.
    // IdNatureza is assigned inside the second so that Gravar binds it.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdNatureza"); },
                             [this](int64_t id) {
                               IdNatureza = static_cast<int32_t>(id);
                               Gravar(kInsert);
                             });
    // Set only after the insert call returns, so a throw leaves the nature new and the next Save
    // tries an insert again.
    State = StatePersisted;
  }
  // Children are written after the row so that a new nature's id is known. Each child gets
  // IdNatureza stamped before it is saved.
  if (classificacao_) {
    classificacao_->IdNatureza = IdNatureza;
    classificacao_->Salvar();
  }
  if (operacoes_) GravarOperacoes();
  // Published last, after every write. The event points at this nature itself, not at a copy.
  zyl::GetEventBus().Publish(std::make_unique<TNaturezaAtualizada>(*this));
  // Every path that returns gives true. The method reports nothing through its result.
  return true;
}

void TNaturezaOperacao::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  // Precondition: target is a TNaturezaOperacao, because the static_cast does not check it.
  auto& outra = static_cast<TNaturezaOperacao&>(target);
  // These three are not in FieldTable, so they are copied by hand.
  outra.EntradaSaida = EntradaSaida;
  outra.PrecoUtilizado = PrecoUtilizado;
  outra.IndicadorPresenca = IndicadorPresenca;
  // When this nature holds no classification or no list, the target keeps whatever it already
  // holds.
  if (classificacao_) {
    if (!outra.classificacao_) outra.classificacao_ = std::make_unique<TClassificacaoFiscal>();
    outra.classificacao_->Assign(*classificacao_);
  }
  if (operacoes_) {
    if (!outra.operacoes_) outra.operacoes_ = zyl::NewCollection<TTributacaoOperacoes>();
    outra.operacoes_->Assign(operacoes_.get());
  }
}

void TNaturezaOperacao::Handle(zyl::TEvent& event) {
  const auto* atualizada = dynamic_cast<const TNaturezaAtualizada*>(&event);
  // Ignores other event types, an event without a nature, and the event this very nature
  // published.
  if (!atualizada || !atualizada->Natureza || atualizada->Natureza == this) return;
  // Another thread's nature is not ours to touch: it keeps its copy.
  if (zyl::CurrentThreadId() != OwnerThread()) return;
  // Natures with other ids ignore the event.
  if (atualizada->Natureza->IdNatureza == IdNatureza) Assign(*atualizada->Natureza);
}

bool TNaturezaOperacao::EmiteNFe() const {
  // Both must hold: the company parameter and the nature's own flag.
  return zyl::Parametro(zyl::TParametroEnum::DFeEmiteNFe)->AsBoolean() && EmiteNotaEletronica;
}

bool TNaturezaOperacao::EmiteNFCe() const {
  return zyl::Parametro(zyl::TParametroEnum::DFeEmiteNFCe)->AsBoolean() && EmiteCupomFiscal;
}

TClassificacaoFiscal& TNaturezaOperacao::ObterClassificacaoFiscal() {
  // Created on first use. Carregar runs on every call with the current IdNatureza.
  if (!classificacao_) classificacao_ = std::make_unique<TClassificacaoFiscal>();
  classificacao_->Carregar(IdNatureza);
  return *classificacao_;
}

const TNaturezaTributacao* TNaturezaOperacao::LocalizarTributacao(const TChaveTributacao& chave) {
  return ObterClassificacaoFiscal().Localizar(chave);
}

zyl::Currency PrecoSugeridoCatalogo(int32_t idProduto, int32_t idCatalogo) {
  const zyl::Variant preco = zyl::QueryScalarParams(
      kSelectPrecoCatalogo, {zyl::Variant(zyl::IdEmpresaSessao()), zyl::Variant(idCatalogo), zyl::Variant(idProduto)});
  // A product that the catalogue does not list, or a null price, gives a default Currency, which
  // is 0.
  return preco.IsEmptyOrNull() ? zyl::Currency() : preco.AsCurrency();
}

}  // namespace vexa
