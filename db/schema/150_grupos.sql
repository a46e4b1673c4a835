/* Product groups, sub-groups and classes (module TEst), and the commission grids of classes and products. */

/* A group gives its products their kind (tipo_produto) and purpose (IdTipo index, Tipo code, Finalidade name).
   tipo_produto is NOT NULL: the statement builder writes a nullable 0 as NULL, and the pizza configuration
   looks groups up by kind 0 as well. */
CREATE TABLE TEstGrupo (
  IdGrupo      INTEGER NOT NULL,
  Descricao    VARCHAR(60),
  tipo_produto SMALLINT DEFAULT 0 NOT NULL,
  IdTipo       SMALLINT DEFAULT 1,
  Tipo         CHAR(3) DEFAULT 'REV',
  Finalidade   VARCHAR(40),
  GrupoBalanca CHAR(1) DEFAULT 'N',
  Usuario      VARCHAR(30),
  CONSTRAINT TESTGRUPO_PK PRIMARY KEY (IdGrupo)
);

CREATE INDEX TESTGRUPO_IDX_TIPO_PRODUTO ON TEstGrupo (tipo_produto);

/* Sub-groups carry the kitchen printers and the restaurant complements of their products, both as
   comma lists of ids. A group that still has sub-groups cannot be deleted. */
CREATE TABLE TEstSubGrupo (
  IdSubGrupo       INTEGER NOT NULL,
  IdGrupo          INTEGER,
  Descricao        VARCHAR(60),
  Ajuste           CHAR(1),
  AjustePercentual NUMERIC(15,4),
  Ativo            CHAR(1) DEFAULT 'S',
  IdsImpressoras   VARCHAR(200),
  IdsComplementos  VARCHAR(1000),
  Usuario          VARCHAR(30),
  CONSTRAINT TESTSUBGRUPO_PK PRIMARY KEY (IdSubGrupo),
  CONSTRAINT TESTSUBGRUPO_FK_GRUPO FOREIGN KEY (IdGrupo) REFERENCES TEstGrupo (IdGrupo)
);

/* Classes: price adjustment, discount and commission rules, profit margin, the app's menu flag and image,
   and their own restaurant complements. */
CREATE TABLE TEstClasse (
  IdClasse           INTEGER NOT NULL,
  Descricao          VARCHAR(60),
  Ajuste             CHAR(1) DEFAULT 'N',
  AjustePercentual   NUMERIC(15,4),
  Desconto           CHAR(1) DEFAULT 'N',
  DescontoPercentual NUMERIC(15,4),
  MargemLucro        NUMERIC(15,4),
  Monitorado         CHAR(1) DEFAULT 'N',
  Mobile             CHAR(1) DEFAULT 'S',
  Imagem             INTEGER DEFAULT -1,
  ComissaoEspecial   CHAR(1) DEFAULT 'N',
  ComissaoVista      NUMERIC(15,4),
  ComissaoPrazo      NUMERIC(15,4),
  IdClassePai        INTEGER,
  IdsComplementos    VARCHAR(1000),
  Usuario            VARCHAR(30),
  CONSTRAINT TESTCLASSE_PK PRIMARY KEY (IdClasse)
);

/* Commission rates per salesperson of a class and of a principal product, per company. */
CREATE TABLE TEstClasseGradeComissao (
  Empresa        INTEGER NOT NULL,
  IdClasse       INTEGER NOT NULL,
  IdComissionado INTEGER NOT NULL,
  AVista         DOUBLE PRECISION DEFAULT 0,
  APrazo         DOUBLE PRECISION DEFAULT 0,
  Usuario        VARCHAR(30),
  CONSTRAINT TESTCLASSEGRADECOMISSAO_PK PRIMARY KEY (Empresa, IdClasse, IdComissionado)
);

CREATE TABLE TEstProdutoGradeComissao (
  Empresa            INTEGER NOT NULL,
  IdProdutoPrincipal INTEGER NOT NULL,
  IdComissionado     INTEGER NOT NULL,
  AVista             DOUBLE PRECISION DEFAULT 0,
  APrazo             DOUBLE PRECISION DEFAULT 0,
  Usuario            VARCHAR(30),
  CONSTRAINT TESTPRODUTOGRADECOMISSAO_PK PRIMARY KEY (Empresa, IdProdutoPrincipal, IdComissionado)
);
