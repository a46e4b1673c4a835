/* Products and stock (module TEst): product rows with their packagings, per-company data, categories,
   supplier codes and price history; operational loads and their expenses; warehouses, stock balances, grid
   links, inventories and stock movements, whose rows move the balances. */

/* One row per packaging or variation; the rows of one product share the principal row's id. Booleans are
   'S'/'N'. A 0 id the statement builder writes as NULL (nullable columns), so "no sub-group" and "the NCM's
   ICMS group" are NULL in the foreign keys. */
CREATE TABLE TEstProduto (
  IdProduto               INTEGER NOT NULL,
  IdProdutoPrincipal      INTEGER,
  DescComum               VARCHAR(120),
  Descricao               VARCHAR(120),
  Complemento             VARCHAR(60),
  CodBarras               VARCHAR(20),
  CodFabricante           VARCHAR(60),
  CodReferencia           VARCHAR(60),
  Matricula               VARCHAR(30),
  IdSubGrupo              INTEGER,
  IdClasse                INTEGER,
  IdMarca                 INTEGER,
  IdFornecedor            INTEGER,
  IdInventario            INTEGER,
  IdCarga                 INTEGER,
  IdTributacao            INTEGER,
  InfoAdicionais          VARCHAR(1000),
  Aplicacao               VARCHAR(4000),
  DataCadastro            DATE,
  DiasValidade            INTEGER,
  Decimais                SMALLINT DEFAULT 2,
  Multiplicador           DOUBLE PRECISION,
  Ativo                   CHAR(1) DEFAULT 'S',
  Visivel                 CHAR(1) DEFAULT 'S',
  Fracionado              CHAR(1) DEFAULT 'N',
  PrecoLivre              CHAR(1) DEFAULT 'N',
  Generico                CHAR(1) DEFAULT 'N',
  DescricaoEditavel       CHAR(1) DEFAULT 'N',
  ControlaNumSerie        CHAR(1) DEFAULT 'N',
  InfoNutricionais        CHAR(1) DEFAULT 'N',
  ControlaLote            CHAR(1) DEFAULT 'N',
  ControlaFabricacao      CHAR(1) DEFAULT 'N',
  Fabricacao              CHAR(1) DEFAULT 'N',
  Nacional                CHAR(1) DEFAULT 'S',
  Importacao              CHAR(1) DEFAULT 'N',
  PesoBruto               NUMERIC(15,4),
  PesoLiquido             NUMERIC(15,4),
  Comprimento             INTEGER,
  Altura                  INTEGER,
  Largura                 INTEGER,
  Embalagem               VARCHAR(10),
  QtdeEmbalagem           INTEGER DEFAULT 1,
  UnidadeMedida           VARCHAR(10),
  UnidadeMedidaQtde       NUMERIC(15,4),
  UnidadeTributada        VARCHAR(10),
  UndTributadaQtde        NUMERIC(15,4),
  VarejoPreco             NUMERIC(15,4),
  VarejoAjuste            DOUBLE PRECISION,
  PrecoVenda              NUMERIC(15,4),
  PrecoPrazo              NUMERIC(15,4),
  PrecoVendaAnterior      NUMERIC(15,4),
  DataPrecoAtual          DATE,
  AtacadoPreco            NUMERIC(15,4),
  AtacadoAjuste           DOUBLE PRECISION,
  AtacadoQtde             NUMERIC(15,4),
  MargemLucro             DOUBLE PRECISION,
  DescontoMaximo          CHAR(1) DEFAULT 'N',
  Desconto                DOUBLE PRECISION,
  DescontoVendaVista      DOUBLE PRECISION,
  PontosFidelidade        NUMERIC(15,4),
  PagaComissao            CHAR(1) DEFAULT 'S',
  ComissaoEspecial        CHAR(1) DEFAULT 'N',
  ComissaoVista           DOUBLE PRECISION,
  ComissaoPrazo           DOUBLE PRECISION,
  EstoqueAutomatico       CHAR(1) DEFAULT 'N',
  EstoqueMaximo           INTEGER,
  EstoqueMinimo           INTEGER,
  EstoqueCritico          INTEGER,
  VendeMeiaPorcao         CHAR(1) DEFAULT 'N',
  ValorMeiaPorcao         NUMERIC(15,4),
  CodNCM                  VARCHAR(10),
  CodCEST                 VARCHAR(7),
  cclasstrib_ibs_cbs      VARCHAR(10),
  Media_vBCSTRet          NUMERIC(15,4),
  Media_vICMSSTRet        NUMERIC(15,4),
  CA_Numero               INTEGER,
  CA_Vencimento           DATE,
  IdGradeModelo           INTEGER,
  IdsComplementos         VARCHAR(1000),
  IdsImpressoras          VARCHAR(200),
  Fabrica_Anterior        NUMERIC(15,4),
  Fabrica_Atual           NUMERIC(15,4),
  Fabrica_MedioAnterior   NUMERIC(15,4),
  Fabrica_MedioAtual      NUMERIC(15,4),
  Nota_Anterior           NUMERIC(15,4),
  Nota_Atual              NUMERIC(15,4),
  Nota_MedioAnterior      NUMERIC(15,4),
  Nota_MedioAtual         NUMERIC(15,4),
  Reposicao_Anterior      NUMERIC(15,4),
  Reposicao_Atual         NUMERIC(15,4),
  Reposicao_MedioAnterior NUMERIC(15,4),
  Reposicao_MedioAtual    NUMERIC(15,4),
  UltEntrada_IdNota       INTEGER,  /* the incoming invoice whose entry set the current costs */
  Usuario                 VARCHAR(30),
  CONSTRAINT TESTPRODUTO_PK PRIMARY KEY (IdProduto),
  CONSTRAINT TESTPRODUTO_FK_SUBGRUPO FOREIGN KEY (IdSubGrupo) REFERENCES TEstSubGrupo (IdSubGrupo),
  CONSTRAINT TESTPRODUTO_FK_TRIBUTACAO FOREIGN KEY (IdTributacao) REFERENCES TEstTributacao (IdTributacao)
);

