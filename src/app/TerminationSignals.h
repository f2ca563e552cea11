#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop logout, `kill`, Ctrl+C in a terminal) end the run the
// orderly way instead of killing it: the session keeps its exit time and the database is
// closed by the data module as after "Sair". Nobody may be there to answer, so the boxes
// already open are answered as Escape answers them, later boxes only reach the log, and the
// main window closes (or the start-up stops at its next box or dialog). A second signal of the
// same kind kills the program at once, for a run that hangs on its way out.

namespace TerminationSignals {

// Installs the handlers and the message-box presenter that falls silent once a signal came.
// Call once, after the application object exists.
void Install();
// A termination signal arrived: the program ends without entering the message loop.
bool Received();

} // namespace TerminationSignals
