#pragma once

// Printable documents whose print settings each workstation keeps in an XML file
// (ConfiguraImpressao/Parametros_Impressao_<class>.xml beside the program): printed as a Crystal report or
// as text lines through the generic report (banded form or ESC/POS text).

#include "finance/cash/ConfiguracaoImpressora.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Serializador.h"
#include "output/printing/ConfiguracaoImpressao.h"
#include "output/reports/CrystalReport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TRelatorioGenerico;
class IRelatorioCrystal;
class TRelatorioCrystal;

// The amount in Portuguese words: "cento e vinte e três reais e quarenta e cinco centavos".
std::string ValorPorExtenso(zyl::Currency valor);

// The saved settings.
struct TPropriedadesRelatorio {
  bool EmiteDocumento = false;
  TMetodoImpressao MetodoImpressao = TMetodoImpressao::tImpSpool;
  bool MudaTipoImpressao = false;
  bool ImpressoraEspecifica = false;
  std::string NomeImpressora;
  bool SelecionaImpressora = false;
  bool PedeConfirmacao = false;
  bool VisualizaAntes = false;
  bool SelecionaTipoImpressao = false;
  int LarguraPagina = 48;
  TTipoRelatorio TipoRelatorio = TTipoRelatorio::trCrystalReports;
  bool MudaTipoRelatorio = false;
  std::string ArquivoImpressao;
  bool FormularioRazao = false;
  TMarcaImpressora MarcaImpressora = TMarcaImpressora::iBematech;
  std::string Porta;
  int Baud = 0;
  int Copias = 1;
  bool Analitico = false;
};

class TRelatorioParametrizado : public TPropriedadesRelatorio, public zyl::IDeserializavel {
public:
  TRelatorioParametrizado();
  ~TRelatorioParametrizado() override;
  TRelatorioParametrizado(const TRelatorioParametrizado&) = delete;
  TRelatorioParametrizado& operator=(const TRelatorioParametrizado&) = delete;

  std::string Titulo, Subtitulo, Complemento;
  std::string NomeRelatorio;
  std::vector<std::string> Linhas;
  std::unique_ptr<TRelatorioGenerico> Generico;

  // Text unless the document prints through the spooler with the Crystal engine. True when it printed.
  virtual bool Imprimir();
  virtual bool ImprimirCrystal() { return false; }
  virtual bool ImprimirTexto() { return false; }

  // Defaults (brand Bematech, "LPT1", 9600, one copy), then the saved file. A file that cannot be read is
  // kept and logged (WARN): the defaults serve this print.
  void CarregarConfiguracao();
  std::string ArquivoConfiguracao();
  void PrepararTexto();
  void AdicionarLinha(const std::string& texto) { Linhas.push_back(texto); }
  bool ImprimirGenerico();

  // IDeserializavel
  void AtribuirPropriedade(const std::string& nome, const std::string& valor) override;

protected:
  // A Crystal report on ArquivoImpressao with the document's options; the caller sets its parameters.
  std::shared_ptr<TRelatorioCrystal> NovoRelatorioCrystal(const std::string& titulo);
  // Sets its parameters and prints it through its interface, then lets it go; false on any failure (logged).
  bool ImprimirRelatorioCrystal(const std::function<void(IRelatorioCrystal&)>& parametros, const std::string& titulo);

private:
  std::string arquivoConfiguracao_;
};

using TFabricaRelatorio = std::function<std::unique_ptr<TRelatorioParametrizado>()>;

struct TRelatorioRegistrado {
  std::string Nome;
  TFabricaRelatorio Criar;
};

// The registry is filled once at start-up (RegistrarServicosSaida) and only read after.
void RegistrarRelatorio(const std::string& nome, TFabricaRelatorio fabrica);
const std::vector<TRelatorioRegistrado>& RelatoriosRegistrados();
void LimparRelatoriosRegistrados();

class TReciboLiquidacao : public TRelatorioParametrizado {
public:
  TReciboLiquidacao();
  std::string ClassName() const override { return "TReciboLiquidacao"; }
  int32_t IdBaixa = 0;
  bool ImprimirCrystal() override;
  bool ImprimirTexto() override;
};

class TReciboEntrada : public TRelatorioParametrizado {
public:
  TReciboEntrada();
  std::string ClassName() const override { return "TReciboEntrada"; }
  int32_t IdPedido = 0;
  bool ImprimirCrystal() override;
  bool ImprimirTexto() override;
};

class TReciboAvulso : public TRelatorioParametrizado {
public:
  TReciboAvulso();
  std::string ClassName() const override { return "TReciboAvulso"; }
  int32_t IdRecibo = 0;
  bool ImprimirCrystal() override;
};

class TRelatorioValeTroco : public TRelatorioParametrizado {
public:
  TRelatorioValeTroco();
  std::string ClassName() const override { return "TRelatorioValeTroco"; }
  int32_t IdRegistro = 0;
  zyl::Currency SaldoAtual;
  bool SegundaVia = false;
  bool ImprimirCrystal() override;
};

class TRelatorioAutorizacao : public TRelatorioParametrizado {
public:
  TRelatorioAutorizacao();
  std::string ClassName() const override { return "TRelatorioAutorizacao"; }
  int32_t IdAutorizacao = 0;
  bool ImprimirCrystal() override;
};

class TRelatorioTicket : public TRelatorioParametrizado {
public:
  TRelatorioTicket();
  std::string ClassName() const override { return "TRelatorioTicket"; }
  int32_t IdTicket = 0;
  bool ImprimirCrystal() override;
};

}  // namespace vexa
