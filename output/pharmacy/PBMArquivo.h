#pragma once

// What the partners that talk to a concentrator program through files share: the waits of the exchange,
// the files in the concentrator's form (Windows-1252, CR LF) and the rebinding of the sale's items after
// an answer replaced the authorised lines.

#include "output/pharmacy/AutorizadorPBM.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Sleeps for the time given; the exchanges never sleep any other way.
using TEsperaPBM = std::function<void(std::chrono::milliseconds)>;

class TPBMArquivo : public TPBM {
public:
  // The sale (may be null) outlives the partner.
  TPBMArquivo(zyl::TCreateKey key, IVendaPBM* venda);

  // Every wait of the exchanges goes through here; tests make it instant.
  TEsperaPBM Esperar;

protected:
  IVendaPBM* Venda() const { return venda_; }
  void Aguardar(int milissegundos) const;
  // The effectuation's numbers, status and receipt into the stored transaction (session company, IdTransacao);
  // with its time when the partner gives one.
  void GravarEfetivacao(bool comDataHora);
  // Each of the sale's items bound again to the first line of its product; an item whose product has no
  // line is left unbound.
  void RevincularItens();

private:
  IVendaPBM* venda_;
};

// The characters from the 1-based position on, at most `tamanho` of them; empty past the end of the line.
std::string Trecho(std::string_view linha, int inicio, int tamanho);
// A whole number of cents as a value (the seven characters 0001234 give 12.34); 0 when not a number.
double Centavos(std::string_view texto);

bool ArquivoExiste(const std::string& arquivo);
// Removes the file when present.
void ApagarArquivo(const std::string& arquivo);
// The lines in the concentrator's form, each ending in CR LF, replacing the file.
void GravarArquivoConcentrador(const std::string& arquivo, const std::vector<std::string>& linhas);
// The file's lines as UTF-8 without their line ends. Raises zyl::EInOutError when it cannot be read.
std::vector<std::string> LerArquivoConcentrador(const std::string& arquivo);

}  // namespace vexa
