/*
 * Implements the fiscal document record for models 55, 62 and 65. It starts a new document from
 * the session and parameters, loads a stored one with its dependent parts, validates it, saves the
 * header and children, and later updates its status. Dependent parts such as the recipient,
 * payments, orders, transport and invoice are created on first access, and ReiniciarPartes drops
 * them before a load so each load reads them for the new IdNota. Save draws the number, id and
 * access key only when missing, recalculates and builds the electronic document, then writes the
 * header followed by the children. Item list events recalculate totals and notify OnItensAlterados
 * unless atualizando_ is set.
 */
#include "fiscal/documents/NotaFiscal.h"
#include "fiscal/participants/FusoDoEmitente.h"

#include "catalog/Campos.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/documents/DFeNumeroSequencial.h"
#include "fiscal/participants/DFeParticipante.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Validators.h"
#include "orders/kinds/Pedido.h"
#include "orders/kinds/PedidoFactory.h"
#include "orders/kinds/PedidoVenda.h"
#include "platform/nfe/ChaveAcesso.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace vexa {

namespace {

// Indexed by the Versao ordinal: 3 is "4.00", the default in both directions.
constexpr std::array<std::string_view, 4> kVersoesLayout{"2.00", "3.00", "3.10", "4.00"};

// These situation ordinals follow NomesSituacaoNota, and kOrigemGER is the index of "GER" in
// OrigensNota.
constexpr uint8_t kSituacaoPendente = 0;
constexpr uint8_t kSituacaoAutorizada = 2;
constexpr uint8_t kSituacaoRejeitada = 3;
constexpr uint8_t kSituacaoCancelada = 5;
constexpr uint8_t kSituacaoAguardando = 9;
constexpr uint8_t kOrigemGER = 2;
constexpr uint8_t kFinalidadeDevolucao = 3;
constexpr int32_t kModFreteSemTransporte = 9;
// The authority's status for an unknown NCM, which CarregarItens looks for.
constexpr int32_t kStatusNCMInexistente = 778;
constexpr int32_t kProdutoEspecificoDefensivo = 5;

// CFOPs of agrochemicals moved without a prescription (shipments for industrialisation, to be
// delivered later, returns of them).
constexpr std::array<std::string_view, 10> kCFOPsSemReceituario{"5151", "5152", "5155", "5156", "6151",
                                                                "6152", "6155", "6156", "5922", "6922"};

// A text parameter read as an id: 1 when it is not a number.
int32_t IdDoParametro(zyl::TParametroEnum numero) {
  // The text is trimmed before parsing, so " 12 " gives 12, while an empty or non-numeric value
  // gives 1.
  return zyl::StrToIntDef(zyl::Trim(zyl::Parametro(numero)->AsString()), 1);
}

}  // namespace

std::string TextoVersaoLayout(uint8_t versao) {
  // An out-of-range ordinal is clamped to the last entry, "4.00".
  return std::string(kVersoesLayout[versao < kVersoesLayout.size() ? versao : kVersoesLayout.size() - 1]);
}

uint8_t VersaoLayoutDoTexto(const std::string& texto) {
  for (uint8_t i = 0; i < kVersoesLayout.size(); ++i)
    if (kVersoesLayout[i] == zyl::Trim(texto)) return i;
  // A text that matches no layout, after trimming, is taken as 3 ("4.00").
  return 3;
}

int32_t CodigoNumericoChave(int32_t empresa, int32_t idNota) {
  // The company is followed by the id padded to seven digits, keeping at most the last eight
  // digits. For example, company 12 and id 345 give "120000345", which becomes "20000345", or
  // 20000345.
  std::string texto = std::to_string(empresa) + zyl::Format("%.7d", idNota);
  if (texto.size() > 8) texto = texto.substr(texto.size() - 8);
  return std::stoi(texto);
}

TNotaFiscal::~TNotaFiscal() = default;

void TNotaFiscal::Initialize() {
  logger_ = zyl::TLogManager::GetLogger("DFeLogger");
  // The item list keeps this pointer, and the callbacks below capture this, so both depend on the
  // document outliving its items.
  itens_ = std::make_unique<TItensNota>(this);
  LigarItens();
}

void TNotaFiscal::LigarItens() {
  itens_->OnItemAdicionado = [this](TItemNota& item) {
    // While atualizando_ is set, additions raise no notification. CarregarNota relies on this when
    // it loads order links between BeginUpdate and EndUpdate.
    if (!atualizando_ && OnItensAlterados) OnItensAlterados(item, TAlteracaoItens::Adicionado);
  };
  // An item merged into an existing one is treated as an altered item, not as an addition.
  itens_->OnItemAgrupado = [this](TItemNota& item) { ItemAlterado(item); };
  itens_->OnItemRemovido = [this](TItemNota& item) {
    // A removed item must not stay in the totals.
    CalcularTotais();
    if (!atualizando_ && OnItensAlterados) OnItensAlterados(item, TAlteracaoItens::Removido);
  };
}

TDFeDestinatario& TNotaFiscal::Destinatario() {
  // The recipient is created lazily and handed the issuer's address.
  if (!destinatario_) destinatario_ = zyl::NewRecord<TDFeDestinatario>(this, &Configuracoes().Emitente().GetEndereco());
  return *destinatario_;
}

std::string TNotaFiscal::GetUFEmitente() const {
  // const_cast is needed because Configuracoes() may create the configuration on first use and is
  // not const.
  return const_cast<TNotaFiscal*>(this)->Configuracoes().Emitente().GetEndereco().GetUF();
}

std::string TNotaFiscal::GetUFDestinatario() const { return Destinatario().Endereco().GetUF(); }

bool TNotaFiscal::EmitenteSimplesNacional() const {
  return const_cast<TNotaFiscal*>(this)->Configuracoes().Emitente().SimplesNacional();
}

