/*
 * Holds the partner-independent logic of a benefit-programme transaction: the owned list of
 * authorised lines, the totals built from them, the catalogue lookup of a line's barcode and the
 * copy of one transaction into another. A partner fills Itens, RecalcularTotais sums them, and for
 * Funcional Card DistribuirTotais splits the received totals back over the lines. Efetivada reads
 * EfeStatus by the rule of each partner.
 */
#include "output/pharmacy/PBM.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vexa {

namespace {

constexpr char kSelectProdutoPorCodigo[] =
    "SELECT IdProduto, Descricao FROM TEstProduto Pdt WHERE Pdt.CodBarras = :CodBarras";

// A code of one or two digits.
bool CodigoNumerico(const std::string& texto, int& valor) {
  // Texts longer than two characters are refused before stoi, so no value outside 0 to 99 is
  // produced. Example: "7" gives 7, "10" gives 10, and "123" or "" are refused.
  if (texto.empty() || texto.size() > 2) return false;
  if (!std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
  valor = std::stoi(texto);
  return true;
}

}  // namespace

// ---- lines ---------------------------------------------------------------------------------------------

double TItemPBM::ValorSubsidio() const {
  if (TipoSubsidio == kTipoSubsidioInformado) return Subsidio;
  // Example: a net price of 20 and a cash price of 15 give a subsidy of 5.
  return PrecoLiquido - PrecoClienteVista;
}

TItemPBM& TItensPBM::Adicionar() {
  itens_.push_back(std::make_unique<TItemPBM>());
  return *itens_.back();
}

void TItensPBM::Remover(int indice) {
  // An index out of range is ignored. OnChange is not called here.
  if (indice < 0 || indice >= Count()) return;
  itens_.erase(itens_.begin() + indice);
}

void TItensPBM::Clear() {
  itens_.clear();
  if (OnChange) OnChange();
}

std::unique_ptr<TItensPBM> TItensPBM::Clonar() const {
  auto copia = std::make_unique<TItensPBM>();
  // Fields that are not listed keep their defaults on the copy.
  for (const auto& origem : itens_) {
    TItemPBM& linha = copia->Adicionar();
    linha.QtdeAprovada = origem->QtdeAprovada;
    linha.QtdeVendida = origem->QtdeVendida;
    linha.PrecoBruto = origem->PrecoBruto;
    linha.PrecoLiquido = origem->PrecoLiquido;
    linha.PercDesconto = origem->PercDesconto;
    linha.ValorDesconto = origem->ValorDesconto;
    linha.IdProduto = origem->IdProduto;
    linha.Descricao = origem->Descricao;
    linha.Embalagem = origem->Embalagem;
    linha.EAN = origem->EAN;
    linha.Subsidio = origem->Subsidio;
  }
  return copia;
}

void TItensPBM::Assign(const TItensPBM& outra) {
  // Without this guard, Clear would empty the source before it is copied.
  if (&outra == this) return;
  Clear();
  for (const auto& origem : outra.itens_) itens_.push_back(std::make_unique<TItemPBM>(*origem));
}

// ---- partner base --------------------------------------------------------------------------------------

bool TPBM::Efetivada() const {
  switch (Parceiro) {
    case kParceiroTrnCentre: {
      int codigo = 0;
      // The status is trimmed first. Example: "5" counts as effectuated, while "10" is refused
      // because it is above 9, and "A1" is refused because it is not a number.
      return CodigoNumerico(zyl::Trim(EfeStatus), codigo) && codigo <= 9;
    }
    case kParceiroFuncionalCard:
      return EfeStatus == "0";
    default:
      return EfeStatus == "OK";
  }
}

void TPBM::RecalcularTotais() {
  // All totals are reset before summing, so a repeated call gives the same result. Example: 2
  // units sold at a gross 10 add 20 to TotalBruto.
  TotalBruto = TotalLiquido = TotalClienteVista = TotalClientePrazo = TotalSubsidio = TotalReembolso = 0;
  for (int i = 0; i < Itens.Count(); ++i) {
    const TItemPBM& linha = Itens.Items(i);
    const double q = linha.QtdeVendida;
    TotalBruto += q * linha.PrecoBruto;
    TotalLiquido += q * linha.PrecoLiquido;
    TotalClienteVista += q * linha.PrecoClienteVista;
    TotalClientePrazo += q * linha.PrecoClientePrazo;
    TotalSubsidio += q * linha.ValorSubsidio();
    TotalReembolso += q * linha.Reembolso;
  }
}

TItemPBM& TPBM::LinhaNaPosicao(int posicao) {
  // Position 0 or a negative position also appends a line.
  if (posicao >= 1 && posicao <= Itens.Count()) return Itens.Items(posicao - 1);
  return Itens.Adicionar();
}

bool TPBM::BuscarProduto(TItemPBM& linha) {
  // A blank barcode would match every product stored without one.
  if (!zyl::Trim(linha.EAN).empty()) {
    zyl::IQuery& query = GetQuery();
    // The statement runs on the record's query. When several products share the barcode, the first
    // row returned wins. On failure IdProduto is left as it was.
    zyl::AbrirComValores(query, kSelectProdutoPorCodigo, {{"CodBarras", zyl::Variant(linha.EAN)}});
    if (!query.Eof()) {
      linha.IdProduto = InteiroCampo(query, "IdProduto");
      linha.Descricao = TextoCampo(query, "Descricao");
      return true;
    }
  }
  linha.Descricao = kProdutoNaoCadastrado;
  return false;
}

void TPBM::DistribuirTotais() {
  // The empty-list check keeps the division below from dividing by zero.
  if (Parceiro != kParceiroFuncionalCard || Itens.Count() == 0) return;
  const double linhas = Itens.Count();
  for (int i = 0; i < Itens.Count(); ++i) {
    TItemPBM& linha = Itens.Items(i);
    // Example: a subsidy of 30 over 3 lines gives 10 to each line. A total of zero or less gives
    // 0.
    linha.Subsidio = TotalSubsidio > 0 ? TotalSubsidio / linhas : 0;
    linha.PrecoClienteVista = TotalClienteVista > 0 ? TotalClienteVista / linhas : 0;
  }
}

TPBMConvenio& TPBM::Convenio() {
  if (!convenio_) convenio_ = std::make_unique<TPBMConvenio>();
  return *convenio_;
}

std::vector<TPBMConvenio>& TPBM::Convenios() {
  if (!convenios_) convenios_ = std::make_unique<std::vector<TPBMConvenio>>();
  return *convenios_;
}

void TPBM::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TPBM*>(&target);
  // A target that is not a TPBM falls back to the base record copy.
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  outro->Autorizacao = Autorizacao;
  outro->IdTransacao = IdTransacao;
  outro->Tipo = Tipo;
  outro->Parceiro = Parceiro;
  outro->TotalClienteVista = TotalClienteVista;
  outro->TotalSubsidio = TotalSubsidio;
  outro->TotalReembolso = TotalReembolso;
  outro->TotalClientePrazo = TotalClientePrazo;
  outro->TotalLiquido = TotalLiquido;
  outro->TotalBruto = TotalBruto;
  outro->Tentativas = Tentativas;
  outro->NumeroDocumento = NumeroDocumento;
  outro->SerieDocumento = SerieDocumento;
  outro->Status = Status;
  outro->Mensagem = Mensagem;
  outro->EfeNSU = EfeNSU;
  outro->EfeNumLote = EfeNumLote;
  outro->EfeAutorizacao = EfeAutorizacao;
  outro->EfeStatus = EfeStatus;
  outro->EfeDataHora = EfeDataHora;
  outro->StatusEfetivacao = StatusEfetivacao;
  outro->PastaResposta = PastaResposta;
  outro->PastaRequisicao = PastaRequisicao;
  outro->ArquivoResposta = ArquivoResposta;
  outro->Comprovante = Comprovante;
  outro->Requisicao = Requisicao;
  outro->Resposta = Resposta;
  const TPBMConvenio vazio;
  // A source with no agreement copies an empty one, so the target's five fields are cleared and
  // not kept.
  const TPBMConvenio& origem = convenio_ ? *convenio_ : vazio;
  TPBMConvenio& convenio = outro->Convenio();
  convenio.Nome = origem.Nome;
  convenio.NumCartao = origem.NumCartao;
  convenio.CNPJ = origem.CNPJ;
  convenio.Plano = origem.Plano;
  convenio.NSU = origem.NSU;
  // The lines are replaced through Assign, which calls the target's own OnChange through Clear.
  outro->Itens.Assign(Itens);
}

}  // namespace vexa
