#pragma once

// The Farmácia Popular request of a pharmacy sale and its lines (TVdaFarmaciaPopular,
// TVdaFarmaciaPopularItem). The request and the authorisation are made by the request screens elsewhere;
// the sale writes the pre-authorisation with its lines at every save and reverses an authorised request
// when its registration is cancelled.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"
#include "output/pharmacy/FarmaciaPopularWS.h"
#include "output/pharmacy/ProfissionalSaude.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Answer codes of the service.
inline constexpr char kFPopularPreAutorizada[] = "00S";
inline constexpr char kFPopularEstornada[] = "00E";
inline constexpr char kFPopularItemPreAutorizado[] = "00SM";
inline constexpr char kFPopularItemAutorizado[] = "00RM";
inline constexpr char kFPopularItemEstornado[] = "00EM";

// The request's answer codes that mean authorised.
bool CodigoFPopularAutorizado(const std::string& codigo);

// One line of the request, for one item of the sale.
class TFPopularItem : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Posologia = 0;
  int32_t QtdeAutorizada = 0;
  double ValorTotal = 0;
  double ValorParcelaMS = 0;
  double ValorParcelaPaciente = 0;
  std::string ReqRetorno, ReqRetornoDescricao;
  std::string AutRetorno, AutRetornoDescricao;
  std::string EstRetorno, EstRetornoDescricao;

  bool PreAutorizado() const { return ReqRetorno == kFPopularItemPreAutorizado; }
  bool Autorizado() const { return AutRetorno == kFPopularItemAutorizado; }
  bool Estornado() const { return EstRetorno == kFPopularItemEstornado; }

  // Limpar, then the stored line of the order's item in the session company, when there is one.
  void Carregar(int32_t idPedido, int32_t identificador);
  // Quantity, values and answers cleared; ValorTotal and Posologia kept.
  void Limpar();
  void AssignTo(zyl::TActiveRecord& target) const override;
};

// What the request needs of a sale's item.
class IItemFarmaciaPopular {
public:
  virtual ~IItemFarmaciaPopular() = default;
  // The order item's movement id (the line's Identificador).
  virtual int32_t GetIdMovimento() const = 0;
  // The medicine's Farmácia Popular barcode.
  virtual std::string GetCodigoBarrasFarmaciaPopular() const = 0;
  virtual bool GetCancelado() const = 0;
  // The item's line, owned by the item.
  virtual TFPopularItem& ItemFarmaciaPopular() = 0;
};

// What the request needs of its sale.
class IVendaFarmaciaPopular {
public:
  virtual ~IVendaFarmaciaPopular() = default;
  // The items, in item order.
  virtual std::vector<IItemFarmaciaPopular*> ItensFarmaciaPopular() = 0;
  // The item of that Farmácia Popular barcode, or null.
  virtual IItemFarmaciaPopular* ItemPorCodigoBarras(const std::string& codigoBarras) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

class TFarmaciaPopular : public zyl::TActiveRecord {
public:
  // For the sale (may be null: then the request has no items).
  TFarmaciaPopular(zyl::TCreateKey key, IVendaFarmaciaPopular* venda);
  explicit TFarmaciaPopular(zyl::TCreateKey key) : TFarmaciaPopular(key, nullptr) {}

  int32_t IdSolicitacao = 0;
  std::string CompradorCPF;
  zyl::TDateTime ReceitaData;
  std::string CupomFiscal;
  std::string VendedorLogin;
  std::string VendedorSenha;  // in clear here; scrambled in the table
  std::string ReqRetorno, ReqRetornoDescricao, ReqRetornoNomePaciente, ReqRetornoCodigoDataSus;
  std::string AutRetorno, AutRetornoDescricao, AutRetornoNomePaciente, AutRetornoCodigoDataSus;
  std::vector<std::string> AutRetornoCupomVinculado;
  std::string EstRetorno, EstRetornoDescricao, EstRetornoCodigoDataSus;
  int32_t IdPedido = 0;
  int32_t Fase = 0;  // as stored: 1 request, 2 authorisation, 3 reversal

  IVendaFarmaciaPopular* Venda() const { return venda_; }
  int32_t GetIdProfissional() const { return idProfissional_; }
  // Loads the doctor (none for 0).
  void SetIdProfissional(int32_t id);
  TProfissionalSaude& Profissional() { return *profissional_; }

  bool PreAutorizada() const { return ReqRetorno == kFPopularPreAutorizada; }
  bool Autorizada() const { return CodigoFPopularAutorizado(AutRetorno); }
  bool Estornada() const { return EstRetorno == kFPopularEstornada; }

  // The pause between reversal tries (none by default); tests replace it.
  std::function<void(unsigned milliseconds)> Esperar;
  // Makes the service proxy for an environment (GetServicoSolicitacaoWS unless replaced).
  std::function<std::unique_ptr<ServicoSolicitacaoWS>(int ambiente)> CriarServico;

  // Nothing for 0; else Limpar and the session company's row, then every item's line.
  void Load(int64_t id) override;
  void Limpar();
  // Coupon and every answer cleared, and every item's line, inside the sale's update.
  void Reiniciar();
  void RecarregarItens();
  // Reverses an authorised request with the service; true when reversed (and written).
  bool Estornar();
  // The request with its phase and answers as loaded, and a line for each item not cancelled.
  void GravarPreAutorizacao();
  // Phase 3 and the reversal's answers: on a connection of its own (so the caller's rollback keeps what
  // the service did), else in the caller's transaction.
  void GravarEstorno();
  UsuarioFarmaciaDTO UsuarioFarmacia() const;
  // The code's text from TGerFPopularRetorno, or a notice that it is not registered.
  std::string DescricaoRetorno(const std::string& codigo);

  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  void LimparRetornos();
  EstornoDTO PedidoEstorno() const;
  ConfirmacaoEstornoDTO SolicitarEstorno(const EstornoDTO& pedido);
  bool GravarEstornoApartado(std::vector<IItemFarmaciaPopular*>& pendentes);
  void GravarEstornoItens(const std::vector<IItemFarmaciaPopular*>& itens);
  std::vector<IItemFarmaciaPopular*> Itens() const;

  IVendaFarmaciaPopular* venda_;
  int32_t idProfissional_ = 0;
  std::unique_ptr<TProfissionalSaude> profissional_;
};

}  // namespace vexa
