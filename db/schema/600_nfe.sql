/* Electronic fiscal documents (NF-e, NFC-e): the satellite tables of a document, keyed by company and
   document id (IdNota). Each is written again from the document's data after its rows are deleted. */

/* The invoice's instalments (cobr/dup). */
CREATE TABLE TNFEDuplicata (
  Empresa         INTEGER NOT NULL,
  IdNota          INTEGER NOT NULL,
  Numero          VARCHAR(60) NOT NULL,
  Vcto            DATE,
  Valor           NUMERIC(15,2) DEFAULT 0,
  CONSTRAINT TNFEDUPLICATA_PK PRIMARY KEY (Empresa, IdNota, Numero)
);

/* An incoming invoice of a supplier (what the supplier deletion guard reads). */
CREATE TABLE TNFNNota (
  Empresa      INTEGER NOT NULL,
  IdNota       INTEGER NOT NULL,
  IdFornecedor INTEGER,
  CONSTRAINT TNFNNOTA_PK PRIMARY KEY (Empresa, IdNota)
);

CREATE INDEX IDX_TNFNNOTA_FORNECEDOR ON TNFNNota (IdFornecedor);
