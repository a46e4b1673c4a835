/* Card brands, the acquirers that settle card payments and their fees per brand (module TFin). */

/* Brands 1 to 28 are pre-registered, one per brand code (Tipo 0 to 27) of the electronic invoice. */
CREATE TABLE TFinBandeira (
  IdBandeira INTEGER NOT NULL,
  Nome       VARCHAR(40),
  Tipo       SMALLINT DEFAULT 27,
  CONSTRAINT TFINBANDEIRA_PK PRIMARY KEY (IdBandeira)
);

INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (1, 'Visa', 0);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (2, 'MasterCard', 1);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (3, 'AmericanExpress', 2);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (4, 'Sorocred', 3);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (5, 'Diners Club', 4);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (6, 'Elo', 5);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (7, 'Hipercard', 6);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (8, 'Aura', 7);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (9, 'Cabal', 8);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (10, 'Alelo', 9);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (11, 'BanesCard', 10);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (12, 'CalCard', 11);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (13, 'Credz', 12);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (14, 'Discover', 13);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (15, 'GoodCard', 14);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (16, 'GreenCard', 15);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (17, 'Hiper', 16);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (18, 'JcB', 17);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (19, 'Mais', 18);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (20, 'MaxVan', 19);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (21, 'Policard', 20);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (22, 'RedeCompras', 21);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (23, 'Sodexo', 22);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (24, 'ValeCard', 23);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (25, 'Verocheque', 24);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (26, 'VR', 25);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (27, 'Ticket', 26);
INSERT INTO TFinBandeira (IdBandeira, Nome, Tipo) VALUES (28, 'Outros', 27);
/* The rows are committed before a table refers to TFinBandeira: isql keeps them in an open transaction,
   and the engine refuses a foreign key to a table that transaction holds. */
COMMIT;

/* An acquirer is also a customer (IdAdquirente = the person's IdCliente), which holds its name and CNPJ. */
CREATE TABLE TFinAdquirente (
  Empresa                 INTEGER NOT NULL,
  IdAdquirente            INTEGER NOT NULL,
  IdContaFinanceira       INTEGER,
  debito_dias_compensacao INTEGER DEFAULT 0,
  Ativa                   CHAR(1) DEFAULT 'S',
  FormatoArquivo          SMALLINT DEFAULT 0,
  EspecificacaoCSV        BLOB SUB_TYPE TEXT,
  CONSTRAINT TFINADQUIRENTE_PK PRIMARY KEY (Empresa, IdAdquirente)
);

CREATE TABLE TFinBandeira_Adquirente (
  Empresa              INTEGER NOT NULL,
  IdBandeiraAdquirente INTEGER NOT NULL,
  IdAdquirente         INTEGER NOT NULL,
  IdBandeira           INTEGER NOT NULL,
  Debito               CHAR(1) DEFAULT 'S',
  Credito              CHAR(1) DEFAULT 'S',
  TAXA_DEBITO          NUMERIC(15,4) DEFAULT 0,
  TAXA_CREDITO         NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TFINBANDEIRA_ADQUIRENTE_PK PRIMARY KEY (IdBandeiraAdquirente),
  CONSTRAINT TFINBANDEIRA_ADQUIRENTE_FK1 FOREIGN KEY (IdBandeira) REFERENCES TFinBandeira (IdBandeira)
);

CREATE INDEX IDX_TFINBANDEIRA_ADQ_ADQUIRENTE ON TFinBandeira_Adquirente (Empresa, IdAdquirente);
