// Entering an incoming invoice from the supplier's NF-e XML: the document is checked before anything is
// registered (a refused file must not leave a new supplier or customer behind), then the header, the
// supplier, the recipient and the items linked through the supplier's product codes are filled.

#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/products/Produto.h"
#include "finance/payables/Fornecedor.h"
#include "finance/payables/ProdutoFornecedor.h"
#include "fiscal/incoming/NotaFiscalEntrada.h"
#include "fiscal/incoming/ProdutoDestinatario.h"
#include "fiscal/participants/EmitenteNFe.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/log/Log.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Numbers.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/NFe.h"
#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlSignature.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vexa {

namespace {

// Written into Obs of the supplier and customer that CarregarEmitente and CarregarDestinatario
// register on their own.
const char* const kCadastroAutomatico = "CADASTRADO AUTOMATICAMENTE ATRAVÉS DE ENTRADA DE NOTA FISCAL POR XML";

// Every refusal of the file goes through here with the same prefix. Being noreturn lets callers
// use it as the end of a branch.
[[noreturn]] void Invalido(const std::string& motivo) {
  throw EArquivoDFeInvalido("Arquivo XML Inválido: " + motivo);
}

// Keeps only the ASCII digits, so CNPJ/CPF values and the key compare regardless of punctuation.
std::string Digitos(const std::string& texto) {
  std::string digitos;
  for (char c : texto)
    if (c >= '0' && c <= '9') digitos += c;
  return digitos;
}

std::string Zeros3(int n) {
  char texto[16];
  // %03d sets a minimum width, so counts above 999 print in full.
  std::snprintf(texto, sizeof texto, "%03d", n);
  return texto;
}

// The document as read, refused before anything is registered: no DTD (entities could expand or reach
// out), a signature whose digest and value hold, a key with its check digit.
nfe::TNFe LerDocumento(const std::string& xml) {
  // This is a plain text search on the raw bytes, so a DTD is refused before the parser ever sees
  // it.
  if (xml.find("<!DOCTYPE") != std::string::npos || xml.find("<!ENTITY") != std::string::npos)
    Invalido("declarações de DTD ou entidades não são aceitas");
  nfe::TNFe nfe;
  try {
    nfe = nfe::ReadXml(xml);
  } catch (const std::exception& e) {
    // Parser failures become the same invalid-file error, carrying the parser's own message.
    Invalido(e.what());
  }
  std::string erro;
  // The signature is checked against the raw text, not the parsed structure.
  if (!nfe::VerifyXml(xml, erro)) Invalido(erro.empty() ? "assinatura inválida" : erro);
  const std::string chave = nfe.Chave();
  // A key failing its check digit is refused before its slices are compared with ide and emit.
  // Model sits at offset 20, series at 22 (3 digits), number at 25 (9 digits) and the issuer at 6.
  // The issuer's digits are left-padded with zeros to 14, so the CPF 12345678901 compares as
  // 00012345678901. Series and number compare as integers, so leading zeros do not matter.
  if (!nfe::ChaveValida(chave)) Invalido("chave de acesso inválida");
  // The key repeats the document's own fields.
  if (chave.substr(20, 2) != (nfe.ide.mod == nfe::TModeloDF::moNFCe ? "65" : "55") ||
      std::stoi(chave.substr(22, 3)) != nfe.ide.serie || std::stoi(chave.substr(25, 9)) != nfe.ide.nNF ||
      chave.substr(6, 14) !=
          Digitos(nfe.emit.CNPJCPF).insert(0, 14 - std::min<size_t>(14, Digitos(nfe.emit.CNPJCPF).size()), '0'))
    Invalido("chave de acesso não confere com a nota");
  return nfe;
}

}  // namespace

void TNotaFiscalEntrada::ImportarXML(const std::string& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  // An unreadable file raises the same invalid-file error as a bad document.
  if (!entrada) Invalido("não foi possível ler o arquivo " + arquivo);
  std::ostringstream texto;
  // Read in binary mode, so the bytes handed to the signature check are unchanged.
  texto << entrada.rdbuf();
  ImportarXMLTexto(texto.str());
}

