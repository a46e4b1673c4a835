/* The parties of a fiscal document and what hangs off it: the recipient, who may download its XML, its
   public-purchase references; the rural properties that issue in place of the company; the accountant and
   the company's digital-bookkeeping (SPED) settings. */

/* The recipient of a document, one row per document. RGIE is an older column of the desktop programs,
   read only when IEstadual is empty. */
CREATE TABLE TNFEDestinatario (
  Empresa             INTEGER NOT NULL,
  IdNota              INTEGER NOT NULL,
  TipoPessoa          SMALLINT DEFAULT 1,
  CGCCPF              VARCHAR(18),
  IdEstrangeiro       VARCHAR(20),
  RazaoSocial         VARCHAR(150),
  Nome                VARCHAR(60),
  indIEDest           CHAR(1) DEFAULT '9',
  IEstadual           VARCHAR(20),
  RGIE                VARCHAR(20),
  CRT                 SMALLINT DEFAULT 0,
  CNAE                VARCHAR(10),
  Atividade           INTEGER DEFAULT 0,
  End_IdCidade        INTEGER,
  End_Endereco        VARCHAR(60),
  End_Numero          VARCHAR(60),
  End_Bairro          VARCHAR(60),
  End_Complemento     VARCHAR(60),
  End_CEP             VARCHAR(10),
  End_UF              CHAR(2),
  End_cUF             INTEGER,
  End_MunicipioCodigo INTEGER,
  End_MunicipioNome   VARCHAR(60),
  End_PaisCodigo      INTEGER,
  End_PaisNome        VARCHAR(60),
  End_Fone            VARCHAR(20),
  End_Email           VARCHAR(100),
  CONSTRAINT TNFEDESTINATARIO_PK PRIMARY KEY (Empresa, IdNota)
);

/* CPF or CNPJ (digits) authorised to download a document's XML (autXML). */
CREATE TABLE TNFEAutorizaBaixarXML (
  Empresa INTEGER NOT NULL,
  IdNota  INTEGER NOT NULL,
  CPFCNPJ VARCHAR(14) NOT NULL,
  CONSTRAINT TNFEAUTORIZABAIXARXML_PK PRIMARY KEY (Empresa, IdNota, CPFCNPJ)
);

/* A public buyer's purchase references of a document (compra). */
CREATE TABLE TNFEInfoCompra (
  Empresa      INTEGER NOT NULL,
  IdNota       INTEGER NOT NULL,
  PedidoCompra INTEGER DEFAULT 0,
  Contrato     INTEGER DEFAULT 0,
  NotaEmpenho  INTEGER DEFAULT 0,
  CONSTRAINT TNFEINFOCOMPRA_PK PRIMARY KEY (Empresa, IdNota)
);

/* A rural property of the company that issues NF-e under its own name, IE and series. */
CREATE TABLE TEmpPropriedade (
  Empresa       INTEGER NOT NULL,
  IdPropriedade INTEGER NOT NULL,
  Nome          VARCHAR(60),
  IEstadual     VARCHAR(20),
  SerieNFe      INTEGER,
  Ativo         CHAR(1) DEFAULT 'S',
  IdUsuario     INTEGER,
  CONSTRAINT TEMPPROPRIEDADE_PK PRIMARY KEY (Empresa, IdPropriedade)
);

CREATE TABLE TEmpPropriedadeEndereco (
  Empresa       INTEGER NOT NULL,
  IdPropriedade INTEGER NOT NULL,
  Endereco      VARCHAR(60),
  Numero        VARCHAR(10),
  Complemento   VARCHAR(60),
  Bairro        VARCHAR(60),
  IdCidade      INTEGER,
  CEP           VARCHAR(10),
  Fone          VARCHAR(20),
  Celular       VARCHAR(20),
  HomePage      VARCHAR(100),
  Email         VARCHAR(100),
  CONSTRAINT TEMPPROPRIEDADEENDERECO_PK PRIMARY KEY (Empresa, IdPropriedade),
  /* A property deleted takes its address with it. */
  CONSTRAINT TEMPPROPRIEDADEENDERECO_FK FOREIGN KEY (Empresa, IdPropriedade)
    REFERENCES TEmpPropriedade (Empresa, IdPropriedade) ON DELETE CASCADE
);

/* The company's accountant. */
CREATE TABLE TSpdContador (
  IdContador   INTEGER NOT NULL,
  IdUsuario    INTEGER,
  Nome         VARCHAR(60),
  CPF          VARCHAR(11),
  CNPJ         VARCHAR(14),
  CRC          VARCHAR(20),
  Endereco     VARCHAR(60),
  Numero       VARCHAR(10),
  Complemento  VARCHAR(60),
  Bairro       VARCHAR(60),
  IdCidade     INTEGER,
  CEP          VARCHAR(8),
  Telefone     VARCHAR(20),
  Fax          VARCHAR(20),
  Email        VARCHAR(100),
  CPFBaixaXML  CHAR(1) DEFAULT 'N',
  CnpjBaixaXML CHAR(1) DEFAULT 'N',
  NomeSistema  VARCHAR(60),
  CONSTRAINT TSPDCONTADOR_PK PRIMARY KEY (IdContador)
);

/* The company's digital-bookkeeping settings, one row per company. */
CREATE TABLE TSpdParametros (
  Empresa              INTEGER NOT NULL,
  Perfil               VARCHAR(1),
  IdContador           INTEGER DEFAULT 0,
  Inicio               DATE,
  SistemaContabil      VARCHAR(60),
  TipoArquivo          VARCHAR(10),
  ContaInventario      VARCHAR(60),
  MovimentoCartaoAuto  CHAR(1) DEFAULT 'N',
  GerarBaseIcmsNormal  CHAR(1) DEFAULT 'N',
  GerarBaseIcmsSubst   CHAR(1) DEFAULT 'N',
  ReprocessarPisCofins CHAR(1) DEFAULT 'N',
  CST_IcmsNormal       VARCHAR(3),
  CST_IcmsSubst        VARCHAR(3),
  CST_IPI              VARCHAR(2),
  Cupom_TT_CST         VARCHAR(3),
  Cupom_TT_CFOP        VARCHAR(4),
  Cupom_FF_CST         VARCHAR(3),
  Cupom_FF_CFOP        VARCHAR(4),
  Cupom_II_CST         VARCHAR(3),
  Cupom_II_CFOP        VARCHAR(4),
  Cupom_NN_CST         VARCHAR(3),
  Cupom_NN_CFOP        VARCHAR(4),
  Saida_CSTUtilizar    SMALLINT DEFAULT 0,
  Saida_CFOPUtilizar   SMALLINT DEFAULT 0,
  Entrada_CSTUtilizar  SMALLINT DEFAULT 0,
  Entrada_CFOPUtilizar SMALLINT DEFAULT 0,
  CONSTRAINT TSPDPARAMETROS_PK PRIMARY KEY (Empresa)
);
