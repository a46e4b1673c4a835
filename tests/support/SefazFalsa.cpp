#include "tests/support/SefazFalsa.h"

#include "platform/nfe/SchemaValidator.h"

#include <cstdio>

namespace mardo::test {

namespace {

constexpr char kNFe[] = "http://www.portalfiscal.inf.br/nfe";

// The text between the first `abre` and the following `fecha`; empty when absent.
std::string Entre(const std::string& texto, const std::string& abre, const std::string& fecha) {
  size_t inicio = texto.find(abre);
  if (inicio == std::string::npos) return {};
  inicio += abre.size();
  size_t fim = texto.find(fecha, inicio);
  return fim == std::string::npos ? std::string() : texto.substr(inicio, fim - inicio);
}

std::string Elemento(const std::string& texto, const std::string& nome) {
  return Entre(texto, "<" + nome + ">", "</" + nome + ">");
}

std::string Servico(const std::string& caminho) {
  const std::string prefixo = "/ws/";
  return caminho.rfind(prefixo, 0) == 0 ? caminho.substr(prefixo.size()) : std::string();
}

std::string ArquivoSchema(const std::string& servico) {
  if (servico == "NFeAutorizacao4") return "enviNFe_v4.00.xsd";
  if (servico == "NFeRetAutorizacao4") return "consReciNFe_v4.00.xsd";
  if (servico == "NFeConsultaProtocolo4") return "consSitNFe_v4.00.xsd";
  return {};
}

TRespostaTeste Soap(const std::string& servico, const std::string& mensagem) {
  return TRespostaTeste{200,
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg xmlns=\""
                        "http://www.portalfiscal.inf.br/nfe/wsdl/" +
                            servico + "\">" + mensagem + "</nfeResultMsg></soap:Body></soap:Envelope>",
                        {{"Content-Type", "application/soap+xml; charset=utf-8"}}};
}

std::string Cabecalho(const std::string& raiz, int cStat, const std::string& xMotivo) {
  return "<" + raiz + " xmlns=\"" + kNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SEFAZ-FALSA-1.0</verAplic>" +
         "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>";
}

const TAutoridadeTeste& AutoridadeSefaz() {
  static const TAutoridadeTeste ca("sefaz");
  return ca;
}

const TCertificadoTeste& CertificadoServidor() {
  static const TCertificadoTeste certificado = AutoridadeSefaz().Servidor("sefaz-servidor");
  return certificado;
}

}  // namespace

TSefazFalsa::TSefazFalsa()
    : autoridade_(AutoridadeSefaz()),
      servidor_(CertificadoServidor(), autoridade_.CA().CertFile),
      pastaSchemas_(std::string(MARDO_BINARY_DIR) + "/Schemas/NFe") {
  servidor_.ResponderCom([this](const TPedidoRecebido& pedido) { return Atender(pedido); });
}

std::string TSefazFalsa::Url(nfe::TServicoNFe servico) const {
  return servidor_.BaseUrl() + "/ws/" + nfe::NomeServico(servico);
}

void TSefazFalsa::DefinirEnderecos(nfe::TEnderecosWebService& enderecos, const std::string& uf, int tpAmb,
                                   nfe::TModeloDF modelo) const {
  for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeRetAutorizacao4,
                       nfe::TServicoNFe::NFeConsultaProtocolo4})
    enderecos.Definir(uf, tpAmb, modelo, servico, Url(servico));
}

void TSefazFalsa::Enfileirar(TRespostaSefaz resposta) {
  std::lock_guard guard(lock_);
  fila_.push_back(std::move(resposta));
}

void TSefazFalsa::EnfileirarConsulta(TRespostaSefaz resposta) {
  std::lock_guard guard(lock_);
  filaConsulta_.push_back(std::move(resposta));
}

int TSefazFalsa::ProtocolosEmitidos() const {
  std::lock_guard guard(lock_);
  return protocolos_;
}

std::vector<TMensagemSefaz> TSefazFalsa::Mensagens() const {
  std::vector<TMensagemSefaz> mensagens;
  for (const TPedidoRecebido& pedido : servidor_.Pedidos())
    mensagens.push_back({Servico(pedido.Path), nfe::ConteudoSoap(pedido.Body)});
  return mensagens;
}

