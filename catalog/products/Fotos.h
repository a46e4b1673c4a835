#pragma once

// Pictures of a record (products, and others keyed the same way) as blobs of TFotos, several per owner, the
// first of the list the main image. The kind of a picture is told by its first two bytes.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Exception.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vexa {

// A stream ended before the bytes asked for.
ZYL_DECLARE_EXCEPTION(EReadError, zyl::ZylException);

enum class TTipoImagem : uint8_t {
  Desconhecido = 0,
  Bmp = 1,
  Jpeg = 2,
  Png = 3,
  Gif = 4,  // never detected
  Tiff = 5,
  Jfif = 6,
  Exif = 7,
};

// The kind of the image from its first two bytes, read from position 0; the stream is left at position 0.
// A stream shorter than two bytes raises EReadError "Stream read error".
TTipoImagem DetectarTipoImagem(std::istream& foto);
// The media type of the kind ("image/png"...; "application/octet-stream" when unknown).
std::string TipoImagemParaMime(TTipoImagem tipo);

class TFotos : public zyl::TActiveRecord {
public:
  // The owner's id is read when needed, so the pictures follow an id the owner receives later (a new
  // product gets its id when it is saved).
  using TIdDono = std::function<int64_t()>;

  // colunaChave: the column of TFotos that holds the owner's id ("IdProduto").
  TFotos(zyl::TCreateKey key, std::string colunaChave, TIdDono idDono);

  // Replaces the list by the owner's pictures in the current company, the main image first and the others
  // in the order they were saved.
  void Carregar();
  int Quantidade() const { return static_cast<int>(fotos_.size()); }
  // Raises EListError outside the list. The stream belongs to the list.
  std::stringstream& GetFoto(int index) const;
  // Appends the picture; the list owns it.
  void Adicionar(std::unique_ptr<std::stringstream> foto);
  // Deletes the owner's rows of the current company and writes one per picture, the first as the main
  // image. The bytes travel as a bound parameter.
  bool Save() override;
  std::string TableName() const override { return "TFotos"; }
  // Appends a copy of every picture to the target's list.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::string colunaChave_;
  TIdDono idDono_;
  std::vector<std::unique_ptr<std::stringstream>> fotos_;
};

}  // namespace vexa
