/* Bank collection: the document types and origins of receivables, a type's bank-collection settings, price
   index quotations, bank slips and the remittance occurrences that carry them to the bank. */

/* A document type of receivables; EmiteBoleto 'S' when its settings name a collecting account. */
CREATE TABLE TRecDocumentoTipo (
  Empresa      INTEGER NOT NULL,
  IdTipo       INTEGER NOT NULL,
  Descricao    VARCHAR(60),
  Abreviatura  VARCHAR(10),
  Ativo        CHAR(1) DEFAULT 'S',
  EmiteBoleto  CHAR(1) DEFAULT 'N',
  Usuario      VARCHAR(30),
  CONSTRAINT TRECDOCUMENTOTIPO_PK PRIMARY KEY (Empresa, IdTipo)
);

/* Where a receivable comes from; shared by the companies. */
CREATE TABLE TRecDocumentoOrigem (
  IdOrigem             INTEGER NOT NULL,
  Descricao            VARCHAR(60),
  PermiteAlterarConta  CHAR(1) DEFAULT 'N',
  PermiteAlterarCusto  CHAR(1) DEFAULT 'N',
  PContaPredefinido    CHAR(1) DEFAULT 'N',
  CONSTRAINT TRECDOCUMENTOORIGEM_PK PRIMARY KEY (IdOrigem)
);

/* The bank-collection settings of a document type. BoletoNossoNumero is the last slip number taken. */
CREATE TABLE TCtaContaCobranca (
  Empresa                    INTEGER NOT NULL,
  IdTipoDocumento            INTEGER NOT NULL,
  IdConta                    INTEGER,
  IdOperacaoLiquidacao       INTEGER,
  CodOperacaoNoBanco         VARCHAR(20),
  CodOperacaoOutros          VARCHAR(20),
  IdOperacaoTarifas          INTEGER,
  IdTipoDespesaTarifas       INTEGER,
  IdFornecedorTarifas        INTEGER,
  BoletoCedenteCodigoCedente VARCHAR(30),
  BoletoCedenteConvenio      VARCHAR(30),
  BoletoCedenteModalidade    SMALLINT DEFAULT 0,
  Carteira                   VARCHAR(10),
  VariacaoCarteira           VARCHAR(10),
  BoletoAceite               CHAR(1) DEFAULT 'N',
  BoletoEspecie              VARCHAR(10),
  Mensagem                   VARCHAR(500),
  LocalPagamento             VARCHAR(200),
  DiasCarenciaVcto           INTEGER DEFAULT 0,
  BoletoDiasCarenciaJuros    INTEGER DEFAULT 0,
  BoletoDiasCarenciaMulta    INTEGER DEFAULT 0,
  DiasParaLancarCredito      INTEGER DEFAULT 1,
  DiasParaLancarTarifa       INTEGER DEFAULT 0,
  TipoDesconto               SMALLINT DEFAULT 1,
  DescontoAntecipacao        DOUBLE PRECISION DEFAULT 0,
  DiasDescontoAntecipacao    INTEGER DEFAULT 0,
  PercentualMulta            DOUBLE PRECISION DEFAULT 0,
  PercentualJuros            DOUBLE PRECISION DEFAULT 0,
  ProtestoDias               INTEGER DEFAULT 0,
  PermiteEditarInstrucoes    CHAR(1) DEFAULT 'N',
  LancarFinanceiro           CHAR(1) DEFAULT 'N',
  LancarAgrupando            CHAR(1) DEFAULT 'N',
  LancarTarifas              CHAR(1) DEFAULT 'N',
  BoletoNumeroNota           CHAR(1) DEFAULT 'N',
  ComprovanteEntrega         CHAR(1) DEFAULT 'N',
  BoletoHibrido              CHAR(1) DEFAULT 'N',
  BoletoNossoNumero          INTEGER DEFAULT 0,
  LayoutArqRemessa           VARCHAR(5) DEFAULT '400',
  LayoutArqRemessaVersao     INTEGER DEFAULT 0,
  BoletoDirArqRetorno        VARCHAR(250),
  BoletoDirArqRemessa        VARCHAR(250),
  SequencialArqRemessa       INTEGER DEFAULT 0,
  BoletoLayout               CHAR(1) DEFAULT 'F',
  BoletoMargemSuperior       NUMERIC(15,4) DEFAULT 0,
  BoletoMargemEsquerda       NUMERIC(15,4) DEFAULT 0,
  ObsOsBoletoDetalhado       CHAR(1) DEFAULT 'N',
  CONSTRAINT TCTACONTACOBRANCA_PK PRIMARY KEY (Empresa, IdTipoDocumento)
);

