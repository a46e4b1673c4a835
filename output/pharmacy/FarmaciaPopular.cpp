/*
 * Loads, saves and reverses a benefit request and the per-item lines of a sale. TFarmaciaPopular
 * reads its request row by session company and request id, then each sale item's line by order id
 * and the item's movement id; saving rewrites the request row and inserts one line row per
 * non-cancelled item. Reversal builds a request from the authorised, non-cancelled items and calls
 * the service, retrying only on a connection failure. It copies the answer into the request and
 * the matched lines, and once Estornada() holds it writes them, first on a cloned connection with
 * a no-wait transaction and otherwise through the caller's query. Items always come from the sale;
 * with no sale there are none.
 */
#include "output/pharmacy/FarmaciaPopular.h"

#include "catalog/Campos.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Format.h"
#include "foundation/util/Messages.h"
#include "foundation/util/PasswordScrambler.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"
#include "foundation/util/Utf8.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Client.h"

#include <ibase.h>

#include <cctype>

namespace vexa {

namespace {

// One line row, keyed by session company, order and the item's identifier, which RecarregarItens
// fills with the item's movement id.
constexpr char kSelectItem[] =
    "SELECT * FROM TVdaFarmaciaPopularItem WHERE Empresa = :Empresa AND IdPedido = :IdPedido AND "
    "Identificador = :Identificador";
// The request row, keyed by session company and request id.
constexpr char kSelectSolicitacao[] =
    "SELECT * FROM TVdaFarmaciaPopular WHERE Empresa = :Empresa AND IdSolicitacao = :IdSolicitacao";
// Looked up by code alone, with no company filter.
constexpr char kSelectRetorno[] = "SELECT Descricao, Motivo FROM TGerFPopularRetorno WHERE Codigo = :Codigo";
// An UPDATE only: it never creates the request row, so the row must exist before
// GravarPreAutorizacao runs.
constexpr char kAtualizarPreAutorizacao[] =
    "UPDATE TVdaFarmaciaPopular SET IdPedido = :IdPedido, IdMedico = :IdMedico, Fase = :Fase, "
    "ClienteCPF = :ClienteCPF, ReceitaData = :ReceitaData, CupomFiscal = :CupomFiscal, "
    "VendedorLogin = :VendedorLogin, VendedorSenha = :VendedorSenha, ReqRetorno = :ReqRetorno, "
    "ReqRetornoDescricao = :ReqRetornoDescricao, ReqRetornoNomePaciente = :ReqRetornoNomePaciente, "
    "ReqRetornoCodigoDataSus = :ReqRetornoCodigoDataSus, AutRetorno = :AutRetorno, "
    "AutRetornoDescricao = :AutRetornoDescricao, AutRetornoNomePaciente = :AutRetornoNomePaciente, "
    "AutRetornoCodigoDataSus = :AutRetornoCodigoDataSus, AutRetornoCupomVinculado = :AutRetornoCupomVinculado, "
    "EstRetorno = :EstRetorno, EstRetornoDescricao = :EstRetornoDescricao, "
    "EstRetornoCodigoDataSus = :EstRetornoCodigoDataSus "
    "WHERE Empresa = :Empresa AND IdSolicitacao = :IdSolicitacao";
// Line rows are inserted on each pre-authorisation save and never updated by that save.
constexpr char kInserirItem[] =
    "INSERT INTO TVdaFarmaciaPopularItem (Empresa, IdSolicitacao, Identificador, IdPedido, Posologia, CodBarras, "
    "QtdeAutorizada, ValorParcelaMS, ValorParcelaPaciente, ReqRetorno, ReqRetornoDescricao, AutRetorno, "
    "AutRetornoDescricao, EstRetorno, EstRetornoDescricao) VALUES (:Empresa, :IdSolicitacao, :Identificador, "
    ":IdPedido, :Posologia, :CodBarras, :QtdeAutorizada, :ValorParcelaMS, :ValorParcelaPaciente, :ReqRetorno, "
    ":ReqRetornoDescricao, :AutRetorno, :AutRetornoDescricao, :EstRetorno, :EstRetornoDescricao)";
// The phase is set to 3 in the statement itself, so callers pass only the reversal answer and the
// keys.
constexpr char kAtualizarEstorno[] =
    "UPDATE TVdaFarmaciaPopular SET Fase = 3, EstRetorno = :EstRetorno, EstRetornoDescricao = :EstRetornoDescricao, "
    "EstRetornoCodigoDataSus = :EstRetornoCodigoDataSus WHERE Empresa = :Empresa AND IdSolicitacao = :IdSolicitacao";
constexpr char kAtualizarEstornoItem[] =
    "UPDATE TVdaFarmaciaPopularItem SET EstRetorno = :EstRetorno, EstRetornoDescricao = :EstRetornoDescricao "
    "WHERE Empresa = :Empresa AND IdSolicitacao = :IdSolicitacao AND Identificador = :Identificador";
// The same two for a connection of its own, values in order.
constexpr char kAtualizarEstornoApartado[] =
    "UPDATE TVdaFarmaciaPopular SET Fase = 3, EstRetorno = ?, EstRetornoDescricao = ?, EstRetornoCodigoDataSus = ? "
    "WHERE Empresa = ? AND IdSolicitacao = ?";
constexpr char kAtualizarEstornoItemApartado[] =
    "UPDATE TVdaFarmaciaPopularItem SET EstRetorno = ?, EstRetornoDescricao = ? "
    "WHERE Empresa = ? AND IdSolicitacao = ? AND Identificador = ?";

// Total calls to the service, the first included; the third connection failure is raised to the
// caller.
constexpr int kTentativasEstorno = 3;

// Every progress message goes to the root logger at info level.
void Logar(const std::string& texto) {
  zyl::RootLogger()->Info(texto);
}

// Written as the salesperson record writes its service password, so it reads back with its case.
std::string SenhaGravada(const std::string& senha) {
  // An empty password stays empty, so TextoOuNulo receives an empty text instead of a scrambled
  // one.
  return senha.empty() ? std::string() : zyl::EncodeStoredPassword(senha, zyl::ScramblerSettings().BuiltInKey);
}

std::string SenhaLida(const std::string& gravada) {
  if (gravada.empty()) return {};
  try {
    // A stored value the scrambler rejects is returned exactly as stored.
    return zyl::UnscrambleBuiltIn(gravada);
  } catch (const zyl::EPasswordScrambler&) {
    return gravada;  // an older row written in clear
  }
}

// Characters (not bytes) from the 1-based position, at most count.
std::string CopiaUtf8(const std::string& texto, size_t inicio, size_t count) {
  // The first inicio - 1 characters are skipped by their byte length, so inicio must be at least
  // 1. Example: "X1Y2 - Ok" with inicio 8 and count 200 skips "X1Y2 - " and returns "Ok"; a start
  // past the end returns an empty text.
  const size_t pular = zyl::Utf8Left(texto, inicio - 1).size();
  if (pular >= texto.size()) return {};
  return std::string(zyl::Utf8Left(std::string_view(texto).substr(pular), count));
}

// Keeps only letters and digits of the company's document, e.g. "12.345.678/0001-90" gives
// "12345678000190"; with no current company it is empty.
std::string CnpjEmpresa() {
  std::string cnpj;
  if (std::shared_ptr<TEmpresa> empresa = EmpresaAtual())
    for (unsigned char c : empresa->GetCpfCnpj())
      if (std::isalnum(c)) cnpj += static_cast<char>(c);
  return cnpj;
}

// An empty text is passed as a default fb::Value rather than as an empty string, for the
// positional statements.
fb::Value TextoFb(const std::string& texto) {
  return texto.empty() ? fb::Value() : fb::Value(texto);
}

}  // namespace

// Exactly these four codes count as authorised; any other, an empty one included, does not.
bool CodigoFPopularAutorizado(const std::string& codigo) {
  return codigo == "00R" || codigo == "01R" || codigo == "42A" || codigo == "23R";
}

// ---- the line ------------------------------------------------------------------------------------------

void TFPopularItem::Carregar(int32_t idPedido, int32_t identificador) {
  // Cleared first, so a missing row leaves the line empty; Limpar leaves Posologia as it was.
  Limpar();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectItem,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdPedido", zyl::Variant(idPedido)},
                        {"Identificador", zyl::Variant(identificador)}});
  // Only the first matching row is read.
  if (!query.Eof()) {
    Posologia = InteiroCampo(query, "Posologia");
    QtdeAutorizada = InteiroCampo(query, "QtdeAutorizada");
    ValorParcelaMS = RealCampo(query, "ValorParcelaMS");
    ValorParcelaPaciente = RealCampo(query, "ValorParcelaPaciente");
    ReqRetorno = TextoCampo(query, "ReqRetorno");
    ReqRetornoDescricao = TextoCampo(query, "ReqRetornoDescricao");
    AutRetorno = TextoCampo(query, "AutRetorno");
    AutRetornoDescricao = TextoCampo(query, "AutRetornoDescricao");
    EstRetorno = TextoCampo(query, "EstRetorno");
    EstRetornoDescricao = TextoCampo(query, "EstRetornoDescricao");
  }
  query.Close();
}

