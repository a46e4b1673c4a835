/*
 * Moves issuer data between a company and a document's issuer group. DadosEmitente copies an
 * adapter's identity and address into the values a supplier is built from. PreencherEmitenteNFe
 * goes the other way, writing an IEmitente into an emit group with its street texts normalized.
 * ExcluirMovimentosNota deletes a document's rows from one child table, and it accepts only the
 * table names in a fixed list.
 */
#include "fiscal/participants/EmitenteNFe.h"

#include "fiscal/documents/DocumentoFiscal.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

// The tables a fiscal document writes again from its data, by the names its statements use.
constexpr std::array<std::string_view, 21> kTabelasSatelite{"TNFEProdutos",
                                                            "TNFEProdutosMed",
                                                            "TNFEDestinatario",
                                                            "TNFEPagamentos",
                                                            "TNFECupomPedido",
                                                            "TNFEInfoCompra",
                                                            "TNFEAutorizaBaixarXML",
                                                            "TNFEDocumentoReferenciado",
                                                            "TNFEProcReferenciado",
                                                            "TNFEFatura",
                                                            "TNFEDuplicata",
                                                            "TNFETransp",
                                                            "TNFeEndereco",
                                                            "TNFEOBSContribuinte",
                                                            "TNFEOBSFisco",
                                                            "TNFeGuiaTransito",
                                                            "TNFeDefensivo",
                                                            "TNFComFaturamento",
                                                            "TEstProdutoMovimento",
                                                            "TEstProdutoMovimentoTributos",
                                                            "TEstProdutoMovimentoVeiculos"};

}  // namespace

// Copies field for field with no normalization; IEST, CRT, IM and CNAE are not carried over.
TDadosEmitente DadosEmitente(const TEmitenteAdapter& emitente) {
  TDadosEmitente dados;
  dados.CNPJCPF = emitente.CNPJCPF();
  dados.xNome = emitente.xNome();
  dados.xFant = emitente.xFant();
  dados.IE = emitente.IE();
  const TEnderecoEmitente& origem = emitente.Endereco();
  nfe::TEnderDest& endereco = dados.Endereco;
  endereco.xLgr = origem.xLgr();
  endereco.nro = origem.nro();
  endereco.xCpl = origem.xCpl();
  endereco.xBairro = origem.xBairro();
  endereco.cMun = origem.cMun();
  endereco.xMun = origem.xMun();
  endereco.UF = origem.UF();
  endereco.CEP = origem.CEP();
  endereco.cPais = origem.cPais();
  endereco.xPais = origem.xPais();
  endereco.fone = origem.fone();
  return dados;
}

// The group is not cleared first, so any field not written below keeps whatever the caller set.
void PreencherEmitenteNFe(const IEmitente& emitente, nfe::TEmit& emit) {
  emit.CNPJCPF = emitente.GetCpfCnpj();
  emit.IE = emitente.GetRGIE();
  emit.IM = emitente.GetIMunicipal();
  emit.CNAE = emitente.GetCNAE();
  emit.xNome = emitente.GetRazaoSocial();
  emit.xFant = emitente.GetNomeFantasia();
  const IEndereco& endereco = emitente.GetEndereco();
  nfe::TEndereco& e = emit.enderEmit;
  // The municipality name is taken from the city as it is, while street, complement and
  // neighbourhood pass through TextoDFe.
  e.xMun = endereco.GetICidade().GetNome();
  e.xLgr = TextoDFe(endereco.GetEndereco());
  // The number is copied without normalization, unlike the other street texts.
  e.nro = endereco.GetNumero();
  e.xCpl = TextoDFe(endereco.GetComplemento());
  e.xBairro = TextoDFe(endereco.GetBairro());
  // A neighbourhood that is blank, also after TextoDFe, is written as "CENTRO".
  if (e.xBairro.empty()) e.xBairro = "CENTRO";
  e.fone = zyl::OnlyDigits(endereco.GetTelefone());
  // The address's own postcode only: the city's general one is no address.
  const auto* proprio = dynamic_cast<const TEndereco*>(&endereco);
  // The digits become an integer, so "01310-100" gives 1310100, and a postcode without digits
  // gives 0.
  e.CEP = zyl::StrToIntDef(zyl::OnlyDigits(proprio ? proprio->CEP : endereco.GetCEP()), 0);
  e.UF = endereco.GetUF();
}

void ExcluirMovimentosNota(const std::string& tabela, int32_t idNota, int32_t empresa) {
  // Matching ignores case, and the list's own spelling is what goes into the statement, so
  // "tnfeprodutos" deletes from TNFEProdutos.
  const std::string_view* conhecida = nullptr;
  for (const std::string_view& nome : kTabelasSatelite)
    if (zyl::AsciiSameText(nome, tabela)) conhecida = &nome;
  // For an unknown name, no connection is taken and no statement is run.
  if (!conhecida) throw EErroNotaFiscal("Tabela não pertence à nota fiscal: " + tabela);

  // Stock movements link to the document through IdNotaEletronica; every other listed table links
  // through IdNota.
  std::string coluna = zyl::AsciiSameText(*conhecida, "TEstProdutoMovimento") ? "IdNotaEletronica" : "IdNota";
  // The connection is taken from the thread's pool for this one statement.
  zyl::TPooledConnection conexao;
  zyl::IQueryPtr query = zyl::NewQuery(conexao.Get());
  // The table name comes from the list above, never from the caller's text.
  query->SetSQL("DELETE FROM " + std::string(*conhecida) + " WHERE Empresa = :empresa AND " + coluna + " = :idnota");
  // The company and the document are passed as bound parameters, not as text in the statement.
  query->ParamByName("empresa").SetAsInteger(empresa);
  query->ParamByName("idnota").SetAsInteger(idNota);
  query->ExecSQL();
}

}  // namespace vexa
