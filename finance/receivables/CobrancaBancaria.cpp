/*
 * Keeps one bank-collection settings row per company and document type in TCtaContaCobranca, finds
 * it by account, writes it back with an update-or-insert, and turns it into the slip layer's
 * configuration. Load finds the row, and LoadFromDataSet copies every column into the fields and
 * replaces conta_ with the linked financial account. Save writes the fields back keyed on Empresa
 * and IdTipoDocumento. ConfigurarBoleto combines the account, these settings and the current
 * company's address into a TComponenteBoleto, while ProximoNossoNumero takes slip numbers from the
 * stored counter and keeps BoletoNossoNumero in step. Initialize must run first, since Conta()
 * dereferences conta_ unchecked.
 */
#include "finance/receivables/CobrancaBancaria.h"

#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/pix/GerenciadorPix.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/PhoneMask.h"
#include "foundation/util/Strings.h"

#include <algorithm>

namespace vexa {

namespace {

// Filters by company and account id, not by document type; Load reads only the first row returned.
constexpr const char* kSelectPorConta = "SELECT * FROM TCtaContaCobranca WHERE Empresa = %d AND IdConta = %d";
// One statement, so the increment and the read cannot interleave with another process's.
constexpr const char* kProximoNossoNumero =
    "UPDATE TCtaContaCobranca SET BoletoNossoNumero = COALESCE(BoletoNossoNumero, 0) + 1 "
    "WHERE Empresa = :Empresa AND IdTipoDocumento = :IdTipoDocumento RETURNING BoletoNossoNumero";

// The stored flags of the postings may hold '1' as well as 'S'.
bool FlagLancamento(const std::string& texto) {
  // Any other first character, such as 'N', or an empty text gives false: "1" and "Sim" are true,
  // "0" is false.
  return !texto.empty() && (texto[0] == '1' || texto[0] == 'S');
}

std::string CampoTexto(zyl::IDataSet& dataSet, const char* nome) {
  return dataSet.FieldByName(nome).AsString();
}

int32_t CampoInteiro(zyl::IDataSet& dataSet, const char* nome) {
  return dataSet.FieldByName(nome).AsInteger();
}

bool CampoSN(zyl::IDataSet& dataSet, const char* nome) {
  // The other stored flags go through SNToBool, unlike the three posting flags read with
  // FlagLancamento.
  return zyl::SNToBool(dataSet.FieldByName(nome).AsString());
}

}  // namespace

void TCobrancaBancaria::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  // The folders are only defaults: LoadFromDataSet overwrites both from their columns, even with
  // empty text.
  BoletoDirArqRetorno = "C:\\Vexa\\Retorno";
  BoletoDirArqRemessa = "C:\\Vexa\\Remessa";
  conta_ = zyl::NewRecord<TContaFinanceira>();
}

int32_t TCobrancaBancaria::ProximoNossoNumero() {
  // Empresa and IdTipoDocumento must already be set, as they pick the row. With a stored 41 the
  // statement writes and returns 42, which also becomes BoletoNossoNumero, so a later Save writes
  // 42 back.
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kProximoNossoNumero);
  query.ParamByName("Empresa").SetAsInteger(Empresa);
  query.ParamByName("IdTipoDocumento").SetAsInteger(IdTipoDocumento);
  query.Open();
  // When no row matches the company and type, the update returns nothing, so the field goes from
  // 41 to 42 in memory only.
  if (!query.Eof() && !query.FieldByName("BoletoNossoNumero").IsNull())
    BoletoNossoNumero = query.FieldByName("BoletoNossoNumero").AsInteger();
  else
    ++BoletoNossoNumero;
  query.Close();
  return BoletoNossoNumero;
}

TTipoCobranca TCobrancaBancaria::TipoCobrancaDoBanco() const {
  int numero = 0;
  // Banco is trimmed before parsing: " 033 " gives 33 and cobSantander, "341" gives cobItau, while
  // "999" (unlisted, so cobNenhum) and "abc" (not a number) both fall back to cobBancoDoBrasil.
  if (!zyl::TryStrToInt(zyl::Trim(Conta().Banco), numero)) return TTipoCobranca::cobBancoDoBrasil;
  const TTipoCobranca tipo = TipoCobrancaDoNumero(numero);
  return tipo == TTipoCobranca::cobNenhum ? TTipoCobranca::cobBancoDoBrasil : tipo;
}

