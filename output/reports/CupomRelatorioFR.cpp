/*
 * Builds the generic text report as a banded form and prints it. The constructor adds the bands in
 * print order: the company header from the issuer the base filled in, the emission line, three
 * title bands that hide when empty, one memo with every body line, and the maker's footer.
 * Imprimir turns the report's configuration into a print destination. TRelatorioGenerico::Imprimir
 * picks the spooler or the port by method. It catches any std::exception, logs it when a logger
 * exists, shows it to the user and returns false.
 */
#include "output/reports/CupomRelatorioFR.h"

#include "foundation/log/Log.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/Messages.h"

namespace vexa {

std::string LinhaEmissaoRelatorio(const TRelatorioGenerico& relatorio) {
  const auto& r = relatorio;
  // A negative Pedido does not count as missing here. It takes the numbered branch, where LinhaCOO
  // skips it because it is not positive.
  if (r.COO <= 0 && r.Pedido == 0) {
    // With all zeros LinhaCOO gives "Emissão <date>  " plus one trailing space. Popping that space
    // leaves the two-space gap before "Terminal: ...". With no terminal, the line ends in those
    // two spaces.
    std::string texto = LinhaCOO(r.Data.Value(), 0, 0, 0);
    // Without numbers the line names the workstation instead.
    texto.pop_back();
    if (!r.Configuracao.Terminal.empty()) texto += "Terminal: " + r.Configuracao.Terminal;
    return texto;
  }
  return LinhaCOO(r.Data.Value(), r.COO, r.Pedido, r.Caixa);
}

TCupomRelatorioFR::TCupomRelatorioFR(const TRelatorioGenerico& relatorio) : RelatorioGenerico(relatorio) {
  Relatorio.AddBand(BandaCabecalho(relatorio.Emitente));

  rel::Band coo;
  coo.name = "rlbCabecalhoCOO";
  const rel::Font fonteCoo{7, true, false};
  coo.Memo("lCOO", 0, 0.5, kLarguraCupom, AlturaLinha(fonteCoo), LinhaEmissaoRelatorio(relatorio), fonteCoo,
           rel::Align::Center);
  coo.Line(0, 1, kLarguraCupom).flow = true;
  coo["lCOO"].flow = true;
  Relatorio.AddBand(std::move(coo));

  // The texts are references into the report and are read only while this constructor runs. The
  // sizes 13, 11 and 9 are in pixels, which FontePixels turns into points.
  const struct {
    const char* banda;
    const char* rotulo;
    const std::string& texto;
    double tamanho;
  } titulos[] = {{"rlbTitulo1", "lbTitulo1", relatorio.Titulo, 13},
                 {"rlbTitulo2", "lbTitulo2", relatorio.Subtitulo1, 11},
                 {"rlbTitulo3", "lbTitulo3", relatorio.Subtitulo2, 9}};
  for (const auto& titulo : titulos) {
    rel::Band banda;
    banda.name = titulo.banda;
    const rel::Font fonte = FontePixels(titulo.tamanho, true);
    banda.Memo(titulo.rotulo, 0, 0.5, kLarguraCupom, AlturaLinha(fonte), titulo.texto, fonte, rel::Align::Center);
    // Judged on the text the memo took, not on the report's, which may be gone when the form prints.
    banda.visible = !titulo.texto.empty();
    Relatorio.AddBand(std::move(banda));
  }

  rel::Band corpo;
  corpo.name = "rlbCorpo";
  std::string linhas;
  // The lines are joined with no trailing break, so "A" and "B" become "A\nB". SemControlesMemo
  // then keeps the \n and drops characters such as \r.
  for (std::size_t n = 0; n < relatorio.Linhas.size(); ++n) linhas += (n ? "\n" : "") + relatorio.Linhas[n].Texto;
  const rel::Font fonteCorpo = FontePixels(9, true);
  corpo.Memo("rlmCorpo", 0, 1, kLarguraCupom, AlturaLinha(fonteCorpo), SemControlesMemo(linhas), fonteCorpo);
  Relatorio.AddBand(std::move(corpo));

  Relatorio.AddBand(BandaFabricante());
}

void TCupomRelatorioFR::Imprimir() {
  const auto& c = RelatorioGenerico.Configuracao;
  TDestinoImpressao destino;
  destino.Impressora = c.Impressora;
  destino.Copias = c.Copias;
  destino.Visualizar = c.Visualizar;
  // An empty report title still gives the print job a name.
  destino.Titulo = RelatorioGenerico.Titulo.empty() ? "Relatório" : RelatorioGenerico.Titulo;
  EnviarRelatorio(Relatorio, destino);
}

void TRelatorioGenerico::ImprimirFortes() {
  TCupomRelatorioFR cupom(*this);
  cupom.Imprimir();
}

bool TRelatorioGenerico::Imprimir() {
  try {
    // A method that no case handles falls out of the switch, and the call returns false without
    // printing.
    switch (Configuracao.Metodo) {
      case TMetodoImpressao::tImpSpool:
        ImprimirFortes();
        return true;
      case TMetodoImpressao::tImpPorta:
        ImprimirESCPOS();
        return true;
    }
    return false;
  } catch (const std::exception& e) {
    if (auto* logger = zyl::DefaultLogger()) logger->Error("Falha na impressão: " + std::string(e.what()));
    zyl::ExibirMensagemFmt(zyl::TMessageKind::Erro, "Falha na impressão!\r\n%s\r\n%s", Configuracao.Descricao(),
                           std::string(e.what()));
    return false;
  }
}

}  // namespace vexa
