/*
 * Maps a bank's clearing number to the collection kind this slip layer uses for it, by a linear
 * search of a fixed table of 21 pairs. Kinds absent from the table, such as cobCaixaSicob or
 * cobBradescoSICOOB, are never returned from a number.
 */
#include "finance/ComponenteBoleto.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

// Bank number (the clearing code) and its kind.
constexpr std::array<std::pair<int, TTipoCobranca>, 21> kBancos{{
    {1, TTipoCobranca::cobBancoDoBrasil},    {3, TTipoCobranca::cobBancoDaAmazonia},
    {4, TTipoCobranca::cobBancoDoNordeste},  {21, TTipoCobranca::cobBanestes},
    {33, TTipoCobranca::cobSantander},       {41, TTipoCobranca::cobBanrisul},
    {47, TTipoCobranca::cobBanese},          {70, TTipoCobranca::cobBRB},
    {84, TTipoCobranca::cobUniprime},        {85, TTipoCobranca::cobBancoCECRED},
    {97, TTipoCobranca::cobCrediSIS},        {104, TTipoCobranca::cobCaixaEconomica},
    {136, TTipoCobranca::cobUnicredRS},      {237, TTipoCobranca::cobBradesco},
    {320, TTipoCobranca::cobBicBanco},       {341, TTipoCobranca::cobItau},
    {389, TTipoCobranca::cobBancoMercantil}, {399, TTipoCobranca::cobHSBC},
    {422, TTipoCobranca::cobBancoSafra},     {748, TTipoCobranca::cobSicred},
    {756, TTipoCobranca::cobBancoob},
}};

}  // namespace

TTipoCobranca TipoCobrancaDoNumero(int numeroBanco) {
  // Zero and negative numbers give cobNenhum without searching the table.
  if (numeroBanco <= 0) return TTipoCobranca::cobNenhum;
  // The numbers in the table are distinct, so the first match is the only one. For example, 237
  // gives cobBradesco, while 999 falls through to cobNenhum.
  for (const auto& [numero, tipo] : kBancos)
    if (numero == numeroBanco) return tipo;
  return TTipoCobranca::cobNenhum;
}

}  // namespace vexa