int32_t TCobrancaBancaria::DiasCarencia() const {
  // Grace periods of 0, 5 and 3 days give 5.
  return std::max({DiasCarenciaVcto, BoletoDiasCarenciaJuros, BoletoDiasCarenciaMulta});
}

void TCobrancaBancaria::ConfigurarBoleto(TComponenteBoleto& componente) {
  componente.DirArqRemessa = BoletoDirArqRemessa;
  // Only 1 selects the 240 layout; every other value selects 400, matching LoadFromDataSet, which
  // stores 0 for anything but "240".
  componente.LayoutRemessa = LayoutArqRemessa == 1 ? TLayoutRemessa::c240 : TLayoutRemessa::c400;

  TContaFinanceira& conta = Conta();
  // Set before the Santander branch below, which reads it back from the component.
  componente.Banco.TipoCobranca = TipoCobrancaDoBanco();
  componente.Banco.Nome = conta.Descricao;
  componente.Banco.Numero = zyl::StrToInt(zyl::Trim(conta.Banco));
  componente.Banco.LayoutVersaoLote = LayoutArqRemessaVersao;

  TCedenteBoleto& cedente = componente.Cedente;
  cedente.Nome = conta.Titular.Nome;
  // An individual holder gives 0, any other holder 1.
  cedente.TipoInscricao = conta.Titular.EhPessoaFisica() ? 0 : 1;
  cedente.CNPJCPF = conta.Titular.GetDocumentoFormatado();
  cedente.Agencia = conta.Agencia;
  cedente.AgenciaDigito = conta.AgenciaDigito;
  cedente.Conta = conta.Conta;
  cedente.ContaDigito = conta.ContaDigito;
  cedente.CodigoCedente = BoletoCedenteCodigoCedente;
  cedente.Convenio = BoletoCedenteConvenio;
  cedente.Modalidade = VariacaoCarteira;
  // The PIX key is filled only for a hybrid slip; otherwise the beneficiary's PIX members stay as
  // they were in the component.
  if (BoletoHibrido) {
    const std::string chave = conta.GetChavePix();
    // The key's kind comes from TipoChavePix applied to the same text and is stored as its numeric
    // value.
    cedente.PIX.TipoChavePIX = static_cast<uint8_t>(TipoChavePix(chave));
    cedente.PIX.Chave = chave;
  }
  cedente.TipoDocumento = 1;
  if (componente.Banco.TipoCobranca == TTipoCobranca::cobSantander) {
    // Plain text concatenation: agency "1234", digit "5" and beneficiary code "678" give
    // "12345000678".
    cedente.CodigoTransmissao = conta.Agencia + conta.AgenciaDigito + "000" + BoletoCedenteCodigoCedente;
    cedente.CaracTitulo = TCaracTitulo::tcVinculada;
    // Modality 1 selects a registered wallet and any other value a simple one; this and the linked
    // characteristic are set for Santander only.
    cedente.TipoCarteira = BoletoCedenteModalidade == 1 ? TTipoCarteira::tctRegistrada : TTipoCarteira::tctSimples;
  }

  // One copy of the current company's data supplies the beneficiary's address; CEP and phone go
  // through the formatting helpers.
  const TDadosEmpresaAtual empresa = DadosEmpresaAtual();
  cedente.Logradouro = empresa.Endereco.Endereco;
  cedente.NumeroRes = empresa.Endereco.Numero;
  cedente.Bairro = empresa.Endereco.Bairro;
  cedente.Cidade = empresa.NomeCidade;
  cedente.UF = empresa.UF;
  cedente.CEP = zyl::FormatCep(empresa.Endereco.CEP);
  cedente.Telefone = zyl::FormatPhone(empresa.Endereco.Telefone);
  // The struct's default is true; this configuration always turns the standard message off.
  componente.ImprimirMensagemPadrao = false;
}

void TCobrancaBancaria::Load(int64_t idConta) {
  // The base Load runs before the early return, so it happens even when the requested account is
  // already held. The query's company comes from the Empresa field, not from an argument.
  TActiveRecord::Load(idConta);
  if (idConta == Conta().IdConta) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectPorConta, Empresa, idConta);
  if (query.Eof())
    throw zyl::ERecordNotFound(
        zyl::Format("Dados de Cobrança Bancária não foi encontrado para código de conta (%d)", idConta));
  LoadFromDataSet(query);
}