CREATE INDEX TESTPRODUTO_IDX_PRINCIPAL ON TEstProduto (IdProdutoPrincipal);
CREATE INDEX TESTPRODUTO_IDX_CODBARRAS ON TEstProduto (CodBarras);
CREATE INDEX TESTPRODUTO_IDX_CARGA ON TEstProduto (IdCarga);

/* Per-company data of a product row; a company without its row reads company 1's. */
CREATE TABLE TEstProdutoEmpresa (
  Empresa          INTEGER NOT NULL,
  IdProduto        INTEGER NOT NULL,
  IdGrupoPisCofins INTEGER,
  CONSTRAINT TESTPRODUTOEMPRESA_PK PRIMARY KEY (Empresa, IdProduto)
);

CREATE TABLE TEstProdutoCategoria (
  Empresa     INTEGER NOT NULL,
  IdProduto   INTEGER NOT NULL,
  IdCategoria INTEGER NOT NULL,
  CONSTRAINT TESTPRODUTOCATEGORIA_PK PRIMARY KEY (Empresa, IdProduto, IdCategoria)
);

/* The code a supplier gives the product. */
CREATE TABLE TEstProdutoFornecedor (
  IdProduto           INTEGER NOT NULL,
  IdFornecedor        INTEGER NOT NULL,
  Codigo              VARCHAR(60) NOT NULL,
  QtdeEmbalagem       NUMERIC(15,4) DEFAULT 1,
  IdGrupoIcms         INTEGER,
  CodNCM              VARCHAR(10),
  CodCEST             VARCHAR(10),
  IcmsPropriopRedBC   DOUBLE PRECISION DEFAULT 0,
  IcmsPropriopICMS    DOUBLE PRECISION DEFAULT 0,
  IcmsSubDevidoManual CHAR(1) DEFAULT 'N',
  IcmsSubDevidopRedBC DOUBLE PRECISION DEFAULT 0,
  IcmsSubDevidopMVA   DOUBLE PRECISION DEFAULT 0,
  IcmsSubDevidopICMS  DOUBLE PRECISION DEFAULT 0,
  Med_vPMC            DOUBLE PRECISION DEFAULT 0,
  Med_cProdANVISA     VARCHAR(20),
  CONSTRAINT TESTPRODUTOFORNECEDOR_PK PRIMARY KEY (IdProduto, IdFornecedor, Codigo)
);

