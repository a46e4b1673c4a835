/* The companies of the installation; every business table is keyed by the company code (Empresa). */

CREATE TABLE TGerEmpresa (
  Codigo                   INTEGER NOT NULL,
  Tipo                     INTEGER DEFAULT 0,
  RazaoSocial              VARCHAR(60),
  NomeFantasia             VARCHAR(60),
  Pessoa                   CHAR(1) DEFAULT 'J',
  CpfCnpj                  VARCHAR(18),
  RGIE                     VARCHAR(20),
  IMunicipal               VARCHAR(20),
  CNAE                     VARCHAR(10),
  CRT                      CHAR(1) DEFAULT '1',
  Ativa                    CHAR(1) DEFAULT 'S',
  CreditoOutorgado         CHAR(1) DEFAULT 'S',
  NumeroUltimoPDV          INTEGER DEFAULT 0,
  Endereco                 VARCHAR(60),
  Numero                   VARCHAR(10),
  Bairro                   VARCHAR(60),
  IdCidade                 INTEGER,
  CEP                      VARCHAR(10),
  Telefone                 VARCHAR(20),
  Fax                      VARCHAR(20),
  SegmentosMercadoria      VARCHAR(200),
  CreditoIcmsLimitado      CHAR(1) DEFAULT 'N',
  CreditoIcmsLimiteMaximo  DOUBLE PRECISION DEFAULT 0,
  CreditoIcmsForcarCalculo CHAR(1) DEFAULT 'N',
  Atividade                INTEGER DEFAULT 0,
  Juros_Tipo               INTEGER DEFAULT 0,
  Juros_APartir            INTEGER DEFAULT 0,
  Juros_Juros              DOUBLE PRECISION DEFAULT 0,
  Juros_Multa              DOUBLE PRECISION DEFAULT 0,
  CONSTRAINT TGEREMPRESA_PK PRIMARY KEY (Codigo)
);

/* Economic activities: MVA, reduction and rate of the ICMS substitution of items sold to that activity. */
CREATE TABLE TGerCNAE (
  CNAE      VARCHAR(10) NOT NULL,
  Descricao VARCHAR(200),
  MVA       DOUBLE PRECISION DEFAULT 0,
  Reducao   DOUBLE PRECISION DEFAULT 0,
  Aliquota  DOUBLE PRECISION DEFAULT 0,
  CONSTRAINT TGERCNAE_PK PRIMARY KEY (CNAE)
);
