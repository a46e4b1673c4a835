#pragma once

// Our bank-slip layer's settings: what a document type's collection settings configure before slips are
// computed (the bank, the beneficiary, the remittance layout). The collection kinds are the banks this layer
// knows, numbered as the settings and slips store them.

#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// Collection kinds (the bank's slip rules).
enum class TTipoCobranca : uint8_t {
  cobNenhum = 0,
  cobBancoDoBrasil = 1,
  cobSantander = 2,
  cobCaixaEconomica = 3,
  cobCaixaSicob = 4,
  cobBradesco = 5,
  cobItau = 6,
  cobBancoMercantil = 7,
  cobSicred = 8,
  cobBancoob = 9,
  cobBanrisul = 10,
  cobBanestes = 11,
  cobHSBC = 12,
  cobBancoDoNordeste = 13,
  cobBRB = 14,
  cobBicBanco = 15,
  cobBradescoSICOOB = 16,
  cobBancoSafra = 17,
  cobSafraBradesco = 18,
  cobBancoCECRED = 19,
  cobBancoDaAmazonia = 20,
  cobBancoDoBrasilSICOOB = 21,
  cobUniprime = 22,
  cobUnicredRS = 23,
  cobBanese = 24,
  cobCrediSIS = 25,
  cobUnicredES = 26,
};

// The kind of the bank of that number; cobNenhum for a number this layer does not list.
TTipoCobranca TipoCobrancaDoNumero(int numeroBanco);

enum class TLayoutRemessa : uint8_t { c400 = 0, c240 = 1 };
enum class TCaracTitulo : uint8_t { tcSimples = 0, tcVinculada = 1 };
enum class TTipoCarteira : uint8_t { tctSimples = 0, tctRegistrada = 1 };

// The PIX key of a hybrid slip.
struct TPIXCedente {
  uint8_t TipoChavePIX = 0;  // TTipoChavePix's value
  std::string Chave;
};

struct TBancoBoleto {
  TTipoCobranca TipoCobranca = TTipoCobranca::cobNenhum;
  std::string Nome;
  int Numero = 0;
  int LayoutVersaoLote = 0;
};

// The beneficiary of the slips.
struct TCedenteBoleto {
  std::string Nome;
  uint8_t TipoInscricao = 0;  // 0 CPF, 1 CNPJ
  std::string CNPJCPF;
  std::string Agencia;
  std::string AgenciaDigito;
  std::string Conta;
  std::string ContaDigito;
  std::string CodigoCedente;
  std::string Convenio;
  std::string Modalidade;
  TPIXCedente PIX;
  uint8_t TipoDocumento = 0;
  std::string CodigoTransmissao;
  TCaracTitulo CaracTitulo = TCaracTitulo::tcSimples;
  TTipoCarteira TipoCarteira = TTipoCarteira::tctSimples;
  std::string Logradouro;
  std::string NumeroRes;
  std::string Bairro;
  std::string Cidade;
  std::string UF;
  std::string CEP;
  std::string Telefone;
};

// The payer of a title.
struct TSacadoTitulo {
  std::string NomeSacado;
  uint8_t Pessoa = 1;  // 0 a company, 1 an individual
  std::string CNPJCPF;
  std::string Logradouro;
  std::string Numero;
  std::string Bairro;
  std::string Cidade;
  std::string UF;
  std::string CEP;
};

// Interest codes of a title.
inline constexpr uint8_t kJurosValorDiario = 4;
inline constexpr uint8_t kJurosIsento = 2;

// One slip to compute: the document, its dates, payer, discount, interest, fine and instruction lines.
struct TTituloBoleto {
  std::string LocalPagamento;
  std::string EspecieDoc;
  bool Aceite = false;
  std::string Carteira;
  std::string NumeroDocumento;
  int32_t TotalParcelas = 0;
  int32_t Parcela = 0;
  zyl::Currency ValorDocumento;
  zyl::TDateTime Vencimento;
  zyl::TDateTime DataLimitePagto;
  zyl::TDateTime DataDocumento;
  zyl::TDateTime DataProcessamento;
  zyl::TDateTime DataProtesto;  // 0: no protest
  TSacadoTitulo Sacado;
  std::string EMV;  // the PIX QR code of a hybrid slip
  std::vector<int32_t> NotasFiscais;
  std::string CodigoMora;       // Sicredi's layout 400: "A"
  uint8_t TipoJuros = 0;        // Sicredi's layout 240: its first kind
  uint8_t CodigoProtesto = 0;   // Unicred ES: 1 protest, 3 none
  std::string SeuNumero;        // Unicred ES: the slip id in 10 digits
  std::string NossoNumero;      // the sequential number the bank formats
  zyl::TDateTime DataDesconto;
  zyl::Currency ValorDesconto;
  uint8_t TipoDesconto = 0;
  zyl::Currency ValorMoraJuros;  // per day
  double PercentualMulta = 0;
  uint8_t CodigoMoraJuros = kJurosIsento;
  zyl::TDateTime DataMoraJuros;
  zyl::TDateTime DataMulta;
  std::vector<std::string> Mensagem;  // the instruction lines, in order
  std::string Detalhamento;
};

struct TComponenteBoleto {
  std::string DirArqRemessa;
  TLayoutRemessa LayoutRemessa = TLayoutRemessa::c400;
  TBancoBoleto Banco;
  TCedenteBoleto Cedente;
  bool ImprimirMensagemPadrao = true;
  std::vector<TTituloBoleto> ListaTitulos;

  // A new empty title at the end of the list.
  TTituloBoleto& CriarTituloNaLista();
  // What the bank of the collection kind computes for the title: the slip number as it formats it, the
  // bar code and the digitable line, digits only. A kind without a slip layout here, or a title its bank
  // refuses, raises ZylException with the layer's message.
  std::string MontarNossoNumero(const TTituloBoleto& titulo) const;
  std::string MontarCodigoBarras(const TTituloBoleto& titulo) const;
  std::string MontarLinhaDigitavel(const TTituloBoleto& titulo) const;
};

}  // namespace vexa
