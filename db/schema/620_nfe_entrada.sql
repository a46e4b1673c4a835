/* Incoming invoices of suppliers: the entry operation natures with their CST/CFOP matrix, the invoices'
   item rows beside their stock movements, the purchase orders an invoice receives, the quantity
   differences against them and the accounting periods of the recipients. */

/* An entry operation nature: what the entry does to stock, costs and statistics. */
CREATE TABLE TNFNOperacao (
  IdOperacao                INTEGER NOT NULL,
  Descricao                 VARCHAR(60),
  MovimentaEstoque          CHAR(1) DEFAULT 'S',
  MovimentaEstoqueContabil  CHAR(1) DEFAULT 'N',
  AtualizaCusto             CHAR(1) DEFAULT 'S',
  AtualizaEstatistica       CHAR(1) DEFAULT 'S',
  AjustarPisCofinsPeloGrupo CHAR(1) DEFAULT 'N',
  Usuario                   VARCHAR(30),
  CONSTRAINT TNFNOPERACAO_PK PRIMARY KEY (IdOperacao)
);

/* The entry CST and CFOP of a nature per group purpose, ICMS group kind and interstate purchase. */
CREATE TABLE TNFNOperacaoTributacao (
  IdOperacao         INTEGER NOT NULL,
  IdGrupoTipo        SMALLINT NOT NULL,
  TipoICMS           SMALLINT NOT NULL,
  Interestadual      CHAR(1) DEFAULT 'N' NOT NULL,
  SituacaoTributaria VARCHAR(4),
  CFOP               VARCHAR(5),
  CONSTRAINT TNFNOPERACAOTRIBUTACAO_PK PRIMARY KEY (IdOperacao, IdGrupoTipo, TipoICMS, Interestadual)
);

