-- Schema statements commit and reconnect; what follows them runs on a new attachment.
INSERT INTO TTstPatch (Id, Ramo, Conexao) VALUES (10, 'ANTES', CURRENT_CONNECTION);
CREATE TABLE TTstPatchNova (
  Id INTEGER NOT NULL,
  Nome VARCHAR(40),
  CONSTRAINT TTSTPATCHNOVA_PK PRIMARY KEY (Id)
);
INSERT INTO TTstPatchNova (Id, Nome) VALUES (1, 'a ; inside '' -- a text /* too */');
INSERT INTO TTstPatch (Id, Ramo, Conexao) VALUES (11, 'DEPOIS', CURRENT_CONNECTION);
SET TERM ^ ;
CREATE PROCEDURE TTstPatchConta RETURNS (Total INTEGER) AS
BEGIN
  SELECT COUNT(*) FROM TTstPatchNova INTO :Total;
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
INSERT INTO TTstPatch (Id, Ramo, Conexao) VALUES (12, 'FIM', CURRENT_CONNECTION);