void TNotaFiscalEntrada::ImportarXMLTexto(const std::string& xml) {
  // Every document check, and the recipient CNPJ check below, runs before CarregarEmitente and
  // CarregarDestinatario, which may save new records.
  const nfe::TNFe nfe = LerDocumento(xml);
  ValidarCNPJDestinatario(Digitos(nfe.dest.CNPJCPF));
  CarregarCabecalhoXML(nfe);
  CarregarEmitente(TEmitenteNFe(nfe.emit));
  CarregarDestinatario(nfe.dest);
  CarregarItensXML(nfe.det);
  // These are set only after every load step succeeded; an exception leaves them as they were.
  EntradaComXML = true;
  XML = xml;
}

void TNotaFiscalEntrada::CarregarCabecalhoXML(const nfe::TNFe& nfe) {
  zyl::Log("Carregando dados principais da nota");
  Nota = nfe.ide.nNF;
  DataEmissao = zyl::TDateTime(nfe.ide.dhEmi);
  // Arrival and SPED dates are the import day, not dates taken from the document.
  DataChegada = zyl::Today();
  DataSPED = zyl::Today();
  ChaveAcesso = Digitos(nfe.Id);
  SetModelo(nfe.ide.mod == nfe::TModeloDF::moNFCe ? "65" : "55");
  Serie = std::to_string(nfe.ide.serie);
  // The header CFOP is the first item's. A document without items keeps the previous value.
  if (!nfe.det.empty()) CFOP = nfe.det.front().Prod.CFOP;
  const nfe::TICMSTot& t = nfe.total.ICMSTot;
  IcmsBaseCalculo = t.vBC;
  IcmsValor = t.vICMS;
  IcmsSTBaseCalculo = t.vBCST;
  IcmsSTValor = t.vST;
  IcmsDesonValor = t.vICMSDeson;
  FCPSTRecolhidoValor = t.vFCPST;
  IPIValor = t.vIPI;
  ValorPis = t.vPIS;
  ValorCofins = t.vCOFINS;
  Seguro = t.vSeg;
  Descontos = t.vDesc;
  Outros = t.vOutro;
  SetTotalProdutos(t.vProd);
  SetTotalNota(t.vNF);
  // The XML totals already contain ST, IPI and insurance, so they are marked as included and
  // nothing is distributed or added on top.
  IcmsSTIncluso = IPIIncluso = SeguroIncluso = true;
  IcmsDesonIncluso = DescontosDistribui = DeduzirDescBaseIcms = OutrosDistribui = false;
  IcmsSTExtraNota = Acrescimos = Despesas = Quantidade = 0;
  const int indPag = nfe.pag.detPag.empty() ? -1 : nfe.pag.detPag.front().indPag;
  // Only the first payment's indicator is used; with no payment the type is an empty string.
  SetTipoPagamento(indPag < 0 ? std::string() : std::to_string(indPag));
  // Saida is true only when tpNF is 0.
  Saida = nfe.ide.tpNF == 0;
  // finNFe 1..4 maps to 0..3, and out-of-range values clamp to the ends: 0 gives 0, 9 gives 3.
  Finalidade = static_cast<TFinalidadeNotaEntrada>(std::clamp(nfe.ide.finNFe - 1, 0, 3));
  InfAdicionaisComp = nfe.infAdic.infCpl;
  InfAdicionaisFisco = nfe.infAdic.infAdFisco;
  Frete.FreteExtra = 0;
  Frete.FreteNotaTipo = std::to_string(nfe.transp.modFrete);
  Frete.FreteNotaValor = t.vFrete;
  Frete.FreteNotaAliquota = Frete.FreteNotaICMS = 0;
  Frete.FreteNotaInclusoICMS = Frete.FreteNotaInclusoIPI = true;
  PesoBruto = PesoLiquido = 0;
  for (const nfe::TVol& vol : nfe.transp.vol) {
    // Weights are summed over every volume and rounded to 4 decimals at each addition.
    PesoBruto = zyl::RoundToDecimals(4, PesoBruto + vol.pesoB);
    PesoLiquido = zyl::RoundToDecimals(4, PesoLiquido + vol.pesoL);
  }
}

