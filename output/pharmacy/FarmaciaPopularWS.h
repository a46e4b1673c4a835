/*
 * Declares the service's request and answer types, the abstract service, and the factory that
 * builds its SOAP proxy. Every type lists its fields once through a Campos template. The same list
 * drives writing the request and reading the answer, so a field's name string must match the
 * service's element name exactly. Callers use ServicoSolicitacaoWS, which tests can implement
 * directly. The real proxy sends each request through a TClienteHttpFarmaciaPopular that can be
 * swapped, and it tells a failure before sending apart from one after sending.
 */
#pragma once

// The government's Farmácia Popular authorisation service: its data types and its five document-style SOAP
// operations, over libxml2 and the shared HTTPS client. Endpoints and the XML namespace are settings
// (section "FarmaciaPopular": EnderecoProducao, EnderecoHomologacao, Namespace, ArquivoCA).

#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "platform/net/HttpsClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// The call never reached the service (no connection, a refused handshake): trying again is safe.
ZYL_DECLARE_EXCEPTION(ESemConexaoFarmaciaPopular, zyl::ZylException);

// Each type lists its fields, in the service's order, through Campos; the SOAP client reads and writes
// them by those names.

struct MedicamentoDTO {
  // The element name used for each entry when a list of these is written.
  static constexpr char kNome[] = "MedicamentoDTO";
  // Quantities below are doubles, written with FloatToStr, and read back through StrToFloat.
  std::string coCodigoBarra, dsUnidApresentacao, inAutorizacaoEstorno, inAutorizacaoMedicamento;
  double qtAutorizada = 0, qtDevolvida = 0, qtEstornada = 0, qtPrescrita = 0, qtSolicitada = 0;
  std::string statusTransacao;
  double vlPrecoSubsidiadoMS = 0, vlPrecoSubsidiadoPaciente = 0, vlPrecoSubsidiadoPacientePosEstorno = 0,
         vlPrecoVenda = 0, vlrSubsidiadoMSPosEstorno = 0, vlrTotalVendaPosEstorno = 0;

  // The call order is the order the elements are written in. Reading looks fields up by name, so
  // the order does not matter there.
  template <class V>
  void Campos(V& v) {
    v("coCodigoBarra", coCodigoBarra), v("dsUnidApresentacao", dsUnidApresentacao);
    v("inAutorizacaoEstorno", inAutorizacaoEstorno), v("inAutorizacaoMedicamento", inAutorizacaoMedicamento);
    v("qtAutorizada", qtAutorizada), v("qtDevolvida", qtDevolvida), v("qtEstornada", qtEstornada);
    v("qtPrescrita", qtPrescrita), v("qtSolicitada", qtSolicitada), v("statusTransacao", statusTransacao);
    v("vlPrecoSubsidiadoMS", vlPrecoSubsidiadoMS), v("vlPrecoSubsidiadoPaciente", vlPrecoSubsidiadoPaciente);
    v("vlPrecoSubsidiadoPacientePosEstorno", vlPrecoSubsidiadoPacientePosEstorno);
    v("vlPrecoVenda", vlPrecoVenda), v("vlrSubsidiadoMSPosEstorno", vlrSubsidiadoMSPosEstorno);
    v("vlrTotalVendaPosEstorno", vlrTotalVendaPosEstorno);
  }
};
using ArrayOfMedicamentoDTO = std::vector<MedicamentoDTO>;

// The request of executarSolicitacao, written as the in0 parameter.
struct SolicitacaoDTO {
  static constexpr char kNome[] = "SolicitacaoDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia, dnaEstacao;
  // Left out of the request while its Value() is zero.
  zyl::TDateTime dtEmissaoReceita;
  std::string nuCnpj, nuCpf, nuCrm, sgUfCrm;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("coSolicitacaoFarmacia", coSolicitacaoFarmacia);
    v("dnaEstacao", dnaEstacao), v("dtEmissaoReceita", dtEmissaoReceita), v("nuCnpj", nuCnpj);
    v("nuCpf", nuCpf), v("nuCrm", nuCrm), v("sgUfCrm", sgUfCrm);
  }
};

// The credentials. Written as in1, they carry both the pharmacy's and the seller's login and
// password in clear text inside the XML.
struct UsuarioDTO {
  std::string senhaFarmacia, senhaVendedor, usuarioFarmacia, usuarioVendedor;

  template <class V>
  void Campos(V& v) {
    v("senhaFarmacia", senhaFarmacia), v("senhaVendedor", senhaVendedor);
    v("usuarioFarmacia", usuarioFarmacia), v("usuarioVendedor", usuarioVendedor);
  }
};

