/* The parties of a fiscal document and what hangs off it: the recipient, who may download its XML, its
   public-purchase references; the rural properties that issue in place of the company; the accountant and
   the company's digital-bookkeeping (SPED) settings. */

/* The recipient of a document, one row per document. RGIE is an older column of the desktop programs,
   read only when IEstadual is empty. */
CREATE TABLE TNFEDestinatario (
  Empresa             INTEGER NOT NULL,
  IdNota              INTEGER NOT NULL,
  TipoPessoa          SMALLINT DEFAULT 1,
  CGCCPF              VARCHAR(18),
  IdEstrangeiro       VARCHAR(20),
  RazaoSocial         VARCHAR(150),
  Nome                VARCHAR(60),
  indIEDest           CHAR(1) DEFAULT '9',
  IEstadual           VARCHAR(20),
  RGIE                VARCHAR(20),
  CRT                 SMALLINT DEFAULT 0,
  CNAE                VARCHAR(10),
  Atividade           INTEGER DEFAULT 0,
  End_IdCidade        INTEGER,
  End_Endereco        VARCHAR(60),
  End_Numero          VARCHAR(60),
  End_Bairro          VARCHAR(60),
  End_Complemento     VARCHAR(60),
  End_CEP             VARCHAR(10),
  End_UF              CHAR(2),
  End_cUF             INTEGER,
  End_MunicipioCodigo INTEGER,
  End_MunicipioNome   VARCHAR(60),
  End_PaisCodigo      INTEGER,
  End_PaisNome        VARCHAR(60),
  End_Fone            VARCHAR(20),
  End_Email           VARCHAR(100),
  CONSTRAINT TNFEDESTINATARIO_PK PRIMARY KEY (Empresa, IdNota)
);

/* CPF or CNPJ (digits) authorised to download a document's XML (autXML). */
CREATE TABLE TNFEAutorizaBaixarXML (
  Empresa INTEGER NOT NULL,
  IdNota  INTEGER NOT NULL,
  CPFCNPJ VARCHAR(14) NOT NULL,
  CONSTRAINT TNFEAUTORIZABAIXARXML_PK PRIMARY KEY (Empresa, IdNota, CPFCNPJ)
);

/* A public buyer's purchase references of a document (compra). */
CREATE TABLE TNFEInfoCompra (
  Empresa      INTEGER NOT NULL,
  IdNota       INTEGER NOT NULL,
  PedidoCompra INTEGER DEFAULT 0,
  Contrato     INTEGER DEFAULT 0,
  NotaEmpenho  INTEGER DEFAULT 0,
  CONSTRAINT TNFEINFOCOMPRA_PK PRIMARY KEY (Empresa, IdNota)
);

/* A rural property of the company that issues NF-e under its own name, IE and series. */
CREATE TABLE TEmpPropriedade (
  Empresa       INTEGER NOT NULL,
  IdPropriedade INTEGER NOT NULL,
  Nome          VARCHAR(60),
  IEstadual     VARCHAR(20),
  SerieNFe      INTEGER,
  Ativo         CHAR(1) DEFAULT 'S',
  IdUsuario     INTEGER,
  CONSTRAINT TEMPPROPRIEDADE_PK PRIMARY KEY (Empresa, IdPropriedade)
);

CREATE TABLE TEmpPropriedadeEndereco (
  Empresa       INTEGER NOT NULL,
  IdPropriedade INTEGER NOT NULL,
  Endereco      VARCHAR(60),
  Numero        VARCHAR(10),
  Complemento   VARCHAR(60),
  Bairro        VARCHAR(60),
  IdCidade      INTEGER,
  CEP           VARCHAR(10),
  Fone          VARCHAR(20),
  Celular       VARCHAR(20),
  HomePage      VARCHAR(100),
  Email         VARCHAR(100),
  CONSTRAINT TEMPPROPRIEDADEENDERECO_PK PRIMARY KEY (Empresa, IdPropriedade),
  /* A property deleted takes its address with it. */
  CONSTRAINT TEMPPROPRIEDADEENDERECO_FK FOREIGN KEY (Empresa, IdPropriedade)
    REFERENCES TEmpPropriedade (Empresa, IdPropriedade) ON DELETE CASCADE
);

