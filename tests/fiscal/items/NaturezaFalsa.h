/*
 * Fake INaturezaOperacao for item tests: most getters give fixed sale answers, TipoOperacao and
 * CClassTrib are set by the test, and the taxation lookup records the key it received.
 */
#pragma once

// A nature of operation for item tests: one taxation entry (or none), and the last key it was asked for.

#include "catalog/taxes/NaturezaOperacao.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::test {

class TNaturezaFalsa : public INaturezaOperacao {
public:
  // When empty, LocalizarTributacao reports that no rule exists by returning nullptr.
  std::optional<TNaturezaTributacao> Regra;
  uint8_t TipoOperacao = 1;
  std::string CClassTrib;
  TChaveTributacao UltimaChave;

  std::string GetDescricao() const override { return "VENDA"; }
  std::string GetDescricaoNF() const override { return "VENDA"; }
  std::string GetMensagem() const override { return {}; }
  uint8_t GetTipoOperacao() const override { return TipoOperacao; }
  int32_t GetSerieNFe() const override { return 1; }
  int32_t GetSerieNFCe() const override { return 1; }
  uint8_t GetDestinatario() const override { return 0; }
  bool GetZerarValorAproximadoTributos() const override { return false; }
  bool GetInformarTributos() const override { return false; }
  uint8_t GetPrecoUtilizado() const override { return 0; }
  // Each call overwrites UltimaChave, so only the latest key is kept. The returned pointer points
  // into Regra and stays valid until Regra is reassigned or reset.
  const TNaturezaTributacao* LocalizarTributacao(const TChaveTributacao& chave) override {
    UltimaChave = chave;
    return Regra ? &*Regra : nullptr;
  }
  std::string GetCClassTribIBSCBS() const override { return CClassTrib; }
};

}  // namespace vexa::test