CREATE INDEX IDX_TCTACONTACOBRANCA_CONTA ON TCtaContaCobranca (Empresa, IdConta);

/* The quotations of a price index, one per day. */
CREATE TABLE TFinIndiceCotacao (
  IDINDICE  INTEGER NOT NULL,
  DATA      DATE NOT NULL,
  VALOR     DOUBLE PRECISION DEFAULT 0,
  USUARIO   VARCHAR(30),
  CONSTRAINT TFININDICECOTACAO_PK PRIMARY KEY (IDINDICE, DATA)
);

/* A bank slip of a receivable instalment, with the payer as it stood at issue. */
CREATE TABLE TCobBoleto (
  Empresa                 INTEGER NOT NULL,
  IdBoleto                INTEGER NOT NULL,
  Situacao                SMALLINT DEFAULT 0,
  Origem                  VARCHAR(3) DEFAULT 'NOR',
  NossoNumero             VARCHAR(30),
  NossoNumeroSeq          VARCHAR(30),
  Emissao                 TIMESTAMP,
  Vencimento              DATE,
  Valor                   NUMERIC(15,4) DEFAULT 0,
  sacado_idpessoa         INTEGER,
  sacado_tipo_pessoa      CHAR(1),
  sacado_nome             VARCHAR(100),
  sacado_CPFCNPJ          VARCHAR(20),
  sacado_endereco         VARCHAR(100),
  sacado_endereco_numero  VARCHAR(10),
  sacado_endereco_bairro  VARCHAR(60),
  sacado_endereco_cidade  VARCHAR(60),
  sacado_endereco_UF      CHAR(2),
  sacado_endereco_CEP     VARCHAR(8),
  IdParcela               INTEGER,
  IdTipoDocumento         INTEGER,
  IdContaFinanceira       INTEGER,
  MensagemInstrucao       VARCHAR(500),
  Detalhamento            VARCHAR(2000),
  TipoDesconto            SMALLINT DEFAULT 0,
  AntecipacaoValor        NUMERIC(15,4) DEFAULT 0,
  AntecipacaoData         DATE,
  LinhaDigitavel          VARCHAR(60),
  FormaEntrega            SMALLINT DEFAULT 0,
  EMV                     VARCHAR(500),
  CONSTRAINT TCOBBOLETO_PK PRIMARY KEY (Empresa, IdBoleto)
);

CREATE INDEX IDX_TCOBBOLETO_PARCELA ON TCobBoleto (Empresa, IdParcela);

/* A slip's registration (Tipo 0) or cancellation (Tipo 1) waiting for, or sent in, a remittance file. Tipo and
   Situacao are NOT NULL, so the statement builder writes their 0 as 0 and not as NULL. */
CREATE TABLE TCobRemessaOcorrencia (
  Empresa       INTEGER NOT NULL,
  IdOcorrencia  INTEGER NOT NULL,
  IdRemessa     INTEGER,
  Tipo          SMALLINT DEFAULT 0 NOT NULL,
  Situacao      SMALLINT DEFAULT 0 NOT NULL,
  Data          DATE DEFAULT CURRENT_DATE,
  Hora          TIME DEFAULT CURRENT_TIME,
  IdBoleto      INTEGER,
  CONSTRAINT TCOBREMESSAOCORRENCIA_PK PRIMARY KEY (Empresa, IdOcorrencia)
);

CREATE INDEX IDX_TCOBREMESSAOCORR_BOLETO ON TCobRemessaOcorrencia (Empresa, IdBoleto);
