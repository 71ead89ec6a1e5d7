local s = ('key = value, other=2; %b() (x(y)z)'):gsub('(%w+)%s*=%s*(%w+)', '%2=%1')
for k, v in s:gmatch('(%w+)=(%w+)') do SetGameOption('ABCD', #k + #v) end
assert(('THE (quick) fox'):find('%f[%a]%a+', 5))
local n = select(2, ('hello'):gsub('', '-'))
