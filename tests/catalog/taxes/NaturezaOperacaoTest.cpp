/*
 * Tests the operation-nature model (TNaturezaOperacao) and its code tables. The free tests check
 * the fixed tables: operation-type numbers to names and stock movements, which movements take
 * goods out, and the letter codes for direction and price source. The fixture clears the nature,
 * operation-type, taxation and catalogue tables. InserirNatureza adds a row with the id and a
 * 'NATUREZA <id>' description plus optional columns, Coluna reads one column back as text, and
 * MensagemAoGravar turns a save exception into its message. The tests then cover reading and
 * writing rows, lookup by id, document flags against company parameters, validation before
 * writing, child rows for operation types and fiscal classification, refresh of copies on save,
 * catalogue prices and operation types.
 */
#include "catalog/taxes/NaturezaOperacao.h"

#include "foundation/data/Parametros.h"
#include "tests/support/ContadorEventos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using enum TTipoMovimentoProduto;

// ---- code tables -----------------------------------------------------------------------------------------

TEST(CodigosOperacaoTest, OperationTypesAndTheirMovements) {
  struct Case {
    uint8_t tipo;
    const char* nome;
    TTipoMovimentoProduto movimento;
  };
  // Numbers 0 to 20 have names, while 21 and 255 get an empty name and no movement. Some types
  // share a movement: remessa and its return both map to tmRemessa, and "Expedição em Balança"
  // maps to tmVenda.
  const Case cases[] = {
      {0, "Indefinido", tmNaoIdentificado},
      {1, "Venda", tmVenda},
      {2, "Orçamento", tmOrcamento},
      {3, "Condicional", tmCondicional},
      {4, "Entrega Futura", tmEntregaFutura},
      {5, "Ordem de Serviço", tmOrdemServico},
      {6, "Devolução de Venda", tmDevolucaoVenda},
      {7, "Transferência", tmTransferencia},
      {8, "Devolução de Compra", tmDevolucaoCompra},
      {9, "Remessa", tmRemessa},
      {10, "Retorno de Remessa", tmRemessa},
      {11, "Compra", tmCompra},
      {12, "Venda Porta a Porta", tmNaoIdentificado},
      {13, "Compra de Insumo", tmCompra},
      {14, "Nota de Estorno", tmNaoIdentificado},
      {15, "Expedição", tmEntregaFuturaExpedicao},
      {16, "Venda Mardo", tmNaoIdentificado},
      {17, "Nota Complementar", tmNaoIdentificado},
      {18, "Devolução de Condicional", tmDevolucaoCondicional},
      {19, "Expedição em Balança", tmVenda},
      {20, "Faturamento de Condicional", tmFaturamentoCondicional},
      {21, "", tmNaoIdentificado},
      {255, "", tmNaoIdentificado},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NomeTipoOperacao(c.tipo), c.nome) << int(c.tipo);
    EXPECT_EQ(TipoOperacaoToTipoMovimento(c.tipo), c.movimento) << int(c.tipo);
  }
}

TEST(CodigosOperacaoTest, MovementsThatTakeGoodsOut) {
  // These nine movements count as outgoing, and every other value cast into the enum must be
  // reported as not outgoing.
  const TTipoMovimentoProduto saidas[] = {tmVenda,
                                          tmCondicional,
                                          tmInventario,
                                          tmTransferencia,
                                          tmOrdemServico,
                                          tmTransfAlmoxarifado,
                                          tmRemessa,
                                          tmEntregaFuturaExpedicao,
                                          tmFaturamentoCondicional};
  int quantas = 0;
  // The loop runs past the named enumerators so that out-of-range values are checked too.
  for (int valor = 0; valor <= 40; ++valor) {
    const auto tipo = static_cast<TTipoMovimentoProduto>(valor);
    const bool esperado = std::find(std::begin(saidas), std::end(saidas), tipo) != std::end(saidas);
    EXPECT_EQ(EhMovimentoDeSaida(tipo), esperado) << valor;
    quantas += esperado;
  }
  // Guards the table itself: exactly the nine listed values were seen in range.
  EXPECT_EQ(quantas, 9);
}

