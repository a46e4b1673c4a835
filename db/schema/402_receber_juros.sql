/* What receivables leave to the database: the interest and fine an overdue instalment owes, and the
   chart-of-accounts movements a receivable's save and cancellation clear. */

/* Interest and fine of one instalment on a day (today when DataReferencia is null), from the company's
   rules: once the instalment is more than Juros_APartir days overdue it owes the fine Juros_Multa % of the
   open amount and simple interest of Juros_Juros % a month, charged per day (1/30 of the rate) from the due
   date or the last settlement after it. Answers one row only when something is owed. */
SET TERM ^ ;
CREATE PROCEDURE RetornaJurosMultaReceber (
  pEmpresa           INTEGER,
  pIdTipoDocumento   INTEGER,
  pIdParcela         INTEGER,
  pValorPendente     NUMERIC(15,4),
  pJurosAcumulado    NUMERIC(15,4),
  pUltimoRecebimento DATE,
  pVencimento        DATE,
  pDataReferencia    DATE)
RETURNS (
  Empresa    INTEGER,
  IdParcela  INTEGER,
  ValorAtual NUMERIC(15,4),
  Juros      NUMERIC(15,4),
  Multa      NUMERIC(15,4))
AS
  DECLARE VARIABLE Hoje DATE;
  DECLARE VARIABLE Carencia INTEGER;
  DECLARE VARIABLE TaxaJuros DOUBLE PRECISION;
  DECLARE VARIABLE TaxaMulta DOUBLE PRECISION;
  DECLARE VARIABLE Desde DATE;
BEGIN
  Hoje = COALESCE(pDataReferencia, CURRENT_DATE);
  IF (pVencimento IS NULL OR COALESCE(pValorPendente, 0) <= 0) THEN EXIT;
  SELECT COALESCE(Juros_APartir, 0), COALESCE(Juros_Juros, 0), COALESCE(Juros_Multa, 0)
    FROM TGerEmpresa WHERE Codigo = :pEmpresa
    INTO :Carencia, :TaxaJuros, :TaxaMulta;
  IF (Carencia IS NULL OR Hoje - pVencimento <= Carencia) THEN EXIT;
  Desde = pVencimento;
  IF (pUltimoRecebimento IS NOT NULL AND pUltimoRecebimento > Desde) THEN Desde = pUltimoRecebimento;
  Juros = 0;
  IF (Hoje > Desde) THEN Juros = CAST(pValorPendente * TaxaJuros / 100 / 30 * (Hoje - Desde) AS NUMERIC(15,2));
  Multa = CAST(pValorPendente * TaxaMulta / 100 AS NUMERIC(15,2));
  IF (Juros = 0 AND Multa = 0) THEN EXIT;
  Empresa = pEmpresa;
  IdParcela = pIdParcela;
  ValorAtual = pValorPendente + Juros + Multa;
  SUSPEND;
END^
SET TERM ; ^

/* A chart-of-accounts movement of a receivable or payable document. */
CREATE TABLE TPlcMovimento (
  Empresa         INTEGER NOT NULL,
  IdMovimento     INTEGER NOT NULL,
  IdPlanoConta    INTEGER,
  Data            DATE,
  Valor           NUMERIC(15,4) DEFAULT 0,
  Historico       VARCHAR(200),
  IdRecDocumento  INTEGER,
  IdPagDocumento  INTEGER,
  CONSTRAINT TPLCMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX IDX_TPLCMOVIMENTO_RECDOCUMENTO ON TPlcMovimento (Empresa, IdRecDocumento);
