#include "fiscal/documents/NotaFiscalPedido.h"

#include "catalog/Campos.h"
#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/stock/MovimentoProduto.h"
#include "catalog/taxes/CodigosOperacao.h"
#include "finance/cash/FormasRegistro.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/payables/Fornecedor.h"
#include "fiscal/documents/NotaFiscal62.h"
#include "fiscal/incoming/NotaFiscalEntrada.h"
#include "fiscal/items/ItemNota.h"
#include "fiscal/participants/Empresa.h"
#include "fiscal/participants/PropriedadeRural.h"
#include "fiscal/satellites/DFePagamento.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Logger.h"
#include "foundation/util/Clock.h"
#include "foundation/util/CommandLineSwitch.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/items/ItemPedido.h"
#include "orders/kinds/DevolucaoVenda.h"
#include "orders/kinds/Pedido.h"
#include "orders/kinds/PedidoCompra.h"
#include "orders/kinds/PedidoVenda.h"
#include "platform/nfe/ComponenteNFe.h"

#include <string>

namespace vexa {

namespace {

constexpr uint8_t kOrigemYRV = 3;
constexpr uint8_t kOrigemPDV = 4;
constexpr uint8_t kPresencaDomicilio = 4;
constexpr uint8_t kOrigemGER = 2;
// The warehouse that keeps the goods of issued documents apart from the order's own movements.
constexpr int32_t kAlmoxarifadoNota = 99;
constexpr uint8_t kTipoOperacaoDevolucaoCompra = 8;
constexpr uint8_t kTipoOperacaoCompra = 11;
constexpr uint8_t kFinalidadeDevolucao = 3;
constexpr uint8_t kModalidadeEmitente = 0;

}  // namespace

// ---- TNotaFiscalPedido ----

void TNotaFiscalPedido::CarregarPedidos(TPedido& pedido) {
  // The order hears of the document id on save and of its authorisation.
  Venda = &pedido;
  pedido_ = &pedido;
  FormaPagto = 0;
  IdPedido = pedido.IdPedido;
  SetIdNatureza(pedido.IdNatureza);
  TNaturezaOperacao* natureza = Natureza();
  if (natureza) {
    IndPres = static_cast<uint8_t>(natureza->IndicadorPresenca);
    // Home delivery is an NFC-e presence only.
    if (Modelo == 55 && IndPres == kPresencaDomicilio) IndPres = 1;
  }
  if (pedido.Frete > 0) {
    // An order without a delivery address keeps the recipient's own.
    const TEnderecoEntrega& entrega = pedido.GetEntrega().Endereco();
    if (entrega.GetIdCidade() != 0) entrega.AssignTo(static_cast<TEndereco&>(Destinatario().Endereco()));
    Totais.vFrete = pedido.Frete;
    DefinirTransportadorEmpresa(kModalidadeEmitente);
  }
  if (auto* venda = dynamic_cast<TPedidoVenda*>(&pedido)) SetReferenteCupom(venda->Cupom > 0);
  if (natureza &&
      (natureza->TipoOperacao == kTipoOperacaoDevolucaoCompra || natureza->TipoOperacao == kTipoOperacaoCompra)) {
    if (pedido.IdFornecedor > 0) AtribuirDestinatario(pedido.GetFornecedor());
  }
  InfAdicionaisComp = pedido.Inf_Adicionais;
  if (!zyl::Trim(pedido.Observacao).empty()) InfAdicionaisComp += " Obs: " + pedido.Observacao;
  if (const auto* comVeiculo = dynamic_cast<const IPedidoComVeiculo*>(&pedido)) Veiculo = comVeiculo->GetVeiculo();
  // Prescriptions of lines that stay out of the document would ask for goods it does not carry.
  std::vector<nfe::TDefensivo>& receitas = GetAgropecuario().defensivo;
  TItensPedido& linhas = pedido.Itens();
  for (int i = 0; i < linhas.Count(); ++i) {
    const TItemPedido& linha = linhas.GetItem(i);
    if (linha.Cancelado || !linha.Valido) continue;
    for (int r = 0; r < linha.Defensivos().Count(); ++r) {
      const TItemPedidoDefensivo& receita = linha.Defensivos().GetItem(r);
      receitas.push_back({receita.NReceituario, receita.CPFRespTec});
    }
  }
}

void TNotaFiscalPedido::CarregarItensDoPedido(TPedido& pedido) {
  Itens().Limpar();
  const bool devolucao = dynamic_cast<TDevolucaoVenda*>(&pedido) != nullptr;
  const bool venda = dynamic_cast<TPedidoVenda*>(&pedido) != nullptr;
  BeginUpdate();
  try {
    TItensPedido& linhas = pedido.Itens();
    for (int i = 0; i < linhas.Count(); ++i) {
      TItemPedido& linha = linhas.GetItem(i);
      if (linha.Cancelado || !linha.Valido) continue;
      if (venda && linha.Qtde == linha.QtdeDevolvida) continue;
      if (linha.GetTipoProduto() == TTipoProduto::Servico && !AceitaServicos()) continue;
      std::unique_ptr<TItemNota> item = TItemNota::CreateDeItem(this, linha);
      item->Descricao = linha.Descricao;
      item->vBCSTRetUnitario = linha.Produto().Media_vBCSTRet;
      item->vICMSSTRetUnitario = linha.Produto().Media_vICMSSTRet;
      const TTributacaoItem& tributacao = linha.GetTributacao();
      item->AtribuirTributacao(tributacao);
      item->vOutro += tributacao.Outras.ToDouble();
      item->Qtde = devolucao ? linha.Qtde : linha.Qtde - linha.QtdeDevolvida;
      item->TotalBruto = zyl::RoundABNT(item->Qtde * item->Unitario, 2);
      // The line's taxes were for its own quantity.
      item->CalcularTributos();
      AdicionarItem(std::move(item));
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  if (pedido.Frete > 0) RatearValor(TTipoRateio::Frete, pedido.Frete);
  CalcularTotais();
}

void TNotaFiscalPedido::CarregarPagamentosDoPedido(TPedido& pedido) {
  TDFePagamentos& pagamentos = GetPagamentos();
  while (pagamentos.GetCount() > 0) pagamentos.Remover(pagamentos.GetCount() - 1);
  if (dynamic_cast<TDevolucaoVenda*>(&pedido)) {
    pagamentos.AdicionarForma(kPagSemPagamento, "Sem pagamento", 0);
    return;
  }
  if (auto* compra = dynamic_cast<TPedidoCompra*>(&pedido)) {
    pagamentos.AdicionarForma(kPagDinheiro, "", compra->PrepararPagamento().GetValor().ToDouble());
    return;
  }
  auto* venda = dynamic_cast<TPedidoVenda*>(&pedido);
  if (!venda) return;
  const zyl::Variant registro = zyl::QueryScalar(zyl::Format(
      "SELECT FIRST 1 IdRegistro FROM TRegRegistro WHERE Empresa=%d AND IdPedido=%d", Empresa, pedido.IdPedido));
  if (!registro.IsEmptyOrNull()) {
    TFormasRegistro formas;
    formas.CarregarPorRegistro(registro.AsInteger());
    pagamentos.AdicionarFormasRegistro(formas);
    return;
  }
  IRecebimentoPedido& recebimento = venda->Recebimento();
  // What cash, cheques and store credit leave: cards, PIX, agreement and what moves no finance.
  const zyl::Currency outros = recebimento.GetTotalCartao() + recebimento.GetTransacoes().GetTotalPix() +
                               recebimento.GetValorConvenio() + recebimento.GetValorSemFinanceiro();
  pagamentos.AdicionarForma(kPagDinheiro, "", recebimento.GetValorDinheiro().ToDouble());
  pagamentos.AdicionarForma(kPagCheque, "", recebimento.GetTotalCheques().ToDouble());
  pagamentos.AdicionarForma(kPagCreditoLoja, "", recebimento.GetTotalCrediario().ToDouble());
  pagamentos.AdicionarForma(kPagOutro, "", outros.ToDouble());
}

void TNotaFiscalPedido::DefinirTransportadorEmpresa(int32_t modalidade) {
  const TDadosEmpresaAtual empresa = DadosEmpresaAtual();
  const std::string documento = zyl::OnlyLettersAndDigits(empresa.CpfCnpj);
  // Without its document the company would be registered as a supplier nobody can find again.
  if (documento.empty())
    throw EErroValidacaoNota("CNPJ da empresa não informado: não é possível defini-la como transportadora");
  std::unique_ptr<TFornecedor> fornecedor = TFornecedor::LocalizarPorCPFCNPJ(documento);
  if (!fornecedor) fornecedor = TFornecedor::CadastrarDaEmpresa(empresa);
  if (!fornecedor) throw EErroValidacaoNota("Transportador não definido para operação com Entrega a Domicílio");
  AtribuirTransportador(*fornecedor, modalidade);
}

void TNotaFiscalPedido::AtribuirTransportador(const TFornecedor& fornecedor, int32_t modalidade) {
  TDFeTransporte& transporte = GetTransporte();
  const TEndereco& endereco = fornecedor.Endereco();
  transporte.IdTransportadora = fornecedor.IdFornecedor;
  transporte.IdMunicipio = endereco.GetIdCidade();
  transporte.modFrete = modalidade;
  transporte.transporta_CNPJCPF = zyl::OnlyDigits(fornecedor.CPFCNPJ);
  transporte.transporta_xNome = fornecedor.Nome;
  transporte.transporta_IE = fornecedor.InscricaoEstadual();
  transporte.transporta_xEnder = endereco.GetEndereco();
  transporte.transporta_xMun = endereco.GetIdCidade() != 0 ? endereco.GetICidade().GetNome() : std::string();
  transporte.transporta_UF = endereco.GetUF();
}

void TNotaFiscalPedido::NotaAutorizada() {
  if (pedido_) pedido_->DocumentoFiscalEmitido(*this);
}

void TNotaFiscalPedido::CarregarNota(int32_t idNota, int32_t idEmpresa) {
  if (idNota <= 0) return;
  TNotaFiscal::CarregarNota(idNota, idEmpresa);
  State = StatePersisted;
}

void TNotaFiscalPedido::GravarItensExtras() {
  if (Origem != kOrigemGER) return;
  ExcluirFilhos("TEstProdutoMovimento");
  zyl::ExecuteSQLFmt("DELETE FROM TEstProdutoMovimento WHERE Empresa=%d AND IdAlmox=%d AND IdNotaEletronica=%d",
                     Empresa, kAlmoxarifadoNota, IdNota);
  const TTipoMovimentoProduto tipo = TipoOperacaoToTipoMovimento(Natureza() ? Natureza()->TipoOperacao : uint8_t{0});
  for (size_t i = 0; i < Itens().GetCount(); ++i) {
    const TItemNota& item = Itens().GetItem(i);
    auto movimento = zyl::NewRecord<TMovimentoProduto>(tipo);
    movimento->IdAlmox = kAlmoxarifadoNota;
    movimento->IdProduto = item.Produto.IdProduto;
    movimento->IdProdutoPrincipal = item.ProdutoPrincipal.IdProduto;
    movimento->Descricao = item.Descricao;
    movimento->IdNotaEletronica = IdNota;
    movimento->Qtde = item.Qtde;
    movimento->QtdeEmbalagem = item.ProdutoPrincipal.Unidade.Quantidade;
    movimento->PrVenda = movimento->Valor = item.Unitario;
    movimento->TotalBruto = item.TotalBruto;
    movimento->Desconto = item.Desconto;
    movimento->DescontoEmValor = true;
    movimento->TotalLiquido = item.TotalBruto - item.Desconto;
    // A line of quantity 0 moves nothing and has no unit.
    movimento->UnitarioLiquido = item.Qtde != 0 ? movimento->TotalLiquido / item.Qtde : 0;
    movimento->Save();
  }
}

void TNotaFiscalPedido::LimparComplementos() {
  ComponenteNFe().Limpar();
}

// ---- TNotaFiscal55 ----

void TNotaFiscal55::Initialize() {
  TNotaFiscalPedido::Initialize();
  Iniciar(55);
}

int32_t TNotaFiscal55::Serie() const {
  if (IdPropriedade > 0) {
    const int32_t serie = const_cast<TNotaFiscal55*>(this)->GetPropriedadeRural().SerieNFe;
    if (serie > 0) return serie;
  }
  return SerieNota;
}

void TNotaFiscal55::SetIdNatureza(int32_t id) {
  TNotaFiscalPedido::SetIdNatureza(id);
  SerieNota = SerieDoModelo(55);
  if (IdPropriedade > 0 && GetPropriedadeRural().SerieNFe > 0) SerieNota = GetPropriedadeRural().SerieNFe;
}

void TNotaFiscal55::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TNotaFiscalPedido::LoadFromDataSet(dataSet);
  IdFazenda = InteiroCampo(dataSet, "IDFAZENDA");
}

void TNotaFiscal55::GravarCamposExtras(zyl::TQueryBuilder& b) {
  b.SetValue("IdFazenda", zyl::ReferenciaOuNulo(IdFazenda > 0 ? IdFazenda : 0));
}

void TNotaFiscal55::SetFazenda(int32_t idCliente) {
  IdFazenda = idCliente;
  if (idCliente == 0) return;
  if (std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(idCliente)) AtribuirDestinatario(*cliente);
}

uint8_t TNotaFiscal55::DestOperacaoDoCFOP(const std::string& cfop) {
  if (cfop.empty()) return 0;
  switch (cfop[0]) {
    case '2':
    case '6':
      return 1;
    case '3':
    case '7':
      return 2;
    default:
      return 0;
  }
}

bool& TNotaFiscal55::AdicionaDuplicataNFe() {
  static bool ligada = zyl::HasCommandLineSwitch("AdicionaDuplicataNFe");
  return ligada;
}

uint8_t TNotaFiscal55::DestOperacaoPorEstados() {
  const TNFEndereco& endereco = Destinatario().Endereco();
  const TNFEndereco& doEmitente = Configuracoes().Emitente().Endereco();
  if (endereco.GetUF() == doEmitente.GetUF()) return 0;
  return endereco.Pais().Codigo == doEmitente.Pais().Codigo ? 1 : 2;
}

void TNotaFiscal55::CarregarFatura(TPedidoVenda& venda) {
  TDFeFatura& fatura = Fatura();
  fatura.Limpar();
  IRecebimentoPedido& recebimento = venda.Recebimento();
  const zyl::Currency crediario = recebimento.GetTotalCrediario();
  // Services go to their own invoice.
  if (crediario <= zyl::Currency() || venda.TotalServicos > 0) return;
  FormaPagto = 1;
  fatura.nFat = std::to_string(IdPedido);
  const zyl::Currency total = zyl::Currency::FromDouble(venda.ValorTotal());
  // Numbered as the save stores them: a document built before its save must not repeat "001".
  auto numero = [&fatura] { return zyl::Format("%.3d", static_cast<int>(fatura.Duplicatas.size()) + 1); };
  if (AdicionaDuplicataNFe() && total > crediario)
    fatura.AdicionarDuplicata({numero(), zyl::Today(), (total - crediario).ToDouble()});
  for (const TParcelaCrediario& parcela : recebimento.GetParcelasCrediario())
    fatura.AdicionarDuplicata({numero(), parcela.Vencimento, parcela.Valor.ToDouble()});
  fatura.vLiq = fatura.vOrig - fatura.vDesc;
}

void TNotaFiscal55::CarregarPedidos(TPedido& pedido) {
  AtribuirDestinatario(pedido.GetCliente());
  TNotaFiscalPedido::CarregarPedidos(pedido);
  DestOperacao = DestOperacaoPorEstados();
  SetFazenda(pedido.IdFazenda);
  auto* venda = dynamic_cast<TPedidoVenda*>(&pedido);
  if (venda && (pedido.TipoVenda == tvVenda || pedido.TipoVenda == tvFaturamentoCondicional) && ReferenteCupom) {
    // The goods and payments come from the order below, not through the link.
    BeginUpdate();
    try {
      while (GetPedidos().GetCount() > 0) GetPedidos().Remover(GetPedidos().GetCount() - 1);
      auto link = std::make_unique<TDFePedido>();
      link->IdPedido = pedido.IdPedido;
      link->ECF = venda->NumeroCaixa;
      link->COO = venda->NumeroCOO;
      link->Data = pedido.Data;
      link->Valor = zyl::Currency::FromDouble(pedido.TotalLiquido());
      link->Cliente = pedido.GetCliente().Nome;
      AdicionarPedido(std::move(link));
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }
  if (pedido.TipoVenda == tvDevolucaoCompra) {
    if (pedido.Nota > 0) DocumentosReferenciados().AdicionarNFe(TNotaFiscalEntrada::ChaveDaNota(pedido.Nota));
    Finalidade = kFinalidadeDevolucao;
  }
  if (dynamic_cast<TDevolucaoVenda*>(&pedido)) {
    const std::string chave = TNotaFiscalServicos::LocalizarNotaDoPedido(pedido.IdPedidoOrigem, 0, Empresa).Chave;
    if (!chave.empty()) DocumentosReferenciados().AdicionarNFe(chave);
    Finalidade = kFinalidadeDevolucao;
  }
  if (venda) CarregarFatura(*venda);
  if (TNaturezaOperacao* natureza = Natureza()) {
    if (natureza->Destinatario == 1) IdCliente = pedido.IdCliente;
    if (natureza->Destinatario == 2) IdFornecedor = pedido.IdFornecedor;
  }
  CarregarItensDoPedido(pedido);
  if (Itens().GetCount() > 0) DestOperacao = DestOperacaoDoCFOP(Itens().GetItem(0).GetCFOP());
  CarregarPagamentosDoPedido(pedido);
}

void TNotaFiscal55::ExcluirMovimentosPedido() {
  auto desvincular = [this](int32_t idPedido, const std::string& mensagem) {
    Logger().Info(mensagem);
    zyl::IQuery& query = GetQuery();
    query.SetSQL(zyl::Format(
        "UPDATE TEstProdutoMovimento SET IdNotaEletronica=NULL, MovimentaEstoqueContabil=0 WHERE Empresa=%d AND "
        "IdPedido=%d",
        zyl::SessaoAtiva()->IdEmpresa(), idPedido));
    query.ExecSQL();
  };
  if (IdPedido > 0) {
    desvincular(IdPedido, "Desvinculando nota do pedido");
    return;
  }
  for (size_t i = 0; i < GetPedidos().GetCount(); ++i) {
    const int32_t id = GetPedidos().GetItem(i).IdPedido;
    if (id > 0) desvincular(id, "Desvinculando nota do pedido " + std::to_string(id));
  }
}

// ---- TNotaFiscal65 ----

void TNotaFiscal65::Initialize() {
  if (zyl::StrToIntDef(zyl::Trim(zyl::Parametro(zyl::TParametroEnum::VdaClienteConsumidor)->AsString()), 0) == 0)
    throw EErroValidacaoNota("Código do cliente consumidor não informado nos parâmetros do sistema!");
  TNotaFiscalPedido::Initialize();
  Iniciar(65);
}

void TNotaFiscal65::SetIdNatureza(int32_t id) {
  TNotaFiscalPedido::SetIdNatureza(id);
  // The background service and the point of sale set their own series.
  if (Origem == kOrigemYRV || Origem == kOrigemPDV) return;
  TRegistradoraAtiva* registradora = RegistradoraAtivaSessao();
  if (zyl::Parametro(zyl::TParametroEnum::NFCeUsaIdRegistradoraComoSerie)->AsBoolean() && registradora)
    SerieNota = registradora->GetIdRegistradora();
  else
    SerieNota = SerieDoModelo(65);
}

void TNotaFiscal65::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TNotaFiscalPedido::LoadFromDataSet(dataSet);
  const std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  if (!empresa || empresa->Tipo != 3 || IdPedido <= 0) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  query->OpenFmt("SELECT Placa, KM FROM TVdaPedido WHERE Empresa=%d AND IdPedido=%d", Empresa, IdPedido);
  if (query->Eof()) return;
  Veiculo.Placa = TextoCampo(*query, "Placa");
  Veiculo.Km = TextoCampo(*query, "KM");
}

void TNotaFiscal65::CarregarPedidos(TPedido& pedido) {
  AtribuirDestinatario(pedido.GetCliente());
  TNotaFiscalPedido::CarregarPedidos(pedido);
  DestOperacao = 0;
  IdCliente = pedido.IdCliente;
  CarregarItensDoPedido(pedido);
  CarregarPagamentosDoPedido(pedido);
  TNaturezaOperacao* natureza = Natureza();
  const int32_t transportador =
      pedido.IdTransportador > 0 ? pedido.IdTransportador : (natureza ? natureza->IdTransportador : 0);
  const bool domicilio = natureza && static_cast<uint8_t>(natureza->IndicadorPresenca) == kPresencaDomicilio;
  if (domicilio || transportador > 0) DefinirTransportador(transportador);
}

void TNotaFiscal65::DefinirTransportador(int32_t idFornecedor) {
  std::unique_ptr<TFornecedor> fornecedor;
  if (idFornecedor > 0) {
    try {
      fornecedor = TFornecedor::CarregarPorId(idFornecedor);
    } catch (const zyl::ERecordNotFound&) {
    }
  }
  if (!fornecedor) throw EErroValidacaoNota("Transportador não definido para operação com Entrega a Domicílio");
  AtribuirTransportador(*fornecedor, kModalidadeEmitente);
}

// ---- TNotaFiscalFactory ----

std::function<void(TNotaFiscal&)>& TNotaFiscalFactory::ValidadaFarmacia() {
  static std::function<void(TNotaFiscal&)> handler;
  return handler;
}

std::unique_ptr<TNotaFiscal> TNotaFiscalFactory::CarregarNota(int32_t idNota) {
  // Ids are per company: another company's document of the same id is not this one.
  zyl::IQueryPtr query = zyl::NewQuery();
  query->OpenFmt("SELECT Modelo FROM TNfeNota WHERE Empresa=%d AND IdNota=%d", zyl::SessaoAtiva()->IdEmpresa(), idNota);
  if (query->Eof()) throw zyl::ERecordNotFound(zyl::Format("Nota Fiscal não encontrada! (Id: %d)", idNota));
  return CriarNota(InteiroCampo(*query, "Modelo"), idNota);
}

std::unique_ptr<TNotaFiscal> TNotaFiscalFactory::CriarNota(int32_t modelo, int32_t idNota) {
  std::unique_ptr<TNotaFiscalPedido> nota;
  if (modelo == 65)
    nota = zyl::NewRecord<TNotaFiscal65>();
  else if (modelo == 62)
    nota = zyl::NewRecord<TNotaFiscal62>();
  else
    nota = zyl::NewRecord<TNotaFiscal55>();
  if (idNota > 0) nota->CarregarNota(idNota, 0);
  const std::shared_ptr<TEmpresa> empresa = EmpresaAtual();
  if (empresa && empresa->Tipo == 8 && ValidadaFarmacia()) nota->OnValidada = ValidadaFarmacia();
  return nota;
}

}  // namespace vexa
