/* Commercial set-up: payment conditions with their instalment tables, operation types, operation natures
   with the ICMS group of each operation type and their fiscal classification per company, and the product
   catalogues whose suggested prices a nature may use. */

CREATE TABLE TVdaCondicao (
  IdCondicao     INTEGER NOT NULL,
  Descricao      VARCHAR(60),
  Tipo           SMALLINT DEFAULT 0 NOT NULL,
  TipoForma      VARCHAR(20),
  Finalizadoras  INTEGER DEFAULT 0,
  FormaPrincipal VARCHAR(20) DEFAULT 'DINHEIRO',
  Ativa          CHAR(1) DEFAULT 'S',
  Boleto         CHAR(1) DEFAULT 'N',
  Com_Entrada    CHAR(1) DEFAULT 'N',
  EntradaMinima  NUMERIC(15,4) DEFAULT 0,
  Ajuste         NUMERIC(15,4) DEFAULT 0,
  DescontoMaximo NUMERIC(15,4) DEFAULT 0,
  QtdeParcela    INTEGER DEFAULT 1,
  DataEspecifica SMALLINT DEFAULT 0,
  DataPartida    DATE,
  DiaSemana      INTEGER DEFAULT 0,
  sistema_price  CHAR(1) DEFAULT 'N',
  Usuario        VARCHAR(30),
  UPDATED_AT     TIMESTAMP,
  CONSTRAINT TVDACONDICAO_PK PRIMARY KEY (IdCondicao)
);

/* Every change of a condition notes when it happened, whoever makes it. */
SET TERM ^ ;
CREATE TRIGGER TVDACONDICAO_BIU FOR TVdaCondicao ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  NEW.UPDATED_AT = CURRENT_TIMESTAMP;
END^
SET TERM ; ^

/* Instalments of a condition: days after the sale and share (kind 2) or period and due day (kind 3). */
CREATE TABLE TVdaCondicaoParcela (
  IdCondicao INTEGER NOT NULL,
  Parcela    INTEGER NOT NULL,
  Dia        INTEGER DEFAULT 0,
  Rateio     NUMERIC(15,4) DEFAULT 0,
  DoDia      INTEGER DEFAULT 0,
  AoDia      INTEGER DEFAULT 0,
  VctoDia    INTEGER DEFAULT 0,
  CONSTRAINT FK_TVDACONDICAOPARCELA_COND FOREIGN KEY (IdCondicao) REFERENCES TVdaCondicao (IdCondicao)
);

/* Operation types of the register. */
CREATE TABLE TEstTipoOperacao (
  IdOperacao INTEGER NOT NULL,
  Descricao  VARCHAR(60),
  Usuario    VARCHAR(30),
  CONSTRAINT TESTTIPOOPERACAO_PK PRIMARY KEY (IdOperacao)
);

/* Operation natures, shared by every company. */
CREATE TABLE TEstNatureza (
  IdNatureza                   INTEGER NOT NULL,
  Descricao                    VARCHAR(60),
  DescricaoNF                  VARCHAR(60),
  EntradaSaida                 CHAR(1) DEFAULT 'S',
  TipoOperacao                 SMALLINT DEFAULT 1,
  Destinatario                 SMALLINT DEFAULT 1,
  Mensagem                     VARCHAR(2000),
  Ativa                        SMALLINT DEFAULT 1,
  MovimentaFinanceiro          CHAR(1) DEFAULT 'N',
  MovimentaEstatistica         CHAR(1) DEFAULT 'N',
  MovimentaEstoque             CHAR(1) DEFAULT 'N',
  NotaEntradaRef               CHAR(1) DEFAULT 'N',
  InformarTributos             CHAR(1) DEFAULT 'N',
  ZerarValorAproximadoTributos CHAR(1) DEFAULT 'N',
  EmiteNotaEletronica          CHAR(1) DEFAULT 'N',
  EmiteCupomFiscal             CHAR(1) DEFAULT 'N',
  EmiteNFSe                    CHAR(1) DEFAULT 'N',
  SerieNFe                     INTEGER DEFAULT 0,
  SerieNFCe                    INTEGER DEFAULT 0,
  PermiteVdaConsumidor         CHAR(1) DEFAULT 'N',
  indicador_presenca           CHAR(1) DEFAULT '0',
  IdTransportador              INTEGER,
  Informa_Transportador        CHAR(1) DEFAULT 'N',
  cclasstrib_ibs_cbs           VARCHAR(10),
  PrecoUtilizado               CHAR(2) DEFAULT 'PV',
  UtilizaArquivo               CHAR(1) DEFAULT 'N',
  NomeArquivoImpressao         VARCHAR(255),
  NomeArquivoFechamento        VARCHAR(255),
  IdListaProduto               INTEGER,
  Usuario                      VARCHAR(30),
  CONSTRAINT TESTNATUREZA_PK PRIMARY KEY (IdNatureza)
);

/* The ICMS group each operation type uses under a nature; a nature's rows are replaced as a whole. */
CREATE TABLE TEstNaturezaTipoOperacao (
  IdNatureza  INTEGER NOT NULL,
  IdOperacao  INTEGER NOT NULL,
  IdGrupoIcms INTEGER NOT NULL,
  CONSTRAINT FK_TESTNATUREZATIPOOPER_NAT FOREIGN KEY (IdNatureza) REFERENCES TEstNatureza (IdNatureza),
  CONSTRAINT FK_TESTNATUREZATIPOOPER_OPER FOREIGN KEY (IdOperacao) REFERENCES TEstTipoOperacao (IdOperacao),
  CONSTRAINT FK_TESTNATUREZATIPOOPER_ICMS FOREIGN KEY (IdGrupoIcms) REFERENCES TEstTributacao (IdTributacao)
);

/* The configured CST or CSOSN and CFOP of a nature per combination of the operation's facts, per company;
   codes as the NF-e writes them, letters J/F/E for the recipient and D/F/E for the destination. */
CREATE TABLE TEstNaturezaTributacao (
  Empresa            INTEGER NOT NULL,
  IdNatureza         INTEGER NOT NULL,
  RegimeTributario   CHAR(1) NOT NULL,
  ModeloDF           VARCHAR(2) NOT NULL,
  TipoPessoa         CHAR(1) NOT NULL,
  LocalDestinatario  CHAR(1) NOT NULL,
  IdGrupoTipo        SMALLINT NOT NULL,
  Revendedor         CHAR(1) DEFAULT 'N',
  TipoICMS           SMALLINT NOT NULL,
  SituacaoTributaria VARCHAR(3),
  CFOP               VARCHAR(10),
  CONSTRAINT FK_TESTNATUREZATRIBUTACAO_NAT FOREIGN KEY (IdNatureza) REFERENCES TEstNatureza (IdNatureza)
);

CREATE INDEX IDX_TESTNATUREZATRIBUTACAO ON TEstNaturezaTributacao (Empresa, IdNatureza);

/* Suggested prices of products in the product catalogues of a company. */
CREATE TABLE TEstProdutoCatalogoItem (
  Empresa       INTEGER NOT NULL,
  IdCatalogo    INTEGER NOT NULL,
  IdProduto     INTEGER NOT NULL,
  PrecoSugerido NUMERIC(15,4) DEFAULT 0,
  CONSTRAINT TESTPRODUTOCATALOGOITEM_PK PRIMARY KEY (Empresa, IdCatalogo, IdProduto)
);
