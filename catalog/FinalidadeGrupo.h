#pragma once

// The purposes of a product group (what the company does with its products), by code: the tax rules
// classify operations by them.

#include <cstdint>
#include <string>

namespace vexa {

// 0 "Indefinida", 1 "Revenda", 2 "Uso Consumo", 3 "Prestação de Serviço", 4 "Matéria Prima", 5 "Ativo
// Imobilizado", 6 "Revenda de Combustível", 7 "Locação", 8 "Revenda Produção Própria", 9 "Revenda de
// Terceiros", 10 "Serviço de Terceiros", 11 "Serviço de Comunicação".
constexpr uint8_t kQtdeFinalidadesGrupo = 12;
constexpr uint8_t kRevendaDeTerceiros = 9;
constexpr uint8_t kServicoDeTerceiros = 10;

// The purpose's display name; empty outside the table.
std::string NomeFinalidadeGrupo(uint8_t finalidade);

}  // namespace vexa