bool TNotaFiscal::OperacaoComDifal() const {
  // Without a nature, the operation type counts as 0.
  const uint8_t tipo = natureza_ ? natureza_->TipoOperacao : 0;
  // Types 9 and 10 never carry DIFAL. Otherwise DIFAL needs an interstate NF-e (DestOperacao 1,
  // model 55) to a non-contributor recipient whose activity is 0 or 1.
  if (tipo == 9 || tipo == 10) return false;
  const TDFeDestinatario& destinatario = Destinatario();
  return DestOperacao == 1 && Modelo == 55 && (destinatario.Atividade == 0 || destinatario.Atividade == 1) &&
         destinatario.IndIEDest() == nfe::TIndIEDest::inNaoContribuinte;
}

void TNotaFiscal::IndicadoresTributacao(TChaveTributacao& chave) const {
  const TDFeDestinatario& destinatario = Destinatario();
  chave.ModeloDF = Modelo == 65 ? nfe::TModeloDF::moNFCe : nfe::TModeloDF::moNFe;
  chave.TipoPessoa = destinatario.GetTipoPessoa();
  // Any CRT other than the normal regime is treated as Simples Nacional.
  chave.RegimeTributario = destinatario.CRT == nfe::TRegimeTributario::crtRegimeNormal
                               ? nfe::TRegTrib::RTRegimeNormal
                               : nfe::TRegTrib::RTSimplesNacional;
  chave.LocalDestinatario = static_cast<nfe::TDestinoOperacao>(DestOperacao);
  chave.Revendedor =
      DadosEmpresaAtual().Atividade == 2 && (destinatario.Atividade == 5 || destinatario.Atividade == 6);
}

bool TNotaFiscal::PermiteMovimentarEstoque() const {
  // Situations 0..4 move stock, which stops at Cancelada (5) and beyond. An operation of type 4
  // never moves stock.
  return Situacao <= 4 && !(natureza_ && natureza_->TipoOperacao == 4);
}

std::string TNotaFiscal::GerarChave() {
  const TDFeEmitente& emitente = Configuracoes().Emitente();
  // The state code is the first two digits of the seven-digit IBGE municipality code. For example,
  // 3550308 / 100000 gives 35.
  const int32_t cUF = emitente.GetEndereco().GetCodigoMunicipio() / 100000;
  // Model 62 puts IdNota itself in the key's numeric code. The other models use
  // CodigoNumericoChave.
  const int32_t cNF = Modelo == 62 ? IdNota : CodigoNumericoChave(Empresa, IdNota);
  // The stored emission type is a 0-based ordinal, while the key takes the 1-based code.
  return nfe::GerarChave(cUF, DataEmissaoNota, zyl::OnlyDigits(emitente.CnpjCpf()), Modelo, Serie(), nNF,
                         TipoEmissao + 1, cNF);
}

TDFePagamentos& TNotaFiscal::GetPagamentos() {
  if (!pagamentos_) pagamentos_ = std::make_unique<TDFePagamentos>(this);
  return *pagamentos_;
}

TDFeListaPedido& TNotaFiscal::GetPedidos() {
  if (!pedidos_) {
    pedidos_ = std::make_unique<TDFeListaPedido>(*this);
    // The list is created once with callbacks that route additions and removals back into this
    // document.
    pedidos_->AoAdicionar = [this](TDFePedido& pedido) { PedidoAdicionado(pedido); };
    pedidos_->AoRemover = [this](TDFePedido& pedido) { PedidoRemovido(pedido); };
  }
  return *pedidos_;
}

TDFeTransporte& TNotaFiscal::GetTransporte() {
  if (!transporte_) transporte_ = std::make_unique<TDFeTransporte>(*this);
  return *transporte_;
}

TDFeEnderecos& TNotaFiscal::GetEnderecos() {
  if (!enderecos_) {
    enderecos_ = zyl::NewRecord<TDFeEnderecos>();
    // The pickup and delivery addresses are read only for a persisted document. A new document
    // starts with an empty record.
    if (State == StatePersisted) enderecos_->Carregar(IdNota);
  }
  return *enderecos_;
}

TDFeAutorizaBaixarXML& TNotaFiscal::GetAutorizadosXML() {
  if (!autorizadosXML_) autorizadosXML_ = std::make_unique<TDFeAutorizaBaixarXML>();
  // The cached list is reloaded whenever its IdNota differs from the document's, for example after
  // IdNota is assigned on first save.
  if (IdNota > 0 && autorizadosXML_->IdNota != IdNota) autorizadosXML_->Carregar(IdNota);
  return *autorizadosXML_;
}

TPropriedadeRural& TNotaFiscal::GetPropriedadeRural() {
  // The record is rebuilt whenever IdPropriedade changes. An id of 0 or less leaves it empty,
  // without loading.
  if (!propriedadeRural_ || propriedadeRural_->IdPropriedade != IdPropriedade) {
    propriedadeRural_ = zyl::NewRecord<TPropriedadeRural>();
    if (IdPropriedade > 0) propriedadeRural_->Load(IdPropriedade);
  }
  return *propriedadeRural_;
}

TDFeFatura& TNotaFiscal::Fatura() {
  if (!fatura_) fatura_ = zyl::NewRecord<TDFeFatura>(this, logger_);
  return *fatura_;
}

TDFeInfoAdicionais& TNotaFiscal::InfoAdicionais() {
  if (!infoAdicionais_) infoAdicionais_ = std::make_unique<TDFeInfoAdicionais>(*this);
  return *infoAdicionais_;
}

TDFeInfoCompra& TNotaFiscal::InfoCompra() {
  if (!infoCompra_) infoCompra_ = zyl::NewRecord<TDFeInfoCompra>();
  return *infoCompra_;
}

TDFeDocumentosReferenciados& TNotaFiscal::DocumentosReferenciados() {
  if (!documentosReferenciados_) documentosReferenciados_ = std::make_unique<TDFeDocumentosReferenciados>();
  return *documentosReferenciados_;
}

bool TNotaFiscal::TemPagamentoTipo4() const {
  // Payments that were never accessed count as none; this check does not load them.
  if (!pagamentos_) return false;
  for (size_t i = 0; i < pagamentos_->GetCount(); ++i)
    if (pagamentos_->GetItem(i).Forma == kPagCreditoLoja) return true;
  return false;
}