// Resets quantities, values and all three answer pairs; Posologia and ValorTotal are not touched.
void TFPopularItem::Limpar() {
  QtdeAutorizada = 0;
  ValorParcelaMS = 0;
  ValorParcelaPaciente = 0;
  ReqRetorno.clear();
  ReqRetornoDescricao.clear();
  AutRetorno.clear();
  AutRetornoDescricao.clear();
  EstRetorno.clear();
  EstRetornoDescricao.clear();
}

void TFPopularItem::AssignTo(zyl::TActiveRecord& target) const {
  // Only another TFPopularItem gets the fields, ValorTotal included, which Carregar never reads;
  // any other target goes to the base class.
  auto* outro = dynamic_cast<TFPopularItem*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->Posologia = Posologia;
  outro->QtdeAutorizada = QtdeAutorizada;
  outro->ValorTotal = ValorTotal;
  outro->ValorParcelaMS = ValorParcelaMS;
  outro->ValorParcelaPaciente = ValorParcelaPaciente;
  outro->ReqRetorno = ReqRetorno;
  outro->ReqRetornoDescricao = ReqRetornoDescricao;
  outro->AutRetorno = AutRetorno;
  outro->AutRetornoDescricao = AutRetornoDescricao;
  outro->EstRetorno = EstRetorno;
  outro->EstRetornoDescricao = EstRetornoDescricao;
}

