#pragma once

// What the tests of the file-exchanging benefit partners share: a sale as a partner sees it (items with a
// product and a binding, nothing more) and the two exchange folders.

#include "output/pharmacy/AutorizadorPBM.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vexa::test {

class TItemPBMFalso : public IItemPBM {
public:
  explicit TItemPBMFalso(int32_t idProduto, TVinculoPBM vinculo = {}) : idProduto_(idProduto), Vinculo(vinculo) {}

  int32_t GetIdProduto() const override { return idProduto_; }
  double GetQtde() const override { return 1; }
  void SetQtde(double) override {}
  std::string GetDescricao() const override { return {}; }
  void SetValorUnitario(double) override {}
  double GetPrecoVarejo() const override { return 0; }
  zyl::Currency GetValorDesconto() const override { return {}; }
  double GetPercentualDesconto() const override { return 0; }
  std::string GetUnidade() const override { return {}; }
  std::string GetCodBarras() const override { return {}; }
  void Recalcular() override {}
  TVinculoPBM& VinculoPBM() override { return Vinculo; }

private:
  int32_t idProduto_;

public:
  TVinculoPBM Vinculo;
};

class TVendaPBMFalsa : public IVendaPBM {
public:
  std::vector<IItemPBM*> Itens;
  void SetUsaPBM(bool) override {}
  std::vector<IItemPBM*> ItensPBM() override { return Itens; }
};

// A request and an answer folder in a fresh temporary folder, removed with the object.
struct TPastasTroca {
  TPastasTroca() {
    std::string modelo = (std::filesystem::temp_directory_path() / "pbm-XXXXXX").string();
    Raiz = mkdtemp(modelo.data());
    Envio = Raiz + "/envio";
    Resposta = Raiz + "/resposta";
    std::filesystem::create_directories(Envio);
    std::filesystem::create_directories(Resposta);
  }
  ~TPastasTroca() {
    std::error_code erro;
    std::filesystem::remove_all(Raiz, erro);
  }
  TPastasTroca(const TPastasTroca&) = delete;
  TPastasTroca& operator=(const TPastasTroca&) = delete;

  std::string Raiz;
  std::string Envio;
  std::string Resposta;
};

}  // namespace vexa::test