CREATE INDEX IDX_TESTPRODFORN_CODIGO ON TEstProdutoFornecedor (IdFornecedor, Codigo);

/* One row per price change of a packaging (or cost change) of a loaded product. */
CREATE GENERATOR GEN_TESTHISTORICOPRECO_ID;

CREATE TABLE TEstHistoricoPreco (
  IdHistoricoPreco   INTEGER NOT NULL,
  IdProduto          INTEGER NOT NULL,
  PrecoAnterior      NUMERIC(15,4),
  DataAlteracao      TIMESTAMP,
  IdUsuario          INTEGER,
  Terminal           VARCHAR(60),
  Fabrica_Anterior   NUMERIC(15,4),
  Nota_Anterior      NUMERIC(15,4),
  Reposicao_Anterior NUMERIC(15,4),
  CONSTRAINT TESTHISTORICOPRECO_PK PRIMARY KEY (IdHistoricoPreco)
);

CREATE INDEX TESTHISTORICOPRECO_IDX_PRODUTO ON TEstHistoricoPreco (IdProduto);

SET TERM ^ ;
CREATE TRIGGER TESTHISTORICOPRECO_BI FOR TEstHistoricoPreco ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.IdHistoricoPreco IS NULL OR NEW.IdHistoricoPreco = 0) THEN
    NEW.IdHistoricoPreco = NEXT VALUE FOR GEN_TESTHISTORICOPRECO_ID;
END^
SET TERM ; ^

/* Operational loads and expenses, per company; TEstCargaDespesas links them. */
CREATE TABLE TEstCarga (
  Empresa    INTEGER NOT NULL,
  IdCarga    INTEGER NOT NULL,
  Descricao  VARCHAR(60),
  Percentual DOUBLE PRECISION DEFAULT 0,
  IdUsuario  INTEGER,
  CONSTRAINT TESTCARGA_PK PRIMARY KEY (Empresa, IdCarga)
);

CREATE TABLE TEstDespesa (
  Empresa    INTEGER NOT NULL,
  IdDespesa  INTEGER NOT NULL,
  Descricao  VARCHAR(60),
  Percentual DOUBLE PRECISION DEFAULT 0,
  IdUsuario  INTEGER,
  CONSTRAINT TESTDESPESA_PK PRIMARY KEY (Empresa, IdDespesa)
);

CREATE TABLE TEstCargaDespesas (
  Empresa       INTEGER NOT NULL,
  Identificador INTEGER NOT NULL,
  IdCarga       INTEGER NOT NULL,
  IdDespesa     INTEGER NOT NULL,
  IdUsuario     INTEGER,
  CONSTRAINT TESTCARGADESPESAS_PK PRIMARY KEY (Empresa, Identificador),
  CONSTRAINT TESTCARGADESPESAS_FK_CARGA FOREIGN KEY (Empresa, IdCarga) REFERENCES TEstCarga (Empresa, IdCarga),
  CONSTRAINT TESTCARGADESPESAS_FK_DESPESA FOREIGN KEY (Empresa, IdDespesa) REFERENCES TEstDespesa (Empresa, IdDespesa)
);

CREATE TABLE TEstAlmoxarifado (
  Empresa   INTEGER NOT NULL,
  IdAlmox   INTEGER NOT NULL,
  Descricao VARCHAR(60),
  Ativo     CHAR(1) DEFAULT 'S',
  CONSTRAINT TESTALMOXARIFADO_PK PRIMARY KEY (Empresa, IdAlmox)
);

/* Balances in the product's base unit. Only the movement trigger below changes them; the program writes the
   storage location (and the available balance of a row it creates for a location). */
CREATE TABLE TEstProdutoEstoque (
  Empresa            INTEGER NOT NULL,
  IdProdutoPrincipal INTEGER NOT NULL,
  IdProduto          INTEGER NOT NULL,
  IdAlmox            INTEGER NOT NULL,
  EstDisponivel      NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstReservado       NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstCondicional     NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstARetirar        NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstEntregar        NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstPedido          NUMERIC(15,4) DEFAULT 0 NOT NULL,
  Endereco           VARCHAR(30),
  CONSTRAINT TESTPRODUTOESTOQUE_PK PRIMARY KEY (Empresa, IdProdutoPrincipal, IdProduto, IdAlmox)
);