// MarkLoaded runs only after every field and the account are read, so an exception from the
// account's Load leaves the record unmarked.
void TCobrancaBancaria::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = CampoInteiro(dataSet, "Empresa");
  IdTipoDocumento = CampoInteiro(dataSet, dataSet.FieldExists("IdTipo") ? "IdTipo" : "IdTipoDocumento");
  IdOperacaoLiquidacao = CampoInteiro(dataSet, "IdOperacaoLiquidacao");
  CodOperacaoNoBanco = CampoTexto(dataSet, "CodOperacaoNoBanco");
  CodOperacaoOutros = CampoTexto(dataSet, "CodOperacaoOutros");
  Tarifa.IdOperacaoTarifas = CampoInteiro(dataSet, "IdOperacaoTarifas");
  Tarifa.IdTipoDespesaTarifas = CampoInteiro(dataSet, "IdTipoDespesaTarifas");
  Tarifa.IdFornecedorTarifas = CampoInteiro(dataSet, "IdFornecedorTarifas");
  BoletoCedenteCodigoCedente = CampoTexto(dataSet, "BoletoCedenteCodigoCedente");
  BoletoCedenteConvenio = CampoTexto(dataSet, "BoletoCedenteConvenio");
  BoletoCedenteModalidade = static_cast<uint8_t>(CampoInteiro(dataSet, "BoletoCedenteModalidade"));
  Carteira = CampoTexto(dataSet, "Carteira");
  VariacaoCarteira = CampoTexto(dataSet, "VariacaoCarteira");
  BoletoAceite = CampoSN(dataSet, "BoletoAceite");
  BoletoEspecie = CampoTexto(dataSet, "BoletoEspecie");
  Mensagem = CampoTexto(dataSet, "Mensagem");
  LocalPagamento = CampoTexto(dataSet, "LocalPagamento");
  DiasCarenciaVcto = CampoInteiro(dataSet, "DiasCarenciaVcto");
  BoletoDiasCarenciaJuros = CampoInteiro(dataSet, "BoletoDiasCarenciaJuros");
  BoletoDiasCarenciaMulta = CampoInteiro(dataSet, "BoletoDiasCarenciaMulta");
  DiasParaLancarCredito = CampoInteiro(dataSet, "DiasParaLancarCredito");
  DiasParaLancarTarifa = CampoInteiro(dataSet, "DiasParaLancarTarifa");
  TipoDesconto = static_cast<uint8_t>(CampoInteiro(dataSet, "TipoDesconto"));
  DescontoAntecipacao = dataSet.FieldByName("DescontoAntecipacao").AsFloat();
  DiasDescontoAntecipacao = CampoInteiro(dataSet, "DiasDescontoAntecipacao");
  PercentualMulta = dataSet.FieldByName("PercentualMulta").AsFloat();
  PercentualJuros = dataSet.FieldByName("PercentualJuros").AsFloat();
  ProtestoDias = CampoInteiro(dataSet, "ProtestoDias");
  PermiteEditarInstrucoes = CampoSN(dataSet, "PermiteEditarInstrucoes");
  LancarFinanceiro = FlagLancamento(CampoTexto(dataSet, "LancarFinanceiro"));
  LancarAgrupando = FlagLancamento(CampoTexto(dataSet, "LancarAgrupando"));
  LancarTarifas = FlagLancamento(CampoTexto(dataSet, "LancarTarifas"));
  BoletoNumeroNota = CampoSN(dataSet, "BoletoNumeroNota");
  ComprovanteEntrega = CampoSN(dataSet, "ComprovanteEntrega");
  BoletoHibrido = CampoSN(dataSet, "BoletoHibrido");
  BoletoNossoNumero = CampoInteiro(dataSet, "BoletoNossoNumero");
  // The text is trimmed first: " 240" gives 1, while "400", empty or any other text gives 0.
  LayoutArqRemessa = zyl::Trim(CampoTexto(dataSet, "LayoutArqRemessa")) == "240" ? 1 : 0;
  LayoutArqRemessaVersao = CampoInteiro(dataSet, "LayoutArqRemessaVersao");
  BoletoDirArqRetorno = CampoTexto(dataSet, "BoletoDirArqRetorno");
  BoletoDirArqRemessa = CampoTexto(dataSet, "BoletoDirArqRemessa");
  SequencialArqRemessa = CampoInteiro(dataSet, "SequencialArqRemessa");
  const std::string layout = CampoTexto(dataSet, "BoletoLayout");
  // An empty column gives '\0', which Save writes back as an empty text; the 'F' default applies
  // only before a load.
  BoletoLayout = layout.empty() ? '\0' : layout[0];
  BoletoMargemSuperior = dataSet.FieldByName("BoletoMargemSuperior").AsCurrency();
  BoletoMargemEsquerda = dataSet.FieldByName("BoletoMargemEsquerda").AsCurrency();
  ObsOsBoletoDetalhado = CampoSN(dataSet, "ObsOsBoletoDetalhado");
  const int32_t idConta =
      CampoInteiro(dataSet, dataSet.FieldExists("IdContaFinanceira") ? "IdContaFinanceira" : "IdConta");
  // A new account each time, so a row with an account id of 0 or less leaves an empty account
  // instead of the previous one.
  conta_ = zyl::NewRecord<TContaFinanceira>();
  if (idConta > 0) conta_->Load(idConta);
  MarkLoaded();
}