/* The company's accountant. */
CREATE TABLE TSpdContador (
  IdContador   INTEGER NOT NULL,
  IdUsuario    INTEGER,
  Nome         VARCHAR(60),
  CPF          VARCHAR(11),
  CNPJ         VARCHAR(14),
  CRC          VARCHAR(20),
  Endereco     VARCHAR(60),
  Numero       VARCHAR(10),
  Complemento  VARCHAR(60),
  Bairro       VARCHAR(60),
  IdCidade     INTEGER,
  CEP          VARCHAR(8),
  Telefone     VARCHAR(20),
  Fax          VARCHAR(20),
  Email        VARCHAR(100),
  CPFBaixaXML  CHAR(1) DEFAULT 'N',
  CnpjBaixaXML CHAR(1) DEFAULT 'N',
  NomeSistema  VARCHAR(60),
  CONSTRAINT TSPDCONTADOR_PK PRIMARY KEY (IdContador)
);

/* The company's digital-bookkeeping settings, one row per company. */
CREATE TABLE TSpdParametros (
  Empresa              INTEGER NOT NULL,
  Perfil               VARCHAR(1),
  IdContador           INTEGER DEFAULT 0,
  Inicio               DATE,
  SistemaContabil      VARCHAR(60),
  TipoArquivo          VARCHAR(10),
  ContaInventario      VARCHAR(60),
  MovimentoCartaoAuto  CHAR(1) DEFAULT 'N',
  GerarBaseIcmsNormal  CHAR(1) DEFAULT 'N',
  GerarBaseIcmsSubst   CHAR(1) DEFAULT 'N',
  ReprocessarPisCofins CHAR(1) DEFAULT 'N',
  CST_IcmsNormal       VARCHAR(3),
  CST_IcmsSubst        VARCHAR(3),
  CST_IPI              VARCHAR(2),
  Cupom_TT_CST         VARCHAR(3),
  Cupom_TT_CFOP        VARCHAR(4),
  Cupom_FF_CST         VARCHAR(3),
  Cupom_FF_CFOP        VARCHAR(4),
  Cupom_II_CST         VARCHAR(3),
  Cupom_II_CFOP        VARCHAR(4),
  Cupom_NN_CST         VARCHAR(3),
  Cupom_NN_CFOP        VARCHAR(4),
  Saida_CSTUtilizar    SMALLINT DEFAULT 0,
  Saida_CFOPUtilizar   SMALLINT DEFAULT 0,
  Entrada_CSTUtilizar  SMALLINT DEFAULT 0,
  Entrada_CFOPUtilizar SMALLINT DEFAULT 0,
  CONSTRAINT TSPDPARAMETROS_PK PRIMARY KEY (Empresa)
);

/* ---- Satellites of a document: lots, fuel, IBS/CBS classification, invoice, transport, addresses,
   observations, references, new vehicles, payments and order links. ---- */

/* The lots of a document item (rastro), 1..n within the item. */
CREATE TABLE TNFEProdutosMed (
  Empresa     INTEGER NOT NULL,
  IdNota      INTEGER NOT NULL,
  ProdutoItem INTEGER NOT NULL,
  Sequencia   INTEGER NOT NULL,
  IdLote      INTEGER,
  nLote       VARCHAR(20),
  qLote       NUMERIC(15,3),
  dFab        DATE,
  dVal        DATE,
  CONSTRAINT TNFEPRODUTOSMED_PK PRIMARY KEY (Empresa, IdNota, ProdutoItem, Sequencia)
);

/* A fuel's ANP data; Comb_Orig holds the origin list as "indImport,cUFOrig,pOrig;" entries. */
CREATE TABLE TEstProdutoComb (
  IdProduto           INTEGER NOT NULL,
  Comb_CodANP         VARCHAR(9),
  Comb_descANP        VARCHAR(95),
  Comb_pGLP           NUMERIC(15,4) DEFAULT 0,
  Comb_pGNn           NUMERIC(15,4) DEFAULT 0,
  Comb_pGNi           NUMERIC(15,4) DEFAULT 0,
  Comb_vPart          NUMERIC(15,4) DEFAULT 0,
  Comb_pBio           NUMERIC(15,4) DEFAULT 0,
  Comb_Orig           VARCHAR(1000),
  Comb_adRemICMSReten DOUBLE PRECISION DEFAULT 0,
  Comb_adRemICMSRet   DOUBLE PRECISION DEFAULT 0,
  Comb_adRemICMS      DOUBLE PRECISION DEFAULT 0,
  CONSTRAINT TESTPRODUTOCOMB_PK PRIMARY KEY (IdProduto)
);