void TNotaFiscal::Iniciar(int32_t modelo, std::unique_ptr<TNaturezaOperacao> natureza) {
  Modelo = modelo;
  // The company and user come from the session. The issuer defaults to the company when the
  // parameter is 0.
  Empresa = zyl::SessaoAtiva()->IdEmpresa();
  itens_->Empresa = Empresa;
  IdEmitente = zyl::Parametro(zyl::TParametroEnum::DFeIdEmitente)->AsInteger();
  if (IdEmitente == 0) IdEmitente = Empresa;
  Usuario = zyl::SessaoAtiva()->NomeUsuario();
  Situacao = kSituacaoPendente;
  FormaPagto = 0;
  // The configuration belongs to the issuer, not to the session's company.
  SetConfiguracoes(std::make_unique<TDFeConfiguracoes>(IdEmitente, Modelo));
  Origem = kOrigemGER;
  // All three dates get the same instant, taken from AgoraNoFuso with the issuer's configuration.
  DataEmissaoNota = DataSaida = DataFatoGerador = AgoraNoFuso(Configuracoes());
  AtualizarEmitente();
  // A nature passed in is applied as given. Otherwise the parameter's id is loaded, or 1 when the
  // parameter is not a number.
  if (natureza) {
    IdNatureza = natureza->IdNatureza;
    natureza_ = std::move(natureza);
    AplicarNatureza(*natureza_);
  } else {
    SetIdNatureza(IdDoParametro(zyl::TParametroEnum::VdaNaturezaPadrao));
  }
  IdCliente = IdDoParametro(zyl::TParametroEnum::VdaClienteConsumidor);
  // This runs after the nature is set because SerieDoModelo reads the nature's series.
  SerieNota = SerieDoModelo(Modelo);
  TDFeConfiguracoes& configuracoes = Configuracoes();
  configuracoes.SetModelo(Modelo);
  // The configuration's Ambiente 1 becomes ordinal 0 (production), and any other value becomes 1.
  Ambiente = configuracoes.Ambiente == 1 ? 0 : 1;
  Versao = VersaoLayoutDoTexto(configuracoes.VersaoLayout);
  TipoEmissao = static_cast<uint8_t>(configuracoes.FormaEmissao);
}

int32_t TNotaFiscal::SerieDoModelo(int32_t modelo) const {
  // Model 62 takes only the parameter. Model 55 and every other model prefer the nature's series
  // and fall back to their own parameter when it is 0 or there is no nature.
  if (modelo == 62) return zyl::Parametro(zyl::TParametroEnum::NFComSerie)->AsInteger();
  if (modelo == 55) {
    const int32_t serie = natureza_ ? natureza_->SerieNFe : 0;
    return serie != 0 ? serie : zyl::Parametro(zyl::TParametroEnum::NFeSerie)->AsInteger();
  }
  const int32_t serie = natureza_ ? natureza_->SerieNFCe : 0;
  return serie != 0 ? serie : zyl::Parametro(zyl::TParametroEnum::NFCeSerie)->AsInteger();
}

void TNotaFiscal::SetIdNatureza(int32_t id) {
  CarregarNatureza(id);
  if (natureza_) AplicarNatureza(*natureza_);
}

void TNotaFiscal::CarregarNatureza(int32_t id) {
  IdNatureza = id;
  // A fresh record replaces any earlier nature before loading, so a failed load never leaves the
  // previous nature in place.
  natureza_ = zyl::NewRecord<TNaturezaOperacao>();
  try {
    natureza_->Load(id);
  } catch (const zyl::ERecordNotFound&) {
    // IdNatureza keeps the requested id while natureza_ is null.
    natureza_.reset();  // validation names the missing nature
  }
}

void TNotaFiscal::AplicarNatureza(TNaturezaOperacao& natureza) {
  const uint8_t tipo = natureza.TipoOperacao;
  // Returns (of sales and of purchases) and complementary notes take their finality from the nature.
  Finalidade = tipo == 6 || tipo == 8 ? 3 : tipo == 17 ? 1 : 0;
  InfAdicionaisComp = natureza.Mensagem;
  InfoAdicionais().InfComplementarComposta = natureza.Mensagem;
  // Taxes and totals are recomputed only when items exist, so a change of nature on an empty
  // document touches nothing else.
  if (itens_->GetCount() > 0) {
    itens_->CalcularTributos();
    CalcularTotais();
  }
}

void TNotaFiscal::AtualizarEmitente() {
  TDFeEmitente& emitente = Configuracoes().Emitente();
  // Another issuing company is the configuration's own row; a rural property issues for the session's.
  if (IdEmitente == zyl::SessaoAtiva()->IdEmpresa() && IdPropriedade > 0)
    emitente.AtribuirEmitente(GetPropriedadeRural());
}

void TNotaFiscal::AtribuirDestinatario(const IDestinatario& destinatario) {
  // A GetTipoDestinatario of 1 sets IdCliente. Any other value sets IdFornecedor.
  const bool cliente = destinatario.GetTipoDestinatario() == 1;
  if (cliente)
    IdCliente = destinatario.GetId();
  else
    IdFornecedor = destinatario.GetId();
  TDFeDestinatario& dest = Destinatario();
  dest.AtribuirDestinatario(destinatario);
  TNFEndereco& endereco = dest.Endereco();
  const TNFEndereco& doEmitente = Configuracoes().Emitente().Endereco();
  // A recipient address without a city borrows the issuer's city.
  if (endereco.GetIdCidade() == 0 && doEmitente.GetIdCidade() != 0) endereco.AtribuirCidade(doEmitente.GetCidade());
  // An explicit client destination wins. Otherwise the same UF gives 0 (internal), and a different
  // UF gives 2 (abroad) when the countries differ or 1 (interstate) when they match. A supplier
  // always falls through to the address test.
  const int32_t destino = cliente ? destinatario.GetDestinoOperacao() : 0;
  if (destino != 0)
    DestOperacao = static_cast<uint8_t>(destino);
  else if (endereco.GetUF() == doEmitente.GetUF())
    DestOperacao = 0;
  else
    DestOperacao = endereco.Pais().Codigo != doEmitente.Pais().Codigo ? 2 : 1;
}

