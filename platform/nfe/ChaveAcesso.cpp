#include "platform/nfe/ChaveAcesso.h"

#include "platform/nfe/NFeXml.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace nfe {

namespace {

bool SoDigitos(const std::string& texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int DigitoChave(const std::string& chave43) {
  int soma = 0;
  int peso = 2;
  for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

std::string GerarChave(int32_t cUF, double dhEmi, const std::string& cnpjCpf, int32_t modelo, int32_t serie,
                       int32_t nNF, int32_t tpEmis, int32_t cNF) {
  std::string data = FormatDateTime(dhEmi, 0);  // "yyyy-mm-dd..."
  const int ano = std::stoi(data.substr(0, 4));
  const int mes = std::stoi(data.substr(5, 2));

  std::string documento(cnpjCpf.size() < 14 ? 14 - cnpjCpf.size() : 0, '0');
  documento += cnpjCpf;
  char chave[64];
  std::snprintf(chave, sizeof chave, "%02d%02d%02d%.14s%02d%03d%09d%01d%08d", cUF, ano % 100, mes, documento.c_str(),
                modelo, serie, nNF, tpEmis, cNF);
  std::string texto = chave;
  return texto + static_cast<char>('0' + DigitoChave(texto));
}

bool ChaveValida(const std::string& chave) {
  return chave.size() == 44 && SoDigitos(chave) && DigitoChave(chave.substr(0, 43)) == chave[43] - '0';
}

int32_t ExtrairCNF(const std::string& chave) {
  if (chave.size() != 44 || !SoDigitos(chave)) return 0;
  return std::stoi(chave.substr(35, 8));
}

int32_t ExtrairCDV(const std::string& chave) {
  if (chave.size() != 44 || !SoDigitos(chave)) return 0;
  return chave[43] - '0';
}

bool MunicipioValido(int32_t cMun) {
  if (cMun == 9999999) return true;
  if (cMun < 1000000 || cMun > 9999999) return false;
  static constexpr std::array<int, 27> Estados{11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27,
                                               28, 29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53};
  if (std::find(Estados.begin(), Estados.end(), cMun / 100000) == Estados.end()) return false;
  // Numbered by the IBGE with a check digit outside the rule; valid all the same.
  static constexpr std::array<int32_t, 9> ForaDaRegra{2201919, 2201988, 2202251, 2611533, 3117836,
                                                      3152131, 4305871, 5203939, 5203962};
  if (std::find(ForaDaRegra.begin(), ForaDaRegra.end(), cMun) != ForaDaRegra.end()) return true;
  int digitos[7];
  for (int i = 6, v = cMun; i >= 0; --i, v /= 10) digitos[i] = v % 10;
  int soma = 0;
  for (int i = 0; i < 6; ++i) {
    int produto = digitos[i] * (i % 2 == 0 ? 1 : 2);
    soma += produto > 9 ? produto - 9 : produto;
  }
  return (10 - soma % 10) % 10 == digitos[6];
}

}  // namespace nfe
