-- GET /mesas/<101..164> as attendant BENCH<1..64>, one request per connection. Each wrk thread cycles over
-- its own 16 attendants, each opening its own table, so stations seldom race for their own locks.
local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

local function base64(text)
  return ((text:gsub(".", function(c)
    local bits, byte = "", c:byte()
    for i = 8, 1, -1 do bits = bits .. (byte % 2 ^ i - byte % 2 ^ (i - 1) > 0 and "1" or "0") end
    return bits
  end) .. "0000"):gsub("%d%d%d?%d?%d?%d?", function(bits)
    if #bits < 6 then return "" end
    local n = 0
    for i = 1, 6 do n = n + (bits:sub(i, i) == "1" and 2 ^ (6 - i) or 0) end
    return alphabet:sub(n + 1, n + 1)
  end) .. ({ "", "==", "=" })[#text % 3 + 1])
end

local threads = 0
function setup(thread)
  thread:set("first", threads * 16)
  threads = threads + 1
end

local requests = {}
local counter = 0
function init(args)
  for i = 1, 16 do
    local station = (first + i - 1) % 64 + 1
    requests[i] = wrk.format("GET", "/mesas/" .. (100 + station), {
      ["Authorization"] = "Basic " .. base64("BENCH" .. station .. ":1234"),
      ["Connection"] = "close",
    })
  end
end

function request()
  counter = counter % 16 + 1
  return requests[counter]
end
