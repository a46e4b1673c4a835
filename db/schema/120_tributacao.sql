/* Tax registers: ICMS groups with their rates per state, ICMS situation codes, NCM with the IPI table,
   CEST, PIS/COFINS groups and CFOP. Products point to the ICMS and PIS/COFINS groups, the NCM and the CEST. */

CREATE TABLE TEstTributacao (
  IdTributacao      INTEGER NOT NULL,
  Descricao         VARCHAR(60),
  Tipo              SMALLINT DEFAULT 0 NOT NULL,
  Usuario           VARCHAR(30),
  LimiteMaximo      DOUBLE PRECISION DEFAULT 0,
  AproveitarCredito CHAR(1) DEFAULT 'N',
  GrupoConv52       CHAR(1) DEFAULT 'N',
  Obs               VARCHAR(1000),
  CONSTRAINT TESTTRIBUTACAO_PK PRIMARY KEY (IdTributacao)
);

/* A group's rates in one state; the group's rows go with it. */
CREATE TABLE TEstTributacaoEstados (
  IdTributacao    INTEGER NOT NULL,
  Estado          VARCHAR(4) NOT NULL,
  AliqCompra      NUMERIC(15,4) DEFAULT 0,
  AliqCompraRed   NUMERIC(15,4) DEFAULT 0,
  AliqVenda       NUMERIC(15,4) DEFAULT 0,
  AliqReducao     NUMERIC(15,4) DEFAULT 0,
  Aliq_FCP_Dest   NUMERIC(15,4) DEFAULT 0,
  IcmsST_MVA      NUMERIC(15,4) DEFAULT 0,
  IcmsST_Reducao  NUMERIC(15,4) DEFAULT 0,
  IcmsST_Aliquota NUMERIC(15,4) DEFAULT 0,
  CBenef          VARCHAR(10),
  Usuario         VARCHAR(30),
  CONSTRAINT TESTTRIBUTACAOESTADOS_PK PRIMARY KEY (IdTributacao, Estado),
  CONSTRAINT FK_TESTTRIBUTACAOESTADOS_TRIB FOREIGN KEY (IdTributacao) REFERENCES TEstTributacao (IdTributacao)
    ON DELETE CASCADE
);

/* ICMS situation codes of the normal regime, keyed by their number. */
CREATE TABLE TGerCST (
  IdCST     INTEGER NOT NULL,
  CST_CSOSN VARCHAR(3) NOT NULL,
  Descricao VARCHAR(200),
  CONSTRAINT TGERCST_PK PRIMARY KEY (IdCST)
);

INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (0, '00', 'Tributada integralmente');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (2, '02', 'Tributação monofásica própria sobre combustíveis');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao)
  VALUES (10, '10', 'Tributada e com cobrança do ICMS por substituição tributária');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao)
  VALUES (15, '15', 'Tributação monofásica própria e com responsabilidade pela retenção sobre combustíveis');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (20, '20', 'Com redução de base de cálculo');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao)
  VALUES (30, '30', 'Isenta ou não tributada e com cobrança do ICMS por substituição tributária');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (40, '40', 'Isenta');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (41, '41', 'Não tributada');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (50, '50', 'Suspensão');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (51, '51', 'Diferimento');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao)
  VALUES (53, '53', 'Tributação monofásica sobre combustíveis com recolhimento diferido');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao)
  VALUES (60, '60', 'ICMS cobrado anteriormente por substituição tributária');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao)
  VALUES (61, '61', 'Tributação monofásica sobre combustíveis cobrada anteriormente');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao)
  VALUES (70, '70', 'Com redução de base de cálculo e cobrança do ICMS por substituição tributária');
INSERT INTO TGerCST (IdCST, CST_CSOSN, Descricao) VALUES (90, '90', 'Outras');

/* NCM with the approximate tax burden of its goods, keyed by code (as typed) and IPI exception. */
CREATE TABLE TEstNcm (
  Codigo            VARCHAR(10) NOT NULL,
  Excecao           INTEGER DEFAULT 0 NOT NULL,
  Descricao         VARCHAR(1000),
  Municipal         NUMERIC(15,4) DEFAULT 0,
  Estadual          NUMERIC(15,4) DEFAULT 0,
  AliqNacional      NUMERIC(15,4) DEFAULT 0,
  AliqInternacional NUMERIC(15,4) DEFAULT 0,
  IdGrupoICMS       INTEGER,
  CalculaFCPST      CHAR(1) DEFAULT 'N',
  Customizado       CHAR(1) DEFAULT 'N',
  BeneficioFiscal   SMALLINT DEFAULT 0,
  IdUsuario         INTEGER,
  Vigencia_Inicio   DATE,
  Vigencia_Fim      DATE,
  CONSTRAINT TESTNCM_PK PRIMARY KEY (Codigo, Excecao),
  CONSTRAINT FK_TESTNCM_TRIBUTACAO FOREIGN KEY (IdGrupoICMS) REFERENCES TEstTributacao (IdTributacao)
);

/* IPI situation and rate by NCM. */
CREATE TABLE TIPI (
  NCM      VARCHAR(10) NOT NULL,
  CST      VARCHAR(2),
  Aliquota NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TIPI_PK PRIMARY KEY (NCM)
);

/* A CEST applies to an NCM or an NCM prefix; an empty NCM means any. */
CREATE TABLE TEstCEST (
  CEST      VARCHAR(7) NOT NULL,
  NCM       VARCHAR(10) DEFAULT '' NOT NULL,
  Descricao VARCHAR(1000),
  Tabela    VARCHAR(20),
  AliqMVA   NUMERIC(15,4) DEFAULT 0,
  AliqMVA1  NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TESTCEST_PK PRIMARY KEY (CEST, NCM)
);

CREATE TABLE TEstGrupoPisCofins (
  Empresa                   INTEGER NOT NULL,
  IdGrupoPisCofins          INTEGER NOT NULL,
  Descricao                 VARCHAR(60),
  entrada_pis_cst           VARCHAR(2),
  entrada_pis_aliq          NUMERIC(15,4) DEFAULT 0,
  entrada_cofins_cst        VARCHAR(2),
  entrada_cofins_aliq       NUMERIC(15,4) DEFAULT 0,
  entrada_tipo_credito_id   INTEGER,
  saida_pis_cst             VARCHAR(2),
  saida_pis_aliq            NUMERIC(15,4) DEFAULT 0,
  saida_cofins_cst          VARCHAR(2),
  saida_cofins_aliq         NUMERIC(15,4) DEFAULT 0,
  saida_natureza_receita_id INTEGER,
  CONSTRAINT TESTGRUPOPISCOFINS_PK PRIMARY KEY (Empresa, IdGrupoPisCofins)
);

/* CFOP codes are text: looked up bound as typed, a code that is not a number simply is not found. */
CREATE TABLE TGerCFOP (
  Codigo                  VARCHAR(4) NOT NULL,
  Descricao               VARCHAR(500),
  IdRelacionada           VARCHAR(4),
  MovimentaEstoque        CHAR(1) DEFAULT 'S',
  ImpostoSuspenso         CHAR(1) DEFAULT 'N',
  NatBaseCredito          VARCHAR(2),
  DescricaoNatBaseCredito VARCHAR(200),
  CONSTRAINT TGERCFOP_PK PRIMARY KEY (Codigo)
);