std::string TNotaFiscal::NaturezaOperacao() const {
  if (!natureza_) return {};
  // The description for the document is preferred, and the general description is used only when
  // it is empty.
  return natureza_->DescricaoNF.empty() ? natureza_->Descricao : natureza_->DescricaoNF;
}

uint8_t TNotaFiscal::TipoNF() const {
  // Finality 2 keeps the stored tpNF. Otherwise operation types 6, 10, 11 and 13 give 0 and every
  // other type gives 1.
  if (Finalidade == 2) return tpNF;
  const uint8_t tipo = natureza_ ? natureza_->TipoOperacao : 0;
  return tipo == 6 || tipo == 10 || tipo == 11 || tipo == 13 ? 0 : 1;
}

// Only the ids, validation, contingency, complements, items and payments are cleared here. The
// other parts are dropped by ReiniciarPartes.
void TNotaFiscal::Limpar() {
  Validacao.Clear();
  IdNota = 0;
  IdCliente = 0;
  IdPedido = 0;
  IdDocumento = 0;
  Contingencia = TContingencia{};
  LimparComplementos();
  itens_->Limpar();
  pagamentos_.reset();
}

void TNotaFiscal::ReiniciarPartes() {
  // Parts read for another document would otherwise be written under this one.
  agropecuario_.reset();
  pedidos_.reset();
  transporte_.reset();
  enderecos_.reset();
  autorizadosXML_.reset();
  fatura_.reset();
  infoAdicionais_.reset();
  infoCompra_.reset();
  documentosReferenciados_.reset();
  destinatario_.reset();
}

