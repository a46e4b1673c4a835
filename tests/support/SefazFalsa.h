#pragma once

// A tax authority on 127.0.0.1 for tests, on the HTTPS test server: its own throw-away CA, a client
// certificate of that CA required, SOAP 1.2 services routed by path ("/ws/NFeAutorizacao4" ...). Each
// request's message is checked against its schema (225 when it fails); the authorisation answers from
// a queue of canned answers (authorised when the queue is empty), the protocol query from its own
// queue (the document authorised with the digest it was sent with, when empty). Every request is kept.

#include "platform/nfe/WebServicesNFe.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/ServidorHttpsTeste.h"

#include <deque>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

namespace mardo::test {

enum class TTipoRespostaSefaz {
  Autorizada,       // 104 with protNFe 100 and the sent document's digest
  Rejeitada,        // 104 with protNFe of cStat/xMotivo (or, for a query, the query's cStat/xMotivo)
  Recebido103,      // 103 with a receipt; its query answers 105 Pendentes105 times, then as Autorizada
  DigestDiferente,  // 104 (a query: 100) with protNFe 100 and a digest not the sent document's
  Duplicidade204,   // 104 with protNFe 204
  Duplicidade539,   // 104 with protNFe 539 quoting ChaveCitada
  NaoConsta,        // a query: 217
  Lenta,            // waits AtrasoMs, then as Autorizada
  Fechada,          // closes the connection without answering
  Http500,          // an HTTP 500 with a SOAP fault
};

struct TRespostaSefaz {
  TRespostaSefaz(TTipoRespostaSefaz tipo = TTipoRespostaSefaz::Autorizada) : Tipo(tipo) {}
  static TRespostaSefaz Rejeicao(int cStat, std::string xMotivo) {
    TRespostaSefaz r(TTipoRespostaSefaz::Rejeitada);
    r.cStat = cStat;
    r.xMotivo = std::move(xMotivo);
    return r;
  }
  static TRespostaSefaz Recebido(int pendentes105) {
    TRespostaSefaz r(TTipoRespostaSefaz::Recebido103);
    r.Pendentes105 = pendentes105;
    return r;
  }
  static TRespostaSefaz Duplicidade539(std::string chaveCitada) {
    TRespostaSefaz r(TTipoRespostaSefaz::Duplicidade539);
    r.ChaveCitada = std::move(chaveCitada);
    return r;
  }
  // A query answered with the authorisation of another key (the digest that key was sent with, if any).
  static TRespostaSefaz AutorizadaOutraChave(std::string chave) {
    TRespostaSefaz r(TTipoRespostaSefaz::Autorizada);
    r.ChaveCitada = std::move(chave);
    return r;
  }
  static TRespostaSefaz Lenta(int atrasoMs) {
    TRespostaSefaz r(TTipoRespostaSefaz::Lenta);
    r.AtrasoMs = atrasoMs;
    return r;
  }

  TTipoRespostaSefaz Tipo;
  int cStat = 0;
  std::string xMotivo;
  std::string ChaveCitada;
  int Pendentes105 = 0;
  int AtrasoMs = 0;
};

// A request's service and its message (out of the envelope).
struct TMensagemSefaz {
  std::string Servico;   // "NFeAutorizacao4"
  std::string Mensagem;  // "<enviNFe ...>"
};

class TSefazFalsa {
public:
  // Schemas: the build's Schemas/NFe. The CA and the server's certificate are made once per process.
  TSefazFalsa();
  // A request still being answered (its client gave up) reads the queues below: the server stops first.
  ~TSefazFalsa() { servidor_.Parar(); }
  TSefazFalsa(const TSefazFalsa&) = delete;
  TSefazFalsa& operator=(const TSefazFalsa&) = delete;