/* The fiscal data of an incoming invoice's item, on the item's (last) stock movement. */
CREATE TABLE TNFNProduto (
  Empresa                   INTEGER NOT NULL,
  IdMovimento               INTEGER NOT NULL,
  IdNota                    INTEGER NOT NULL,
  CodTipoCredito            VARCHAR(3),
  OrigMercadoria            SMALLINT DEFAULT 0,
  ImpostoSuspenso           CHAR(1) DEFAULT 'N',
  IdGrupoIcms               INTEGER,
  GrupoIcms_Origem          SMALLINT DEFAULT 0,
  CFOP                      VARCHAR(5),
  NCM_Codigo                VARCHAR(10),
  NCM_Excecao               INTEGER DEFAULT 0,
  NCM_Status                SMALLINT DEFAULT 0,
  CodCEST                   VARCHAR(7),
  CEST_Codigo               VARCHAR(7),
  CEST_NCM                  VARCHAR(10),
  CEST_MVA                  NUMERIC(15,4) DEFAULT 0,
  CEST_MVA_NOCO             NUMERIC(15,4) DEFAULT 0,
  CEST_Origem               SMALLINT DEFAULT 0,
  CEST_Status               SMALLINT DEFAULT 0,
  CEST_Mensagem             VARCHAR(250),
  NumeroSerie               VARCHAR(60),
  ItemRetalho               CHAR(1) DEFAULT 'N',
  CSTIcms                   VARCHAR(4),
  IcmsBaseCalculo           NUMERIC(15,4) DEFAULT 0,
  IcmsReducao               NUMERIC(15,4) DEFAULT 0,
  IcmsAliquota              NUMERIC(15,4) DEFAULT 0,
  IcmsValor                 NUMERIC(15,4) DEFAULT 0,
  ICMSpCredSN               NUMERIC(15,4) DEFAULT 0,
  ICMSvCredICMSSN           NUMERIC(15,4) DEFAULT 0,
  IcmsPropriopRedBC         NUMERIC(15,4) DEFAULT 0,
  IcmsPropriopICMS          NUMERIC(15,4) DEFAULT 0,
  IcmsSubModBCST            SMALLINT DEFAULT 0,
  IcmsSubMargem             NUMERIC(15,4) DEFAULT 0,
  IcmsSubBaseCalculo        NUMERIC(15,4) DEFAULT 0,
  IcmsSubAliquota           NUMERIC(15,4) DEFAULT 0,
  IcmsSubValor              NUMERIC(15,4) DEFAULT 0,
  IcmsSubRecolhido          NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtraManual        CHAR(1) DEFAULT 'N',
  IcmsSubExtraBCBruta       NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtrapMVA          NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtrapRedBC        NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtraBase          NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtraAliq          NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtraValor         NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtraDevido        NUMERIC(15,4) DEFAULT 0,
  IcmsSubExtraRecolher      NUMERIC(15,4) DEFAULT 0,
  IPICST                    VARCHAR(2),
  IPIBaseCalculo            NUMERIC(15,4) DEFAULT 0,
  IPIPercentual             NUMERIC(15,4) DEFAULT 0,
  IPIValor                  NUMERIC(15,4) DEFAULT 0,
  IPIEmValor                CHAR(1) DEFAULT 'N',
  PisCST                    VARCHAR(2),
  PisBaseCalculo            NUMERIC(15,4) DEFAULT 0,
  PisAliquota               NUMERIC(15,4) DEFAULT 0,
  PisValor                  NUMERIC(15,4) DEFAULT 0,
  CofinsCST                 VARCHAR(2),
  CofinsBaseCalculo         NUMERIC(15,4) DEFAULT 0,
  CofinsAliquota            NUMERIC(15,4) DEFAULT 0,
  CofinsValor               NUMERIC(15,4) DEFAULT 0,
  FCPSTRecolhidoBaseCalculo NUMERIC(15,4) DEFAULT 0,
  FCPSTRecolhidoAliquota    NUMERIC(15,4) DEFAULT 0,
  FCPSTRecolhidoValor       NUMERIC(15,4) DEFAULT 0,
  FCPSTDevidoBaseCalculo    NUMERIC(15,4) DEFAULT 0,
  FCPSTDevidoAliquota       NUMERIC(15,4) DEFAULT 0,
  FCPSTDevidoValor          NUMERIC(15,4) DEFAULT 0,
  BaseIsentas               NUMERIC(15,4) DEFAULT 0,
  Outros                    NUMERIC(15,4) DEFAULT 0,
  Seguro                    NUMERIC(15,4) DEFAULT 0,
  Acrescimo                 NUMERIC(15,4) DEFAULT 0,
  Despesas                  NUMERIC(15,4) DEFAULT 0,
  FreteExtra                NUMERIC(15,4) DEFAULT 0,
  AbcFarmaCusto             NUMERIC(15,4) DEFAULT 0,
  AbcFarmaMargem            NUMERIC(15,4) DEFAULT 0,
  AbcFarmaPreco             NUMERIC(15,4) DEFAULT 0,
  AbcFarmaMsg               VARCHAR(250),
  FreteNota                 NUMERIC(15,4) DEFAULT 0,
  FreteNotaAliquota         NUMERIC(15,4) DEFAULT 0,
  FreteNotaIcms             NUMERIC(15,4) DEFAULT 0,
  xml_cProd                 VARCHAR(60),
  xml_nItem                 INTEGER,
  xml_cEAN                  VARCHAR(14),
  xml_xProd                 VARCHAR(120),
  xml_NCM                   VARCHAR(8),
  xml_CFOP                  VARCHAR(4),
  xml_uCom                  VARCHAR(6),
  xml_qCom                  NUMERIC(15,4) DEFAULT 0,
  xml_vUnCom                NUMERIC(15,4) DEFAULT 0,
  xml_vProd                 NUMERIC(15,4) DEFAULT 0,
  xml_cEANTrib              VARCHAR(14),
  xml_uTrib                 VARCHAR(6),
  xml_qTrib                 NUMERIC(15,4) DEFAULT 0,
  xml_vUnTrib               NUMERIC(15,4) DEFAULT 0,
  xml_CEST                  VARCHAR(7),
  xml_med_cProdANVISA       VARCHAR(13),
  xml_med_vPMC              NUMERIC(15,4) DEFAULT 0,
  xml_Pis_CST               VARCHAR(2),
  xml_Pis_vBC               NUMERIC(15,4) DEFAULT 0,
  xml_Pis_pPis              NUMERIC(15,4) DEFAULT 0,
  xml_Pis_vPis              NUMERIC(15,4) DEFAULT 0,
  xml_Pis_qBCProd           NUMERIC(15,4) DEFAULT 0,
  xml_Pis_vAliqProd         NUMERIC(15,4) DEFAULT 0,
  xml_Cofins_CST            VARCHAR(2),
  xml_Cofins_vBC            NUMERIC(15,4) DEFAULT 0,
  xml_Cofins_pCofins        NUMERIC(15,4) DEFAULT 0,
  xml_Cofins_vCofins        NUMERIC(15,4) DEFAULT 0,
  xml_Cofins_qBCProd        NUMERIC(15,4) DEFAULT 0,
  xml_Cofins_vAliqProd      NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TNFNPRODUTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX IDX_TNFNPRODUTO_NOTA ON TNFNProduto (Empresa, IdNota);

/* The purchase orders an invoice receives. */
CREATE TABLE TNFNPedidoDeCompra (
  Empresa  INTEGER NOT NULL,
  IdNota   INTEGER NOT NULL,
  IdPedido INTEGER NOT NULL,
  CONSTRAINT TNFNPEDIDODECOMPRA_PK PRIMARY KEY (Empresa, IdNota, IdPedido)
);

/* What an invoice brought in another quantity than its purchase orders asked. */
CREATE TABLE TNFNDIFERENCAQTDEPRODUTOS (
  Empresa       INTEGER NOT NULL,
  IdNota        INTEGER NOT NULL,
  IdProduto     INTEGER NOT NULL,
  Descricao     VARCHAR(120),
  QtdeRecebida  NUMERIC(15,4) DEFAULT 0,
  QtdePedida    NUMERIC(15,4) DEFAULT 0,
  Desconsiderar CHAR(1) DEFAULT 'N',
  CONSTRAINT TNFNDIFERENCAQTDEPRODUTOS_PK PRIMARY KEY (Empresa, IdNota, IdProduto)
);

/* The accounting periods (first day) in which a recipient has incoming invoices. */
CREATE TABLE TNFNCompetencia (
  Competencia DATE NOT NULL,
  IdPessoa    INTEGER NOT NULL,
  CONSTRAINT TNFNCOMPETENCIA_PK PRIMARY KEY (Competencia, IdPessoa)
);