void TNotaFiscal::CarregarNota(int32_t idNota, int32_t idEmpresa) {
  // A company of 0 means the session's company.
  if (idEmpresa == 0) idEmpresa = zyl::SessaoAtiva()->IdEmpresa();
  zyl::IQuery& query = GetQuery();
  query.OpenFmt("SELECT * FROM TNFeNota WHERE Empresa=%d AND IdNota=%d", idEmpresa, idNota);
  // A missing row raises before any field or part of the current document is touched.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Nota %d não encontrada !!!", idNota));
  // Parts are dropped before the fields are read, so the lazy getters below read them for the
  // loaded IdNota.
  ReiniciarPartes();
  LoadFromDataSet(query);
  State = StatePersisted;
  TDFeConfiguracoes& configuracoes = Configuracoes();
  // The configuration is replaced only when the stored issuer or model differs from the current
  // one.
  if (configuracoes.Empresa != IdEmitente || configuracoes.Modelo != Modelo) {
    SetConfiguracoes(std::make_unique<TDFeConfiguracoes>(IdEmitente, Modelo));
    Configuracoes().SetModelo(Modelo);
  }
  AtualizarEmitente();
  // The additional information is read from the same header row as the fields.
  InfoAdicionais().Carregar(query);
  InfoCompra().Carregar(IdNota);
  DocumentosReferenciados().Carregar(IdNota);
  // The stored finality and texts stand: the nature is read, not applied again.
  if (IdNatureza > 0) CarregarNatureza(IdNatureza);
  Destinatario().Carregar(IdNota);
  // Payments and the invoice are loaded before the order links, which expect them to be present
  // already.
  GetPagamentos().Carregar();
  Fatura().Carregar();
  GetTransporte().Carregar();
  CarregarFaturamento();
  // The links were saved with their payments and items already in the document.
  BeginUpdate();
  // EndUpdate runs on both paths, so a failing order load does not leave notifications suppressed.
  try {
    GetPedidos().Carregar();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Items come after the order links and are loaded from the table, not from the orders.
  CarregarItens();
  // The rural group is read eagerly. Since GravarAgropecuario writes only a group that was read,
  // saving a loaded document rewrites these rows.
  GetAgropecuario();
}

void TNotaFiscal::CarregarItens() {
  itens_->Empresa = Empresa;
  itens_->Carregar(IdNota);
  // Item marking happens only for the unknown-NCM status.
  if (Protocolo.cStat != kStatusNCMInexistente) return;
  // The authority names the item whose NCM it does not know as "[nItem:3]".
  int32_t numero = -1;
  const size_t inicio = Protocolo.xMotivo.find('[');
  // Parsing starts at the first '['. Text with no '[' or not in the "[nItem:n]" form leaves numero
  // at -1.
  if (inicio != std::string::npos && std::sscanf(Protocolo.xMotivo.c_str() + inicio, "[nItem:%d]", &numero) != 1)
    numero = -1;
  // For example, xMotivo "... [nItem:3]" marks item 3 with "NCM inexistente".
  if (numero >= 0) itens_->MarcarItem(numero, "NCM inexistente");
}

void TNotaFiscal::LoadFromDataSet(zyl::IDataSet& d) {
  Limpar();
  Empresa = InteiroCampo(d, "Empresa");
  IdNota = InteiroCampo(d, "IdNota");
  IdEmitente = InteiroCampo(d, "IdEmitente");
  if (IdEmitente == 0) IdEmitente = Empresa;
  Origem = OrigemDoTexto(TextoCampo(d, "Origem"));
  Usuario = TextoCampo(d, "Usuario");
  Modelo = InteiroCampo(d, "Modelo");
  SerieNota = InteiroCampo(d, "Serie");
  nNF = InteiroCampo(d, "nNF");
  tpNF = static_cast<uint8_t>(InteiroCampo(d, "tpNF"));
  // The stored code is 1-based. A missing or non-numeric value reads as 1, which gives ordinal 0
  // (Normal).
  TipoEmissao = static_cast<uint8_t>(zyl::StrToIntDef(TextoCampo(d, "TipoEmissao"), 1) - 1);
  Finalidade = TextoParaFinalidade(TextoCampo(d, "Finalidade"));
  // This is the inverse of the write: ordinal 0 is stored as "1" and 1 as "2", and any text other
  // than "1" reads as 1.
  Ambiente = TextoCampo(d, "Ambiente") == "1" ? 0 : 1;
  Versao = VersaoLayoutDoTexto(TextoCampo(d, "Versao"));
  IndPres = static_cast<uint8_t>(InteiroCampo(d, "IndPres"));
  DestOperacao = static_cast<uint8_t>(InteiroCampo(d, "DestOperacao"));
  DataEmissaoNota = DataCampo(d, "data_emissao").Value();
  DataSaida = DataCampo(d, "data_saida").Value();
  DataFatoGerador = DataCampo(d, "data_fato_gerador").Value();
  Situacao = SituacaoDaLetra(TextoCampo(d, "Status"));
  Chave = zyl::Trim(TextoCampo(d, "Chave"));
  Xml_NFe = TextoCampo(d, "XML_NFe");
  QrCodeTexto = TextoCampo(d, "QrCodeTexto");
  Validada = FlagCampo(d, "Validada", false);
  Impressa = FlagCampo(d, "Impressa", false);
  ReferenteCupom = FlagCampo(d, "ReferenteCupom", false);
  IdNatureza = InteiroCampo(d, "IdNatureza");
  IdPedido = InteiroCampo(d, "IdPedido");
  IdCliente = InteiroCampo(d, "IdCliente");
  IdFornecedor = InteiroCampo(d, "IdFornecedor");
  IdPropriedade = InteiroCampo(d, "IdPropriedade");
  IdDocumento = InteiroCampo(d, "IdDocumento");
  RefNF_Id = InteiroCampo(d, "RefNF_Id");
  RefNF_ChaveAcesso = TextoCampo(d, "RefNF_ChaveAcesso");
  Contingencia.DataHora = DataCampo(d, "ContDataHora").Value();
  Contingencia.Justificativa = TextoCampo(d, "ContJustificativa");
  Protocolo.DataHora = DataCampo(d, "RecebimentoData").Value();
  Protocolo.cStat = InteiroCampo(d, "RecebimentoStatus");
  Protocolo.xMotivo = TextoCampo(d, "xMotivo");
  Protocolo.Protocolo = TextoCampo(d, "RecebimentoProtocolo");
  Protocolo.digVal = TextoCampo(d, "digVal");
  NumeroCaixa = InteiroCampo(d, "NumeroCaixa");
  NumeroECF = InteiroCampo(d, "NumeroECF");
  NumeroCOO = InteiroCampo(d, "NumeroCOO");
  IdRegistroPDV = TextoCampo(d, "IdRegistroPDV");
  InfAdFisco = TextoCampo(d, "Inf_AdFisco");
  InfAdicionaisComp = TextoCampo(d, "Inf_Adicionais_Comp");
  InfAdicionais = TextoCampo(d, "Inf_Adicionais");
  TDFeTotais& t = Totais;
  // Totals are zeroed first, so any total without a column here reads as 0.
  t.Zerar();
  t.vBC = RealCampo(d, "TT_vBC");
  t.vICMS = RealCampo(d, "TT_vICMS");
  t.vBCST = RealCampo(d, "TT_vBcSt");
  t.vST = RealCampo(d, "TT_vSt");
  t.vProd = RealCampo(d, "TT_vProd");
  t.vFrete = RealCampo(d, "TT_vFrete");
  t.vSeg = RealCampo(d, "TT_vSeg");
  t.vDesc = RealCampo(d, "TT_vDesc");
  t.vII = RealCampo(d, "TT_vII");
  t.vIPI = RealCampo(d, "TT_vIPI");
  t.vIPIDevol = RealCampo(d, "TT_vIPIDevol");
  t.vPIS = RealCampo(d, "TT_vPIS");
  t.vCOFINS = RealCampo(d, "TT_vCOFINS");
  t.vOutro = RealCampo(d, "TT_vOUTRO");
  t.vNF = RealCampo(d, "TT_vNF");
  t.vFCPST = RealCampo(d, "TT_vFCPST");
  t.vFCP = RealCampo(d, "TT_vFCP");
  t.vFUST = RealCampo(d, "TT_vFUST");
  t.vFUNTTEL = RealCampo(d, "TT_vFUNTTEL");
  t.vRetPIS = RealCampo(d, "TT_vRetPIS");
  t.vRetCOFINS = RealCampo(d, "TT_vRetCOFINS");
  t.vRetCSLL = RealCampo(d, "TT_vRetCSLL");
  t.vRetIRRF = RealCampo(d, "TT_vRetIRRF");
  t.vTribFederal = RealCampo(d, "vTribFederal");
  t.vTribEstadual = RealCampo(d, "vTribEstadual");
  t.vTribMunicipal = RealCampo(d, "vTribMunicipal");
}

bool TNotaFiscal::Save() {
  // An authorised document is never rewritten, and Save still reports success.
  if (Situacao == kSituacaoAutorizada) return true;
  // Rejected or awaiting documents go back to pending, so they can be saved and sent again.
  if (Situacao == kSituacaoRejeitada || Situacao == kSituacaoAguardando) Situacao = kSituacaoPendente;
  // Validation runs before any number or id is drawn, so an invalid document uses up no number.
  if (!Validate()) throw zyl::EValidationError(GetErrors().GetText());
  const int32_t numeroAnterior = nNF;
  const int32_t idAnterior = IdNota;
  // The number is drawn per issuer, not per company. Note the argument order: the series comes
  // before the model.
  if (nNF == 0) nNF = TDFeNumeroSequencial::Proximo(IdEmitente, Ambiente, Serie(), Modelo);
  if (IdNota == 0) IdNota = static_cast<int32_t>(zyl::GenIdPositive("TNFeNota_Gen"));
  const std::string chaveAnterior = Chave;
  // The key is generated after the number and id because it embeds nNF and a code derived from
  // IdNota.
  if (Chave.empty()) Chave = GerarChave();
  try {
    logger_->Info("Gravando " + ToString());
    // Totals are computed before the electronic document's items and totals are built, so the
    // header is written with the values that document carries.
    CalcularTotais();
    // The header's totals and complementary text are those of the electronic document.
    MontarItens();
    MontarTotalizadores();
    std::string texto;
    MontarInfComplementares(texto);
    logger_->Info("Gravando capa da " + ToString());
    GravarCabecalho();
    GravarFilhos();
    logger_->Info("");
  } catch (...) {
    // The drawn number stays used (generators are outside transactions); the record keeps its own state.
    if (State != StatePersisted) {
      nNF = numeroAnterior;
      IdNota = idAnterior;
      Chave = chaveAnterior;
    }
    throw;
  }
  State = StatePersisted;
  return true;
}

void TNotaFiscal::GravarCabecalho() {
  zyl::TQueryBuilder& b = GetQueryBuilder();
  // State decides insert or update. The four columns in the first branch are written only on
  // insert and never changed by a later save.
  const bool inserir = State != StatePersisted;
  b.Init(inserir ? zyl::TQueryBuilderKind::Insert : zyl::TQueryBuilderKind::Update, "TNFeNota");
  if (inserir) {
    b.SetValue("Empresa", Empresa);
    b.SetValue("IdNota", IdNota);
    b.SetValue("Origem", std::string(OrigensNota[Origem < OrigensNota.size() ? Origem : 0]));
    b.SetValue("Usuario", Usuario);
  } else {
    b.Where("Empresa", Empresa);
    b.Where("IdNota", IdNota);
  }
  b.SetValue("IdEmitente", IdEmitente);
  b.SetValue("Modelo", Modelo);
  b.SetValue("Serie", Serie());
  b.SetValue("nNF", nNF);
  b.SetValue("tpNF", static_cast<int32_t>(TipoNF()));
  b.SetValue("TipoEmissao", std::to_string(TipoEmissao + 1));
  b.SetValue("Finalidade", FinalidadeParaTexto(Finalidade));
  b.SetValue("Ambiente", std::to_string(Ambiente + 1));
  b.SetValue("IndPres", static_cast<int32_t>(IndPres));
  b.SetValue("DestOperacao", static_cast<int32_t>(DestOperacao));
  b.SetValue("data_emissao", zyl::DataOuNulo(zyl::TDateTime(DataEmissaoNota)));
  // The exit date is never stored earlier than the emission date.
  b.SetValue("data_saida", zyl::DataOuNulo(zyl::TDateTime(std::max(DataEmissaoNota, DataSaida))));
  b.SetValue("data_fato_gerador", zyl::DataOuNulo(zyl::TDateTime(DataFatoGerador)));
  b.SetValue("Status", LetraSituacaoNota(Situacao));
  b.SetValue("TipoVenda", natureza_ ? static_cast<int32_t>(natureza_->TipoOperacao) : 0);
  b.SetValue("Chave", Chave);
  b.SetValue("Versao", TextoVersaoLayout(Versao));
  b.SetValue("vTribFederal", Totais.vTribFederal);
  b.SetValue("vTribEstadual", Totais.vTribEstadual);
  b.SetValue("vTribMunicipal", Totais.vTribMunicipal);
  // An id of 0 or less is passed as 0 to ReferenciaOuNulo.
  b.SetValue("IdPedido", zyl::ReferenciaOuNulo(IdPedido > 0 ? IdPedido : 0));
  b.SetValue("IdCliente", zyl::ReferenciaOuNulo(IdCliente > 0 ? IdCliente : 0));
  b.SetValue("IdFornecedor", zyl::ReferenciaOuNulo(IdFornecedor > 0 ? IdFornecedor : 0));
  b.SetValue("IdNatureza", IdNatureza);
  b.SetValue("IdPropriedade", IdPropriedade);
  b.SetValue("ReferenteCupom", ReferenteCupom ? "S" : "N");
  b.SetValue("FormaPagto", static_cast<int32_t>(FormaPagto));
  b.SetValue("ContDataHora", zyl::DataOuNulo(zyl::TDateTime(Contingencia.DataHora)));
  b.SetValue("ContJustificativa", Contingencia.Justificativa);
  // Only documents issued in contingency (security form, offline) carry their bookkeeping date now.
  if (TipoEmissao == 1 || TipoEmissao == kTipoEmissaoContingenciaOffLine)
    b.SetValue("DataSped", zyl::DataOuNulo(zyl::TDateTime(Contingencia.DataHora)));
  b.SetValue("RefNF_Id", RefNF_Id);
  b.SetValue("RefNF_ChaveAcesso", RefNF_ChaveAcesso);
  // MontarCabecalho and GravarCamposExtras add further columns to the same builder before it
  // executes.
  MontarCabecalho(b);
  b.SetValue("Inf_AdFisco", InfAdFisco);
  b.SetValue("Inf_Adicionais_Comp", InfAdicionaisComp);
  b.SetValue("Inf_Adicionais", InfAdicionais);
  // The point-of-sale columns are written only when a cash register number is set. Otherwise the
  // stored values stay as they are on update.
  if (NumeroCaixa > 0) {
    b.SetValue("NumeroCaixa", NumeroCaixa);
    b.SetValue("NumeroECF", NumeroECF);
    b.SetValue("NumeroCOO", NumeroCOO);
    b.SetValue("IdRegistroPDV", IdRegistroPDV);
  }
  GravarCamposExtras(b);
  b.Execute();
}

void TNotaFiscal::GravarFilhos() {
  itens_->Empresa = Empresa;
  // Items are written first, and stock accounting is updated at the end from the saved items.
  itens_->Gravar();
  InfoAdicionais().Gravar();
  InfoCompra().Gravar(IdNota);
  DocumentosReferenciados().Gravar(IdNota);
  Fatura().Save();
  GetAutorizadosXML().Gravar(IdNota);
  logger_->Info("Gravando Pagamentos");
  // Payments are replaced as a whole: every stored row is deleted, then the current list is
  // written.
  ExcluirFilhos("TNFEPagamentos");
  GetPagamentos().Gravar();
  GravarTransporte();
  logger_->Info("Gravando Destinatário");
  Destinatario().Save();
  // The addresses are written only when something accessed them during this document's lifetime.
  if (enderecos_) {
    logger_->Info("Gravando endereços de retirada e entrega");
    enderecos_->IdNota = IdNota;
    enderecos_->Save();
  }
  // The order links are stored before the orders are told of the document.
  GetPedidos().Gravar();
  VincularPedidos();
  itens_->AtualizarEstoqueContabil();
  GravarItensExtras();
  GravarFaturamento();
  GravarAgropecuario();
}

void TNotaFiscal::ExcluirFilhos(const std::string& tabela) {
  // Table names come from this program, never from input; refuse anything else outright.
  if (tabela.empty() || !std::all_of(tabela.begin(), tabela.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
      }))
    throw zyl::ZylException("Tabela inválida: " + tabela);
  // The stock movements table is matched ignoring case and is keyed by IdNotaEletronica. A
  // document tied to orders deletes its movements through ExcluirMovimentosPedido instead.
  const bool movimentos = zyl::UpperCase(tabela) == "TESTPRODUTOMOVIMENTO";
  if (!movimentos) {
    zyl::ExecuteSQLFmt("DELETE FROM %s WHERE Empresa=%d AND IdNota=%d", tabela.c_str(), Empresa, IdNota);
  } else if (IdPedido == 0 && GetPedidos().GetCount() == 0) {
    zyl::ExecuteSQLFmt("DELETE FROM %s WHERE Empresa=%d AND IdNotaEletronica=%d", tabela.c_str(), Empresa, IdNota);
  } else {
    ExcluirMovimentosPedido();
  }
}