/* The IBS/CBS tax classification codes (cClassTrib) with their CST and flags ('S'/'N'). */
CREATE TABLE Tibs_cbs_cClasstrib (
  CCLASSTRIB                VARCHAR(6) NOT NULL,
  CCLASSTRIB_DESCRICAO      VARCHAR(1000),
  CST                       VARCHAR(3),
  CST_DESCRICAO             VARCHAR(200),
  NUMERO_ANEXO              VARCHAR(10),
  URL_LEGISLACAO            VARCHAR(500),
  TIPO_ALIQUOTA             VARCHAR(60),
  TRIBUTACAO_REGULAR        CHAR(1) DEFAULT 'N',
  REDUCAO_BC_CST            CHAR(1) DEFAULT 'N',
  MONOFASICA                CHAR(1) DEFAULT 'N',
  CREDITO_PRESUMIDO_IBS_ZFM CHAR(1) DEFAULT 'N',
  REDUCAO_ALIQUOTA          CHAR(1) DEFAULT 'N',
  DIFERIMENTO               CHAR(1) DEFAULT 'N',
  REDUCAO_BC                CHAR(1) DEFAULT 'N',
  CREDITO_PRESUMIDO         CHAR(1) DEFAULT 'N',
  AJUSTE_COMPETENCIA        CHAR(1) DEFAULT 'N',
  ESTORNO_CREDITO           CHAR(1) DEFAULT 'N',
  TRANSFERENCIA_CREDITO     CHAR(1) DEFAULT 'N',
  PERCENTUAL_REDUCAO_IBS    NUMERIC(15,4) DEFAULT 0,
  PERCENTUAL_REDUCAO_CBS    NUMERIC(15,4) DEFAULT 0,
  NFE     CHAR(1) DEFAULT 'N',
  NFCE    CHAR(1) DEFAULT 'N',
  CTE     CHAR(1) DEFAULT 'N',
  CTE_OS  CHAR(1) DEFAULT 'N',
  BPE     CHAR(1) DEFAULT 'N',
  NF3E    CHAR(1) DEFAULT 'N',
  NFCOM   CHAR(1) DEFAULT 'N',
  NFSE    CHAR(1) DEFAULT 'N',
  BPE_TM  CHAR(1) DEFAULT 'N',
  BPE_TA  CHAR(1) DEFAULT 'N',
  NFAG    CHAR(1) DEFAULT 'N',
  NFSVIA  CHAR(1) DEFAULT 'N',
  NFABI   CHAR(1) DEFAULT 'N',
  NFGAS   CHAR(1) DEFAULT 'N',
  DERE    CHAR(1) DEFAULT 'N',
  CONSTRAINT TIBS_CBS_CCLASSTRIB_PK PRIMARY KEY (CCLASSTRIB)
);

/* The invoice of a document (cobr/fat); its instalments are TNFEDuplicata. */
CREATE TABLE TNFEFatura (
  Empresa  INTEGER NOT NULL,
  IdNota   INTEGER NOT NULL,
  Numero   VARCHAR(60),
  Valor    NUMERIC(15,2) DEFAULT 0,
  Desconto NUMERIC(15,2) DEFAULT 0,
  CONSTRAINT TNFEFATURA_PK PRIMARY KEY (Empresa, IdNota)
);

/* Transport (transp): carrier, withheld ICMS, vehicle; trailers, volumes and their seals below. */
CREATE TABLE TNFETransp (
  Empresa          INTEGER NOT NULL,
  IdNota           INTEGER NOT NULL,
  modFrete         VARCHAR(1) DEFAULT '9',
  TipoTransporte   INTEGER DEFAULT -1,
  TTPesoB          NUMERIC(15,3) DEFAULT 0,
  TTPesoL          NUMERIC(15,3) DEFAULT 0,
  IdTransportadora INTEGER,
  IdCidadeIcmsRet  INTEGER,
  IdMunicipio      INTEGER,
  xEnder           VARCHAR(60),
  xMun             VARCHAR(60),
  UF               VARCHAR(2),
  IE               VARCHAR(20),
  CNPJCPF          VARCHAR(18),
  xNome            VARCHAR(60),
  CFOP             VARCHAR(4),
  CMunFG           INTEGER,
  vServ            NUMERIC(15,2) DEFAULT 0,
  vBcRET           NUMERIC(15,2) DEFAULT 0,
  pIcmsRET         NUMERIC(15,4) DEFAULT 0,
  vIcmsRET         NUMERIC(15,2) DEFAULT 0,
  VeicTransp_Placa VARCHAR(8),
  VeicTransp_UF    VARCHAR(2),
  VeicTransp_RNTC  VARCHAR(20),
  Balsa            VARCHAR(20),
  Vagao            VARCHAR(20),
  CONSTRAINT TNFETRANSP_PK PRIMARY KEY (Empresa, IdNota)
);

