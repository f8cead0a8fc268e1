// Starts `valdrin --lsp` for scene scripts; everything else (diagnostics,
// completion, hover, definitions, outline) comes from the server.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
    const command = vscode.workspace.getConfiguration('valdrin').get('path') || 'valdrin';
    client = new LanguageClient(
        'valdrin',
        'Valdrin scene scripts',
        { command, args: ['--lsp'] },
        { documentSelector: [{ scheme: 'file', language: 'valdrin' }, { scheme: 'untitled', language: 'valdrin' }] }
    );
    context.subscriptions.push({ dispose: () => client && client.stop() });
    return client.start();
}

function deactivate() {
    return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
