/* The restaurant menu: what the mobile app is offered of the catalogue, and the pizza menu. */

/* The app's menu groups are the product classes: a class offered to the app (Mobile = 'S') is a group, its
   parent class the group above it. Classes have no active flag or kind of their own. */
CREATE VIEW EstGrupos (Id, Descricao, Ativo, Tipo, DisponivelMobile, IdGrupoPai) AS
  SELECT c.IdClasse, c.Descricao, 1, 0, c.Mobile, NULLIF(c.IdClassePai, 0)
  FROM TEstClasse c;

/* The app's products: active products of a class offered to the app, in that class. */
CREATE VIEW EstProdutos (Id, IdGrupo) AS
  SELECT p.IdProduto, p.IdClasse
  FROM TEstProduto p
  JOIN TEstClasse c ON c.IdClasse = p.IdClasse
  WHERE p.Ativo = 'S' AND c.Mobile = 'S';

CREATE INDEX TESTPRODUTO_IDX_CLASSE ON TEstProduto (IdClasse);

/* Pizza sizes; each size is also the product a waiter orders (IdProduto). */
CREATE TABLE TMRDPizzaTamanho (
  IdTamanho   INTEGER NOT NULL,
  Descricao   VARCHAR(60),
  QTDESabores INTEGER DEFAULT 0,
  QTDEPedacos INTEGER DEFAULT 0,
  IdProduto   INTEGER,
  codigo_ncm  VARCHAR(10),
  CONSTRAINT TMRDPIZZATAMANHO_PK PRIMARY KEY (IdTamanho)
);

CREATE INDEX TMRDPIZZATAMANHO_IDX_PRODUTO ON TMRDPizzaTamanho (IdProduto);

CREATE TABLE TMRDPizzaMassa (
  IdMassa   INTEGER NOT NULL,
  Descricao VARCHAR(60),
  Preco     NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TMRDPIZZAMASSA_PK PRIMARY KEY (IdMassa)
);

CREATE TABLE TMRDPizzaBorda (
  IdBorda   INTEGER NOT NULL,
  Descricao VARCHAR(60),
  Preco     NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TMRDPIZZABORDA_PK PRIMARY KEY (IdBorda)
);

/* One row per flavour and size: the flavour's product at that size carries its price. */
CREATE TABLE TMRDPizzaSabor (
  IdSabor   INTEGER NOT NULL,
  IdTamanho INTEGER NOT NULL,
  IdProduto INTEGER,
  Descricao VARCHAR(60),
  Ativo     CHAR(1) DEFAULT 'S',
  CONSTRAINT TMRDPIZZASABOR_PK PRIMARY KEY (IdSabor, IdTamanho),
  CONSTRAINT TMRDPIZZASABOR_FK_TAMANHO FOREIGN KEY (IdTamanho) REFERENCES TMRDPizzaTamanho (IdTamanho)
);

CREATE INDEX TMRDPIZZASABOR_IDX_TAMANHO ON TMRDPizzaSabor (IdTamanho);

/* What a pizza category (a product sub-group) offers: its sizes, edges and crusts. */
CREATE TABLE TMRDTamanhoModelo (
  IdSubGrupo INTEGER NOT NULL,
  IdTamanho  INTEGER NOT NULL,
  CONSTRAINT TMRDTAMANHOMODELO_PK PRIMARY KEY (IdSubGrupo, IdTamanho),
  CONSTRAINT TMRDTAMANHOMODELO_FK_TAMANHO FOREIGN KEY (IdTamanho) REFERENCES TMRDPizzaTamanho (IdTamanho)
    ON DELETE CASCADE
);

CREATE TABLE TMRDBordaModelo (
  IdSubGrupo INTEGER NOT NULL,
  IdBorda    INTEGER NOT NULL,
  CONSTRAINT TMRDBORDAMODELO_PK PRIMARY KEY (IdSubGrupo, IdBorda),
  CONSTRAINT TMRDBORDAMODELO_FK_BORDA FOREIGN KEY (IdBorda) REFERENCES TMRDPizzaBorda (IdBorda) ON DELETE CASCADE
);

CREATE TABLE TMRDMassaModelo (
  IdSubGrupo INTEGER NOT NULL,
  IdMassa    INTEGER NOT NULL,
  CONSTRAINT TMRDMASSAMODELO_PK PRIMARY KEY (IdSubGrupo, IdMassa),
  CONSTRAINT TMRDMASSAMODELO_FK_MASSA FOREIGN KEY (IdMassa) REFERENCES TMRDPizzaMassa (IdMassa) ON DELETE CASCADE
);
