// The NFCom document: its billing data, the converters into the layout's values, and the building,
// signing, validation, transmission and consultation on the NFCom component.

#include "fiscal/documents/NotaFiscal62.h"
#include "fiscal/participants/FusoDoEmitente.h"

#include "catalog/Campos.h"
#include "fiscal/documents/DFeNumeroSequencial.h"
#include "fiscal/participants/NFEndereco.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "foundation/util/SystemInfo.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <typeinfo>

namespace vexa {

namespace {

// Situation codes checked in Preparar. Only these two make it rebuild the key and the content
// instead of reloading the stored XML.
constexpr uint8_t kPendente = 0;
constexpr uint8_t kRejeitada = 3;

// The layout's ICMS CST is the index of the text in this array. For example "40" gives 2.
// CSTICMSNFCom sends unlisted text to 5 and "ICMSST" to 6.
constexpr std::array<std::string_view, 6> kCSTsICMS{"00", "20", "40", "41", "51", "90"};
// The same index mapping for PIS and COFINS. For example "06" gives 2, "49" gives 6, and any
// unlisted text also gives 6 through CSTPisCofinsNFCom.
constexpr std::array<std::string_view, 7> kCSTsPisCofins{"01", "02", "06", "07", "08", "09", "49"};

// Progress and faults of the NFCom go to the program's log.
zyl::TLogger& Log() {
  return *zyl::RootLogger();
}

// Linear search that returns the first index whose entry equals texto exactly, or padrao when none
// does. Case differences or surrounding spaces make it miss.
template <size_t N>
int32_t Posicao(const std::array<std::string_view, N>& lista, const std::string& texto, int32_t padrao) {
  for (size_t i = 0; i < N; ++i)
    if (lista[i] == texto) return static_cast<int32_t>(i);
  return padrao;
}

// Reuses the common DF-e address filling and then sets the trimmed e-mail. It serves the emitter,
// the recipient and the billing address.
void MontarEndereco(const TNFEndereco& endereco, nfe::TNFComEndereco& e) {
  MontarEnderecoDFe(endereco, e);
  e.email = zyl::Trim(endereco.Email);
}

// Reads a date field as its numeric TDateTime value and turns NULL into 0. The billing dates
// therefore use 0 for "no date", and Gravar writes them back through DataOuNulo.
double Data(zyl::IDataSet& d, const char* campo) {
  return d.FieldByName(campo).IsNull() ? 0 : d.FieldByName(campo).AsDateTime().Value();
}

}  // namespace

// Callers upper-case and trim first (see MontarItens). Any text other than the three listed,
// including empty, gives 3.
int32_t UnidadeNFCom(const std::string& unidade) {
  if (unidade == "MI") return 0;
  if (unidade == "MB") return 1;
  if (unidade == "GB") return 2;
  return 3;
}

// "ICMSST" is tested before the table because it is not in it. For example "51" gives 4 and ""
// gives 5.
int32_t CSTICMSNFCom(const std::string& cst) {
  if (cst == "ICMSST") return 6;
  return Posicao(kCSTsICMS, cst, 5);
}

int32_t CSTPisCofinsNFCom(const std::string& cst) {
  return Posicao(kCSTsPisCofins, cst, 6);
}

// ---- TNFComFaturamento ----

void TNFComFaturamento::Gravar(int32_t empresa, int32_t idNota) const {
  // The row is replaced, not updated. Any row for this Empresa/IdNota is deleted before the
  // insert, so repeated calls leave a single row.
  zyl::ExecuteSQLFmt("DELETE FROM TNFComFaturamento WHERE Empresa=%d AND IdNota=%d", empresa, idNota);
  zyl::TQueryBuilder b;
  b.Init(zyl::TQueryBuilderKind::Insert, "TNFComFaturamento");
  b.SetValue("Empresa", empresa);
  b.SetValue("IdNota", idNota);
  b.SetValue("tpFat", TipoFaturamento);
  b.SetValue("codAssinante", codAssinante);
  b.SetValue("tpAssinante", tpAssinante);
  b.SetValue("tpServUtil", tpServUtil);
  b.SetValue("nContrato", nContrato);
  // Dates go through DataOuNulo, the counterpart of Data() on load, which reads NULL back as 0.
  b.SetValue("dtContratoINI", zyl::DataOuNulo(zyl::TDateTime(dtContratoINI)));
  b.SetValue("dtContratoFIM", zyl::DataOuNulo(zyl::TDateTime(dtContratoFIM)));
  b.SetValue("NroTermPrinc", NroTermPrinc);
  b.SetValue("cUFPrinc", cUFPrinc);
  b.SetValue("CompetFat", zyl::DataOuNulo(zyl::TDateTime(CompetFat)));
  b.SetValue("dtVencimento", zyl::DataOuNulo(zyl::TDateTime(dtVencimento)));
  b.SetValue("dtPerUsoINI", zyl::DataOuNulo(zyl::TDateTime(dtPerUsoINI)));
  b.SetValue("dtPerUsoFIM", zyl::DataOuNulo(zyl::TDateTime(dtPerUsoFIM)));
  b.SetValue("codBarras", codBarras);
  b.SetValue("codDebAuto", codDebAuto);
  b.SetValue("codBanco", codBanco);
  b.SetValue("codAgencia", codAgencia);
  b.SetValue("urlQRCodePIX", urlQRCodePIX);
  // Stored as "S"/"N". Carregar treats only a trimmed "S" as true, so any other stored text reads
  // back as false.
  b.SetValue("ender_Dif", EnderecoDiferente ? "S" : "N");
  b.SetValue("ender_xLgr", Endereco.xLgr);
  b.SetValue("ender_Nro", Endereco.nro);
  b.SetValue("ender_xCpl", Endereco.xCpl);
  b.SetValue("ender_xBairro", Endereco.xBairro);
  b.SetValue("ender_cMun", Endereco.cMun);
  b.SetValue("ender_xMun", Endereco.xMun);
  b.SetValue("ender_CEP", Endereco.CEP);
  b.SetValue("ender_UF", Endereco.UF);
  b.SetValue("ender_Fone", Endereco.fone);
  b.SetValue("ender_eMail", Endereco.email);
  b.Execute();
}

// Returns false and leaves every member as it was when no row exists. CarregarFaturamento resets
// the struct first, so a missing row yields defaults.
bool TNFComFaturamento::Carregar(int32_t empresa, int32_t idNota) {
  zyl::IQueryPtr q = zyl::NewQuery();
  q->OpenFmt("SELECT * FROM TNFComFaturamento WHERE Empresa=%d AND IdNota=%d", empresa, idNota);
  if (q->Eof()) return false;
  TipoFaturamento = InteiroCampo(*q, "tpFat");
  codAssinante = TextoCampo(*q, "codAssinante");
  tpAssinante = InteiroCampo(*q, "tpAssinante");
  tpServUtil = InteiroCampo(*q, "tpServUtil");
  nContrato = TextoCampo(*q, "nContrato");
  dtContratoINI = Data(*q, "dtContratoINI");
  dtContratoFIM = Data(*q, "dtContratoFIM");
  NroTermPrinc = TextoCampo(*q, "NroTermPrinc");
  cUFPrinc = TextoCampo(*q, "cUFPrinc");
  CompetFat = Data(*q, "CompetFat");
  dtVencimento = Data(*q, "dtVencimento");
  dtPerUsoINI = Data(*q, "dtPerUsoINI");
  dtPerUsoFIM = Data(*q, "dtPerUsoFIM");
  codBarras = TextoCampo(*q, "codBarras");
  codDebAuto = TextoCampo(*q, "codDebAuto");
  codBanco = TextoCampo(*q, "codBanco");
  codAgencia = TextoCampo(*q, "codAgencia");
  urlQRCodePIX = TextoCampo(*q, "urlQRCodePIX");
  EnderecoDiferente = zyl::Trim(TextoCampo(*q, "ender_Dif")) == "S";
  Endereco.xLgr = TextoCampo(*q, "ender_xLgr");
  Endereco.nro = TextoCampo(*q, "ender_Nro");
  Endereco.xCpl = TextoCampo(*q, "ender_xCpl");
  Endereco.xBairro = TextoCampo(*q, "ender_xBairro");
  // cMun and CEP are read as integers while the other address parts stay text. UF is trimmed.
  Endereco.cMun = InteiroCampo(*q, "ender_cMun");
  Endereco.xMun = TextoCampo(*q, "ender_xMun");
  Endereco.CEP = InteiroCampo(*q, "ender_CEP");
  Endereco.UF = zyl::Trim(TextoCampo(*q, "ender_UF"));
  Endereco.fone = TextoCampo(*q, "ender_Fone");
  Endereco.email = TextoCampo(*q, "ender_eMail");
  return true;
}

// ---- TNotaFiscal62 ----

void TNotaFiscal62::Initialize() {
  // Base initialisation runs first. The billing data is then reset so a reused object carries none
  // from a previous note.
  TNotaFiscalPedido::Initialize();
  Iniciar(62);
  Faturamento = TNFComFaturamento{};
}

// Adds a note to the component on first use so callers can always write to the front. Every Montar
// step goes through here and edits the same first note.
nfe::TNFCom& TNotaFiscal62::NFCom() {
  nfe::TComponenteNFCom& componente = ComponenteNFCom();
  if (componente.Notas.empty()) componente.Adicionar();
  return componente.Notas.front();
}

// Billing data is copied only when the source is also a TNotaFiscal62. Otherwise the current
// Faturamento stays.
void TNotaFiscal62::CopiarDe(TNotaFiscal& outra) {
  TNotaFiscalPedido::CopiarDe(outra);
  if (auto* nfcom = dynamic_cast<TNotaFiscal62*>(&outra)) Faturamento = nfcom->Faturamento;
}

// Mirror of CopiarDe for the active-record path. The target receives Faturamento only if it is a
// TNotaFiscal62.
void TNotaFiscal62::AssignTo(zyl::TActiveRecord& target) const {
  TNotaFiscalPedido::AssignTo(target);
  if (auto* nfcom = dynamic_cast<TNotaFiscal62*>(&target)) nfcom->Faturamento = Faturamento;
}

void TNotaFiscal62::LimparComplementos() {
  ComponenteNFCom().Limpar();
}

void TNotaFiscal62::Preparar() {
  Log().Info("Preparando " + ToString());
  const int32_t empresa = zyl::SessaoAtiva()->IdEmpresa();
  // 0 means the note has no number yet, so a number is drawn only once. The sequence is per
  // company, environment, series and model.
  if (nNF == 0) nNF = TDFeNumeroSequencial::Proximo(empresa, Ambiente, Serie(), Modelo);
  // IdNota is generated only when it is 0, and this happens before the key is generated below.
  if (IdNota == 0) IdNota = static_cast<int32_t>(zyl::GenIdPositive("TNFeNota_Gen"));
  // Until the authority has it, the key follows the document's data.
  const bool semResposta = Situacao == kPendente || Situacao == kRejeitada;
  // An empty key also forces generation, as on the first preparation of a new note.
  if (Chave.empty() || semResposta) Chave = GerarChave();

  nfe::TComponenteNFCom& componente = ComponenteNFCom();
  // The component is cleared before either branch, so no note from an earlier call survives.
  componente.Limpar();
  // A note past pending or rejected that has stored XML is reloaded as stored instead of rebuilt.
  // The Montar steps are skipped and its content stays as saved.
  if (!semResposta && !zyl::Trim(Xml_NFe).empty()) {
    componente.CarregarXML(Xml_NFe);
    return;
  }
  // Adicionar creates the single note the Montar steps fill through NFCom(). Its time zone comes
  // from the emitter settings.
  componente.Adicionar().fusoHorario = FusoHorario(Configuracoes());
  // Order matters. MontarFaturamento writes ide fields after MontarIdentificacao has filled ide,
  // and MontarTotalizadores sums det, so it must follow MontarItens.
  MontarIdentificacao();
  MontarEmitente();
  MontarDestinatario();
  MontarFaturamento();
  LimparSubstituicao();
  MontarItens();
  MontarTotalizadores();
  std::string texto;
  // texto is only a scratch output here. The result is kept in InfAdicionais and infAdic.
  MontarInfComplementares(texto);
  componente.GerarXML();
}

void TNotaFiscal62::MontarIdentificacao() {
  // The key is regenerated here even if Preparar just made one, so ide, Id and the key always
  // agree.
  Chave = GerarChave();
  nfe::TNFCom& nota = NFCom();
  nfe::TNFComIde& ide = nota.ide;
  MontarIdentificacaoComum(ide);
  ide.mod = Modelo;
  ide.serie = Serie();
  ide.finNFCom = FinalidadeNFCom(Finalidade);
  // The key's numeric code is IdNota: its last seven digits before the check digit, after the site digit.
  ide.nSiteAutoriz = 0;
  // Only a 44-character, all-digit key is split. Otherwise cNF and cDV keep whatever
  // MontarIdentificacaoComum left in them.
  if (Chave.size() == 44 && zyl::OnlyDigits(Chave) == Chave) {
    // substr(36, 7) is zero-based, so it takes characters 37 to 43. stoi drops leading zeros, so
    // "0001234" gives 1234.
    ide.cNF = std::stoi(Chave.substr(36, 7));
    ide.cDV = Chave[43] - '0';
  }
  nota.versao = ComponenteNFCom().Configuracao.Versao;
  nota.Id = "NFCom" + Chave;
  nota.protNFCom = ProtocoloAutorizacao(ide.tpAmb);
}

void TNotaFiscal62::MontarEmitente() {
  nfe::TNFComEmit& emit = NFCom().emit;
  const TDFeEmitente& emitente = Configuracoes().Emitente();
  // Punctuation in the stored CNPJ/CPF is stripped, leaving only digits.
  emit.CNPJ = zyl::OnlyDigits(emitente.CnpjCpf());
  emit.IE = emitente.IE();
  emit.xNome = TextoDFe(emitente.RazaoSocial);
  emit.xFant = TextoDFe(emitente.Nome());
  MontarEndereco(emitente.Endereco(), emit.enderEmit);
}

void TNotaFiscal62::MontarDestinatario() {
  nfe::TNFComDest& dest = NFCom().dest;
  const TDFeDestinatario& destinatario = Destinatario();
  IdentificarDestinatario(destinatario, dest);
  // IM is set only when the recipient has a CNPJ/CPF.
  if (!destinatario.CnpjCpf().empty()) dest.IM = destinatario.IM;
  dest.xNome = TextoDFe(destinatario.Nome());
  MontarEndereco(destinatario.Endereco(), dest.enderDest);
  // Phones shorter than four characters, such as "12", are cleared so they are not sent.
  if (dest.enderDest.fone.size() < 4) dest.enderDest.fone.clear();
}

void TNotaFiscal62::MontarFaturamento() {
  nfe::TNFCom& nota = NFCom();
  const TNFComFaturamento& f = Faturamento;
  nota.ide.tpFat = f.TipoFaturamento;
  // These indicators are always 0 for notes built here.
  nota.ide.indPrePago = 0;
  nota.ide.indCessaoMeiosRede = 0;
  nota.ide.indNotaEntrada = 0;
  // Both groups are reset on every build. When TipoFaturamento is not 0 they stay at these
  // defaults and the method returns.
  nota.assinante = {};
  nota.gFat = {};
  if (f.TipoFaturamento != 0) return;

  nfe::TNFComAssinante& a = nota.assinante;
  a.Informado = true;
  // The customer's id stands for the subscriber code.
  a.iCodAssinante = zyl::PadLeft(std::to_string(IdCliente), 6, '0');
  a.tpAssinante = f.tpAssinante;
  a.tpServUtil = f.tpServUtil;
  a.nContrato = f.nContrato;
  a.dContratoIni = f.dtContratoINI;
  a.dContratoFim = f.dtContratoFIM;
  a.NroTermPrinc = f.NroTermPrinc;
  // Trimmed and parsed; empty or non-numeric text gives 0.
  a.cUFPrinc = zyl::StrToIntDef(zyl::Trim(f.cUFPrinc), 0);

  nfe::TNFComFat& g = nota.gFat;
  g.Informado = true;
  g.CompetFat = f.CompetFat;
  g.dVencFat = f.dtVencimento;
  g.dPerUsoIni = f.dtPerUsoINI;
  g.dPerUsoFim = f.dtPerUsoFIM;
  g.codBarras = f.codBarras;
  g.codDebAuto = f.codDebAuto;
  g.codBanco = f.codBanco;
  g.codAgencia = f.codAgencia;
  // Copied whole. It holds the recipient's address only if PreencherEnderecoCobranca ran earlier,
  // which happens in GravarFaturamento, not here.
  g.enderCorresp = f.Endereco;
  g.urlQRCodePIX = f.urlQRCodePIX;
}

void TNotaFiscal62::LimparSubstituicao() {
  nfe::TNFComSub& sub = NFCom().gSub;
  // gSub is emptied and then given fixed mod and CompetEmis values on every build.
  sub = {};
  sub.gNF.mod = 21;
  sub.gNF.CompetEmis = zyl::EncodeDate(2024, 1, 1).Value();
}

void TNotaFiscal62::MontarItens() {
  Log().Info("Montando Itens");
  std::vector<nfe::TNFComDet>& det = NFCom().det;
  det.clear();
  // One det per item in list order. nItem is the item's Sequencia, not the loop index.
  for (size_t i = 0; i < Itens().GetCount(); ++i) {
    const TItemNota& item = Itens().GetItem(i);
    const TTributacaoItem& t = item.Tributacao();
    nfe::TNFComDet& d = det.emplace_back();
    d.nItem = item.Sequencia;
    nfe::TNFComProd& p = d.prod;
    // cClass is the digits of the item's CFOP, so "5.303" gives 5303. A CFOP with no digits gives
    // 0.
    p.cClass = zyl::StrToIntDef(zyl::OnlyDigits(item.GetCFOP()), 0);
    p.cProd = item.CodigoProdutoXML();
    p.xProd = TextoDFe(item.Descricao, 120);
    p.uMed = UnidadeNFCom(zyl::UpperCase(zyl::Trim(item.NFCom_uMed)));
    p.qFaturada = item.Qtde;
    p.vItem = item.Unitario;
    p.vDesc = item.Desconto;
    // Surcharge and other values are merged and rounded to two decimals with RoundABNT.
    p.vOutro = zyl::RoundABNT(item.Acrescimo + item.vOutro, 2);
    // The product value is net. For example, TotalBruto 100.00, vDesc 5.00 and vOutro 2.50 give
    // 97.50.
    p.vProd = zyl::RoundABNT(item.TotalBruto - p.vDesc + p.vOutro, 2);

    nfe::TNFComImposto& imposto = d.imposto;
    const nfe::TImposto& origem = t.Imposto;
    imposto.ICMS = {};
    imposto.ICMS.CST = CSTICMSNFCom(item.GetCST());
    // Base, rate and value are copied only when the rate is positive. Otherwise only the CST is
    // sent.
    if (origem.ICMS.pICMS > 0) {
      imposto.ICMS.vBC = origem.ICMS.vBC;
      imposto.ICMS.pICMS = origem.ICMS.pICMS;
      imposto.ICMS.vICMS = origem.ICMS.vICMS;
    }
    imposto.PIS = {};
    imposto.PIS.CST = CSTPisCofinsNFCom(nfe::ToText(origem.PIS.CST));
    // The brace order is CST, base, rate, value. The freshly mapped CST is passed back in so it
    // survives the reassignment.
    if (origem.PIS.pPIS > 0) imposto.PIS = {imposto.PIS.CST, origem.PIS.vBC, origem.PIS.pPIS, origem.PIS.vPIS};
    imposto.COFINS = {};
    imposto.COFINS.CST = CSTPisCofinsNFCom(nfe::ToText(origem.COFINS.CST));
    if (origem.COFINS.pCOFINS > 0)
      imposto.COFINS = {imposto.COFINS.CST, origem.COFINS.vBC, origem.COFINS.pCOFINS, origem.COFINS.vCOFINS};
    const TTributosRetidos& retidos = t.TributosRetidos;
    imposto.FUST = {};
    // FUST and FUNTTEL come from the withheld taxes and are filled only when their rate is
    // positive.
    if (retidos.FUST.Aliquota > 0) imposto.FUST = {retidos.FUST.vBC, retidos.FUST.Aliquota, retidos.FUST.Valor};
    imposto.FUNTTEL = {};
    if (retidos.FUNTTEL.Aliquota > 0)
      imposto.FUNTTEL = {retidos.FUNTTEL.vBC, retidos.FUNTTEL.Aliquota, retidos.FUNTTEL.Valor};
    // Always filled, even with zeros. The order is PIS, COFINS, CSLL, IRRF base, IRRF value.
    imposto.retTrib = {retidos.PIS.Valor, retidos.COFINS.Valor, retidos.CSLL.Valor, retidos.IRRF.vBC,
                       retidos.IRRF.Valor};
  }
}

void TNotaFiscal62::MontarTotalizadores() {
  Log().Info("Montando Totalizadores");
  nfe::TNFCom& nota = NFCom();
  nfe::TNFComTotal& t = nota.total;
  // The totals are reset on every call, so repeated builds do not accumulate.
  t = {};
  zyl::Currency vProd, vDesc, vOutro, vBC, vICMS, vPIS, vCOFINS, vFUST, vFUNTTEL, vRetPIS, vRetCofins, vRetCSLL, vIRRF;
  // Each double is converted to Currency before adding, so sums over many items add exact cents
  // rather than binary fractions.
  auto somar = [](zyl::Currency& soma, double parcela) { soma += zyl::Currency::FromDouble(parcela); };
  for (const nfe::TNFComDet& d : nota.det) {
    somar(vProd, d.prod.vProd);
    somar(vDesc, d.prod.vDesc);
    somar(vOutro, d.prod.vOutro);
    somar(vBC, d.imposto.ICMS.vBC);
    somar(vICMS, d.imposto.ICMS.vICMS);
    somar(vPIS, d.imposto.PIS.Valor);
    somar(vCOFINS, d.imposto.COFINS.Valor);
    somar(vFUST, d.imposto.FUST.Valor);
    somar(vFUNTTEL, d.imposto.FUNTTEL.Valor);
    somar(vRetPIS, d.imposto.retTrib.vRetPIS);
    somar(vRetCofins, d.imposto.retTrib.vRetCofins);
    somar(vRetCSLL, d.imposto.retTrib.vRetCSLL);
    somar(vIRRF, d.imposto.retTrib.vIRRF);
  }
  // vFCP is not summed. It stays as reset above, yet MontarCabecalho still stores it.
  t.vDesc = vDesc.ToDouble();
  t.vOutro = vOutro.ToDouble();
  t.vBC = vBC.ToDouble();
  t.vICMS = vICMS.ToDouble();
  t.vPIS = vPIS.ToDouble();
  t.vCOFINS = vCOFINS.ToDouble();
  t.vFUST = vFUST.ToDouble();
  t.vFUNTTEL = vFUNTTEL.ToDouble();
  t.vRetPIS = vRetPIS.ToDouble();
  t.vRetCofins = vRetCofins.ToDouble();
  t.vRetCSLL = vRetCSLL.ToDouble();
  t.vIRRF = vIRRF.ToDouble();
  // Only vProd and vNF pass through RoundABNT. The other totals are Currency sums converted back.
  t.vProd = zyl::RoundABNT(vProd.ToDouble(), 2);
  // What the subscriber pays: the withheld taxes are not part of it.
  const zyl::Currency total = zyl::Currency::FromDouble(t.vProd) - vRetPIS - vRetCofins - vRetCSLL - vIRRF;
  t.vNF = zyl::RoundABNT(total.ToDouble(), 2);
}

void TNotaFiscal62::MontarInfComplementares(std::string& texto) {
  Log().Info("Montando Informações complementares");
  std::vector<std::string> linhas;
  // Line order is the note's complementary text, then the nature's message, then the fixed print
  // text.
  if (!InfAdicionaisComp.empty()) linhas.push_back(InfAdicionaisComp);
  const std::string mensagem = Natureza() ? Natureza()->Mensagem : std::string();
  // The message is added unless the first line already contains it. With no first line it is
  // always added.
  if (!mensagem.empty() && (linhas.empty() || linhas[0].find(mensagem) == std::string::npos))
    linhas.push_back(mensagem);
  const std::string& textoFixo = Configuracoes().Impressao.TextoProcon;
  if (!textoFixo.empty()) linhas.push_back(textoFixo);
  texto.clear();
  // Lines are joined with CRLF, with no trailing separator.
  for (size_t i = 0; i < linhas.size(); ++i) texto += (i ? "\r\n" : "") + linhas[i];
  // InfAdicionais keeps the CRLF form. Only infCpl gets the flattened form.
  InfAdicionais = texto;
  nfe::TNFComInfAdic& infAdic = NFCom().infAdic;
  infAdic = {};
  // The layout takes no line breaks: each becomes ";".
  std::string linha = zyl::Trim(texto);
  std::string semQuebras;
  for (size_t i = 0; i < linha.size(); ++i) {
    // The CR of a CRLF pair is skipped so the pair yields one ";". A lone CR or LF each become
    // ";", so "A\r\nB\nC" gives "A;B;C".
    if (linha[i] == '\r' && i + 1 < linha.size() && linha[i + 1] == '\n') continue;
    semQuebras += linha[i] == '\r' || linha[i] == '\n' ? ';' : linha[i];
  }
  infAdic.infCpl = semQuebras;
  infAdic.infAdFisco = zyl::Trim(InfAdFisco);
}

void TNotaFiscal62::MontarCabecalho(zyl::TQueryBuilder& b) {
  nfe::TComponenteNFCom& componente = ComponenteNFCom();
  if (componente.Notas.empty()) return;  // never built: the stored values stand
  const nfe::TNFCom& nota = componente.Notas.front();
  const nfe::TNFComTotal& t = nota.total;
  // VerProc and cMunFG are written only when the built note has a verProc. Otherwise the stored
  // columns are left alone.
  if (!nota.ide.verProc.empty()) {
    b.SetValue("VerProc", nota.ide.verProc);
    b.SetValue("cMunFG", nota.ide.cMunFG);
  }
  // Column names differ from the members in places: TT_vRetCOFINS takes vRetCofins and TT_vRetIRRF
  // takes vIRRF.
  b.SetValue("TT_vBC", t.vBC);
  b.SetValue("TT_vICMS", t.vICMS);
  b.SetValue("TT_vFCP", t.vFCP);
  b.SetValue("TT_vPIS", t.vPIS);
  b.SetValue("TT_vCOFINS", t.vCOFINS);
  b.SetValue("TT_vFUNTTEL", t.vFUNTTEL);
  b.SetValue("TT_vFUST", t.vFUST);
  b.SetValue("TT_vRetPIS", t.vRetPIS);
  b.SetValue("TT_vRetCOFINS", t.vRetCofins);
  b.SetValue("TT_vRetCSLL", t.vRetCSLL);
  b.SetValue("TT_vRetIRRF", t.vIRRF);
  b.SetValue("TT_vDesc", t.vDesc);
  b.SetValue("TT_vOUTRO", t.vOutro);
  b.SetValue("TT_vNF", t.vNF);
  b.SetValue("TT_vProd", t.vProd);
}

void TNotaFiscal62::PreencherEnderecoCobranca() {
  // When EnderecoDiferente is false, the billing address is overwritten with the recipient's. When
  // it is true, the entered address stays.
  if (!Faturamento.EnderecoDiferente) MontarEndereco(Destinatario().Endereco(), Faturamento.Endereco);
}

void TNotaFiscal62::GravarFaturamento() {
  Log().Info("Gravando dados do Faturametno");
  // The address is filled before saving, so the stored row carries the recipient's address when no
  // separate one was given.
  PreencherEnderecoCobranca();
  Faturamento.Gravar(Empresa, IdNota);
}

void TNotaFiscal62::CarregarFaturamento() {
  // Reset first because Carregar leaves members untouched when no row exists. Its result is
  // ignored, so a missing row gives defaults.
  Faturamento = TNFComFaturamento{};
  Faturamento.Carregar(Empresa, IdNota);
}

void TNotaFiscal62::GerarXML(std::string& xml) {
  // Montar runs before the XML is taken from the component.
  Montar();
  xml = ComponenteNFCom().GerarXML();
}

std::string TNotaFiscal62::PastaXML() {
  return ComponenteNFCom().Configuracao.PastaSalvar;
}

void TNotaFiscal62::Assinar(std::string& xml) {
  Log().Info("Assinando " + ToString());
  try {
    xml = ComponenteNFCom().Assinar();
    // A copy is written only when saving is on and a folder is set. The file name is the key plus
    // a timestamp, so each signature makes a new file under "Assinados".
    if (Configuracoes().Salvar && !PastaXML().empty()) {
      const std::string pasta = zyl::JoinPath(PastaXML(), "Assinados");
      std::filesystem::create_directories(pasta);
      std::ofstream(zyl::JoinPath(pasta, Chave + "-" + zyl::FormatDateTime("yyyymmddhhnnss", zyl::Now()) + ".xml"),
                    std::ios::binary | std::ios::trunc)
          << xml;
    }
  } catch (const std::exception& e) {
    // Failures in signing or in writing the copy are added to Validacao and logged, not rethrown.
    // If Assinar itself throws, xml keeps its previous content.
    Validacao.Add(e.what());
    Log().ErrorFmt("Falha ao assinar DF-e: %s", e.what());
  }
}

void TNotaFiscal62::Validar() {
  // Cleared before the attempt, so a throw leaves it false. OnValidada fires only on success.
  Validada = false;
  Log().Info("Validando " + ToString());
  try {
    ComponenteNFCom().Validar();
    Validada = true;
    if (OnValidada) OnValidada(*this);
  } catch (const std::exception& e) {
    Validada = false;
    // With no items, earlier messages are cleared and replaced by the single "Nota sem produtos".
    // Otherwise the error is appended.
    if (Itens().GetCount() == 0) {
      Validacao.Clear();
      Validacao.Add("Nota sem produtos");
    } else {
      Validacao.Add(e.what());
    }
    // The errors are saved and the situation is rewritten with its current value.
    GravarErros();
    AtualizarSituacao(Situacao);
    Log().ErrorFmt("Falha ao validar NFCom: %s", Validacao.Text());
  }
}

void TNotaFiscal62::ValidarMunicipio() {
  // Items are checked first, then the note is fully built. Municipality codes are checked against
  // names for both parties before signing and schema validation. Any exception reaches the caller.
  Itens().Validar();
  Preparar();
  const nfe::TNFCom& nota = NFCom();
  VerificarMunicipio(nota.emit.enderEmit.cMun, nota.emit.enderEmit.xMun);
  VerificarMunicipio(nota.dest.enderDest.cMun, nota.dest.enderDest.xMun);
  nfe::TComponenteNFCom& componente = ComponenteNFCom();
  componente.Assinar();
  componente.Validar();
}

void TNotaFiscal62::Transmitir(TProtocoloSEFAZ& protocolo) {
  Log().InfoFmt("Transmitindo %s para SEFAZ (Chave: \"%s\", Id Nota: %d)", ToString(), Chave, IdNota);
  // 0 marks "no answer". It stays 0 when the failure came before any HTTP response.
  protocolo.cStat = 0;
  nfe::TComponenteNFCom& componente = ComponenteNFCom();
  try {
    // FormaEmissao is TipoEmissao shifted by one, so 0 gives 1.
    componente.Configuracao.FormaEmissao = TipoEmissao + 1;
    nfe::TRetornoWebService r = componente.Enviar();
    protocolo.cStat = r.cStat;
    protocolo.xMotivo = r.xMotivo;
    protocolo.Protocolo = r.protNFe.nProt;
    // The protocol's receipt time is preferred when present and non-zero. Otherwise the response's
    // own time is used.
    protocolo.DataHora = r.TemProtocolo && r.protNFe.dhRecbto != 0 ? r.protNFe.dhRecbto : r.dhRecbto;
    protocolo.digVal = r.protNFe.digVal;
    protocolo.XML = componente.GerarXML();
  } catch (const nfe::ENFeWebService& e) {
    // The returned cStat is kept only when an HTTP status was received. Otherwise it is 0.
    protocolo.cStat = componente.UltimoCodigoHttp() > 0 ? e.Retorno.cStat : 0;
    protocolo.xMotivo = e.what();
    protocolo.DataHora = e.Retorno.dhRecbto;
  } catch (const std::exception& e) {
    const zyl::ZylException* propria = dynamic_cast<const zyl::ZylException*>(&e);
    protocolo.cStat = 0;
    // The message is prefixed with the ZylException class name, or with the typeid name for other
    // exceptions.
    protocolo.xMotivo = std::string(propria ? propria->ClassName() : typeid(e).name()) + " - " + e.what();
  }
  // Any cStat but 100 or 150 is handled as a failure: the motive is completed, added to Validacao
  // and logged.
  if (protocolo.cStat != 100 && protocolo.cStat != 150) {
    ComplementarMotivo(protocolo);
    Validacao.Add(protocolo.xMotivo);
    Log().Error("Erro ao transmitir DF-e: " + protocolo.xMotivo);
  }
  Log().InfoFmt("Resposta SEFAZ: nProt=\"%s\" cStat=\"%d\" xMotivo=\"%s\"", protocolo.Protocolo, protocolo.cStat,
                protocolo.xMotivo);
}

bool TNotaFiscal62::LocalizarAutorizacao(TProtocoloSEFAZ& protocolo) {
  nfe::TComponenteNFCom& componente = ComponenteNFCom();
  nfe::TRetornoWebService r = componente.Consultar(Chave);
  // Returns false with protocolo untouched when no protocol came back or ProtocoloConfere rejects
  // it. On success the protocol is attached to the note before the XML is regenerated.
  if (!r.TemProtocolo || !ProtocoloConfere(r.protNFe)) return false;
  NFCom().protNFCom = r.protNFe;
  protocolo.cStat = r.protNFe.cStat;
  protocolo.xMotivo = r.protNFe.xMotivo;
  protocolo.Protocolo = r.protNFe.nProt;
  protocolo.DataHora = r.protNFe.dhRecbto != 0 ? r.protNFe.dhRecbto : r.dhRecbto;
  protocolo.digVal = r.protNFe.digVal;
  protocolo.XML = componente.GerarXML();
  return true;
}

bool TNotaFiscal62::Consultar(TProtocoloSEFAZ& protocolo, std::string& erro) {
  // Outputs are reset first. The method returns false only on an exception, so true does not mean
  // authorised; check cStat.
  protocolo = TProtocoloSEFAZ{};
  erro.clear();
  try {
    nfe::TComponenteNFCom& componente = ComponenteNFCom();
    const std::string xml = GetXML();
    // The component is cleared and reloaded from the stored XML, replacing anything built before.
    componente.Limpar();
    nfe::TNFCom& nota = componente.CarregarXML(xml);
    nfe::TRetornoWebService r = componente.Consultar(nota.Chave());
    protocolo.cStat = r.cStat;
    // cStat 217 gets a local message naming the note instead of the returned motive.
    protocolo.xMotivo = r.cStat == 217 ? ToString() + " não consta na SEFAZ" : r.xMotivo;
    protocolo.Protocolo = r.protNFe.nProt;
    protocolo.DataHora = r.TemProtocolo && r.protNFe.dhRecbto != 0 ? r.protNFe.dhRecbto : r.dhRecbto;
    protocolo.digVal = r.protNFe.digVal;
    // The protocol is attached only when its cStat is 100 or 150, so only then does the
    // regenerated XML carry it.
    if (r.TemProtocolo && (r.protNFe.cStat == 100 || r.protNFe.cStat == 150)) nota.protNFCom = r.protNFe;
    protocolo.XML = componente.GerarXML();
    return true;
  } catch (const std::exception& e) {
    erro = e.what();
    return false;
  }
}

}  // namespace vexa