bool TCobrancaBancaria::Save() {
  // The base Save runs first, then the builder updates the row matching Empresa and
  // IdTipoDocumento or inserts it. IdConta comes from the linked account, not from a field. It
  // returns true on every path that does not throw.
  TActiveRecord::Save();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "Empresa, IdTipoDocumento");
  builder.SetValue("Empresa", Empresa);
  builder.SetValue("IdConta", Conta().IdConta);
  builder.SetValue("IdTipoDocumento", IdTipoDocumento);
  builder.SetValue("IdOperacaoLiquidacao", IdOperacaoLiquidacao);
  builder.SetValue("CodOperacaoNoBanco", CodOperacaoNoBanco);
  builder.SetValue("CodOperacaoOutros", CodOperacaoOutros);
  builder.SetValue("IdOperacaoTarifas", Tarifa.IdOperacaoTarifas);
  builder.SetValue("IdTipoDespesaTarifas", Tarifa.IdTipoDespesaTarifas);
  builder.SetValue("IdFornecedorTarifas", Tarifa.IdFornecedorTarifas);
  builder.SetValue("BoletoCedenteCodigoCedente", BoletoCedenteCodigoCedente);
  builder.SetValue("BoletoCedenteConvenio", BoletoCedenteConvenio);
  builder.SetValue("BoletoCedenteModalidade", static_cast<int>(BoletoCedenteModalidade));
  builder.SetValue("Carteira", Carteira);
  builder.SetValue("VariacaoCarteira", VariacaoCarteira);
  builder.SetValue("BoletoAceite", BoletoAceite);
  builder.SetValue("BoletoEspecie", BoletoEspecie);
  builder.SetValue("Mensagem", Mensagem);
  builder.SetValue("LocalPagamento", LocalPagamento);
  builder.SetValue("DiasCarenciaVcto", DiasCarenciaVcto);
  builder.SetValue("BoletoDiasCarenciaJuros", BoletoDiasCarenciaJuros);
  builder.SetValue("BoletoDiasCarenciaMulta", BoletoDiasCarenciaMulta);
  builder.SetValue("DiasParaLancarCredito", DiasParaLancarCredito);
  builder.SetValue("DiasParaLancarTarifa", DiasParaLancarTarifa);
  builder.SetValue("TipoDesconto", static_cast<int>(TipoDesconto));
  builder.SetValue("DescontoAntecipacao", DescontoAntecipacao);
  builder.SetValue("DiasDescontoAntecipacao", DiasDescontoAntecipacao);
  builder.SetValue("PercentualMulta", PercentualMulta);
  builder.SetValue("PercentualJuros", PercentualJuros);
  builder.SetValue("ProtestoDias", ProtestoDias);
  builder.SetValue("PermiteEditarInstrucoes", PermiteEditarInstrucoes);
  builder.SetValue("LancarFinanceiro", LancarFinanceiro);
  builder.SetValue("LancarAgrupando", LancarAgrupando);
  builder.SetValue("LancarTarifas", LancarTarifas);
  builder.SetValue("BoletoNumeroNota", BoletoNumeroNota);
  builder.SetValue("ComprovanteEntrega", ComprovanteEntrega);
  builder.SetValue("BoletoHibrido", BoletoHibrido);
  builder.SetValue("BoletoNossoNumero", BoletoNossoNumero);
  // The inverse of LoadFromDataSet: 1 writes "240" and anything else "400", so any stored text
  // other than these two comes back as "400" after a load and save.
  builder.SetValue("LayoutArqRemessa", std::string(LayoutArqRemessa == 1 ? "240" : "400"));
  builder.SetValue("LayoutArqRemessaVersao", LayoutArqRemessaVersao);
  builder.SetValue("BoletoDirArqRetorno", BoletoDirArqRetorno);
  builder.SetValue("BoletoDirArqRemessa", BoletoDirArqRemessa);
  builder.SetValue("SequencialArqRemessa", SequencialArqRemessa);
  // '\0' becomes an empty text, so the column round-trips with LoadFromDataSet.
  builder.SetValue("BoletoLayout", BoletoLayout ? std::string(1, BoletoLayout) : std::string());
  builder.SetValue("BoletoMargemSuperior", BoletoMargemSuperior);
  builder.SetValue("BoletoMargemEsquerda", BoletoMargemEsquerda);
  builder.SetValue("ObsOsBoletoDetalhado", ObsOsBoletoDetalhado);
  builder.Execute();
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TCobrancaBancaria::GetPrimaryKey() const {
  // The same two columns Save matches on.
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdTipoDocumento", IdTipoDocumento});
}