/* The link of a grid product's variations with their attribute values: one row per variation and attribute. */
CREATE TABLE TEstProdutoGrade (
  IdProdutoGrade     INTEGER NOT NULL,
  IdProdutoPrincipal INTEGER NOT NULL,
  IdProdutoVariacao  INTEGER NOT NULL,
  IdAtributo         INTEGER,
  IdAtributoValor    INTEGER,
  CONSTRAINT TESTPRODUTOGRADE_PK PRIMARY KEY (IdProdutoGrade)
);

CREATE INDEX TESTPRODUTOGRADE_IDX_PRINCIPAL ON TEstProdutoGrade (IdProdutoPrincipal);
CREATE INDEX TESTPRODUTOGRADE_IDX_VARIACAO ON TEstProdutoGrade (IdProdutoVariacao);

/* Stock adjustments of one warehouse. Situacao: ABERTO, CANCELADO, EFETIVADO; Tipo: AJU, INV. */
CREATE TABLE TEstInventario (
  Empresa               INTEGER NOT NULL,
  IdInventario          INTEGER NOT NULL,
  IdAlmox               INTEGER,
  Situacao              VARCHAR(10) DEFAULT 'ABERTO',
  Tipo                  VARCHAR(3) DEFAULT 'AJU',
  Obs                   VARCHAR(1000),
  BloqueiaProduto       CHAR(1) DEFAULT 'N',
  Usuario               VARCHAR(30),
  IdUsuario             INTEGER,
  DataHora              TIMESTAMP,
  AberturaData          DATE,
  AberturaHora          VARCHAR(8),
  EncerramentoData      DATE,
  EncerramentoHora      TIME,
  EncerramentoIdUsuario INTEGER,
  CancelData            DATE,
  CancelHora            TIME,
  CancelIdUsuario       INTEGER,
  CONSTRAINT TESTINVENTARIO_PK PRIMARY KEY (Empresa, IdInventario)
);

/* A stock movement: a quantity of a product row in one warehouse for one origin, with the amount by which it
   changes each balance. Order items write their rows here too. The flags are NOT NULL: the statement builder
   writes a nullable 0 as NULL, which would read as "moves stock". */
CREATE GENERATOR TEstProdutoMovimento_Gen;