void TNotaFiscal::GravarTransporte() {
  logger_->Info("Gravando dados do transporte");
  try {
    TDFeTransporte& transporte = GetTransporte();
    transporte.Excluir();
    // The stored transport is always deleted first. With freight mode 9 and no volumes or
    // trailers, nothing is written back.
    if (transporte.modFrete == kModFreteSemTransporte && transporte.vol.empty() && transporte.reboque.empty()) return;
    AtualizarPesosVolume();
    transporte.Gravar();
  } catch (const std::exception& e) {
    logger_->Error("Erro na gravação dos dados do transporte");
    logger_->Error(std::string("Erro: ") + e.what());
    throw;
  }
}

void TNotaFiscal::GravarFaturamento() { ExcluirFilhos("TNFComFaturamento"); }

void TNotaFiscal::VincularPedidos() {
  TDFeListaPedido& pedidos = GetPedidos();
  bool avisado = false;
  for (size_t i = 0; i < pedidos.GetCount(); ++i) {
    TDFePedido& link = pedidos.GetItem(i);
    // Only an order this document read (it brought its items or payments) is told; a link read back
    // from the table was told when it was first saved.
    if (!link.PedidoCarregado()) continue;
    logger_->Info("Vinculando Nota ao Pedido " + std::to_string(link.IdPedido));
    // A link read from an order counts as notified even when its IdPedido is 0 or less.
    if (link.IdPedido > 0) link.GetPedido().VincularNotaFiscal(IdNota);
    avisado = true;
  }
  if (pedidos.GetCount() > 0) {
    // A coupon's link on an order's own document reads no order: the order is the sale.
    if (!avisado && Venda) {
      logger_->Info("Vinculando Nota à Venda");
      Venda->VincularNotaFiscal(IdNota);
    }
    return;
  }
  // With no order links, a sale is notified first. Otherwise the header's IdPedido is loaded
  // through the factory and notified.
  if (Venda) {
    logger_->Info("Vinculando Nota à Venda");
    Venda->VincularNotaFiscal(IdNota);
  } else if (IdPedido > 0) {
    std::unique_ptr<TPedido> pedido = TPedidoFactory::CarregarPedido(IdPedido);
    logger_->Info("Vinculando Nota ao Pedido " + std::to_string(IdPedido));
    pedido->VincularNotaFiscal(IdNota);
  }
}

