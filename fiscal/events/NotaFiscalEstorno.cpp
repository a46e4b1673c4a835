#include "fiscal/events/NotaFiscalEstorno.h"

#include "fiscal/documents/DocumentoAuxiliarNota.h"
#include "fiscal/documents/NotaFiscalServicos.h"
#include "fiscal/events/EventoFiscal.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/Log.h"
#include "foundation/util/Format.h"
#include "foundation/util/Messages.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

struct TParCFOP {
  std::string_view Saida;
  std::string_view Entrada;  // the return of the exit
};

// Exits and the CFOP of their return, as the register pairs them. The plain rule (exit - 3900, entry +
// 4100) holds for the sales; the tax-substitution and other-operation codes have their own counterparts.
constexpr std::array<TParCFOP, 26> kParesCFOP{{
    {"5101", "1201"}, {"5102", "1202"}, {"5103", "1203"}, {"5104", "1204"}, {"5105", "1205"}, {"5106", "1206"},
    {"6101", "2201"}, {"6102", "2202"}, {"6103", "2203"}, {"6104", "2204"}, {"6105", "2205"}, {"6106", "2206"},
    {"5401", "1410"}, {"5403", "1411"}, {"5405", "1411"}, {"6401", "2410"}, {"6403", "2411"}, {"6404", "2411"},
    {"5201", "1101"}, {"5202", "1102"}, {"6201", "2101"}, {"6202", "2102"}, {"5411", "1403"}, {"6411", "2403"},
    {"5949", "1949"}, {"6949", "2949"},
}};

constexpr uint8_t kFinalidadeAjuste = 2;  // finNFe 3
constexpr uint8_t kOperacaoEstorno = 14;

}  // namespace

std::optional<std::string> CFOPEstorno(const std::string& cfop, bool saida) {
  // An entry returned by several exits is reversed by the first pair that names it.
  for (const TParCFOP& par : kParesCFOP) {
    if (saida && par.Saida == cfop) return std::string(par.Entrada);
    if (!saida && par.Entrada == cfop) return std::string(par.Saida);
  }
  return std::nullopt;
}

void TNotaFiscalEstorno::GerarNotaEstorno(TNotaFiscal& estornada) {
  TNotaFiscalServicos::VerificarNotaEstornoVinculada(estornada.Empresa, estornada.IdNota);
  std::optional<std::string> justificativa =
      PedirJustificativa("Estorno de NFE", "Justificativa do Estorno:",
                         "A justificativa de estorno deve conter no mínimo 15 caracteres");
  if (!justificativa) return;
  zyl::Log("Cancelamento Nota...\r\nGerando nota de Estorno\r\nAguarde...");
  auto nota = zyl::NewRecord<TNotaFiscalEstorno>();
  nota->Configuracoes().PastaSalvar = estornada.Configuracoes().PastaSalvar;
  nota->Montar(estornada, *justificativa);
  TDocumentoAuxiliarNota::Imprimir(*nota);
}

void TNotaFiscalEstorno::Montar(TNotaFiscal& estornada, const std::string& justificativa) {
  NotaEstornada = &estornada;
  Assign(estornada);
  VerificarNaturezaEstorno();
  // After the nature, whose message would take its place: the built complementary text starts with it.
  InfAdicionaisComp = justificativa;
  InfAdicionais = justificativa;
  AjustarCFOPs();
  zyl::RunInTransaction([&] { GravarNovaNFe(); });
  Itens().AtualizarDadosProdutos();
  ValidarEmissao();
  // Enviar builds, signs, validates and transmits the document and records the answer; what stops it
  // stays in Validacao and on the row.
  TProtocoloSEFAZ protocolo;
  zyl::RunInTransaction([&] { Enviar(protocolo); });
}

void TNotaFiscalEstorno::VerificarNaturezaEstorno() {
  zyl::Log("Checando Natureza de Estono");
  const int32_t id = zyl::Parametro(zyl::TParametroEnum::NfeNaturezaEstorno)->AsInteger();
  if (id <= 0)
    throw EErroNotaFiscal(
        "Natureza de Estorno não configurada na parametrização do sistema !!!\r\nConfigure e tente novamente ");
  SetIdNatureza(id);
  if (!Natureza() || Natureza()->TipoOperacao != kOperacaoEstorno)
    throw EErroNotaFiscal(
        "A natureza configurada na parametrização do sistema não é de Estorno !!!\r\nReconfigure e tente novamente ");
}

void TNotaFiscalEstorno::AjustarCFOPs() {
  zyl::Log("Ajustando CST/CSOSN e CFOPs");
  const bool saida = NotaEstornada->tpNF == 1;
  for (size_t i = 0; i < Itens().GetCount(); ++i) {
    TItemNota& item = Itens().GetItem(i);
    // The reversed item's CFOP: the reversal nature may have given the copy others.
    const std::string original = i < NotaEstornada->Itens().GetCount()
                                     ? NotaEstornada->Itens().GetItem(i).GetTributacao().CFOP
                                     : item.GetTributacao().CFOP;
    std::optional<std::string> cfop = CFOPEstorno(original, saida);
    if (!cfop)
      throw EErroNotaFiscal(zyl::Format("O CFOP %s do item %d (%s) não tem CFOP de estorno correspondente", original,
                                        static_cast<int32_t>(i + 1), item.Descricao));
    TTributacaoItem& tributacao = item.GetTributacao();
    tributacao.CFOP = *cfop;
    // The reversal keeps the reversed document's taxes: the nature's rules must not recompute them.
    tributacao.TribInfManual = true;
  }
}

void TNotaFiscalEstorno::GravarNovaNFe() {
  zyl::Log("Gravando a Nova NF-e");
  Finalidade = kFinalidadeAjuste;
  RefNF_Id = NotaEstornada->IdNota;
  RefNF_ChaveAcesso = NotaEstornada->Chave;
  // A new document: its own id, number, key and answer.
  IdNota = 0;
  nNF = 0;
  Chave.clear();
  Situacao = 0;
  Protocolo = {};
  Xml_NFe.clear();
  State = StateNew;
  Impressa = false;
  NumeroCaixa = 0;
  NumeroECF = 0;
  NumeroCOO = 0;
  DataFatoGerador = 0;
  tpNF = NotaEstornada->tpNF == 1 ? 0 : 1;
  ReferenteCupom = false;
  Save();
}

}  // namespace vexa
