-- POST /pedidos of 10 new items (two with complements, one pizza of two flavours with crust and edge), each
-- request on a table drawn from the bench's 2,000 (5001 to 7000), one request per connection.
wrk.method = "POST"
wrk.headers["Connection"] = "close"
wrk.headers["Content-Type"] = "application/json"

local itens = '[' ..
  '{"novo":true,"id_produto":101,"quantidade":1,"valor_unitario":28.9,"complementos":[' ..
    '{"descricao":"BACON EXTRA","valor":5,"quantidade":1},{"descricao":"OVO","valor":3,"quantidade":1}]},' ..
  '{"novo":true,"id_produto":103,"quantidade":1,"valor_unitario":31,"complementos":[' ..
    '{"descricao":"CHEDDAR","valor":4,"quantidade":2}]},' ..
  '{"novo":true,"id_produto":115,"quantidade":1,"pizza":{"id_massa":3,"id_borda":2,' ..
    '"sabores":[{"id_sabor":1},{"id_sabor":2}]}},' ..
  '{"novo":true,"id_produto":102,"quantidade":1,"valor_unitario":10},' ..
  '{"novo":true,"id_produto":104,"quantidade":1,"valor_unitario":10},' ..
  '{"novo":true,"id_produto":105,"quantidade":1,"valor_unitario":10},' ..
  '{"novo":true,"id_produto":106,"quantidade":1,"valor_unitario":10},' ..
  '{"novo":true,"id_produto":110,"quantidade":1,"valor_unitario":10},' ..
  '{"novo":true,"id_produto":111,"quantidade":1,"valor_unitario":10},' ..
  '{"novo":true,"id_produto":112,"quantidade":1,"valor_unitario":10}]'

-- Each wrk thread has its own Lua state: seeded alike, all threads would draw the same tables at once.
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("semente", threads)
end
function init(args)
  math.randomseed(os.time() * 1000 + semente)
end

request = function()
  local mesa = math.random(5001, 7000)
  local body = '{"numero":' .. mesa .. ',"tipo":"M","id_atendente":1,"qtde_ocupantes":2,"itens":' .. itens .. '}'
  return wrk.format(nil, "/pedidos", nil, body)
end

-- Answers other than 200 (a 409 when two requests drew the same table at once), counted apart.
local conflitos = 0
response = function(status, headers, body)
  if status ~= 200 then conflitos = conflitos + 1 end
end
