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
