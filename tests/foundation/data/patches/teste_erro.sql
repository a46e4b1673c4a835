INSERT INTO TTstPatch (Id, Ramo) VALUES (20, 'OK');
INSERT INTO TabelaQueNaoExiste (Id) VALUES (1);
INSERT INTO TTstPatch (Id, Ramo) VALUES (21, 'NUNCA');