// ---- the request ---------------------------------------------------------------------------------------

TFarmaciaPopular::TFarmaciaPopular(zyl::TCreateKey key, IVendaFarmaciaPopular* venda)
    : TActiveRecord(key), venda_(venda), profissional_(zyl::NewRecord<TProfissionalSaude>()) {}

std::vector<IItemFarmaciaPopular*> TFarmaciaPopular::Itens() const {
  // A fresh vector from the sale on each call, empty when the request has no sale.
  return venda_ ? venda_->ItensFarmaciaPopular() : std::vector<IItemFarmaciaPopular*>();
}

void TFarmaciaPopular::SetIdProfissional(int32_t id) {
  // The professional is loaded before the id is stored, so a Load that throws leaves the old id.
  profissional_->Load(id);
  idProfissional_ = id;
}

void TFarmaciaPopular::LimparRetornos() {
  // Clears the request, authorisation and reversal answers only; identity, buyer, prescription and
  // phase stay.
  ReqRetorno.clear();
  ReqRetornoDescricao.clear();
  ReqRetornoNomePaciente.clear();
  ReqRetornoCodigoDataSus.clear();
  AutRetorno.clear();
  AutRetornoDescricao.clear();
  AutRetornoNomePaciente.clear();
  AutRetornoCodigoDataSus.clear();
  AutRetornoCupomVinculado.clear();
  EstRetorno.clear();
  EstRetornoDescricao.clear();
  EstRetornoCodigoDataSus.clear();
}