CREATE TABLE TEstProdutoMovimento (
  Empresa                  INTEGER NOT NULL,
  IdMovimento              INTEGER NOT NULL,
  IdAlmox                  INTEGER DEFAULT 1 NOT NULL,
  IdMovimentoOrigem        INTEGER,
  IdTipoMovimento          SMALLINT DEFAULT 0 NOT NULL,
  IdProduto                INTEGER,
  IdProdutoPrincipal       INTEGER,
  IdPedido                 INTEGER,
  Descricao                VARCHAR(120),
  Qtde                     NUMERIC(15,4) DEFAULT 0,
  QtdeEntregue             NUMERIC(15,4) DEFAULT 0,
  QtdeEmbalagem            NUMERIC(15,4) DEFAULT 0,
  PrVenda                  NUMERIC(15,4) DEFAULT 0,
  Valor                    NUMERIC(15,4) DEFAULT 0,
  TotalBruto               NUMERIC(15,4) DEFAULT 0,
  Desconto                 DOUBLE PRECISION DEFAULT 0,
  DescontoEmValor          CHAR(1) DEFAULT 'N',
  UnitarioLiquido          NUMERIC(15,4) DEFAULT 0,
  TotalLiquido             NUMERIC(15,4) DEFAULT 0,
  ProdutoGenerico          CHAR(1) DEFAULT 'N',
  Valido                   CHAR(1) DEFAULT 'S',
  Fabrica_Atual            NUMERIC(15,4) DEFAULT 0,
  Fabrica_MedioAtual       NUMERIC(15,4) DEFAULT 0,
  Nota_Atual               NUMERIC(15,4) DEFAULT 0,
  Nota_MedioAtual          NUMERIC(15,4) DEFAULT 0,
  Reposicao_Atual          NUMERIC(15,4) DEFAULT 0,
  Reposicao_MedioAtual     NUMERIC(15,4) DEFAULT 0,
  MovimentaEstoque         SMALLINT DEFAULT 1 NOT NULL,
  MovimentaEstoqueContabil SMALLINT DEFAULT 0 NOT NULL,
  MovimentaFinanceiro      CHAR(1) DEFAULT 'N',
  MovimentaEstatistica     CHAR(1) DEFAULT 'N',
  IdNotaEntrada            INTEGER,
  IdNotaEletronica         INTEGER,
  IdInventario             INTEGER,
  IdTransfAlmoxarifado     INTEGER,
  IdComposicao             INTEGER,
  IdRetorno                INTEGER,
  EstDisponivel            NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstReservado             NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstCondicional           NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstARetirar              NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstEntregar              NUMERIC(15,4) DEFAULT 0 NOT NULL,
  EstPedido                NUMERIC(15,4) DEFAULT 0 NOT NULL,
  /* The columns of an order's line. */
  Data                     DATE,
  Hora                     TIME,
  NumeroDeSerie            VARCHAR(60),
  QtdeDevolvida            NUMERIC(15,4) DEFAULT 0,
  QtdeCancelada            NUMERIC(15,4) DEFAULT 0,
  QtdeEntregueNaVenda      NUMERIC(15,4) DEFAULT 0,
  QtdeRetornada            NUMERIC(15,4) DEFAULT 0,
  QtdeFaturada             NUMERIC(15,4) DEFAULT 0,
  Acrescimo                NUMERIC(15,4) DEFAULT 0,
  AcrescimoEmValor         CHAR(1) DEFAULT 'N',
  DescontoEmBaixa          NUMERIC(15,4) DEFAULT 0,
  PontoEquilibrio          NUMERIC(15,4) DEFAULT 0,
  Custo_Terceiros          NUMERIC(15,4) DEFAULT 0,
  Complemento              VARCHAR(250),
  InfoAdicionais           VARCHAR(500),
  Garantia                 CHAR(1) DEFAULT 'N',
  PrecoEditado             CHAR(1) DEFAULT 'N',
  Componente               CHAR(1) DEFAULT 'N',
  IdLocacao                INTEGER,
  IdExpedicaoPesagem       INTEGER,
  IdResponsavel            INTEGER,
  IdAbastecimento          INTEGER,
  IdTrocaDeOleo            INTEGER,
  IdSolicitacao            INTEGER,
  CONSTRAINT TESTPRODUTOMOVIMENTO_PK PRIMARY KEY (Empresa, IdMovimento)
);

CREATE INDEX TESTPRODMOV_IDX_PRODUTO ON TEstProdutoMovimento (IdProduto);
CREATE INDEX TESTPRODMOV_IDX_PEDIDO ON TEstProdutoMovimento (Empresa, IdPedido);
CREATE INDEX TESTPRODMOV_IDX_NOTA ON TEstProdutoMovimento (Empresa, IdNotaEletronica);

/* The registration of an order's line by the cash register, and how it is delivered ("I", "P", "F"). */
ALTER TABLE TEstProdutoMovimento
  ADD IdRegistro   INTEGER,
  ADD RegistroData DATE,
  ADD RegistroHora TIME,
  ADD TipoEntrega  CHAR(1) DEFAULT 'I';

/* Adds the amounts to the balance row, creating it when missing. Nothing happens when every amount is 0, so
   a movement that changes no balance never waits for the balance row. */
SET TERM ^ ;
CREATE PROCEDURE TEST_APLICAR_SALDO (
  Empresa INTEGER, IdProdutoPrincipal INTEGER, IdProduto INTEGER, IdAlmox INTEGER,
  Disponivel NUMERIC(15,4), Reservado NUMERIC(15,4), Condicional NUMERIC(15,4),
  ARetirar NUMERIC(15,4), Entregar NUMERIC(15,4), Pedido NUMERIC(15,4))
