/* Version directives: each branch leaves its own row. */
/* IF ENGINE_VERSION >= 3 */
INSERT INTO TTstPatch (Id, Ramo) VALUES (1, 'V3');
/* ELSE */
INSERT INTO TTstPatch (Id, Ramo) VALUES (2, 'V2');
/* ENDIF */
/* IF ENGINE_VERSION != 2 */
INSERT INTO TTstPatch (Id, Ramo) VALUES (3, 'NAO2');
/* ENDIF */
/* IF SERVER_VERSION >= 1 */
INSERT INTO TTstPatch (Id, Ramo) VALUES (4, 'NUNCA');
/* ELSE */
INSERT INTO TTstPatch (Id, Ramo) VALUES (5, 'SENAO');
/* ENDIF */
INSERT INTO TTstPatch (Id, Ramo) VALUES (6, 'SEMPRE');