CREATE TABLE TNFETransp_Reboque (
  Empresa   INTEGER NOT NULL,
  IdNota    INTEGER NOT NULL,
  IdReboque INTEGER NOT NULL,
  Placa     VARCHAR(8),
  UFPlaca   VARCHAR(2),
  RNTC      VARCHAR(20),
  CONSTRAINT TNFETRANSP_REBOQUE_PK PRIMARY KEY (Empresa, IdNota, IdReboque)
);

CREATE TABLE TNFETransp_Vol (
  Empresa  INTEGER NOT NULL,
  IdNota   INTEGER NOT NULL,
  IdVolume INTEGER NOT NULL,
  qVol     INTEGER DEFAULT 0,
  esp      VARCHAR(60),
  Marca    VARCHAR(60),
  nVol     VARCHAR(60),
  PesoL    NUMERIC(15,3) DEFAULT 0,
  PesoB    NUMERIC(15,3) DEFAULT 0,
  CONSTRAINT TNFETRANSP_VOL_PK PRIMARY KEY (Empresa, IdNota, IdVolume)
);

CREATE TABLE TNFETransp_Vol_Lacre (
  Empresa  INTEGER NOT NULL,
  IdNota   INTEGER NOT NULL,
  IdVolume INTEGER NOT NULL,
  IdLacre  INTEGER NOT NULL,
  nLacre   VARCHAR(60),
  CONSTRAINT TNFETRANSP_VOL_LACRE_PK PRIMARY KEY (Empresa, IdNota, IdVolume, IdLacre)
);

/* Pick-up (Tipo 0) and delivery (Tipo 1) places of a document. */
CREATE TABLE TNFeEndereco (
  Empresa  INTEGER NOT NULL,
  IdNota   INTEGER NOT NULL,
  Tipo     SMALLINT NOT NULL,
  IdAgente INTEGER,
  Nome     VARCHAR(60),
  CNPJCPF  VARCHAR(18),
  xLgr     VARCHAR(60),
  nro      VARCHAR(60),
  xCpl     VARCHAR(60),
  xBairro  VARCHAR(60),
  cMun     INTEGER,
  xMun     VARCHAR(60),
  UF       VARCHAR(2),
  CEP      INTEGER,
  cPais    INTEGER,
  xPais    VARCHAR(60),
  fone     VARCHAR(14),
  email    VARCHAR(60),
  ie       VARCHAR(14),
  CONSTRAINT TNFEENDERECO_PK PRIMARY KEY (Empresa, IdNota, Tipo)
);

/* The taxpayer's and the tax office's observations (obsCont, obsFisco). */
CREATE TABLE TNFEOBSContribuinte (
  Empresa   INTEGER NOT NULL,
  IdNota    INTEGER NOT NULL,
  Sequencia INTEGER NOT NULL,
  Campo     VARCHAR(20),
  Texto     VARCHAR(60),
  CONSTRAINT TNFEOBSCONTRIBUINTE_PK PRIMARY KEY (Empresa, IdNota, Sequencia)
);

CREATE TABLE TNFEOBSFisco (
  Empresa   INTEGER NOT NULL,
  IdNota    INTEGER NOT NULL,
  Sequencia INTEGER NOT NULL,
  Campo     VARCHAR(20),
  Texto     VARCHAR(60),
  CONSTRAINT TNFEOBSFISCO_PK PRIMARY KEY (Empresa, IdNota, Sequencia)
);

/* Referenced documents (NFref): 1 NF-e, 2 CT-e, 3 paper invoice, 4 producer's invoice. */
CREATE TABLE TNFEDocumentoReferenciado (
  EMPRESA       INTEGER NOT NULL,
  IDNOTA        INTEGER NOT NULL,
  TipoDocumento SMALLINT NOT NULL,
  CHAVE         VARCHAR(44),
  UF            INTEGER,
  ANOMES        VARCHAR(4),
  CNPJCPF       VARCHAR(14),
  IE            VARCHAR(14),
  MODELO        VARCHAR(2),
  SERIE         INTEGER,
  NUMERNF       INTEGER
);
CREATE INDEX TNFEDOCUMENTOREFERENCIADO_NOTA ON TNFEDocumentoReferenciado (EMPRESA, IDNOTA);

