/*
 * Tests the satellite records saved with an electronic fiscal document, using a fake document with
 * id 40. They cover transport with trailers, volumes and seals, the delivery and pick-up
 * addresses, observations and process references, referenced documents of four kinds, new-vehicle
 * data and the fixed code tables. Most cases write through the satellite, read back with a fresh
 * instance and compare. Several also check that rows of company 2 under the same document id are
 * neither read nor deleted. A parameterised case checks which transport groups the builder fills
 * for each document model and destination.
 */
#include "fiscal/documents/CodigosFiscais.h"
#include "fiscal/satellites/DFeDocumentosReferenciados.h"
#include "fiscal/satellites/DFeEndereco.h"
#include "fiscal/satellites/DFeInfoAdicionais.h"
#include "fiscal/satellites/DFeTransporte.h"
#include "fiscal/satellites/DFeVeiculoNovo.h"
#include "tests/orders/ServicosComprasFalsos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexa {
namespace {

class DFeTransporteTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Child tables are listed before their parents, and each table a test writes is emptied first.
    Limpar({"TNFETransp_Vol_Lacre", "TNFETransp_Vol", "TNFETransp_Reboque", "TNFETransp", "TNFeEndereco",
            "TNFEOBSContribuinte", "TNFEOBSFisco", "TNFEProcReferenciado", "TNFEDocumentoReferenciado",
            "TEstProdutoMovimentoVeiculos"});
    // Every satellite of the fake document keys its rows on this id.
    documento.IdNota = 40;
  }
  // Counts with no company filter, so rows a test inserts for company 2 are counted too.
  static int Contar(const std::string& tabela) { return Scalar("SELECT COUNT(*) FROM " + tabela).AsInteger(); }

  test::TDocumentoFiscalFalso documento;
};

// ---- transport -----------------------------------------------------------------------------------------------

TEST_F(DFeTransporteTest, TransportSavesWeightsTrailersVolumesAndSealsAndReadsThemBack) {
  TDFeTransporte transporte(documento);
  // A new transport starts with freight mode 9 and transport kind -1; loading a document with no
  // row gives the same values.
  EXPECT_EQ(transporte.modFrete, 9);
  EXPECT_EQ(transporte.TipoTransporte, -1);
  transporte.modFrete = 1;
  transporte.IdTransportadora = 8;
  transporte.transporta_xNome = "TRANSPORTES SÃO JOÃO";
  transporte.retTransp.CFOP = "5353";
  transporte.retTransp.vServ = 100;
  transporte.veicTransp_placa = "ABC1D23";
  transporte.reboque = {{"REB0001", "MT", ""}, {"REB0002", "GO", "123"}};
  transporte.vol.push_back({1, "CAIXA", "ACME", "1", 10, 10.5, {"L1", "L2"}});
  transporte.vol.push_back({2, "FARDO", "", "2", 2, 2.25, {}});
  // Sum of the volumes' gross weights, 10.5 + 2.25; their net weights, 10 + 2, are stored as
  // TTPesoL 12.
  EXPECT_EQ(transporte.PesoBrutoTotal(), 12.75);
  transporte.Gravar();

  // Totals are stored with three decimals.
  EXPECT_EQ(Scalar("SELECT TTPesoB || '|' || TTPesoL || '|' || modFrete FROM TNFETransp").AsString(),
            "12.750|12.000|1");
  // Seals are numbered from 1 within each volume; volume 2 has none.
  EXPECT_EQ(Coluna("SELECT IdVolume || ':' || IdLacre || ':' || nLacre FROM TNFETransp_Vol_Lacre ORDER BY 1"),
            (std::vector<std::string>{"1:1:L1", "1:2:L2"}));
  // Another company's rows under the same id are not read.
  Exec("INSERT INTO TNFETransp_Vol (Empresa, IdNota, IdVolume, esp) VALUES (2, 40, 1, 'OUTRA')");

  TDFeTransporte lido(documento);
  lido.Carregar();
  EXPECT_EQ(lido.modFrete, 1);
  EXPECT_EQ(lido.IdTransportadora, 8);
  EXPECT_EQ(lido.reboque, transporte.reboque);
  EXPECT_EQ(lido.vol, transporte.vol);
  EXPECT_EQ(lido.retTransp, transporte.retTransp);

  // Deletes the transport, its trailers, volumes and seals for company 1 only.
  lido.Excluir();
  for (const char* tabela : {"TNFETransp", "TNFETransp_Reboque", "TNFETransp_Vol_Lacre"}) EXPECT_EQ(Contar(tabela), 0);
  EXPECT_EQ(Contar("TNFETransp_Vol"), 1);  // the other company's
  TDFeTransporte vazio(documento);
  vazio.Carregar();
  EXPECT_EQ(vazio.modFrete, 9);
  EXPECT_EQ(vazio.TipoTransporte, -1);
}

