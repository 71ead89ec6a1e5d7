function SCRIPT_Before()
    pcall(function() return string.rep('a', 100000):find(string.rep('a?', 100000)) end)
    pcall(function() return string.rep('a', 30):match(string.rep('a*', 30) .. 'b') end)
    pcall(SendConsole, 'print(1)')
    pcall(function() return loadstring(string.dump(function() end)) end)
    local t = {}
    while true do t[#t + 1] = string.rep('x', 4096) .. #t end
end
function SCRIPT_Connect() while true do end end
