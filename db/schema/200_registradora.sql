/* Cash registers and their cash periods (module TReg). */

CREATE TABLE TRegRegistradora (
  Empresa                  INTEGER NOT NULL,
  IdRegistradora           INTEGER NOT NULL,
  Descricao                VARCHAR(40),
  UsuarioExclusivo         CHAR(1) DEFAULT 'N',
  IdUsuarioPadrao          INTEGER DEFAULT 0,
  Situacao                 SMALLINT DEFAULT 1,
  PDV                      CHAR(1) DEFAULT 'N',
  AlmoxPadrao              INTEGER,
  IdListaProdutos          INTEGER,
  INTEGRADO_CTA_FINANCEIRA CHAR(1) DEFAULT 'N',
  INTEGRADO_CTA_PAGAR      CHAR(1) DEFAULT 'N',
  INTEGRADO_CTA_RECEBER    CHAR(1) DEFAULT 'N',
  Usuario                  VARCHAR(30),
  CONSTRAINT TREGREGISTRADORA_PK PRIMARY KEY (Empresa, IdRegistradora)
);

CREATE TABLE TRegPeriodo (
  Empresa             INTEGER NOT NULL,
  IdPeriodo           INTEGER NOT NULL,
  IdPeriodoPDV        VARCHAR(20),
  IdRegistradora      INTEGER NOT NULL,
  IdAtendente         INTEGER,
  Status              SMALLINT DEFAULT 0 NOT NULL,
  AberturaData        DATE NOT NULL,
  AberturaHora        TIME,
  AberturaIdUsuario   INTEGER,
  FechamentoData      DATE,
  FechamentoHora      TIME,
  FechamentoIdUsuario INTEGER,
  IdUsuarioPeriodo    INTEGER,
  DinheiroInicial     NUMERIC(15,2) DEFAULT 0,
  DinheiroApurado     NUMERIC(15,2) DEFAULT 0,
  DinheiroExistente   NUMERIC(15,2) DEFAULT 0,
  DinheiroProximoDia  NUMERIC(15,2) DEFAULT 0,
  ChequeApurado       NUMERIC(15,2) DEFAULT 0,
  ChequeInformado     NUMERIC(15,2) DEFAULT 0,
  CONSTRAINT TREGPERIODO_PK PRIMARY KEY (Empresa, IdPeriodo),
  CONSTRAINT TREGPERIODO_FK1 FOREIGN KEY (Empresa, IdRegistradora) REFERENCES TRegRegistradora (Empresa, IdRegistradora)
);

CREATE INDEX IDX_TREGPERIODO_ABERTURA ON TRegPeriodo (Empresa, IdRegistradora, AberturaData);
