/* The bank register and the financial operations that classify ledger postings (module TCta). */

/* IdBanco is the bank's compensation number; CNPJ holds digits only. */
CREATE TABLE TCTABANCO (
  IdBanco INTEGER NOT NULL,
  Digito  VARCHAR(2),
  Nome    VARCHAR(60),
  CNPJ    VARCHAR(14),
  CONSTRAINT TCTABANCO_PK PRIMARY KEY (IdBanco)
);

/* DebitoCredito: 'C' credit or 'D' debit. TipoOperacao: 0 normal, 1 bank deposit, 2 company cheque,
   3 transfer, 4 cheque discount, 5 customer deposit, 6 use of credit, 7 PIX transfer. Ids are MAX + 1 per
   company. */
CREATE TABLE TCtaOperacao (
  Empresa                 INTEGER NOT NULL,
  IdOperacao              INTEGER NOT NULL,
  DebitoCredito           CHAR(1) DEFAULT 'C',
  TipoOperacao            SMALLINT DEFAULT 0 NOT NULL,
  Descricao               VARCHAR(60),
  PossuiConciliacao       CHAR(1) DEFAULT 'N',
  Registradora            CHAR(1) DEFAULT 'N',
  PossuiVencimento        CHAR(1) DEFAULT 'N',
  PermiteAlterarCusto     CHAR(1) DEFAULT 'N',
  PermiteAlterarTipoCusto CHAR(1) DEFAULT 'N',
  Colaborador             CHAR(1) DEFAULT 'N',
  ImprimeRecibo           CHAR(1) DEFAULT 'N',
  CustoPredefinido        CHAR(1) DEFAULT 'N',
  Ativa                   CHAR(1) DEFAULT 'S',
  Usuario                 VARCHAR(30),
  CONSTRAINT TCTAOPERACAO_PK PRIMARY KEY (Empresa, IdOperacao)
);
