/* Countries, states and cities: every address points to a city of TGerCidade. */

CREATE TABLE TGerPaises (
  Sigla  VARCHAR(4) NOT NULL,
  Nome   VARCHAR(60),
  Codigo INTEGER,
  CONSTRAINT TGERPAISES_PK PRIMARY KEY (Sigla)
);

CREATE TABLE TGerEstados (
  UF         VARCHAR(4) NOT NULL,
  Nome       VARCHAR(60),
  CodigoIBGE INTEGER,
  Pais       VARCHAR(4),
  Usuario    VARCHAR(30),
  CONSTRAINT TGERESTADOS_PK PRIMARY KEY (UF)
);

CREATE TABLE TGerCidade (
  IdCidade   INTEGER NOT NULL,
  Nome       VARCHAR(60),
  Tipo       VARCHAR(1) DEFAULT 'M',
  CEP        VARCHAR(10),
  CodigoIBGE INTEGER,
  DDD        VARCHAR(3),
  IssQn      DOUBLE PRECISION DEFAULT 0,
  UF         VARCHAR(4),
  IdPais     INTEGER,
  Usuario    VARCHAR(30),
  CONSTRAINT TGERCIDADE_PK PRIMARY KEY (IdCidade)
);

CREATE INDEX IDX_TGERCIDADE_IBGE ON TGerCidade (CodigoIBGE);