void TFarmaciaPopular::Limpar() {
  // A full reset to phase 0 that also clears the line of every sale item.
  IdSolicitacao = 0;
  idProfissional_ = 0;
  profissional_->Limpar();
  CompradorCPF.clear();
  ReceitaData = zyl::TDateTime();
  CupomFiscal.clear();
  VendedorLogin.clear();
  VendedorSenha.clear();
  LimparRetornos();
  Fase = 0;
  for (IItemFarmaciaPopular* item : Itens()) item->ItemFarmaciaPopular().Limpar();
}

void TFarmaciaPopular::Reiniciar() {
  // Keeps the request id, buyer, professional and phase, but drops the receipt and all answers so
  // the request can be sent again.
  CupomFiscal.clear();
  LimparRetornos();
  if (!venda_) return;
  venda_->BeginUpdate();
  // The catch pairs EndUpdate with BeginUpdate when clearing a line throws, then rethrows.
  try {
    for (IItemFarmaciaPopular* item : Itens()) item->ItemFarmaciaPopular().Limpar();
  } catch (...) {
    venda_->EndUpdate();
    throw;
  }
  venda_->EndUpdate();
}

void TFarmaciaPopular::Load(int64_t id) {
  // Id 0 leaves the object untouched, not even cleared.
  if (id == 0) return;
  // Cleared before the query, so an id without a row leaves a cleared object whose State is
  // unchanged.
  Limpar();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectSolicitacao,
                       {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdSolicitacao", zyl::Variant(static_cast<int32_t>(id))}});
  if (query.Eof()) {
    query.Close();
    return;
  }
  IdSolicitacao = InteiroCampo(query, "IdSolicitacao");
  // The professional id is held until the query is closed and applied by SetIdProfissional
  // afterwards.
  const int32_t medico = InteiroCampo(query, "IdMedico");
  Fase = InteiroCampo(query, "Fase");
  IdPedido = InteiroCampo(query, "IdPedido");
  CompradorCPF = TextoCampo(query, "ClienteCPF");
  ReceitaData = DataCampo(query, "ReceitaData");
  CupomFiscal = TextoCampo(query, "CupomFiscal");
  VendedorLogin = TextoCampo(query, "VendedorLogin");
  // Stored scrambled; read back through SenhaLida so rows written in clear still load.
  VendedorSenha = SenhaLida(TextoCampo(query, "VendedorSenha"));
  ReqRetorno = TextoCampo(query, "ReqRetorno");
  ReqRetornoDescricao = TextoCampo(query, "ReqRetornoDescricao");
  ReqRetornoNomePaciente = TextoCampo(query, "ReqRetornoNomePaciente");
  ReqRetornoCodigoDataSus = TextoCampo(query, "ReqRetornoCodigoDataSus");
  AutRetorno = TextoCampo(query, "AutRetorno");
  AutRetornoDescricao = TextoCampo(query, "AutRetornoDescricao");
  AutRetornoNomePaciente = TextoCampo(query, "AutRetornoNomePaciente");
  AutRetornoCodigoDataSus = TextoCampo(query, "AutRetornoCodigoDataSus");
  const std::string cupom = TextoCampo(query, "AutRetornoCupomVinculado");
  // The stored column reads back as a single entry: a list of "A" and "B" saved as "A\r\nB"
  // returns one entry holding both.
  if (!cupom.empty()) AutRetornoCupomVinculado.push_back(cupom);
  EstRetorno = TextoCampo(query, "EstRetorno");
  EstRetornoDescricao = TextoCampo(query, "EstRetornoDescricao");
  EstRetornoCodigoDataSus = TextoCampo(query, "EstRetornoCodigoDataSus");
  query.Close();
  SetIdProfissional(medico);
  // Marked persisted only when a row was found.
  State = StatePersisted;
  // Uses the IdPedido just read, so the lines match the loaded request.
  RecarregarItens();
}

void TFarmaciaPopular::RecarregarItens() {
  // Each item's line is reloaded by the order id and that item's movement id.
  for (IItemFarmaciaPopular* item : Itens()) item->ItemFarmaciaPopular().Carregar(IdPedido, item->GetIdMovimento());
}

void TFarmaciaPopular::GravarPreAutorizacao() {
  // Without a request id nothing is written and the phase stays as it is.
  if (IdSolicitacao == 0) return;
  Logar("Farmacia Popular \r\nGravando pré-autorização");
  const int32_t empresa = zyl::IdEmpresaSessao();
  // Phase 0 is written as 1 and any other phase as it is, e.g. 3 stays 3.
  zyl::IQuery& query = GetQuery();
  // Phase and answers as loaded: saving the sale again must not forget an authorisation or a reversal.
  zyl::ExecutarComValores(
      query, kAtualizarPreAutorizacao,
      {{"IdPedido", zyl::Variant(IdPedido)},
       {"IdMedico", zyl::ReferenciaOuNulo(idProfissional_)},
       {"Fase", zyl::Variant(Fase > 0 ? Fase : 1)},
       {"ClienteCPF", zyl::TextoOuNulo(CompradorCPF)},
       {"ReceitaData", zyl::DataOuNulo(ReceitaData)},
       {"CupomFiscal", zyl::TextoOuNulo(CupomFiscal)},
       {"VendedorLogin", zyl::TextoOuNulo(VendedorLogin)},
       {"VendedorSenha", zyl::TextoOuNulo(SenhaGravada(VendedorSenha))},
       {"ReqRetorno", zyl::TextoOuNulo(ReqRetorno)},
       {"ReqRetornoDescricao", zyl::TextoOuNulo(ReqRetornoDescricao)},
       {"ReqRetornoNomePaciente", zyl::TextoOuNulo(ReqRetornoNomePaciente)},
       {"ReqRetornoCodigoDataSus", zyl::TextoOuNulo(ReqRetornoCodigoDataSus)},
       {"AutRetorno", zyl::TextoOuNulo(AutRetorno)},
       {"AutRetornoDescricao", zyl::TextoOuNulo(AutRetornoDescricao)},
       {"AutRetornoNomePaciente", zyl::TextoOuNulo(AutRetornoNomePaciente)},
       {"AutRetornoCodigoDataSus", zyl::TextoOuNulo(AutRetornoCodigoDataSus)},
       {"AutRetornoCupomVinculado", zyl::TextoOuNulo(zyl::Join(AutRetornoCupomVinculado, "\r\n"))},
       {"EstRetorno", zyl::TextoOuNulo(EstRetorno)},
       {"EstRetornoDescricao", zyl::TextoOuNulo(EstRetornoDescricao)},
       {"EstRetornoCodigoDataSus", zyl::TextoOuNulo(EstRetornoCodigoDataSus)},
       {"Empresa", zyl::Variant(empresa)},
       {"IdSolicitacao", zyl::Variant(IdSolicitacao)}});
  // Cancelled items get no line row; every other item inserts one keyed by its movement id.
  for (IItemFarmaciaPopular* item : Itens()) {
    if (item->GetCancelado()) continue;
    const TFPopularItem& linha = item->ItemFarmaciaPopular();
    zyl::ExecutarComValores(query, kInserirItem,
                            {{"Empresa", zyl::Variant(empresa)},
                             {"IdSolicitacao", zyl::Variant(IdSolicitacao)},
                             {"Identificador", zyl::Variant(item->GetIdMovimento())},
                             {"IdPedido", zyl::Variant(IdPedido)},
                             {"Posologia", zyl::Variant(linha.Posologia)},
                             {"CodBarras", zyl::TextoOuNulo(item->GetCodigoBarrasFarmaciaPopular())},
                             {"QtdeAutorizada", zyl::Variant(linha.QtdeAutorizada)},
                             {"ValorParcelaMS", zyl::Variant(linha.ValorParcelaMS)},
                             {"ValorParcelaPaciente", zyl::Variant(linha.ValorParcelaPaciente)},
                             {"ReqRetorno", zyl::TextoOuNulo(linha.ReqRetorno)},
                             {"ReqRetornoDescricao", zyl::TextoOuNulo(linha.ReqRetornoDescricao)},
                             {"AutRetorno", zyl::TextoOuNulo(linha.AutRetorno)},
                             {"AutRetornoDescricao", zyl::TextoOuNulo(linha.AutRetornoDescricao)},
                             {"EstRetorno", zyl::TextoOuNulo(linha.EstRetorno)},
                             {"EstRetornoDescricao", zyl::TextoOuNulo(linha.EstRetornoDescricao)}});
  }
  // Brings the phase in memory in line with the 1 written for a phase of 0.
  if (Fase == 0) Fase = 1;
}

UsuarioFarmaciaDTO TFarmaciaPopular::UsuarioFarmacia() const {
  UsuarioFarmaciaDTO usuario;
  // The pharmacy's credentials come from parameters; the salesperson's come from the request.
  usuario.usuarioFarmacia = zyl::Parametro(zyl::TParametroEnum::FPopularEmail)->AsString();
  usuario.senhaFarmacia = zyl::Parametro(zyl::TParametroEnum::FPopularSenha)->AsString();
  usuario.usuarioVendedor = VendedorLogin;
  usuario.senhaVendedor = VendedorSenha;
  return usuario;
}

std::string TFarmaciaPopular::DescricaoRetorno(const std::string& codigo) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectRetorno, {{"Codigo", zyl::Variant(codigo)}});
  // An unknown code yields a message naming it, not an exception.
  if (query.Eof()) {
    query.Close();
    return "Código DataSUS [" + codigo + "] não registrado no banco de dados.";
  }
  // Description, reason and code, each on its own line.
  std::string texto = TextoCampo(query, "Descricao") + "\r\nMotivo: " + TextoCampo(query, "Motivo") +
                      "\r\nCódigo: " + codigo;
  query.Close();
  return texto;
}

