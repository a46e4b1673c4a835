#include "catalog/FinalidadeGrupo.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

constexpr std::array<std::string_view, kQtdeFinalidadesGrupo> kNomes{
    "Indefinida",
    "Revenda",
    "Uso Consumo",
    "Prestação de Serviço",
    "Matéria Prima",
    "Ativo Imobilizado",
    "Revenda de Combustível",
    "Locação",
    "Revenda Produção Própria",
    "Revenda de Terceiros",
    "Serviço de Terceiros",
    "Serviço de Comunicação",
};

}  // namespace

std::string NomeFinalidadeGrupo(uint8_t finalidade) {
  return finalidade < kNomes.size() ? std::string(kNomes[finalidade]) : std::string();
}

}  // namespace vexa