/* The new-vehicle data of a document item (veicProd). */
CREATE TABLE TEstProdutoMovimentoVeiculos (
  EMPRESA         INTEGER NOT NULL,
  IDNOTA          INTEGER NOT NULL,
  IDPEDIDO        INTEGER,
  IDSEQUENCIA     INTEGER NOT NULL,
  IDMOVIMENTO     INTEGER,
  TipoOperacao    VARCHAR(1),
  Chassi          VARCHAR(17),
  CorMontadora    VARCHAR(4),
  DescricaoCor    VARCHAR(40),
  Potencia        VARCHAR(4),
  CilinDrada      VARCHAR(4),
  PesoLiquido     VARCHAR(9),
  PesoBruto       VARCHAR(9),
  NumeroSerie     VARCHAR(9),
  TipCombustivel  VARCHAR(2),
  NumeroMotor     VARCHAR(21),
  CapMaxTracao    VARCHAR(9),
  DistEixos       VARCHAR(4),
  AnoModelo       VARCHAR(4),
  AnoFabricacao   VARCHAR(4),
  TipoPintura     VARCHAR(1),
  TipoVeiculo     VARCHAR(2),
  EspecieVeiculo  VARCHAR(1),
  RemarcadoVIN    VARCHAR(1),
  CondicaoVeiculo VARCHAR(1),
  CodMarcaModelo  VARCHAR(6),
  CodCorDENATRAN  VARCHAR(2),
  Lotacao         VARCHAR(3),
  TipRestricao    VARCHAR(1),
  CONSTRAINT TESTPRODUTOMOVIMENTOVEICULOS_PK PRIMARY KEY (EMPRESA, IDNOTA, IDSEQUENCIA)
);

/* The payments of a document (detPag), 1..n. */
CREATE TABLE TNFEPagamentos (
  Empresa   INTEGER NOT NULL,
  IdNota    INTEGER NOT NULL,
  Sequencia INTEGER NOT NULL,
  IdPedido  INTEGER DEFAULT 0,
  tPag      VARCHAR(2),
  vPag      NUMERIC(18,4) DEFAULT 0,
  tBand     VARCHAR(2),
  cAut      VARCHAR(128),
  CNPJ      VARCHAR(14),
  tpIntegra VARCHAR(1),
  Descricao VARCHAR(60),
  CONSTRAINT TNFEPAGAMENTOS_PK PRIMARY KEY (Empresa, IdNota, Sequencia)
);

/* The orders (or fiscal-printer coupons) a document was issued for. */
CREATE TABLE TNFECupomPedido (
  Empresa   INTEGER NOT NULL,
  IdNota    INTEGER NOT NULL,
  IdPedido  INTEGER,
  COO       INTEGER DEFAULT 0,
  ECF       INTEGER,
  Data      TIMESTAMP,
  Valor     NUMERIC(18,4) DEFAULT 0,
  IdCliente INTEGER,
  Cliente   VARCHAR(60),
  Produto   VARCHAR(120)
);
CREATE INDEX TNFECUPOMPEDIDO_NOTA ON TNFECupomPedido (Empresa, IdNota);

/* Process references of the additional information (procRef). */
CREATE TABLE TNFEProcReferenciado (
  Empresa    INTEGER NOT NULL,
  IdNota     INTEGER NOT NULL,
  Sequencia  INTEGER NOT NULL,
  Campo      VARCHAR(60),
  OrigemProc INTEGER DEFAULT 0,
  CONSTRAINT TNFEPROCREFERENCIADO_PK PRIMARY KEY (Empresa, IdNota, Sequencia)
);

/* ---- Document items --------------------------------------------------------------------------------------- */

/* One row per item of a fiscal document; its taxes are in TEstProdutoMovimentoTributos under the document
   and sequence, its lots in TNFEProdutosMed, its new-vehicle data in TEstProdutoMovimentoVeiculos. */
CREATE TABLE TNFEProdutos (
  Empresa                INTEGER NOT NULL,
  IdNota                 INTEGER NOT NULL,
  Sequencia              INTEGER NOT NULL,
  IdPedido               INTEGER,
  CodigoProduto          VARCHAR(30),
  Descricao              VARCHAR(120),
  EAN                    VARCHAR(20),
  NCM                    VARCHAR(10),
  CEST                   VARCHAR(7),
  CFOP                   VARCHAR(4),
  ICMS_CST               VARCHAR(3),
  Embalagem              VARCHAR(10),
  Qtde                   DOUBLE PRECISION,
  Unitario               DOUBLE PRECISION,
  TotalBruto             NUMERIC(18,4),
  Acrescimo              NUMERIC(18,4),
  Desconto               NUMERIC(18,4),
  vFrete                 NUMERIC(18,4),
  vSeg                   NUMERIC(18,4),
  vOutro                 NUMERIC(18,4),
  vII                    NUMERIC(18,4),
  vTotTrib               NUMERIC(18,4),
  infAdProd              VARCHAR(500),
  InfoAdicionais         VARCHAR(1000),
  indTot                 SMALLINT DEFAULT 1,
  NumeroPedidoCompra     VARCHAR(15),
  NumeroItemPedidoCompra INTEGER,
  Origem                 VARCHAR(2),
  TribEAN                VARCHAR(20),
  TribEmbalagem          VARCHAR(10),
  TribQtde               DOUBLE PRECISION,
  TribUnitario           DOUBLE PRECISION,
  PMC                    NUMERIC(18,4),
  ProdutoEspecifico      SMALLINT DEFAULT 0,
  COMB_CPRODANP          INTEGER,
  COMB_UFCONS            VARCHAR(2),
  COMB_CODANP            VARCHAR(21),
  COMB_DESCANP           VARCHAR(95),
  COMB_PGLP              NUMERIC(18,4),
  COMB_PGNN              NUMERIC(18,4),
  COMB_PGNI              NUMERIC(18,4),
  COMB_VPART             NUMERIC(18,4),
  COMB_PBIO              NUMERIC(18,4),
  COMB_ICMS_MONO         NUMERIC(18,4),
  COMB_ORIG              VARCHAR(1000),
  COMB_ADREMICMSRETEN    NUMERIC(18,4),
  COMB_ADREMICMSRET      NUMERIC(18,4),
  COMB_ADREMICMS         NUMERIC(18,4),
  CONSTRAINT TNFEPRODUTOS_PK PRIMARY KEY (Empresa, IdNota, Sequencia)
);