std::string TSefazFalsa::ProtNFe(const std::string& chave, int cStat, const std::string& xMotivo,
                                 const std::string& digVal) {
  std::string protocolo;
  if (cStat == 100 || cStat == 150) {
    char numero[16];
    std::snprintf(numero, sizeof numero, "135%012d", ++protocolos_);
    protocolo = "<nProt>" + std::string(numero) + "</nProt>";
  }
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SEFAZ-FALSA-1.0</verAplic><chNFe>" + chave +
         "</chNFe><dhRecbto>" + kDataRecebimento + "</dhRecbto>" + protocolo +
         (digVal.empty() ? "" : "<digVal>" + digVal + "</digVal>") + "<cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

TRespostaTeste TSefazFalsa::Atender(const TPedidoRecebido& pedido) {
  const std::string servico = Servico(pedido.Path);
  if (auto resposta = AtenderEventos(servico, pedido)) return *resposta;
  if (pedido.Method == "POST" && (servico == "NFComRecepcao" || servico == "NFComConsulta"))
    return AtenderNFCom(servico, nfe::ConteudoSoap(pedido.Body));
  const std::string schema = ArquivoSchema(servico);
  if (pedido.Method != "POST" || schema.empty()) return TRespostaTeste{404, "", {}};
  const std::string mensagem = nfe::ConteudoSoap(pedido.Body);
  std::string erros;
  if (mensagem.empty() || !nfe::ValidateSchemaFile(mensagem, pastaSchemas_ + "/" + schema, erros)) {
    const char* raiz = servico == "NFeAutorizacao4"      ? "retEnviNFe"
                       : servico == "NFeRetAutorizacao4" ? "retConsReciNFe"
                                                         : "retConsSitNFe";
    return Soap(servico, Cabecalho(raiz, 225, "Rejeição: Falha no Schema XML do lote de NFe") + "<dhRecbto>" +
                             kDataRecebimento + "</dhRecbto></" + raiz + ">");
  }
  std::lock_guard guard(lock_);
  if (servico == "NFeAutorizacao4") return Autorizacao(mensagem);
  if (servico == "NFeRetAutorizacao4") return RetAutorizacao(mensagem);
  return Consulta(mensagem);
}

TRespostaTeste TSefazFalsa::Autorizacao(const std::string& mensagem) {
  TRespostaSefaz r;
  if (!fila_.empty()) {
    r = fila_.front();
    fila_.pop_front();
  }
  const std::string chave = Entre(mensagem, "Id=\"NFe", "\"");
  const std::string digest = Elemento(mensagem, "DigestValue");
  digestPorChave_[chave] = digest;
  auto lote = [&](const std::string& protNFe) {
    return Soap("NFeAutorizacao4", Cabecalho("retEnviNFe", 104, "Lote processado") + "<dhRecbto>" + kDataRecebimento +
                                       "</dhRecbto>" + protNFe + "</retEnviNFe>");
  };
  switch (r.Tipo) {
    case TTipoRespostaSefaz::Rejeitada:
      return lote(ProtNFe(chave, r.cStat, r.xMotivo, digest));
    case TTipoRespostaSefaz::Recebido103: {
      std::string recibo = "35100000" + std::to_string(1000000 + ++recibosEmitidos_);
      recibos_[recibo] = {r.Pendentes105, chave};
      return Soap("NFeAutorizacao4", Cabecalho("retEnviNFe", 103, "Lote recebido com sucesso") + "<dhRecbto>" +
                                         kDataRecebimento + "</dhRecbto><infRec><nRec>" + recibo +
                                         "</nRec><tMed>1</tMed></infRec></retEnviNFe>");
    }
    case TTipoRespostaSefaz::DigestDiferente:
      return lote(ProtNFe(chave, 100, "Autorizado o uso da NF-e", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="));
    case TTipoRespostaSefaz::Duplicidade204:
      return lote(ProtNFe(chave, 204, "Rejeição: Duplicidade de NF-e [nRec:351000000012345]", ""));
    case TTipoRespostaSefaz::Duplicidade539:
      return lote(ProtNFe(chave, 539,
                          "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe: " + r.ChaveCitada +
                              "][nRec:351000000012345]",
                          ""));
    case TTipoRespostaSefaz::Fechada:
      return TRespostaTeste{0, "", {}, 0, true};
    case TTipoRespostaSefaz::Http500:
      return TRespostaTeste{500,
                            "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
                            "soap-envelope\"><soap:Body><soap:Fault><soap:Reason><soap:Text>Erro interno"
                            "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>",
                            {}};
    case TTipoRespostaSefaz::Lenta: {
      TRespostaTeste resposta = lote(ProtNFe(chave, 100, "Autorizado o uso da NF-e", digest));
      resposta.AtrasoMs = r.AtrasoMs;
      return resposta;
    }
    default:
      return lote(ProtNFe(chave, 100, "Autorizado o uso da NF-e", digest));
  }
}

TRespostaTeste TSefazFalsa::RetAutorizacao(const std::string& mensagem) {
  const std::string recibo = Elemento(mensagem, "nRec");
  auto it = recibos_.find(recibo);
  if (it == recibos_.end())
    return Soap("NFeRetAutorizacao4",
                Cabecalho("retConsReciNFe", 225, "Rejeição: Recibo desconhecido") + "</retConsReciNFe>");
  if (it->second.first > 0) {
    --it->second.first;
    return Soap("NFeRetAutorizacao4", Cabecalho("retConsReciNFe", 105, "Lote em processamento") + "<dhRecbto>" +
                                          kDataRecebimento + "</dhRecbto></retConsReciNFe>");
  }
  const std::string chave = it->second.second;
  return Soap("NFeRetAutorizacao4",
              Cabecalho("retConsReciNFe", 104, "Lote processado") + "<dhRecbto>" + kDataRecebimento + "</dhRecbto>" +
                  ProtNFe(chave, 100, "Autorizado o uso da NF-e", digestPorChave_[chave]) + "</retConsReciNFe>");
}

TRespostaTeste TSefazFalsa::Consulta(const std::string& mensagem) {
  TRespostaSefaz r;
  if (!filaConsulta_.empty()) {
    r = filaConsulta_.front();
    filaConsulta_.pop_front();
  }
  const std::string chave = Elemento(mensagem, "chNFe");
  auto resposta = [&](int cStat, const std::string& xMotivo, const std::string& protNFe) {
    return Soap("NFeConsultaProtocolo4", Cabecalho("retConsSitNFe", cStat, xMotivo) + "<dhRecbto>" + kDataRecebimento +
                                             "</dhRecbto><chNFe>" + chave + "</chNFe>" + protNFe + "</retConsSitNFe>");
  };
  switch (r.Tipo) {
    case TTipoRespostaSefaz::NaoConsta:
      return resposta(217, "Rejeição: NF-e não consta na base de dados da SEFAZ", "");
    case TTipoRespostaSefaz::Rejeitada:
      return resposta(r.cStat, r.xMotivo, "");
    case TTipoRespostaSefaz::Fechada:
      return TRespostaTeste{0, "", {}, 0, true};
    case TTipoRespostaSefaz::DigestDiferente:
      return resposta(100, "Autorizado o uso da NF-e",
                      ProtNFe(chave, 100, "Autorizado o uso da NF-e", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="));
    default: {
      const std::string autorizada = r.ChaveCitada.empty() ? chave : r.ChaveCitada;
      auto it = digestPorChave_.find(autorizada);
      std::string digest = it == digestPorChave_.end() ? "BBBBBBBBBBBBBBBBBBBBBBBBBBB=" : it->second;
      return resposta(100, "Autorizado o uso da NF-e", ProtNFe(autorizada, 100, "Autorizado o uso da NF-e", digest));
    }
  }
}

// ---- events and number voiding ----------------------------------------------------------------------

void TSefazFalsa::EnfileirarEvento(TRespostaSefaz resposta) {
  std::lock_guard guard(lock_);
  filaEventos_.push_back(std::move(resposta));
}

void TSefazFalsa::EnfileirarInutilizacao(TRespostaSefaz resposta) {
  std::lock_guard guard(lock_);
  filaInutilizacoes_.push_back(std::move(resposta));
}

void TSefazFalsa::DefinirEnderecosEventos(nfe::TEnderecosWebService& enderecos, const std::string& uf, int tpAmb,
                                          nfe::TModeloDF modelo) const {
  for (auto servico : {nfe::TServicoNFe::NFeRecepcaoEvento4, nfe::TServicoNFe::NFeInutilizacao4,
                       nfe::TServicoNFe::NFComRecepcaoEvento})
    enderecos.Definir(uf, tpAmb, modelo, servico, Url(servico));
}

std::optional<TRespostaTeste> TSefazFalsa::AtenderEventos(const std::string& servico, const TPedidoRecebido& pedido) {
  const bool nfcom = servico == "NFComRecepcaoEvento";
  if (servico != "NFeRecepcaoEvento4" && servico != "NFeInutilizacao4" && !nfcom) return std::nullopt;
  if (pedido.Method != "POST") return TRespostaTeste{404, "", {}};
  const std::string mensagem = nfe::ConteudoSoap(pedido.Body);
  const bool inutilizacao = servico == "NFeInutilizacao4";
  // No NFCom schema is at hand: its event is checked by its root only.
  std::string erros;
  const bool valido =
      nfcom ? mensagem.find("<eventoNFCom") != std::string::npos && mensagem.find("<Signature") != std::string::npos
            : !mensagem.empty() &&
                  nfe::ValidateSchemaFile(mensagem,
                                          pastaSchemas_ + "/" +
                                              (inutilizacao ? "inutNFe_v4.00.xsd" : "envEventoCancNFe_v1.00.xsd"),
                                          erros);
  if (!valido) {
    const char* raiz = inutilizacao ? "retInutNFe" : "retEnvEvento";
    return Soap(servico, Cabecalho(raiz, 225, "Rejeição: Falha no Schema XML") + "</" + raiz + ">");
  }
  std::lock_guard guard(lock_);
  return inutilizacao ? Inutilizacao(mensagem) : Evento(mensagem, nfcom);
}

TRespostaTeste TSefazFalsa::Evento(const std::string& mensagem, bool nfcom) {
  TRespostaSefaz r;
  if (!filaEventos_.empty()) {
    r = filaEventos_.front();
    filaEventos_.pop_front();
  }
  if (r.Tipo == TTipoRespostaSefaz::Fechada) return TRespostaTeste{0, "", {}, 0, true};
  if (r.Tipo == TTipoRespostaSefaz::Http500) return TRespostaTeste{500, "Erro interno", {}};
  const std::string campoChave = nfcom ? "chNFCom" : "chNFe";
  const std::string chave = Elemento(mensagem, campoChave);
  int cStat = 135;
  std::string xMotivo = nfcom ? "Evento registrado e vinculado a NFCom" : "Evento registrado e vinculado a NF-e";
  std::string protocolo;
  if (r.Tipo == TTipoRespostaSefaz::Rejeitada) {
    cStat = r.cStat;
    xMotivo = r.xMotivo;
  } else {
    char numero[16];
    std::snprintf(numero, sizeof numero, "135%012d", ++protocolos_);
    protocolo = "<nProt>" + std::string(numero) + "</nProt>";
  }
  const std::string infEvento = "<infEvento><tpAmb>2</tpAmb><verAplic>SEFAZ-FALSA-1.0</verAplic><cOrgao>35</cOrgao>"
                                "<cStat>" +
                                std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><" + campoChave +
                                ">" + chave + "</" + campoChave + "><tpEvento>110111</tpEvento><xEvento>Cancelamento "
                                "registrado</xEvento><nSeqEvento>" + Elemento(mensagem, "nSeqEvento") +
                                "</nSeqEvento><dhRegEvento>" + kDataRecebimento + "</dhRegEvento>" + protocolo +
                                "</infEvento>";
  if (nfcom)
    return Soap("NFComRecepcaoEvento", "<retEventoNFCom xmlns=\"http://www.portalfiscal.inf.br/nfcom\" "
                                       "versao=\"1.00\">" + infEvento + "</retEventoNFCom>");
  return Soap("NFeRecepcaoEvento4",
              "<retEnvEvento xmlns=\"" + std::string(kNFe) + "\" versao=\"1.00\"><idLote>" +
                  Elemento(mensagem, "idLote") +
                  "</idLote><tpAmb>2</tpAmb><verAplic>SEFAZ-FALSA-1.0</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                  "<xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\">" +
                  infEvento + "</retEvento></retEnvEvento>");
}

TRespostaTeste TSefazFalsa::Inutilizacao(const std::string& mensagem) {
  TRespostaSefaz r;
  if (!filaInutilizacoes_.empty()) {
    r = filaInutilizacoes_.front();
    filaInutilizacoes_.pop_front();
  }
  if (r.Tipo == TTipoRespostaSefaz::Fechada) return TRespostaTeste{0, "", {}, 0, true};
  if (r.Tipo == TTipoRespostaSefaz::Http500) return TRespostaTeste{500, "Erro interno", {}};
  int cStat = 102;
  std::string xMotivo = "Inutilizacao de numero homologado";
  std::string protocolo;
  if (r.Tipo == TTipoRespostaSefaz::Rejeitada) {
    cStat = r.cStat;
    xMotivo = r.xMotivo;
  } else {
    char numero[16];
    std::snprintf(numero, sizeof numero, "135%012d", ++protocolos_);
    protocolo = "<nProt>" + std::string(numero) + "</nProt>";
  }
  std::string campos;
  for (const char* nome : {"cUF", "ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"})
    campos += std::string("<") + nome + ">" + Elemento(mensagem, nome) + "</" + nome + ">";
  return Soap("NFeInutilizacao4", "<retInutNFe xmlns=\"" + std::string(kNFe) +
                                      "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SEFAZ-FALSA-1.0"
                                      "</verAplic><cStat>" +
                                      std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo>" + campos +
                                      "<dhRecbto>" + kDataRecebimento + "</dhRecbto>" + protocolo +
                                      "</infInut></retInutNFe>");
}

// ---- end of events and number voiding ---------------------------------------------------------------

// ---- NFCom (model 62) ----------------------------------------------------------------------------------

namespace {

constexpr char kNFCom[] = "http://www.portalfiscal.inf.br/nfcom";

TRespostaTeste SoapNFCom(const std::string& servico, const std::string& mensagem) {
  return TRespostaTeste{200,
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfcomResultMsg xmlns=\"" +
                            std::string(kNFCom) + "/wsdl/" + servico + "\">" + mensagem +
                            "</nfcomResultMsg></soap:Body></soap:Envelope>",
                        {{"Content-Type", "application/soap+xml; charset=utf-8"}}};
}

std::string CabecalhoNFCom(const std::string& raiz, int cStat, const std::string& xMotivo) {
  return "<" + raiz + " xmlns=\"" + kNFCom +
         "\" versao=\"1.00\"><tpAmb>2</tpAmb><verAplic>SEFAZ-FALSA-1.0</verAplic><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>" + xMotivo + "</xMotivo>";
}

}  // namespace

std::string TSefazFalsa::UrlNFCom(const std::string& servico) const {
  return servidor_.BaseUrl() + "/ws/" + servico;
}

std::string TSefazFalsa::ProtNFCom(const std::string& chave, int cStat, const std::string& xMotivo,
                                   const std::string& digVal) {
  std::string protocolo;
  if (cStat == 100) {
    char numero[20];
    std::snprintf(numero, sizeof numero, "362%012d", ++protocolos_);
    protocolo = "<nProt>" + std::string(numero) + "</nProt>";
  }
  return "<protNFCom versao=\"1.00\"><infProt><tpAmb>2</tpAmb><verAplic>SEFAZ-FALSA-1.0</verAplic><chNFCom>" + chave +
         "</chNFCom><dhRecbto>" + kDataRecebimento + "</dhRecbto>" + protocolo +
         (digVal.empty() ? "" : "<digVal>" + digVal + "</digVal>") + "<cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFCom>";
}

TRespostaTeste TSefazFalsa::AtenderNFCom(const std::string& servico, const std::string& mensagem) {
  const bool recepcao = servico == "NFComRecepcao";
  const char* raiz = recepcao ? "retNFCom" : "retConsSitNFCom";
  std::string erros;
  const std::string schema = std::string(MARDO_BINARY_DIR) + "/Schemas/NFCom/nfcom_v1.00.xsd";
  if (mensagem.empty() || !nfe::ValidateSchemaFile(mensagem, schema, erros))
    return SoapNFCom(servico, CabecalhoNFCom(raiz, 225, "Rejeição: Falha no Schema XML da NFCom") + "</" + raiz + ">");
  std::lock_guard guard(lock_);
  TRespostaSefaz r;
  std::deque<TRespostaSefaz>& fila = recepcao ? fila_ : filaConsulta_;
  if (!fila.empty()) {
    r = fila.front();
    fila.pop_front();
  }
  if (recepcao) {
    const std::string chave = Entre(mensagem, "Id=\"NFCom", "\"");
    const std::string digest = Elemento(mensagem, "DigestValue");
    digestPorChave_[chave] = digest;
    if (r.Tipo == TTipoRespostaSefaz::Rejeitada)
      return SoapNFCom(servico, CabecalhoNFCom(raiz, r.cStat, r.xMotivo) + "</" + raiz + ">");
    if (r.Tipo == TTipoRespostaSefaz::Fechada) return TRespostaTeste{0, "", {}, 0, true};  // authorised, answer lost
    return SoapNFCom(servico, CabecalhoNFCom(raiz, 100, "Autorizado o uso da NFCom") +
                                  ProtNFCom(chave, 100, "Autorizado o uso da NFCom", digest) + "</" + raiz + ">");
  }
  const std::string chave = Elemento(mensagem, "chNFCom");
  auto it = digestPorChave_.find(chave);
  if (r.Tipo == TTipoRespostaSefaz::NaoConsta || it == digestPorChave_.end())
    return SoapNFCom(
        servico, CabecalhoNFCom(raiz, 217, "Rejeição: NFCom não consta na base de dados da SEFAZ") + "</" + raiz + ">");
  return SoapNFCom(servico, CabecalhoNFCom(raiz, 100, "Autorizado o uso da NFCom") +
                                ProtNFCom(chave, 100, "Autorizado o uso da NFCom", it->second) + "</" + raiz + ">");
}

}  // namespace mardo::test
