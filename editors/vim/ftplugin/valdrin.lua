-- Neovim (0.7 and later): scene scripts are served by `valdrin --lsp`, one server
-- for every script (each names its own data folder). Set vim.g.valdrin_path to
-- use another program than the valdrin on PATH.
local program = vim.g.valdrin_path or 'valdrin'
if vim.fn.executable(program) == 0 then
  return
end
local id = vim.g.valdrin_lsp_client
if not id or vim.lsp.client_is_stopped(id) then
  id = vim.lsp.start_client({
    name = 'valdrin',
    cmd = { program, '--lsp' },
    root_dir = vim.fn.expand('%:p:h'),
  })
  vim.g.valdrin_lsp_client = id
end
if id then
  vim.lsp.buf_attach_client(0, id)
end