/* Brands of the products (TEstProduto.IdMarca). */
CREATE TABLE TEstMarca (
  IdMarca   INTEGER NOT NULL,
  Descricao VARCHAR(60),
  CONSTRAINT TESTMARCA_PK PRIMARY KEY (IdMarca)
);

/* Medicine data of a product, one row per product of a family: the price-table figures, the controlled list's
   letter ("O", "+", "-", "N"), the health-ministry code read by document items, the presentation and the
   popular-pharmacy codes. Yes/no columns hold "S"/"N". */
CREATE TABLE TEstProdutoMedicamento (
  IdProduto          INTEGER NOT NULL,
  Lista              VARCHAR(1) DEFAULT 'N',
  ClasseTerapeutica  VARCHAR(10),
  AbcFarmaCusto      NUMERIC(15,4) DEFAULT 0,
  AbcFarmaMargem     NUMERIC(15,4) DEFAULT 0,
  AbcFarmaPMC        NUMERIC(15,4) DEFAULT 0,
  Monitorado         CHAR(1) DEFAULT 'N',
  Continuo           CHAR(1) DEFAULT 'N',
  CodMSaude          VARCHAR(13),
  CodAbcFarma        VARCHAR(20),
  CodPortaria        VARCHAR(10),
  Apresentacao       INTEGER DEFAULT 0,
  ApresentacaoMedida VARCHAR(20),
  FPopular_EAN13     VARCHAR(14),
  FPopular_ValorUF   NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TESTPRODUTOMEDICAMENTO_PK PRIMARY KEY (IdProduto)
);

/* NFCom service class and unit of a product. */
ALTER TABLE TEstProduto ADD NFCom_cClass VARCHAR(7);
ALTER TABLE TEstProduto ADD NFCom_uMed VARCHAR(2);

/* The outgoing fiscal document (NF-e 55, NFC-e 65, NFCom 62), keyed by company and IdNota. Status holds the
   situation's letter; Ambiente "1"/"2"; Finalidade and TipoEmissao their codes as text. The small codes are
   NOT NULL so that a 0 (entry, cash, internal) is stored as 0 rather than NULL. The generator below
   gives IdNota, so no document is ever stored with 0. */