  // The CA of the server and of the client certificates it accepts.
  const TAutoridadeTeste& Autoridade() const { return autoridade_; }
  // "https://127.0.0.1:<port>/ws/<service>".
  std::string Url(nfe::TServicoNFe servico) const;
  // The three services' addresses for that state, environment and model.
  void DefinirEnderecos(nfe::TEnderecosWebService& enderecos, const std::string& uf, int tpAmb,
                        nfe::TModeloDF modelo) const;
  // The next answer to an authorisation request; one per request, then authorised.
  void Enfileirar(TRespostaSefaz resposta);
  // The next answer to a protocol query.
  void EnfileirarConsulta(TRespostaSefaz resposta);
  // The protocol numbers given so far.
  int ProtocolosEmitidos() const;
  // The date-time the answers carry.
  static constexpr const char* kDataRecebimento = "2025-05-20T14:30:00-03:00";

  // ---- NFCom (model 62): "/ws/NFComRecepcao" and "/ws/NFComConsulta", checked against the build's
  // Schemas/NFCom; the reception answers from the same queue as the NF-e authorisation (Autorizada,
  // Rejeitada, Fechada after authorising), the query from the query queue (NaoConsta, else authorised with
  // the digest sent).
  std::string UrlNFCom(const std::string& servico) const;
  // ---- end of NFCom

  std::vector<TPedidoRecebido> Pedidos() const { return servidor_.Pedidos(); }
  // The messages of the requests, in order.
  std::vector<TMensagemSefaz> Mensagens() const;
  int HandshakesRecusados() const { return servidor_.HandshakesRecusados(); }
  int EsperarHandshakesRecusados(int antes) const { return servidor_.EsperarHandshakesRecusados(antes); }

  // ---- events and number voiding ------------------------------------------------------------------
  // NFeRecepcaoEvento4 (envEvento checked against the cancellation's schema), NFComRecepcaoEvento and
  // NFeInutilizacao4 (inutNFe checked against its schema). An event is registered (135, a 15-digit
  // protocol) and a voiding granted (102) unless an answer was queued: Rejeitada with its cStat and
  // xMotivo, Fechada, Http500.
  void EnfileirarEvento(TRespostaSefaz resposta);
  void EnfileirarInutilizacao(TRespostaSefaz resposta);
  // The addresses of the event and voiding services for that state, environment and model (the NFCom's
  // under the NF-e model).
  void DefinirEnderecosEventos(nfe::TEnderecosWebService& enderecos, const std::string& uf, int tpAmb,
                               nfe::TModeloDF modelo) const;

private:
  std::optional<TRespostaTeste> AtenderEventos(const std::string& servico, const TPedidoRecebido& pedido);
  TRespostaTeste Evento(const std::string& mensagem, bool nfcom);
  TRespostaTeste Inutilizacao(const std::string& mensagem);
  std::deque<TRespostaSefaz> filaEventos_, filaInutilizacoes_;
  // ---- end of events and number voiding ------------------------------------------------------------

  TRespostaTeste Atender(const TPedidoRecebido& pedido);
  TRespostaTeste Autorizacao(const std::string& mensagem);
  TRespostaTeste RetAutorizacao(const std::string& mensagem);
  TRespostaTeste Consulta(const std::string& mensagem);
  std::string ProtNFe(const std::string& chave, int cStat, const std::string& xMotivo, const std::string& digVal);
  // NFCom
  TRespostaTeste AtenderNFCom(const std::string& servico, const std::string& mensagem);
  std::string ProtNFCom(const std::string& chave, int cStat, const std::string& xMotivo, const std::string& digVal);

  const TAutoridadeTeste& autoridade_;
  TServidorHttpsTeste servidor_;
  std::string pastaSchemas_;
  mutable std::mutex lock_;
  std::deque<TRespostaSefaz> fila_, filaConsulta_;
  std::map<std::string, std::string> digestPorChave_;           // what each key was last sent with
  std::map<std::string, std::pair<int, std::string>> recibos_;  // receipt: 105s left, key
  int protocolos_ = 0;
  int recibosEmitidos_ = 0;
};

}  // namespace mardo::test
