#pragma once

// Prints kept beside the tests as the bytes a printer receives, checked by hand once. Setting
// MARDO_GRAVAR_ESPERADOS=1 writes them afresh (the test then skips), to be checked by hand again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace mardo::test {

inline std::string LerArquivo(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path ImpressoGuardado(const std::string& nome) {
  return std::filesystem::path(MARDO_SOURCE_DIR) / "tests" / "output" / "printing" / "esperado" / nome;
}

// Use with ASSERT_NO_FATAL_FAILURE, or last in the test: it skips the test when it writes.
inline void ConfereComGuardado(const std::string& conteudo, const std::string& nome) {
  const auto arquivo = ImpressoGuardado(nome);
  if (std::getenv("MARDO_GRAVAR_ESPERADOS") != nullptr) {
    std::ofstream(arquivo, std::ios::binary) << conteudo;
    GTEST_SKIP() << "written " << arquivo;
  }
  ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
  EXPECT_EQ(conteudo, LerArquivo(arquivo)) << nome;
}

}  // namespace mardo::test