CREATE TABLE TNFeNota (
  Empresa              INTEGER NOT NULL,
  IdNota               INTEGER NOT NULL,
  IdEmitente           INTEGER,
  Origem               VARCHAR(3) DEFAULT 'GER',
  Usuario              VARCHAR(60),
  Modelo               INTEGER DEFAULT 55 NOT NULL,
  Serie                INTEGER DEFAULT 1 NOT NULL,
  nNF                  INTEGER DEFAULT 0 NOT NULL,
  tpNF                 SMALLINT DEFAULT 1 NOT NULL,
  TipoEmissao          VARCHAR(1) DEFAULT '1',
  Finalidade           VARCHAR(1) DEFAULT '1',
  Ambiente             VARCHAR(1) DEFAULT '2',
  Versao               VARCHAR(4) DEFAULT '4.00',
  IndPres              SMALLINT DEFAULT 1 NOT NULL,
  DestOperacao         SMALLINT DEFAULT 0 NOT NULL,
  data_emissao         TIMESTAMP,
  data_saida           TIMESTAMP,
  data_fato_gerador    TIMESTAMP,
  Status               CHAR(1) DEFAULT 'G',
  TipoVenda            INTEGER,
  Chave                VARCHAR(44),
  natOP                VARCHAR(60),
  IdPedido             INTEGER,
  IdCliente            INTEGER,
  IdFornecedor         INTEGER,
  IdNatureza           INTEGER,
  IdPropriedade        INTEGER DEFAULT 0,
  IdDocumento          INTEGER,
  ReferenteCupom       CHAR(1) DEFAULT 'N',
  FormaPagto           SMALLINT DEFAULT 0 NOT NULL,
  ContDataHora         TIMESTAMP,
  ContJustificativa    VARCHAR(256),
  DataSped             TIMESTAMP,
  RefNF_Id             INTEGER,
  RefNF_ChaveAcesso    VARCHAR(44),
  VerProc              VARCHAR(20),
  cMunFG               INTEGER,
  vTribFederal         NUMERIC(18,4) DEFAULT 0,
  vTribEstadual        NUMERIC(18,4) DEFAULT 0,
  vTribMunicipal       NUMERIC(18,4) DEFAULT 0,
  TT_vBC               NUMERIC(18,4) DEFAULT 0,
  TT_vICMS             NUMERIC(18,4) DEFAULT 0,
  TT_vBcSt             NUMERIC(18,4) DEFAULT 0,
  TT_vSt               NUMERIC(18,4) DEFAULT 0,
  TT_vProd             NUMERIC(18,4) DEFAULT 0,
  TT_vFrete            NUMERIC(18,4) DEFAULT 0,
  TT_vSeg              NUMERIC(18,4) DEFAULT 0,
  TT_vDesc             NUMERIC(18,4) DEFAULT 0,
  TT_vII               NUMERIC(18,4) DEFAULT 0,
  TT_vIPI              NUMERIC(18,4) DEFAULT 0,
  TT_vIPIDevol         NUMERIC(18,4) DEFAULT 0,
  TT_vPIS              NUMERIC(18,4) DEFAULT 0,
  TT_vCOFINS           NUMERIC(18,4) DEFAULT 0,
  TT_vOUTRO            NUMERIC(18,4) DEFAULT 0,
  TT_vNF               NUMERIC(18,4) DEFAULT 0,
  TT_vTotTrib          NUMERIC(18,4) DEFAULT 0,
  TT_vFCPST            NUMERIC(18,4) DEFAULT 0,
  TT_vFCP              NUMERIC(18,4) DEFAULT 0,
  TT_vFUST             NUMERIC(18,4) DEFAULT 0,
  TT_vFUNTTEL          NUMERIC(18,4) DEFAULT 0,
  TT_vRetPIS           NUMERIC(18,4) DEFAULT 0,
  TT_vRetCOFINS        NUMERIC(18,4) DEFAULT 0,
  TT_vRetCSLL          NUMERIC(18,4) DEFAULT 0,
  TT_vRetIRRF          NUMERIC(18,4) DEFAULT 0,
  Inf_AdFisco          BLOB SUB_TYPE TEXT,
  Inf_Adicionais_Comp  BLOB SUB_TYPE TEXT,
  Inf_Adicionais       BLOB SUB_TYPE TEXT,
  NumeroCaixa          INTEGER,
  NumeroECF            INTEGER,
  NumeroCOO            INTEGER,
  IdRegistroPDV        VARCHAR(40),
  Validada             CHAR(1) DEFAULT 'N',
  Impressa             CHAR(1) DEFAULT 'N',
  QrCodeTexto          VARCHAR(1000),
  XML_NFe              BLOB SUB_TYPE TEXT,
  xMotivo              VARCHAR(512),
  RecebimentoStatus    INTEGER,
  RecebimentoProtocolo VARCHAR(20),
  RecebimentoData      TIMESTAMP,
  digVal               VARCHAR(60),
  Erro                 BLOB SUB_TYPE TEXT,
  CONSTRAINT TNFENOTA_PK PRIMARY KEY (Empresa, IdNota)
);
CREATE INDEX TNFENOTA_NUMERO ON TNFeNota (Empresa, Ambiente, Modelo, Serie, nNF);
CREATE SEQUENCE TNFeNota_Gen;

/* The agricultural group of a document: its transit guide and the prescriptions of its pesticides. */
CREATE TABLE TNFeGuiaTransito (
  Empresa INTEGER NOT NULL,
  IdNota  INTEGER NOT NULL,
  tipo    SMALLINT,
  uf      CHAR(2),
  serie   VARCHAR(9),
  numero  VARCHAR(9),
  CONSTRAINT TNFEGUIATRANSITO_PK PRIMARY KEY (Empresa, IdNota)
);