void TCobrancaBancaria::AssignTo(zyl::TActiveRecord& target) const {
  // A target of another type gets the base copy, and copying onto itself does nothing. The fees
  // are copied as one TTarifa value, and the account is copied into the target's own account
  // object, so the two records do not share it.
  auto* destino = dynamic_cast<TCobrancaBancaria*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (destino == this) return;
  destino->Empresa = Empresa;
  destino->IdTipoDocumento = IdTipoDocumento;
  destino->IdOperacaoLiquidacao = IdOperacaoLiquidacao;
  destino->CodOperacaoNoBanco = CodOperacaoNoBanco;
  destino->CodOperacaoOutros = CodOperacaoOutros;
  destino->Tarifa = Tarifa;
  destino->BoletoCedenteCodigoCedente = BoletoCedenteCodigoCedente;
  destino->BoletoCedenteConvenio = BoletoCedenteConvenio;
  destino->BoletoCedenteModalidade = BoletoCedenteModalidade;
  destino->Carteira = Carteira;
  destino->VariacaoCarteira = VariacaoCarteira;
  destino->BoletoAceite = BoletoAceite;
  destino->BoletoEspecie = BoletoEspecie;
  destino->Mensagem = Mensagem;
  destino->LocalPagamento = LocalPagamento;
  destino->DiasCarenciaVcto = DiasCarenciaVcto;
  destino->BoletoDiasCarenciaJuros = BoletoDiasCarenciaJuros;
  destino->BoletoDiasCarenciaMulta = BoletoDiasCarenciaMulta;
  destino->DiasParaLancarCredito = DiasParaLancarCredito;
  destino->DiasParaLancarTarifa = DiasParaLancarTarifa;
  destino->TipoDesconto = TipoDesconto;
  destino->DescontoAntecipacao = DescontoAntecipacao;
  destino->DiasDescontoAntecipacao = DiasDescontoAntecipacao;
  destino->PercentualMulta = PercentualMulta;
  destino->PercentualJuros = PercentualJuros;
  destino->ProtestoDias = ProtestoDias;
  destino->PermiteEditarInstrucoes = PermiteEditarInstrucoes;
  destino->LancarFinanceiro = LancarFinanceiro;
  destino->LancarAgrupando = LancarAgrupando;
  destino->LancarTarifas = LancarTarifas;
  destino->BoletoNumeroNota = BoletoNumeroNota;
  destino->ComprovanteEntrega = ComprovanteEntrega;
  destino->BoletoHibrido = BoletoHibrido;
  destino->BoletoNossoNumero = BoletoNossoNumero;
  destino->LayoutArqRemessa = LayoutArqRemessa;
  destino->LayoutArqRemessaVersao = LayoutArqRemessaVersao;
  destino->BoletoDirArqRetorno = BoletoDirArqRetorno;
  destino->BoletoDirArqRemessa = BoletoDirArqRemessa;
  destino->SequencialArqRemessa = SequencialArqRemessa;
  destino->BoletoLayout = BoletoLayout;
  destino->BoletoMargemSuperior = BoletoMargemSuperior;
  destino->BoletoMargemEsquerda = BoletoMargemEsquerda;
  destino->ObsOsBoletoDetalhado = ObsOsBoletoDetalhado;
  conta_->AssignTo(*destino->conta_);
}

}  // namespace vexa