// One case of the table: the document model and destination, and whether the retention and vehicle
// groups should come out filled.
struct TransporteCaso {
  const char* Nome;
  int32_t Modelo;
  uint8_t Destino;
  bool ComRetencao;
  bool ComVeiculo;
};

class MontarTransporteTest : public ::testing::TestWithParam<TransporteCaso> {};

TEST_P(MontarTransporteTest, GroupsByModelAndDestination) {
  test::TDocumentoFiscalFalso documento;
  documento.Modelo = GetParam().Modelo;
  documento.DestOperacao = GetParam().Destino;
  TDFeTransporte transporte(documento);
  transporte.transporta_CNPJCPF = "11.444.777/0001-61";
  transporte.transporta_xNome = "TRANSPORTES SÃO JOÃO";
  transporte.transporta_xEnder = "  AVENIDA DAS NAÇÕES " + std::string(60, 'X');
  transporte.retTransp.CFOP = "5353";
  transporte.veicTransp_placa = "ABC1D23";
  transporte.reboque = {{"REB0001", "MT", ""}};
  transporte.vol.push_back({1, "CAIXA", "", "", 1, 1, {}});

  nfe::TTransp transp;
  transp.veicTransp_placa = "OLD";  // what an earlier build left
  // Builds into an existing group; where the vehicle group is left out, the old plate must not
  // survive.
  transporte.MontarTransporte(transp);
  transporte.MontarVolumes(transp);
  // Masks are removed from documents and accents from names.
  EXPECT_EQ(transp.transporta_CNPJCPF, "11444777000161");
  EXPECT_EQ(transp.transporta_xNome, "TRANSPORTES SAO JOAO");
  EXPECT_EQ(transp.transporta_xEnder.size(), 58u);  // cut to 60, then trimmed
  EXPECT_EQ(transp.transporta_xEnder.substr(0, 8), "AVENIDA ");
  // Per the table, retention is filled only for model 55, and vehicle and trailers only for model
  // 55 with destination 0 or 2.
  EXPECT_EQ(!transp.retTransp.CFOP.empty(), GetParam().ComRetencao);
  EXPECT_EQ(!transp.veicTransp_placa.empty(), GetParam().ComVeiculo);
  EXPECT_EQ(!transp.reboque.empty(), GetParam().ComVeiculo);
  EXPECT_EQ(transp.vol.size(), 1u);
}

// Each case is named after its Nome so a failure shows the document kind.
INSTANTIATE_TEST_SUITE_P(Documentos, MontarTransporteTest,
                         ::testing::Values(TransporteCaso{"NFeInterna", 55, 0, true, true},
                                           TransporteCaso{"NFeInterestadual", 55, 1, true, false},
                                           TransporteCaso{"NFeExterior", 55, 2, true, true},
                                           TransporteCaso{"NFCe", 65, 0, false, false}),
                         [](const ::testing::TestParamInfo<TransporteCaso>& info) {
                           return std::string(info.param.Nome);
                         });

// ---- addresses -----------------------------------------------------------------------------------------------

