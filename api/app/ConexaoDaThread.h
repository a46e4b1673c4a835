#pragma once

// A connection thread of the HTTP server keeps its pooled database connection from its first request to
// its end: otherwise the pool would close the thread's connection after every request and attach again
// for the next. On the kept connection the thread also keeps a read-only read-committed transaction for
// the reads every request makes (the attendant's login). The engine starts such transactions
// pre-committed: kept open they hold back no garbage collection, and each statement in them still sees
// what was committed before it ran.

namespace fb {
class Transaction;
}

namespace zyl {
class TSQLConnection;
}

namespace mardo {

// Takes the calling thread's pooled connection for the rest of the thread's life (again after the pool
// was replaced). Nothing on the main thread, whose connection the pool never closes. Called where nothing
// of the thread's work holds the connection (the start of a request): a connection whose link broke is
// attached anew there, or ENoConnection while the database is still away.
void ManterConexaoDaThread();

// From any thread: cancels the database operation each kept connection is running (a statement waiting
// on a lock fails at once). The count of connections the engine took the cancellation on.
int CancelarOperacoesDasThreads();

// The kept read-only transaction, started on first use, when the calling thread keeps `connection`;
// null otherwise.
fb::Transaction* TransacaoDeLeituraDaThread(zyl::TSQLConnection& connection);

// Ends the kept read-only transaction (after a failure in it); the next use starts another.
void DescartarTransacaoDeLeituraDaThread();

}  // namespace mardo