bool TNotaFiscal::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Every rule adds its message instead of stopping, so one call reports all failures.
  if (itens_->GetCount() == 0) erros.Add("Nenhum item informado na Nota Fiscal");
  if (Finalidade == kFinalidadeDevolucao && DocumentosReferenciados().Itens.empty())
    erros.Add("Obrigatório informar a Nota Referenciada em Nota de Devolução");
  TDFeFatura& fatura = Fatura();
  // The invoice's own errors are merged into this document's list.
  if (!fatura.Validate()) erros.AddAll(fatura.GetErrors());

  // The rural group is read from the tables here when it has not been read yet.
  nfe::TAgropecuario& agro = GetAgropecuario();
  // The CPF is checked only when filled, using its digits only.
  for (const nfe::TDefensivo& receita : agro.defensivo)
    if (!receita.CPFRespTec.empty() && !zyl::IsValidCpf(zyl::OnlyDigits(receita.CPFRespTec)))
      erros.Add("CPF inválido para o Responsável Técnico do defensivo agrícola (NT 2024.003, Grupo ZF03a)");
  // The remaining agrochemical rules apply only when the parameter is on.
  if (zyl::Parametro(zyl::TParametroEnum::NFEValidaDefensivoAgricola)->AsBoolean()) {
    bool temDefensivo = false;
    bool exigeReceita = false;
    for (size_t i = 0; i < itens_->GetCount(); ++i) {
      const TItemNota& item = itens_->GetItem(i);
      if (item.ProdutoEspecifico != kProdutoEspecificoDefensivo) continue;
      temDefensivo = true;
      const std::string cfop = item.GetCFOP();
      // Any agrochemical item whose CFOP is outside kCFOPsSemReceituario requires a prescription.
      if (std::find(kCFOPsSemReceituario.begin(), kCFOPsSemReceituario.end(), cfop) == kCFOPsSemReceituario.end())
        exigeReceita = true;
    }
    const int32_t atividade = Destinatario().Atividade;
    // A missing prescription is an error only for finality 0 and a recipient whose activity is 0
    // or 1.
    if (exigeReceita && agro.defensivo.empty() && Finalidade == 0 && (atividade == 0 || atividade == 1))
      erros.Add("Informe o número da receita/receituário do defensivo agrícola (NT 2024.003, Grupo ZF02)");
    // Prescriptions entered without any agrochemical item are rejected as well.
    if (!agro.defensivo.empty() && !temDefensivo)
      erros.Add(
          "Receituário de defensivo agrícola informado, mas nenhum item da nota é defensivo agrícola (NT 2024.003, "
          "Grupo ZF02)");
  }
  return erros.Count() == 0;
}

