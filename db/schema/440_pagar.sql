/* Payables (module TPag). */

/* A movement of a supplier's credit: granted (positive) or used (negative), under a register entry. */
CREATE TABLE TPagCreditoMovimento (
  Empresa        INTEGER NOT NULL,
  IdMovimento    INTEGER NOT NULL,
  IdFornecedor   INTEGER,
  TipoMovimento  SMALLINT DEFAULT 1,
  Data           DATE,
  Valor          NUMERIC(15,4) DEFAULT 0,
  IdRegistro     INTEGER,
  IdPagDocumento INTEGER,
  IdPagBaixa     INTEGER,
  IdRecBaixa     INTEGER,
  Descricao      VARCHAR(200),
  Usuario        VARCHAR(30),
  CONSTRAINT TPAGCREDITOMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX IDX_TPAGCREDITOMOV_REGISTRO ON TPagCreditoMovimento (Empresa, IdRegistro);
CREATE SEQUENCE TPagCreditoMovimento_Gen;

/* A payable document; one made for an expense posting carries the posting in IdCtaLancamento. */
CREATE TABLE TPagDocumento (
  Empresa         INTEGER NOT NULL,
  IdDocumento     INTEGER NOT NULL,
  IdCtaLancamento INTEGER,
  Valor           NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TPAGDOCUMENTO_PK PRIMARY KEY (Empresa, IdDocumento)
);

CREATE INDEX IDX_TPAGDOCUMENTO_LANC ON TPagDocumento (Empresa, IdCtaLancamento);

/* The instalments of a payable document. */
CREATE TABLE TPagParcela (
  Empresa     INTEGER NOT NULL,
  IdParcela   INTEGER NOT NULL,
  IdDocumento INTEGER NOT NULL,
  Valor       NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TPAGPARCELA_PK PRIMARY KEY (Empresa, IdParcela)
);

CREATE INDEX IDX_TPAGPARCELA_DOCUMENTO ON TPagParcela (Empresa, IdDocumento);

/* An employee posting (module TCol); one made by a ledger posting carries it in IdCtaLancamento. */
CREATE TABLE TColLancamento (
  Empresa         INTEGER NOT NULL,
  IdLancamento    INTEGER NOT NULL,
  IdCtaLancamento INTEGER,
  IdColaborador   INTEGER,
  Valor           NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TCOLLANCAMENTO_PK PRIMARY KEY (Empresa, IdLancamento)
);

CREATE INDEX IDX_TCOLLANCAMENTO_CTA ON TColLancamento (Empresa, IdCtaLancamento);