TEST(CodigosOperacaoTest, DirectionAndPriceCodes) {
  // Only the first letter decides, so "Saida" reads as kSaida. Any other text, including the empty
  // string, gives kIndefinida.
  EXPECT_EQ(StrToEntradaSaida("E"), kEntrada);
  EXPECT_EQ(StrToEntradaSaida("Saida"), kSaida);
  EXPECT_EQ(StrToEntradaSaida("-"), kIndefinida);
  EXPECT_EQ(StrToEntradaSaida(""), kIndefinida);
  EXPECT_EQ(EntradaSaidaToStr(kEntrada), "E");
  EXPECT_EQ(EntradaSaidaToStr(kSaida), "S");
  // An unknown direction is written as "-".
  EXPECT_EQ(EntradaSaidaToStr(7), "-");

  // Price codes indexed by their numeric value 0 to 9, so an array index equals the value it
  // converts to.
  const char* codigos[] = {"PP", "CF", "CN", "CR", "PM", "PE", "PV", "AT", "PL", "VR"};
  for (uint8_t valor = 0; valor < 10; ++valor) {
    EXPECT_EQ(StrToPrecoUtilizado(codigos[valor]), valor);
    EXPECT_EQ(PrecoUtilizadoToStr(valor), codigos[valor]);
  }
  // Unknown text falls back to kPrecoDeVenda, and an out-of-range value is written as "PV", so
  // "PV" is the default in both directions.
  EXPECT_EQ(StrToPrecoUtilizado("XX"), kPrecoDeVenda);
  EXPECT_EQ(PrecoUtilizadoToStr(10), "PV");
  EXPECT_EQ(NomePrecoUtilizado(kPrecoDoCatalogo), "Preco do Catalogo");
}

// ---- natures ---------------------------------------------------------------------------------------------

