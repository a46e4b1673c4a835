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

/* Brazil and its 27 federative units (IBGE codes), the rows every address of the country reaches. */
INSERT INTO TGerPaises (Sigla, Nome, Codigo) VALUES ('BR', 'Brasil', 1058);
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('AC', 'Acre', 12, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('AL', 'Alagoas', 27, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('AM', 'Amazonas', 13, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('AP', 'Amapá', 16, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('BA', 'Bahia', 29, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('CE', 'Ceará', 23, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('DF', 'Distrito Federal', 53, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('ES', 'Espírito Santo', 32, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('GO', 'Goiás', 52, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MA', 'Maranhão', 21, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MG', 'Minas Gerais', 31, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MS', 'Mato Grosso do Sul', 50, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('MT', 'Mato Grosso', 51, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('PA', 'Pará', 15, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('PB', 'Paraíba', 25, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('PE', 'Pernambuco', 26, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('PI', 'Piauí', 22, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('PR', 'Paraná', 41, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('RJ', 'Rio de Janeiro', 33, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('RN', 'Rio Grande do Norte', 24, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('RO', 'Rondônia', 11, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('RR', 'Roraima', 14, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('RS', 'Rio Grande do Sul', 43, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('SC', 'Santa Catarina', 42, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('SE', 'Sergipe', 28, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('SP', 'São Paulo', 35, 'BR');
INSERT INTO TGerEstados (UF, Nome, CodigoIBGE, Pais) VALUES ('TO', 'Tocantins', 17, 'BR');
