/* Payable instalments' balance and the payroll events of employees. */

SET TERM ^ ;
/* What an instalment still owes: its amount less what was paid of it; a cancelled one owes nothing. The
   program runs it after writing each instalment. */
CREATE PROCEDURE ATUALIZA_PARCELA_APAGAR (EMPRESA INTEGER, IDPARCELA INTEGER)
AS
BEGIN
  UPDATE TPagParcela SET ValorPendente = CASE WHEN COALESCE(Cancelado, 'N') = 'S' THEN 0
      ELSE COALESCE(Valor, 0) - COALESCE(ValorBaixado, 0) END
    WHERE Empresa = :EMPRESA AND IdParcela = :IDPARCELA;
END^
SET TERM ; ^

/* An earning (Tipo 0) or deduction (1) the payroll knows; shared by every company. Percentual 'S': Valor is a
   percentage. ValorFixo 'S': the event's own Valor applies to every employee. Ids start at 101. */
CREATE TABLE TDRHEventoFolha (
  IdEvento   INTEGER NOT NULL,
  Descricao  VARCHAR(60),
  Tipo       SMALLINT DEFAULT 0,
  Percentual CHAR(1) DEFAULT 'N',
  Valor      DOUBLE PRECISION DEFAULT 0,
  ValorFixo  CHAR(1) DEFAULT 'N',
  IdUsuario  INTEGER,
  CONSTRAINT TDRHEVENTOFOLHA_PK PRIMARY KEY (IdEvento)
);

/* The events of an employee (a supplier flagged Colaborador) with the employee's value. */
CREATE TABLE TDRHEventoColaborador (
  IdColaborador INTEGER NOT NULL,
  IdEvento      INTEGER NOT NULL,
  Valor         DOUBLE PRECISION DEFAULT 0
);

CREATE INDEX IDX_TDRHEVENTOCOLAB_COLAB ON TDRHEventoColaborador (IdColaborador);