void TNotaFiscalEntrada::CarregarEmitente(const TEmitenteAdapter& emitente) {
  zyl::Log("Carregando dados do Emissor da Nota");
  std::unique_ptr<TFornecedor> fornecedor = TFornecedor::LocalizarPorCPFCNPJ(emitente.CNPJCPF());
  if (!fornecedor) {
    zyl::Log("Fornecedor não encontrado, cadastrando novo Fornecedor");
    // A new supplier is saved at once, and FornecedorCadastrado records that this import created
    // it.
    fornecedor = TFornecedor::CreateDoEmitente(DadosEmitente(emitente));
    fornecedor->Obs = kCadastroAutomatico;
    fornecedor->Save();
    FornecedorCadastrado = true;
  }
  SetIdFornecedor(fornecedor->IdFornecedor);
}

void TNotaFiscalEntrada::CarregarDestinatario(const nfe::TDest& dest) {
  zyl::Log("Buscando dados do destinatario");
  auto cliente = zyl::NewRecord<TCliente>();
  // A contributing recipient is looked up by its state registration; any other by CPF/CNPJ.
  const bool achou = dest.indIEDest == nfe::TIndIEDest::inContribuinte ? cliente->CarregarPorRGIE(dest.IE)
                                                                       : cliente->CarregarPorCpfCnpj(dest.CNPJCPF);
  if (!achou) {
    zyl::Log("Destinatário não encontrado, cadastrando novo destinatário");
    cliente = TCliente::CreateDeDestinatarioNFe(dest);
    cliente->Obs = kCadastroAutomatico;
    cliente->Save();
  }
  SetDestinatario(*cliente);
}

void TNotaFiscalEntrada::ValidarCNPJDestinatario(const std::string& cnpj) {
  if (!zyl::Parametro(zyl::TParametroEnum::EstValidaCNPJAoDarEntradaNaNota)->AsBoolean()) return;
  // Only digits are compared, so formatting of either CNPJ does not matter.
  if (Digitos(DadosEmpresaAtual().CpfCnpj) != cnpj)
    throw EErroValidacao("CNPJ do destinatário da nota é diferente do CNPJ desta empresa!");
}

void TNotaFiscalEntrada::CarregarItensXML(const std::vector<nfe::TItemNFe>& itens) {
  // Items and the summed quantity restart from zero, so importing again replaces rather than
  // appends.
  Itens().Clear();
  Quantidade = 0;
  const int total = static_cast<int>(itens.size());
  int numero = 0;
  for (const nfe::TItemNFe& det : itens) {
    zyl::Log("Carregando item  " + Zeros3(++numero) + "/" + Zeros3(total) + " do arquivo XML");
    auto item = zyl::NewRecord<TItemNFEntrada>();
    item->SetNota(this);
    item->ImportarDoXML(det);
    VincularProdutoFornecedor(*item, det);
    const double quantidade = item->Quantidade();
    // A quantity is counted only for items that AdicionarItem accepts.
    if (AdicionarItem(std::move(item))) Quantidade += quantidade;
  }
  // The tax steps run in a second pass, once every item is loaded and linked.
  for (const auto& item : Itens()) {
    item->AjustarPisCofinsPeloGrupo();
    item->AplicarNaturezaEntrada();
    item->AtualizarNCM();
    // A group equal to the NCM's is passed as 0, so DefinirGrupoICMS chooses again by its
    // priority, now using the NCM refreshed just above.
    item->DefinirGrupoICMS(item->IdGrupoIcms == item->NCMIdGrupoICMS ? 0 : item->IdGrupoIcms);
    item->SincronizarCEST();
  }
  if (OnItensProcessados) OnItensProcessados();
  // The PMC is prepared only after the hook and the apportionment recalculation have run over all
  // items.
  RecalcularRateios();
  for (const auto& item : Itens()) {
    zyl::Log("Preparando o valor do PMC do item " + Zeros3(item->Numero));
    item->PrepararPMC();
  }
}