TEST_F(DFeTransporteTest, AddressesComeBackByKindAndOnlyInformedOnesAreSaved) {
  std::unique_ptr<TDFeEnderecos> enderecos = zyl::NewRecord<TDFeEnderecos>();
  enderecos->IdNota = 40;
  // Only addresses marked Informado are saved; the pick-up place below has a name but is not
  // marked, so only the row of kind 1 is written.
  TDFeEndereco& entrega = enderecos->Entrega();
  entrega.Informado = true;
  entrega.Nome = "DEPÓSITO";
  entrega.CNPJCPF = "11444777000161";
  entrega.cMun = 5103403;
  entrega.UF = "MT";
  enderecos->Retirada().Nome = "NÃO INFORMADO";
  enderecos->Save();
  EXPECT_EQ(Coluna("SELECT Tipo || ':' || Nome FROM TNFeEndereco"), std::vector<std::string>{"1:DEPÓSITO"});

  std::unique_ptr<TDFeEnderecos> lidos = zyl::NewRecord<TDFeEnderecos>();
  // Carregar sets IdNota and marks each address found as informed, by its kind.
  lidos->Carregar(40);
  EXPECT_EQ(lidos->IdNota, 40);
  EXPECT_FALSE(lidos->Retirada().Informado);
  EXPECT_TRUE(lidos->Entrega().Informado);
  EXPECT_EQ(lidos->Entrega().Tipo, TDFeEndereco::kEntrega);
  EXPECT_EQ(lidos->Entrega().cMun, 5103403);

  // Now a pick-up place only: saving replaces the rows.
  lidos->Entrega().Informado = false;
  lidos->Retirada().Informado = true;
  lidos->Retirada().Nome = "FÁBRICA";
  // Saving replaces the document's rows: the delivery row is removed and a pick-up row is written.
  lidos->Save();
  std::unique_ptr<TDFeEnderecos> outra = zyl::NewRecord<TDFeEnderecos>();
  outra->Carregar(40);
  EXPECT_EQ(outra->Retirada().Nome, "FÁBRICA");
  EXPECT_EQ(outra->Retirada().Tipo, TDFeEndereco::kRetirada);
  EXPECT_FALSE(outra->Entrega().Informado);

  nfe::TLocal retirada, entregaGrupo;
  outra->Retirada().MontarRetirada(retirada);
  // An address that is not informed leaves its group at the default.
  outra->Entrega().MontarEntrega(entregaGrupo);
  EXPECT_EQ(retirada.xNome, "FÁBRICA");
  EXPECT_EQ(entregaGrupo, nfe::TLocal{});
}

// ---- observations and process references -------------------------------------------------------------------

