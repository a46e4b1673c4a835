/* Batches of products and their movements, serial numbers, grid attributes with their values, and the
   components of composed products. */

/* How a product is composed (0: not composed), the base weight of a butchery carcass and the composition's
   loss; the same on every row of the product. */
ALTER TABLE TEstProduto
  ADD TipoComposicao  SMALLINT DEFAULT 0,
  ADD PesoBaseAcougue DOUBLE PRECISION DEFAULT 0,
  ADD ComposicaoPerca DOUBLE PRECISION DEFAULT 0;

/* A numbered batch of a principal product in a company. Saldo is kept by the movement trigger below; the
   program only reads it. */
CREATE TABLE TEstProdutoLote (
  Empresa            INTEGER NOT NULL,
  IdProdutoPrincipal INTEGER NOT NULL,
  Lote               VARCHAR(30) NOT NULL,
  Fabricacao         DATE,
  Vencimento         DATE,
  Saldo              NUMERIC(15,4) DEFAULT 0 NOT NULL,
  CONSTRAINT TESTPRODUTOLOTE_PK PRIMARY KEY (Empresa, IdProdutoPrincipal, Lote)
);

CREATE INDEX TESTPRODUTOLOTE_IDX_VENCIMENTO ON TEstProdutoLote (Empresa, IdProdutoPrincipal, Vencimento);

/* A quantity that enters (positive) or leaves (negative) a batch, tied to the stock movement it belongs to.
   IdProduto is the batch's principal product. Origem: MVT, AJU, GPC, DEV (a return of IdMovimentoLoteOrigem,
   whose QtdeDevolvida adds the returns). Status: V, R, P, C (cancelled), I, D. */
CREATE TABLE TEstProdutoMovimentoLote (
  Empresa               INTEGER NOT NULL,
  IdMovimentoLote       INTEGER NOT NULL,
  IdMovimentoLoteOrigem INTEGER,
  Tipo                  SMALLINT DEFAULT 0,
  DataMovimento         TIMESTAMP,
  Origem                VARCHAR(3) DEFAULT 'MVT' NOT NULL,
  Status                CHAR(1) DEFAULT 'V' NOT NULL,
  IdProduto             INTEGER NOT NULL,
  Lote                  VARCHAR(30) NOT NULL,
  Qtde                  NUMERIC(15,4) DEFAULT 0 NOT NULL,
  QtdeSngpc             NUMERIC(15,4) DEFAULT 0,
  QtdeDevolvida         NUMERIC(15,4) DEFAULT 0,
  IdMovimento           INTEGER,
  TipoMovimento         SMALLINT DEFAULT 0,
  IdPedido              INTEGER,
  IdInventario          INTEGER,
  IdNotaEntrada         INTEGER,
  IdUsuario             INTEGER,
  CONSTRAINT TESTPRODUTOMOVIMENTOLOTE_PK PRIMARY KEY (Empresa, IdMovimentoLote)
);

CREATE INDEX TESTPRODMOVLOTE_IDX_MOVIMENTO ON TEstProdutoMovimentoLote (Empresa, IdMovimento);
CREATE INDEX TESTPRODMOVLOTE_IDX_LOTE ON TEstProdutoMovimentoLote (Empresa, IdProduto, Lote);
CREATE INDEX TESTPRODMOVLOTE_IDX_PEDIDO ON TEstProdutoMovimentoLote (Empresa, IdPedido);

/* A batch's balance is the sum of its movements that are not cancelled: a row adds its quantity while it
   counts, takes it back when it stops counting or is deleted; a changed row moves only the difference. */
SET TERM ^ ;
CREATE TRIGGER TESTPRODUTOMOVIMENTOLOTE_SALDO FOR TEstProdutoMovimentoLote ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 0 AS
BEGIN
  IF (NOT INSERTING) THEN
    IF (OLD.Status <> 'C') THEN
      UPDATE TEstProdutoLote SET Saldo = Saldo - OLD.Qtde
       WHERE Empresa = OLD.Empresa AND IdProdutoPrincipal = OLD.IdProduto AND Lote = OLD.Lote;
  IF (NOT DELETING) THEN
    IF (NEW.Status <> 'C') THEN
      UPDATE TEstProdutoLote SET Saldo = Saldo + NEW.Qtde
       WHERE Empresa = NEW.Empresa AND IdProdutoPrincipal = NEW.IdProduto AND Lote = NEW.Lote;
END^
SET TERM ; ^

/* The serial numbers of the units of a product in stock. */
CREATE TABLE TEstProdutoNumSerie (
  IdProduto   INTEGER NOT NULL,
  NumeroSerie VARCHAR(60) NOT NULL,
  CONSTRAINT TESTPRODUTONUMSERIE_PK PRIMARY KEY (IdProduto, NumeroSerie)
);

/* Grid attributes (size, colour) and their values; TEstProdutoGrade links a variation to one value of each. */
CREATE TABLE TEstAtributoGrade (
  IdAtributo INTEGER NOT NULL,
  IdEmpresa  INTEGER,
  Descricao  VARCHAR(60),
  Ativo      CHAR(1) DEFAULT 'S',
  CONSTRAINT TESTATRIBUTOGRADE_PK PRIMARY KEY (IdAtributo)
);

CREATE TABLE TEstAtributoGradeValor (
  IdAtributoValor INTEGER NOT NULL,
  IdAtributo      INTEGER NOT NULL,
  Descricao       VARCHAR(60),
  CONSTRAINT TESTATRIBUTOGRADEVALOR_PK PRIMARY KEY (IdAtributoValor),
  CONSTRAINT TESTATRIBGRADEVALOR_FK_ATRIB FOREIGN KEY (IdAtributo) REFERENCES TEstAtributoGrade (IdAtributo)
);

/* The components of a composed product (a kit, the cuts of a carcass), per unit of the composed product. */
CREATE TABLE TEstProdutoComposicao (
  IdProdutoPrincipal INTEGER NOT NULL,
  IdProduto          INTEGER NOT NULL,
  Qtde               DOUBLE PRECISION DEFAULT 0,
  PercDePerca        DOUBLE PRECISION DEFAULT 0,
  Medida             DOUBLE PRECISION DEFAULT 0,
  Rateio             DOUBLE PRECISION DEFAULT 0,
  PodeTrocar         CHAR(1) DEFAULT 'N'
);

CREATE INDEX TESTPRODUTOCOMPOSICAO_IDX_PRINC ON TEstProdutoComposicao (IdProdutoPrincipal);
