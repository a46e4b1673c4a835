// The state registration (IE) check: one rule per state, as each state's tax authority publishes it
// for the interstate register. A rule gives the digit counts, the leading digits the state hands out
// and the check-digit routine.

#include "foundation/util/Strings.h"
#include "foundation/util/Validators.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zyl {

namespace {

int Digito(char c) {
  return c - '0';
}

char Caractere(int digito) {
  return static_cast<char>('0' + digito);
}

// Sum of digit × weight over the first weights.size() digits of d, from position `inicio`.
int SomaPonderada(const std::string& d, std::initializer_list<int> pesos, size_t inicio = 0) {
  int soma = 0;
  size_t i = inicio;
  for (int peso : pesos) soma += Digito(d[i++]) * peso;
  return soma;
}

// The usual modulo-11 digit: a remainder of 0 or 1 gives 0, any other 11 − remainder.
int Modulo11(int soma) {
  int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

// Modulo 11 where the remainder itself, times ten, decides (Alagoas, Rio Grande do Norte).
int Modulo11Vezes10(int soma) {
  int resto = soma * 10 % 11;
  return resto == 10 ? 0 : resto;
}

bool Confere(const std::string& d, size_t posicao, int digito) {
  return Digito(d[posicao]) == digito;
}

// 13 digits, two modulo-11 digits over weights that restart at 9 (Acre, Distrito Federal).
bool DoisDigitos13(const std::string& d) {
  return Confere(d, 11, Modulo11(SomaPonderada(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) &&
         Confere(d, 12, Modulo11(SomaPonderada(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// 9 digits, one modulo-11 digit over the weights 9 to 2: the rule most states share.
bool Padrao9(const std::string& d) {
  return Confere(d, 8, Modulo11(SomaPonderada(d, {9, 8, 7, 6, 5, 4, 3, 2})));
}

bool VerificaAL(const std::string& d) {
  return Confere(d, 8, Modulo11Vezes10(SomaPonderada(d, {9, 8, 7, 6, 5, 4, 3, 2})));
}

bool VerificaAP(const std::string& d) {
  // The number range decides a constant added to the sum and the digit that replaces 11.
  long numero = std::stol(d.substr(0, 8));
  int p = 0;
  int dv11 = 0;
  if (numero <= 3017000) {
    p = 5;
  } else if (numero <= 3019022) {
    p = 9;
    dv11 = 1;
  }
  int digito = 11 - (p + SomaPonderada(d, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
  if (digito == 10) digito = 0;
  if (digito == 11) digito = dv11;
  return Confere(d, 8, digito);
}

bool VerificaAM(const std::string& d) {
  int soma = SomaPonderada(d, {9, 8, 7, 6, 5, 4, 3, 2});
  return Confere(d, 8, soma < 11 ? 11 - soma : Modulo11(soma));
}

// Bahia: the last digit is computed first and enters the other one. The first digit (8-digit numbers)
// or the second (9-digit numbers) picks modulo 11 for 6, 7 and 9, modulo 10 otherwise.
bool VerificaBA(const std::string& d) {
  size_t base = d.size() - 2;
  char seletor = d.size() == 8 ? d[0] : d[1];
  bool modulo11 = seletor == '6' || seletor == '7' || seletor == '9';
  auto digito = [&](int soma) {
    if (modulo11) return Modulo11(soma);
    int resto = soma % 10;
    return resto == 0 ? 0 : 10 - resto;
  };
  auto soma = [&](const std::string& numero, int pesoInicial) {
    int total = 0;
    for (size_t i = 0; i < numero.size(); ++i) total += Digito(numero[i]) * (pesoInicial - static_cast<int>(i));
    return total;
  };
  std::string numero = d.substr(0, base);
  int segundo = digito(soma(numero, static_cast<int>(base) + 1));
  int primeiro = digito(soma(numero + Caractere(segundo), static_cast<int>(base) + 2));
  return Confere(d, base, primeiro) && Confere(d, base + 1, segundo);
}

bool VerificaGO(const std::string& d) {
  int resto = SomaPonderada(d, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  int digito = resto < 2 ? 0 : 11 - resto;
  long numero = std::stol(d.substr(0, 8));
  // Older publications of the rule gave 1 for a remainder of 1 in this range, and both digits for
  // 11094402; registrations of either era are accepted.
  if (resto == 1 && ((numero >= 10103105 && numero <= 10119997) || numero == 11094402))
    return Confere(d, 8, 0) || Confere(d, 8, 1);
  return Confere(d, 8, digito);
}

// Minas Gerais: the first digit adds the digits of the products by 1 and 2 of the number with a 0
// after the municipality; the second is modulo 11 with weights 2 to 11 from the right.
bool VerificaMG(const std::string& d) {
  std::string igualado = d.substr(0, 3) + "0" + d.substr(3, 8);
  int soma = 0;
  for (size_t i = 0; i < igualado.size(); ++i) {
    int produto = Digito(igualado[i]) * (i % 2 == 0 ? 1 : 2);
    soma += produto / 10 + produto % 10;
  }
  int primeiro = (10 - soma % 10) % 10;
  int segundo = Modulo11(SomaPonderada(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  return Confere(d, 11, primeiro) && Confere(d, 12, segundo);
}

bool VerificaMT(const std::string& d) {
  // Shorter numbers are read with zeros on the left up to 11 digits.
  std::string n = std::string(11 - d.size(), '0') + d;
  return Confere(n, 10, Modulo11(SomaPonderada(n, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool VerificaPR(const std::string& d) {
  return Confere(d, 8, Modulo11(SomaPonderada(d, {3, 2, 7, 6, 5, 4, 3, 2}))) &&
         Confere(d, 9, Modulo11(SomaPonderada(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})));
}

// Pernambuco: two digits of 9 (e-Fisco), or one of 14 (the older CACEPE register).
bool VerificaPE(const std::string& d) {
  if (d.size() == 9)
    return Confere(d, 7, Modulo11(SomaPonderada(d, {8, 7, 6, 5, 4, 3, 2}))) &&
           Confere(d, 8, Modulo11(SomaPonderada(d, {9, 8, 7, 6, 5, 4, 3, 2})));
  int digito = 11 - SomaPonderada(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  return Confere(d, 13, digito > 9 ? digito - 10 : digito);
}

bool VerificaRJ(const std::string& d) {
  return Confere(d, 7, Modulo11(SomaPonderada(d, {2, 7, 6, 5, 4, 3, 2})));
}

bool VerificaRN(const std::string& d) {
  if (d.size() == 9) return VerificaAL(d);
  return Confere(d, 9, Modulo11Vezes10(SomaPonderada(d, {10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool VerificaRS(const std::string& d) {
  return Confere(d, 9, Modulo11(SomaPonderada(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool VerificaRO(const std::string& d) {
  int digito = 11 - SomaPonderada(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  return Confere(d, 13, digito > 9 ? digito - 10 : digito);
}

bool VerificaRR(const std::string& d) {
  return Confere(d, 8, SomaPonderada(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

// São Paulo: companies have 12 digits with check digits at the 9th and 12th; rural producers are
// written "P" and 12 digits, checked at the 9th. The digit is the last figure of the remainder.
bool VerificaSP(const std::string& d) {
  size_t inicio = d.front() == 'P' ? 1 : 0;
  if (!Confere(d, inicio + 8, SomaPonderada(d, {1, 3, 4, 5, 6, 7, 8, 10}, inicio) % 11 % 10)) return false;
  return inicio == 1 || Confere(d, 11, SomaPonderada(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10);
}

// Tocantins: the 11-digit form carries a kind code in digits 3 and 4 that stays out of the sum; the
// current 9-digit form is the same number without it.
bool VerificaTO(const std::string& d) {
  if (d.size() == 9) return Padrao9(d);
  static const std::array<std::string, 4> kTipos = {"01", "02", "03", "99"};
  if (std::find(kTipos.begin(), kTipos.end(), d.substr(2, 2)) == kTipos.end()) return false;
  return Padrao9(d.substr(0, 2) + d.substr(4));
}

struct TRegraIE {
  const char* UF;
  std::vector<size_t> Tamanhos;
  std::vector<std::string> Inicios;  // empty: any start
  bool (*Verifica)(const std::string& digitos);
};

std::vector<std::string> Faixa(int primeiro, int ultimo, std::vector<std::string> outros = {}) {
  for (int i = primeiro; i <= ultimo; ++i) outros.push_back(std::to_string(i));
  return outros;
}

const std::vector<TRegraIE>& Regras() {
  static const std::vector<TRegraIE> kRegras = {
      {"AC", {13}, {"01"}, DoisDigitos13},
      {"AL", {9}, {"24"}, VerificaAL},
      {"AM", {9}, {}, VerificaAM},
      {"AP", {9}, {"03"}, VerificaAP},
      {"BA", {8, 9}, {}, VerificaBA},
      {"CE", {9}, {}, Padrao9},
      {"DF", {13}, {"07"}, DoisDigitos13},
      {"ES", {9}, {}, Padrao9},
      {"GO", {9}, Faixa(20, 29, {"10", "11", "15"}), VerificaGO},
      {"MA", {9}, {"12"}, Padrao9},
      {"MG", {13}, {}, VerificaMG},
      {"MS", {9}, {"28", "50"}, Padrao9},
      {"MT", {9, 10, 11}, {}, VerificaMT},
      {"PA", {9}, Faixa(75, 79, {"15"}), Padrao9},
      {"PB", {9}, {}, Padrao9},
      {"PE", {9, 14}, {}, VerificaPE},
      {"PI", {9}, {}, Padrao9},
      {"PR", {10}, {}, VerificaPR},
      {"RJ", {8}, {}, VerificaRJ},
      {"RN", {9, 10}, {"20"}, VerificaRN},
      {"RO", {14}, {}, VerificaRO},
      {"RR", {9}, {"24"}, VerificaRR},
      {"RS", {10}, {}, VerificaRS},
      {"SC", {9}, {}, Padrao9},
      {"SE", {9}, {}, Padrao9},
      {"SP", {12}, {}, VerificaSP},
      {"TO", {9, 11}, {}, VerificaTO},
  };
  return kRegras;
}

std::string Tamanhos(const std::vector<size_t>& tamanhos) {
  std::string texto;
  for (size_t i = 0; i < tamanhos.size(); ++i) {
    if (i > 0) texto += i + 1 == tamanhos.size() ? " ou " : ", ";
    texto += std::to_string(tamanhos[i]);
  }
  return texto;
}

// How each state writes its registrations, by digit count: '9' takes the next digit, any other
// character is written as it stands.
struct TMascaraIE {
  const char* UF;
  const char* Mascara;
};

const TMascaraIE kMascaras[] = {
    {"AC", "99.999.999/999-99"}, {"AL", "99999999-9"},      {"AM", "99.999.999-9"},    {"AP", "99.999.999-9"},
    {"BA", "999999-99"},         {"BA", "9999999-99"},      {"CE", "99999999-9"},      {"DF", "99.999999.999-99"},
    {"ES", "99999999-9"},        {"GO", "99.999.999-9"},    {"MA", "99999999-9"},      {"MG", "999.999.999/9999"},
    {"MS", "99.999.999-9"},      {"MT", "99.999.999-9"},    {"MT", "999999999-9"},     {"MT", "9999999999-9"},
    {"PA", "99-999999-9"},       {"PB", "99999999-9"},      {"PE", "9999999-99"},      {"PE", "99.9.999.9999999-9"},
    {"PI", "99.999.999-9"},      {"PR", "999.99999-99"},    {"RJ", "99.999.99-9"},     {"RN", "99.999.999-9"},
    {"RN", "99.9.999.999-9"},    {"RO", "9999999999999-9"}, {"RR", "99999999-9"},      {"RS", "999/9999999"},
    {"SC", "999.999.999"},       {"SE", "99999999-9"},      {"SP", "999.999.999.999"}, {"TO", "99.999.999-9"},
    {"TO", "99.99.999999-9"},
};

size_t Digitos(std::string_view mascara) {
  return static_cast<size_t>(std::count(mascara.begin(), mascara.end(), '9'));
}

std::string Aplicar(std::string_view mascara, const std::string& digitos) {
  std::string texto;
  size_t proximo = 0;
  for (char c : mascara) texto += c == '9' ? digitos[proximo++] : c;
  return texto;
}

}  // namespace

std::string FormatarIE(const std::string& ie, const std::string& uf) {
  std::string texto = Trim(ie);
  std::string sigla = UpperCase(Trim(uf));
  std::string digitos;
  bool produtorSP = false;
  for (char c : texto) {
    if (c >= '0' && c <= '9') {
      digitos += c;
    } else if ((c == 'P' || c == 'p') && sigla == "SP" && digitos.empty() && !produtorSP) {
      produtorSP = true;
    } else if (c != '.' && c != '-' && c != '/' && c != ' ') {
      return texto;  // "ISENTO" or a text no mask fits
    }
  }
  if (produtorSP) return digitos.size() == 12 ? Aplicar("P-99999999.9/999", digitos) : texto;
  for (const auto& m : kMascaras) {
    if (sigla == m.UF && Digitos(m.Mascara) == digitos.size()) return Aplicar(m.Mascara, digitos);
  }
  return texto;
}

std::string ValidarIE(const std::string& ie, const std::string& uf) {
  std::string texto = UpperCase(Trim(ie));
  if (texto.empty()) return "Inscrição estadual não informada";
  if (texto == "ISENTO") return {};

  std::string sigla = UpperCase(Trim(uf));
  const auto& regras = Regras();
  auto regra = std::find_if(regras.begin(), regras.end(), [&](const TRegraIE& r) { return sigla == r.UF; });
  if (regra == regras.end()) return "UF desconhecida: \"" + uf + "\"";

  // The separators people type are dropped; São Paulo's rural producers keep their leading P.
  std::string digitos;
  for (char c : texto) {
    if (c >= '0' && c <= '9') {
      digitos += c;
    } else if (c == 'P' && sigla == "SP" && digitos.empty() && texto.front() == 'P') {
      digitos += c;
    } else if (c != '.' && c != '-' && c != '/' && c != ' ') {
      return "Caracteres inválidos na inscrição estadual";
    }
  }
  size_t tamanho = digitos.size();
  bool produtorSP = !digitos.empty() && digitos.front() == 'P';
  if (produtorSP) --tamanho;
  if (std::find(regra->Tamanhos.begin(), regra->Tamanhos.end(), tamanho) == regra->Tamanhos.end())
    return "Quantidade de dígitos inválida: a inscrição estadual de " + sigla + " tem " + Tamanhos(regra->Tamanhos) +
           " dígitos";
  if (!regra->Inicios.empty() && std::none_of(regra->Inicios.begin(), regra->Inicios.end(), [&](const std::string& i) {
        return digitos.compare(0, i.size(), i) == 0;
      }))
    return "Início inválido para a inscrição estadual de " + sigla;
  if (!regra->Verifica(digitos)) return "Dígito verificador inválido";
  return {};
}

}  // namespace zyl