EstornoDTO TFarmaciaPopular::PedidoEstorno() const {
  EstornoDTO pedido;
  // The reversal names the request answer's code and the company's document with punctuation
  // removed.
  pedido.nuAutorizacao = ReqRetornoCodigoDataSus;
  pedido.nuCnpj = CnpjEmpresa();
  for (IItemFarmaciaPopular* item : Itens()) {
    // Only non-cancelled, authorised lines are returned, each for its full authorised quantity.
    if (item->GetCancelado() || !item->ItemFarmaciaPopular().Autorizado()) continue;
    MedicamentoDTO medicamento;
    medicamento.coCodigoBarra = item->GetCodigoBarrasFarmaciaPopular();
    medicamento.qtDevolvida = item->ItemFarmaciaPopular().QtdeAutorizada;
    pedido.arrMedicamentoDTO.push_back(std::move(medicamento));
  }
  return pedido;
}

ConfirmacaoEstornoDTO TFarmaciaPopular::SolicitarEstorno(const EstornoDTO& pedido) {
  const int ambiente = zyl::Parametro(zyl::TParametroEnum::FPopularAmbiente)->AsInteger();
  // CriarServico, when set, replaces the default service for the configured environment.
  std::unique_ptr<ServicoSolicitacaoWS> servico = CriarServico ? CriarServico(ambiente) : GetServicoSolicitacaoWS(ambiente);
  const UsuarioFarmaciaDTO usuario = UsuarioFarmacia();
  for (int tentativa = 1;; ++tentativa) {
    Logar("Farmacia Popular \r\nFase 3 - Solicitando estorno.\r\nTentativa " + std::to_string(tentativa));
    try {
      // Any exception other than a connection failure leaves on the first attempt.
      return servico->executarEstorno(pedido, usuario);
    } catch (const ESemConexaoFarmaciaPopular& e) {
      // Only a call that never reached the service is tried again: one that did may have reversed already.
      if (tentativa == kTentativasEstorno) throw zyl::ZylException(e.what());
      // Waits between attempts, never after the last: two failures give two waits, and the third
      // raises ZylException with the same message.
      if (Esperar) Esperar(1000);
    }
  }
}

