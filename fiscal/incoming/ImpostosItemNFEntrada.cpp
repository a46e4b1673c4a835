// The incoming item's own taxes: its ICMS group, the entry nature's CST and CFOP, the NCM and CEST it
// keeps, the substitution (ICMS-ST) still to collect, the DIFAL and the FCP on substitution.

#include "catalog/parties/Contribuinte.h"
#include "catalog/taxes/CEST.h"
#include "catalog/taxes/CFOP.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/GrupoPisCofins.h"
#include "catalog/taxes/NCM.h"
#include "finance/payables/Fornecedor.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "fiscal/incoming/NaturezaOperacaoEnt.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <cstdio>

namespace vexa {

namespace {

using zyl::TParametroEnum;

double Round2(double x) {
  return zyl::RoundToDecimals(2, x);
}

bool ParametroLigado(TParametroEnum p) {
  return zyl::Parametro(p)->AsBoolean();
}

// Group kinds 2 and 3 are the substitution kinds for SincronizarCEST, EhSubstituicao and
// CalcularDIFAL.
bool GrupoDeSubstituicao(uint8_t tipo) {
  return tipo == 2 || tipo == 3;
}

std::string Segmento(const std::string& cest) {
  // A CEST shorter than two characters yields what it has; DefinirGrupoICMS and CalcularICMSST
  // compare the result with segments such as 28.
  return cest.substr(0, std::min<size_t>(2, cest.size()));
}

// printf of a message with the CEST and the NCM (or just one text) filled in.
std::string Preencher(const char* formato, const std::string& a, const std::string& b = std::string()) {
  // Only the first two %s are filled, left to right. A one-argument call fills a second %s with
  // the empty default.
  std::string texto = formato;
  for (const std::string* valor : {&a, &b}) {
    const size_t pos = texto.find("%s");
    if (pos == std::string::npos) break;
    texto.replace(pos, 2, *valor);
  }
  return texto;
}

// These tables are indexed by CEST origin through PorOrigem. kSemCEST and kNaoEncontrado have four
// entries, so origin 5 finds no text there; RegistrarStatusCEST case 10 handles origin 5 itself.
const char* const kSemCEST[] = {"Produto sem CEST no cadastro.", "Produto sem CEST no arquivo XML.",
                                "Produto sem histórico de entrada anterior.", "CEST excluido pelo usuário do sistema."};
const char* const kSincronizado[] = {
    "CEST '%s' do cadastro do produto foi sincronizado com sucesso para o NCM '%s' ",
    "CEST '%s' do xml foi sincronizado com sucesso para o NCM '%s' ",
    "CEST '%s' do histórico de entrada anterior foi sincronizado com sucesso para o NCM '%s' ",
    "CEST '%s' digitado pelo usuário foi sincronizado com sucesso para o NCM '%s' ",
    "CEST '%s' definido automaticamente pelo sistema para o NCM '%s' "};
const char* const kSegmento[] = {
    "CEST '%s' do cadastro do produto pertence a um SEGMENTO não habilitado no cadastro do Destinário/Cliente.",
    "CEST '%s' do xml pertence a um SEGMENTO não habilitado no cadastro do Destinário/Cliente.",
    "CEST '%s' do histórico de entrada anterior pertence a um SEGMENTO não habilitado no cadastro do "
    "Destinário/Cliente.",
    "CEST '%s' digitado pelo usuário pertence a um SEGMENTO não habilitado no cadastro do Destinário/Cliente.",
    "CEST '%s' definido automaticamente pelo sistema pertence a um SEGMENTO não habilitado no cadastro do "
    "Destinário/Cliente."};
const char* const kIncompativel[] = {
    "CEST '%s' do cadastro do produto não é compatível com o NCM '%s' ",
    "CEST '%s' do xml não é compatível com o NCM '%s' ",
    "CEST '%s' do histórico de entrada anterior não é compatível com o NCM '%s' ",
    "CEST '%s' digitado pelo usuário não é compatível com o NCM '%s' ",
    "CEST '%s' definido automaticamente pelo sistema não é compatível com o NCM '%s' "};
const char* const kNaoEncontrado[] = {"CEST '%s' do cadastro do produto não foi encontrado no sistema.",
                                      "CEST '%s' do xml não foi encontrado no sistema.",
                                      "CEST '%s' do histórico não foi encontrado no sistema.",
                                      "CEST '%s' digitado pelo usuário não foi encontrado no sistema."};

// The text of the origin (1..n) in the table; empty outside it.
template <size_t N>
const char* PorOrigem(const char* const (&tabela)[N], uint8_t origem) {
  return origem >= 1 && origem <= N ? tabela[origem - 1] : nullptr;
}

std::string NCMDigitos(const std::string& ncm) {
  std::string digitos;
  for (char c : ncm)
    if (c >= '0' && c <= '9') digitos += c;
  return digitos;
}

}  // namespace

bool TItemNFEntradaBase::FornecedorQualificado() const {
  // Supplier activities 2, 6 and 7 qualify. nota_ must be set, since it is dereferenced without a
  // check.
  const int32_t atividade = nota_->GetFornecedor().Atividade;
  return atividade == 2 || atividade == 6 || atividade == 7;
}

TIcmsInterestadual TItemNFEntradaBase::AliquotasICMS() const {
  TIcmsInterestadual aliquotas;
  // Without a note the rates stay at their defaults.
  if (!nota_) return aliquotas;
  TModuloTributario::BuscarAliquotasICMS(IdGrupoIcms, nota_->UFFornecedor(), nota_->UFEmpresa(), aliquotas);
  // Imported goods pay the interstate rate of imports.
  if ((OrigMercadoria >= 1 && OrigMercadoria <= 3) || OrigMercadoria == 6 || OrigMercadoria == 7)
    aliquotas.AliqCompra = 4;
  return aliquotas;
}

// An id of 0 means choose one, in order: the door-to-door parameter for a segment-28 CEST the
// contributor serves, the linked product's group, the supplier link's, then the NCM's. If none
// applies the id stays 0.
void TItemNFEntradaBase::DefinirGrupoICMS(int32_t id) {
  if (!nota_) return;
  if (id == 0) {
    const int32_t portaPorta = zyl::Parametro(TParametroEnum::EstGrupoICMSPortaPorta)->AsInteger();
    if (Segmento(CEST.Codigo) == "28" && nota_->Contribuinte().AtendeSegmento("28") && portaPorta > 0)
      id = portaPorta;
    else if (Vinculado && produto_ && produto_->IdTributacao > 0)
      id = produto_->IdTributacao;
    else if (VinculoFornecedor.IdGrupoIcms >= 1)
      id = VinculoFornecedor.IdGrupoIcms;
    else if (NCMIdGrupoICMS > 0)
      id = NCMIdGrupoICMS;
  }
  IdGrupoIcms = id;
  // The group data is cleared before loading, so a group that fails to load, or id 0, leaves the
  // default kind.
  GrupoICMS = TGrupoIcmsItemNF{};
  if (id > 0) {
    auto grupo = zyl::NewRecord<TGrupoICMS>();
    try {
      grupo->CarregarPorId(id);
      GrupoICMS.Tipo = grupo->Tipo;
      GrupoICMS.LimiteMaximo = grupo->LimiteMaximo;
      GrupoICMS.AproveitarCredito = grupo->AproveitarCredito;
      GrupoICMS.GrupoConv52 = grupo->GrupoConv52;
    } catch (const zyl::ERecordNotFound&) {
      // A group removed since it was chosen taxes as kind 0.
    }
  }
  // The group's origin is recomputed after every change of group.
  DefinirOrigemGrupoICMS(0);
}

void TItemNFEntradaBase::DefinirOrigemGrupoICMS(uint8_t origem) {
  if (origem != 0) {
    GrupoIcmsOrigem = origem;
    return;
  }
  if (IdGrupoIcms <= 0) return;
  // Origin codes are 1 for the product, 2 for the NCM, 4 for the supplier link and 3 for the
  // door-to-door parameter, tested in that order. An id matching both the product and the NCM is
  // recorded as 1; no match keeps the previous value.
  if (Vinculado && produto_ && produto_->IdTributacao == IdGrupoIcms)
    GrupoIcmsOrigem = 1;
  else if (NCMIdGrupoICMS == IdGrupoIcms)
    GrupoIcmsOrigem = 2;
  else if (VinculoFornecedor.IdGrupoIcms == IdGrupoIcms)
    GrupoIcmsOrigem = 4;
  else if (zyl::Parametro(TParametroEnum::EstGrupoICMSPortaPorta)->AsInteger() == IdGrupoIcms &&
           Segmento(CEST.Codigo) == "28")
    GrupoIcmsOrigem = 3;
}

void TItemNFEntradaBase::AplicarNaturezaEntrada() {
  if (!nota_) return;
  const std::string cfopAnterior = cfop_;
  // The nature's rule is chosen by group type, ICMS kind and interstate flag. Blank CST or CFOP
  // fields in the rule keep the item's values.
  const TTributacaoEntrada* entrada =
      nota_->GetNatureza().Tributacoes().Localizar(IdGrupoTipo, GrupoICMS.Tipo, nota_->OperacaoInterestadual());
  if (entrada) {
    if (!zyl::Trim(entrada->SituacaoTributaria).empty()) TributacaoICMS.CST = entrada->SituacaoTributaria;
    if (!zyl::Trim(entrada->CFOP).empty()) SetCFOP(entrada->CFOP);
  }
  // The item keeps an entry CFOP: a sale CFOP becomes its entry counterpart.
  if (cfop_.empty() || (cfop_[0] != '1' && cfop_[0] != '2' && cfop_[0] != '3')) {
    // The counterpart is looked up from the CFOP held before the nature applied, not from the one
    // the nature may have set.
    std::unique_ptr<TCFOP> correspondente = CFOPEntradaCorrespondente(cfopAnterior);
    if (correspondente && !correspondente->Codigo.empty()) SetCFOP(correspondente->Codigo);
  }
}

void TItemNFEntradaBase::AjustarPisCofinsPeloGrupo() {
  // This applies only to linked products, when the nature asks for it and the product's group is
  // found.
  if (!nota_ || !Vinculado || !produto_ || !nota_->GetNatureza().AjustarPisCofinsPeloGrupo) return;
  const TGrupoPisCofins* grupo = nota_->GetGrupoPisCofins().Localizar(produto_->IdGrupoPisCofins);
  if (!grupo) return;
  auto ajustar = [this](TTributacao& tributo, const TTributo& entrada) {
    tributo.CST = entrada.CST;
    tributo.Aliquota = entrada.Aliquota.ToDouble();
    // The base is the net total only when the rate is positive. For example, 200 at 1.65% gives
    // 3.30.
    tributo.BaseCalculo = tributo.Aliquota > 0 ? TotalLiquido() : 0;
    tributo.Valor = Round2(tributo.BaseCalculo * tributo.Aliquota / 100);
  };
  ajustar(TributacaoPIS, grupo->Entrada.PIS);
  ajustar(TributacaoCOFINS, grupo->Entrada.COFINS);
}

void TItemNFEntradaBase::AtualizarNCM() {
  // Status 4 leaves the NCM untouched.
  if (NCMStatus == 4) return;
  // Priority is the linked product's NCM, then the supplier link's, then the XML's.
  if (Vinculado && produto_ && !produto_->CodigoNCM().empty()) {
    NCMCodigo = produto_->CodigoNCM();
    NCMOrigem = TOrigemNCMItem::Cadastro;
  } else if (!VinculoFornecedor.CodNCM.empty()) {
    NCMCodigo = VinculoFornecedor.CodNCM;
    NCMOrigem = TOrigemNCMItem::Fornecedor;
  } else {
    NCMCodigo = ProdutoXML.NCM;
    NCMOrigem = TOrigemNCMItem::XML;
  }
  // An empty or unknown NCM clears the group, the FCP-ST flag and the benefit, so no stale values
  // survive.
  std::unique_ptr<TNCM> ncm = NCMCodigo.empty() ? nullptr : TNCM::BuscarPorCodigo(NCMCodigo, NCMExcecao);
  NCMIdGrupoICMS = ncm ? ncm->IdGrupoICMS : 0;
  NCMCalculaFCPST = ncm && ncm->CalculaFCPST;
  NCMBeneficioFiscal = ncm ? ncm->BeneficioFiscal : 0;
}

void TItemNFEntradaBase::RegistrarStatusCEST(uint8_t tipo, uint8_t origem) {
  const std::string cest = FormatarCEST(CEST.Codigo);
  const std::string ncm = FormatarNCM(NCMCodigo);
  std::string linha;
  const char* texto = nullptr;
  switch (tipo) {
    case 0:
      if ((texto = PorOrigem(kSemCEST, origem))) linha = texto;
      break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 11:
    case 16:
      if ((texto = PorOrigem(kSincronizado, origem))) linha = Preencher(texto, cest, ncm);
      // Status 16 is a successful sync with ST still to collect, and the amount is appended.
      if (tipo == 16) {
        char valor[64];
        std::snprintf(valor, sizeof valor, " produto com icms st a recolher %.2f", IcmsSubExtraRecolher);
        linha += valor;
      }
      break;
    case 5:
      linha = Preencher(
          "CEST '%s' selecionado automaticamente entre outros que tiveram relação com o NCM '%s' do "
          "xml ou suas partes",
          cest, NCMDigitos(NCMCodigo));
      break;
    case 6:
      linha = Preencher("Foi encontrado mais de opção de CEST para o NCM '%s'", NCMDigitos(NCMCodigo));
      break;
    case 7:
      if ((texto = PorOrigem(kSegmento, origem))) linha = Preencher(texto, cest);
      break;
    case 8:
      linha =
          "Fornecedor não qualificado !!!\r\nCompra DENTRO DO ESTADO e fornecedor não é indústria e/ou "
          "distribuidor";
      break;
    case 9:
      if ((texto = PorOrigem(kIncompativel, origem))) linha = Preencher(texto, cest, ncm);
      break;
    // Origin 5 is the automatic search, which names the NCM instead of a CEST.
    case 10:
      if (origem == 5)
        linha = Preencher("Não foi encontrado nenhuma opção de CEST habilitado que tenha relação com o NCM '%s'.", ncm);
      else if ((texto = PorOrigem(kNaoEncontrado, origem)))
        linha = Preencher(texto, cest);
      break;
    case 12:
      linha = "Produto Tributado";
      break;
    case 13:
      linha = "Produto ISENTO";
      break;
    case 14:
      linha = "Produto pertence a outras tributações";
      break;
    case 15:
      linha = Preencher("Foi encontrado CEST no sistema compativel com o NCM '%s'", NCMDigitos(NCMCodigo));
      break;
    default:
      break;
  }
  // The status is stored even when no text matches. Lines accumulate, joined by CRLF, until
  // SincronizarCEST clears the message.
  CEST.Status = tipo;
  if (linha.empty()) return;
  if (!CEST.Mensagem.empty()) CEST.Mensagem += "\r\n";
  CEST.Mensagem += linha;
}

bool TItemNFEntradaBase::ValidarCEST(const std::string& cest, uint8_t origem, uint8_t tipo) {
  if (cest.empty()) {
    RegistrarStatusCEST(0, origem);
    return false;
  }
  TPesquisaCEST pesquisa;
  // The search uses the item's NCM, the given CEST and the contributor's goods segments.
  TModuloTributario::PesquisarCEST(NCMCodigo, cest, nota_->Contribuinte().SegmentosMercadoria, pesquisa);
  if (pesquisa.CEST.empty()) {
    const std::string anterior = CEST.Codigo;
    // This swap is undone right after, so a rejected CEST never stays on the item.
    CEST.Codigo = cest;  // the message names the CEST that failed
    RegistrarStatusCEST(9, origem);
    CEST.Codigo = anterior;
    return false;
  }
  // The search result may differ from the CEST given. After this point the fields stay overwritten
  // even if the segment check below returns false.
  CEST.Codigo = pesquisa.CEST;
  CEST.NCM = pesquisa.NCM;
  CEST.MVA = pesquisa.AliqMVA;
  CEST.MVA_NOCO = pesquisa.AliqMVA1;
  CEST.Origem = origem;
  if (nota_->Contribuinte().AtendeSegmento(pesquisa.Segmento)) {
    RegistrarStatusCEST(tipo, origem);
    return true;
  }
  RegistrarStatusCEST(7, origem);
  return false;
}

bool TItemNFEntradaBase::LocalizarCEST() {
  TPesquisaCEST pesquisa;
  // With no CEST given, the search lists candidates for the NCM. Anything found gets origin 5.
  TModuloTributario::PesquisarCEST(NCMCodigo, "", nota_->Contribuinte().SegmentosMercadoria, pesquisa);
  auto tomar = [&](uint8_t tipo) {
    CEST.Codigo = pesquisa.CEST;
    CEST.NCM = pesquisa.NCM;
    CEST.MVA = pesquisa.AliqMVA;
    CEST.MVA_NOCO = pesquisa.AliqMVA1;
    CEST.Origem = 5;
    RegistrarStatusCEST(tipo, 5);
    return true;
  };
  if (pesquisa.Quantidade <= 0 || pesquisa.CEST.empty()) {
    RegistrarStatusCEST(10, 5);
    return false;
  }
  // A single candidate is taken only when the parameter allows it; otherwise status 15. With
  // several, the first is taken under the other parameter, else status 6.
  if (pesquisa.Quantidade == 1) {
    if (ParametroLigado(TParametroEnum::EstSelecionarPrimeiroCEST)) return tomar(2);
    RegistrarStatusCEST(15, 5);
    return false;
  }
  if (ParametroLigado(TParametroEnum::EstSelecionarPrimeiroCESTnaLista)) return tomar(5);
  RegistrarStatusCEST(6, 5);
  return false;
}

bool TItemNFEntradaBase::ModoCEST(const std::string& modo) {
  // Success is recorded as 16 when ST to collect is positive, using the value from the last
  // calculation, and as the given code otherwise.
  auto sucesso = [this](uint8_t origem) -> uint8_t { return IcmsSubExtraRecolher > 0 ? 16 : origem; };
  if (modo == "XML") return !ProdutoXML.CEST.empty() && ValidarCEST(ProdutoXML.CEST, 2, sucesso(1));
  if (modo == "HISTORICO")
    return !VinculoFornecedor.CodCEST.empty() && ValidarCEST(VinculoFornecedor.CodCEST, 3, sucesso(3));
  if (modo == "USUARIO") return !CEST.Codigo.empty() && ValidarCEST(CEST.Codigo, kOrigemCESTUsuario, sucesso(4));
  if (modo == "LOCALIZAR") return LocalizarCEST();
  // NENHUM succeeds without doing anything, which ends the mode chain in SincronizarCEST. An
  // unknown mode fails and passes to the next one.
  return modo == "NENHUM";
}

void TItemNFEntradaBase::SincronizarCEST() {
  if (!nota_) return;
  CEST.Mensagem.clear();
  // Intrastate purchases from an unqualified supplier only record status 8, and nothing is
  // recalculated.
  if (!nota_->OperacaoInterestadual() && !FornecedorQualificado()) {
    RegistrarStatusCEST(8, CEST.Origem);
    return;
  }
  if (GrupoDeSubstituicao(GrupoICMS.Tipo)) {
    // A CEST the user typed is only revalidated, never replaced by the configured modes.
    if (CEST.Origem == kOrigemCESTUsuario) {
      ModoCEST("USUARIO");
    } else if (!ModoCEST(zyl::Trim(zyl::Parametro(TParametroEnum::CEST_ModoDeSincronismo1)->AsString())) &&
               !ModoCEST(zyl::Trim(zyl::Parametro(TParametroEnum::CEST_ModoDeSincronismo2)->AsString())) &&
               ParametroLigado(TParametroEnum::EstLocalizarCEST)) {
      ModoCEST("LOCALIZAR");
    }
    // Recalculation runs only in the substitution branch, after the CEST, and so its MVA, is
    // settled.
    DefinirOrigemCEST(0);
    Recalcular();
    return;
  }
  // Kind 0 records 12, kind 1 records 13, and every other non-substitution kind records 14.
  RegistrarStatusCEST(GrupoICMS.Tipo > 1 ? 14 : GrupoICMS.Tipo == 0 ? 12 : 13, CEST.Origem);
}

void TItemNFEntradaBase::DefinirOrigemCEST(uint8_t origem) {
  if (origem != 0) {
    CEST.Origem = origem;
    return;
  }
  if (CEST.Codigo.empty()) return;
  // The XML's CEST gives origin 2 and the supplier history's gives 3. Any other code keeps the
  // current origin.
  if (CEST.Codigo == ProdutoXML.CEST)
    CEST.Origem = 2;
  else if (CEST.Codigo == VinculoFornecedor.CodCEST)
    CEST.Origem = 3;
}

bool TItemNFEntradaBase::EhSubstituicao() const {
  if (!nota_) return false;
  if (!nota_->OperacaoInterestadual() && !FornecedorQualificado()) return false;
  // The listed code counts as substitution whatever the group's kind.
  return CEST.Codigo == "0199900" || GrupoDeSubstituicao(GrupoICMS.Tipo);
}

void TItemNFEntradaBase::CalcularICMSST() {
  if (!nota_) return;
  TTributacaoICMS& icms = TributacaoICMS;
  auto zerarExtra = [&icms] {
    icms.SubExtraBCBruta = 0;
    icms.SubExtrapMVA = 0;
    icms.SubExtraBase = 0;
    icms.SubExtraAliq = 0;
    icms.SubExtraValor = 0;
    icms.SubExtraDevido = 0;
  };
  // A suspended tax zeroes all ST to collect and skips every rate step.
  if (ImpostoSuspenso) {
    icms.SubRecolhido = 0;
    zerarExtra();
    IcmsSubExtraRecolher = icms.ValorSubExtraRecolher();
    return;
  }
  const TIcmsInterestadual aliquotas = AliquotasICMS();
  const bool interestadual = nota_->OperacaoInterestadual();
  const bool manual = icms.SubExtraManual;
  // A manual setting keeps the own rate and reduction from the link or user, and only the values
  // are recomputed.
  if (!manual) {
    if (interestadual) {
      auto limitar = [&icms](const TCreditoIcms& credito) {
        // A forced limit applies even above the item's rate. At item rate 12 and limit 7 the rate
        // is 7; at item rate 4 it stays 4 unless forced, then 7.
        return credito.ForcarCalculo ? credito.LimiteMaximo : std::min(icms.Aliquota, credito.LimiteMaximo);
      };
      TCreditoIcms fornecedor = nota_->GetFornecedor().CreditoIcms;
      const TCreditoIcms& empresa = nota_->Contribuinte().CreditoIcms;
      // The supplier's limit wins over the company's; without either, the group's limit caps the
      // item's or the purchase rate.
      if (fornecedor.Limitado) {
        icms.PropriopICMS = limitar(fornecedor);
      } else if (empresa.Limitado) {
        icms.PropriopICMS = limitar(empresa);
      } else {
        double aliquota = icms.Aliquota > 0 ? icms.Aliquota : aliquotas.AliqCompra;
        if (GrupoICMS.LimiteMaximo > 0) aliquota = std::min(aliquota, GrupoICMS.LimiteMaximo);
        // AproveitarCredito sets the rate to the group limit even when that is below the rate, or
        // zero.
        if (GrupoICMS.AproveitarCredito) aliquota = GrupoICMS.LimiteMaximo;
        icms.PropriopICMS = aliquota;
      }
    } else {
      icms.PropriopICMS = aliquotas.AliqInternaDestino;
    }
    const double reducaoTabela = interestadual ? aliquotas.AliqCompraRed : aliquotas.AliqReducao;
    // The table's reduction wins; a zero there falls back to the item's own reduction.
    icms.PropriopRedBC = reducaoTabela != 0 ? reducaoTabela : icms.Reducao;
  }

  // The sender's base is used only with the parameter on, a positive base and rate, and no Conv52
  // group.
  icms.BaseDoRemetente = ParametroLigado(TParametroEnum::PROPRIO_BaseDoRemetente) && icms.BaseCalculo > 0 &&
                         icms.Aliquota > 0 && !GrupoICMS.GrupoConv52;
  if (icms.BaseDoRemetente) {
    icms.PropriovProd = icms.BaseCalculo;
    icms.PropriovFrete = icms.PropriovSeg = icms.PropriovOutro = 0;
  } else {
    icms.PropriovProd = TotalLiquido();
    icms.PropriovFrete = FreteNota;
    icms.PropriovSeg = nota_->GetSeguroIncluso() ? Seguro : 0;
    icms.PropriovOutro = Outros;
  }
  const double icmsProprio = icms.ValorICMSProprio();

  double valorMVA = 0;
  if (!manual) {
    zerarExtra();
    // When not manual, every extra value restarts from zero and the collected ST is the XML's ST
    // value.
    icms.SubRecolhido = icms.SubValor;
  }
  // Manual settings always calculate. Otherwise substitution, a served CEST segment, and either an
  // interstate purchase or a qualified supplier are all required.
  const bool calcula = manual || (EhSubstituicao() && nota_->Contribuinte().AtendeSegmento(Segmento(CEST.Codigo)) &&
                                  (interestadual || FornecedorQualificado()));
  if (calcula) {
    if (!manual) {
      auto cest = zyl::NewRecord<TCEST>();
      cest->CEST = CEST.Codigo;
      cest->AliqMVA = CEST.MVA;
      cest->AliqMVA1 = CEST.MVA_NOCO;
      const double mva = TModuloTributario::AliquotaMVA(*cest, NCMBeneficioFiscal, GrupoICMS.GrupoConv52);
      if (mva != 0 || AbcFarmaPreco != 0) {
        if (AbcFarmaPreco != 0) {
          icms.SubExtrapMVA = 0;
          // A PMC replaces the MVA basis: 10 units at 25.00 give a gross base of 250 with MVA 0.
          icms.SubExtraBCBruta = Quantidade() * AbcFarmaPreco;
        } else {
          const double reducaoEmpresa = nota_->Contribuinte().ReducaoMVA;
          const double r = reducaoEmpresa > 0 ? reducaoEmpresa : nota_->GetFornecedor().ReducaoMVA;
          // The company's MVA reduction wins over the supplier's. MVA 40 reduced by 25% becomes
          // 30.
          icms.SubExtrapMVA = mva - mva * r / 100;
          icms.SubExtraBCBruta = TotalLiquido() + Seguro + Outros + (nota_->GetFreteNotaInclusoICMS() ? FreteNota : 0) +
                                 (nota_->GetIPIIncluso() ? TributacaoIPI.Valor : 0);
        }
        icms.SubExtrapRedBC = aliquotas.ReducaoICMSST;
        icms.SubExtraAliq = aliquotas.AliqICMSST;
      }
    }
    if (icms.SubExtrapMVA != 0 || AbcFarmaPreco != 0 || manual) {
      icms.SubRecolhido = icms.SubValor;
      valorMVA = icms.SubExtraBCBruta * icms.SubExtrapMVA / 100;
      const double soma = icms.SubExtraBCBruta + valorMVA;
      // For example, gross base 1000 at MVA 30 adds 300, giving 1300. A 10% reduction removes 130,
      // leaving a base of 1170. At an 18% rate the value is 210.60, and with own ICMS of 120 the
      // amount due is 90.60.
      icms.SubExtraBase = soma - Round2(soma * icms.SubExtrapRedBC / 100);
      icms.SubExtraValor = Round2(icms.SubExtraBase * icms.SubExtraAliq / 100);
      icms.SubExtraDevido = icms.SubExtraValor - icmsProprio;
    }
  }
  // A negative amount due is clamped to zero.
  icms.SubExtraDevido = Round2(std::max(icms.SubExtraDevido, 0.0));
  IcmsSubExtraRecolher = icms.ValorSubExtraRecolher();
}

bool TItemNFEntradaBase::CalculaFCPST() const {
  return !ImpostoSuspenso && nota_ && nota_->OperacaoInterestadual() && EhSubstituicao() && NCMCalculaFCPST;
}

void TItemNFEntradaBase::CalcularFCPST() {
  TFCP& devido = FCPST.Devido;
  devido = TFCP{};
  if (!CalculaFCPST()) return;
  // When DIFAL applies, its destination base is used, so CalcularDIFAL must run first, as
  // Recalcular does.
  devido.BaseCalculo = DIFALAplica ? Impostos().DIFAL.Devido.vBCDestino : TributacaoICMS.SubExtraBase;
  devido.Aliquota = zyl::Parametro(TParametroEnum::PercentualFCPST)->AsFloat();
  devido.Valor = Round2(devido.BaseCalculo * devido.Aliquota / 100);
}

void TItemNFEntradaBase::CalcularDIFAL() {
  TDIFAL& difal = Impostos().DIFAL;
  difal.ValorRecolhido = 0;
  difal.ValorDevido = 0;
  difal.Aplicar = DIFALAplica;
  // The DIFAL is left at zero for group kind 1, a suspended tax, or an item where it does not
  // apply.
  if (!nota_ || !DIFALAplica || GrupoICMS.Tipo == 1 || ImpostoSuspenso) return;
  const TTributacaoICMS& icms = TributacaoICMS;
  const TIcmsInterestadual aliquotas = AliquotasICMS();
  difal.GrupoSubstituicao = GrupoDeSubstituicao(GrupoICMS.Tipo);
  if (!difal.Manual)
    difal.ValorRecolhido = ParametroLigado(TParametroEnum::DIFAL_UtilizarICMS_ST_Recolhido) && difal.GrupoSubstituicao
                               ? icms.SubValor
                               : ImpostoXML.ICMSUFDest.vICMSUFDest;

  TDetalheDIFAL& d = difal.Devido;
  // Manual mode starts from the values already on the detail, and only recomputes the adjusted
  // base and the origin ICMS.
  if (difal.Manual) {
    d.vBCOrigemAjust = d.BaseCalculo();
    d.vICMSOrigem = Round2(d.AliquotaEfetivaOrigem() / 100 * d.vBCOrigemAjust);
    d.vBCSemICMS = d.vBCOrigemAjust - d.vICMSOrigem;
  } else {
    d.ValorOperacao = TotalLiquido();
    d.OutrosEncargos = (ParametroLigado(TParametroEnum::DIFAL_IPIIncluso) ? TributacaoIPI.Valor : 0) + Seguro + Outros +
                       (ParametroLigado(TParametroEnum::DIFAL_FreteIncluso) ? FreteNota : 0);
    d.pICMSOrigem = aliquotas.AliqCompra;
    d.pRedBCOrigem = aliquotas.AliqCompraRed;
    d.vBCSemICMS = d.BaseCalculo() - icms.Valor;
    if (icms.Valor > 0) {
      d.vBCOrigemAjust = d.BaseCalculo();
      d.pICMSOrigem = icms.Aliquota;
      d.pRedBCOrigem = icms.Reducao;
      d.vICMSOrigem = NCMBeneficioFiscal == 1 || NCMBeneficioFiscal == 2
                          ? icms.Valor
                          : Round2(d.AliquotaEfetivaOrigem() / 100 * d.vBCOrigemAjust);
    } else if (NCMBeneficioFiscal == 0) {
      d.vBCOrigemAjust = d.BaseCalculo();
      d.vICMSOrigem = Round2(d.ValorICMSOrigem());
    } else {
      // With no ICMS charged and a fiscal benefit, the base is grossed up by the origin rate: 880
      // at 12% becomes 1000.
      d.vBCOrigemAjust = zyl::Divide(d.BaseCalculo(), 1 - d.pICMSOrigem / 100);
      if (icms.Reducao > 0) d.pRedBCOrigem = icms.Reducao;
      d.vICMSOrigem = Round2(d.AliquotaEfetivaOrigem() / 100 * d.vBCOrigemAjust);
    }
    d.vRedBCOrigem = d.vBCOrigemAjust * d.pRedBCOrigem / 100;
    d.pFCP = CalculaFCPST() ? zyl::Parametro(TParametroEnum::PercentualFCPST)->AsFloat() : 0;
    d.pICMSDestino = aliquotas.AliqInternaDestino;
    d.pRedBCDestino = aliquotas.AliqReducao;
  }
  d.TotalOperacao = d.ValorOperacao + d.OutrosEncargos;
  // The destination base is grossed up by the destination rate plus FCP: 880 at 20% becomes 1100.
  d.vBCDestino = zyl::Divide(d.vBCSemICMS, 1 - d.AliquotaDestinoComFCP() / 100);
  d.vRedBCDestino = d.vBCDestino * d.pRedBCDestino / 100;
  d.vBCDestinoRed = d.vBCDestino - d.vRedBCDestino;
  d.vICMSDestino = Round2(d.pICMSDestino / 100 * d.vBCDestinoRed);
  // The amount due may come out negative; it is not clamped.
  difal.ValorDevido = d.vICMSDestino - d.vICMSOrigem;
}

void TItemNFEntradaBase::Recalcular() {
  // Order matters: FCP-ST reads the DIFAL base, and the costs read the ST still to collect that
  // CalcularICMSST sets.
  CalcularICMSST();
  CalcularDIFAL();
  CalcularFCPST();
  CalcularCustos();
}

}  // namespace vexa
