#pragma once

// The Funcional Card benefit partner: a GraphQL service reached by HTTPS POST with JSON bodies. The client
// obtains a bearer token, reads a pre-authorised transaction and confirms the sale; there is no annulment.
//
// Values enter the query texts only through ValorGraphQL: texts escaped, numbers and enum names checked, so
// a login or a card number cannot change the query. The JSON envelope is built by the JSON library.

#include "output/pharmacy/AutorizadorPBM.h"
#include "output/pharmacy/PBM.h"

#include <functional>
#include <string>
#include <vector>

namespace vexa {

// How a value is written into a query.
enum class TTipoGraphQL { Texto, Numero, Inteiro, Enum };

// The value as GraphQL text: a quoted, escaped string; a number or whole number as it stands; an enum name
// as it stands. A number or name that is not one raises ZylException naming the field.
std::string ValorGraphQL(const std::string& campo, const std::string& valor, TTipoGraphQL tipo);

class TWebserviceFuncionalCard {
public:
  // From the parameters 360-363 and the current company.
  TWebserviceFuncionalCard();
  virtual ~TWebserviceFuncionalCard() = default;

  std::string StoreCode;
  std::string Url;
  std::string Login;
  std::string Senha;
  std::string Token;  // "Bearer <token>" after CriarToken

  virtual bool TemToken() const { return !Token.empty(); }
  // The pre-authorised transaction of the card and authorisation; the answer's body.
  virtual void ConsultarTransacao(const std::string& customerCode, const std::string& authorizationId,
                                  std::string& resposta);
  // Posts the body with the token; the answer's body.
  virtual void Enviar(const std::string& corpo, std::string& resposta);
  // A new token; an answer with errors raises ZylException with the first error's message.
  virtual void CriarToken();

  // The transaction query's body (createdAt is the current time in UTC).
  std::string CorpoConsulta(const std::string& customerCode, const std::string& authorizationId) const;

private:
  // One POST with the token; a 401 renews the token once. A failed exchange or a status outside 2xx
  // raises ZylException with its own message.
  std::string PostarAutorizado(const std::string& corpo);
};

class TPBMFuncionalCard : public TPBM {
public:
  TPBMFuncionalCard(zyl::TCreateKey key, IVendaPBM* venda);

  IVendaPBM* Venda() const { return venda_; }
  TWebserviceFuncionalCard& Webservice() { return *webservice_; }
  // Replaces the client (tests).
  void SetWebservice(std::unique_ptr<TWebserviceFuncionalCard> webservice) { webservice_ = std::move(webservice); }
  int32_t ViasCupom = 0;  // read at creation; nothing prints with it here
  // The pause between the steps (1 s); tests replace it.
  std::function<void(unsigned milliseconds)> Esperar;
  // The confirmation request's JSON text, as last built.
  const std::string& Confirmacao() const { return confirmacao_; }

  void ConsultarPreAutorizacao() override;
  void EfetivarVenda() override;
  void ConfirmarVenda() override {}
  void AnularVenda() override {}
  bool TestarConexao() override { return true; }

  // The confirmation request for the authorised lines.
  void MontarConfirmacao();
  // The product list of the confirmation: "[", one product per line, "]".
  std::string ListaProdutos() const;

private:
  void Passo(const std::string& texto);
  void LerTransacao(const std::string& resposta);
  void LerConfirmacao(const std::string& resposta);
  void GravarEfetivacao();

  IVendaPBM* venda_;
  std::unique_ptr<TWebserviceFuncionalCard> webservice_;
  std::string confirmacao_;
};

}  // namespace vexa
