/* Commissions by profitability: groups of salespeople with a commission rate per profitability band. */

/* A commission group; Faixas holds its rates per band of the company's thermometer, as text
   ("<i>,<product at sight>,<product on term>,<service at sight>,<service on term>;" per band).
   IdGrupoComissao is numbered MAX + 1 per company. */
CREATE TABLE TEstGrupoComissao (
  Empresa         INTEGER NOT NULL,
  IdGrupoComissao INTEGER NOT NULL,
  Descricao       VARCHAR(60),
  Faixas          BLOB SUB_TYPE TEXT,
  IdUsuario       INTEGER,
  CONSTRAINT TESTGRUPOCOMISSAO_PK PRIMARY KEY (Empresa, IdGrupoComissao)
);

/* Commission due on a receivable instalment that belongs to no order, written when receivables are
   renegotiated: the commission still pending on the old instalments, spread over the new ones. */
CREATE TABLE TRecComissao (
  Empresa        INTEGER NOT NULL,
  IdComissionado INTEGER NOT NULL,
  IdDocumento    INTEGER NOT NULL,
  IdParcela      INTEGER NOT NULL,
  TTComissao     NUMERIC(15,4) DEFAULT 0,
  Origem         VARCHAR(20),
  CONSTRAINT TRECCOMISSAO_PK PRIMARY KEY (Empresa, IdDocumento, IdParcela, IdComissionado)
);
