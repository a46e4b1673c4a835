/* What a product carries besides its rows: restaurant complements, flavours, photos and nutrition facts. */

/* Complements and complement groups in one table: a group is a row with grupo = 'S', a complement points to
   its group through idgrupo (or to none). */
CREATE TABLE TMrdComplemento (
  IdComplemento INTEGER NOT NULL,
  idgrupo       INTEGER,
  descricao     VARCHAR(32),
  valor         NUMERIC(15,4),
  ativo         CHAR(1) DEFAULT 'S',
  grupo         CHAR(1) DEFAULT 'N',
  obrigatorio   CHAR(1) DEFAULT 'N',
  qtde_minima   INTEGER,
  qtde_maxima   INTEGER,
  IdUsuario     INTEGER,
  CONSTRAINT TMRDCOMPLEMENTO_PK PRIMARY KEY (IdComplemento)
);

CREATE INDEX TMRDCOMPLEMENTO_IDX_GRUPO ON TMrdComplemento (idgrupo);

/* Flavours, and the flavours a product is offered in. A product's flavour row may outlive its flavour:
   readers join TEstSabor with LEFT JOIN. */
CREATE TABLE TEstSabor (
  IdSabor        INTEGER NOT NULL,
  Descricao      VARCHAR(60),
  ValorAdicional NUMERIC(15,4) DEFAULT 0,
  Usuario        VARCHAR(30),
  CONSTRAINT TESTSABOR_PK PRIMARY KEY (IdSabor)
);

CREATE TABLE TEstProdutoSabor (
  IdProduto INTEGER NOT NULL,
  IdSabor   INTEGER NOT NULL,
  Usuario   VARCHAR(30),
  CONSTRAINT TESTPRODUTOSABOR_PK PRIMARY KEY (IdProduto, IdSabor)
);

/* Pictures of a record, by company and the owner's key column (products: IdProduto); IdFoto is the position
   in the owner's list, the main image 'S' in ImgPrincipal. */
CREATE TABLE TFotos (
  Empresa      INTEGER NOT NULL,
  IdFoto       INTEGER NOT NULL,
  IdProduto    INTEGER,
  ImgPrincipal CHAR(1) DEFAULT 'N' NOT NULL,
  Foto         BLOB SUB_TYPE 0,
  CONSTRAINT TFOTOS_UK_PRODUTO UNIQUE (Empresa, IdProduto, IdFoto)
);

/* Serves a product's main photo first without a sort: the menu reads it once per product, and every sort
   takes a database-wide lock of the engine. */
CREATE DESCENDING INDEX TFOTOS_IDX_PRINCIPAL ON TFotos (Empresa, IdProduto, ImgPrincipal);

/* The nutrition-facts table of a product (its principal id). UnidadePorcao holds the unit's code as text. */
CREATE TABLE TEstProdutoInfoNutri (
  IdProduto              INTEGER NOT NULL,
  QTDPorcao              DOUBLE PRECISION DEFAULT 0,
  UnidadePorcao          VARCHAR(10),
  QTDPorcaoCaseira       DOUBLE PRECISION DEFAULT 0,
  ParteDecimalCaseira    INTEGER DEFAULT 0,
  MedidaCaseiraUtilizada INTEGER DEFAULT 0,
  ValorEnergetico        DOUBLE PRECISION DEFAULT 0,
  Carboidratos           DOUBLE PRECISION DEFAULT 0,
  Proteinas              DOUBLE PRECISION DEFAULT 0,
  GordurasTotais         DOUBLE PRECISION DEFAULT 0,
  GordurasSaturadas      DOUBLE PRECISION DEFAULT 0,
  GorduraTrans           DOUBLE PRECISION DEFAULT 0,
  Fibras                 DOUBLE PRECISION DEFAULT 0,
  Sodio                  DOUBLE PRECISION DEFAULT 0,
  CONSTRAINT TESTPRODUTOINFONUTRI_PK PRIMARY KEY (IdProduto)
);