TEST_F(DFeTransporteTest, ObservationsAndProcessesAreNumberedAndARemovedOneDisappears) {
  TDFeInfoAdicionais info(documento);
  // Whatever number each entry carries, the saved rows are numbered 1 and 2 in list order.
  info.ObsContribuinte.Add({"PEDIDO", "123", 9});
  info.ObsContribuinte.Add({"VENDEDOR", "ANA", 1});
  info.ObsFisco.Add({"REGIME", "ESPECIAL", 0});
  info.ProcReferenciados.Add({7, "PROC-1", 0});
  info.ProcReferenciados.Add({0, "PROC-2", 1});
  info.Gravar();
  EXPECT_EQ(Coluna("SELECT Sequencia || ':' || Campo FROM TNFEOBSContribuinte ORDER BY Sequencia"),
            (std::vector<std::string>{"1:PEDIDO", "2:VENDEDOR"}));

  // After removing the first entries and saving again, the remaining one is renumbered 1 and the
  // removed rows are gone.
  info.ObsContribuinte.Remover(0);
  info.ProcReferenciados.Remover(0);
  info.Gravar();
  EXPECT_EQ(Coluna("SELECT Sequencia || ':' || Campo FROM TNFEOBSContribuinte"),
            std::vector<std::string>{"1:VENDEDOR"});
  EXPECT_EQ(Coluna("SELECT Sequencia || ':' || Campo || ':' || OrigemProc FROM TNFEProcReferenciado"),
            std::vector<std::string>{"1:PROC-2:1"});

  // A row of company 2 under the same document and sequence, which loading must skip.
  Exec("INSERT INTO TNFEProcReferenciado (Empresa, IdNota, Sequencia, Campo) VALUES (2, 40, 1, 'OUTRA')");
  zyl::IQueryPtr linha = zyl::NewQuery();
  // Carregar reads the header's text columns from a query row; RDB$DATABASE holds one row, so this
  // yields one row of fixed values.
  linha->SetSQL("SELECT 'FISCO' AS Inf_AdFisco, 'COMPLETA' AS Inf_Adicionais FROM RDB$DATABASE");
  linha->Open();
  TDFeInfoAdicionais lida(documento);
  // Besides the two text fields it reads the child lists of document 40 for company 1 only.
  lida.Carregar(*linha);
  EXPECT_EQ(lida.infAdFisco, "FISCO");
  EXPECT_EQ(lida.InfComplementar, "COMPLETA");
  ASSERT_EQ(lida.ObsFisco.GetCount(), 1u);
  ASSERT_EQ(lida.ProcReferenciados.GetCount(), 1u);

  nfe::TInfAdic infAdic;
  lida.MontarObsCont(infAdic);
  lida.MontarObsFisco(infAdic);
  lida.MontarProcRef(infAdic);
  EXPECT_EQ(infAdic.obsCont, (std::vector<nfe::TObs>{{"VENDEDOR", "ANA"}}));
  // The process origin is written out as text.
  EXPECT_EQ(infAdic.procRef, (std::vector<nfe::TProcRef>{{"PROC-2", "1"}}));

  TDFeInfoAdicionais copia(documento);
  copia.ObsFisco.Add({"X", "Y", 0});
  // AssignTo replaces the target's lists instead of appending, so X is gone.
  lida.AssignTo(copia);
  EXPECT_EQ(copia.ObsFisco.GetCount(), 1u);
  EXPECT_EQ(copia.ObsFisco.GetItem(0).Campo, "REGIME");
}

// ---- referenced documents ------------------------------------------------------------------------------------

TEST_F(DFeTransporteTest, ReferencesOfTheFourKindsRoundTrip) {
  const std::string chaveNFe = "51261211444777000161550010000001231000001236";
  const std::string chaveCTe = "51261211444777000161570010000004561000004567";
  TDFeDocumentosReferenciados referencias;
  referencias.AdicionarNFe(chaveNFe);
  referencias.AdicionarCTe(chaveCTe);
  referencias.AdicionarNF("26/12", "11.444.777/0001-61", 51, 321, 1, "01");
  referencias.AdicionarNFP(2, 654, "04", "131234567", "123.456.789-09", "2612", 51);
  nfe::TNFRef ambas;
  ambas.refNFe = chaveNFe;
  ambas.refCTe = chaveCTe;
  // An item with both keys counts as type 1 and is saved with the NF-e key only.
  referencias.Itens.push_back(ambas);
  EXPECT_EQ(TDFeDocumentosReferenciados::TipoDocumento(ambas), 1);
  referencias.Gravar(40);
  // The second save leaves five rows, not ten.
  referencias.Gravar(40);  // saving again replaces

  // Each key is stored under its type; ANOMES and CNPJCPF are stored only for types 3 and 4, with
  // masks removed.
  EXPECT_EQ(Coluna("SELECT TipoDocumento || ':' || COALESCE(CHAVE, '') || ':' || ANOMES || ':' || CNPJCPF FROM "
                   "TNFEDocumentoReferenciado ORDER BY TipoDocumento, CHAVE"),
            (std::vector<std::string>{"1:" + chaveNFe + "::", "1:" + chaveNFe + "::", "2:" + chaveCTe + "::",
                                      "3::2612:11444777000161", "4::2612:12345678909"}));

  TDFeDocumentosReferenciados lidas;
  lidas.Carregar(40);
  ASSERT_EQ(lidas.Itens.size(), 5u);
  std::vector<int32_t> tipos;
  // The order of loaded items is not fixed, so the types are compared after sorting.
  for (const nfe::TNFRef& item : lidas.Itens) tipos.push_back(TDFeDocumentosReferenciados::TipoDocumento(item));
  std::sort(tipos.begin(), tipos.end());
  EXPECT_EQ(tipos, (std::vector<int32_t>{1, 1, 2, 3, 4}));
  for (const nfe::TNFRef& item : lidas.Itens) {
    if (!item.refCTe.empty()) {
      EXPECT_EQ(item.refCTe, chaveCTe);
    }
    if (!item.refNFe.empty()) {
      EXPECT_EQ(item.refNFe, chaveNFe);  // never the CT-e key read as an NF-e's
    }
    if (item.refNF.nNF != 0) {
      // The paper note and the producer note load back into separate groups with the same layout.
      EXPECT_EQ(item.refNF, (nfe::TRefNF{51, "2612", "11444777000161", "", "01", 1, 321}));
    }
    if (item.refNFP.nNF != 0) {
      EXPECT_EQ(item.refNFP, (nfe::TRefNF{51, "2612", "12345678909", "131234567", "04", 2, 654}));
    }
  }
  std::vector<nfe::TNFRef> NFref{nfe::TNFRef{}};
  // The target's placeholder item is replaced, not kept.
  lidas.MontarReferencias(NFref);
  EXPECT_EQ(NFref, lidas.Itens);
  // Deletes every reference of document 40.
  lidas.Excluir(40);
  EXPECT_EQ(Contar("TNFEDocumentoReferenciado"), 0);
}

