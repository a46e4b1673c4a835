/* Fixed assets with their rental prices, and the vehicle data of assets of type 1 (module TCCU), with the
   vehicle models and makers (TGer). Assets and vehicles are shared by every company; rental prices are per
   company. Asset, model and maker ids are MAX + 1. */

CREATE TABLE TGerVeiculoMontadora (
  IdMontadora INTEGER NOT NULL,
  Descricao   VARCHAR(60),
  IdUsuario   INTEGER,
  CONSTRAINT TGERVEICULOMONTADORA_PK PRIMARY KEY (IdMontadora)
);

CREATE TABLE TGerVeiculoModelo (
  IdModelo      INTEGER NOT NULL,
  IdMontadora   INTEGER,
  IdCombustivel INTEGER,
  Descricao     VARCHAR(60),
  Cilidradas    VARCHAR(10),
  Cilindros     VARCHAR(10),
  Potencia      VARCHAR(20),
  Fotos         VARCHAR(1000),
  IdUsuario     INTEGER,
  CONSTRAINT TGERVEICULOMODELO_PK PRIMARY KEY (IdModelo)
);

/* Tipo: 0 others, 1 vehicles, 2 real estate, 3 equipment. */
CREATE TABLE TCCUPatrimonio (
  IdPatrimonio INTEGER NOT NULL,
  Descricao    VARCHAR(60),
  Abreviatura  VARCHAR(20),
  Tipo         SMALLINT DEFAULT 0 NOT NULL,
  Ativo        CHAR(1) DEFAULT 'S' NOT NULL,
  IdUsuario    INTEGER,
  CONSTRAINT TCCUPATRIMONIO_PK PRIMARY KEY (IdPatrimonio)
);

/* One row per company, asset and rental period; Forma is the period's days (1, 3, 7, 10, 15 or 30). */
CREATE TABLE TCCUPRECOLOCACAO (
  Empresa      INTEGER NOT NULL,
  IdPatrimonio INTEGER NOT NULL,
  Forma        SMALLINT NOT NULL,
  Antecipado   NUMERIC(15,2) DEFAULT 0 NOT NULL,
  Devolucao    NUMERIC(15,2) DEFAULT 0 NOT NULL,
  ProRata      NUMERIC(15,2) DEFAULT 0 NOT NULL,
  CONSTRAINT TCCUPRECOLOCACAO_PK PRIMARY KEY (Empresa, IdPatrimonio, Forma),
  CONSTRAINT TCCUPRECOLOCACAO_FK1 FOREIGN KEY (IdPatrimonio) REFERENCES TCCUPatrimonio (IdPatrimonio)
);

CREATE TABLE TCCUVeiculo (
  IdPatrimonio      INTEGER NOT NULL,
  IdModelo          INTEGER,
  AnoModelo         SMALLINT,
  AnoFabricacao     SMALLINT,
  Cor               VARCHAR(30),
  Observacao        VARCHAR(1000),
  Placa             VARCHAR(10),
  Renavam           VARCHAR(20),
  Motor             VARCHAR(30),
  Chassi            VARCHAR(30),
  Cambio            SMALLINT DEFAULT 1 NOT NULL,
  Portas            SMALLINT,
  Blindado          CHAR(1) DEFAULT 'N' NOT NULL,
  Ultimo_Km         INTEGER,
  Ipva_Valor        NUMERIC(15,2),
  Ipva_Vcto         DATE,
  Ipva_Avisa_Vcto   CHAR(1) DEFAULT 'N' NOT NULL,
  Ipva_Dias_Ant     SMALLINT,
  Licenc_Valor      NUMERIC(15,2),
  Licenc_Vcto       DATE,
  Licenc_Avisa_Vcto CHAR(1) DEFAULT 'N' NOT NULL,
  Licenc_Dias_Ant   SMALLINT,
  IdUsuario         INTEGER,
  CONSTRAINT TCCUVEICULO_PK PRIMARY KEY (IdPatrimonio),
  CONSTRAINT TCCUVEICULO_FK1 FOREIGN KEY (IdPatrimonio) REFERENCES TCCUPatrimonio (IdPatrimonio)
);

CREATE TABLE TCCUVEICULO_COMPRA (
  IdPatrimonio INTEGER NOT NULL,
  IdFornecedor INTEGER,
  Data         DATE,
  Valor        NUMERIC(15,2),
  Odometro     INTEGER,
  Zero_km      CHAR(1) DEFAULT 'N' NOT NULL,
  Garantia     DATE,
  Tipo_pgto    SMALLINT,
  Observacao   VARCHAR(1000),
  CONSTRAINT TCCUVEICULO_COMPRA_PK PRIMARY KEY (IdPatrimonio),
  CONSTRAINT TCCUVEICULO_COMPRA_FK1 FOREIGN KEY (IdPatrimonio) REFERENCES TCCUVeiculo (IdPatrimonio)
);

CREATE TABLE TCCUVEICULO_VENDA (
  IdPatrimonio INTEGER NOT NULL,
  IdCliente    INTEGER,
  Data         DATE,
  Valor        NUMERIC(15,2),
  Odometro     INTEGER,
  Zero_km      CHAR(1) DEFAULT 'N' NOT NULL,
  Garantia     DATE,
  Tipo_pgto    SMALLINT,
  Observacao   VARCHAR(1000),
  CONSTRAINT TCCUVEICULO_VENDA_PK PRIMARY KEY (IdPatrimonio),
  CONSTRAINT TCCUVEICULO_VENDA_FK1 FOREIGN KEY (IdPatrimonio) REFERENCES TCCUVeiculo (IdPatrimonio)
);

CREATE TABLE TCCUVEICULO_SEGURO (
  IdPatrimonio    INTEGER NOT NULL,
  IdSeguradora    INTEGER,
  Valor_Seguro    NUMERIC(15,2),
  Valor_Cobertura NUMERIC(15,2),
  Vcto            DATE,
  Avisa_Vcto      CHAR(1) DEFAULT 'N' NOT NULL,
  Dias_Ant        SMALLINT,
  Observacao      VARCHAR(1000),
  CONSTRAINT TCCUVEICULO_SEGURO_PK PRIMARY KEY (IdPatrimonio),
  CONSTRAINT TCCUVEICULO_SEGURO_FK1 FOREIGN KEY (IdPatrimonio) REFERENCES TCCUVeiculo (IdPatrimonio)
);

CREATE TABLE TCCUVeiculo_OPCIONAIS (
  IdPatrimonio INTEGER NOT NULL,
  IdOpcional   INTEGER NOT NULL,
  CONSTRAINT TCCUVEICULO_OPCIONAIS_PK PRIMARY KEY (IdPatrimonio, IdOpcional),
  CONSTRAINT TCCUVEICULO_OPCIONAIS_FK1 FOREIGN KEY (IdPatrimonio) REFERENCES TCCUVeiculo (IdPatrimonio)
);