CREATE TABLE TNFeDefensivo (
  Empresa      INTEGER NOT NULL,
  IdNota       INTEGER NOT NULL,
  NReceituario VARCHAR(30),
  CPFRespTec   VARCHAR(11)
);
CREATE INDEX TNFEDEFENSIVO_NOTA ON TNFeDefensivo (Empresa, IdNota);

/* The billing data of an NFCom document, written by the NFCom class; the document clears it on save. */
CREATE TABLE TNFComFaturamento (
  Empresa       INTEGER NOT NULL,
  IdNota        INTEGER NOT NULL,
  tpFat         SMALLINT DEFAULT 0,
  codAssinante  VARCHAR(30),
  tpAssinante   SMALLINT,
  tpServUtil    SMALLINT,
  nContrato     VARCHAR(20),
  dtContratoINI DATE,
  dtContratoFIM DATE,
  NroTermPrinc  VARCHAR(12),
  cUFPrinc      VARCHAR(2),
  CompetFat     DATE,
  dtVencimento  DATE,
  dtPerUsoINI   DATE,
  dtPerUsoFIM   DATE,
  codBarras     VARCHAR(48),
  codDebAuto    VARCHAR(20),
  codBanco      VARCHAR(5),
  codAgencia    VARCHAR(10),
  urlQRCodePIX  VARCHAR(2000),
  ender_Dif     CHAR(1) DEFAULT 'N',
  ender_xLgr    VARCHAR(60),
  ender_Nro     VARCHAR(60),
  ender_xCpl    VARCHAR(60),
  ender_xBairro VARCHAR(60),
  ender_cMun    INTEGER,
  ender_xMun    VARCHAR(60),
  ender_CEP     INTEGER,
  ender_UF      CHAR(2),
  ender_Fone    VARCHAR(14),
  ender_eMail   VARCHAR(60),
  CONSTRAINT TNFCOMFATURAMENTO_PK PRIMARY KEY (Empresa, IdNota)
);

/* Numbers the authority answered as duplicates (204, 539), with the key it holds for them. */
CREATE TABLE TNFEEmDuplicidade (
  RecebimentoStatus INTEGER NOT NULL,
  Numero            INTEGER NOT NULL,
  RecebimentoMsg    VARCHAR(512),
  Chave             VARCHAR(44) NOT NULL,
  CONSTRAINT TNFEEMDUPLICIDADE_PK PRIMARY KEY (Chave)
);

/* Fiscal events of a document (its transmissions, cancellations) with the authority's answer. */
CREATE TABLE TNFeEvento (
  Empresa        INTEGER NOT NULL,
  IdNota         INTEGER NOT NULL,
  IdEvento       INTEGER NOT NULL,
  IdUsuario      INTEGER,
  Status         VARCHAR(20),
  TipoEvento     SMALLINT DEFAULT 0 NOT NULL,
  EventoID       VARCHAR(10),
  DataEmissao    TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  DataEnvio      TIMESTAMP,
  ProtocoloEnvio VARCHAR(20),
  Retorno        VARCHAR(600),
  DataRetorno    TIMESTAMP,
  CNPJCPF        VARCHAR(20),
  Descricao      VARCHAR(60),
  XML_Retorno    BLOB SUB_TYPE TEXT,
  Xml_Evento     BLOB SUB_TYPE TEXT,
  CONSTRAINT TNFEEVENTO_PK PRIMARY KEY (Empresa, IdNota, IdEvento)
);

ALTER TABLE TNFeNota ADD IdFazenda INTEGER;

CREATE TABLE TNFEInutilizacao (
  Empresa        INTEGER NOT NULL,
  IdInutilizacao INTEGER NOT NULL,
  Ano            INTEGER,
  CNPJ           VARCHAR(20),
  Mod            INTEGER,
  Serie          INTEGER,
  nNFini         INTEGER,
  nNFfim         INTEGER,
  xJust          VARCHAR(255),
  cStat          INTEGER,
  xMotivo        VARCHAR(600),
  dhRecbto       TIMESTAMP,
  Protocolo      VARCHAR(20),
  XML            BLOB SUB_TYPE TEXT,
  Usuario        VARCHAR(30),
  tpAmb          VARCHAR(1),
  CONSTRAINT TNFEINUTILIZACAO_PK PRIMARY KEY (Empresa, IdInutilizacao)
);
CREATE INDEX TNFEINUTILIZACAO_FAIXA ON TNFEInutilizacao (Empresa, Serie, Mod, nNFini);
CREATE INDEX TNFEINUTILIZACAO_PROTOCOLO ON TNFEInutilizacao (Empresa, Protocolo);