// ---- new vehicles and code tables ----------------------------------------------------------------------------

TEST_F(DFeTransporteTest, NewVehicleDefaultsAndRow) {
  // A new vehicle starts with these default codes.
  std::unique_ptr<TDFeVeiculoNovo> veiculo = zyl::NewRecord<TDFeVeiculoNovo>();
  EXPECT_EQ(veiculo->veicProd.tpOp, "3");
  EXPECT_EQ(veiculo->veicProd.tpComb, "10");
  EXPECT_EQ(veiculo->veicProd.espVeic, "4");
  EXPECT_EQ(veiculo->veicProd.tpVeic, "0");
  EXPECT_EQ(veiculo->veicProd.tpRest, "0");
  veiculo->IdNota = 40;
  veiculo->IdSequencia = 2;
  veiculo->veicProd.chassi = "9BWZZZ377VT004251";
  veiculo->veicProd.anoMod = "2026";
  veiculo->Save();

  std::unique_ptr<TDFeVeiculoNovo> lido = zyl::NewRecord<TDFeVeiculoNovo>();
  lido->Carregar(40, 1);  // no row: the defaults stay
  EXPECT_EQ(lido->veicProd.chassi, "");
  lido->Carregar(40, 2);
  EXPECT_EQ(lido->veicProd, veiculo->veicProd);
  EXPECT_EQ(lido->IdSequencia, 2);

  // Builds a vehicle value from the plate and mileage text as given.
  dfe::TVeiculo carro = dfe::CriarVeiculo("ABC1D23", "12000");
  EXPECT_EQ(carro.Placa, "ABC1D23");
  EXPECT_EQ(carro.Km, "12000");
}

// CSTPIS ends with an empty entry after 99. In CSTICMSComOrigem, index 1 holds 000 and index 99
// holds 890, and 101 starts at index 100.
TEST(CodigosFiscais, TablesHoldTheirCodesInOrder) {
  EXPECT_EQ(CSTPIS.front(), "01");
  EXPECT_EQ(CSTPIS[CSTPIS.size() - 2], "99");
  EXPECT_EQ(CSTPIS.back(), "");
  EXPECT_EQ(CSTICMSComOrigem[1], "000");
  EXPECT_EQ(CSTICMSComOrigem[99], "890");
  EXPECT_EQ(CSTICMSComOrigem[100], "101");
  EXPECT_EQ(CSTICMSComOrigem.back(), "261");
  EXPECT_EQ(ModelosDocumento[1], "1B");
  EXPECT_EQ(ModelosDocumento.back(), "57");
  EXPECT_EQ(NumerosTresDigitos.back(), "020");
  EXPECT_EQ(NomesTipoDocumentoReferenciado[3], "Nota do Produtor");
}

}  // namespace
}  // namespace vexa