AS
BEGIN
  IF (Disponivel = 0 AND Reservado = 0 AND Condicional = 0 AND ARetirar = 0 AND Entregar = 0 AND Pedido = 0) THEN
    EXIT;
  UPDATE TEstProdutoEstoque
     SET EstDisponivel = EstDisponivel + :Disponivel,
         EstReservado = EstReservado + :Reservado,
         EstCondicional = EstCondicional + :Condicional,
         EstARetirar = EstARetirar + :ARetirar,
         EstEntregar = EstEntregar + :Entregar,
         EstPedido = EstPedido + :Pedido
   WHERE Empresa = :Empresa AND IdProdutoPrincipal = :IdProdutoPrincipal AND IdProduto = :IdProduto
     AND IdAlmox = :IdAlmox;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO TEstProdutoEstoque (Empresa, IdProdutoPrincipal, IdProduto, IdAlmox, EstDisponivel, EstReservado,
                                    EstCondicional, EstARetirar, EstEntregar, EstPedido)
    VALUES (:Empresa, :IdProdutoPrincipal, :IdProduto, :IdAlmox, :Disponivel, :Reservado, :Condicional, :ARetirar,
            :Entregar, :Pedido);
END^

/* A movement row moves stock while it is valid (Valido other than 'N') and MovimentaEstoque is not 0: its
   amounts are added when it starts to count, taken back when it stops counting or is deleted, and a changed
   row applies only the difference (all of it moves when the row changes product or warehouse). */
CREATE TRIGGER TESTPRODUTOMOVIMENTO_SALDO FOR TEstProdutoMovimento ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 0 AS
  DECLARE VARIABLE Conta SMALLINT = 0;
  DECLARE VARIABLE ContaAntes SMALLINT = 0;
BEGIN
  IF (NOT DELETING) THEN
    IF (COALESCE(NEW.Valido, 'S') <> 'N' AND COALESCE(NEW.MovimentaEstoque, 1) <> 0 AND
        COALESCE(NEW.IdProduto, 0) > 0) THEN
      Conta = 1;
  IF (NOT INSERTING) THEN
    IF (COALESCE(OLD.Valido, 'S') <> 'N' AND COALESCE(OLD.MovimentaEstoque, 1) <> 0 AND
        COALESCE(OLD.IdProduto, 0) > 0) THEN
      ContaAntes = 1;

  IF (Conta = 1 AND ContaAntes = 1 AND NEW.Empresa = OLD.Empresa AND NEW.IdAlmox = OLD.IdAlmox AND
      NEW.IdProduto = OLD.IdProduto AND COALESCE(NEW.IdProdutoPrincipal, 0) = COALESCE(OLD.IdProdutoPrincipal, 0)) THEN
  BEGIN
    EXECUTE PROCEDURE TEST_APLICAR_SALDO(NEW.Empresa, COALESCE(NEW.IdProdutoPrincipal, 0), NEW.IdProduto,
      NEW.IdAlmox, NEW.EstDisponivel - OLD.EstDisponivel, NEW.EstReservado - OLD.EstReservado,
      NEW.EstCondicional - OLD.EstCondicional, NEW.EstARetirar - OLD.EstARetirar,
      NEW.EstEntregar - OLD.EstEntregar, NEW.EstPedido - OLD.EstPedido);
    EXIT;
  END

  IF (ContaAntes = 1) THEN
    EXECUTE PROCEDURE TEST_APLICAR_SALDO(OLD.Empresa, COALESCE(OLD.IdProdutoPrincipal, 0), OLD.IdProduto,
      OLD.IdAlmox, -OLD.EstDisponivel, -OLD.EstReservado, -OLD.EstCondicional, -OLD.EstARetirar,
      -OLD.EstEntregar, -OLD.EstPedido);
  IF (Conta = 1) THEN
    EXECUTE PROCEDURE TEST_APLICAR_SALDO(NEW.Empresa, COALESCE(NEW.IdProdutoPrincipal, 0), NEW.IdProduto,
      NEW.IdAlmox, NEW.EstDisponivel, NEW.EstReservado, NEW.EstCondicional, NEW.EstARetirar, NEW.EstEntregar,
      NEW.EstPedido);
END^
SET TERM ; ^
