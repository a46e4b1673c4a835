/* The objects that customers bring in for service (vehicles, appliances, machines), with their models and the
   models' types and brands. Shared by every company; ids are MAX + 1 over the whole table. A plate is kept
   unique among objects by the program, not by an index: rows written by the desktop programs may repeat one. */

CREATE TABLE TOrdemMarca (
  IdMarca   INTEGER NOT NULL,
  DESCRICAO VARCHAR(60),
  IdUsuario INTEGER,
  CONSTRAINT TORDEMMARCA_PK PRIMARY KEY (IdMarca)
);

CREATE TABLE TOrdemObjetoTipo (
  IdTipo      INTEGER NOT NULL,
  Descricao   VARCHAR(60),
  IdCategoria SMALLINT DEFAULT 0,
  IdUsuario   INTEGER,
  CONSTRAINT TORDEMOBJETOTIPO_PK PRIMARY KEY (IdTipo)
);

CREATE TABLE TOrdemModelo (
  IdModelo  INTEGER NOT NULL,
  Descricao VARCHAR(60),
  IdTipo    INTEGER,
  IdMarca   INTEGER,
  IdUsuario INTEGER,
  CONSTRAINT TORDEMMODELO_PK PRIMARY KEY (IdModelo)
);

CREATE INDEX IDX_TORDEMMODELO_DESCRICAO ON TOrdemModelo (Descricao);

CREATE TABLE TOrdemObjeto (
  IdObjeto      INTEGER NOT NULL,
  Generico      CHAR(1) DEFAULT 'N',
  Tipo          VARCHAR(30),
  Descricao     VARCHAR(100),
  Obs           VARCHAR(1000),
  IdModelo      INTEGER,
  Combustivel   INTEGER DEFAULT 0,
  CapPotCil     VARCHAR(20),
  NumSerie      VARCHAR(40),
  Capacidade    VARCHAR(20),
  AnoFabr       VARCHAR(4),
  AnoMode       VARCHAR(4),
  ED            VARCHAR(30),
  NumInMetro    VARCHAR(30),
  Cor           VARCHAR(30),
  Chassi        VARCHAR(30),
  Placa         VARCHAR(10),
  IdCliente     INTEGER,
  NumPatrimonio INTEGER DEFAULT 0,
  IdUsuario     INTEGER,
  CONSTRAINT TORDEMOBJETO_PK PRIMARY KEY (IdObjeto)
);

CREATE INDEX IDX_TORDEMOBJETO_PLACA ON TOrdemObjeto (Placa);

/* A service order: one row per sales order of kind 5, numbered within the company (MAX + 1). The situation
   is stored as its text; the forecast is split into the day and the fraction of the day (never below 0.0001,
   as the desktop forms store it). */
CREATE TABLE TOrdemServico (
  Empresa         INTEGER NOT NULL,
  IdOrdem         INTEGER NOT NULL,
  IdPedido        INTEGER NOT NULL,
  IdUsuario       INTEGER,
  IdObjeto        INTEGER,
  DescricaoObjeto VARCHAR(100),
  LocalizacaoObj  VARCHAR(60),
  Prisma          INTEGER DEFAULT 0,
  Situacao        VARCHAR(20) DEFAULT 'ABERTA',
  IdResponsavel   INTEGER,
  IdMecanico      INTEGER,
  Lacre           VARCHAR(30),
  Selo            VARCHAR(30),
  Defeito         VARCHAR(2000),
  Pertences       VARCHAR(2000),
  PrevisaoData    DATE,
  PrevisaoHora    DOUBLE PRECISION,
  Encerramento    TIMESTAMP,
  Fechamento      TIMESTAMP,
  Entrada         NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TORDEMSERVICO_PK PRIMARY KEY (Empresa, IdOrdem)
);

CREATE INDEX IDX_TORDEMSERVICO_PEDIDO ON TOrdemServico (Empresa, IdPedido);
