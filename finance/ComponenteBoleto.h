#pragma once

// Our bank-slip layer's settings: what a document type's collection settings configure before slips are
// computed (the bank, the beneficiary, the remittance layout). The collection kinds are the banks this layer
// knows, numbered as the settings and slips store them.

#include <cstdint>
#include <string>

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

struct TComponenteBoleto {
  std::string DirArqRemessa;
  TLayoutRemessa LayoutRemessa = TLayoutRemessa::c400;
  TBancoBoleto Banco;
  TCedenteBoleto Cedente;
  bool ImprimirMensagemPadrao = true;
};

}  // namespace vexa