class NaturezaOperacaoTest : public SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TEstNaturezaTributacao", "TEstNaturezaTipoOperacao", "TEstNatureza", "TEstTipoOperacao",
            "TEstTributacaoEstados", "TEstTributacao", "TEstProdutoCatalogoItem"});
  }

  // colunas and valores must be given together and in the same order. With both empty, only the id
  // and description are inserted.
  static void InserirNatureza(int id, const std::string& colunas = {}, const std::string& valores = {}) {
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao" + (colunas.empty() ? "" : ", " + colunas) + ") VALUES (" +
         std::to_string(id) + ", 'NATUREZA " + std::to_string(id) + "'" + (valores.empty() ? "" : ", " + valores) +
         ")");
  }
  static std::string Coluna(const std::string& coluna, int id) {
    return Scalar("SELECT " + coluna + " FROM TEstNatureza WHERE IdNatureza = " + std::to_string(id)).AsString();
  }
  // Returns an empty string when the save does not throw, so cases can compare against "" for
  // success.
  static std::string MensagemAoGravar(TNaturezaOperacao& natureza) {
    try {
      natureza.Save();
    } catch (const zyl::ZylException& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(NaturezaOperacaoTest, RowsAreReadByTheirRules) {
  // Stored as 'N', the stock flag still reads true for operation type 15, while the financial flag
  // keeps its 'N'. Price 'XX' and presence '9' test the fallbacks on read.
  InserirNatureza(1,
                  "TipoOperacao, MovimentaEstoque, MovimentaFinanceiro, DescricaoNF, PrecoUtilizado, "
                  "indicador_presenca, EntradaSaida, Ativa",
                  "15, 'N', 'N', '', 'XX', '9', 'E', 0");
  // For type 4 it is the other way round: stock 'N' stays false and financial 'N' reads true.
  // EntradaSaida 'X' is not a known direction.
  InserirNatureza(2, "TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, DescricaoNF, EntradaSaida",
                  "4, 'N', 'N', 'Operação à vista', 'X'");
  // DescricaoNF is empty for this row, so reading falls back to this description with its accents
  // removed.
  Exec("UPDATE TEstNatureza SET Descricao = 'Devolução Série' WHERE IdNatureza = 1");

  auto expedicao = TNaturezaOperacao::BuscarPorId(1);
  ASSERT_TRUE(expedicao);
  EXPECT_TRUE(expedicao->MovimentaEstoque);
  EXPECT_FALSE(expedicao->MovimentaFinanceiro);
  EXPECT_EQ(expedicao->DescricaoNF, "Devolucao Serie");
  EXPECT_EQ(expedicao->PrecoUtilizado, kPrecoDeVenda);
  EXPECT_EQ(expedicao->IndicadorPresenca, nfe::TPresencaComprador::pcOutros);
  EXPECT_EQ(expedicao->EntradaSaida, kEntrada);
  EXPECT_FALSE(expedicao->Ativa);

  auto entregaFutura = TNaturezaOperacao::BuscarPorId(2);
  EXPECT_TRUE(entregaFutura->MovimentaFinanceiro);
  EXPECT_FALSE(entregaFutura->MovimentaEstoque);
  // A DescricaoNF that is filled in is also stripped of accents.
  EXPECT_EQ(entregaFutura->GetDescricaoNF(), "Operacao a vista");
  EXPECT_EQ(entregaFutura->EntradaSaida, kIndefinida);

  // Saved back: the unknown price as "PV", the presence indicator 6 as "9".
  expedicao->Save();
  EXPECT_EQ(Coluna("PrecoUtilizado", 1), "PV");
  EXPECT_EQ(Coluna("indicador_presenca", 1), "9");
  EXPECT_EQ(Coluna("Ativa", 1), "0");
  EXPECT_EQ(Coluna("EntradaSaida", 1), "E");
  // The stock flag forced on read is stored as 'S', so saving changes the row.
  EXPECT_EQ(Coluna("MovimentaEstoque", 1), "S");
}

TEST_F(NaturezaOperacaoTest, LookupsById) {
  InserirNatureza(1);
  // Id 0 gives a fresh unsaved record with defaults instead of a lookup: direction is exit and
  // price source is 0.
  auto zero = TNaturezaOperacao::BuscarPorId(0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->IdNatureza, 0);
  EXPECT_EQ(zero->EntradaSaida, kSaida);
  EXPECT_EQ(zero->PrecoUtilizado, 0);
  EXPECT_EQ(zero->State, zyl::TActiveRecord::StateNew);

  // A missing id makes BuscarPorId return null, while Load throws ERecordNotFound with the id in
  // its message.
  EXPECT_FALSE(TNaturezaOperacao::BuscarPorId(99));
  // A negative id is a broken link, not the first nature.
  EXPECT_FALSE(TNaturezaOperacao::BuscarPorId(-1));
  auto natureza = zyl::NewRecord<TNaturezaOperacao>();
  try {
    natureza->Load(-3);
    FAIL() << "loaded a negative id";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Natureza de operação -3 não encontrada!");
  }
  natureza->Load(1);
  // ToString gives "Natureza " followed by the id.
  EXPECT_EQ(natureza->ToString(), "Natureza 1");
}

TEST_F(NaturezaOperacaoTest, FiscalDocumentsNeedTheCompanyToIssueThem) {
  auto natureza = zyl::NewRecord<TNaturezaOperacao>();
  natureza->EmiteNotaEletronica = true;
  natureza->EmiteCupomFiscal = true;
  // Each document needs both the nature's flag and the matching company parameter: NFe pairs
  // EmiteNotaEletronica with DFeEmiteNFe, and NFCe pairs EmiteCupomFiscal with DFeEmiteNFCe.
  Parametro(zyl::TParametroEnum::DFeEmiteNFe, true);
  Parametro(zyl::TParametroEnum::DFeEmiteNFCe, false);
  EXPECT_TRUE(natureza->EmiteNFe());
  EXPECT_FALSE(natureza->EmiteNFCe());
  Parametro(zyl::TParametroEnum::DFeEmiteNFCe, true);
  EXPECT_TRUE(natureza->EmiteNFCe());
  natureza->EmiteCupomFiscal = false;
  EXPECT_FALSE(natureza->EmiteNFCe());
}

TEST_F(NaturezaOperacaoTest, ValidationComesBeforeAnyWrite) {
  struct Case {
    const char* nome;
    nfe::TPresencaComprador presenca;
    bool informaTransportador;
    int idTransportador;
    uint8_t preco;
    int idLista;
    const char* erro;
  };
  using nfe::TPresencaComprador;
  // Home delivery needs a carrier id unless the carrier is informed on each operation, and
  // catalogue price needs IdListaProduto. When both are missing, the two messages are joined by
  // CRLF with the catalogue message first.
  const Case cases[] = {
      {"delivery without carrier", TPresencaComprador::pcEntregaDomicilio, false, 0, kPrecoDeVenda, 0,
       "Obrigatório informar o Transportador para operações com Entrega a Domicílio"},
      {"carrier given on each operation", TPresencaComprador::pcEntregaDomicilio, true, 0, kPrecoDeVenda, 0, ""},
      {"delivery with its carrier", TPresencaComprador::pcEntregaDomicilio, false, 12, kPrecoDeVenda, 0, ""},
      {"catalogue price without catalogue", TPresencaComprador::pcPresencial, false, 0, kPrecoDoCatalogo, 0,
       "Preço Utilizado é o Preço do Catálogo, porém o Catálogo de Produto não foi informada!"},
      {"both", TPresencaComprador::pcEntregaDomicilio, false, 0, kPrecoDoCatalogo, 0,
       "Preço Utilizado é o Preço do Catálogo, porém o Catálogo de Produto não foi informada!\r\n"
       "Obrigatório informar o Transportador para operações com Entrega a Domicílio"},
      {"catalogue price with its catalogue", TPresencaComprador::pcPresencial, false, 0, kPrecoDoCatalogo, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    // Cleared for each case so the row count shows this case's save alone.
    Limpar({"TEstNatureza"});
    auto natureza = zyl::NewRecord<TNaturezaOperacao>();
    natureza->Descricao = "DELIVERY";
    natureza->IndicadorPresenca = c.presenca;
    natureza->InformaTransportador = c.informaTransportador;
    natureza->IdTransportador = c.idTransportador;
    natureza->PrecoUtilizado = c.preco;
    natureza->IdListaProduto = c.idLista;
    EXPECT_EQ(MensagemAoGravar(*natureza), c.erro);
    // A failing case must leave no row, which shows validation runs before any write. A valid case
    // inserts exactly one row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstNatureza").AsInteger(), *c.erro ? 0 : 1);
  }
}

TEST_F(NaturezaOperacaoTest, SavedNatureReadsBack) {
  // Id 4 already exists, so the new nature is expected to get id 5.
  InserirNatureza(4);
  auto natureza = zyl::NewRecord<TNaturezaOperacao>();
  natureza->Descricao = "VENDA BALCÃO";
  natureza->Mensagem = "Obrigado pela preferência";
  natureza->EntradaSaida = kSaida;
  natureza->TipoOperacao = 16;
  natureza->Destinatario = 2;
  natureza->MovimentaEstoque = true;
  natureza->EmiteCupomFiscal = true;
  natureza->SerieNFCe = 2;
  natureza->IndicadorPresenca = nfe::TPresencaComprador::pcPresencial;
  natureza->CClassTribIBSCBS = "000001";
  natureza->PrecoUtilizado = 9;
  natureza->NomeArquivoImpressao = "cupom.fr3";
  // On insert, Usuario receives the session user's name and a zero carrier id is written as NULL.
  natureza->Save();
  EXPECT_EQ(natureza->IdNatureza, 5);
  EXPECT_EQ(Coluna("Usuario", 5), "Caixa Sete");
  EXPECT_TRUE(Scalar("SELECT IdTransportador FROM TEstNatureza WHERE IdNatureza = 5").IsNull());

  auto lida = TNaturezaOperacao::BuscarPorId(5);
  EXPECT_EQ(lida->Descricao, "VENDA BALCÃO");
  EXPECT_EQ(lida->DescricaoNF, "VENDA BALCAO");  // stored empty, read as the description
  EXPECT_EQ(lida->GetMensagem(), "Obrigado pela preferência");
  EXPECT_EQ(lida->GetTipoOperacao(), 16);
  EXPECT_EQ(lida->GetDestinatario(), 2);
  EXPECT_TRUE(lida->MovimentaEstoque);
  EXPECT_TRUE(lida->EmiteCupomFiscal);
  EXPECT_EQ(lida->GetSerieNFCe(), 2);
  EXPECT_EQ(lida->IndicadorPresenca, nfe::TPresencaComprador::pcPresencial);
  EXPECT_EQ(lida->GetCClassTribIBSCBS(), "000001");
  EXPECT_EQ(lida->GetPrecoUtilizado(), 9);
  EXPECT_EQ(lida->NomeArquivoImpressao, "cupom.fr3");

  // An update leaves who inserted the row.
  Exec("UPDATE TEstNatureza SET Usuario = 'OUTRO' WHERE IdNatureza = 5");
  lida->Descricao = "VENDA";
  lida->Save();
  EXPECT_EQ(Coluna("Descricao", 5), "VENDA");
  // Usuario was not overwritten by the update, so it is set only on insert.
  EXPECT_EQ(Coluna("Usuario", 5), "OUTRO");
}

TEST_F(NaturezaOperacaoTest, OperationTypeRowsAreReplacedWhenAListIsHeld) {
  Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (1, 'TRIBUTADO', 0)");
  Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (2, 'SUBSTITUICAO', 2)");
  Exec("INSERT INTO TEstTipoOperacao (IdOperacao, Descricao) VALUES (1, 'VAREJO')");
  Exec("INSERT INTO TEstTipoOperacao (IdOperacao, Descricao) VALUES (2, 'ATACADO')");
  InserirNatureza(1);
  // Reads the nature's operation-type rows as "operation:group " pairs ordered by operation, for
  // example "1:1 2:1 ".
  const auto linhas = [] {
    zyl::IQueryPtr query = zyl::OpenQuery(
        "SELECT IdOperacao, IdGrupoIcms FROM TEstNaturezaTipoOperacao WHERE IdNatureza = 1 ORDER BY IdOperacao");
    std::string texto;
    for (; !query->Eof(); query->Next())
      texto += query->FieldByName("IdOperacao").AsString() + ":" + query->FieldByName("IdGrupoIcms").AsString() + " ";
    return texto;
  };
  // Builds an unsaved collection of operation and ICMS-group pairs to hand to the nature.
  const auto lista = [](std::initializer_list<std::pair<int, int>> pares) {
    auto operacoes = zyl::NewCollection<TTributacaoOperacoes>();
    for (auto [operacao, grupo] : pares) {
      auto item = zyl::NewRecord<TTributacaoOperacao>();
      item->IdOperacao = operacao;
      item->IdGrupoIcms = grupo;
      operacoes->Add(std::move(item));
    }
    return operacoes;
  };

  auto natureza = TNaturezaOperacao::BuscarPorId(1);
  // Holding a list makes Save replace the nature's rows. The second save drops operation 1 and
  // writes operation 2 with group 2.
  natureza->SetTributacaoOperacoes(lista({{1, 1}, {2, 1}}));
  natureza->Save();
  EXPECT_EQ(linhas(), "1:1 2:1 ");
  natureza->SetTributacaoOperacoes(lista({{2, 2}}));
  natureza->Save();
  EXPECT_EQ(linhas(), "2:2 ");

  // Without a list the rows stay.
  auto semLista = TNaturezaOperacao::BuscarPorId(1);
  // A freshly loaded nature holds no list, so its save leaves the existing rows alone.
  semLista->Save();
  EXPECT_EQ(linhas(), "2:2 ");

  // Items received IdNatureza from the save. GetTipoOperacao and GetGrupoICMS look up the current
  // ids, so changing IdOperacao changes the description returned.
  TTributacaoOperacao& item = natureza->GetTributacaoOperacoes()->GetItem(0);
  EXPECT_EQ(item.IdNatureza, 1);
  EXPECT_EQ(item.GetTipoOperacao().Descricao, "ATACADO");
  EXPECT_EQ(item.GetGrupoICMS().Descricao, "SUBSTITUICAO");
  item.IdOperacao = 1;
  EXPECT_EQ(item.GetTipoOperacao().Descricao, "VAREJO");
}

TEST_F(NaturezaOperacaoTest, TheClassificationIsSavedOnlyWhenHeldForTheNature) {
  InserirNatureza(1);
  InserirNatureza(2);
  // One classification row for nature 1 under company 1, and none for nature 2.
  Exec(
      "INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, TipoPessoa, "
      "LocalDestinatario, IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, CFOP) VALUES "
      "(1, 1, '0', '65', 'F', 'D', 1, 'N', 0, '00', '5102')");
  const auto linhas = [](int natureza) {
    return Scalar("SELECT COUNT(*) FROM TEstNaturezaTributacao WHERE IdNatureza = " + std::to_string(natureza))
        .AsInteger();
  };

  // Never loaded: nothing is deleted or written.
  auto natureza = TNaturezaOperacao::BuscarPorId(1);
  natureza->Save();
  EXPECT_EQ(linhas(1), 1);
  // Saving did not load the classification either.
  EXPECT_FALSE(natureza->GetClassificacaoFiscal());

  // This key matches the seeded row, so LocalizarTributacao loads the classification and finds its
  // CFOP.
  const TChaveTributacao chave{nfe::TModeloDF::moNFCe,
                               TTipoPessoa::tpFisica,
                               nfe::TRegTrib::RTSimplesNacional,
                               nfe::TDestinoOperacao::doInterna,
                               0,
                               TFinalidadeGrupo::Revenda,
                               false};
  const TNaturezaTributacao* entrada = natureza->LocalizarTributacao(chave);
  ASSERT_TRUE(entrada);
  EXPECT_EQ(entrada->CFOP, "5102");
  // Editing through ObterClassificacaoFiscal leaves the classification held, so the next save
  // rewrites the row with CFOP 5405.
  natureza->ObterClassificacaoFiscal().Classificacoes.Localizar(chave)->CFOP = "5405";
  natureza->Save();
  EXPECT_EQ(Scalar("SELECT CFOP FROM TEstNaturezaTributacao WHERE IdNatureza = 1").AsString(), "5405");

  // Loading another nature lets go of this one's classification: saving it writes nothing of it.
  natureza->Load(2);
  // Load drops the held classification, so the save writes nothing for nature 2 and leaves nature
  // 1's row as it was.
  EXPECT_FALSE(natureza->GetClassificacaoFiscal());
  natureza->Save();
  EXPECT_EQ(linhas(2), 0);
  EXPECT_EQ(linhas(1), 1);
}

TEST_F(NaturezaOperacaoTest, ASaveRefreshesTheOtherCopiesOfItsIdOnItsThread) {
  InserirNatureza(1);
  InserirNatureza(2);
  auto salva = TNaturezaOperacao::BuscarPorId(1);
  auto copia = TNaturezaOperacao::BuscarPorId(1);
  auto outra = TNaturezaOperacao::BuscarPorId(2);
  // Counts the TNaturezaAtualizada events the save publishes.
  mardo::test::TContadorEventos<TNaturezaAtualizada> eventos;

  // The latches order the steps: the other thread loads its copy before the save and reads it only
  // after.
  std::latch carregada(1), gravada(1);
  std::string descricaoNaOutraThread;
  std::thread thread([&] {
    auto daThread = TNaturezaOperacao::BuscarPorId(1);
    carregada.count_down();
    gravada.wait();
    descricaoNaOutraThread = daThread->Descricao;
  });
  carregada.wait();
  salva->Descricao = "ALTERADA";
  salva->SerieNFe = 3;
  // The save publishes once and refreshes the other loaded copy of id 1 on this thread with the
  // new description and series. It leaves id 2 and the other thread's copy alone.
  salva->Save();
  gravada.count_down();
  thread.join();

  EXPECT_EQ(eventos.Quantidade, 1);
  EXPECT_EQ(copia->Descricao, "ALTERADA");
  EXPECT_EQ(copia->SerieNFe, 3);
  EXPECT_EQ(outra->Descricao, "NATUREZA 2");
  EXPECT_EQ(descricaoNaOutraThread, "NATUREZA 1");
}

TEST_F(NaturezaOperacaoTest, CataloguePrice) {
  // Catalogue items are keyed by company, catalogue and product.
  Exec(
      "INSERT INTO TEstProdutoCatalogoItem (Empresa, IdCatalogo, IdProduto, PrecoSugerido) VALUES (1, 3, 10, 12.3456)");
  Exec("INSERT INTO TEstProdutoCatalogoItem (Empresa, IdCatalogo, IdProduto, PrecoSugerido) VALUES (2, 3, 11, 9)");
  // The four decimals survive: the result equals Currency::FromDouble of the same value.
  EXPECT_EQ(PrecoSugeridoCatalogo(10, 3), zyl::Currency::FromDouble(12.3456));
  // A missing catalogue item gives a zero Currency instead of an error.
  EXPECT_EQ(PrecoSugeridoCatalogo(10, 4), zyl::Currency());
  EXPECT_EQ(PrecoSugeridoCatalogo(11, 3), zyl::Currency());  // another company's
}

TEST_F(NaturezaOperacaoTest, OperationTypes) {
  auto tipo = zyl::NewRecord<TTipoDeOperacao>();
  tipo->Descricao = "VAREJO";
  // On an empty table, the first save gives id 1 and records the user name. The second save
  // updates that row.
  tipo->Save();
  EXPECT_EQ(tipo->IdOperacao, 1);
  EXPECT_EQ(Scalar("SELECT Usuario FROM TEstTipoOperacao WHERE IdOperacao = 1").AsString(), "Caixa Sete");
  tipo->Descricao = "VAREJO LOJA";
  tipo->Save();

  auto lido = zyl::NewRecord<TTipoDeOperacao>();
  lido->Load(1);
  EXPECT_EQ(lido->Descricao, "VAREJO LOJA");
  // Id 0 loads an empty record instead of throwing. Id 2 is missing and -1 is refused, and both
  // throw ERecordNotFound naming the id.
  lido->Load(0);
  EXPECT_EQ(lido->Descricao, "");
  for (int id : {2, -1}) {
    try {
      lido->Load(id);
      ADD_FAILURE() << id;
    } catch (const zyl::ERecordNotFound& e) {
      EXPECT_EQ(std::string(e.what()), "Tipo de Operação " + std::to_string(id) + " não encontrada !!!");
    }
  }
}

}  // namespace
}  // namespace vexa
