/*
 * Tests the photo helpers. DetectarTipoImagem reads the first two bytes of a stream to choose an
 * image kind and then rewinds the stream. TipoImagemParaMime maps a kind to a MIME type. TFotos
 * holds an owner's photos as streams and saves them to or loads them from TFotos for the session's
 * company. A TFotos record gets the owner key column and a function that yields the owner id, and
 * it asks for that id when it saves, not when it is made.
 */
#include "catalog/products/Fotos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

struct TipoCaso {
  const char* Nome;
  std::string Bytes;
  TTipoImagem Tipo;
  const char* Mime;
};

// Lets gtest name a case by its Nome instead of printing its raw bytes.
void PrintTo(const TipoCaso& caso, std::ostream* os) {
  *os << caso.Nome;
}

class TipoImagemTest : public ::testing::TestWithParam<TipoCaso> {};

TEST_P(TipoImagemTest, KindComesFromTheFirstTwoBytesAndTheStreamIsRewound) {
  std::stringstream foto(GetParam().Bytes);
  // Starting past the beginning shows that detection reads from offset 0 whatever the position,
  // and leaves the stream there.
  foto.seekg(1);
  EXPECT_EQ(DetectarTipoImagem(foto), GetParam().Tipo);
  EXPECT_EQ(foto.tellg(), 0);
  EXPECT_EQ(TipoImagemParaMime(GetParam().Tipo), GetParam().Mime);
}

// Each case pairs leading bytes with the expected kind and MIME type. Two bytes are enough, and
// the last lambda names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Assinaturas, TipoImagemTest,
    ::testing::Values(TipoCaso{"Bmp", "BM\x36\x00", TTipoImagem::Bmp, "image/bmp"},
                      TipoCaso{"Jpeg", std::string("\xFF\xD8\xFF\xE0", 4), TTipoImagem::Jpeg, "image/jpeg"},
                      TipoCaso{"Png", "\x89PNG", TTipoImagem::Png, "image/png"},
                      // never told from its bytes
                      TipoCaso{"Gif", "GIF89a", TTipoImagem::Desconhecido, "application/octet-stream"},
                      TipoCaso{"TiffIntel", "II*", TTipoImagem::Tiff, "image/tiff"},
                      TipoCaso{"TiffMotorola", "MM\x00*", TTipoImagem::Tiff, "image/tiff"},
                      TipoCaso{"Jfif", "JFIF", TTipoImagem::Jfif, "image/jpeg"},
                      TipoCaso{"Exif", "EXIF", TTipoImagem::Exif, "application/octet-stream"},
                      TipoCaso{"TwoBytesOnly", "BM", TTipoImagem::Bmp, "image/bmp"},
                      TipoCaso{"Other", std::string("\x00\x00", 2), TTipoImagem::Desconhecido,
                               "application/octet-stream"}),
    [](const ::testing::TestParamInfo<TipoCaso>& info) { return std::string(info.param.Nome); });

// One byte or none makes DetectarTipoImagem throw EReadError, and the stream is still at its start
// afterwards.
TEST(TipoImagemCurtaTest, StreamShorterThanTwoBytesFailsAndStaysAtTheStart) {
  for (const std::string& bytes : {std::string("B"), std::string()}) {
    std::stringstream foto(bytes);
    try {
      DetectarTipoImagem(foto);
      ADD_FAILURE() << "detected " << bytes.size() << " bytes";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_EQ(foto.tellg(), 0);
  }
  // The Gif kind has a MIME type of its own, although no byte case selects it.
  EXPECT_EQ(TipoImagemParaMime(TTipoImagem::Gif), "image/gif");
}

class FotosTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TFotos"});
  }

  // A binary read-write stream keeps zero bytes and lets a test replace its content later.
  static std::unique_ptr<std::stringstream> Foto(const std::string& bytes) {
    return std::make_unique<std::stringstream>(bytes, std::ios::in | std::ios::out | std::ios::binary);
  }
  static std::vector<std::string> Bytes(const TFotos& fotos) {
    std::vector<std::string> bytes;
    for (int i = 0; i < fotos.Quantidade(); ++i) bytes.push_back(fotos.GetFoto(i).str());
    return bytes;
  }
};

TEST_F(FotosTest, PhotosSavedAsABCLoadWithAFirstAndSurviveAsBytes) {
  int32_t idProduto = 0;
  auto fotos = zyl::NewRecord<TFotos>("IdProduto", [&] { return int64_t{idProduto}; });
  const std::string a("\xFF\xD8\x00\xFF", 4);  // a zero byte inside
  fotos->Adicionar(Foto(a));
  fotos->Adicionar(Foto("B"));
  fotos->Adicionar(Foto(""));
  idProduto = 5;  // the owner received its id after the photos were added
  fotos->Save();
  // The photos get IdFoto 0, 1, 2 in the order they were added, only the first is marked principal
  // (S), and the rows carry the id 5 set just before Save.
  EXPECT_EQ(Scalar("SELECT LIST(IdFoto || ImgPrincipal) FROM (SELECT * FROM TFotos WHERE Empresa = 1 "
                   "AND IdProduto = 5 ORDER BY IdFoto)")
                .AsString(),
            "0S,1N,2N");

  auto lidas = zyl::NewRecord<TFotos>("IdProduto", [] { return int64_t{5}; });
  lidas->Carregar();
  EXPECT_EQ(Bytes(*lidas), (std::vector<std::string>{a, "B", ""}));
  EXPECT_EQ(DetectarTipoImagem(lidas->GetFoto(0)), TTipoImagem::Jpeg);
  // Only indexes 0 to 2 exist.
  EXPECT_THROW(lidas->GetFoto(3), zyl::EListError);

  // Another company sees none of them.
  sessao_->Empresa = 2;
  // Carregar filters by the session's company, so with company 2 nothing loads.
  lidas->Carregar();
  EXPECT_EQ(lidas->Quantidade(), 0);
}

TEST_F(FotosTest, SavingNoPhotosDeletesAllOfTheOwnerInThisCompany) {
  for (const char* linha : {"1, 0, 5, 'S'", "1, 1, 5, 'N'", "1, 0, 6, 'S'", "2, 0, 5, 'S'"})
    Exec(std::string("INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal) VALUES (") + linha + ")");
  auto fotos = zyl::NewRecord<TFotos>("IdProduto", [] { return int64_t{5}; });
  // Saving an empty list deletes only the rows of owner 5 in company 1, so the rows of owner 6 and
  // of company 2 remain.
  fotos->Save();
  EXPECT_EQ(Scalar("SELECT LIST(Empresa || '/' || IdProduto) FROM (SELECT * FROM TFotos ORDER BY Empresa)").AsString(),
            "1/6,2/5");

  auto outras = zyl::NewRecord<TFotos>("IdProduto", [] { return int64_t{6}; });
  outras->Adicionar(Foto("BM"));
  auto copia = zyl::NewRecord<TFotos>("IdProduto", [] { return int64_t{7}; });
  // Assign copies the bytes, so writing to the source photo afterwards leaves the copy as it was.
  copia->Assign(*outras);
  outras->GetFoto(0).str("PNG");
  EXPECT_EQ(Bytes(*copia), (std::vector<std::string>{"BM"}));
  // A key name that carries extra SQL text is refused when the record is made.
  EXPECT_THROW(zyl::NewRecord<TFotos>("IdProduto; DROP TABLE TFotos", [] { return int64_t{1}; }), std::exception);
}

}  // namespace
}  // namespace vexa
