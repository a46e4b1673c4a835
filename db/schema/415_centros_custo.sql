/* Cost centres, expense types, the predefined cost split of an owner and the cost-centre or fixed-asset
   shares of financial records (modules TCCU, TPag). */

/* A tree per company; a root has no parent. Tipo: 0 others, 1 vehicles, 2 real estate, 3 equipment.
   ID_EXTERNO: the id in an outside system. Ids are MAX + 1 per company. */
CREATE TABLE TCCUCentroCusto (
  Empresa          INTEGER NOT NULL,
  IdCentroCusto    INTEGER NOT NULL,
  IdCentroCustoPai INTEGER,
  Descricao        VARCHAR(60),
  Abreviatura      VARCHAR(20),
  Tipo             SMALLINT DEFAULT 0 NOT NULL,
  Ativo            CHAR(1) DEFAULT 'S' NOT NULL,
  ID_EXTERNO       BIGINT,
  IdUsuario        INTEGER,
  CONSTRAINT TCCUCENTROCUSTO_PK PRIMARY KEY (Empresa, IdCentroCusto)
);

/* Run after every write of a cost centre. It keeps the tree sound: a centre whose parent is gone, is
   itself, or lies below it on a loop, becomes a root. */
SET TERM ^ ;
CREATE PROCEDURE AJUSTACENTROCUSTO
AS
DECLARE VARIABLE empresa INTEGER;
DECLARE VARIABLE id INTEGER;
DECLARE VARIABLE pai INTEGER;
DECLARE VARIABLE passos INTEGER;
DECLARE VARIABLE limite INTEGER;
BEGIN
  UPDATE TCCUCentroCusto c SET c.IdCentroCustoPai = NULL
   WHERE c.IdCentroCustoPai IS NOT NULL
     AND (c.IdCentroCustoPai = c.IdCentroCusto
          OR NOT EXISTS (SELECT 1 FROM TCCUCentroCusto p
                          WHERE p.Empresa = c.Empresa AND p.IdCentroCusto = c.IdCentroCustoPai));
  /* Every parent now exists: a walk up either reaches a root or goes round a loop. A loop is cut at its
     lowest id, the first of its centres whose walk comes back to itself; the walk of a centre hanging below
     a loop ends after as many steps as there are centres. */
  SELECT COUNT(*) FROM TCCUCentroCusto INTO :limite;
  FOR SELECT Empresa, IdCentroCusto FROM TCCUCentroCusto WHERE IdCentroCustoPai IS NOT NULL
      ORDER BY Empresa, IdCentroCusto INTO :empresa, :id DO
  BEGIN
    pai = (SELECT IdCentroCustoPai FROM TCCUCentroCusto WHERE Empresa = :empresa AND IdCentroCusto = :id);
    passos = 0;
    WHILE (pai IS NOT NULL AND pai <> id AND passos < limite) DO
    BEGIN
      pai = (SELECT IdCentroCustoPai FROM TCCUCentroCusto WHERE Empresa = :empresa AND IdCentroCusto = :pai);
      passos = passos + 1;
    END
    IF (pai = id) THEN
      UPDATE TCCUCentroCusto SET IdCentroCustoPai = NULL WHERE Empresa = :empresa AND IdCentroCusto = :id;
  END
END^
SET TERM ; ^

/* Ids are MAX + 1 over the whole table; Booleans 'S'/'N'. */
CREATE TABLE TPagDespesaTipo (
  IdDespesaTipo           INTEGER NOT NULL,
  IdDespesaGrupo          INTEGER,
  Descricao               VARCHAR(60),
  Ativo                   CHAR(1) DEFAULT 'S',
  ImprimeRecibo           CHAR(1) DEFAULT 'N',
  PermiteAlterarTipoCusto CHAR(1) DEFAULT 'N',
  CustoPredefinido        CHAR(1) DEFAULT 'N',
  IdFornecedor            INTEGER,
  CONSTRAINT TPAGDESPESATIPO_PK PRIMARY KEY (IdDespesaTipo)
);