void TNotaFiscal::SetReferenteCupom(bool valor) {
  // Setting the flag requires every order link to have a non-zero COO. Clearing it is always
  // accepted.
  if (valor) {
    TDFeListaPedido& pedidos = GetPedidos();
    for (size_t i = 0; i < pedidos.GetCount(); ++i)
      if (pedidos.GetItem(i).COO == 0)
        throw zyl::ZylException(
            "Não foi possível definir a nota como \"Com Cupom Fiscal\" (ECF)!\r\nExiste pedido na nota que não "
            "possui cupom.");
  }
  ReferenteCupom = valor;
}

nfe::TAgropecuario& TNotaFiscal::GetAgropecuario() {
  if (agropecuario_) return *agropecuario_;
  agropecuario_ = std::make_unique<nfe::TAgropecuario>();
  nfe::TAgropecuario& a = *agropecuario_;
  // A document without an id gets an empty group, with nothing read.
  if (IdNota == 0) return a;
  zyl::IQueryPtr guia = zyl::OpenQueryFmt(
      "SELECT tipo, uf, serie, numero FROM TNFeGuiaTransito WHERE Empresa=%d AND IdNota=%d", Empresa, IdNota);
  if (!guia->Eof()) {
    // Only the first guide row is read. A non-numeric type reads as 0, which GravarAgropecuario
    // treats as no guide.
    a.guiaTransito_tpGuia = zyl::StrToIntDef(guia->Fields().at(0).AsString(), 0);
    a.guiaTransito_UFGuia = guia->Fields().at(1).AsString();
    a.guiaTransito_serieGuia = guia->Fields().at(2).AsString();
    a.guiaTransito_nGuia = guia->Fields().at(3).AsString();
  }
  zyl::IQueryPtr receitas = zyl::OpenQueryFmt(
      "SELECT NReceituario, CPFRespTec FROM TNFeDefensivo WHERE Empresa=%d AND IdNota=%d", Empresa, IdNota);
  for (; !receitas->Eof(); receitas->Next())
    a.defensivo.push_back({receitas->Fields().at(0).AsString(), receitas->Fields().at(1).AsString()});
  return a;
}

void TNotaFiscal::GravarAgropecuario() {
  // Never read and never set: the stored rows stand.
  if (!agropecuario_) return;
  const nfe::TAgropecuario& a = *agropecuario_;
  zyl::ExecuteSQLFmt("DELETE FROM TNFeGuiaTransito WHERE Empresa=%d AND IdNota=%d", Empresa, IdNota);
  // A guide type of 0 deletes the stored guide and writes none.
  if (a.guiaTransito_tpGuia != 0) {
    zyl::TQueryBuilder& b = GetQueryBuilder();
    b.Init(zyl::TQueryBuilderKind::Insert, "TNFeGuiaTransito");
    b.SetValue("Empresa", Empresa);
    b.SetValue("IdNota", IdNota);
    b.SetValue("tipo", std::to_string(a.guiaTransito_tpGuia));
    b.SetValue("uf", a.guiaTransito_UFGuia);
    b.SetValue("serie", a.guiaTransito_serieGuia);
    b.SetValue("numero", a.guiaTransito_nGuia);
    b.Execute();
  }
  zyl::ExecuteSQLFmt("DELETE FROM TNFeDefensivo WHERE Empresa=%d AND IdNota=%d", Empresa, IdNota);
  for (const nfe::TDefensivo& receita : a.defensivo) {
    zyl::TQueryBuilder& b = GetQueryBuilder();
    b.Init(zyl::TQueryBuilderKind::Insert, "TNFeDefensivo");
    b.SetValue("Empresa", Empresa);
    b.SetValue("IdNota", IdNota);
    b.SetValue("NReceituario", receita.nReceituario);
    // The CPF is stored as digits only, matching the check in Validate.
    b.SetValue("CPFRespTec", zyl::OnlyDigits(receita.CPFRespTec));
    b.Execute();
  }
}

zyl::TPrimaryKey TNotaFiscal::GetPrimaryKey() const {
  // The key is the pair Empresa and IdNota, the same pair every child query filters on.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdNota", IdNota});
}

std::string TNotaFiscal::ToString() const {
  std::string texto = Modelo == 55 ? "NF-e Modelo 55" : Modelo == 62 ? "NFCom Modelo 62"
                                                    : Modelo == 65 ? "NFC-e Modelo 65"
                                                                   : "NF-e";
  // For example, nNF 42 in series 1 of model 55 reads "NF-e Modelo 55 Nº 000042 Série 001". A zero
  // number or series is left out.
  if (nNF > 0) texto += zyl::Format(" Nº %.6d", nNF);
  if (Serie() > 0) texto += zyl::Format(" Série %.3d", Serie());
  return texto;
}

void TNotaFiscal::AtualizarSituacao(uint8_t situacao) {
  // The in-memory situation changes before the update, and only the Status column is written.
  Situacao = situacao;
  zyl::ExecuteSQL(zyl::Format("UPDATE TNFENota SET Status=%s WHERE Empresa=%d AND IdNota=%d",
                              zyl::QuoteSqlText(LetraSituacaoNota(situacao)), Empresa, IdNota));
  // Only cancellation touches stock movements.
  if (situacao != kSituacaoCancelada) return;
  // For origin GER, rows in warehouse 99 stop moving both physical and accounting stock. For other
  // origins, rows outside warehouse 99 stop only accounting stock.
  if (Origem == kOrigemGER)
    zyl::ExecuteSQLFmt(
        "UPDATE TEstProdutoMovimento SET MovimentaEstoque=0, MovimentaEstoqueContabil=0 WHERE Empresa=%d AND "
        "IdNotaEletronica=%d AND IdAlmox=99",
        Empresa, IdNota);
  else
    zyl::ExecuteSQLFmt(
        "UPDATE TEstProdutoMovimento SET MovimentaEstoqueContabil=0 WHERE Empresa=%d AND IdNotaEletronica=%d AND "
        "IdAlmox<>99",
        Empresa, IdNota);
}

void TNotaFiscal::MarcarImpressa(bool impressa) {
  // The flag is set in memory and written straight to its column, without a full Save.
  Impressa = impressa;
  zyl::ExecuteSQLFmt("UPDATE TNFENota SET Impressa='%s' WHERE Empresa=%d AND IdNota=%d", impressa ? "S" : "N",
                     Empresa, IdNota);
}

}  // namespace vexa
