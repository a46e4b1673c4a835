/*
 * Checks the customer record end to end: saves spread over the person table and its address,
 * per-company, taxpayer and billing tables, and reads back through LocalizarPorId. It covers
 * validation of state registration and duplicate documents, lookups by document and registration,
 * customers built from a document or an NFe recipient, id assignment, the phone list, and the
 * address collection. The last test covers how a save refreshes other live objects of the same
 * customer. Each test starts from the cadastro fixture's empty person tables and seeded cities. It
 * builds customers with NovoCliente or raw inserts, then checks rows with Contar, Scalar or
 * OpenQuery. The duplicate-document refusal is on unless a test turns it off.
 */
#include "catalog/parties/Cliente.h"
#include "tests/catalog/parties/CadastroFixture.h"

#include "foundation/data/Query.h"
#include "tests/support/InsercaoConcorrente.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vexa {
namespace {

using zyl::TParametroEnum;

// A valid IE of Mato Grosso (the state of city 10).
constexpr char kIEMatoGrosso[] = "0013000001-9";

class ClienteTest : public test::CadastroTest {
protected:
  // colunas and valores are appended as they are after CPFCNPJ. Each must start with a comma, and
  // both must list the same number of items, e.g. ', RGIE' with ', '777''.
  static void InserirPessoa(int id, const std::string& nome, const std::string& cpfCnpj,
                            const std::string& colunas = "", const std::string& valores = "") {
    Exec("INSERT INTO TGerPessoa (IdPessoa, Nome, CPFCNPJ" + colunas + ") VALUES (" + std::to_string(id) + ", '" +
         nome + "', '" + cpfCnpj + "'" + valores + ")");
  }
  // Limpar runs before the name is set, so every other field starts from the record's reset
  // values.
  static std::unique_ptr<TCliente> NovoCliente(const std::string& nome = "FULANO") {
    std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();
    cliente->Limpar();
    cliente->Nome = nome;
    return cliente;
  }
  // The kind is fixed at creation. Number '10' and district 'CENTRO' are fixed so tests that read
  // the address back, such as the display row 'CENTRO / SÃO PAULO-SP', know them.
  static std::unique_ptr<TEndereco> Endereco(uint8_t tipo, const std::string& rua, int idCidade) {
    std::unique_ptr<TEndereco> endereco = TEndereco::CreateComTipo(tipo);
    endereco->Endereco = rua;
    endereco->Numero = "10";
    endereco->Bairro = "CENTRO";
    endereco->SetIdCidade(idCidade);
    return endereco;
  }
  // Usuario is compared with a fixed text, the name Save writes, rather than with the saved
  // object's field.
  static void CompararComoGravado(const TCliente& lido, const TCliente& gravado) {
    EXPECT_EQ(lido.IdCliente, gravado.IdCliente);
    EXPECT_EQ(lido.Nome, gravado.Nome);
    EXPECT_EQ(lido.Fantasia, gravado.Fantasia);
    EXPECT_EQ(lido.TipoPessoa, gravado.TipoPessoa);
    EXPECT_EQ(lido.CpfCnpj, gravado.CpfCnpj);
    EXPECT_EQ(lido.IE, gravado.IE);
    EXPECT_EQ(lido.InscMunicipal, gravado.InscMunicipal);
    EXPECT_EQ(lido.InscProdutor, gravado.InscProdutor);
    EXPECT_EQ(lido.Obs, gravado.Obs);
    EXPECT_EQ(lido.RegimeTributario, gravado.RegimeTributario);
    EXPECT_EQ(lido.IndicadorIE, gravado.IndicadorIE);
    EXPECT_EQ(lido.Contato, gravado.Contato);
    EXPECT_EQ(lido.ContatoVendedor, gravado.ContatoVendedor);
    EXPECT_EQ(lido.LimiteCredito, gravado.LimiteCredito);
    EXPECT_EQ(lido.DescontoNaVendaValor, gravado.DescontoNaVendaValor);
    EXPECT_DOUBLE_EQ(lido.DescontoAplicar, gravado.DescontoAplicar);
    EXPECT_EQ(lido.Mensalidade, gravado.Mensalidade);
    EXPECT_EQ(lido.FormaCheque, gravado.FormaCheque);
    EXPECT_EQ(lido.CondicaoEspecifica, gravado.CondicaoEspecifica);
    EXPECT_EQ(lido.IdCondicao, gravado.IdCondicao);
    EXPECT_EQ(lido.Usuario, "Caixa Sete");
  }
};

// One customer with every part filled is saved and read back. The person row stores what receipts
// expect: the CNPJ without its mask, an empty number as 'S/N', and the main address's city CEP
// masked. The main address lives in the person row, so the address table holds three rows while
// the reloaded collection lists only the two extra addresses.
TEST_F(ClienteTest, RoundTripThroughTheViewWithCompaniesAddressesContactsLimitAndDetails) {
  std::unique_ptr<TCliente> cliente = NovoCliente("MERCADO BOA VISTA LTDA");
  cliente->Fantasia = "BOA VISTA";
  cliente->TipoPessoa = TTipoPessoa::tpJuridica;
  cliente->CpfCnpj = "11.222.333/0001-81";
  cliente->IE = kIEMatoGrosso;
  cliente->IndicadorIE = nfe::TIndIEDest::inContribuinte;
  cliente->RegimeTributario = nfe::TRegTrib::RTRegimeNormal;
  cliente->InscMunicipal = "998877";
  cliente->Obs = "entrega pela manhã";
  cliente->Contato = TContato{"", "MARIA", "6533221100", "", ""};
  cliente->ContatoVendedor = TContato{"65999887766", "JOAO", "6530301010", "joao@boavista.com.br", "6530302020"};
  cliente->LimiteCredito = CriarLimiteCredito("MENSAL", zyl::EncodeDate(2025, 3, 31), 1500.5, 0, 3);
  cliente->DescontoNaVenda = true;
  cliente->DescontoNaVendaValor = zyl::Currency::FromDouble(12.34);
  cliente->DescontoAplicar = 5;
  cliente->Mensalidade = zyl::Currency::FromDouble(99.9);
  cliente->IdCentroCusto = 7;

  TEndereco& principal = cliente->EnderecoPrincipal();
  principal.Endereco = "AV. GETÚLIO VARGAS";
  principal.Numero = "";
  principal.Bairro = "CENTRO SUL";
  principal.SetIdCidade(kCuiaba);
  principal.SetTelefone("(65) 3322-1100");
  std::unique_ptr<TEndereco> entrega = Endereco(2, "RUA DA ENTREGA", kSaoPaulo);
  entrega->Coordenadas = {"-23.55", "-46.63"};
  entrega->Observacao = "portão azul";
  cliente->Enderecos().Add(std::move(entrega));
  cliente->Enderecos().Add(Endereco(3, "RUA DA COBRANÇA", kCuiaba));

  TContribuinte& contribuinte = cliente->GetContribuinte();
  contribuinte.Atividade = 2;
  contribuinte.SubstitutoTributario = true;
  contribuinte.SegmentosMercadoria = {"01", "28"};
  contribuinte.CreditoIcms = TCreditoIcms{true, 12.5, true};
  contribuinte.DestinoOperacao = 1;
  TDadosCobranca dados;
  TCobrancaCliente& cobranca = cliente->GetDadosCobranca(dados);
  cobranca.Dados = TDadosCobranca{true, 2.0, 1.5, 3};
  cobranca.BloquearPorAtraso = false;
  cobranca.BloquearApos = 0;  // blocks at once: a value of its own, not "unset"

  cliente->Save();
  const int32_t id = cliente->IdCliente;
  // The first customer saved into emptied tables takes id 1.
  EXPECT_EQ(id, 1);
  EXPECT_EQ(cliente->State, zyl::TActiveRecord::StatePersisted);

  // What receipts read of the person row.
  zyl::IQueryPtr pessoa = zyl::OpenQuery("SELECT * FROM TGerPessoa WHERE IdPessoa = 1");
  EXPECT_EQ(pessoa->FieldByName("Pessoa").AsString(), "J");
  EXPECT_EQ(pessoa->FieldByName("CPFCNPJ").AsString(), "11222333000181");
  EXPECT_EQ(pessoa->FieldByName("RGIE").AsString(), kIEMatoGrosso);
  EXPECT_EQ(pessoa->FieldByName("Endereco").AsString(), "AV. GETÚLIO VARGAS");
  EXPECT_EQ(pessoa->FieldByName("Numero").AsString(), "S/N");
  EXPECT_EQ(pessoa->FieldByName("Bairro").AsString(), "CENTRO SUL");
  // This is Cuiabá's '78000000' masked, since the main address set no CEP of its own.
  EXPECT_EQ(pessoa->FieldByName("CEP").AsString(), "78.000-000");
  EXPECT_EQ(pessoa->FieldByName("indIEDest").AsString(), "1");
  EXPECT_EQ(pessoa->FieldByName("RegimeTributario").AsString(), "0");
  EXPECT_EQ(pessoa->FieldByName("Usuario").AsString(), "Caixa Sete");
  EXPECT_EQ(Contar("TRecClienteEndereco", "IdCliente = 1"), 3);
  EXPECT_EQ(Scalar("SELECT CEP FROM TRecClienteEndereco WHERE Tipo = 2").AsString(), "01.000-000");

  // The same customer in company 2 keeps its own cost centre.
  sessao_->Empresa = 2;
  std::unique_ptr<TCliente> naOutra = TCliente::LocalizarPorId(id);
  ASSERT_TRUE(naOutra);
  // The cost centre is kept per company in TRecClienteEmpresa. Company 2 starts at 0, and saving 9
  // there leaves company 1's 7 alone.
  EXPECT_EQ(naOutra->IdCentroCusto, 0);
  naOutra->IdCentroCusto = 9;
  naOutra->Save();
  EXPECT_EQ(Scalar("SELECT IdCentroCusto FROM TRecClienteEmpresa WHERE IdCliente = 1 AND Empresa = 1").AsInteger(), 7);
  EXPECT_EQ(Scalar("SELECT IdCentroCusto FROM TRecClienteEmpresa WHERE IdCliente = 1 AND Empresa = 2").AsInteger(), 9);
  // Back to company 1, so the reload below sees cost centre 7.
  sessao_->Empresa = 1;

  std::unique_ptr<TCliente> lido = TCliente::LocalizarPorId(id);
  ASSERT_TRUE(lido);
  CompararComoGravado(*lido, *cliente);
  // CpfCnpj keeps the mask for display, while GetCpfCnpj gives the digits that are stored.
  EXPECT_EQ(lido->CpfCnpj, "11.222.333/0001-81");
  EXPECT_EQ(lido->GetCpfCnpj(), "11222333000181");
  EXPECT_EQ(lido->IdCentroCusto, 7);
  EXPECT_EQ(lido->DataAtualizacao.Value() > 0, true);
  EXPECT_EQ(lido->ToString(), "Cliente MERCADO BOA VISTA LTDA (ID: 1)");
  EXPECT_EQ(lido->GetNomeComFantasia(), "MERCADO BOA VISTA LTDA (BOA VISTA)");

  const TEndereco& lidoPrincipal = lido->GetEnderecoPrincipal();
  EXPECT_EQ(lidoPrincipal.Endereco, "AV. GETÚLIO VARGAS");
  EXPECT_EQ(lidoPrincipal.Numero, "S/N");
  EXPECT_EQ(lidoPrincipal.Telefone, "6533221100");
  EXPECT_EQ(lidoPrincipal.GetUF(), "MT");
  ASSERT_EQ(lido->Enderecos().Count(), 2);
  const TEndereco& lidaEntrega = lido->Enderecos().GetItem(0);
  EXPECT_EQ(lidaEntrega.Tipo, 2);
  EXPECT_EQ(lidaEntrega.Endereco, "RUA DA ENTREGA");
  EXPECT_EQ(lidaEntrega.CEP, "01.000-000");  // its own column, not the joined city's
  EXPECT_EQ(lidaEntrega.Coordenadas, (TCoordenada{"-23.55", "-46.63"}));
  EXPECT_EQ(lidaEntrega.Observacao, "portão azul");
  EXPECT_EQ(lidaEntrega.GetUF(), "SP");
  EXPECT_EQ(lido->Enderecos().GetItem(1).Endereco, "RUA DA COBRANÇA");

  EXPECT_EQ(lido->GetAtividade(), 2);
  EXPECT_TRUE(lido->GetSubstitutoTributario());
  EXPECT_EQ(lido->GetDestinoOperacao(), 1);
  TCreditoIcms credito;
  lido->GetCreditoIcms(credito);
  EXPECT_EQ(credito, (TCreditoIcms{true, 12.5, true}));
  EXPECT_EQ(lido->GetContribuinte().SegmentosMercadoria, (std::vector<std::string>{"01", "28"}));
  TDadosCobranca lidos;
  const TCobrancaCliente& lidaCobranca = lido->GetDadosCobranca(lidos);
  EXPECT_EQ(lidos, (TDadosCobranca{true, 2.0, 1.5, 3}));
  EXPECT_FALSE(lidaCobranca.BloquearPorAtraso);
  EXPECT_EQ(lidaCobranca.BloquearApos, 0);

  // Saved again: the same rows, updated.
  lido->Enderecos().Delete(1);
  lido->Save();
  EXPECT_EQ(Contar("TGerPessoa"), 1);
  EXPECT_EQ(Contar("TRecClienteEndereco", "IdCliente = 1"), 2);
  EXPECT_EQ(Contar("TRecClienteEmpresa"), 2);

  // Deleted: nothing of it is left for the next person that takes its id.
  lido->Delete();
  EXPECT_EQ(Contar("TGerPessoa") + Contar("TRecClienteEndereco") + Contar("TRecClienteEmpresa") +
                Contar("TFisContribuinte") + Contar("TGerPessoaCobranca"),
            0);
}

// Validation errors are gathered and joined by CRLF in the exception text, as BothErrors shows,
// and a refused save must leave no person, address or company row. The IE is checked against the
// state of the main address's city, so an IE of another state fails on MT's digit count.
TEST_F(ClienteTest, ValidationOfStateRegistrationAndDuplicateDocuments) {
  struct Caso {
    const char* nome;
    const char* ie;
    nfe::TIndIEDest indicador;
    const char* erro;  // empty: saves
  };
  const Caso casos[] = {
      {"ValidIEOfTheCitysState", kIEMatoGrosso, nfe::TIndIEDest::inContribuinte, ""},
      {"WrongCheckDigit", "0013000001-8", nfe::TIndIEDest::inContribuinte, "IE: Dígito verificador inválido"},
      {"IEOfAnotherState", "110.042.490.114", nfe::TIndIEDest::inContribuinte,
       "IE: Quantidade de dígitos inválida: a inscrição estadual de MT tem 9, 10 ou 11 dígitos"},
      {"ExemptNeedsNoContributor", "ISENTO", nfe::TIndIEDest::inNaoContribuinte, ""},
      {"IEWithoutContributor", kIEMatoGrosso, nfe::TIndIEDest::inNaoContribuinte,
       "Cliente com Inscrição Estadual deve ser definido como CONTRIBUINTE!"},
      {"BothErrors", "0013000001-8", nfe::TIndIEDest::inIsento,
       "IE: Dígito verificador inválido\r\nCliente com Inscrição Estadual deve ser definido como CONTRIBUINTE!"},
  };
  for (const Caso& caso : casos) {
    // Emptied on every pass so each case saves as the only customer.
    Limpar({"TRecClienteEndereco", "TRecClienteEmpresa", "TGerPessoa"});
    std::unique_ptr<TCliente> cliente = NovoCliente(caso.nome);
    cliente->TipoPessoa = TTipoPessoa::tpJuridica;
    cliente->IE = caso.ie;
    cliente->IndicadorIE = caso.indicador;
    cliente->EnderecoPrincipal().SetIdCidade(kCuiaba);
    // An empty erro marks a case that must save.
    if (*caso.erro == '\0') {
      EXPECT_NO_THROW(cliente->Save()) << caso.nome;
      EXPECT_EQ(Contar("TGerPessoa"), 1) << caso.nome;
      continue;
    }
    try {
      cliente->Save();
      ADD_FAILURE() << caso.nome << ": saved";
    } catch (const zyl::EValidationError& e) {
      EXPECT_EQ(std::string(e.what()), caso.erro) << caso.nome;
    }
    EXPECT_EQ(Contar("TGerPessoa") + Contar("TRecClienteEndereco") + Contar("TRecClienteEmpresa"), 0) << caso.nome;
  }

  // An individual's RG/IE is no state registration.
  std::unique_ptr<TCliente> pessoaFisica = NovoCliente("PESSOA FISICA");
  pessoaFisica->IE = "12345";
  pessoaFisica->EnderecoPrincipal().SetIdCidade(kCuiaba);
  EXPECT_NO_THROW(pessoaFisica->Save());
}

// The second CPF is the first one's digits without the mask, so the refusal compares digits. The
// message gives the holder's code padded to six digits and its name. A customer saving its own
// document is no duplicate. With the parameter off, the same refused save passes.
TEST_F(ClienteTest, ADocumentAnotherPersonHoldsIsRefusedWhileParameter571IsOn) {
  std::unique_ptr<TCliente> primeiro = NovoCliente("PRIMEIRO");
  primeiro->CpfCnpj = "123.456.789-09";
  primeiro->EnderecoPrincipal().SetIdCidade(kCuiaba);
  primeiro->Save();

  std::unique_ptr<TCliente> segundo = NovoCliente("SEGUNDO");
  segundo->CpfCnpj = "12345678909";
  segundo->EnderecoPrincipal().SetIdCidade(kCuiaba);
  try {
    segundo->Save();
    FAIL() << "saved";
  } catch (const zyl::EValidationError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cliente já cadastrado !!!\r\nCódigo..:000001\r\nNome....:PRIMEIRO\r\nCPF/CNPJ:12345678909");
  }
  // The refusal is also kept in the record's error list, with code 3.
  EXPECT_EQ(segundo->GetErrors().Get(0).Code, 3);
  EXPECT_EQ(Contar("TGerPessoa"), 1);

  primeiro->Nome = "PRIMEIRO DE NOVO";
  EXPECT_NO_THROW(primeiro->Save());  // its own document

  Parametro(TParametroEnum::CliImpedeCpfCnpjDuplicado, false);
  EXPECT_NO_THROW(segundo->Save());
  // Both rows hold the bare digits, whatever mask was typed.
  EXPECT_EQ(Contar("TGerPessoa", "CPFCNPJ = '12345678909'"), 2);
}

// Acquirers' rows share documents on purpose, so the acquirer table's link exempts a row from the refusal
// whoever saves it (here the plain customer save, as the ERP's customer screen does). Any other row keeps it,
// against an acquirer's document as against a customer's.
TEST_F(ClienteTest, AnAcquirersRowIsNoDuplicateButAnyOtherRowIs) {
  Parametro(TParametroEnum::CliImpedeCpfCnpjDuplicado, true);
  InserirPessoa(1, "SUMUP", "11222333000181");
  InserirPessoa(2, "INFINITEPAY", "44555666000130");
  InserirPessoa(3, "MERCADO", "77888999000156");
  InserirPessoa(4, "PADARIA", "12345678909");
  Exec("INSERT INTO TFinAdquirente (Empresa, IdAdquirente) VALUES (1, 1)");
  Exec("INSERT INTO TFinAdquirente (Empresa, IdAdquirente) VALUES (2, 2)");  // another company's acquirer
  struct Caso {
    const char* nome;
    int id;  // 0: a new customer
    const char* documento;
    const char* recusa;  // the code and name of the row named, "" when it saves
  };
  const Caso casos[] = {
      {"AcquirerTakesAnotherAcquirersDocument", 2, "11222333000181", ""},
      {"AcquirerTakesACustomersDocument", 1, "12345678909", ""},
      {"CustomerTakesAnAcquirersDocument", 3, "11222333000181", "000002\r\nNome....:INFINITEPAY"},
      {"NewCustomerWithACustomersDocument", 0, "77888999000156", "000003\r\nNome....:MERCADO"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Cases with an id load the seeded row and change its document; case 0 builds a new customer.
    std::unique_ptr<TCliente> cliente = caso.id == 0 ? NovoCliente(caso.nome) : TCliente::LocalizarPorId(caso.id);
    cliente->CpfCnpj = caso.documento;
    cliente->EnderecoPrincipal().Endereco = "RUA NOVA";
    cliente->EnderecoPrincipal().SetIdCidade(kCuiaba);
    // A passing save must have written the new document and street into the same person row.
    if (*caso.recusa == '\0') {
      EXPECT_NO_THROW(cliente->Save());
      EXPECT_EQ(Contar("TGerPessoa", "IdPessoa = " + std::to_string(caso.id) + " AND CPFCNPJ = '" + caso.documento +
                                         "' AND Endereco = 'RUA NOVA'"),
                1);
      continue;
    }
    try {
      cliente->Save();
      ADD_FAILURE() << "saved";
    } catch (const zyl::EValidationError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Cliente já cadastrado !!!\r\nCódigo..:") + caso.recusa + "\r\nCPF/CNPJ:" + caso.documento);
    }
  }
  // No refused save added a row and the passing ones updated in place, so only the four seeded
  // persons remain.
  EXPECT_EQ(Contar("TGerPessoa"), 4);
}

// CarregarPorCpfCnpj matches the document's digits whatever mask is given, and fills the display
// mask. A miss resets the record to a new, empty one. CarregarPorRGIE compares digits with leading
// zeros ignored on both sides, and text without digits finds nothing.
TEST_F(ClienteTest, LookupsByDocumentAndRegistration) {
  InserirPessoa(4, "JOSE", "12345678909", ", RGIE, Pessoa", ", '00000012345', 'F'");
  InserirPessoa(5, "MARIA", "98765432100", ", RGIE", ", '777'");
  std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();

  EXPECT_TRUE(cliente->CarregarPorCpfCnpj("123.456.789-09"));
  EXPECT_EQ(cliente->IdCliente, 4);
  EXPECT_EQ(cliente->Nome, "JOSE");
  EXPECT_EQ(cliente->CpfCnpj, "123.456.789-09");
  EXPECT_EQ(cliente->State, zyl::TActiveRecord::StatePersisted);

  struct Caso {
    const char* nome;
    const char* texto;
  };
  const Caso semResultado[] = {{"NoDigits", " .-/ "},
                               {"Unknown", "111.111.111-11"},
                               {"Quote", "12345678909' OR '1'='1"},
                               {"LongerThanTheColumn", "123456789012345678901234567890"}};
  for (const Caso& caso : semResultado) {
    // Loaded again on each pass so the reset after a miss is seen from a loaded state.
    ASSERT_TRUE(cliente->CarregarPorCpfCnpj("98765432100"));
    EXPECT_FALSE(cliente->CarregarPorCpfCnpj(caso.texto)) << caso.nome;
    EXPECT_EQ(cliente->IdCliente, 0) << caso.nome;
    EXPECT_EQ(cliente->Nome, "") << caso.nome;
    EXPECT_EQ(cliente->State, zyl::TActiveRecord::StateNew) << caso.nome;
  }
  // The failed lookups created no rows.
  EXPECT_EQ(Contar("TGerPessoa"), 2);

  EXPECT_TRUE(cliente->CarregarPorRGIE("12345"));  // stored padded to 11 digits
  EXPECT_EQ(cliente->IdCliente, 4);
  EXPECT_EQ(cliente->RG.Numero, "00000012345");
  EXPECT_TRUE(cliente->CarregarPorRGIE("000.000.007-77"));  // stored without the zeros
  EXPECT_EQ(cliente->IdCliente, 5);
  EXPECT_FALSE(cliente->CarregarPorRGIE(""));
  EXPECT_FALSE(cliente->CarregarPorRGIE("ABC"));
  EXPECT_FALSE(cliente->CarregarPorRGIE("1' OR '1'='1"));
  // A failed CarregarPorRGIE resets the record as well.
  EXPECT_EQ(cliente->IdCliente, 0);

  TClienteRec rec;
  EXPECT_TRUE(BuscarClientePorCpfCnpj("98765432100", rec));
  EXPECT_EQ(rec, (TClienteRec{5, "MARIA", "98765432100"}));
  EXPECT_FALSE(BuscarClientePorCpfCnpj("98765432100' OR ''='", rec));

  try {
    cliente->Load(99);
    FAIL() << "no failure";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Cliente 99 não encontrado!");
  }
  EXPECT_FALSE(TCliente::LocalizarPorId(99));
}

// CreateComDocumento copies the name into the fantasy name and sets the person type: individual
// for the 11-digit documents, company for the 14-digit one. A CPF given bare is stored masked.
TEST_F(ClienteTest, CustomersMadeFromADocumentOrAnNFeRecipient) {
  struct Caso {
    const char* documento;
    TTipoPessoa tipo;
    const char* guardado;
  };
  const Caso casos[] = {
      {"123.456.789-09", TTipoPessoa::tpFisica, "123.456.789-09"},  // a masked CPF is an individual
      {"12345678909", TTipoPessoa::tpFisica, "123.456.789-09"},
      {"11.222.333/0001-81", TTipoPessoa::tpJuridica, "11.222.333/0001-81"},
  };
  for (const Caso& caso : casos) {
    std::unique_ptr<TCliente> cliente = TCliente::CreateComDocumento("ADQUIRENTE", caso.documento);
    EXPECT_EQ(cliente->Nome, "ADQUIRENTE");
    EXPECT_EQ(cliente->Fantasia, "ADQUIRENTE");
    EXPECT_EQ(cliente->TipoPessoa, caso.tipo) << caso.documento;
    EXPECT_EQ(cliente->CpfCnpj, caso.guardado) << caso.documento;
  }

  nfe::TDest dest;
  dest.CNPJCPF = "11222333000181";
  dest.xNome = "Padaria Pão Quente";
  dest.IE = kIEMatoGrosso;
  dest.IM = "4455";
  dest.EnderDest.xLgr = "Rua das Flores";
  dest.EnderDest.nro = "12a";
  dest.EnderDest.xCpl = "fundos";
  dest.EnderDest.xBairro = "Porto";
  dest.EnderDest.cMun = 5103403;
  dest.EnderDest.xMun = "Cuiabá";
  dest.EnderDest.UF = "MT";
  dest.EnderDest.CEP = 78025000;
  dest.EnderDest.fone = "(65) 3322-1100";
  // CreateDeDestinatarioNFe upper-cases names and address texts but leaves the number '12a' as
  // given. It takes the city by cMun and keeps the IE as given, with GetRG returning its 11
  // digits. A non-blank IE makes the recipient a contributor, and the phone's digits go into both
  // phone and fax.
  std::unique_ptr<TCliente> cliente = TCliente::CreateDeDestinatarioNFe(dest);
  EXPECT_EQ(cliente->Nome, "PADARIA PÃO QUENTE");
  EXPECT_EQ(cliente->Fantasia, "PADARIA PÃO QUENTE");
  EXPECT_EQ(cliente->TipoPessoa, TTipoPessoa::tpJuridica);
  EXPECT_EQ(cliente->IE, kIEMatoGrosso);
  EXPECT_EQ(cliente->GetRG(), "00130000019");
  EXPECT_EQ(cliente->InscMunicipal, "4455");
  EXPECT_EQ(cliente->IndicadorIE, nfe::TIndIEDest::inContribuinte);
  const TEndereco& endereco = cliente->GetEnderecoPrincipal();
  EXPECT_EQ(endereco.GetIdCidade(), kCuiaba);
  EXPECT_EQ(endereco.Endereco, "RUA DAS FLORES");
  EXPECT_EQ(endereco.Numero, "12a");
  EXPECT_EQ(endereco.Complemento, "FUNDOS");
  EXPECT_EQ(endereco.Bairro, "PORTO");
  EXPECT_EQ(endereco.CEP, "78025000");
  EXPECT_EQ(endereco.Telefone, "6533221100");
  EXPECT_EQ(endereco.Fax, "6533221100");
  EXPECT_EQ(Contar("TGerCidade"), 3);  // the city existed
  // Saving must pass the IE check against MT, the state of city 10.
  cliente->Save();

  // A blank IE makes the recipient a non-contributor, and an 11-digit document makes it an
  // individual.
  dest.IE = " ";
  dest.CNPJCPF = "12345678909";
  EXPECT_EQ(TCliente::CreateDeDestinatarioNFe(dest)->IndicadorIE, nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(TCliente::CreateDeDestinatarioNFe(dest)->TipoPessoa, TTipoPessoa::tpFisica);
}

TEST_F(ClienteTest, NamesAndIdsOfNewCustomers) {
  std::unique_ptr<TCliente> semNome = NovoCliente("   ");
  semNome->Save();
  // A blank name is saved as 'NAO IDENTIFICADO'.
  EXPECT_EQ(Scalar("SELECT Nome FROM TGerPessoa WHERE IdPessoa = 1").AsString(), "NAO IDENTIFICADO");

  // A chosen free id is kept; a taken one gives way to MAX + 1.
  std::unique_ptr<TCliente> escolhido = NovoCliente("ESCOLHIDO");
  escolhido->IdCliente = 50;
  escolhido->Save();
  EXPECT_EQ(escolhido->IdCliente, 50);
  std::unique_ptr<TCliente> repetido = NovoCliente("REPETIDO");
  repetido->IdCliente = 50;
  repetido->Save();
  EXPECT_EQ(repetido->IdCliente, 51);
  EXPECT_EQ(Scalar("SELECT Nome FROM TGerPessoa WHERE IdPessoa = 50").AsString(), "ESCOLHIDO");
}

TEST_F(ClienteTest, ANewPersonWhoseIdIsTakenMeanwhileTakesTheNextOne) {
  InserirPessoa(1, "UM", "1");
  // A second connection inserts person 2 and commits while this one is about to take MAX + 1 = 2.
  mardo::test::TInsercaoConcorrente outra(Path(), "INSERT INTO TGerPessoa (IdPessoa, Nome) VALUES (2, 'OUTRO')");
  std::unique_ptr<TCliente> cliente = NovoCliente("ESTE");
  cliente->Save();  // waits for the other insert, meets its key, takes 3
  outra.Terminar();
  EXPECT_EQ(cliente->IdCliente, 3);
  EXPECT_EQ(Scalar("SELECT Nome FROM TGerPessoa WHERE IdPessoa = 3").AsString(), "ESTE");
  // The main address row follows the final id 3, not the 2 first tried.
  EXPECT_EQ(Contar("TRecClienteEndereco", "IdCliente = 3"), 1);
}

// An older person row with address columns but no type-1 row in TRecClienteEndereco. Loading takes
// the main address from the person row, and the type-2 row stays the only extra address. Saving
// writes the main address back to the person row unchanged and creates its type-1 row.
TEST_F(ClienteTest, AStoredCustomerWithoutAMainAddressRowKeepsThePersonRowsAddress) {
  InserirPessoa(8, "ANTIGO", "", ", Endereco, Numero, Bairro, IdCidade, CEP, Fone, Celular, Email, Complemento",
                ", 'RUA VELHA', '99', 'PORTO', 10, '78.025-000', '6533221100', '65999887766', 'a@b.com', 'CASA'");
  Exec(
      "INSERT INTO TRecClienteEndereco (IdCliente, Tipo, Endereco, Numero, Bairro, IdCidade) VALUES (8, 2, "
      "'RUA DA ENTREGA', '5', 'CENTRO', 20)");
  std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(8);
  ASSERT_TRUE(cliente);
  EXPECT_EQ(cliente->GetEnderecoPrincipal().Endereco, "RUA VELHA");
  EXPECT_EQ(cliente->GetEnderecoPrincipal().Telefone, "6533221100");
  EXPECT_EQ(cliente->Enderecos().Count(), 1);

  cliente->Save();
  zyl::IQueryPtr pessoa = zyl::OpenQuery("SELECT * FROM TGerPessoa WHERE IdPessoa = 8");
  EXPECT_EQ(pessoa->FieldByName("Endereco").AsString(), "RUA VELHA");
  EXPECT_EQ(pessoa->FieldByName("Numero").AsString(), "99");
  EXPECT_EQ(pessoa->FieldByName("Bairro").AsString(), "PORTO");
  EXPECT_EQ(pessoa->FieldByName("IdCidade").AsInteger(), kCuiaba);
  EXPECT_EQ(pessoa->FieldByName("CEP").AsString(), "78.025-000");
  EXPECT_EQ(pessoa->FieldByName("Email").AsString(), "a@b.com");
  EXPECT_EQ(Scalar("SELECT Endereco FROM TRecClienteEndereco WHERE IdCliente = 8 AND Tipo = 1").AsString(),
            "RUA VELHA");
}

// ListarTelefones gives each distinct number once, compared by digits and skipping blanks. The
// order is main address, contacts, then other addresses. Each number is masked by length: 10
// digits as (65) 3322-1100, 11 as (65) 9 9988-7766, 8 as 3322-1100.
TEST_F(ClienteTest, PhonesOnceEachMaskedByTheirDigits) {
  std::unique_ptr<TCliente> cliente = NovoCliente();
  TEndereco& principal = cliente->EnderecoPrincipal();
  principal.SetTelefone("6533221100");
  principal.SetFax("6533221100");  // the same number
  principal.Celular = "";
  cliente->Contato.Telefone = " (65) 3322-1100 ";  // the same number typed with its mask
  cliente->Contato.Celular = "65999887766";
  cliente->ContatoVendedor.Telefone = "   ";
  cliente->ContatoVendedor.Celular = "33221100";
  std::unique_ptr<TEndereco> outro = Endereco(2, "RUA B", kCuiaba);
  outro->SetTelefone("6530301010");
  outro->SetCelular("65999887766");
  cliente->Enderecos().Add(std::move(outro));

  EXPECT_EQ(cliente->ListarTelefones(),
            (std::vector<std::string>{"(65) 3322-1100", "(65) 9 9988-7766", "3322-1100", "(65) 3030-1010"}));
}

TEST_F(ClienteTest, AddressListDisplayRowsCopiesAndTheCustomerReference) {
  std::unique_ptr<TCliente> cliente = NovoCliente("ANA");
  cliente->IdCliente = 12;
  cliente->Fantasia = "ANA DOCES";
  cliente->CpfCnpj = "123.456.789-09";
  TEnderecosCliente& enderecos = cliente->Enderecos();
  enderecos.Principal().Endereco = "RUA PRINCIPAL";
  enderecos.IdCliente = 12;
  std::unique_ptr<TEndereco> outro = Endereco(2, "RUA B", kSaoPaulo);
  outro->Complemento = "FUNDOS";
  outro->CEP = "01310100";
  enderecos.Add(std::move(outro));
  // -1 tells that nothing was appended to the list; only the kind-2 address stays in it.
  EXPECT_EQ(enderecos.Add(Endereco(1, "RUA NOVA PRINCIPAL", kCuiaba)), -1);  // kind 1 replaces the main one
  EXPECT_EQ(enderecos.Count(), 1);
  EXPECT_EQ(enderecos.Principal().Endereco, "RUA NOVA PRINCIPAL");

  // A one-row query of empty typed columns from RDB$DATABASE gives a data set to write into
  // without touching any table.
  zyl::IQueryPtr linha = zyl::OpenQuery(
      "SELECT CAST(0 AS BIGINT) AS Instancia, CAST('' AS VARCHAR(100)) AS Endereco, CAST('' AS VARCHAR(100)) AS "
      "Complemento, CAST('' AS VARCHAR(100)) AS Bairro, CAST('' AS VARCHAR(20)) AS CEP FROM RDB$DATABASE");
  enderecos.SaveItemToDataSet(*linha, enderecos.GetItem(0));
  // Instancia holds the item's address in memory, so a display row can be mapped back to its
  // object.
  EXPECT_EQ(linha->GetFieldValue("Instancia").AsInt64(), reinterpret_cast<intptr_t>(&enderecos.GetItem(0)));
  EXPECT_EQ(linha->GetFieldValue("Endereco").AsString(), "RUA B");
  EXPECT_EQ(linha->GetFieldValue("Complemento").AsString(), "FUNDOS");
  // The display row's Bairro joins the district with the city name and state.
  EXPECT_EQ(linha->GetFieldValue("Bairro").AsString(), "CENTRO / SÃO PAULO-SP");
  EXPECT_EQ(linha->GetFieldValue("CEP").AsString(), "01.310-100");

  std::unique_ptr<TEnderecosCliente> copia = zyl::NewCollection<TEnderecosCliente>();
  // Assign copies the customer id, the main address and the extra addresses.
  copia->Assign(&enderecos);
  EXPECT_EQ(copia->IdCliente, 12);
  EXPECT_EQ(copia->Principal().Endereco, "RUA NOVA PRINCIPAL");
  ASSERT_EQ(copia->Count(), 1);
  EXPECT_EQ(copia->GetItem(0).Complemento, "FUNDOS");

  TClienteRec rec;
  cliente->PreencherClienteRec(rec);
  // The fantasy name is added in brackets only when it differs from the name, as the check with
  // 'ANA' shows next.
  EXPECT_EQ(rec, (TClienteRec{12, "ANA (ANA DOCES)", "123.456.789-09"}));
  cliente->Fantasia = "ANA";
  EXPECT_EQ(cliente->GetNomeComFantasia(), "ANA");
  cliente->DescontoNaVenda = true;
  // The flag alone is not enough; a percentage to apply must be set too.
  EXPECT_FALSE(cliente->PossuiDescontoNaVenda());
  cliente->DescontoAplicar = 2.5;
  EXPECT_TRUE(cliente->PossuiDescontoNaVenda());
}

// Takes TCliente's constructors unchanged. It checks whether a save's refresh reaches objects of
// another class.
class TClienteEspecial : public TCliente {
public:
  using TCliente::TCliente;
};

// After Save, other objects of the same customer and class on the saving thread take the saved
// values. An object of a subclass, one of another customer, and one made on another thread keep
// theirs.
TEST_F(ClienteTest, ASaveRefreshesTheOtherObjectsOfTheSameCustomerOnTheSavingThreadOnly) {
  InserirPessoa(3, "ORIGINAL", "");
  std::unique_ptr<TCliente> outroObjeto = TCliente::LocalizarPorId(3);
  std::unique_ptr<TClienteEspecial> outraClasse = TCliente::LocalizarPorId<TClienteEspecial>(3);
  InserirPessoa(4, "OUTRO CLIENTE", "");
  std::unique_ptr<TCliente> outroCliente = TCliente::LocalizarPorId(4);

  // An object of the same customer held by another thread.
  std::mutex mutex;
  std::condition_variable sinal;
  int etapa = 0;
  std::string nomeNaOutraThread;
  // The other thread loads customer 3 before the save and waits until the save is done to read the
  // name, so its object exists throughout the save.
  std::thread outraThread([&] {
    std::unique_ptr<TCliente> daThread = TCliente::LocalizarPorId(3);
    std::unique_lock<std::mutex> lock(mutex);
    etapa = 1;
    sinal.notify_all();
    sinal.wait(lock, [&] { return etapa == 2; });
    nomeNaOutraThread = daThread->Nome;
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits until the other thread holds its object before saving.
    sinal.wait(lock, [&] { return etapa == 1; });
  }

  std::unique_ptr<TCliente> salvo = TCliente::LocalizarPorId(3);
  salvo->Nome = "ALTERADO";
  salvo->Enderecos().Add(Endereco(2, "RUA NOVA", kCuiaba));
  salvo->Save();
  {
    std::lock_guard<std::mutex> lock(mutex);
    etapa = 2;
  }
  sinal.notify_all();
  outraThread.join();

  EXPECT_EQ(outroObjeto->Nome, "ALTERADO");
  // The added address reaches the other object too.
  EXPECT_EQ(outroObjeto->Enderecos().Count(), 1);
  EXPECT_EQ(outraClasse->Nome, "ORIGINAL");
  EXPECT_EQ(outroCliente->Nome, "OUTRO CLIENTE");
  EXPECT_EQ(nomeNaOutraThread, "ORIGINAL");
}

}  // namespace
}  // namespace vexa
