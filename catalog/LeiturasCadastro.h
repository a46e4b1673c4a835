#pragma once
// Catalogue rows read once while a scope lasts: the rebuild of a sale asks for the same ICMS group, NCM and
// product class on many of its lines. A scope installs the cache for the calling thread; with none installed
// every load reads as usual. Saving one of these records forgets everything the scope read, so a change made
// within the scope is seen by the next load.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vexa {

class TClasseProduto;
class TGrupoICMS;
class TNCM;

class TLeiturasCadastro {
public:
  // Installs a cache for the calling thread until the scope ends; inside another scope, shares that one.
  class TEscopo {
  public:
    TEscopo();
    ~TEscopo();
    TEscopo(const TEscopo&) = delete;
    TEscopo& operator=(const TEscopo&) = delete;

  private:
    std::unique_ptr<TLeiturasCadastro> proprio_;
  };

  // The calling thread's cache, or null outside a scope.
  static TLeiturasCadastro* Atual();
  // Empties the calling thread's cache, if any (a catalogue record was written).
  static void Esquecer();

  ~TLeiturasCadastro();

  // Each: the copy read before under that key, or null; Guardar keeps a copy of what a load read
  // (an NCM not found is kept as null).
  const TGrupoICMS* GrupoICMS(int32_t id) const;
  void GuardarGrupoICMS(const TGrupoICMS& grupo);
  // Whether that code and exception was read; *ncm is then the NCM, or null when it was not found.
  bool NCM(const std::string& codigo, int32_t excecao, const TNCM** ncm) const;
  void GuardarNCM(const std::string& codigo, int32_t excecao, const TNCM* ncm);
  const TClasseProduto* Classe(int32_t id) const;
  void GuardarClasse(const TClasseProduto& classe);

private:
  std::map<int32_t, std::unique_ptr<TGrupoICMS>> grupos_;
  std::map<std::pair<std::string, int32_t>, std::unique_ptr<TNCM>> ncms_;
  std::map<int32_t, std::unique_ptr<TClasseProduto>> classes_;
};

}  // namespace vexa
