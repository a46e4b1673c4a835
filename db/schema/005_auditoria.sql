/* The audit trail shared with the desktop programs: one line of text per accountable operation, stamped
   with who, where, which program version and which company. Key and moment are the table's. */
CREATE SEQUENCE TGerAuditoria_Gen;

CREATE TABLE TGerAuditoria (
  IdAuditoria  INTEGER NOT NULL,
  DataHora     TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  usuario      VARCHAR(30),
  terminal     VARCHAR(100),
  versao       VARCHAR(20),
  idempresa    INTEGER,
  descricao    VARCHAR(1000),
  CONSTRAINT TGERAUDITORIA_PK PRIMARY KEY (IdAuditoria)
);

SET TERM ^ ;
CREATE TRIGGER TGERAUDITORIA_BI FOR TGerAuditoria ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.IdAuditoria IS NULL) THEN
    NEW.IdAuditoria = NEXT VALUE FOR TGerAuditoria_Gen;
END^
SET TERM ; ^
