#pragma once

// Puts this library's batches, serial numbers, grid, composition and inventory in the product's registry
// (ServicosProduto.h). The program calls it once at start-up, before any product is used.

namespace vexa {

void RegistrarServicosProduto();

}  // namespace vexa
