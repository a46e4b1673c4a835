/* Record locks shared with the desktop programs: one row per locked key. The primary key makes the
   insert of a key that is already locked fail, which is how a station learns that someone holds it. */

CREATE TABLE TGerBloqueio (
  Tabela    VARCHAR(31) NOT NULL,
  Chave     VARCHAR(40) NOT NULL,
  IdUsuario INTEGER,
  Estacao   VARCHAR(100),
  CONSTRAINT TGERBLOQUEIO_PK PRIMARY KEY (Tabela, Chave)
);

CREATE INDEX IDX_TGERBLOQUEIO_ESTACAO ON TGerBloqueio (Estacao);
