/* How a supplier's product is treated for a recipient: whether DIFAL applies and whether the tax is
   suspended for a CFOP, remembered from earlier entries. */
CREATE TABLE TEstProdutoDestinatario (
  IdEmitente       INTEGER NOT NULL,
  IdDestinatario   INTEGER NOT NULL,
  CodigoProduto    VARCHAR(60) NOT NULL,
  DIFALAplica      CHAR(1) DEFAULT 'N',
  ImpostoSuspenso  CHAR(1) DEFAULT 'N',
  CFOP             VARCHAR(5),
  CONSTRAINT TESTPRODUTODESTINATARIO_PK PRIMARY KEY (IdEmitente, IdDestinatario, CodigoProduto)
);