/* The fixed split of one owner over cost centres and chart-of-accounts entries by percentage. The owner is
   named by one key column: an expense type, a financial operation or a document origin. Ids are MAX + 1 per
   company. */
CREATE TABLE TCCUPredefinido (
  Empresa           INTEGER NOT NULL,
  IdPredefinido     INTEGER NOT NULL,
  IdCentroCusto     INTEGER NOT NULL,
  IdPlanoConta      INTEGER,
  Percentual        DOUBLE PRECISION DEFAULT 0 NOT NULL,
  IdTipoDespesa     INTEGER,
  IdCtaOperacao     INTEGER,
  IdOrigemDocumento INTEGER,
  IdUsuario         INTEGER,
  CONSTRAINT TCCUPREDEFINIDO_PK PRIMARY KEY (Empresa, IdPredefinido),
  CONSTRAINT TCCUPREDEFINIDO_FK1 FOREIGN KEY (Empresa, IdCentroCusto) REFERENCES TCCUCentroCusto (Empresa, IdCentroCusto),
  CONSTRAINT TCCUPREDEFINIDO_FK2 FOREIGN KEY (IdTipoDespesa) REFERENCES TPagDespesaTipo (IdDespesaTipo),
  CONSTRAINT TCCUPREDEFINIDO_FK3 FOREIGN KEY (Empresa, IdCtaOperacao) REFERENCES TCtaOperacao (Empresa, IdOperacao)
);

CREATE INDEX IDX_TCCUPREDEFINIDO_TIPODESPESA ON TCCUPredefinido (Empresa, IdTipoDespesa);
CREATE INDEX IDX_TCCUPREDEFINIDO_OPERACAO ON TCCUPredefinido (Empresa, IdCtaOperacao);

/* One share of a financial record's value: over a cost centre (TipoLancamento 0) or a fixed asset (1).
   ORIGEM is the kind of the record (1 payable, 2 receivable, 3 register entry, 4 ledger posting, 5 cost
   credit, 6 employee posting) and its id sits in that kind's column. TIPO: 'R', 'P' or 'L'. The centre and
   the asset are not foreign keys: a share of one that is gone is left out when read. Ids are MAX + 1 per
   company. */
CREATE TABLE TCCUMovimento (
  Empresa           INTEGER NOT NULL,
  IdMovimento       INTEGER NOT NULL,
  IdUsuario         INTEGER,
  Tipo              CHAR(1) DEFAULT 'R',
  TipoLancamento    SMALLINT DEFAULT 0 NOT NULL,
  IdCentroCusto     INTEGER,
  IdPatrimonio      INTEGER,
  Data              DATE,
  Valor             NUMERIC(18,4) DEFAULT 0 NOT NULL,
  ValorBase         NUMERIC(18,4) DEFAULT 0 NOT NULL,
  ClienteFornecedor VARCHAR(60),
  Observacao        VARCHAR(255),
  IdRegistro        INTEGER,
  IdPeriodo         INTEGER,
  Origem            SMALLINT,
  IdPagDocumento    INTEGER,
  IdRecDocumento    INTEGER,
  IdCtaLancamento   INTEGER,
  IdCustoCredito    INTEGER,
  IdColLancamento   INTEGER,
  Indice            INTEGER,
  CONSTRAINT TCCUMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX IDX_TCCUMOVIMENTO_PAGDOCUMENTO ON TCCUMovimento (Empresa, IdPagDocumento);
CREATE INDEX IDX_TCCUMOVIMENTO_RECDOCUMENTO ON TCCUMovimento (Empresa, IdRecDocumento);
CREATE INDEX IDX_TCCUMOVIMENTO_REGISTRO ON TCCUMovimento (Empresa, IdRegistro);
CREATE INDEX IDX_TCCUMOVIMENTO_CTALANCAMENTO ON TCCUMovimento (Empresa, IdCtaLancamento);
CREATE INDEX IDX_TCCUMOVIMENTO_CUSTOCREDITO ON TCCUMovimento (Empresa, IdCustoCredito);
CREATE INDEX IDX_TCCUMOVIMENTO_COLLANCAMENTO ON TCCUMovimento (Empresa, IdColLancamento);
