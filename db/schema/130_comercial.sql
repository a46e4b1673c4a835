/* Commercial set-up shared by every company: payment conditions with their instalment tables. */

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