// Adds only the type name to UsuarioDTO. Its Campos is inherited, so the fields are the same.
struct UsuarioFarmaciaDTO : UsuarioDTO {
  static constexpr char kNome[] = "UsuarioFarmaciaDTO";
};

// The answer of executarSolicitacao, read from the answer's "out" element. Fields missing from the
// answer keep their defaults.
struct AutorizacaoDTO {
  static constexpr char kNome[] = "AutorizacaoDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia, descMensagemErro, inAutorizacaoSolicitacao, noPessoa, nuAutorizacao;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("coSolicitacaoFarmacia", coSolicitacaoFarmacia);
    v("descMensagemErro", descMensagemErro), v("inAutorizacaoSolicitacao", inAutorizacaoSolicitacao);
    v("noPessoa", noPessoa), v("nuAutorizacao", nuAutorizacao);
  }
};

// The request of confirmarAutorizacao, which ties an authorisation number to a fiscal coupon.
struct ConfirmacaoDTO {
  static constexpr char kNome[] = "ConfirmacaoDTO";
  std::string coSolicitacaoFarmacia, descMensagem, nuAutorizacao, nuCupomFiscal;

  template <class V>
  void Campos(V& v) {
    v("coSolicitacaoFarmacia", coSolicitacaoFarmacia), v("descMensagem", descMensagem);
    v("nuAutorizacao", nuAutorizacao), v("nuCupomFiscal", nuCupomFiscal);
  }
};

struct ConfirmacaoAutorizacaoDTO {
  static constexpr char kNome[] = "ConfirmacaoAutorizacaoDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia, descMensagemErro, inAutorizacaoSolicitacao, noPessoa, nuAutorizacao,
      nuCupomFiscal, statusConfirmacao;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("coSolicitacaoFarmacia", coSolicitacaoFarmacia);
    v("descMensagemErro", descMensagemErro), v("inAutorizacaoSolicitacao", inAutorizacaoSolicitacao);
    v("noPessoa", noPessoa), v("nuAutorizacao", nuAutorizacao), v("nuCupomFiscal", nuCupomFiscal);
    v("statusConfirmacao", statusConfirmacao);
  }
};

// The request of confirmarRecebimento.
struct RecebimentoDTO {
  static constexpr char kNome[] = "RecebimentoDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string nuAutorizacao, nuCupomFiscal;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("nuAutorizacao", nuAutorizacao), v("nuCupomFiscal", nuCupomFiscal);
  }
};

struct ConfirmacaoRecebimentoDTO {
  static constexpr char kNome[] = "ConfirmacaoRecebimentoDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  // cupomVinculado is a single string, read as the whole text of its element.
  std::string codigoRetorno, cupomVinculado, mensagemRetorno, nuAutorizacao, statusRecebimento;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("codigoRetorno", codigoRetorno);
    v("cupomVinculado", cupomVinculado), v("mensagemRetorno", mensagemRetorno);
    v("nuAutorizacao", nuAutorizacao), v("statusRecebimento", statusRecebimento);
  }
};

// The request of pesquisarAutorizacoes. Dates left at zero are not sent, and numeroPagina is
// written as a decimal integer.
struct PesquisaDTO {
  static constexpr char kNome[] = "PesquisaDTO";
  zyl::TDateTime dataFim, dataInicio;
  std::string nuCnpj, nuCnpjMatriz;
  int32_t numeroPagina = 0;
  std::string statusTransacao;

  template <class V>
  void Campos(V& v) {
    v("dataFim", dataFim), v("dataInicio", dataInicio), v("nuCnpj", nuCnpj), v("nuCnpjMatriz", nuCnpjMatriz);
    v("numeroPagina", numeroPagina), v("statusTransacao", statusTransacao);
  }
};

struct ItemPesquisaDTO {
  static constexpr char kNome[] = "ItemPesquisaDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string coSolicitacaoFarmacia;
  zyl::TDateTime dtAutorizacao, dtRecebimento, dtSolicitacao;
  std::string nuAutorizacao, nuCpf, nuCrm, nuCupomFiscal, sgUfCrm;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("coSolicitacaoFarmacia", coSolicitacaoFarmacia);
    v("dtAutorizacao", dtAutorizacao), v("dtRecebimento", dtRecebimento), v("dtSolicitacao", dtSolicitacao);
    v("nuAutorizacao", nuAutorizacao), v("nuCpf", nuCpf), v("nuCrm", nuCrm), v("nuCupomFiscal", nuCupomFiscal);
    v("sgUfCrm", sgUfCrm);
  }
};
using ArrayOfItemPesquisaDTO = std::vector<ItemPesquisaDTO>;

