#include "platform/nfe/NFeXml.h"
#include "platform/nfe/SchemaValidator.h"
#include "tests/platform/nfe/NFeTeste.h"

#include <gtest/gtest.h>

namespace {

using namespace nfe;

// The groups a document's satellites fill: paper, producer's and CT-e references, fuel shares and origins,
// withheld transport ICMS, trailers and seals. Written in the layout's place and read back unchanged.
TEST(NFeGruposTransporteTest, ReferencesFuelAndTransportGroupsAreValidAndRoundTrip) {
  TNFe nfe = teste::NFe(1);
  TNFRef papel;
  papel.refNF = {35, "2612", "11222333000181", "", "01", 1, 321};
  TNFRef produtor;
  produtor.refNFP = {51, "2612", "12345678909", "131234567", "04", 2, 654};
  TNFRef conhecimento;
  conhecimento.refCTe = "35261211222333000181570010000004561000004567";
  nfe.ide.NFref = {papel, produtor, conhecimento};

  TComb& comb = nfe.det[0].Prod.comb;
  comb.cProdANP = "320102001";
  comb.descANP = "GASOLINA C COMUM";
  comb.UFCons = "SP";
  comb.pBio = 27;
  comb.origComb = {{0, 35, 60.25}, {1, 33, 39.75}};

  TTransp& transp = nfe.transp;
  transp.modFrete = 0;
  transp.transporta_CNPJCPF = "11444777000161";
  transp.transporta_xNome = "TRANSPORTES SAO JOAO";
  transp.retTransp = {100, 100, 12, 12, "5353", 3550308};
  transp.veicTransp_placa = "ABC1D23";
  transp.veicTransp_UF = "SP";
  transp.reboque = {{"REB0001", "MT", ""}, {"REB0002", "GO", "123"}};
  transp.vol.push_back({1, "CAIXA", "ACME", "1", 10, 10.5, {"L1", "L2"}});

  const std::string xml = WriteXml(nfe);
  std::string erros;
  EXPECT_TRUE(ValidateSchema(teste::Assinado(xml), MARDO_BINARY_DIR "/Schemas/NFe", erros)) << erros;
  EXPECT_NE(xml.find("<refNFP><cUF>51</cUF><AAMM>2612</AAMM><CPF>12345678909</CPF><IE>131234567</IE>"),
            std::string::npos);
  EXPECT_NE(xml.find("<origComb><indImport>1</indImport><cUFOrig>33</cUFOrig><pOrig>39.7500</pOrig></origComb>"),
            std::string::npos);

  TNFe lida = ReadXml(xml);
  EXPECT_EQ(lida.ide.NFref, nfe.ide.NFref);
  EXPECT_EQ(lida.det[0].Prod.comb, comb);
  EXPECT_EQ(lida.transp, transp);
  EXPECT_EQ(WriteXml(lida), xml);
}

}  // namespace
