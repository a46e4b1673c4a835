#pragma once

// The item-tax tests' fixture: a session with parameters, no item-tax, ISSQN or NCM rows, and the company
// under the normal regime unless a test says otherwise.

#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/taxes/TributacaoItem.h"
#include "tests/support/SessaoTeste.h"

#include <memory>
#include <string>

namespace vexa::test {

class TributacaoItemFixture : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TEstProdutoMovimentoTributos", "TNFSTaxasIssQn", "TIPI", "TEstNcm"});
    Regime(nfe::TRegimeTributario::crtRegimeNormal);
  }
  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    SessaoComParametrosTest::TearDown();
  }

  static void Regime(nfe::TRegimeTributario crt) {
    TDadosEmpresaAtual dados;
    dados.CRT = crt;
    SetDadosEmpresaAtual(dados);
  }
  static std::unique_ptr<TTributacaoItem> Item(double total) {
    auto item = zyl::NewRecord<TTributacaoItem>();
    item->TotalLiquido = zyl::Currency::FromDouble(total);
    return item;
  }
  // A column of the row of the movement.
  static zyl::Variant Coluna(const std::string& coluna, int idMovimento) {
    return Scalar("SELECT " + coluna +
                  " FROM TEstProdutoMovimentoTributos WHERE IdMovimento = " + std::to_string(idMovimento));
  }
};

}  // namespace vexa::test