// One page of the search answer: quantidadePaginas and the totals let the caller ask for the next
// numeroPagina.
struct RetornoPesquisaDTO {
  static constexpr char kNome[] = "RetornoPesquisaDTO";
  ArrayOfItemPesquisaDTO arrItemPesquisaDTO;
  std::string codigoRetorno;
  zyl::TDateTime dataFim, dataInicio;
  std::string mensagemRetorno, nuCnpj, nuCnpjMatriz;
  int32_t numeroPagina = 0, quantidadePaginas = 0;
  std::string statusTransacao;
  // Whole numbers are read through StrToFloat and then truncated.
  int32_t totalTransacoes = 0, totalTransacoesPagina = 0;

  template <class V>
  void Campos(V& v) {
    v("arrItemPesquisaDTO", arrItemPesquisaDTO), v("codigoRetorno", codigoRetorno), v("dataFim", dataFim);
    v("dataInicio", dataInicio), v("mensagemRetorno", mensagemRetorno), v("nuCnpj", nuCnpj);
    v("nuCnpjMatriz", nuCnpjMatriz), v("numeroPagina", numeroPagina), v("quantidadePaginas", quantidadePaginas);
    v("statusTransacao", statusTransacao), v("totalTransacoes", totalTransacoes);
    v("totalTransacoesPagina", totalTransacoesPagina);
  }
};

// The request of executarEstorno: the authorisation to reverse and the medicines, as the
// arrMedicamentoDTO list.
struct EstornoDTO {
  static constexpr char kNome[] = "EstornoDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string nuAutorizacao, nuCnpj;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("nuAutorizacao", nuAutorizacao), v("nuCnpj", nuCnpj);
  }
};

// The answer of executarEstorno.
struct ConfirmacaoEstornoDTO {
  static constexpr char kNome[] = "ConfirmacaoEstornoDTO";
  ArrayOfMedicamentoDTO arrMedicamentoDTO;
  std::string descMensagemErro, inSituacaoEstorno, nuEstorno;

  template <class V>
  void Campos(V& v) {
    v("arrMedicamentoDTO", arrMedicamentoDTO), v("descMensagemErro", descMensagemErro);
    v("inSituacaoEstorno", inSituacaoEstorno), v("nuEstorno", nuEstorno);
  }
};

// The service. A call that never reached it raises ESemConexaoFarmaciaPopular; any other failure (a fault,
// an HTTP error, an answer that is no SOAP answer, an exchange cut after sending) raises ZylException.
class ServicoSolicitacaoWS {
public:
  // Each operation takes the request and the credentials and gives back the matching answer type.
  // In the SOAP proxy they become the in0 and in1 parameters of the operation's element.
  virtual ~ServicoSolicitacaoWS() = default;
  virtual AutorizacaoDTO executarSolicitacao(const SolicitacaoDTO& solicitacao, const UsuarioFarmaciaDTO& usuario) = 0;
  virtual ConfirmacaoAutorizacaoDTO confirmarAutorizacao(const ConfirmacaoDTO& confirmacao,
                                                         const UsuarioFarmaciaDTO& usuario) = 0;
  virtual ConfirmacaoRecebimentoDTO confirmarRecebimento(const RecebimentoDTO& recebimento,
                                                         const UsuarioFarmaciaDTO& usuario) = 0;
  virtual RetornoPesquisaDTO pesquisarAutorizacoes(const PesquisaDTO& pesquisa, const UsuarioFarmaciaDTO& usuario) = 0;
  virtual ConfirmacaoEstornoDTO executarEstorno(const EstornoDTO& estorno, const UsuarioFarmaciaDTO& usuario) = 0;
};

// Sends one HTTP request and answers the response (EHttpsError when no answer came).
using TClienteHttpFarmaciaPopular = std::function<platform::THttpsResponse(const platform::THttpsRequest&)>;

// The path both endpoints end in.
inline constexpr char kCaminhoServicoSolicitacao[] = "/farmaciapopular-autorizador/services/ServicoSolicitacaoWS";

// The proxy: environment 2 is the test endpoint, any other production. An empty address takes the endpoint
// (with the description flag, the endpoint the service description names for the service
// "ServicoSolicitacaoWSService" and port "ServicoSolicitacaoWS"). Without a client one over the shared
// HTTPS client is made.
std::unique_ptr<ServicoSolicitacaoWS> GetServicoSolicitacaoWS(int ambiente, bool descricao = false,
                                                              const std::string& endereco = {},
                                                              TClienteHttpFarmaciaPopular cliente = {});

}  // namespace vexa
