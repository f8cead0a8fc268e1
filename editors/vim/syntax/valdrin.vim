" Vim and Neovim syntax for Valdrin scene scripts (script.txt).
" The language server (valdrin --lsp) knows the command words; this file knows
" what a highlighter can see: keywords, names after scene statements, numbers,
" quoted names and comments.
if exists('b:current_syntax')
  finish
endif

syntax case match

syntax keyword valdrinControl     if else while for return exit sleep
syntax keyword valdrinDeclaration function array
syntax keyword valdrinPrint       print
syntax keyword valdrinClass       scene skybox radio object deform framer light texgfx water fluide shadow blur bloom glow csg flare particle
syntax keyword valdrinGeneric     load new delete status
syntax keyword valdrinBuiltin     sin cos tan asin acos atan sqrt int rnd random time

" The command word: right after scene, skybox and radio; after a name, a number
" or a parenthesised expression for the element classes. (Looking behind: the
" class keyword itself stays a keyword.)
syntax match valdrinCommandWord /\v(<(scene|skybox|radio)\s+)@80<=[A-Za-z_][A-Za-z0-9_]*/
syntax match valdrinCommandWord /\v(<(object|deform|framer|light|texgfx|water|fluide|shadow|blur|bloom|glow|csg|flare|particle)\s+([A-Za-z_][A-Za-z0-9_]*|[0-9]+|\([^()]*\))\s+)@200<=[A-Za-z_][A-Za-z0-9_]*/
syntax match valdrinClassName   /\v(<(new|delete|status)\s+)@80<=[A-Za-z_][A-Za-z0-9_]*/

" No strings: quotes hold a file, class or command name.
syntax match valdrinQuotedName  /"[A-Za-z_][A-Za-z0-9_]*"/
syntax match valdrinNumber      /\v(<|[^A-Za-z0-9_.])\zs([0-9]+(\.[0-9]+)?|\.[0-9]+)/
syntax match valdrinOperator    /\v\+\+|--|[-+*\/%]\=?|[=!<>]\=?|\&\&|\|\|/

syntax keyword valdrinTodo      contained TODO FIXME XXX NOTE
syntax match  valdrinComment    "//.*$" contains=valdrinTodo
syntax region valdrinComment    start="/\*" end="\*/" contains=valdrinTodo

highlight default link valdrinControl     Conditional
highlight default link valdrinDeclaration StorageClass
highlight default link valdrinPrint       Statement
highlight default link valdrinClass       Type
highlight default link valdrinGeneric     Keyword
highlight default link valdrinBuiltin     Function
highlight default link valdrinCommandWord Identifier
highlight default link valdrinClassName   Structure
highlight default link valdrinQuotedName  String
highlight default link valdrinNumber      Number
highlight default link valdrinOperator    Operator
highlight default link valdrinTodo        Todo
highlight default link valdrinComment     Comment

let b:current_syntax = 'valdrin'
