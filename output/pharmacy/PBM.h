#pragma once

// What the benefit-programme partners share: the lines a partner authorised, the agreement of the card
// holder, the totals of the lines and the results of the pre-authorisation and the effectuation. A partner
// class adds its own exchange by overriding the operations below; this base exchanges nothing, so a sale
// whose partner is unknown goes through with what it holds.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Partner types as stored in TPBMTransacao.IdParceiro.
constexpr int16_t kParceiroVidaLink = 1;
constexpr int16_t kParceiroTrnCentre = 2;
constexpr int16_t kParceiroFuncionalCard = 3;

// The subsidy type whose line carries its subsidy as a value of its own.
inline constexpr char kTipoSubsidioInformado[] = "41";

// The description of a line whose barcode names no product of the catalogue.
inline constexpr char kProdutoNaoCadastrado[] = "<< Nao consta no cadastro >>>";

// One authorised line.
struct TItemPBM {
  std::string EAN;
  double Subsidio = 0;  // read only for subsidy type "41" (see ValorSubsidio)
  double PrecoClienteVista = 0;
  double PrecoClientePrazo = 0;
  double Reembolso = 0;
  double PMC = 0;
  double PercReposicao = 0;
  double PercComissao = 0;
  int32_t IdProduto = 0;  // 0 when the barcode is not in the catalogue
  std::string Descricao;
  int32_t QtdeVendida = 0;
  int32_t IdMovimentoItem = 0;
  std::string Embalagem;
  double PrecoLiquido = 0;
  double PrecoBruto = 0;
  int32_t QtdeAprovada = 0;
  std::string TipoSubsidio;
  double PercDesconto = 0;
  int32_t IdTransacaoItem = 0;
  zyl::Currency ValorDesconto;  // per unit, applied to the sale's item
  std::string CodConselho;
  std::string TipoProduto;
  std::string IndTipoConselho;
  std::string UFConselho;
  zyl::TDateTime DataReceita;

  // The stored subsidy for type "41", else what the agreement pays over the cash price.
  double ValorSubsidio() const;
};

// The lines of a partner, owned.
class TItensPBM {
public:
  TItensPBM() = default;
  TItensPBM(const TItensPBM&) = delete;
  TItensPBM& operator=(const TItensPBM&) = delete;

  // Called after Clear empties the list.
  std::function<void()> OnChange;

  int Count() const { return static_cast<int>(itens_.size()); }
  // By 0-based index.
  TItemPBM& Items(int indice) { return *itens_.at(indice); }
  const TItemPBM& Items(int indice) const { return *itens_.at(indice); }
  // Appends an empty line and answers it.
  TItemPBM& Adicionar();
  // Drops the line at the 0-based index.
  void Remover(int indice);
  void Clear();
  // A new list with the quantities, prices, discounts, product, package, barcode and stored subsidy of every
  // line (what a partner needs to ask again for the same lines).
  std::unique_ptr<TItensPBM> Clonar() const;
  // This list becomes a full copy of the other's lines (the change handler stays).
  void Assign(const TItensPBM& outra);

private:
  std::vector<std::unique_ptr<TItemPBM>> itens_;
};

// The agreement of the transaction, with the fields of a line of the TRN-Centre agreement list.
struct TPBMConvenio {
  std::string Nome;
  std::string NumCartao;
  std::string CNPJ;
  std::string Plano;
  std::string NSU;  // the partner's number of the pre-authorisation
  std::string Texto21;
  std::string Texto29;
  int32_t Numero30 = 0;
  int32_t Numero32 = 0;
  std::string Texto34;
  std::string Texto54;
  int32_t Numero55 = 0;
  int32_t Numero57 = 0;
  std::string Texto59;
  std::string Texto79;
  int32_t Numero80 = 0;
  int32_t Numero82 = 0;
  std::string Texto84;
  std::string Texto104;
};

class TPBM : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Autorizacao;  // the partner's number of the pre-authorisation
  int32_t IdTransacao = 0;
  int32_t Tipo = 0;  // transaction kind given by the partner; 2 and 4 lock the sale against new items
  int16_t Parceiro = 0;
  double TotalClienteVista = 0;
  double TotalSubsidio = 0;
  double TotalReembolso = 0;
  double TotalClientePrazo = 0;
  double TotalLiquido = 0;
  double TotalBruto = 0;
  int32_t Tentativas = 3;       // bound of the answer polling of file partners
  std::string NumeroDocumento;  // of the fiscal document, 6 digits
  std::string SerieDocumento;   // 4 digits
  std::string Status;           // answer code of the last query ("ER" an error)
  std::string Mensagem;
  std::string EfeNSU;
  std::string EfeNumLote;
  std::string EfeAutorizacao;
  std::string EfeStatus;
  zyl::TDateTime EfeDataHora;
  std::string StatusEfetivacao;  // "OK" after a successful effectuation, else "ER"
  std::string PastaResposta;
  std::string PastaRequisicao;
  TItensPBM Itens;
  std::vector<std::string> Comprovante;  // receipt lines to print
  std::vector<std::string> Requisicao;
  std::vector<std::string> Resposta;
  std::string ArquivoResposta;

  // ---- the partner's exchanges; nothing here -----------------------------------------------------------
  virtual void EfetivarVenda() {}
  virtual void ConfirmarVenda() {}
  virtual void ConsultarPreAutorizacao() {}
  virtual void AnularVenda() {}
  virtual void LimparItens() { Itens.Clear(); }
  virtual bool TestarConexao() { return true; }

  // Whether the sale was already effectuated with the partner, by the answer each partner gives: VidaLink
  // "OK", TRN-Centre a code of one or two digits up to 9, Funcional Card "0"; any other partner "OK".
  bool Efetivada() const;

  // The six totals over the lines, each price times QtdeVendida.
  void RecalcularTotais();
  // The line at the 1-based position; past the end a new empty line is appended and answered.
  TItemPBM& LinhaNaPosicao(int posicao);
  // The catalogue product of the line's barcode: true with IdProduto and Descricao set; false with
  // Descricao kProdutoNaoCadastrado.
  bool BuscarProduto(TItemPBM& linha);
  // Funcional Card only: every line gets an equal share of the subsidy and cash totals.
  void DistribuirTotais();
  // Created on first use.
  TPBMConvenio& Convenio();
  std::vector<TPBMConvenio>& Convenios();
  // The scalar fields, texts, totals, receipt, request and answer lines, the agreement's Nome, NumCartao,
  // CNPJ, Plano and NSU, and the lines, into any TPBM.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TPBMConvenio> convenio_;
  std::unique_ptr<std::vector<TPBMConvenio>> convenios_;
};

}  // namespace vexa
