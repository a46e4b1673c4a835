/* General tables of the ERP (module TGer). */

CREATE GENERATOR GEN_TGERPARAMETROS_ID;

CREATE TABLE TGerParametros (
  IdParametro   INTEGER NOT NULL,
  Parametro     VARCHAR(60) NOT NULL,
  Valor         VARCHAR(4000),
  Empresa       INTEGER,
  IdUsuario     INTEGER,
  Estacao       VARCHAR(100),
  atualizado_em TIMESTAMP,
  CONSTRAINT PK_TGERPARAMETROS PRIMARY KEY (IdParametro)
);

CREATE INDEX IDX_TGERPARAMETROS_PARAMETRO ON TGerParametros (Parametro);
