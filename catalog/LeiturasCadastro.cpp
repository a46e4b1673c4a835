#include "catalog/LeiturasCadastro.h"

#include "catalog/products/ClasseProduto.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/NCM.h"
#include "foundation/data/ActiveRecord.h"

namespace vexa {

namespace {

thread_local TLeiturasCadastro* atual = nullptr;

template <class T>
const T* Procurar(const std::map<int32_t, std::unique_ptr<T>>& lidos, int32_t id) {
  const auto lido = lidos.find(id);
  return lido == lidos.end() ? nullptr : lido->second.get();
}

template <class T>
T& Guardar(std::map<int32_t, std::unique_ptr<T>>& lidos, int32_t id, const T& lido) {
  std::unique_ptr<T> copia = zyl::NewRecord<T>();
  copia->Assign(lido);
  return *(lidos[id] = std::move(copia));
}

}  // namespace

TLeiturasCadastro::TEscopo::TEscopo() {
  if (atual) return;
  proprio_ = std::make_unique<TLeiturasCadastro>();
  atual = proprio_.get();
}

TLeiturasCadastro::TEscopo::~TEscopo() {
  if (proprio_) atual = nullptr;
}

TLeiturasCadastro* TLeiturasCadastro::Atual() {
  return atual;
}

void TLeiturasCadastro::Esquecer() {
  if (!atual) return;
  atual->grupos_.clear();
  atual->ncms_.clear();
  atual->classes_.clear();
}

TLeiturasCadastro::~TLeiturasCadastro() = default;

const TGrupoICMS* TLeiturasCadastro::GrupoICMS(int32_t id) const {
  return Procurar(grupos_, id);
}

void TLeiturasCadastro::GuardarGrupoICMS(const TGrupoICMS& grupo) {
  Guardar(grupos_, grupo.IdTributacao, grupo);
}

bool TLeiturasCadastro::NCM(const std::string& codigo, int32_t excecao, const TNCM** ncm) const {
  const auto lido = ncms_.find({codigo, excecao});
  if (lido == ncms_.end()) return false;
  *ncm = lido->second.get();
  return true;
}

void TLeiturasCadastro::GuardarNCM(const std::string& codigo, int32_t excecao, const TNCM* ncm) {
  std::unique_ptr<TNCM> copia;
  if (ncm) {
    copia = zyl::NewRecord<TNCM>();
    copia->CopiarLeitura(*ncm);
  }
  ncms_[{codigo, excecao}] = std::move(copia);
}

const TClasseProduto* TLeiturasCadastro::Classe(int32_t id) const {
  return Procurar(classes_, id);
}

void TLeiturasCadastro::GuardarClasse(const TClasseProduto& classe) {
  // A copy leaves the stored text out.
  Guardar(classes_, classe.IdClasse, classe).IdsComplementos = classe.IdsComplementos;
}

}  // namespace vexa