void TNotaFiscalEntrada::VincularProdutoFornecedor(TItemNFEntrada& item, const nfe::TItemNFe& det) {
  TFornecedor& fornecedor = GetFornecedor();
  auto vinculo = zyl::NewRecord<TProdutoFornecedor>();
  item.Vinculado = false;
  // The link is searched by the supplier's sync mode and id, plus the XML's product code and EAN.
  const bool achou =
      vinculo->LocalizarProdutoDoXML(static_cast<int>(fornecedor.FormaDeSincronismo), fornecedor.IdFornecedor,
                                     TItemNotaFornecedor{det.Prod.cProd, det.Prod.cEAN});
  if (achou) {
    item.VinculoFornecedor = {vinculo->IdGrupoIcms, vinculo->CodNCM, vinculo->CodCEST, vinculo->Med_vPMC,
                              vinculo->Med_cProdANVISA};
  }
  const int32_t generico = zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
  // This restores the link's manual ICMS values. CalcularICMSST zeroes the extra MVA and rate when
  // not manual, so it is called after each CalcularICMSST.
  auto aplicarVinculo = [&] {
    if (!achou) return;
    TTributacaoICMS& icms = item.TributacaoICMS;
    icms.SubExtraManual = vinculo->IcmsSubDevidoManual;
    icms.PropriopRedBC = vinculo->IcmsPropriopRedBC;
    icms.PropriopICMS = vinculo->IcmsPropriopICMS;
    icms.SubExtrapRedBC = vinculo->IcmsSubDevidopRedBC;
    icms.SubExtrapMVA = vinculo->IcmsSubDevidopMVA;
    icms.SubExtraAliq = vinculo->IcmsSubDevidopICMS;
  };
  // Only a positive link that is not the generic product loads the registered product.
  if (achou && vinculo->IdProduto > 0 && vinculo->IdProduto != generico) {
    item.Load(vinculo->IdProduto);
    // The supplier's flags let the XML NCM and CEST replace the product's; otherwise they only
    // fill empty values.
    if (fornecedor.AtualizaNCM) item.NCMCodigo = det.Prod.NCM;
    if (fornecedor.AtualizaCEST) item.CEST.Codigo = det.Prod.CEST;
    if (item.NCMCodigo.empty()) item.NCMCodigo = det.Prod.NCM;
    if (item.CEST.Codigo.empty()) item.CEST.Codigo = det.Prod.CEST;
    item.DefinirOrigemCEST(0);
    if (vinculo->QtdeEmbalagem > 1) {
      // The quantity is converted by the package size. With QtdeEmbalagem 12 and qCom 5 the item
      // holds 60 units; a gross total of 300 then gives a unit price of 5.00, so the total is
      // unchanged.
      item.SetQuantidade(vinculo->QtdeEmbalagem * det.Prod.qCom);
      item.ValorUnitario = item.Quantidade() != 0 ? item.TotalBruto() / item.Quantidade() : 0;
    }
    item.CalcularICMSST();
    aplicarVinculo();
    item.Vinculado = true;
  } else {
    try {
      // Unlinked items fall back to the generic product. A missing record, a load that did not
      // produce the generic, and a non-positive id all raise the same message.
      item.Load(generico);
    } catch (const zyl::ERecordNotFound&) {
      throw zyl::ERecordNotFound("Produto genérico não configurado no sistema");
    }
    if (!item.Produto() || item.Produto()->IdProduto != generico || generico <= 0)
      throw zyl::ERecordNotFound("Produto genérico não configurado no sistema");
    // The generic product carries the XML's own description, code and unit.
    item.Descricao = det.Prod.xProd;
    item.Codigo = det.Prod.cProd;
    item.SetUnidade(TUndMedidaRec{det.Prod.uCom, 1});
  }
  item.AtualizarNCM();
  item.DefinirGrupoICMS(0);
  item.SincronizarCEST();
  item.CalcularICMSST();
  aplicarVinculo();
  item.MedcProdANVISA = det.Prod.med.cProdANVISA;
  item.MedvPMCXML = det.Prod.med.vPMC;
  // The suspension comes from the item's CFOP record. A matching recipient rule can override it
  // below.
  item.ImpostoSuspenso = item.CFOPRegistro() && item.CFOPRegistro()->ImpostoSuspenso;
  auto regra = zyl::NewRecord<TProdutoDestinatario>();
  if (regra->Localizar(fornecedor.IdFornecedor, GetIdDestinatario(), det.Prod.cProd)) {
    item.DIFALAplica = regra->DIFALAplica;
    // The same operation (characters 2 to 4 of the CFOP), whatever its direction.
    const std::string cfop = item.GetCFOP();
    // Characters 2 to 4 ignore the direction digit, so 5102 and 1102 both compare as 102.
    if (cfop.size() >= 4 && regra->CFOP.size() >= 4 && cfop.substr(1, 3) == regra->CFOP.substr(1, 3))
      item.ImpostoSuspenso = regra->ImpostoSuspenso;
  }
}

}  // namespace vexa
