-- The interpreter benchmark's two loops for lua5.4, with the script's float and
-- integer semantics as closely as Lua allows: the first loop counts and sums in
-- floats (Lua's are 64-bit), the second indexes with integers, as the script's
-- remainder truncates to integers. A while loop stands for the script's for.
-- Prints the processor seconds one run of the named loop takes (os.clock), and
-- its result on stderr.
local which = arg[1] or "float"
local start = os.clock()
local result
if which == "float" then
  local x = 0.0
  local i = 0.0
  while i < 10000000 do
    x = x + i * 0.5
    if x > 1000 then x = x - 1000 end
    i = i + 1
  end
  result = "x = " .. x
elseif which == "array" then
  local v = {}
  for k = 0, 999 do v[k] = 0.0 end
  local i = 0
  while i < 10000000 do
    v[i % 1000] = v[i % 1000] + 1
    i = i + 1
  end
  result = "v[0] = " .. v[0]
else
  io.stderr:write("usage: lua5.4 loops.lua float|array\n")
  os.exit(2)
end
print(string.format("%.4f", os.clock() - start))
io.stderr:write(result, "\n")
