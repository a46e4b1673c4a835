#pragma once

// Fixed code lists of the fiscal domain (tax situation codes, document models, small numbered lists), kept
// as data for the screens and exports that offer them.

#include <array>
#include <string_view>

namespace vexa {

// PIS CST.
extern const std::array<std::string_view, 34> CSTPIS;
// COFINS CST: the PIS codes.
extern const std::array<std::string_view, 34> CSTCOFINS;
// ICMS CST with its origin digit (0..8), the CSOSN and the monophasic codes; first entry empty.
extern const std::array<std::string_view, 122> CSTICMSComOrigem;
// IPI CST.
extern const std::array<std::string_view, 15> CSTIPI;
// a subset of the PIS/COFINS CSTs.
extern const std::array<std::string_view, 8> CSTPisCofinsReduzido;
// codes 01 to 08.
extern const std::array<std::string_view, 8> Codigos01a08;
// two-digit codes.
extern const std::array<std::string_view, 26> CodigosDoisDigitos;
// fiscal document models.
extern const std::array<std::string_view, 32> ModelosDocumento;
// document situations.
extern const std::array<std::string_view, 9> SituacoesDocumento;
// 00 to 99.
extern const std::array<std::string_view, 100> NumerosDoisDigitos;
// Central Bank country codes (as the NF-e takes them), ascending; generated, see CodigosFiscaisTabelas.cpp.
extern const std::array<std::string_view, 245> CodigosPaises;
// CFOP operation codes in force, without the group headings, ascending; generated.
extern const std::array<std::string_view, 619> CodigosCFOP;
// IBGE municipality codes, ascending, then "9999999" for abroad; generated.
extern const std::array<std::string_view, 5572> CodigosMunicipios;
// 001 to 020.
extern const std::array<std::string_view, 20> NumerosTresDigitos;
// flags.
extern const std::array<std::string_view, 2> Indicadores;
// three values.
extern const std::array<std::string_view, 3> TresValores;
// 01 to 04.
extern const std::array<std::string_view, 4> QuatroCodigos;

}  // namespace vexa
