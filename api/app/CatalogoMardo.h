#pragma once

// The app's menu screens read the catalogue through these answers: groups and sub-groups, products, a
// product's complements, flavours, photo and pizza configuration. Each is a read on the request thread's
// pooled connection; ids reach the statements bound.

#include "api/web/Response.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mardo {

// The active menu groups offered to the app under that parent (0: the top-level groups), by description,
// with their product and sub-group counts.
void ResponderGrupos(TResponse& response, int64_t idGrupoPai);
// One product (id above 0), the products of a group (group id above 0) or all, by description. The answer of
// all is kept in the menu cache (CacheCardapio.h) when the process has one.
void ResponderProdutos(TResponse& response, int64_t idProduto, int64_t idGrupo);
// The body of the products answer, read from the database.
std::string TextoProdutos(int64_t idProduto, int64_t idGrupo);
// The statement of the products answer, with the marks :empresa and, for one product or group, :id.
std::string SqlProdutos(int64_t idProduto, int64_t idGrupo);
// The complements listed by the product, its sub-group and its class, in that order, each once.
void ResponderComplementos(TResponse& response, int64_t idProduto);
// The flavours offered for the product, by description.
void ResponderSabores(TResponse& response, int64_t idProduto);
// The product's main photo with its media type, or 404 "Produto sem imagem" (also for a photo shorter than
// two bytes, whose kind cannot be told).
void ResponderImagem(TResponse& response, int64_t idProduto);
// The size, crusts, edges and priced flavours of a pizza size's product, or 404 "Produto nao possui tamanho de
// pizza configurado". Failures pass to the caller.
void ResponderPizza(TResponse& response, int64_t idProduto);

// The ids of the complement lists in order, each once; blanks, empty items and text that is no id are left out.
std::vector<int> MesclarIdsComplementos(std::initializer_list<std::string_view> listas);

}  // namespace mardo
