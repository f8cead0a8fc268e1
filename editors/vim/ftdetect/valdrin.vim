" A data folder's scene script is script.txt (and a .vscene file is one too).
autocmd BufRead,BufNewFile script.txt,*.vscene set filetype=valdrin