bool TFarmaciaPopular::Estornar() {
  // Returns false without calling the service unless the request is authorised and not yet
  // reversed.
  if (!Autorizada() || Estornada()) return false;
  Logar("Farmacia Popular \r\nEstornando autorização");
  // Without internet it shows a message and returns false; nothing is changed.
  if (!zyl::IsInternetConnected()) {
    zyl::ExibirMensagem("Computador sem conexão com a internet", zyl::TMessageKind::Informacao);
    return false;
  }
  // Throws if every attempt fails to connect, leaving the answers unchanged.
  const ConfirmacaoEstornoDTO resposta = SolicitarEstorno(PedidoEstorno());
  Logar(DescricaoRetorno(resposta.inSituacaoEstorno));
  // The answer is kept in memory before any check, so a refused reversal still holds it but is not
  // written.
  EstRetorno = resposta.inSituacaoEstorno;
  EstRetornoDescricao = resposta.descMensagemErro;
  EstRetornoCodigoDataSus = resposta.nuEstorno;
  for (const MedicamentoDTO& medicamento : resposta.arrMedicamentoDTO) {
    // A barcode in the answer that no sale item carries throws, and the remaining lines are not
    // updated.
    IItemFarmaciaPopular* item = venda_ ? venda_->ItemPorCodigoBarras(medicamento.coCodigoBarra) : nullptr;
    if (!item)
      throw zyl::ERecordNotFound("Produto não encontrado! Código de barras: " + medicamento.coCodigoBarra);
    TFPopularItem& linha = item->ItemFarmaciaPopular();
    // The first four characters become the code and those from the eighth on, at most 200, the
    // description.
    linha.EstRetorno = CopiaUtf8(medicamento.inAutorizacaoEstorno, 1, 4);
    linha.EstRetornoDescricao = CopiaUtf8(medicamento.inAutorizacaoEstorno, 8, 200);
  }
  // Judged only after the answer has been copied.
  if (!Estornada()) {
    zyl::ExibirMensagem("Estorno não autorizado pelo DataSUS", zyl::TMessageKind::Erro);
    return false;
  }
  // Written before the phase changes, so a failed write leaves the phase as it was.
  GravarEstorno();
  Fase = 3;
  return true;
}

