/* Users and user groups of the ERP (Tipo 'U' a user, 'G' a group). Id 0 is the built-in administrator and
   has no row. Senha holds the stored form of the password ("X" and hexadecimal digits). */

CREATE TABLE TGerUsuario (
  IdUsuario     INTEGER NOT NULL,
  Tipo          CHAR(1) DEFAULT 'U' NOT NULL,
  Nome          VARCHAR(30) NOT NULL,
  NomeCompleto  VARCHAR(100),
  Senha         VARCHAR(250),
  Usuario       VARCHAR(30),
  IdGrupo       INTEGER DEFAULT 0,
  ADM           CHAR(1) DEFAULT 'N' NOT NULL,
  Ativo         CHAR(1) DEFAULT 'S' NOT NULL,
  OperadorCaixa CHAR(1) DEFAULT 'N' NOT NULL,
  IdConta       INTEGER DEFAULT 0,
  Email         VARCHAR(100),
  CONSTRAINT TGERUSUARIO_PK PRIMARY KEY (IdUsuario)
);

CREATE INDEX TGERUSUARIO_IDX1 ON TGerUsuario (Usuario);
