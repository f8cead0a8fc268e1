// `valdrin --lsp`: a language server for scene scripts over standard input and
// output (JSON-RPC 2.0 with Content-Length framing, app/lsp_protocol.h). No window
// and no display: it parses and checks each open script as the engine does
// (app/script_analysis.h) and answers with diagnostics on open and every change
// (full text sync), completion, hover, go to definition and document symbols.
#pragma once

#include <cstdio>

// Serves until the client's exit notification, or until the input ends. Returns
// the process's exit code: 0 after shutdown and exit, 1 otherwise.
int runLanguageServer(FILE* in, FILE* out);