void TFarmaciaPopular::GravarEstorno() {
  Logar("Farmacia Popular \r\nGravando estorno autorização");
  std::vector<IItemFarmaciaPopular*> itens;
  // Only non-cancelled items are written, matching the rows GravarPreAutorizacao inserted.
  for (IItemFarmaciaPopular* item : Itens())
    if (!item->GetCancelado()) itens.push_back(item);
  std::vector<IItemFarmaciaPopular*> pendentes = itens;
  // On failure, the request row and every line are written through the caller's query instead.
  if (!GravarEstornoApartado(pendentes)) {
    ExecutarComValores(GetQuery(), kAtualizarEstorno,
                       {{"EstRetorno", zyl::TextoOuNulo(EstRetorno)},
                        {"EstRetornoDescricao", zyl::TextoOuNulo(EstRetornoDescricao)},
                        {"EstRetornoCodigoDataSus", zyl::TextoOuNulo(EstRetornoCodigoDataSus)},
                        {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdSolicitacao", zyl::Variant(IdSolicitacao)}});
    // All lines are pending again, because the caller's transaction writes the request row too.
    pendentes = itens;
  }
  // After a successful own write, only the lines that connection did not find are left here.
  GravarEstornoItens(pendentes);
}

void TFarmaciaPopular::GravarEstornoItens(const std::vector<IItemFarmaciaPopular*>& itens) {
  for (IItemFarmaciaPopular* item : itens) {
    const TFPopularItem& linha = item->ItemFarmaciaPopular();
    // One update per item, keyed by its movement id.
    ExecutarComValores(GetQuery(), kAtualizarEstornoItem,
                       {{"EstRetorno", zyl::TextoOuNulo(linha.EstRetorno)},
                        {"EstRetornoDescricao", zyl::TextoOuNulo(linha.EstRetornoDescricao)},
                        {"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                        {"IdSolicitacao", zyl::Variant(IdSolicitacao)},
                        {"Identificador", zyl::Variant(item->GetIdMovimento())}});
  }
}

// The reversal is already done at the service, so what it answered must outlive the caller's transaction.
// Written on a connection of its own without waiting: a row the caller holds (or has not committed) is
// left to the caller's transaction. The lines this connection did not find stay in `pendentes`.
bool TFarmaciaPopular::GravarEstornoApartado(std::vector<IItemFarmaciaPopular*>& pendentes) {
  zyl::TSQLConnection* atual = zyl::ThreadConnection();
  // Without a connected thread connection, it returns false and leaves the writing to the caller.
  if (!atual || !atual->Connected()) return false;
  std::unique_ptr<zyl::TSQLConnection> propria;
  try {
    // A clone that cannot be made is logged as a warning and returns false.
    propria = zyl::CloneConnection(atual);
  } catch (const std::exception& e) {
    zyl::RootLogger()->Warn(std::string("Farmacia Popular: conexão própria indisponível: ") + e.what());
    return false;
  }
  fb::Attachment& att = propria->Attachment();
  fb::TransactionOptions opcoes;
  // No wait: a row held by the caller's transaction raises a lock conflict at once instead of
  // blocking.
  opcoes.wait = false;
  std::unique_ptr<fb::Transaction> tra = att.StartTransaction(opcoes);
  const int64_t empresa = zyl::IdEmpresaSessao();
  try {
    // Zero rows means this connection cannot see the request row, so it rolls back and the caller
    // writes everything.
    if (att.Execute(*tra, kAtualizarEstornoApartado,
                    {TextoFb(EstRetorno), TextoFb(EstRetornoDescricao), TextoFb(EstRetornoCodigoDataSus),
                     fb::Value(empresa), fb::Value(static_cast<int64_t>(IdSolicitacao))}) == 0) {
      tra->Rollback();
      return false;
    }
    std::vector<IItemFarmaciaPopular*> naoEncontrados;
    for (IItemFarmaciaPopular* item : pendentes) {
      const TFPopularItem& linha = item->ItemFarmaciaPopular();
      // A line this connection does not find is kept for the caller's query.
      if (att.Execute(*tra, kAtualizarEstornoItemApartado,
                      {TextoFb(linha.EstRetorno), TextoFb(linha.EstRetornoDescricao), fb::Value(empresa),
                       fb::Value(static_cast<int64_t>(IdSolicitacao)),
                       fb::Value(static_cast<int64_t>(item->GetIdMovimento()))}) == 0)
        naoEncontrados.push_back(item);
    }
    tra->Commit();
    // Replaced only after the commit, so on any failure the caller's list stays whole.
    pendentes = std::move(naoEncontrados);
    return true;
  } catch (const fb::Error& e) {
    if (tra->Active()) tra->Rollback();
    // A lock conflict or deadlock hands the writing to the caller; any other error is rethrown
    // after the rollback.
    if (e.HasCode(isc_lock_conflict) || zyl::IsDeadlock(e)) return false;
    throw;
  }
}

void TFarmaciaPopular::AssignTo(zyl::TActiveRecord& target) const {
  // Only another TFarmaciaPopular gets the fields; the professional is copied through its own
  // AssignTo, while the sale and State are not copied.
  auto* outro = dynamic_cast<TFarmaciaPopular*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->IdSolicitacao = IdSolicitacao;
  outro->idProfissional_ = idProfissional_;
  profissional_->AssignTo(*outro->profissional_);
  outro->CompradorCPF = CompradorCPF;
  outro->ReceitaData = ReceitaData;
  outro->CupomFiscal = CupomFiscal;
  outro->VendedorLogin = VendedorLogin;
  outro->VendedorSenha = VendedorSenha;
  outro->ReqRetorno = ReqRetorno;
  outro->ReqRetornoDescricao = ReqRetornoDescricao;
  outro->ReqRetornoNomePaciente = ReqRetornoNomePaciente;
  outro->ReqRetornoCodigoDataSus = ReqRetornoCodigoDataSus;
  outro->AutRetorno = AutRetorno;
  outro->AutRetornoDescricao = AutRetornoDescricao;
  outro->AutRetornoNomePaciente = AutRetornoNomePaciente;
  outro->AutRetornoCodigoDataSus = AutRetornoCodigoDataSus;
  outro->AutRetornoCupomVinculado = AutRetornoCupomVinculado;
  outro->EstRetorno = EstRetorno;
  outro->EstRetornoDescricao = EstRetornoDescricao;
  outro->EstRetornoCodigoDataSus = EstRetornoCodigoDataSus;
  outro->IdPedido = IdPedido;
  outro->Fase = Fase;
}

}  // namespace vexa
